// The magic-ability manager: its lifecycle and per-turn step.
#pragma once

#include <cstdint>

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class MagicAbility;
class Unit;

constexpr uint32_t MAGIC_ABILITY_POOL_SIZE = 4000;

class MagicAbilityManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // Length of the player's unit list kept by the ability code.
    static uint32_t GetPlayerUnitCount(int32_t player);
    // Level end: back to empty.
    static void Reset();

    // A new ability of the kind for the owner carried by the caster (its
    // position taken from the caster); slot -1 takes any free ability, a
    // pool index only that one when free. None when the pool is exhausted.
    static MagicAbility* CreateOnUnit(int32_t kind, int32_t owner, Unit* caster, int32_t slot);
    // A new ability of the kind for the owner standing at the point (with
    // the orientation), without caster; slot as above.
    static MagicAbility* CreateAbility(int32_t kind, int32_t owner, const Z_Vector& position, int32_t slot);
    static MagicAbility* CreateAtOriented(int32_t kind, int32_t owner, const Z_Vector& position,
                                          const Z_Quaternion& orientation, int32_t slot);
    // Frees the ability back to the pool; nothing when already free.
    static void ReleaseAbility(MagicAbility* ability);
    // The ability at a pool index (live or not); none outside the pool.
    static MagicAbility* GetAbility(uint32_t index);
    // Abilities in use.
    static uint32_t GetUsedCount();
};
