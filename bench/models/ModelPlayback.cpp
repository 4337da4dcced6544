// Model playback hot paths: posing a 30-bone skeleton (target: at most 10
// microseconds per pose) and updating and skinning a mesh of 500 positions
// with 2 influences each (target: at most 25 microseconds).
#include "Tools/ModelWriter/ModelFiles.h"
#include "models/AnimationData.h"
#include "models/Mesh.h"
#include "models/MeshData.h"
#include "models/ModelAuxData.h"
#include "models/Skeleton.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t kBones = 30;
constexpr uint32_t kPositions = 500;

// Two chains of 15 bones from a shared root; every bone has 10 keys of
// position and rotation in a looping one-second clip.
AnimDataDesc Skeleton30()
{
    AnimDataDesc d;
    for (uint32_t b = 0; b < kBones; ++b) {
        AnimBoneDesc bone;
        bone.name = "b" + std::to_string(b);
        // Bone 0 has no parent, bone 15 hangs on the root to start the second chain, and the
        // others follow their predecessor: 14 has parent 13, 16 has parent 15.
        bone.parent = b == 0 ? -1 : (b == 15 ? 0 : static_cast<int32_t>(b - 1));
        bone.basePosition = Z_Vector(0.0f, 0.1f, 0.2f);
        d.bones.push_back(bone);
    }
    AnimClipDesc clip;
    clip.name = "Walk";
    clip.duration = 1.0f;
    for (uint32_t b = 0; b < kBones; ++b) {
        AnimTrackDesc t;
        for (uint32_t k = 0; k < 10; ++k) {
            // Dividing by 9 rather than 10 puts the first key at 0 and the tenth at exactly 1, the
            // clip's duration.
            const float time = static_cast<float>(k) / 9.0f;
            t.times.push_back(time);
            // Only the root gets the extra travel: at time 1 its y is 1.1, while the other bones
            // have 0.1.
            t.positions.push_back(Z_Vector(0.0f, 0.1f * time + (b == 0 ? time : 0.0f), 0.2f));
            t.rotations.push_back(Z_Quaternion(Z_Vector(1, 0, 0), 0.5f * time + 0.01f * b));
        }
        clip.tracks.push_back(t);
    }
    d.clips = {clip};
    return d;
}

// Ignores the name and hands out its one member, which the caller must have loaded first. Release
// does nothing because the cache itself owns the data.
class Cache : public AnimationDataCache
{
public:
    AnimationData animation;
    AnimationData* Acquire(const Z_String&) override { return &animation; }
    AnimationData* AcquireFromSource(const Z_String&, Z_MountHandle) override { return &animation; }
    void Release(AnimationData*) override {}
};

// The same arrangement for meshes: each request gets the one member, whatever its name.
class MeshCache : public MeshDataCache
{
public:
    MeshData mesh;
    MeshData* Acquire(const Z_String&) override { return &mesh; }
    MeshData* AcquireFromSource(const Z_String&, Z_MountHandle) override { return &mesh; }
    void Release(MeshData*) override {}
};

// Members are destroyed in reverse order, so the mesh and skeleton go before the caches that hold
// their data. Keep the caches declared first.
struct Fixture
{
    Cache animations;
    MeshCache meshes;
    ModelAuxData aux;
    Skeleton skeleton;
    Mesh mesh;

    Fixture()
    {
        const std::vector<uint8_t> ani = WriteAnimationData(Skeleton30());
        // Loaded before Bind, since the cache hands out this very object.
        animations.animation.LoadFromMemory(ani.data(), static_cast<uint32_t>(ani.size()));
        skeleton.Bind(SkeletonBinding{"walk", &animations});
        skeleton.Start(0, 1);

        MeshDesc m;
        m.name = "skin";
        m.vertexCount = kPositions;
        for (uint32_t i = 0; i < kPositions; ++i) {
            m.positions.push_back(Z_Vector(0.01f * i, 0.0f, 0.002f * i));
            // Each vertex has its own position, so all 500 are distinct, while the normal and
            // texture coordinate index lists all point at a single shared entry.
            m.positionIndex.push_back(i);
        }
        m.normals = {Z_Vector(0, 0, 1)};
        m.normalIndex.assign(kPositions, 0);
        m.texCoords = {Z_Vector2(0, 0)};
        m.texCoordIndex.assign(kPositions, 0);
        // The last pass has i = 495, as 498 + 2 is no longer below 500. That makes 166 triangles,
        // and vertices 498 and 499 belong to none.
        for (uint16_t i = 0; i + 2u < kPositions; i += 3)
            m.indices.insert(m.indices.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
        MeshAnimDesc still;
        still.name = "Still";
        still.keyTimes = {0.0f};
        m.animations = {still};
        const std::vector<uint8_t> msh = WriteMesh(m);
        meshes.mesh.LoadFromMemory(msh.data(), static_cast<uint32_t>(msh.size()));
        mesh.Bind(MeshBinding{"skin", 0, 1, 1, &meshes});

        AuxDesc a;
        for (uint32_t i = 0; i < kPositions; ++i) {
            // A binding is the first influence and their number, so it has to match the push order
            // below. Position 25 gets {50, 2}: influence 50 is bone 25 with 0.75 and 51 is bone 32
            // % 30 = 2 with 0.25, weights that add up to 1.
            a.bindings.push_back({2 * i, 2});
            a.influences.push_back({i % kBones, 0.75f});
            a.influences.push_back({(i + 7) % kBones, 0.25f});
        }
        for (uint32_t b = 0; b < kBones; ++b)
            a.pivots.push_back(Z_Vector(0.0f, 0.1f * b, 0.2f * b));
        const std::vector<uint8_t> bytes = WriteAux(a);
        aux.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

void SkeletonPose30Bones(benchmark::State& state)
{
    Fixture f;
    uint32_t t = 0;
    for (auto _ : state) {
        // Time moves on with each pass, so a pose is never asked for twice in a row at the same
        // time.
        t += 33;
        f.skeleton.UpdatePrimary(t);
        benchmark::DoNotOptimize(f.skeleton.GetBoneMatrices());
    }
}
BENCHMARK(SkeletonPose30Bones);

void MeshUpdateAndSkin500(benchmark::State& state)
{
    Fixture f;
    // Posed once outside the loop: Skin needs bone matrices, but their cost belongs to the other
    // benchmark.
    f.skeleton.UpdatePrimary(500);
    uint32_t t = 0;
    for (auto _ : state) {
        t += 33;
        f.mesh.UpdateDisplay(t);
        f.mesh.Skin(f.skeleton, f.aux);
        benchmark::DoNotOptimize(f.mesh.GetVertices());
    }
}
BENCHMARK(MeshUpdateAndSkin500);

}  // namespace
