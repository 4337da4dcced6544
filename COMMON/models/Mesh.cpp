/*
 * Turns shared mesh data into one instance's own vertex array and draws it. Binding acquires the
 * data from a cache and sets up two animation clocks, primary and display; only the display clock
 * decides the vertices. Pose is the full path: it advances the display clock, lets ComputeVertices
 * spread key-frame values over the vertices, and then bends them with Skin where the skeleton
 * allows it. It remembers the inputs of its last result so that an unchanged pose skips the
 * geometry work. Colours and overrides are applied on each pass, and Render hands the finished
 * array to the installed hooks.
 */
#include "models/Mesh.h"

#include <cmath>
#include <cstring>

#include "models/ModelAuxData.h"
#include "models/ModelRenderHooks.h"
#include "models/Skeleton.h"
#include "models/Z_ModelFormats.h"

namespace {

// The values of component c at key frame k of an animation, following the
// rule: an animated component's own frame for k > 0; otherwise the
// animation's frame-0 array where bit 16 + c asks for it (and the file has
// one); otherwise the mesh's table.
template <class T>
const T* FrameValues(const MeshAnimation& a, uint32_t c, uint32_t k, const std::vector<T>& table,
                     std::vector<T> MeshFrame::*member)
{
    // Frame 0 never takes this branch, even for an animated component; it uses the frame-0 array
    // or the mesh's table. Callers index the result only below the component's animated count.
    if (a.Animates(c) && k > 0 && k < a.frameCount)
        return a.KeyValues(member, c, k);
    if (a.UsesFrameZero(c) && !(a.keys.*member).empty())
        return a.KeyValues(member, c, 0);
    return table.data();
}

// The rotation part of a bone matrix applied to a direction, computed as
// Z_Vector::TransformDirection computes it.
inline void TurnDirection(const float* m, float x, float y, float z, float& ox, float& oy, float& oz)
{
    // Sums in double and narrows once per component. The matrix's translation, elements 12 to 14,
    // is left out because a direction has no position.
    const double px = x, py = y, pz = z;
    ox = static_cast<float>(px * m[0] + py * m[4] + pz * m[8]);
    oy = static_cast<float>(px * m[1] + py * m[5] + pz * m[9]);
    oz = static_cast<float>(px * m[2] + py * m[6] + pz * m[10]);
}

// The normal of vertex v turned by the bones of binding b, with the very
// arithmetic of ModelAuxData::SkinNormal (the same bits), written out here
// because it runs for every vertex of every skinned model every frame.
inline void SkinVertexNormal(Vertex& v, const SkinBinding& b, const SkinInfluence* influences, const Z_Matrix* bones,
                             uint32_t boneCount)
{
    float ox = 0.0f, oy = 0.0f, oz = 0.0f;
    bool moved = false;
    for (uint32_t k = 0; k < b.influenceCount; ++k) {
        const SkinInfluence& inf = influences[b.firstInfluence + k];
        // An influence naming a bone the skeleton lacks is skipped instead of reading past the
        // matrices.
        if (inf.bone >= boneCount)
            continue;
        float nx, ny, nz;
        TurnDirection(bones[inf.bone].m, v.nx, v.ny, v.nz, nx, ny, nz);
        // A lone influence counts in full, whatever weight it stores.
        if (b.influenceCount != 1) {
            nx *= inf.weight;
            ny *= inf.weight;
            nz *= inf.weight;
        }
        ox += nx;
        oy += ny;
        oz += nz;
        moved = true;
    }
    // With no usable bone the sum is still zero, so the normal stays as it was.
    if (!moved)
        return;
    const double dx = ox, dy = oy, dz = oz;
    const double squared = dx * dx + dy * dy + dz * dz;
    // Influences can cancel out, such as two equal weights turning the normal opposite ways. There
    // is then no direction to normalise, and the old normal stays.
    if (static_cast<float>(squared) == 0.0f)
        return;
    const float length = static_cast<float>(std::sqrt(squared));
    if (length != 0.0f) {
        // Blending shortens normals: two perpendicular unit normals at weight 0.5 sum to (0.5,
        // 0.5, 0), length 0.707, and are scaled back to (0.707, 0.707, 0).
        const float inv = 1.0f / length;
        ox *= inv;
        oy *= inv;
        oz *= inv;
    }
    v.nx = ox;
    v.ny = oy;
    v.nz = oz;
}

}  // namespace

