/*
 * Builds triangle geometry shape by shape and turns it into the mesh and skin descriptions that
 * the file writers take. The shape functions append to one Geometry, so the shapes of a mesh share
 * a single vertex numbering and each begins at the current vertex count. BuildMesh then replaces
 * repeated positions, normals and texture coordinates by indices into tables of distinct values.
 * BuildRigidSkin works on those tables, so it must be given the mesh that BuildMesh made from the
 * same geometry. Values are shared only when their floats compare equal, so the shapes compute
 * seam and pole points identically.
 */
#include "Tools/ModelWriter/ModelGeometry.h"

#include <cmath>
#include <map>
#include <tuple>

#include "models/Z_ModelFormats.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends one vertex and returns its index. The index is 16 bits wide, so it is right only while
// the geometry holds at most 65536 vertices; the shape functions leave that check to their
// callers.
uint16_t Add(Geometry& g, const Z_Vector& p, const Z_Vector& n, float u, float v, uint32_t bone)
{
    GeomVertex gv;
    gv.position = p;
    gv.normal = n;
    gv.uv = Z_Vector2(u, v);
    gv.bone = bone;
    g.vertices.push_back(gv);
    return static_cast<uint16_t>(g.vertices.size() - 1);
}

// Splits a quad along its a-c diagonal. The corners must run counter-clockwise seen from outside,
// so that both triangles face the way the normals point.
void Quad(Geometry& g, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    g.indices.insert(g.indices.end(), {a, b, c, a, c, d});
}

// Returns the table index of a value, appending it on first sight. The map and the table grow
// together, so a table filled only through here stays in order of first use. 0.0 and -0.0 compare
// equal and share an entry.
template <class Key, class Value>
uint32_t Intern(std::map<Key, uint32_t>& index, std::vector<Value>& table, const Key& key, const Value& value)
{
    auto it = index.find(key);
    if (it != index.end())
        return it->second;
    const uint32_t i = static_cast<uint32_t>(table.size());
    table.push_back(value);
    index.emplace(key, i);
    return i;
}

}  // namespace

void AddBox(Geometry& g, const Z_Vector& lo, const Z_Vector& hi, uint32_t bone)
{
    struct Face
    {
        Z_Vector normal;
        Z_Vector corners[4];
    };
    // Corners run counter-clockwise from outside, which holds only while lo is not above hi on any
    // axis. Faces share no vertices because each needs its own normal and texture corners.
    const Face faces[6] = {
        {{1, 0, 0}, {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}},
        {{-1, 0, 0}, {{lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}}},
        {{0, 1, 0}, {{hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}}},
        {{0, -1, 0}, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}},
        {{0, 0, 1}, {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}},
        {{0, 0, -1}, {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}}},
    };
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Face& f : faces) {
        uint16_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = Add(g, f.corners[i], f.normal, uv[i][0], uv[i][1], bone);
        Quad(g, v[0], v[1], v[2], v[3]);
    }
}

void AddCylinder(Geometry& g, const Z_Vector& base, float radius, float height, uint32_t segments, uint32_t rings,
                 const std::vector<uint32_t>& bones)
{
    segments = segments < 3 ? 3 : segments;
    rings = rings < 1 ? 1 : rings;
    const uint32_t boneCount = bones.empty() ? 1 : static_cast<uint32_t>(bones.size());
    auto boneOfRing = [&](uint32_t r) {
        // Maps ring r to a bone by integer division. With 4 rings and 2 bones, r = 0 and 1 give 0,
        // r = 2 and 3 give 1, and the topmost r = 4 gives 2, which the clamp below brings back to
        // 1.
        uint32_t b = r * boneCount / rings;
        if (b >= boneCount)
            b = boneCount - 1;
        return bones.empty() ? 0u : bones[b];
    };
    const uint32_t first = static_cast<uint32_t>(g.vertices.size());
    for (uint32_t r = 0; r <= rings; ++r) {
        const float z = base.z + height * static_cast<float>(r) / static_cast<float>(rings);
        // One vertex more than there are segments: the last repeats the first position but carries
        // u = 1 instead of 0, so the texture does not run backwards across the seam. The modulo
        // makes both angles identical, so BuildMesh can share the position.
        for (uint32_t s = 0; s <= segments; ++s) {
            const double a = 2.0 * kPi * static_cast<double>(s % segments) / segments;
            const float c = static_cast<float>(std::cos(a));
            const float sn = static_cast<float>(std::sin(a));
            Add(g, Z_Vector(base.x + radius * c, base.y + radius * sn, z), Z_Vector(c, sn, 0.0f),
                static_cast<float>(s) / static_cast<float>(segments), 1.0f - static_cast<float>(r) / rings,
                boneOfRing(r));
        }
    }
    const uint32_t row = segments + 1;
    for (uint32_t r = 0; r < rings; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = first + r * row + s;
            Quad(g, static_cast<uint16_t>(a), static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1 + row),
                 static_cast<uint16_t>(a + row));
        }
    }
    // Caps: a centre and a ring of their own (facing down and up).
    for (int top = 0; top < 2; ++top) {
        const float z = top ? base.z + height : base.z;
        const Z_Vector normal(0.0f, 0.0f, top ? 1.0f : -1.0f);
        // The cap takes the bone of the side ring it closes, so both move together under a rigid
        // skin.
        const uint32_t bone = boneOfRing(top ? rings : 0);
        const uint16_t centre = Add(g, Z_Vector(base.x, base.y, z), normal, 0.5f, 0.5f, bone);
        std::vector<uint16_t> ring;
        for (uint32_t s = 0; s < segments; ++s) {
            const double a = 2.0 * kPi * static_cast<double>(s) / segments;
            const float c = static_cast<float>(std::cos(a));
            const float sn = static_cast<float>(std::sin(a));
            ring.push_back(Add(g, Z_Vector(base.x + radius * c, base.y + radius * sn, z), normal, 0.5f + 0.5f * c,
                               0.5f - 0.5f * sn, bone));
        }
        for (uint32_t s = 0; s < segments; ++s) {
            const uint16_t a = ring[s];
            const uint16_t b = ring[(s + 1) % segments];
            // The ring runs counter-clockwise seen from above, so the bottom cap swaps two corners
            // to face down.
            if (top)
                g.indices.insert(g.indices.end(), {centre, a, b});
            else
                g.indices.insert(g.indices.end(), {centre, b, a});
        }
    }
}

