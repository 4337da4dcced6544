/*
 * Checks that a game set-up written as a fixed-size settings block lands at known byte offsets and
 * reads back, and that bad names, bad slot values and short blocks are refused. SampleSetup gives
 * a valid set-up, Block turns it into bytes, and the tests look at those bytes directly or hand
 * them to ApplySettingsBlock through a SaveGameReader. The refusals are expected on the reading
 * side, since Block writes a spoiled set-up like a good one.
 */
#include "SaveGame/SaveGameSettings.h"

#include <gtest/gtest.h>

#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SaveGameStream.h"
#include "Game/GameSetup.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

// A set-up that must pass the reader's checks, because the refusal cases start from it and spoil
// one field. Slot 1 is filled rather than slot 0, so that the offset checks also prove the
// distance between slots.
GameSetup SampleSetup()
{
    GameSetup s;
    s.m_MapName = Z_String(u"\\Levels\\Farm.lvl");
    s.m_ScriptName = Z_String(u"Harvest");
    s.m_GameName = Z_String(u"Evening game");
    s.m_Password = Z_String(u"pw");
    s.m_SavedGamePath = Z_String(u"Slot A");
    s.GameType = GAME_TYPE_SINGLE_PLAYER;
    s.m_FreshStart = 1;
    s.m_SyncedPlayers = 3;
    s.m_PlaceLevelObjects = 1;
    s.m_GameSeed = 0xDEADBEEF;
    // Does not survive the round trip: the first test expects 0 back, as it does for
    // m_SyncedPlayers.
    s.m_StartNetTurn = 77;
    s.m_StartMode = 2;
    s.m_TimeLimit = 6;
    s.m_RiceWatering = 1;
    s.m_SlotValue[4] = 3;
    s.m_SlotLevels = 1;
    s.m_TeamStarts = 1;
    s.m_Slots[1].m_bUsed = 1;
    s.m_Slots[1].m_Name = Z_String(u"Aiko");
    s.m_Slots[1].m_Clan = 3;
    s.m_Slots[1].m_Team = 2;
    s.m_Slots[1].m_Colour = 5;
    s.m_Slots[1].m_SlotState = SLOT_STATE_COMPUTER;
    s.m_Slots[1].m_AiProfileIndex = 4;
    return s;
}

std::vector<uint8_t> Block(const GameSetup& s)
{
    SaveGameWriter w;
    BuildSettingsBlock(s, w);
    w.Flush();
    return w.Bytes();
}

}  // namespace

TEST(SaveGameSettingsTest, TheBlockHoldsTheSetUpAtItsOffsetsAndReadsBack)
{
    const GameSetup s = SampleSetup();
    const std::vector<uint8_t> b = Block(s);
    // Ends the test on a wrong size, so the fixed offsets below cannot index past the vector.
    ASSERT_EQ(b.size(), SAVE_SETTINGS_BLOCK_BYTES);
    // The map is stored as its bare file name.
    EXPECT_EQ(b[0], 'F');
    EXPECT_EQ(Z_ReadLE32(&b[3096]), 0xDEADBEEFu);
    EXPECT_EQ(Z_ReadLE32(&b[3100]), 0u);
    EXPECT_EQ(Z_ReadLE16(&b[3104]), 2u);
    EXPECT_EQ(Z_ReadLE16(&b[3108]), 6u);
    // The slot values are four-byte words from 3124, so entry 4 is at 3124 + 4 * 4 = 3140.
    EXPECT_EQ(Z_ReadLE32(&b[3124 + 16]), 3u);
    // Slot records start at 3172 and are 548 bytes long; slot 1 starts at 3720 and its clan is at
    // 4244.
    EXPECT_EQ(Z_ReadLE32(&b[3172 + 548 + 524]), 3u);  // slot 1's clan
    EXPECT_EQ(Z_ReadLE16(&b[3172 + 548 + 536]), 5u);  // its colour

    GameSetup back;
    SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
    ASSERT_TRUE(ApplySettingsBlock(back, r)) << r.Error();
    EXPECT_TRUE(back.m_MapName == u"Farm.lvl");
    EXPECT_TRUE(back.m_ScriptName == u"Harvest");
    EXPECT_TRUE(back.m_GameName == u"Evening game");
    EXPECT_TRUE(back.m_Password == u"pw");
    EXPECT_TRUE(back.m_Slots[1].m_Name == u"Aiko");
    EXPECT_EQ(back.m_GameSeed, 0xDEADBEEFu);
    EXPECT_EQ(back.m_StartNetTurn, 0u);
    EXPECT_EQ(back.m_SyncedPlayers, 0u);
    EXPECT_EQ(back.m_TimeLimit, 6u);
    EXPECT_EQ(back.m_RiceWatering, 1u);
    EXPECT_EQ(back.m_Slots[1].m_Team, 2u);
    EXPECT_EQ(back.m_Slots[1].m_SlotState, static_cast<uint32_t>(SLOT_STATE_COMPUTER));
    EXPECT_EQ(back.m_Slots[1].m_AiProfileIndex, 4u);
    EXPECT_EQ(back.m_SlotValue[4], 3u);
}

TEST(SaveGameSettingsTest, NamesThatWouldBecomePathsAndSlotsOutOfRangeAreRefused)
{
    // Spoils one field of a valid set-up per case, so a refusal can be put down to that field.
    struct Case
    {
        const char* what;
        void (*spoil)(GameSetup&);
    } cases[] = {
        {"script with a folder", [](GameSetup& s) { s.m_ScriptName = Z_String(u"..\\..\\evil"); }},
        {"script with a slash", [](GameSetup& s) { s.m_ScriptName = Z_String(u"a/b"); }},
        {"empty map", [](GameSetup& s) { s.m_MapName = Z_String(u""); }},
        {"map climbing up", [](GameSetup& s) { s.m_MapName = Z_String(u"..lvl"); }},
        {"clan 4", [](GameSetup& s) { s.m_Slots[2].m_Clan = 4; }},
        {"colour 8", [](GameSetup& s) { s.m_Slots[0].m_Colour = 8; }},
        {"slot kind 4", [](GameSetup& s) { s.m_Slots[9].m_SlotState = 4; }},
    };
    for (const Case& c : cases) {
        GameSetup s = SampleSetup();
        c.spoil(s);
        std::vector<uint8_t> b = Block(s);
        GameSetup back;
        SaveGameReader r(b.data(), static_cast<uint32_t>(b.size()));
        EXPECT_FALSE(ApplySettingsBlock(back, r)) << c.what;
    }
    // A block cut short.
    const std::vector<uint8_t> b = Block(SampleSetup());
    GameSetup back;
    // The buffer is whole, but the reader is told of one byte less.
    SaveGameReader r(b.data(), static_cast<uint32_t>(b.size() - 1));
    EXPECT_FALSE(ApplySettingsBlock(back, r));
}
