// Z_SoundCache: whole sound files held in memory for the sounds played again
// and again (effects, unit speech). One pool, cut into segments, keeps the
// images; a free segment keeps its image until its space is needed, and the
// run of free segments whose newest image is oldest is reused first. A file
// that finds no room is held on the heap while it is in use.
//
// The cache takes no lock: its owner serialises the calls (the sound-effect
// player registers and acquires under the engine lock and releases under its
// own queue lock).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

struct Z_SoundCacheSegment;

struct Z_SoundCacheEntry
{
    Z_String path;                 // a disk file's path is absolute
    Z_MountHandle archive = nullptr;  // the archive the file was found in
    uint32_t size = 0;
    int32_t inUse = 0;
    Z_SoundCacheSegment* segment = nullptr;
    std::unique_ptr<uint8_t[]> heapBlock;
    uint32_t heapCount = 0;
};

struct Z_SoundCacheSegment
{
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t refCount = 0;  // 0: free (its bytes may still hold an image)
    uint32_t stamp = 0;     // load stamp of its image, 0 for space never used
    Z_SoundCacheEntry* owner = nullptr;
};

struct Z_SoundCacheStatistics
{
    uint32_t hits = 0;
    uint32_t misses = 0;
    uint32_t heapLoads = 0;
    uint32_t heapBytesLoaded = 0;
    uint32_t heapBytesInUse = 0;
    uint32_t heapBytesPeak = 0;
};

class Z_SoundCache
{
public:
    Z_SoundCache() = default;
    ~Z_SoundCache() = default;
    Z_SoundCache(const Z_SoundCache&) = delete;
    Z_SoundCache& operator=(const Z_SoundCache&) = delete;

    // Makes a new pool of `poolSize` bytes (0: none) and detaches every entry
    // from what it held. 0 (and nothing changed) while anything is acquired
    // or when the pool cannot be allocated.
    int32_t Reset(uint32_t poolSize);
    // Removes every entry; 0 while anything is acquired.
    int32_t Clear();
    // The entry of a file (found on disk first, then in the mounted archives);
    // the same path in the same archive gives the same entry. Null when the
    // file cannot be opened or sized.
    Z_SoundCacheEntry* Register(const Z_String& path);
    // The file's image, loaded when it is not held; 0 when it cannot be read.
    int32_t Acquire(Z_SoundCacheEntry* entry, const uint8_t** data, uint32_t* size);
    int32_t Release(Z_SoundCacheEntry* entry);

    const Z_SoundCacheStatistics& GetStatistics() const { return m_Stats; }
    const std::list<Z_SoundCacheSegment>& GetSegments() const { return m_Segments; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }

private:
    bool IsListed(const Z_SoundCacheEntry* entry) const;
    bool LoadIntoPool(Z_SoundCacheEntry* entry, const uint8_t** data, uint32_t* size);
    bool LoadIntoHeap(Z_SoundCacheEntry* entry, const uint8_t** data, uint32_t* size);
    bool ReadFile(const Z_SoundCacheEntry* entry, uint8_t* into);
    Z_SoundCacheSegment* AllocateSegment(uint32_t bytes);
    bool AnyAcquired() const;

    uint32_t m_PoolSize = 0;
    std::unique_ptr<uint8_t[]> m_Pool;
    std::list<std::unique_ptr<Z_SoundCacheEntry>> m_Entries;
    std::list<Z_SoundCacheSegment> m_Segments;
    Z_SoundCacheStatistics m_Stats;
    uint32_t m_LoadStamp = 1;
};
