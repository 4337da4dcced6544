// Opens any bytes as a sound image and decodes every sample the way a
// channel would: a damaged file must be refused or played, never crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/Z_AcmStream.h"
#include "sound/Z_WaveSource.h"

// libFuzzer calls this once per input. A refused image is a normal outcome and simply returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Z_WaveSource source;
    if (source.OpenMemory(data, static_cast<uint32_t>(size)) != Z_SOUND_OK)
        return 0;
    Z_WaveFormat dest;
    dest.formatTag = Z_WAVE_FORMAT_PCM;
    // Asks for the other channel count, so mono input is doubled and stereo input is mixed down.
    dest.channels = static_cast<uint16_t>(source.GetFormat().channels == 1 ? 2 : 1);
    dest.samplesPerSec = source.GetFormat().samplesPerSec;
    dest.bitsPerSample = 16;
    dest.blockAlign = static_cast<uint16_t>(2 * dest.channels);
    Z_AcmStream acm;
    if (acm.Open(&source.GetFormat(), &dest) != Z_SOUND_OK)
        return 0;
    static std::vector<uint8_t> out(1u << 16);
    const uint32_t block = source.GetFormat().blockAlign;
    while (source.GetBytesRead() < source.GetDataSize()) {
        uint32_t n = source.GetDataSize() - source.GetBytesRead();
        // Data goes in four blocks at a time, and the rest is marked as final. With 256-byte
        // blocks, 1500 bytes are converted as 1024 and then 476.
        const bool final = n <= 4u * block;
        if (!final)
            n = 4u * block;
        const uint8_t* p = nullptr;
        // The null buffer is fine because the source was opened from memory and returns a pointer
        // into the image.
        if (source.Read(n, nullptr, &p) != Z_SOUND_OK)
            break;
        uint32_t produced = 0;
        if (acm.Convert(p, n, out.data(), static_cast<uint32_t>(out.size()), &produced, final) != Z_SOUND_OK)
            break;
    }
    source.Seek(0);
    return 0;
}
