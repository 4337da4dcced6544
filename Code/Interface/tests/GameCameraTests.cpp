#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"
#include "World/Terrain.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "support/InterfaceTestData.h"

namespace {

// A camera over a 40 x 30 cell map (80 x 60 world units) whose ground rises
// along x (height = x / 4), with the keyboard on the fake clock.
class GameCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadInterfaceTestData());
        KeyMap::SetDefaultBindings();
        PlatTime_InstallFakeClock(10000);
        PlatClearMessages();
        Z_Input::ResetForTests();
        PlatInputReset();
        ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
        MakeTerrain(40, 30);
        GameCamera::InitFromMap(&m_Terrain);
        GameCamera::Activate();
        GameCamera::SetMouseActivity(0, 0, 0, 0);
        // What the interface's other tests may leave behind: a hidden
        // console or a cinematic stops the scroll keys.
        GameCamera::SetConsoleShown(1);
        GameCamera::SetCinematic(0);
    }
    void TearDown() override
    {
        GameCamera::Reset();
        GameCamera::SetViewportSize(0, 0);
        GameCamera::SetBarViewport(1);
        Z_Input::ResetForTests();
        PlatInputReset();
        PlatClearMessages();
        PlatTime_RemoveFakeClock();
        gDatLoader.Free();
    }
    void MakeTerrain(uint32_t w, uint32_t h)
    {
        ASSERT_TRUE(m_Terrain.Create(w, h));
        for (uint32_t j = 0; j <= h; ++j)
            for (uint32_t i = 0; i <= w; ++i)
                m_Terrain.GetVertex(i, j).m_Height = 2.0f * static_cast<float>(i) / 4.0f;
        m_Terrain.ComputeGeometry();
    }
    static void Key(uint32_t key, bool down) { PlatKeyboardInput(key, down); }
    static void LookAt(float& x, float& y)
    {
        float z = 0.0f;
        GameCamera::GetLookAt(&x, &y, &z);
    }
    // Moves the look-at to a point and runs one frame step.
    static void Place(float x, float y)
    {
        GameCamera::SetLookAt(x, y);
        GameCamera::Update(0);
    }
    Terrain m_Terrain;
};

TEST_F(GameCameraTest, StartsAtTheMapCentreWithTheStartingView)
{
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);
    EXPECT_FLOAT_EQ(GameCamera::GetDistance(), 60.0f);
    EXPECT_FLOAT_EQ(GameCamera::GetViewWidth(), 26.0f);
    EXPECT_FLOAT_EQ(GameCamera::GetPitch(), 40.0f);
    EXPECT_EQ(GameCamera::ConsumeChanged(), 1);
    // The eye stands behind the look-at (towards -y at yaw 0), 40 degrees
    // from the vertical.
    Z_Vector eye, target;
    GameCamera::GetEyePosition(eye, target);
    EXPECT_NEAR(eye.x, target.x, 1e-4f);
    EXPECT_NEAR(eye.y, target.y - 60.0f * std::sin(40.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(eye.z, target.z + 60.0f * std::cos(40.0f * 3.14159265f / 180.0f), 1e-3f);
    Z_Vector forward, up;
    GameCamera::GetAxes(forward, up);
    EXPECT_NEAR(forward.y, 1.0f, 1e-6f);
}

TEST_F(GameCameraTest, DistanceAndViewWidthStayInTheirRanges)
{
    struct Case
    {
        float asked, distance, width;
    };
    const Case cases[] = {{300.0f, 200.0f, 100.0f}, {1.0f, 5.0f, 5.0f}, {-7.0f, 5.0f, 5.0f}, {50.0f, 50.0f, 50.0f},
                          {200.0f, 200.0f, 100.0f}, {5.0f, 5.0f, 5.0f}, {NAN, 60.0f, 26.0f}};
    for (const Case& c : cases) {
        GameCamera::SetDistance(c.asked);
        GameCamera::SetViewWidth(c.asked);
        EXPECT_FLOAT_EQ(GameCamera::GetDistance(), c.distance) << c.asked;
        EXPECT_FLOAT_EQ(GameCamera::GetViewWidth(), c.width) << c.asked;
    }
}

// The wheel tilts the camera: the elevation (90 - pitch) moves 5 degrees a
// notch and never leaves 30..50; the view width follows from 24 to 26.
TEST_F(GameCameraTest, TheWheelKeepsTheElevationInItsRange)
{
    struct Case
    {
        int32_t notches;
        float pitch, width;
    };
    const Case cases[] = {{1, 45.0f, 25.5f},  {1, 50.0f, 25.0f},    {30, 60.0f, 24.0f}, {1, 60.0f, 24.0f},
                          {-2, 50.0f, 25.0f}, {-100, 40.0f, 26.0f}, {-1, 40.0f, 26.0f}};
    for (const Case& c : cases) {
        GameCamera::TiltByWheel(c.notches);
        GameCamera::Update(0);
        EXPECT_FLOAT_EQ(GameCamera::GetPitch(), c.pitch) << c.notches;
        EXPECT_FLOAT_EQ(GameCamera::GetViewWidth(), c.width) << c.notches;
    }
    // Many notches within one frame add up before the frame applies them.
    for (int i = 0; i < 50; ++i) {
        GameCamera::TiltByWheel(i % 3 == 0 ? -1 : 1);
        const float elevation = 90.0f - GameCamera::GetPitch();
        EXPECT_GE(elevation, 30.0f);
        EXPECT_LE(elevation, 50.0f);
    }
}

TEST_F(GameCameraTest, TheConsoleBarTakesTheLowerFifthOfTheScreen)
{
    GameCamera::SetViewportSize(800, 600);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(GameCamera::GetViewportSize(&w, &h));
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 480u);
    GameCamera::SetViewportSize(1024, 768);
    ASSERT_TRUE(GameCamera::GetViewportSize(&w, &h));
    EXPECT_EQ(h, 614u);
    GameCamera::SetBarViewport(0);
    ASSERT_TRUE(GameCamera::GetViewportSize(&w, &h));
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    GameCamera::SetViewportSize(0, 0);
    EXPECT_FALSE(GameCamera::GetViewportSize(&w, &h));
}

