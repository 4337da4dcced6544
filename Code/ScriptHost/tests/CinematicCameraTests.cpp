// The cinematic camera against a fake view: a renderer view it reads and
// sets, a clock, a 640 x 480 screen and objects of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CinematicCameraFakes.h"
#include "Game/FeedbackRecorder.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/CinematicCamera.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

class CinematicCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gView = FakeView();
        camera.SetHooks(FakeHooks());
        camera.Activate();
    }
    void At(uint32_t t)
    {
        gView.now = t;
        camera.Update();
    }
    CinematicCamera camera;
};

TEST_F(CinematicCameraTest, BlendsMoveTheTargetAndEyeByTheFractionOfTimeLeft)
{
    // Each update moves by dt / time left of the way still to go: linear in
    // time whatever the frame steps.
    struct Step
    {
        uint32_t t;
        float x;
    };
    const Step lock[] = {{250, 2.5f}, {500, 5.0f}, {600, 6.0f}, {1000, 10.0f}, {1200, 10.0f}};
    camera.LockPosition(10.0f, 0.0f, 0.0f, 1.0f);
    for (const Step& s : lock) {
        At(s.t);
        EXPECT_NEAR(gView.target.x, s.x, 1e-4f) << "lock at " << s.t;
        EXPECT_EQ(gView.eye.x, 0.0f);
    }
    EXPECT_TRUE(camera.IsLocked());

    // A move of the eye carries the target along (nothing holds the view).
    gView = FakeView();
    CinematicCamera moving;
    moving.SetHooks(FakeHooks());
    moving.Activate();
    moving.MoveTo(8.0f, -10.0f, 10.0f, 2.0f);
    const Step move[] = {{500, 2.0f}, {1000, 4.0f}, {1500, 6.0f}, {2100, 8.0f}};
    for (const Step& s : move) {
        gView.now = s.t;
        moving.Update();
        EXPECT_NEAR(gView.eye.x, s.x, 1e-4f) << "move at " << s.t;
        EXPECT_NEAR(gView.target.x, s.x, 1e-4f) << "target follows at " << s.t;
    }

    // Face: the target alone blends; the eye stays.
    gView = FakeView();
    CinematicCamera facing;
    facing.SetHooks(FakeHooks());
    facing.Activate();
    facing.FacePosition(0.0f, 0.0f, 8.0f, 0.5f);
    const Step face[] = {{125, 2.0f}, {250, 4.0f}, {501, 8.0f}};
    for (const Step& s : face) {
        gView.now = s.t;
        facing.Update();
        EXPECT_NEAR(gView.target.z, s.x, 1e-4f) << "face at " << s.t;
        EXPECT_EQ(gView.eye.z, 10.0f);
    }
}

TEST_F(CinematicCameraTest, LetterboxTakesTheShareOfTheWayStillToGo)
{
    // 640 x 480: the picture between the bars is 360 rows high.
    EXPECT_EQ(camera.GetLetterboxValue(), 480);
    camera.EnterLetterbox(1.0f);
    At(500);
    EXPECT_EQ(camera.GetLetterboxValue(), 420);  // half the bars in
    EXPECT_TRUE(camera.IsLetterboxChanging());
    // One second asked with half of the way left: half a second.
    camera.EnterLetterbox(1.0f);
    EXPECT_EQ(camera.GetLetterboxEndTime(), 1000u);
    At(750);
    EXPECT_EQ(camera.GetLetterboxValue(), 390);
    At(1001);
    EXPECT_EQ(camera.GetLetterboxValue(), 360);
    EXPECT_FALSE(camera.IsLetterboxChanging());
    // Bars: the top one (480 - 360) / 2 high, the bottom from 420.
    int32_t top = 0, bottom = 0;
    CinematicCamera::BarsFor(360, 480, top, bottom);
    EXPECT_EQ(top, 60);
    EXPECT_EQ(bottom, 420);
    CinematicCamera::BarsFor(391, 480, top, bottom);
    EXPECT_EQ(top, 44);
    EXPECT_EQ(bottom, 435);
    // All in already: entering again takes no time.
    camera.EnterLetterbox(3.0f);
    EXPECT_EQ(camera.GetLetterboxValue(), 360);
    // Out over 2 s from all in: the whole way.
    camera.ExitLetterbox(2.0f);
    EXPECT_EQ(camera.GetLetterboxEndTime(), 3001u);
    At(2001);
    EXPECT_EQ(camera.GetLetterboxValue(), 420);
}

