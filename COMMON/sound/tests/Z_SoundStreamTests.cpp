// The wave reader and the converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Tools/WaveTools/WaveWriter.h"
#include "sound/Z_AcmStream.h"
#include "sound/Z_WaveSource.h"

namespace {

// The four bytes of a number in little-endian order, used as a fact body and as a RIFF size.
std::vector<uint8_t> Body(uint32_t a) { return {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24)}; }

// The source keeps a pointer to the image and makes no copy, so the vector must outlive its use.
int32_t OpenImage(Z_WaveSource& source, const std::vector<uint8_t>& image)
{
    return source.OpenMemory(image.data(), static_cast<uint32_t>(image.size()));
}

TEST(WaveSourceTest, WalksChunksInAnyOrder)
{
    const std::vector<int16_t> samples = {1, 2, 3, 4, 5, 6};
    // fmt, fact, data, LIST: the LIST chunk is passed over.
    const auto a = WaveWriter_Pcm16(samples, 1, 44100, true, {}, {{"LIST", {9, 9, 9}}});
    Z_WaveSource s;
    ASSERT_EQ(OpenImage(s, a), Z_SOUND_OK);
    // The RIFF header takes 12 bytes, fmt 8 + 16, fact 8 + 4, and the data chunk's own header 8,
    // so the samples start at byte 56.
    EXPECT_EQ(s.GetDataOffset(), 12u + 24u + 12u + 8u);
    EXPECT_EQ(s.GetDataSize(), 12u);
    EXPECT_EQ(s.GetFactCount(), 6u);
    // An unknown chunk between fmt and data; no fact: one sample per block, count 0.
    const auto b = WaveWriter_Pcm16(samples, 1, 44100, false, {{"junk", {1, 2, 3, 4, 5}}});
    // Opening again on the same object also shows that the fact count of 6 from the first image is
    // cleared.
    ASSERT_EQ(OpenImage(s, b), Z_SOUND_OK);
    // The junk chunk takes 8 + 5 = 13 bytes in this image, with no padding after it.
    EXPECT_EQ(s.GetDataOffset(), 12u + 24u + 13u + 8u);
    EXPECT_EQ(s.GetSamplesPerBlock(), 1u);
    EXPECT_EQ(s.GetFactCount(), 0u);
    const uint8_t* data = nullptr;
    ASSERT_EQ(s.Read(4, nullptr, &data), Z_SOUND_OK);
    // Samples are 16-bit little-endian, so the low bytes of the first two stand at indexes 0 and
    // 2.
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[2], 2);
    // Seek then read; rewind; no read past the data.
    s.Seek(6);
    // Byte offset 6 is the fourth sample, whose value is 4.
    ASSERT_EQ(s.Read(4, nullptr, &data), Z_SOUND_OK);
    EXPECT_EQ(s.GetBytesRead(), 10u);
    EXPECT_EQ(data[0], 4);
    // Ten of the 12 bytes are used, so a request for 4 is refused as a whole and not shortened to
    // 2.
    EXPECT_EQ(s.Read(4, nullptr, &data), Z_SOUND_BAD_CHUNK);
    s.Rewind();
    EXPECT_EQ(s.GetBytesRead(), 0u);
    ASSERT_EQ(s.Read(2, nullptr, &data), Z_SOUND_OK);
    EXPECT_EQ(data[0], 1);
}

