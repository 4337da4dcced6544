/*
 * Builds RIFF WAVE images in memory and synthesises mono 16-bit signals to put in them. Both
 * writers assemble the bodies of the fmt, fact and data chunks and hand them to one routine, which
 * lays them out and fills in the RIFF size last. The ADPCM path cuts the signal into fixed-size
 * blocks and encodes each on its own, trying several starting states per channel and keeping the
 * one with the least squared error. The synthesis functions pass their results through one
 * rounding and saturating conversion, so levels above full scale clip instead of wrapping.
 */
#include "Tools/WaveTools/WaveWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// The size field starts as zero and is patched once all chunks are in, since it counts everything
// after the first eight bytes. Chunk ids must have at least four characters, because PutChunk
// copies exactly four.
std::vector<uint8_t> Image(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>* fact,
                           const std::vector<uint8_t>& data, const std::vector<WaveChunk>& before,
                           const std::vector<WaveChunk>& after)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(out, "fmt ", fmt);
    if (fact != nullptr)
        PutChunk(out, "fact", *fact);
    for (const WaveChunk& c : before)
        PutChunk(out, c.id.c_str(), c.body);
    PutChunk(out, "data", data);
    for (const WaveChunk& c : after)
        PutChunk(out, c.id.c_str(), c.body);
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

// Predictor pairs in 1/256 units, weighting the last sample and the one before it. Pair 0 (256, 0)
// repeats the last sample; pair 1 (512, -256) continues a straight line, so 100 then 110 predicts
// 120.
const int32_t kCoef1[7] = {256, 512, 0, 192, 240, 460, 392};
const int32_t kCoef2[7] = {0, -256, 0, 64, 0, -208, -232};
// Step factors in 1/256 units, indexed by the unsigned nibble. Small codes shrink the step and
// large ones grow it: code -8 is nibble 8, whose 768 triples the step.
const int32_t kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

int32_t Clamp16(int64_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<int32_t>(v)); }

// One channel's codec state: the coefficient pair, the current step, and the last two decoded
// samples, s1 being the newer.
struct ChannelCoder
{
    int32_t c1, c2, delta, s1, s2;
    // Encodes one sample, updating the state as the decoder will.
    uint32_t Encode(int32_t x, int64_t* error)
    {
        const int32_t predicted = (s1 * c1 + s2 * c2) >> 8;
        const int32_t diff = x - predicted;
        // Rounds to the nearest step, symmetrically for both signs. With delta 16, a diff of 40
        // gives (40 + 8) / 16 = 3, which decodes as 48 above the prediction.
        int32_t code = diff >= 0 ? (diff + delta / 2) / delta : -((-diff + delta / 2) / delta);
        code = code < -8 ? -8 : (code > 7 ? 7 : code);
        const int32_t sample = Clamp16(static_cast<int64_t>(predicted) + static_cast<int64_t>(code) * delta);
        const uint32_t nibble = static_cast<uint32_t>(code) & 0x0Fu;
        delta = (kAdapt[nibble] * delta) >> 8;
        if (delta < 16)
            delta = 16;
        // Keeps the next multiplication by the largest factor, 768, within 32 bits.
        if (delta > 0x7FFFFFFF / 768)
            delta = 0x7FFFFFFF / 768;
        s2 = s1;
        // History holds the decoded sample, not the input x, so quantisation errors feed into
        // later predictions just as they do in a decoder.
        s1 = sample;
        if (error != nullptr)
            *error += static_cast<int64_t>(x - sample) * (x - sample);
        return nibble;
    }
};

}  // namespace

