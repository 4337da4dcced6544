// The war-party missions on the fixture's flat level: the contact rule of
// every mission, the fight step's reach, the Diversion's flight and the
// mission table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIMission.h"
#include "AI/AIMissionUnits.h"
#include "AI/AIWarParty.h"
#include "AIGameFixture.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

class AIMissionTest : public AIGameTest
{
protected:
    void SetUp() override
    {
        AIGameTest::SetUp();
        if (HasFatalFailure())
            return;
        CreatePathGenerators(gLevel);
        const Terrain* t = gLevel.GetTerrain();
        InitPathPools(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
        PathingGroupManager::Init();
        m_AI = AIManager::GetAI(1);
        ASSERT_NE(m_AI, nullptr);
        m_AI->SetEnemyPlayer(2);
        m_Region = static_cast<int32_t>(RegionAt(100, 100));
    }
    void TearDown() override
    {
        AIMission::ResetCounters();
        PathingGroupManager::Free();
        FreePathPools();
        DestroyPathGenerators();
        AIGameTest::TearDown();
    }
    // War party 0 of computer player 1, launched on the mission in the state
    // with the units; every region the region at (100, 100).
    AIWarParty* Launch(int32_t mission, int32_t state, const std::vector<Unit*>& members, int32_t second = -2)
    {
        AIWarParty* party = m_AI->GetWarParty(0);
        party->Start(1, m_AI, 0);
        for (Unit* u : members)
            party->AddMember(u, mission);
        party->SetMission(mission, state, -1, -1, m_Region, second == -2 ? m_Region : second, m_Region);
        party->m_Launched = 1;
        party->m_Fighting = 1;
        party->PickLeader();
        return party;
    }

    AI* m_AI = nullptr;
    int32_t m_Region = 0xFFFF;
};

TEST_F(AIMissionTest, ContactRuleOfEveryMission)
{
    struct Case
    {
        int32_t mission, before, after;
        bool engaged, contact;
    };
    // after: the state once the contact rule (and, where the step goes on,
    // the state's step) has run; a state that stays put proves the step ended.
    const Case cases[] = {
        {AI_MISSION_AMBUSH, 30, 29, true, true},         {AI_MISSION_AMBUSH, 33, 34, true, true},
        {AI_MISSION_HIGH_GROUND, 24, 23, true, true},    {AI_MISSION_HIGH_GROUND, 27, 28, true, true},
        {AI_MISSION_ASSAULT, 2, 0, true, true},          {AI_MISSION_ASSAULT, 4, 5, true, true},
        {AI_MISSION_ALL_OUT_ATTACK, 52, 50, true, true}, {AI_MISSION_RAID, 8, 6, true, true},
        {AI_MISSION_RAID, 10, 11, true, true},           {AI_MISSION_EXPLORE, 47, 45, false, true},
        {AI_MISSION_EXPLORE, 48, 49, false, true},       {AI_MISSION_LURE, 18, 20, false, true},
        {AI_MISSION_PATROL, 41, 42, true, false},
    };
    for (const Case& c : cases) {
        Unit* a = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
        Unit* b = Spawn(AI_TEST_SOLDIER, 1, 44, 40);
        Unit* idle = Spawn(AI_TEST_SOLDIER, 1, 48, 40);
        a->m_MeleeEngaged = 1;
        b->m_RangedEngaged = 1;
        AIWarParty* party = Launch(c.mission, c.before, {a, b, idle});
        ASSERT_EQ(AIMission::Get(c.mission)->Step(*party), AIMissionResult::Continue);
        EXPECT_EQ(party->m_State, c.after) << "mission " << c.mission << " state " << c.before;
        EXPECT_EQ(party->m_Engaged != 0, c.engaged) << "mission " << c.mission << " state " << c.before;
        EXPECT_EQ(party->m_Contact != 0, c.contact) << "mission " << c.mission << " state " << c.before;
        if (c.contact) {
            // The engaged member in the higher slot gives the position.
            EXPECT_EQ(party->m_ContactPoint.x, 44.0f);
        }
        party->Disband();
        for (Unit* u : {a, b, idle})
            u->Kill();
    }
}

TEST_F(AIMissionTest, HomeDefenceContactHoldsAtThePostOrTheMarker)
{
    const int32_t home = static_cast<int32_t>(m_AI->GetHomeRegion());
    const int32_t elsewhere = home == m_Region ? 0xFFFF : m_Region;
    for (const int32_t second : {home, elsewhere}) {
        Unit* a = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
        a->m_MeleeEngaged = 1;
        AIWarParty* party = Launch(AI_MISSION_HOME_DEFENCE, 36, {a}, second);
        AIMission::Get(AI_MISSION_HOME_DEFENCE)->Step(*party);
        EXPECT_EQ(party->m_State, second == home ? 39 : 40);
        EXPECT_EQ(party->m_Engaged, 0);
        EXPECT_EQ(party->m_Contact, 1);
        party->Disband();
        a->Kill();
    }
}

TEST_F(AIMissionTest, FightStepAttacksOnlyWithinThirtyTwo)
{
    // The enemy stands 31 from one member and 33 from the other.
    Unit* nearMember = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
    Unit* farMember = Spawn(AI_TEST_SOLDIER, 1, 40, 104);
    ASSERT_NE(Spawn(AI_TEST_SOLDIER, 2, 40, 71), nullptr);
    AIWarParty* party = Launch(AI_MISSION_ASSAULT, 5, {nearMember, farMember});
    AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);
    EXPECT_TRUE(nearMember->HasOrder(ORDER_ATTACK));
    EXPECT_FALSE(farMember->HasOrder(ORDER_ATTACK));
    // Still fighting: the party stays in its fight state.
    EXPECT_EQ(party->m_State, 5);
}

