// Animation data files of any content are read or refused, never crash; a
// file that loads is played back through a skeleton.
#include "models/AnimationData.h"
#include "models/Skeleton.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>

namespace {

// Hands out the same record for any name or mount. The record lives on the fuzz function's stack,
// so Release must not free it.
class OneFile : public AnimationDataCache
{
public:
    AnimationData* data = nullptr;
    AnimationData* Acquire(const Z_String&) override { return data; }
    AnimationData* AcquireFromSource(const Z_String&, Z_MountHandle) override { return data; }
    void Release(AnimationData*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FuzzAllocationBudget budget(size, 4, 1u << 20);
    AnimationData data;
    if (!data.LoadFromMemory(bytes, static_cast<uint32_t>(size))) {
        // A refused load must leave the record empty. Leftover counts or clips would be trusted by
        // later code, so they trap here.
        if (data.boneCount != 0 || data.clipCount != 0 || !data.clips.empty())
            __builtin_trap();
        return 0;
    }
    OneFile cache;
    cache.data = &data;
    Skeleton s;
    // Bind may refuse a file that loaded, which ends the run quietly.
    if (!s.Bind(SkeletonBinding{"f", &cache}))
        return 0;
    s.SetBlending(1);
    s.SetBlendTime(0.3f, 0);
    s.Start(0, 1);
    uint32_t t = 0;
    for (uint32_t clip = 0; clip < data.clipCount && clip < 4; ++clip) {
        // Clips 0 to 3 pass the flag pairs (0, 0), (1, 0), (0, 2) and (1, 2), so each combination
        // gets a turn.
        s.SetAnimation(static_cast<int32_t>(clip), t, clip & 1, clip & 2, 0);
        s.Start(t, 1);
        for (int step = 0; step < 3; ++step) {
            // The clock carries on across clips: each adds 3 x 170 + 400 = 910.
            t += 170;
            s.UpdatePrimary(t);
            s.UpdateDisplay(t + 20);
        }
        s.SetSpeed(-1.5f);
        t += 400;
        s.UpdateRoots(t);
        s.SetSpeed(1.0f);
    }
    Z_Matrix m;
    s.GetRootBoneMatrixAt(0, 0.5f, m);
    s.Unbind();
    return 0;
}
