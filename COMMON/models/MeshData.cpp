/*
 * Turns a mesh file into the shared tables, index lists, vertex groups and key frames that mesh
 * instances read. The load entry points differ only in where the bytes come from: each frees the
 * old content, opens a file and hands it to Read. Read lets ReadBody take the fields strictly in
 * stored order, since every later array is sized or checked by counts read earlier, and ReadBody
 * calls ReadAnimation once per animation. A failure at any point ends in Free, so the object is
 * either complete with loaded set to 1, or empty.
 */
#include "models/MeshData.h"

#include <new>

#include "models/AnimationData.h"
#include "models/ModelRenderHooks.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

using namespace ModelFormat;

namespace {

// Stored bytes per value, indexed by component number, so the order must follow MeshComponent:
// positions, normals, colours, texture coordinates.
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

// The material pointer is only dropped here; no hook is called for it.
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

// Relies on the mesh's animatedCounts being read already, because the file does not repeat them
// per animation. An animation without frames is refused.
int MeshData::ReadAnimation(Z_File& file, MeshAnimation& a)
{
    if (!ModelReadString(file, a.name) || !ModelReadU32(file, a.frameCount) || !ModelReadU32(file, a.flags) ||
        !ModelReadF32(file, a.duration) || a.frameCount == 0)
        return 0;
    // Bytes one frame takes: 4 for its key time plus its animated arrays. With 10 animated
    // positions, 10 normals and 4 texture coordinates that is 4 + 120 + 120 + 32 = 276, so 30
    // frames need 8280. The sum is 64-bit because a count read from the file times 20 can exceed
    // 32 bits.
    uint64_t perFrame = 4;
    for (uint32_t c = 0; c < kMeshComponentCount; ++c) {
        if (a.Animates(c))
            perFrame += static_cast<uint64_t>(animatedCounts[c]) * kValueBytes[c];
    }
    if (!ModelCountFits(file, a.frameCount, perFrame))
        return 0;
    if (!ModelReadArray(file, a.keyTimes, a.frameCount) || !ModelKeyTimesValid(a.keyTimes.data(), a.frameCount))
        return 0;
    // The file holds every frame, so these sizes are bounded by its length.
    for (uint32_t c = 0; c < kMeshComponentCount; ++c)
        a.animatedCounts[c] = a.Animates(c) ? animatedCounts[c] : 0;
    const auto values = [&a](uint32_t c) { return static_cast<size_t>(a.frameCount) * a.animatedCounts[c]; };
    a.keys.positions.resize(values(kMeshPositions));
    a.keys.normals.resize(values(kMeshNormals));
    a.keys.colors.resize(values(kMeshColors));
    a.keys.texCoords.resize(values(kMeshTexCoords));
    // Frame by frame, each frame's arrays in component order.
    const auto read = [&file, &a](auto& all, uint32_t c, uint32_t k) {
        // Frame k is stored at k * n, the same offset KeyValues computes: with 10 animated values,
        // frame 3 starts at element 30. A component that is not animated reads nothing and
        // succeeds.
        const uint64_t n = a.animatedCounts[c];
        return n == 0 || ModelReadRaw(file, all.data() + k * n, n * sizeof(all[0]));
    };
    for (uint32_t k = 0; k < a.frameCount; ++k) {
        if (!read(a.keys.positions, kMeshPositions, k) || !read(a.keys.normals, kMeshNormals, k) ||
            !read(a.keys.colors, kMeshColors, k) || !read(a.keys.texCoords, kMeshTexCoords, k))
            return 0;
    }
    return 1;
}

int MeshData::Read(Z_File& file)
{
    Free();
    // Running out of memory on a large table counts as a failed load like a malformed file; other
    // exceptions pass through.
    try {
        if (ReadBody(file))
            return 1;
    } catch (const std::bad_alloc&) {
    }
    Free();
    return 0;
}

int MeshData::ReadBody(Z_File& file)
{
    uint32_t head = 0;
    if (!ModelReadU32(file, head) || head != kMeshVersion)
        return 0;
    bool ok = ModelReadString(file, name) && ModelReadString(file, materialName) &&
              ModelReadU32(file, animationCount) && ModelReadU32(file, triangleCount) &&
              ModelReadU32(file, vertexCount) && ModelReadU32s(file, counts, 4) &&
              ModelReadU32s(file, animatedCounts, 4);
    ok = ok && animationCount != 0 && triangleCount != 0 && vertexCount != 0 && vertexCount <= kMeshMaxVertices;
    // Animated values replace the first part of a table, so there can never be more of them than
    // table entries.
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
        // A table without values has no per-vertex indices in the file, and its tableIndex stays
        // empty.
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
            // With 4 vertices, group sizes 1, 0, 3 give starts 0, 1, 1 and total 4, which passes.
            // Sizes 1, 5, 2 give starts 0, 1, 4 (6 is capped at the vertex count) and total 8,
            // which is refused. The 64-bit total keeps large sizes from wrapping round to a
            // matching sum.
            groupStart[c][j] = static_cast<uint32_t>(total < vertexCount ? total : vertexCount);
            total += groupSizes[c][j];
        }
        ok = total == vertexCount;
        for (uint32_t v = 0; ok && v < vertexCount; ++v)
            ok = groupVertices[c][v] < vertexCount;
    }
    // Both limits are checked before the resize, so a damaged count cannot ask for a huge
    // allocation.
    ok = ok && animationCount <= kMeshMaxAnimations && ModelCountFits(file, animationCount, kMeshAnimationMinBytes);
    if (ok) {
        animations.resize(animationCount);
        for (uint32_t i = 0; ok && i < animationCount; ++i)
            ok = ReadAnimation(file, animations[i]) != 0;
    }
    if (ok) {
        // Without installed hooks the material stays null and the load still succeeds. With hooks,
        // a missing lookup function fails it just as a missing material does.
        if (const ModelRenderHooks* hooks = ModelGetRenderHooks()) {
            material = hooks->findMaterial ? hooks->findMaterial(hooks->user, materialName) : nullptr;
            ok = material != nullptr;
        }
    }
    if (!ok)
        return 0;
    version = head;
    loaded = 1;
    return 1;
}