TEST(WaveSourceTest, RefusesMalformedFiles)
{
    const std::vector<int16_t> samples(100, 7);
    const auto good = WaveWriter_Pcm16(samples, 1, 44100);
    const auto adpcm = WaveWriter_Adpcm(samples, 1, 44100, 256);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> image;
        int32_t code;
    };
    std::vector<Case> cases;
    // Takes the image by value, so the good image stays intact for the next case. It overwrites
    // bytes and never changes the length.
    auto patch = [](std::vector<uint8_t> image, size_t at, std::vector<uint8_t> bytes) {
        std::memcpy(image.data() + at, bytes.data(), bytes.size());
        return image;
    };
    cases.push_back({"not RIFF", patch(good, 0, {'R', 'I', 'F', 'X'}), Z_SOUND_BAD_FORMAT});
    cases.push_back({"not WAVE", patch(good, 8, {'A', 'V', 'I', ' '}), Z_SOUND_BAD_FORMAT});
    cases.push_back({"too short", std::vector<uint8_t>(good.begin(), good.begin() + 10), Z_SOUND_BAD_FORMAT});
    cases.push_back({"fact of 8 bytes", WaveWriter_Pcm16(samples, 1, 44100, false, {{"fact", Body(1)}}), Z_SOUND_OK});
    {
        std::vector<uint8_t> b = Body(1);
        b.resize(8);
        cases.push_back({"fact of 8 bytes", WaveWriter_Pcm16(samples, 1, 44100, false, {{"fact", b}}),
                         Z_SOUND_BAD_CHUNK});
    }
    // The data chunk still announces 200 bytes, but only 190 are left in the image.
    cases.push_back({"data past the end", std::vector<uint8_t>(good.begin(), good.end() - 10), Z_SOUND_BAD_CHUNK});
    // The fmt size field is at byte 16 and its body starts at 20. The patches below therefore hit
    // the channels at 22, the rate at 24, the block align at 32 and the sample width at 34.
    cases.push_back({"fmt of 14 bytes", patch(good, 16, {14, 0, 0, 0}), Z_SOUND_BAD_CHUNK});
    cases.push_back({"block align 0", patch(good, 32, {0, 0}), Z_SOUND_BAD_FORMAT});
    cases.push_back({"three channels", patch(good, 22, {3, 0}), Z_SOUND_BAD_FORMAT});
    cases.push_back({"rate 0", patch(good, 24, {0, 0, 0, 0}), Z_SOUND_BAD_FORMAT});
    cases.push_back({"24-bit PCM", patch(good, 34, {24, 0}), Z_SOUND_BAD_FORMAT});
    // 0x01FF is 511, above the 500 samples that a mono block of 256 bytes can hold.
    cases.push_back({"ADPCM samples per block too large", patch(adpcm, 38, {0xFF, 0x01}), Z_SOUND_BAD_FORMAT});
    // 18 bytes are enough for the common fields but end before the samples per block, which needs
    // 20.
    cases.push_back({"ADPCM fmt of 18 bytes", patch(adpcm, 16, {18, 0, 0, 0}), Z_SOUND_BAD_CHUNK});
    // The first 36 bytes are the RIFF header and the whole fmt chunk, so the walk ends normally
    // without having met any data.
    cases.push_back({"no data", std::vector<uint8_t>(good.begin(), good.begin() + 36), Z_SOUND_BAD_CHUNK});
    for (Case& c : cases) {
        // Keep the RIFF size in step with a cut image.
        if (c.image.size() >= 8 && std::memcmp(c.image.data(), "RIFF", 4) == 0 && c.image.size() < good.size() &&
            std::string(c.what) == "no data")
            std::memcpy(c.image.data() + 4, Body(static_cast<uint32_t>(c.image.size() - 8)).data(), 4);
        Z_WaveSource s;
        EXPECT_EQ(OpenImage(s, c.image), c.code) << c.what;
    }
}

