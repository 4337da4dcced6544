/*
 * Both open calls drop the previous sound, set the mode and walk the chunks, reading through one
 * bounds-checked helper and passing the format body to the parser. The walk leaves the place and
 * size of the sample data, and reading and seeking then stay inside that range. In memory mode the
 * position is m_Cursor, in file mode it is the file's own position. m_BytesRead runs alongside in
 * both modes and is what limits a read.
 */
#include "sound/Z_WaveSource.h"

#include <cstring>

namespace {

// Built from single bytes, so neither the host's byte order nor the alignment of p matters: 0x44
// 0xAC gives 0xAC44, which is 44100.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    // Each byte is widened to unsigned 32 bits first, because a top byte of 0x80 or more shifted
    // by 24 as an int would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Entry i of this array pairs with entry i of the next one. The pairs are used when an ADPCM block
// brings no table of its own.
const int16_t kStandardCoef1[7] = {256, 512, 0, 192, 240, 460, 392};
const int16_t kStandardCoef2[7] = {0, -256, 0, 64, 0, -208, -232};

// Largest format block kept: the MS ADPCM block with 256 coefficient pairs.
constexpr uint32_t kMaxFormatBytes = 22 + 4 * 256;

}  // namespace

// Every field is read only after size is known to cover it. On a refusal, out keeps the fields
// read so far.
int32_t Z_ParseWaveFormat(const uint8_t* body, uint32_t size, Z_WaveFormat& out)
{
    out = Z_WaveFormat();
    if (size < 16)
        return Z_SOUND_BAD_CHUNK;
    out.formatTag = U16(body);
    out.channels = U16(body + 2);
    out.samplesPerSec = U32(body + 4);
    out.avgBytesPerSec = U32(body + 8);
    out.blockAlign = U16(body + 12);
    out.bitsPerSample = U16(body + 14);
    // A 16-byte block ends just before this field, so it counts as 0.
    out.extraSize = size >= 18 ? U16(body + 16) : 0;
    if (out.channels < 1 || out.channels > 2 || out.blockAlign == 0 || out.samplesPerSec == 0 ||
        out.samplesPerSec > Z_WAVE_MAX_RATE)
        return Z_SOUND_BAD_FORMAT;
    if (out.formatTag == Z_WAVE_FORMAT_PCM) {
        // For PCM the block is one frame: 16-bit stereo needs 2 * (16 / 8) = 4 bytes.
        if ((out.bitsPerSample != 8 && out.bitsPerSample != 16) ||
            out.blockAlign != out.channels * (out.bitsPerSample / 8))
            return Z_SOUND_BAD_FORMAT;
        out.samplesPerBlock = 1;
    } else if (out.formatTag == Z_WAVE_FORMAT_ADPCM) {
        if (size < 20)
            return Z_SOUND_BAD_CHUNK;
        out.samplesPerBlock = U16(body + 18);
        const uint32_t header = 7u * out.channels;
        // The block must be larger than its 7 header bytes per channel, which also keeps the
        // subtraction below from wrapping.
        if (out.bitsPerSample != 4 || out.blockAlign <= header)
            return Z_SOUND_BAD_FORMAT;
        // Each byte after the header holds two 4-bit samples, and the header itself carries two
        // more per channel. A mono block of 256 bytes gives (256 - 7) * 2 / 1 + 2 = 500. A smaller
        // count is accepted, a larger one is not.
        const uint32_t most = (out.blockAlign - header) * 2u / out.channels + 2u;
        if (out.samplesPerBlock < 2 || out.samplesPerBlock > most)
            return Z_SOUND_BAD_FORMAT;
        // A block of 20 or 21 bytes stops before the pair count and is treated like a count of 0.
        const uint32_t count = size >= 22 ? U16(body + 20) : 0;
        if (count == 0) {
            out.coefCount = 7;
            std::memcpy(out.coef1, kStandardCoef1, sizeof kStandardCoef1);
            std::memcpy(out.coef2, kStandardCoef2, sizeof kStandardCoef2);
        } else {
            // 256 is the length of the coefficient arrays, so this check must come before the copy
            // loop.
            if (count > 256)
                return Z_SOUND_BAD_FORMAT;
            if (size < 22 + 4 * count)
                return Z_SOUND_BAD_CHUNK;
            out.coefCount = static_cast<uint16_t>(count);
            for (uint32_t i = 0; i < count; ++i) {
                out.coef1[i] = static_cast<int16_t>(U16(body + 22 + 4 * i));
                out.coef2[i] = static_cast<int16_t>(U16(body + 24 + 4 * i));
            }
        }
    }
    return Z_SOUND_OK;
}

