// The magic-object manager: its lifecycle.
#pragma once

#include <cstdint>

class MagicObjectManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
};
