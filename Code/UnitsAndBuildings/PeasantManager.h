// The peasant manager: every player's peasant huts produce new peasants
// over time (faster while the population is small, slower near the player's
// peasant cap, and faster with more huts), and the nearest-object searches
// that the peasant orders, the computer players, the mission scripts and the
// interface ask (huts, wells, stables, construction sites, burning
// buildings, water, rice paddies, dropped rice and water, free horses).
//
// Times are game milliseconds. Every search returns null when nothing
// qualifies; "reachable" means the path generator of the pathing category
// answers that the candidate can be reached from the query point (a
// category without a generator reaches everything). The searches share one
// query record and must not be nested.
#pragma once

#include <cstdint>

class Building;
class GameObject;
struct DatUnitsRow;
class StaticObject;
class Unit;
class WorldObject;
struct DatClansRow;

constexpr uint32_t PEASANT_MANAGER_VERSION = 100;
constexpr uint32_t PEASANT_MANAGER_PLAYERS = 10;
constexpr uint32_t PEASANT_SYNC_RECORD_SIZE = 200;

// The building and unit kinds of a clan's economy.
struct PeasantClanKinds
{
    int32_t clan;
    int32_t hut;
    int32_t peasant;
    int32_t extraHousing;
    int32_t well;
};
// The kinds of clan 0, 2, 3 or 5; null for any other clan.
const PeasantClanKinds* GetPeasantClanKinds(int32_t clan);

// The Clans row values of the spawn schedule.
struct PeasantSpawnValues
{
    uint32_t minimumMs = 0;  // minimum interval
    uint32_t maximumMs = 0;  // maximum interval
    float fraction = 0.0f;   // population fraction below which the minimum holds
};

// A saved game's copy of the spawn schedules.
struct PeasantSavedState
{
    uint32_t due[PEASANT_MANAGER_PLAYERS] = {};  // 0: nothing pending
    int32_t enabled[PEASANT_MANAGER_PLAYERS] = {};
    uint32_t cap[PEASANT_MANAGER_PLAYERS] = {};
    uint32_t lastPopulation[PEASANT_MANAGER_PLAYERS] = {};
    uint32_t lastSpawn[PEASANT_MANAGER_PLAYERS] = {};
    uint32_t stepTime = 0;
    uint32_t localInterval = 0;
};

class PeasantManager
{
public:
    // --- Life cycle ---------------------------------------------------------------
    // Level start (after the players exist): every schedule empty, creation
    // enabled for every player, each present player's cap from its clan's
    // row and the game's peasant-cap setting.
    static void Init();
    // Level end: the schedules and the clan rows go.
    static void Shutdown();
    // A restored game, before its saved sections: the clan rows are fetched
    // again from the game data and a present player without a cap takes its
    // clan's; the schedules are left to the saved section.
    static void RestoreLinks();
    // Per-turn step: every player in the game whose creation is enabled.
    static void Update(uint32_t gameTime);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
    // The player's peasant schedule at the time: a new peasant when one is
    // due, else a new due time when the population changed (a unit of the
    // player died).
    static void UpdatePlayer(int32_t player, uint32_t time);
    // The next due time: the last spawn time plus the interval of the
    // player's population, huts and clan (local: the interface is told).
    static void ScheduleNextPeasant(int32_t player, uint32_t time, int32_t local);
    // The interval in ms for a population, cap, hut count and the clan's
    // values (the schedule's formula without the player behind it).
    static uint32_t ComputeInterval(const PeasantSpawnValues& values, int32_t population, int32_t cap, uint32_t huts);
    // The player's first complete standing hut makes a peasant at its exit
    // and goes to the end of the hut list; 1 when a peasant came.
    static int32_t SpawnPeasant(int32_t player);

    // The water point of a water body nearest to a building for a clicked
    // point, and nearest to a peasant of the kind; null when there is none.
    static GameObject* FindWaterPointNearBuilding(float bx, float by, float x, float y, int32_t waterBody,
                                                  int32_t category);
    static GameObject* FindWaterPointForUnit(float x, float y, int32_t waterBody, const DatUnitsRow* kind);

    // --- Switches and schedule ----------------------------------------------------
    // A negative player means all ten.
    static void EnablePeasantCreation(int32_t player);
    static void DisablePeasantCreation(int32_t player);
    // For a negative player: any player's creation is enabled.
    static int32_t IsPeasantCreationEnabled(int32_t player);
    static uint32_t GetNextPeasantTime(int32_t player);
    static int32_t IsPeasantDue(int32_t player, uint32_t time);
    static uint32_t GetPeasantCap(int32_t player);
    static void SetPeasantCap(int32_t player, uint32_t cap);
    static uint32_t GetLastSpawnTime(int32_t player);
    // The interval last published for the local player (the interface's
    // progress bar).
    static uint32_t GetLocalInterval();

