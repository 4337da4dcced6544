// Z_AcmStream: the converter of a channel. It turns the sample data of a
// sound (16- or 8-bit PCM, or 4-bit MS ADPCM, one or two channels) into the
// 16-bit PCM of the channel's buffer, mixing down or duplicating channels as
// the buffer needs. Rates are not converted: a source must have the buffer's
// rate.
#pragma once

#include <cstdint>

#include "sound/Z_WaveSource.h"

class Z_AcmStream
{
public:
    Z_AcmStream() = default;

    // Z_SOUND_OK, or Z_SOUND_BAD_FORMAT for a conversion it cannot do (another
    // format tag, a destination that is not 16-bit PCM, different rates).
    int32_t Open(const Z_WaveFormat* source, const Z_WaveFormat* destination);
    // Converts `sourceBytes` bytes. Whole source blocks only, unless `final`
    // is set: then a last partial MS ADPCM block gives the samples it holds.
    // Stops when the destination is full. `produced` receives the bytes
    // written; the destination must be aligned for 16-bit samples.
    // Z_SOUND_CONVERTER_ERROR when not open or misaligned; Z_SOUND_DEVICE_ERROR for
    // a damaged block (a predictor outside the coefficient table).
    int32_t Convert(const uint8_t* source, uint32_t sourceBytes, uint8_t* destination, uint32_t capacity,
                    uint32_t* produced, bool final);
    // Closing a closed converter is fine.
    int32_t Close();
    bool IsOpen() const { return m_Source != nullptr; }

    // Output bytes of one whole source block.
    uint32_t OutputBlockBytes() const;

private:
    int32_t ConvertPcm(const uint8_t* source, uint32_t sourceBytes, uint8_t* destination, uint32_t capacity,
                       uint32_t* produced);
    int32_t DecodeAdpcmBlock(const uint8_t* block, uint32_t bytes, int16_t* out, uint32_t maxFrames,
                             uint32_t* frames);

    const Z_WaveFormat* m_Source = nullptr;
    const Z_WaveFormat* m_Destination = nullptr;
};
