/*
 * Runs GameOptions against a registry store and a settings file kept in a temporary folder. A test
 * fills the store or the file, calls Load, then reads the result in three places: the options
 * object, the static settings of the managers it drives, and what was written back. The managers'
 * values are shared by the whole program and outlive a test, so each test sets or loads what it
 * relies on. In the test rows used here, level n gives object detail 30 + n, decal limit 10 + n,
 * particle limit 20 + n and 6 + 2n sound channels before clamping.
 */
#include "Game/GameOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <limits>

#include "Game/Settings.h"
#include "AI/AIPlayerProfileManager.h"
#include "World/EffectManager.h"
#include "World/DecalManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "support/GameTestData.h"
#include "z_standard/Z_Registry.h"

namespace {

// Gives the text up to the first newline, or an empty string when the file cannot be opened. The
// garbage test uses it to put the store's own first line in front of damaged records.
std::string ReadFirstLine(const std::string& path)
{
    std::string line;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return line;
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n')
        line += static_cast<char>(c);
    fclose(f);
    return line;
}

// The store takes floats as 32-bit words, so tests write and compare their bit patterns. memcpy
// copies the bits without breaking the aliasing rules, and a NaN can be passed through as well.
uint32_t FloatBits(float f)
{
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

class GameOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows must be loaded before any test calls Load, which takes the values of the detail
        // level from them. ASSERT leaves SetUp at once if that fails.
        ASSERT_TRUE(LoadTestGameData(TestLodRows()));
        m_Ini = m_Folder.PathOf("Orvane_Tessel.ini");
        // Load and the level setters may write the sound keys, so the path has to point into the
        // temporary folder before a test starts.
        SetSettingsFilePathOverride(m_Ini);
        OpenTestRegistry(m_Folder, false);
    }
    void TearDown() override
    {
        // The garbage test has closed the store by now, so this can be a second close in a row.
        Z_RegClose();
        SetSettingsFilePathOverride(Z_String());
    }
    // Stores the values, then opens the store again as on a later run.
    void StoreAndReopen(std::initializer_list<std::pair<const char*, uint32_t>> values)
    {
        for (const auto& v : values)
            Z_RegWriteDWord(Z_String(v.first), v.second);
        // Load ignores stored values on a first start. Closing and opening again makes the store
        // an existing one, and the check on the disposition stops a test that would otherwise see
        // only defaults.
        Z_RegClose();
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        ASSERT_EQ(Z_RegGetDisposition(), 2u);
    }
    static uint32_t Stored(const char* name)
    {
        // The marker survives when the name is not in the store, so a result of 0xDEADBEEF means
        // that the value was never written.
        uint32_t v = 0xDEADBEEF;
        Z_RegReadDWord(Z_String(name), &v);
        return v;
    }

    TempFolder m_Folder;
    Z_String m_Ini;
    GameOptions options;
};

