/*
 * Turns a string into glyph quads scaled from bitmap-font pixels to 3-D units, then draws,
 * outlines and hit-tests them through one world matrix. SetText stores advances, texture
 * coordinates and the total width; Layout then fills in the corner positions from the alignment.
 * No quads are built until m_Picked is set, so a new element needs Rebuild, or a setter that calls
 * it, before its text shows. Draw copies the quads into arrays shared between elements, while
 * MakeBox supplies the box for the bounds, ray and visibility tests.
 */
#include "gui/Z_TextElement3D.h"

#include <algorithm>

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_GuiFrame3D.h"
#include "z_standard/Z_Frustum.h"

namespace {

// The arrays every 3-D text draws from: one batch of 100 glyph quads.
Z_Vertex3DText sText3DVertices[Z_TextElement3D::BATCH_QUADS * 4];
uint16_t sText3DIndices[Z_TextElement3D::BATCH_QUADS * 6];

Z_Material* Text3DMaterial(const Z_FontGlyph* glyph)
{
    return glyph ? static_cast<Z_Material*>(RastHandleToObject(glyph->fontMaterial)) : nullptr;
}

}  // namespace

Z_TextElement3D::Z_TextElement3D()
    : m_Font(Z_FontFamily::GetDefault()),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_Width(0.0f),
      m_Height(0.5f),
      m_SizeFraction(0.05f),
      m_Scale(1.0f, 1.0f, 1.0f),
      m_HAlign(0),
      m_VAlign(0),
      m_Picked(nullptr),
      m_LastBatches(0)
{
}

// Without a picked font only the string is kept; Rebuild passes it back in here once a size is
// picked.
void Z_TextElement3D::SetText(const Z_String& text)
{
    m_Text = text;
    if (m_Picked == nullptr)
        return;
    const float p = static_cast<float>(m_Picked->GetCellHeight());
    if (p <= 0.0f || m_Height <= 0.0f)
        return;
    m_Quads.clear();
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Font);
    if (family == nullptr) {
        m_Picked = nullptr;
        return;
    }
    m_Quads.reserve(text.GetLength());
    // k converts font pixels to 3-D units: a cell height of 32 and m_Height 0.5 give 0.015625, so
    // an advance of 16 becomes 0.25. A space moves the pen by a fifth of the height instead, here
    // 0.1.
    const float k = m_Height / p, spaceAdvance = m_Height * 0.2f;
    float pen = 0.0f;
    for (uint32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[static_cast<int32_t>(i)];
        Z_GlyphQuad3D q;
        q.glyph = m_Picked->FindGlyph(c);
        if (q.glyph) {
            q.advance = k * q.glyph->advance;
            const float uL = q.glyph->u, vT = q.glyph->v;
            const float uR = uL + q.glyph->texWidth, vB = vT + m_Picked->GetTexCellHeight();
            // Corners run bottom left, bottom right, top left, top right; Layout's corner table
            // and the index pattern in Draw rely on the same order.
            const float uv[4][2] = {{uL, vB}, {uR, vB}, {uL, vT}, {uR, vT}};
            for (int j = 0; j < 4; ++j) {
                q.v[j].ny = -1.0f;
                q.v[j].u = uv[j][0];
                q.v[j].v = uv[j][1];
            }
            pen += c == u' ' ? spaceAdvance : q.advance;
        }
        // A character without a glyph still gets an entry, with no width, so m_Quads keeps one
        // entry per character.
        m_Quads.push_back(q);
    }
    m_Width = pen;
    Layout();
}

void Z_TextElement3D::Rebuild()
{
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Font);
    m_Picked = family ? family->PickFont(m_SizeFraction) : nullptr;
    SetText(m_Text);
    Layout();
}

void Z_TextElement3D::SetFont(Z_FontHandle family)
{
    m_Font = family;
    Rebuild();
}

void Z_TextElement3D::SetHeight(float height)
{
    m_Height = height;
    Rebuild();
}

void Z_TextElement3D::SetSizeFraction(float fraction)
{
    // The negated test also turns NaN into 0, which std::min would let through.
    m_SizeFraction = !(fraction >= 0.0f) ? 0.0f : std::min(fraction, 1.0f);
    Rebuild();
}

void Z_TextElement3D::SetHAlign(uint32_t align)
{
    if (align == m_HAlign)
        return;
    m_HAlign = align;
    Layout();
}

