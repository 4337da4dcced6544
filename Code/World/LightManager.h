// The level's lights.
#pragma once

#include <cstdint>

class Level;

class LightManager
{
public:
    // Creates the lights of the loaded level.
    static void CreateLevelLights(const Level& level);
    static void Destroy();
    static uint32_t GetLightCount();
};
