// Games started through the level start on the four-start test level of the
// game folder, run by the harness.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "FrontEnd/PresentationFeedback.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "FrontEnd/LoadingScreen.h"
#include "Game/AppState.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameCoverage.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "GameFlow/LevelStart.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/TextMessageList.h"
#include "NetGame/LobbyRecorder.h"
#include "NetGame/LobbyView.h"
#include "NetGame/TurnManager.h"
#include "SaveGame/SaveGameLoad.h"
#include "SaveGame/SavedGameFiles.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "Scripts/Test/TestScript.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Weather.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"
#include <algorithm>

namespace {

HeadlessOptions Skirmish(uint32_t players, uint32_t startMode)
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.seed = 99;
    o.players = players;
    o.startMode = startMode;
    // These games show the interface the level start sets up.
    static PresentationFeedback sInterfaceDoor;
    o.feedback = &sInterfaceDoor;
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

TEST(LevelStartTest, TheWeatherOfTenThousandTurnsStaysInsideTheLevelsRange)
{
    // No computer player: its army would end the game before the last turn.
    HeadlessOptions o = Skirmish(2, 1);
    o.computerSlots = 1u << 7;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    // The test level keeps the writer's defaults: 30 at the start, 10..70.
    EXPECT_EQ(Weather::GetMinHumidity(), 10u);
    EXPECT_EQ(Weather::GetMaxHumidity(), 70u);
    EXPECT_EQ(Weather::GetActualHumidity(), 30.0f);
    EXPECT_EQ(FogOfWar::IsEnabled(), 1);
    float lo = 100.0f, hi = 0.0f;
    HeadlessTurnReport report;
    for (int t = 0; t < 10000; ++t) {
        ASSERT_TRUE(game.RunTurn(&report));
        const float h = Weather::GetActualHumidity(), d = Weather::GetDesiredHumidity();
        ASSERT_GE(h, 10.0f) << t;
        ASSERT_LE(h, 70.0f) << t;
        ASSERT_GE(d, 10.0f) << t;
        ASSERT_LE(d, 70.0f) << t;
        lo = h < lo ? h : lo;
        hi = h > hi ? h : hi;
    }
    EXPECT_GT(hi - lo, 5.0f);  // it did drift: about eight re-rolls in 1000 seconds
    EXPECT_EQ(Weather::GetWetness(), 0.0f);  // never above the rain threshold here
    game.Stop();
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

std::string TempSavePath(const char* tag)
{
    return (std::filesystem::temp_directory_path() /
            ("ot_levelstart_" + std::string(tag) + "_" + std::to_string(getpid()) + ".ot1"))
        .string();
}

TEST(LevelStartTest, ARestoredGameIsCheckedWholeBeforeTheLevelStartAndForgetsItsName)
{
    const std::string path = TempSavePath("restore");
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(Skirmish(4, 1), {}, &error)) << error;
        ASSERT_TRUE(SaveGameToPath(Z_String(path.c_str())));
        game.Stop();
    }
    HeadlessOptions o = Skirmish(4, 1);
    o.savedGamePath = path;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    EXPECT_TRUE(gGameSetup.m_SavedGamePath.IsEmpty());
    EXPECT_EQ(GetLoadGameVersion(), 0u);  // nothing staged any more
    game.Stop();

