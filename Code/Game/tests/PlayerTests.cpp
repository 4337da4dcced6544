/*
 * Tests the rules kept by a single Player: resources and their limits, income, yin and yang
 * points, techniques, the reveal timer and the home position, together with the counters in
 * PlayerStatistics. Most tests build a Player on the stack and call Init, which needs the loaded
 * tables and reads the start options from gGameSetup. Where a rule reaches into PlayerManager or
 * AIManager, the test calls CreatePlayers first. Buildings come from BuildingManager and are tied
 * to a player by number.
 */
#include <gtest/gtest.h>

#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Data/DatLoader.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/PlayerStatistics.h"
#include "World/Level.h"
#include "support/PlayerTestData.h"

namespace {

// Gives the tests loaded tables, a reset setup, clock and level, and no buildings. What a test
// creates in the managers is taken down again afterwards.
class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(LoadPlayerTestData());
        gGameSetup.Reset();
        // Option 2 gives the plain amounts, 301 rice and 200 water, so a fresh Player does not
        // start empty.
        gGameSetup.m_StartResources = 2;
        gGameClock.Reset();
        gLevel.Clear();
        BuildingManager::Reset();
        PlayerManager::SetYinYangEnabled(1);
        PlayerManager::SetLocalPlayer(-1);
    }
    void TearDown() override
    {
        BuildingManager::Reset();
        PlayerManager::DestroyPlayers();
        // This also runs after tests that never called AIManager::Init and after the one that
        // shuts it down itself, so Shutdown has to bear both.
        AIManager::Shutdown();
    }
};

TEST(PlayerStatisticsTest, StartsAtZeroCountsAndResets)
{
    PlayerStatistics s;
    // Views the record as 27 words of 32 bits, which also covers counters that are not read
    // through a getter here. The pointer stays on s, so it shows the state after Reset too.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&s);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(words[i], 0u) << i;
    s.CountBuilding();
    s.CountBuilding();
    for (int i = 0; i < 3; ++i)
        s.CountUnit();
    // 0xFFFFFFFF + 2 is 0x100000001, and its low 32 bits leave 1.
    s.AddRiceGathered(0xFFFFFFFFu);
    s.AddRiceGathered(2);  // wraps like any 32-bit counter
    s.AddWaterGathered(7);
    EXPECT_EQ(s.GetBuildingsCreated(), 2u);
    EXPECT_EQ(s.GetUnitsCreated(), 3u);
    EXPECT_EQ(s.GetRiceGathered(), 1u);
    EXPECT_EQ(s.GetWaterGathered(), 7u);
    s.Reset();
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(words[i], 0u) << i;
}

TEST_F(PlayerTest, StartingResourcesFollowTheOption)
{
    // Option 1 halves the amounts of option 2 and option 3 doubles them, 2 x 301 = 602. Start mode
    // 3 multiplies afterwards, 602 x 10 = 6020, and as that is above the limit of 1000 the limit
    // rises to the same figure.
    const struct
    {
        uint16_t option;
        uint32_t startMode;
        uint32_t rice, water, riceLimit;
    } cases[] = {
        {0, 0, 120, 60, 1000},                                                 // the clan's peasant hut prices
        {1, 0, 150, 100, 1000},                                                // half of 301, rounded toward zero
        {2, 0, 301, 200, 1000},   {3, 0, 602, 400, 1000}, {7, 0, 0, 0, 1000},  // unknown option: amounts as they were
        {3, 3, 6020, 4000, 6020},                                              // start mode 3: ten times, limit raised
    };
    for (const auto& c : cases) {
        gGameSetup.m_StartResources = c.option;
        gGameSetup.m_StartMode = c.startMode;
        // A new Player for each row matters for option 7, which leaves the amounts untouched and
        // so shows the zeros of a fresh record.
        Player p;
        p.Init(1, Z_String("A"), CLAN_0);
        EXPECT_EQ(p.GetRice(), c.rice) << c.option << " " << c.startMode;
        EXPECT_EQ(p.GetWater(), c.water) << c.option << " " << c.startMode;
        EXPECT_EQ(p.GetRiceLimit(), c.riceLimit) << c.option << " " << c.startMode;
        EXPECT_EQ(p.GetClanPointFactor(), 98304);  // 1.5 in 16.16
        EXPECT_TRUE(p.HasTruce(1));
        EXPECT_TRUE(p.IsAllyOf(1));
        EXPECT_FALSE(p.IsAllyOf(2));
    }
}

