/*
 * Exercises PlayerManager: making players from start positions or from a level's slots, relations
 * between pairs, the score table, slot factors and the removal of a player. The tests share state
 * through gLevel, gGameOptions and gGameSetup, so the starts or slots are filled in before
 * CreatePlayers is called. After that a test changes the records it gets from GetPlayer and asks
 * the manager about them by player number. Relations can be asked pair by pair or as bit masks,
 * and two tests hold the two forms against each other.
 */
#include <gtest/gtest.h>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "support/PlayerTestData.h"
#include "z_standard/Z_Random.h"

namespace {

// In a skirmish the length of the list decides how many players CreatePlayers makes beside the
// neutral one; the pairs are x and y.
void SetStarts(std::initializer_list<std::pair<float, float>> points)
{
    SetPlayerStarts(points);
}

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class PlayerManagerTest : public PlayerSkirmishTest
{
};

TEST_F(PlayerManagerTest, ASkirmishOnFourStartsCreatesPlayersZeroToThreeAndNine)
{
    SetStarts({{10, 10}, {50, 10}, {10, 50}, {50, 50}});
    PlayerManager::CreatePlayers();
    for (int32_t i = 0; i < PLAYER_COUNT; ++i) {
        const bool expected = i <= 3 || i == NEUTRAL_PLAYER;
        EXPECT_EQ(PlayerManager::GetPlayer(i) != nullptr, expected) << i;
    }
    // Four starts plus the neutral player make five.
    EXPECT_EQ(PlayerManager::GetActiveCount(), 5u);
    // Players 0-3 took the four starts, each once.
    int taken[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const Z_Vector& s = PlayerManager::GetPlayer(i)->m_StartPosition;
        // Which player gets which start depends on random draws, so the position is compared with
        // all four starts and the hits are counted instead of expecting a fixed order.
        for (int k = 0; k < 4; ++k) {
            const float* p = gLevel.m_StartPositions[k].m_Position;
            if (s.x == p[0] && s.y == p[1])
                ++taken[k];
        }
        // For i = 0 to 3 this asks about players 9, 8, 7 and 6, so the truces a skirmish begins
        // with cover the neutral player and also numbers that have no player.
        EXPECT_TRUE(PlayerManager::GetPlayer(i)->HasTruce(9 - i));
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(taken[k], 1) << k;
    EXPECT_EQ(PlayerManager::GetPlayer(9)->GetName().GetUtf8(), "Player_9");
    EXPECT_EQ(static_cast<uint32_t>(gInitRand.m_Count), 3u);  // i = 1, 2 and 3 draw; 0 never does
}

TEST_F(PlayerManagerTest, ASinglePlayerLevelWithoutStartsPlacesPlayersOnTheDiagonal)
{
    // In this mode the players come from gLevel.m_PlayerSlots, filled below, and not from start
    // positions.
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    for (int32_t j = 0; j < 3; ++j) {
        LevelPlayerSlot slot{};
        // The third slot belongs to player 9, so the index in the list and the player number
        // differ there.
        slot.m_Player = j == 2 ? 9 : j;
        slot.m_Clan = CLAN_0;
        slot.m_Team = 4 + j;
        slot.m_Computer = j == 1;
        // Relation code 0 makes an ally and 2 a truce; 1 is the filler, replaced below for the
        // pair under test.
        for (int32_t q = 0; q < 10; ++q)
            slot.m_Relations[q] = 1;
        slot.m_Relations[1] = j == 0 ? 0 : 1;  // player 0 allied with 1
        slot.m_Relations[0] = j == 1 ? 2 : 1;  // player 1 only in truce with 0
        gLevel.m_PlayerSlots.push_back(slot);
    }
    PlayerManager::CreatePlayers();
    EXPECT_TRUE(gLevel.m_PlayerSlots.empty());  // the level keeps no copy
    for (int32_t j = 0; j < 2; ++j) {
        const Z_Vector& s = PlayerManager::GetPlayer(j)->m_StartPosition;
        // With no start to take, player j is put at (2j, 2j), so player 1 stands at (2, 2).
        EXPECT_EQ(s.x, 2.0f * j);
        EXPECT_EQ(s.y, 2.0f * j);
    }
    // The colour is the team number of the slot, 4 + 0 for player 0.
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetColour(), 4);
    EXPECT_EQ(PlayerManager::IsComputerPlayer(1), 1);
    EXPECT_TRUE(PlayerManager::GetPlayer(0)->IsAllyOf(1));
    EXPECT_FALSE(PlayerManager::AreAllies(0, 1));   // 1 does not count 0 an ally
    // An alliance on one side and a truce on the other are enough to keep a pair from being
    // enemies.
    EXPECT_FALSE(PlayerManager::AreEnemies(0, 1));  // but they are in truce
}

TEST_F(PlayerManagerTest, RelationsFollowBothMasks)
{
    SetStarts({{10, 10}, {50, 10}, {10, 50}, {50, 50}});
    PlayerManager::CreatePlayers();
    Player* p[4];
    for (int32_t i = 0; i < 4; ++i) {
        p[i] = PlayerManager::GetPlayer(i);
        // A skirmish begins with truces, so they are cleared to make hostility the starting state.
        // Number 9 is cleared too, which is why the {3, 9} row shows that the neutral player is no
        // enemy even without a truce.
        for (int32_t q = 0; q < PLAYER_COUNT; ++q)
            if (q != i)
                p[i]->ClearTruce(q);
    }
    p[0]->SetAlly(1);
    p[1]->SetAlly(0);
    p[2]->SetAlly(3);  // one way only
    p[2]->SetTruce(3);
    p[3]->SetTruce(2);
    // Alliance reads the same from both sides but vision does not: with 1 an observer,
    // SharesVision(0, 1) holds and SharesVision(1, 0) does not.
    p[1]->SetObserver(1);
    const struct
    {
        int32_t a, b;
        bool allies, enemies, vision;
    } cases[] = {
        {4, 4, true, false, true},                                 // unused, but the same player
        {0, 1, true, false, true},   {1, 0, true, false, false},   // an observer shares no vision
        {2, 3, false, false, false},                               // truce both ways
        {0, 2, false, true, false},  {3, 9, false, false, false},  // the neutral player is nobody's enemy
        {9, 0, false, false, false}, {0, 5, false, false, false},  // unused
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerManager::AreAllies(c.a, c.b), c.allies) << c.a << "," << c.b;
        EXPECT_EQ(PlayerManager::AreEnemies(c.a, c.b), c.enemies) << c.a << "," << c.b;
        EXPECT_EQ(PlayerManager::SharesVision(c.a, c.b), c.vision) << c.a << "," << c.b;
    }
    // The masks tell every pair as the two questions do, unused and
    // out-of-range players included.
    for (int32_t a = -1; a <= PLAYER_COUNT; ++a) {
        // Starting from all ones exposes a call that returns without writing the masks, as could
        // happen for a = -1 or a = PLAYER_COUNT.
        uint32_t enemies = ~0u, unallied = ~0u;
        // The 9 is the last opponent covered. Bit b answers for player b, and the bits from 10 up
        // must come back clear.
        PlayerManager::RelationMasks(a, 9, &enemies, &unallied);
        for (int32_t b = 0; b <= 9; ++b) {
            EXPECT_EQ((enemies >> b & 1u) != 0, PlayerManager::AreEnemies(a, b)) << a << "," << b;
            EXPECT_EQ((unallied >> b & 1u) != 0, !PlayerManager::AreAllies(a, b)) << a << "," << b;
        }
        EXPECT_EQ(enemies >> 10, 0u);
        EXPECT_EQ(unallied >> 10, 0u);
    }
    // 32 lands on bit 0, which the loop at the top cleared, so the truce found below can only come
    // from this call.
    p[2]->SetTruce(0x20 + 0);  // bit numbers wrap at 32
    EXPECT_TRUE(p[2]->HasTruce(0));
}

