// One line of text laid out as textured glyph quads in 3-D and drawn lit,
// in batches of 100 quads, placed in the screens' GUI 3-D frame. The glyphs
// come from a bitmap font family: one of its sizes is picked for texture
// resolution and scaled to a height given in 3-D units.
//
// Local layout: the text lies in the element's x-z plane (y = 0), z upwards,
// faces turned towards -y. Horizontal alignment 0 centres the text on the
// position, 1 starts it there, 2 ends it there; vertical alignment 0 centres
// it, 1 hangs it below the position, 2 stands it on it.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Font.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

// A vertex of a glyph quad (position, normal, one texture coordinate pair).
struct Z_Vertex3DText {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(Z_Vertex3DText) == 32, "3-D text vertices are 32 bytes");

struct Z_GlyphQuad3D {
    float advance = 0.0f;               // 3-D units; 0 without a glyph
    const Z_FontGlyph* glyph = nullptr;  // null when the font has none
    Z_Vertex3DText v[4] = {};
};

class Z_TextElement3D
{
public:
    // Quads of one draw call.
    static constexpr uint32_t BATCH_QUADS = 100;
    // Vertex format: position, normal, one texture coordinate pair.
    static constexpr uint32_t VERTEX_FORMAT = 0x112;

    Z_TextElement3D();

    void SetText(const Z_String& text);
    const Z_String& GetText() const { return m_Text; }
    // Picks the size again, rebuilds the quads and lays them out.
    void Rebuild();
    void SetFont(Z_FontHandle family);
    void SetHeight(float height);
    // Clamped to 0..1.
    void SetSizeFraction(float fraction);
    void SetHAlign(uint32_t align);
    void SetVAlign(uint32_t align);
    void SetColor(const Z_Color& color) { m_Color = color; }
    void SetPosition(const Z_Vector& p) { m_Position = p; }
    void SetOrientation(const Z_Quaternion& q) { m_Orientation = q; }
    void SetScale(const Z_Vector& s) { m_Scale = s; }
    void Clear();

    // Draws the quads with lighting on, in batches of 100 and at every change
    // of glyph texture.
    void Draw();
    // The w x h box outline in the element's plane, placed by the alignment.
    void DrawOutline(const Z_Color& color, float w, float h) const;
    void DrawBounds(const Z_Color& color) const;
    uint32_t IntersectRay(const Z_Vector ray[2], Z_Vector* hit) const;
    uint32_t IntersectBox(const Z_Vector ray[2], float w, float h, Z_Vector* hit) const;
    uint32_t IsVisible(const void* frustum) const;
    void GetWorldPosition(Z_Vector* out) const;
    // An oriented box of size (w, 0.4, h), placed by the alignment and the
    // world matrix.
    Z_OrientedBox MakeBox(float w, float h) const;
    Z_Matrix GetWorldMatrix() const;

    Z_FontHandle GetFont() const { return m_Font; }
    const Z_Color& GetColor() const { return m_Color; }
    const Z_Vector& GetPosition() const { return m_Position; }
    const Z_Quaternion& GetOrientation() const { return m_Orientation; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetSizeFraction() const { return m_SizeFraction; }
    uint32_t GetHAlign() const { return m_HAlign; }
    uint32_t GetVAlign() const { return m_VAlign; }
    const std::vector<Z_GlyphQuad3D>& GetQuads() const { return m_Quads; }
    // Draw calls of the last Draw.
    uint32_t GetLastBatchCount() const { return m_LastBatches; }

private:
    void Layout();

    Z_String m_Text;
    Z_FontHandle m_Font;
    Z_Color m_Color;
    Z_Vector m_Position;
    Z_Quaternion m_Orientation;
    float m_Width;
    float m_Height;
    float m_SizeFraction;
    Z_Vector m_Scale;
    uint32_t m_HAlign;
    uint32_t m_VAlign;
    const Z_Font* m_Picked;
    std::vector<Z_GlyphQuad3D> m_Quads;
    uint32_t m_LastBatches;
};
