// Cursor image files, the cursor cache and the cursor sprite's hotspot
// placement on an 800 x 600 screen; the image element's vertices and the
// image list's runs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Tools/CursorWriter/CursorWriter.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_Cursor.h"
#include "z_standard/Z_File.h"

namespace fs = std::filesystem;

namespace {

void ScreenSize(uint32_t* w, uint32_t* h)
{
    *w = 800;
    *h = 600;
}

// Quads per draw call, in call order; SetUp empties it, and a test may clear it again between two
// steps.
std::vector<uint32_t> sRuns;
std::vector<uint32_t> sBlends;
// Stands in for the rasterizer's draw call. A quad is four vertices and six indices, so two
// elements drawn together arrive as 8 vertices and 12 indices and are recorded as one run of 2.
int32_t CountDraw(const void*, uint32_t count, uint32_t, const uint16_t*, uint32_t indexCount)
{
    EXPECT_EQ(indexCount, count / 4 * 6);
    sRuns.push_back(count / 4);
    return 0;
}
uint32_t sBlend = 0;
uint32_t SetBlend(uint32_t flag, uint32_t, uint32_t)
{
    const uint32_t old = sBlend;
    sBlend = flag;
    sBlends.push_back(flag);
    return old;
}

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The drawing code reaches the rasterizer through these function pointers, so the tests
        // need no device or window.
        RastGetScreenSize = ScreenSize;
        RastDrawIndexedTriList = CountDraw;
        RastSetAlphaBlend = SetBlend;
        sRuns.clear();
        sBlends.clear();
        // The process id keeps test programs running at the same time out of each other's files.
        m_Dir = fs::temp_directory_path() / ("otcursor_" + std::to_string(getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override
    {
        // The image list and the cursor cache are static and would outlive the test, so both are
        // emptied while the stubs are still installed.
        Z_ImageList::Clear();
        Z_CursorImage::FreeAll();
        RastGetScreenSize = nullptr;
        RastDrawIndexedTriList = nullptr;
        RastSetAlphaBlend = nullptr;
        fs::remove_all(m_Dir);
    }
    Z_String Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(FontWriteFile((m_Dir / name).string(), bytes));
        Z_String path;
        Z_HostPathToText((m_Dir / name).string(), path);
        return path;
    }
    Z_String Cursor(const std::string& name, float hx, float hy, const char* animation = "")
    {
        Z_CursorFileData d;
        d.version = 1;
        d.width = 0.05f;   // 40 pixels
        d.height = 0.1f;   // 60 pixels
        d.hotspotX = hx;
        d.hotspotY = hy;
        d.animation = Z_String(animation);
        return Write(name, CursorFileEncode(d));
    }

    fs::path m_Dir;
};

TEST_F(CursorTest, HotspotLandsOnThePointer)
{
    struct Case {
        float hx, hy;
        float left, top;  // pixels, pointer at (400, 300)
    };
    // The sprite's corner is the pointer minus hotspot times size: 400 - 0.5 * 40 = 380 and 300 -
    // 0.5 * 60 = 270. The last case gives 400 - 1.0 * 40 = 360 and 300 - 0.25 * 60 = 285.
    for (const Case c : {Case{0.5f, 0.5f, 380, 270}, Case{0.0f, 0.0f, 400, 300}, Case{1.0f, 0.25f, 360, 285}}) {
        Z_CursorSprite sprite;
        // The hotspot in the file name gives each case its own path; the cache would hand back the
        // earlier cursor for a repeated one.
        const Z_CursorHandle h = Z_CursorImage::Load(Cursor("c" + std::to_string(c.hx) + ".cur", c.hx, c.hy));
        ASSERT_NE(h, nullptr);
        sprite.SetImage(h);
        EXPECT_FLOAT_EQ(sprite.GetWidth(), 40.0f);
        EXPECT_FLOAT_EQ(sprite.GetHeight(), 60.0f);
        sprite.SetPositionPixels(400, 300);
        EXPECT_NEAR(sprite.GetX(), c.left, 1e-3) << c.hx;
        EXPECT_NEAR(sprite.GetY(), c.top, 1e-3) << c.hx;
    }
}

TEST_F(CursorTest, SpriteWithoutImageStaysAndHiddenSpriteDrawsNothing)
{
    Z_CursorSprite sprite;
    EXPECT_EQ(sprite.m_Hidden, 1u);
    EXPECT_EQ(sprite.GetBlend(), 1u);
    EXPECT_FLOAT_EQ(sprite.GetZ(), 0.00005f);
    sprite.SetImage(Z_CursorImage::Load(Cursor("a.cur", 0.0f, 0.0f)));
    sprite.SetPositionPixels(100, 100);
    sprite.SetImage(nullptr);  // forgets image and position
    EXPECT_EQ(sprite.GetImage(), nullptr);
    // Without an image this move is ignored: x stays at 100 instead of becoming 0.9 * 800 = 720.
    sprite.SetPosition(0.9f, 0.9f);
    EXPECT_FLOAT_EQ(sprite.GetX(), 100.0f);
    EXPECT_FLOAT_EQ(sprite.GetY(), 100.0f);

    // A new sprite starts hidden, so no run is recorded until the flag is cleared.
    sprite.Draw();
    EXPECT_TRUE(sRuns.empty());
    sprite.m_Hidden = 0;
    sprite.Draw();
    EXPECT_EQ(sRuns, (std::vector<uint32_t>{1}));
    // The sprite's quad has already been drawn and nothing is left waiting in the image list.
    EXPECT_EQ(Z_ImageList::GetCount(), 0u);
}

TEST_F(CursorTest, CursorFilesAreCachedAndCheckedWhole)
{
    std::vector<uint8_t> uva(52, 0);  // a version 1 texture animation
    uva[0] = 1;
    const Z_String animation = Write("spin.uva", uva);
    const Z_String path = Cursor("anim.cur", 0.5f, 0.5f, "spin.uva");
    const Z_CursorHandle a = Z_CursorImage::Load(path);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Z_CursorImage::Load(path), a);
    const Z_CursorImage* image = Z_CursorImage::FromHandle(a);
    EXPECT_EQ(image->GetUseCount(), 1u);
    ASSERT_NE(image->GetAnimation(), nullptr);
    // The cursor file holds only "spin.uva", yet the animation carries the full path: the name is
    // resolved against the cursor file's folder.
    EXPECT_EQ(Z_CursorImage::GetAnimationCache().Get(image->GetAnimation())->GetName(), animation);

