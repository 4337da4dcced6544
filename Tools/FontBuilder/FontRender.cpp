/*
 * Rasterises a font file through FreeType, one cell height after another. FontRender first finds,
 * through FitSize, the pixel size that suits the cell, then walks the character codes in ascending
 * order and packs their cells in rows from left to right, going on to a new page when a row no
 * longer fits. A pen position drives both the copied pixels and the texture coordinates of the
 * record, so the two must advance together. The results are filled in as the work goes on and are
 * whole only when it returns true.
 */
#include "Tools/FontBuilder/FontRender.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// Lets FontRender return early at any step. The face must go before the library, because
// FT_Done_FreeType also frees the faces that belong to it.
struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Chooses the largest pixel size whose line (ascender to descender) fits the
// cell; returns the ascender in pixels.
bool FitSize(FT_Face face, uint32_t cellHeight, int32_t& ascender)
{
    // Counts down from the cell height, since the size of a font is seldom the height of its line.
    // The test for 1 inside the loop returns before the unsigned counter could reach 0.
    for (uint32_t px = cellHeight; px >= 1; --px) {
        if (FT_Set_Pixel_Sizes(face, 0, px) != 0)
            return false;
        // Metrics are in 64ths of a pixel. Both are rounded away from the baseline: 912 (14.25)
        // gives 15 and -224 (-3.5) gives -4, a line of 19 pixels.
        const int32_t asc = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
        const int32_t desc = static_cast<int32_t>(face->size->metrics.descender >> 6);  // negative
        // One pixel is accepted even when the line is still too tall; the ascender is then held to
        // the cell, and FontRender clips the rest.
        if (asc - desc <= static_cast<int32_t>(cellHeight) || px == 1) {
            ascender = std::min<int32_t>(asc, static_cast<int32_t>(cellHeight));
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<uint32_t> FontDefaultCodes()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 127; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c < 256; ++c)
        codes.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu})
        codes.push_back(c);
    // The full block: the set-up screens draw their colour swatches with it.
    codes.push_back(0x2588u);
    return codes;
}

