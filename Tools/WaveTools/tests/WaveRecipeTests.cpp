// Recipes of synthesised sounds and the sound module reading what they make.
#include <gtest/gtest.h>

#include "Tools/WaveTools/WaveRecipe.h"
#include "sound/Z_WaveSource.h"

namespace {

TEST(WaveRecipeTest, BuildsPcmAndAdpcmFilesTheReaderAccepts)
{
    std::vector<WaveRecipe> recipes;
    std::string error;
    ASSERT_TRUE(WaveRecipe_Parse("# sounds\n"
                                 "click.wav pcm 44100 1 0.05 : sine 1200 0.5 | noise 0.1 3 | env 0.001 0.01\n"
                                 "tune.wav adpcm 44100 2 1.0 : notes 240 0.3 60 62 0 67 | pan 1 0.5\n",
                                 &recipes, &error))
        << error;
    ASSERT_EQ(recipes.size(), 2u);
    // Format tag 1 is PCM and 2 is MS ADPCM. The click lasts 0.05 * 44100 = 2205 frames; the
    // tune's four beats at 240 a minute fill its one second exactly.
    struct { uint16_t tag; uint16_t channels; uint32_t frames; } expected[] = {{1, 1, 2205}, {2, 2, 44100}};
    for (size_t i = 0; i < 2; ++i) {
        std::vector<uint8_t> image;
        ASSERT_TRUE(WaveRecipe_Build(recipes[i], &image, &error)) << error;
        Z_WaveSource source;
        ASSERT_EQ(source.OpenMemory(image.data(), static_cast<uint32_t>(image.size())), Z_SOUND_OK);
        EXPECT_EQ(source.GetFormat().formatTag, expected[i].tag);
        EXPECT_EQ(source.GetFormat().channels, expected[i].channels);
        // ADPCM data is padded to whole blocks, so only the fact count gives the exact length. The
        // PCM click is mono, with two bytes per frame.
        if (expected[i].tag == 2) {
            EXPECT_EQ(source.GetFactCount(), expected[i].frames);
        } else {
            EXPECT_EQ(source.GetDataSize(), expected[i].frames * 2u);
        }
    }
}

TEST(WaveRecipeTest, RefusesMalformedLines)
{
    // Each line breaks one rule: no colon, an unknown format, three channels, a negative length,
    // and a length over 600 seconds.
    const char* bad[] = {"a.wav pcm 44100 1 1.0 sine 100 1\n", "a.wav mp3 44100 1 1.0 : sine 100 1\n",
                         "a.wav pcm 44100 3 1.0 : sine 100 1\n", "a.wav pcm 44100 1 -1 : sine 100 1\n",
                         "a.wav pcm 44100 1 9999 : sine 100 1\n"};
    for (const char* text : bad) {
        std::vector<WaveRecipe> recipes;
        std::string error;
        EXPECT_FALSE(WaveRecipe_Parse(text, &recipes, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::vector<WaveRecipe> recipes;
    std::string error;
    // An unknown layer name passes the parser, which keeps the layers as text; it is refused only
    // when the recipe is built.
    ASSERT_TRUE(WaveRecipe_Parse("a.wav pcm 44100 1 0.1 : hum 100 1\n", &recipes, &error));
    std::vector<uint8_t> image;
    EXPECT_FALSE(WaveRecipe_Build(recipes[0], &image, &error));
}

TEST(WaveRecipeTest, LongSoundsAreRefusedAndNotesEndWithTheSound)
{
    // A short line asking for ten minutes of 96 kHz stereo is refused before
    // anything is synthesised; so is a recipe made in code.
    std::vector<WaveRecipe> recipes;
    std::string error;
    // 600 seconds is itself allowed, but 96000 * 2 * 600 is 115.2 million samples, far over the
    // limit of 4 Mi, so the message must speak of samples.
    EXPECT_FALSE(WaveRecipe_Parse("a.wav pcm 96000 2 600 : sine 1 1\n", &recipes, &error));
    EXPECT_NE(error.find("samples"), std::string::npos) << error;
    // Filled in by hand, this recipe never passes through the parser, so the build has to refuse
    // it by itself.
    WaveRecipe huge;
    huge.name = "huge.wav";
    huge.rate = 96000;
    huge.seconds = 1.0e6;
    std::vector<uint8_t> image;
    EXPECT_FALSE(WaveRecipe_Build(huge, &image, &error));
    // A note of 60,000 s (0.001 beats a minute) lasts the sound's one second.
    recipes.clear();
    ASSERT_TRUE(WaveRecipe_Parse("slow.wav pcm 8000 1 1 : notes 0.001 0.5 60 62\n", &recipes, &error)) << error;
    ASSERT_TRUE(WaveRecipe_Build(recipes[0], &image, &error)) << error;
    Z_WaveSource source;
    ASSERT_EQ(source.OpenMemory(image.data(), static_cast<uint32_t>(image.size())), Z_SOUND_OK);
    // One second at 8000 Hz in 16-bit mono: the overlong note neither lengthens the sound nor
    // makes the build fail.
    EXPECT_EQ(source.GetDataSize(), 8000u * 2u);
}

}  // namespace
