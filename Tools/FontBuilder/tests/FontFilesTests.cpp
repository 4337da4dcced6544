// Font family files written by the font writer and read back by the font
// module: the checks of the reader, the family cache, the size choice, glyph
// lookup, the two materials of a page, and the batching of queued glyph quads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_Font.h"
#include "z_standard/Z_File.h"

namespace fs = std::filesystem;

namespace {

// Makes a glyph as on a page 256 texels wide: an advance of 8 gives a texture width of 0.03125.
// The page index is not checked against any size, which lets tests name pages that do not exist.
Z_FontGlyphRecord Glyph(uint16_t code, float advance, uint16_t texture = 0)
{
    return Z_FontGlyphRecord{texture, code, advance, advance / 256.0f, 0.25f, 0.5f};
}

// Names its pages by height and index, such as page16_0.tga, so two sizes of equal height share
// page names. The complete flag is not set here and not written by the encoder, so the tests see
// the reader's own verdict.
Z_FontSizeRecord Size(uint32_t height, std::vector<Z_FontGlyphRecord> glyphs, uint32_t pages = 1)
{
    Z_FontSizeRecord s;
    s.cellHeight = height;
    s.texCellHeight = height / 256.0f;
    for (uint32_t i = 0; i < pages; ++i)
        s.textures.push_back(Z_String(("page" + std::to_string(height) + "_" + std::to_string(i) + ".tga").c_str()));
    s.glyphs = std::move(glyphs);
    return s;
}

// The two widths differ, so a reader that mixed them up would not return the spacing the first
// test expects.
Z_FontFileData Family(std::vector<Z_FontSizeRecord> sizes)
{
    Z_FontFileData f;
    f.version = 1;
    f.spacing = 0.002f;
    f.spaceWidth = 0.01f;
    f.sizes = std::move(sizes);
    return f;
}

// Gives each test a directory of its own and clears the global font and material state after it,
// since families and pool entries would otherwise carry over into the next test of the process.
class FontFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process number and the test name keep test runs going on at the same time out of
        // each other's files.
        m_Dir = fs::temp_directory_path() / ("otfont_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
    }
    void TearDown() override
    {
        // Families hold materials of the pool, so they are released before the pool shuts down.
        Z_FontFamily::FreeAll();
        Z_MaterialPool::Shutdown();
        fs::remove_all(m_Dir);
    }
    // Writes a file into the test's directory and returns its path in the text form that
    // Z_FontFamily::Load takes. A failed write is reported, but the test goes on.
    Z_String Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(FontWriteFile((m_Dir / name).string(), bytes));
        Z_String path;
        Z_HostPathToText((m_Dir / name).string(), path);
        return path;
    }

    fs::path m_Dir;
};

// Six glyphs go in out of order and four come back: the second 'b' and the 'c' whose advance is
// not a number are dropped. The glyph on page 5 stays, although its size has one page, so a page
// index is no reason to refuse a glyph.
TEST_F(FontFilesTest, GlyphsAreCheckedAndSortedOnReading)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Z_FontFileData family = Family({Size(16, {Glyph('b', 7), Glyph('a', 6), Glyph('b', 9), Glyph('c', nan),
                                              Glyph(0x20AC, 10, 5), Glyph(' ', 4)})});
    const std::vector<uint8_t> bytes = FontFileEncode(family);
    Z_FontFileData read;
    ASSERT_EQ(Z_ParseFontFile(bytes.data(), bytes.size(), read), 1);
    ASSERT_EQ(read.sizes.size(), 1u);
    const Z_FontSizeRecord& s = read.sizes[0];
    EXPECT_TRUE(s.complete);
    ASSERT_EQ(s.glyphs.size(), 4u);
    EXPECT_EQ(s.glyphs[0].code, ' ');
    EXPECT_EQ(s.glyphs[1].code, 'a');
    EXPECT_EQ(s.glyphs[2].code, 'b');
    EXPECT_EQ(s.glyphs[2].advance, 7.0f);  // the first of the two 'b' glyphs
    EXPECT_EQ(s.glyphs[3].code, 0x20AC);
    // Exact comparison is right here, because floats are stored as their bit patterns and no
    // arithmetic comes between.
    EXPECT_EQ(read.spacing, 0.002f);
    ASSERT_EQ(s.textures.size(), 1u);
    EXPECT_EQ(s.textures[0], Z_String("page16_0.tga"));
}

