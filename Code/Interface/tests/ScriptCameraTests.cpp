// The scripts' camera and cut-scene operations on the interface, through its
// door: the game camera's scrolling across a cut scene and the input's
// binding mode while the player has no control, with the cinematic camera on
// its fake view.
#include <gtest/gtest.h>

#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "InterfaceDoor.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/CinematicCamera.h"
#include "ScriptHost/tests/CinematicCameraFakes.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

// The script operations drive the one global camera; without a renderer
// the view vectors are still kept.
TEST(ScriptCameraTest, TheGameCamerasScrollingSwitchedOffByTheScriptStaysOffAcrossACutScene)
{
    InterfaceDoor door;
    BattleScriptInterface s;
    s.Init();
    // The player's scrolling, switched off by the script, stays off across
    // a cut scene.
    s.GameCameraDisableScrolling();
    s.CameraEnable();
    EXPECT_TRUE(gCinematicCamera.IsActive());
    s.CameraMoveTo(4.0f, 5.0f, 6.0f, 0.0f);
    EXPECT_EQ(gRastView.eye, Z_Vector(4.0f, 5.0f, 6.0f));
    s.CameraMoveRel(1.0f, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(gRastView.eye, Z_Vector(5.0f, 5.0f, 5.0f));
    s.CameraLockPosition(1.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_TRUE(gCinematicCamera.IsLocked());
    s.CameraUnlock(0.0f);
    EXPECT_FALSE(gCinematicCamera.IsLocked());
    s.CameraDisable();
    EXPECT_FALSE(gCinematicCamera.IsActive());
    EXPECT_FALSE(GameCamera::IsEnabled());
    s.GameCameraEnableScrolling();
    EXPECT_TRUE(GameCamera::IsEnabled());
}

// Cinematic mode takes the player's control, once however often it is
// entered, and a script that waits on it resumes at the first check after
// the bars have stopped; leaving gives the control back.
TEST(ScriptCutSceneTest, TheInputTakesTheCinematicModeOnceAndGivesItBackOnLeaving)
{
    InterfaceDoor door;
    BattleScriptManager::Init();
    BattleScriptScheduler::Init();
    gView = FakeView();
    gCinematicCamera.SetHooks(FakeHooks());
    gCinematicCamera.Activate();
    const int32_t modeBefore = InputBindings::GetMode();
    static bool resumed;
    resumed = false;
    BattleScriptInterface s;
    s.Init();
    s.DisableUserControl();
    BattleScriptScheduler::RunCall(
        [](BattleScriptInterface* script) {
            script->CameraEnterCinematicMode(1.0f, 1);
            resumed = true;
        },
        &s);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(InputBindings::GetMode(), 2);
    const struct
    {
        uint32_t t;
        bool resumed;
    } steps[] = {{400, false}, {999, false}, {1000, false}, {1001, true}};
    for (const auto& step : steps) {
        gView.now = step.t;
        gCinematicCamera.Update();
        BattleScriptScheduler::Update();
        EXPECT_EQ(resumed, step.resumed) << "at " << step.t;
    }
    EXPECT_LT(gCinematicCamera.GetLetterboxValue(), 480);

    s.CameraExitCinematicMode(1.0f, 0);
    EXPECT_EQ(InputBindings::GetMode(), modeBefore) << "the cinematic input mode was pushed twice";
    gCinematicCamera.Deactivate();
    gCinematicCamera.SetHooks(CinematicCamera::DefaultHooks());
    BattleScriptScheduler::Teardown();
    BattleScriptManager::Shutdown();
}

}  // namespace
