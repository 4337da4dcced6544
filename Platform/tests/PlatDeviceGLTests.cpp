// The OpenGL device draws what the Direct3D-shaped calls describe. Needs a
// display (CI runs the tests under Xvfb); skipped without one.
#include "Platform/PlatDevice.h"
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Draw calls receive these vertices as raw memory described only by the format code 0x44, so the
// field order and the 20-byte size must match it: 16 bytes of position and rhw, then a 4-byte
// colour.
struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
};

TEST(VertexFormatsTest, SizesAndTheTextureSetLimit)
{
    // The transformed position with rhw takes 16 bytes and the diffuse colour 4.
    EXPECT_EQ(PlatVertexSize(0x44), 20u);
    // Position 12 bytes, normal 12 and one texture-coordinate pair 8 make 32.
    EXPECT_EQ(PlatVertexSize(0x112), 32u);
    // Position 12 bytes, diffuse colour 4 and eight pairs of 8 make 80, the largest set count
    // accepted.
    EXPECT_EQ(PlatVertexSize(0x842), 80u);
    // A colour without any position is no usable format, and size 0 reports that.
    EXPECT_EQ(PlatVertexSize(0x40), 0u);
    // Nine or more texture-coordinate pairs: more than the eight stages read.
    for (uint32_t sets = 9; sets <= 15; ++sets) {
        // The set count sits in the bits from 8 up, so nine sets give 0x942.
        EXPECT_EQ(PlatVertexSize(0x42 | (sets << 8)), 0u) << sets;
        // Starts as a non-null dummy that is never dereferenced, so the check below proves that a
        // failed create clears the caller's pointer.
        PlatVertexBuffer* vb = reinterpret_cast<PlatVertexBuffer*>(1);
        EXPECT_LT(PlatVertexBufferCreate(0, 0x42 | (sets << 8), 4, 16, &vb), 0) << sets;
        EXPECT_EQ(vb, nullptr);
    }
}

TEST(WindowedRequestTest, OneReaderOfTheVariable)
{
    // Unset, empty and "0" all mean full screen; the other texts tried here, not just "1", ask for
    // a window.
    const struct {
        const char* value;
        int windowed;
    } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"yes", 1}, {"true", 1}};
    for (const auto& c : cases) {
        if (c.value != nullptr)
            setenv("OT_WINDOWED", c.value, 1);
        else
            unsetenv("OT_WINDOWED");
        EXPECT_EQ(PlatWindowedRequested(), c.windowed) << (c.value ? c.value : "(unset)");
    }
    // The environment belongs to the whole process, so the last case's value must not reach later
    // tests.
    unsetenv("OT_WINDOWED");
}

class GLDeviceTest : public ::testing::Test {
protected:
    // The order matters: video comes up first, then the window, then the device that draws into
    // it. A skip or a failed assertion leaves this function early, with the later members still
    // null.
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        if (!PlatVideoInit())
            GTEST_SKIP() << "no display";
        window = PlatWindowCreate("test", 64, 48, PLAT_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        dev = PlatGetGLDevice();
        PlatDeviceCreate c{};
        c.window = window;
        c.width = 64;
        c.height = 48;
        c.bitsPerPixel = 32;
        c.depth = {24, 0};
        ASSERT_EQ(dev->CreateDevice(c), PLAT_OK);
        // Lighting off lets the vertex colours through unchanged, and cull mode 1, Direct3D's
        // "none", keeps triangles of either winding. The expected pixel values rely on both.
        dev->SetRenderState(PLAT_RS_LIGHTING, 0);
        dev->SetRenderState(PLAT_RS_CULLMODE, 1);
        pixels.resize(64 * 48);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped, and then no device was ever fetched.
        if (dev)
            dev->ReleaseDevice();
        PlatWindowDestroy(window);
    }
    // Rows are stored top first, 64 pixels each, so At(10, 5) reads element 330. The mask drops
    // the top byte, which leaves alpha out of every comparison. Call ReadPixels first, since this
    // only looks at the last copy.
    uint32_t At(int x, int y) { return pixels[y * 64 + x] & 0xFFFFFF; }

