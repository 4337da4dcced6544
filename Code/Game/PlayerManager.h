// The player manager: owns the ten player records of a game, knows the local
// player, answers who is allied with, an enemy of or shares vision with whom,
// keeps the end-of-game score table, creates the players when a level starts
// (from the level's player table, or from the game set-up in skirmish and
// network games), spreads team members over the start positions, runs the
// players' per-turn step and removes a defeated player from the game.
//
// Player 9 is the neutral player: it always exists in a game, is nobody's
// enemy and never computer-controlled. A request for an unused slot answers
// with no record, 0 or false.
#pragma once

#include <cstdint>

#include "Game/Player.h"

// The score table's 39 counters per player.
enum PlayerScore : uint32_t {
    SCORE_UNITS_KILLED = 0,
    SCORE_UNITS_LOST = 1,
    SCORE_BUILDINGS_DESTROYED = 2,
    SCORE_BUILDINGS_LOST = 3,
    SCORE_POINTS_EARNED = 4,
    SCORE_RICE_COLLECTED = 5,
    SCORE_WATER_COLLECTED = 6,
    SCORE_RESEARCH_DONE = 7,
    SCORE_UNITS_TRAINED = 8,
    SCORE_PEASANTS_PRODUCED = 9,
    SCORE_BUILDINGS_BUILT = 10,
    SCORE_HORSES_CAPTURED = 11,
    SCORE_HEROES_KILLED = 12,
    SCORE_HEROES_STARTED = 13,  // 13..17, one per hero slot 0..4
    SCORE_RICE_WATERED = 18,
    SCORE_UNITS_LOST_TO = 19,      // 19 + killer
    SCORE_BUILDINGS_LOST_TO = 29,  // 29 + destroyer
    SCORE_COUNTERS = 39,
};

constexpr uint32_t PLAYER_MANAGER_VERSION = 102;
constexpr uint32_t PLAYER_HERO_SCORE_SLOTS = 5;

class PlayerManager
{
public:
    // The ten records, the score table and the active list from the level's
    // player table and start positions (Game/PlayerWorld.h) and the game
    // set-up; the level's player table is freed. Draws gInitRand for the
    // start order. (The team starts: GameFlow/TeamStarts.h.)
    static void CreatePlayers();
    // Every record, the score table and the active list go.
    static void DestroyPlayers();
    static int32_t IsCreated() { return s_Created; }

    static void InitPlayer(int32_t index, const Z_String& name, int32_t clan);
    // Null for an index out of range or a slot nobody plays. Asked millions
    // of times a game: defined here.
    static Player* GetPlayer(int32_t n)
    {
        if (s_Players == nullptr || n < 0 || n >= PLAYER_COUNT || s_Players[n].m_Index == -1)
            return nullptr;
        return &s_Players[n];
    }
    static int32_t IsPlayerInGame(int32_t n);
    static void SetPlayerInGame(int32_t n, int32_t inGame);
    static int32_t IsComputerPlayer(int32_t n);
    static void SetLocalPlayer(int32_t n) { s_LocalPlayer = n; }
    static int32_t GetLocalPlayer() { return s_LocalPlayer; }
    static void SetBuildChecks(int32_t on) { s_BuildChecks = on; }
    // Buildings cost their rice and water (the cost switch).
    static int32_t GetBuildChecks() { return s_BuildChecks; }
    static bool CanBuildKind(int32_t player, int32_t kind);
    static float GetSlotFactor(int32_t n);

    static bool AreAllies(int32_t a, int32_t b);
    static bool AreEnemies(int32_t a, int32_t b);
    // Bit b, for b from 0 to last (below 32), set where AreEnemies(a, b) in
    // *enemies and where not AreAllies(a, b) in *unallied.
    static void RelationMasks(int32_t a, int32_t last, uint32_t* enemies, uint32_t* unallied);
    static bool SharesVision(int32_t a, int32_t b);

    static int32_t HadBuilding(int32_t n);
    static int32_t HasBuilding(int32_t n);
    static void MarkHadBuilding(int32_t n);
    static void MarkHasBuilding(int32_t n);
    static void ClearHasBuilding();
    static int32_t HasUnit(int32_t n);
    static void MarkHasUnit(int32_t n);
    static void ClearHasUnit();
    static void DisableReveal();

