// Mesh: the per-model instance of a shared MeshData.
//
// Keeps its own vertex array, plays a mesh animation with a primary and a
// display playback, interpolates the animated values into its vertices,
// optionally deforms the positions by a skeleton through auxiliary skin data,
// applies per-vertex colour overrides and draws the triangles with one
// material through the installed render hooks (nothing is drawn without them).
#pragma once

#include <cstdint>
#include <vector>

#include "models/AnimationPlayback.h"
#include "models/MeshData.h"
#include "models/ModelResourceCache.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Skeleton;
class ModelAuxData;

// 40 bytes, drawn as vertex format 0x1D2: position, normal, diffuse,
// specular, one texture coordinate pair.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(Vertex) == 40, "the vertex layout of format 0x1D2");

constexpr uint32_t kMeshVertexFormat = 0x1D2;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

struct MeshBinding
{
    Z_String meshName;
    uint32_t sharedVertices = 0;
    uint32_t instancePositions = 1;
    uint32_t overridesAllowed = 1;
    MeshDataCache* cache = nullptr;
};

enum MeshOverride : uint32_t {
    kOverrideDiffuse = 0,
    kOverrideSpecular = 1,
    kOverrideAlpha = 2,
    kOverrideSpecularAlpha = 3,
};

class Mesh
{
public:
    Mesh() = default;
    // Frees the instance's own arrays without returning the data to the cache.
    ~Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Unbinds, acquires the mesh data and initialises; 1 or 0.
    int Bind(const MeshBinding& binding);
    int BindFromSource(const MeshBinding& binding, Z_MountHandle source);
    // Returns the data to the cache and frees everything.
    void Unbind();

    // Nothing when it is current (or out of range); else both playbacks are
    // set up for the animation.
    void SetAnimation(uint32_t index);
    // Both playbacks advance to the time.
    void Update(uint32_t time);
    // The display playback advances to the time and the vertices are computed.
    void UpdateDisplay(uint32_t time);
    // Deforms the positions by the skeleton's bone matrices and turns the
    // normals with them; runs only with instance positions, a posed skeleton
    // and auxiliary data whose position count equals the mesh's.
    void Skin(const Skeleton& skeleton, const ModelAuxData& aux);
    // UpdateDisplay followed, given a skeleton and skin data, by Skin: the
    // same vertices, but the positions, normals and texture coordinates are
    // kept from the last pose while the animation frame and the bone
    // matrices are as they were then (a model posed twice in a frame, or a
    // frame that does not move it, skins once).
    void Pose(uint32_t time, const Skeleton* skeleton, const ModelAuxData* aux);
    void Render();
    // kind 0..3, on/off; nothing unless overrides are allowed.
    void EnableOverride(uint32_t kind, uint32_t on);
    // The override array (uint32_t words for kinds 0 and 1, bytes for 2 and
    // 3), or null.
    void* GetOverride(uint32_t kind);

    void SetMaterialOverride(void* material) { materialOverride = material; }
    void* GetMaterialOverride() const { return materialOverride; }
    bool IsBound() const { return data != nullptr; }
    const MeshData* GetMeshData() const { return data; }
    const Vertex* GetVertices() const { return vertices.empty() ? nullptr : vertices.data(); }
    uint32_t GetVertexCount() const { return static_cast<uint32_t>(vertices.size()); }
    uint32_t GetCurrentAnimation() const { return currentAnimation; }
    AnimationPlayback& GetPrimary() { return primary; }
    AnimationPlayback& GetDisplay() { return display; }

private:
    int Init(MeshDataCache* from, MeshData* acquired, const MeshBinding& binding);
    // With geometry false the positions, normals and texture coordinates
    // are left as they are.
    void ComputeVertices(bool geometry = true);
    void ComputeColors();
    bool CanSkin(const Skeleton& skeleton, const ModelAuxData& aux) const;

    // What the positions, normals and texture coordinates were last computed
    // from by Pose: the animation frame and, when skinned, the bones.
    struct PoseKey
    {
        uint32_t animation = 0;
        uint32_t keyBefore = 0;
        uint32_t keyAfter = 0;
        float fraction = 0.0f;
        const ModelAuxData* aux = nullptr;
    };
    bool poseValid = false;
    PoseKey poseKey;
    std::vector<Z_Matrix> poseBones;

    uint32_t sharedVertices = 0;
    uint32_t instancePositions = 1;
    uint32_t overridesAllowed = 1;
    MeshDataCache* cache = nullptr;
    MeshData* data = nullptr;
    uint32_t currentAnimation = 0;
    std::vector<Vertex> vertices;
    std::vector<Z_Vector> instancePositionTable;
    AnimationPlayback primary;
    AnimationPlayback display;
    void* materialOverride = nullptr;
    std::vector<uint32_t> diffuseOverride;
    std::vector<uint32_t> specularOverride;
    std::vector<uint8_t> alphaOverride;
    std::vector<uint8_t> specularAlphaOverride;
};
