/*
 * Builds a cursor image file in memory: five little-endian 32-bit words, then the animation name
 * as a flag byte, a count and 16-bit units. Each helper appends to the same vector, so the order
 * of the calls is the file layout.
 */
#include "Tools/CursorWriter/CursorWriter.h"

#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float f)
{
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

}  // namespace

std::vector<uint8_t> CursorFileEncode(const Z_CursorFileData& cursor)
{
    std::vector<uint8_t> out;
    Put32(out, cursor.version);
    PutF32(out, cursor.width);
    PutF32(out, cursor.height);
    PutF32(out, cursor.hotspotX);
    PutF32(out, cursor.hotspotY);
    // The name as a 16-bit string record.
    const uint32_t length = cursor.animation.GetLength();
    out.push_back(0);
    // The count includes the closing zero: "ab" is stored as 3, an empty name as 0 with nothing
    // after it.
    Put32(out, length == 0 ? 0 : length + 1);
    if (length > 0) {
        const char16_t* text = cursor.animation.GetWide();
        for (uint32_t i = 0; i <= length; ++i) {
            const uint16_t c = i < length ? static_cast<uint16_t>(text[i]) : 0;
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    return out;
}
