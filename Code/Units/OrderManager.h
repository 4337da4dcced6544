// The pool of order nodes that every unit's order stack draws from.
#pragma once

#include <cstdint>

class OrderManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // Level end: every order node back to the pool.
    static void FreeAll();
};
