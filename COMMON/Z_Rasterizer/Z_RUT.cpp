/*
 * Builds small vertex arrays for debug and screen shapes and submits them through the renderer's
 * draw calls. The static draws mostly build their vertices on the stack, while the objects keep
 * theirs and refresh them in setters or build methods, so a changed field shows only after that
 * step. 3D shapes are placed by the world matrix, and the ones that replace it copy
 * gRastWorldMatrix first and set it back at the end. Lighting and clipping changes are undone in
 * the same way, except in the sky cube.
 */
#include "Z_Rasterizer/Z_RUT.h"

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <cmath>
#include <cstring>

// Copied from the bit pattern to get exactly 1 + 8 * 2^-23, whatever a decimal literal would round
// to.
const float RUT_SCREEN_RHW = []() {
    const uint32_t bits = 0x3F800008u;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}();

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Finds, loads or creates the named material. The handle is not released, so the material stays in
// the pool's used list for the next draw to find by name. Callers test the result for null.
Z_Material* PoolMaterial(const char* name)
{
    return static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(name), nullptr, 0)));
}

// The common frame of the immediate shapes: lighting off, the shape's
// material; undone by End.
struct ShapeFrame {
    // The value RastSetLighting returned, handed back to it by the destructor.
    uint32_t lighting;
    Z_Material* material;
    explicit ShapeFrame(const char* name)
    {
        lighting = RastSetLighting(0, 1);
        material = PoolMaterial(name);
        if (material)
            RastSetMaterial(material);
    }
    // Runs when the scope closes, so the draw calls must stand in the same scope as a named
    // ShapeFrame object. Without a material the default is not set either, since the constructor
    // changed nothing.
    ~ShapeFrame()
    {
        if (material)
            RastSetDefaultMaterial();
        RastSetLighting(lighting, 1);
    }
};

Z_RUTVertex42 V42(float x, float y, float z, uint32_t c)
{
    return {x, y, z, c};
}

}  // namespace

// Sphere.

void Z_RUTSphere::Draw(float r, const Z_Color& color, uint32_t meridians, uint32_t parallels)
{
    // A copy, because the meridian loop replaces the world matrix and needs the caller's one for
    // each circle.
    const Z_Matrix kept = gRastWorldMatrix;
    {
        ShapeFrame frame("Z_RUTSphere");
        Z_RUTVertex42 points[19];
        // The parallels split the half circle from pole to pole evenly: 3 parallels give a step of
        // 45 degrees and circles at 45, 90 and 135. With 0 parallels the loop is skipped.
        const double step = 180.0 / (double)(parallels + 1);
        for (double phi = step; parallels > 0 && phi < 180.0; phi += step) {
            const double sp = std::sin(phi * kDegToRad), cp = std::cos(phi * kDegToRad);
            // Nineteen points 20 degrees apart: the last, at 360, falls on the first and closes
            // the strip.
            for (int i = 0; i < 19; ++i) {
                const double t = 20.0 * i * kDegToRad;
                points[i] = V42((float)(r * sp * std::cos(t)), (float)(r * sp * std::sin(t)), (float)(r * cp),
                                color.packed);
            }
            RastDrawLineStrip(points, 19, 0x42);
        }
        for (int i = 0; i < 19; ++i) {
            const double t = 20.0 * i * kDegToRad;
            // One full circle in the x-z plane, through both poles on the z axis. It is built once
            // and then turned by the matrix for each meridian.
            points[i] = V42((float)(r * std::cos(t)), 0.0f, (float)(r * std::sin(t)), color.packed);
        }
        if (meridians > 0)
            for (double c = 0.0; c < 180.0; c += 180.0 / (double)meridians) {
                Z_Matrix world;
                world.SetRotationZ((float)(c * kDegToRad));
                world.Multiply(kept);
                RasterizerSetWorldMatrix(world);
                RastDrawLineStrip(points, 19, 0x42);
            }
    }
    // Put back after the inner scope has closed, so the material and lighting are already undone
    // here.
    RasterizerSetWorldMatrix(kept);
}

// 3D line.

Z_RUTLine::Z_RUTLine()
    : from(0.0f, 0.0f, 0.0f), to(1.0f, 1.0f, 1.0f), color(0.0f, 1.0f, 0.0f, 1.0f), material(nullptr)
{
    Set(from, to, color);
}

