// The particle-set manager of the world: its lifecycle.
#pragma once

#include <cstdint>

class GameParticles
{
public:
    static int32_t Init();
    static void Shutdown();
};
