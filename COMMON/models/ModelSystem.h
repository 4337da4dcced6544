// ModelSystem: the context of a family of models.
//
// It holds the folder of the model files, the two random streams from which
// animation entries are chosen, and one cache per kind of shared model
// resource: descriptors, animation data, mesh data and auxiliary skin data.
// It also runs the particle systems of its models' effects in a pool of its
// own. Every Model names its system in the handle it is loaded with. The game has
// one system for the world (its first stream is part of the synchronised
// simulation) and one for the interface's model views.
//
// Caches keep their entries in ascending name order and find them by binary
// search. Keys are file names without folder: two paths that end in the same
// file name share one entry (the first one loaded). A resource stays cached
// until shutdown unless the free-on-zero flag is set, in which case it is
// freed when its last user releases it. A file that fails to load leaves no
// entry, so the next acquire tries the file again. Each cache reads a file
// whole into its scratch buffer when it fits and streams it otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/AnimationData.h"
#include "models/MeshData.h"
#include "models/ModelAuxData.h"
#include "models/ModelDescriptor.h"
#include "models/ModelResourceCache.h"
#include "models/ParticleManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_String.h"

// The shared logic of the four caches; T is the resource, loaded by Load.
template <class T>
class ModelResourceManager
{
public:
    ModelResourceManager() = default;
    virtual ~ModelResourceManager() { ReleaseAll(); }
    ModelResourceManager(const ModelResourceManager&) = delete;
    ModelResourceManager& operator=(const ModelResourceManager&) = delete;