// Stores the line twice, as fields and as vertices. Draw reads just the vertices, so writing from,
// to or color directly shows nothing until Set is called.
void Z_RUTLine::Set(const Z_Vector& f, const Z_Vector& t, const Z_Color& c)
{
    from = f;
    to = t;
    color = c;
    vertices[0] = V42(f.x, f.y, f.z, c.packed);
    vertices[1] = V42(t.x, t.y, t.z, c.packed);
}

void Z_RUTLine::Draw()
{
    const uint32_t lighting = RastSetLighting(0, 1);
    if (material)
        RastSetMaterial(material);
    else
        RastSetDefaultMaterial();
    RastDrawLineList(vertices, 1, 0x42);
    RastSetLighting(lighting, 1);
}

void Z_RUTLine::DrawLine(const Z_Vector& from, const Z_Vector& to, const Z_Color& color)
{
    // One object serves all calls and keeps its last state, so material and ends are set anew each
    // time.
    static Z_RUTLine shared;
    shared.material = PoolMaterial("Z_RUTLine");
    shared.Set(from, to, color);
    shared.Draw();
}

// Screen line.

Z_RUT2DLine::Z_RUT2DLine() : x1(0), y1(0), x2(0), y2(0), clipping(0), color(), material(nullptr)
{
    memset(vertices, 0, sizeof vertices);
    for (auto& v : vertices) {
        // Depth and reciprocal w are written once here; Set changes only x and y, and SetColor
        // only the colour.
        v.z = RUT_SCREEN_Z;
        v.rhw = RUT_SCREEN_RHW;
    }
}

void Z_RUT2DLine::Set(float ax, float ay, float bx, float by)
{
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    vertices[0].x = ax;
    vertices[0].y = ay;
    vertices[1].x = bx;
    vertices[1].y = by;
}

void Z_RUT2DLine::SetColor(const Z_Color& c)
{
    color = c;
    vertices[0].color = vertices[1].color = c.packed;
}

void Z_RUT2DLine::Draw()
{
    // The previous clipping state is kept and put back after the draw.
    const uint32_t previous = RastSetClipping(clipping);
    if (material)
        RastSetMaterial(material);
    else
        RastSetDefaultMaterial();
    RastDrawLineList(vertices, 1, 0x44);
    RastSetClipping(previous);
}

void Z_RUT2DLine::DrawLine(float x1, float y1, float x2, float y2, uint32_t clipping, const Z_Color& color)
{
    // Screen vertices carry a reciprocal w and are already transformed, so the world matrix has no
    // effect on them.
    Z_RUTVertex44 v[2] = {{x1, y1, RUT_SCREEN_Z, RUT_SCREEN_RHW, color.packed},
                          {x2, y2, RUT_SCREEN_Z, RUT_SCREEN_RHW, color.packed}};
    const uint32_t previous = RastSetClipping(clipping);
    // If the pool gives no material, the line is drawn with the one currently set, and that one
    // stays set.
    Z_Material* m = PoolMaterial("Z_RUT2DLine");
    if (m)
        RastSetMaterial(m);
    RastDrawLineList(v, 1, 0x44);
    if (m)
        RastSetDefaultMaterial();
    RastSetClipping(previous);
}

// Box and axes.

void Z_RUTBox::Draw(float width, float height, float depth, const Z_Color& color)
{
    const float x = width * 0.5f, y = height * 0.5f, z = depth * 0.5f;
    const uint32_t c = color.packed;
    // Corners 0 to 3 go round the -z face and 4 to 7 round the +z face in the same order, so
    // corner i lies opposite corner i + 4.
    const float corner[8][3] = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                                {-x, -y, z},  {x, -y, z},  {x, y, z},  {-x, y, z}};
    // Four edges of the -z face, four of the +z face, then the four that join them.
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    Z_RUTVertex42 v[24];
    for (int e = 0; e < 12; ++e)
        for (int k = 0; k < 2; ++k) {
            const float* p = corner[edges[e][k]];
            v[2 * e + k] = V42(p[0], p[1], p[2], c);
        }
    ShapeFrame frame("Z_RUTBox");
    // The count is in lines, not vertices: 12 lines use the 24 vertices.
    RastDrawLineList(v, 12, 0x42);
}

