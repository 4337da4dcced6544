// The font family file (".zfr"), little-endian:
//   u32 version (non-zero), f32 character spacing and f32 space width (both
//   fractions of the screen width), u32 size count, then per size:
//   u32 cell height in pixels, f32 cell height in texture coordinates,
//   u32 texture count N, N string records (texture file names relative to the
//   family file's folder), u32 glyph count G, G glyphs of 20 bytes
//   {u16 texture index, u16 UTF-16 code, f32 advance in pixels, f32 width in
//   texture coordinates, f32 u, f32 v}.
//
// The parser checks every count against the bytes that remain before it
// allocates. A size cut short by the end of the data is kept with what was
// read of it and ends the parse (every later size would be empty). Glyphs
// are checked and sorted: a glyph with a value that is not finite is
// dropped, the rest are sorted by code, and of several glyphs with one code
// the first in the file is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

struct Z_FontGlyphRecord {
    uint16_t texture;
    uint16_t code;
    float advance;
    float texWidth;
    float u;
    float v;
};

struct Z_FontSizeRecord {
    uint32_t cellHeight = 0;
    float texCellHeight = 0.0f;
    std::vector<Z_String> textures;
    std::vector<Z_FontGlyphRecord> glyphs;
    bool complete = false;  // the whole record was read
};

struct Z_FontFileData {
    uint32_t version = 0;
    float spacing = 0.0f;
    float spaceWidth = 0.0f;
    std::vector<Z_FontSizeRecord> sizes;
};

// Most textures one size may name, most sizes a family may hold, most
// textures all the sizes of a family may name together (a size that would
// pass it counts as cut short).
constexpr uint32_t Z_FONT_MAX_TEXTURES = 256;
constexpr uint32_t Z_FONT_MAX_SIZES = 256;
constexpr uint32_t Z_FONT_MAX_PAGES = 1024;
// Largest family file read.
constexpr uint32_t Z_FONT_MAX_FILE_BYTES = 16u << 20;

// 1 when the header was read and the version is not 0; 0 otherwise (the
// data is then left empty). Allocation failures refuse the file.
int Z_ParseFontFile(const uint8_t* data, size_t size, Z_FontFileData& out);

// Sorts the glyphs by code and drops those that are not finite or repeat a
// code (the first kept).
void Z_CheckFontGlyphs(std::vector<Z_FontGlyphRecord>& glyphs);
