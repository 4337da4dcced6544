// The visual object manager: its lifecycle and object detail.
#pragma once

#include <cstdint>

class VisualObjectManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Level end: back to empty.
    static void Reset();
    // Whether the level started fresh (1) or from a saved game (0).
    static void SetFreshGame(int32_t fresh);
};