void Z_RUTAxis::Draw(float length, float alpha)
{
    const uint32_t red = Z_Color(1.0f, 0.0f, 0.0f, alpha).packed;
    const uint32_t green = Z_Color(0.0f, 1.0f, 0.0f, alpha).packed;
    const uint32_t blue = Z_Color(0.0f, 0.0f, 1.0f, alpha).packed;
    // The origin appears three times because the colour belongs to the vertex: x is red, y green
    // and z blue.
    Z_RUTVertex42 v[6] = {V42(0, 0, 0, red),   V42(length, 0, 0, red),  V42(0, 0, 0, green),
                          V42(0, length, 0, green), V42(0, 0, 0, blue), V42(0, 0, length, blue)};
    ShapeFrame frame("Z_RUTAxis");
    RastDrawLineList(v, 3, 0x42);
}

// Bones.

namespace {
// Eight triangles: the first four meet at the tip (vertex 0), the last four at the base (vertex
// 1), each set going round the waist vertices 2 to 5.
const uint16_t kBoneIndices[24] = {0, 5, 2, 0, 2, 4, 0, 4, 3, 0, 3, 5, 3, 1, 5, 5, 1, 2, 2, 1, 4, 4, 1, 3};
}

Z_RUTBone::Z_RUTBone() : size(0.25f), color(1.0f, 1.0f, 0.0f, 1.0f), material(nullptr)
{
    BuildSolid(0.0f);
    BuildWire(0.0f);
}

// Builds a double pyramid along +z with the joint at the origin. Size and colour are copied into
// the vertices, so changing either field needs a new build before DrawSolid.
void Z_RUTBone::BuildSolid(float length)
{
    const float a = size * 0.5f;
    // The tip is never nearer than half the size, which keeps a shape for short or zero lengths:
    // with size 0.25, length 0 puts the tip at 0.125 and length 2 puts it at 2.
    const float t = length > a ? length : a;
    const float p[6][3] = {{0, 0, t}, {0, 0, -a}, {a, 0, 0}, {-a, 0, 0}, {0, a, 0}, {0, -a, 0}};
    for (int i = 0; i < 6; ++i) {
        Z_Vector n(p[i][0], p[i][1], p[i][2]);
        // Each normal points from the origin through its vertex, so neighbouring faces share
        // normals and the shading runs smoothly across the edges.
        n.Normalize();
        solid[i] = {p[i][0], p[i][1], p[i][2], n.x, n.y, n.z, color.packed};
    }
}

void Z_RUTBone::BuildWire(float length)
{
    const float a = size * 0.5f;
    const float t = length > a ? length : a;
    const uint32_t c = color.packed;
    const Z_RUTVertex42 tip = V42(0, 0, t, c), base = V42(0, 0, -a, c);
    const Z_RUTVertex42 px = V42(a, 0, 0, c), nx = V42(-a, 0, 0, c), py = V42(0, a, 0, c), ny = V42(0, -a, 0, c);
    // Twelve lines as pairs: four from the waist to the tip, four round the waist, four from the
    // waist to the base.
    const Z_RUTVertex42 lines[24] = {px, tip, nx, tip, py, tip, ny, tip, px, py, py, nx,
                                     nx, ny,  ny, px,  px, base, nx, base, py, base, ny, base};
    memcpy(wire, lines, sizeof wire);
}

// Sets a world matrix that sits at the first frame and points +z at the second. Both matrices must
// already be in world space, because the result is used without combining it with the current
// world matrix.
void Z_RUTBone::Orient(const Z_Matrix& from, const Z_Matrix& to)
{
    const Z_Vector o = from.GetTranslation();
    Z_Vector d = to.GetTranslation() - o;
    d.Normalize();
    Z_Vector ax, ay, az;
    from.GetAxes(ax, ay, az);
    ax.Normalize();
    ay.Normalize();
    az.Normalize();
    Z_Matrix world = from;
    // If the first frame's z axis already equals the direction exactly, its matrix is used as it
    // is. Otherwise new axes are built round the direction, with the frame's y axis fixing the
    // roll; they have unit length, so the frame's scale is not carried over.
    if (az.x != d.x || az.y != d.y || az.z != d.z) {
        Z_Vector x;
        x.Cross(ay, d);
        x.Normalize();
        Z_Vector y;
        y.Cross(d, x);
        y.Normalize();
        world.SetIdentity();
        world.SetAxes(x, y, d);
        world.SetTranslation(o);
    }
    RasterizerSetWorldMatrix(world);
}

