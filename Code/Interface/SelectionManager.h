// The selection manager: its lifecycle.
#pragma once

#include <cstdint>

class SelectionManager
{
public:
    static int32_t Init();
    static void Shutdown();
};
