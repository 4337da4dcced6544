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
};
