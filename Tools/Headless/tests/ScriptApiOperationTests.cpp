// The script operations on a running skirmish: identifiers that name nothing
// are refused with a log line, unit health and stamina by percent, the
// neutral state and its restore, conversion of a player, the end of the
// game four turns on, complete buildings, and the switches for all players.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Interface/GameCamera.h"
#include "NetGame/TurnManager.h"
#include "ScriptApiGame.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/CinematicCamera.h"
#include "ScriptHost/ScriptLookups.h"
#include "Shell/GameApp.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Game/FeedbackRecorder.h"
#include "World/Weather.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitSteering.h"
#include "World/GameObject.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"

namespace {

// Every test gets its own skirmish with one extra unit of kind 10, owned by player 0, at (20, 20).
// Several tests build on that spot and owner: the camera test expects to look at (20, 20), and the
// collision test puts its blocker at (21, 20). Moving the unit or changing its owner means
// reworking those numbers.
class ScriptApiOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartScriptApiGame(m_Game, 56);
        // The ASSERT lines inside StartScriptApiGame return only from that helper, so SetUp would
        // carry on after a failed start. This check stops it before the script interface and the
        // unit manager are used without a running game.
        if (HasFatalFailure())
            return;
        m_Script.Init();
        m_Unit = UnitManager::CreateUnit(10, 0, Z_Vector(20.0f, 20.0f, 0.0f), 0.0f);
        ASSERT_NE(m_Unit, nullptr);
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so these calls can also run when
    // the game did not start or m_Script was not initialised. The order is the reverse of the
    // setup: script events first, then the scheduler, and the game last.
    void TearDown() override
    {
        m_Script.ClearAllEvents();
        BattleScriptScheduler::Teardown();
        m_Game.Stop();
    }
    uint32_t Handle() const { return m_Unit->GetHandle(); }

    HeadlessGame m_Game;
    BattleScriptInterface m_Script;
    Unit* m_Unit = nullptr;
};

// The game's log in a folder of this process, read back after closing.
class ScopedShellLog
{
public:
    // The old working directory is saved before the change, because Close needs it to go back. The
    // log is opened last, after the startup directory has been refreshed, so that it lands in the
    // new folder, where Close looks for it.
    ScopedShellLog()
    {
        std::string templ = "/tmp/scriptapi_log_XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer and
        // not a string literal.
        m_Dir = mkdtemp(templ.data());
        Z_GetCurrentDirectory(m_OldCwd);
        Z_String dir;
        Z_HostPathToText(m_Dir, dir);
        Z_SetCurrentDirectory(dir);
        Z_RefreshStartupDirectory();
        ShellLogOpen();
    }
    // The old directory is restored here and nowhere else, so a test calls this once, ahead of its
    // checks, where a failing ASSERT cannot skip it. The log is closed before it is read, and read
    // before its folder is deleted. If the log file does not exist the result is an empty string,
    // and the searches for log lines then fail.
    std::string Close()
    {
        ShellLogClose();
        Z_SetCurrentDirectory(m_OldCwd);
        Z_RefreshStartupDirectory();
        std::stringstream text;
        text << std::ifstream(m_Dir + "/Orvane_Tessel.log").rdbuf();
        std::system(("rm -rf '" + m_Dir + "'").c_str());
        return text.str();
    }

private:
    std::string m_Dir;
    Z_String m_OldCwd;
};