// The masks a side asked for before follow every later change: of a mask,
// of a player's record, and of the players themselves.
TEST_F(PlayerManagerTest, RelationMasksFollowEveryChange)
{
    SetStarts({{10, 10}, {50, 10}, {10, 50}});
    // Compares the masks with the pair questions for all player numbers, so a mask left over from
    // before a change fails, with the change named in the message.
    const auto expectMasksAsAsked = [](const char* after) {
        for (int32_t a = 0; a < PLAYER_COUNT; ++a) {
            uint32_t enemies = 0, unallied = 0;
            PlayerManager::RelationMasks(a, 9, &enemies, &unallied);
            for (int32_t b = 0; b <= 9; ++b) {
                EXPECT_EQ((enemies >> b & 1u) != 0, PlayerManager::AreEnemies(a, b)) << after << ' ' << a << ',' << b;
                EXPECT_EQ((unallied >> b & 1u) != 0, !PlayerManager::AreAllies(a, b)) << after << ' ' << a << ',' << b;
            }
        }
    };
    PlayerManager::CreatePlayers();
    Player* p[3];
    for (int32_t i = 0; i < 3; ++i) {
        p[i] = PlayerManager::GetPlayer(i);
        for (int32_t q = 0; q < PLAYER_COUNT; ++q)
            if (q != i)
                p[i]->ClearTruce(q);
    }
    // Asking once before anything changes matters: only masks that were already asked for can go
    // stale in the steps below.
    expectMasksAsAsked("start");
    // Without hostility at the start the truce below would change no answer and the step would
    // prove nothing.
    ASSERT_TRUE(PlayerManager::AreEnemies(0, 2));
    p[0]->SetTruce(2);
    p[2]->SetTruce(0);
    expectMasksAsAsked("truce");
    p[0]->SetAlly(1);
    p[1]->SetAlly(0);
    expectMasksAsAsked("alliance");
    // Only player 1 breaks the alliance. The answer for player 0 must change as well, although its
    // own record still names 1 as an ally.
    p[1]->ClearAlly(0);
    p[2]->ClearTruce(0);
    expectMasksAsAsked("broken");
    p[2]->Clear();
    expectMasksAsAsked("a record cleared");
    // The pointers in p are not used from here on. The check goes by player number and has to work
    // with no players at all.
    PlayerManager::DestroyPlayers();
    expectMasksAsAsked("no players");
    PlayerManager::CreatePlayers();
    expectMasksAsAsked("made again");
}