    PlatWindow* window = nullptr;
    // Obtained from PlatGetGLDevice; the fixture calls ReleaseDevice on it and never deletes it.
    PlatDevice* dev = nullptr;
    std::vector<uint32_t> pixels;
};

TEST_F(GLDeviceTest, PreTransformedQuadCoversExactlyItsPixels)
{
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->BeginScene(), PLAT_OK);
    // Pixels 10..19 x 5..14: a strip from the corner positions 10,5 to 20,15.
    // The device's pixel centres are at integer positions, so the quad from
    // 9.5 to 19.5 covers pixel columns 10 to 19.
    TLVertex v[4] = {{9.5f, 4.5f, 0.5f, 1, 0xFFFF0000}, {19.5f, 4.5f, 0.5f, 1, 0xFFFF0000},
                     {9.5f, 14.5f, 0.5f, 1, 0xFFFF0000}, {19.5f, 14.5f, 0.5f, 1, 0xFFFF0000}};
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLESTRIP, 0x44, v, 4, 0), PLAT_OK);
    dev->EndScene();
    ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
    // Two opposite corners inside the quad, then one pixel beyond each of its four sides: an error
    // of a single pixel in either direction fails a check.
    EXPECT_EQ(At(10, 5), 0xFF0000u);
    EXPECT_EQ(At(19, 14), 0xFF0000u);
    EXPECT_EQ(At(9, 5), 0u);
    EXPECT_EQ(At(20, 5), 0u);
    EXPECT_EQ(At(10, 4), 0u);
    EXPECT_EQ(At(10, 15), 0u);
    EXPECT_EQ(dev->Present(0, 0), PLAT_OK);
}

TEST_F(GLDeviceTest, LinesEndOnTheirLastPixelWhileTheLastPixelStateIsOn)
{
    // The first pass leaves the state untouched and so also tests that a new device has it on;
    // only the second pass sets it, to 0. Swapping the passes would lose the check of the default.
    for (uint32_t lastPixel : {1u, 0u}) {
        SCOPED_TRACE(lastPixel);
        if (lastPixel == 0)
            dev->SetRenderState(PLAT_RS_LASTPIXEL, 0);
        dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(dev->BeginScene(), PLAT_OK);
        // One joined path, right along row 5 and then down column 15. Only its far end at 15,10
        // depends on the state, because the corner is drawn again as the start of the second line.
        TLVertex strip[3] = {{5, 5, 0.5f, 1, 0xFFFFFFFF}, {15, 5, 0.5f, 1, 0xFFFFFFFF}, {15, 10, 0.5f, 1, 0xFFFFFFFF}};
        ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_LINESTRIP, 0x44, strip, 3, 0), PLAT_OK);
        // Two separate lines, so each has an end of its own that the state can drop: 30,20 and
        // 20,40.
        TLVertex list[4] = {{20, 20, 0.5f, 1, 0xFF00FF00}, {30, 20, 0.5f, 1, 0xFF00FF00},
                            {20, 30, 0.5f, 1, 0xFF0000FF}, {20, 40, 0.5f, 1, 0xFF0000FF}};
        ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_LINELIST, 0x44, list, 4, 0), PLAT_OK);
        dev->EndScene();
        ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
        EXPECT_EQ(At(5, 5), 0xFFFFFFu);
        EXPECT_EQ(At(15, 5), 0xFFFFFFu);  // the corner: the second line's first pixel
        EXPECT_EQ(At(15, 7), 0xFFFFFFu);
        EXPECT_EQ(At(15, 10), lastPixel ? 0xFFFFFFu : 0u);
        // Even with the state on, the line must not run one pixel past its end.
        EXPECT_EQ(At(15, 11), 0u);
        EXPECT_EQ(At(20, 20), 0x00FF00u);
        EXPECT_EQ(At(30, 20), lastPixel ? 0x00FF00u : 0u);
        EXPECT_EQ(At(20, 40), lastPixel ? 0x0000FFu : 0u);
        EXPECT_EQ(At(20, 41), 0u);
    }
}