int32_t Z_WaveSource::OpenFile(const Z_String& name, Z_MountHandle archive)
{
    Close();
    const bool opened = archive != nullptr ? m_File.OpenReadIn(name, archive) : m_File.OpenRead(name);
    if (!opened)
        return Z_SOUND_CANNOT_OPEN;
    uint64_t size = 0;
    if (!m_File.GetSize64(size)) {
        m_File.Close();
        return Z_SOUND_CANNOT_OPEN;
    }
    // Offsets here are 32 bits wide, so of a larger file only the part below that limit can be
    // reached.
    m_FileSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    m_Name = name;
    m_Mode = kFile;
    const int32_t code = WalkChunks();
    if (code != Z_SOUND_OK)
        return code;
    // The walk moves the file position with each chunk it looks at, while Read simply continues
    // from the current position, so it has to be put back on the data.
    if (!m_File.Seek(m_DataOffset))
        return Z_SOUND_BAD_CHUNK;
    m_BytesRead = 0;
    return Z_SOUND_OK;
}

int32_t Z_WaveSource::OpenMemory(const void* image, uint32_t size)
{
    Close();
    if (image == nullptr)
        return Z_SOUND_CANNOT_OPEN;
    m_Image = static_cast<const uint8_t*>(image);
    m_FileSize = size;
    m_Mode = kMemory;
    m_Cursor = 0;
    const int32_t code = WalkChunks();
    if (code != Z_SOUND_OK)
        return code;
    m_BytesRead = 0;
    m_Cursor = m_DataOffset;
    return Z_SOUND_OK;
}

int32_t Z_WaveSource::ReadAt(uint32_t offset, void* buffer, uint32_t count)
{
    // Testing the remaining space avoids offset + count, which could wrap. With 100 bytes, offset
    // 96 and count 8, 8 > 4 is refused.
    if (offset > m_FileSize || count > m_FileSize - offset)
        return Z_SOUND_BAD_CHUNK;
    if (m_Mode == kMemory) {
        std::memcpy(buffer, m_Image + offset, count);
        return Z_SOUND_OK;
    }
    if (!m_File.Seek(offset) || !m_File.Read(buffer, 1, count))
        return Z_SOUND_BAD_CHUNK;
    return Z_SOUND_OK;
}

