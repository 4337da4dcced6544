// The turn manager on the fake clock: starting a game, credit, speed, the
// fixed order of the game turn, its floating-point step and the end turn.
#include "support/LockstepFixture.h"

#include "AI/AIManager.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Platform/PlatFloat.h"
#include "Game/GameClock.h"
#include "Game/PlayerManager.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/GameBeams.h"
#include "World/LightningManager.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/TerrainAnimation.h"
#include "World/Weather.h"

namespace {

using TurnManagerTest = LockstepTest;

// A script call parked on a wait of no time resumes in the scripts' step of
// the next game turn and notes which steps had run by then.
uint32_t sProjectilesSeen = 0;
uint32_t sParticlesSeen = 0;
void ParkThenNoteTheSteps(BattleScriptInterface* script)
{
    script->WaitGameTime(0.0f);
    sProjectilesSeen = ProjectileManager::GetStepTime();
    sParticlesSeen = GameBeams::GetUpdateCount();
}

TEST(TurnSpeedsTest, LengthsAndCreditPerNetTurn)
{
    const struct {
        uint32_t index;
        uint32_t length;
        float perNetTurn;
    } cases[] = {{0, 150, 1.3333334f}, {4, 110, 1.8181819f}, {5, 100, 2.0f}, {10, 70, 2.857143f}};
    for (const auto& c : cases) {
        EXPECT_EQ(TurnManager::GetTurnLengthForSpeed(c.index), c.length) << c.index;
        EXPECT_EQ(TurnManager::GetTurnsPerNetTurn(c.index), c.perNetTurn) << c.index;
    }
}

TEST_F(TurnManagerTest, StartSendsOneEmptyNetTurnAndCreditComesOnlyPastTheStartTurn)
{
    static uint32_t sExecuted;
    sExecuted = 0;
    NetCommandBuffer::SetExecutor(NETCMD_STOP, [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t) {
        ++sExecuted;
        return 1;
    });
    StartGame(4);
    EXPECT_EQ(gNetGameManager.GetSentNetTurn(), 0u);
    EXPECT_EQ(gTurnManager.GetTurnDelay(), 1u);
    EXPECT_EQ(gTurnManager.GetTurnLength(), 110u);

    // Net turns are at least 200 ms apart.
    EXPECT_EQ(gTurnManager.SyncNetwork(199), 0);
    ASSERT_EQ(gTurnManager.SyncNetwork(200), 1);  // the start's empty turn
    EXPECT_EQ(sExecuted, 0u);
    EXPECT_EQ(gTurnManager.GetCredit(), 0.0f);
    // The send window: up to the next net turn plus the delay.
    EXPECT_EQ(gNetGameManager.GetSentNetTurn(), 2u);

    gNetCommandBuffer.SendStop();
    ASSERT_EQ(gTurnManager.SyncNetwork(400), 1);
    EXPECT_EQ(gTurnManager.GetCredit(), 1.8181819f);
    EXPECT_EQ(gTurnManager.GetTurnInterval(), 100u);  // no lag in a local game
    ASSERT_EQ(gTurnManager.SyncNetwork(600), 0);      // a full turn of credit waits
    EXPECT_EQ(sExecuted, 0u);

    ASSERT_EQ(gTurnManager.IsTurnDue(600), 1);
    EXPECT_EQ(gTurnManager.DoGameTurn(600), 1);
    EXPECT_EQ(gTurnManager.GetGameTurn(), 1u);
    EXPECT_EQ(gGameClock.GetGameTime(), 110u);
    EXPECT_EQ(gTurnManager.IsTurnDue(650), 0);  // the interval has not passed
    ASSERT_EQ(gTurnManager.SyncNetwork(800), 1);  // net turn 2, sent with the first
    EXPECT_EQ(sExecuted, 0u);
    gTurnManager.DoGameTurn(900);
    gTurnManager.DoGameTurn(1000);
    ASSERT_EQ(gTurnManager.SyncNetwork(1100), 1);
    EXPECT_EQ(sExecuted, 1u);  // the stop went with net turn 3
}

TEST_F(TurnManagerTest, TheGameTurnUpdatesTheSimulationInItsFixedOrder)
{
    StartGame();
    gTurnManager.SyncNetwork(200);
    gTurnManager.SyncNetwork(400);
    ASSERT_EQ(gTurnManager.IsTurnDue(500), 1);
    BattleScriptScheduler::Init();
    BattleScriptInterface script;
    script.Init();
    BattleScriptScheduler::RunCall(ParkThenNoteTheSteps, &script);
    ASSERT_EQ(BattleScriptScheduler::GetParkedCount(), 1u);
    m_Feedback.Clear();
    gTurnManager.DoGameTurn(500);
    BattleScriptScheduler::Teardown();
    const uint32_t t = gGameClock.GetGameTime();
    // The scripts' step runs between the projectiles and the beams.
    EXPECT_EQ(sProjectilesSeen, t);
    EXPECT_LT(sParticlesSeen, GameBeams::GetUpdateCount());
    // No step keeps a stamp any more: the fog of war (first), the beams, the
    // lightning, the weather and the terrain's animation show by their clocks
    // that they ran, as every other step below.
    // The magic objects, the magic abilities and the battle gear step at the
    // turn's game time (right after the fog of war, in that order).
    EXPECT_EQ(MagicObjectManager::GetStepTime(), t);
    EXPECT_EQ(MagicAbilityManager::GetStepTime(), t);
    EXPECT_EQ(BattleGearManager::GetStepTime(), t);
    // The selection's check ran once in the turn.
    EXPECT_EQ(m_Feedback.Count("ValidateSelection"), 1u);
    // The units step at the turn's game time (their place in the order
    // lies between the pathing groups and the buildings).
    EXPECT_EQ(UnitManager::GetStepTime(), t);
    EXPECT_EQ(HorseSpawner::GetStepTime(), t);
    // The projectiles step between the horses and the particles.
    EXPECT_EQ(ProjectileManager::GetStepTime(), t);
    EXPECT_EQ(BuildingManager::GetStepTime(), t);
    EXPECT_EQ(AIManager::GetStepTime(), t);
    // The peasants, the keep, the crypts and the serpent manager step
    // between the world objects and the docking.
    EXPECT_EQ(PeasantManager::GetStepTime(), t);
    EXPECT_EQ(KeepManager::GetStepTime(), t);
    EXPECT_EQ(CrypManager::GetStepTime(), t);
    EXPECT_EQ(SerpentManager::GetStepTime(), t);
    EXPECT_EQ(DockingManager::GetStepTime(), t);
    EXPECT_EQ(Weather::GetLastGameTime(), t);
    EXPECT_EQ(TerrainAnimation::GetStepTime(), t);
    EXPECT_EQ(LightningManager::GetStepTime(), t);
    EXPECT_EQ(GameBeams::GetStepTime(), t);
    // The static and world objects step between buildings and peasants.
    EXPECT_EQ(StaticObjectManager::GetStepTime(), t);
    EXPECT_EQ(ObjectManager::GetStepTime(), t);
    // The players' step closes the turn.
    EXPECT_EQ(PlayerManager::GetLastUpdateTime(), t);
}

TEST_F(TurnManagerTest, EveryGameTurnResetsTheFloatingPointMode)
{
    StartGame(10);  // 2.86 turns of credit per net turn
    gTurnManager.SyncNetwork(200);
    gTurnManager.SyncNetwork(400);
    uint32_t now = 400;
    for (int turn = 0; turn < 2; ++turn) {
        // Something (a driver, a library) changed the mode between turns.
        PlatFloat_ControlFP(PLAT_RC_CHOP | PLAT_DN_FLUSH, PLAT_MCW_RC | PLAT_MCW_DN);
        now += 100;
        ASSERT_EQ(gTurnManager.IsTurnDue(now), 1) << turn;
        gTurnManager.DoGameTurn(now);
        const uint32_t cw = PlatFloat_ControlFP(0, 0);
        EXPECT_EQ(cw & PLAT_MCW_RC, PLAT_RC_NEAR) << turn;
        EXPECT_EQ(cw & PLAT_MCW_DN, PLAT_DN_SAVE) << turn;
        EXPECT_EQ(cw & PLAT_MCW_EM, PLAT_MCW_EM) << turn;
    }
}

TEST_F(TurnManagerTest, ANewSpeedTakesEffectAfterTheNextTurnIsTicked)
{
    // Before the first turn a speed takes effect at once (a joining machine
    // starts its turn manager before the game's speed reaches it).
    StartGame(4);
    gTurnManager.SetSpeed(6);
    EXPECT_EQ(gTurnManager.GetSpeed(), 6u);
    gTurnManager.SyncNetwork(200);
    gTurnManager.SyncNetwork(400);
    gTurnManager.DoGameTurn(500);
    EXPECT_EQ(gGameClock.GetGameTime(), 94u);

    gTurnManager.SetSpeed(15);
    EXPECT_EQ(gTurnManager.GetSpeed(), 6u);
    gTurnManager.DoGameTurn(600);
    EXPECT_EQ(gGameClock.GetGameTime(), 188u);  // ticked with the old length
    EXPECT_EQ(gTurnManager.GetSpeed(), 10u);
    EXPECT_EQ(gTurnManager.GetTurnLength(), 70u);
    EXPECT_EQ(gTurnManager.GetTurnSeconds(), 70 * 66);
}

TEST_F(TurnManagerTest, TheEndTurnEndsTheGameWithTheGameOverMenu)
{
    StartGame(10);
    gTurnManager.SetEndTurn(gTurnManager.GetGameTurn() + 2);
    uint32_t now = 0;
    int32_t result = 1;
    int32_t turns = 0;
    while (result && turns < 10) {
        now += 200;
        gTurnManager.SyncNetwork(now);
        while (result && gTurnManager.IsTurnDue(now)) {
            result = gTurnManager.DoGameTurn(now);
            ++turns;
            now += 100;
        }
    }
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetAppState(), APP_STATE_GAME_OVER_MENU);
    EXPECT_EQ(gTurnManager.GetCredit(), 0.0f);
}