TEST_F(PlayerTest, AddRiceStopsAtTheLimitButRecordsTheWholeIncome)
{
    // The gathered column holds only what fitted under the limit of 1000: with 950 stored, 50 of
    // the 100 count. The income sum takes the full 100.
    const struct
    {
        uint32_t stored, add, rice, gathered;
    } cases[] = {
        {950, 100, 1000, 50},
        {1000, 100, 1000, 0},  // full: nothing added, still recorded
        {0, 30, 30, 30},
    };
    for (const auto& c : cases) {
        Player p;
        p.Init(2, Z_String("A"), CLAN_0);
        // Set after Init, because Init fills in the starting rice.
        p.SetRice(c.stored);
        p.AddRice(c.add, 1);
        EXPECT_EQ(p.GetRice(), c.rice) << c.stored;
        EXPECT_EQ(p.m_Statistics.GetRiceGathered(), c.gathered) << c.stored;
        EXPECT_EQ(p.GetRiceIncomeSum(), c.add) << c.stored;
        EXPECT_EQ(p.GetRiceIncomeCount(), 1u);
    }
}

TEST_F(PlayerTest, AComputerPlayerGathersByItsIntelligence)
{
    // Player 4 of the game is a computer player with a profile of
    // Intelligence 50.
    for (int32_t slot = 0; slot <= 4; ++slot) {
        LevelPlayerSlot level{};
        level.m_Player = slot;
        level.m_Computer = slot == 4 ? 1 : 0;
        gLevel.m_PlayerSlots.push_back(level);
    }
    PlayerManager::CreatePlayers();
    float traits[AIPlayerProfileManager::TRAIT_COUNT] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    AIManager::Init();
    AIManager::SetPlayerProfile(4, AIPlayerProfileManager::AddProfile(Z_String("Keen"), traits));
    // A separate record, not the manager's player 4. It shares the number the profile was set for,
    // and the two flags below are set by hand because CreatePlayers did not make it.
    Player p;
    p.Init(4, Z_String("AI"), CLAN_0);
    p.m_InGame = 1;
    p.m_Computer = 1;
    p.SetRice(0);
    p.AddRice(7, 0);
    EXPECT_EQ(p.GetRice(), 10u);  // 7 x 1.5 = 10.5, truncated
    AIManager::Shutdown();
    // TearDown does not empty the profile list, so the test does it itself.
    AIPlayerProfileManager::Clear();
}

TEST_F(PlayerTest, TheIncomeRingKeepsThirtyEntriesAndExpiresOldOnes)
{
    Player p;
    p.Init(0, Z_String("A"), CLAN_0);
    p.SetRice(0);
    // The amounts differ from entry to entry, so the sum tells which one was dropped. Together
    // they stay under the rice limit.
    for (uint32_t i = 1; i <= 31; ++i)
        p.AddRice(i, 0);  // all at game time 0
    EXPECT_EQ(p.GetRiceIncomeCount(), 30u);
    // 1 to 31 add up to 496. Entry 31 took the place of entry 1, which leaves 495.
    EXPECT_EQ(p.GetRiceIncomeSum(), 31u * 32u / 2u - 1u);  // the first was overwritten
    // The rate is the mean entry in 16.16: 495 / 30 = 16.5, stored as 1081344.
    EXPECT_EQ(p.GetRiceIncomeRate(), static_cast<int32_t>((495u << 16) / 30u));

    // The entries stamped 0 are now 30001 old and fall out of the window, so only the one added
    // next survives.
    gGameClock.Tick(0, 30001);
    p.AddRice(5, 0);  // the newest, at 30001
    p.ExpireRiceIncome();
    EXPECT_EQ(p.GetRiceIncomeCount(), 1u);
    EXPECT_EQ(p.GetRiceIncomeSum(), 5u);
}

TEST_F(PlayerTest, PointsCostMoreTheMoreAreHeld)
{
    Player p;
    p.Init(0, Z_String("A"), CLAN_0);
    EXPECT_FLOAT_EQ(p.ComputePointCost(), 10.0f);  // nothing held or committed
    // Score is turned into points at the current cost, so 10 at a cost of 10 gives exactly one
    // point.
    p.AddYinToScore(10.0f);
    EXPECT_EQ(p.GetYin(), 1u);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_POINTS_EARNED), 0);  // no table without players
    p.AddToYinPoints(7);                                            // 8 held: the ninth point
    // 10 + 100 x 0.94 = 104.
    EXPECT_FLOAT_EQ(p.ComputePointCost(), 10.0f + 100.0f * 0.94f);
    p.AddToYinPoints(1);
    EXPECT_FLOAT_EQ(p.ComputePointCost(), 110.0f);  // the tenth and every later one
    p.AddToYinPoints(5);
    EXPECT_FLOAT_EQ(p.ComputePointCost(), 110.0f);

    Player q;
    q.Init(1, Z_String("B"), CLAN_0);
    q.AddToYinPoints(3);
    // More than is held is refused as a whole: asking for 5 of 3 takes nothing, while 2 of 3
    // leaves 1.
    q.SpendYin(5);
    EXPECT_EQ(q.GetYin(), 3u);
    q.SpendYin(2);
    EXPECT_EQ(q.GetYin(), 1u);

    // With the system off, both ways of gaining points do nothing and the 1 from above stays.
    // SetUp turns it on again for the next test.
    PlayerManager::SetYinYangEnabled(0);
    q.AddToYinPoints(4);
    q.AddYinToScore(1000.0f);
    EXPECT_EQ(q.GetYin(), 1u);
}

