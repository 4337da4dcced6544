/*
 * Turns PCM or 4-bit ADPCM sample data into 16-bit PCM with one or two channels. Open checks the
 * pair of formats and keeps pointers to both; Convert then sends the data to ConvertPcm, or block
 * by block to DecodeAdpcmBlock. Both write through PutFrame, which matches the channel counts. No
 * decoder state passes from one block or call to the next, so a caller may go on at any block
 * boundary.
 */
#include "sound/Z_AcmStream.h"

#include <cstring>

namespace {

// Step factors in 1/256, indexed by the raw 4-bit code: 230 shrinks the step to about 0.9 of its
// size, 768 triples it. Codes 8 to 15 stand for -8 to -1, so the largest factor belongs to -8.
const int32_t kAdaptTable[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// Largest step a block can reach without overflowing the next update.
constexpr int32_t kMaxDelta = 0x7FFFFFFF / 768;

int16_t Clamp16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Writes one source frame (one or two samples) as a destination frame.
inline void PutFrame(int16_t* out, uint32_t outChannels, int32_t left, int32_t right, uint32_t inChannels)
{
    if (outChannels == 2) {
        out[0] = static_cast<int16_t>(left);
        out[1] = static_cast<int16_t>(inChannels == 2 ? right : left);
    } else {
        out[0] = static_cast<int16_t>(inChannels == 2 ? (left + right) / 2 : left);
    }
}

}  // namespace

// The formats are not copied, so both must outlive the open stream. Closing first means that a
// refused Open leaves the converter closed.
int32_t Z_AcmStream::Open(const Z_WaveFormat* source, const Z_WaveFormat* destination)
{
    Close();
    if (source == nullptr || destination == nullptr)
        return Z_SOUND_CONVERTER_ERROR;
    if (source->formatTag != Z_WAVE_FORMAT_PCM && source->formatTag != Z_WAVE_FORMAT_ADPCM)
        return Z_SOUND_BAD_FORMAT;
    // A block size of 0 is refused because ConvertPcm divides by it and the loop in Convert
    // advances by it.
    if (destination->formatTag != Z_WAVE_FORMAT_PCM || destination->bitsPerSample != 16 ||
        destination->channels < 1 || destination->channels > 2 || source->channels < 1 || source->channels > 2 ||
        source->samplesPerSec != destination->samplesPerSec || source->blockAlign == 0)
        return Z_SOUND_BAD_FORMAT;
    m_Source = source;
    m_Destination = destination;
    return Z_SOUND_OK;
}

int32_t Z_AcmStream::Close()
{
    m_Source = nullptr;
    m_Destination = nullptr;
    return Z_SOUND_OK;
}

uint32_t Z_AcmStream::OutputBlockBytes() const
{
    if (m_Source == nullptr)
        return 0;
    const uint32_t frames = m_Source->formatTag == Z_WAVE_FORMAT_ADPCM ? m_Source->samplesPerBlock : 1u;
    return frames * 2u * m_Destination->channels;
}

int32_t Z_AcmStream::ConvertPcm(const uint8_t* source, uint32_t sourceBytes, uint8_t* destination, uint32_t capacity,
                                uint32_t* produced)
{
    const uint32_t inChannels = m_Source->channels;
    const uint32_t outChannels = m_Destination->channels;
    const uint32_t frameIn = m_Source->blockAlign;
    const uint32_t frameOut = 2u * outChannels;
    // Bytes left over after the last whole frame are not converted and raise no error: 10 bytes at
    // 4 per frame give 2 frames.
    uint32_t frames = sourceBytes / frameIn;
    if (frames > capacity / frameOut)
        frames = capacity / frameOut;
    int16_t sample[2];
    for (uint32_t f = 0; f < frames; ++f) {
        const uint8_t* in = source + f * frameIn;
        int32_t left, right;
        if (m_Source->bitsPerSample == 16) {
            left = S16(in);
            right = inChannels == 2 ? S16(in + 2) : left;
        } else {
            // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
            left = (static_cast<int32_t>(in[0]) - 128) << 8;
            right = inChannels == 2 ? (static_cast<int32_t>(in[1]) - 128) << 8 : left;
        }
        PutFrame(sample, outChannels, left, right, inChannels);
        std::memcpy(destination + f * frameOut, sample, frameOut);
    }
    *produced = frames * frameOut;
    return Z_SOUND_OK;
}

int32_t Z_AcmStream::DecodeAdpcmBlock(const uint8_t* block, uint32_t bytes, int16_t* out, uint32_t maxFrames,
                                      uint32_t* frames)
{
    const uint32_t channels = m_Source->channels;
    const uint32_t outChannels = m_Destination->channels;
    *frames = 0;
    // Each channel needs a 7-byte header. A shorter tail gives no frames and no error, so Convert
    // steps over it.
    if (bytes < 7u * channels || maxFrames == 0)
        return Z_SOUND_OK;
    int32_t coef1[2] = {}, coef2[2] = {}, delta[2] = {}, s1[2] = {}, s2[2] = {};
    for (uint32_t c = 0; c < channels; ++c) {
        const uint32_t predictor = block[c];
        if (predictor >= m_Source->coefCount)
            return Z_SOUND_DEVICE_ERROR;
        coef1[c] = m_Source->coef1[predictor];
        coef2[c] = m_Source->coef2[predictor];
        // The header groups its fields by kind, not by channel: in stereo the predictors are at 0
        // and 1, the steps at 2 and 4, the newer samples at 6 and 8, the older ones at 10 and 12.
        delta[c] = S16(block + channels + 2 * c);
        s1[c] = S16(block + 3 * channels + 2 * c);
        s2[c] = S16(block + 5 * channels + 2 * c);
    }
    // The block's first two frames are its header samples, older one first.
    uint32_t n = 0;
    const uint32_t limit = maxFrames < m_Source->samplesPerBlock ? maxFrames : m_Source->samplesPerBlock;
    PutFrame(out, outChannels, s2[0], s2[channels - 1], channels);
    ++n;
    if (n < limit) {
        PutFrame(out + n * outChannels, outChannels, s1[0], s1[channels - 1], channels);
        ++n;
    }
    const uint8_t* nibbles = block + 7u * channels;
    const uint32_t nibbleCount = (bytes - 7u * channels) * 2u;
    int32_t frame[2] = {0, 0};
    uint32_t c = 0;
    for (uint32_t i = 0; i < nibbleCount && n < limit; ++i) {
        // The high nibble comes first, which in stereo makes it the left sample.
        const uint32_t code = (i & 1u) == 0 ? (nibbles[i >> 1] >> 4) : (nibbles[i >> 1] & 0x0Fu);
        const int32_t signedCode = code >= 8 ? static_cast<int32_t>(code) - 16 : static_cast<int32_t>(code);
        // Coefficients are in 1/256. With s1 = 1000, s2 = 900 and coefficients 512 and -256 the
        // prediction is 281600 >> 8 = 1100; code 15 (-1) at step 16 makes the sample 1084, and the
        // step becomes 3680 >> 8 = 14, raised to 16.
        const int32_t predicted = (s1[c] * coef1[c] + s2[c] * coef2[c]) >> 8;
        const int32_t sample = Clamp16(predicted + signedCode * delta[c]);
        delta[c] = (kAdaptTable[code] * delta[c]) >> 8;
        if (delta[c] < 16)
            delta[c] = 16;
        // Only a damaged block gets here; the cap keeps the arithmetic in range.
        if (delta[c] > kMaxDelta)
            delta[c] = kMaxDelta;
        s2[c] = s1[c];
        s1[c] = sample;
        frame[c] = sample;
        if (++c == channels) {
            c = 0;
            PutFrame(out + n * outChannels, outChannels, frame[0], frame[channels - 1], channels);
            ++n;
        }
    }
    *frames = n;
    return Z_SOUND_OK;
}

int32_t Z_AcmStream::Convert(const uint8_t* source, uint32_t sourceBytes, uint8_t* destination, uint32_t capacity,
                             uint32_t* produced, bool final)
{
    *produced = 0;
    if (m_Source == nullptr || (reinterpret_cast<uintptr_t>(destination) & 1u) != 0)
        return Z_SOUND_CONVERTER_ERROR;
    if (m_Source->formatTag == Z_WAVE_FORMAT_PCM)
        return ConvertPcm(source, sourceBytes, destination, capacity, produced);
    const uint32_t blockAlign = m_Source->blockAlign;
    const uint32_t frameOut = 2u * m_Destination->channels;
    uint32_t done = 0;
    uint32_t used = 0;
    while (used < sourceBytes) {
        uint32_t bytes = sourceBytes - used;
        if (bytes > blockAlign)
            bytes = blockAlign;
        else if (bytes < blockAlign && !final)
            break;
        // Room for fewer frames than a block holds cuts that block short, and the loop then ends;
        // a capacity in multiples of OutputBlockBytes keeps blocks whole.
        const uint32_t room = (capacity - done) / frameOut;
        if (room == 0)
            break;
        uint32_t frames = 0;
        int16_t* out = reinterpret_cast<int16_t*>(destination + done);
        const int32_t code = DecodeAdpcmBlock(source + used, bytes, out, room, &frames);
        // At this point produced already holds the output of the blocks before the damaged one.
        if (code != Z_SOUND_OK)
            return code;
        done += frames * frameOut;
        used += bytes;
        *produced = done;
    }
    return Z_SOUND_OK;
}
