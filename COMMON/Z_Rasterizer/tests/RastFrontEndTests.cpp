// The front end (display modes, start-up, adapter flag, billboard), the
// render camera with its frustum, and the light manager's records.
#include "RastFixture.h"

#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_ViewProvider.h"

#include <cmath>
#include <cstdlib>

namespace {

// The lookup wants an exact size: 800 by 601 is one line off a listed mode and yields 0, the value
// for no match. Valid indices run from 1 to 19.
TEST(DisplayModesTest, TableLookupsBothWays)
{
    uint32_t w = 856, h = 480;
    EXPECT_EQ(RasterizerSizeToDisplayMode(&w, &h), 12u);
    w = 1600, h = 900;
    EXPECT_EQ(RasterizerSizeToDisplayMode(&w, &h), 18u);
    w = 1600, h = 1200;
    EXPECT_EQ(RasterizerSizeToDisplayMode(&w, &h), 19u);
    w = 800, h = 601;
    EXPECT_EQ(RasterizerSizeToDisplayMode(&w, &h), 0u);
    // The round trip holds only while no two entries of the table share a size; a duplicate would
    // make the lookup return one index for both.
    for (uint32_t i = 1; i <= 19; ++i) {
        RasterizerDisplayModeToSize(&w, &h, i);
        EXPECT_EQ(RasterizerSizeToDisplayMode(&w, &h), i);
    }
    // An index past the end writes zeros to both outputs, unlike GetSize below, which reports
    // failure by its result and leaves the width as it was.
    RasterizerDisplayModeToSize(&w, &h, 20);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);

    // Default settings give 800 by 600. Start() without arguments uses them, hence the half width
    // of 400 expected in later tests.
    Z_DisplaySettings s;
    ASSERT_EQ(s.GetSize(&w, &h), 1);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    EXPECT_EQ(s.bitDepth, 32u);
    EXPECT_EQ(s.extra, 6u);
    for (uint32_t bad : {0u, 20u}) {
        s.modeIndex = bad;
        // 7 is a marker: it shows that a failed GetSize did not write to the output.
        w = h = 7;
        EXPECT_EQ(s.GetSize(&w, &h), 0);
        EXPECT_EQ(w, 7u);
    }
}

TEST(MaterialNamesTest, ExtensionIsReplacedAfterTheLastFolder)
{
    // Only the last dot after the last backslash counts. "a.b.tga" loses just ".tga", while in
    // "dir.x\\rock" the dot belongs to the folder, so the extension is appended. An empty base
    // name is accepted, as in ".tga".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"rock", "rock.mat"},        {"rock.tga", "rock.mat"},   {"rock.", "rock.mat"},
                 {"a.b.tga", "a.b.mat"},       {"dir.x\\rock", "dir.x\\rock.mat"}, {"dir\\.tga", "dir\\.mat"},
                 {".tga", ".mat"},             {".", ".mat"}};
    for (const Case& c : cases) {
        Z_String s(c.in);
        RastSetExtension(s, ".mat");
        EXPECT_TRUE(s == Z_String(c.out)) << c.in;
    }
}

TEST(BillboardTest, FromAnIdentityView)
{
    RasterizerBuildBillboardMatrix(Z_Matrix());
    // The values are in the storage order of m, four to a line of the matrix. Exact comparison
    // works because the entries are only 0, 1 and -1, and a negative zero equals zero.
    const float expected[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gBillboardMatrix.m[i], expected[i]) << i;
}

class FrontEndTest : public RastFixture {};

TEST_F(FrontEndTest, StartUpTwiceAndFailedStartUp)
{
    ASSERT_EQ(Start(), 0);
    // Starting while already running replaces the device: two creations but one release, since the
    // second device is still alive. Each start also clears once.
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(rec.Count("CreateDevice"), 2u);
    EXPECT_EQ(rec.Count("ReleaseDevice"), 1u);
    EXPECT_EQ(gRastHalfScreenWidth, 400u);
    EXPECT_EQ(rec.Count("Clear 3 0xff000000"), 2u);
    RasterizerShutdown();
    RastForgetWindow();
    // The recorder now refuses to create a device. The error code must come out of Start
    // unchanged, and both ready queries must report 0.
    rec.createResult = PLATERR_GENERIC;
    EXPECT_EQ(Start(), PLATERR_GENERIC);
    EXPECT_EQ(RasterizerIsReady(), 0u);
    EXPECT_EQ(RastIsDeviceReady(), 0u);
}

