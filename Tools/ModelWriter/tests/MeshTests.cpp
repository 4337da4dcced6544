// Mesh files, mesh instances and skinning, with fixtures from the writer.
#include "Tools/ModelWriter/ModelFiles.h"
#include "Tools/ModelWriter/ModelGeometry.h"
#include "models/Mesh.h"
#include "models/MeshData.h"
#include "models/ModelAuxData.h"
#include "models/ModelRenderHooks.h"
#include "models/Skeleton.h"
#include "models/Z_ModelFormats.h"
#include "support/ModelTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace ModelFormat;

// A quad of four vertices over four positions; the first two positions and
// both colours are animated by animation 1 ("Wave", two frames).
MeshDesc QuadDesc()
{
    MeshDesc d;
    d.name = "quad";
    d.material = "quad.mat";
    d.vertexCount = 4;
    d.positions = {Z_Vector(0, 0, 0), Z_Vector(1, 0, 0), Z_Vector(1, 1, 0), Z_Vector(0, 1, 0)};
    d.colors = {Z_Color(1.0f, 0.0f, 0.0f), Z_Color(0.0f, 0.0f, 1.0f)};
    d.texCoords = {Z_Vector2(0, 0), Z_Vector2(1, 1)};
    // Entries 0 and 1 of the position table take values from the frames, while entries 2 and 3
    // stay at their table values. Each frame array below therefore holds two positions.
    d.animatedPositionCount = 2;
    d.animatedColorCount = 2;
    d.indices = {0, 1, 2, 0, 2, 3};
    d.positionIndex = {0, 1, 2, 3};
    // Vertices 0 and 1 share colour 0, vertices 2 and 3 share colour 1. The vertex group of colour
    // 1 is then {2, 3}: size 2, starting with vertex 2.
    d.colorIndex = {0, 0, 1, 1};
    d.texCoordIndex = {0, 1, 1, 0};
    // One key time, no flags and no frame values, so showing this animation leaves the mesh's own
    // tables visible.
    MeshAnimDesc still;
    still.name = "Still";
    still.keyTimes = {0.0f};
    MeshAnimDesc wave;
    wave.name = "Wave";
    wave.flags = kMeshFlagAnimatePositions | kMeshFlagAnimateColors | (1u << 8) | (1u << 10);
    wave.keyTimes = {0.0f, 1.0f};
    wave.frames.resize(2);
    wave.frames[0].positions = {Z_Vector(0, 0, 5), Z_Vector(1, 0, 5)};  // ignored at key 0 without bit 16
    wave.frames[0].colors = {Z_Color(0.0f, 1.0f, 0.0f), Z_Color(0.0f, 1.0f, 0.0f)};
    // z 2 at key 1 is chosen to differ from both the table's z 0 and frame 0's z 5, so a displayed
    // height reveals which key-0 source was blended.
    wave.frames[1].positions = {Z_Vector(0, 0, 2), Z_Vector(1, 0, 2)};
    wave.frames[1].colors = {Z_Color(0.0f, 0.0f, 0.0f), Z_Color(0.0f, 0.0f, 0.0f)};
    d.animations = {still, wave};
    return d;
}

// Fixture for one mesh fed from an in-memory cache. The cache is declared before the mesh, so it
// is destroyed after the mesh that was bound with a pointer to it.
class MeshTest : public ::testing::Test
{
protected:
    // Reuses the name "m.msh", so a second call in a test replaces the bytes and rebinds the same
    // mesh. A failing ASSERT here leaves only this helper; the calling test goes on.
    void Bind(const MeshDesc& d)
    {
        cache.files["m.msh"] = WriteMesh(d);
        MeshBinding b;
        b.meshName = "m.msh";
        b.cache = &cache;
        ASSERT_EQ(mesh.Bind(b), 1);
    }
    // Takes a vertex number, not a position number. The two agree for the quad because its
    // positionIndex is 0, 1, 2, 3.
    Z_Vector Position(uint32_t v) const
    {
        const Vertex& x = mesh.GetVertices()[v];
        return Z_Vector(x.x, x.y, x.z);
    }
    MemoryMeshCache cache;
    Mesh mesh;
};

