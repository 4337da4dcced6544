// Z_WaveSource: the reader of RIFF WAVE sounds, from a file (on disk or in a
// mounted archive) or from a whole file image in memory.
//
// Opening walks the file's chunks, keeps the format block and the place and
// size of the sample data, and checks them: every chunk must lie inside the
// file, the format block must be complete (16 bytes, 20 for MS ADPCM, plus its
// coefficient table when it has one), and its channel count, block align,
// sample width and rate must describe data that the converter can read. After
// opening, Read hands out the sample bytes in order and never past the data.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

enum : uint16_t {
    Z_WAVE_FORMAT_PCM = 1,
    Z_WAVE_FORMAT_ADPCM = 2,
};

// Result codes of the sound module (0 success).
enum : int32_t {
    Z_SOUND_OK = 0,
    Z_SOUND_NOT_OPEN = 1,        // device not open, handle 0, no position, no frames
    Z_SOUND_DEVICE_ERROR = 2,    // a device call failed, or the timer could not start
    Z_SOUND_UNKNOWN_HANDLE = 3,
    Z_SOUND_CANNOT_OPEN = 4,     // the sound file could not be opened
    Z_SOUND_BAD_CHUNK = 5,       // a malformed chunk or a short read
    Z_SOUND_BAD_FORMAT = 6,      // not RIFF WAVE, a format other than PCM and MS ADPCM,
                                 // or a conversion the converter cannot do
    Z_SOUND_CONVERTER_ERROR = 7,
    Z_SOUND_NO_CHANNEL = 8,
    Z_SOUND_NO_AUDIO_LIBRARY = 10,  // the audio subsystem could not be started
};

// The fields of a format block (WAVEFORMATEX), read from its little-endian body.
struct Z_WaveFormat
{
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    // MS ADPCM: samples per block and the predictor coefficient pairs.
    uint16_t samplesPerBlock = 0;
    uint16_t coefCount = 0;
    int16_t coef1[256] = {};
    int16_t coef2[256] = {};
};

// Highest sample rate accepted.
constexpr uint32_t Z_WAVE_MAX_RATE = 192000;

// Parses and checks a format block body. Z_SOUND_BAD_CHUNK when it is too
// short for its format, Z_SOUND_BAD_FORMAT when its values cannot describe
// readable data; Z_SOUND_OK otherwise. Unknown format tags are accepted here
// (with their 16 bytes); the converter refuses them.
int32_t Z_ParseWaveFormat(const uint8_t* body, uint32_t size, Z_WaveFormat& out);

class Z_WaveSource
{
public:
    enum Mode : int32_t { kClosed = -1, kMemory = 0, kFile = 1 };

    Z_WaveSource() = default;
    ~Z_WaveSource() { Close(); }
    Z_WaveSource(const Z_WaveSource&) = delete;
    Z_WaveSource& operator=(const Z_WaveSource&) = delete;

    // Opens the named file: only in the given archive when the handle is not
    // empty, else on disk first and then in each mounted archive. Seeks to the
    // first sample byte.
    int32_t OpenFile(const Z_String& name, Z_MountHandle archive);
    // Reads from a whole file image of `size` bytes that the caller keeps
    // alive until Close. The cursor is set to the first sample byte.
    int32_t OpenMemory(const void* image, uint32_t size);

    // Hands out the next `count` sample bytes: copied into `buffer` in file
    // mode, or as a pointer into the image in memory mode (`*data`). A request
    // past the data's end or a short read gives Z_SOUND_BAD_CHUNK.
    int32_t Read(uint32_t count, void* buffer, const uint8_t** data);
    void Rewind();
    // Positions at `offset` bytes into the sample data (a failing file seek
    // changes nothing); bytes read becomes `offset`.
    void Seek(uint32_t offset);
    void Close();

    int32_t GetMode() const { return m_Mode; }
    uint32_t GetRiffSize() const { return m_RiffSize; }
    uint32_t GetDataOffset() const { return m_DataOffset; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetBytesRead() const { return m_BytesRead; }
    uint32_t GetSamplesPerBlock() const { return m_SamplesPerBlock; }
    uint32_t GetFactCount() const { return m_FactCount; }
    bool HasFact() const { return m_HasFact != 0; }
    const Z_WaveFormat& GetFormat() const { return m_Format; }

private:
    int32_t ReadAt(uint32_t offset, void* buffer, uint32_t count);
    int32_t WalkChunks();

    uint32_t m_RiffSize = 0;
    uint32_t m_DataOffset = 0;
    uint32_t m_DataSize = 0;
    uint32_t m_BytesRead = 0;
    uint32_t m_FormatOffset = 0;
    uint32_t m_FormatSize = 0;
    Z_WaveFormat m_Format;
    uint32_t m_SamplesPerBlock = 0;
    uint32_t m_FactCount = 0;
    int32_t m_HasFact = 0;
    int32_t m_Mode = kClosed;
    Z_String m_Name;
    Z_File m_File;
    uint32_t m_FileSize = 0;
    const uint8_t* m_Image = nullptr;
    uint32_t m_Cursor = 0;
};
