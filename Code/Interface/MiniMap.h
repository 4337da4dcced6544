// The minimap drawn from the terrain.
#pragma once

#include <cstdint>

class MiniMap
{
public:
    // Redraws from the loaded terrain; the force flag redraws everything.
    static void Update(int32_t force);
    static void Reset();
    static uint32_t GetUpdateCount();
};
