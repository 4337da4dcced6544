// Stand-in for the turn manager as the main loop calls it. Without a level
// there is no game turn to run: the network step processes nothing and the idle tick runs every 16 ms.
#pragma once

#include <cstdint>

class TurnManager
{
public:
    // 1 when a net turn was processed.
    static int32_t SyncNetwork(uint32_t now);
    static int32_t IsTurnDue(uint32_t now);
    static void DoGameTurn(uint32_t now);
    // 1 when a frame without a turn should be drawn.
    static int32_t ShouldRender(uint32_t now);
    // The front end's tick; 1 when it ran.
    static int32_t IdleTick(uint32_t now);
    // How many network steps ran (tests).
    static uint32_t GetSyncCount();
};
