// The world pass on the recording device: the renderer operations of one
// frame, in order, against the layers and their states.
#include "Shell/RenderPasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Shell/GameOptions.h"
#include "World/DecalManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

std::vector<std::string> sTrace;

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
} sSaved;

void Note(const std::string& s)
{
    sTrace.push_back(s);
}

void Wrap()
{
    sSaved = {RastClear,         RastBeginScene,   RastEndScene,           RastPresent,
              RastSetAlphaBlend, RastSetAlphaTest, RastSetFogEnable,       RastSetSpecular,
              RastSetFogColor,   RastSetZEnable,   RastSetDefaultMaterial, RastDrawIndexedTriList,
              RastDrawTriList,   RastDrawTriStrip};
    RastClear = [](uint32_t f, const Z_Color& c) {
        Note("clear");
        return sSaved.clear(f, c);
    };
    RastBeginScene = [] {
        Note("begin");
        return sSaved.begin();
    };
    RastEndScene = [] {
        Note("end");
        return sSaved.end();
    };
    RastPresent = [] {
        Note("present");
        return sSaved.present();
    };
    RastSetAlphaBlend = [](uint32_t on, uint32_t s, uint32_t d) {
        Note("blend " + std::to_string(on));
        return sSaved.blend(on, s, d);
    };
    RastSetAlphaTest = [](uint32_t on, float ref) {
        Note("test " + std::to_string(on) + (ref == 0.9f ? " cut" : ref == 0.01f ? " blended" : ""));
        return sSaved.alphaTest(on, ref);
    };
    RastSetFogEnable = [](uint32_t on) {
        Note("fog " + std::to_string(on));
        return sSaved.fog(on);
    };
    RastSetSpecular = [](uint32_t on) {
        Note("specular " + std::to_string(on));
        return sSaved.specular(on);
    };
    RastSetFogColor = [](const Z_Color& c) {
        Note("fog colour");
        return sSaved.fogColor(c);
    };
    RastSetZEnable = [](uint32_t on) {
        Note("z " + std::to_string(on));
        return sSaved.zEnable(on);
    };
    RastSetDefaultMaterial = [] {
        Note("default material");
        sSaved.defaultMaterial();
    };
    RastDrawIndexedTriList = [](const void* v, uint32_t n, uint32_t format, const uint16_t* i, uint32_t m) {
        Note(format == 0x2C2 ? "draw lit" : "draw");
        return sSaved.drawIndexed(v, n, format, i, m);
    };
    RastDrawTriList = [](const void* v, uint32_t n, uint32_t format) {
        Note(format == 0x242 ? "draw water" : "draw list");
        return sSaved.drawList(v, n, format);
    };
    RastDrawTriStrip = [](const void* v, uint32_t n, uint32_t format) {
        Note("draw strip");
        return sSaved.drawStrip(v, n, format);
    };
}

void IgnoreFatal(const char*, const char*)
{}

class RenderPassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RastSetFatalHandler(IgnoreFatal);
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
        sTrace.clear();
        Wrap();
        RenderPasses::RenderWorld(110);
        RastClear = sSaved.clear;
        RastBeginScene = sSaved.begin;
        RastEndScene = sSaved.end;
        RastPresent = sSaved.present;
        RastSetAlphaBlend = sSaved.blend;
        RastSetAlphaTest = sSaved.alphaTest;
        RastSetFogEnable = sSaved.fog;
        RastSetSpecular = sSaved.specular;
        RastSetFogColor = sSaved.fogColor;
        RastSetZEnable = sSaved.zEnable;
        RastSetDefaultMaterial = sSaved.defaultMaterial;
        RastDrawIndexedTriList = sSaved.drawIndexed;
        RastDrawTriList = sSaved.drawList;
        RastDrawTriStrip = sSaved.drawStrip;
        return sTrace;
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
    add({"fog 1", "specular 1", "fog colour", "draw lit", "draw lit", "draw lit", "draw strip"});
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

TEST_F(RenderPassesTest, DetailLevelZeroSkipsDecalsAndShadows)
{
    const std::vector<std::string> trace = Frame(0);
    EXPECT_EQ(trace, Expected(false));
    EXPECT_EQ(DecalManager::GetDrawnCount(), 0u);
}