TEST_F(ScriptApiOperationTest, NamelessIdentifiersGiveTheFailureValueAndALogLineAndChangeNothing)
{
    const int32_t health = m_Unit->GetHealth();
    // The same slot with the next generation number: the slot is in use, but this handle does not
    // name the unit in it.
    const uint32_t stale = NextHandleGeneration(static_cast<uint16_t>(Handle()));
    const int32_t limit = BuildingManager::GetAIBuildingLimit(1, 6);
    const uint32_t rice = PlayerManager::GetPlayer(0)->GetRice();

    ScopedShellLog log;
    m_Script.UnitSetHealth(stale, 10);  // a stale generation of a live slot
    uint32_t kind = 777;
    m_Script.UnitGetType(stale, kind);
    // Starts at a value that is neither a handle from this test nor the failure value, so the
    // later check for 0xFFFF proves that UnitCreate wrote to it. UnitGetType behaves the other way
    // and leaves its 777 alone.
    uint32_t created = 5;
    m_Script.UnitCreate(10, 12, created, 10.0f, 10.0f);          // no player 12
    // The cast turns -3 into 4294967293, yet the log line must say -3, so the operation has to
    // read the count as a signed number before it refuses it.
    m_Script.LimitAIBuildings(1, 6, static_cast<uint32_t>(-3));  // a negative count
    m_Script.ResourceSetRice(0, static_cast<uint32_t>(-1));
    const uint32_t power = m_Script.BuildingGetTowerPowerPct(0x3FFF);
    const uint32_t object = m_Script.ObjectCreateObject(0xFFFFFFu, 0, 1.0f, 1.0f, 0.0f);
    const std::string text = log.Close();

    EXPECT_EQ(m_Unit->GetHealth(), health);
    EXPECT_EQ(kind, 777u) << "an out-argument stays untouched";
    EXPECT_EQ(created, 0xFFFFu);
    EXPECT_EQ(BuildingManager::GetAIBuildingLimit(1, 6), limit);
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRice(), rice);
    EXPECT_EQ(power, 0u);
    EXPECT_EQ(object, 0xFFFFu);
    EXPECT_EQ(m_Script.GetPlayerRice(12), 0u);
    // The lines are searched for one by one, so their order in the log does not matter. The
    // explicit std::string around the plain literals is needed because a braced list in a
    // range-for must have elements of one type. The numbers appear in decimal: 0x3FFF as 16383 and
    // 0xFFFFFF as 16777215.
    for (const std::string& line :
         {"script UnitSetHealth: unit " + std::to_string(stale) + " ignored",
          "script UnitGetType: unit " + std::to_string(stale) + " ignored",
          std::string("script UnitCreate: player 12 ignored"), std::string("script LimitAIBuildings: count -3 ignored"),
          std::string("script ResourceSetRice: count -1 ignored"),
          std::string("script BuildingGetTowerPowerPct: building 16383 ignored"),
          std::string("script ObjectCreateObject: kind 16777215 ignored")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ScriptApiOperationTest, HealthAndStaminaFollowThePercentOfTheirMaximum)
{
    // The maximum is in whole points, while current health carries 16 fraction bits. With a
    // maximum of 100, 50 percent is (100 << 16) / 2 = 3276800, which stands for 50 points. Stamina
    // follows the same scale.
    const int32_t most = m_Unit->GetMaxHealth();
    m_Script.UnitSetHealth(Handle(), 50);
    EXPECT_EQ(m_Unit->GetHealth(), (most << 16) / 2);
    m_Script.UnitSetStamina(Handle(), 50);
    EXPECT_EQ(m_Unit->GetStamina(), (m_Unit->GetMaxStamina() << 16) / 2);
    m_Script.UnitSetHealth(Handle(), 0);
    EXPECT_TRUE(IsObjectDead(m_Unit));
    // A dead unit's body is left alone.
    m_Script.UnitSetHealth(Handle(), 100);
    EXPECT_TRUE(IsObjectDead(m_Unit));
}

// Alliances and truces are kept per direction, so each player's view of the other is set and
// checked separately. Before the neutral state, player 0 has a truce with player 1 but no
// alliance, and player 1 has neither.
TEST_F(ScriptApiOperationTest, NeutralityIsRestoredWithTheChangesMadeMeanwhile)
{
    Player* p0 = PlayerManager::GetPlayer(0);
    Player* p1 = PlayerManager::GetPlayer(1);
    p0->ClearAlly(1);
    p1->ClearAlly(0);
    p1->ClearTruce(0);
    p0->SetTruce(1);
    // Without a neutral state a restore changes nothing.
    m_Script.RestoreAlliances();
    EXPECT_FALSE(p0->IsAllyOf(1));

    m_Script.MakeEveryoneNeutral();
    EXPECT_TRUE(p0->IsAllyOf(1) && p1->IsAllyOf(0) && p1->HasTruce(0));
    // Both changes contradict what was in force before the neutral state: player 0 had the truce
    // and player 1 had no alliance. A restore that merely put back the old relations would fail
    // the two checks with messages below.
    m_Script.SetCeaseFireOff(0, 1);
    m_Script.SetAllianceOn(1, 0);
    m_Script.RestoreAlliances();
    EXPECT_FALSE(p0->IsAllyOf(1));
    EXPECT_FALSE(p0->HasTruce(1)) << "the cease-fire ended meanwhile stays ended";
    EXPECT_TRUE(p1->IsAllyOf(0)) << "the alliance made meanwhile survives";
    EXPECT_FALSE(p1->HasTruce(0));
    EXPECT_EQ(m_Script.IsNeutralInForce(), 0);

    // Turning an alliance off also ends the cease-fire.
    m_Script.SetCeaseFireOn(1, 0);
    m_Script.SetAllianceOff(1, 0);
    EXPECT_FALSE(p1->IsAllyOf(0));
    EXPECT_FALSE(p1->HasTruce(0));
}

TEST_F(ScriptApiOperationTest, AConvertedPlayersUnitsAndBuildingsChangeHands)
{
    // Player 1 is emptied first so that the counts are exact: it then owns one unit and one
    // building, and player 0 must gain exactly one unit.
    UnitManager::RemovePlayerUnits(1);
    BuildingManager::DestroyAllOfPlayer(1);
    uint32_t theirs = 0xFFFF;
    m_Script.UnitCreate(10, 1, theirs, 30.0f, 20.0f);
    const uint32_t hut = m_Script.BuildingCreateBuilding(6, 1, 40.0f, 30.0f, 0.0f);
    ASSERT_NE(theirs, 0xFFFFu);
    ASSERT_NE(hut, 0xFFFFu);
    // The pointer is fetched before the conversion and used again after it. The last check on it
    // shows that the same building stays and only its owner changes, with no new one put in its
    // place.
    Building* b = GetBuildingFromHandle(static_cast<uint16_t>(hut), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsComplete()) << "a script's building stands complete";
    m_Script.BuildingSetTowerPowerPct(hut, 100);
    EXPECT_EQ(m_Script.BuildingGetTowerPowerPct(hut), 100u);

    // Taken after the setup of both players, so it already includes the fixture's unit, which
    // belongs to player 0.
    const uint32_t before = UnitManager::GetPlayerUnitCount(0);
    m_Script.ConvertPlayer(1, 0);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(1), 0u);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(0), before + 1);
    EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(1), 0u);
    EXPECT_EQ(b->GetOwner(), 0);

    // All of a player's units go at once, without dying.
    m_Script.UnitKillAll(0, 0xFFFFFFFFu);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(0), 0u);
}