    std::vector<uint8_t> bytes = CursorFileEncode(Z_CursorFileData{});
    // With an empty name the file is 25 bytes: five words, the flag byte and a four-byte length.
    // Dropping two leaves half the length.
    bytes.resize(bytes.size() - 2);  // the name's length cut short
    EXPECT_EQ(Z_CursorImage::Load(Write("short.cur", bytes)), nullptr);
    Z_String missing;
    Z_HostPathToText((m_Dir / "missing.cur").string(), missing);
    EXPECT_EQ(Z_CursorImage::Load(missing), nullptr);
    // A name longer than the file is refused before anything is allocated.
    bytes = CursorFileEncode(Z_CursorFileData{});
    // Byte 20 is the flag and bytes 21 to 24 are the length, low byte first, so the name now
    // claims 0xFFFF units with none following.
    bytes[21] = 0xFF;
    bytes[22] = 0xFF;
    Z_CursorFileData read;
    EXPECT_EQ(Z_ParseCursorFile(bytes.data(), bytes.size(), read), 0);

    Z_CursorImage::FreeAll();
    // A handle kept past FreeAll resolves to null, and the animations loaded for the cursors are
    // gone as well.
    EXPECT_EQ(Z_CursorImage::FromHandle(a), nullptr);
    EXPECT_EQ(Z_CursorImage::GetAnimationCache().GetCount(), 0u);
}

TEST_F(CursorTest, ImageElementVerticesAndListRuns)
{
    Z_ImageElement e;
    e.SetPosition(0.25f, 0.5f);
    e.SetSize(0.1f, 0.2f);
    e.SetColor(Z_Color(0x80FF8040u));
    Z_GlyphVertex v[4];
    e.BuildVertices(v);
    // Left is 0.25 * 800 = 200 and top 0.5 * 600 = 300; the size is 80 x 120 pixels. The order is
    // bottom left, bottom right, top left, top right.
    const float expected[4][2] = {{200, 420}, {280, 420}, {200, 300}, {280, 300}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].diffuse, 0x80FF8040u);
        EXPECT_FLOAT_EQ(v[i].z, 0.0001f);
    }
    // Compared as bits because the value is only eight float steps above 1.0, a difference that is
    // easily lost in a rounded comparison.
    uint32_t rhwBits = 0;
    std::memcpy(&rhwBits, &v[0].rhw, 4);
    EXPECT_EQ(rhwBits, 0x3F800008u);
    // Unbound: no texture, it still draws. Off-screen fractions are kept.
    EXPECT_EQ(e.GetTexture(), 0u);
    e.SetPosition(1.2f, 0.0f);
    EXPECT_FLOAT_EQ(e.GetX(), 960.0f);

    // Runs break where blending changes; alpha 0 is skipped.
    Z_ImageElement a, b, c, hidden;
    b.SetBlend(1);
    c.SetTranslucent(1);
    hidden.SetColor(Z_Color(0.0f, 0.0f, 0.0f, 0.0f));
    // The hidden element does not split the run around it: a and e make the first run of 2. b and
    // c make the second, so a translucent element shares a run with a blended one.
    for (Z_ImageElement* x : {&a, &hidden, &e, &b, &c})
        Z_ImageList::Add(x);
    Z_ImageList::Flush();
    EXPECT_EQ(sRuns, (std::vector<uint32_t>{2, 2}));
    ASSERT_GE(sBlends.size(), 2u);
    EXPECT_EQ(sBlends[0], 0u);
    EXPECT_EQ(sBlends[1], 1u);

    // A listed element that changes draws the list first.
    sRuns.clear();
    Z_ImageList::Add(&a);
    a.SetSize(0.5f, 0.5f);
    EXPECT_EQ(Z_ImageList::GetCount(), 0u);
    EXPECT_EQ(sRuns, (std::vector<uint32_t>{1}));
}

}  // namespace