// A renderer shut down and started again on another window (the first one
// destroyed) draws on the new window at its size, with the new settings.
TEST_F(FrontEndTest, StartUpAfterShutdownTakesTheNewWindow)
{
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(gRastHalfScreenWidth, 400u);
    RasterizerShutdown();
    window = PlatWindow{};  // the first window is gone
    PlatWindow second{};
    second.width = 1024;
    second.height = 768;
    Z_DisplaySettings settings;
    // The mode index is derived from the window size, so the settings and the window agree. The
    // halves checked below follow from it: 1024 / 2 = 512 and 768 / 2 = 384.
    settings.modeIndex = RasterizerSizeToDisplayMode(&second.width, &second.height);
    ASSERT_EQ(RasterizerInit(1, &settings, &second), 0);
    EXPECT_EQ(gRastHalfScreenWidth, 512u);
    EXPECT_EQ(gRastHalfScreenHeight, 384u);
    EXPECT_EQ(rec.Count("CreateDevice"), 2u);
    // The second window is local to this test, so the rasterizer is shut down before that window
    // goes out of scope.
    RasterizerShutdown();
}

TEST_F(FrontEndTest, AdapterFlagSurvivesShutdownAndOtherAdapters)
{
    rec.vendorId = 0x121A;
    rec.deviceId = 0x0005;
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(gVoodooCard, 1u);
    RasterizerShutdown();
    RastForgetWindow();
    // With another vendor the flag is still 1 after the restart: start-up sets it but does not
    // clear it.
    rec.vendorId = 0x10DE;
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(gVoodooCard, 1u);
    // The flag is a global that outlives the fixture, so it is reset by hand to keep later tests
    // in the same process unaffected.
    gVoodooCard = 0;
}

TEST_F(FrontEndTest, ViewportSetsHalfScreenSize)
{
    ASSERT_EQ(Start(), 0);
    // The odd width shows that halving is an integer division: 641 / 2 gives 320.
    Z_RastViewport vp{0, 0, 641, 480, 0.0f, 1.0f};
    RasterizerSetViewport(&vp);
    EXPECT_EQ(gRastHalfScreenWidth, 320u);
    EXPECT_EQ(gRastHalfScreenHeight, 240u);
}

class CameraTest : public RastFixture {
protected:
    // Sets up the camera that the numbers in these tests rely on: a horizontal field of view of 90
    // degrees, aspect 4:3, near 1, far 100, the eye at the origin looking along +y with z up. If
    // Start fails, the assertion leaves SetUp early and the test body does not run.
    void SetUp() override
    {
        RastFixture::SetUp();
        ASSERT_EQ(Start(), 0);
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.5707964f, 4.0f / 3.0f, 1.0f, 100.0f);
        Z_Vector eye(0, 0, 0), target(0, 10, 0), up(0, 0, 1);
        RasterizerSetView(m, &eye, &target, &up);
    }
};

TEST_F(CameraTest, PerspectiveFromAHorizontalFieldOfView)
{
    // Half the width at the near plane is 1 * tan(45 degrees) = 1, and half the height is 1 /
    // (4/3) = 0.75. The vertical angle is therefore 2 * atan(0.75), about 1.287 radians.
    EXPECT_NEAR(gRastNearHalfWidth, 1.0f, 1e-6);
    EXPECT_NEAR(gRastNearHalfHeight, 0.75f, 1e-6);
    EXPECT_NEAR(RasterizerGetVerticalFov(), 2.0f * std::atan(0.75f), 1e-6);
    // The back end got the vertical field of view and the inverse aspect.
    float w = std::cos(std::atan(0.75f)) / std::sin(std::atan(0.75f));
    // The vertical scale is the cotangent of half the vertical angle, 1 / 0.75 = 1.333. Multiplied
    // by the inverse aspect 0.75 it gives a horizontal scale of 1.
    EXPECT_NEAR(rec.transforms[PLAT_TS_PROJECTION][5], w, 1e-5);
    EXPECT_NEAR(rec.transforms[PLAT_TS_PROJECTION][0], w * 0.75f, 1e-5);
}