TEST(MeshDataTest, RoundTripKeepsTablesGroupsAndAnimations)
{
    const std::vector<uint8_t> bytes = WriteMesh(QuadDesc());
    MeshData m;
    ASSERT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_EQ(m.version, 1u);
    EXPECT_EQ(m.name, "quad");
    EXPECT_EQ(m.materialName, "quad.mat");
    EXPECT_EQ(m.triangleCount, 2u);
    EXPECT_EQ(m.counts[kMeshPositions], 4u);
    // A missing normal table is legal and counts as 0; the display then has to supply normals
    // itself.
    EXPECT_EQ(m.counts[kMeshNormals], 0u);
    EXPECT_EQ(m.colors[1].packed, Z_Color(0.0f, 0.0f, 1.0f).packed);
    EXPECT_EQ(m.GroupSize(kMeshColors, 1), 2u);
    EXPECT_EQ(m.GroupBegin(kMeshColors, 1)[0], 2u);
    ASSERT_EQ(m.animationCount, 2u);
    EXPECT_EQ(m.animations[1].frameCount, 2u);
    // The frame array is picked by member pointer, table kind and key number: entry 1 of key 1 is
    // wave.frames[1].positions[1].
    EXPECT_EQ(m.animations[1].KeyValues(&MeshFrame::positions, kMeshPositions, 1)[1], Z_Vector(1, 0, 2));
    // The loader keeps the frame-0 array although bit 16 is clear. Ignoring it is a decision of
    // the display, not of the file reader.
    EXPECT_EQ(m.animations[1].KeyValues(&MeshFrame::positions, kMeshPositions, 0)[0], Z_Vector(0, 0, 5));
}

TEST(MeshDataTest, RefusesDamagedHeadersIndicesAndGroups)
{
    // Each case edits the description before it is written, so the bytes stay well formed apart
    // from that one fault. The range cases use the first illegal value: index 4 with four
    // vertices, colour 2 in a table of two, and three animated colours out of two.
    struct Case
    {
        const char* what;
        void (*damage)(MeshDesc&);
    } cases[] = {
        {"version 2", [](MeshDesc& d) { d.version = 2; }},
        {"no animation", [](MeshDesc& d) { d.animations.clear(); }},
        {"no triangle", [](MeshDesc& d) { d.indices.clear(); }},
        {"no vertex", [](MeshDesc& d) { d.vertexCount = 0; }},
        {"frame count 0", [](MeshDesc& d) { d.animations[0].keyTimes.clear(); }},
        {"index past the vertices", [](MeshDesc& d) { d.indices[4] = 4; }},
        {"table index past the table", [](MeshDesc& d) { d.colorIndex[3] = 2; }},
        {"animated count above the table", [](MeshDesc& d) { d.animatedColorCount = 3; }},
        {"descending key times",
         [](MeshDesc& d) {
             // Two key times are kept, matching the two frames, so only their order is wrong.
             d.animations[1].keyTimes = {0.5f, 0.2f};
         }},
    };
    for (const Case& c : cases) {
        // A fresh description for every case keeps one damage from hiding behind another.
        MeshDesc d = QuadDesc();
        c.damage(d);
        std::vector<uint8_t> bytes = WriteMesh(d);
        MeshData m;
        EXPECT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0) << c.what;
        // A refused load must also leave the object marked as not loaded, not merely return 0.
        EXPECT_EQ(m.loaded, 0u) << c.what;
    }
    // Group sizes that do not add up to the vertex count.
    std::vector<uint8_t> bytes = WriteMesh(QuadDesc());
    // Loading the untouched bytes first proves that the later refusal comes from the single byte
    // changed below.
    MeshData ok;
    ASSERT_EQ(ok.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    // The position group sizes (1, 1, 1, 1) follow the tables, indices and
    // per-vertex indices; make one of them 2.
    size_t at = 0;
    const uint32_t ones[4] = {1, 1, 1, 1};
    // The search moves byte by byte because the names written earlier need not leave the sizes on
    // a four-byte boundary. It takes the first match, so a fixture change that puts four
    // consecutive ones earlier in the file would make the test damage the wrong place.
    for (size_t i = 0; i + 16 <= bytes.size(); ++i) {
        if (memcmp(bytes.data() + i, ones, 16) == 0) {
            at = i;
            break;
        }
    }
    // Zero doubles as "not found". The sizes follow the tables, so a real match cannot sit at
    // offset 0.
    ASSERT_NE(at, 0u);
    // Changes the low byte of the first little-endian size from 1 to 2, so the sizes add up to 2 +
    // 1 + 1 + 1 = 5 for a mesh of four vertices.
    bytes[at] = 2;
    MeshData bad;
    EXPECT_EQ(bad.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
}

TEST_F(MeshTest, StillAnimationShowsTheTablesAndDefaults)
{
    Bind(QuadDesc());
    mesh.UpdateDisplay(0);
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(Position(v), QuadDesc().positions[v]);
        const Vertex& x = mesh.GetVertices()[v];
        // No normal table: every vertex faces +z.
        EXPECT_EQ(x.nx, 0.0f);
        EXPECT_EQ(x.nz, 1.0f);
        // The descriptor has no specular source either, so every vertex gets the opaque black
        // default.
        EXPECT_EQ(x.specular, kOpaqueBlack);
    }
    // Vertex 0 goes through colorIndex 0 to red, vertex 3 through colorIndex 1 to blue, and vertex
    // 2 through texCoordIndex 1 to (1, 1).
    EXPECT_EQ(mesh.GetVertices()[0].diffuse, Z_Color(1.0f, 0.0f, 0.0f).packed);
    EXPECT_EQ(mesh.GetVertices()[3].diffuse, Z_Color(0.0f, 0.0f, 1.0f).packed);
    EXPECT_EQ(mesh.GetVertices()[2].u, 1.0f);
}

