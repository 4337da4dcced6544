// Stand-in for the terrain patch meshes until they are built: a mesh counts
// the two triangles of every terrain cell under its rectangle, as the real
// one would, and draws nothing.
#include "World/TerrainPatchMesh.h"

#include "World/Terrain.h"

void TerrainPatchMesh::Create(float radius, int32_t shared)
{
    // Must come first: Free zeroes the fields set below, and it also clears the material and
    // triangle count, which Create does not set itself.
    Free();
    m_Radius = radius;
    m_Shared = shared;
    m_HeightOffset = 0.05f;
    m_Color = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void TerrainPatchMesh::Build(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle)
{
    // Cleared up front so that each early return leaves a count of zero rather than that of the
    // previous build.
    m_TriangleCount = 0;
    if (terrain == nullptr || width <= 0.0f || height <= 0.0f)
        return;
    float hx = width * 0.5f, hy = height * 0.5f;
    if (angle != 0.0f) {
        const float larger = width > height ? width : height;
        // A turned rectangle is covered by a square that fits any angle: 10 by 4 gives half sides
        // of about 7.07, more than the half diagonal of about 5.39.
        hx = hy = larger * 1.4142135f * 0.5f;
    }
    const float x0 = centre.x - hx, x1 = centre.x + hx, y0 = centre.y - hy, y1 = centre.y + hy;
    const float w = static_cast<float>(terrain->GetWorldWidth()), h = static_cast<float>(terrain->GetWorldHeight());
    if (y1 < 0.0f || y0 > h || x1 < 0.0f || x0 > w)
        return;
    // A terrain cell is 2 world units wide, hence the division by 2 here and below.
    const int32_t cellsAcross = static_cast<int32_t>(w / 2.0f), cellsDown = static_cast<int32_t>(h / 2.0f);
    const int32_t i0 = x0 / 2.0f > 0.0f ? static_cast<int32_t>(x0 / 2.0f) : 0;
    const int32_t j0 = y0 / 2.0f > 0.0f ? static_cast<int32_t>(y0 / 2.0f) : 0;
    // The end index is exclusive and clamped to the terrain. With x from 3 to 7, i0 is 1 and i1 is
    // 4, so 3 cells; the same span in y gives 3 * 3 * 2 = 18 triangles.
    const int32_t i1 = static_cast<int32_t>(x1 / 2.0f) + 1 < cellsAcross ? static_cast<int32_t>(x1 / 2.0f) + 1 : cellsAcross;
    const int32_t j1 = static_cast<int32_t>(y1 / 2.0f) + 1 < cellsDown ? static_cast<int32_t>(y1 / 2.0f) + 1 : cellsDown;
    if (i1 > i0 && j1 > j0)
        m_TriangleCount = static_cast<uint32_t>((i1 - i0) * (j1 - j0) * 2);
}

void TerrainPatchMesh::Draw() {}

void TerrainPatchMesh::Free()
{
    m_pMaterial = nullptr;
    m_Color = Z_Color(0.0f, 0.0f, 0.0f, 0.0f);
    m_HeightOffset = 0.0f;
    m_Radius = 0.0f;
    m_Shared = 0;
    m_TriangleCount = 0;
}
