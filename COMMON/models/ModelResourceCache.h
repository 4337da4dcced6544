// What the skeleton and the mesh instance need of the model system's resource
// caches: shared data acquired by file name and handed back when done. The
// model system's caches implement these interfaces; tests and tools can supply
// their own.
#pragma once

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

class AnimationData;
class MeshData;

class AnimationDataCache
{
public:
    virtual ~AnimationDataCache() = default;
    // The data of the file (loaded on first use), or null when it cannot be
    // loaded. Each successful acquire is matched by one Release.
    virtual AnimationData* Acquire(const Z_String& path) = 0;
    // The same, opened only in the given archive (only on disk when empty).
    virtual AnimationData* AcquireFromSource(const Z_String& path, Z_MountHandle source) = 0;
    virtual void Release(AnimationData* data) = 0;
};

class MeshDataCache
{
public:
    virtual ~MeshDataCache() = default;
    virtual MeshData* Acquire(const Z_String& path) = 0;
    virtual MeshData* AcquireFromSource(const Z_String& path, Z_MountHandle source) = 0;
    virtual void Release(MeshData* data) = 0;
};
