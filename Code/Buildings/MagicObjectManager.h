// The magic-object manager: its lifecycle and per-turn step.
#pragma once

#include <cstdint>

class MagicObject;
class SightedObject;
#include "z_standard/Z_Vector.h"

class MagicObjectManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // The world pass's draw passes of the magic objects (1 solid, 2 blended).
    static void Draw(int32_t pass);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // The player's magic objects, in order of creation (the fog of war
    // reveals around each).
    static uint32_t GetPlayerObjectCount(int32_t player);
    static SightedObject* GetPlayerObject(int32_t player, uint32_t i);
    // Every magic object of the player goes.
    static void RemovePlayerObjects(int32_t player);
    // Level end: back to empty.
    static void Reset();
    // A magic object of a MagicObjects row for the player at the point.
    static void CreateObject(int32_t kind, int32_t player, const Z_Vector& position);
    // The magic object of a pool index (the id of the magic-object proximity
    // index); null when none is live there.
    static MagicObject* GetObject(uint32_t index);
};
