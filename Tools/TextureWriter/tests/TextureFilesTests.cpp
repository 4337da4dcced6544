// Texture files written by the texture writer and read by the texture
// manager and the back end, on the recording device: exact texels of every
// TGA and DDS layout, the surface format chosen for each, refusals of damaged
// files, sharing, hooks and the device-reset rebuild.
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Widens the top `bits` bits of an 8-bit channel back to 8 by repeating them.
uint32_t Quantise(uint32_t c, uint32_t bits)
{
    // Keeps the top bits and repeats them until at least eight are filled, then drops the surplus
    // from the low end. Five bits of 0x9A give 0x13, the repeat gives 0x273 in ten bits, and the
    // shift by two leaves 0x9C. The width must be at least 1, because the loop advances by it.
    const uint32_t v = c >> (8 - bits);
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | v;
        filled += (int)bits;
    }
    return (out >> (filled - 8)) & 255u;
}

// Gives the value that an 0xRRGGBBAA texel should read back as from a surface with these channel
// widths. An alpha width of 0 stands for a surface without alpha and yields 0xFF; it must not
// reach Quantise. With widths 5, 6, 5 and 0 the texel 0x12345678 becomes 0x103452FF.
uint32_t QuantiseTexel(uint32_t p, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return (Quantise(p >> 24, r) << 24) | (Quantise((p >> 16) & 255u, g) << 16) | (Quantise((p >> 8) & 255u, b) << 8) |
           (a ? Quantise(p & 255u, a) : 0xFFu);
}

// Words of 0xRRGGBBAA, used as three columns by two rows. The alphas lie on both sides of the
// one-bit cut: 0x80 and 0xF0 keep their top bit, 0x40 and 0x78 lose it.
const uint32_t kImage[6] = {0xFF000080u, 0x00FF00FFu, 0x0000FF40u, 0x12345678u, 0x9ABCDEF0u, 0xFFFFFF00u};

class TexturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        // A rasterizer left over from an earlier test goes down before the new recorder is
        // installed, so its state does not carry into this test.
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window = PlatWindow{};
        window.width = 800;
        window.height = 600;
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/textures.XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // The rasterizer shuts down while the recorder is still the device. The recorder is a
        // member of the fixture and dies soon after, so the platform's pointer to it has to be
        // cleared here too.
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    void Start()
    {
        // Kept out of SetUp so that a test can change the recorder first, as the sixteen-bit test
        // does, or run without a rasterizer, as the TGA memory tests do. A failed ASSERT in this
        // helper ends the helper, not the test that called it.
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        gTextureFolder = dir.c_str();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(TexWriteFile(dir + "/" + name, bytes));
    }
    void WriteTga(const std::string& name, uint32_t bits, const uint32_t* rgba = kImage, uint32_t w = 3,
                  uint32_t h = 2)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(TgaEncode(rgba, w, h, bits, false, bytes));
        Write(name, bytes);
    }
    void WriteDds(const std::string& name, DdsLayout layout, const uint32_t* rgba = kImage, uint32_t w = 3,
                  uint32_t h = 2)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(DdsEncode(rgba, w, h, layout, bytes));
        Write(name, bytes);
    }
    // The texels of a texture's surface, widened as a device shows them.
    std::vector<uint32_t> Texels(uint32_t handle)
    {
        // A dead handle or a texture without a surface gives an empty vector, so the tests that
        // loop over texels assert the size before they index.
        Z_RastTexture* t = Z_TextureMgr::GetTexture(handle);
        std::vector<uint32_t> out;
        if (t && t->surface)
            PlatSurfaceToRGBA(t->surface, out);
        return out;
    }
    PlatPixelFormat SurfaceFormat(uint32_t handle)
    {
        // Falls back to a value-initialised format, so a failed load shows up as a failed
        // expectation and not as a null dereference.
        Z_RastTexture* t = Z_TextureMgr::GetTexture(handle);
        return t && t->surface ? t->surface->format : PlatPixelFormat{};
    }

    PlatDeviceRecorder rec;
    PlatWindow window;
    std::string dir;
};

