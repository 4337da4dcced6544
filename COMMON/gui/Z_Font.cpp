/*
 * Loads bitmap font families, picks the size that suits a text height and draws queued glyph quads
 * in batches. Z_FontFamily::Load parses a file and has each Z_Font build its textures, materials
 * and glyph table; text code then picks a font, looks up glyphs and queues quads for
 * DrawQueuedText. The family list, the default family and the quad queue are shared by the whole
 * program and have no locking. A handle is the address of a list element, so it stays valid until
 * FreeAll.
 */
#include "gui/Z_Font.h"

#include <algorithm>
#include <cmath>

#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_TableReader.h"

namespace {

std::list<Z_FontFamily>& Families()
{
    // A list keeps its elements in place as it grows, which the handles rely on; a vector would
    // move them.
    static std::list<Z_FontFamily> families;
    return families;
}

Z_FontHandle sDefault = nullptr;
std::vector<const Z_GlyphQuad*> sQueue;
uint32_t sQueueGeneration = 1;

// The stage-0 filter fields (minification bits 22-23, magnification 24-25)
// set to point sampling, everything else kept.
constexpr uint32_t POINT_FILTER_CLEAR = 0xFD7FFFFFu;
// Clearing bits 23 and 25 and setting bits 22 and 24 leaves both two-bit fields at 1, whatever
// they held before.
constexpr uint32_t POINT_FILTER_SET = 0x01400000u;
constexpr uint32_t TOP_DISABLE = 1;

Z_Material* MaterialOf(Z_RastHandle handle)
{
    return static_cast<Z_Material*>(RastHandleToObject(handle));
}

}  // namespace

Z_Font::~Z_Font()
{
    // Fonts can be destroyed after the texture manager has stopped, and then there is nothing to
    // release to. A zero entry is a page that got no texture.
    if (Z_TextureMgr::IsRunning())
        for (uint32_t texture : m_Textures)
            if (texture)
                Z_TextureMgr::ReleaseTexture(texture);
}

void Z_Font::Build(const Z_FontSizeRecord& record, const Z_String& folder, uint32_t& materialsLeft)
{
    m_CellHeight = record.cellHeight;
    m_TexCellHeight = record.texCellHeight;
    for (const Z_String& name : record.textures) {
        m_TextureNames.push_back(name);
        // A page can take two new materials. Empty entries are still pushed so that the vectors
        // stay the same length and a glyph's texture index fits all of them.
        if (materialsLeft < 2) {
            m_Textures.push_back(0);
            m_FontMaterials.push_back(nullptr);
            m_PointMaterials.push_back(nullptr);
            continue;
        }
        const uint32_t texture =
            Z_TextureMgr::IsRunning() ? Z_TextureMgr::LoadTexture(folder + name, TEXTURE_FLAGS) : 0;
        m_Textures.push_back(texture);
        // A page named "a" gets the materials "Font_a" and "Point_Font_a".
        Z_String fontName(u"Font_");
        fontName += name;
        Z_String pointName(u"Point_");
        pointName += fontName;
        // Materials found in use (a page another size or family shares) cost
        // nothing; new ones come out of the family's share.
        const uint32_t usedBefore = Z_MaterialPool::GetUsedCount();
        Z_RastHandle fontMaterial = Z_MaterialPool::FindOrLoad(fontName, nullptr, 1);
        Z_RastHandle pointMaterial = Z_MaterialPool::FindOrLoad(pointName, nullptr, 1);
        const uint32_t taken = Z_MaterialPool::GetUsedCount() - usedBefore;
        // The subtraction stops at zero because the count is unsigned and would wrap. If 3 are
        // left and a page takes 2, 1 remains and the next page gets no materials.
        materialsLeft -= taken < materialsLeft ? taken : materialsLeft;
        if (Z_Material* m = MaterialOf(fontMaterial))
            m->SetTexture(texture);
        if (Z_Material* m = MaterialOf(pointMaterial)) {
            m->SetTexture(texture);
            Z_MaterialStage& s = m->stages[0];
            s.colorWord = (s.colorWord & POINT_FILTER_CLEAR) | POINT_FILTER_SET;
            m->changed = 1;
            if (MatColorOp(s.colorWord) != TOP_DISABLE)
                m->stageMask |= 1u;
        }
        m_FontMaterials.push_back(fontMaterial);
        m_PointMaterials.push_back(pointMaterial);
    }
    m_Glyphs.reserve(record.glyphs.size());
    for (const Z_FontGlyphRecord& r : record.glyphs) {
        Z_FontGlyph g;
        g.texture = r.texture;
        g.code = r.code;
        g.advance = r.advance;
        g.texWidth = r.texWidth;
        g.u = r.u;
        g.v = r.v;
        // The index comes from the file, so it is checked before it is used on the vectors.
        const bool inRange = r.texture < record.textures.size();
        g.fontMaterial = inRange ? m_FontMaterials[r.texture] : nullptr;
        g.pointMaterial = inRange ? m_PointMaterials[r.texture] : nullptr;
        m_Glyphs.push_back(g);
    }
}