    // A file that is not a saved game stops the start before the level is built.
    std::vector<uint8_t> junk(9000, 0x5A);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    HeadlessGame refused;
    EXPECT_FALSE(refused.Start(o, {}, &error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_FALSE(PlayerManager::IsCreated());
    std::filesystem::remove(path);
}

TEST(LevelStartTest, TheLocalPlayersClanOpensItsConsolePanelAndTheLevelEndRestoresTheFrontEndInput)
{
    const struct {
        int32_t clan, panel;
    } clans[] = {{CLAN_0, 1}, {CLAN_2, 3}, {CLAN_3, 2}, {CLAN_5, 4}, {1, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : clans)
        EXPECT_EQ(InterfaceManager::ConsolePanelOfClan(c.clan), c.panel) << c.clan;

    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(Skirmish(4, 1), {}, &error)) << error;
    const Player* local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(InterfaceManager::GetConsolePanel(), InterfaceManager::ConsolePanelOfClan(local->GetClan()));
    EXPECT_EQ(InputBindings::GetMode(), 0);
    game.Stop();
    EXPECT_EQ(InputBindings::GetMode(), 4);
}

// A game with no window starts and ends through the recorder as the game's
// door: the same players, towns and armies as with the interface, and the
// presentation's steps in the order of the level start and end.
TEST(LevelStartTest, AGameWithNoWindowStartsAndEndsThroughTheDoorsStepsInOrder)
{
    // The harness's game (with the interface as the door) brings the pools,
    // the game data and the models up; its level ends, and the same set-up
    // (a skirmish of two, start mode 1) starts again with the recorder.
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(Skirmish(2, 1), {}, &error)) << error;
    std::vector<uint32_t> withInterface;
    for (int32_t i = 0; i < 2; ++i) {
        withInterface.push_back(BuildingManager::GetPlayerBuildingCount(i));
        withInterface.push_back(UnitManager::GetPlayerUnitCount(i));
    }
    EndLevel();

    FeedbackRecorder recorder;
    InstallFeedback(&recorder);
    const int32_t started = StartLevel();
    std::vector<uint32_t> withRecorder;
    for (int32_t i = 0; i < 2; ++i) {
        withRecorder.push_back(BuildingManager::GetPlayerBuildingCount(i));
        withRecorder.push_back(UnitManager::GetPlayerUnitCount(i));
    }
    const int32_t local = PlayerManager::GetLocalPlayer();
    EndLevel();
    InstallFeedback(nullptr);
    game.Stop();
    ASSERT_EQ(started, 1);
    EXPECT_EQ(withRecorder, withInterface);
    EXPECT_FALSE(PlayerManager::IsCreated());

    // Every step's argument is 0 here: the local player is player 0, alone
    // in its team, in a game on one machine.
    EXPECT_EQ(local, 0);
    using F = GameFeedback;
    const enum F::LevelStep order[] = {
        F::LEVEL_RESET_CAMERA,    F::LEVEL_CLOSE_SCREENS,     F::LEVEL_SHOW_LOADING, F::LEVEL_POINTER,
        F::LEVEL_SCORE_RECORDS,   F::LEVEL_CAMERA_ON_TERRAIN, F::LEVEL_BOOKMARKS,    F::LEVEL_AMBIENT_SOUNDS,
        F::LEVEL_CONSOLE,         F::LEVEL_MESSAGE_LISTS,     F::LEVEL_DIPLOMACY,    F::LEVEL_NETWORK_FLAG,
        F::LEVEL_CAMERA_AT_START, F::LEVEL_PLAYER_NAME,       F::LEVEL_KEYS,         F::LEVEL_CLAN_PLAYLIST,
        F::LEVEL_NEW_PLAYLIST,    F::LEVEL_MINIMAP,           F::LEVEL_RUNNING,      F::LEVEL_END_INTERFACE,
        F::LEVEL_END_DIALOGUE,    F::LEVEL_END_MUSIC,         F::LEVEL_END_METERS,   F::LEVEL_END_SELECTION,
        F::LEVEL_END_SOUND,       F::LEVEL_END_VIEW,          F::LEVEL_END_INPUT};
    std::vector<std::string> want, steps;
    for (const enum F::LevelStep step : order)
        want.push_back("LevelStep " + std::to_string(step) + " 0");
    for (const std::string& line : recorder.Lines())
        if (line.rfind("LevelStep ", 0) == 0)
            steps.push_back(line);
    EXPECT_EQ(steps, want);
}

TEST(LevelStartTest, ParticleSystemsFadeWithTheFogOfWarWhileALevelRuns)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(Skirmish(4, 1), {}, &error)) << error;
    ASSERT_EQ(FogOfWar::IsEnabled(), 1);
    const Player* local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    ASSERT_NE(local, nullptr);

    // The drawn fog decides: half visible and below hides a system, and the
    // alpha rises from there to 1.
    ParticleSystem system;
    system.SetPosition(local->m_StartPosition);
    system.Update(gRastView, Z_Matrix(), 0);
    const float v = FogOfWar::GetVisibility(local->m_StartPosition.x, local->m_StartPosition.y);
    EXPECT_EQ(system.GetAlpha(), v >= 0.5f ? (v - 0.5f) * 2.0f : 0.0f);
    // With the fog switched off every system is shown.
    FogOfWar::SetEnabled(0);
    system.Update(gRastView, Z_Matrix(), 0);
    EXPECT_EQ(system.GetAlpha(), 1.0f);
    FogOfWar::SetEnabled(1);
    game.Stop();

    // Outside a level nothing fades them.
    ParticleSystem after;
    after.SetAlpha(0.25f);
    after.Update(gRastView, Z_Matrix(), 0);
    EXPECT_EQ(after.GetAlpha(), 0.25f);
}

}  // namespace

