// The effect manager: its lifecycle, the particle detail and the maturity value.
#pragma once

#include <cstdint>

class EffectManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // The detail percent of both particle managers (game options).
    static void SetParticleDetail(uint32_t percent);
    static uint32_t GetParticleDetail();
    // The maturity value copied into both particle managers.
    static void SetMaturity(int32_t maturity);
    static int32_t GetMaturity();
    // Starts the level's effect placements.
    static void SpawnLevelEffects();
    // Level end: frees every effect.
    static void Reset();
};