TEST_F(GLDeviceTest, FlatShadingTakesTheFirstVertex)
{
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Shade mode 1 is Direct3D's flat shading.
    dev->SetRenderState(PLAT_RS_SHADEMODE, 1);
    // Each corner has its own colour, so blending or taking another vertex would show. Only the
    // first is green.
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {40, 0, 0.5f, 1, 0xFF0000FF}, {0, 40, 0.5f, 1, 0xFFFF0000}};
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLELIST, 0x44, v, 3, 0), PLAT_OK);
    ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
    EXPECT_EQ(At(5, 5), 0x00FF00u);
    // Well inside the triangle, as 15 + 15 is below 40; smooth shading would give a mixed colour
    // here.
    EXPECT_EQ(At(15, 15), 0x00FF00u);
}

TEST_F(GLDeviceTest, SpecularAlphaIsTheFogFactor)
{
    // Format 0xC4 is 0x44 plus the specular colour, which adds 4 bytes after the diffuse one.
    struct V {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
    };
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->SetRenderState(PLAT_RS_FOGENABLE, 1);
    dev->SetRenderState(PLAT_RS_FOGCOLOR, 0xFF0000FF);
    // Left half: specular alpha 255 (no fog); right half: 0 (all fog).
    V v[8] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000},  {32, 0, 0.5f, 1, 0xFFFFFFFF, 0xFF000000},
              {0, 48, 0.5f, 1, 0xFFFFFFFF, 0xFF000000}, {32, 48, 0.5f, 1, 0xFFFFFFFF, 0xFF000000},
              {32, 0, 0.5f, 1, 0xFFFFFFFF, 0x00000000}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 0x00000000},
              {32, 48, 0.5f, 1, 0xFFFFFFFF, 0x00000000}, {64, 48, 0.5f, 1, 0xFFFFFFFF, 0x00000000}};
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLESTRIP, 0xC4, v, 4, 0), PLAT_OK);
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLESTRIP, 0xC4, v + 4, 4, 0), PLAT_OK);
    ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
    // Factor 255 keeps the white vertex colour and factor 0 replaces it with the blue fog colour.
    // The black clear colour differs from both, so a missing draw cannot pass.
    EXPECT_EQ(At(10, 20), 0xFFFFFFu);
    EXPECT_EQ(At(50, 20), 0x0000FFu);
}

TEST_F(GLDeviceTest, TextureStagesCombineAndDisableEndsTheCascade)
{
    // Format 0x144 is 0x44 plus one texture-coordinate pair, 28 bytes in all.
    struct V {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v;
    };
    // Texture data puts red in the top byte, unlike the vertex colours, which have alpha there.
    const uint32_t red = 0xFF0000FFu;  // 0xRRGGBBAA
    PlatTexture* t = dev->CreateTexture(1, 1, &red);
    ASSERT_NE(t, nullptr);
    V quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                 {0, 48, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {64, 48, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    dev->SetTexture(0, t);
    dev->SetTexture(1, t);
    // Texture times diffuse: red times white stays red, the first result expected below.
    dev->SetTextureStageState(0, PLAT_TSS_COLOROP, PLAT_TOP_MODULATE);
    dev->SetTextureStageState(0, PLAT_TSS_COLORARG1, PLAT_TA_TEXTURE);
    dev->SetTextureStageState(0, PLAT_TSS_COLORARG2, PLAT_TA_DIFFUSE);
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLESTRIP, 0x144, quad, 4, 0), PLAT_OK);
    ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
    EXPECT_EQ(At(30, 20), 0xFF0000u);
    // Stage 0 off: stage 1 is off too, whatever it says.
    dev->SetTextureStageState(0, PLAT_TSS_COLOROP, PLAT_TOP_DISABLE);
    // Stage 1 is set up to output the red texture by itself, so the pixel would turn red if the
    // cascade went on past stage 0. White shows that the diffuse colour came through alone.
    dev->SetTextureStageState(1, PLAT_TSS_COLOROP, PLAT_TOP_SELECTARG1);
    dev->SetTextureStageState(1, PLAT_TSS_COLORARG1, PLAT_TA_TEXTURE);
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLESTRIP, 0x144, quad, 4, 0), PLAT_OK);
    ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
    EXPECT_EQ(At(30, 20), 0xFFFFFFu);
    dev->ReleaseTexture(t);
}

