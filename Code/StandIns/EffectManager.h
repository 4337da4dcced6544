// Stand-in for the effects side of the graphics managers that start-up brings
// up and shut-down takes down: the effect manager, the game particles and the
// decal manager.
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
};

class GameParticles
{
public:
    static int32_t Init();
    static void Shutdown();
};

class DecalManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // The detail percent (game options).
    static void SetDetail(uint32_t percent);
    static uint32_t GetDetail();
};