TEST_F(MeshTest, AnimatedPositionsInterpolateAndUseTheMeshTableAtKeyZero)
{
    Bind(QuadDesc());
    mesh.SetAnimation(1);
    mesh.GetDisplay().Start(0, 0);
    mesh.UpdateDisplay(0);
    EXPECT_EQ(Position(0), Z_Vector(0, 0, 0)) << "key 0 without bit 16 is the mesh's own table";
    mesh.UpdateDisplay(500);
    // Time 500 lies halfway between key times 0.0 and 1.0. Blending the table's z 0 with key 1's z
    // 2 gives 1; starting from the frame-0 array would give 5 + (2 - 5) * 0.5 = 3.5.
    EXPECT_NEAR(Position(0).z, 1.0f, 1e-6f);
    EXPECT_NEAR(Position(1).z, 1.0f, 1e-6f);
    // Position 2 is beyond animatedPositionCount, so no frame value reaches it.
    EXPECT_EQ(Position(2), Z_Vector(1, 1, 0)) << "static positions stay";
    // With bit 16 the file's frame-0 array stands in at key 0.
    MeshDesc d = QuadDesc();
    d.animations[1].flags |= 1u << 16;
    Bind(d);
    mesh.SetAnimation(1);
    mesh.UpdateDisplay(0);
    // Same time and same arrays as the first check of this test; only bit 16 moves the result from
    // z 0 to z 5.
    EXPECT_EQ(Position(0), Z_Vector(0, 0, 5));
}

TEST_F(MeshTest, DiffuseOverrideKeepsAnimatedColoursAway)
{
    Bind(QuadDesc());
    mesh.SetAnimation(1);
    mesh.GetDisplay().Start(0, 0);
    // Enabled while the colour animation is selected, so the override and the animation compete
    // for the same diffuse word.
    mesh.EnableOverride(kOverrideDiffuse, 1);
    auto* diffuse = static_cast<uint32_t*>(mesh.GetOverride(kOverrideDiffuse));
    ASSERT_NE(diffuse, nullptr);
    // The buffer has one packed 32-bit colour per vertex. Only word 0 is written, which leaves
    // vertex 1 to show what an untouched word holds.
    diffuse[0] = 0x80112233u;
    mesh.UpdateDisplay(1000);
    EXPECT_EQ(mesh.GetVertices()[0].diffuse, 0x80112233u);
    // At time 1000 the wave has reached its black key, yet vertex 1 shows its red from the mesh
    // table. Untouched words thus carry the static colour, not the animated one.
    EXPECT_EQ(mesh.GetVertices()[1].diffuse, Z_Color(1.0f, 0.0f, 0.0f).packed);
    mesh.EnableOverride(kOverrideSpecularAlpha, 1);
    // This override has one byte per vertex, unlike the diffuse words. The byte becomes the top
    // byte of the specular word: 0x40 gives 0x40000000, with the colour part left black.
    static_cast<uint8_t*>(mesh.GetOverride(kOverrideSpecularAlpha))[2] = 0x40;
    mesh.UpdateDisplay(1000);
    EXPECT_EQ(mesh.GetVertices()[2].specular, 0x40000000u);
    mesh.EnableOverride(kOverrideDiffuse, 0);
    EXPECT_EQ(mesh.GetOverride(kOverrideDiffuse), nullptr);
    mesh.UpdateDisplay(1000);
    // Black packs with full alpha, hence 0xFF000000 and not 0.
    EXPECT_EQ(mesh.GetVertices()[0].diffuse, 0xFF000000u) << "the animation's black reaches the vertex again";
}

