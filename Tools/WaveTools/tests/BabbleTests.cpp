// The babble voice: a syllable for each vowel group, silence at the pauses,
// the same samples for the same text, and its recipe layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tools/WaveTools/WaveRecipe.h"
#include "Tools/WaveTools/WaveWriter.h"
#include "sound/Z_WaveSource.h"

namespace {

constexpr uint32_t kRate = 22050;

// The bursts of sound: runs of 5 ms windows louder than a tenth of the
// loudest window, after at least one window near silence.
int Bursts(const std::vector<int16_t>& samples)
{
    const size_t window = kRate / 200;
    std::vector<double> level;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0.0;
        for (size_t i = at; i < at + window; ++i)
            sum += std::abs(static_cast<double>(samples[i]));
        level.push_back(sum / window);
    }
    double peak = 0.0;
    for (double l : level)
        peak = std::max(peak, l);
    int bursts = 0;
    bool quiet = true;
    for (double l : level) {
        if (quiet && l > 0.1 * peak) {
            ++bursts;
            quiet = false;
        } else if (l < 0.02 * peak) {
            quiet = true;
        }
    }
    return bursts;
}

TEST(BabbleTest, EachVowelGroupIsOneSyllable)
{
    const struct
    {
        const char* text;
        int syllables;
    } cases[] = {
        {"Go.", 1},
        {"Rice and water", 5},          // ri-ce, and, wa-ter
        {"Well done! Now, build.", 5},  // well, do-ne, now, build
        {"Psst", 1},                    // a word without vowels is still said
    };
    for (const auto& c : cases) {
        const std::vector<int16_t> s = Synth_Babble(c.text, 3.0, kRate, 0.6, 118.0);
        ASSERT_EQ(s.size(), 3u * kRate);
        EXPECT_EQ(Bursts(s), c.syllables) << c.text;
    }
}

TEST(BabbleTest, TheSameTextGivesTheSameSoundWithinItsLength)
{
    const std::vector<int16_t> a = Synth_Babble("Where is the river?", 2.0, kRate, 0.5, 118.0);
    EXPECT_EQ(a, Synth_Babble("Where is the river?", 2.0, kRate, 0.5, 118.0));
    EXPECT_NE(a, Synth_Babble("Where is the rider?", 2.0, kRate, 0.5, 118.0));
    int peak = 0;
    for (int16_t v : a)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(peak, 0.5 * 32767, 2);
    // Nothing to say: silence of the asked length.
    EXPECT_EQ(Synth_Babble("... 42 !", 1.0, kRate, 0.5, 118.0), std::vector<int16_t>(kRate, 0));
    EXPECT_TRUE(Synth_Babble("Hello", 0.0, kRate, 0.5, 118.0).empty());
}

TEST(BabbleTest, TheRecipeLayerTakesTheRestOfTheLayerAsItsText)
{
    std::vector<WaveRecipe> recipes;
    std::string error;
    ASSERT_TRUE(WaveRecipe_Parse("line.wav adpcm 22050 1 1.5 : babble 0.6 118 Here: the river, at last.\n"
                                 "bad.wav pcm 22050 1 1.0 : babble 0.6 118\n",
                                 &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 2u);
    std::vector<uint8_t> image;
    ASSERT_TRUE(WaveRecipe_Build(recipes[0], &image, &error)) << error;
    Z_WaveSource source;
    ASSERT_EQ(source.OpenMemory(image.data(), static_cast<uint32_t>(image.size())), Z_SOUND_OK);
    EXPECT_EQ(source.GetFactCount(), static_cast<uint32_t>(1.5 * kRate));
    EXPECT_FALSE(WaveRecipe_Build(recipes[1], &image, &error));
    EXPECT_NE(error.find("babble A HZ TEXT"), std::string::npos) << error;
}

}  // namespace
