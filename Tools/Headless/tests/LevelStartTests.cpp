// Games started through the level start on the four-start test level of the
// game folder, run by the harness.
#include <gtest/gtest.h>

#include <string>

#include "Buildings/BuildingManager.h"
#include "FrontEnd/LoadingScreen.h"
#include "Interface/TextMessageList.h"
#include "NetGame/TurnManager.h"
#include "Shell/GameSetup.h"
#include "Shell/LevelStart.h"
#include "Shell/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Units/UnitManager.h"
#include "z_standard/Z_Random.h"

namespace {

HeadlessOptions Skirmish(uint32_t players, uint32_t startMode)
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.seed = 99;
    o.players = players;
    o.startMode = startMode;
    return o;
}

uint32_t TotalMessages()
{
    return TextMessageList::GetMessageCount(MESSAGE_LIST_GENERAL) +
           TextMessageList::GetMessageCount(MESSAGE_LIST_ANNOUNCEMENT);
}

TEST(LevelStartTest, ASkirmishOnFourStartsCreatesItsPlayersWithTheirResources)
{
    HeadlessOptions o = Skirmish(4, 1);
    o.startResources = 1;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    EXPECT_EQ(gLevelMarker, 0);
    EXPECT_EQ(LoadingScreen::GetProgress(), 1.0f);  // the bar ran to its end
    for (int32_t i = 0; i < PLAYER_COUNT; ++i)
        EXPECT_EQ(PlayerManager::GetPlayer(i) != nullptr, i <= 3 || i == NEUTRAL_PLAYER) << i;
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(PlayerManager::GetPlayer(i)->GetRice(), 150u) << i;  // half of 301
        EXPECT_EQ(PlayerManager::IsComputerPlayer(i), i == 0 ? 0 : 1) << i;
        // Start mode 1: the peasant hut of the clan's town row.
        EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(i), 1u) << i;
        EXPECT_EQ(UnitManager::GetPlayerUnitCount(i), 2u) << i;  // army level 1
        EXPECT_EQ(PlayerManager::GetPlayer(i)->m_Statistics.GetUnitsCreated(), 2u) << i;
    }
    EXPECT_EQ(PlayerManager::GetLocalPlayer(), 0);
    game.Stop();
    EXPECT_EQ(gLevelMarker, -1);
    EXPECT_EQ(PlayerManager::GetPlayer(0), nullptr);
}

TEST(LevelStartTest, AHomelessPlayerIsRemovedAtTheFirstCheckWithoutAMessageBeforeTurnEleven)
{
    // Three players on four starts: player 3 exists but owns nothing.
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(Skirmish(3, 1), {}, &error)) << error;
    ASSERT_EQ(PlayerManager::IsPlayerInGame(3), 1);
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    while (!PlayerManager::GetPlayer(3)->IsObserver())
        ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_LE(gTurnManager.GetGameTurn(), 10u);
    EXPECT_EQ(TotalMessages(), 0u);
    EXPECT_GE(gRand.m_Count, 1);  // the message's draw is made anyway
    EXPECT_EQ(PlayerManager::GetPlayer(0)->IsObserver(), 0);
    EXPECT_TRUE(PlayerManager::AreAllies(0, 3));
}

TEST(LevelStartTest, TwoAlliesLeftWinAndTheGameEndsFortyFiveTurnsLater)
{
    HeadlessOptions o = Skirmish(2, 1);
    o.teams = {1, 1};
    o.speed = 4;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    EXPECT_TRUE(PlayerManager::AreAllies(0, 1));
    HeadlessTurnReport report;
    uint32_t wonAt = 0;
    uint32_t turns = 0;
    // The check runs before the frame's game turn.
    uint32_t before = gTurnManager.GetGameTurn();
    while (game.RunTurn(&report) && turns < 1000) {
        ++turns;
        if (wonAt == 0 && gTurnManager.IsGameWon())
            wonAt = before;
        before = gTurnManager.GetGameTurn();
    }
    ASSERT_NE(wonAt, 0u);
    EXPECT_EQ(gTurnManager.GetEndTurn(), wonAt + 45);
    EXPECT_EQ(gTurnManager.GetGameTurn(), wonAt + 45);
    EXPECT_EQ(PlayerManager::GetPlayer(2)->IsObserver(), 1);
    EXPECT_EQ(PlayerManager::GetPlayer(3)->IsObserver(), 1);
}

TEST(LevelStartTest, EndingAndStartingAgainLeavesNothingBehind)
{
    HeadlessGame game;
    std::string error;
    std::string first, second;
    for (std::string* out : {&first, &second}) {
        ASSERT_TRUE(game.Start(Skirmish(4, 1), {}, &error)) << error;
        HeadlessTurnReport report;
        for (int t = 0; t < 30; ++t) {
            ASSERT_TRUE(game.RunTurn(&report));
            *out += FormatHeadlessReport(report) + "\n";
        }
        game.Stop();
        EXPECT_EQ(UnitManager::GetUnitCount(), 0u);
        EXPECT_EQ(BuildingManager::GetBuildingCount(), 0u);
        EXPECT_FALSE(PlayerManager::IsCreated());
    }
    EXPECT_EQ(first, second);
}

}  // namespace