// Every way of moving the look-at keeps it on the map.
TEST_F(GameCameraTest, TheLookAtStaysOnTheMap)
{
    struct Case
    {
        float x, y, wantX, wantY;
    };
    const Case cases[] = {{-50.0f, 10.0f, 0.0f, 10.0f},
                          {10.0f, 1e9f, 10.0f, 60.0f},
                          {200.0f, -1.0f, 80.0f, 0.0f},
                          {80.0f, 60.0f, 80.0f, 60.0f},
                          {NAN, 5.0f, 80.0f, 60.0f}};
    for (const Case& c : cases) {
        Place(c.x, c.y);
        float x = 0, y = 0;
        LookAt(x, y);
        EXPECT_FLOAT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
    // Scrolling on past the corner, by keys and by the screen edges.
    Key(DIK_UP, true);
    Key(DIK_RIGHT, true);
    for (int i = 0; i < 10; ++i)
        GameCamera::Update(0);
    Key(DIK_UP, false);
    Key(DIK_RIGHT, false);
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 80.0f);
    EXPECT_FLOAT_EQ(y, 60.0f);
    for (int i = 0; i < 10; ++i) {
        GameCamera::RequestEdgeScroll(0, 1, 1, 0);
        GameCamera::Update(0);
    }
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    // Scripted path points beyond the map end on its edge.
    GameCamera::AddPathPoint(500.0f, -500.0f, 0.0f);
    GameCamera::Update(0);
    GameCamera::Update(1);
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 80.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST_F(GameCameraTest, ScrollKeysMoveAlongTheHeadingAndShiftSlowsThemTenfold)
{
    struct Case
    {
        uint32_t keys[2];
        bool shift;
        float yaw, dx, dy;
    };
    const Case cases[] = {
        {{DIK_UP, 0}, false, 0.0f, 0.0f, 30.0f},       {{DIK_DOWN, 0}, false, 0.0f, 0.0f, -30.0f},
        {{DIK_LEFT, 0}, false, 0.0f, -30.0f, 0.0f},    {{DIK_RIGHT, 0}, false, 0.0f, 30.0f, 0.0f},
        {{DIK_UP, DIK_DOWN}, false, 0.0f, 0.0f, 0.0f}, {{DIK_LEFT, DIK_RIGHT}, false, 0.0f, 0.0f, 0.0f},
        {{DIK_UP, 0}, true, 0.0f, 0.0f, 3.0f},         {{DIK_UP, DIK_RIGHT}, true, 0.0f, 3.0f, 3.0f},
        {{DIK_UP, 0}, false, 90.0f, -30.0f, 0.0f},     {{DIK_RIGHT, 0}, true, 90.0f, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        GameCamera::SetYaw(c.yaw);
        Place(40.0f, 30.0f);
        for (uint32_t k : c.keys)
            if (k != 0)
                Key(k, true);
        if (c.shift)
            Key(DIK_LSHIFT, true);
        GameCamera::Update(0);
        for (uint32_t k : c.keys)
            if (k != 0)
                Key(k, false);
        Key(DIK_LSHIFT, false);
        float x = 0, y = 0;
        LookAt(x, y);
        EXPECT_NEAR(x - 40.0f, c.dx, 1e-4f) << c.keys[0] << " yaw " << c.yaw;
        EXPECT_NEAR(y - 30.0f, c.dy, 1e-4f) << c.keys[0] << " yaw " << c.yaw;
    }
    // Rebound keys scroll instead of the arrows; a busy mouse stops them.
    KeyMap::SetBinding(CAMERA_KEY_FORWARD, DIK_W, 1, 0);
    GameCamera::SetYaw(0.0f);
    Place(40.0f, 30.0f);
    Key(DIK_UP, true);
    GameCamera::Update(0);
    Key(DIK_UP, false);
    Key(DIK_W, true);
    GameCamera::SetMouseActivity(1, 0, 0, 0);
    GameCamera::Update(0);
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(y, 30.0f);
    GameCamera::SetMouseActivity(0, 0, 0, 0);
    GameCamera::Update(0);
    LookAt(x, y);
    EXPECT_FLOAT_EQ(y, 60.0f);
}

TEST_F(GameCameraTest, EdgeFlagsScrollOnceAndTheMiddleButtonDropsThem)
{
    Place(40.0f, 30.0f);
    GameCamera::RequestEdgeScroll(1, 0, 0, 1);
    GameCamera::Update(0);
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 70.0f);
    EXPECT_FLOAT_EQ(y, 60.0f);
    GameCamera::Update(0);
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 70.0f);

    PlatPointerInput(10, 10, 2);
    GameCamera::RequestEdgeScroll(0, 1, 1, 0);
    GameCamera::Update(0);
    PlatPointerInput(10, 10, 0);
    GameCamera::Update(0);
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 70.0f);
    EXPECT_FLOAT_EQ(y, 60.0f);
}