TEST_F(PlayerManagerTest, TheScoreTableCountsPerPlayerAndPerOpponent)
{
    SetStarts({{10, 10}, {50, 10}});
    PlayerManager::CreatePlayers();
    // The first argument is the killer and the second the owner of the lost unit. One call raises
    // two counters: the kills of player 1 and, for player 0, the losses to opponent 1.
    PlayerManager::CountUnitKilled(1, 0);
    PlayerManager::CountUnitKilled(1, 0);
    PlayerManager::CountBuildingDestroyed(0, 1);
    PlayerManager::AddRiceCollected(0, 40);
    PlayerManager::AddRiceWatered(0, 7);
    for (int32_t slot = 0; slot < 7; ++slot)
        PlayerManager::CountHeroStarted(0, slot);  // slots 5 and 6 count nothing
    // The LOST_TO counters are blocks indexed by opponent, so SCORE_UNITS_LOST_TO + 1 holds the
    // units lost to player 1.
    const struct
    {
        int32_t player;
        uint32_t counter;
        int32_t value;
    } cases[] = {
        {1, SCORE_UNITS_KILLED, 2},          {0, SCORE_UNITS_LOST_TO + 1, 2}, {0, SCORE_BUILDINGS_DESTROYED, 1},
        {1, SCORE_BUILDINGS_LOST_TO + 0, 1}, {0, SCORE_RICE_COLLECTED, 40},   {0, SCORE_RICE_WATERED, 7},
        {0, SCORE_HEROES_STARTED + 4, 1},    {0, SCORE_UNITS_LOST_TO + 0, 0}, {0, SCORE_COUNTERS, 0},  // past the table
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerManager::GetScore(c.player, c.counter), c.value) << c.player << " " << c.counter;
    // The total over the hero slots: 0 to 4 counted once each, which gives 5.
    EXPECT_EQ(PlayerManager::GetHeroesStarted(0), 5);
    EXPECT_EQ(PlayerManager::GetUnitsLostTo(0, 1), 2);
    PlayerManager::ResetScores();
    EXPECT_EQ(PlayerManager::GetScore(1, SCORE_UNITS_KILLED), 0);
}

