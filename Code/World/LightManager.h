// The level's lights and the light sets that each draw pass selects.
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
    // The selection table: entries 1 to 8 hold light-set numbers. A draw
    // pass fills entries 1 to n, then SelectLights(n) enables exactly the
    // lights whose set is among them (n = 0 changes nothing).
    static void SetSelection(uint32_t entry, int32_t set);
    static int32_t GetSelection(uint32_t entry);
    static void SelectLights(uint32_t n);
    // The n of the last selection that changed the lights.
    static uint32_t GetSelectedCount();
};