TEST_F(TexturesTest, TgaDepthsAndOriginsReadExactly)
{
    for (uint32_t bits : {16u, 24u, 32u})
        for (bool top : {false, true}) {
            std::vector<uint8_t> bytes;
            // Both row orders are compared with the same kImage order, so the reader has to undo
            // the bottom-up storage itself.
            ASSERT_TRUE(TgaEncode(kImage, 3, 2, bits, top, bytes));
            Z_TextureSource s;
            ASSERT_EQ(Z_TextureMgr::ReadTGAMemory(bytes.data(), (uint32_t)bytes.size(), &s), 0);
            ASSERT_EQ(s.width, 3u);
            ASSERT_EQ(s.height, 2u);
            EXPECT_EQ(s.bitsPerPixel, bits);
            // These are format codes, not bit depths: 32-bit files report 1, 24-bit files 2 and
            // 16-bit files 32.
            EXPECT_EQ(s.format, bits == 32 ? 1u : bits == 24 ? 2u : 32u);
            EXPECT_EQ(s.alpha, bits == 32 ? 1u : 0u);
            for (int i = 0; i < 6; ++i) {
                uint32_t want = kImage[i];
                // The file stores no alpha at this depth, so 0x12345678 has to come back opaque as
                // 0x123456FF.
                if (bits == 24)
                    want |= 0xFFu;
                // Five bits per channel survive: 0x12345678 masks to 0x10305000 and reads back as
                // 0x10305080.
                if (bits == 16)
                    want = (want & 0xF8F8F800u) | 0x80u;  // no low-bit fill, alpha 0x80
                EXPECT_EQ(s.pixels[i], want) << bits << " bits, top " << top << ", texel " << i;
            }
        }
}

TEST_F(TexturesTest, TgaSpecialCases)
{
    // An image ID of three bytes: the pixels start at offset 21.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(TgaEncode(kImage, 3, 2, 32, true, bytes, "abc"));
    Z_TextureSource s;
    ASSERT_EQ(Z_TextureMgr::ReadTGAMemory(bytes.data(), (uint32_t)bytes.size(), &s), 0);
    EXPECT_EQ(s.pixels[0], kImage[0]);
    // The 16-bit texel 0x7FFF: every channel shifted up, alpha 0x80.
    const uint8_t white16[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 16, 0, 0xFF, 0x7F};
    ASSERT_EQ(Z_TextureMgr::ReadTGAMemory(white16, sizeof white16, &s), 0);
    // The channel value 31 shifted left by three is 0xF8. The source texels are not widened to
    // 0xFF the way Quantise widens those of a surface.
    EXPECT_EQ(s.pixels[0], 0xF8F8F880u);
    // 600 x 200 after start-up: the buffers grow to 600 x 600.
    Z_TextureMgr::Init(256);
    std::vector<uint32_t> wide(600 * 200, 0x10203040u);
    ASSERT_TRUE(TgaEncode(wide.data(), 600, 200, 24, false, bytes));
    ASSERT_EQ(Z_TextureMgr::ReadTGAMemory(bytes.data(), (uint32_t)bytes.size(), &s), 0);
    EXPECT_EQ(Z_TextureMgr::GetBufferSize(), 600u);
    // The last texel has index 119999, well past the 65536 texels of a 256 x 256 buffer, so it is
    // right only if the larger buffer was really filled.
    EXPECT_EQ(s.pixels[600 * 200 - 1], 0x102030FFu);
    // Init was called directly here and not through Start, so the test ends the manager itself.
    Z_TextureMgr::Shutdown();
}

