// Renders the glyphs of a TrueType (or other FreeType-readable) font into a
// font family: for each cell height, the glyphs of the chosen characters are
// drawn white with their coverage as alpha into square texture pages, one
// cell per glyph (its advance wide, the cell height tall, the baseline at
// the font's ascender), and described as the family's glyph records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/Z_FontFile.h"

struct FontPage {
    std::string name;              // file name of the page (".tga")
    uint32_t size = 0;             // width and height in texels
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA, top row first
};

struct FontRenderOptions {
    std::vector<uint32_t> cellHeights;  // pixel heights of the sizes, in file order
    std::vector<uint32_t> codes;        // UTF-16 code units to render (basic plane)
    uint32_t pageSize = 256;            // texels; a power of two
    std::string pagePrefix;             // page names: prefix + size + "_" + page + ".tga"
    float spacing = 0.001f;             // character spacing, fraction of the screen width
    float spaceWidth = 0.005f;          // space width, fraction of the screen width
};

// The printable ASCII characters, the Latin-1 supplement, a few common
// punctuation marks beyond it and the full block.
std::vector<uint32_t> FontDefaultCodes();

// Renders the family; false with a message when the font cannot be read or
// a glyph does not fit a page.
bool FontRender(const std::string& fontPath, const FontRenderOptions& options, Z_FontFileData& family,
                std::vector<FontPage>& pages, std::string& error);
