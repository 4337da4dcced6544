/*
 * Turns key bindings into the bytes of a key file, in memory. KeyFileEncode passes its entry count
 * on as the declared one, so both functions share one layout.
 */
#include "Tools/KeyFileWriter/KeyFileWriter.h"

#include "Interface/KeyFileFormat.h"
#include "z_standard/Z_ByteOrder.h"

std::vector<uint8_t> KeyFileEncodeWithCount(uint32_t declaredCount, const KeyBinding* entries, uint32_t count)
{
    // Sized by the entries really written, never by declaredCount, which only reaches the header.
    std::vector<uint8_t> out(KEY_FILE_HEADER_BYTES + static_cast<size_t>(count) * KEY_FILE_ENTRY_BYTES);
    Z_WriteLE32(out.data(), declaredCount);
    uint8_t* p = out.data() + KEY_FILE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i, p += KEY_FILE_ENTRY_BYTES) {
        Z_WriteLE32(p, static_cast<uint32_t>(entries[i].scanCode));
        Z_WriteLE32(p + 4, static_cast<uint32_t>(entries[i].modifiers));
        Z_WriteLE32(p + 8, static_cast<uint32_t>(entries[i].value));
    }
    return out;
}

std::vector<uint8_t> KeyFileEncode(const KeyBinding* entries, uint32_t count)
{
    return KeyFileEncodeWithCount(count, entries, count);
}
