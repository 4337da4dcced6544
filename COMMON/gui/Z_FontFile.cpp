/*
 * Turns the bytes of a font file into plain records, treating each count in the data as unproven
 * until it is held against the bytes left. Z_ParseFontFile reads the header and calls ReadSize for
 * each size, which reads page names and glyphs and passes the glyphs through Z_CheckFontGlyphs.
 * One cursor and one page allowance run through all sizes, so records must be read in file order.
 */
#include "gui/Z_FontFile.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "z_standard/Z_TableReader.h"

namespace {

// The smallest possible size record: four words and no names or glyphs.
constexpr size_t MIN_SIZE_BYTES = 16;
// The smallest string record: flag and length.
constexpr size_t MIN_STRING_BYTES = 5;
constexpr size_t GLYPH_BYTES = 20;

bool ReadSize(Z_DataCursor& c, Z_FontSizeRecord& s, uint32_t& pagesLeft)
{
    uint32_t textureCount = 0;
    if (!c.Get(s.cellHeight) || !c.Get(s.texCellHeight) || !c.Get(textureCount))
        return false;
    // Checked before the reserve, so a false count cannot force a large allocation: 100 bytes left
    // can hold at most 20 names.
    if (textureCount > Z_FONT_MAX_TEXTURES || textureCount > pagesLeft || textureCount > c.Left() / MIN_STRING_BYTES)
        return false;
    pagesLeft -= textureCount;
    s.textures.reserve(textureCount);
    for (uint32_t i = 0; i < textureCount; ++i) {
        Z_String name;
        if (!c.Get(name))
            return false;
        s.textures.push_back(name);
    }
    uint32_t glyphCount = 0;
    if (!c.Get(glyphCount))
        return false;
    // Only what the data holds is read: a count past the end reads the
    // glyphs that are there and fails.
    const size_t present = std::min<size_t>(glyphCount, c.Left() / GLYPH_BYTES);
    s.glyphs.reserve(present);
    for (size_t i = 0; i < present; ++i) {
        Z_FontGlyphRecord g;
        c.Get(g.texture);
        c.Get(g.code);
        c.Get(g.advance);
        c.Get(g.texWidth);
        c.Get(g.u);
        c.Get(g.v);
        s.glyphs.push_back(g);
    }
    Z_CheckFontGlyphs(s.glyphs);
    // Compares the count read, not the count kept, so glyphs dropped by the check do not make the
    // size incomplete.
    return present == glyphCount;
}

}  // namespace

void Z_CheckFontGlyphs(std::vector<Z_FontGlyphRecord>& glyphs)
{
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [](const Z_FontGlyphRecord& g) {
                                    return !std::isfinite(g.advance) || !std::isfinite(g.texWidth) ||
                                           !std::isfinite(g.u) || !std::isfinite(g.v);
                                }),
                 glyphs.end());
    // std::unique removes only neighbours, so sorting comes first, and the stable sort keeps the
    // earliest of equal codes. Codes 66, 65, 65 become 65, 66 with the first 65 kept.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Z_FontGlyphRecord& a, const Z_FontGlyphRecord& b) { return a.code < b.code; });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                             [](const Z_FontGlyphRecord& a, const Z_FontGlyphRecord& b) { return a.code == b.code; }),
                 glyphs.end());
}

int Z_ParseFontFile(const uint8_t* data, size_t size, Z_FontFileData& out)
{
    out = Z_FontFileData();
    try {
        Z_DataCursor c(data, size);
        uint32_t sizeCount = 0;
        if (!c.Get(out.version) || out.version == 0)
            return 0;
        if (!c.Get(out.spacing) || !c.Get(out.spaceWidth) || !c.Get(sizeCount)) {
            out = Z_FontFileData();
            return 0;
        }
        const size_t room = std::max<size_t>(c.Left() / MIN_SIZE_BYTES, 1);
        // With 160 bytes left, room is 10, so a huge size count reserves no more than 10 entries.
        out.sizes.reserve(std::min<size_t>({sizeCount, room, Z_FONT_MAX_SIZES}));
        uint32_t pagesLeft = Z_FONT_MAX_PAGES;
        for (uint32_t i = 0; i < sizeCount && i < Z_FONT_MAX_SIZES; ++i) {
            out.sizes.emplace_back();
            // A broken size stays in the list, marked incomplete, and ends the loop because the
            // cursor no longer stands at the start of a record. The parse still returns 1, so
            // callers can receive a partly filled last size.
            out.sizes.back().complete = ReadSize(c, out.sizes.back(), pagesLeft);
            if (!out.sizes.back().complete)
                break;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        out = Z_FontFileData();
        return 0;
    }
}
