/*
 * Sets up and tears down the four resource caches, the particle pool and the two random streams
 * that a family of models shares. The Load overrides are the caches' way to their resource types:
 * a cache calls one when a name is not yet cached, lending its scratch buffer for the parse.
 */
#include "models/ModelSystem.h"

int ModelDescriptorManager::Load(ModelDescriptor& d, const Z_String& path, bool inArchive, Z_MountHandle source,
                                 void* buffer, uint32_t capacity)
{
    // The last argument of 0 skips the optional tables, so a cached descriptor has an empty string
    // table and id list.
    return inArchive ? d.LoadFromArchive(path, source, buffer, capacity, 0) : d.Load(path, buffer, capacity, 0);
}

int AnimationDataManager::Load(AnimationData& d, const Z_String& path, bool inArchive, Z_MountHandle source,
                               void* buffer, uint32_t capacity)
{
    return inArchive ? d.LoadFromArchive(path, source, buffer, capacity) : d.Load(path, buffer, capacity);
}

int MeshDataManager::Load(MeshData& d, const Z_String& path, bool inArchive, Z_MountHandle source, void* buffer,
                          uint32_t capacity)
{
    return inArchive ? d.LoadFromArchive(path, source, buffer, capacity) : d.Load(path, buffer, capacity);
}

int ModelAuxDataManager::Load(ModelAuxData& d, const Z_String& path, bool inArchive, Z_MountHandle source,
                              void* buffer, uint32_t capacity)
{
    return inArchive ? d.LoadFromArchive(path, source, buffer, capacity) : d.Load(path, buffer, capacity);
}

int ModelSystem::Init(Z_Random* a, Z_Random* b, const Z_String& modelFolder, uint32_t policy)
{
    // This comes before the stream check, so a call with a null stream still ends a running
    // system.
    Shutdown();
    if (!a || !b)
        return 0;
    randomA = a;
    randomB = b;
    folder = modelFolder;
    releasePolicy = policy;
    descriptors.reset(new ModelDescriptorManager);
    animations.reset(new AnimationDataManager);
    meshes.reset(new MeshDataManager);
    auxData.reset(new ModelAuxDataManager);
    descriptors->Init();
    animations->Init();
    meshes->Init();
    auxData->Init();
    descriptors->SetFreeOnZero(policy);
    animations->SetFreeOnZero(policy);
    meshes->SetFreeOnZero(policy);
    auxData->SetFreeOnZero(policy);
    particles.SetPoolSize(kParticlePoolSize);
    return 1;
}

void ModelSystem::Shutdown()
{
    // Destroying a cache frees its resources whatever their use counts, so pointers acquired from
    // it must not be used afterwards.
    descriptors.reset();
    animations.reset();
    meshes.reset();
    auxData.reset();
    particles.Clear();
    randomA = nullptr;
    randomB = nullptr;
    releasePolicy = 0;
}

int ModelSystem::DrawEntry(uint32_t total, int32_t& out, bool second)
{
    Z_Random* stream = second ? randomB : randomA;
    // Init refuses null streams, so one is missing only before a successful Init or after
    // Shutdown.
    if (!stream) {
        out = -1;
        return 0;
    }
    out = static_cast<int32_t>(stream->NextMod(total));
    return 1;
}
