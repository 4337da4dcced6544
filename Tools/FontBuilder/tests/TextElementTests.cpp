// The text element on an 800 x 600 screen with fonts made by the font
// writer: glyph quads and widths, alignment, clipping and cropping, the
// measuring and fitting helpers, size snapping and the queue's safety.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Tools/FontBuilder/FontWriter.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_TextElement.h"
#include "z_standard/Z_File.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t W = 800, H = 600;

void ScreenSize(uint32_t* w, uint32_t* h)
{
    *w = W;
    *h = H;
}

uint32_t sDraws = 0;
int32_t CountDraw(const void*, uint32_t, uint32_t, const uint16_t*, uint32_t)
{
    ++sDraws;
    return 0;
}

Z_FontSizeRecord Size(uint32_t cell)
{
    Z_FontSizeRecord s;
    s.cellHeight = cell;
    s.texCellHeight = 0.125f;
    s.textures.push_back(Z_String("page.tga"));
    // a: 8, b: 10, t: 5, space: 4 pixels; u of each glyph = 0.1 x its index.
    const struct {
        uint16_t code;
        float advance;
    } glyphs[] = {{' ', 4}, {'a', 8}, {'b', 10}, {'t', 5}};
    for (uint32_t i = 0; i < 4; ++i)
        s.glyphs.push_back({0, glyphs[i].code, glyphs[i].advance, 0.0625f, 0.1f * i, 0.5f});
    return s;
}

class TextElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RastGetScreenSize = ScreenSize;
        RastDrawIndexedTriList = CountDraw;
        sDraws = 0;
        m_Dir = fs::temp_directory_path() / ("ottext_" + std::to_string(getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override
    {
        Z_Font::ClearQueue();
        Z_FontFamily::FreeAll();
        RastGetScreenSize = nullptr;
        RastDrawIndexedTriList = nullptr;
        fs::remove_all(m_Dir);
    }
    // A family with the given cell heights; spacing 2 pixels (2 / 800).
    Z_FontHandle MakeFamily(std::vector<uint32_t> cells, const std::string& name = "f.zfr")
    {
        Z_FontFileData f;
        f.version = 1;
        f.spacing = 2.0f / W;
        f.spaceWidth = 6.0f / W;
        for (uint32_t c : cells)
            f.sizes.push_back(Size(c));
        EXPECT_TRUE(FontWriteFile((m_Dir / name).string(), FontFileEncode(f)));
        Z_String path;
        Z_HostPathToText((m_Dir / name).string(), path);
        return Z_FontFamily::Load(path);
    }
    // An element at exactly 16 pixels of a 16-pixel font.
    void Make16(Z_TextElement& e)
    {
        e.SetFontFamily(MakeFamily({16}));
        e.SetSize(16.0f / H);
    }
    static float QuadWidth(const Z_TextGlyph* g) { return g->quad.v[1].x - g->quad.v[0].x; }
    static float QuadHeight(const Z_TextGlyph* g) { return g->quad.v[0].y - g->quad.v[2].y; }

    fs::path m_Dir;
};

TEST_F(TextElementTest, NativeSizeDrawsOnePixelShorterAndScalesAdvances)
{
    Z_TextElement e;
    Make16(e);
    ASSERT_NE(e.GetFont(), nullptr);
    EXPECT_EQ(e.IsExactSize(), 1u);
    e.SetText(Z_String("ab"));
    ASSERT_EQ(e.GetGlyphCount(), 2u);
    const Z_TextGlyph* a = e.GetGlyphRecord(0);
    const Z_TextGlyph* b = e.GetGlyphRecord(1);
    EXPECT_EQ(QuadHeight(a), 15.0f);
    EXPECT_EQ(QuadWidth(a), std::floor(15.0f / 16.0f * 8.0f + 0.5f));   // 8
    EXPECT_EQ(QuadWidth(b), std::floor(15.0f / 16.0f * 10.0f + 0.5f));  // 9
    // Texture cell: u .. u + width, v .. v + the cell height in texture;
    // corners in strip order (bottom-left, bottom-right, top-left, top-right).
    EXPECT_FLOAT_EQ(a->quad.v[2].u, 0.1f);
    EXPECT_FLOAT_EQ(a->quad.v[2].v, 0.5f);
    EXPECT_FLOAT_EQ(a->quad.v[1].u, 0.1f + 0.0625f);
    EXPECT_FLOAT_EQ(a->quad.v[1].v, 0.625f);
    EXPECT_LT(a->quad.v[2].y, a->quad.v[0].y);
    // No trailing spacing after a visible glyph.
    EXPECT_FLOAT_EQ(e.GetWidthPixels(), 8.0f + 2.0f + 9.0f);
    EXPECT_FLOAT_EQ(e.GetWidth(), 19.0f / W);
    EXPECT_EQ(e.GetGlyphRecord(2), nullptr);
}

TEST_F(TextElementTest, SpacesMissingGlyphsAndEmptyText)
{
    Z_TextElement e;
    Make16(e);
    // A trailing space keeps its advance: the "t" advance, unscaled.
    e.SetText(Z_String("a "));
    EXPECT_FLOAT_EQ(e.GetWidthPixels(), 8.0f + 2.0f + 5.0f);
    // A missing character takes no area but advances by the spacing.
    e.SetText(Z_String("aza"));
    const Z_TextGlyph* z = e.GetGlyphRecord(1);
    EXPECT_EQ(z->glyph, nullptr);
    EXPECT_EQ(QuadWidth(z), 0.0f);
    EXPECT_FLOAT_EQ(e.GetWidthPixels(), 8.0f + 2.0f + 2.0f + 8.0f);
    EXPECT_FLOAT_EQ(e.GetGlyphRecord(2)->quad.v[0].x - e.GetGlyphRecord(0)->quad.v[0].x, 12.0f);
    e.SetText(Z_String(""));
    EXPECT_EQ(e.GetWidth(), 0.0f);
    EXPECT_EQ(e.GetGlyphCount(), 0u);
}

TEST_F(TextElementTest, AlignmentPlacesTheText)
{
    Z_TextElement e;
    Make16(e);
    e.SetText(Z_String("ab"));  // 19 pixels wide
    struct Case {
        uint32_t h, v;
        float left, top;
    };
    const float size = 16.0f;
    for (const Case c : {Case{1, 1, 400, 300}, Case{0, 1, 400 - 9.5f, 300}, Case{2, 2, 400 - 19, 300 - size},
                         Case{1, 0, 400, 300 - size / 2}}) {
        e.SetHAlign(c.h);
        e.SetVAlign(c.v);
        e.SetPosition(0.5f, 0.5f);
        EXPECT_FLOAT_EQ(e.GetGlyphRecord(0)->quad.v[0].x, c.left) << c.h << c.v;
        EXPECT_NEAR(e.GetGlyphRecord(0)->quad.v[2].y, c.top, 1e-3) << c.h << c.v;
    }
    // An alignment outside the table leaves the glyphs where they were.
    const float x = e.GetGlyphRecord(0)->quad.v[0].x;
    e.SetHAlign(3);
    e.SetPosition(0.1f, 0.1f);
    EXPECT_EQ(e.GetGlyphRecord(0)->quad.v[0].x, x);
    // Hit testing uses the box of the anchor and alignments.
    e.SetHAlign(1);
    e.SetVAlign(1);
    e.SetPosition(0.5f, 0.5f);
    EXPECT_EQ(e.HitTest(0.5f + 10.0f / W, 0.5f + 5.0f / H), 1u);
    EXPECT_EQ(e.HitTest(0.5f + 30.0f / W, 0.5f + 5.0f / H), 0u);
    EXPECT_EQ(e.HitTest(0.49f, 0.51f), 0u);
    // A reversed clipping rectangle changes nothing.
    e.SetClipRect(0.9f, 0.0f, 0.1f, 1.0f);
    EXPECT_EQ(e.HitTest(0.5f + 10.0f / W, 0.5f + 5.0f / H), 1u);
    e.SetClipRect(0.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(e.HitTest(0.5f + 10.0f / W, 0.5f + 5.0f / H), 0u);
}

TEST_F(TextElementTest, GlyphsCrossingTheClipAreCropped)
{
    Z_TextElement e;
    Make16(e);
    e.SetText(Z_String("ab"));
    e.SetHAlign(1);
    e.SetVAlign(1);
    e.SetPosition(0.5f, 0.5f);  // a at 400..408, b at 410..419, rows 300..315
    // Inside: both display quads queued.
    e.Draw();
    EXPECT_EQ(Z_Font::GetQueuedCount(), 2u);
    Z_Font::ClearQueue();
    // The clip's right edge at 404 cuts a in half and leaves b out.
    e.SetClipRect(0.0f, 0.0f, 404.0f / W, 1.0f);
    e.Draw();
    ASSERT_EQ(Z_Font::GetQueuedCount(), 1u);
    const Z_TextGlyph* a = e.GetGlyphRecord(0);
    const Z_GlyphQuad& c = a->cropped;
    EXPECT_FLOAT_EQ(c.v[0].x, 400.0f);
    EXPECT_FLOAT_EQ(c.v[1].x, 404.0f);
    EXPECT_FLOAT_EQ(c.v[0].u, 0.1f);
    EXPECT_FLOAT_EQ(c.v[1].u, 0.1f + 0.0625f / 2);
    EXPECT_FLOAT_EQ(c.v[2].v, 0.5f);
    Z_Font::ClearQueue();
    // The top edge at 308 crops vertically, by the element's height (16).
    e.SetClipRect(0.0f, 308.0f / H, 1.0f, 1.0f);
    e.Draw();
    ASSERT_EQ(Z_Font::GetQueuedCount(), 2u);
    EXPECT_FLOAT_EQ(a->cropped.v[2].y, 308.0f);
    EXPECT_FLOAT_EQ(a->cropped.v[2].v, 0.5f + 8.0f / 16.0f * 0.125f);
    EXPECT_FLOAT_EQ(a->cropped.v[0].v, 0.625f);
    Z_Font::ClearQueue();
    // Wholly outside: nothing.
    e.SetClipRect(0.0f, 0.0f, 0.1f, 0.1f);
    e.Draw();
    EXPECT_EQ(Z_Font::GetQueuedCount(), 0u);
}

TEST_F(TextElementTest, ChangesDrawTheQueueBeforeTouchingQueuedQuads)
{
    Z_TextElement e;
    Make16(e);
    e.SetText(Z_String("ab"));
    e.SetPosition(0.5f, 0.5f);
    e.Draw();
    ASSERT_EQ(Z_Font::GetQueuedCount(), 2u);
    e.SetText(Z_String("ba"));  // rebuilds the quads: the queue goes first
    EXPECT_EQ(Z_Font::GetQueuedCount(), 0u);
    EXPECT_EQ(sDraws, 1u);
    e.Draw();
    {
        Z_TextElement copy(e);
        copy.Draw();
        EXPECT_EQ(Z_Font::GetQueuedCount(), 4u);
    }
    // The copy's end drew the queue; nothing queued points at freed quads.
    EXPECT_EQ(Z_Font::GetQueuedCount(), 0u);
    EXPECT_EQ(sDraws, 2u);
    // An element whose quads are no longer queued changes without a draw.
    e.SetColor(Z_Color(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sDraws, 2u);
    EXPECT_EQ(e.GetGlyphRecord(0)->quad.v[0].diffuse, 0xFFFF0000u);
}

TEST_F(TextElementTest, MeasureFitAndWordPositions)
{
    Z_TextElement e;
    Make16(e);
    e.SetText(Z_String("ab ba"));  // a 8, b 9, space 5 ("t"), spacing 2
    EXPECT_FLOAT_EQ(e.MeasureRange(0, 1), (8 + 2 + 9 + 2) / float(W));
    EXPECT_FLOAT_EQ(e.MeasureRange(1, 99), (9 + 2 + 5 + 9 + 2 + 8 + 2) / float(W));
    EXPECT_EQ(e.MeasureRange(3, 2), 0.0f);
    EXPECT_EQ(e.MeasureRange(5, 9), 0.0f);
    // Glyph lefts 0, 10, 21, 26, 37; rights 8, 19, 26, 35, 45.
    EXPECT_EQ(e.FitBackward(8.0f / W, 4), 4u);   // narrower than the glyph: last
    EXPECT_EQ(e.FitBackward(19.0f / W, 4), 3u);  // 45 - 26
    EXPECT_EQ(e.FitBackward(1.0f, 4), 0u);
    EXPECT_EQ(e.FitForward(19.0f / W, 0), 1u);
    EXPECT_EQ(e.FitForward(1.0f, 1), 4u);
    EXPECT_EQ(e.FitForward(0.0f, 2), 2u);
    EXPECT_EQ(e.PrevSpace(4), 2u);
    EXPECT_EQ(e.PrevSpace(1), 0u);
    EXPECT_EQ(e.NextSpace(3), 5u);
    EXPECT_EQ(e.NextNonSpace(2), 3u);
    EXPECT_EQ(e.PrevNonSpace(2), 1u);
    EXPECT_EQ(e.NextSpace(7), 7u);
}

TEST_F(TextElementTest, SizeSnapsToThePickedFont)
{
    Z_TextElement e;
    e.SetFontFamily(MakeFamily({10, 30, 20}));
    e.SetSize(0.025f);  // 15 pixels: the 20-pixel font, and the size follows
    ASSERT_NE(e.GetFont(), nullptr);
    EXPECT_EQ(e.GetFont()->GetCellHeight(), 20u);
    EXPECT_FLOAT_EQ(e.GetSize(), 20.0f / H);
    EXPECT_EQ(e.IsExactSize(), 1u);
    // Above the largest size the font is drawn scaled and the size stays.
    e.SetSize(0.1f);
    EXPECT_EQ(e.GetFont()->GetCellHeight(), 30u);
    EXPECT_FLOAT_EQ(e.GetSize(), 0.1f);
    EXPECT_EQ(e.IsExactSize(), 0u);
    e.SetText(Z_String("a"));
    EXPECT_EQ(QuadHeight(e.GetGlyphRecord(0)), 59.0f);
    // Without a family there is no font and no glyphs.
    Z_TextElement none;
    none.SetFontFamily(nullptr);
    none.SetText(Z_String("ab"));
    EXPECT_EQ(none.GetFont(), nullptr);
    EXPECT_EQ(none.GetGlyphCount(), 0u);
}

TEST_F(TextElementTest, StyleBlockLoads)
{
    const Z_FontHandle family = MakeFamily({16}, "style.zfr");
    ASSERT_NE(family, nullptr);
    std::vector<uint8_t> block = {0x00, 0x00, 0xFF, 0x80};  // 0x80FF0000
    const float size = 16.0f / H;
    uint32_t sizeBits = 0;
    std::memcpy(&sizeBits, &size, 4);
    for (uint32_t v : {sizeBits, 0u, 1u})
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // The family's file name, as a narrow string record.
    const std::string name = "style.zfr";
    block.push_back(1);
    const uint32_t length = static_cast<uint32_t>(name.size() + 1);
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<uint8_t>(length >> (8 * i)));
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    ASSERT_TRUE(FontWriteFile((m_Dir / "block.bin").string(), block));
    Z_String path, folder;
    Z_HostPathToText((m_Dir / "block.bin").string(), path);
    path.GetDirectory(folder, true);
    Z_File file;
    ASSERT_TRUE(file.OpenRead(path));
    Z_TextElement e;
    ASSERT_EQ(e.Load(file, folder), 1);
    EXPECT_EQ(e.GetColor().packed, 0x80FF0000u);
    EXPECT_EQ(e.GetBaseColor().packed, 0x80FF0000u);
    EXPECT_EQ(e.GetHAlign(), 0u);
    EXPECT_EQ(e.GetVAlign(), 1u);
    EXPECT_EQ(e.GetFontFamily(), family);
    EXPECT_NE(e.GetFont(), nullptr);
    // Cut short: refused.
    Z_File shortFile;
    ASSERT_TRUE(shortFile.OpenRead(path));
    uint8_t skip[20];
    ASSERT_TRUE(shortFile.Read(skip, 20, 1));
    Z_TextElement f;
    EXPECT_EQ(f.Load(shortFile, folder), 0);
}

}  // namespace
