// Mesh files of any content are read or refused, never crash; a file that
// loads is animated through a mesh instance.
#include "models/Mesh.h"
#include "models/MeshData.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>

namespace {

// Lends out the caller's record whatever the name. Release does nothing because the record is a
// local of the fuzz function, not a heap object.
class OneFile : public MeshDataCache
{
public:
    MeshData* data = nullptr;
    MeshData* Acquire(const Z_String&) override { return data; }
    MeshData* AcquireFromSource(const Z_String&, Z_MountHandle) override { return data; }
    void Release(MeshData*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FuzzAllocationBudget budget(size, 4, 1u << 20);
    MeshData data;
    if (!data.LoadFromMemory(bytes, static_cast<uint32_t>(size))) {
        // After a refusal nothing of a half-read mesh may remain.
        if (data.loaded || data.vertexCount != 0 || !data.animations.empty())
            __builtin_trap();
        return 0;
    }
    OneFile cache;
    cache.data = &data;
    Mesh mesh;
    // Unlike a refused load, a failed bind is an error here: a mesh that loaded must bind.
    if (!mesh.Bind(MeshBinding{"f", 0, 1, 1, &cache}))
        __builtin_trap();
    mesh.EnableOverride(kOverrideAlpha, 1);
    for (uint32_t a = 0; a < data.animationCount && a < 4; ++a) {
        mesh.SetAnimation(a);
        mesh.GetDisplay().Start(0, 1);
        // Updates at 0, 300, 600 and 900, starting over for each animation.
        for (uint32_t t = 0; t <= 900; t += 300)
            mesh.UpdateDisplay(t);
    }
    // Alpha is still overridden, so the last update runs with both overrides, even when the file
    // has no animations.
    mesh.EnableOverride(kOverrideDiffuse, 1);
    mesh.UpdateDisplay(1000);
    mesh.Unbind();
    return 0;
}
