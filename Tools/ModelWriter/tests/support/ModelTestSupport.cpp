/*
 * Parses animation and mesh data from the byte buffers in files, looked up by path, with a fresh
 * object for each successful Acquire, even when the path repeats.
 */
#include "ModelTestSupport.h"

AnimationData* MemoryAnimationCache::Acquire(const Z_String& path)
{
    auto it = files.find(path.GetNarrow());
    if (it == files.end())
        return nullptr;
    auto data = std::make_unique<AnimationData>();
    if (!data->LoadFromMemory(it->second.data(), static_cast<uint32_t>(it->second.size())))
        return nullptr;
    // Reached only after a successful load, so an unknown path or rejected bytes return null and
    // leave the count unchanged.
    ++acquired;
    loaded.push_back(std::move(data));
    return loaded.back().get();
}

void MemoryAnimationCache::Release(AnimationData*)
{
    ++released;
}

MeshData* MemoryMeshCache::Acquire(const Z_String& path)
{
    auto it = files.find(path.GetNarrow());
    if (it == files.end())
        return nullptr;
    auto data = std::make_unique<MeshData>();
    if (!data->LoadFromMemory(it->second.data(), static_cast<uint32_t>(it->second.size())))
        return nullptr;
    ++acquired;
    // The vector holds pointers, so its growth moves only those and meshes handed out earlier keep
    // their addresses.
    loaded.push_back(std::move(data));
    return loaded.back().get();
}

void MemoryMeshCache::Release(MeshData*)
{
    ++released;
}