TEST_F(CinematicCameraTest, UnlockCoastsToRestOrStopsAtOnce)
{
    FakeObject unit;
    unit.unit = 1;
    unit.position = Z_Vector(0.0f, 0.0f, 0.0f);
    camera.Lock(unit.Handle(), 0.0f);  // at least 1 ms
    for (uint32_t t = 100; t <= 500; t += 100) {
        unit.position.x = static_cast<float>(t) * 0.01f;  // 10 units a second
        At(t);
    }
    const float before = gView.target.x;
    camera.Lock(nullptr, 2.0f);
    EXPECT_FALSE(camera.IsLocked());
    // The speed falls linearly to 0 over the 2 s: each 100 ms step moves
    // less than the one before, and nothing moves after.
    float last = gView.target.x, lastStep = 1e9f;
    for (uint32_t t = 600; t <= 2400; t += 100) {
        At(t);
        const float step = gView.target.x - last;
        EXPECT_LE(step, lastStep + 1e-5f);
        EXPECT_GE(step, 0.0f);
        last = gView.target.x;
        lastStep = step;
    }
    EXPECT_GT(last, before);
    At(2600);
    At(2700);
    EXPECT_FLOAT_EQ(gView.target.x, last);

    // Unlock with 0 s stops at once.
    camera.Lock(unit.Handle(), 1.0f);
    EXPECT_TRUE(camera.IsLocked());
    camera.Lock(nullptr, 0.0f);
    EXPECT_FALSE(camera.IsLocked());
}

TEST_F(CinematicCameraTest, AFreedLockObjectEndsTheLockADeadOneDoesNot)
{
    FakeObject unit;
    unit.unit = 1;
    unit.position = Z_Vector(5.0f, 5.0f, 0.0f);
    camera.Lock(unit.Handle(), 1.0f);
    At(100);
    EXPECT_TRUE(camera.IsLocked());  // dead units keep the record: still locked
    unit.freed = 1;
    At(200);
    EXPECT_FALSE(camera.IsLocked());
}