TEST_F(GLDeviceTest, FullscreenDrawsAtTheModeSize)
{
    // Creates the device a second time over the fixture's one. The window was made at 64 by 48, so
    // a right-sized read proves that the drawing area follows the requested mode and not the
    // window.
    PlatDeviceCreate c{};
    c.window = window;
    c.fullscreen = 1;
    c.width = 320;
    c.height = 240;
    c.bitsPerPixel = 32;
    c.depth = {24, 8};
    ASSERT_EQ(dev->CreateDevice(c), PLAT_OK);
    dev->SetRenderState(PLAT_RS_LIGHTING, 0);
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER | PLAT_CLEAR_STENCIL, 0xFF00FF00, 1.0f, 0);
    std::vector<uint32_t> big(320 * 240);
    ASSERT_EQ(dev->ReadPixels(big.data(), 320, 240), PLAT_OK);
    // Element 76799, the last of the buffer: the clear reached the far corner of the larger area.
    EXPECT_EQ(big[239 * 320 + 319] & 0xFFFFFF, 0x00FF00u);
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = (uint16_t)(i * 128);
    EXPECT_EQ(dev->SetGammaRamp(ramp, ramp, ramp), PLAT_OK);
    EXPECT_EQ(dev->Present(0, 0), PLAT_OK);
    EXPECT_LT(dev->ReadPixels(big.data(), 64, 48), 0);  // not the drawing area's size
    // Leaves full screen before TearDown destroys the window.
    PlatWindowSetFullscreen(window, 0);
}