int32_t Z_WaveSource::WalkChunks()
{
    uint8_t head[12];
    // An input shorter than 12 bytes ends here too, as a bad format and not as a bad chunk.
    if (ReadAt(0, head, 12) != Z_SOUND_OK || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Z_SOUND_BAD_FORMAT;
    m_RiffSize = U32(head + 4);
    // The chunks end where the RIFF size says, or at the file's end when that
    // comes first.
    const uint64_t riffEnd = static_cast<uint64_t>(m_RiffSize) + 8u;
    // riffEnd is 64 bits wide because a RIFF size near the 32-bit limit plus 8 would wrap. The
    // cast loses nothing, since that branch is taken only when the value is below m_FileSize.
    const uint32_t limit = riffEnd < m_FileSize ? static_cast<uint32_t>(riffEnd) : m_FileSize;
    bool haveFormat = false;
    bool haveData = false;
    uint32_t position = 12;
    // Fewer than 8 bytes at the end cannot hold a chunk header and are ignored. The first test
    // guards the subtraction when the limit is below 12, as with a RIFF size of 0.
    while (position <= limit && limit - position >= 8) {
        uint8_t chunk[8];
        if (ReadAt(position, chunk, 8) != Z_SOUND_OK)
            return Z_SOUND_BAD_CHUNK;
        const uint32_t body = position + 8;
        const uint32_t size = U32(chunk + 4);
        // The loop condition ensures that body is at most limit, so the difference cannot wrap.
        if (size > limit - body)
            return Z_SOUND_BAD_CHUNK;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t block[kMaxFormatBytes];
            // Bytes beyond the largest useful block are not parsed, but m_FormatSize still records
            // the full size.
            const uint32_t keep = size < kMaxFormatBytes ? size : kMaxFormatBytes;
            if (ReadAt(body, block, keep) != Z_SOUND_OK)
                return Z_SOUND_BAD_CHUNK;
            const int32_t code = Z_ParseWaveFormat(block, keep, m_Format);
            if (code != Z_SOUND_OK)
                return code;
            m_FormatOffset = body;
            m_FormatSize = size;
            haveFormat = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0) {
            uint8_t count[4];
            if (size != 4 || ReadAt(body, count, 4) != Z_SOUND_OK)
                return Z_SOUND_BAD_CHUNK;
            m_FactCount = U32(count);
            m_HasFact = 1;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // If there are several data chunks, the last one counts.
            m_DataOffset = body;
            m_DataSize = size;
            haveData = true;
        }
        // Every other chunk ("cue ", "LIST", ...) is passed over by its size.
        position = body + size;
        if (position < body)
            break;
    }
    if (!haveFormat || !haveData)
        return Z_SOUND_BAD_CHUNK;
    m_SamplesPerBlock = m_Format.formatTag == Z_WAVE_FORMAT_ADPCM ? m_Format.samplesPerBlock : 1u;
    return Z_SOUND_OK;
}

int32_t Z_WaveSource::Read(uint32_t count, void* buffer, const uint8_t** data)
{
    // m_BytesRead never exceeds m_DataSize, so the subtraction cannot wrap.
    if (m_Mode == kClosed || count > m_DataSize - m_BytesRead)
        return Z_SOUND_BAD_CHUNK;
    if (m_Mode == kMemory) {
        if (data != nullptr)
            *data = m_Image + m_Cursor;
        // The buffer is not touched in memory mode, so callers may pass null for it.
        m_Cursor += count;
    } else {
        if (!m_File.Read(buffer, 1, count))
            return Z_SOUND_BAD_CHUNK;
        if (data != nullptr)
            *data = static_cast<const uint8_t*>(buffer);
    }
    m_BytesRead += count;
    return Z_SOUND_OK;
}

void Z_WaveSource::Rewind()
{
    Seek(0);
}

void Z_WaveSource::Seek(uint32_t offset)
{
    // An offset equal to the data size is allowed and leaves nothing to read.
    if (m_Mode == kClosed || offset > m_DataSize)
        return;
    if (m_Mode == kFile) {
        if (!m_File.Seek(static_cast<int64_t>(m_DataOffset) + offset))
            return;
    } else {
        m_Cursor = m_DataOffset + offset;
    }
    m_BytesRead = offset;
}

// Puts back the initial state, and may be called on a source that is already closed. Both open
// calls rely on it to clear the old fact count and format.
void Z_WaveSource::Close()
{
    if (m_File.IsOpen())
        m_File.Close();
    m_Name.Empty();
    m_Mode = kClosed;
    m_RiffSize = m_DataOffset = m_DataSize = m_BytesRead = 0;
    m_FormatOffset = m_FormatSize = 0;
    m_Format = Z_WaveFormat();
    m_SamplesPerBlock = m_FactCount = 0;
    m_HasFact = 0;
    m_FileSize = 0;
    m_Image = nullptr;
    m_Cursor = 0;
}