const Z_FontGlyph* Z_Font::FindGlyph(uint32_t code) const
{
    if (m_Glyphs.empty())
        return nullptr;
    // Signed bounds let high reach -1 when the code lies below the first glyph; an unsigned value
    // would wrap. The search needs glyphs in ascending code order, which Z_CheckFontGlyphs sets up
    // during parsing.
    int64_t low = 0, high = static_cast<int64_t>(m_Glyphs.size()) - 1;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        const uint32_t c = m_Glyphs[static_cast<size_t>(middle)].code;
        if (c == code)
            return &m_Glyphs[static_cast<size_t>(middle)];
        if (c < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

void Z_Font::QueueQuad(const Z_GlyphQuad* quad)
{
    if (quad != nullptr)
        sQueue.push_back(quad);
}

uint32_t Z_Font::GetQueuedCount()
{
    return static_cast<uint32_t>(sQueue.size());
}

void Z_Font::ClearQueue()
{
    sQueue.clear();
    ++sQueueGeneration;
}

uint32_t Z_Font::GetQueueGeneration()
{
    return sQueueGeneration;
}

void Z_Font::DrawQueuedText()
{
    if (sQueue.empty())
        return;
    // With no draw call the queue is still emptied, so its pointers do not outlast the quads they
    // refer to.
    if (RastDrawIndexedTriList == nullptr) {
        ClearQueue();
        return;
    }
    // Static buffers keep 1200 vertices of 28 bytes, 33600 bytes, off the stack. The highest
    // vertex index is 1199, which fits in 16 bits.
    static Z_GlyphVertex vertices[GLYPH_BATCH_QUADS * 4];
    static uint16_t indices[GLYPH_BATCH_QUADS * 6];

    // The projection is put back at the end, whereas the world matrix is left at identity.
    Z_Matrix savedProjection;
    RasterizerGetProjectionMatrix(savedProjection);
    const Z_Matrix identity;
    if (RastSetProjectionMatrix)
        RastSetProjectionMatrix(identity);
    if (RastSetWorldMatrix)
        RastSetWorldMatrix(identity);
    const uint32_t oldBlend = RastSetAlphaBlend ? RastSetAlphaBlend(1, 5, 6) : 0;
    const uint32_t oldTest = RastSetAlphaTest ? RastSetAlphaTest(1, 0.01f) : 0;

    Z_RastHandle current = sQueue.front()->material;
    if (current && RastSetMaterial)
        RastSetMaterial(MaterialOf(current));
    uint32_t pending = 0;
    auto flush = [&] {
        if (pending == 0)
            return;
        RastDrawIndexedTriList(vertices, pending * 4, GLYPH_VERTEX_FORMAT, indices, pending * 6);
        pending = 0;
    };
    for (const Z_GlyphQuad* q : sQueue) {
        // Invisible quads are skipped before the material test, so they neither split a batch nor
        // cause a material change.
        if (q->opacity == 0.0f)
            continue;
        if (pending == GLYPH_BATCH_QUADS)
            flush();
        // The quads already gathered belong to the old material and must be drawn before it
        // changes. Visible quads with materials A, A, B, A take three draw calls, since the queue
        // order is kept and not sorted.
        if (q->material != current) {
            flush();
            current = q->material;
            if (current && RastSetMaterial)
                RastSetMaterial(MaterialOf(current));
        }
        // Indices count from the start of the batch: the third quad has base 8 and gives 8, 9, 10
        // and 9, 11, 10.
        const uint16_t base = static_cast<uint16_t>(pending * 4);
        uint16_t* index = indices + pending * 6;
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = static_cast<uint16_t>(base + 1);
        index[4] = static_cast<uint16_t>(base + 3);
        index[5] = static_cast<uint16_t>(base + 2);
        std::copy(q->v, q->v + 4, vertices + pending * 4);
        ++pending;
    }
    flush();

    if (RastSetAlphaBlend)
        RastSetAlphaBlend(oldBlend, 5, 6);
    if (RastSetAlphaTest)
        RastSetAlphaTest(oldTest, 0.0f);
    ClearQueue();
    if (RastSetProjectionMatrix)
        RastSetProjectionMatrix(savedProjection);
}

Z_FontHandle Z_FontFamily::Load(const Z_String& path)
{
    for (Z_FontFamily& f : Families())
        if (f.m_Path == path) {
            // The count starts at 0 and the first load does not raise it, so it counts the repeat
            // loads.
            ++f.m_UseCount;
            return &f;
        }
    std::vector<uint8_t> bytes;
    if (!Z_ReadWholeFile(path, bytes, Z_FONT_MAX_FILE_BYTES))
        return nullptr;
    Z_FontFileData data;
    if (!Z_ParseFontFile(bytes.data(), bytes.size(), data))
        return nullptr;
    // The family joins the list only after the file has parsed, so a failed load leaves nothing
    // cached and the next call tries again. It is filled in place because a Z_Font cannot be
    // copied.
    Families().emplace_back();
    Z_FontFamily& family = Families().back();
    family.m_Spacing = data.spacing;
    family.m_SpaceWidth = data.spaceWidth;
    Z_String folder;
    path.GetDirectory(folder, true);
    // One allowance covers all sizes of the family, so sizes early in the file get their materials
    // first.
    uint32_t materialsLeft = Z_FONT_MAX_MATERIALS;
    for (const Z_FontSizeRecord& record : data.sizes) {
        family.m_Sizes.emplace_back();
        family.m_Sizes.back().Build(record, folder, materialsLeft);
        family.m_LargestCell = std::max(family.m_LargestCell, record.cellHeight);
    }
    family.m_Path = path;
    return &family;
}

Z_FontFamily* Z_FontFamily::FromHandle(Z_FontHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    // Only addresses are compared and the handle is never followed, so a handle to a freed family
    // can be passed in.
    for (Z_FontFamily& f : Families())
        if (&f == handle)
            return &f;
    return nullptr;
}

void Z_FontFamily::FreeAll()
{
    // Quads in the queue may use these fonts' materials, so they are dropped first. Clearing the
    // list then runs the font destructors, which release textures only while the texture manager
    // is running.
    Z_Font::ClearQueue();
    Families().clear();
    sDefault = nullptr;
}

uint32_t Z_FontFamily::GetLoadedCount()
{
    return static_cast<uint32_t>(Families().size());
}

void Z_FontFamily::SetDefault(Z_FontHandle handle)
{
    sDefault = FromHandle(handle) ? handle : nullptr;
}

Z_FontHandle Z_FontFamily::GetDefault()
{
    return sDefault;
}

Z_Font* Z_FontFamily::GetSize(uint32_t i)
{
    if (i >= m_Sizes.size())
        return nullptr;
    auto it = m_Sizes.begin();
    std::advance(it, i);
    return &*it;
}

Z_Font* Z_FontFamily::PickFont(float fraction) const
{
    uint32_t width = 0, height = 0;
    // Without a renderer the height stays 0, the target becomes 0 and the smallest size is chosen.
    if (RastGetScreenSize)
        RastGetScreenSize(&width, &height);
    return PickFontForHeight(height, fraction);
}

Z_Font* Z_FontFamily::PickFontForHeight(uint32_t screenHeight, float fraction) const
{
    if (m_Sizes.empty())
        return nullptr;
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    // A 600-pixel screen and a fraction of 0.04 give a target of 24.
    const uint32_t target = static_cast<uint32_t>(static_cast<float>(screenHeight) * fraction + 0.5f);
    const Z_Font* best = nullptr;
    for (const Z_Font& f : m_Sizes) {
        const uint32_t h = f.GetCellHeight();
        if (h == target)
            return const_cast<Z_Font*>(&f);
        if (best == nullptr) {
            best = &f;
            continue;
        }
        const uint32_t b = best->GetCellHeight();
        // While the best is below the target, any taller size replaces it, even one above the
        // target; after that only a smaller size still above the target does. For cells 12, 20, 32
        // and a target of 24 the best goes 12, 20, 32.
        if (b < target) {
            if (h > b)
                best = &f;
        } else if (h < b && h > target) {
            best = &f;
        }
    }
    return const_cast<Z_Font*>(best);
}