TEST(LevelStartTest, TheLevelStartsItsMissionScriptWhoseSetupWaitEndsOnTheRightTurn)
{
    // The plug-in comes from the Scripts folder of the start-up folder.
    Z_String before;
    Z_GetCurrentDirectory(before);
    Z_String game;
    Z_HostPathToText(OT_GAME_DIR, game);
    ASSERT_TRUE(Z_SetCurrentDirectory(game));
    Z_RefreshStartupDirectory();

    HeadlessOptions o = Skirmish(2, 0);
    o.scriptName = "Test.kdk";
    HeadlessGame g;
    std::string error;
    ASSERT_TRUE(g.Start(o, {}, &error)) << error;
    ASSERT_EQ(BattleScriptManager::GetLoadedCount(), 1u) << BattleScriptManager::GetLastError().GetUtf8();
    BattleScriptInterface* s = nullptr;
    BattleScriptManager::GetInterfaceByIndex(0, s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_SETUPS), 1u);
    // Setup waits 2.5 s of game time: 110 ms turns end it at turn 23.
    HeadlessTurnReport r{};
    uint32_t resumedAt = 0;
    for (uint32_t turn = 1; turn <= 30 && resumedAt == 0; ++turn) {
        ASSERT_TRUE(g.RunTurn(&r));
        EXPECT_TRUE(r.hasScript);
        if (s->GetScriptGlobal(TEST_GLOBAL_STAGE) == 2)
            resumedAt = r.gameTurn;
    }
    EXPECT_EQ(resumedAt, 23u);
    // The level end unloads it: its Abort runs, nothing stays parked.
    const uint32_t aborts = BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_ABORT);
    g.Stop();
    EXPECT_EQ(BattleScriptManager::GetLoadedCount(), 0u);
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_ABORT), aborts + 1);
    EXPECT_EQ(BattleScriptScheduler::GetParkedCount(), 0u);

    // A script the Scripts folder does not hold stops the start with the reason.
    o.scriptName = "Nowhere.kdk";
    EXPECT_FALSE(g.Start(o, {}, &error));
    EXPECT_NE(error.find("Nowhere_Demo.DLL\" does not exist"), std::string::npos) << error;
    Z_SetCurrentDirectory(before);
    Z_RefreshStartupDirectory();
}

namespace {

std::vector<int32_t> sStatesSet;

// Whether the point lies inside any building's ground rectangle; the
// building's kind, or -1.
int32_t BuildingUnder(const Z_Vector& p)
{
    for (int32_t player = 0; player < PLAYER_COUNT; ++player) {
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
        for (uint32_t i = 0; i < n; ++i) {
            const Building* b = BuildingManager::GetPlayerBuilding(player, i);
            if (b == nullptr || b->IsDestroyed())
                continue;
            Z_Vector closest;
            int32_t inside = 0;
            b->m_Footprint.ClosestPoint(Z_Vector(p.x, p.y, 0.0f), &closest, &inside);
            if (inside)
                return b->GetKind();
        }
    }
    return -1;
}

// A town start: the starting units stand around the hut, not in it, and the
// peasants the hut puts out walk clear of its door each to a spot of its own.
TEST(LevelStartTest, StartingUnitsAndNewPeasantsStandOutsideTheBuildingsAndApart)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(Skirmish(2, 1), {}, &error)) << error;
    // The players' units: the wild horses grazing on the level are the
    // neutral player's and wander where they like.
    const auto units = [] {
        std::vector<Unit*> all;
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            if (u->GetOwner() != 9)
                all.push_back(u);
        return all;
    };
    const auto expectApart = [](const std::vector<Unit*>& all, const char* when) {
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(BuildingUnder(all[i]->m_Position), -1)
                << when << ": unit of kind " << all[i]->GetKindId() << " at " << all[i]->m_Position.x << " "
                << all[i]->m_Position.y;
            for (size_t j = i + 1; j < all.size(); ++j) {
                const float dx = all[i]->m_Position.x - all[j]->m_Position.x;
                const float dy = all[i]->m_Position.y - all[j]->m_Position.y;
                EXPECT_GE(dx * dx + dy * dy, 0.5f * 0.5f) << when << ": units " << i << " and " << j << " overlap";
            }
        }
    };
    const std::vector<Unit*> start = units();
    ASSERT_EQ(start.size(), 4u);
    expectApart(start, "at the start");

    // Each hut puts out two peasants (a little under 20 s each); a few
    // seconds after the second, every peasant stands on its own spot.
    HeadlessTurnReport report;
    const auto peasants = [&](int32_t player) {
        uint32_t n = 0;
        for (Unit* u : units())
            n += u->GetOwner() == player && u->GetKindId() == 5 ? 1u : 0u;
        return n;
    };
    for (int turn = 0; turn < 1200 && peasants(0) < 2; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    ASSERT_EQ(peasants(0), 2u) << "the hut put out no second peasant";
    for (int turn = 0; turn < 60; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    std::vector<Unit*> own;
    for (Unit* u : units())
        if (u->GetOwner() == 0)
            own.push_back(u);
    expectApart(own, "with the peasants out");
}

// The army size of the set-up page picks the starting army: two soldiers
// (kind 1) at level 1, two kinds 2 more at level 2, two kinds 3 more at
// level 3, for every player; level 0 brings none. The larger armies' kinds
// enter the game as any unit does.
TEST(LevelStartTest, TheArmySizeChoosesHowManyUnitsOfWhichKindsEachPlayerStartsWith)
{
    struct Case {
        uint16_t level;
        uint32_t kind1, kind2, kind3;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 2, 2, 0}, {3, 2, 2, 2}};
    for (const Case& c : cases) {
        HeadlessOptions o = Skirmish(2, 1);
        o.armyLevel = c.level;
        GameCoverage::Reset();
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, {}, &error)) << error;
        for (int32_t player = 0; player < 2; ++player) {
            EXPECT_EQ(UnitManager::CountUnitsOfKind(player, 1), c.kind1) << "level " << c.level << " player " << player;
            EXPECT_EQ(UnitManager::CountUnitsOfKind(player, 2), c.kind2) << "level " << c.level << " player " << player;
            EXPECT_EQ(UnitManager::CountUnitsOfKind(player, 3), c.kind3) << "level " << c.level << " player " << player;
        }
        EXPECT_EQ(GameCoverage::Get(COVERAGE_UNIT_CREATED, 3), 2 * c.kind3) << "level " << c.level;
    }
}

}  // namespace