TEST_F(TexturesTest, DamagedTgaFilesAreRefused)
{
    std::vector<uint8_t> good;
    ASSERT_TRUE(TgaEncode(kImage, 3, 2, 32, false, good));
    Z_TextureSource s;
    // Tries each shorter prefix, from the empty file to one that lacks just its last byte.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_LT(Z_TextureMgr::ReadTGAMemory(good.data(), (uint32_t)cut, &s), 0) << cut;
    // Each entry overwrites one header byte: 1 is the colour-map type, 2 the image type (10 is
    // run-length coded, 1 colour-mapped), 16 the depth, 12 and 13 the width and 14 and 15 the
    // height, low byte first.
    struct {
        size_t at;
        uint8_t value;
    } damage[] = {{1, 1}, {2, 10}, {2, 1}, {16, 8}, {16, 15}, {12, 0}, {14, 0}, {13, 0x10}, {15, 0x10}};
    for (auto& d : damage) {
        std::vector<uint8_t> bad = good;
        bad[d.at] = d.value;
        // The high byte 0x10 needs a low byte of 1 to make 0x1001; with the image's own 3 or 2
        // left there the side would be 4099 or 4098.
        if (d.at == 13 || d.at == 15)
            bad[d.at - 1] = 1;  // 4097 texels on a side
        EXPECT_LT(Z_TextureMgr::ReadTGAMemory(bad.data(), (uint32_t)bad.size(), &s), 0) << d.at;
    }
}

