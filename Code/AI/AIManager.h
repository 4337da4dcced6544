// The computer players.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class AI;
class Unit;

class AIManager
{
public:
    // Steps every computer player in turn.
    static void Update(uint32_t gameTime);
    // Writes the computer players' state block to the game log.
    static void LogSyncData();
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // Starts the computer players (level start): none yet.
    static void Start();
    // The computer player of the slot plays with the AI profile.
    static void SetPlayerProfile(int32_t player, uint32_t profileIndex);
    // The Intelligence trait of the player's AI profile (0 for none).
    static float GetIntelligence(int32_t player);
    // Every computer player goes (level end).
    static void DestroyAIs();
    static uint32_t GetAICount();
    // The unit manager's tick for the computer players (every two seconds of
    // game time): BeginTick, then ObserveUnit for every living unit.
    static void BeginTick();
    static void ObserveUnit(Unit* unit);
    // The computer player of the slot (0..8), or null for a slot that is no
    // computer player in the game.
    static AI* GetAI(int32_t slot);
};
