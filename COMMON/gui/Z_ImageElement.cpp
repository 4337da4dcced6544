/*
 * Holds one coloured, textured screen rectangle and draws listed rectangles in batches. The list
 * keeps bare pointers, so what is drawn is the element's state at the flush and not at Add. To
 * keep that right, each setter here first calls BeforeChange, which flushes the list while the
 * element is still in it. A generation number, raised by Flush and Clear, tells an element whether
 * its listing is still current without a search of the list.
 */
#include "gui/Z_ImageElement.h"

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_TextElement.h"

namespace {

std::vector<Z_ImageElement*> sList;
// Starts at 1 because 0 in an element means it is not listed.
uint32_t sGeneration = 1;

}  // namespace

Z_ImageElement::Z_ImageElement()
    : m_X(0.0f),
      m_Y(0.0f),
      m_Z(DEFAULT_DEPTH),
      m_Width(0.0f),
      m_Height(0.0f),
      m_Blend(0),
      m_Translucent(0),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_ListedGeneration(0)
{
}

Z_ImageElement::~Z_ImageElement()
{
    // The list would otherwise keep a pointer to a destroyed element.
    BeforeChange();
    m_Animator.SetAnimation(nullptr, nullptr);
}

// The listing stamp must be set before the assignment, since operator= calls BeforeChange, which
// reads it.
Z_ImageElement::Z_ImageElement(const Z_ImageElement& other) : m_ListedGeneration(0)
{
    *this = other;
}

Z_ImageElement& Z_ImageElement::operator=(const Z_ImageElement& other)
{
    if (this == &other)
        return *this;
    BeforeChange();
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_Z = other.m_Z;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_Blend = other.m_Blend;
    m_Translucent = other.m_Translucent;
    m_Animator = other.m_Animator;
    m_Color = other.m_Color;
    m_ListedGeneration = 0;
    return *this;
}

void Z_ImageElement::BeforeChange()
{
    // A stamp of an earlier generation means the list was drawn or cleared since: listed in 5 and
    // flushed to 6, the element changes without a second flush.
    if (m_ListedGeneration != 0 && m_ListedGeneration == Z_ImageList::GetGeneration())
        Z_ImageList::Flush();
    m_ListedGeneration = 0;
}

void Z_ImageElement::MoveTo(float px, float py)
{
    BeforeChange();
    m_X = px;
    m_Y = py;
}

void Z_ImageElement::SetPosition(float fx, float fy)
{
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    // 0.5 on a screen 800 pixels wide becomes 400.
    MoveTo(fx * static_cast<float>(w), fy * static_cast<float>(h));
}

void Z_ImageElement::SetSize(float fw, float fh)
{
    BeforeChange();
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    m_Width = fw * static_cast<float>(w);
    m_Height = fh * static_cast<float>(h);
}

void Z_ImageElement::SetAnimation(UVAnimationCache* cache, UVAnimationHandle animation)
{
    BeforeChange();
    m_Animator.SetAnimation(cache, animation);
}

uint32_t Z_ImageElement::GetTexture() const
{
    return m_Animator.GetTexture();
}

void Z_ImageElement::BuildVertices(Z_GlyphVertex out[4]) const
{
    const float xs[4] = {m_X, m_X + m_Width, m_X, m_X + m_Width};
    const float ys[4] = {m_Y + m_Height, m_Y + m_Height, m_Y, m_Y};
    for (uint32_t i = 0; i < 4; ++i) {
        out[i].x = xs[i];
        out[i].y = ys[i];
        out[i].z = m_Z;
        out[i].rhw = IMAGE_VERTEX_RHW;
        out[i].diffuse = m_Color.packed;
        m_Animator.GetCornerUV(i, &out[i].u, &out[i].v);
    }
}

