// Material files of every version through the writer and the reader, cut
// short at every offset, and the material pool's lookups on disk.
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a freshly started rasterizer and its own temporary folder. Load sends a
// description through MatWrite into the one shared material, so a second Load in a test also shows
// whether values of the first are reset.
class MaterialFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rasterizer on the recording device, with two textures on disk.
        setenv("OT_HEADLESS", "1", 1);
        // Whatever an earlier test left running is shut down before the device under it is
        // exchanged for the recorder.
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window = PlatWindow{};
        window.width = 800;
        window.height = 600;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/matfiles.XXXXXX";
        dir = mkdtemp(pattern);
        // A single texel is enough: the tests only ask whether a texture loads. rock.tga and
        // moss.tga are the only names that do.
        static const uint32_t kTexel = 0xFF8040FFu;
        std::vector<uint8_t> tga;
        ASSERT_TRUE(TgaEncode(&kTexel, 1, 1, 32, false, tga));
        ASSERT_TRUE(TexWriteFile(dir + "/rock.tga", tga));
        ASSERT_TRUE(TexWriteFile(dir + "/moss.tga", tga));
        gTextureFolder = dir.c_str();
    }
    void TearDown() override
    {
        // The rasterizer goes down while the recorder is still installed; the recorder is a member
        // of the fixture and is destroyed after TearDown.
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    Z_Material& Load(const MatDescription& d)
    {
        std::vector<uint8_t> bytes = MatWrite(d);
        // A name that no description stores: if it is still there after the load, the name from
        // the file was not applied.
        material.name = "asked.mat";
        // The outcome goes to the result member, because the return value is the material itself.
        // That reference is to the shared member, so the next Load changes what it shows.
        result = material.LoadFromMemory(bytes.data(), (uint32_t)bytes.size());
        return material;
    }

    PlatDeviceRecorder rec;
    PlatWindow window;
    std::string dir;
    Z_Material material;
    int result = 0;
};

TEST_F(MaterialFilesTest, FreshMaterialDefaults)
{
    Z_Material m;
    EXPECT_EQ(m.stageMask, 0u);
    for (uint32_t n = 0; n < 8; ++n) {
        EXPECT_EQ(m.stages[n].colorWord, 0x36810044u);
        // The stage's own number sits from bit 12 up, so stage 3 starts with 0x3020. The writer's
        // default alpha word is 0x20 for every stage.
        EXPECT_EQ(m.stages[n].alphaWord, (n << 12) | 0x20u);
    }
    EXPECT_EQ(m.diffuseSource, 1u);
    EXPECT_EQ(m.specularSource, 2u);
    EXPECT_EQ(m.emissive.packed, 0xFF000000u);
    EXPECT_EQ(m.textureFactor.packed, 0xFFFFFFFFu);
}

TEST_F(MaterialFilesTest, VersionOneWithoutTextureTakesFiltersForEveryStage)
{
    MatDescription d;
    d.version = 1;
    d.name = "stone.mat";
    d.diffuse = 0xFF102030u;
    d.specular = 0xFFFFFFFFu;
    d.power = 12.0f;
    d.minFilter = 1;
    d.magFilter = 2;
    Z_Material& m = Load(d);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m.name == Z_String("stone.mat"));
    EXPECT_EQ(m.diffuse.packed, 0xFF102030u);
    EXPECT_EQ(m.specular.packed, 0u);  // read, then cleared
    // The file holds 12.0, so power is dropped on reading just like the specular colour.
    EXPECT_EQ(m.power, 0.0f);
    EXPECT_EQ(m.stageMask, 0u);
    // The file has one pair of filters, which must reach all eight stages even though no stage has
    // a texture.
    for (auto& s : m.stages) {
        EXPECT_EQ(MatMinFilter(s.colorWord), 1u);
        EXPECT_EQ(MatMagFilter(s.colorWord), 2u);
        EXPECT_EQ(MatMipFilter(s.colorWord), 1u);
        EXPECT_EQ(MatColorOp(s.colorWord), 4u);
    }
}

TEST_F(MaterialFilesTest, VersionsTwoAndFourAddAddressAndSources)
{
    MatDescription d;
    d.version = 4;
    d.name = "wall.mat";
    d.texture = "rock.tga";
    d.address = 1;
    d.diffuseSource = 0;
    d.ambientSource = 2;
    d.specularSource = 0;
    d.emissiveSource = 1;
    d.wideStrings = true;
    Z_Material& m = Load(d);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m.name == Z_String("wall.mat"));
    // No mask is stored in this version: bit 0 comes from the texture being present.
    EXPECT_EQ(m.stageMask, 1u);
    EXPECT_NE(m.stages[0].texture, 0u);
    EXPECT_EQ(MatColorArg1(m.stages[0].colorWord), 2u);  // textured stage 0
    for (auto& s : m.stages)
        EXPECT_EQ(MatAddress(s.colorWord), 1u);
    EXPECT_EQ(m.ambientSource, 2u);
    EXPECT_EQ(m.emissiveSource, 1u);

    // Only the version changes. The description still says ambientSource 2 and the material still
    // holds 2 from the load before, so reading 1 below shows that the load went back to the
    // default.
    d.version = 2;
    Load(d);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(material.ambientSource, 1u);  // version 2 has no sources
}

