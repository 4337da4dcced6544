// The four drills started as the tutorial menu starts them, in the harness:
// each sets its locks at its start, and ending the level in the middle of the
// drill (its Abort) releases every lock it set. The first drill's hut needs no
// water and its hall makes the spearman it ends on. The drills that lock the
// view show the player each building they ask him to send a unit into or to
// select. The third drill's boulders roll only once its narrator asks for
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "FrontEnd/PresentationFeedback.h"
#include "Game/FeedbackRecorder.h"
#include "Interface/Console.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/BSEvent.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessTutorialBot.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/WorldObject.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

namespace {

// A drill started in the harness from the game folder.
class DrillHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-ins come from the Scripts folder of the start-up folder.
        Z_GetCurrentDirectory(m_Before);
        Z_String game;
        Z_HostPathToText(OT_GAME_DIR, game);
        ASSERT_TRUE(Z_SetCurrentDirectory(game));
        Z_RefreshStartupDirectory();
    }
    void TearDown() override
    {
        m_Game.Stop();
        Z_SetCurrentDirectory(m_Before);
        Z_RefreshStartupDirectory();
    }

    void StartDrill(int drill, GameFeedback* feedback = nullptr)
    {
        HeadlessOptions o;
        o.levelPath = std::string(OT_GAME_DIR "/Levels/Drill ") + std::to_string(drill) + ".kdk";
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.scriptName = "Drill " + std::to_string(drill);
        o.tutorial = true;
        // The drills' locks are the interface's.
        o.feedback = feedback != nullptr ? feedback : &m_InterfaceDoor;
        std::string error;
        ASSERT_TRUE(m_Game.Start(o, {}, &error)) << error;
        ASSERT_EQ(BattleScriptManager::GetLoadedCount(), 1u) << BattleScriptManager::GetLastError().GetUtf8();
    }

    PresentationFeedback m_InterfaceDoor;
    HeadlessGame m_Game;
    Z_String m_Before;
};

class TutorialDrillTest : public DrillHarness, public ::testing::WithParamInterface<int>
{
};