TEST_F(CameraTest, FrustumTests)
{
    uint32_t status = 0;
    EXPECT_EQ(FrustumTestPoint(Z_Vector(0, 50, 0), 0.0f, &status), 1);
    EXPECT_EQ(status, 0u);
    // This point is behind the eye but still on the inner side of the near plane, so another plane
    // has to reject it.
    EXPECT_EQ(FrustumTestPoint(Z_Vector(0, -0.5f, 0), 0.0f, &status), 0);
    EXPECT_EQ(status, 0x00FFF000u);
    // The near plane lies one near distance behind the eye.
    EXPECT_LT(gRastFrustumPlanes[2].Distance(Z_Vector(0, -0.9f, 0)), 0.0f);
    // Distances are negative on the inner side of a plane and positive outside.
    EXPECT_GT(gRastFrustumPlanes[2].Distance(Z_Vector(0, -1.1f, 0)), 0.0f);
    EXPECT_EQ(FrustumTestPoint(Z_Vector(0, 150, 0), 0.0f, &status), 0);

    uint32_t flag = 7;
    // The flag tells wholly inside (1) from crossing a plane (0); both return 1. At y = 100 with
    // radius 2 the sphere spans 98 to 102 and straddles the far plane, while at 110 it starts at
    // 108 and is rejected.
    EXPECT_EQ(FrustumTestSphere(Z_Vector(0, 50, 0), 1.0f, &flag), 1);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(FrustumTestSphere(Z_Vector(0, 100, 0), 2.0f, &flag), 1);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(FrustumTestSphere(Z_Vector(0, 110, 0), 2.0f, &flag), 0);

    Z_Vector centres[2] = {Z_Vector(0, 50, 0), Z_Vector(500, 50, 0)};
    float radii[2] = {1.0f, 1.0f};
    uint32_t out[2];
    // The result is 0 although the first sphere is in view, so visibility of a single sphere has
    // to be read from its entry in out, where 0 means visible.
    EXPECT_EQ(RastIsSphereVisible(centres, radii, 2, out), 0);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0x00FFF000u);

    Z_Vector eight[8];
    for (auto& p : eight)
        p = Z_Vector(0, -50, 0);
    EXPECT_EQ(FrustumTestEightPoints(eight, &status), 0);
    // One point inside is enough for the whole set to pass, whichever place it has in the array.
    eight[5] = Z_Vector(0, 20, 0);
    EXPECT_EQ(FrustumTestEightPoints(eight, &status), 1);
    EXPECT_EQ(status, 0u);
}

TEST_F(CameraTest, BaseLibraryFrustumReadsTheRenderCamera)
{
    // While the device runs, the base library's frustum is built from the
    // render camera and agrees with the renderer's own planes.
    ASSERT_NE(Z_RendererInstalled(), 0);
    Z_Frustum frustum;
    ASSERT_EQ(frustum.Update(), 1);
    int inside = 0;
    EXPECT_EQ(frustum.TestSphere(Z_Vector(0, 50, 0), 1.0f, inside), 1);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(frustum.TestSphere(Z_Vector(0, -5, 0), 1.0f, inside), 0);
    EXPECT_EQ(frustum.TestSphere(Z_Vector(500, 50, 0), 1.0f, inside), 0);

    // After shut-down nothing is installed and the frustum is not rebuilt.
    RasterizerShutdown();
    EXPECT_EQ(Z_RendererInstalled(), 0);
    EXPECT_EQ(frustum.Update(), 0);
}