TEST_F(AIMissionTest, FightOverSendsAssaultBackToPickTheNearestEnemy)
{
    Unit* member = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
    Spawn(AI_TEST_SOLDIER, 2, 100, 100);  // far away
    AIWarParty* party = Launch(AI_MISSION_ASSAULT, 5, {member});
    party->m_Engaged = 1;
    AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);
    EXPECT_EQ(party->m_State, 0);
    EXPECT_EQ(party->m_Engaged, 0);
    EXPECT_EQ(party->m_Staging, AI_WAR_PARTY_NO_REGION);
    // The next step takes the region of the enemy's unit and regroups.
    AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);
    EXPECT_EQ(party->m_Staging, static_cast<int32_t>(RegionAt(100, 100)));
    EXPECT_EQ(party->m_State, 1);
}

TEST_F(AIMissionTest, AnAssaultWithNoEnemyUnitLeftGoesForTheNearestEnemyBuilding)
{
    // An enemy with buildings but no units is still in the game: a party that
    // disbanded for want of a unit to pick left its town standing for good,
    // and one that staged at another player's unit never came near the
    // enemy's buildings (its fight there takes on the enemy's targets only).
    enum What { EnemyBuilding, Nothing, EnemyBuildingAndOtherUnit };
    for (const What what : {EnemyBuilding, Nothing, EnemyBuildingAndOtherUnit}) {
        SCOPED_TRACE(what == EnemyBuilding ? "an enemy building"
                     : what == Nothing ? "nothing of the enemy"
                                       : "an enemy building and another player's nearer unit");
        Unit* member = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
        Building* tower = what != Nothing ? Place(AI_TEST_TOWER, 2, 100, 100) : nullptr;
        Unit* other = what == EnemyBuildingAndOtherUnit ? Spawn(AI_TEST_SOLDIER, 3, 20, 100) : nullptr;
        if (other != nullptr) {
            ASSERT_TRUE(PlayerManager::AreEnemies(3, 1));
            ASSERT_NE(RegionAt(20, 100), tower->m_Region);
        }
        AIWarParty* party = Launch(AI_MISSION_ASSAULT, 0, {member});
        party->m_Staging = AI_WAR_PARTY_NO_REGION;
        const AIMissionResult result = AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);
        if (tower != nullptr) {
            EXPECT_EQ(result, AIMissionResult::Continue);
            EXPECT_EQ(party->m_Staging, static_cast<int32_t>(tower->m_Region));
            EXPECT_NE(party->m_Staging, AI_WAR_PARTY_NO_REGION);
            EXPECT_EQ(party->m_State, 1);
            party->Disband();
            tower->Destroy();
        } else {
            EXPECT_EQ(result, AIMissionResult::Disbanded);
        }
        if (other != nullptr)
            other->Kill();
        member->Kill();
    }
}

