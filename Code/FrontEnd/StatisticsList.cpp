/*
 * Keeps one shared end-of-game table: a row for each human or computer slot, the leading row for
 * each statistic, and the winner. Build takes the rows from the game set-up, and Compute later
 * fills their values from the player scores and picks the leaders, so Build has to run first. The
 * winner is stored separately, and neither step touches it. The free functions at the end pass the
 * game shell's calls on to this table.
 */
#include "FrontEnd/StatisticsList.h"

#include "FrontEnd/GameResult.h"
#include "Models/TeamColors.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"

namespace {

struct StatisticsState
{
    uint32_t playerCount = 0;
    std::vector<StatisticsRow> rows;
    // Row indices, with -1 for no leader. The -1s are written out because entries left off the
    // list would start as 0, which means row 0 leads.
    int32_t leaders[STATISTICS_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t winnerTeam = -1;
    int32_t winnerPlayer = -1;
};

StatisticsState& Stats()
{
    static StatisticsState s;
    return s;
}

// Score entries 0..11 are shown as they stand, in table order.
constexpr uint32_t kLeadingScores = 12;

}  // namespace

void StatisticsList::Build()
{
    StatisticsState& s = Stats();
    s.playerCount = gGameSetup.m_PlayerCount;
    // With no players only the count changes; the rows and leaders of the last build stay.
    if (s.playerCount == 0)
        return;
    s.rows.clear();
    for (uint32_t i = 0; i < STATISTICS_COUNT; ++i)
        s.leaders[i] = -1;
    for (uint32_t slot = 0; slot < STATISTICS_PLAYER_SLOTS; ++slot) {
        const GameSetupSlot& g = gGameSetup.m_Slots[slot];
        // Skipped slots leave no gap, so a row's index can differ from its slot: with slots 0 and
        // 3 in use, slot 3 is row 1. playerIndex keeps the slot for score lookups.
        if (g.m_SlotState != SLOT_STATE_HUMAN && g.m_SlotState != SLOT_STATE_COMPUTER)
            continue;
        StatisticsRow row;
        row.name = g.m_Name;
        // The slot's team colour; white while the colours are not loaded.
        row.colour = gTeamColors.HasColors() ? gTeamColors.GetColor(g.m_Colour) : Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
        row.playerIndex = static_cast<int32_t>(slot);
        row.team = g.m_Team;
        s.rows.push_back(row);
    }
}

void StatisticsList::ReadCounters(int32_t player, uint32_t out[STATISTICS_COUNT])
{
    // Relies on the twelve score ids following SCORE_UNITS_KILLED without a gap, in the order of
    // the statistics.
    for (uint32_t i = 0; i < kLeadingScores; ++i)
        out[i] = static_cast<uint32_t>(PlayerManager::GetScore(player, SCORE_UNITS_KILLED + i));
    uint32_t heroes = 0;
    for (uint32_t i = 0; i < PLAYER_HERO_SCORE_SLOTS; ++i)
        heroes += static_cast<uint32_t>(PlayerManager::GetScore(player, SCORE_HEROES_STARTED + i));
    out[12] = heroes;
    out[13] = static_cast<uint32_t>(PlayerManager::GetScore(player, SCORE_HEROES_KILLED));
}

void StatisticsList::Compute()
{
    for (StatisticsRow& row : Stats().rows) {
        if (row.playerIndex < 0 || row.playerIndex >= static_cast<int32_t>(STATISTICS_PLAYER_SLOTS))
            continue;
        ReadCounters(row.playerIndex, row.values);
    }
    ComputeLeaders();
}

void StatisticsList::ComputeLeaders()
{
    StatisticsState& s = Stats();
    for (uint32_t st = 0; st < STATISTICS_COUNT; ++st) {
        uint32_t best = 0;
        int32_t leader = -1;
        for (uint32_t r = 0; r < s.rows.size(); ++r) {
            const uint32_t v = s.rows[r].values[st];
            if (v > best) {
                best = v;
                leader = static_cast<int32_t>(r);
            } else if (v == best) {
                // A tie for the best leaves no leader until a later row beats it: 5, 9, 9 gives
                // -1, but a following 12 makes row 3 the leader. As best starts at 0, a statistic
                // where all have 0 has no leader.
                leader = -1;
            }
        }
        s.leaders[st] = leader;
    }
}

uint32_t StatisticsList::GetPlayerCount()
{
    return Stats().playerCount;
}

// The caller gets the live rows, not a copy; a later Build can invalidate references to single
// rows.
std::vector<StatisticsRow>& StatisticsList::GetRows()
{
    return Stats().rows;
}

int32_t StatisticsList::GetLeader(uint32_t statistic)
{
    return statistic < STATISTICS_COUNT ? Stats().leaders[statistic] : -1;
}

void StatisticsList::SetWinner(int32_t team, int32_t playerIndex)
{
    Stats().winnerTeam = team;
    Stats().winnerPlayer = playerIndex;
}

int32_t StatisticsList::GetWinnerTeam()
{
    return Stats().winnerTeam;
}

int32_t StatisticsList::GetWinnerPlayer()
{
    return Stats().winnerPlayer;
}

void StatisticsList::ClearWinner()
{
    SetWinner(-1, -1);
}

// --- The game result as the game shell reports it ---------------------------------------

void RecordGameResult()
{
    StatisticsList::Compute();
}

void SetGameWinners(int32_t team, int32_t winner)
{
    StatisticsList::SetWinner(team, winner);
}

int32_t GetWinningTeam()
{
    return StatisticsList::GetWinnerTeam();
}

int32_t GetWinningSlot()
{
    return StatisticsList::GetWinnerPlayer();
}

void ResetScoreRecords()
{
    StatisticsList::ClearWinner();
    StatisticsList::Build();
}