TEST_F(CameraTest, ScreenConversions)
{
    int32_t x = 0, y = 0;
    RasterizerProjectToScreen(Z_Vector(0, 10, 0), &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // Screen y grows downwards, so a point above the axis gets a smaller y. By the scales above,
    // this one lands near x = 400 + 400 * 0.1 = 440 and y = 300 - 300 * 0.0667 = 280.
    RasterizerProjectToScreen(Z_Vector(1, 10, 0.5f), &x, &y);
    EXPECT_GT(x, 400);
    EXPECT_LT(y, 300);
    int32_t rect[4] = {0, 0, 800, 600};
    Z_Vector ray;
    // The centre of the rectangle must give the view direction itself, with length 1.
    RasterizerScreenToWorldRay(400, 300, rect, &ray);
    EXPECT_NEAR(ray.x, 0.0f, 1e-6);
    EXPECT_NEAR(ray.y, 1.0f, 1e-6);
    EXPECT_NEAR(ray.z, 0.0f, 1e-6);
}

TEST_F(CameraTest, PointsInTheEyePlaneProjectToDefinedPlaces)
{
    // The camera sits at the origin looking along +y: these points have no
    // depth in front of it.
    int32_t x = 1, y = 1;
    RasterizerProjectToScreen(Z_Vector(0, 0, 0), &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // Beside the eye: far off the screen.
    RasterizerProjectToScreen(Z_Vector(5, 0, 0), &x, &y);
    // The coordinate may lie near the limits of int32_t, so it is widened before the subtraction,
    // which could otherwise overflow. The side it falls on is left open.
    EXPECT_GT(std::abs(int64_t(x) - 400), 100000);
    EXPECT_EQ(y, 300);
    RasterizerProjectToScreen(Z_Vector(0, 0, -5), &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_GT(std::abs(int64_t(y) - 300), 100000);
}

TEST_F(CameraTest, OrbitCameraDefaults)
{
    Z_Camera cam;
    EXPECT_NEAR(cam.distance, 1.0f, 1e-6);
    EXPECT_NEAR(cam.azimuth, -1.5707964f, 1e-6);
    EXPECT_NEAR(cam.polar, 1.5707964f, 1e-6);
    // The angles place the eye on a circle of radius 1: sin(-pi/2) = -1 gives y = -1 and
    // cos(-pi/2) = 0 gives x = 0, so the default camera looks along +y.
    ASSERT_EQ(cam.Update(), 0);
    EXPECT_NEAR(gRastView.eye.y, -1.0f, 1e-6);
    EXPECT_NEAR(gRastView.eye.x, 0.0f, 1e-6);
    EXPECT_EQ(gRastView.up, Z_Vector(0, 0, 1));
    RasterizerShutdown();
    // Dropping the calls recorded so far, shutdown's included, makes the empty list below speak
    // for SetProjection alone. Without a device it still succeeds and stores its values, but sends
    // nothing.
    rec.ClearCalls();
    EXPECT_EQ(cam.SetProjection(1.0f, 1.0f, 2.0f, 50.0f), 0);
    EXPECT_EQ(cam.nearZ, 2.0f);
    EXPECT_TRUE(rec.calls.empty());
}

class LightsTest : public RastFixture {
protected:
    void SetUp() override
    {
        RastFixture::SetUp();
        ASSERT_EQ(Start(), 0);
        rec.ClearCalls();
    }
    // The cast is unchecked and the tests dereference the result at once, so h must be the handle
    // of a living light.
    static Z_Light* L(Z_RastHandle h) { return static_cast<Z_Light*>(RastHandleToObject(h)); }
};

TEST_F(LightsTest, IndicesAreReusedLowestFirst)
{
    Z_RastHandle a = Z_LightMgr::CreateLight(), b = Z_LightMgr::CreateLight(), c = Z_LightMgr::CreateLight();
    EXPECT_EQ(L(a)->index, 0u);
    EXPECT_EQ(L(c)->index, 2u);
    EXPECT_NE(Z_LightMgr::DestroyLight(b), nullptr);
    // Indices 0 and 2 are taken, so the new light fills the gap at 1 instead of moving on to 3.
    Z_RastHandle d = Z_LightMgr::CreateLight();
    EXPECT_EQ(L(d)->index, 1u);
    EXPECT_EQ(Z_LightMgr::DestroyLight(nullptr), nullptr);
    EXPECT_EQ(Z_LightMgr::EnableLight(nullptr, 1), 0u);
}

TEST_F(LightsTest, EnableReturnsThePreviousBit)
{
    Z_RastHandle a = Z_LightMgr::CreateLight();
    EXPECT_EQ(Z_LightMgr::EnableLight(a, 1), 0u);
    // The earlier state is promised only as nonzero, so callers should not compare it with 1.
    EXPECT_NE(Z_LightMgr::EnableLight(a, 1), 0u);
    EXPECT_TRUE(Z_LightMgr::IsEnabled(L(a)->index));
    EXPECT_TRUE(rec.lightEnabled[0]);
}

TEST_F(LightsTest, AmbientPseudoLight)
{
    Z_RastHandle a = Z_LightMgr::CreateLight();
    L(a)->SetAmbient(Z_Color(1.0f, 0.0f, 0.0f, 1.0f), 0.5f);
    Z_LightMgr::EnableLight(a, 1);
    // Intensity scales alpha along with the colour channels: (1, 0, 0, 1) at 0.5 becomes (0.5, 0,
    // 0, 0.5).
    const uint32_t lit = Z_Color(0.5f, 0.0f, 0.0f, 0.5f).packed;
    EXPECT_EQ(rec.renderStates[139], lit);
    Z_LightMgr::EnableLight(a, 0);
    EXPECT_EQ(rec.renderStates[139], lit);  // switching it off sends nothing
    // Reapply with 0 blacks out the device's ambient state but keeps the stored intensity. That is
    // how Reapply with 1 can bring the same colour back, even though the light itself was
    // disabled.
    Z_LightMgr::Reapply(0, 0);
    EXPECT_EQ(rec.renderStates[139], 0u);
    EXPECT_EQ(Z_LightMgr::sAmbientIntensity, 0.5f);
    Z_LightMgr::Reapply(1, 0);
    EXPECT_EQ(rec.renderStates[139], lit);
}

TEST_F(LightsTest, OffAndOnWithRestoreKeepsDisabledLightsOff)
{
    Z_RastHandle a = Z_LightMgr::CreateLight(), b = Z_LightMgr::CreateLight();
    Z_LightMgr::EnableLight(a, 1);
    // The off and on calls both pass 1 as second argument. Light a, enabled before, comes back;
    // light b, never enabled, must not be switched on along with it.
    Z_LightMgr::Reapply(0, 1);
    Z_LightMgr::Reapply(1, 1);
    EXPECT_TRUE(Z_LightMgr::IsEnabled(L(a)->index));
    EXPECT_FALSE(Z_LightMgr::IsEnabled(L(b)->index));
    EXPECT_FALSE(rec.lightEnabled[1]);
}

TEST_F(LightsTest, CountIsCappedAndZeroMakesNone)
{
    // Init can be called again on a running manager, and each call sets a new limit. A request for
    // 1000 is cut to 256; once the limit is used up, CreateLight returns null.
    Z_LightMgr::Init(1000);
    EXPECT_EQ(Z_LightMgr::GetLightCount(), 256u);
    Z_LightMgr::Init(0);
    EXPECT_EQ(Z_LightMgr::CreateLight(), nullptr);
    Z_LightMgr::Init(2);
    EXPECT_NE(Z_LightMgr::CreateLight(), nullptr);
    EXPECT_NE(Z_LightMgr::CreateLight(), nullptr);
    EXPECT_EQ(Z_LightMgr::CreateLight(), nullptr);
}

TEST_F(LightsTest, AHandleWhoseLightIsGoneDoesNothing)
{
    Z_LightMgr::Init(2);
    Z_RastHandle a = Z_LightMgr::CreateLight();
    Z_LightMgr::EnableLight(a, 1);
    EXPECT_NE(Z_LightMgr::DestroyLight(a), nullptr);
    rec.ClearCalls();
    // The second destroy must notice that the light is gone. It returns null, and enabling through
    // the old handle returns 0 without reaching the device.
    EXPECT_EQ(Z_LightMgr::DestroyLight(a), nullptr);
    EXPECT_EQ(Z_LightMgr::EnableLight(a, 1), 0u);
    EXPECT_TRUE(rec.calls.empty());
    // Both records are still free, once each.
    Z_RastHandle b = Z_LightMgr::CreateLight(), c = Z_LightMgr::CreateLight();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // Had the second destroy freed the record again, b and c could share one record. Had a record
    // been lost, c would be null.
    EXPECT_NE(L(b), L(c));
    EXPECT_NE(L(b)->index, L(c)->index);
    EXPECT_EQ(Z_LightMgr::CreateLight(), nullptr);
}

TEST_F(LightsTest, AmbientSettersKeepWhatTheWorldReads)
{
    Z_LightMgr::SetAmbient(0.5f, Z_Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(rec.renderStates[139], Z_Color(0.5f, 0.25f, 0.0f, 0.5f).packed);
    // The intensity is applied to the stored, unscaled colour, not to the product sent before: 1.0
    // * (1, 0.5, 0, 1) restores the full colour.
    Z_LightMgr::SetAmbientIntensity(1.0f);
    EXPECT_EQ(rec.renderStates[139], Z_Color(1.0f, 0.5f, 0.0f, 1.0f).packed);
    EXPECT_EQ(Z_LightMgr::sAmbientIntensity, 1.0f);
    // Shutdown gives white and no intensity again.
    Z_LightMgr::Shutdown();
    EXPECT_EQ(Z_LightMgr::sAmbientColor.packed, 0xFFFFFFFFu);
    EXPECT_EQ(Z_LightMgr::sAmbientIntensity, 0.0f);
}

TEST(LightRecordTest, Defaults)
{
    Z_Light l;
    EXPECT_EQ(l.kind, 1u);
    EXPECT_EQ(l.diffuse.packed, 0xFFFFFFFFu);
    EXPECT_EQ(l.direction, Z_Vector(0, 0, -1));
    EXPECT_EQ(l.attenuation0, 1.0f);
    l.SetDirectional(Z_Color(0.5f, 0.5f, 0.5f, 1.0f), Z_Vector(1, 0, 0));
    EXPECT_EQ(l.kind, 3u);
    // The expected range is the square root of the largest float, about 1.8e19. Neighbouring
    // floats there are at least 1.1e12 apart, so a tolerance of 1e12 amounts to equality.
    EXPECT_NEAR(l.range, std::sqrt(3.4028235e38f), 1e12);
}

}  // namespace