void Z_RUTBone::DrawSolid()
{
    if (material)
        RastSetMaterial(material);
    else
        RastUseDefaultMaterial();
    // Lighting stays as the caller set it, since these vertices have normals; the count is 6
    // vertices and 24 indices.
    RastDrawIndexedTriList(solid, 6, 0x52, kBoneIndices, 24);
}

void Z_RUTBone::DrawWire()
{
    RastUseDefaultMaterial();
    // The wire vertices have no normals, so lighting is switched off to let their own colours
    // show.
    const uint32_t lighting = RastSetLighting(0, 0);
    RastDrawLineList(wire, 12, 0x42);
    RastSetLighting(lighting, 0);
}

void Z_RUTBone::DrawSolidBetween(const Z_Matrix& from, const Z_Matrix& to)
{
    // Kept both to carry the two frames into world space and to restore the matrix that Orient
    // replaces.
    const Z_Matrix w = gRastWorldMatrix;
    Z_Matrix f = from, t = to;
    f.Multiply(w);
    t.Multiply(w);
    // Measured between the world-space origins: with unscaled frames at z = 1 and z = 4 the length
    // is 3, and the tip lands on the second origin.
    const float length = (t.GetTranslation() - f.GetTranslation()).Length();
    Orient(f, t);
    BuildSolid(length);
    DrawSolid();
    RasterizerSetWorldMatrix(w);
}

void Z_RUTBone::DrawWireBetween(const Z_Matrix& from, const Z_Matrix& to)
{
    const Z_Matrix w = gRastWorldMatrix;
    Z_Matrix f = from, t = to;
    f.Multiply(w);
    t.Multiply(w);
    const float length = (t.GetTranslation() - f.GetTranslation()).Length();
    Orient(f, t);
    // The build has to come before DrawWire, which submits the stored lines whatever their length.
    BuildWire(length);
    DrawWire();
    RasterizerSetWorldMatrix(w);
}

// Draws a bone of no length as a marker at the frame. Orient is not used, so the frame's own
// rotation and scale apply.
void Z_RUTBone::DrawSolidAt(const Z_Matrix& frame)
{
    const Z_Matrix w = gRastWorldMatrix;
    Z_Matrix f = frame;
    f.Multiply(w);
    RasterizerSetWorldMatrix(f);
    BuildSolid(0.0f);
    DrawSolid();
    RasterizerSetWorldMatrix(w);
}

void Z_RUTBone::DrawWireAt(const Z_Matrix& frame)
{
    const Z_Matrix w = gRastWorldMatrix;
    Z_Matrix f = frame;
    f.Multiply(w);
    RasterizerSetWorldMatrix(f);
    // Length 0 gives the compact shape with the tip at half the size; it is rebuilt here because
    // an earlier call may have left a longer one.
    BuildWire(0.0f);
    DrawWire();
    RasterizerSetWorldMatrix(w);
}

namespace {
// The constructor has already built the vertices with its default size and colour. The values set
// here take effect because the Between and At draws build again before they submit. The material
// stays null, so the default one is used.
Z_RUTBone TempBone(float size, const Z_Color& color)
{
    Z_RUTBone b;
    b.size = size;
    b.color = color;
    return b;
}
}  // namespace

void DrawDebugBone(const Z_Matrix& from, const Z_Matrix& to, float size, const Z_Color& color)
{
    Z_RUTBone b = TempBone(size, color);
    b.DrawSolidBetween(from, to);
}

void DrawDebugBoneWire(const Z_Matrix& from, const Z_Matrix& to, float size, const Z_Color& color)
{
    Z_RUTBone b = TempBone(size, color);
    b.DrawWireBetween(from, to);
}

void DrawDebugBoneAt(const Z_Matrix& frame, float size, const Z_Color& color)
{
    Z_RUTBone b = TempBone(size, color);
    b.DrawSolidAt(frame);
}

