// Stand-in for the game-side managers that start-up brings up in one group and
// shut-down takes down: orders, units, buildings and their visuals, world
// objects and their visuals, magic objects, battle gear, magic abilities,
// projectiles, the player profiles and the computer players' profiles. Each
// starts empty and succeeds.
#pragma once

#include <cstdint>

enum GameManagerId : int32_t {
    GAME_MANAGER_ORDER_POOL,
    GAME_MANAGER_UNITS,
    GAME_MANAGER_BUILDINGS,
    GAME_MANAGER_VISUAL_BUILDINGS,
    GAME_MANAGER_WORLD_OBJECTS,
    GAME_MANAGER_VISUAL_OBJECTS,
    GAME_MANAGER_MAGIC_OBJECTS,
    GAME_MANAGER_BATTLE_GEAR,
    GAME_MANAGER_MAGIC_ABILITIES,
    GAME_MANAGER_PROJECTILES,
    GAME_MANAGER_PLAYER_PROFILES,
    GAME_MANAGER_AI_PROFILES,
    GAME_MANAGER_COUNT
};

// Starts one manager; 1 on success.
int32_t GameManagerInit(GameManagerId manager);
// Stops one manager; nothing when it is not running.
void GameManagerShutdown(GameManagerId manager);
bool GameManagerIsRunning(GameManagerId manager);