// Bone 0 at the origin, bone 1 one unit up; the clip bends bone 1 by 90
// degrees about x.
AnimDataDesc BendDesc(float degrees)
{
    AnimDataDesc d;
    d.bones.resize(2);
    d.bones[0].name = "Lower";
    d.bones[1].name = "Upper";
    d.bones[1].parent = 0;
    d.bones[1].basePosition = Z_Vector(0, 0, 1);
    AnimClipDesc bend;
    bend.name = "Bend";
    // Track 0 stays empty, so the lower bone keeps its rest pose and only the upper bone turns.
    bend.tracks.resize(2);
    // A single key makes the pose constant, so the tests need no particular clip time.
    bend.tracks[1].times = {0.0f};
    // The axis-angle constructor takes radians: 90 degrees becomes about 1.5708.
    bend.tracks[1].rotations = {Z_Quaternion(Z_Vector(1, 0, 0), degrees * 3.14159265358979f / 180.0f)};
    d.clips = {bend};
    return d;
}

TEST(MeshSkinTest, TwoBoneCylinderBentNinetyDegreesMatchesTheAnalyticShape)
{
    Geometry g;
    AddCylinder(g, Z_Vector(0, 0, 0), 0.25f, 2.0f, 12, 8, {0, 1});
    MeshDesc meshDesc;
    ASSERT_TRUE(BuildMesh(g, "arm", "arm.mat", meshDesc));
    const AnimDataDesc bones = BendDesc(90.0f);
    // Binds each vertex to a single bone. The rest positions are passed in bone order because
    // influences refer to their pivots by bone number.
    const AuxDesc auxDesc = BuildRigidSkin(g, meshDesc, {AnimRestPosition(bones, 0), AnimRestPosition(bones, 1)});

    MemoryMeshCache meshes;
    MemoryAnimationCache animations;
    meshes.files["arm.msh"] = WriteMesh(meshDesc);
    animations.files["arm.ani"] = WriteAnimationData(bones);
    const std::vector<uint8_t> auxBytes = WriteAux(auxDesc);
    ModelAuxData aux;
    ASSERT_EQ(aux.LoadFromMemory(auxBytes.data(), static_cast<uint32_t>(auxBytes.size())), 1);
    Mesh mesh;
    Skeleton skeleton;
    ASSERT_EQ(mesh.Bind(MeshBinding{"arm.msh", 0, 1, 1, &meshes}), 1);
    ASSERT_EQ(skeleton.Bind(SkeletonBinding{"arm.ani", &animations}), 1);
    // The order matters: the skeleton update makes the bone matrices current, UpdateDisplay writes
    // the undeformed vertices, and Skin then deforms those vertices with those matrices.
    skeleton.UpdatePrimary(0);
    mesh.UpdateDisplay(0);
    mesh.Skin(skeleton, aux);

    // Below the joint (z 1) nothing moves; above it the cylinder turns 90
    // degrees about the x axis through the joint: (x, y, z) -> (x, -(z - 1), 1 + y),
    // and its normals turn with it: (x, y, z) -> (x, -z, y).
    int bent = 0;
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v) {
        // Pairs geometry vertex v with mesh vertex v, so the test relies on BuildMesh keeping the
        // vertex order.
        const Z_Vector rest = g.vertices[v].position;
        const Z_Vector restNormal = g.vertices[v].normal;
        const Vertex& s = mesh.GetVertices()[v];
        Z_Vector expected = rest, normal = restNormal;
        if (g.vertices[v].bone == 1) {
            // z - 1 is the height above the joint. A point at (0, 0.25, 2) is one unit above it
            // and ends at (0, -1, 1.25).
            expected = Z_Vector(rest.x, -(rest.z - 1.0f), 1.0f + rest.y);
            // Normals turn but do not shift with the joint: (0, 1, 0) becomes (0, 0, 1).
            normal = Z_Vector(restNormal.x, -restNormal.z, restNormal.y);
            ++bent;
        }
        EXPECT_NEAR(s.x, expected.x, 1e-5f) << v;
        EXPECT_NEAR(s.y, expected.y, 1e-5f) << v;
        EXPECT_NEAR(s.z, expected.z, 1e-5f) << v;
        EXPECT_NEAR(s.nx, normal.x, 1e-5f) << v;
        EXPECT_NEAR(s.ny, normal.y, 1e-5f) << v;
        EXPECT_NEAR(s.nz, normal.z, 1e-5f) << v;
    }
    // Guards against an empty proof: if hardly any vertex belonged to bone 1, the loop would
    // mostly compare rest positions with themselves.
    EXPECT_GT(bent, 40);
}