void DrawDebugBoneWireAt(const Z_Matrix& frame, float size, const Z_Color& color)
{
    Z_RUTBone b = TempBone(size, color);
    b.DrawWireAt(frame);
}

// Sky cube.

Z_RUTSkyBox::Z_RUTSkyBox() : material(nullptr), color(1.0f, 1.0f, 1.0f, 1.0f)
{
    memset(vertices, 0, sizeof vertices);
    SetSize(1.0f);
    SetColor(color);
}

// The argument is half the edge: 1 gives a cube from -1 to 1 on each axis. Colours are left
// untouched.
void Z_RUTSkyBox::SetSize(float s)
{
    // Per face: P1, P2, P3, P4; triangles (P1, P2, P3) and (P3, P2, P4).
    const float faces[6][4][3] = {
        {{-s, -s, s}, {s, -s, s}, {-s, -s, -s}, {s, -s, -s}},  // y = -s
        {{s, -s, s}, {s, s, s}, {s, -s, -s}, {s, s, -s}},      // x = +s
        {{s, s, s}, {-s, s, s}, {s, s, -s}, {-s, s, -s}},      // y = +s
        {{-s, s, s}, {-s, -s, s}, {-s, s, -s}, {-s, -s, -s}},  // x = -s
        {{-s, s, s}, {s, s, s}, {-s, -s, s}, {s, -s, s}},      // z = +s
        {{-s, -s, -s}, {s, -s, -s}, {-s, s, -s}, {s, s, -s}},  // z = -s
    };
    const float uv[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    // Turns four corners into the six vertices of two triangles, using P2 and P3 twice. Face 2
    // with k = 3, for example, fills vertex 15 with P3.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 6; ++k) {
            Z_RUTVertex142& v = vertices[f * 6 + k];
            const int p = order[k];
            v.x = faces[f][p][0];
            v.y = faces[f][p][1];
            v.z = faces[f][p][2];
            v.u = uv[p][0];
            v.v = uv[p][1];
        }
}

void Z_RUTSkyBox::SetColor(const Z_Color& c)
{
    color = c;
    for (auto& v : vertices)
        v.color = c.packed;
}

void Z_RUTSkyBox::Draw()
{
    if (material)
        RastSetMaterial(material);
    else
        RastSetDefaultMaterial();
    // Without depth writes the cube leaves the depth buffer as it was, so geometry drawn later is
    // not hidden behind the sky.
    const uint32_t zWrite = RastSetZWrite(0);
    RastSetLighting(0, 0);
    RastSetAlphaBlend(0, 5, 6);
    RastSetAlphaTest(0, 0.0f);
    // Twelve triangles, two for each face, from the 36 vertices.
    RastDrawTriList(vertices, 12, 0x142);
    RastSetZWrite(zWrite);
}

// Screen quad.

namespace {

// Rounds zero and positive values to the nearest whole number, halves upward: 10.4 gives 10 and
// 10.5 gives 11.
float Snap(float v)
{
    return std::trunc(v + 0.5f);
}

// Common end of the object's Draw and the immediate draws. The four vertices must be in strip
// order, because the triangles are 0, 1, 2 and 1, 2, 3.
void DrawQuadVertices(const Z_RUTVertex144* v, Z_Material* material, uint32_t clipping)
{
    const uint32_t previous = RastSetClipping(clipping ? 1 : 0);
    if (material)
        RastSetMaterial(material);
    else
        RastSetDefaultMaterial();
    RastDrawTriStrip(v, 4, 0x144);
    RastSetClipping(previous);
}

}  // namespace

Z_RUT2DQuad::Z_RUT2DQuad() : x(0), y(0), width(0), height(0), clipping(0), color(), material(nullptr)
{
    memset(vertices, 0, sizeof vertices);
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].z = RUT_SCREEN_Z;
        vertices[i].rhw = RUT_SCREEN_RHW;
        // White until SetColor is called, so a texture shows unchanged where the material
        // multiplies it by the vertex colour.
        vertices[i].color = 0xFFFFFFFFu;
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
    }
}