TEST_F(ScriptApiOperationTest, TheGameEndsFourTurnsAfterEndGameAndSwitchesReachEveryPlayer)
{
    const uint32_t turn = gTurnManager.GetGameTurn();
    m_Script.EndGame();
    EXPECT_EQ(gTurnManager.GetEndTurn(), turn + 4);

    // Player -1 addresses all ten slots. Switching everyone off and then only slot 3 back on shows
    // that a single number reaches that one player and no other.
    m_Script.DisablePeasantCreation(-1);
    m_Script.EnablePeasantCreation(3);
    for (int32_t p = 0; p < 10; ++p)
        EXPECT_EQ(PeasantManager::IsPeasantCreationEnabled(p), p == 3 ? 1 : 0) << p;
    m_Script.EnablePeasantCreation(-1);
    for (int32_t p = 0; p < 10; ++p)
        EXPECT_EQ(PeasantManager::IsPeasantCreationEnabled(p), 1) << p;
    // A human player has no computer-player switches.
    EXPECT_EQ(m_Script.IsAIFightingEnabled(0), 0);

    // A level file that does not exist changes nothing.
    const Z_String map = gGameSetup.m_MapName;
    const int32_t state = gGameApp.GetState();
    m_Script.LoadMap(Z_String("Levels\\No Such Level.kdk"), Z_String("Test.kdk"), 1, 2);
    EXPECT_TRUE(gGameSetup.m_MapName == map);
    EXPECT_EQ(gGameApp.GetState(), state);

    // Two steps up from detail 1 give 2 and then 0.
    gGameOptions.SetObjectDetail(1);
    m_Script.IncreaseModelLOD();
    EXPECT_EQ(gGameOptions.GetObjectDetail(), 2);
    m_Script.IncreaseModelLOD();
    EXPECT_EQ(gGameOptions.GetObjectDetail(), 0);
    m_Script.RestoreModelLOD();
}

