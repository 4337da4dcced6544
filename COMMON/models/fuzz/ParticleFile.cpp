// Particle-system files of any content are read or refused, never crash; a
// file that loads has every link inside its own lists and plays its first
// frames in bounded time and memory, whatever its numbers.
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleSystem.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The pool of the largest capacity and its draw list are the constant.
    FuzzAllocationBudget budget(size, 4, 8u << 20);
    ParticleSystem system;
    system.m_Name = "fuzz";
    if (!system.LoadFromMemory(bytes, static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size), true))
        return 0;
    const int32_t types = static_cast<int32_t>(system.m_Types.size());
    for (auto* list : {&system.m_Primary, &system.m_Secondary})
        for (const ParticleEmitter& emitter : *list)
            if (emitter.m_Type >= types || !(emitter.m_Block.rate >= 0.001f && emitter.m_Block.rate <= 500.0f))
                __builtin_trap();
    for (const ParticleType& type : system.m_Types)
        for (const ParticleLink& link : type.m_SpawnLinks)
            if (link.target >= static_cast<int32_t>(system.m_Secondary.size()))
                __builtin_trap();
    // A few frames of play: every update loop must end whatever the file's
    // numbers (the run's time limit shows one that does not). A smaller pool
    // keeps the runs quick; emission stops at a full pool either way.
    if (system.GetCapacity() > 256)
        system.SetCapacity(256);
    Z_RastView camera{};
    system.Start(0);
    for (uint32_t t = 50; t <= 250; t += 50) {
        system.Update(camera, Z_Matrix(), t);
        ParticleDrawList().clear();
    }
    return 0;
}
