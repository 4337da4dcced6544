// A coloured, textured rectangle with its outline, in its own x-y plane at a
// height z, centred on the origin and facing +z (flat effects such as
// projectile sprites). Drawn through the renderer table.
#pragma once
#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

class Z_Material;

struct Z_QuadVertex {  // 0x152: position, normal, diffuse, one texture pair (36 bytes)
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};
struct Z_QuadOutlineVertex {  // 0x42: position, diffuse (16 bytes)
    float x, y, z;
    uint32_t color;
};

class Z_Quad {
public:
    Z_Quad();
    void Set(float width, float height, const Z_Color& color, float z);
    // As Set, keeping the material.
    void Resize(float width, float height, const Z_Color& color, float z);
    void SetSize(float width, float height);
    void SetColor(const Z_Color& color);
    void SetTexCoords(const Z_Vector2& topLeft, const Z_Vector2& topRight, const Z_Vector2& bottomLeft,
                      const Z_Vector2& bottomRight);
    void ClearMaterial() { m_Material = nullptr; }
    void Draw();

    Z_QuadVertex m_Vertices[4];
    Z_QuadOutlineVertex m_Outline[8];
    float m_HalfWidth;
    float m_HalfHeight;
    Z_Color m_Color;
    Z_Material* m_Material;

private:
    void Positions(float z);
};