TEST_F(ScriptApiOperationTest, OnlyAPeasantPutsOutAFireAndAGuardStaysWhereItStands)
{
    Building* hut = BuildingManager::CreateBuilding(6, 0, -1, 1);
    ASSERT_NE(hut, nullptr);
    BuildingManager::PlaceBuilding(hut, Z_Vector(30.0f, 30.0f, 0.0f), 0.0f);
    hut->SetFireLevel(0.5f);
    Unit* peasant = UnitManager::CreateUnit(5, 0, Z_Vector(24.0f, 24.0f, 0.0f), 0.0f);
    ASSERT_NE(peasant, nullptr);

    // The soldier's order is compared with what it was before the call, so the test does not
    // depend on which order a new unit starts with.
    const int32_t before = m_Unit->GetCurrentOrderKind();
    m_Script.UnitExtinguishFire(Handle(), hut->GetHandle());
    EXPECT_EQ(m_Unit->GetCurrentOrderKind(), before) << "a soldier does not fight fires";
    // With the building gone from the call, the owner's burning building
    // nearest the peasant, not the first of the owner's list.
    Building* near = BuildingManager::CreateBuilding(12, 0, -1, 1);
    ASSERT_NE(near, nullptr);
    BuildingManager::PlaceBuilding(near, Z_Vector(20.0f, 26.0f, 0.0f), 0.0f);
    near->SetFireLevel(0.5f);
    m_Script.UnitExtinguishFire(peasant->GetHandle(), NextHandleGeneration(hut->GetHandle()));
    // FindOrder gives a position in the unit's orders, negative when there is none, hence the
    // check before GetOrderAt. Value 20 of this order holds the handle of the building to put out.
    const int32_t at = peasant->FindOrder(ORDER_EXTINGUISH_FIRE, 1);
    ASSERT_GE(at, 0);
    EXPECT_EQ(peasant->GetOrderAt(at)->GetInt(20), near->GetHandle());

    m_Script.UnitGuardLocation(Handle());
    EXPECT_TRUE(m_Unit->HasOrder(ORDER_GUARD));
}

