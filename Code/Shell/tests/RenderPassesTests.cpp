// The world pass on the recording device: the renderer operations of one
// frame, in order, against the layers and their states.
#include "Shell/RenderPasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Audio/SfxPlayer.h"
#include "Data/DatLoader.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MiniMap.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "World/tests/support/TestEffects.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"

namespace {

std::vector<std::string> sPassTrace;

// The slots the pass's layers switch, wrapped to note each call.
struct Saved
{
    decltype(RastClear) clear;
    decltype(RastBeginScene) begin;
    decltype(RastEndScene) end;
    decltype(RastPresent) present;
    decltype(RastSetAlphaBlend) blend;
    decltype(RastSetAlphaTest) alphaTest;
    decltype(RastSetFogEnable) fog;
    decltype(RastSetSpecular) specular;
    decltype(RastSetFogColor) fogColor;
    decltype(RastSetZEnable) zEnable;
    decltype(RastSetDefaultMaterial) defaultMaterial;
    decltype(RastDrawIndexedTriList) drawIndexed;
    decltype(RastDrawTriList) drawList;
    decltype(RastDrawTriStrip) drawStrip;
    decltype(RastDrawIndexedTriListVB) drawVB;
    decltype(RastSetBlendMode) blendMode;
} sSavedSlots;

void NotePass(const std::string& s)
{
    sPassTrace.push_back(s);
}

void WrapSlots()
{
    sSavedSlots = {RastClear,        RastBeginScene,         RastEndScene,
                   RastPresent,      RastSetAlphaBlend,      RastSetAlphaTest,
                   RastSetFogEnable, RastSetSpecular,        RastSetFogColor,
                   RastSetZEnable,   RastSetDefaultMaterial, RastDrawIndexedTriList,
                   RastDrawTriList,  RastDrawTriStrip,       RastDrawIndexedTriListVB,
                   RastSetBlendMode};
    RastClear = [](uint32_t f, const Z_Color& c) {
        NotePass("clear");
        return sSavedSlots.clear(f, c);
    };
    RastBeginScene = [] {
        NotePass("begin");
        return sSavedSlots.begin();
    };
    RastEndScene = [] {
        NotePass("end");
        return sSavedSlots.end();
    };
    RastPresent = [] {
        NotePass("present");
        return sSavedSlots.present();
    };
    RastSetAlphaBlend = [](uint32_t on, uint32_t s, uint32_t d) {
        NotePass("blend " + std::to_string(on));
        return sSavedSlots.blend(on, s, d);
    };
    RastSetAlphaTest = [](uint32_t on, float ref) {
        NotePass("test " + std::to_string(on) + (ref == 0.9f ? " cut" : ref == 0.01f ? " blended" : ""));
        return sSavedSlots.alphaTest(on, ref);
    };
    RastSetFogEnable = [](uint32_t on) {
        NotePass("fog " + std::to_string(on));
        return sSavedSlots.fog(on);
    };
    RastSetSpecular = [](uint32_t on) {
        NotePass("specular " + std::to_string(on));
        return sSavedSlots.specular(on);
    };
    RastSetFogColor = [](const Z_Color& c) {
        NotePass("fog colour");
        return sSavedSlots.fogColor(c);
    };
    RastSetZEnable = [](uint32_t on) {
        NotePass("z " + std::to_string(on));
        return sSavedSlots.zEnable(on);
    };
    RastSetDefaultMaterial = [] {
        NotePass("default material");
        sSavedSlots.defaultMaterial();
    };
    RastDrawIndexedTriList = [](const void* v, uint32_t n, uint32_t format, const uint16_t* i, uint32_t m) {
        NotePass(format == 0x2C2 ? "draw lit" : "draw");
        return sSavedSlots.drawIndexed(v, n, format, i, m);
    };
    RastDrawTriList = [](const void* v, uint32_t n, uint32_t format) {
        NotePass(format == 0x242 ? "draw water" : "draw list");
        return sSavedSlots.drawList(v, n, format);
    };
    RastDrawTriStrip = [](const void* v, uint32_t n, uint32_t format) {
        // A quad over the screen (pre-transformed, one colour) is noted with
        // its colour.
        if (format == 0x44 && n == 4) {
            char text[32];
            std::snprintf(text, sizeof text, "quad %08x", static_cast<const Z_RUTVertex44*>(v)->color);
            NotePass(text);
        } else {
            NotePass("draw strip");
        }
        return sSavedSlots.drawStrip(v, n, format);
    };
    RastSetBlendMode = [](uint32_t on, uint32_t* oldSource, uint32_t* oldDestination, uint32_t s, uint32_t d) {
        NotePass("blend mode " + std::to_string(on) + " " + std::to_string(s) + " " + std::to_string(d));
        return sSavedSlots.blendMode(on, oldSource, oldDestination, s, d);
    };
    if (RastDrawIndexedTriListVB != nullptr)
        RastDrawIndexedTriListVB = [](Z_VBHolder* vb, uint32_t first, uint32_t count, const uint16_t* i, uint32_t m) {
            NotePass("draw particles");
            return sSavedSlots.drawVB(vb, first, count, i, m);
        };
}

void IgnorePassFatal(const char*, const char*)
{}

class RenderPassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RastSetFatalHandler(IgnorePassFatal);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window.width = 640;
        window.height = 480;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        // A 16 x 16-cell level with a pond in its middle, and one decal.
        gLevel.m_pTerrain = std::make_unique<Terrain>();
        Terrain& t = *gLevel.m_pTerrain;
        ASSERT_TRUE(t.Create(16, 16));
        t.AddWaterBody(1, 1.0f);
        for (uint32_t j = 6; j <= 10; ++j)
            for (uint32_t i = 6; i <= 10; ++i) {
                t.GetVertex(i, j).m_Flags |= Terrain::kFlagWaterSurface;
                t.GetVertex(i, j).m_WaterBody = 1;
            }
        ASSERT_EQ(DecalManager::Init(), 1);
        Decal* d = DecalManager::SpawnDecal(0, 0);
        d->m_pMaterial =
            static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(u"Scorch"), nullptr, 1)));
        d->SetPosition(16.0f, 8.0f);
        d->SetSize(4.0f, 4.0f);
        for (Z_Plane& p : gRastFrustumPlanes)
            p = Z_Plane(0, 0, 0, 0);
        // No game runs: the world's markers and meters are not drawn, whatever
        // an earlier test's window activation switched on.
        InterfaceMouse::Enable(0);
        gGameClock.Reset();
        Weather::Init(4);
    }
    void TearDown() override
    {
        // No fade or flash is left for the next test's frames.
        Weather::Init(4);
        Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 0);
        DecalManager::Shutdown();
        gLevel.m_pTerrain.reset();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        RastSetFatalHandler(nullptr);
        gGameOptions.SetGlobalLOD(2, 1);
    }

    // `between` runs after the first frame, before the traced one.
    std::vector<std::string> Frame(int32_t lod, const std::function<void()>& between = {}, uint32_t first = 100,
                                   uint32_t second = 110)
    {
        gGameOptions.SetGlobalLOD(lod, 1);
        // A first frame prepares the terrain; the second one is traced.
        RenderPasses::RenderWorld(first);
        if (between)
            between();
        sPassTrace.clear();
        WrapSlots();
        RenderPasses::RenderWorld(second);
        RastClear = sSavedSlots.clear;
        RastBeginScene = sSavedSlots.begin;
        RastEndScene = sSavedSlots.end;
        RastPresent = sSavedSlots.present;
        RastSetAlphaBlend = sSavedSlots.blend;
        RastSetAlphaTest = sSavedSlots.alphaTest;
        RastSetFogEnable = sSavedSlots.fog;
        RastSetSpecular = sSavedSlots.specular;
        RastSetFogColor = sSavedSlots.fogColor;
        RastSetZEnable = sSavedSlots.zEnable;
        RastSetDefaultMaterial = sSavedSlots.defaultMaterial;
        RastDrawIndexedTriList = sSavedSlots.drawIndexed;
        RastDrawTriList = sSavedSlots.drawList;
        RastDrawTriStrip = sSavedSlots.drawStrip;
        RastDrawIndexedTriListVB = sSavedSlots.drawVB;
        RastSetBlendMode = sSavedSlots.blendMode;
        return sPassTrace;
    }

    PlatDeviceRecorder rec;
    PlatWindow window;
};

