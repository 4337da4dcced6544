// The effect manager: its lifecycle, the particle detail and the maturity value.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

// One running effect: a particle system placed in the world. The effect
// manager removes it once its particle system has ended.
class Effect
{
public:
    void SetPosition(const Z_Vector& position);
    // Turns it to a heading about the vertical (radians) and points its
    // emission along the direction.
    void SetHeading(float heading, const Z_Vector& direction);
    // The emission scale of its particle system.
    void SetEmissionScale(float scale);
    // The size factor of its particles.
    void SetParticleSizeFactor(float factor);
    // Stops its particle system; the particles in flight die out.
    void Kill();
    // 1 once its particle system has no particles left after a Kill, or
    // never had one.
    int32_t IsEnded() const;

    int32_t m_Kind = -1;
    Z_Vector m_Position;
    float m_EmissionScale = 1.0f;
    int32_t m_Killed = 0;
    Effect** m_ppOwnerSlot = nullptr;
};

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
    // Starts effect `kind`; the owner slot (may be null) is set to the
    // effect and cleared when the effect is removed. Null when the kind does
    // not exist or the pool is full.
    static Effect* SpawnEffect(int32_t kind, Effect** ownerSlot);
};