TEST(MeshSkinTest, BindingsWithoutInfluenceWeightsOrMatchingCountsBehaveAsStored)
{
    // Two positions: one with no influence, one with one influence of weight 0.25.
    AuxDesc a;
    // A binding is the index of its first influence and the number of influences; an influence is
    // a bone number and a weight.
    a.bindings = {{0, 0}, {0, 1}};
    a.influences = {{0, 0.25f}};
    a.pivots = {Z_Vector(0, 0, 0)};
    const std::vector<uint8_t> bytes = WriteAux(a);
    ModelAuxData aux;
    ASSERT_EQ(aux.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    Z_Matrix moved(Z_Vector(0, 0, 3));
    // With no influence there is nothing to sum, so the position ends at the origin instead of
    // staying at (1, 1, 1).
    EXPECT_EQ(aux.SkinPosition(0, Z_Vector(1, 1, 1), &moved, 1), Z_Vector(0, 0, 0));
    // A lone influence counts in full whatever its stored weight: (1, 1, 1) moved by (0, 0, 3) is
    // (1, 1, 4). Applying the 0.25 would give (0.25, 0.25, 1).
    EXPECT_EQ(aux.SkinPosition(1, Z_Vector(1, 1, 1), &moved, 1), Z_Vector(1, 1, 4));
    // Two influences: weighted sum as stored (not normalised).
    a.bindings = {{0, 2}};
    a.influences = {{0, 0.5f}, {0, 0.25f}};
    const std::vector<uint8_t> two = WriteAux(a);
    ASSERT_EQ(aux.LoadFromMemory(two.data(), static_cast<uint32_t>(two.size())), 1);
    // The moved point is (4, 0, 3) for both influences, and their weights add up to 0.75, giving
    // (3, 0, 2.25). Dividing by the weight sum would give (4, 0, 3) instead.
    EXPECT_EQ(aux.SkinPosition(0, Z_Vector(4, 0, 0), &moved, 1), Z_Vector(3, 0, 2.25f));
    // Normals: the weighted turn of each bone made unit length again; a
    // position no bone moves keeps its normal.
    Z_Matrix bones[2];
    // Bone 0 stays the identity, so the two influences pull the normal in directions 90 degrees
    // apart.
    bones[1].SetRotationZDegrees(90.0f);
    a.bindings = {{0, 2}, {0, 0}};
    a.influences = {{0, 0.5f}, {1, 0.5f}};
    a.pivots = {Z_Vector(), Z_Vector()};
    const std::vector<uint8_t> halves = WriteAux(a);
    ASSERT_EQ(aux.LoadFromMemory(halves.data(), static_cast<uint32_t>(halves.size())), 1);
    const Z_Vector between = aux.SkinNormal(0, Z_Vector(1, 0, 0), bones, 2);
    EXPECT_NEAR(between.x, 0.70710678f, 1e-5f);
    // Half of (1, 0, 0) plus half of the turned normal has length 0.7071, and rescaling to length
    // 1 puts 0.7071 in both x and y. The absolute value leaves the sense of the turn open.
    EXPECT_NEAR(std::fabs(between.y), 0.70710678f, 1e-5f);
    EXPECT_NEAR(between.z, 0.0f, 1e-6f);
    // Unlike a position, a normal without influences is kept, since a zero vector could not be
    // made unit length.
    EXPECT_EQ(aux.SkinNormal(1, Z_Vector(0, 1, 0), bones, 2), Z_Vector(0, 1, 0));
    EXPECT_EQ(aux.SkinNormal(0, Z_Vector(0, 0, 1), bones, 0), Z_Vector(0, 0, 1)) << "no bone has a matrix";

    // Auxiliary data for another position count leaves the mesh undeformed.
    MemoryMeshCache meshes;
    MemoryAnimationCache animations;
    meshes.files["q.msh"] = WriteMesh(QuadDesc());
    animations.files["b.ani"] = WriteAnimationData(BendDesc(90.0f));
    Mesh mesh;
    Skeleton skeleton;
    ASSERT_EQ(mesh.Bind(MeshBinding{"q.msh", 0, 1, 1, &meshes}), 1);
    ASSERT_EQ(skeleton.Bind(SkeletonBinding{"b.ani", &animations}), 1);
    mesh.UpdateDisplay(0);
    mesh.Skin(skeleton, aux);
    // The auxiliary data now describes two positions and the quad has four. Its second binding has
    // no influence, so applying it anyway would have put vertex 1 at the origin with x 0.
    EXPECT_EQ(mesh.GetVertices()[1].x, 1.0f);
}

// The cylinder skinned to both bones with weights that blend along its
// length, plus a bone without a matrix on every seventh position.
class MeshPoseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddCylinder(g, Z_Vector(0, 0, 0), 0.25f, 2.0f, 12, 8, {0, 1});
        ASSERT_TRUE(BuildMesh(g, "arm", "arm.mat", meshDesc));
        const AnimDataDesc bones = BendDesc(90.0f);
        AuxDesc a;
        // The third pivot belongs to bone 2, which neither skeleton has. It must still be there
        // because the loader refuses an influence whose bone has no pivot.
        a.pivots = {AnimRestPosition(bones, 0), AnimRestPosition(bones, 1), Z_Vector()};
        for (uint32_t i = 0; i < meshDesc.positions.size(); ++i) {
            // The weight of bone 1 grows with height and is clamped to 0..1: z 0.5 gives 0.25 to
            // bone 1 and 0.75 to bone 0, while z 2 gives everything to bone 1.
            const float w = std::fmin(std::fmax(meshDesc.positions[i].z * 0.5f, 0.0f), 1.0f);
            // The start index must be read before the pushes below, and the count must match them.
            // Position 0 gets {0, 3}, position 1 gets {3, 2} and position 2 gets {5, 2}.
            a.bindings.push_back({static_cast<uint32_t>(a.influences.size()), i % 7 == 0 ? 3u : 2u});
            a.influences.push_back({0, 1.0f - w});
            a.influences.push_back({1, w});
            if (i % 7 == 0)
                a.influences.push_back({2, 0.5f});
        }
        const std::vector<uint8_t> auxBytes = WriteAux(a);
        ASSERT_EQ(aux.LoadFromMemory(auxBytes.data(), static_cast<uint32_t>(auxBytes.size())), 1);
        meshes.files["arm.msh"] = WriteMesh(meshDesc);
        animations.files["bend90.ani"] = WriteAnimationData(bones);
        animations.files["bend45.ani"] = WriteAnimationData(BendDesc(45.0f));
        ASSERT_EQ(bend90.Bind(SkeletonBinding{"bend90.ani", &animations}), 1);
        ASSERT_EQ(bend45.Bind(SkeletonBinding{"bend45.ani", &animations}), 1);
        // Both skeletons are posed once here; the tests read their matrices without updating them
        // again.
        bend90.UpdatePrimary(0);
        bend45.UpdatePrimary(0);
    }
    // The vertices another mesh of the same data shows at time 0 skinned by
    // the skeleton (or at rest without one), through the per-vertex forms.
    std::vector<Vertex> Expected(const Skeleton* skeleton)
    {
        // A separate mesh keeps the reference independent of any state the mesh under test has
        // gathered. The bind uses EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        Mesh rest;
        EXPECT_EQ(rest.Bind(MeshBinding{"arm.msh", 0, 1, 1, &meshes}), 1);
        rest.UpdateDisplay(0);
        std::vector<Vertex> out(rest.GetVertices(), rest.GetVertices() + rest.GetVertexCount());
        if (!skeleton)
            return out;
        const MeshData& d = *rest.GetMeshData();
        // Bindings belong to positions, while vertices are what gets drawn. The group lists every
        // vertex sharing position i, so all of them move by the same binding but each turns its
        // own normal.
        for (uint32_t i = 0; i < aux.positionCount; ++i) {
            const uint32_t* group = d.GroupBegin(kMeshPositions, i);
            for (uint32_t k = 0; k < d.GroupSize(kMeshPositions, i); ++k) {
                Vertex& v = out[group[k]];
                const Z_Vector p = aux.SkinPosition(i, Z_Vector(v.x, v.y, v.z), skeleton->GetBoneMatrices(),
                                                    skeleton->GetBoneCount());
                const Z_Vector n = aux.SkinNormal(i, Z_Vector(v.nx, v.ny, v.nz), skeleton->GetBoneMatrices(),
                                                  skeleton->GetBoneCount());
                v.x = p.x, v.y = p.y, v.z = p.z;
                v.nx = n.x, v.ny = n.y, v.nz = n.z;
            }
        }
        return out;
    }
    // Bit for bit, positions, normals and colours.
    static void ExpectSame(const Mesh& mesh, const std::vector<Vertex>& expected, const char* what)
    {
        // Must be fatal: with different sizes the loop below could read past the end of the
        // expected vertices.
        ASSERT_EQ(mesh.GetVertexCount(), expected.size()) << what;
        int differing = 0;
        // Compares whole vertices bitwise, so even 0.0 against -0.0 counts as a difference.
        // Counting them gives one failure line instead of one per vertex.
        for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
            differing += std::memcmp(&mesh.GetVertices()[v], &expected[v], sizeof(Vertex)) != 0;
        EXPECT_EQ(differing, 0) << what;
    }

    Geometry g;
    MeshDesc meshDesc;
    ModelAuxData aux;
    // The caches come before the skeletons so that they outlive the objects bound to them.
    MemoryMeshCache meshes;
    MemoryAnimationCache animations;
    Skeleton bend90, bend45;
};