// An edge asks for one frame: asked while scrolling is off (a script's
// scene), it is dropped, not kept for when scrolling comes back.
TEST_F(GameCameraTest, AnEdgeRequestWhileScrollingIsOffIsDropped)
{
    Place(40.0f, 30.0f);
    GameCamera::Enable(0);
    GameCamera::RequestEdgeScroll(1, 0, 0, 0);
    GameCamera::Update(0);
    GameCamera::Enable(1);
    GameCamera::Update(0);
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);
}

TEST_F(GameCameraTest, AMiddleDragMovesTheMapByHalfTheCursorOffset)
{
    Place(40.0f, 30.0f);
    PlatPointerInput(100, 100, 2);
    GameCamera::Update(0);
    PlatPointerInput(120, 80, 2);
    GameCamera::Update(0);
    GameCamera::Update(0);
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 50.0f);
    EXPECT_FLOAT_EQ(y, 40.0f);
    PlatPointerInput(120, 80, 0);
    GameCamera::Update(0);
    PlatPointerInput(0, 0, 2);
    GameCamera::Update(0);
    GameCamera::Update(0);
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 50.0f);
}

TEST_F(GameCameraTest, AScriptedPathRunsOnGameTimeAndThenEnds)
{
    Place(10.0f, 10.0f);
    GameCamera::AddPathPoint(30.0f, 50.0f, 2.0f);
    GameCamera::Update(1000);
    EXPECT_EQ(GameCamera::IsPathRunning(), 1);
    GameCamera::Update(2000);
    float x = 0, y = 0;
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);
    // The keys wait while the path runs.
    Key(DIK_UP, true);
    GameCamera::Update(3000);
    Key(DIK_UP, false);
    LookAt(x, y);
    EXPECT_FLOAT_EQ(x, 30.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);
    GameCamera::Update(3100);
    EXPECT_EQ(GameCamera::IsPathRunning(), 0);
}

