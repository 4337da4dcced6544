/*
 * Loads a mesh's skin binding tables and uses them to carry rest-pose positions and normals along
 * with a posed skeleton. The loading functions all end in Read, which either accepts a complete,
 * range-checked set of tables or leaves the record empty. The skinning functions then index the
 * influences and pivots without testing them again, so they depend on those checks. What they do
 * test on each call is the position index and whether the caller supplied a matrix for the bone.
 */
#include "models/ModelAuxData.h"

#include <new>

#include "models/AnimationData.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

using namespace ModelFormat;

static_assert(sizeof(SkinBinding) == kAuxBindingBytes && sizeof(SkinInfluence) == kAuxInfluenceBytes,
              "skin records are read as stored");

int ModelAuxData::Load(const Z_String& name, void* buffer, uint32_t capacity)
{
    return Open(name, buffer, capacity, false, nullptr);
}

int ModelAuxData::LoadFromArchive(const Z_String& name, Z_MountHandle source, void* buffer, uint32_t capacity)
{
    return Open(name, buffer, capacity, true, source);
}

int ModelAuxData::LoadFromMemory(const void* data, uint32_t size)
{
    Free();
    Z_File file;
    if (!file.OpenBlock(data, size))
        return 0;
    return Read(file);
}

int ModelAuxData::Open(const Z_String& name, void* buffer, uint32_t capacity, bool inArchive, Z_MountHandle source)
{
    Free();
    Z_File file;
    if (!ModelOpenFile(file, name, buffer, capacity, inArchive, source))
        return 0;
    if (!Read(file))
        return 0;
    // Success needs a clean close as well, so tables that were read in full are still dropped when
    // closing fails.
    if (!file.Close()) {
        Free();
        return 0;
    }
    return 1;
}

void ModelAuxData::Free()
{
    positionCount = pivotCount = influenceCount = 0;
    bindings = {};
    influences = {};
    pivots = {};
}

int ModelAuxData::Read(Z_File& file)
{
    Free();
    uint32_t header[4];
    bool ok = ModelReadU32s(file, header, 4) && header[0] == kAuxVersion;
    // The table sizes come from the file, so a huge count can make an allocation throw; that is
    // turned into the same failure as a short read.
    try {
        ok = ok && ModelReadArray(file, bindings, header[1]) && ModelReadArray(file, influences, header[2]) &&
             ModelReadArray(file, pivots, header[3]);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    for (const SkinBinding& b : bindings) {
        if (!ok)
            break;
        // The sum is taken in 64 bits because first 0xFFFFFFFF plus count 2 would wrap to 1 in 32
        // bits and pass. A binding that ends exactly at the influence count is accepted.
        ok = static_cast<uint64_t>(b.firstInfluence) + b.influenceCount <= header[2];
    }
    for (const SkinInfluence& i : influences) {
        if (!ok)
            break;
        ok = i.bone < header[3];
    }
    if (!ok) {
        Free();
        return 0;
    }
    // The counts are set only once everything has passed. After a failure positionCount is 0, so
    // both skinning functions return before touching a table.
    positionCount = header[1];
    influenceCount = header[2];
    pivotCount = header[3];
    return 1;
}

Z_Vector ModelAuxData::SkinPosition(uint32_t i, const Z_Vector& rest, const Z_Matrix* boneMatrices,
                                    uint32_t boneCount) const
{
    Z_Vector out;
    if (i >= positionCount)
        return out;
    const SkinBinding& b = bindings[i];
    if (b.influenceCount == 1) {
        const uint32_t bone = influences[b.firstInfluence].bone;
        if (bone < boneCount) {
            // The pivot is subtracted so that the matrix acts about the bone. With rest (5,0,0),
            // pivot (3,0,0) and a matrix that only moves by (3,0,0), the offset (2,0,0) comes back
            // to (5,0,0).
            out = rest - pivots[bone];
            out.Transform(boneMatrices[bone]);
        }
        return out;
    }
    for (uint32_t k = 0; k < b.influenceCount; ++k) {
        const SkinInfluence& inf = influences[b.firstInfluence + k];
        // The weight of a skipped bone is not shared among the others: with weights 0.75 and 0.25
        // and no matrix for the second bone, the result is 0.75 of the first bone's point.
        if (inf.bone >= boneCount)
            continue;
        Z_Vector p = rest - pivots[inf.bone];
        p.Transform(boneMatrices[inf.bone]);
        out += p * inf.weight;
    }
    return out;
}

Z_Vector ModelAuxData::SkinNormal(uint32_t i, const Z_Vector& rest, const Z_Matrix* boneMatrices,
                                  uint32_t boneCount) const
{
    if (i >= positionCount)
        return rest;
    const SkinBinding& b = bindings[i];
    Z_Vector out;
    bool moved = false;
    for (uint32_t k = 0; k < b.influenceCount; ++k) {
        const SkinInfluence& inf = influences[b.firstInfluence + k];
        if (inf.bone >= boneCount)
            continue;
        // A normal is a direction, so no pivot is subtracted and only the matrix's effect on
        // directions is applied.
        Z_Vector n = rest;
        n.TransformDirection(boneMatrices[inf.bone]);
        // One influence moves rigidly whatever its stored weight.
        out += b.influenceCount == 1 ? n : n * inf.weight;
        moved = true;
    }
    // Opposed normals of equal weight can cancel to zero, which has no direction to normalize, so
    // the rest normal is returned for that case too.
    if (!moved || out.LengthSquared() == 0.0f)
        return rest;
    out.Normalize();
    return out;
}