TEST_F(CinematicCameraTest, InstantMovesAndRestoreSetTheViewAtOnce)
{
    const uint32_t sets = gView.sets;
    camera.MoveTo(3.0f, 4.0f, 5.0f, 0.0f);
    EXPECT_EQ(gView.eye, Z_Vector(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(gView.target, Z_Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(gView.sets, sets + 1);
    At(0);
    EXPECT_TRUE(camera.HasViewChanged());  // reported by the next update

    camera.Restore(0.0f);
    EXPECT_EQ(gView.eye, gView.gameEye);
    EXPECT_EQ(gView.target, gView.gameLook);
    EXPECT_EQ(gView.up, Z_Vector(0.0f, 0.0f, 1.0f));

    // Restore over a second blends both towards the game camera's view.
    gView.eye = Z_Vector(0.0f, 0.0f, 10.0f);
    gView.target = Z_Vector(0.0f, 10.0f, 0.0f);
    camera.Restore(1.0f);
    At(500);
    EXPECT_NEAR(gView.eye.x, 25.0f, 1e-4f);
    EXPECT_NEAR(gView.target.z, 0.0f, 1e-4f);
    At(1001);
    EXPECT_EQ(gView.eye, gView.gameEye);

    // Nothing pending: the view is left alone.
    const uint32_t before = gView.sets;
    At(1100);
    EXPECT_EQ(gView.sets, before);
    EXPECT_FALSE(camera.HasViewChanged());
}

TEST_F(CinematicCameraTest, FollowKeepsTheOffsetAndGroundModeHoldsTheHeight)
{
    FakeObject walker;
    walker.position = Z_Vector(10.0f, 0.0f, 7.0f);
    // Offset = present eye (0, -10, 10) minus the object's point.
    camera.FollowGround(walker.Handle(), 0.0f, 3.0f);
    At(10);
    // Ground mode: z of the tracked point = ground (2) + 3; eye = that + offset.
    EXPECT_NEAR(gView.eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(gView.eye.z, 5.0f + 3.0f, 1e-4f);
    walker.position.x = 20.0f;
    At(20);
    EXPECT_NEAR(gView.eye.x, 10.0f, 1e-4f);
    // Unfollow with 0 s ends it: the eye stays put.
    camera.Follow(nullptr, 0.0f);
    walker.position.x = 40.0f;
    At(30);
    EXPECT_NEAR(gView.eye.x, 10.0f, 1e-4f);
}

TEST_F(CinematicCameraTest, AnInactiveCameraLeavesTheViewAlone)
{
    camera.Deactivate();
    camera.LockPosition(10.0f, 0.0f, 0.0f, 1.0f);
    At(500);
    EXPECT_EQ(gView.target, Z_Vector(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(camera.HasViewChanged());
}

}  // namespace

// With no window the door is a recorder: it hears the player's control go,
// the local selection emptied and the game camera stop following, in that
// order, and keeps the input modes as a stack, so that leaving the cut scene
// and an overmap entered during it each take back only their own mode.
TEST(CinematicModeTest, WithNoWindowTheDoorHearsEachStepInOrderAndKeepsTheInputModes)
{
    FeedbackRecorder recorder;
    InstallFeedback(&recorder);
    gView = FakeView();
    gCinematicCamera.SetHooks(FakeHooks());
    BattleScriptInterface s;
    s.Init();
    const int32_t modeBefore = recorder.InputMode();

    s.CameraEnterCinematicMode(0.0f, 0);
    const std::vector<std::string> entered(recorder.Lines().begin(), recorder.Lines().end());
    EXPECT_EQ(entered, (std::vector<std::string>{"UserControl 0", "DeselectAllLocal", "CameraStopFollowing"}));
    EXPECT_EQ(recorder.InputMode(), 2);
    s.OvermapEnter(0);
    EXPECT_EQ(recorder.InputMode(), 1);
    s.OvermapExit();
    EXPECT_EQ(recorder.InputMode(), 2);
    s.CameraExitCinematicMode(0.0f, 0);
    EXPECT_EQ(recorder.InputMode(), modeBefore);
    EXPECT_EQ(recorder.Lines().back(), "CameraStopFollowing");

    gCinematicCamera.SetHooks(CinematicCamera::DefaultHooks());
    InstallFeedback(nullptr);
}

// The script operations drive the one global camera; without a renderer
// the view vectors are still kept. The player's scrolling, switched off by
// the script, is left alone by the cut scene: the door hears only the camera
// yield the view and take it back.
TEST(CinematicCameraScriptTest, ScriptOperationsDriveTheGlobalCameraAndLeaveTheScrollingAlone)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    BattleScriptInterface s;
    s.Init();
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
    EXPECT_EQ(std::vector<std::string>(door.Lines().begin(), door.Lines().end()),
              (std::vector<std::string>{"CameraScrolling 0", "CameraCinematic 1", "CameraCinematic 0"}));
    s.GameCameraEnableScrolling();
    EXPECT_EQ(door.Lines().back(), "CameraScrolling 1");
}

// Cinematic mode takes the player's control, once however often it is
// entered, and a script that waits on it resumes at the first check after
// the bars have stopped; leaving gives the control back.
TEST(CinematicModeTest, TheScriptWaitsForTheBarsAndControlComesBackOnLeaving)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    BattleScriptManager::Init();
    BattleScriptScheduler::Init();
    gView = FakeView();
    gCinematicCamera.SetHooks(FakeHooks());
    gCinematicCamera.Activate();
    const int32_t modeBefore = door.InputMode();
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
    EXPECT_EQ(door.InputMode(), 2);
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
    EXPECT_EQ(door.InputMode(), modeBefore) << "the cinematic input mode was pushed twice";
    gCinematicCamera.Deactivate();
    gCinematicCamera.SetHooks(CinematicCamera::DefaultHooks());
    BattleScriptScheduler::Teardown();
    BattleScriptManager::Shutdown();
}