TEST_P(TutorialDrillTest, EndingTheLevelMidwayReleasesEveryLockTheDrillSet)
{
    StartDrill(GetParam());
    BattleScriptInterface* script = nullptr;
    BattleScriptManager::GetInterfaceByIndex(0, script);
    ASSERT_NE(script, nullptr);
    // Into the introduction: the narrator speaks, the script waits.
    HeadlessTurnReport report{};
    for (int turn = 0; turn < 40; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_EQ(script->GetScriptGlobal(TUTORIAL_STEP_GLOBAL), 1u);
    EXPECT_EQ(Console::IsDemolishEnabled(), 0);
    EXPECT_EQ(gUnitIdleLock, 1);
    EXPECT_EQ(gUnitReadyLock, 1);

    m_Game.Stop();
    EXPECT_EQ(BattleScriptManager::GetLoadedCount(), 0u);
    EXPECT_EQ(Console::IsDemolishEnabled(), 1);
    EXPECT_EQ(gUnitIdleLock, 0);
    EXPECT_EQ(gUnitReadyLock, 0);
}

TEST_P(TutorialDrillTest, TheHiddenStartWaitsHalfASecondOfGameTimeBeforeTheRestrictions)
{
    StartDrill(GetParam());
    HeadlessTurnReport report{};
    for (int turn = 0; turn < 20 && Console::IsDemolishEnabled() != 0; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    ASSERT_EQ(Console::IsDemolishEnabled(), 0);
    const uint32_t restrictedAt = gGameClock.GetGameTime();
    EXPECT_GE(restrictedAt, 500u);
    EXPECT_LE(restrictedAt, 700u);
}

// Where the drill's camera was sent last (looked at or scrolled to); false
// before any.
bool LastCameraPoint(const FeedbackRecorder& r, float* x, float* y)
{
    for (auto it = r.Lines().rbegin(); it != r.Lines().rend(); ++it)
        if (std::sscanf(it->c_str(), "CameraLookAt %f %f", x, y) == 2 ||
            std::sscanf(it->c_str(), "CameraScrollTo %f %f", x, y) == 2)
            return true;
    return false;
}

// The player's view shows the ground this far from where it looks, east and
// west, north and south (a little less than the window shows).
constexpr float kViewHalfWidth = 10.0f, kViewHalfDepth = 7.0f;

// What a drill that locks the view and the minimap asks the player to do
// with its buildings: the kinds he is to send a unit into, and the kinds he
// is to select.
struct LockedDrill
{
    int drill;
    std::set<uint32_t> entered, selected;
};

void PrintTo(const LockedDrill& d, std::ostream* out)
{
    *out << d.drill;
}

class TutorialLockedDrillTest : public DrillHarness, public ::testing::WithParamInterface<LockedDrill>
{
protected:
    // The bot plays the drill on until it has waited for each of the
    // building kinds by the event of the code (the kind in the word at
    // `word` of the event's parameters), or to its end. Each time the drill
    // waits so, that building stands in the view the drill left the player.
    void ExpectInViewWhenAsked(BSEvent code, size_t word, const std::set<uint32_t>& kinds)
    {
        if (kinds.empty())
            GTEST_SKIP() << "the drill asks for none";
        FeedbackRecorder recorder;
        StartDrill(GetParam().drill, &recorder);
        BattleScriptInterface* script = nullptr;
        BattleScriptManager::GetInterfaceByIndex(0, script);
        ASSERT_NE(script, nullptr);
        HeadlessTutorialBot bot(GetParam().drill);
        std::set<uint32_t> checked;
        HeadlessTurnReport report{};
        std::vector<std::string> lines;
        for (int turn = 0; turn < 8000 && checked.size() < kinds.size() && !bot.IsComplete(); ++turn) {
            ASSERT_TRUE(m_Game.RunTurn(&report));
            bot.AfterTurn(m_Game, &lines);
            for (uint32_t i = 0; i < script->GetEventCount(); ++i) {
                const ScriptEventRecord* r = script->GetEventRecord(i);
                if (r == nullptr || r->m_Code != code || r->m_ParamSize < 4 * (word + 1))
                    continue;
                uint32_t kind = 0;
                std::memcpy(&kind, r->m_pParams + 4 * word, sizeof kind);
                if (!checked.insert(kind).second)
                    continue;
                float x = 0, y = 0;
                ASSERT_TRUE(LastCameraPoint(recorder, &x, &y)) << kind;
                const Building* b = BuildingManager::GetFirstOfKind(0, static_cast<int32_t>(kind));
                ASSERT_NE(b, nullptr) << "no building of kind " << kind << " for the player";
                EXPECT_LE(std::abs(b->m_Position.x - x), kViewHalfWidth)
                    << "building kind " << kind << " at " << b->m_Position.x << " " << b->m_Position.y
                    << "; the view at " << x << " " << y;
                EXPECT_LE(std::abs(b->m_Position.y - y), kViewHalfDepth)
                    << "building kind " << kind << " at " << b->m_Position.x << " " << b->m_Position.y
                    << "; the view at " << x << " " << y;
            }
        }
        EXPECT_EQ(checked, kinds);
        m_Game.Stop();  // before the recorder it reports to goes
    }
};

// The second drill: the target range for the spearman and the peasants' hall
// of the village that joins for its peasant. The fourth: the armoury for the
// warrior.
TEST_P(TutorialLockedDrillTest, TheLockedDrillsShowThePlayerEachBuildingTheyAskHimToSendAUnitInto)
{
    ExpectInViewWhenAsked(BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE, 2, GetParam().entered);
}

// The fourth drill: the training hall, whose techniques the player starts,
// and the target range it shows him on the way.
TEST_P(TutorialLockedDrillTest, TheLockedDrillsShowThePlayerEachBuildingTheyAskHimToSelect)
{
    ExpectInViewWhenAsked(BSE_BUILDING_TYPE_SELECTED, 0, GetParam().selected);
}

// The first drill gives the player 90 rice and no water: its first hut costs
// rice only, so he raises it with what he has; the drill then ends on the
// spearman (kind 8) that the training hall makes of his peasant.
TEST_F(DrillHarness, TheFirstDrillRaisesItsHutWithoutWaterAndEndsOnTheSpearmanOfItsHall)
{
    FeedbackRecorder recorder;
    StartDrill(1, &recorder);
    BattleScriptInterface* script = nullptr;
    BattleScriptManager::GetInterfaceByIndex(0, script);
    ASSERT_NE(script, nullptr);
    const Player* player = PlayerManager::GetPlayer(0);
    ASSERT_NE(player, nullptr);
    HeadlessTutorialBot bot(1);
    HeadlessTurnReport report{};
    std::vector<std::string> lines;
    bool checkedStart = false, hutPlaced = false;
    for (int turn = 0; turn < 8000 && !bot.IsComplete(); ++turn) {
        ASSERT_TRUE(m_Game.RunTurn(&report)) << "turn " << turn << ": " << m_Game.DescribeEnd();
        const uint32_t step = script->GetScriptGlobal(TUTORIAL_STEP_GLOBAL);
        if (!checkedStart && step >= 1) {
            EXPECT_EQ(player->GetRice(), 90u);
            EXPECT_EQ(player->GetWater(), 0u);
            checkedStart = true;
        }
        // The hut's site is down (step 5) with no water fetched yet.
        if (!hutPlaced && step >= 5) {
            EXPECT_EQ(player->GetWater(), 0u) << "turn " << turn;
            EXPECT_LT(player->GetRice(), 90u) << "turn " << turn;
            hutPlaced = true;
        }
        bot.AfterTurn(m_Game, &lines);
    }
    EXPECT_TRUE(checkedStart);
    EXPECT_TRUE(hutPlaced);
    ASSERT_TRUE(bot.IsComplete()) << "the drill stopped at step " << bot.GetStep();
    int spearmen = 0, soldiers = 0;
    for (Unit* u : HeadlessPlayerUnits(0)) {
        spearmen += u->GetKindId() == 8 ? 1 : 0;
        soldiers += u->GetKindId() == 7 ? 1 : 0;
    }
    EXPECT_EQ(spearmen, 1);
    EXPECT_EQ(soldiers, 0);
    m_Game.Stop();  // before the recorder it reports to goes
}

class TheThirdDrillTest : public DrillHarness
{
protected:
    void SetUp() override
    {
        DrillHarness::SetUp();
        if (HasFatalFailure())
            return;
        StartDrill(3, &m_Recorder);
        BattleScriptManager::GetInterfaceByIndex(0, m_Script);
        ASSERT_NE(m_Script, nullptr);
    }
    void TearDown() override
    {
        m_Game.Stop();  // before the recorder it reports to goes
        DrillHarness::TearDown();
    }

    // The bot plays on until the drill has reached the step and waits for
    // the player.
    void PlayTo(uint32_t step)
    {
        HeadlessTurnReport report{};
        for (int turn = 0; turn < 8000; ++turn) {
            ASSERT_TRUE(m_Game.RunTurn(&report));
            if (m_Script->GetScriptGlobal(TUTORIAL_STEP_GLOBAL) >= step &&
                BattleScriptScheduler::GetParkedCount() == 0 && BattleScriptScheduler::GetPendingCount() == 0)
                return;
            m_Bot.AfterTurn(m_Game, &m_Lines);
        }
        FAIL() << "the drill did not reach step " << step;
    }

    // The player's inputs, given at the next turn.
    void Give(const std::string& inputs)
    {
        std::vector<HeadlessRecord> records;
        std::string error;
        ASSERT_TRUE(ParseHeadlessRecords(inputs, &records, &error)) << error;
        m_Game.AddRecords(records);
    }

    // The player's soldier (kind 0) nearest to the point.
    static Unit* NearestSoldier(float x, float y)
    {
        Unit* best = nullptr;
        float bestDistance = 0.0f;
        for (Unit* u : HeadlessPlayerUnits(0)) {
            if (u->GetKindId() != 0 || u->IsDead() || u->m_InBuilding)
                continue;
            const float d = std::hypot(u->m_Position.x - x, u->m_Position.y - y);
            if (best == nullptr || d < bestDistance)
                best = u, bestDistance = d;
        }
        return best;
    }

    FeedbackRecorder m_Recorder;
    BattleScriptInterface* m_Script = nullptr;
    HeadlessTutorialBot m_Bot{3};
    std::vector<std::string> m_Lines;
};

// The drill holds its boulders from its start until the camp's guards are
// beaten: a soldier near one that the player sends at it walks there and
// gets no push, and the boulder stays. Once the narrator asks for them, the
// same right click rolls the boulder and the drill counts it.
TEST_F(TheThirdDrillTest, ItsBouldersRollOnlyOnceItAsksForThem)
{
    constexpr uint32_t kFirstBoulderGlobal = 20, kFirstRolledGlobal = 31;
    // Early in the drill, once it first waits for the player.
    PlayTo(1);
    if (HasFatalFailure())
        return;
    WorldObject* boulder = ScriptFindWorldObject(m_Script->GetScriptGlobal(kFirstBoulderGlobal));
    ASSERT_NE(boulder, nullptr);
    const Z_Vector at = boulder->m_Position;
    // A soldier a few steps from it, sent at it by a right click on it.
    Give("0 create_unit 0 0 " + std::to_string(at.x + 6.0f) + " " + std::to_string(at.y) + "\n");
    HeadlessTurnReport report{};
    ASSERT_TRUE(m_Game.RunTurn(&report));
    Unit* soldier = NearestSoldier(at.x, at.y);
    ASSERT_NE(soldier, nullptr);
    ASSERT_LT(std::hypot(soldier->m_Position.x - at.x, soldier->m_Position.y - at.y), 7.0f);
    const std::string slot = std::to_string(soldier->GetPoolIndex());
    const std::string rightClick = "0 right_click_object " + std::to_string(boulder->GetPoolIndex()) + "\n";
    Give("0 click_unit " + slot + "\n" + rightClick);
    for (int turn = 0; turn < 100; ++turn) {
        ASSERT_TRUE(m_Game.RunTurn(&report));
        for (int32_t i = 0; i < soldier->GetOrderCount(); ++i)
            ASSERT_NE(soldier->GetOrderAt(i)->m_Kind, ORDER_PUSH_BOULDER) << "turn " << turn;
    }
    EXPECT_EQ(boulder->m_AtRest, 1);
    EXPECT_EQ(boulder->m_Position.x, at.x);
    EXPECT_EQ(boulder->m_Position.y, at.y);
    EXPECT_EQ(m_Script->GetScriptGlobal(kFirstRolledGlobal), 0u);
    // He leaves the drill's count of soldiers as he came.
    Give("0 damage " + slot + " 10000 0 -1\n");
    ASSERT_TRUE(m_Game.RunTurn(&report));
    ASSERT_TRUE(soldier->IsDead());

    // "Select a unit and right-click on a boulder."
    PlayTo(21);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(boulder->m_Position.x, at.x);
    soldier = NearestSoldier(at.x, at.y);
    ASSERT_NE(soldier, nullptr);
    Give("0 click_unit " + std::to_string(soldier->GetPoolIndex()) + "\n" + rightClick);
    for (int turn = 0; turn < 1200 && m_Script->GetScriptGlobal(kFirstRolledGlobal) == 0; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_EQ(m_Script->GetScriptGlobal(kFirstRolledGlobal), 1u);
    EXPECT_GE(std::hypot(boulder->m_Position.x - at.x, boulder->m_Position.y - at.y), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryLockedDrill, TutorialLockedDrillTest,
                         ::testing::Values(LockedDrill{2, {1u, 11u}, {}}, LockedDrill{4, {9u}, {2u, 11u}}),
                         [](const ::testing::TestParamInfo<LockedDrill>& info) {
                             return std::to_string(info.param.drill);
                         });

INSTANTIATE_TEST_SUITE_P(EveryDrill, TutorialDrillTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