// The layers with their states: solid (buildings), the terrain under the fog
// of war, blended with the decals (detail 1 and up), solid (static, visual
// and magic objects), the units' and world objects' passes, the water, the
// late statics, then the interface and the present.
const std::vector<std::string> kLayersFrom = {"clear", "begin"};
const std::vector<std::string> kSolid = {"blend 0", "test 1 cut", "fog 1", "specular 1"};
const std::vector<std::string> kBlended = {"test 1 blended", "blend 1"};

// A trace as one line, so that a failure shows all of it.
std::string Joined(const std::vector<std::string>& trace)
{
    std::string line;
    for (const std::string& s : trace)
        line += s + "; ";
    return line;
}

std::string Quad(const Z_Color& c)
{
    char text[32];
    std::snprintf(text, sizeof text, "quad %08x", c.packed);
    return text;
}

// The layers drawn over the world, after the late statics: `over` holds
// what the test put there (the click feedback, the flash, the fade).
std::vector<std::string> Expected(bool details, const std::vector<std::string>& over = {})
{
    std::vector<std::string> e = kLayersFrom;
    auto add = [&e](const std::vector<std::string>& part) { e.insert(e.end(), part.begin(), part.end()); };
    add(kSolid);
    add({"fog 0", "specular 0", "blend 0", "test 0"});
    // The ground: its 64 patches in one batch, then the southern apron.
    add({"fog 1", "specular 1", "fog colour", "draw lit", "draw strip"});
    add(kBlended);
    if (details)
        add({"fog 1", "specular 1", "draw lit", "fog 0", "specular 0"});
    add(kSolid);
    add({"fog 0", "specular 0"});
    add(kBlended);
    add({"fog 1", "specular 1"});
    add({"fog 0", "specular 0", "draw water"});
    add({"fog 1", "specular 1", "fog 0", "specular 0"});
    add(over);
    add(kBlended);
    add({"test 0", "end", "present"});
    return e;
}

}  // namespace

