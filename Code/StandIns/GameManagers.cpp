/*
 * Keeps one running flag per manager id, set at start and cleared at stop. An id outside the enum,
 * GAME_MANAGER_COUNT included, fails to start and reads as not running.
 */
#include "StandIns/GameManagers.h"

namespace {
bool sRunning[GAME_MANAGER_COUNT] = {};
}

int32_t GameManagerInit(GameManagerId manager)
{
    if (manager < 0 || manager >= GAME_MANAGER_COUNT)
        return 0;
    sRunning[manager] = true;
    return 1;
}

void GameManagerShutdown(GameManagerId manager)
{
    if (manager >= 0 && manager < GAME_MANAGER_COUNT)
        sRunning[manager] = false;
}

bool GameManagerIsRunning(GameManagerId manager)
{
    return manager >= 0 && manager < GAME_MANAGER_COUNT && sRunning[manager];
}
