// The string record: how every text the game stores in a file is written.
#include "z_standard/Z_File.h"
#include "z_standard/Z_Memory.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_ByteOrder.h"

#include <bit>
#include <cstring>

namespace {

void SwapUnitsFromLittleEndian(char16_t* text, uint32_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t i = 0; i < count; ++i) {
            text[i] = static_cast<char16_t>((text[i] >> 8) | (text[i] << 8));
        }
    } else {
        (void)text;
        (void)count;
    }
}

}  // namespace

bool Z_String::Save(Z_File& file) const {
    // Always the 16-bit form: the flag 0, the stored length, the characters.
    const uint8_t flag = 0;
    const uint8_t length[4] = {
        static_cast<uint8_t>(m_Length), static_cast<uint8_t>(m_Length >> 8),
        static_cast<uint8_t>(m_Length >> 16), static_cast<uint8_t>(m_Length >> 24)};
    if (!file.Write(&flag, 1, 1) || !file.Write(length, 1, 4)) {
        return false;
    }
    if (m_Length == 0 || m_pWide == nullptr) {
        return true;
    }
    if constexpr (std::endian::native == std::endian::little) {
        return file.Write(m_pWide, sizeof(char16_t), m_Length);
    } else {
        for (uint32_t i = 0; i < m_Length; ++i) {
            const uint8_t unit[2] = {static_cast<uint8_t>(m_pWide[i]), static_cast<uint8_t>(m_pWide[i] >> 8)};
            if (!file.Write(unit, 1, 2)) {
                return false;
            }
        }
        return true;
    }
}

bool Z_String::Load(Z_File& file) {
    uint8_t header[5];
    if (!file.Read(header, 1, 5)) {
        return false;
    }
    const uint8_t flag = header[0];
    const uint32_t length = Z_ReadLE32(header + 1);
    if (length == 0) {
        Empty();
        return true;
    }
    // A length the file cannot hold is refused before anything is allocated.
    if (length > kMaxRecordLength) {
        return false;
    }
    const uint64_t bytes = flag == 0 ? static_cast<uint64_t>(length) * 2 : length;
    int64_t position = 0;
    uint64_t size = 0;
    if (file.Tell(position) && file.GetSize64(size)) {
        if (position < 0 || static_cast<uint64_t>(position) > size || bytes > size - static_cast<uint64_t>(position)) {
            return false;
        }
    }

    if (flag != 0) {
        // 8-bit characters in the ANSI code page, up to the first zero byte.
        auto* block = static_cast<char*>(Z_Alloc(length));
        if (!file.Read(block, 1, length)) {
            Z_Free(block);
            return false;
        }
        uint32_t n = 0;
        while (n < length && block[n] != 0) {
            ++n;
        }
        Empty();
        Reserve(n + 1);
        for (uint32_t i = 0; i < n; ++i) {
            m_pWide[i] = Z_AnsiToWide(static_cast<uint8_t>(block[i]));
        }
        SetLength(n + 1);
        Z_Free(block);
        return true;
    }

    // 16-bit characters straight into the buffer. The old text is dropped
    // first, so a short read leaves an empty string, never a mixed one.
    Empty();
    Reserve(length);
    if (!file.Read(m_pWide, sizeof(char16_t), length)) {
        Empty();
        return false;
    }
    SwapUnitsFromLittleEndian(m_pWide, length);
    SetLength(length);
    return true;
}