TEST_F(FontFilesTest, DamagedFilesAreRefusedOrKeptAsFarAsRead)
{
    Z_FontFileData family = Family({Size(10, {Glyph('a', 5), Glyph('b', 6)}), Size(20, {Glyph('a', 9)})});
    std::vector<uint8_t> bytes = FontFileEncode(family);
    Z_FontFileData read;

    // Version 0 is refused, as is a header cut short.
    std::vector<uint8_t> zero = bytes;
    // The version is stored low byte first, so clearing this one byte turns 1 into 0.
    zero[0] = 0;
    EXPECT_EQ(Z_ParseFontFile(zero.data(), zero.size(), read), 0);
    // The header has 16 bytes; 11 end one byte before its third word is complete.
    EXPECT_EQ(Z_ParseFontFile(bytes.data(), 11, read), 0);
    EXPECT_TRUE(read.sizes.empty());

    // Cut inside the second glyph of the first size: that size keeps its
    // first glyph and the parse ends there.
    // Header, three words, the name "page10_0.tga" (flag, length, 13 units), G.
    const size_t firstGlyph = 16 + 12 + 5 + 2 * 13 + 4;
    // The glyphs start at 16 + 12 + 31 + 4 = 63. With 20 bytes each, 30 more bytes hold the first
    // glyph and half of the second.
    ASSERT_EQ(Z_ParseFontFile(bytes.data(), firstGlyph + 30, read), 1);
    ASSERT_EQ(read.sizes.size(), 1u);
    EXPECT_FALSE(read.sizes[0].complete);
    ASSERT_EQ(read.sizes[0].glyphs.size(), 1u);

    // Counts far beyond the data allocate nothing of their size.
    std::vector<uint8_t> huge = bytes;
    const uint32_t many = 0xFFFFFFF0u;
    // Offset 12 follows the version and the two widths. The parse still succeeds, and it is the
    // end of the data that stops it, not the count.
    std::memcpy(huge.data() + 12, &many, 4);  // size count
    ASSERT_EQ(Z_ParseFontFile(huge.data(), huge.size(), read), 1);
    EXPECT_EQ(read.sizes.size(), 3u);  // two real sizes, then one that ends the data
    EXPECT_FALSE(read.sizes.back().complete);
    std::memcpy(huge.data() + 12, &many, 4);
    // Offset 24 is the 16-byte header plus the height and texture height of the first size.
    // Nothing after a broken texture list can be located, so this size is the last one.
    std::memcpy(huge.data() + 24, &many, 4);  // texture count of the first size
    ASSERT_EQ(Z_ParseFontFile(huge.data(), huge.size(), read), 1);
    ASSERT_EQ(read.sizes.size(), 1u);
    EXPECT_TRUE(read.sizes[0].textures.empty());
}

TEST_F(FontFilesTest, FamiliesAreCachedByPath)
{
    const Z_String path = Write("family.zfr", FontFileEncode(Family({Size(12, {Glyph('x', 6)})})));
    const Z_FontHandle a = Z_FontFamily::Load(path);
    ASSERT_NE(a, nullptr);
    Z_FontFamily* family = Z_FontFamily::FromHandle(a);
    ASSERT_NE(family, nullptr);
    // The count starts at 0 and rises with each further load of the same path, so it tells the
    // loads beyond the first.
    EXPECT_EQ(family->GetUseCount(), 0u);
    EXPECT_EQ(Z_FontFamily::Load(path), a);
    EXPECT_EQ(family->GetUseCount(), 1u);
    EXPECT_EQ(Z_FontFamily::GetLoadedCount(), 1u);
    EXPECT_EQ(family->GetLargestCellHeight(), 12u);

    // Sixteen zero bytes are a full header with version 0, so the file is refused for its version
    // and not its length. Neither this file nor the missing one may enter the cache, which still
    // holds one family afterwards.
    EXPECT_EQ(Z_FontFamily::Load(Write("zero.zfr", std::vector<uint8_t>(16, 0))), nullptr);
    Z_String missing;
    Z_HostPathToText((m_Dir / "missing.zfr").string(), missing);
    EXPECT_EQ(Z_FontFamily::Load(missing), nullptr);
    EXPECT_EQ(Z_FontFamily::GetLoadedCount(), 1u);

    int local = 0;
    // FromHandle must answer null for an address that is not a loaded family. The same holds below
    // for a handle kept after FreeAll.
    EXPECT_EQ(Z_FontFamily::FromHandle(&local), nullptr);
    Z_FontFamily::FreeAll();
    EXPECT_EQ(Z_FontFamily::FromHandle(a), nullptr);
}

