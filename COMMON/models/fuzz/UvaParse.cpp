// Texture-cell animation files of any content are read or refused, never
// crash; frames of a read animation give finite-or-not corners safely.
#include "models/UVAnimation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UVA_MAX_FILE)
        return 0;
    UVAnimation record;
    Z_String texture;
    if (!UVAnimation::Parse(data, static_cast<uint32_t>(size), record, texture))
        return 0;
    float corners[8];
    for (uint32_t f = 0; f < 8; ++f)
        record.GetFrameUVs(f * 977u, corners);
    UVAnimationCache cache;
    UVAnimator animator;
    animator.SetStartFrame(static_cast<uint32_t>(size));
    animator.SetAnimation(&cache, cache.Add(record));
    const float steps[] = {0.37f, 5.0f, -1.0f, 1e30f, 0.0f, 123.25f};
    for (float dt : steps)
        animator.Advance(dt);
    animator.Update(100000);
    animator.Resync();
    float u = 0.0f, v = 0.0f;
    animator.GetCornerUV(2, &u, &v);
    return 0;
}