void Z_ImageElement::GetFrameCorners(float corners[8]) const
{
    // Read from the record so that a caller that crops the corners, as the list box does with its
    // highlight, starts from the full frame each time.
    if (const UVAnimation* record = m_Animator.GetRecord()) {
        record->GetFrameUVs(m_Animator.GetFrame(), corners);
        return;
    }
    const UVAnimator plain;
    for (uint32_t i = 0; i < 4; ++i)
        plain.GetCornerUV(i, &corners[2 * i], &corners[2 * i + 1]);
}

void Z_ImageElement::SetColor(const Z_Color& color)
{
    BeforeChange();
    m_Color = color;
}

void Z_ImageElement::SetDepth(float z)
{
    BeforeChange();
    m_Z = z;
}

void Z_ImageElement::SetBlend(uint32_t blend)
{
    BeforeChange();
    m_Blend = blend;
}

void Z_ImageElement::SetTranslucent(uint32_t translucent)
{
    BeforeChange();
    m_Translucent = translucent;
}

void Z_ImageList::Add(Z_ImageElement* element)
{
    if (element == nullptr)
        return;
    sList.push_back(element);
    element->m_ListedGeneration = sGeneration;
}

void Z_ImageList::Clear()
{
    sList.clear();
    ++sGeneration;
}

uint32_t Z_ImageList::GetCount()
{
    return static_cast<uint32_t>(sList.size());
}

uint32_t Z_ImageList::GetGeneration()
{
    return sGeneration;
}

void Z_ImageList::Flush()
{
    if (sList.empty())
        return;
    // Taken first, so that nothing drawn below can find itself still listed.
    std::vector<Z_ImageElement*> list;
    list.swap(sList);
    ++sGeneration;
    // Without a renderer the elements are dropped undrawn, and their stamps are already stale.
    if (RastDrawIndexedTriList == nullptr)
        return;
    static Z_Material material;
    static std::vector<Z_GlyphVertex> vertices;
    static std::vector<uint16_t> indices;
    const uint32_t oldBlend = RastGetAlphaBlend ? RastGetAlphaBlend() : 0;
    // Texels that are almost transparent are not drawn.
    const uint32_t oldAlphaTest = RastSetAlphaTest ? RastSetAlphaTest(1, 0.01f) : 0;
    bool first = true;
    uint32_t texture = 0, blend = 0;
    // Draws the run gathered so far with the texture and blend of that run, so it has to be called
    // before the two are changed.
    auto draw = [&] {
        if (vertices.empty())
            return;
        material.SetTexture(texture);
        if (RastSetMaterial)
            RastSetMaterial(&material);
        if (RastSetAlphaBlend)
            RastSetAlphaBlend(blend, 5, 6);
        RastDrawIndexedTriList(vertices.data(), static_cast<uint32_t>(vertices.size()), GLYPH_VERTEX_FORMAT,
                               indices.data(), static_cast<uint32_t>(indices.size()));
        vertices.clear();
        indices.clear();
    };
    for (const Z_ImageElement* e : list) {
        // A skipped element does not end the run.
        if (e->m_Color.a == 0.0f)
            continue;
        const uint32_t t = e->GetTexture();
        const uint32_t b = (e->m_Blend || e->m_Translucent) ? 1u : 0u;
        // A run ends at a change of texture or blending, or at 500 quads.
        if (!first && (t != texture || b != blend || vertices.size() >= 4 * BATCH_QUADS))
            draw();
        first = false;
        texture = t;
        blend = b;
        // At most 499 quads are waiting here, so the base is at most 1996 and the indices fit 16
        // bits.
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        Z_GlyphVertex v[4];
        e->BuildVertices(v);
        vertices.insert(vertices.end(), v, v + 4);
        // Two triangles, 0-1-2 and 1-3-2, share the diagonal between corners 1 and 2.
        for (uint16_t i : {0, 1, 2, 1, 3, 2})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
    // The last run has no successor to end it.
    draw();
    if (RastSetAlphaBlend)
        RastSetAlphaBlend(oldBlend, 5, 6);
    if (RastSetAlphaTest)
        RastSetAlphaTest(oldAlphaTest, 0.0f);
}