int Mesh::Bind(const MeshBinding& binding)
{
    // The old data goes back before the new is acquired, so a failed bind leaves the mesh unbound,
    // not on its former data.
    Unbind();
    if (!binding.cache)
        return 0;
    return Init(binding.cache, binding.cache->Acquire(binding.meshName), binding);
}

int Mesh::BindFromSource(const MeshBinding& binding, Z_MountHandle source)
{
    Unbind();
    if (!binding.cache)
        return 0;
    return Init(binding.cache, binding.cache->AcquireFromSource(binding.meshName, source), binding);
}

// Takes over the acquired reference, which Unbind later gives back to the same cache. The data
// must have at least one animation, since animation 0 is selected here. Returns 0 when nothing was
// acquired.
int Mesh::Init(MeshDataCache* from, MeshData* acquired, const MeshBinding& binding)
{
    if (!acquired)
        return 0;
    cache = from;
    data = acquired;
    sharedVertices = binding.sharedVertices;
    instancePositions = binding.instancePositions;
    overridesAllowed = binding.overridesAllowed;
    // The mesh data is shared, so posed vertices live in the instance.
    vertices.assign(data->vertexCount, Vertex{});
    if (data->animatedCounts[kMeshPositions] > 0) {
        instancePositionTable.assign(data->counts[kMeshPositions], Z_Vector());
        // Positions from the animated count on never change, so they are copied once here. With 10
        // positions of which 4 are animated, entries 4 to 9 are filled now and 0 to 3 whenever
        // ComputeVertices works out the geometry.
        for (uint32_t j = data->animatedCounts[kMeshPositions]; j < data->counts[kMeshPositions]; ++j)
            instancePositionTable[j] = data->positions[j];
    }
    primary.SetSpeed(1.0f);
    display.SetSpeed(1.0f);
    currentAnimation = 0;
    const MeshAnimation& a = data->animations[0];
    primary.Setup(a.frameCount, a.duration, a.keyTimes.data());
    display.Setup(a.frameCount, a.duration, a.keyTimes.data());
    // The vertices were just zeroed, so the next Pose must not take them for a finished pose.
    poseValid = false;
    return 1;
}

void Mesh::Unbind()
{
    // Does nothing on an unbound mesh, which lets both bind paths call this first without a check.
    if (cache && data)
        cache->Release(data);
    cache = nullptr;
    data = nullptr;
    currentAnimation = 0;
    vertices = {};
    instancePositionTable = {};
    primary.Clear();
    display.Clear();
    materialOverride = nullptr;
    diffuseOverride = {};
    specularOverride = {};
    alphaOverride = {};
    specularAlphaOverride = {};
    poseValid = false;
    poseBones = {};
}

void Mesh::SetAnimation(uint32_t index)
{
    // Asking for the current animation again returns early, so its clocks are not set up anew. An
    // index out of range is ignored and the old animation goes on.
    if (!data || index == currentAnimation || index >= data->animationCount)
        return;
    // The cached pose needs no reset here because its key includes the animation index.
    currentAnimation = index;
    const MeshAnimation& a = data->animations[index];
    primary.Setup(a.frameCount, a.duration, a.keyTimes.data());
    display.Setup(a.frameCount, a.duration, a.keyTimes.data());
}

void Mesh::Update(uint32_t time)
{
    // Moves both clocks but computes no vertices; those follow from Pose or UpdateDisplay.
    primary.Advance(time);
    display.Advance(time);
}

void Mesh::UpdateDisplay(uint32_t time)
{
    if (!data)
        return;
    display.Advance(time);
    // The vertices computed next are unskinned and no longer match the remembered key, so a later
    // Pose has to start afresh.
    poseValid = false;
    ComputeVertices();
}

