// The level's lights: made from the level's light records at level start,
// left disabled, and switched per draw pass by light set. Every light belongs
// to a set; a pass fills the selection table with the sets it wants and
// enables exactly those lights.
#pragma once

#include <cstdint>
#include <initializer_list>

class Level;

class LightManager
{
public:
    // Empties the selection table and destroys the lights.
    static void Reset();
    // Creates the lights of the loaded level (all but the directional lights
    // of set 2), disabled; then frees the level's light list.
    static void CreateLevelLights(Level& level);
    static void Destroy();
    static uint32_t GetLightCount();
    // The selection table: entries 1 to 8 hold light-set numbers. A draw
    // pass fills entries 1 to n, then SelectLights(n) enables exactly the
    // lights whose set is among them (n = 0 changes nothing).
    static void SetSelection(uint32_t entry, int32_t set);
    static int32_t GetSelection(uint32_t entry);
    static void SelectLights(uint32_t n);
    // A draw pass's choice in one call: the sets into entries 1 to n (at
    // most 8), then SelectLights(n).
    static void SelectSets(std::initializer_list<int32_t> sets);
    // The n of the last selection that changed the lights.
    static uint32_t GetSelectedCount();
    // Light i's set, and whether the last selection enabled it.
    static int32_t GetLightSet(uint32_t i);
    static int32_t IsLightEnabled(uint32_t i);
};
