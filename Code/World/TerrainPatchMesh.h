// A small mesh laid over the terrain grid under a rectangle, so that an image
// drawn on it (a selection circle, a shadow, a marker, a decal) follows the
// ground's slopes. A mesh either owns its arrays and draws itself, or writes
// into the shared vertex batch, which draws it with the next flush.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

class Terrain;
class Z_Material;

class TerrainPatchMesh
{
public:
    // Frees what the mesh held and sizes it for images up to the radius;
    // the material cleared, height offset 0.05, colour opaque white.
    void Create(float radius, int32_t shared);
    void SetColor(const Z_Color& color) { m_Color = color; }
    void SetHeightOffset(float offset) { m_HeightOffset = offset; }
    void SetMaterial(Z_Material* material) { m_pMaterial = material; }
    // Lays the mesh under the width by height rectangle at the centre, the
    // image turned by the angle (radians); empty for a size of 0 or a
    // rectangle wholly off the map.
    void Build(const Terrain* terrain, const Z_Vector& centre, float width, float height, float angle);
    // Own mode: draws the built mesh with its material; nothing in shared
    // mode or without a material.
    void Draw();
    void Free();

    int32_t IsEmpty() const { return m_TriangleCount == 0 ? 1 : 0; }
    uint32_t GetTriangleCount() const { return m_TriangleCount; }
    const Z_Color& GetColor() const { return m_Color; }

private:
    Z_Material* m_pMaterial = nullptr;
    Z_Color m_Color;
    float m_HeightOffset = 0.05f;
    float m_Radius = 0.0f;
    int32_t m_Shared = 0;
    uint32_t m_TriangleCount = 0;
};
