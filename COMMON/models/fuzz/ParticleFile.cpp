// Particle-system files of any content are read or refused, never crash; a
// file that loads has every link inside its own lists.
#include "models/ParticleSystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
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
    return 0;
}
