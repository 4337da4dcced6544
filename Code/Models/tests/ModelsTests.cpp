// The game side of graphics resources: the resource registry and its tags,
// team colours, the game material manager, the vertex batches on the
// recording device, and the timed vector.
#include "Data/DatLoader.h"
#include "Models/MaterialManager.h"
#include "Models/ResourceRegistry.h"
#include "Models/TeamColors.h"
#include "Models/TimedVector.h"
#include "Models/VertexBatch.h"
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "models/UVAnimation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// The rasterizer on the recording device, a temp folder and game data
// compiled from the given table sources.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window = PlatWindow{};
        window.width = 800;
        window.height = 600;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        char pattern[] = "/tmp/models.XXXXXX";
        dir = mkdtemp(pattern);
        gTextureFolder = dir.c_str();
    }
    void TearDown() override
    {
        gMaterialManager.ReleaseAll();
        gMaterialManager.SetGameData(nullptr);
        ShutdownResourceRegistry();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    void Data(const std::map<std::string, std::string>& sources)
    {
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        ASSERT_TRUE(data.LoadMemory(image.data(), image.size()));
    }
    void WriteTga(const std::string& name, const std::vector<uint32_t>& texels, uint32_t w, uint32_t h)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(TgaEncode(texels.data(), w, h, 32, true, bytes));
        ASSERT_TRUE(TexWriteFile(dir + "/" + name, bytes));
    }

    PlatDeviceRecorder rec;
    PlatWindow window;
    std::string dir;
    DatLoader data;
};

TEST_F(ResourcesTest, RegistryLooksUpSortedNamesIgnoringCase)
{
    Data({{"Data_Textures", "row 1 C1=\"stone.tga\"\nrow 2 C1=\"Grass.tga\"\nrow 3 C1=\"bark.tga\"\n"},
          {"Data_UVAs", "row 0 C1=\"fire.uva\"\nrow 5 C1=\"Smoke.uva\"\n"},
          {"Data_TerrainTextures", "row 0 C1=\"Isle_Medium\\\\sand.tga\"\n"}});
    InitResourceRegistry(data);
    const int32_t grass = FindTextureIndex(Z_String("GRASS.TGA"));
    ASSERT_GE(grass, 0);
    EXPECT_TRUE(data.GetTexturesRows()[grass].c1 == Z_String("grass.tga"));
    // Rows are in ascending order after start-up.
    EXPECT_LT(FindTextureIndex(Z_String("bark.tga")), grass);
    EXPECT_LT(grass, FindTextureIndex(Z_String("stone.tga")));
    // A name with a folder is looked up by its file name.
    EXPECT_EQ(FindTextureIndex(Z_String("Units\\Grass.tga")), grass);
    EXPECT_EQ(FindTextureIndex(Z_String("granite.tga")), -1);
    EXPECT_GE(FindUVAIndex(Z_String("FX\\smoke.uva")), 0);
    SetRegistryTerrainFolder(Z_String("Isle"));
    EXPECT_GE(FindTerrainTextureIndex(Z_String("Sand.tga")), 0);

    // Registering a second handle overwrites the slot; unregistering the
    // first then changes nothing.
    EXPECT_EQ(RegistryRegisterTexture(Z_String("grass"), 11), -1);  // the hook's names keep no extension here
    EXPECT_EQ(RegistryRegisterTexture(Z_String("grass.tga"), 11), grass);
    EXPECT_EQ(RegistryRegisterTexture(Z_String("grass.tga"), 12), grass);
    RegistryUnregisterTexture(11);
    EXPECT_EQ(RegistryFindTexture(Z_String("grass.tga")), 12u);
    RegistryUnregisterTexture(12);
    EXPECT_EQ(RegistryFindTexture(Z_String("grass.tga")), 0u);

    // Tags: each setter returns the previous tag and passes the new one on.
    EXPECT_EQ(SetTextureResourceTag(5), 0u);
    EXPECT_EQ(Z_TextureMgr::GetResourceTag(), 5u);
    EXPECT_EQ(SetTextureResourceTag(0), 5u);
    EXPECT_EQ(SetUVAResourceTag(3), 0u);
    EXPECT_EQ(UVAnimationCache::GetResourceTag(), 3);
    EXPECT_EQ(SetUVAResourceTag(0), 3u);
    EXPECT_EQ(SetScreenResourceTag(4), 0u);
    EXPECT_EQ(SetScreenResourceTag(0), 4u);

    // The clan scan and the reset after a mode change.
    RegistryPlayerSlot slots[10] = {};
    slots[2] = {1, 0, 5};
    ScanPlayerClans(slots, 10);
    EXPECT_EQ(GetClan5Flag(), 0);
    slots[2].inGame = 1;
    ScanPlayerClans(slots, 10);
    EXPECT_EQ(GetClan5Flag(), 1);
    ResetRegistryState();
    EXPECT_EQ(GetClan5Flag(), 0);
}