TEST_F(MaterialFilesTest, VersionsThreeAndUnknownKeepDefaults)
{
    // MatWrite gives only the four version bytes for these. The load still counts as a success
    // (1), unlike a file that is cut short (0).
    for (uint32_t version : {3u, 7u, 0u}) {
        MatDescription d;
        d.version = version;
        std::vector<uint8_t> bytes = MatWrite(d);
        bytes.resize(40, 0xAB);  // whatever follows is not read
        material.name = "asked.mat";
        EXPECT_EQ(material.LoadFromMemory(bytes.data(), (uint32_t)bytes.size()), 1);
        EXPECT_EQ(material.diffuse.packed, 0xFFFFFFFFu);
        EXPECT_EQ(material.stages[3].colorWord, 0x36810044u);
        EXPECT_TRUE(material.name == Z_String("asked.mat"));
    }
}

TEST_F(MaterialFilesTest, StageBlockVersionsFiveAndSix)
{
    MatDescription d;
    d.version = 6;
    d.name = "unit.mat";
    d.textureFactor = 0x80FF0000u;
    d.specular = 0xFF202020u;
    d.power = 7.5f;
    d.stages[0] = {0x36800884u, 0x2u, "rock.tga"};
    // SetUp writes no missing.tga, so this load must fail for one stage without failing the
    // material. The alpha word is 0x3022, with the stage number 3 from bit 12 up.
    d.stages[3] = {0x16810885u, (3u << 12) | 0x22u, "missing.tga"};
    // The mask is set by hand, as MatWrite does not derive it from the textures; without bit 8 the
    // name missing.tga would not be written at all.
    d.stageMask = 1u | 8u;
    Z_Material& m = Load(d);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m.textureFactor.packed, 0x80FF0000u);
    EXPECT_EQ(m.specular.packed, 0xFF202020u);  // kept in the stage block
    EXPECT_EQ(m.power, 7.5f);
    // The texture of stage 3 cannot be loaded: its bit goes, its words stay.
    EXPECT_EQ(m.stageMask, 1u);
    EXPECT_EQ(m.stages[3].colorWord, 0x16810885u);
    EXPECT_NE(m.stages[0].texture, 0u);

    // Version 5 has no texture factor. The material holds 0x80FF0000 from the load before, so the
    // default below has to be put back by this load.
    d.version = 5;
    Load(d);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(material.textureFactor.packed, 0xFFFFFFFFu);
    EXPECT_EQ(material.specular.packed, 0xFF202020u);
}

