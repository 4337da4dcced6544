#include "models/MeshData.h"

#include "models/AnimationData.h"
#include "models/ModelRenderHooks.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

using namespace ModelFormat;

namespace {

const uint32_t kValueBytes[4] = {kVectorBytes, kVectorBytes, kColorBytes, kTexCoordBytes};

}  // namespace

int MeshData::Load(const Z_String& file, void* buffer, uint32_t capacity)
{
    return Open(file, buffer, capacity, false, nullptr);
}

int MeshData::LoadFromArchive(const Z_String& file, Z_MountHandle source, void* buffer, uint32_t capacity)
{
    return Open(file, buffer, capacity, true, source);
}

int MeshData::LoadFromMemory(const void* data, uint32_t size)
{
    Free();
    Z_File file;
    if (!file.OpenBlock(data, size))
        return 0;
    return Read(file);
}

int MeshData::Open(const Z_String& file, void* buffer, uint32_t capacity, bool inArchive, Z_MountHandle source)
{
    Free();
    Z_File f;
    if (!ModelOpenFile(f, file, buffer, capacity, inArchive, source))
        return 0;
    return Read(f);
}

void MeshData::Free()
{
    version = 0;
    name.Empty();
    materialName.Empty();
    animationCount = triangleCount = vertexCount = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        counts[c] = animatedCounts[c] = 0;
        tableIndex[c] = {};
        groupSizes[c] = {};
        groupVertices[c] = {};
        groupStart[c] = {};
    }
    positions = {};
    normals = {};
    colors = {};
    texCoords = {};
    indices = {};
    animations = {};
    loaded = 0;
    material = nullptr;
}

int MeshData::ReadFrame(Z_File& file, uint32_t flags, MeshFrame& frame)
{
    if ((flags & kMeshFlagAnimatePositions) && !ModelReadArray(file, frame.positions, animatedCounts[kMeshPositions]))
        return 0;
    if ((flags & kMeshFlagAnimateNormals) && !ModelReadArray(file, frame.normals, animatedCounts[kMeshNormals]))
        return 0;
    if ((flags & kMeshFlagAnimateColors) && !ModelReadArray(file, frame.colors, animatedCounts[kMeshColors]))
        return 0;
    if ((flags & kMeshFlagAnimateTexCoords) && !ModelReadArray(file, frame.texCoords, animatedCounts[kMeshTexCoords]))
        return 0;
    return 1;
}

int MeshData::ReadAnimation(Z_File& file, MeshAnimation& a)
{
    if (!ModelReadString(file, a.name) || !ModelReadU32(file, a.frameCount) || !ModelReadU32(file, a.flags) ||
        !ModelReadF32(file, a.duration) || a.frameCount == 0)
        return 0;
    uint64_t perFrame = 4;
    for (uint32_t c = 0; c < kMeshComponentCount; ++c) {
        if (a.Animates(c))
            perFrame += static_cast<uint64_t>(animatedCounts[c]) * kValueBytes[c];
    }
    if (!ModelCountFits(file, a.frameCount, perFrame))
        return 0;
    if (!ModelReadArray(file, a.keyTimes, a.frameCount) || !ModelKeyTimesValid(a.keyTimes.data(), a.frameCount))
        return 0;
    if (!ReadFrame(file, a.flags, a.frame0))
        return 0;
    a.frames.resize(a.frameCount - 1);
    for (MeshFrame& f : a.frames) {
        if (!ReadFrame(file, a.flags, f))
            return 0;
    }
    return 1;
}

int MeshData::Read(Z_File& file)
{
    Free();
    uint32_t head = 0;
    if (!ModelReadU32(file, head) || head != kMeshVersion)
        return 0;
    bool ok = ModelReadString(file, name) && ModelReadString(file, materialName) &&
              ModelReadU32(file, animationCount) && ModelReadU32(file, triangleCount) &&
              ModelReadU32(file, vertexCount) && ModelReadU32s(file, counts, 4) &&
              ModelReadU32s(file, animatedCounts, 4);
    ok = ok && animationCount != 0 && triangleCount != 0 && vertexCount != 0 && vertexCount <= kMeshMaxVertices;
    for (uint32_t c = 0; ok && c < kMeshComponentCount; ++c)
        ok = animatedCounts[c] <= counts[c];
    ok = ok && ModelReadArray(file, positions, counts[kMeshPositions]) &&
         ModelReadArray(file, normals, counts[kMeshNormals]) && ModelReadArray(file, colors, counts[kMeshColors]) &&
         ModelReadArray(file, texCoords, counts[kMeshTexCoords]);
    // Indices: three u16 per triangle, each naming an existing vertex.
    ok = ok && ModelCountFits(file, triangleCount, 6) && ModelReadArray(file, indices, triangleCount * 3);
    for (size_t i = 0; ok && i < indices.size(); ++i)
        ok = indices[i] < vertexCount;
    for (uint32_t c = 0; ok && c < kMeshComponentCount; ++c) {
        if (counts[c] == 0)
            continue;
        ok = ModelReadArray(file, tableIndex[c], vertexCount);
        for (uint32_t v = 0; ok && v < vertexCount; ++v)
            ok = tableIndex[c][v] < counts[c];
    }
    for (uint32_t c = 0; ok && c < kMeshComponentCount; ++c) {
        if (counts[c] == 0)
            continue;
        ok = ModelReadArray(file, groupSizes[c], counts[c]) && ModelReadArray(file, groupVertices[c], vertexCount);
        if (!ok)
            break;
        // The groups must partition the vertex list exactly.
        groupStart[c].resize(counts[c]);
        uint64_t total = 0;
        for (uint32_t j = 0; j < counts[c]; ++j) {
            groupStart[c][j] = static_cast<uint32_t>(total < vertexCount ? total : vertexCount);
            total += groupSizes[c][j];
        }
        ok = total == vertexCount;
        for (uint32_t v = 0; ok && v < vertexCount; ++v)
            ok = groupVertices[c][v] < vertexCount;
    }
    ok = ok && ModelCountFits(file, animationCount, kMeshAnimationMinBytes);
    if (ok) {
        animations.resize(animationCount);
        for (uint32_t i = 0; ok && i < animationCount; ++i)
            ok = ReadAnimation(file, animations[i]) != 0;
    }
    if (ok) {
        if (const ModelRenderHooks* hooks = ModelGetRenderHooks()) {
            material = hooks->findMaterial ? hooks->findMaterial(hooks->user, materialName) : nullptr;
            ok = material != nullptr;
        }
    }
    if (!ok) {
        Free();
        return 0;
    }
    version = head;
    loaded = 1;
    return 1;
}
