// Ready-made shapes drawn straight from vertex arrays through the renderer
// table: wire spheres, 3D and screen lines, wire boxes, axis crosses, bones,
// the sky cube and the screen-space textured quad. Colours travel in the
// vertices; each shape draws with its own material (from the pool) or the
// back end's default one.
#pragma once
#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Vector.h"

class Z_Material;

// Vertex layouts of the shapes (flexible vertex formats).
struct Z_RUTVertex42 {  // position, diffuse
    float x, y, z;
    uint32_t color;
};
struct Z_RUTVertex44 {  // screen position, reciprocal w, diffuse
    float x, y, z, rhw;
    uint32_t color;
};
struct Z_RUTVertex52 {  // position, normal, diffuse
    float x, y, z, nx, ny, nz;
    uint32_t color;
};
struct Z_RUTVertex142 {  // position, diffuse, one texture pair
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct Z_RUTVertex144 {  // screen position, reciprocal w, diffuse, one texture pair
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Z_RUTVertex42) == 16 && sizeof(Z_RUTVertex44) == 20 && sizeof(Z_RUTVertex52) == 28 &&
                  sizeof(Z_RUTVertex142) == 24 && sizeof(Z_RUTVertex144) == 28,
              "vertex layouts");

// Screen-space vertices of the family: depth and reciprocal w.
constexpr float RUT_SCREEN_Z = 0.0001f;
extern const float RUT_SCREEN_RHW;  // 1.0000009536743164 (bits 0x3F800008)

class Z_RUTSphere {
public:
    // A wire sphere at the current world matrix: parallels and meridians.
    static void Draw(float radius, const Z_Color& color, uint32_t meridians, uint32_t parallels);
};

class Z_RUTLine {
public:
    Z_RUTLine();
    void Set(const Z_Vector& from, const Z_Vector& to, const Z_Color& color);
    void Draw();
    // One 3D line through one shared object.
    static void DrawLine(const Z_Vector& from, const Z_Vector& to, const Z_Color& color);

    Z_RUTVertex42 vertices[2];
    Z_Vector from, to;
    Z_Color color;
    Z_Material* material;
};

class Z_RUT2DLine {
public:
    Z_RUT2DLine();
    void Set(float x1, float y1, float x2, float y2);
    void SetColor(const Z_Color& color);
    void Draw();
    static void DrawLine(float x1, float y1, float x2, float y2, uint32_t clipping, const Z_Color& color);

    Z_RUTVertex44 vertices[2];
    float x1, y1, x2, y2;
    uint32_t clipping;
    Z_Color color;
    Z_Material* material;
};

class Z_RUTBox {
public:
    // The twelve edges of a box centred in the current world matrix.
    static void Draw(float width, float height, float depth, const Z_Color& color);
};

class Z_RUTAxis {
public:
    static void Draw(float length, float alpha);
};

class Z_RUTBone {
public:
    Z_RUTBone();
    void BuildSolid(float length);
    void BuildWire(float length);
    void Orient(const Z_Matrix& from, const Z_Matrix& to);
    void DrawSolid();
    void DrawWire();
    void DrawSolidBetween(const Z_Matrix& from, const Z_Matrix& to);
    void DrawWireBetween(const Z_Matrix& from, const Z_Matrix& to);
    void DrawSolidAt(const Z_Matrix& frame);
    void DrawWireAt(const Z_Matrix& frame);

    Z_RUTVertex52 solid[6];
    Z_RUTVertex42 wire[24];
    float size;
    Z_Color color;
    Z_Material* material;
};

void DrawDebugBone(const Z_Matrix& from, const Z_Matrix& to, float size, const Z_Color& color);
void DrawDebugBoneWire(const Z_Matrix& from, const Z_Matrix& to, float size, const Z_Color& color);
void DrawDebugBoneAt(const Z_Matrix& frame, float size, const Z_Color& color);
void DrawDebugBoneWireAt(const Z_Matrix& frame, float size, const Z_Color& color);

class Z_RUTSkyBox {
public:
    Z_RUTSkyBox();
    void SetSize(float halfSize);
    void SetColor(const Z_Color& color);
    // Draws with z writes off (restored); lighting, blending and alpha test
    // stay off afterwards.
    void Draw();

    Z_RUTVertex142 vertices[36];
    Z_Material* material;
    Z_Color color;
};

// A textured rectangle in screen pixels, snapped to pixel centres whenever its
// rectangle changes. Strip order: 0 bottom-left, 1 bottom-right, 2 top-left,
// 3 top-right.
class Z_RUT2DQuad {
public:
    Z_RUT2DQuad();
    void SetRect(float x, float y, float width, float height);
    void SetPosition(float x, float y);
    void SetColor(const Z_Color& color);
    void SetTexCoords(float tlu, float tlv, float tru, float trv, float blu, float blv, float bru, float brv);
    void GetTexCoords(float* tlu, float* tlv, float* tru, float* trv, float* blu, float* blv, float* bru,
                      float* brv) const;
    void ClearMaterial() { material = nullptr; }
    void Draw();
    // Immediate draws (no snapping). Texture coordinates: top-left, top-right,
    // bottom-left, bottom-right pairs (null: the defaults).
    static void DrawTextured(float x, float y, float width, float height, const float* texCoords8,
                             Z_Material* material, uint32_t clipping, const Z_Color& color, float z);
    static void DrawRect(float x, float y, float width, float height, Z_Material* material, uint32_t clipping,
                         uint32_t color, float z);

    Z_RUTVertex144 vertices[4];
    float x, y, width, height;
    uint32_t clipping;
    Z_Color color;
    Z_Material* material;

private:
    void UpdateVertices();
};