TEST_F(MeshPoseTest, PosingSkinsAsEachVertexWouldAndFollowsEveryChangeOfBonesOrSkin)
{
    Mesh mesh;
    ASSERT_EQ(mesh.Bind(MeshBinding{"arm.msh", 0, 1, 1, &meshes}), 1);
    const std::vector<Vertex> at90 = Expected(&bend90), at45 = Expected(&bend45), rest = Expected(nullptr);
    // If both bends gave the same vertices, the later checks for moved bones would pass without
    // proving anything.
    ASSERT_NE(std::memcmp(at90.data(), at45.data(), at90.size() * sizeof(Vertex)), 0);

    mesh.Pose(0, &bend90, &aux);
    ExpectSame(mesh, at90, "bent 90");
    // A repeated pose must start from undeformed vertices or keep the earlier result; skinning the
    // already bent vertices again would bend them twice.
    mesh.Pose(0, &bend90, &aux);
    ExpectSame(mesh, at90, "posed again in the same frame");
    // The same mesh frame under other bones, then without a skin, then
    // skinned again.
    mesh.Pose(0, &bend45, &aux);
    ExpectSame(mesh, at45, "the bones moved");
    // Null skeleton and skin ask for the rest shape, so the deformation left by the previous pose
    // has to disappear although the time is unchanged.
    mesh.Pose(0, nullptr, nullptr);
    ExpectSame(mesh, rest, "skinning turned off");
    mesh.Pose(0, &bend45, &aux);
    ExpectSame(mesh, at45, "skinned again");
    // Direct skinning after a pose is not undone by the next pose.
    mesh.UpdateDisplay(0);
    // Leaves the 90 degree shape in the vertices without going through Pose. The next Pose has to
    // show 45 degrees even though its arguments match those of the last Pose.
    mesh.Skin(bend90, aux);
    mesh.Pose(0, &bend45, &aux);
    ExpectSame(mesh, at45, "posed after a direct skin");

    // A colour override set between two poses of a frame reaches the vertices.
    mesh.EnableOverride(kOverrideDiffuse, 1);
    // The words are written straight through the pointer, with no call that announces the change.
    // Time, skeleton and skin also equal those of the previous pose, so the override alone must
    // make the vertices refresh.
    auto* words = static_cast<uint32_t*>(mesh.GetOverride(kOverrideDiffuse));
    ASSERT_NE(words, nullptr);
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
        words[v] = 0xFF102030u;
    mesh.Pose(0, &bend45, &aux);
    std::vector<Vertex> tinted = at45;
    for (Vertex& v : tinted)
        v.diffuse = 0xFF102030u;
    ExpectSame(mesh, tinted, "tinted");
}