TEST_F(AIMissionTest, AHoldingPartyWhoseEnemyHasNoUnitsLeftTakesItsLureBackAndAssaults)
{
    // High ground and ambush wait for the enemy's units to come to them; once
    // the enemy has none left the wait would last for ever.
    struct Case
    {
        int32_t mission, hold;
        bool enemyUnit;
    };
    const Case cases[] = {
        {AI_MISSION_HIGH_GROUND, 28, false},
        {AI_MISSION_AMBUSH, 34, false},
        {AI_MISSION_HIGH_GROUND, 28, true},
        {AI_MISSION_AMBUSH, 34, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission) + (c.enemyUnit ? " with" : " without") + " an enemy unit");
        Building* tower = Place(AI_TEST_TOWER, 2, 100, 100);
        Unit* enemy = c.enemyUnit ? Spawn(AI_TEST_SOLDIER, 2, 150, 150) : nullptr;
        Unit* holder = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
        Unit* lurer = Spawn(AI_TEST_SOLDIER, 1, 60, 40);
        Order guard;
        guard.m_Kind = ORDER_GUARD;
        guard.m_Priority = 3;
        guard.SetFloat(20, 40.0f);
        guard.SetFloat(24, 40.0f);
        guard.SetInt(28, -1);
        guard.SetInt(32, -1);
        holder->AddOrder(guard);
        AIWarParty* party = Launch(c.mission, c.hold, {holder});
        AIWarParty* lure = m_AI->GetWarParty(1);
        lure->Start(1, m_AI, 1);
        lure->AddMember(lurer, AI_MISSION_LURE);
        lure->SetMission(AI_MISSION_LURE, 20, -1, -1, m_Region, AI_WAR_PARTY_NO_REGION, m_Region);
        lure->m_Launched = 1;
        lure->m_Fighting = 1;
        lure->m_Parent = party->m_Id;
        lure->PickLeader();
        ASSERT_EQ(lurer->IssueMove(Z_Vector(120, 40, 0), 0, 0, 1, 0.5f, nullptr, 0), 1);  // busy luring
        party->m_Child = lure->m_Id;

        AIMission::Get(c.mission)->Step(*party);
        if (c.enemyUnit) {
            EXPECT_EQ(party->m_Mission, c.mission);
            EXPECT_EQ(party->m_State, c.hold);
            EXPECT_EQ(party->m_Child, lure->m_Id);
            EXPECT_TRUE(lure->IsActive());
        } else {
            EXPECT_EQ(party->m_Mission, AI_MISSION_ASSAULT);
            EXPECT_EQ(party->m_State, 0);
            EXPECT_EQ(party->m_Staging, AI_WAR_PARTY_NO_REGION);
            EXPECT_EQ(party->m_Child, -1);
            EXPECT_FALSE(lure->IsActive());
            EXPECT_EQ(party->CountLiveMembers(), 2u);
            EXPECT_TRUE(AIIsIdle(holder));
            EXPECT_TRUE(AIIsIdle(lurer));
            // The assault then picks the enemy's building.
            AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);
            EXPECT_EQ(party->m_Staging, static_cast<int32_t>(tower->m_Region));
        }
        lure->Disband();
        party->Disband();
        for (Unit* u : {holder, lurer, enemy})
            if (u != nullptr)
                u->Kill();
        tower->Destroy();
    }
}

TEST_F(AIMissionTest, DiversionFleesTowardAThirdPlayerOrTheFarCorner)
{
    for (const bool thirdPlayer : {true, false}) {
        for (int32_t p : {0, 3})
            PlayerManager::SetPlayerInGame(p, thirdPlayer ? 1 : 0);
        Unit* member = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
        Unit* attacker = Spawn(AI_TEST_SOLDIER, 2, 44, 40);
        ASSERT_EQ(attacker->IssueAttack(member, 1, 1, 1, 0), 1);
        AIWarParty* party = Launch(AI_MISSION_DIVERSION, 17, {member});
        AIMission::Get(AI_MISSION_DIVERSION)->Step(*party);
        const Order* o = member->GetCurrentOrder();
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->m_Kind, ORDER_MOVE);
        Z_Vector goal(o->GetFloat(20), o->GetFloat(24), 0);
        if (thirdPlayer) {
            // Player 0 is in the game and not allied with the enemy: its start.
            EXPECT_NEAR(goal.x, 20.0f, 3.0f);
            EXPECT_NEAR(goal.y, 20.0f, 3.0f);
        } else {
            // No third player: the corner opposite the staging centre (no
            // parent), which lies in the map's upper half here.
            Z_Vector centre = m_AI->GetRegion(static_cast<uint32_t>(m_Region))->m_Centre;
            EXPECT_NEAR(goal.x, centre.x <= 64 ? 125.0f : 2.0f, 3.0f);
            EXPECT_NEAR(goal.y, centre.y <= 64 ? 125.0f : 2.0f, 3.0f);
        }
        // The show timer runs from the first flight.
        EXPECT_NE(party->m_Timers[0], 0);
        EXPECT_EQ(party->m_Engaged, 0);
        party->Disband();
        member->Kill();
        attacker->Kill();
    }
}