TEST_F(GameOptionsTest, FirstStartUsesTheDefaults)
{
    // Values written on a first start are not read back on that start.
    Z_RegWriteDWord(Z_String("GameSpeed"), 7);
    // Zero differs from the expected 32, so the later checks can only pass if Load itself handed
    // the detail to both managers.
    UnitManager::SetObjectDetail(0);
    StaticObjectManager::SetObjectDetail(0);
    EXPECT_EQ(options.Load(), 1);
    EXPECT_EQ(options.GetGameSpeed(), 4u);
    EXPECT_FLOAT_EQ(options.GetScrollSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(options.GetBrightness(), 1.3f);
    EXPECT_EQ(options.GetDifficulty(), 1);
    EXPECT_EQ(options.GetMaturity(), 1);
    EXPECT_EQ(options.GetGlobalLOD(), 2);
    EXPECT_EQ(options.GetObjectDetail(), 32);
    // The object managers draw at the default level's detail (the unit
    // shadows need 2 or more) without a level ever being chosen.
    EXPECT_EQ(UnitManager::GetObjectDetail(), 32);
    EXPECT_EQ(StaticObjectManager::GetObjectDetail(), 32);
    EXPECT_EQ(options.GetParticleMaxPercent(), 22u);
    EXPECT_EQ(options.GetDecalMaxPercent(), 12u);
    // Row 2: channels 10, map sounds 0 (no settings file).
    EXPECT_EQ(options.GetNumSFXChannels(), 10u);
    EXPECT_EQ(options.GetMapSoundsEnabled(), 0);
    EXPECT_EQ(AIPlayerProfileManager::GetDifficultyValue(), 30);
    // Level 2 is in force already: the detail level is not written.
    EXPECT_EQ(Stored("GlobalLOD"), 0xDEADBEEFu);
}

TEST_F(GameOptionsTest, StoredValuesAreClampedAndWrittenBack)
{
    // Speed and the two floats go to the nearest bound: 12 to 8, 3.0 to 1.5, 0.1 to 0.5.
    // Difficulty does not: 5 falls back to the default 1, not to the highest level.
    StoreAndReopen({{"GameSpeed", 12}, {"ScrollSpeed", FloatBits(3.0f)}, {"Brightness", FloatBits(0.1f)},
                    {"Difficulty", 5}, {"Maturity", 0}, {"GlobalLOD", 4}});
    options.Load();
    EXPECT_EQ(options.GetGameSpeed(), 8u);
    EXPECT_FLOAT_EQ(options.GetScrollSpeed(), 1.5f);
    EXPECT_FLOAT_EQ(options.GetBrightness(), 0.5f);
    EXPECT_EQ(Stored("Brightness"), FloatBits(0.5f));
    EXPECT_EQ(options.GetDifficulty(), 1);
    EXPECT_EQ(Stored("Difficulty"), 1u);
    EXPECT_EQ(options.GetMaturity(), 0);
    EXPECT_EQ(options.GetGlobalLOD(), 4);
    EXPECT_EQ(options.GetObjectDetail(), 34);
    EXPECT_EQ(UnitManager::GetObjectDetail(), 34);
    EXPECT_EQ(StaticObjectManager::GetObjectDetail(), 34);
    EXPECT_EQ(options.GetNumSFXChannels(), 14u);
    EXPECT_EQ(options.GetMapSoundsEnabled(), 0);
    // Level 4 differs from the level in force at the start, so Load applies it and writes the
    // sound keys: 6 + 2 x 4 = 14 channels.
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "[Sound]\r\nMapSoundsEnabled=0\r\nNumSFXChannels=14\r\n");
}

TEST_F(GameOptionsTest, DamagedStoreGivesSaneValues)
{
    // Every ordered comparison with NaN is false, so a clamp has to be written with that in mind;
    // here both floats must end at their lower bound of 0.5. An impossible detail level gives the
    // default 2 instead of the highest.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StoreAndReopen({{"ScrollSpeed", FloatBits(nan)}, {"Brightness", FloatBits(nan)}, {"GlobalLOD", 0x7FFFFFFF},
                    {"Difficulty", 0xFFFFFFFF}});
    options.Load();
    EXPECT_FLOAT_EQ(options.GetScrollSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(options.GetBrightness(), 0.5f);
    EXPECT_EQ(options.GetDifficulty(), 1);
    EXPECT_EQ(options.GetGlobalLOD(), 2);
    EXPECT_EQ(options.GetObjectDetail(), 32);
}