TEST_F(TurnManagerTest, TheIdleTickRunsAtMostEveryTenMilliseconds)
{
    gTurnManager.Reset();
    m_Feedback.Clear();
    EXPECT_EQ(gTurnManager.IdleTick(9), 0);
    EXPECT_EQ(gTurnManager.IdleTick(10), 1);
    EXPECT_EQ(gTurnManager.IdleTick(19), 0);
    EXPECT_EQ(gTurnManager.IdleTick(20), 1);
    // Each tick: the pointer, the sounds, then the interface and the cursor.
    const std::deque<std::string> ticks = {"UpdatePointer", "UpdateSounds", "UpdateInterface 10", "UpdateCursor 10",
                                           "UpdatePointer", "UpdateSounds", "UpdateInterface 20", "UpdateCursor 20"};
    EXPECT_EQ(m_Feedback.Lines(), ticks);
}

TEST_F(TurnManagerTest, ArmedSyncChecksFillTheRingEveryTurn)
{
    StartGame(10);
    gNetGameManager.SetSyncChecksArmed(true);
    gTurnManager.SyncNetwork(200);
    gTurnManager.SyncNetwork(400);
    gTurnManager.DoGameTurn(500);
    // The stand-in managers have no objects: every checksum is 0.
    EXPECT_EQ(gDesyncChecker.GetLastTurn(), 1u);
    EXPECT_EQ(gDesyncChecker.GetEntry(1), 0xFFFFFFFFu);
    EXPECT_EQ(gDesyncChecker.GetFirstTurn(), 1u);
}

}  // namespace