TEST_F(RenderPassesTest, WorldFrameDrawsItsLayersInOrderWithTheirStates)
{
    const std::vector<std::string> trace = Frame(2);
    EXPECT_EQ(trace, Expected(true));
    EXPECT_EQ(DecalManager::GetDrawnCount(), 1u);
}

// Over the whole screen, a zoomed-out view leaves the bottom fifth to its
// black strip: drawn over the world, before the interface.
TEST_F(RenderPassesTest, TheZoomedOutViewsStripIsDrawnOverTheWorldBeforeTheInterface)
{
    GameCamera::SetBarViewport(0);
    const std::vector<std::string> trace = Frame(2);
    GameCamera::SetBarViewport(1);
    EXPECT_EQ(trace, Expected(true, {"draw list"})) << Joined(trace);
    EXPECT_EQ(Frame(2), Expected(true)) << "above the console bar there is none";
}

TEST_F(RenderPassesTest, ReactivationRefreshesTheMinimapOnceTheClockRuns)
{
    gRefreshAfterActivation = 1;
    gGameClock.Pause(100);
    const uint32_t updates = MiniMap::GetUpdateCount();
    RenderPasses::RenderWorld(120);
    EXPECT_EQ(MiniMap::GetUpdateCount(), updates) << "paused: kept for later";
    EXPECT_EQ(gRefreshAfterActivation, 1);
    gGameClock.Resume(140);
    RenderPasses::RenderWorld(160);
    RenderPasses::RenderWorld(180);
    EXPECT_EQ(MiniMap::GetUpdateCount(), updates + 1) << "once";
    EXPECT_EQ(gRefreshAfterActivation, 0);
}

TEST_F(RenderPassesTest, DetailLevelZeroSkipsDecalsAndShadows)
{
    const std::vector<std::string> trace = Frame(0);
    // The decal layer (between the blended state and the solid one) is gone.
    EXPECT_EQ(trace, Expected(false));
}

