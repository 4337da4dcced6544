// The keeps and their heroes.
//
// For each of the ten players the manager holds the player's keep, six hero
// slots and the count of the special units the keep trains (kind 66 or 68,
// chosen per player by the keep-unit choice). Calling a hero spawns it at the
// keep at once once its price is paid; a player has at most one live hero of
// each kind, and after a hero dies its slot recharges for the time the
// keep's row gives for that hero. Heroes are unit kinds 85..115; a keep row's
// six training pairs give its hero kinds (output kind) and their recharge
// times (seconds).
//
// The simulation acts only in StartHero and TrainKeepUnit (lockstep commands
// 26 and 28, the computer players and scripts); the requested flags, the
// first-call-free flags and the recharge are the requesting machine's
// interface state and are never read by them.
#pragma once

#include <cstdint>

class Building;

constexpr int32_t KEEP_MANAGER_VERSION = 101;
constexpr int32_t KEEP_HERO_SLOTS = 6;
constexpr int32_t KEEP_PLAYERS = 10;

// A saved game's copy of the keep manager: each player's keep, its four
// words (monk-ninja value and switch, keep-unit limit and count) and its
// hero slots (kind, present, requested, last death time, first call free).
struct KeepSavedState
{
    Building* keeps[KEEP_PLAYERS] = {};
    int32_t words[KEEP_PLAYERS][4] = {};
    int32_t slots[KEEP_PLAYERS][KEEP_HERO_SLOTS][5] = {};
    uint32_t stepTime = 0;
};

class KeepManager
{
public:
    // --- Life cycle -----------------------------------------------------------------
    // Back to no keeps: for every player no keep, keep-unit choice and
    // enabled flag 1, limit and count 0, every slot empty (kind -1) with
    // first call free (construction and level end).
    static void Reset();
    // Game start outside campaign and tutorial games: slots 0..3 of every
    // player of clan 0, 2, 3 or 5 take the hero kinds of pairs 0..3 of the
    // clan's keep row, a clan-0 player also kind 110 in slot 4; the keep-unit
    // choice becomes 1 for clans 0 and 5, else 0.
    static void InitHeroSlots();
    // The same (the level start's name for it).
    static void SetUpKeeps() { InitHeroSlots(); }
    // The game set-up's keep-unit choice of a used slot: 0 selects kind 66
    // (choice 1), anything else kind 68.
    static void SetClanGroup(int32_t player, int32_t on);
    // Per-turn step: the keep has nothing to do in a turn; it notes the time.
    static void Update(uint32_t gameTime);
    static uint32_t GetStepTime();

    // --- Keeps --------------------------------------------------------------------------
    // Null clears the player's keep and its limit (result 0); a building of
    // another kind changes nothing (0); a keep is stored and the limit set
    // from its clan's row, which is the result.
    static int32_t SetKeep(int32_t player, Building* keep);
    static Building* GetKeep(int32_t player);

    // --- Heroes -------------------------------------------------------------------------
    // Calls the hero of the kind at the keep for the player (command 26, the
    // computer players, scripts): refused (0) without a live complete keep,
    // when the price cannot be paid (the slot's requested flag is cleared) or
    // a hero of the kind lives; otherwise pays, counts the unit, spawns it
    // and marks the slot holding the kind present. 1 when the hero came out.
    static int32_t StartHero(int32_t player, int32_t kind, Building* keep);
    // The local player's click on the slot's button: checks the plain prices
    // and that no hero of the kind lives, sends command 26 and marks the slot
    // requested.
    static void RequestHero(int32_t slot);
    // Interface queries for the local player's slot.
    static int32_t CanRequestHero(int32_t slot);
    static int32_t IsHeroRecharging(int32_t slot);
    static float GetHeroRechargeProgress(int32_t slot);
    // A hero (kinds 85..115) of the player died: the slot that holds the kind
    // is no longer present nor requested and recharges from now.
    static void OnHeroDied(int32_t player, int32_t kind);

    // --- Keep units ---------------------------------------------------------------------
    // Trains one keep unit at the player's keep (command 28, the economy
    // planner): 0 without a keep or when the spawn fails, 1 otherwise (also
    // when below-limit or price checks hold it back).
    static int32_t TrainKeepUnit(int32_t player);
    static void RequestKeepUnit();
    static int32_t CanAffordKeepUnit(int32_t player);
    // Below 6 keep units for a clan-0 player with a unit of kind 110, else 4.
    static int32_t IsKeepUnitBelowLimit(int32_t player);
    // The count has reached the limit of the keep's clan row.
    static int32_t IsKeepUnitAtLimit(int32_t player);
    // A keep unit (kinds 66, 68) of the player died: its keep-unit count
    // falls by one, not below 0.
    static void OnKeepUnitDied(int32_t player);

    // --- Scripts ------------------------------------------------------------------------
    static void ActivateHero(int32_t player, int32_t kind);
    static void DeactivateHero(int32_t player, int32_t kind);
    static void SetHeroAsAlreadyActive(int32_t player, int32_t kind);
    static void SetMonkNinja(int32_t player, int32_t value);
    static void SetMonkNinjaActive(int32_t player, int32_t value);

    // --- Queries ------------------------------------------------------------------------
    static int32_t GetMonkNinja(int32_t player);
    static int32_t IsMonkNinjaCleared(int32_t player);
    static int32_t IsMonkNinjaActive(int32_t player);
    static int32_t GetKeepUnitCount(int32_t player);
    static int32_t GetKeepUnitLimit(int32_t player);
    static int32_t CountPresentHeroes(int32_t player);
    static int32_t HasHeroSlot(int32_t player, int32_t slot);
    static int32_t GetHeroSlotType(int32_t player, int32_t slot);
    static int32_t IsHeroPresent(int32_t player, int32_t slot);
    static int32_t IsHeroRequested(int32_t player, int32_t slot);
    static uint32_t GetHeroDeathTime(int32_t player, int32_t slot);
    // The population's view: the keep-unit count and the present heroes.
    static uint32_t GetPlayerCount(int32_t player) { return static_cast<uint32_t>(GetKeepUnitCount(player)); }
    static uint32_t GetOccupiedHeroSlots(int32_t player) { return static_cast<uint32_t>(CountPresentHeroes(player)); }

    // --- Saved games ---------------------------------------------------------------
    static void CaptureSavedState(KeepSavedState& out);
    static void RestoreSavedState(const KeepSavedState& in);
};