void Z_TextElement3D::SetVAlign(uint32_t align)
{
    if (align == m_VAlign)
        return;
    m_VAlign = align;
    Layout();
}

void Z_TextElement3D::Clear()
{
    m_Text = Z_String("");
    m_Quads.clear();
    m_Width = 0.0f;
}

void Z_TextElement3D::Layout()
{
    if (m_Picked == nullptr || m_Quads.empty() || m_HAlign > 2 || m_VAlign > 2)
        return;
    // x0 is the left edge and t the top edge. With width 2 and height 0.5, horizontal 2 and
    // vertical 1 put the text at x -2 to 0 and z -0.5 to 0.
    const float x0 = m_HAlign == 0 ? -m_Width / 2.0f : m_HAlign == 1 ? 0.0f : -m_Width;
    const float t = m_VAlign == 0 ? m_Height / 2.0f : m_VAlign == 1 ? 0.0f : m_Height;
    float pen = 0.0f;
    for (Z_GlyphQuad3D& q : m_Quads) {
        if (q.glyph == nullptr)
            continue;
        const float x = pen + x0;
        const float corner[4][2] = {{x, t - m_Height}, {x + q.advance, t - m_Height}, {x, t}, {x + q.advance, t}};
        for (int j = 0; j < 4; ++j) {
            q.v[j].x = corner[j][0];
            q.v[j].y = 0.0f;
            q.v[j].z = corner[j][1];
        }
        // Must advance exactly as SetText does, or m_Width no longer matches the quads and centred
        // text drifts.
        pen += q.glyph->code == 32 ? m_Height * 0.2f : q.advance;
    }
}

Z_Matrix Z_TextElement3D::GetWorldMatrix() const
{
    return Z_GuiWorldMatrix(m_Position, m_Orientation, m_Scale);
}

void Z_TextElement3D::Draw()
{
    m_LastBatches = 0;
    if (m_Quads.empty())
        return;
    const uint32_t blend = Z_RastCall(RastSetAlphaBlend, 1u, 5u, 6u);
    const uint32_t test = Z_RastCall(RastSetAlphaTest, 0u, 0.0f);
    Z_RastCall(RastSetLighting, 1u, 0u);
    Z_RastCall(RastSetWorldMatrix, GetWorldMatrix());
    uint32_t pending = 0;
    Z_Material* current = nullptr;
    uint32_t savedSource = 0;
    // With nothing pending this does nothing, so m_LastBatches counts real draw calls only.
    auto flush = [&]() {
        if (pending == 0)
            return;
        Z_RastCall(RastDrawIndexedTriList, static_cast<const void*>(sText3DVertices), pending * 4, VERTEX_FORMAT,
                   static_cast<const uint16_t*>(sText3DIndices), pending * 6);
        ++m_LastBatches;
        pending = 0;
    };
    for (const Z_GlyphQuad3D& q : m_Quads) {
        if (q.glyph == nullptr)
            continue;
        // The arrays hold 100 quads, so a full batch goes out before the next write: 250 quads of
        // one material make batches of 100, 100 and 50.
        if (pending == BATCH_QUADS)
            flush();
        Z_Material* material = Text3DMaterial(q.glyph);
        if (material != current) {
            // Pending quads belong to the old material and must be drawn before it changes.
            // savedSource holds one value, so the old material gets its own back before the new
            // one's is saved.
            flush();
            if (current) {
                current->diffuseSource = savedSource;
                current->changed = 1;
            }
            current = material;
            if (current) {
                current->changed = 1;
                savedSource = current->diffuseSource;
                current->diffuseSource = 0;
                current->diffuse = m_Color;
                Z_RastCall(RastSetMaterial, current);
            }
        }
        const uint32_t a = pending * 4;
        for (int j = 0; j < 4; ++j)
            sText3DVertices[a + static_cast<uint32_t>(j)] = q.v[j];
        const uint16_t base = static_cast<uint16_t>(a);
        // The two triangles share corners 1 and 2. The third quad of a batch has base 8 and gives
        // 8, 9, 10 and 9, 11, 10; the largest index is 399.
        const uint16_t idx[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                 static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                                 static_cast<uint16_t>(base + 2)};
        std::copy(idx, idx + 6, sText3DIndices + pending * 6);
        ++pending;
    }
    flush();
    if (current) {
        current->diffuseSource = savedSource;
        current->changed = 1;
    }
    Z_RastCall(RastSetAlphaBlend, blend, 5u, 6u);
    Z_RastCall(RastSetAlphaTest, test, 0.0f);
}

