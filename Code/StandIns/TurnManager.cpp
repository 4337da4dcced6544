/*
 * Counts network steps and paces the idle tick, while no turn falls due and rendering is allowed
 * on every call.
 */
#include "StandIns/TurnManager.h"

namespace {
bool sTicked = false;
uint32_t sLastIdle = 0;
uint32_t sSyncs = 0;
}

int32_t TurnManager::SyncNetwork(uint32_t)
{
    ++sSyncs;
    return 0;
}

uint32_t TurnManager::GetSyncCount() { return sSyncs; }
int32_t TurnManager::IsTurnDue(uint32_t) { return 0; }
void TurnManager::DoGameTurn(uint32_t) {}
int32_t TurnManager::ShouldRender(uint32_t) { return 1; }

int32_t TurnManager::IdleTick(uint32_t now)
{
    // The unsigned difference survives clock wrap-around: from 0xFFFFFFF8 to 8 is 16, so the tick
    // runs.
    if (sTicked && now - sLastIdle < 16u)
        return 0;
    sTicked = true;
    sLastIdle = now;
    return 1;
}