TEST_F(MaterialFilesTest, CutShortAtEveryOffsetLeavesTheDefaults)
{
    MatDescription v1;
    v1.version = 1;
    v1.name = "a.mat";
    v1.texture = "rock.tga";
    MatDescription v4 = v1;
    v4.version = 4;
    // Wide strings put cuts in the middle of a character too. The words after the texture name
    // give cuts at which the texture has already been read, which version 1 cannot, as the name is
    // its last record.
    v4.wideStrings = true;
    MatDescription v6;
    v6.name = "b.mat";
    // Bits 0 and 7: after the name for stage 0 come the words of the other stages, so many cuts
    // fall between the two textures.
    v6.stageMask = 0x81;
    v6.stages[0].texture = "rock.tga";
    v6.stages[7].texture = "moss.tga";
    for (const MatDescription* d : {&v1, &v4, &v6}) {
        std::vector<uint8_t> bytes = MatWrite(*d);
        // Runs from one byte to one short of the whole. For version 1 that is 1 to 60 of 61 bytes,
        // and the first three cuts end inside the version word.
        for (uint32_t cut = 1; cut < bytes.size(); ++cut) {
            material.name = "asked.mat";
            EXPECT_EQ(material.LoadFromMemory(bytes.data(), cut), 0) << "version " << d->version << " cut " << cut;
            EXPECT_EQ(material.stageMask, 0u);
            EXPECT_EQ(material.stages[0].texture, 0u);
            EXPECT_EQ(material.diffuse.packed, 0xFFFFFFFFu);
            EXPECT_TRUE(material.name == Z_String("asked.mat"));
        }
        // Textures taken before the cut were given back.
        uint32_t h = Z_TextureMgr::LoadTexture(Z_String("rock.tga"), 0);
        // The load above is the only texture expected, so a count over 1 would mean that a cut
        // load left another one behind.
        ASSERT_NE(h, 0u);
        EXPECT_EQ(RastGetTextureHandle(Z_TextureMgr::GetTexture(h)), h);
        EXPECT_EQ(Z_TextureMgr::GetCount(), 1u);
        Z_TextureMgr::ReleaseTexture(h);
    }
    // An oversized string length is refused without reading past the end.
    std::vector<uint8_t> bad = {5, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    // The ten bytes are version 5, narrow flag 1, length 0x7FFFFFFF and one character. The length
    // has to be compared with what is left, here a single byte.
    EXPECT_EQ(material.LoadFromMemory(bad.data(), (uint32_t)bad.size()), 0);
}

TEST_F(MaterialFilesTest, StageTextureSettersAndEquality)
{
    uint32_t rock = Z_TextureMgr::LoadTexture(Z_String("rock.tga"), 0);
    Z_Material a, b;
    // Stages run from 0 to 7, so 8 is refused and the mask stays as it was. A zero handle on a
    // good stage is accepted but sets no bit, and a real one on stage 2 sets 1 << 2 = 4.
    EXPECT_EQ(a.SetStageTexture(8, rock), 0);
    EXPECT_EQ(a.stageMask, 0u);
    EXPECT_EQ(a.SetStageTexture(1, 0), 1);
    EXPECT_EQ(a.stageMask, 0u);
    EXPECT_EQ(a.SetStageTexture(2, rock), 1);
    EXPECT_EQ(a.stageMask, 4u);
    EXPECT_EQ(a.stages[2].colorWord, gVoodooCard ? 0x16810884u : 0x16810885u);
    EXPECT_EQ(a.stages[2].alphaWord, (2u << 12) | 0x22u);

    // Colours that pack alike are equal.
    Z_Material c, e;
    // On a scale of 0 to 255 the two values are 127.5 and 127.5255, too close to differ once
    // packed. Pack is needed after r is set directly, as the packed form is what counts here.
    c.diffuse.r = 0.5000f;
    c.diffuse.Pack();
    e.diffuse.r = 0.5001f;
    e.diffuse.Pack();
    EXPECT_EQ(c.IsEqual(e), 1);
    // The mask alone is enough to make two materials differ, with no texture involved.
    e.stageMask = 1;
    EXPECT_EQ(c.IsEqual(e), 0);

    b.SetTwoTextures(rock, rock);
    // The same two textures take stages 0 and 1 (mask 3), or stages 0 to 2 (mask 7) when
    // gVoodooCard is set.
    EXPECT_EQ(b.stageMask, gVoodooCard ? 7u : 3u);
    EXPECT_EQ(MatAlphaOp(b.stages[0].colorWord), gVoodooCard ? 1u : 3u);
    Z_TextureMgr::ReleaseTexture(rock);
}

class MaterialPoolFilesTest : public MaterialFilesTest {
protected:
    // The file name and the name stored inside it are given apart, because the pool's lookup goes
    // by the stored one. The green diffuse differs from the default white, so a test can tell a
    // material read from disk from a fresh one. A failed assertion here ends only this helper, not
    // the calling test.
    void Write(const std::string& file, const std::string& storedName)
    {
        MatDescription d;
        d.name = storedName;
        d.diffuse = 0xFF00FF00u;
        ASSERT_TRUE(MatWriteFile(d, dir + "/" + file));
    }
};

TEST_F(MaterialPoolFilesTest, FindsByStoredNameIgnoringCase)
{
    Write("grass.mat", "grass.mat");
    gMaterialFolder = dir.c_str();
    Z_RastHandle a = Z_MaterialPool::FindOrLoad(Z_String("grass"), nullptr, 0);
    ASSERT_NE(a, nullptr);
    Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(a));
    EXPECT_EQ(m->diffuse.packed, 0xFF00FF00u);
    // The same handle means that the loaded material was found again, across the different case
    // and the added extension.
    EXPECT_EQ(Z_MaterialPool::FindOrLoad(Z_String("GRASS.mat"), nullptr, 0), a);
}

TEST_F(MaterialPoolFilesTest, AnotherStoredNameLoadsAgain)
{
    // Once loaded, the material is called dune.mat, so the second search for "sand" finds nothing
    // in the pool and reads the file again, taking a second slot.
    Write("sand.mat", "dune.mat");
    gMaterialFolder = dir.c_str();
    // The running rasterizer holds its default material.
    const uint32_t before = Z_MaterialPool::GetUsedCount();
    Z_RastHandle a = Z_MaterialPool::FindOrLoad(Z_String("sand"), nullptr, 0);
    Z_RastHandle b = Z_MaterialPool::FindOrLoad(Z_String("sand"), nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Z_MaterialPool::GetUsedCount(), before + 2u);
}