TEST_F(ResourcesTest, RegistryHooksShareTexturesAndTerrainSetsReleaseOnce)
{
    Data({{"Data_Textures", "row 1 C1=\"wall\"\n"}});
    InitResourceRegistry(data);
    WriteTga("wall.tga", {0xFFFFFFFFu}, 1, 1);
    const uint32_t a = Z_TextureMgr::LoadTexture(Z_String("wall.tga"), 0);
    const uint32_t b = Z_TextureMgr::LoadTexture(Z_String("WALL.tga"), 0);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    // Counted per holder: the first release keeps it for the other.
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(a), 0);
    EXPECT_NE(Z_TextureMgr::GetTexture(a), nullptr);
    EXPECT_EQ(RegistryFindTexture(Z_String("wall")), a);
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(a), 1);
    EXPECT_EQ(RegistryFindTexture(Z_String("wall")), 0u);

    // Terrain textures (tag 5, loaded in terrain mode) go when the set
    // changes, not when it stays.
    SetRegistryTerrainMode(1);
    SetTextureResourceTag(TERRAIN_TEXTURE_TAG);
    const uint32_t t = Z_TextureMgr::LoadTexture(Z_String("wall.tga"), 0);
    SetTextureResourceTag(0);
    SetRegistryTerrainMode(0);
    SetTerrainTextureSet(Z_String("Isle"));
    EXPECT_EQ(Z_TextureMgr::GetTexture(t), nullptr);
    SetRegistryTerrainMode(1);
    SetTextureResourceTag(TERRAIN_TEXTURE_TAG);
    const uint32_t t2 = Z_TextureMgr::LoadTexture(Z_String("wall.tga"), 0);
    SetTextureResourceTag(0);
    SetRegistryTerrainMode(0);
    SetTerrainTextureSet(Z_String("Isle"));
    EXPECT_NE(Z_TextureMgr::GetTexture(t2), nullptr);

    // Texture animations through the registry are counted per holder too.
    Data({{"Data_UVAs", "row 1 C1=\"spark.uva\"\n"}});
    InitResourceRegistry(data);
    UvaDescription d;
    d.version = 1;
    ASSERT_TRUE(TexWriteFile(dir + "/spark.uva", UvaEncode(d)));
    UVAnimationCache cache;
    const Z_String path((dir + "/spark.uva").c_str());
    UVAnimationHandle u1 = UVAnimation::Load(cache, path);
    UVAnimationHandle u2 = UVAnimation::Load(cache, path);
    ASSERT_NE(u1, nullptr);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(RegistryFindUVA(Z_String("spark.uva")), u1);
    cache.Release(u1);
    EXPECT_NE(cache.Get(u1), nullptr);
    cache.Release(u1);
    EXPECT_EQ(cache.Get(u1), nullptr);
    EXPECT_EQ(RegistryFindUVA(Z_String("spark.uva")), nullptr);
}