TEST_F(FontFilesTest, SizeChoiceAndGlyphLookup)
{
    // The sizes are out of order on purpose: a choice that relied on their order in the file would
    // fail some of the cases.
    Z_FontFileData file = Family({Size(10, {Glyph('a', 5)}), Size(30, {Glyph('a', 15)}), Size(20, {Glyph('a', 10)})});
    Z_FontFamily* family = Z_FontFamily::FromHandle(Z_FontFamily::Load(Write("sizes.zfr", FontFileEncode(file))));
    ASSERT_NE(family, nullptr);
    struct Case {
        float fraction;
        uint32_t height;
    };
    // 600 pixels: 0.025 asks for 15 (the smallest above is 20), 0.1 for 60
    // (the largest below is 30), exact matches win, out-of-range fractions clamp.
    for (const Case c : {Case{0.025f, 20}, Case{0.1f, 30}, Case{10.0f / 600.0f, 10}, Case{0.0f, 10},
                         Case{-1.0f, 10}, Case{0.05f, 30}, Case{0.034f, 20}, Case{2.0f, 30}}) {
        // For 0.034 the product is 20.4 and the answer 20, not the 30 above it, so the wanted
        // height is brought to whole pixels before the sizes are compared. A fraction of 2.0 is
        // held to 1.0 and asks for 600, which gives the largest size.
        const Z_Font* f = family->PickFontForHeight(600, c.fraction);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetCellHeight(), c.height) << c.fraction;
    }

    Z_FontFileData empty = Family({});
    Z_FontFamily* none = Z_FontFamily::FromHandle(Z_FontFamily::Load(Write("empty.zfr", FontFileEncode(empty))));
    ASSERT_NE(none, nullptr);
    // A family without sizes loads normally, so callers have to expect null from the size choice.
    EXPECT_EQ(none->PickFontForHeight(600, 0.5f), nullptr);

    std::vector<Z_FontGlyphRecord> many;
    // Makes 87 glyphs, 40 to 298 in steps of three. The search below then meets codes before the
    // first, in the gaps and after the last.
    for (uint16_t c = 40; c < 300; c += 3)
        many.push_back(Glyph(c, 4));
    Z_FontFamily* big =
        Z_FontFamily::FromHandle(Z_FontFamily::Load(Write("big.zfr", FontFileEncode(Family({Size(8, many)})))));
    ASSERT_NE(big, nullptr);
    const Z_Font* font = big->GetSize(0);
    for (uint32_t c = 0; c < 320; ++c) {
        const Z_FontGlyph* g = font->FindGlyph(c);
        const bool present = c >= 40 && c < 300 && (c - 40) % 3 == 0;
        ASSERT_EQ(g != nullptr, present) << c;
        if (g) {
            EXPECT_EQ(g->code, c);
        }
    }
}

