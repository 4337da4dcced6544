// The four drills started as the tutorial menu starts them, in the harness:
// each sets its locks at its start, and ending the level in the middle of the
// drill (its Abort) releases every lock it set.
#include <gtest/gtest.h>

#include <string>

#include "FrontEnd/PresentationFeedback.h"
#include "Interface/Console.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessTutorialBot.h"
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

    void StartDrill(int drill)
    {
        HeadlessOptions o;
        o.levelPath = std::string(OT_GAME_DIR "/Levels/Drill ") + std::to_string(drill) + ".kdk";
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.scriptName = "Drill " + std::to_string(drill);
        o.tutorial = true;
        // The drills' locks are the interface's.
        o.feedback = &m_InterfaceDoor;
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

INSTANTIATE_TEST_SUITE_P(EveryDrill, TutorialDrillTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