// Advances the display clock and brings the vertices to that time, skinned when both the skeleton
// and the binding data fit. Without them the mesh still animates by its key frames alone.
void Mesh::Pose(uint32_t time, const Skeleton* skeleton, const ModelAuxData* aux)
{
    if (!data)
        return;
    display.Advance(time);
    const bool skin = skeleton && aux && CanSkin(*skeleton, *aux);
    const uint32_t last = data->animations[currentAnimation].frameCount - 1;
    PoseKey key;
    key.animation = currentAnimation;
    // Clamped just as ComputeVertices does it, so the key names the frames really used. Each
    // animation must have at least one frame, or the last index would wrap.
    key.keyBefore = display.keyBefore <= last ? display.keyBefore : last;
    key.keyAfter = display.keyAfter <= last ? display.keyAfter : last;
    key.fraction = display.keyFraction;
    // Null marks an unskinned result, so switching skinning on or off counts as a different pose.
    key.aux = skin ? aux : nullptr;
    const Z_Matrix* bones = skin ? skeleton->GetBoneMatrices() : nullptr;
    const uint32_t boneCount = skin ? skeleton->GetBoneCount() : 0;
    // Compared by their bits: the same bits give the same vertices.
    bool same = poseValid && key.animation == poseKey.animation && key.keyBefore == poseKey.keyBefore &&
                key.keyAfter == poseKey.keyAfter && key.aux == poseKey.aux &&
                std::memcmp(&key.fraction, &poseKey.fraction, sizeof(float)) == 0;
    // The size is checked first to keep the byte comparison within the saved matrices.
    if (same && skin)
        same = poseBones.size() == boneCount && std::memcmp(poseBones.data(), bones, boneCount * sizeof(Z_Matrix)) == 0;
    // Colours and overrides are redone even for an unchanged pose, since override arrays can be
    // edited between calls.
    ComputeVertices(!same);
    // The kept positions are already skinned. Going on to Skin would apply the bones to them a
    // second time.
    if (same)
        return;
    if (skin) {
        Skin(*skeleton, *aux);
        // A copy, not a pointer, because the skeleton may change its matrices in place and the
        // comparison would then always find them equal.
        poseBones.assign(bones, bones + boneCount);
    } else {
        poseBones.clear();
    }
    poseKey = key;
    // Has to come after Skin, which clears this flag.
    poseValid = true;
}

