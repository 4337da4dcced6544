// Test helpers: resource caches that serve model files from bytes in memory.
// Like the model system's caches they own what they load (an instance's
// destructor does not hand its data back); Release only counts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "models/AnimationData.h"
#include "models/MeshData.h"
#include "models/ModelResourceCache.h"

class MemoryAnimationCache : public AnimationDataCache
{
public:
    std::map<std::string, std::vector<uint8_t>> files;
    int acquired = 0;
    int released = 0;
    std::vector<std::unique_ptr<AnimationData>> loaded;

    AnimationData* Acquire(const Z_String& path) override;
    AnimationData* AcquireFromSource(const Z_String& path, Z_MountHandle) override { return Acquire(path); }
    void Release(AnimationData* data) override;
};

class MemoryMeshCache : public MeshDataCache
{
public:
    std::map<std::string, std::vector<uint8_t>> files;
    int acquired = 0;
    int released = 0;
    std::vector<std::unique_ptr<MeshData>> loaded;

    MeshData* Acquire(const Z_String& path) override;
    MeshData* AcquireFromSource(const Z_String& path, Z_MountHandle) override { return Acquire(path); }
    void Release(MeshData* data) override;
};