// The look-at height follows a smoothed grid: flat ground reads its own
// height, a steady slope reads the slope away from the edges, and points on
// and beyond the far edges of an odd-sized map read the edge.
TEST_F(GameCameraTest, GroundHeightFollowsTheSmoothedGrid)
{
    const float interior = GameCamera::GetGroundHeight(40.0f, 30.0f);
    EXPECT_NEAR(interior, 10.0f, 0.6f);
    EXPECT_LT(GameCamera::GetGroundHeight(30.0f, 30.0f), interior);
    EXPECT_NEAR(GameCamera::GetGroundHeight(44.0f, 30.0f) - interior, 1.0f, 0.1f);

    GameCamera::Reset();
    MakeTerrain(7, 5);
    for (uint32_t j = 0; j <= 5; ++j)
        for (uint32_t i = 0; i <= 7; ++i)
            m_Terrain.GetVertex(i, j).m_Height = 3.0f;
    m_Terrain.ComputeGeometry();
    GameCamera::InitFromMap(&m_Terrain);
    const float points[][2] = {{0, 0}, {14, 10}, {13.95f, 9.95f}, {100, 100}, {-5, 3}, {7, 5}};
    for (const auto& p : points)
        EXPECT_NEAR(GameCamera::GetGroundHeight(p[0], p[1]), 3.0f, 1e-4f) << p[0] << "," << p[1];
    GameCamera::InitFromMap(nullptr);
    EXPECT_FLOAT_EQ(GameCamera::GetGroundHeight(3.0f, 3.0f), 0.0f);
}

TEST_F(GameCameraTest, NothingMovesWhileInactive)
{
    GameCamera::Deactivate();
    Place(5.0f, 5.0f);
    GameCamera::RequestEdgeScroll(1, 0, 0, 0);
    GameCamera::Update(0);
    Z_Vector eye, target;
    GameCamera::GetEyePosition(eye, target);
    EXPECT_FLOAT_EQ(target.x, 40.0f);
    GameCamera::Activate();
    GameCamera::Update(0);
    GameCamera::GetEyePosition(eye, target);
    EXPECT_FLOAT_EQ(target.x, 5.0f);
    EXPECT_FLOAT_EQ(target.y, 35.0f);
}

// The world view drawn above the console bar through a recording device: a
// pixel's pick ray must pass through what the camera draws at that pixel.
class PickRayTest : public GameCameraTest
{
protected:
    void SetUp() override
    {
        GameCameraTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("OT_HEADLESS", "1", 1);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&m_Device);
        m_Window.width = 1024;
        m_Window.height = 768;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &m_Window), 0);
        GameCamera::SetViewportSize(1024, 768);
        Place(30.0f, 30.0f);
        GameCamera::ApplyViewport();
    }
    void TearDown() override
    {
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        GameCameraTest::TearDown();
    }
    // How far the pick ray through a pixel passes from a world point.
    static float Miss(int32_t x, int32_t y, const Z_Vector& p)
    {
        Z_Vector origin, dir;
        InterfaceMouse::MakePickRay(x, y, &origin, &dir);
        const Z_Vector to = p - origin;
        const float along = to.x * dir.x + to.y * dir.y + to.z * dir.z;
        const Z_Vector off = to - dir * along;
        return std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z);
    }
    PlatDeviceRecorder m_Device;
    PlatWindow m_Window;
};

TEST_F(PickRayTest, ThePickRayPassesThroughWhatIsDrawnAtThePixel)
{
    // A body's middle a metre above the ground, at the look-at and away from
    // it (the old full-screen mapping was off most near the top of the view).
    for (const Z_Vector ground :
         {Z_Vector(30.0f, 30.0f, 0.0f), Z_Vector(24.0f, 38.0f, 0.0f), Z_Vector(36.0f, 24.0f, 0.0f)}) {
        const Z_Vector body(ground.x, ground.y, GameCamera::GetGroundHeight(ground.x, ground.y) + 1.0f);
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(body, &x, &y);
        SCOPED_TRACE(testing::Message() << "at " << ground.x << "," << ground.y << " pixel " << x << "," << y);
        ASSERT_GT(y, 0);
        ASSERT_LT(y, 614);
        EXPECT_LT(Miss(x, y, body), 0.15f);
        // A pointer well above the head (60 px, some 1.5 units at this zoom)
        // passes clear of the body.
        EXPECT_GT(Miss(x, y - 60, body), 1.0f);
    }
}