TEST_F(FontFilesTest, PagesGetALinearAndAPointSampledMaterial)
{
    Z_MaterialPool::Init();
    // Loading a family creates materials and loads textures, so the pool and the texture manager
    // have to be running before it.
    Z_TextureMgr::Init(64);
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const std::vector<uint8_t> page = FontTgaEncode(white, 2, 2);
    Write("page16_0.tga", page);
    Write("page16_1.tga", page);
    // The size has pages 0 and 1, so the 'c' names one that does not exist.
    Z_FontFileData file = Family({Size(16, {Glyph('a', 5, 0), Glyph('b', 5, 1), Glyph('c', 5, 2)}, 2)});
    Z_FontFamily* family = Z_FontFamily::FromHandle(Z_FontFamily::Load(Write("mats.zfr", FontFileEncode(file))));
    ASSERT_NE(family, nullptr);
    const Z_Font* font = family->GetSize(0);
    ASSERT_EQ(font->GetTextureCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const Z_Material* linear = static_cast<Z_Material*>(RastHandleToObject(font->GetFontMaterial(i)));
        const Z_Material* point = static_cast<Z_Material*>(RastHandleToObject(font->GetPointMaterial(i)));
        ASSERT_NE(linear, nullptr);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(linear->name, Z_String(("Font_page16_" + std::to_string(i) + ".tga").c_str()));
        EXPECT_EQ(point->name, Z_String(("Point_Font_page16_" + std::to_string(i) + ".tga").c_str()));
        EXPECT_EQ(point->stages[0].texture, linear->stages[0].texture);
        // The mask clears bits 23 and 25 and the second constant sets bits 22 and 24; the other
        // bits must equal those of the linear material. The next two checks read the same change
        // as filter values of 1.
        EXPECT_EQ(point->stages[0].colorWord, (linear->stages[0].colorWord & 0xFD7FFFFFu) | 0x01400000u);
        EXPECT_EQ(MatMinFilter(point->stages[0].colorWord), 1u);
        EXPECT_EQ(MatMagFilter(point->stages[0].colorWord), 1u);
        EXPECT_EQ(point->stages[0].alphaWord, linear->stages[0].alphaWord);
    }
    // A glyph on a page the size does not have gets no material.
    EXPECT_EQ(font->FindGlyph('b')->fontMaterial, font->GetFontMaterial(1));
    EXPECT_EQ(font->FindGlyph('c')->fontMaterial, nullptr);
    EXPECT_EQ(font->FindGlyph('c')->pointMaterial, nullptr);
    // Families go first, then the textures, and TearDown ends with the pool. FreeAll runs a second
    // time there and finds nothing left.
    Z_FontFamily::FreeAll();
    Z_TextureMgr::Shutdown();
}

TEST_F(FontFilesTest, AFamilyTakesAtMostItsShareOfTheMaterialPool)
{
    Z_MaterialPool::Init();
    // 1,000 pages over four sizes (their textures need not exist): the
    // family stops taking materials at its share, and content loaded after
    // it still gets materials of its own. A fifth size of 250 would pass the
    // family's limit of pages and is read as cut short.
    std::vector<Z_FontSizeRecord> sizes;
    // 'a' lies on the first page of each size and 'b' on the last, so their materials show how far
    // the family got.
    for (uint32_t s = 0; s < 5; ++s)
        sizes.push_back(Size(10 + s, {Glyph('a', 5, 0), Glyph('b', 5, 249)}, 250));
    const uint32_t before = Z_MaterialPool::GetUsedCount();
    Z_FontFamily* family =
        Z_FontFamily::FromHandle(Z_FontFamily::Load(Write("pages.zfr", FontFileEncode(Family(sizes)))));
    ASSERT_NE(family, nullptr);
    // Each page takes a pair of materials, so an odd limit is rounded down to an even one: 5 would
    // allow 4.
    EXPECT_EQ(Z_MaterialPool::GetUsedCount() - before, Z_FONT_MAX_MATERIALS / 2 * 2);
    const Z_Font* first = family->GetSize(0);
    EXPECT_NE(first->FindGlyph('a')->fontMaterial, nullptr);
    // The share runs out before page 249 of the first size, so later sizes get no materials at
    // all.
    EXPECT_EQ(first->FindGlyph('b')->fontMaterial, nullptr);
    EXPECT_EQ(family->GetSize(3)->FindGlyph('a')->fontMaterial, nullptr);
    // Running out of materials does not shorten the page list; only the limit of pages does, as
    // the empty fifth size shows.
    EXPECT_EQ(family->GetSize(3)->GetTextureCount(), 250u);
    EXPECT_EQ(family->GetSize(4)->GetTextureCount(), 0u);
    EXPECT_NE(Z_MaterialPool::FindOrLoad(Z_String("after"), nullptr, 1), nullptr);
    // A second family naming pages the first already has takes nothing new.
    Z_FontFamily::Load(Write("again.zfr", FontFileEncode(Family({Size(10, {Glyph('a', 5, 0)}, 10)}))));
    // page10_0.tga already has its pair in the pool. The one extra material is the one named
    // "after", taken above.
    EXPECT_EQ(Z_MaterialPool::GetUsedCount() - before, Z_FONT_MAX_MATERIALS / 2 * 2 + 1);
}