// Works from values to vertices: each table entry j has a group of vertex indices that share it,
// and the value is written to the whole group. Entries below the animated count come from the key
// frames, the rest straight from the mesh's table. With geometry false the positions, normals and
// texture coordinates keep their last values, skinning included.
void Mesh::ComputeVertices(bool geometry)
{
    const MeshData& d = *data;
    const MeshAnimation& a = d.animations[currentAnimation];
    const uint32_t last = a.frameCount - 1;
    const uint32_t kb = display.keyBefore <= last ? display.keyBefore : last;
    const uint32_t ka = display.keyAfter <= last ? display.keyAfter : last;
    const float f = display.keyFraction;
    const uint32_t n = d.vertexCount;

    // Positions.
    if (!geometry) {
    } else if (d.counts[kMeshPositions] == 0) {
        for (Vertex& v : vertices)
            v.x = v.y = v.z = 0.0f;
    } else {
        const Z_Vector* before = FrameValues(a, kMeshPositions, kb, d.positions, &MeshFrame::positions);
        const Z_Vector* after = FrameValues(a, kMeshPositions, ka, d.positions, &MeshFrame::positions);
        // Without interpolation the earlier key frame holds until the next one is reached.
        const bool lerp = a.Animates(kMeshPositions) && a.Interpolates(kMeshPositions);
        for (uint32_t j = 0; j < d.counts[kMeshPositions]; ++j) {
            Z_Vector value;
            // The before and after arrays are read only inside this range; j beyond it must use
            // the mesh's own table.
            if (j < d.animatedCounts[kMeshPositions]) {
                if (lerp)
                    value.Lerp(before[j], after[j], f);
                else
                    value = before[j];
                // Stored before any skinning, so this table holds the animated positions without
                // the bones' effect.
                if (!instancePositionTable.empty())
                    instancePositionTable[j] = value;
            } else {
                value = d.positions[j];
            }
            const uint32_t* g = d.GroupBegin(kMeshPositions, j);
            for (uint32_t i = 0; i < d.GroupSize(kMeshPositions, j); ++i) {
                Vertex& v = vertices[g[i]];
                v.x = value.x;
                v.y = value.y;
                v.z = value.z;
            }
        }
    }

    // Normals.
    if (!geometry) {
    } else if (d.counts[kMeshNormals] == 0) {
        for (Vertex& v : vertices) {
            // A mesh without normals gets +z for all vertices, which gives skinning a unit vector
            // to turn.
            v.nx = v.ny = 0.0f;
            v.nz = 1.0f;
        }
    } else {
        const Z_Vector* before = FrameValues(a, kMeshNormals, kb, d.normals, &MeshFrame::normals);
        const Z_Vector* after = FrameValues(a, kMeshNormals, ka, d.normals, &MeshFrame::normals);
        const bool lerp = a.Animates(kMeshNormals) && a.Interpolates(kMeshNormals);
        for (uint32_t j = 0; j < d.counts[kMeshNormals]; ++j) {
            Z_Vector value;
            if (j < d.animatedCounts[kMeshNormals])
                lerp ? value.Lerp(before[j], after[j], f) : void(value = before[j]);
            else
                value = d.normals[j];
            // Normals have groups of their own, independent of the position groups: vertices
            // sharing a position may differ in normal.
            const uint32_t* g = d.GroupBegin(kMeshNormals, j);
            for (uint32_t i = 0; i < d.GroupSize(kMeshNormals, j); ++i) {
                Vertex& v = vertices[g[i]];
                v.nx = value.x;
                v.ny = value.y;
                v.nz = value.z;
            }
        }
    }

    // Colours (left alone while a diffuse override supplies them).
    if (diffuseOverride.empty())
        ComputeColors();

    // Texture coordinates.
    if (!geometry) {
    } else if (d.counts[kMeshTexCoords] == 0) {
        for (Vertex& v : vertices)
            v.u = v.v = 0.0f;
    } else {
        const Z_Vector2* before = FrameValues(a, kMeshTexCoords, kb, d.texCoords, &MeshFrame::texCoords);
        const Z_Vector2* after = FrameValues(a, kMeshTexCoords, ka, d.texCoords, &MeshFrame::texCoords);
        const bool lerp = a.Animates(kMeshTexCoords) && a.Interpolates(kMeshTexCoords);
        for (uint32_t j = 0; j < d.counts[kMeshTexCoords]; ++j) {
            Z_Vector2 value;
            if (j < d.animatedCounts[kMeshTexCoords])
                lerp ? value.Lerp(before[j], after[j], f) : void(value = before[j]);
            else
                value = d.texCoords[j];
            const uint32_t* g = d.GroupBegin(kMeshTexCoords, j);
            for (uint32_t i = 0; i < d.GroupSize(kMeshTexCoords, j); ++i) {
                Vertex& v = vertices[g[i]];
                v.u = value.x;
                v.v = value.y;
            }
        }
    }

    if (specularOverride.empty()) {
        // Reset on each pass so that no specular colour lingers after its override is switched
        // off.
        for (Vertex& v : vertices)
            v.specular = kOpaqueBlack;
    }

    // Overrides.
    for (uint32_t i = 0; i < n; ++i) {
        // Whole colours go in first and alphas second, or the colour would wipe out the alpha. A
        // diffuse of 0xFF102030 with an alpha override of 0x80 ends as 0x80102030.
        Vertex& v = vertices[i];
        if (!diffuseOverride.empty())
            v.diffuse = diffuseOverride[i];
        if (!specularOverride.empty())
            v.specular = specularOverride[i];
        if (!alphaOverride.empty())
            v.diffuse = (v.diffuse & 0x00FFFFFFu) | (static_cast<uint32_t>(alphaOverride[i]) << 24);
        if (!specularAlphaOverride.empty())
            v.specular = (v.specular & 0x00FFFFFFu) | (static_cast<uint32_t>(specularAlphaOverride[i]) << 24);
    }
}

