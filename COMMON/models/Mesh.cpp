#include "models/Mesh.h"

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
    if (a.Animates(c) && k > 0 && k < a.frameCount)
        return a.KeyValues(member, c, k);
    if (a.UsesFrameZero(c) && !(a.keys.*member).empty())
        return a.KeyValues(member, c, 0);
    return table.data();
}

}  // namespace

int Mesh::Bind(const MeshBinding& binding)
{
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

int Mesh::Init(MeshDataCache* from, MeshData* acquired, const MeshBinding& binding)
{
    if (!acquired)
        return 0;
    cache = from;
    data = acquired;
    sharedVertices = binding.sharedVertices;
    instancePositions = binding.instancePositions;
    overridesAllowed = binding.overridesAllowed;
    vertices.assign(data->vertexCount, Vertex{});
    if (data->animatedCounts[kMeshPositions] > 0) {
        instancePositionTable.assign(data->counts[kMeshPositions], Z_Vector());
        for (uint32_t j = data->animatedCounts[kMeshPositions]; j < data->counts[kMeshPositions]; ++j)
            instancePositionTable[j] = data->positions[j];
    }
    primary.SetSpeed(1.0f);
    display.SetSpeed(1.0f);
    currentAnimation = 0;
    const MeshAnimation& a = data->animations[0];
    primary.Setup(a.frameCount, a.duration, a.keyTimes.data());
    display.Setup(a.frameCount, a.duration, a.keyTimes.data());
    return 1;
}

void Mesh::Unbind()
{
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
}

void Mesh::SetAnimation(uint32_t index)
{
    if (!data || index == currentAnimation || index >= data->animationCount)
        return;
    currentAnimation = index;
    const MeshAnimation& a = data->animations[index];
    primary.Setup(a.frameCount, a.duration, a.keyTimes.data());
    display.Setup(a.frameCount, a.duration, a.keyTimes.data());
}

void Mesh::Update(uint32_t time)
{
    primary.Advance(time);
    display.Advance(time);
}

void Mesh::UpdateDisplay(uint32_t time)
{
    if (!data)
        return;
    display.Advance(time);
    ComputeVertices();
}

void Mesh::ComputeVertices()
{
    const MeshData& d = *data;
    const MeshAnimation& a = d.animations[currentAnimation];
    const uint32_t last = a.frameCount - 1;
    const uint32_t kb = display.keyBefore <= last ? display.keyBefore : last;
    const uint32_t ka = display.keyAfter <= last ? display.keyAfter : last;
    const float f = display.keyFraction;
    const uint32_t n = d.vertexCount;

    // Positions.
    if (d.counts[kMeshPositions] == 0) {
        for (Vertex& v : vertices)
            v.x = v.y = v.z = 0.0f;
    } else {
        const Z_Vector* before = FrameValues(a, kMeshPositions, kb, d.positions, &MeshFrame::positions);
        const Z_Vector* after = FrameValues(a, kMeshPositions, ka, d.positions, &MeshFrame::positions);
        const bool lerp = a.Animates(kMeshPositions) && a.Interpolates(kMeshPositions);
        for (uint32_t j = 0; j < d.counts[kMeshPositions]; ++j) {
            Z_Vector value;
            if (j < d.animatedCounts[kMeshPositions]) {
                if (lerp)
                    value.Lerp(before[j], after[j], f);
                else
                    value = before[j];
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
    if (d.counts[kMeshNormals] == 0) {
        for (Vertex& v : vertices) {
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
    if (d.counts[kMeshTexCoords] == 0) {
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
        for (Vertex& v : vertices)
            v.specular = kOpaqueBlack;
    }

    // Overrides.
    for (uint32_t i = 0; i < n; ++i) {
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

void Mesh::ComputeColors()
{
    const MeshData& d = *data;
    if (d.counts[kMeshColors] == 0) {
        for (Vertex& v : vertices)
            v.diffuse = kOpaqueWhite;
        return;
    }
    const MeshAnimation& a = d.animations[currentAnimation];
    const uint32_t last = a.frameCount - 1;
    const uint32_t kb = display.keyBefore <= last ? display.keyBefore : last;
    const uint32_t ka = display.keyAfter <= last ? display.keyAfter : last;
    const Z_Color* before = FrameValues(a, kMeshColors, kb, d.colors, &MeshFrame::colors);
    const Z_Color* after = FrameValues(a, kMeshColors, ka, d.colors, &MeshFrame::colors);
    const bool lerp = a.Animates(kMeshColors) && a.Interpolates(kMeshColors);
    for (uint32_t j = 0; j < d.counts[kMeshColors]; ++j) {
        uint32_t packed;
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

void Mesh::Skin(const Skeleton& skeleton, const ModelAuxData& aux)
{
    if (!data || !instancePositions || !skeleton.GetBoneMatrices() || aux.positionCount != data->counts[kMeshPositions])
        return;
    const Z_Matrix* bones = skeleton.GetBoneMatrices();
    const uint32_t boneCount = skeleton.GetBoneCount();
    for (uint32_t i = 0; i < aux.positionCount; ++i) {
        const uint32_t size = data->GroupSize(kMeshPositions, i);
        if (size == 0)
            continue;
        const uint32_t* g = data->GroupBegin(kMeshPositions, i);
        const Vertex& first = vertices[g[0]];
        const Z_Vector skinned = aux.SkinPosition(i, Z_Vector(first.x, first.y, first.z), bones, boneCount);
        for (uint32_t k = 0; k < size; ++k) {
            Vertex& v = vertices[g[k]];
            v.x = skinned.x;
            v.y = skinned.y;
            v.z = skinned.z;
            // The normal turns with the bones that move its position, or the
            // lit side of a turned part would stay where it was at rest.
            const Z_Vector n = aux.SkinNormal(i, Z_Vector(v.nx, v.ny, v.nz), bones, boneCount);
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
    }
}

void Mesh::Render()
{
    const ModelRenderHooks* hooks = ModelGetRenderHooks();
    if (!hooks || !data)
        return;
    void* material = materialOverride ? materialOverride : data->material;
    if (material && (data->animations[currentAnimation].flags & ModelFormat::kMeshFlagInterpolateTexCoords) &&
        hooks->wrapStageZero)
        hooks->wrapStageZero(hooks->user, material);
    if (hooks->setMaterial)
        hooks->setMaterial(hooks->user, material);
    if (hooks->drawIndexedTriList)
        hooks->drawIndexedTriList(hooks->user, vertices.data(), static_cast<uint32_t>(vertices.size()),
                                  kMeshVertexFormat, data->indices.data(), data->triangleCount * 3);
}

void Mesh::EnableOverride(uint32_t kind, uint32_t on)
{
    if (!overridesAllowed || !data || kind > kOverrideSpecularAlpha)
        return;
    const uint32_t n = data->vertexCount;
    switch (kind) {
    case kOverrideDiffuse:
        if (!on) {
            diffuseOverride = {};
        } else if (diffuseOverride.empty()) {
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