TEST_F(TexturesTest, DdsLayoutsLoadWithTheirQuantisation)
{
    Start();
    // Pairs a file layout with the surface it should get on a device with its full format list. An
    // alpha width of 0 means the texels must read back opaque.
    struct Case {
        DdsLayout layout;
        uint32_t surfaceBits;
        uint32_t r, g, b, a;  // channel widths of the surface chosen
    } cases[] = {{DdsLayout::ARGB8888, 32, 8, 8, 8, 8}, {DdsLayout::XRGB8888, 32, 8, 8, 8, 0},
                 {DdsLayout::RGB888, 32, 8, 8, 8, 0},   {DdsLayout::RGB565, 16, 5, 6, 5, 0},
                 {DdsLayout::ARGB1555, 16, 5, 5, 5, 1}, {DdsLayout::ARGB4444, 16, 4, 4, 4, 4}};
    int n = 0;
    for (auto& c : cases) {
        const std::string name = "layout" + std::to_string(n++) + ".dds";
        WriteDds(name, c.layout);
        uint32_t h = Z_TextureMgr::LoadTexture(Z_String(name.c_str()), 0);
        ASSERT_NE(h, 0u) << name;
        EXPECT_EQ(SurfaceFormat(h).bitCount, c.surfaceBits) << name;
        std::vector<uint32_t> texels = Texels(h);
        ASSERT_EQ(texels.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(texels[i], QuantiseTexel(kImage[i], c.r, c.g, c.b, c.a)) << name << " texel " << i;
        // The answer 1 means that the last user is gone, so no texture stays behind for the next
        // layout.
        EXPECT_EQ(Z_TextureMgr::ReleaseTexture(h), 1);
    }
}

TEST_F(TexturesTest, DxtBlocksDecodeIntoTheConvertedSurface)
{
    Start();
    // Red and blue end points; texel i takes index i mod 4.
    const uint8_t colors[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::vector<uint8_t> dxt1(colors, colors + 8), bytes;
    ASSERT_TRUE(DdsWrapBlocks(PLAT_FOURCC_DXT1, 4, 4, dxt1, bytes));
    Write("block1.dds", bytes);
    // DXT5: alpha end points 255 and 0, texel i takes alpha index i mod 8.
    std::vector<uint8_t> dxt5 = {255,  0,    0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,
                                 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    ASSERT_TRUE(DdsWrapBlocks(PLAT_FOURCC_DXT5, 4, 4, dxt5, bytes));
    Write("block5.dds", bytes);

    // No device offers DXT here: DXT1 becomes 16 bits with alpha (4-4-4-4),
    // DXT5 32 bits with alpha.
    uint32_t h1 = Z_TextureMgr::LoadTexture(Z_String("block1.dds"), 0);
    ASSERT_NE(h1, 0u);
    EXPECT_EQ(SurfaceFormat(h1).bitCount, 16u);
    EXPECT_EQ(SurfaceFormat(h1).aMask, 0xF000u);
    // This 16 is the code for a 16-bit surface with alpha and only happens to equal the bit count;
    // a 5-6-5 surface answers 32.
    EXPECT_EQ(RastGetTextureFormat(Z_TextureMgr::GetTexture(h1)), 16u);
    // Indices 2 and 3 are the one-third blends, 170 and 85. As 0xAA and 0x55 they repeat one hex
    // digit, so four bits per channel hold them exactly and no quantisation shows.
    const uint32_t want1[4] = {0xFF0000FFu, 0x0000FFFFu, 0xAA0055FFu, 0x5500AAFFu};
    std::vector<uint32_t> t1 = Texels(h1);
    ASSERT_EQ(t1.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t1[i], want1[i % 4]) << i;

    uint32_t h5 = Z_TextureMgr::LoadTexture(Z_String("block5.dds"), 0);
    ASSERT_NE(h5, 0u);
    EXPECT_EQ(SurfaceFormat(h5).bitCount, 32u);
    // Indices 2 to 7 step from 255 down to 0 in sevenths, rounded down: index 2 is 6 * 255 / 7 =
    // 218.
    const uint32_t alpha[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    const uint32_t rgb[4] = {0xFF000000u, 0x0000FF00u, 0xAA005500u, 0x5500AA00u};
    std::vector<uint32_t> t5 = Texels(h5);
    ASSERT_EQ(t5.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t5[i], rgb[i % 4] | alpha[i % 8]) << i;

    // A DXT1 block whose first end point is not above the second has a
    // transparent fourth colour.
    const uint8_t oneBit[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(DdsWrapBlocks(PLAT_FOURCC_DXT1, 4, 4, std::vector<uint8_t>(oneBit, oneBit + 8), bytes));
    Write("cutout.dds", bytes);
    uint32_t hc = Z_TextureMgr::LoadTexture(Z_String("cutout.dds"), 0);
    ASSERT_NE(hc, 0u);
    EXPECT_EQ(Texels(hc)[5], 0u);
}

TEST_F(TexturesTest, DamagedDdsFilesAreRefused)
{
    Start();
    std::vector<uint8_t> good;
    ASSERT_TRUE(DdsEncode(kImage, 3, 2, DdsLayout::ARGB8888, good));
    // Offsets into the file, counted from the magic: 0 is the magic itself, 4 the header size (124
    // when valid), 12 the height, 16 the width, 80 the pixel-format flags and 88 the bit count.
    // Flags of 4 announce a four-character code in a file written as plain ARGB.
    struct {
        size_t at;
        uint32_t value;
    } damage[] = {{0, 0x20534445u}, {4, 120},      {12, 0},          {16, 4097},       {88, 8},
                  {80, 0},          {80, 4}};
    int n = 0;
    for (auto& d : damage) {
        std::vector<uint8_t> bad = good;
        // Stores the value low byte first, as the header fields are laid out.
        for (int i = 0; i < 4; ++i)
            bad[d.at + i] = (uint8_t)(d.value >> (8 * i));
        const std::string name = "bad" + std::to_string(n++) + ".dds";
        Write(name, bad);
        EXPECT_EQ(Z_TextureMgr::LoadTexture(Z_String(name.c_str()), 0), 0u) << d.at;
    }
    // Cut short, and a compressed file whose size field disagrees.
    Write("short.dds", std::vector<uint8_t>(good.begin(), good.end() - 1));
    EXPECT_EQ(Z_TextureMgr::LoadTexture(Z_String("short.dds"), 0), 0u);
    std::vector<uint8_t> dxt;
    ASSERT_TRUE(DdsEncode(kImage, 3, 2, DdsLayout::DXT5, dxt));
    // A 3 x 2 image rounds up to one 4 x 4 block, which is 16 bytes in DXT5; 32 would claim two
    // blocks.
    dxt[20] = 32;
    Write("size.dds", dxt);
    EXPECT_EQ(Z_TextureMgr::LoadTexture(Z_String("size.dds"), 0), 0u);
    // Refused files must leave neither a list entry nor a texture object behind.
    EXPECT_EQ(Z_TextureMgr::GetCount(), 0u);
    EXPECT_EQ(RastTextureObjectCount(), 0u);
}

TEST_F(TexturesTest, SixteenBitDeviceChoosesItsFormats)
{
    // The format list is cut down before Start, so that start-up already sees a device without
    // 32-bit textures.
    rec.textureFormats.clear();
    PlatPixelFormat all[8];
    const uint32_t n = PlatStandardTextureFormats(all, 8);
    for (uint32_t i = 0; i < n; ++i)
        if (all[i].bitCount == 16)
            rec.textureFormats.push_back(all[i]);
    Start();
    WriteTga("rgb.tga", 24);
    WriteTga("rgba.tga", 32);
    uint32_t rgb = Z_TextureMgr::LoadTexture(Z_String("rgb.tga"), 0);
    uint32_t rgba = Z_TextureMgr::LoadTexture(Z_String("rgba.tga"), 0);
    ASSERT_NE(rgb, 0u);
    ASSERT_NE(rgba, 0u);
    EXPECT_EQ(RastGetTextureFormat(Z_TextureMgr::GetTexture(rgb)), 32u);
    // A green mask of 0x07E0 has six bits, which tells 5-6-5 from 5-5-5, whose green mask is
    // 0x03E0.
    EXPECT_EQ(SurfaceFormat(rgb).gMask, 0x07E0u);
    EXPECT_EQ(RastGetTextureFormat(Z_TextureMgr::GetTexture(rgba)), 16u);
    EXPECT_EQ(SurfaceFormat(rgba).aMask, 0xF000u);
    // Four bits per channel turn 0x12345678 into 0x11335577.
    EXPECT_EQ(Texels(rgba)[3], QuantiseTexel(kImage[3], 4, 4, 4, 4));
    EXPECT_EQ(Texels(rgb)[3], QuantiseTexel(kImage[3], 5, 6, 5, 0));
    // A 16-bit TGA keeps 1-bit alpha out: 5-6-5.
    WriteTga("low.tga", 16);
    uint32_t low = Z_TextureMgr::LoadTexture(Z_String("low.tga"), 0);
    ASSERT_NE(low, 0u);
    EXPECT_EQ(SurfaceFormat(low).gMask, 0x07E0u);
}

TEST_F(TexturesTest, SharingSubstitutionAndRelease)
{
    Start();
    WriteTga("Stone.tga", 32);
    uint32_t a = Z_TextureMgr::LoadTexture(Z_String("Stone.tga"), 0);
    // Names are matched without regard to case, so this finds the texture already loaded and adds
    // a user.
    uint32_t b = Z_TextureMgr::LoadTexture(Z_String("STONE.TGA"), 0);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    // The count holds the users beyond the first, so two loads make 1. A release answers 0 while
    // somebody still uses the texture and 1 once it is gone.
    EXPECT_EQ(Z_TextureMgr::GetTexture(a)->shareCount, 1u);
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(a), 0);
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(a), 1);
    EXPECT_EQ(Z_TextureMgr::GetTexture(a), nullptr);
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(a), 1);  // a dead handle is harmless
    EXPECT_EQ(Z_TextureMgr::LoadTexture(Z_String(""), 0), 0u);
    EXPECT_EQ(Z_TextureMgr::LoadTexture(Z_String("missing.tga"), 0), 0u);

    // With substitution on, a ".tga" name is read from the ".dds" file.
    WriteDds("Moss.dds", DdsLayout::ARGB8888);
    // The setter returns the previous setting, which the later call that switches it off checks
    // again.
    EXPECT_EQ(Z_TextureMgr::SetUseDDS(1), 0u);
    uint32_t moss = Z_TextureMgr::LoadTexture(Z_String("Moss.tga"), 0);
    ASSERT_NE(moss, 0u);
    Z_String name;
    RastGetTextureName(Z_TextureMgr::GetTexture(moss), name);
    // The entry carries the name of the file actually read, not the one asked for.
    EXPECT_EQ(name.GetUtf8(), "Moss.dds");
    EXPECT_EQ(Z_TextureMgr::SetUseDDS(0), 1u);

    // Tags, and release by tag.
    EXPECT_EQ(Z_TextureMgr::SetResourceTag(5), 0u);
    WriteTga("grass.tga", 24);
    uint32_t grass = Z_TextureMgr::LoadTexture(Z_String("grass.tga"), 0);
    Z_TextureMgr::SetResourceTag(0);
    EXPECT_EQ(RastGetTextureTag(Z_TextureMgr::GetTexture(grass)), 5u);
    Z_TextureMgr::ReleaseById(5);
    EXPECT_EQ(Z_TextureMgr::GetTexture(grass), nullptr);
    EXPECT_NE(Z_TextureMgr::GetTexture(moss), nullptr);
}

// The handle that FindHook hands out; 0 says the registry does not know the name, and the manager
// then loads the file.
uint32_t sHookAnswer = 0;
std::vector<std::string> sHookCalls;
uint32_t FindHook(const Z_String& name)
{
    sHookCalls.push_back("find " + name.GetUtf8());
    return sHookAnswer;
}
void LoadedHook(const Z_String& name, uint32_t handle, uint32_t)
{
    sHookCalls.push_back("loaded " + name.GetUtf8() + " " + std::to_string(handle));
}
void ReleaseHook(uint32_t handle, uint32_t)
{
    sHookCalls.push_back("release " + std::to_string(handle));
}

TEST_F(TexturesTest, RegistryHooksAnswerLoadsAndCountTheirUsers)
{
    Start();
    WriteTga("wall.tga", 24);
    // These globals outlive a test, so they are reset before the hooks are installed.
    sHookCalls.clear();
    sHookAnswer = 0;
    Z_TextureMgr::SetHooks(FindHook, LoadedHook, ReleaseHook);
    uint32_t first = Z_TextureMgr::LoadTexture(Z_String("wall.tga"), 0);
    ASSERT_NE(first, 0u);
    ASSERT_EQ(sHookCalls.size(), 2u);
    // The hooks get the name without its extension.
    EXPECT_EQ(sHookCalls[0], "find wall");
    EXPECT_EQ(sHookCalls[1], "loaded wall " + std::to_string(first));
    // The registry's answer comes back as it is, without a new list entry.
    sHookAnswer = first;
    const uint32_t count = Z_TextureMgr::GetCount();
    EXPECT_EQ(Z_TextureMgr::LoadTexture(Z_String("wall.tga"), 0), first);
    EXPECT_EQ(Z_TextureMgr::GetCount(), count);
    // Two users: the first release keeps the texture and the registry's slot.
    sHookCalls.clear();
    // The load answered by the registry counted as a second user, although it added no entry.
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(first), 0);
    EXPECT_NE(Z_TextureMgr::GetTexture(first), nullptr);
    EXPECT_TRUE(sHookCalls.empty());
    EXPECT_EQ(Z_TextureMgr::ReleaseTexture(first), 1);
    ASSERT_EQ(sHookCalls.size(), 1u);
    EXPECT_EQ(sHookCalls[0], "release " + std::to_string(first));
    // Left in place, the hooks would answer later tests with a handle that is now dead.
    Z_TextureMgr::SetHooks(nullptr, nullptr, nullptr);
}

const uint32_t kCreated[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
int sFills = 0;
int32_t FillFour(Z_TextureSource* s, uintptr_t)
{
    // Counts its calls so that the test can see a rebuild. The pixels point at a static array,
    // which stays valid after the return, but it is const and the receiver must only read it.
    ++sFills;
    s->width = s->height = 2;
    s->format = 1;
    s->bitsPerPixel = 32;
    s->alpha = 1;
    s->pixels = const_cast<uint32_t*>(kCreated);
    return 1;
}

TEST_F(TexturesTest, CreatedAndFileTexturesComeBackAfterAReset)
{
    Start();
    WriteTga("back.tga", 32);
    sFills = 0;
    uint32_t created = Z_TextureMgr::CreateTexture(Z_String("made"), FillFour, 0, 0);
    uint32_t file = Z_TextureMgr::LoadTexture(Z_String("back.tga"), 0);
    ASSERT_NE(created, 0u);
    ASSERT_NE(file, 0u);
    // Creating the texture asks the callback once; the reset has to ask it again, which makes 2.
    EXPECT_EQ(sFills, 1);
    Z_RastRect rect{0, 0, 800, 600};
    ASSERT_EQ(RastResetDevice(&rect), 0);
    EXPECT_EQ(sFills, 2);
    std::vector<uint32_t> t = Texels(created);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], kCreated[1]);
    t = Texels(file);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[4], kImage[4]);
}