// A level that does not load (a file of the right name and size, damaged) is
// refused: the start is ended, the menus come back with a message naming the
// map, and the program goes on.
TEST(LevelStartTest, ALevelThatDoesNotLoadIsRefusedWithAMessageAndTheMenusComeBack)
{
    // The game data, from a game started and ended.
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(Skirmish(2, 1), {}, &error)) << error;
        game.Stop();
    }
    const std::string level =
        (std::filesystem::temp_directory_path() / ("ot_levelstart_damaged_" + std::to_string(getpid()) + ".kdk"))
            .string();
    std::filesystem::copy_file(OT_GAME_DIR "/Levels/Test Crossing (4).kdk", level,
                               std::filesystem::copy_options::overwrite_existing);
    const auto size = std::filesystem::file_size(level);
    {
        // The same size, its body overwritten past the header.
        std::FILE* f = std::fopen(level.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 64, SEEK_SET);
        const std::vector<uint8_t> junk(static_cast<size_t>(size) - 64, 0xEE);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(std::filesystem::file_size(level), size);

    FeedbackRecorder feedback;
    ScopedFeedback door(&feedback);
    LobbyRecorder lobby;
    InstallLobbyView(&lobby);
    sStatesSet.clear();
    Level_SetStateSetter([](int32_t state) { sStatesSet.push_back(state); });
    gGameSetup.Reset();
    gGameSetup.m_MapName.AssignUtf8(level.c_str());
    gGameSetup.m_Slots[0].m_bUsed = gGameSetup.m_Slots[1].m_bUsed = 1;
    gGameSetup.m_Slots[0].m_SlotState = gGameSetup.m_Slots[1].m_SlotState = SLOT_STATE_HUMAN;

    EXPECT_EQ(LoadLevel(), 1);
    EXPECT_EQ(sStatesSet.back(), APP_STATE_FRONT_END);
    EXPECT_EQ(std::count(sStatesSet.begin(), sStatesSet.end(), APP_STATE_CLOSE), 0);
    EXPECT_GT(feedback.Count("ReturnToMenus"), 0u);
    bool shown = false;
    for (const std::string& line : lobby.Lines())
        shown = shown || line.find(std::filesystem::path(level).filename().string()) != std::string::npos;
    EXPECT_TRUE(shown) << "no message box names the map";
    EXPECT_FALSE(PlayerManager::IsCreated());
    EXPECT_EQ(UnitManager::GetUnitCount(), 0u);

    Level_SetStateSetter(nullptr);
    InstallLobbyView(nullptr);
    std::filesystem::remove(level);
}
