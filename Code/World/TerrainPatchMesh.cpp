/*
 * Builds a patch of triangles over the terrain's vertex grid, lifted a little along the normals,
 * with texture coordinates that place an image over a rectangle. Create or CreateLit comes first,
 * as it fixes the vertex form and the capacity; the setters follow, since both reset the material,
 * height offset and colour. Build and BuildLit go through Lay, which fills the mesh's own arrays
 * or room reserved in the shared batch; a build of the wrong form leaves the mesh empty. Draw and
 * DrawLit can then be repeated without another build.
 */
#include "World/TerrainPatchMesh.h"

#include <algorithm>
#include <cmath>

#include "World/FogOfWar.h"
#include "World/Terrain.h"
#include "World/TerrainBlock.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

void TerrainPatchMesh::Size(float radius, int32_t shared, int32_t lit)
{
    Free();
    const float r = radius > 0.0f ? radius : 0.0f;
    // Terrain vertices stand 2 units apart and a turned square spans 1.4142135 times its side; the
    // 3 more make up for truncation and partly covered cells. A radius of 10 gives trunc(7.07) + 3
    // = 10 vertices a side, so 100 vertices and 6 * 9 * 9 = 486 indices.
    m_Across = static_cast<int32_t>(r * 1.4142135f / 2.0f) + 3;
    m_VertexCapacity = static_cast<uint32_t>(m_Across * m_Across);
    m_IndexCapacity = static_cast<uint32_t>(6 * (m_Across - 1) * (m_Across - 1));
    m_Shared = shared != 0 ? 1 : 0;
    m_IsLit = lit;
    if (!m_Shared) {
        if (lit)
            m_Lit.assign(m_VertexCapacity, VertexBatchB{});
        else
            m_Plain.assign(m_VertexCapacity, VertexBatchA{});
        m_Indices.assign(m_IndexCapacity, 0);
    }
    m_pMaterial = nullptr;
    m_MaterialHandle = nullptr;
    m_HeightOffset = 0.05f;
    m_Color = 0xFFFFFFFFu;
}

void TerrainPatchMesh::Create(float radius, int32_t shared)
{
    Size(radius, shared, 0);
}
void TerrainPatchMesh::CreateLit(float radius, int32_t shared)
{
    Size(radius, shared, 1);
}

void TerrainPatchMesh::Free()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<VertexBatchA>().swap(m_Plain);
    std::vector<VertexBatchB>().swap(m_Lit);
    std::vector<uint16_t>().swap(m_Indices);
    m_Across = 0;
    m_VertexCapacity = m_IndexCapacity = 0;
    m_VertexCount = m_IndexCount = 0;
    m_Color = 0;
    m_HeightOffset = 0.0f;
    m_BoundsLow = m_BoundsHigh = Z_Vector(0, 0, 0);
    m_Shared = 0;
}

void TerrainPatchMesh::Build(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle)
{
    Lay(terrain, centre, width, height, angle, 0);
}

void TerrainPatchMesh::BuildLit(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle)
{
    Lay(terrain, centre, width, height, angle, 1);
}

namespace {

// Cuts [lo, hi] to at most `count` columns, keeping its middle.
void CutRange(int32_t& lo, int32_t& hi, int32_t count)
{
    // With lo 0, hi 11 and room for 9 the excess is 3: one column goes at the low end, two at the
    // high, leaving 1 to 9.
    const int32_t excess = hi - lo + 1 - count;
    if (excess <= 0)
        return;
    lo += excess / 2;
    hi -= excess - excess / 2;
}

}  // namespace