// Writes the diffuse colours for the display clock's current frame. It stands apart from
// ComputeVertices because EnableOverride also needs fresh colours to seed its arrays.
void Mesh::ComputeColors()
{
    const MeshData& d = *data;
    if (d.counts[kMeshColors] == 0) {
        // Without colours in the mesh, all vertices get the same default.
        for (Vertex& v : vertices)
            v.diffuse = kOpaqueWhite;
        return;
    }
    const MeshAnimation& a = d.animations[currentAnimation];
    // Repeats the clamp of ComputeVertices, so colours and geometry come from the same pair of
    // frames.
    const uint32_t last = a.frameCount - 1;
    const uint32_t kb = display.keyBefore <= last ? display.keyBefore : last;
    const uint32_t ka = display.keyAfter <= last ? display.keyAfter : last;
    const Z_Color* before = FrameValues(a, kMeshColors, kb, d.colors, &MeshFrame::colors);
    const Z_Color* after = FrameValues(a, kMeshColors, ka, d.colors, &MeshFrame::colors);
    const bool lerp = a.Animates(kMeshColors) && a.Interpolates(kMeshColors);
    for (uint32_t j = 0; j < d.counts[kMeshColors]; ++j) {
        uint32_t packed;
        // Follows the same split as positions: animated entries first, fixed ones after.
        if (j < d.animatedCounts[kMeshColors]) {
            if (lerp) {
                Z_Color c;
                c.Lerp(before[j], after[j], display.keyFraction);
                packed = c.packed;
            } else {
                packed = before[j].packed;
            }
        } else {
            packed = d.colors[j].packed;
        }
        const uint32_t* g = d.GroupBegin(kMeshColors, j);
        for (uint32_t i = 0; i < d.GroupSize(kMeshColors, j); ++i)
            vertices[g[i]].diffuse = packed;
    }
}

bool Mesh::CanSkin(const Skeleton& skeleton, const ModelAuxData& aux) const
{
    // The position counts must agree because Skin uses one index for both the mesh's position
    // groups and the skin bindings.
    return data && instancePositions && skeleton.GetBoneMatrices() && aux.positionCount == data->counts[kMeshPositions];
}

// Applies the bones to the positions and normals already in the vertex array. They must be freshly
// computed and not yet skinned, as this overwrites its own input.
void Mesh::Skin(const Skeleton& skeleton, const ModelAuxData& aux)
{
    if (!CanSkin(skeleton, aux))
        return;
    // The vertices no longer match the remembered key. Pose marks them valid again once it has
    // saved the new one; after a direct call they stay marked as stale.
    poseValid = false;
    const Z_Matrix* bones = skeleton.GetBoneMatrices();
    const uint32_t boneCount = skeleton.GetBoneCount();
    const SkinInfluence* influences = aux.influences.data();
    for (uint32_t i = 0; i < aux.positionCount; ++i) {
        const uint32_t size = data->GroupSize(kMeshPositions, i);
        // A position used by no vertex has no first vertex to read.
        if (size == 0)
            continue;
        const uint32_t* g = data->GroupBegin(kMeshPositions, i);
        // The vertices of a group share one position, so the first stands for all and the costly
        // blend runs once per position. The result is complete before the loop below overwrites
        // that vertex.
        const Vertex& first = vertices[g[0]];
        const Z_Vector skinned = aux.SkinPosition(i, Z_Vector(first.x, first.y, first.z), bones, boneCount);
        const SkinBinding& binding = aux.bindings[i];
        // Normals are turned one by one, since vertices with a common position can carry different
        // normals.
        for (uint32_t k = 0; k < size; ++k) {
            Vertex& v = vertices[g[k]];
            v.x = skinned.x;
            v.y = skinned.y;
            v.z = skinned.z;
            // The normal turns with the bones that move its position, or the
            // lit side of a turned part would stay where it was at rest.
            SkinVertexNormal(v, binding, influences, bones, boneCount);
        }
    }
}