TEST_F(RenderPassesTest, TheLightningFlashIsAddedOverTheWorldAndTheFadeBlendedOverAll)
{
    // A fade from clear to black over one second, half way at the frame's
    // time (the clock stands at 0); and a close flash, asked for after the
    // first frame, whose first light is the bright one.
    Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 0u - 10000u);
    Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 1.0f), 1000, 0u - 500u);
    const std::vector<std::string> trace = Frame(2, [] { Weather::FlashLightning(1, nullptr); });
    // The flash added (source and destination factor one), the fade blended
    // by its alpha; each puts the blending back as it found it.
    // Both whatever the alpha test was.
    EXPECT_EQ(Joined(trace), Joined(Expected(true, {"default material", "blend mode 1 2 2", "z 0", "test 0",
                                                    Quad(Z_Color(0.4f, 0.4f, 0.4f, 0.5f)), "test 1 blended", "z 1",
                                                    "blend mode 1 5 6", "default material", "blend mode 1 5 6", "z 0",
                                                    "test 0", Quad(Z_Color(0.0f, 0.0f, 0.0f, 0.5f)), "test 1 blended",
                                                    "z 1", "blend mode 1 5 6"})));
    // The flash's next light waits 40 ms: the next frames at the same time
    // show only the fade.
    const std::vector<std::string> later = Frame(2, {}, 120, 130);
    EXPECT_EQ(std::count(later.begin(), later.end(), Quad(Z_Color(0.4f, 0.4f, 0.4f, 0.5f))), 0);
    EXPECT_EQ(std::count(later.begin(), later.end(), Quad(Z_Color(0.0f, 0.0f, 0.0f, 0.5f))), 1);
}

TEST_F(RenderPassesTest, TheClickFeedbackIsDrawnOverEverythingWithTheDepthTestOff)
{
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompile({{"Data_Effects", TestEffectRows({521})}}, image, error)) << error;
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    TestEffects effects;
    ASSERT_TRUE(effects.Start(&error)) << error;
    ASSERT_TRUE(InitParticleRendering());
    // The marker where a move order points, in the middle of the level; the
    // clock runs so that it gives off its particles between the frames.
    Effect* marker = EffectManager::SpawnInterfaceEffect(521, nullptr);
    ASSERT_NE(marker, nullptr);
    marker->SetPositionXYZ(16.0f, 16.0f, 0.0f);
    gGameClock.Start(0, 2000);
    gGameClock.SetTurnLength(2000);
    const std::vector<std::string> trace = Frame(2, {}, 100, 1100);
    EXPECT_EQ(Joined(trace),
              Joined(Expected(true, {"test 1 blended", "blend 1", "z 0", "blend mode 1 5 6", "default material",
                                     "blend mode 1 5 6", "draw particles", "blend mode 1 5 6", "z 1"})));
    // Without a marker the layer is not there.
    EffectManager::RemoveInterfaceEffect(marker);
    EXPECT_EQ(Joined(Frame(2, {}, 1200, 1300)), Joined(Expected(true)));
    ShutdownParticleRendering();
    gDatLoader.Free();
}

TEST_F(RenderPassesTest, TheListenerHearsFromTheGameCamerasEye)
{
    // The view the other tests' frames are drawn from comes back after this
    // one's (the southern apron is seen from it).
    float lookX = 0, lookY = 0, lookZ = 0;
    GameCamera::GetLookAt(&lookX, &lookY, &lookZ);
    const float distance = GameCamera::GetDistance(), pitch = GameCamera::GetPitch(), yaw = GameCamera::GetYaw();
    const Z_RastView view = gRastView;
    GameCamera::InitFromTerrain();
    GameCamera::SetLookAt(12.0f, 20.0f, 0.0f);
    GameCamera::SetOrbit(30.0f, 0.8f, 0.3f);
    Frame(2);
    Z_Vector eye, target;
    GameCamera::GetEyePosition(eye, target);
    float heard[3] = {};
    SfxPlayer::GetListenerPosition(heard);
    EXPECT_FLOAT_EQ(heard[0], eye.x);
    EXPECT_FLOAT_EQ(heard[1], eye.y);
    EXPECT_FLOAT_EQ(heard[2], eye.z);
    GameCamera::SetLookAt(lookX, lookY, lookZ);
    GameCamera::SetDistance(distance);
    GameCamera::SetPitch(pitch);
    GameCamera::SetYaw(yaw);
    GameCamera::Update(0);
    GameCamera::Reset();
    gRastView = view;
}
