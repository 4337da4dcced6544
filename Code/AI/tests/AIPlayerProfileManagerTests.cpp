/*
 * Tests the list of computer-player profiles through its static calls, against real settings files
 * in a temporary folder. The fixture writes the files, loads the folder and reads traits back by
 * profile index. The list is shared by the whole process, so the fixture clears it after each
 * test. Index 0 holds the default profile, so loaded or added profiles are expected from index 1
 * on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "AI/AIPlayerProfileManager.h"
#include "Game/Settings.h"

namespace {

// A folder of profile files of its own (per process), written with the
// settings writer.
class AIPlayerProfileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("ai_profiles_" + std::to_string(getpid()));
        // A run that died before its clean-up may have left this folder under a reused process id;
        // stale files would add profiles and shift the indices the tests expect.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        AIPlayerProfileManager::Clear();
        std::filesystem::remove_all(m_Folder);
    }
    // Each key goes through its own write to the same path, so repeated calls build up one file. A
    // failed ASSERT_TRUE returns from this helper only, not from the calling test.
    void Write(const char* file, const char* section, std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        const Z_String path((m_Folder / file).string().c_str());
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(Settings_WriteString(Z_String(section), Z_String(key), Z_String(value), path));
    }
    uint32_t Load() { return AIPlayerProfileManager::LoadFolder(Z_String(m_Folder.string().c_str())); }
    std::filesystem::path m_Folder;
};

const float kSome[AIPlayerProfileManager::TRAIT_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The index must name an existing profile: GetProfile gives null for one past the end, and the
// result is dereferenced unchecked.
float Trait(uint32_t index, uint32_t trait)
{
    return AIPlayerProfileManager::GetProfile(index)->GetTrait(trait);
}

}  // namespace

TEST_F(AIPlayerProfileManagerTest, TheDefaultComesFirstThenEachFileWithItsTraitsClamped)
{
    Write("a_bold.ini", "AIPlayerSettings",
          {{"Name", "Bold"},
           {"Aggressiveness", "150"},
           {"Cleverness", "-5"},
           {"Exploration", "plenty"},
           {"Harassment", "12.5"},
           {"Healer_Usage", "100"}});
    Write("b_other.txt", "Other", {{"Name", "Elsewhere"}, {"Aggressiveness", "1"}});
    // The result is 1 though two files were read, so it is not the number of files; the count of 3
    // is the default plus both.
    EXPECT_EQ(Load(), 1u);
    ASSERT_EQ(AIPlayerProfileManager::GetCount(), 3u);
    const AIPlayerProfile* def = AIPlayerProfileManager::GetProfile(0);
    EXPECT_EQ(def->FileName.GetUtf8(), "No FileName");
    const AIPlayerProfile* bold = AIPlayerProfileManager::GetProfile(1);
    EXPECT_EQ(bold->FileName.GetUtf8(), "a_bold.ini");
    EXPECT_EQ(bold->Name.GetUtf8(), "Bold");
    // 150 is cut to 100 and -5 raised to 0. A value that is no number gives 0, while the absent
    // Intelligence key gives the default 50.
    const struct
    {
        uint32_t trait;
        float value;
    } cases[] = {
        {AI_TRAIT_AGGRESSIVENESS, 100.0f}, {AI_TRAIT_CLEVERNESS, 0.0f},    {AI_TRAIT_EXPLORATION, 0.0f},
        {AI_TRAIT_HARASSMENT, 12.5f},      {AI_TRAIT_INTELLIGENCE, 50.0f}, {AI_TRAIT_HEALER_USAGE, 100.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trait(1, c.trait), c.value) << c.trait;
    // A file without the section: every key takes its default.
    const AIPlayerProfile* other = AIPlayerProfileManager::GetProfile(2);
    EXPECT_EQ(other->Name.GetUtf8(), "Bad Filename");
    // Trait ids run from 1 to TRAIT_COUNT, not from 0.
    for (uint32_t t = 1; t <= AIPlayerProfileManager::TRAIT_COUNT; ++t) {
        EXPECT_EQ(Trait(0, t), 50.0f) << t;
        EXPECT_EQ(Trait(2, t), 50.0f) << t;
    }
}

TEST_F(AIPlayerProfileManagerTest, AMissingFolderLeavesTheDefaultAlone)
{
    std::filesystem::remove_all(m_Folder);
    Load();
    EXPECT_EQ(AIPlayerProfileManager::GetCount(), 1u);
    EXPECT_EQ(AIPlayerProfileManager::GetProfile(1), nullptr);
    Z_String name;
    // An index past the end still fills the name, with a placeholder text.
    AIPlayerProfileManager::GetProfileName(1, &name);
    EXPECT_EQ(name.GetUtf8(), "No Name");
}

TEST_F(AIPlayerProfileManagerTest, TheDifficultySetsTheDefaultIntelligence)
{
    // Difficulties outside 0 to 2 give the same 45 as difficulty 2.
    const struct
    {
        int32_t difficulty;
        float intelligence;
    } cases[] = {{0, 15.0f}, {1, 30.0f}, {2, 45.0f}, {3, 45.0f}, {-1, 45.0f}};
    Load();
    for (const auto& c : cases) {
        AIPlayerProfileManager::SetDifficulty(c.difficulty);
        EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(0), c.intelligence) << c.difficulty;
    }
    // A reload keeps the chosen difficulty in the rebuilt default profile
    // (the set-up screens reload the folder each time they open), and a
    // difficulty chosen before the list exists reaches the first load.
    Write("Named.ini", "AIPlayerSettings", {{"Name", "Named"}, {"Intelligence", "80"}});
    Load();
    // The 45 comes from the last case of the loop, difficulty -1. The file's own 80 is not
    // affected by the difficulty.
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(0), 45.0f);
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(1), 80.0f);
    AIPlayerProfileManager::Clear();
    AIPlayerProfileManager::SetDifficulty(0);
    Load();
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(0), 15.0f);
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(1), 80.0f);
    AIPlayerProfileManager::Clear();
    // Adding to an empty list creates the default first, so the new profile gets index 1.
    // Difficulty 0 has outlived the Clear, hence 15.
    EXPECT_EQ(AIPlayerProfileManager::AddProfile(Z_String("Host's"), kSome), 1u);
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(0), 15.0f);
}

TEST_F(AIPlayerProfileManagerTest, ProfilesAddedByValueKeepTheirTraitsAndSetTraitClamps)
{
    Load();
    // Trait id t is read from element t - 1: 120 is aggressiveness (id 1) and -10 the last trait.
    // Both lie outside 0 to 100 to show that AddProfile does not clamp, unlike SetTrait.
    const float traits[AIPlayerProfileManager::TRAIT_COUNT] = {120, 1, 2, 3, 4, 5, 6, 7, 8, 9, -10};
    const uint32_t index = AIPlayerProfileManager::AddProfile(Z_String("Host's"), traits);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Trait(index, AI_TRAIT_AGGRESSIVENESS), 120.0f);
    EXPECT_EQ(Trait(index, AI_TRAIT_HEALER_USAGE), -10.0f);
    EXPECT_TRUE(AIPlayerProfileManager::GetProfile(index)->FileName.IsEmpty());
    AIPlayerProfileManager::SetTrait(index, AI_TRAIT_AGGRESSIVENESS, 130.0f);
    EXPECT_EQ(Trait(index, AI_TRAIT_AGGRESSIVENESS), 100.0f);
    AIPlayerProfileManager::SetTrait(index, 12, 1.0f);  // no such trait
    AIPlayerProfileManager::SetTrait(5, 1, 1.0f);       // no such profile
    EXPECT_EQ(Trait(index, AI_TRAIT_HEALER_USAGE), -10.0f);
    // Before any load, the default profile still takes index 0.
    AIPlayerProfileManager::Clear();
    EXPECT_EQ(AIPlayerProfileManager::AddProfile(Z_String("Early"), traits), 1u);
    EXPECT_EQ(AIPlayerProfileManager::GetProfile(0)->FileName.GetUtf8(), "No FileName");
}
