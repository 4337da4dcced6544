// Crypts and their summoned units.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>
#include <string>

class Building;
class GameObject;
class Unit;

class CrypManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // The player's occupied summon slots (of three).
    static uint32_t GetOccupiedSummonSlots(int32_t player);
    // The value the crypt keeps for a tracked object (a raven's count), 0
    // when it tracks none; TrackValue records one (0 forgets it).
    static int32_t FindTrackedValue(const GameObject* object);
    static void TrackValue(const GameObject* object, int32_t value);
    // A summoned unit (kinds 31..33) of the player died: the crypt keeps its
    // stamina and its slot is free.
    static void OnCrypUnitDied(int32_t player, int32_t kind);
    // A raven (kind 34) or a storm unit (kinds 114 and 115) was initialised
    // and joins its list.
    static void AddRavenUnit(Unit* unit);
    static void AddStormUnit(Unit* unit);
    // A raven (kind 34) or a storm unit (kind 114) leaves its list.
    static void RemoveRavenUnit(Unit* unit);
    static void RemoveStormUnit(Unit* unit);
    // Stand-in: the death notices received since the last call, one line
    // each (tests).
    static std::string TakeNotices();
    // The player's crypt (null: none); the crypt registers as it is made.
    static void SetCryp(int32_t player, Building* cryp);
    static Building* GetCryp(int32_t player);
    // A player's command: summon the crypt unit of a kind (0..2).
    static void Summon(int32_t player, int32_t kind);
    // Back to no summoned units (level end).
    static void Reset();
};
