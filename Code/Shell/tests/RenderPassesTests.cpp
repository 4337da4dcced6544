// The world pass on the recording device: the renderer operations of one
// frame, in order, against the layers and their states.
#include "Shell/RenderPasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Interface/MiniMap.h"
#include "Interface/InterfaceMouse.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "World/DecalManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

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
} sSavedSlots;

void NotePass(const std::string& s)
{
    sPassTrace.push_back(s);
}

void WrapSlots()
{
    sSavedSlots = {RastClear,         RastBeginScene,   RastEndScene,           RastPresent,
                   RastSetAlphaBlend, RastSetAlphaTest, RastSetFogEnable,       RastSetSpecular,
                   RastSetFogColor,   RastSetZEnable,   RastSetDefaultMaterial, RastDrawIndexedTriList,
                   RastDrawTriList,   RastDrawTriStrip};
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
        NotePass("draw strip");
        return sSavedSlots.drawStrip(v, n, format);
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
    }
    void TearDown() override
    {
        DecalManager::Shutdown();
        gLevel.m_pTerrain.reset();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        RastSetFatalHandler(nullptr);
        gGameOptions.SetGlobalLOD(2, 1);
    }

    std::vector<std::string> Frame(int32_t lod)
    {
        gGameOptions.SetGlobalLOD(lod, 1);
        // A first frame prepares the terrain; the second one is traced.
        RenderPasses::RenderWorld(100);
        sPassTrace.clear();
        WrapSlots();
        RenderPasses::RenderWorld(110);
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

std::vector<std::string> Expected(bool details)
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
