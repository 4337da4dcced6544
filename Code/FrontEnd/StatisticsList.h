// The players' statistics shown after a skirmish or a network game: one row
// per player taking part (in slot order) with fourteen counters read from the
// player manager's score table at the end of the game, the leader of each
// counter, and the winner the game-end code names.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

constexpr uint32_t STATISTICS_COUNT = 14;
constexpr uint32_t STATISTICS_PLAYER_SLOTS = 8;

struct StatisticsRow
{
    Z_String name;
    Z_Color colour;
    int32_t playerIndex = -1;  // set-up slot 0..7
    int32_t team = 0;
    uint32_t values[STATISTICS_COUNT] = {};
};

class StatisticsList
{
public:
    // Game start: records the set-up's player count; when it is not 0 the
    // rows are made again from the set-up's human and computer slots 0..7.
    static void Build();
    // Game end: every row's counters from the score table, then the
    // leaders.
    static void Compute();
    // The leader of each counter: the one row with the strictly greatest,
    // non-zero value (-1 on a tie or when all are 0).
    static void ComputeLeaders();
    // The fourteen counters of a player from the score table: units killed,
    // units lost, buildings destroyed, buildings lost, points, rice, water,
    // research, units trained, peasants, buildings built and horses captured
    // (its first twelve entries in order), the heroes started (the sum of its
    // five hero entries) and the heroes killed.
    static void ReadCounters(int32_t player, uint32_t out[STATISTICS_COUNT]);

    static uint32_t GetPlayerCount();
    static std::vector<StatisticsRow>& GetRows();
    static int32_t GetLeader(uint32_t statistic);

    // The winner: a team (0: the player alone, -1: none) and a player index.
    static void SetWinner(int32_t team, int32_t playerIndex);
    static int32_t GetWinnerTeam();
    static int32_t GetWinnerPlayer();
    static void ClearWinner();
};