Z_OrientedBox Z_TextElement3D::MakeBox(float w, float h) const
{
    Z_OrientedBox box;
    box.Clear();
    box.m_HalfExtents.Set(w / 2.0f, 0.2f, h / 2.0f);
    // The box must cover the aligned text: width 2 with alignment 1 spans 0 to 2, so cx is 1.
    const float cx = m_HAlign == 1 ? w / 2.0f : m_HAlign == 2 ? -w / 2.0f : 0.0f;
    const float cz = m_VAlign == 1 ? -h / 2.0f : m_VAlign == 2 ? h / 2.0f : 0.0f;
    box.m_Centre.Set(cx, 0.0f, cz);
    const Z_Matrix world = GetWorldMatrix();
    box.m_Centre.Transform(world);
    box.m_Rotation = Z_GuiWorldOrientation(m_Orientation);
    // m_Rotation comes from the orientation alone, so the scale goes into the half extents here;
    // the centre already got it from the world matrix.
    box.m_HalfExtents.Set(box.m_HalfExtents.x * m_Scale.x, box.m_HalfExtents.y * m_Scale.y,
                          box.m_HalfExtents.z * m_Scale.z);
    return box;
}

void Z_TextElement3D::DrawOutline(const Z_Color& color, float w, float h) const
{
    if (RastDrawLineStrip == nullptr)
        return;
    const float x0 = m_HAlign == 1 ? 0.0f : m_HAlign == 2 ? -w : -w / 2.0f;
    const float z0 = m_VAlign == 1 ? -h : m_VAlign == 2 ? 0.0f : -h / 2.0f;
    struct Vertex {
        float x, y, z;
        uint32_t diffuse;
    } v[5];
    // The fifth point repeats the first to close the strip.
    const float xs[5] = {x0, x0 + w, x0 + w, x0, x0};
    const float zs[5] = {z0, z0, z0 + h, z0 + h, z0};
    for (int i = 0; i < 5; ++i)
        v[i] = {xs[i], 0.0f, zs[i], color.packed};
    Z_RastCall(RastSetWorldMatrix, GetWorldMatrix());
    const uint32_t lighting = Z_RastCall(RastSetLighting, 0u, 0u);
    Z_RastCall(RastSetDefaultMaterial);
    RastDrawLineStrip(v, 5, 0x42);
    Z_RastCall(RastSetLighting, lighting, 0u);
}

void Z_TextElement3D::DrawBounds(const Z_Color& color) const
{
    const Z_OrientedBox box = MakeBox(m_Width, m_Height);
    if (RastSetWorldMatrix == nullptr)
        return;
    // The extents are already scaled, so the box's own matrix is used; GetWorldMatrix would scale
    // them twice.
    RastSetWorldMatrix(box.GetMatrix());
    Z_RUTBox::Draw(2.0f * box.m_HalfExtents.x, 2.0f * box.m_HalfExtents.y, 2.0f * box.m_HalfExtents.z, color);
}

uint32_t Z_TextElement3D::IntersectBox(const Z_Vector ray[2], float w, float h, Z_Vector* hit) const
{
    // A box without width or height has no inside to hit.
    if (!(w > 0.0f) || !(h > 0.0f) || !Z_RayIsUsable(ray))
        return 0;
    // A local result keeps *hit untouched on a miss.
    Z_Vector at;
    const int r = MakeBox(w, h).IntersectRay(ray[0], ray[1], at);
    if (r && hit)
        *hit = at;
    return r ? 1u : 0u;
}

uint32_t Z_TextElement3D::IntersectRay(const Z_Vector ray[2], Z_Vector* hit) const
{
    return IntersectBox(ray, m_Width, m_Height, hit);
}

uint32_t Z_TextElement3D::IsVisible(const void* frustum) const
{
    if (frustum == nullptr)
        return 0;
    uint32_t flags = 0;
    return static_cast<const Z_Frustum*>(frustum)->TestOrientedBox(MakeBox(m_Width, m_Height), flags) ? 1u : 0u;
}

void Z_TextElement3D::GetWorldPosition(Z_Vector* out) const
{
    if (out == nullptr)
        return;
    // The local origin is the alignment point, so this is the text's centre only when both
    // alignments are 0.
    Z_Vector origin(0.0f, 0.0f, 0.0f);
    origin.Transform(GetWorldMatrix());
    *out = origin;
}
