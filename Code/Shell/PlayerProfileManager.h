// The player profiles: their lifecycle.
#pragma once

#include <cstdint>

class PlayerProfileManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
};