TEST_F(GLDeviceTest, GammaScalesThePresentedFrameOnly)
{
    // Grey 0x80 is 128. Its ramp entry is 128 * 128 = 16384, a quarter of the 16-bit range, which
    // is about 64 in 8 bits.
    dev->Clear(PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = (uint16_t)(i * 128);  // brightness 0.5
    dev->SetGammaRamp(ramp, ramp, ramp);
    ASSERT_EQ(dev->Present(0, 0), PLAT_OK);
    // The drawing area keeps its colours; the window shows them halved.
    ASSERT_EQ(dev->ReadPixels(pixels.data(), 64, 48), PLAT_OK);
    EXPECT_EQ(At(10, 10), 0x808080u);
    uint8_t shown[4] = {};
    // Presenting copies through the window's own buffer; read what it got.
    auto bind = (void(APIENTRY*)(GLenum, GLuint))SDL_GL_GetProcAddress("glBindFramebuffer");
    ASSERT_NE(bind, nullptr);
    // Framebuffer 0 is the window's own; without this the read could come from another framebuffer
    // the device left bound.
    bind(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom, which makes no difference here because the whole frame
    // has one colour.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown);
    // Some systems give an error or an empty pixel for a back buffer that was already presented.
    // That says nothing about gamma, so the test skips instead of failing.
    if (glGetError() != GL_NO_ERROR || (shown[0] == 0 && shown[3] == 0))
        GTEST_SKIP() << "the presented frame cannot be read back here";
    // The tolerance of 2 allows for rounding in the scaling.
    EXPECT_NEAR(shown[0], 64, 2);
    EXPECT_NEAR(shown[1], 64, 2);
}

TEST_F(GLDeviceTest, IndicesPastTheVerticesAreRefused)
{
    TLVertex v[3] = {};
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    uint16_t idx[3] = {0, 1, 3};
    EXPECT_LT(dev->DrawIndexedPrimitive(PLAT_PT_TRIANGLELIST, 0x44, v, 3, idx, 3, 0), 0);
    // 99 is no primitive type; the vertices themselves are acceptable.
    EXPECT_LT(dev->DrawPrimitive(99, 0x44, v, 3, 0), 0);
}

TEST_F(GLDeviceTest, AnUnchangedRenderStateDoesNotReapplyTheFixedStates)
{
    // The fixed states are applied once; the test then changes the depth
    // test behind the device to see whether a later draw applies them again.
    TLVertex v[3] = {{1, 1, 0.5f, 1, 0xFFFFFFFF}, {5, 1, 0.5f, 1, 0xFFFFFFFF}, {1, 5, 0.5f, 1, 0xFFFFFFFF}};
    // The values follow Direct3D's comparison numbers: 4 is less-or-equal and 2 is less.
    ASSERT_EQ(dev->SetRenderState(PLAT_RS_ZFUNC, 4), PLAT_OK);
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLELIST, 0x44, v, 3, 0), PLAT_OK);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    // Goes straight to OpenGL, so the device's own record still says 4. If the next draw applied
    // the states again, GL_LEQUAL would come back.
    glDepthFunc(GL_ALWAYS);

    ASSERT_EQ(dev->SetRenderState(PLAT_RS_ZFUNC, 4), PLAT_OK);
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLELIST, 0x44, v, 3, 0), PLAT_OK);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_ALWAYS);
    uint32_t value = 0;
    // The answer comes from what was set through the device, not from OpenGL, which holds
    // GL_ALWAYS at this point.
    ASSERT_EQ(dev->GetRenderState(PLAT_RS_ZFUNC, &value), PLAT_OK);
    EXPECT_EQ(value, 4u);

    // A changed value is applied at the next draw.
    ASSERT_EQ(dev->SetRenderState(PLAT_RS_ZFUNC, 2), PLAT_OK);
    ASSERT_EQ(dev->DrawPrimitive(PLAT_PT_TRIANGLELIST, 0x44, v, 3, 0), PLAT_OK);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
}

TEST_F(GLDeviceTest, GdiDeviceContextsAreNotAvailable)
{
    // Non-null at the start, so the test can see that the refusal clears it.
    void* dc = (void*)1;
    EXPECT_LT(dev->GetDC(&dc), 0);
    EXPECT_EQ(dc, nullptr);
}

}  // namespace

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    // The checker finds this function by its plain C name, hence the extern "C" and the place
    // outside the namespace.
    return "leak:libdbus-1.so\n";
}

TEST_F(GLDeviceTest, EveryModeIsOfferedWhateverTheDesktopSize)
{
    // Full screen scales the mode to the desktop, so a small desktop still
    // offers the large modes.
    PlatDriverInfo drivers[2];
    // There is room for two drivers, but exactly one is reported.
    ASSERT_EQ(dev->EnumDrivers(drivers, 2), 1u);
    bool small = false, standard = false, large = false;
    for (uint32_t i = 0; i < drivers[0].modeCount; ++i) {
        const PlatDisplayMode& m = drivers[0].modes[i];
        // The colour depth is checked only for 1024 by 768; the small and large modes count at any
        // depth.
        small = small || (m.width == 640 && m.height == 480);
        standard = standard || (m.width == 1024 && m.height == 768 && m.bitsPerPixel == 32);
        large = large || (m.width == 1600 && m.height == 1200);
    }
    EXPECT_TRUE(small);
    EXPECT_TRUE(standard);
    EXPECT_TRUE(large);
}