TEST_F(ScriptApiOperationTest, ADesiredHumidityStaysInTheLevelsRangeAndIsReachedInTheWholeSeconds)
{
    // The range is set before the humidity, so that the start value of 30 lies inside it. The
    // halfway figure below depends on that exact start.
    m_Script.WeatherSetMinHumidity(20);
    m_Script.WeatherSetMaxHumidity(60);
    m_Script.WeatherSetHumidity(30);
    ASSERT_EQ(Weather::GetActualHumidity(), 30.0f);
    // 2.9 seconds: 2000 ms, twenty turns.
    m_Script.WeatherSetDesiredHumidity(90, 2.9f);
    EXPECT_EQ(Weather::GetDesiredHumidity(), 60.0f);
    HeadlessTurnReport report;
    for (int32_t turn = 0; turn < 10; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_NEAR(Weather::GetActualHumidity(), 45.0f, 0.01f);
    for (int32_t turn = 0; turn < 10; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_NEAR(Weather::GetActualHumidity(), 60.0f, 0.01f);
    // Held there while it is the wish (no new random one in between).
    for (int32_t turn = 0; turn < 50; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_NEAR(Weather::GetActualHumidity(), 60.0f, 0.01f);
}

TEST_F(ScriptApiOperationTest, MusicPlayedByAScriptFadesInOverTheScriptsTime)
{
    FeedbackRecorder recorder;
    // The recorder is installed for this one call only, so no other feedback gets into its lines.
    // It is a local object and must be taken out again before the test returns.
    InstallFeedback(&recorder);
    m_Script.MusicPlayMusic(12, 1, 2.5f, 0.5f);
    InstallFeedback(nullptr);
    const std::vector<std::string> lines(recorder.Lines().begin(), recorder.Lines().end());
    // The whole list is compared, so an extra call or another order fails too. The last argument
    // of the script call, 0.5, goes to stopping the old music, and 2.5 goes to starting the new
    // track.
    EXPECT_EQ(lines, (std::vector<std::string>{"MusicClearPlaylist", "MusicStopAll 0.5", "MusicPlayTrack 12 1 2.5"}));
}

TEST_F(ScriptApiOperationTest, CamerasTrackLiveObjectsAndIgnoreStaleOnes)
{
    const uint32_t stale = NextHandleGeneration(static_cast<uint16_t>(Handle()));
    float x = 0.0f, y = 0.0f;
    // Read before the stale calls, so that the comparison after them shows that the game camera
    // has not moved.
    GameCamera::GetLookAt(&x, &y, nullptr);

    ScopedShellLog log;
    m_Script.CameraLockUnit(stale, 1.0f);
    m_Script.GameCameraMoveToUnit(stale);
    m_Script.CameraFollowUnitRel(stale, 0.0f, -5.0f, 5.0f, 1.0f);
    const std::string text = log.Close();
    EXPECT_FALSE(gCinematicCamera.IsLocked());
    float sx = 0.0f, sy = 0.0f;
    GameCamera::GetLookAt(&sx, &sy, nullptr);
    EXPECT_EQ(sx, x);
    EXPECT_EQ(sy, y);
    for (const char* op : {"CameraLockUnit", "GameCameraMoveToUnit", "CameraFollowUnitRel"})
        EXPECT_NE(text.find(std::string("script ") + op + ": unit " + std::to_string(stale) + " ignored"),
                  std::string::npos)
            << op;

    m_Script.CameraLockUnit(Handle(), 1.0f);
    EXPECT_TRUE(gCinematicCamera.IsLocked());
    m_Script.CameraUnlock(0.0f);
    EXPECT_FALSE(gCinematicCamera.IsLocked());

    // The game camera looks at the unit at once and scrolls over time.
    m_Script.GameCameraMoveToUnit(Handle());
    GameCamera::GetLookAt(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 20.0f);
    m_Script.GameCameraScrollToLocation(40.0f, 30.0f, 2.0f);
    // The scroll's two seconds count from the first Update after the call, whatever clock value
    // that brings. From (20, 20) to (40, 30), 1000 ms later is halfway at (30, 25), and 2000 ms
    // later is the goal.
    GameCamera::Update(100000);
    GameCamera::Update(101000);
    GameCamera::GetLookAt(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 30.0f);
    EXPECT_FLOAT_EQ(y, 25.0f);
    GameCamera::Update(102000);
    GameCamera::GetLookAt(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);

    // Camera waypoints by name in any case; an unknown name means the origin.
    const float eye[3] = {5.0f, 6.0f, 7.0f}, target[3] = {8.0f, 9.0f, 0.0f};
    BattleScriptManager::AddCameraWaypoint(Z_String("Gate"), eye, target);
    // A time of 0 moves the view within the call itself, so the eye can be checked without running
    // Update.
    m_Script.CameraMoveToCamWaypoint(Z_String("GATE"), 0.0f, 1, 0);
    EXPECT_EQ(gRastView.eye, Z_Vector(5.0f, 6.0f, 7.0f));
    m_Script.CameraMoveToCamWaypoint(Z_String("Nowhere"), 0.0f, 1, 0);
    EXPECT_EQ(gRastView.eye, Z_Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(ScriptApiOperationTest, ScriptSwitchesReachTheGameAndUnknownPlayersAreRefused)
{
    Player* p1 = PlayerManager::GetPlayer(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->GetTechLevel(), p1->GetStartValue());
    m_Script.SetPlayerTechLevel(1, 2);
    m_Script.SetMaxUnits(1, 5);
    EXPECT_EQ(p1->GetTechLevel(), 2);
    EXPECT_EQ(p1->GetMaxUnits(), 5u);
    ScopedShellLog log;
    m_Script.SetPlayerTechLevel(12, 1);
    // Player 10 is the first number past the ten slots 0 to 9, so this covers the edge of the
    // range as well as numbers further out.
    m_Script.SetMaxUnits(10, 1);
    m_Script.SetPlayerDead(11, 1);
    const std::string text = log.Close();
    for (const char* line : {"script SetPlayerTechLevel: player 12 ignored", "script SetMaxUnits: player 10 ignored",
                             "script SetPlayerDead: player 11 ignored"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    m_Script.SetPlayerDead(1, 1);
    EXPECT_EQ(p1->IsObserver(), 1);
    // Being dead shows as the observer flag. It is cleared here so that the flag seen after
    // KillPlayer can only come from that call.
    m_Script.SetPlayerDead(1, 0);
    EXPECT_EQ(p1->IsObserver(), 0);
    m_Script.KillPlayer(1);
    EXPECT_EQ(p1->IsObserver(), 1) << "a killed player is out of the game";

    m_Script.UnitGlobalLockIdle();
    m_Script.UnitGlobalLockReady();
    EXPECT_EQ(gUnitIdleLock, 1);
    EXPECT_EQ(gUnitReadyLock, 1);
    m_Script.UnitGlobalUnlockIdle();
    m_Script.UnitGlobalUnlockReady();
    EXPECT_EQ(gUnitIdleLock + gUnitReadyLock, 0);
    m_Script.SetTreeFade(1);
    EXPECT_EQ(StaticObjectManager::IsTreeFadeOn(), 1);
    m_Script.SetTreeFade(0);
    EXPECT_EQ(StaticObjectManager::IsTreeFadeOn(), 0);
}

TEST_F(ScriptApiOperationTest, ABoulderThatMayNotBePushedStaysAtRest)
{
    const uint32_t handle = m_Script.ObjectCreateObject(WORLD_KIND_BOULDER, 9, 40.0f, 40.0f, 0.0f);
    WorldObject* boulder = ScriptFindWorldObject(handle);
    ASSERT_NE(boulder, nullptr);
    // The same push is given twice and only this switch differs, so the switch alone decides
    // whether the boulder leaves its rest.
    m_Script.ObjectEnableBoulder(handle, 0);
    boulder->Push(Z_Vector(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(boulder->m_AtRest, 1);
    m_Script.ObjectEnableBoulder(handle, 1);
    boulder->Push(Z_Vector(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(boulder->m_AtRest, 0);
}

TEST_F(ScriptApiOperationTest, AUnitWithoutCollisionNeitherBlocksNorSteersAroundOthers)
{
    // A walker heading east with a unit right in its way.
    Unit* blocker = UnitManager::CreateUnit(10, 1, Z_Vector(21.0f, 20.0f, 0.0f), 0.0f);
    ASSERT_NE(blocker, nullptr);
    ASSERT_NE(m_Unit->m_pSteering, nullptr);
    // No turn is run here, so the steering body is filled in by hand: at the unit's place, moving
    // east at speed 1. The path node has the same y as the unit, which puts the blocker at x = 21
    // right on the line to x = 30.
    UnitSteering& body = *m_Unit->m_pSteering;
    body.m_Position = m_Unit->m_Position;
    body.m_Velocity = Z_Vector(1.0f, 0.0f, 0.0f);
    body.m_Speed = 1.0f;
    PathNode node;
    node.m_Position = Z_Vector(30.0f, m_Unit->m_Position.y, 0.0f);
    const Z_Vector goal = node.m_Position;
    // Asks only whether there is any sideways or braking force at all, not how strong it is. The
    // lambda reads the current collision switches at each call, so it can be repeated after every
    // change.
    auto steers = [&] {
        const Z_Vector f = SteerAvoid(m_Unit, &node, goal);
        return f.x != 0.0f || f.y != 0.0f;
    };
    auto blocks = [&] { return IsSpotFree(blocker->m_Position, 0.3f, nullptr, m_Unit, 0) == 0; };
    // Both must hold before any switch is touched; otherwise the later results of false would
    // prove nothing.
    ASSERT_TRUE(steers());
    ASSERT_TRUE(blocks());

    m_Script.UnitSetCollision(blocker->GetHandle(), 0);
    EXPECT_FALSE(steers());
    EXPECT_FALSE(blocks());
    // Now the roles are swapped: the blocker counts again and the walker does not. The walker
    // stops steering while the blocker still occupies its spot, so steering needs collision on
    // both units, but blocking a spot does not depend on the walker's switch.
    m_Script.UnitSetCollision(blocker->GetHandle(), 1);
    m_Script.UnitSetCollision(Handle(), 0);
    EXPECT_FALSE(steers()) << "a walker without collision goes straight through";
    EXPECT_TRUE(blocks());
    m_Script.UnitSetCollision(Handle(), 1);
    EXPECT_TRUE(steers());
}

TEST_F(ScriptApiOperationTest, AMasterTakesWolvesUpToItsLimitAndEachWolfHasOneMaster)
{
    Unit* master = UnitManager::CreateUnit(54, 0, Z_Vector(24.0f, 30.0f, 0.0f), 0.0f);
    Unit* rival = UnitManager::CreateUnit(54, 1, Z_Vector(30.0f, 30.0f, 0.0f), 0.0f);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(rival, nullptr);
    // The rest of the test is built on this limit: of three wolves offered, two are taken and the
    // third is refused. Other unit data would need another number of wolves.
    ASSERT_EQ(UnitKindData::GetHerdSize(master->m_pKindData), 2);
    Unit* wolves[3];
    for (int32_t i = 0; i < 3; ++i) {
        wolves[i] = UnitManager::CreateUnit(82, 9, Z_Vector(26.0f, 28.0f + 2.0f * i, 0.0f), 0.0f);
        ASSERT_NE(wolves[i], nullptr);
    }
    // Noted before the wolves are given away, to show that the order a wolf gets from its new
    // master carries the wolf's own order priority.
    const int32_t priority = wolves[0]->GetOrderPriority();
    for (Unit* w : wolves)
        m_Script.UnitGiveWolfToUnit(master->GetHandle(), w->GetHandle());
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wolves[i]->m_Owner, 0);
        EXPECT_EQ(wolves[i]->m_pHerdLeader, master);
        const Order* o = wolves[i]->GetCurrentOrder();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetInt(20), 0xFFFF);
        EXPECT_EQ(o->GetInt(24), 27);
        EXPECT_EQ(o->m_Priority, priority);
    }
    EXPECT_EQ(wolves[2]->m_Owner, 9) << "over the master's limit";
    EXPECT_EQ(wolves[2]->m_pHerdLeader, nullptr);

    // A wolf with a master stays with it; a master whose kind leads no herd
    // takes none; stale handles change nothing.
    m_Script.UnitGiveWolfToUnit(rival->GetHandle(), wolves[0]->GetHandle());
    EXPECT_EQ(wolves[0]->m_pHerdLeader, master);
    m_Script.UnitGiveWolfToUnit(Handle(), wolves[2]->GetHandle());
    EXPECT_EQ(wolves[2]->m_pHerdLeader, nullptr);
    // Flipping one bit gives a number that no longer matches the unit's handle. The first call
    // spoils the master's handle and the second the wolf's, while the other handle in each call is
    // good.
    m_Script.UnitGiveWolfToUnit(rival->GetHandle() ^ 0x4000u, wolves[2]->GetHandle());
    m_Script.UnitGiveWolfToUnit(rival->GetHandle(), wolves[2]->GetHandle() ^ 0x4000u);
    EXPECT_EQ(wolves[2]->m_pHerdLeader, nullptr);

    // When one of the master's wolves dies, there is room for another.
    wolves[1]->SetHealth(0);
    m_Script.UnitGiveWolfToUnit(master->GetHandle(), wolves[2]->GetHandle());
    EXPECT_EQ(wolves[2]->m_pHerdLeader, master);
    EXPECT_EQ(wolves[2]->m_Owner, 0);
}

TEST_F(ScriptApiOperationTest, NoPeasantIsBornAtTheUnitLimit)
{
    ASSERT_NE(m_Script.BuildingCreateBuilding(6, 0, 40.0f, 30.0f, 0.0f), 0xFFFFu);
    ASSERT_GT(PeasantManager::GetHutCount(0), 0u);
    const int32_t start = UnitManager::GetPopulation(0);
    // The population must be below the peasant cap, or the cap could stop the births and hide
    // whether the unit limit works.
    ASSERT_LT(static_cast<uint32_t>(start), PeasantManager::GetPeasantCap(0));
    m_Script.SetMaxUnits(0, static_cast<uint32_t>(start));
    // The clock runs on through all three loops and never goes back: it stands at 12001000 after
    // the first and 24001000 after the second. The large steps give each update ample time for a
    // birth, so that time is not what holds the population down.
    uint32_t t = 1000;
    for (int32_t i = 0; i < 20; ++i, t += 600000)
        PeasantManager::UpdatePlayer(0, t);
    EXPECT_EQ(UnitManager::GetPopulation(0), start);

    // Room for exactly one more: twenty updates must add one peasant and then stop.
    m_Script.SetMaxUnits(0, static_cast<uint32_t>(start + 1));
    for (int32_t i = 0; i < 20; ++i, t += 600000)
        PeasantManager::UpdatePlayer(0, t);
    EXPECT_EQ(UnitManager::GetPopulation(0), start + 1);

    m_Script.SetMaxUnits(0, 0);
    for (int32_t i = 0; i < 4; ++i, t += 600000)
        PeasantManager::UpdatePlayer(0, t);
    EXPECT_GT(UnitManager::GetPopulation(0), start + 1) << "0 is no limit";
}

TEST_F(ScriptApiOperationTest, NoHeroComesAtTheUnitLimit)
{
    Player* p0 = PlayerManager::GetPlayer(0);
    ASSERT_NE(p0, nullptr);
    // The hero kind used below is tried for a player of clan 0, so the test stops here if the
    // setup ever gives player 0 another clan.
    ASSERT_EQ(p0->GetClan(), 0);
    Building* keep = ScriptFindBuilding(m_Script.BuildingCreateBuilding(5, 0, 40.0f, 40.0f, 0.0f));
    ASSERT_NE(keep, nullptr);
    // Prices are off, so that only the limit can refuse.
    const int32_t checks = PlayerManager::GetBuildChecks();
    PlayerManager::SetBuildChecks(0);
    constexpr int32_t kHero = 85;
    // Set after the keep is built, to the population at that moment, so that not even one more
    // unit fits.
    m_Script.SetMaxUnits(0, static_cast<uint32_t>(UnitManager::GetPopulation(0)));
    EXPECT_EQ(KeepManager::StartHero(0, kHero, keep), 0);
    EXPECT_EQ(UnitManager::GetUnitOfKind(0, kHero), nullptr);
    m_Script.SetMaxUnits(0, 0);
    // The same call with the limit lifted succeeds, which shows that nothing else caused the
    // refusal above. The hero is there at once, without a turn being run.
    EXPECT_EQ(KeepManager::StartHero(0, kHero, keep), 1);
    EXPECT_NE(UnitManager::GetUnitOfKind(0, kHero), nullptr);
    PlayerManager::SetBuildChecks(checks);
}

}  // namespace
