// ModelAuxData: the skin binding of one mesh to a skeleton.
//
// For every distinct vertex position of the mesh, the bones that move it and
// their weights, and for every bone its pivot in the mesh's rest pose.
//
// File (little-endian): u32 version 1, u32 position count P, u32 influence
// count I, u32 pivot count B, P bindings {u32 first influence, u32 influence
// count}, I influences {u32 bone, f32 weight}, B pivots (x, y, z f32).
//
// Beyond the format, a file is refused when a binding reaches past the
// influences or an influence names a bone without a pivot.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_File.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Vector.h"

struct SkinBinding
{
    uint32_t firstInfluence;
    uint32_t influenceCount;
};

struct SkinInfluence
{
    uint32_t bone;
    float weight;
};

class ModelAuxData
{
public:
    ModelAuxData() = default;
    ModelAuxData(const ModelAuxData&) = delete;
    ModelAuxData& operator=(const ModelAuxData&) = delete;

    // Frees the old content and reads the file; 1 when every read succeeded,
    // else 0 and an empty record.
    int Load(const Z_String& name, void* buffer = nullptr, uint32_t capacity = 0);
    int LoadFromArchive(const Z_String& name, Z_MountHandle source, void* buffer = nullptr, uint32_t capacity = 0);
    int LoadFromMemory(const void* data, uint32_t size);
    int Read(Z_File& file);
    void Free();

    // The skinned position of distinct position i from its rest position:
    // one influence moves it rigidly with its bone (the weight unused),
    // several give the weighted sum (weights as stored), none the origin.
    // Influences whose bone has no matrix contribute nothing.
    Z_Vector SkinPosition(uint32_t i, const Z_Vector& rest, const Z_Matrix* boneMatrices, uint32_t boneCount) const;
    // The normal of a vertex at distinct position i turned as its position
    // is: by the rotation of each influencing bone (weighted as above), made
    // unit length again. A position that no bone with a matrix moves keeps
    // its rest normal.
    Z_Vector SkinNormal(uint32_t i, const Z_Vector& rest, const Z_Matrix* boneMatrices, uint32_t boneCount) const;

    uint32_t positionCount = 0;
    uint32_t pivotCount = 0;
    uint32_t influenceCount = 0;
    std::vector<SkinBinding> bindings;
    std::vector<SkinInfluence> influences;
    std::vector<Z_Vector> pivots;

private:
    int Open(const Z_String& name, void* buffer, uint32_t capacity, bool inArchive, Z_MountHandle source);
};