TEST_F(PlayerTest, ThePointBuildingRaisesScoreAndYangClansEarnYang)
{
    // Skirmish mode with one start lets CreatePlayers make player 0; the scoring below runs in
    // campaign mode.
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    gLevel.m_StartPositions.resize(1);
    PlayerManager::CreatePlayers();
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    Player* p = PlayerManager::GetPlayer(0);
    ASSERT_NE(p, nullptr);
    p->AddYinToScore(6.0f);
    EXPECT_EQ(p->GetYin(), 0u);
    // 6 at a cost of 10 is 0.6 of a point, kept until it adds up to a whole one.
    EXPECT_FLOAT_EQ(p->GetPointFraction(), 0.6f);
    // The building does two things here: it raises later score by half and counts in the
    // statistics of its owner.
    Building* temple = BuildingManager::CreateBuilding(12, 0);
    ASSERT_NE(temple, nullptr);
    p->AddYinToScore(6.0f);  // x 1.5 = 9: 0.6 + 0.9 = 1.5
    EXPECT_EQ(p->GetYin(), 1u);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_POINTS_EARNED), 1);
    EXPECT_EQ(p->m_Statistics.GetBuildingsCreated(), 1u);

    p->SetClan(CLAN_2);
    p->ScoreFromDamageHalf(100 * 65536);  // 100 x 0.12 / 2 = 6
    EXPECT_EQ(p->GetYang(), 0u);          // clan 2 has no point building here
    // The fraction stood at 0.5 after the first point, so the damage did add score, though not
    // enough for a whole point.
    EXPECT_GT(p->GetPointFraction(), 0.5f);
}

TEST_F(PlayerTest, ATechniqueStartsOnlyAtTheBuildingKindThatResearchesIt)
{
    Player p;
    p.Init(0, Z_String("A"), CLAN_0);
    p.AddToYinPoints(2);
    const DatTechniquesRow* tech = gDatLoader.GetTechniques(3);  // researched at kind 6
    Building* other = BuildingManager::CreateBuilding(12, 0);
    // The building is finished, so the refusal comes from its kind and not from its being under
    // construction.
    other->CompleteConstruction();
    EXPECT_FALSE(p.StartTechnique(tech, other));
    // A refused start must leave no trace: points, commitment, the player's research flag and the
    // building all stay as they were.
    EXPECT_EQ(p.GetYin(), 2u);
    EXPECT_EQ(p.GetCommitted(), 0u);
    EXPECT_FALSE(p.IsTechniqueResearching(3));
    EXPECT_FALSE(other->IsResearching());

    Building* own = BuildingManager::CreateBuilding(6, 0);
    own->CompleteConstruction();
    EXPECT_TRUE(p.StartTechnique(tech, own));
}

TEST_F(PlayerTest, TechniquesArePaidStartedCancelledAndLearned)
{
    Player p;
    p.Init(0, Z_String("A"), CLAN_0);
    const DatTechniquesRow* tech = gDatLoader.GetTechniques(3);
    EXPECT_FALSE(p.CanAffordTechnique(3));
    p.AddToYinPoints(2);
    EXPECT_TRUE(p.CanAffordTechnique(3));
    EXPECT_FALSE(p.CanAffordTechnique(70));

    Building* b = BuildingManager::CreateBuilding(6, 0);
    EXPECT_FALSE(p.StartTechnique(tech, nullptr));
    b->CompleteConstruction();
    ASSERT_TRUE(p.StartTechnique(tech, b));
    // Starting moves the price of 2 from the held points to the committed ones.
    EXPECT_EQ(p.GetYin(), 0u);
    EXPECT_EQ(p.GetCommitted(), 2u);
    EXPECT_TRUE(p.IsTechniqueResearching(3));
    EXPECT_FALSE(p.StartTechnique(tech, b));  // already researching

    // Cancelling has to clear both sides, the player's research flag and the building's own state.
    EXPECT_TRUE(p.CancelTechnique(tech, b));
    EXPECT_FALSE(p.IsTechniqueResearching(3));
    EXPECT_FALSE(b->IsResearching());

    // Learning does not need research in progress, since that was cancelled just above. A second
    // call is refused because the unlock bit is already set.
    EXPECT_TRUE(p.LearnTechnique(tech));
    EXPECT_TRUE(p.TestUnlockBit(3));
    EXPECT_EQ(p.GetCommitted(), 0u);
    EXPECT_FALSE(p.LearnTechnique(tech));
    EXPECT_FALSE(p.TestUnlockBit(70));
}

