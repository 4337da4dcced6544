#include "GameFlow/TeamStarts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "support/PlayerTestData.h"
#include "z_standard/Z_Random.h"

namespace {

class TeamStartsTest : public PlayerSkirmishTest
{};

TEST_F(TeamStartsTest, TeamStartsPlaceTheTwoMemberTeamFirstAndTogether)
{
    // Two pairs of neighbouring starts far apart, and a fifth alone.
    SetPlayerStarts({{10, 10}, {14, 10}, {100, 100}, {104, 100}, {200, 10}});
    gGameSetup.m_TeamStarts = 1;
    for (int32_t s = 0; s < 3; ++s) {
        gGameSetup.m_Slots[s].m_bUsed = 1;
        gGameSetup.m_Slots[s].m_SlotState = SLOT_STATE_HUMAN;
    }
    gGameSetup.m_Slots[0].m_Team = 1;
    gGameSetup.m_Slots[1].m_Team = 1;
    gGameSetup.m_Slots[2].m_Team = 2;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Z_SeedRandomStreams(seed);
        PlayerManager::CreatePlayers();
        const uint32_t before = static_cast<uint32_t>(gInitRand.m_Count);
        AssignTeamStarts();
        EXPECT_GE(static_cast<uint32_t>(gInitRand.m_Count), before + 1) << seed;
        const Z_Vector a = PlayerManager::GetPlayer(0)->m_StartPosition;
        const Z_Vector b = PlayerManager::GetPlayer(1)->m_StartPosition;
        const Z_Vector c = PlayerManager::GetPlayer(2)->m_StartPosition;
        // The team's second member took the start nearest the first's.
        EXPECT_FLOAT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 4.0f) << seed;
        EXPECT_FALSE(c.x == a.x && c.y == a.y) << seed;
        EXPECT_FALSE(c.x == b.x && c.y == b.y) << seed;
        // The first member never draws the last free start (index |F| - 1).
        EXPECT_FALSE(a.x == 200.0f) << seed;
    }
}

}  // namespace