TEST_F(TexturesTest, TextureRefsWriteOnceAndStageBinding)
{
    Start();
    Z_TextureRef ref;
    // A side of 100, not a power of two, is refused with handle 0, while 4 is accepted.
    EXPECT_EQ(ref.Create(Z_String("odd"), 100, 0), 0u);
    ASSERT_NE(ref.Create(Z_String("clouds"), 4, 0), 0u);
    EXPECT_EQ(ref.GetFormat(), 2u);
    EXPECT_EQ(ref.GetBitsPerPixel(), 24u);
    // This writes to the reference's own block, and Upload carries it to the surface. The alpha
    // byte is 0 but the texture has 24 bits without alpha, so the texel reads back with 0xFF.
    ref.GetPixels()[5] = 0x80402000u;
    EXPECT_TRUE(ref.Upload());
    EXPECT_EQ(Texels(ref.GetHandle())[5], 0x804020FFu);
    // Grab reads the frame back into the texture and its block.
    rec.frame.assign(800 * 600, 0x0A0B0C0Du);
    EXPECT_EQ(ref.Grab(nullptr), 1);
    EXPECT_EQ(ref.GetPixels()[15], 0x0A0B0C00u);  // no alpha in the frame's format

    WriteTga("once.tga", 32);
    uint32_t once = Z_TextureMgr::LoadTexture(Z_String("once.tga"), TEXTURE_WRITEONCE);
    ASSERT_NE(once, 0u);
    Z_RastTexture* t = Z_TextureMgr::GetTexture(once);
    const std::vector<uint32_t> before = Texels(once);
    // A write-once texture refuses a later upload and keeps the texels it was loaded with.
    EXPECT_EQ(RastUploadTexture(t, kCreated), PLATERR_GENERIC);
    EXPECT_EQ(Texels(once), before);
    // Clears the log so that only the two bindings below are counted. Both succeed, but the second
    // finds the texture already on stage 3 and sends nothing to the device.
    rec.ClearCalls();
    EXPECT_GE(RastSetTexture(t, 3), 0);
    EXPECT_EQ(RastSetTexture(t, 3), 0);
    EXPECT_EQ(rec.Count("SetTexture 3"), 1u);
    ref.Release();
    EXPECT_EQ(ref.GetHandle(), 0u);
}

TEST_F(TexturesTest, MaterialsGiveBackTheTexturesTheyLoaded)
{
    Start();
    WriteTga("bark.tga", 24);
    MatDescription d;
    d.name = "tree.mat";
    // Bit 0 switches on stage 0, the one that names the texture.
    d.stageMask = 1;
    d.stages[0] = {MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA, "bark.tga"};
    ASSERT_TRUE(MatWriteFile(d, dir + "/tree.mat"));
    gMaterialFolder = dir.c_str();
    Z_RastHandle m = Z_MaterialPool::FindOrLoad(Z_String("tree"), nullptr, 0);
    ASSERT_NE(m, nullptr);
    // Loading the material brought in its stage texture; releasing the material must take that
    // user away again.
    EXPECT_EQ(Z_TextureMgr::GetCount(), 1u);
    Z_MaterialPool::Release(m);
    EXPECT_EQ(Z_TextureMgr::GetCount(), 0u);
}

}  // namespace
