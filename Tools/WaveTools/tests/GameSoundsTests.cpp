// The game's own sound content: every sound, speech and music file that the
// game-data tables name is made by a recipe of Data/sounds, and every recipe
// builds a file that the sound module reads.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "Data/DatLoader.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/WaveTools/WaveRecipe.h"
#include "sound/Z_WaveSource.h"

namespace {

std::set<std::string> Recipes(const char* name)
{
    std::ifstream in(std::string(OT_SOURCE_DIR) + "/Data/sounds/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<WaveRecipe> recipes;
    std::string error;
    EXPECT_TRUE(WaveRecipe_Parse(text.str(), &recipes, &error)) << name << ": " << error;
    std::set<std::string> names;
    for (const WaveRecipe& r : recipes) {
        std::vector<uint8_t> image;
        EXPECT_TRUE(WaveRecipe_Build(r, &image, &error)) << error;
        Z_WaveSource source;
        EXPECT_EQ(source.OpenMemory(image.data(), static_cast<uint32_t>(image.size())), Z_SOUND_OK) << r.name;
        // The engine's groups run at 44100 Hz (effects mono, music stereo).
        EXPECT_EQ(source.GetFormat().samplesPerSec, 44100u) << r.name;
        names.insert(r.name);
    }
    return names;
}

TEST(GameSoundsTest, TablesNameOnlySoundsThatAreBuilt)
{
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompileFolder(std::string(OT_SOURCE_DIR) + "/Data/tables", image, error)) << error;
    DatLoader data;
    ASSERT_EQ(data.LoadMemory(image.data(), image.size()), 1);
    const std::set<std::string> sfx = Recipes("SFX.txt");
    const std::set<std::string> speech = Recipes("SPEECHFX.txt");
    const std::set<std::string> music = Recipes("Music.txt");
    for (int32_t id = 0; id < 1078; ++id) {
        const std::string file = data.GetSounds(id)->c1.GetUtf8();
        if (!file.empty()) {
            EXPECT_TRUE(sfx.count(file)) << "sound row " << id << ": " << file;
        }
    }
    for (int32_t id = 0; id < 2549; ++id) {
        const std::string file = data.GetSpeechFX(id)->c1.GetUtf8();
        if (!file.empty()) {
            EXPECT_TRUE(speech.count(file)) << "speech row " << id << ": " << file;
        }
    }
    for (int32_t track = 0; track < 23; ++track) {
        const std::string name = data.GetMusic(track)->c1.GetUtf8();
        if (name.empty())
            continue;
        for (int32_t theme = 0; theme < 3; ++theme) {
            const std::string file = name + "_" + data.GetThemes(theme)->c1.GetUtf8() + ".wav";
            EXPECT_TRUE(music.count(file)) << file;
        }
    }
    // Every event variant names a sound row with a file.
    for (int32_t e = 0; e < 696; ++e) {
        const DatSoundEventsRow* row = data.GetSoundEvents(e);
        if (row->c5 >= 0) {
            EXPECT_FALSE(data.GetSounds(row->c5)->c1.IsEmpty()) << "event " << e;
        }
    }
}

}  // namespace
