// A small mesh laid over the terrain grid under a rectangle, so that an image
// drawn on it (a selection circle, a shadow, a marker, a decal) follows the
// ground's slopes. A mesh either owns its arrays and draws itself, or writes
// into the shared vertex batch, which draws it with the next flush.
//
// Two vertex forms: plain (one colour, a normal, one texture pair) and lit
// (the terrain's lit colours, the fog of war in the specular alpha and the
// cloud-shadow layer on the second texture pair).
#pragma once

#include <cstdint>
#include <vector>

#include "Models/VertexBatch.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

class Terrain;
class Z_Material;

class TerrainPatchMesh
{
public:
    // Decides per cell (first vertex column of the mesh, cell column, cell
    // row, user value) whether its two triangles are emitted: non-zero keeps.
    typedef int32_t (*CellFilter)(int32_t firstColumn, int32_t column, int32_t row, void* user);

    TerrainPatchMesh() = default;
    ~TerrainPatchMesh() { Free(); }
    TerrainPatchMesh(const TerrainPatchMesh&) = delete;
    TerrainPatchMesh& operator=(const TerrainPatchMesh&) = delete;

    // Frees what the mesh held and sizes it for images up to the radius
    // (n = trunc(r * 1.4142135 / 2) + 3 vertices a side); the material
    // cleared, height offset 0.05, colour opaque white. Shared: the vertices
    // go into the shared vertex batch instead of the mesh's own arrays.
    void Create(float radius, int32_t shared);
    void CreateLit(float radius, int32_t shared);
    void SetColor(const Z_Color& color) { m_Color = color.packed; }
    void SetHeightOffset(float offset) { m_HeightOffset = offset; }
    void SetMaterial(Z_Material* material) { m_pMaterial = material; }
    // The material-pool handle under which a shared mesh reserves its room.
    void SetMaterialHandle(void* handle) { m_MaterialHandle = handle; }
    void SetCellFilter(CellFilter filter, void* user)
    {
        m_Filter = filter;
        m_FilterUser = user;
    }
    // Lays the mesh under the width by height rectangle at the centre, the
    // image turned by the angle (radians); empty for a size of 0 or a
    // rectangle wholly off the map. A rectangle larger than the mesh was
    // made for is cut to the vertex columns and rows it can hold, around
    // the centre.
    void Build(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle);
    void BuildLit(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle);
    // Own mode: draws the built mesh with its material; nothing in shared
    // mode or without a material.
    void Draw();
    void DrawLit();
    void Free();

    int32_t IsEmpty() const { return m_IndexCount == 0 ? 1 : 0; }
    uint32_t GetTriangleCount() const { return m_IndexCount / 3; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    int32_t GetVerticesAcross() const { return m_Across; }
    uint32_t GetVertexCapacity() const { return m_VertexCapacity; }
    uint32_t GetIndexCapacity() const { return m_IndexCapacity; }
    Z_Color GetColor() const { return Z_Color(m_Color); }
    // The rectangle's corners and the lowest and highest vertex of the last
    // build.
    void GetBounds(Z_Vector* low, Z_Vector* high) const
    {
        *low = m_BoundsLow;
        *high = m_BoundsHigh;
    }
    const VertexBatchA* GetPlainVertices() const { return m_Plain.data(); }
    const VertexBatchB* GetLitVertices() const { return m_Lit.data(); }
    const uint16_t* GetIndices() const { return m_Indices.data(); }

private:
    void Size(float radius, int32_t shared, int32_t lit);
    void Lay(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle, int32_t lit);

    int32_t m_Shared = 0;
    int32_t m_IsLit = 0;
    int32_t m_Across = 0;
    uint32_t m_VertexCapacity = 0;
    uint32_t m_IndexCapacity = 0;
    std::vector<VertexBatchA> m_Plain;
    std::vector<VertexBatchB> m_Lit;
    std::vector<uint16_t> m_Indices;
    Z_Material* m_pMaterial = nullptr;
    void* m_MaterialHandle = nullptr;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    float m_HeightOffset = 0.05f;
    uint32_t m_Color = 0xFFFFFFFFu;
    Z_Vector m_BoundsLow;
    Z_Vector m_BoundsHigh;
    CellFilter m_Filter = nullptr;
    void* m_FilterUser = nullptr;
};
