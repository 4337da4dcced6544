// The level start's rules that need no level file: the teams' alliances.
// Whole games started through the level start are the harness's tests
// (Tools/Headless/tests/LevelStartTests.cpp).
#include <gtest/gtest.h>

#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "GameFlow/LevelStart.h"
#include "World/Level.h"
#include "support/PlayerTestData.h"
#include "z_standard/Z_Random.h"

namespace {

class LevelStartTest : public PlayerSkirmishTest
{
protected:
    static void SetStarts(std::initializer_list<std::pair<float, float>> points) { SetPlayerStarts(points); }
};

// A skirmish on a multiplayer level starts every player in truce with all;
// the teams then decide: team mates are allies, all others enemies (else no
// one would ever fight and the game could not end).
TEST_F(LevelStartTest, TeamAlliancesMakeEveryoneOutsideTheTeamAnEnemy)
{
    SetStarts({{10, 10}, {50, 10}, {10, 50}, {50, 50}});
    const uint16_t teams[4] = {0, 0, 3, 3};
    for (int32_t s = 0; s < 4; ++s) {
        gGameSetup.m_Slots[s].m_bUsed = 1;
        gGameSetup.m_Slots[s].m_SlotState = SLOT_STATE_HUMAN;
        gGameSetup.m_Slots[s].m_Team = teams[s];
    }
    PlayerManager::CreatePlayers();
    ASSERT_FALSE(PlayerManager::AreEnemies(0, 1));
    ApplyTeamAlliances();
    struct Pair
    {
        int32_t a, b;
        bool enemies, allies;
    };
    const Pair pairs[] = {{0, 1, true, false},
                          {0, 2, true, false},
                          {1, 3, true, false},
                          {2, 3, false, true},
                          {0, NEUTRAL_PLAYER, false, false}};
    for (const Pair& c : pairs) {
        EXPECT_EQ(PlayerManager::AreEnemies(c.a, c.b), c.enemies) << c.a << "," << c.b;
        EXPECT_EQ(PlayerManager::AreEnemies(c.b, c.a), c.enemies) << c.b << "," << c.a;
        EXPECT_EQ(PlayerManager::AreAllies(c.a, c.b), c.allies) << c.a << "," << c.b;
    }
}

}  // namespace
