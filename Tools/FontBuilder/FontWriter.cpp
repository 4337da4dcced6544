/*
 * Builds font files and TGA images as byte vectors in memory and puts such vectors on disk.
 * Numbers pass through the small Put functions or explicit shifts, low byte first, so the result
 * does not depend on the byte order of the host. The field order in FontFileEncode is the file
 * format itself and has to match what Z_ParseFontFile reads.
 */
#include "Tools/FontBuilder/FontWriter.h"

#include <cstdio>
#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutF32(std::vector<uint8_t>& out, float f)
{
    // Copies the bit pattern, where a cast would convert the value: 1.0f becomes 0x3F800000,
    // written as 00 00 80 3F.
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

// A string record in its 16-bit form: flag 0, length with the terminator,
// the characters and the terminator.
void PutString(std::vector<uint8_t>& out, const Z_String& s)
{
    const uint32_t length = s.GetLength();
    out.push_back(0);
    // An empty string is written without a terminator, five bytes in all. A name of 12 characters
    // takes 1 + 4 + 26 = 31.
    if (length == 0) {
        Put32(out, 0);
        return;
    }
    Put32(out, length + 1);
    const char16_t* text = s.GetWide();
    for (uint32_t i = 0; i < length; ++i)
        Put16(out, static_cast<uint16_t>(text[i]));
    Put16(out, 0);
}

}  // namespace

std::vector<uint8_t> FontFileEncode(const Z_FontFileData& family)
{
    std::vector<uint8_t> out;
    Put32(out, family.version);
    PutF32(out, family.spacing);
    PutF32(out, family.spaceWidth);
    Put32(out, static_cast<uint32_t>(family.sizes.size()));
    // Each list is preceded by its count, which is how the reader finds its end. The complete flag
    // is not stored. A glyph takes 20 bytes: two 16-bit numbers and four floats.
    for (const Z_FontSizeRecord& s : family.sizes) {
        Put32(out, s.cellHeight);
        PutF32(out, s.texCellHeight);
        Put32(out, static_cast<uint32_t>(s.textures.size()));
        for (const Z_String& name : s.textures)
            PutString(out, name);
        Put32(out, static_cast<uint32_t>(s.glyphs.size()));
        for (const Z_FontGlyphRecord& g : s.glyphs) {
            Put16(out, g.texture);
            Put16(out, g.code);
            PutF32(out, g.advance);
            PutF32(out, g.texWidth);
            PutF32(out, g.u);
            PutF32(out, g.v);
        }
    }
    return out;
}

std::vector<uint8_t> FontTgaEncode(const uint32_t* rgba, uint32_t width, uint32_t height)
{
    // The bytes of the header left at zero mean no image ID and no colour map. Width and height
    // have 16 bits each, so neither may exceed 65535.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = static_cast<uint8_t>(width);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = 32;
    out[17] = 8;  // eight alpha bits, rows bottom first
    out.reserve(18 + static_cast<size_t>(width) * height * 4);
    for (uint32_t r = 0; r < height; ++r) {
        const uint32_t* row = rgba + static_cast<size_t>(height - 1 - r) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // TGA stores blue first: the word 0x11223344 is written as 33 22 11 44.
            out.push_back(static_cast<uint8_t>(p >> 8));   // blue
            out.push_back(static_cast<uint8_t>(p >> 16));  // green
            out.push_back(static_cast<uint8_t>(p >> 24));  // red
            out.push_back(static_cast<uint8_t>(p));        // alpha
        }
    }
    return out;
}

bool FontWriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Lies beside the target, so the rename stays on one file system, and a failed write leaves a
    // file already at the path as it was.
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closed even after a failed write. Buffered bytes may reach the disk only here, so the result
    // of the close counts as well.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
