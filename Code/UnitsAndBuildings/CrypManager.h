// Crypts and their summoned units, ravens and storm units.
//
// Each player has at most one crypt (building kind 43, clan 2); through it
// the player summons three special units, one of each summon kind 0, 1, 2
// (unit kinds 31, 32, 33). A summoned unit keeps its stamina across deaths:
// the next summon of its kind starts with the stamina it died with, unless
// its crypt was gone by then (0). When a crypt falls, the next turn kills
// the player's summoned units.
//
// Two kinds of unit that do not come from the crypt run timers here: a raven
// unit (kind 34) grows a raven every 16 s (shortened by the Lotus techniques
// of effect type 26) up to three; a storm unit (kinds 114, 115) strikes the
// nearest enemies with lightning while the weather is stormy, each strike
// slot 8 to 12 s after its last.
#pragma once

#include <cstdint>
#include <vector>

#include "UnitsAndBuildings/NamedAbilities.h"

class Building;
class GameObject;
class Unit;

constexpr int32_t CRYP_MANAGER_VERSION = 101;
constexpr int32_t CRYP_KIND = 43;
constexpr int32_t CRYP_SUMMON_KINDS = 3;
constexpr int32_t CRYP_FIRST_SUMMON_UNIT = 31;
constexpr int32_t CRYP_RAVEN_UNIT = 34;
constexpr int32_t CRYP_STORM_SLOTS = 5;
constexpr int32_t CRYP_STORM_ABILITY = ABILITY_CRYPT_STORM;
constexpr int32_t CRYP_RAVEN_WINDOW_MS = 16000;
constexpr int32_t CRYP_START_STAMINA = 50 << 16;

// A saved game's copy of the crypt manager.
struct CrypSavedState
{
    Building* cryps[10] = {};
    int32_t firstGiven[10] = {};
    uint32_t deathStamp[10] = {};
    Unit* units[10][CRYP_SUMMON_KINDS] = {};
    int32_t kept[10][CRYP_SUMMON_KINDS] = {};
    int32_t requested[CRYP_SUMMON_KINDS] = {};
    struct Raven
    {
        Unit* unit;
        int32_t count;
        uint32_t lastGrowth;
    };
    struct Storm
    {
        Unit* unit;
        uint32_t strikes[CRYP_STORM_SLOTS];
    };
    std::vector<Raven> ravens;
    std::vector<Storm> storms;
    std::vector<Unit*> stormCandidates;
    uint32_t stepTime = 0;
    uint32_t strikeCount = 0;
};

class CrypManager
{
public:
    // --- Life cycle -----------------------------------------------------------------
    // Back to no crypts, no summoned units, kept stamina 50.0, empty raven
    // and storm lists (construction and level end).
    static void Reset();
    // Per-turn step: fallen crypts take their summoned units along, ravens
    // grow, storm units strike.
    static void Update(uint32_t gameTime);
    static uint32_t GetStepTime();

    // --- Crypts and summons -------------------------------------------------------------
    // A crypt registers as it is made (null clears the player's crypt); its
    // first ever crypt gives the player 1 Yin point. 0 for another kind.
    static int32_t SetCryp(int32_t player, Building* cryp);
    static Building* GetCryp(int32_t player);
    // The summon of the kind (0..2) for the player (command 27, the computer
    // players): nothing without a crypt, with a live unit of the kind or
    // when the price cannot be paid. The unit starts with its kept stamina.
    static void Summon(int32_t player, int32_t kind);
    // The local player's click: sends command 27 and marks the kind requested.
    static void RequestSummon(int32_t kind);
    static int32_t IsRequested(int32_t kind);
    static int32_t CanAfford(int32_t player, int32_t kind);
    static int32_t HasLiveUnit(int32_t player, int32_t kind);
    static Unit* GetLiveUnit(int32_t player, int32_t kind);
    static int32_t CountLiveUnits(int32_t player);
    static uint32_t GetOccupiedSummonSlots(int32_t player) { return static_cast<uint32_t>(CountLiveUnits(player)); }
    // The kept stamina of a summon kind (16.16).
    static int32_t GetKeptStamina(int32_t player, int32_t kind);
    static uint32_t GetDeathStamp(int32_t player);
    // The buttons' fill: the live unit's stamina share, else the kept share.
    static float GetProgress(int32_t player, int32_t kind);
    // What a unit kind is worth in summon stamina to a computer player.
    static float GetStaminaWorth(int32_t unitKind);
    // A summoned unit (kinds 31..33) of the player died: the crypt keeps its
    // stamina (0 when its crypt is gone) and its slot is free.
    static void OnCrypUnitDied(int32_t player, int32_t kind);

    // --- Ravens -----------------------------------------------------------------------------
    // A raven unit (kind 34) was initialised (count 0, growth from now) or
    // leaves the game.
    static void AddRavenUnit(Unit* unit);
    static void RemoveRavenUnit(Unit* unit);
    // The unit's raven count, 0 when it has no entry.
    static int32_t FindTrackedValue(const GameObject* object);
    // Sets the raven count of the unit's entry (a saved game's value); a unit
    // without an entry gets one.
    static void TrackValue(const GameObject* object, int32_t value);
    // Spends n ravens; from a full set the growth timer starts again.
    static void SpendRavens(Unit* unit, int32_t n);
    // Shows or hides raven `index` on the unit's model.
    static void ShowRaven(Unit* unit, int32_t index, int32_t show);
    static uint32_t GetRavenCount();

    // --- Storm units --------------------------------------------------------------------------
    // A storm unit (kinds 114, 115) was initialised (every strike time now)
    // or leaves (the weather then begins to clear).
    static void AddStormUnit(Unit* unit);
    static void RemoveStormUnit(Unit* unit);
    static uint32_t GetStormCount();
    // The strike time of slot i of the unit's entry; 0 without an entry.
    static uint32_t GetStrikeTime(const Unit* unit, int32_t slot);
    // Lightning strikes made since the level started.
    static uint32_t GetStrikeCount();

    // --- Saved games ---------------------------------------------------------------
    static void CaptureSavedState(CrypSavedState& out);
    static void RestoreSavedState(const CrypSavedState& in);
};