TEST(ModelAuxDataTest, RefusesBindingsPastTheInfluencesAndBonesWithoutPivots)
{
    AuxDesc a;
    a.bindings = {{0, 1}, {1, 1}};
    a.influences = {{0, 1.0f}, {1, 1.0f}};
    a.pivots = {Z_Vector(), Z_Vector(0, 0, 1)};
    std::vector<uint8_t> bytes = WriteAux(a);
    ModelAuxData aux;
    ASSERT_EQ(aux.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_EQ(aux.positionCount, 2u);
    EXPECT_EQ(aux.pivots[1], Z_Vector(0, 0, 1));
    AuxDesc past = a;
    // Starts at influence 1 and asks for two, which would end at 3 in a list of two.
    past.bindings[1] = {1, 2};
    bytes = WriteAux(past);
    EXPECT_EQ(aux.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The failed load also drops the two positions of the earlier successful one, so no stale skin
    // remains.
    EXPECT_EQ(aux.positionCount, 0u);
    AuxDesc noPivot = a;
    // Influence 1 still names bone 1, which now has no pivot.
    noPivot.pivots.resize(1);
    bytes = WriteAux(noPivot);
    EXPECT_EQ(aux.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    AuxDesc version = a;
    version.version = 2;
    bytes = WriteAux(version);
    EXPECT_EQ(aux.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
}

struct DrawRecord
{
    int materials = 0;
    int wraps = 0;
    int draws = 0;
    void* lastMaterial = nullptr;
    uint32_t format = 0;
    uint32_t indexCount = 0;
};

TEST(MeshRenderTest, DrawsThroughTheInstalledHooksOnly)
{
    // The hooks are plain function pointers, so the lambdas cannot capture. Static locals can be
    // used without capture, but they survive a repeated run, hence the reset below.
    static DrawRecord record;
    static int knownMaterial = 0;
    record = DrawRecord();
    MemoryMeshCache meshes;
    meshes.files["q.msh"] = WriteMesh(QuadDesc());
    MeshDesc wrapped = QuadDesc();
    // Set on animation 0, the one shown without a SetAnimation call, so Render has to ask for
    // wrapping.
    wrapped.animations[0].flags |= kMeshFlagInterpolateTexCoords;
    meshes.files["w.msh"] = WriteMesh(wrapped);
    Mesh mesh;
    ASSERT_EQ(mesh.Bind(MeshBinding{"q.msh", 0, 1, 1, &meshes}), 1);
    EXPECT_EQ(mesh.GetMeshData()->material, nullptr);
    mesh.Render();  // no renderer: nothing happens
    EXPECT_EQ(record.draws, 0);

    ModelRenderHooks hooks;
    // The address of knownMaterial serves as an opaque handle; the test compares it and never
    // looks inside.
    hooks.findMaterial = [](void*, const Z_String& name) -> void* {
        return name == "quad.mat" ? &knownMaterial : nullptr;
    };
    hooks.wrapStageZero = [](void*, void*) { ++record.wraps; };
    hooks.setMaterial = [](void*, void* m) {
        ++record.materials;
        record.lastMaterial = m;
    };
    hooks.drawIndexedTriList = [](void*, const void*, uint32_t, uint32_t format, const uint16_t*, uint32_t count) {
        ++record.draws;
        record.format = format;
        record.indexCount = count;
    };
    // Must happen before w is bound, because the material is looked up during the load. The first
    // mesh was loaded without hooks and therefore has a null material.
    ModelSetRenderHooks(&hooks);
    Mesh w;
    ASSERT_EQ(w.Bind(MeshBinding{"w.msh", 0, 1, 1, &meshes}), 1);
    EXPECT_EQ(w.GetMeshData()->material, &knownMaterial);
    w.UpdateDisplay(0);
    w.Render();
    EXPECT_EQ(record.wraps, 1);
    EXPECT_EQ(record.lastMaterial, &knownMaterial);
    EXPECT_EQ(record.format, 0x1D2u);
    // Two triangles of three indices each.
    EXPECT_EQ(record.indexCount, 6u);
    // A material the renderer cannot find fails the load while it runs.
    MeshDesc missing = QuadDesc();
    missing.material = "none.mat";
    const std::vector<uint8_t> bytes = WriteMesh(missing);
    MeshData m;
    EXPECT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The hooks live on this test's stack and the installation is global, so it is cleared before
    // they go out of scope. The same bytes then load, since without a renderer an unknown material
    // is no error.
    ModelSetRenderHooks(nullptr);
    EXPECT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
}

}  // namespace