TEST(AcmStreamTest, ConvertsChannelsAndRefusesRates)
{
    Z_WaveFormat mono, stereo, low;
    mono.formatTag = stereo.formatTag = low.formatTag = Z_WAVE_FORMAT_PCM;
    mono.channels = low.channels = 1;
    stereo.channels = 2;
    mono.samplesPerSec = stereo.samplesPerSec = 44100;
    low.samplesPerSec = 22050;
    mono.bitsPerSample = stereo.bitsPerSample = low.bitsPerSample = 16;
    mono.blockAlign = low.blockAlign = 2;
    stereo.blockAlign = 4;
    Z_AcmStream acm;
    // The channel layout matches here and only the rate differs, so the refusal comes from the
    // rate.
    EXPECT_EQ(acm.Open(&low, &mono), Z_SOUND_BAD_FORMAT);
    ASSERT_EQ(acm.Open(&stereo, &mono), Z_SOUND_OK);
    // Read as stereo these are the frames (100, 300) and (-50, 51); read as mono the first two
    // values are separate frames.
    const int16_t in[4] = {100, 300, -50, 51};
    alignas(2) uint8_t out[8];
    uint32_t produced = 0;
    ASSERT_EQ(acm.Convert(reinterpret_cast<const uint8_t*>(in), 8, out, sizeof out, &produced, false), Z_SOUND_OK);
    ASSERT_EQ(produced, 4u);
    int16_t got[2];
    std::memcpy(got, out, 4);
    // The two sides are averaged: (100 + 300) / 2 = 200, and (-50 + 51) / 2 comes out as 0.
    EXPECT_EQ(got[0], 200);
    EXPECT_EQ(got[1], 0);
    // The same stream object is opened again, now for the opposite direction.
    ASSERT_EQ(acm.Open(&mono, &stereo), Z_SOUND_OK);
    ASSERT_EQ(acm.Convert(reinterpret_cast<const uint8_t*>(in), 4, out, sizeof out, &produced, false), Z_SOUND_OK);
    // Two mono samples of 2 bytes each become two stereo frames of 4 bytes.
    ASSERT_EQ(produced, 8u);
    int16_t four[4];
    std::memcpy(four, out, 8);
    EXPECT_EQ(four[0], 100);
    EXPECT_EQ(four[1], 100);
    EXPECT_EQ(four[2], 300);
    EXPECT_EQ(four[3], 300);
}

TEST(AcmStreamTest, AdpcmBlocksGiveTheirSampleCountNotFourTimesTheirSize)
{
    const std::vector<int16_t> tone = Synth_Sine(700.0, 0.1, 44100, 0.5);
    const auto image = WaveWriter_Adpcm(tone, 1, 44100, 512);
    Z_WaveSource s;
    ASSERT_EQ(OpenImage(s, image), Z_SOUND_OK);
    // (512 - 7) * 2 + 2 = 1012 samples for a mono block of 512 bytes.
    EXPECT_EQ(s.GetSamplesPerBlock(), 1012u);
    // Starting from the source format keeps the channel count and rate equal, so only the decoding
    // is tested.
    Z_WaveFormat dest = s.GetFormat();
    dest.formatTag = Z_WAVE_FORMAT_PCM;
    dest.bitsPerSample = 16;
    dest.blockAlign = 2;
    Z_AcmStream acm;
    ASSERT_EQ(acm.Open(&s.GetFormat(), &dest), Z_SOUND_OK);
    const uint8_t* data = nullptr;
    ASSERT_EQ(s.Read(1024, nullptr, &data), Z_SOUND_OK);
    std::vector<uint8_t> out(8192);
    uint32_t produced = 0;
    ASSERT_EQ(acm.Convert(data, 1024, out.data(), 8192, &produced, false), Z_SOUND_OK);
    // Two blocks of 1012 samples at 2 bytes each make 4048 bytes; four times the input size would
    // be 4096.
    EXPECT_EQ(produced, 2u * 1012u * 2u);
    // Close to the source (the codec is lossy).
    int16_t first[1012];
    std::memcpy(first, out.data(), sizeof first);
    double error = 0;
    for (int i = 0; i < 1012; ++i)
        error += std::abs(first[i] - tone[i]);
    EXPECT_LT(error / 1012.0, 400.0);
    // A damaged block whose step keeps growing decodes without overflow.
    std::vector<uint8_t> wild(data, data + 512);
    // In a mono block byte 0 is the predictor index and bytes 1 and 2 the step, set here to
    // 0x7FFF, the largest signed 16-bit value. The codes start at byte 7, and each 0x88 holds two
    // codes of -8, which make the step grow further.
    wild[0] = 0;
    wild[1] = 0xFF;
    wild[2] = 0x7F;
    std::fill(wild.begin() + 7, wild.end(), 0x88);
    EXPECT_EQ(acm.Convert(wild.data(), 512, out.data(), 8192, &produced, false), Z_SOUND_OK);
    EXPECT_EQ(produced, 2u * 1012u);
    // A damaged predictor index is refused.
    std::vector<uint8_t> bad(data, data + 512);
    // The seven standard pairs have indexes 0 to 6, so 9 selects none of them.
    bad[0] = 9;
    EXPECT_EQ(acm.Convert(bad.data(), 512, out.data(), 8192, &produced, false), Z_SOUND_DEVICE_ERROR);
}

}  // namespace