TEST_F(ResourcesTest, TeamColoursRecolourBlackTexelsOnce)
{
    Data({{"Data_TeamColors", "row 0 C1=1.0 C2=0.5 C3=0.0\nrow 1 C1=1.5 C2=-0.5 C3=0.25\n"
                              "row 2 C1=0.0 C2=0.0 C3=1.0\nrow 3 C1=0.0 C2=1.0 C3=0.0\n"}});
    TeamColors colors;
    EXPECT_EQ(colors.GetColor(0).packed, 0xFF000000u);  // before Init: opaque black
    colors.Init(data);
    EXPECT_EQ(colors.GetColor(-1).packed, 0xFF000000u);
    EXPECT_FLOAT_EQ(colors.GetColor(1).r, 1.0f);  // clamped
    EXPECT_FLOAT_EQ(colors.GetColor(1).g, 0.0f);

    // The recolouring example: (0, 0, 0, 128) with (1.0, 0.5, 0.0).
    uint32_t texels[2] = {0x00000080u, 0x010000FFu};
    TeamColors::Recolour(texels, 2, colors.GetColor(0));
    EXPECT_EQ(texels[0], 0xFF7F0080u);
    EXPECT_EQ(texels[1], 0x010000FFu);

    WriteTga("banner.tga", {0x00000080u, 0x102030FFu, 0x000000FFu, 0x00000000u}, 2, 2);
    const Z_String name((dir + "/banner.tga").c_str());
    const uint32_t blue = colors.LoadTeamTexture(name, 2);
    const uint32_t green = colors.LoadTeamTexture(name, 3);
    ASSERT_NE(blue, 0u);
    ASSERT_NE(green, 0u);
    EXPECT_NE(blue, green);
    EXPECT_EQ(colors.LoadTeamTexture(name, 2), blue);
    EXPECT_EQ(colors.GetCacheCount(), 2u);
    std::vector<uint32_t> texelsOut;
    PlatSurfaceToRGBA(Z_TextureMgr::GetTexture(blue)->surface, texelsOut);
    ASSERT_EQ(texelsOut.size(), 4u);
    EXPECT_EQ(texelsOut[0], 0x0000FF80u);
    EXPECT_EQ(texelsOut[1], 0x102030FFu);
    Z_String textureName;
    RastGetTextureName(Z_TextureMgr::GetTexture(blue), textureName);
    EXPECT_EQ(textureName.GetUtf8(), dir + "/banner.tga_002");
    EXPECT_EQ(colors.LoadTeamTexture(Z_String(""), 2), 0u);
    EXPECT_EQ(colors.LoadTeamTexture(name, -1), 0u);
    // A missing file is remembered as no texture.
    const Z_String missing((dir + "/none.tga").c_str());
    EXPECT_EQ(colors.LoadTeamTexture(missing, 1), 0u);
    EXPECT_EQ(colors.LoadTeamTexture(missing, 1), 0u);
    EXPECT_EQ(colors.GetCacheCount(), 3u);
    // A new game keeps earlier copies alive through a device reset.
    colors.Init(data);
    EXPECT_EQ(colors.GetCacheCount(), 0u);
    Z_RastRect rect{0, 0, 800, 600};
    ASSERT_EQ(RastResetDevice(&rect), 0);
    PlatSurfaceToRGBA(Z_TextureMgr::GetTexture(blue)->surface, texelsOut);
    EXPECT_EQ(texelsOut[0], 0x0000FF80u);
}

TEST_F(ResourcesTest, MaterialManagerLoadsOnceAndReleasesItsSlot)
{
    Data({{"Data_Materials", "row 3 C1=\"Ground\" C2=\"rice.tga\"\nrow 4 C1=\"Ground\" C2=\"rice.tga\"\n"}});
    gMaterialManager.SetGameData(&data);
    Z_Material* a = gMaterialManager.GetMaterialData(3, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gMaterialManager.GetMaterialData(3, 0), a);
    EXPECT_TRUE(gMaterialManager.IsLoaded(3));
    // Rows with the same names share the pool's material.
    EXPECT_EQ(gMaterialManager.GetMaterialData(4, 0), a);
    // The texture does not exist: the material has none.
    EXPECT_EQ(a->stageMask, 0u);
    gMaterialManager.Release(a);
    EXPECT_FALSE(gMaterialManager.IsLoaded(3));
    EXPECT_TRUE(gMaterialManager.IsLoaded(4));
    Z_Material other;
    gMaterialManager.Release(&other);
    gMaterialManager.Release(nullptr);
    EXPECT_TRUE(gMaterialManager.IsLoaded(4));
    EXPECT_EQ(gMaterialManager.GetMaterialData(300, 0), nullptr);
    EXPECT_NE(gMaterialManager.GetMaterialData(3, 0), nullptr);
}

