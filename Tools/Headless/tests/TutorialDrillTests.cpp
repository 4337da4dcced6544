// The four drills started as the tutorial menu starts them, in the harness:
// each sets its locks at its start, and ending the level in the middle of the
// drill (its Abort) releases every lock it set. The second drill shows the
// player each building it asks him to send a unit into.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FrontEnd/PresentationFeedback.h"
#include "Game/FeedbackRecorder.h"
#include "Interface/Console.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BSEvent.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessTutorialBot.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

namespace {

class TutorialDrillTest : public ::testing::TestWithParam<int>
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

// Each time the second drill waits for a unit of the player to enter a
// building, with the view and the minimap locked, that building stands in
// the view the drill left the player: the target range for the spearman,
// the peasants' hall of the village that joins for its peasant. The bot
// plays the drill on.
TEST_F(TutorialDrillTest, TheSecondDrillShowsThePlayerEachBuildingItAsksHimToSendAUnitInto)
{
    FeedbackRecorder recorder;
    StartDrill(2, &recorder);
    BattleScriptInterface* script = nullptr;
    BattleScriptManager::GetInterfaceByIndex(0, script);
    ASSERT_NE(script, nullptr);
    HeadlessTutorialBot bot(2);
    std::set<uint32_t> checked;
    HeadlessTurnReport report{};
    std::vector<std::string> lines;
    for (int turn = 0; turn < 6000 && checked.size() < 2 && !bot.IsComplete(); ++turn) {
        ASSERT_TRUE(m_Game.RunTurn(&report));
        bot.AfterTurn(m_Game, &lines);
        for (uint32_t i = 0; i < script->GetEventCount(); ++i) {
            const ScriptEventRecord* r = script->GetEventRecord(i);
            if (r == nullptr || r->m_Code != BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE || r->m_ParamSize < 12)
                continue;
            uint32_t kind = 0;
            std::memcpy(&kind, r->m_pParams + 8, sizeof kind);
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
    EXPECT_EQ(checked, (std::set<uint32_t>{1u, 11u}));
    m_Game.Stop();  // before the recorder it reports to goes
}

INSTANTIATE_TEST_SUITE_P(EveryDrill, TutorialDrillTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
