/*
 * Turns a path into an entry, and an entry into a counted pointer to the file's bytes. Register
 * records where a file was found and how big it is without reading its contents; Acquire reads
 * them on the first need, trying the pool and then the heap. Each successful Acquire needs one
 * Release, and its pointer holds only until the last of them. An entry and its pool segment point
 * at each other, so code that reuses a segment or drops entries must cut both links. Reset and
 * Clear refuse to run while an entry is in use.
 */
#include "sound/Z_SoundCache.h"

#include <new>

namespace {

// Compares lower-cased copies, so case doesn't matter but slash style does. A null wide pointer
// counts as equal to an empty string.
bool SamePath(const Z_String& a, const Z_String& b)
{
    Z_String x(a), y(b);
    x.MakeLower();
    y.MakeLower();
    const char16_t* p = x.GetWide();
    const char16_t* q = y.GetWide();
    if (p == nullptr || q == nullptr)
        return (p == nullptr || *p == 0) && (q == nullptr || *q == 0);
    while (*p != 0 && *p == *q) {
        ++p;
        ++q;
    }
    return *p == *q;
}

bool IsAbsolute(const Z_String& path)
{
    const char16_t* p = path.GetWide();
    return p != nullptr && (p[0] == u'\\' || p[0] == u'/');
}

}  // namespace

bool Z_SoundCache::AnyAcquired() const
{
    for (const auto& e : m_Entries)
        if (e->inUse)
            return true;
    return false;
}

// Compares addresses only and never reads through the pointer, so an entry that Clear has removed
// can be tested.
bool Z_SoundCache::IsListed(const Z_SoundCacheEntry* entry) const
{
    if (entry == nullptr)
        return false;
    for (const auto& e : m_Entries)
        if (e.get() == entry)
            return true;
    return false;
}

int32_t Z_SoundCache::Reset(uint32_t poolSize)
{
    if (AnyAcquired())
        return 0;
    // The new pool is allocated before anything changes, so a failed allocation leaves the old
    // pool, entries and statistics as they were.
    std::unique_ptr<uint8_t[]> pool;
    if (poolSize > 0) {
        pool.reset(new (std::nothrow) uint8_t[poolSize]);
        if (!pool)
            return 0;
    }
    for (auto& e : m_Entries) {
        e->inUse = 0;
        e->segment = nullptr;
        e->heapBlock.reset();
        e->heapCount = 0;
    }
    m_Stats = Z_SoundCacheStatistics();
    m_Segments.clear();
    m_Pool = std::move(pool);
    m_PoolSize = poolSize;
    if (poolSize > 0)
        m_Segments.push_back(Z_SoundCacheSegment{0, poolSize, 0, 0, nullptr});
    return 1;
}

int32_t Z_SoundCache::Clear()
{
    if (AnyAcquired())
        return 0;
    // Segments outlive the entries here, so their owner links are cut before the entries are
    // destroyed. The stamps stay and still rank the space for reuse.
    for (auto& s : m_Segments)
        s.owner = nullptr;
    m_Entries.clear();
    return 1;
}

Z_SoundCacheEntry* Z_SoundCache::Register(const Z_String& path)
{
    Z_File file;
    if (!file.OpenRead(path))
        return nullptr;
    uint32_t size = 0;
    if (!file.GetSize(size))
        return nullptr;
    const Z_MountHandle archive = file.GetArchive();
    file.Close();
    // A disk path is stored with the current directory in front, so a later change of directory
    // neither redirects the load nor creates a second entry for the file.
    Z_String full(path);
    if (archive == nullptr && !IsAbsolute(path)) {
        Z_String folder;
        Z_GetCurrentDirectory(folder);
        full.Format(u"%s\\%s", folder, path);
    }
    for (const auto& e : m_Entries)
        if (e->archive == archive && SamePath(e->path, full))
            return e.get();
    auto entry = std::make_unique<Z_SoundCacheEntry>();
    entry->path = full;
    entry->archive = archive;
    entry->size = size;
    m_Entries.push_back(std::move(entry));
    return m_Entries.back().get();
}

int32_t Z_SoundCache::Acquire(Z_SoundCacheEntry* entry, const uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
    if (!IsListed(entry))
        return 0;
    // A segment with a count of zero is still a hit: its image stays until AllocateSegment takes
    // the space and clears this link. A hit leaves the stamp alone, so reuse follows load order,
    // not last use.
    if (entry->segment != nullptr) {
        ++m_Stats.hits;
        entry->inUse = 1;
        ++entry->segment->refCount;
        *data = m_Pool.get() + entry->segment->offset;
        *size = entry->segment->size;
        return 1;
    }
    if (entry->heapBlock) {
        ++m_Stats.hits;
        ++entry->heapCount;
        entry->inUse = 1;
        *data = entry->heapBlock.get();
        *size = entry->size;
        return 1;
    }
    // Counted before loading, so a file that cannot be read is a miss too. A failed read into the
    // pool also falls through to the heap attempt.
    ++m_Stats.misses;
    if (LoadIntoPool(entry, data, size))
        return 1;
    return LoadIntoHeap(entry, data, size) ? 1 : 0;
}