TEST_F(GameOptionsTest, GarbageStoreGivesTheDefaults)
{
    Z_RegWriteDWord(Z_String("Maturity"), 0);
    const std::string store = Z_RegGetStorePath();
    ASSERT_FALSE(store.empty());
    Z_RegClose();
    ASSERT_FALSE(ReadFirstLine(store).empty());
    // Three kinds of damage: a file without a proper first line, the proper first line followed by
    // malformed records, and an empty file.
    for (const std::string& bytes :
         {std::string("\x01\x02 not a store \xff\n d\tGameSpeed\t00000007\n"),
          ReadFirstLine(store) + "\nd\tGameSpeed\tzz\ns\tDifficulty\t2\nd\tGlobalLOD\t\nd\tBrightness\t7FC00000\n",
          std::string()}) {
        FILE* f = fopen(store.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        // A new object for each pass, so no value loaded from the previous contents can hide a
        // failure.
        GameOptions o;
        EXPECT_EQ(o.Load(), 1);
        EXPECT_EQ(o.GetGameSpeed(), 4u);
        EXPECT_EQ(o.GetDifficulty(), 1);
        EXPECT_EQ(o.GetGlobalLOD(), 2);
        EXPECT_GE(o.GetBrightness(), 0.5f);  // a stored NaN ends at the lower bound
        Z_RegClose();
    }
}

TEST_F(GameOptionsTest, SoundKeysOfTheSettingsFile)
{
    m_Folder.Write("Orvane_Tessel.ini", "[Sound]\nMapSoundsEnabled=1\nNumSFXChannels=99\n");
    options.Load();
    EXPECT_EQ(options.GetMapSoundsEnabled(), 1);
    // The channel count is held within 8 to 16: 99 comes down to 16, and -4 below goes up to 8
    // instead of turning into a huge unsigned number.
    EXPECT_EQ(options.GetNumSFXChannels(), 16u);
    m_Folder.Write("Orvane_Tessel.ini", "[Sound]\nNumSFXChannels=-4\n");
    options.ReadSoundSettings();
    EXPECT_EQ(options.GetNumSFXChannels(), 8u);
}

TEST_F(GameOptionsTest, GlobalLevelTwoAppliesOnlyWhatDiffers)
{
    StoreAndReopen({});
    options.Load();
    // With 0 as the second argument, a level that is already in force is skipped and not even
    // stored; with 1 it is stored all the same.
    options.SetGlobalLOD(2, 0);
    EXPECT_EQ(Stored("GlobalLOD"), 0xDEADBEEFu);
    options.SetGlobalLOD(2, 1);
    EXPECT_EQ(Stored("GlobalLOD"), 2u);
    // All partial levels were 2 already: nothing re-applied, no file written.
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "");

    options.SetGlobalLOD(0, 0);
    EXPECT_EQ(Stored("GlobalLOD"), 0u);
    EXPECT_EQ(options.GetObjectDetail(), 30);
    // The detail in force before the change is remembered, which is what RestoreObjectDetail goes
    // back to further down.
    EXPECT_EQ(options.GetPrevObjectDetail(), 32);
    EXPECT_EQ(options.GetDecalMaxPercent(), 10u);
    EXPECT_EQ(options.GetParticleMaxPercent(), 20u);
    EXPECT_EQ(options.GetNumSFXChannels(), 8u);  // 6 raised to 8

    // Back to 2 from the options screen: level 2's values come back and the
    // choice is stored.
    options.SetGlobalLOD(2, 0);
    EXPECT_EQ(options.GetGlobalLOD(), 2);
    EXPECT_EQ(Stored("GlobalLOD"), 2u);
    EXPECT_EQ(options.GetObjectDetail(), 32);
    EXPECT_EQ(options.GetDecalMaxPercent(), 12u);
    EXPECT_EQ(options.GetSoundLevel(), 2);

    // The 5 replaces 32 as the current value and 32 becomes the previous one, so restoring brings
    // 32 back to the options and the managers alike.
    options.SetObjectDetail(5);
    options.RestoreObjectDetail();
    EXPECT_EQ(options.GetObjectDetail(), 32);
    EXPECT_EQ(VisualObjectManager::GetObjectDetail(), 32);
}