    // --- Huts -------------------------------------------------------------------
    // The player's buildings of its clan's hut (extra-housing) kind, in any
    // state.
    static uint32_t GetHutCount(int32_t player);
    static uint32_t GetExtraHousingCount(int32_t player);
    static uint32_t CountCompleteHuts(int32_t player);
    static Building* GetFirstHut(int32_t player);
    // The limit covers the base plus what every hut but one and every extra
    // housing add.
    static int32_t IsRiceLimitRaised(int32_t player);
    static int32_t IsWaterLimitRaised(int32_t player);

    // --- Sync -------------------------------------------------------------------
    // flag 1 writes the 200-byte record to the game log (type 8) and returns
    // 0; flag 0 returns its checksum.
    static uint32_t LogSyncData(int32_t flag);
    static uint32_t GetSyncChecksum(int32_t writeLog) { return LogSyncData(writeLog); }
    static void GetSyncRecord(uint8_t out[PEASANT_SYNC_RECORD_SIZE]);

    // --- Saved games ---------------------------------------------------------------
    static void CaptureSavedState(PeasantSavedState& out);
    static void RestoreSavedState(const PeasantSavedState& in);

    // --- Searches over buildings -----------------------------------------------------
    static Building* FindNearestHut(int32_t player, float x, float y, int32_t category);
    static Building* FindNearestWell(int32_t player, float x, float y, int32_t category);
    static Building* FindNearestStable(int32_t player, float x, float y, int32_t category);
    static Building* FindNearestConstructionSite(int32_t player, float x, float y, float radius, int32_t category);
    static Building* FindNearestBurningBuilding(int32_t player, float x, float y, int32_t category);

    // --- Searches over water sources (static objects) -----------------------------------
    static StaticObject* FindNearestWaterSource(float x, float y, int32_t category);
    static StaticObject* FindNearestWaterSourceOfBody(float x, float y, int32_t body, int32_t category);
    static int32_t HasWaterSourceOfBody(float x, float y, int32_t body);
    static StaticObject* FindWaterSourceBetween(float x, float y, float x2, float y2, int32_t body, int32_t category);
    // The nearer of the nearest well and the nearest source; the well on a
    // tie.
    static GameObject* FindNearestWellOrSource(int32_t player, float x, float y, int32_t category);
    // The nearest water bucket, well (when the player owns one of its clan's
    // kind) or source; ties prefer the bucket, then the well.
    static GameObject* FindNearestWater(int32_t player, float x, float y, int32_t category);

    // --- Searches over world objects ------------------------------------------------------
    static WorldObject* FindNearestRipePaddy(int32_t player, float x, float y, int32_t category);
    static WorldObject* FindNearestRipePaddyWithin(int32_t player, float x, float y, float radius, int32_t category);
    static WorldObject* FindNearestFullPaddy(int32_t player, float x, float y, float radius, int32_t category);
    static WorldObject* FindNearestRiceBundle(int32_t player, float x, float y, float radius, int32_t category);
    // The full paddy when it is strictly nearer than the bundle, else the
    // bundle (null when it lies beyond the radius).
    static WorldObject* FindNearestRice(int32_t player, float x, float y, float radius, int32_t category);
    // The unclaimed paddy with the least rice in the square (the nearer on
    // an equal amount, the first found on a full tie).
    static WorldObject* FindLeastRicePaddy(int32_t player, float x, float y, float halfSize, int32_t category);
    static WorldObject* FindNearestWaterBucket(int32_t player, float x, float y, float radius, int32_t category);
    // In the rectangle centred on (x, y): the first candidate is taken
    // without the reachability test, a later one only when nearer and
    // reachable.
    static WorldObject* FindWaterBucketInRect(int32_t player, float x, float y, float width, float height,
                                              int32_t category);
    static WorldObject* FindRiceBundleInRect(int32_t player, float x, float y, float width, float height,
                                             int32_t category);

    // --- Searches over units ------------------------------------------------------------
    // Living wild horses (81) / horses of kind 79 in the square (clamped to
    // the map) that no rider claims, that are not resting after a dismount
    // and not paired; the nearest in x and y, the first found on a tie.
    static Unit* FindNearestUnit(float x, float y, float halfSize);
    static Unit* FindNearestFreeHorse(float x, float y, float halfSize);
};