    // An empty cache with a scratch buffer of that many bytes.
    void InitCache(uint32_t scratchBytes)
    {
        ReleaseAll();
        scratch.assign(scratchBytes, 0);
    }
    // The resource whose entry name equals the path's file name, or null.
    T* Find(const Z_String& path) const
    {
        const int32_t i = FindIndex(KeyOf(path));
        return i < 0 ? nullptr : &entries[static_cast<uint32_t>(i)]->resource;
    }
    // Find, else a new entry loaded from the full path; the use count is
    // raised. Null when the file cannot be loaded (nothing is cached then).
    T* AcquireResource(const Z_String& path) { return AcquireImpl(path, false, nullptr); }
    T* AcquireResourceFromSource(const Z_String& path, Z_MountHandle source)
    {
        return AcquireImpl(path, true, source);
    }
    // Lowers the use count of the entry holding the resource; with
    // free-on-zero set, the entry whose count reaches 0 is freed.
    void ReleaseResource(T* resource)
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry& e = *entries[i];
            if (&e.resource != resource)
                continue;
            if (e.useCount > 0)
                --e.useCount;
            if (freeOnZero && e.useCount == 0)
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    // Stores the flag; when set, every entry whose count is 0 is freed.
    void SetFreeOnZero(uint32_t flag)
    {
        freeOnZero = flag;
        if (!flag)
            return;
        for (size_t i = entries.size(); i-- > 0;) {
            if (entries[i]->useCount == 0)
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Frees every entry whatever its count.
    void ReleaseAll() { entries.clear(); }

    uint32_t GetCount() const { return static_cast<uint32_t>(entries.size()); }
    // The use count of the path's entry; 0 when there is none.
    uint32_t GetUseCount(const Z_String& path) const
    {
        const int32_t i = FindIndex(KeyOf(path));
        return i < 0 ? 0 : entries[static_cast<uint32_t>(i)]->useCount;
    }
    // Names of the entries in cache order.
    const Z_String& GetName(uint32_t i) const { return entries[i]->name; }
    uint32_t GetFreeOnZero() const { return freeOnZero; }

protected:
    // Loads the file into the resource with the scratch buffer; 1 or 0.
    virtual int Load(T& resource, const Z_String& path, bool inArchive, Z_MountHandle source, void* buffer,
                     uint32_t capacity) = 0;

private:
    struct Entry
    {
        uint32_t useCount = 0;
        Z_String name;
        T resource;
    };

    static Z_String KeyOf(const Z_String& path)
    {
        Z_String key;
        path.GetFileName(key, true);
        return key;
    }

    int32_t FindIndex(const Z_String& key) const
    {
        if (entries.empty())
            return -1;
        size_t lo = 0;
        size_t hi = entries.size() - 1;
        while (lo != hi && hi - lo != 1) {
            const size_t mid = (lo + hi) / 2;
            const int32_t c = key.Compare(entries[mid]->name);
            if (c == 0)
                return static_cast<int32_t>(mid);
            if (c < 0)
                hi = mid;
            else
                lo = mid;
        }
        if (key.Compare(entries[lo]->name) == 0)
            return static_cast<int32_t>(lo);
        if (key.Compare(entries[hi]->name) == 0)
            return static_cast<int32_t>(hi);
        return -1;
    }

    T* AcquireImpl(const Z_String& path, bool inArchive, Z_MountHandle source)
    {
        const Z_String key = KeyOf(path);
        int32_t i = FindIndex(key);
        if (i < 0) {
            std::unique_ptr<Entry> e(new Entry);
            e->name = key;
            if (!Load(e->resource, path, inArchive, source, scratch.empty() ? nullptr : scratch.data(),
                      static_cast<uint32_t>(scratch.size())))
                return nullptr;
            size_t at = 0;
            while (at < entries.size() && !(key.Compare(entries[at]->name) < 0))
                ++at;
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
            i = static_cast<int32_t>(at);
        }
        Entry& e = *entries[static_cast<uint32_t>(i)];
        ++e.useCount;
        return &e.resource;
    }

    std::vector<std::unique_ptr<Entry>> entries;
    uint32_t freeOnZero = 0;
    std::vector<uint8_t> scratch;
};

class ModelDescriptorManager : public ModelResourceManager<ModelDescriptor>
{
public:
    static constexpr uint32_t kScratchBytes = 61440;
    void Init() { InitCache(kScratchBytes); }
    ModelDescriptor* Acquire(const Z_String& path) { return AcquireResource(path); }
    ModelDescriptor* AcquireFromSource(const Z_String& path, Z_MountHandle source)
    {
        return AcquireResourceFromSource(path, source);
    }
    void Release(ModelDescriptor* d) { ReleaseResource(d); }

protected:
    int Load(ModelDescriptor& d, const Z_String& path, bool inArchive, Z_MountHandle source, void* buffer,
             uint32_t capacity) override;
};

class AnimationDataManager : public ModelResourceManager<AnimationData>, public AnimationDataCache
{
public:
    static constexpr uint32_t kScratchBytes = 614400;
    void Init() { InitCache(kScratchBytes); }
    AnimationData* Acquire(const Z_String& path) override { return AcquireResource(path); }
    AnimationData* AcquireFromSource(const Z_String& path, Z_MountHandle source) override
    {
        return AcquireResourceFromSource(path, source);
    }
    void Release(AnimationData* d) override { ReleaseResource(d); }

protected:
    int Load(AnimationData& d, const Z_String& path, bool inArchive, Z_MountHandle source, void* buffer,
             uint32_t capacity) override;
};

class MeshDataManager : public ModelResourceManager<MeshData>, public MeshDataCache
{
public:
    static constexpr uint32_t kScratchBytes = 409600;
    void Init() { InitCache(kScratchBytes); }
    MeshData* Acquire(const Z_String& path) override { return AcquireResource(path); }
    MeshData* AcquireFromSource(const Z_String& path, Z_MountHandle source) override
    {
        return AcquireResourceFromSource(path, source);
    }
    void Release(MeshData* d) override { ReleaseResource(d); }

protected:
    int Load(MeshData& d, const Z_String& path, bool inArchive, Z_MountHandle source, void* buffer,
             uint32_t capacity) override;
};

class ModelAuxDataManager : public ModelResourceManager<ModelAuxData>
{
public:
    static constexpr uint32_t kScratchBytes = 16384;
    void Init() { InitCache(kScratchBytes); }
    ModelAuxData* Acquire(const Z_String& path) { return AcquireResource(path); }
    ModelAuxData* AcquireFromSource(const Z_String& path, Z_MountHandle source)
    {
        return AcquireResourceFromSource(path, source);
    }
    void Release(ModelAuxData* d) { ReleaseResource(d); }

protected:
    int Load(ModelAuxData& d, const Z_String& path, bool inArchive, Z_MountHandle source, void* buffer,
             uint32_t capacity) override;
};

class ModelSystem
{
public:
    ModelSystem() = default;
    ~ModelSystem() { Shutdown(); }
    ModelSystem(const ModelSystem&) = delete;
    ModelSystem& operator=(const ModelSystem&) = delete;

    // Shuts down first; 0 when either stream is null (nothing is created).
    // Otherwise keeps the streams and the folder, creates the four caches
    // with releasePolicy as their free-on-zero flag and gives the particle
    // pool 400 systems; 1.
    int Init(Z_Random* randomA, Z_Random* randomB, const Z_String& folder, uint32_t releasePolicy);
    // Every cache releases all its entries and is destroyed, the particle
    // pool is emptied (owners' slots cleared); streams cleared.
    void Shutdown();
    bool IsInitialised() const { return descriptors != nullptr; }

    // out = NextMod(total) of the first (or, with second set, the second)
    // stream and 1; out = -1 and 0 when that stream is missing.
    int DrawEntry(uint32_t total, int32_t& out, bool second);

    void GetFolder(Z_String& out) const { out = folder; }
    const Z_String& GetFolder() const { return folder; }
    uint32_t GetReleasePolicy() const { return releasePolicy; }
    Z_Random* GetRandom(bool second) const { return second ? randomB : randomA; }

    ModelDescriptorManager* GetDescriptors() { return descriptors.get(); }
    AnimationDataManager* GetAnimations() { return animations.get(); }
    MeshDataManager* GetMeshes() { return meshes.get(); }
    ModelAuxDataManager* GetAuxData() { return auxData.get(); }
    ParticleManager& GetParticles() { return particles; }

    static constexpr uint32_t kParticlePoolSize = 400;

private:
    Z_Random* randomA = nullptr;
    Z_Random* randomB = nullptr;
    Z_String folder;
    uint32_t releasePolicy = 0;
    std::unique_ptr<ModelDescriptorManager> descriptors;
    std::unique_ptr<AnimationDataManager> animations;
    std::unique_ptr<MeshDataManager> meshes;
    std::unique_ptr<ModelAuxDataManager> auxData;
    ParticleManager particles;
};