TEST_F(PlayerTest, LimitsStayWithinTheClanRange)
{
    Player p;
    p.Init(0, Z_String("A"), CLAN_0);
    // 1000 + 5000 is held to the upper bound of 2000.
    p.AddRiceLimit(5000);
    EXPECT_EQ(p.GetRiceLimit(), 2000u);
    p.SetRice(1900);
    // 2000 - 1500 = 500. The lower bound of 1000 is not applied on this path, and the stored rice
    // is cut from 1900 to the new limit.
    p.SubtractRiceLimit(1500);
    EXPECT_EQ(p.GetRiceLimit(), 500u);
    EXPECT_EQ(p.GetRice(), 500u);
    p.AddRiceLimit(0);  // below the minimum: raised to it
    EXPECT_EQ(p.GetRiceLimit(), 1000u);
    // Taking 600 from 500 stops at zero instead of wrapping the unsigned amount.
    p.SubtractRice(600);
    EXPECT_EQ(p.GetRice(), 0u);
    p.SetRice(400);
    // One point costs 50 rice here, 400 - 50 = 350.
    p.BuyPoint();
    EXPECT_EQ(p.GetRice(), 350u);
    EXPECT_EQ(p.GetYin(), 1u);
}

TEST_F(PlayerTest, APlayerWithoutBuildingsIsRevealedAfterTheDelay)
{
    Player p;
    p.Init(1, Z_String("A"), CLAN_0);
    p.UpdateReveal(100);
    EXPECT_EQ(p.GetRevealState(), REVEAL_NORMAL);  // never had a building
    p.m_HadBuilding = 1;
    p.m_HasBuilding = 1;
    p.UpdateReveal(200);
    EXPECT_EQ(p.GetRevealState(), REVEAL_NORMAL);
    p.m_HasBuilding = 0;
    // The delay counts from this call at 1000. At 5999 it has run for 4999 and is still counting;
    // at 6000 it reaches 5000 and the player is revealed.
    p.UpdateReveal(1000);
    EXPECT_EQ(p.GetRevealState(), REVEAL_COUNTING);
    p.UpdateReveal(5999);
    EXPECT_EQ(p.GetRevealState(), REVEAL_COUNTING);
    p.UpdateReveal(6000);
    EXPECT_EQ(p.GetRevealState(), REVEAL_REVEALED);
    // Having a building again ends the reveal at once, without a delay.
    p.m_HasBuilding = 1;
    p.UpdateReveal(6100);
    EXPECT_EQ(p.GetRevealState(), REVEAL_NORMAL);

    gGameSetup.m_StartMode = 2;  // keeps are the rule: no reveal
    p.m_HasBuilding = 0;
    p.UpdateReveal(7000);
    EXPECT_EQ(p.GetRevealState(), REVEAL_NORMAL);
}

TEST_F(PlayerTest, HomeIsTheAverageOfTheHuts)
{
    Player p;
    p.Init(0, Z_String("A"), CLAN_0);
    // Without huts there is no home to measure from, and the distance is 0.
    EXPECT_EQ(p.DistanceToHome(Z_Vector(5, 5, 0)), 0.0f);
    p.AddHomeHut(10.0f, 20.0f, 3.0f);
    p.AddHomeHut(30.0f, 40.0f, 3.0f);
    // (10 + 30) / 2 = 20 and (20 + 40) / 2 = 30. The height stays 0 although the huts stand at 3.
    EXPECT_FLOAT_EQ(p.GetHome().x, 20.0f);
    EXPECT_FLOAT_EQ(p.GetHome().y, 30.0f);
    EXPECT_EQ(p.GetHome().z, 0.0f);
    // The offsets are 3 and 4, so the distance is 5; the height of 9 plays no part.
    EXPECT_FLOAT_EQ(p.DistanceToHome(Z_Vector(23.0f, 34.0f, 9.0f)), 5.0f);
}

}  // namespace