    // The per-turn step: every active player's reveal state, in list order.
    static void Update(uint32_t now);
    // Game time of the last per-turn step.
    static uint32_t GetLastUpdateTime() { return s_LastUpdateTime; }

    // A defeated or departed player: its units, buildings and magic objects
    // go, it becomes an observer, afterForcesGone runs (the turn loop's
    // victory check), and every other player of 0-8 becomes its ally in truce
    // both ways.
    static void RemovePlayer(int32_t n, void (*afterForcesGone)() = nullptr);

    // The active players in order of initialisation (cursor: 0 first).
    static Player* FirstActive(uint32_t* cursor);
    static Player* NextActive(uint32_t* cursor);
    static uint32_t GetActiveCount() { return s_ActiveCount; }

    // --- Score table ---
    static void ResetScores();
    static int32_t GetScore(int32_t player, uint32_t counter);
    static void CountUnitKilled(int32_t killer, int32_t victim);
    static void CountUnitLost(int32_t player) { Add(player, SCORE_UNITS_LOST, 1); }
    static void CountBuildingDestroyed(int32_t destroyer, int32_t victim);
    static void CountBuildingLost(int32_t player) { Add(player, SCORE_BUILDINGS_LOST, 1); }
    static void AddPointsEarned(int32_t player) { Add(player, SCORE_POINTS_EARNED, 1); }
    static void AddRiceCollected(int32_t player, uint32_t amount) { Add(player, SCORE_RICE_COLLECTED, amount); }
    static void AddWaterCollected(int32_t player, uint32_t amount) { Add(player, SCORE_WATER_COLLECTED, amount); }
    static void CountResearchDone(int32_t player) { Add(player, SCORE_RESEARCH_DONE, 1); }
    static void CountUnitTrained(int32_t player) { Add(player, SCORE_UNITS_TRAINED, 1); }
    static void CountPeasantProduced(int32_t player) { Add(player, SCORE_PEASANTS_PRODUCED, 1); }
    static void CountBuildingBuilt(int32_t player) { Add(player, SCORE_BUILDINGS_BUILT, 1); }
    static void CountHorseCaptured(int32_t player) { Add(player, SCORE_HORSES_CAPTURED, 1); }
    // A unit of the player came out of a building with its battle gear (the
    // player record's statistics).
    static void CountGearFitted(int32_t player);
    // A hero (kinds 85..115) of another player killed by the player.
    static void CountHeroKill(int32_t killer) { Add(killer, SCORE_HEROES_KILLED, 1); }
    // Hero slots 0-4 have a counter each; slot 5 and "no slot" count nothing.
    static void CountHeroStarted(int32_t player, int32_t heroSlot);
    static void AddRiceWatered(int32_t player, uint32_t amount) { Add(player, SCORE_RICE_WATERED, amount); }
    static int32_t GetHeroesStarted(int32_t player);
    static int32_t GetUnitsLostTo(int32_t player, int32_t killer);
    static int32_t GetBuildingsLostTo(int32_t player, int32_t destroyer);

    // The yin-yang scoring switch (on at every level start; scripts may
    // switch it).
    static void SetYinYangEnabled(int32_t on) { s_YinYang = on; }
    static int32_t IsYinYangEnabled() { return s_YinYang; }

    // --- Saved games -----------------------------------------------------------------
    // The record of slot n whether the slot is used or not (index -1); null
    // before the players exist or for another n.
    static Player* GetPlayerRecord(int32_t n);
    // The player's SCORE_COUNTERS score words, out and in.
    static void GetScoreRow(int32_t player, int32_t* out);
    static void SetScoreRow(int32_t player, const int32_t* in);

private:
    static void Add(int32_t player, uint32_t counter, uint32_t amount);

    static Player* s_Players;
    static int32_t* s_Scores;
    static int32_t s_Active[PLAYER_COUNT];
    static uint32_t s_ActiveCount;
    static int32_t s_LocalPlayer;
    static int32_t s_BuildChecks;
    static int32_t s_Created;
    static int32_t s_YinYang;
    static uint32_t s_LastUpdateTime;
};