void AddSphere(Geometry& g, const Z_Vector& centre, float radius, uint32_t slices, uint32_t stacks, uint32_t bone)
{
    slices = slices < 3 ? 3 : slices;
    stacks = stacks < 2 ? 2 : stacks;
    const uint32_t first = static_cast<uint32_t>(g.vertices.size());
    for (uint32_t t = 0; t <= stacks; ++t) {
        const double polar = kPi * static_cast<double>(t) / stacks;
        for (uint32_t s = 0; s <= slices; ++s) {
            const double az = 2.0 * kPi * static_cast<double>(s % slices) / slices;
            // The poles are single points whatever the azimuth.
            const double sp = (t == 0 || t == stacks) ? 0.0 : std::sin(polar);
            const Z_Vector n(static_cast<float>(sp * std::cos(az)), static_cast<float>(sp * std::sin(az)),
                             static_cast<float>(t == 0 ? 1.0 : (t == stacks ? -1.0 : std::cos(polar))));
            Add(g, centre + n * radius, n, static_cast<float>(s) / slices, static_cast<float>(t) / stacks, bone);
        }
    }
    const uint32_t row = slices + 1;
    for (uint32_t t = 0; t < stacks; ++t) {
        for (uint32_t s = 0; s < slices; ++s) {
            const uint32_t a = first + t * row + s;
            // The next row lies nearer the bottom pole, so the corners go down first and then
            // around to face outward. In the first and last stack one triangle of each quad has no
            // area, because its pole corners coincide.
            Quad(g, static_cast<uint16_t>(a), static_cast<uint16_t>(a + row), static_cast<uint16_t>(a + row + 1),
                 static_cast<uint16_t>(a + 1));
        }
    }
}

bool BuildMesh(const Geometry& g, const std::string& name, const std::string& material, MeshDesc& out)
{
    if (g.vertices.empty() || g.vertices.size() > ModelFormat::kMeshMaxVertices || g.indices.size() < 3)
        return false;
    out = MeshDesc();
    out.name = name;
    out.material = material;
    out.vertexCount = static_cast<uint32_t>(g.vertices.size());
    out.indices = g.indices;
    using Key3 = std::tuple<float, float, float>;
    using Key2 = std::tuple<float, float>;
    std::map<Key3, uint32_t> positions, normals;
    std::map<Key2, uint32_t> uvs;
    for (const GeomVertex& v : g.vertices) {
        const Z_Vector& p = v.position;
        const Z_Vector& n = v.normal;
        out.positionIndex.push_back(Intern(positions, out.positions, Key3(p.x, p.y, p.z), p));
        out.normalIndex.push_back(Intern(normals, out.normals, Key3(n.x, n.y, n.z), n));
        out.texCoordIndex.push_back(Intern(uvs, out.texCoords, Key2(v.uv.x, v.uv.y), v.uv));
    }
    // The mesh gets a single one-frame animation with no flags and no frame data, so animation
    // index 0 exists.
    MeshAnimDesc still;
    still.name = "Still";
    still.keyTimes = {0.0f};
    still.frames.resize(1);
    out.animations.push_back(still);
    return true;
}

// Gives each distinct position exactly one influence of weight 1. Where shapes of different bones
// touch, the shared position follows the vertex that was added first.
AuxDesc BuildRigidSkin(const Geometry& g, const MeshDesc& mesh, const std::vector<Z_Vector>& pivots)
{
    AuxDesc aux;
    aux.pivots = pivots;
    // Indexed by distinct position; -1 means no vertex has claimed it yet. The 64-bit type leaves
    // room for that mark beside every 32-bit bone index.
    std::vector<int64_t> boneOf(mesh.positions.size(), -1);
    for (size_t v = 0; v < g.vertices.size() && v < mesh.positionIndex.size(); ++v) {
        const uint32_t j = mesh.positionIndex[v];
        if (boneOf[j] < 0)
            boneOf[j] = g.vertices[v].bone;
    }
    for (size_t j = 0; j < boneOf.size(); ++j) {
        AuxBindingDesc b;
        b.firstInfluence = static_cast<uint32_t>(aux.influences.size());
        b.influenceCount = 1;
        aux.bindings.push_back(b);
        AuxInfluenceDesc i;
        i.bone = boneOf[j] < 0 ? 0u : static_cast<uint32_t>(boneOf[j]);
        i.weight = 1.0f;
        aux.influences.push_back(i);
    }
    return aux;
}