void TerrainPatchMesh::Lay(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle,
                           int32_t lit)
{
    // Cleared before the tests, so every early return leaves an empty mesh that the draw methods
    // skip.
    m_VertexCount = m_IndexCount = 0;
    if (terrain == nullptr || m_Across < 2 || lit != m_IsLit || !(width > 0.0f) || !(height > 0.0f))
        return;
    float hx = width / 2.0f, hy = height / 2.0f;
    // A turned image takes a square that holds it at every angle: 4 by 2 reaches 4 * 1.4142135 *
    // 0.5 = 2.83 to each side.
    if (angle != 0.0f)
        hx = hy = std::max(width, height) * 1.4142135f * 0.5f;
    const float x0 = centre.x - hx, x1 = centre.x + hx, y0 = centre.y - hy, y1 = centre.y + hy;
    const int32_t W = static_cast<int32_t>(terrain->GetCellsAcross()),
                  H = static_cast<int32_t>(terrain->GetCellsDown());
    if (y1 < 0.0f || y0 > 2.0f * H || x1 < 0.0f || x0 > 2.0f * W)
        return;
    // x and y keep the uncut rectangle, even beyond the map; z starts inverted so the first vertex
    // sets both limits.
    m_BoundsLow = Z_Vector(x0, y0, 3.4028235e38f);
    m_BoundsHigh = Z_Vector(x1, y1, -3.4028235e38f);

    // An x range of 5 to 9 takes columns 2 to 5, which stand at 4 to 10 and so cover both edges.
    int32_t i0 = std::max(static_cast<int32_t>(x0 / 2.0f), 0), i1 = std::min(static_cast<int32_t>(x1 / 2.0f) + 1, W);
    int32_t j0 = std::max(static_cast<int32_t>(y0 / 2.0f), 0), j1 = std::min(static_cast<int32_t>(y1 / 2.0f) + 1, H);
    CutRange(i0, i1, m_Across);
    CutRange(j0, j1, m_Across);
    if (i1 < i0 || j1 < j0)
        return;
    const int32_t nc = i1 - i0 + 1, nr = j1 - j0 + 1;
    const uint32_t vertexCount = static_cast<uint32_t>(nc * nr);

    VertexBatchA* plain = nullptr;
    VertexBatchB* litOut = nullptr;
    uint16_t* indices = nullptr;
    uint32_t base = 0;
    if (m_Shared) {
        // The full capacity is reserved, though fewer vertices may be laid; the commit at the end
        // passes the true counts. Without room the mesh stays empty.
        const int32_t ok =
            lit ? VertexBatch::ReserveB(m_VertexCapacity, m_IndexCapacity, m_MaterialHandle, &litOut, &indices, &base)
                : VertexBatch::ReserveA(m_VertexCapacity, m_IndexCapacity, m_MaterialHandle, &plain, &indices, &base);
        if (!ok)
            return;
    } else {
        plain = m_Plain.data();
        litOut = m_Lit.data();
        indices = m_Indices.data();
    }

    // Texture coordinates: the image's unit square over the rectangle at
    // the centre, turned by the angle.
    const float sx = 2.0f * static_cast<float>(i1 - i0), sy = 2.0f * static_cast<float>(j1 - j0);
    const float mx = static_cast<float>(i0 + i1), my = static_cast<float>(j0 + j1);
    // Taken together, u1 comes to (x - centre.x) / width and v1 to (centre.y - y) / height at the
    // vertex's grid place, so v runs against y. For width 4 and centre.x 10, the column at 12 gets
    // u1 0.5, and u 1 without a turn. Vertices outside the rectangle fall outside 0 to 1.
    const float gx = sx / width, gy = sy / height;
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float dc = nc > 1 ? gx / static_cast<float>(nc - 1) : 0.0f;
    const float dr = nr > 1 ? gy / static_cast<float>(nr - 1) : 0.0f;

    const TerrainDrawState* draw = terrain->GetDrawState();
    const float period = draw != nullptr ? draw->m_CloudPeriod : 64.0f;
    const Z_Vector scroll = draw != nullptr ? draw->m_CloudScroll : Z_Vector(32.0f, 32.0f, 0.0f);
    if (lit && m_pMaterial != nullptr) {
        // The texture is set while building, so the material must be given before BuildLit; 0
        // takes off a cloud texture left by an earlier build.
        const bool layer = draw != nullptr && draw->m_CloudLayerOn && draw->m_CloudTexture != 0 && !gVoodooCard;
        m_pMaterial->SetStageTextureHandle(layer ? draw->m_CloudTexture : 0, 1);
    }

    uint32_t k = 0;
    for (int32_t j = j0; j <= j1; ++j)
        for (int32_t i = i0; i <= i1; ++i, ++k) {
            const TerrainVertex& tv = terrain->GetVertex(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
            const float x = 2.0f * static_cast<float>(i) + m_HeightOffset * tv.m_Normal.x;
            const float y = 2.0f * static_cast<float>(j) + m_HeightOffset * tv.m_Normal.y;
            const float z = tv.m_Height + m_HeightOffset * tv.m_Normal.z;
            m_BoundsLow.z = std::min(m_BoundsLow.z, z);
            m_BoundsHigh.z = std::max(m_BoundsHigh.z, z);
            const float c = static_cast<float>(i - i0), r = static_cast<float>(j - j0);
            const float u1 = (1.0f - gx) / 2.0f + c * dc - (centre.x - mx) / width - 0.5f;
            const float v1 = 0.5f - ((1.0f - gy) / 2.0f + r * dr) + (centre.y - my) / height;
            const float u = u1 * ca - v1 * sa + 0.5f, v = u1 * sa + v1 * ca + 0.5f;
            if (lit) {
                VertexBatchB& o = litOut[k];
                o.x = x;
                o.y = y;
                o.z = z;
                o.diffuse = (terrain->GetLitColorAt(x, y) & 0x00FFFFFFu) | (m_Color & 0xFF000000u);
                float b = FogOfWar::GetBrightness(x, y);
                b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
                o.specular = static_cast<uint32_t>(b * 255.0f + 0.5f) << 24;
                o.u0 = u;
                o.v0 = v;
                TerrainCloudCoords(period, scroll, x, y, &o.u1, &o.v1);
            } else {
                VertexBatchA& o = plain[k];
                o.x = x;
                o.y = y;
                o.z = z;
                o.nx = tv.m_Normal.x;
                o.ny = tv.m_Normal.y;
                o.nz = tv.m_Normal.z;
                o.diffuse = m_Color;
                o.u = u;
                o.v = v;
            }
        }

    uint32_t n = 0;
    for (int32_t j = j0; j < j1; ++j)
        for (int32_t i = i0; i < i1; ++i) {
            // A refused cell loses only its triangles; its vertices stay, so the numbering below
            // still holds.
            if (m_Filter != nullptr && !m_Filter(i0, i, j, m_FilterUser))
                continue;
            const uint32_t b = base + static_cast<uint32_t>((i - i0) + (j - j0) * nc);
            const uint32_t right = b + 1, up = b + static_cast<uint32_t>(nc), upRight = up + 1;
            // With 4 columns and base 0 the first cell gives 0, 1, 4 and 1, 5, 4, both wound the
            // same way.
            const uint32_t tri[6] = {b, right, up, right, upRight, up};
            for (uint32_t t : tri)
                indices[n++] = static_cast<uint16_t>(t);
        }
    m_VertexCount = vertexCount;
    m_IndexCount = n;
    if (m_Shared) {
        if (lit)
            VertexBatch::CommitB(vertexCount, n);
        else
            VertexBatch::CommitA(vertexCount, n);
    }
}

void TerrainPatchMesh::Draw()
{
    if (m_Shared || m_IsLit || m_pMaterial == nullptr || m_IndexCount == 0 || !RasterizerIsReady())
        return;
    RastSetMaterial(m_pMaterial);
    RasterizerSetWorldMatrix(Z_Matrix());
    RastDrawIndexedTriList(m_Plain.data(), m_VertexCount, VERTEX_BATCH_FORMAT_A, m_Indices.data(), m_IndexCount);
}

void TerrainPatchMesh::DrawLit()
{
    if (m_Shared || !m_IsLit || m_pMaterial == nullptr || m_IndexCount == 0 || !RasterizerIsReady())
        return;
    RastSetMaterial(m_pMaterial);
    RasterizerSetWorldMatrix(Z_Matrix());
    RastDrawIndexedTriList(m_Lit.data(), m_VertexCount, VERTEX_BATCH_FORMAT_B, m_Indices.data(), m_IndexCount);
}