TEST_F(PlayerManagerTest, SlotFactorsApplyOnlyWhileSlotLevelsAreOn)
{
    SetStarts({{10, 10}, {50, 10}});
    PlayerManager::CreatePlayers();
    // Levels 0 to 4 give 0.5 + 0.25 x level, so level 3 gives 1.25. Level 9 lies outside that
    // range and gives the neutral 1.
    const struct
    {
        uint32_t level;
        float factor;
    } cases[] = {{0, 0.5f}, {1, 0.75f}, {2, 1.0f}, {3, 1.25f}, {4, 1.5f}, {9, 1.0f}};
    for (const auto& c : cases) {
        gGameSetup.m_Slots[1].m_EffectiveLevel = c.level;
        gGameSetup.m_SlotLevels = 1;
        EXPECT_FLOAT_EQ(PlayerManager::GetSlotFactor(1), c.factor) << c.level;
        // The level stays stored but is ignored while the switch is off.
        gGameSetup.m_SlotLevels = 0;
        EXPECT_FLOAT_EQ(PlayerManager::GetSlotFactor(1), 1.0f) << c.level;
    }
    // The switch goes on again so that the 1.0 for player 5 cannot come from its being off.
    gGameSetup.m_SlotLevels = 1;
    EXPECT_FLOAT_EQ(PlayerManager::GetSlotFactor(5), 1.0f);  // unused
}

TEST_F(PlayerManagerTest, ARemovedPlayerBecomesAnObserverAlliedWithEveryone)
{
    SetStarts({{10, 10}, {50, 10}, {10, 50}});
    PlayerManager::CreatePlayers();
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    // Player 1 gets a unit and a building, so that the removal has forces to clear.
    ASSERT_NE(UnitManager::CreateUnit(0, 1, Z_Vector(50, 10, 0), 0.0f), nullptr);
    ASSERT_NE(BuildingManager::CreateBuilding(6, 1), nullptr);
    // The victory check runs once the forces are gone, before the alliances
    // change.
    static int32_t sUnitsAtCheck, sAlliedAtCheck, sChecks;
    // No check in the callback yields -1, so a callback that never ran would show. The variables
    // are static because a lambda without captures can still use them, and they are set here so
    // that a repeated run starts afresh.
    sUnitsAtCheck = sAlliedAtCheck = -1;
    sChecks = 0;
    PlayerManager::RemovePlayer(1, [] {
        ++sChecks;
        sUnitsAtCheck = static_cast<int32_t>(UnitManager::GetPlayerUnitCount(1));
        sAlliedAtCheck = PlayerManager::AreAllies(1, 0) ? 1 : 0;
    });
    EXPECT_EQ(sChecks, 1);
    EXPECT_EQ(sUnitsAtCheck, 0);
    EXPECT_EQ(sAlliedAtCheck, 0);
    Player* p = PlayerManager::GetPlayer(1);
    EXPECT_EQ(p->IsObserver(), 1);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(1), 0u);
    // Its buildings burn down to remains.
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(1); ++i)
        EXPECT_TRUE(BuildingManager::GetPlayerBuilding(1, i)->IsDead()) << i;
    // Three starts made players 0, 1 and 2, so these are the others beside the removed one.
    for (int32_t i : {0, 2}) {
        EXPECT_TRUE(PlayerManager::AreAllies(1, i)) << i;
        EXPECT_FALSE(PlayerManager::AreEnemies(i, 1)) << i;
    }
    EXPECT_FALSE(PlayerManager::GetPlayer(9)->IsAllyOf(1));  // 9 is left out
    // Shut down in the reverse of the order in which the two were initialised.
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    BuildingManager::Reset();
}

}  // namespace