TEST_F(ResourcesTest, VertexBatchesFlushOnMaterialRoomAndRequest)
{
    ASSERT_EQ(VertexBatch::Init(), 1);
    Z_RastHandle m1 = Z_MaterialPool::FindOrLoad(Z_String("decal1"), nullptr, 1);
    Z_RastHandle m2 = Z_MaterialPool::FindOrLoad(Z_String("decal1b"), nullptr, 1);
    Z_RastHandle m3 = Z_MaterialPool::FindOrLoad(Z_String("marker"), nullptr, 1);
    // Equal content under another name is another material; give m2 m1's name.
    static_cast<Z_Material*>(RastHandleToObject(m2))->name = Z_String("decal1.mat");
    VertexBatchA* v = nullptr;
    uint16_t* ix = nullptr;
    uint32_t base = 0;
    rec.ClearCalls();
    ASSERT_EQ(VertexBatch::ReserveA(3, 3, m1, &v, &ix, &base), 1);
    EXPECT_EQ(base, 0u);
    VertexBatch::CommitA(3, 3);
    ASSERT_EQ(VertexBatch::ReserveA(3, 3, m2, &v, &ix, &base), 1);  // equal: gathers
    EXPECT_EQ(base, 3u);
    VertexBatch::CommitA(3, 3);
    EXPECT_EQ(rec.Count("DrawIndexedPrimitive"), 0u);
    ASSERT_EQ(VertexBatch::ReserveA(3, 3, m3, &v, &ix, &base), 1);  // another material: draws
    EXPECT_EQ(rec.Count("DrawIndexedPrimitive 4 0x152 6 6"), 1u);
    EXPECT_EQ(base, 0u);
    VertexBatch::CommitA(1, 3);
    // 2048 vertices with one pending: the pending one is drawn first.
    ASSERT_EQ(VertexBatch::ReserveA(2048, 3, m3, &v, &ix, &base), 1);
    EXPECT_EQ(rec.Count("DrawIndexedPrimitive 4 0x152 1 3"), 1u);
    EXPECT_EQ(base, 0u);
    VertexBatch::CommitA(0, 0);
    // Too large: refused, nothing flushed.
    rec.ClearCalls();
    EXPECT_EQ(VertexBatch::ReserveA(2049, 3, m1, &v, &ix, &base), 0);
    EXPECT_EQ(VertexBatch::ReserveB(3, 0x3001, m1, nullptr, &ix, &base), 0);
    EXPECT_EQ(rec.Count("Draw"), 0u);
    // Each batch keeps its own counters.
    VertexBatchB* vb = nullptr;
    ASSERT_EQ(VertexBatch::ReserveB(4, 6, m1, &vb, &ix, &base), 1);
    VertexBatch::CommitB(4, 6);
    EXPECT_EQ(VertexBatch::GetVertexCount(0), 0u);
    EXPECT_EQ(VertexBatch::GetVertexCount(1), 4u);
    VertexBatch::FlushB();
    EXPECT_EQ(rec.Count("DrawIndexedPrimitive 4 0x2c2 4 6"), 1u);
    // Nothing pending but a material: the flush only makes it current.
    rec.ClearCalls();
    VertexBatch::FlushB();
    EXPECT_EQ(rec.Count("Draw"), 0u);
    EXPECT_EQ(rec.Count("SetMaterial"), 1u);
    VertexBatch::Reset();
    EXPECT_EQ(VertexBatch::GetPendingMaterial(1), nullptr);
    VertexBatch::Shutdown();
}

TEST(TimedVectorTest, SharesOfTheMagnitude)
{
    TimedVector t;
    Z_Vector v;
    float m = -1.0f;
    t.Get(v, m, 12345);
    EXPECT_EQ(m, 0.0f);
    t.Set(Z_Vector(0, 0, 1), 2.0f, 1000, 500);
    struct {
        uint32_t now;
        float magnitude;
    } cases[] = {{1000, 0.0f}, {1250, 1.0f}, {1500, 2.0f}, {9000, 2.0f}, {999, 2.0f}};
    for (auto& c : cases) {
        t.Get(v, m, c.now);
        EXPECT_EQ(m, c.magnitude) << c.now;
        EXPECT_EQ(v.z, 1.0f);
    }
    // A zero vector changes nothing; duration 0 gives 0 with the vector.
    t.Set(Z_Vector(0, 0, 0), 9.0f, 0, 0);
    EXPECT_EQ(t.magnitude, 2.0f);
    EXPECT_EQ(t.duration, 500u);
    t.Set(Z_Vector(1, 0, 0), 3.0f, 0, 0);
    t.Get(v, m, 100000);
    EXPECT_EQ(m, 0.0f);
    EXPECT_EQ(v.x, 1.0f);
    t.Clear();
    t.Get(v, m, 100000);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(m, 0.0f);
}

}  // namespace