std::vector<uint8_t> WaveWriter_Pcm16(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                                      bool withFact, const std::vector<WaveChunk>& before,
                                      const std::vector<WaveChunk>& after)
{
    std::vector<uint8_t> fmt;
    Put16(fmt, 1);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * channels * 2);
    Put16(fmt, channels * 2);
    Put16(fmt, 16);
    std::vector<uint8_t> data(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        data[2 * i] = static_cast<uint8_t>(samples[i]);
        // The cast to unsigned comes before the shift, so a negative sample yields its plain high
        // byte: -2 is stored as FE FF.
        data[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    std::vector<uint8_t> fact;
    Put32(fact, static_cast<uint32_t>(samples.size() / channels));
    return Image(fmt, withFact ? &fact : nullptr, data, before, after);
}

uint32_t WaveWriter_AdpcmSamplesPerBlock(uint32_t blockAlign, uint32_t channels)
{
    // Each channel's header takes 7 bytes and already carries two samples; every other byte holds
    // two nibbles. Mono blocks of 256 bytes give 249 * 2 + 2 = 500. The subtraction is unsigned,
    // so blockAlign must be at least 7 * channels.
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

std::vector<uint8_t> WaveWriter_EncodeAdpcm(const std::vector<int16_t>& samples, uint32_t channels,
                                            uint32_t blockAlign)
{
    const uint32_t spb = WaveWriter_AdpcmSamplesPerBlock(blockAlign, channels);
    const size_t frames = samples.size() / channels;
    const size_t blocks = (frames + spb - 1) / spb;
    std::vector<uint8_t> out;
    out.reserve(blocks * blockAlign);
    std::vector<int32_t> frame(static_cast<size_t>(spb) * channels);
    for (size_t b = 0; b < blocks; ++b) {
        for (uint32_t i = 0; i < spb; ++i)
            for (uint32_t c = 0; c < channels; ++c) {
                const size_t f = b * spb + i;
                frame[i * channels + c] = f < frames ? samples[f * channels + c] : 0;
            }
        // Per channel: the predictor and first step that encode the block best.
        ChannelCoder best[2];
        uint32_t bestPredictor[2] = {0, 0};
        for (uint32_t c = 0; c < channels; ++c) {
            int64_t bestError = std::numeric_limits<int64_t>::max();
            const int32_t x0 = frame[c], x1 = frame[channels + c];
            const int32_t x2 = spb > 2 ? frame[2 * channels + c] : x1;
            // A quarter of the first jump to be encoded, so that a mid-range code can reach it.
            // Even doubled, it stays at or below 32766 and fits the header's 16-bit step field.
            const int32_t guess = std::abs(x2 - x1) / 4;
            for (uint32_t p = 0; p < 7; ++p) {
                for (int32_t start : {16, guess < 16 ? 16 : guess, guess * 2 < 16 ? 16 : guess * 2}) {
                    ChannelCoder coder{kCoef1[p], kCoef2[p], start, x1, x0};
                    int64_t error = 0;
                    // Stops as soon as a trial is no better than the best so far. On a tie the
                    // earlier candidate stays.
                    for (uint32_t i = 2; i < spb && error < bestError; ++i)
                        coder.Encode(frame[i * channels + c], &error);
                    if (error < bestError) {
                        bestError = error;
                        bestPredictor[c] = p;
                        // Stores a fresh starting state, because the trial has already advanced
                        // its own coder.
                        best[c] = ChannelCoder{kCoef1[p], kCoef2[p], start, x1, x0};
                    }
                }
            }
        }
        // The header goes out field by field, each for all channels, and before the nibbles: the
        // Encode calls below change the delta, s1 and s2 written here.
        for (uint32_t c = 0; c < channels; ++c)
            out.push_back(static_cast<uint8_t>(bestPredictor[c]));
        for (uint32_t c = 0; c < channels; ++c)
            Put16(out, static_cast<uint16_t>(best[c].delta));
        for (uint32_t c = 0; c < channels; ++c)
            Put16(out, static_cast<uint16_t>(best[c].s1));
        for (uint32_t c = 0; c < channels; ++c)
            Put16(out, static_cast<uint16_t>(best[c].s2));
        bool high = true;
        uint8_t byte = 0;
        for (uint32_t i = 2; i < spb; ++i)
            for (uint32_t c = 0; c < channels; ++c) {
                const uint32_t nibble = best[c].Encode(frame[i * channels + c], nullptr);
                // The first nibble fills the high half of a byte. In stereo that puts the left
                // channel high and the right channel low.
                if (high) {
                    byte = static_cast<uint8_t>(nibble << 4);
                } else {
                    byte = static_cast<uint8_t>(byte | nibble);
                    out.push_back(byte);
                }
                high = !high;
            }
        if (!high)
            out.push_back(byte);
        while (out.size() < (b + 1) * blockAlign)
            out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> WaveWriter_Adpcm(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                                      uint32_t blockAlign)
{
    const uint32_t spb = WaveWriter_AdpcmSamplesPerBlock(blockAlign, channels);
    std::vector<uint8_t> fmt;
    Put16(fmt, 2);
    Put16(fmt, channels);
    Put32(fmt, rate);
    // Average bytes per second, multiplied in 64 bits so a high rate with large blocks cannot
    // overflow. 22050 Hz with 256-byte blocks of 500 samples gives 11289.
    Put32(fmt, static_cast<uint32_t>(static_cast<uint64_t>(rate) * blockAlign / spb));
    Put16(fmt, blockAlign);
    Put16(fmt, 4);
    // Size of the format extension that follows: 2 bytes of samples per block, 2 for the pair
    // count and 7 * 4 of coefficients.
    Put16(fmt, 32);
    Put16(fmt, spb);
    Put16(fmt, 7);
    for (int i = 0; i < 7; ++i) {
        Put16(fmt, static_cast<uint16_t>(kCoef1[i]));
        Put16(fmt, static_cast<uint16_t>(kCoef2[i]));
    }
    std::vector<uint8_t> fact;
    Put32(fact, static_cast<uint32_t>(samples.size() / channels));
    return Image(fmt, &fact, WaveWriter_EncodeAdpcm(samples, channels, blockAlign), {}, {});
}

// --- Synthesis ----------------------------------------------------------------------------------

namespace {
int16_t ToSample(double v)
{
    const double s = std::nearbyint(v * 32767.0);
    return static_cast<int16_t>(s < -32768.0 ? -32768.0 : (s > 32767.0 ? 32767.0 : s));
}
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

std::vector<int16_t> Synth_Sine(double frequency, double seconds, uint32_t rate, double amplitude)
{
    const size_t n = static_cast<size_t>(seconds * rate + 0.5);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = ToSample(amplitude * std::sin(kTwoPi * frequency * static_cast<double>(i) / rate));
    return out;
}

std::vector<int16_t> Synth_Sweep(double from, double to, double seconds, uint32_t rate, double amplitude)
{
    const size_t n = static_cast<size_t>(seconds * rate + 0.5);
    std::vector<int16_t> out(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double f = from + (to - from) * static_cast<double>(i) / static_cast<double>(n);
        // The phase is accumulated because the frequency changes at every sample; multiplying the
        // current frequency by the elapsed time would glide at the wrong pitch.
        phase += kTwoPi * f / rate;
        out[i] = ToSample(amplitude * std::sin(phase));
    }
    return out;
}

std::vector<int16_t> Synth_Noise(double seconds, uint32_t rate, double amplitude, uint32_t seed)
{
    const size_t n = static_cast<size_t>(seconds * rate + 0.5);
    std::vector<int16_t> out(n);
    // The xorshift steps below would stay at zero forever, so seed 0 is replaced and sounds the
    // same as seed 1.
    uint32_t x = seed == 0 ? 1u : seed;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Maps the 32-bit state onto -1 to 1 before scaling.
        out[i] = ToSample(amplitude * (static_cast<double>(x) / 2147483647.5 - 1.0));
    }
    return out;
}

void Synth_Envelope(std::vector<int16_t>& samples, uint32_t rate, double attack, double decay)
{
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Linear rise during the attack; the decay is counted from its end. With attack 0.01 and
        // decay 0.3, the gain at 0.31 s is exp(-1), about 0.37. A decay of 0 holds the level.
        double g = attack > 0.0 && t < attack ? t / attack : 1.0;
        if (decay > 0.0)
            g *= std::exp(-(t - (t < attack ? t : attack)) / decay);
        samples[i] = ToSample(samples[i] / 32767.0 * g);
    }
}

void Synth_Mix(std::vector<int16_t>& a, const std::vector<int16_t>& b, double gain)
{
    // Only a shorter `a` is extended, with silence; a longer one keeps its tail unchanged.
    if (a.size() < b.size())
        a.resize(b.size(), 0);
    for (size_t i = 0; i < b.size(); ++i)
        a[i] = ToSample((a[i] + gain * b[i]) / 32767.0);
}

std::vector<int16_t> Synth_Stereo(const std::vector<int16_t>& mono, double left, double right)
{
    std::vector<int16_t> out(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        // A negative gain inverts that channel.
        out[2 * i] = ToSample(mono[i] * left / 32767.0);
        out[2 * i + 1] = ToSample(mono[i] * right / 32767.0);
    }
    return out;
}
