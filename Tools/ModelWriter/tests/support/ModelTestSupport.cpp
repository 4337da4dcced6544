#include "ModelTestSupport.h"

AnimationData* MemoryAnimationCache::Acquire(const Z_String& path)
{
    auto it = files.find(path.GetNarrow());
    if (it == files.end())
        return nullptr;
    auto* data = new AnimationData;
    if (!data->LoadFromMemory(it->second.data(), static_cast<uint32_t>(it->second.size()))) {
        delete data;
        return nullptr;
    }
    ++acquired;
    return data;
}

void MemoryAnimationCache::Release(AnimationData* data)
{
    ++released;
    delete data;
}

MeshData* MemoryMeshCache::Acquire(const Z_String& path)
{
    auto it = files.find(path.GetNarrow());
    if (it == files.end())
        return nullptr;
    auto* data = new MeshData;
    if (!data->LoadFromMemory(it->second.data(), static_cast<uint32_t>(it->second.size()))) {
        delete data;
        return nullptr;
    }
    ++acquired;
    return data;
}

void MemoryMeshCache::Release(MeshData* data)
{
    ++released;
    delete data;
}