void Z_RUT2DQuad::UpdateVertices()
{
    // Half a pixel is taken off so that the edges fall between pixel centres that lie on whole
    // coordinates.
    const float left = Snap(x) - 0.5f;
    const float top = Snap(y) - 0.5f;
    // The width is snapped before it is added, so the quad keeps its size while it moves: width
    // 20.4 spans 9.5 to 29.5 at x = 10.3, and 10.5 to 30.5 at x = 10.6.
    const float right = Snap(x + Snap(width)) - 0.5f;
    const float bottom = Snap(y + Snap(height)) - 0.5f;
    vertices[0].x = left;
    vertices[0].y = bottom;
    vertices[1].x = right;
    vertices[1].y = bottom;
    vertices[2].x = left;
    vertices[2].y = top;
    vertices[3].x = right;
    vertices[3].y = top;
}

void Z_RUT2DQuad::SetRect(float ax, float ay, float w, float h)
{
    // The fields keep the values as given; only the vertices are snapped, so rounding does not
    // build up over repeated moves.
    x = ax;
    y = ay;
    width = w;
    height = h;
    UpdateVertices();
}

void Z_RUT2DQuad::SetPosition(float ax, float ay)
{
    x = ax;
    y = ay;
    UpdateVertices();
}

void Z_RUT2DQuad::SetColor(const Z_Color& c)
{
    color = c;
    for (auto& v : vertices)
        v.color = c.packed;
}

void Z_RUT2DQuad::SetTexCoords(float tlu, float tlv, float tru, float trv, float blu, float blv, float bru,
                               float brv)
{
    // The arguments start at the top, the strip at the bottom, so the top pairs go to vertices 2
    // and 3 and the bottom pairs to 0 and 1.
    vertices[2].u = tlu;
    vertices[2].v = tlv;
    vertices[3].u = tru;
    vertices[3].v = trv;
    vertices[0].u = blu;
    vertices[0].v = blv;
    vertices[1].u = bru;
    vertices[1].v = brv;
}

// The reverse of SetTexCoords, in the same argument order. All eight pointers are written through,
// so none may be null.
void Z_RUT2DQuad::GetTexCoords(float* tlu, float* tlv, float* tru, float* trv, float* blu, float* blv, float* bru,
                               float* brv) const
{
    *tlu = vertices[2].u;
    *tlv = vertices[2].v;
    *tru = vertices[3].u;
    *trv = vertices[3].v;
    *blu = vertices[0].u;
    *blv = vertices[0].v;
    *bru = vertices[1].u;
    *brv = vertices[1].v;
}

void Z_RUT2DQuad::Draw()
{
    DrawQuadVertices(vertices, material, clipping);
}

void Z_RUT2DQuad::DrawTextured(float x, float y, float width, float height, const float* tc, Z_Material* material,
                               uint32_t clipping, const Z_Color& color, float z)
{
    // The whole texture, upright, in the argument order: top-left, top-right, bottom-left,
    // bottom-right.
    static const float kDefault[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    if (!tc)
        tc = kDefault;
    const uint32_t c = color.packed;
    // The strip begins at the bottom, so it takes the third and fourth pairs (tc[4] to tc[7])
    // first. The array must hold eight floats.
    const Z_RUTVertex144 v[4] = {{x, y + height, z, RUT_SCREEN_RHW, c, tc[4], tc[5]},
                                 {x + width, y + height, z, RUT_SCREEN_RHW, c, tc[6], tc[7]},
                                 {x, y, z, RUT_SCREEN_RHW, c, tc[0], tc[1]},
                                 {x + width, y, z, RUT_SCREEN_RHW, c, tc[2], tc[3]}};
    DrawQuadVertices(v, material, clipping);
}

// Like DrawTextured with the default coordinates, but the colour arrives already packed.
void Z_RUT2DQuad::DrawRect(float x, float y, float width, float height, Z_Material* material, uint32_t clipping,
                           uint32_t color, float z)
{
    const Z_RUTVertex144 v[4] = {{x, y + height, z, RUT_SCREEN_RHW, color, 0.0f, 1.0f},
                                 {x + width, y + height, z, RUT_SCREEN_RHW, color, 1.0f, 1.0f},
                                 {x, y, z, RUT_SCREEN_RHW, color, 0.0f, 0.0f},
                                 {x + width, y, z, RUT_SCREEN_RHW, color, 1.0f, 0.0f}};
    DrawQuadVertices(v, material, clipping);
}
