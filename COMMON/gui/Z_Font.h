// Bitmap fonts. A font family (one ".zfr" file) holds several sizes of one
// typeface; each size (Z_Font) is a set of glyph rectangles on one or more
// textures, each texture with a linearly filtered "Font_" material and a
// point-sampled "Point_Font_" material. Families are loaded by path, cached
// for the whole run and freed together by Z_FontFamily::FreeAll.
//
// Text elements queue one glyph quad per visible character into the text
// quad queue; Z_Font::DrawQueuedText draws the queue in batches of up to 300
// quads, changing the material only between runs of quads that share one,
// and empties it. The queue holds pointers: the owner of a quad must not
// change or free it before the queue is drawn (or flushed with
// Z_Font::DrawQueuedText).
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_FontFile.h"
#include "z_standard/Z_String.h"

struct Z_FontGlyph {
    uint16_t texture;  // index into the font's textures
    uint16_t code;     // UTF-16 code unit
    float advance;     // advance width in pixels at the font's own size
    float texWidth;    // width in texture coordinates
    float u, v;        // top-left texture coordinate
    Z_RastHandle fontMaterial;   // null when the texture index is out of range
    Z_RastHandle pointMaterial;
};

// One pre-transformed, coloured, textured vertex (vertex format 0x144).
struct Z_GlyphVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(Z_GlyphVertex) == 28, "glyph vertices are 28 bytes");

// A glyph quad in strip order: bottom-left, bottom-right, top-left, top-right
// (drawn as the triangles 0, 1, 2 and 1, 3, 2).
struct Z_GlyphQuad {
    Z_GlyphVertex v[4];
    float opacity;
    Z_RastHandle material;
};

// The vertex format of glyph quads: XYZRHW | DIFFUSE | TEX1.
constexpr uint32_t GLYPH_VERTEX_FORMAT = 0x144;
// The most materials one font family takes from the shared pool (a sixteenth
// of it, two per texture page): pages past it get no materials and no
// texture, and their glyphs draw with the default material.
constexpr uint32_t Z_FONT_MAX_MATERIALS = MATERIAL_POOL_SIZE / 16;

// Quads one draw call takes.
constexpr uint32_t GLYPH_BATCH_QUADS = 300;

typedef void* Z_FontHandle;

class Z_Font
{
public:
    // Texture flags the font loads its pages with.
    static constexpr uint32_t TEXTURE_FLAGS = 0x400;

    Z_Font() = default;
    ~Z_Font();
    Z_Font(const Z_Font&) = delete;
    Z_Font& operator=(const Z_Font&) = delete;

    // Takes a size record: loads its textures from folder + name, finds or
    // makes their two materials and resolves every glyph's materials.
    // materialsLeft is what the family may still take from the material
    // pool; a page that would need more is left without texture and
    // materials.
    void Build(const Z_FontSizeRecord& record, const Z_String& folder, uint32_t& materialsLeft);

    // The glyph of a UTF-16 code, or null (binary search).
    const Z_FontGlyph* FindGlyph(uint32_t code) const;

    uint32_t GetCellHeight() const { return m_CellHeight; }
    float GetTexCellHeight() const { return m_TexCellHeight; }
    uint32_t GetGlyphCount() const { return static_cast<uint32_t>(m_Glyphs.size()); }
    const Z_FontGlyph* GetGlyphs() const { return m_Glyphs.data(); }
    uint32_t GetTextureCount() const { return static_cast<uint32_t>(m_TextureNames.size()); }
    const Z_String& GetTextureName(uint32_t i) const { return m_TextureNames[i]; }
    uint32_t GetTexture(uint32_t i) const { return i < m_Textures.size() ? m_Textures[i] : 0; }
    Z_RastHandle GetFontMaterial(uint32_t i) const { return i < m_FontMaterials.size() ? m_FontMaterials[i] : nullptr; }
    Z_RastHandle GetPointMaterial(uint32_t i) const { return i < m_PointMaterials.size() ? m_PointMaterials[i] : nullptr; }

    // --- The text quad queue ------------------------------------------------
    static void QueueQuad(const Z_GlyphQuad* quad);
    static uint32_t GetQueuedCount();
    // Draws the visible queued quads and empties the queue.
    static void DrawQueuedText();
    // Empties the queue without drawing.
    static void ClearQueue();
    // A number that changes whenever the queue is emptied: a quad queued
    // under the current number may still be in the queue.
    static uint32_t GetQueueGeneration();

private:
    uint32_t m_CellHeight = 0;
    float m_TexCellHeight = 0.0f;
    std::vector<Z_FontGlyph> m_Glyphs;
    std::vector<Z_String> m_TextureNames;
    std::vector<uint32_t> m_Textures;
    std::vector<Z_RastHandle> m_FontMaterials;
    std::vector<Z_RastHandle> m_PointMaterials;
};

class Z_FontFamily
{
public:
    // The cached family of the path (its use count raised), else the file
    // is read: null when it is missing, unreadable, or its version is 0.
    static Z_FontHandle Load(const Z_String& path);
    // The family behind a handle, or null for a handle that is not loaded.
    static Z_FontFamily* FromHandle(Z_FontHandle handle);
    // Frees every family and font (shut-down). Handles become invalid.
    static void FreeAll();
    static uint32_t GetLoadedCount();
    // The family text elements take at construction (null: none).
    static void SetDefault(Z_FontHandle handle);
    static Z_FontHandle GetDefault();

    // The size for text whose height is the fraction of the screen height
    // (read from the renderer), or null without sizes.
    Z_Font* PickFont(float fraction) const;
    // As PickFont for a given screen height: the size whose cell height is
    // truncate(height x fraction + 0.5); else the smallest above; else the
    // largest below; equal heights keep the earlier size.
    Z_Font* PickFontForHeight(uint32_t screenHeight, float fraction) const;

    const Z_String& GetPath() const { return m_Path; }
    uint32_t GetUseCount() const { return m_UseCount; }
    float GetSpacing() const { return m_Spacing; }
    float GetSpaceWidth() const { return m_SpaceWidth; }
    uint32_t GetLargestCellHeight() const { return m_LargestCell; }
    uint32_t GetSizeCount() const { return static_cast<uint32_t>(m_Sizes.size()); }
    Z_Font* GetSize(uint32_t i);

private:
    Z_String m_Path;
    uint32_t m_UseCount = 0;
    float m_Spacing = 0.0f;
    float m_SpaceWidth = 0.0f;
    uint32_t m_LargestCell = 0;
    std::list<Z_Font> m_Sizes;
};
