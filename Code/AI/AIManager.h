// The computer players: one AI per computer-controlled player slot, stepped
// one slot every 250 ms of game time in a fixed rotation inside the game
// turn, fed the notices of units and buildings and the region tallies, and
// written to the game log as a snapshot for desynchronisation analysis.
#pragma once

#include <cstdint>

class AI;
class Building;
class GameObject;
class Unit;

// Bytes of the AI snapshot (game-log record type 9).
constexpr uint32_t AI_SNAPSHOT_BYTES = 16536;
constexpr uint32_t AI_SNAPSHOT_RECORD_TYPE = 9;
// Player slots that may hold a computer player.
constexpr int32_t AI_SLOT_COUNT = 9;

// The values of one unit that every computer player's tally reads.
struct AIUnitValues
{
    float strength = 0;
    float healthShare = 0;
    float armour[6] = {};  // A1..A6
    float attack[6] = {};  // by damage type, in the order 0, 1, 4, 2, 5, 3
    float spare[6] = {};
};

class AIManager
{
public:
    // Creates an AI for every slot 0..8 whose player exists, is in the game
    // and is computer-controlled (level start).
    static void Init();
    // Destroys every AI (level end).
    static void Shutdown();
    // The rotation step (once per game turn).
    static void Update(uint32_t gameTime);
    // The game time of the last Update.
    static uint32_t GetStepTime();
    // Writes the AI snapshot to the game log.
    static void LogSyncData();
    // Fills the snapshot (AI_SNAPSHOT_BYTES) and answers its checksum.
    static uint32_t FillSnapshot(uint8_t* bytes);
    static uint32_t ComputeSnapshotChecksum();

    static uint32_t GetAICount();
    static uint32_t GetRotationIndex();
    static uint32_t GetLastStepTime();
    static uint32_t GetStartTime();
    // The computer player of the slot (0..8), or null for a slot without one.
    static AI* GetAI(int32_t slot);

    // Level start: the computer player of the slot plays with the profile.
    static void SetPlayerProfile(int32_t player, uint32_t profileIndex);
    // The Intelligence trait of the player's profile (0 for a slot without a
    // computer player).
    static float GetIntelligence(int32_t player);

    // The unit manager's tick (more than 2,000 ms of game time since the
    // last): BeginTick clears every AI's region tallies, then ObserveUnit
    // tallies every living unit in list order.
    static void BeginTick();
    static void ObserveUnit(Unit* unit);
    // Every living building, every game turn.
    static void TallyBuilding(Building* building);
    // The values that TallyUnit reads (zero for a dead unit or a horse).
    static void ComputeUnitValues(Unit* unit);
    static const AIUnitValues& GetUnitValues();

    // Units entering a building leave the owner's idle list; units produced
    // by a building join it.
    static void OnUnitEnteringBuilding(Unit* unit);
    static void OnUnitProduced(Building* building, Unit* unit);
    // A unit of a computer player begins or ends an engagement; a unit
    // answered the call for help of a computer player's unit.
    static void OnUnitEngaged(Unit* unit, GameObject* target);
    static void OnUnitDisengaged(Unit* unit);
    static void OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker);
    // A building finished fitting battle gear to the unit: its computer
    // player's gear rule for fitted units.
    static void OnGearFitted(Unit* unit);

    // Whether the peasant stamina refill and the unit conjuring may run.
    static uint32_t ExtrasGate();

    // The mission scripts' switches over a computer player; each does
    // nothing (or answers 0) for a slot without one.
    static void DisableAIBuilding(int32_t slot);
    static void EnableAIBuilding(int32_t slot);
    static void DisableAITraining(int32_t slot);
    static void EnableAITraining(int32_t slot);
    static void DisableAIHarvesting(int32_t slot);
    static void EnableAIHarvesting(int32_t slot);
    static void DisableAIFighting(int32_t slot);
    static void EnableAIFighting(int32_t slot);
    static void SetAIPeasantFighting(int32_t slot, int32_t value);
    static int32_t IsAIBuildingEnabled(int32_t slot);
    static int32_t IsAITrainingEnabled(int32_t slot);
    static int32_t IsAIHarvestingEnabled(int32_t slot);
    static int32_t IsAIFightingEnabled(int32_t slot);
    static int32_t IsAIPeasantFightingEnabled(int32_t slot);

    // --- Saved games ---------------------------------------------------------------
    static void RestoreCounters(uint32_t rotation, uint32_t lastStepTime, uint32_t startTime);
};