void Mesh::Render()
{
    const ModelRenderHooks* hooks = ModelGetRenderHooks();
    // With no hooks installed or no data bound, drawing is silently skipped.
    if (!hooks || !data)
        return;
    // The instance's own material wins over the shared one, and the choice also decides which
    // material the wrap hook gets.
    void* material = materialOverride ? materialOverride : data->material;
    // Wrapping is requested only when the current animation interpolates texture coordinates, and
    // before the material is set. Each hook is optional and tested on its own.
    if (material && (data->animations[currentAnimation].flags & ModelFormat::kMeshFlagInterpolateTexCoords) &&
        hooks->wrapStageZero)
        hooks->wrapStageZero(hooks->user, material);
    if (hooks->setMaterial)
        hooks->setMaterial(hooks->user, material);
    // The count passed is of indices, three per triangle: 12 triangles give 36.
    if (hooks->drawIndexedTriList)
        hooks->drawIndexedTriList(hooks->user, vertices.data(), static_cast<uint32_t>(vertices.size()),
                                  kMeshVertexFormat, data->indices.data(), data->triangleCount * 3);
}

// Switches one per-vertex override array on or off. Switching on an array that already exists
// leaves its values alone, so repeated calls don't lose edits. Nothing happens unless the binding
// allowed overrides and data is bound.
void Mesh::EnableOverride(uint32_t kind, uint32_t on)
{
    if (!overridesAllowed || !data || kind > kOverrideSpecularAlpha)
        return;
    const uint32_t n = data->vertexCount;
    switch (kind) {
    case kOverrideDiffuse:
        if (!on) {
            // An empty array means off. The mesh's own colours return at the next ComputeVertices,
            // which then runs ComputeColors again.
            diffuseOverride = {};
        } else if (diffuseOverride.empty()) {
            // Brings the vertex colours up to the current frame first, so the override starts out
            // with the colours the mesh would show anyway.
            ComputeColors();
            diffuseOverride.resize(n);
            for (uint32_t i = 0; i < n; ++i)
                diffuseOverride[i] = vertices[i].diffuse;
        }
        break;
    case kOverrideSpecular:
        if (!on)
            specularOverride = {};
        else if (specularOverride.empty())
            specularOverride.assign(n, kOpaqueBlack);
        break;
    case kOverrideAlpha:
        if (!on) {
            alphaOverride = {};
        } else if (alphaOverride.empty()) {
            // Seeds from the alpha byte of the mesh's current colours, so switching the override
            // on doesn't by itself change their transparency.
            ComputeColors();
            alphaOverride.resize(n);
            for (uint32_t i = 0; i < n; ++i)
                alphaOverride[i] = static_cast<uint8_t>(vertices[i].diffuse >> 24);
        }
        break;
    case kOverrideSpecularAlpha:
        if (!on)
            specularAlphaOverride = {};
        else if (specularAlphaOverride.empty())
            specularAlphaOverride.assign(n, 255);
        break;
    }
}

// Gives callers the live array to edit, one entry per vertex, or null when that override is off or
// the kind is unknown. Edits reach the vertices at the next Pose or UpdateDisplay. The pointer
// must not be kept past switching the override off or unbinding the mesh.
void* Mesh::GetOverride(uint32_t kind)
{
    switch (kind) {
    case kOverrideDiffuse:
        return diffuseOverride.empty() ? nullptr : diffuseOverride.data();
    case kOverrideSpecular:
        return specularOverride.empty() ? nullptr : specularOverride.data();
    case kOverrideAlpha:
        return alphaOverride.empty() ? nullptr : alphaOverride.data();
    case kOverrideSpecularAlpha:
        return specularAlphaOverride.empty() ? nullptr : specularAlphaOverride.data();
    }
    return nullptr;
}
