// The serpent clan's raising of the dead.
//
// Three unit kinds carry the rule: the raiser (kind 104), which while it has
// at least 25.0 stamina turns one nearby finished corpse per game turn into
// a raised unit (through the magic ability of kind 85 made at the corpse);
// raised units (kind 83), which lose a share of their maximum health every
// second until they die; and bound units (kind 27, up to three per player),
// which a raiser binds from a body it has sacrificed (ORDER_SACRIFICE_UNIT)
// and which do not decay. When a player's raiser dies, its bound units
// and all of the player's raised units die with it.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/NamedAbilities.h"

class Unit;

constexpr int32_t SERPENT_MANAGER_VERSION = 101;
constexpr int32_t SERPENT_RAISER_KIND = 104;
constexpr int32_t SERPENT_RAISED_KIND = 83;
constexpr int32_t SERPENT_BOUND_KIND = 27;
constexpr int32_t SERPENT_RAISE_ABILITY = ABILITY_SERPENT_RAISE;
constexpr int32_t SERPENT_RAISE_STAMINA = 25 << 16;
constexpr int32_t SERPENT_BOUND_SLOTS = 3;

class SerpentManager
{
public:
    // Back to no raisers, no bound units and an empty raised list.
    static void Reset();
    static void Shutdown() { Reset(); }
    // Per-turn step: raised units decay, then each player's raiser raises
    // at most one corpse.
    static void Update(uint32_t gameTime);
    static uint32_t GetStepTime();

    // A raiser (kind 104) was initialised: it becomes its owner's raiser,
    // replacing any earlier one.
    static void SetRaiser(Unit* unit);
    // The raiser died or went: when it is its owner's current raiser, the
    // owner's bound units and every raised unit of the owner die too.
    static void OnRaiserGone(Unit* unit);
    // The raiser has finished sacrificing the body: when it is its owner's
    // raiser, the body is one the raise would take (a finished corpse of a
    // kind that may be raised) and the owner has a free bound slot, a bound
    // unit (kind 27) stands where the body lay, the body is cleared away as
    // a raised one is, and the answer is the bound unit; otherwise nothing
    // happens and the answer is null.
    static Unit* Bind(Unit* raiser, Unit* corpse);
    // A raised unit (kind 83) joins the list; a living bound unit (kind 27)
    // takes the first free of its owner's three slots (none free: it is not
    // registered).
    static void AddRaisedUnit(Unit* unit);
    static void AddBoundUnit(Unit* unit);
    // A raised or bound unit died or went.
    static void RemoveRaisedUnit(Unit* unit);
    static void RemoveBoundUnit(Unit* unit);

    static Unit* GetRaiser(int32_t player);
    static Unit* GetBoundUnit(int32_t player, int32_t slot);
    static uint32_t GetRaisedCount();
    static Unit* GetRaisedUnit(uint32_t i);
    // Corpses raised since the level started.
    static uint32_t GetRaiseCount();

    // --- Saved games ---------------------------------------------------------------
    // After Reset, the saved raisers, bound slots and raised list come back
    // as they were (null: none).
    static void RestoreRaiser(int32_t player, Unit* unit);
    static void RestoreBoundUnit(int32_t player, int32_t slot, Unit* unit);
    static void RestoreRaisedUnit(Unit* unit);
    static void RestoreCounters(uint32_t stepTime, uint32_t raiseCount);
};
