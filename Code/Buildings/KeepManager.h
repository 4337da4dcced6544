// The keeps and their heroes.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>
#include <string>

class Building;

class KeepManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // The player's own count and its occupied hero slots (of six).
    static uint32_t GetPlayerCount(int32_t player);
    static uint32_t GetOccupiedHeroSlots(int32_t player);
    // Whether the player uses the clan group (set at level start).
    static void SetClanGroup(int32_t player, int32_t on);
    // Sets up every player's keep (outside campaign and tutorial).
    static void SetUpKeeps();
    // A keep unit (kinds 66, 68) of the player died: its keep-unit count
    // falls by one, not below 0.
    static void OnKeepUnitDied(int32_t player);
    // A hero (kinds 85..115) of the player died: its slot is free to be
    // called again once it has recharged.
    static void OnHeroDied(int32_t player, int32_t kind);
    // Stand-in: the death notices received since the last call, one line
    // each (tests).
    static std::string TakeNotices();
    // The player's keep (null: it has none); a keep registers as it is made
    // and unregisters when it falls.
    static void SetKeep(int32_t player, Building* keep);
    static Building* GetKeep(int32_t player);
    // A player's commands: call the hero of a slot (0..5) at the keep, buy
    // the keep's extra unit.
    static void StartHero(int32_t player, int32_t slot, Building* keep);
    static void BuyKeepUnit(int32_t player);
    // Back to no keeps and no heroes (level end).
    static void Reset();
};