TEST_F(PickRayTest, WithoutTheBarThePickSpansTheWholeScreen)
{
    GameCamera::SetBarViewport(0);
    GameCamera::ApplyViewport();
    const Z_Vector body(30.0f, 40.0f, GameCamera::GetGroundHeight(30.0f, 40.0f) + 1.0f);
    int32_t x = 0, y = 0;
    RasterizerProjectToScreen(body, &x, &y);
    EXPECT_LT(Miss(x, y, body), 0.15f);
}

// The zoomed-out view's strip drawn by the OpenGL device on a hidden window
// (skipped without a display), with the renderer's own back-face culling.
class BandTest : public GameCameraTest
{
protected:
    void SetUp() override
    {
        GameCameraTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("OT_HEADLESS", "1", 1);
        if (!PlatVideoInit())
            GTEST_SKIP() << "no display";
        RasterizerShutdown();
        RastForgetWindow();
        m_Window = PlatWindowCreate("band", kWidth, kHeight, PLAT_WINDOW_HIDDEN);
        ASSERT_NE(m_Window, nullptr);
        uint32_t w = kWidth, h = kHeight;
        Z_DisplaySettings settings;
        settings.modeIndex = RasterizerSizeToDisplayMode(&w, &h);
        ASSERT_EQ(RasterizerInit(1, &settings, m_Window), 0);
        RastGetScreenSize(&w, &h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        m_Pixels.resize(kWidth * kHeight);
    }
    void TearDown() override
    {
        if (m_Window != nullptr) {
            RasterizerShutdown();
            RastForgetWindow();
            PlatWindowDestroy(m_Window);
        }
        GameCamera::SetDrawBand(1);
        GameCameraTest::TearDown();
    }
    // One frame on a white screen with nothing but the strip; false when it
    // could not be read back.
    bool Frame()
    {
        GameCamera::ApplyViewport();
        RastClear(3, Z_Color(1.0f, 1.0f, 1.0f, 1.0f));
        RastBeginScene();
        GameCamera::DrawBand();
        RastEndScene();
        return PlatGetDevice()->ReadPixels(m_Pixels.data(), kWidth, kHeight) >= 0;
    }
    // Black pixels in a row of the frame.
    uint32_t BlackInRow(uint32_t y) const
    {
        uint32_t n = 0;
        for (uint32_t x = 0; x < kWidth; ++x)
            n += (m_Pixels[y * kWidth + x] & 0xFFFFFFu) == 0 ? 1u : 0u;
        return n;
    }
    static constexpr uint32_t kWidth = 640, kHeight = 480;
    PlatWindow* m_Window = nullptr;
    std::vector<uint32_t> m_Pixels;
};

TEST_F(BandTest, TheZoomedOutViewsStripCoversTheBottomFifthWithBackFaceCullingOn)
{
    // The renderer starts culling clockwise triangles, as it does all game.
    EXPECT_EQ(RastGetCullMode(), 2u);
    GameCamera::SetBarViewport(0);
    ASSERT_TRUE(Frame());
    // The bottom fifth of 480 rows, from 384 (its edge row is the
    // rasterizer's to round) to 479, is black from edge to edge; the rows
    // above are the world's.
    for (const uint32_t y : {385u, 400u, 432u, 479u})
        EXPECT_EQ(BlackInRow(y), kWidth) << "row " << y;
    for (const uint32_t y : {0u, 200u, 382u})
        EXPECT_EQ(BlackInRow(y), 0u) << "row " << y;
    // Switched off, or with the view above the console bar, there is none.
    GameCamera::SetDrawBand(0);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(BlackInRow(432), 0u);
    GameCamera::SetDrawBand(1);
    GameCamera::SetBarViewport(1);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(BlackInRow(432), 0u);
}

}  // namespace

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
