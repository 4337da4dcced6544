// The magic-ability manager: the pool of 4000 abilities with its active and
// free lists, the 20000 link records that tie a target effect to its unit,
// the registry of effects the abilities spawned, and the per-owner lists of
// units the abilities made.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class Effect;
class MagicAbility;
class MagicObject;
class Unit;

constexpr uint32_t MAGIC_ABILITY_POOL_SIZE = 4000;
constexpr uint32_t MAGIC_LINK_POOL_SIZE = 20000;
// Effect registry entries: one per link and one activation effect per ability.
constexpr uint32_t MAGIC_EFFECT_REGISTRY_SIZE = MAGIC_LINK_POOL_SIZE + MAGIC_ABILITY_POOL_SIZE;

// One link record: a target unit and the registry entry of its effect.
struct MagicLink
{
    uint16_t target = 0xFFFF;
    int32_t effect = -1;
};

class MagicAbilityManager
{
public:
    // Allocates the pools; 1 on success (and when already running).
    static int32_t Init();
    // Frees the pools; every registered effect is stopped.
    static void Shutdown();
    // Per-turn step: every live ability in creation order, then the effect
    // registry and the per-owner unit lists are swept.
    static void Update(uint32_t gameTime);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();

    // Units the abilities made for the player that are still alive.
    static uint32_t GetPlayerUnitCount(int32_t player);
    static void AddPlayerUnit(int32_t player, uint16_t unitHandle);
    // Level end: every ability freed, the free list back in pool order.
    static void Reset();

    // Takes a free ability: slot -1 the head of the free list, a pool index
    // only that one when free. None when the pool is exhausted.
    static MagicAbility* Take(int32_t slot);
    // A new ability of the kind for the owner at a point, oriented, carried
    // by the caster (its position taken from the caster) or by a magic
    // object. None when the pool is exhausted.
    static MagicAbility* CreateAbility(int32_t kind, int32_t owner, const Z_Vector& position, int32_t slot);
    static MagicAbility* CreateAtOriented(int32_t kind, int32_t owner, const Z_Vector& position,
                                          const Z_Quaternion& orientation, int32_t slot);
    static MagicAbility* CreateOnUnit(int32_t kind, int32_t owner, Unit* caster, int32_t slot);
    static MagicAbility* CreateOnObject(int32_t kind, int32_t owner, MagicObject* host, int32_t slot);
    // Frees the ability back to the end of the free list; nothing when
    // already free.
    static void ReleaseAbility(MagicAbility* ability);
    // The ability at a pool index (live or not); none outside the pool.
    static MagicAbility* GetAbility(uint32_t index);
    // Abilities in use.
    static uint32_t GetUsedCount();

    // Link records: -1 when none is free.
    static int32_t TakeLink();
    static void GiveLink(int32_t link);
    static MagicLink* GetLink(int32_t link);
    static uint32_t GetUsedLinkCount();

    // Effect registry: spawns the effect kind at the point and registers it
    // (-1 when the kind does not exist or the registry is full); a released
    // entry is done: its particle system stops at the next sweep.
    static int32_t RegisterEffect(int32_t kind, const Z_Vector& position);
    static void ReleaseEffect(int32_t entry);
    // The entry's effect while it still runs, else none.
    static Effect* GetEffect(int32_t entry);

    // --- Saved games --------------------------------------------------------------
    // A saved game's restore (nothing when the pool is not running): every ability free again (its effects
    // stopped, its links given back) without telling casters, targets, gear
    // or hosts (the restore replaces them all); the free list in pool order,
    // the units the abilities made forgotten.
    static void ClearForLoad();
    // The free abilities' handles in the order Take hands them out.
    static std::vector<int32_t> GetFreeOrder();
    // Puts the free list in that order under those handles; 0 (nothing
    // changed) unless the handles name exactly the free abilities, each once.
    static int32_t RestoreFreeOrder(const std::vector<int32_t>& order);
    // The number the last Take gave out.
    static uint32_t GetSerial();
    static void RestoreCounters(uint32_t serial, uint32_t stepTime);
    // The units the abilities made for the player, in order.
    static std::vector<uint16_t> GetPlayerUnits(int32_t player);
    static void RestorePlayerUnits(int32_t player, const std::vector<uint16_t>& units);
};