bool Z_SoundCache::ReadFile(const Z_SoundCacheEntry* entry, uint8_t* into)
{
    Z_File file;
    const bool opened = entry->archive != nullptr ? file.OpenReadIn(entry->path, entry->archive)
                                                  : file.OpenReadIn(entry->path, nullptr);
    if (!opened)
        return false;
    uint32_t size = 0;
    // A file that grew since it was registered is not read past its place.
    if (!file.GetSize(size) || size == 0 || size > entry->size)
        return false;
    return file.Read(into, 1, size);
}

bool Z_SoundCache::LoadIntoPool(Z_SoundCacheEntry* entry, const uint8_t** data, uint32_t* size)
{
    if (entry->size == 0)
        return false;
    Z_SoundCacheSegment* segment = AllocateSegment(entry->size);
    if (segment == nullptr)
        return false;
    // Older images in this space are already detached. If the read fails, the segment stays free
    // and without an owner, and the entry is not linked to it.
    if (!ReadFile(entry, m_Pool.get() + segment->offset))
        return false;
    ++segment->refCount;
    segment->stamp = m_LoadStamp++;
    // Stamp 0 marks space without a loaded image, so the counter skips it when it wraps.
    if (m_LoadStamp == 0)
        m_LoadStamp = 1;
    segment->owner = entry;
    entry->inUse = 1;
    entry->segment = segment;
    *data = m_Pool.get() + segment->offset;
    *size = segment->size;
    return true;
}

bool Z_SoundCache::LoadIntoHeap(Z_SoundCacheEntry* entry, const uint8_t** data, uint32_t* size)
{
    if (entry->size == 0)
        return false;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[entry->size]);
    if (!block || !ReadFile(entry, block.get()))
        return false;
    entry->heapBlock = std::move(block);
    ++entry->heapCount;
    entry->inUse = 1;
    ++m_Stats.heapLoads;
    m_Stats.heapBytesLoaded += entry->size;
    m_Stats.heapBytesInUse += entry->size;
    if (m_Stats.heapBytesInUse > m_Stats.heapBytesPeak)
        m_Stats.heapBytesPeak = m_Stats.heapBytesInUse;
    *data = entry->heapBlock.get();
    *size = entry->size;
    return true;
}

// Segments lie in offset order and cover the pool without gaps, so list neighbours can be merged
// by adding sizes. For 120 bytes, take free segments of 100, 50 and 80 with stamps 5, 2 and 3.
// Starting at the first gives 150 bytes with age 5, at the second 130 with age 3, and the third is
// too small. The second wins, absorbs the third and is split into 120 and 10.
Z_SoundCacheSegment* Z_SoundCache::AllocateSegment(uint32_t bytes)
{
    auto winner = m_Segments.end();
    uint32_t winnerAge = 0;
    for (auto s = m_Segments.begin(); s != m_Segments.end(); ++s) {
        if (s->refCount != 0)
            continue;
        uint64_t run = 0;
        uint32_t age = 0;
        for (auto t = s; t != m_Segments.end() && t->refCount == 0; ++t) {
            run += t->size;
            if (t->stamp > age)
                age = t->stamp;
            if (run >= bytes)
                break;
        }
        // The strict comparison keeps the earliest run when ages are equal.
        if (run >= bytes && (winner == m_Segments.end() || age < winnerAge)) {
            winner = s;
            winnerAge = age;
        }
    }
    if (winner == m_Segments.end())
        return nullptr;
    // The former owner must lose its link, or its next Acquire would return another file's bytes
    // as a hit.
    if (winner->owner != nullptr && IsListed(winner->owner))
        winner->owner->segment = nullptr;
    winner->owner = nullptr;
    auto next = std::next(winner);
    while (winner->size < bytes && next != m_Segments.end()) {
        if (next->owner != nullptr && IsListed(next->owner))
            next->owner->segment = nullptr;
        winner->size += next->size;
        next = m_Segments.erase(next);
    }
    if (winner->size > bytes) {
        // The remainder gets stamp 0, so it adds no age to a run. List insertion and erasure leave
        // other segments in place, so entries' segment pointers stay valid.
        m_Segments.insert(std::next(winner),
                          Z_SoundCacheSegment{winner->offset + bytes, winner->size - bytes, 0, 0, nullptr});
        winner->size = bytes;
    }
    return &*winner;
}

int32_t Z_SoundCache::Release(Z_SoundCacheEntry* entry)
{
    if (!IsListed(entry))
        return 0;
    if (entry->segment != nullptr && entry->segment->refCount > 0) {
        // Only the count drops; the entry keeps its segment so that a later Acquire can reuse the
        // image.
        if (--entry->segment->refCount == 0)
            entry->inUse = 0;
        return 1;
    }
    if (entry->heapBlock) {
        // Heap images, unlike pool images, are freed with the last release, so the next Acquire
        // must load again.
        if (--entry->heapCount == 0) {
            entry->heapBlock.reset();
            entry->inUse = 0;
            m_Stats.heapBytesInUse -= entry->size;
        }
        return 1;
    }
    return 0;
}