TEST_F(GameOptionsTest, SettersClampAndStore)
{
    StoreAndReopen({});
    options.Load();
    options.SetBrightness(2.5f);
    EXPECT_FLOAT_EQ(options.GetBrightness(), 2.0f);
    EXPECT_EQ(Stored("Brightness"), FloatBits(2.0f));
    options.SetDifficulty(-1);
    // A value out of range gives the default 1, not the nearest bound 0.
    EXPECT_EQ(options.GetDifficulty(), 1);
    options.SetDifficulty(2);
    EXPECT_EQ(Stored("Difficulty"), 2u);
    EXPECT_EQ(AIPlayerProfileManager::GetDifficultyValue(), 45);
    options.SetMaturity(0);
    EXPECT_EQ(EffectManager::GetMaturity(), 0);
    EXPECT_EQ(Stored("Maturity"), 0u);
    options.SetScrollSpeed(4.0f);  // no clamp until the next load
    EXPECT_EQ(Stored("ScrollSpeed"), FloatBits(4.0f));
}

TEST_F(GameOptionsTest, WriteSoundSettingsFailsWhenTheFileCannotBeWritten)
{
    options.Load();
    // Set after Load, so that only the write under test meets the bad path. The parent folder does
    // not exist, so the file cannot be created.
    SetSettingsFilePathOverride(m_Folder.PathOf("missing-folder/Orvane_Tessel.ini"));
    EXPECT_EQ(options.WriteSoundSettings(), 0);
}

TEST(AdaptiveDetailTest, PercentOfTheAverageFrameRate)
{
    // The results fit a line from 5 to 20 frames per second: (12.5 - 5) / 15 is 50 percent.
    // Fractions are dropped, so 19.99 gives 99, and the floor is 1, which 5.1 (0.67 percent) and
    // NaN both reach.
    EXPECT_EQ(AdaptiveDetailPercent(12.5f), 50);
    EXPECT_EQ(AdaptiveDetailPercent(5.1f), 1);
    EXPECT_EQ(AdaptiveDetailPercent(5.0f), 1);
    EXPECT_EQ(AdaptiveDetailPercent(20.0f), 100);
    EXPECT_EQ(AdaptiveDetailPercent(19.99f), 99);
    EXPECT_EQ(AdaptiveDetailPercent(std::numeric_limits<float>::quiet_NaN()), 1);
}

TEST_F(GameOptionsTest, AdaptiveDetailFollowsSlowFrames)
{
    options.Load();
    options.SetGlobalLOD(4, 1);  // particle limit 24, decal limit 14
    // Both start above the limits of level 4. Reading 100 back after the first 50 frames shows
    // that an unchanged percentage leaves the managers alone.
    EffectManager::SetParticleDetail(100);
    DecalManager::SetDetail(100);
    // The ring starts full of 100: a few slow frames change nothing.
    for (int i = 0; i < 50; ++i)
        options.UpdateAdaptiveDetail(5.0f);
    EXPECT_EQ(options.GetAdaptivePercent(), 100);
    EXPECT_EQ(EffectManager::GetParticleDetail(), 100u);
    for (int i = 0; i < 50; ++i)
        options.UpdateAdaptiveDetail(5.0f);
    // After 100 slow frames the starting values have left the ring, so the average is 5 and the
    // percentage 1.
    EXPECT_EQ(options.GetAdaptivePercent(), 1);
    EXPECT_EQ(EffectManager::GetParticleDetail(), 1u);
    EXPECT_EQ(DecalManager::GetDetail(), 1u);
    for (int i = 0; i < 100; ++i)
        options.UpdateAdaptiveDetail(12.5f);
    EXPECT_EQ(options.GetAdaptivePercent(), 50);
    // The managers get the smaller of percentage and limit: 50 is cut to 24 for particles and to
    // 14 for decals, while the 1 above passed unchanged.
    EXPECT_EQ(EffectManager::GetParticleDetail(), 24u);
    EXPECT_EQ(DecalManager::GetDetail(), 14u);
    // No frame drawn: a rate of 0 brings the detail down to its floor.
    for (int i = 0; i < 100; ++i)
        options.UpdateAdaptiveDetail(0.0f);
    EXPECT_EQ(options.GetAdaptivePercent(), 1);
}

}  // namespace
