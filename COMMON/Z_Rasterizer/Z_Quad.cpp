/*
 * Keeps the four corners of a flat rectangle and the eight line ends of its outline, rewriting
 * them when size, height, colour or texture coordinates change, so that Draw just picks a material
 * and submits the corners. The tables share one corner order: 0 bottom-left, 1 bottom-right, 2
 * top-right, 3 top-left. Resize and Set overwrite everything the finer setters change, so those
 * setters must come after them.
 */
#include "Z_Rasterizer/Z_Quad.h"

#include "Z_Rasterizer/Z_RastTable.h"

namespace {
// Two triangles sharing the diagonal from corner 0 to corner 2, both counter-clockwise when seen
// from +z.
const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
// Corner signs in x and y, and the default texture coordinates.
const float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// v grows downward: the bottom corners get 1 and the top ones 0.
const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
}  // namespace

Z_Quad::Z_Quad() : m_HalfWidth(0.75f), m_HalfHeight(0.75f), m_Color(0.0f, 1.0f, 0.0f, 1.0f), m_Material(nullptr)
{
    Set(1.5f, 1.5f, Z_Color(0.0f, 1.0f, 0.0f, 1.0f), 0.0f);
}

void Z_Quad::Positions(float z)
{
    for (int i = 0; i < 4; ++i) {
        m_Vertices[i].x = kCorner[i][0] * m_HalfWidth;
        m_Vertices[i].y = kCorner[i][1] * m_HalfHeight;
        m_Vertices[i].z = z;
    }
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 2; ++k) {
            // Side s joins corner s to the next one; the mask wraps the last side, so s = 3 joins
            // corner 3 to corner 0.
            const Z_QuadVertex& c = m_Vertices[(s + k) & 3];
            m_Outline[2 * s + k].x = c.x;
            m_Outline[2 * s + k].y = c.y;
            m_Outline[2 * s + k].z = c.z;
        }
}

void Z_Quad::Resize(float width, float height, const Z_Color& color, float z)
{
    m_Color = Z_Color();
    m_HalfWidth = width * 0.5f;
    m_HalfHeight = height * 0.5f;
    m_Color = color;
    for (int i = 0; i < 4; ++i) {
        m_Vertices[i].z = z;
        m_Vertices[i].nx = 0.0f;
        m_Vertices[i].ny = 0.0f;
        m_Vertices[i].nz = 1.0f;
        // The default texture coordinates come back on each resize; SetSize leaves them alone.
        m_Vertices[i].u = kUV[i][0];
        m_Vertices[i].v = kUV[i][1];
    }
    Positions(z);
    SetColor(color);
}

void Z_Quad::Set(float width, float height, const Z_Color& color, float z)
{
    Resize(width, height, color, z);
    // Dropped last, so a material has to be assigned after Set.
    m_Material = nullptr;
}

void Z_Quad::SetSize(float width, float height)
{
    m_HalfWidth = width * 0.5f;
    m_HalfHeight = height * 0.5f;
    for (int i = 0; i < 4; ++i) {
        m_Vertices[i].x = kCorner[i][0] * m_HalfWidth;
        m_Vertices[i].y = kCorner[i][1] * m_HalfHeight;
    }
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 2; ++k) {
            m_Outline[2 * s + k].x = m_Vertices[(s + k) & 3].x;
            m_Outline[2 * s + k].y = m_Vertices[(s + k) & 3].y;
        }
}

void Z_Quad::SetColor(const Z_Color& color)
{
    m_Color = color;
    for (auto& v : m_Vertices)
        v.color = color.packed;
    for (auto& v : m_Outline)
        v.color = color.packed;
}

void Z_Quad::SetTexCoords(const Z_Vector2& topLeft, const Z_Vector2& topRight, const Z_Vector2& bottomLeft,
                          const Z_Vector2& bottomRight)
{
    // The arguments run top to bottom, the vertices round the rectangle, hence the order 3, 2, 0,
    // 1.
    m_Vertices[3].u = topLeft.x;
    m_Vertices[3].v = topLeft.y;
    m_Vertices[2].u = topRight.x;
    m_Vertices[2].v = topRight.y;
    m_Vertices[0].u = bottomLeft.x;
    m_Vertices[0].v = bottomLeft.y;
    m_Vertices[1].u = bottomRight.x;
    m_Vertices[1].v = bottomRight.y;
}

void Z_Quad::Draw()
{
    if (m_Material)
        RastSetMaterial(m_Material);
    else
        RastSetDefaultMaterial();
    // Four vertices and six indices; the format code must match the layout of Z_QuadVertex.
    RastDrawIndexedTriList(m_Vertices, 4, 0x152, kIndices, 6);
}