bool FontRender(const std::string& fontPath, const FontRenderOptions& options, Z_FontFileData& family,
                std::vector<FontPage>& pages, std::string& error)
{
    family = Z_FontFileData();
    family.version = 1;
    family.spacing = options.spacing;
    family.spaceWidth = options.spaceWidth;
    pages.clear();
    const uint32_t pageSize = options.pageSize;
    // A power of two shares no bit with the number below it: 256 & 255 is 0, but 192 & 191 is 128.
    if (pageSize < 16 || (pageSize & (pageSize - 1)) != 0) {
        error = "the page size must be a power of two of at least 16";
        return false;
    }
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    if (FT_New_Face(ft.library, fontPath.c_str(), 0, &ft.face) != 0) {
        error = "cannot read the font " + fontPath;
        return false;
    }
    std::vector<uint32_t> codes = options.codes;
    std::sort(codes.begin(), codes.end());
    // unique only joins neighbours, so the codes must be sorted first. A code asked for twice then
    // gets one cell.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    for (uint32_t cellHeight : options.cellHeights) {
        // The two extra texels are the empty border above and below, so a page of 256 takes cells
        // of up to 254.
        if (cellHeight == 0 || cellHeight + 2 > pageSize) {
            error = "a cell height does not fit a page: " + std::to_string(cellHeight);
            return false;
        }
        int32_t ascender = 0;
        if (!FitSize(ft.face, cellHeight, ascender)) {
            error = "the font has no size for " + std::to_string(cellHeight) + " pixels";
            return false;
        }
        Z_FontSizeRecord size;
        size.cellHeight = cellHeight;
        size.texCellHeight = static_cast<float>(cellHeight) / static_cast<float>(pageSize);
        size.complete = true;
        // Points into the vector of pages, which may move its elements when it grows; newPage
        // therefore sets it again with each page added.
        FontPage* page = nullptr;
        uint32_t penX = 0, penY = 0;
        auto newPage = [&] {
            pages.emplace_back();
            page = &pages.back();
            page->name = options.pagePrefix + std::to_string(cellHeight) + "_" + std::to_string(size.textures.size()) +
                         ".tga";
            page->size = pageSize;
            // Empty texels are white with zero alpha, so filtering at a glyph's edge fades the
            // alpha without darkening the colour.
            page->pixels.assign(static_cast<size_t>(pageSize) * pageSize, 0xFFFFFF00u);
            size.textures.push_back(Z_String(page->name.c_str()));
            penX = 1;
            penY = 1;
        };
        // Made before the first glyph, so even a size without glyphs has a page and the page index
        // below cannot go under zero.
        newPage();
        for (uint32_t code : codes) {
            if (code > 0xFFFF)
                continue;
            const FT_UInt index = FT_Get_Char_Index(ft.face, code);
            // Index 0 means the font lacks the character. Such codes are left out, except the
            // space, which keeps a record.
            if (index == 0 && code != 32)
                continue;
            if (FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = ft.face->glyph;
            // Rounded to the nearest pixel, 480 (7.5) giving 8, and at least 1 so that a mark
            // without advance still has a cell.
            const uint32_t advance = static_cast<uint32_t>(std::max<FT_Pos>((slot->advance.x + 32) >> 6, 1));
            if (advance + 2 > pageSize) {
                error = "a glyph is wider than a page";
                return false;
            }
            // On a page of 256, an advance of 8 fits at pen 247 (247 + 8 + 1 = 256) and moves to
            // the next row at 248.
            if (penX + advance + 1 > pageSize) {
                penX = 1;
                penY += cellHeight + 1;
            }
            // Tested after the row change, which may have moved the pen too low. The cell fits the
            // new page because its width and height were checked against an empty one.
            if (penY + cellHeight + 1 > pageSize) {
                newPage();
            }
            // The glyph's coverage, clipped to its cell.
            const FT_Bitmap& bitmap = slot->bitmap;
            for (uint32_t row = 0; row < bitmap.rows; ++row) {
                // bitmap_top counts upwards from the baseline: with an ascender of 12 and a top of
                // 9, the first row lands on row 3 of the cell.
                const int32_t y = ascender - slot->bitmap_top + static_cast<int32_t>(row);
                if (y < 0 || y >= static_cast<int32_t>(cellHeight))
                    continue;
                for (uint32_t col = 0; col < bitmap.width; ++col) {
                    const int32_t x = slot->bitmap_left + static_cast<int32_t>(col);
                    // Parts reaching outside the advance are cut off, since they would show up in
                    // the neighbouring cell.
                    if (x < 0 || x >= static_cast<int32_t>(advance))
                        continue;
                    const uint8_t coverage = bitmap.buffer[static_cast<int64_t>(row) * bitmap.pitch + col];
                    uint32_t& texel = page->pixels[static_cast<size_t>(penY + y) * pageSize + penX + x];
                    texel = 0xFFFFFF00u | std::max<uint32_t>(texel & 0xFF, coverage);
                }
            }
            Z_FontGlyphRecord g;
            g.texture = static_cast<uint16_t>(size.textures.size() - 1);
            g.code = static_cast<uint16_t>(code);
            // The advance stays in pixels, while the next three fields are fractions of the page:
            // 8 pixels of 256 give a width of 0.03125.
            g.advance = static_cast<float>(advance);
            g.texWidth = static_cast<float>(advance) / static_cast<float>(pageSize);
            g.u = static_cast<float>(penX) / static_cast<float>(pageSize);
            g.v = static_cast<float>(penY) / static_cast<float>(pageSize);
            size.glyphs.push_back(g);
            // Leaves one empty texel between cells, so that linear filtering does not pick up the
            // next glyph.
            penX += advance + 1;
        }
        family.sizes.push_back(std::move(size));
    }
    return true;
}