TEST_F(MaterialPoolFilesTest, MissingFileGivesAFreshMaterialUnderTheBaseName)
{
    gMaterialFolder = dir.c_str();
    Z_RastHandle h = Z_MaterialPool::FindOrLoad(Z_String("units\\knight.tga"), nullptr, 0);
    Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(h));
    ASSERT_NE(m, nullptr);
    // Only the extension is exchanged; the "units\" part stays in the name.
    EXPECT_EQ(m->name.GetUtf8(), "units\\knight.mat");
    EXPECT_EQ(m->diffuse.packed, 0xFFFFFFFFu);
    // Released: the name is no longer found; asking again gives a new material.
    Z_MaterialPool::Release(h);
    Z_RastHandle out = nullptr;
    // Find is asked with the full name, as the material was stored under it.
    Z_String key("units\\knight.mat");
    EXPECT_EQ(Z_MaterialPool::Find(key, &out), 0);
    EXPECT_NE(Z_MaterialPool::FindOrLoad(Z_String("units\\knight.tga"), nullptr, 0), nullptr);
    Z_MaterialPool::Release(nullptr);
}

TEST_F(MaterialPoolFilesTest, FolderAndSubfolderArePrefixed)
{
    // Parent before child, and both before Write: neither mkdir nor fopen creates missing folders.
    ASSERT_EQ(mkdir((dir + "/MATERIALS").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/MATERIALS/sub").c_str(), 0755), 0);
    Write("MATERIALS/sub/ice.mat", "ice.mat");
    // The folder is given with a backslash while the disk uses slashes, so the loader has to
    // translate it to reach the file.
    gMaterialFolder = (dir + "\\MATERIALS").c_str();
    // A named variable, because LoadFromFile writes the completed name back into it.
    Z_String key("ice");
    Z_RastHandle h = Z_MaterialPool::LoadFromFile(key, "sub");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(key.GetUtf8(), "ice.mat");
    EXPECT_EQ(static_cast<Z_Material*>(RastHandleToObject(h))->diffuse.packed, 0xFF00FF00u);
}

TEST_F(MaterialPoolFilesTest, PoolDownDoesNothing)
{
    // TearDown still calls RasterizerShutdown after this, so that has to work with the pool
    // already down.
    Z_MaterialPool::Shutdown();
    EXPECT_EQ(Z_MaterialPool::FindOrLoad(Z_String("x"), nullptr, 0), nullptr);
    Z_MaterialPool::Release(nullptr);
}

TEST_F(MaterialPoolFilesTest, AFullPoolGivesNoHandle)
{
    // Slots already in use, such as the default material's, are subtracted so that the loop fills
    // the pool exactly. Every name is different, since a repeated one would be found and take no
    // slot.
    const uint32_t before = Z_MaterialPool::GetUsedCount();
    for (uint32_t i = 0; i < MATERIAL_POOL_SIZE - before; ++i)
        ASSERT_NE(Z_MaterialPool::FindOrLoad(Z_String("m%u", i), nullptr, 1), nullptr);
    EXPECT_EQ(Z_MaterialPool::FindOrLoad(Z_String("one too many"), nullptr, 1), nullptr);
    EXPECT_NE(Z_MaterialPool::FindOrLoad(Z_String("m7"), nullptr, 1), nullptr);  // still found
}

TEST(MaterialTextTest, ParsesADescription)
{
    MatDescription d;
    std::string error;
    ASSERT_TRUE(MatParseText("version 5\nname a.mat\ndiffuse 0xFF112233\nstage 1 0x16810885 0x1022 rock.tga\n", d,
                             error))
        << error;
    EXPECT_EQ(d.version, 5u);
    // Giving stage 1 a texture set bit 1 by itself; the text has no stagemask line.
    EXPECT_EQ(d.stageMask, 2u);
    EXPECT_EQ(d.stages[1].texture, "rock.tga");
    // The number is read and stored first and refused only at the end, so d holds version 9 from
    // here on. The next text still fails on its own line, since an unknown key returns before the
    // version is checked.
    EXPECT_FALSE(MatParseText("version 9\n", d, error));
    EXPECT_FALSE(MatParseText("colour red\n", d, error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

TEST(MaterialTextTest, PowerMustBeOneFiniteNumber)
{
    MatDescription d;
    std::string error;
    ASSERT_TRUE(MatParseText("power 12.5\n", d, error)) << error;
    EXPECT_EQ(d.power, 12.5f);
    // In turn: no number, trailing text, two words strtof accepts but that are not finite, no
    // argument, and two arguments.
    for (const char* bad : {"power shiny\n", "power 3x\n", "power inf\n", "power nan\n", "power\n", "power 1 2\n"}) {
        d.power = 7.0f;
        error.clear();
        EXPECT_FALSE(MatParseText(std::string("version 6\n") + bad, d, error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << bad;
        EXPECT_EQ(d.power, 7.0f) << bad;
    }
}

}  // namespace