// Collects what the fake renderer functions below are given. The two flags stand for the current
// render state, from which the fakes answer with the former value.
struct DrawLog {
    std::vector<uint32_t> quads;
    std::vector<void*> materials;
    uint32_t blend = 0, test = 0;
};
// Global because the fakes are plain functions without a context argument. The test resets it
// before drawing.
DrawLog sDraw;

// Checks that a quad has four vertices and six indices and that the last quad uses the last
// vertex. For 300 quads that is 1200 vertices and 1800 indices, with 1199 at index position 1798.
int32_t FakeDraw(const void*, uint32_t count, uint32_t format, const uint16_t* indices, uint32_t indexCount)
{
    EXPECT_EQ(format, GLYPH_VERTEX_FORMAT);
    EXPECT_EQ(indexCount, count / 4 * 6);
    EXPECT_EQ(indices[indexCount - 2], count - 1);
    sDraw.quads.push_back(count / 4);
    return 0;
}
// Logs each call, so the test can tell how often the material is set and not only which one.
int32_t FakeMaterial(Z_Material* m)
{
    sDraw.materials.push_back(m);
    return 0;
}
// Returns the former flag, as the caller needs it to put the state back after drawing. The other
// two arguments are not recorded.
uint32_t FakeBlend(uint32_t flag, uint32_t, uint32_t)
{
    const uint32_t old = sDraw.blend;
    sDraw.blend = flag;
    return old;
}
uint32_t FakeTest(uint32_t flag, float)
{
    const uint32_t old = sDraw.test;
    sDraw.test = flag;
    return old;
}

TEST_F(FontFilesTest, QueuedQuadsDrawInBatchesOfThreeHundred)
{
    // The renderer is reached through these global function pointers, so the batching can be
    // tested without a window or device.
    RastDrawIndexedTriList = FakeDraw;
    RastSetMaterial = FakeMaterial;
    RastSetAlphaBlend = FakeBlend;
    RastSetAlphaTest = FakeTest;
    sDraw = DrawLog();
    Z_MaterialPool::Init();
    Z_RastHandle a = Z_MaterialPool::FindOrLoad(Z_String("a"), nullptr, 1);
    Z_RastHandle b = Z_MaterialPool::FindOrLoad(Z_String("b"), nullptr, 1);

    std::vector<Z_GlyphQuad> quads(305);
    for (Z_GlyphQuad& q : quads) {
        // Clears the fields that the test does not set, so that no quad carries indeterminate
        // values.
        std::memset(&q, 0, sizeof(q));
        q.opacity = 1.0f;
        q.material = a;
    }
    quads[10].opacity = 0.0f;  // never drawn
    // The change of material comes after the 300th visible quad, so the limit of a batch and the
    // change of material are met separately.
    quads[303].material = b;
    quads[304].material = b;
    for (const Z_GlyphQuad& q : quads)
        Z_Font::QueueQuad(&q);
    // The transparent quad is counted too: it is left out when drawing, not when queued.
    EXPECT_EQ(Z_Font::GetQueuedCount(), 305u);
    Z_Font::DrawQueuedText();
    // 304 visible quads: 300, then the 2 left with a, then the 2 with b.
    EXPECT_EQ(sDraw.quads, (std::vector<uint32_t>{300, 2, 2}));
    // Three draws but two material calls: starting a new batch with the same material does not set
    // it again.
    ASSERT_EQ(sDraw.materials.size(), 2u);
    EXPECT_EQ(sDraw.materials[0], RastHandleToObject(a));
    EXPECT_EQ(sDraw.materials[1], RastHandleToObject(b));
    // Both flags must be back at the 0 they had before drawing.
    EXPECT_EQ(sDraw.blend, 0u);
    EXPECT_EQ(sDraw.test, 0u);
    EXPECT_EQ(Z_Font::GetQueuedCount(), 0u);

    // The pointers outlive the test, so they are cleared to keep later tests from calling the
    // fakes.
    RastDrawIndexedTriList = nullptr;
    RastSetMaterial = nullptr;
    RastSetAlphaBlend = nullptr;
    RastSetAlphaTest = nullptr;
}

}  // namespace
