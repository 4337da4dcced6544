// Our MS ADPCM encoder's files, decoded by the sound module and by an
// independent decoder (libsndfile), must give the same samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tools/WaveTools/WaveWriter.h"
#include "sound/Z_AcmStream.h"
#include "sound/Z_WaveSource.h"

#if OT_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

// Decodes an image through the sound module. The expectations do not stop the helper, so a failed
// step is recorded and the test goes on with whatever came out.
std::vector<int16_t> DecodeOurs(const std::vector<uint8_t>& image)
{
    Z_WaveSource source;
    EXPECT_EQ(source.OpenMemory(image.data(), static_cast<uint32_t>(image.size())), Z_SOUND_OK);
    // Starts from the source format so that the rate and channel count carry over, then turns it
    // into 16-bit PCM.
    Z_WaveFormat dest = source.GetFormat();
    dest.formatTag = Z_WAVE_FORMAT_PCM;
    dest.bitsPerSample = 16;
    dest.blockAlign = static_cast<uint16_t>(2 * dest.channels);
    Z_AcmStream acm;
    EXPECT_EQ(acm.Open(&source.GetFormat(), &dest), Z_SOUND_OK);
    const uint8_t* data = nullptr;
    EXPECT_EQ(source.Read(source.GetDataSize(), nullptr, &data), Z_SOUND_OK);
    // Room for four samples per data byte, more than the two that an ADPCM nibble pair decodes to.
    std::vector<int16_t> out(static_cast<size_t>(source.GetDataSize()) * 4 + 16);
    uint32_t produced = 0;
    EXPECT_EQ(acm.Convert(data, source.GetDataSize(), reinterpret_cast<uint8_t*>(out.data()),
                          static_cast<uint32_t>(out.size() * 2), &produced, true),
              Z_SOUND_OK);
    // The fact count is the sound's length.
    out.resize(std::min<size_t>(produced / 2, static_cast<size_t>(source.GetFactCount()) * dest.channels));
    return out;
}

#if OT_HAVE_SNDFILE
// Goes through a temporary file, since sf_open takes a path. An unreadable image gives an empty
// result, which the callers' comparisons then catch.
std::vector<int16_t> DecodeWithSndfile(const std::vector<uint8_t>& image)
{
    char path[] = "/tmp/adpcmXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    close(fd);
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    std::vector<int16_t> out;
    if (file != nullptr) {
        out.resize(static_cast<size_t>(info.frames) * info.channels);
        // sf_read_short returns the number of items read, counting each channel's sample, so the
        // buffer shrinks to what was really decoded.
        out.resize(static_cast<size_t>(sf_read_short(file, out.data(), static_cast<sf_count_t>(out.size()))));
        sf_close(file);
    }
    unlink(path);
    return out;
}
#endif

TEST(AdpcmCrossCheckTest, DecodesLikeAnIndependentDecoder)
{
#if !OT_HAVE_SNDFILE
    GTEST_SKIP() << "libsndfile is not installed";
#else
    // A sweep covers low to high frequencies, the noise is hard to predict and the envelope varies
    // the level, so the step size has to adapt both ways. The peaks add up to at most 0.9 and do
    // not clip.
    std::vector<int16_t> signal = Synth_Sweep(100.0, 9000.0, 0.7, 22050, 0.7);
    Synth_Mix(signal, Synth_Noise(0.7, 22050, 0.2, 7), 1.0);
    Synth_Envelope(signal, 22050, 0.01, 0.3);
    // Covers mono and stereo with several block sizes. The 15435 frames fill none of them evenly:
    // 500-frame blocks need 31, which leaves 65 frames of padding.
    struct Case { uint32_t channels, blockAlign; } cases[] = {{1, 256}, {1, 512}, {1, 2048}, {2, 512}, {2, 1024}};
    for (const Case& c : cases) {
        // Unequal gains with opposite signs make swapped or mixed-up channels show as a mismatch.
        const std::vector<int16_t> input = c.channels == 2 ? Synth_Stereo(signal, 0.9, -0.6) : signal;
        const std::vector<uint8_t> image = WaveWriter_Adpcm(input, c.channels, 22050, c.blockAlign);
        const std::vector<int16_t> ours = DecodeOurs(image);
        const std::vector<int16_t> theirs = DecodeWithSndfile(image);
        ASSERT_EQ(ours.size(), input.size()) << c.blockAlign;
        // The other decoder gives whole blocks; the fact count ends the sound.
        ASSERT_GE(theirs.size(), ours.size()) << c.blockAlign;
        // Less than one block may be left over. A block holds 2 * blockAlign - 12 * channels
        // samples over all channels, so the bound is just above that.
        ASSERT_LT(theirs.size() - ours.size(), c.blockAlign * 2u) << c.blockAlign;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], theirs[i]) << "block " << c.blockAlign << " channels " << c.channels << " at " << i;
        // And the encoder is faithful enough to be worth shipping.
        double error = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            error += std::abs(ours[i] - input[i]);
        // The mean absolute difference must stay under 600, roughly 2% of full scale.
        EXPECT_LT(error / static_cast<double>(ours.size()), 600.0) << c.blockAlign;
    }
#endif
}

TEST(AdpcmCrossCheckTest, PcmFilesReadTheSameEverywhere)
{
#if !OT_HAVE_SNDFILE
    GTEST_SKIP() << "libsndfile is not installed";
#else
    const std::vector<int16_t> tone = Synth_Sine(1000.0, 0.1, 44100, 0.5);
    // The fact chunk is needed because DecodeOurs trims its output to the fact count. The LIST
    // chunk after the data checks that trailing chunks do not leak into the samples.
    const std::vector<uint8_t> image = WaveWriter_Pcm16(tone, 1, 44100, true, {}, {{"LIST", {1, 2, 3, 4}}});
    EXPECT_EQ(DecodeWithSndfile(image), tone);
    EXPECT_EQ(DecodeOurs(image), tone);
#endif
}

}  // namespace
