// The peasants' shared work (rice, water, building).
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>
#include <string>

class Building;
class GameObject;
class Unit;

class PeasantManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // flag 1 writes the sync record to the game log; flag 0 returns its checksum.
    static uint32_t LogSyncData(int32_t flag);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    static void Init();
    static void Shutdown();
    // After a saved game's sections: links the peasants to their huts again.
    static void RestoreLinks();
    // The player's peasant schedule at the time: a new peasant when one is
    // due, else a new due time when the population changed (a unit of the
    // player died).
    static void UpdatePlayer(int32_t player, uint32_t time);
    // Stand-in: the per-player updates asked for since the last call, one
    // line each (tests).
    static std::string TakeNotices();

    // Searches from (x, y) for the pathing category: the player's nearest
    // complete standing well, or natural water source (a static object),
    // the nearer of the two and the well on a tie; null when neither exists.
    static GameObject* FindNearestWellOrSource(int32_t player, float x, float y, int32_t category);
    // The player's nearest building whose fire is above 0; null when none.
    static Building* FindNearestBurningBuilding(int32_t player, float x, float y, int32_t category);
    // The player's nearest complete, standing stable that is not full and
    // can be reached from (x, y) in the category; null when none.
    static Building* FindNearestStable(int32_t player, float x, float y, int32_t category);
    // The nearest (in x and y; the first found on a tie) living wild horse
    // (kind 81) in the square of the half size around (x, y) that no unit
    // has claimed, that is not resting after a dismount and not paired;
    // FindNearestFreeHorse the same for warhorses (kind 79). Null when none.
    static Unit* FindNearestUnit(float x, float y, float halfSize);
    static Unit* FindNearestFreeHorse(float x, float y, float halfSize);
};