TEST_F(AIMissionTest, ARaidChargesOnceItsFrontalStrikeStandsWithNothingToFight)
{
    // The strike reached the staging region and met no one: nothing brings
    // contact, so without its being in place the raid waited in its charge
    // for good and the strike for the raid to take it back.
    Unit* raider = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
    Unit* striker = Spawn(AI_TEST_SOLDIER, 1, 44, 40);
    AIWarParty* raid = Launch(AI_MISSION_RAID, 10, {raider});
    AIWarParty* strike = m_AI->GetWarParty(1);
    strike->Start(1, m_AI, 1);
    strike->AddMember(striker, AI_MISSION_FRONTAL_STRIKE);
    strike->SetMission(AI_MISSION_FRONTAL_STRIKE, 22, -1, -1, m_Region, AI_WAR_PARTY_NO_REGION, m_Region);
    strike->m_Launched = 1;
    strike->m_Fighting = 1;
    strike->m_Parent = raid->m_Id;
    strike->PickLeader();
    raid->m_Child = strike->m_Id;
    const AIMission* raidMission = AIMission::Get(AI_MISSION_RAID);
    raidMission->Step(*raid);
    EXPECT_EQ(raid->m_State, 10);  // waits for the strike
    AIMission::Get(AI_MISSION_FRONTAL_STRIKE)->Step(*strike);
    EXPECT_TRUE(strike->IsActive());
    EXPECT_EQ(strike->m_State, 22);
    EXPECT_EQ(strike->m_Engaged, 1);
    raidMission->Step(*raid);
    EXPECT_EQ(raid->m_State, 11);
    strike->Disband();
    raid->Disband();
}

TEST_F(AIMissionTest, AMemberThatNeverGoesIdleIsStoppedAfterTwoMinutes)
{
    Unit* idle = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
    Unit* walker = Spawn(AI_TEST_SOLDIER, 1, 44, 40);
    AIWarParty* party = Launch(AI_MISSION_ASSAULT, 1, {idle, walker});
    const AIMission* assault = AIMission::Get(AI_MISSION_ASSAULT);
    ASSERT_EQ(walker->IssueMove(Z_Vector(120, 120, 0), 0, 0, 1, 0.5f, nullptr, 0), 1);
    assault->Step(*party);
    EXPECT_EQ(party->m_State, 1);  // waits for the walker
    Turn(119000);
    assault->Step(*party);
    EXPECT_EQ(walker->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(party->m_State, 1);
    Turn(2000);
    assault->Step(*party);  // two minutes: the walker is stopped, the party goes on
    EXPECT_NE(walker->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(party->m_State, 2);
}

TEST_F(AIMissionTest, MissionTableNamesStatesAndCountsFightOrHold)
{
    for (int32_t m = 0; m < AI_MISSION_KIND_COUNT; ++m) {
        const AIMission* mission = AIMission::Get(m);
        ASSERT_NE(mission, nullptr);
        EXPECT_EQ(AIMission::MissionOfState(mission->GetFirstState()), m);
        EXPECT_EQ(AIMission::MissionOfState(mission->GetLastState()), m);
    }
    EXPECT_EQ(AIMission::Get(12), nullptr);
    EXPECT_EQ(AIMission::MissionOfState(54), -1);

    // Entering the fight state counts once, staying there does not.
    Unit* member = Spawn(AI_TEST_SOLDIER, 1, 40, 40);
    Spawn(AI_TEST_SOLDIER, 2, 50, 40);
    AIWarParty* party = Launch(AI_MISSION_ASSAULT, 4, {member});
    AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);  // the charge
    ASSERT_EQ(party->m_State, 5);
    AIMission::Get(AI_MISSION_ASSAULT)->Step(*party);
    EXPECT_EQ(AIMission::GetFightOrHoldCount(AI_MISSION_ASSAULT), 1u);
}

}  // namespace