namespace {

TEST(TurnPacingTest, ALagAtTheTurnDelayGrowsTheIntervalUntilTheClamp)
{
    TurnManager tm;  // turn delay 3
    const uint32_t expected[] = {200, 200, 241, 273, 300, 323, 344, 364, 382, 399, 399};
    uint32_t now = 10000;
    for (uint32_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        tm.AdaptPacing(3, now, 0, true);
        EXPECT_EQ(tm.GetTurnInterval(), expected[i]) << "net turn " << i;
        now += 200;
    }
}

TEST(TurnPacingTest, LagIsClampedToTheDelayAndANegativeLagShortensTheInterval)
{
    TurnManager tm;
    tm.AdaptPacing(-3, 1000, 0, true);
    EXPECT_EQ(tm.GetTurnInterval(), 51u);
    TurnManager clamped;
    clamped.AdaptPacing(40, 1000, 0, true);
    EXPECT_EQ(clamped.GetTurnInterval(), 200u);  // as a lag of 3
    TurnManager behind;
    behind.AdaptPacing(-40, 1000, 0, true);
    EXPECT_EQ(behind.GetTurnInterval(), 51u);
    // A lag of 1 repeated does not grow.
    TurnManager one;
    for (int i = 0; i < 5; ++i)
        one.AdaptPacing(1, 1000, 0, true);
    EXPECT_EQ(one.GetTurnInterval(), 133u);
}

TEST(TurnPacingTest, TheNextNetTurnBaseFollowsTheSmoothedFactor)
{
    TurnManager inGame;
    inGame.AdaptPacing(3, 5000, 70, true);
    EXPECT_EQ(inGame.GetLagFactor(), 0.25f);
    EXPECT_EQ(inGame.GetNetTurnBase(), 5000u + 50u - 199u);
    TurnManager lobby;
    lobby.AdaptPacing(3, 5000, 70, false);
    EXPECT_EQ(lobby.GetNetTurnBase(), 5000u + 50u - 70u);
    TurnManager lateLobby;
    lateLobby.AdaptPacing(0, 5000, 500, false);
    EXPECT_EQ(lateLobby.GetNetTurnBase(), 5000u - 199u);
}

}  // namespace
