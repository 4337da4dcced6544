#include <gtest/gtest.h>

#include <vector>

#include "AI/AI.h"
#include "AI/AIWarParty.h"
#include "AIWarTestGame.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"

using AIWarPartyTest = AIWarGameTest;

namespace {

// Puts the unit into the party's slot as a member that has arrived.
void Arrive(AIWarParty* p, int32_t slot, Unit* u)
{
    p->m_Slots[slot].m_Member = u;
    u->m_WarParty = p->m_Id;
}

}  // namespace

// When a gathering party sets out: filled requests, enough idle units, the
// arrival ratios after the 150 s timeout, three times the timeout when the
// rest cannot be had, and game type 3, where only filled requests and the
// long wait launch.
TEST_F(AIWarPartyTest, AGatheringPartyLaunchesByItsRatioRules)
{
    struct Case
    {
        const char* name;
        int32_t requested, present;
        int32_t idleSoldiers, idleArchers;
        uint32_t elapsed;
        bool typeThree;
        bool launched;
    };
    const Case cases[] = {
        {"every request filled from the idle list at once", 2, 0, 2, 0, 0, false, true},
        {"idle units at least missing + 3", 5, 0, 0, 8, 0, false, true},
        {"idle units one short of missing + 3", 5, 0, 0, 7, 0, false, false},
        {"4 of 5 before the timeout", 5, 4, 0, 0, 149999, false, false},
        {"4 of 5 at the timeout (0.8)", 5, 4, 0, 0, 150000, false, true},
        {"3 of 4 at the timeout: 0.75 is below 0.8 and none is produced", 4, 3, 0, 0, 150000, false, false},
        {"1 of 4 just before three timeouts", 4, 1, 0, 0, 449999, false, false},
        {"1 of 4 at three timeouts", 4, 1, 0, 0, 450000, false, true},
        {"3 of 4, none to be had, just before three timeouts", 4, 3, 0, 0, 449999, false, false},
        {"3 of 4, none to be had, at three timeouts", 4, 3, 0, 0, 450000, false, true},
        {"nothing asked for, none idle, at three timeouts", 0, 0, 0, 0, 450000, false, true},
        {"game type 3: 4 of 5 at the timeout", 5, 4, 0, 0, 150000, true, false},
        {"game type 3: enough idle units", 5, 0, 0, 8, 0, true, false},
        {"game type 3: 4 of 5 at three timeouts", 5, 4, 0, 0, 450000, true, true},
        {"game type 3: every request filled", 2, 0, 2, 0, 0, true, true},
    };
    AI* ai = Computer();
    float x = 10.0f;
    for (const Case& c : cases) {
        gGameSetup.GameType = c.typeThree ? 3 : GAME_TYPE_SINGLE_PLAYER;
        ai->ClearIdleUnits();
        AIWarParty* p = TakeParty();
        ASSERT_NE(p, nullptr);
        p->SetMission(AI_MISSION_ASSAULT, 0, -1, -1, 0, AI_WAR_PARTY_NO_REGION, 0);
        for (int32_t i = 0; i < c.requested; ++i)
            p->AddRequest(AI_WAR_TEST_SOLDIER_ENTRY, AI_MISSION_ASSAULT, 0);
        for (int32_t i = 0; i < c.present; ++i)
            Arrive(p, i, Spawn(AI_TEST_SOLDIER, 1, x += 1.0f, 40.0f));
        for (int32_t i = 0; i < c.idleSoldiers; ++i)
            ai->AddIdleUnit(Spawn(AI_TEST_SOLDIER, 1, x += 1.0f, 50.0f));
        for (int32_t i = 0; i < c.idleArchers; ++i)
            ai->AddIdleUnit(Spawn(AI_WAR_TEST_ARCHER, 1, x += 1.0f, 60.0f));
        Turn(c.elapsed);
        p->Update();
        EXPECT_EQ(p->IsLaunched(), c.launched) << c.name;
        p->Disband();
    }
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
}

// A launched party with strength 100 that ends rates the mission by its
// damage (D = damage - 100) and how it ended.
TEST_F(AIWarPartyTest, AnEndedPartyMultipliesItsMissionWeightByItsOutcome)
{
    struct Case
    {
        float damage;
        int32_t objective, contact;
        float factor;
    };
    const Case cases[] = {
        {40, 0, 0, 0.8f},  {60, 0, 0, 0.09f}, {100, 0, 0, 1.0f},        {140, 0, 0, 1.1f}, {160, 0, 0, 1.2f},
        {190, 0, 0, 1.2f}, {250, 0, 0, 1.3f}, {250, 1, 0, 1.2f * 1.3f}, {100, 0, 1, 0.8f}, {140, 1, 1, 1.2f * 1.1f},
    };
    AI* ai = Computer();
    for (const Case& c : cases) {
        ai->m_MissionWeights[AI_MISSION_RAID] = 1.0f;
        AIWarParty* p = TakeParty();
        p->SetMission(AI_MISSION_RAID, 6, -1, -1, 0, AI_WAR_PARTY_NO_REGION, 0);
        p->m_Launched = 1;
        p->m_LaunchStrength = 100.0f;
        p->m_DamageDealt = c.damage;
        p->m_ObjectiveReached = c.objective;
        p->m_Contact = c.contact;
        p->Reset();
        EXPECT_FLOAT_EQ(ai->m_MissionWeights[AI_MISSION_RAID], c.factor)
            << "damage " << c.damage << " objective " << c.objective << " contact " << c.contact;
        EXPECT_FALSE(p->IsActive());
    }
}

// Five outcomes are kept: the sixth pushes out the oldest. A party that
// never set out leaves no outcome.
TEST_F(AIWarPartyTest, TheSixthOutcomeEvictsTheOldest)
{
    AI* ai = Computer();
    AIWarParty* gathering = TakeParty();
    gathering->Disband();
    EXPECT_TRUE(ai->GetOutcomes().empty());
    for (int32_t i = 1; i <= 6; ++i) {
        AIWarParty* p = TakeParty();
        p->m_Launched = 1;
        p->m_DamageDealt = static_cast<float>(i);
        p->m_ContactPoint = Z_Vector(static_cast<float>(i), 0, 0);
        p->Disband();
    }
    const std::vector<AIWarPartyOutcome>& history = ai->GetOutcomes();
    ASSERT_EQ(history.size(), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(history[i].m_DamageDealt, static_cast<float>(i + 2));
        EXPECT_FLOAT_EQ(history[i].m_Point.x, static_cast<float>(i + 2));
    }
}

// Hits and damage count only while launched, and never hits by player 9.
TEST_F(AIWarPartyTest, HitsAndDamageCountOnlyWhileLaunchedAndNeverFromPlayerNine)
{
    AIWarParty* p = TakeParty();
    p->CountHitFrom(2);
    p->AddDamageDealt(5.0f);
    p->m_Launched = 1;
    p->CountHitFrom(2);
    p->CountHitFrom(9);
    p->AddDamageDealt(7.0f);
    EXPECT_EQ(p->m_HitsFrom[2], 1);
    EXPECT_EQ(p->m_HitsFrom[9], 0);
    EXPECT_FLOAT_EQ(p->m_DamageDealt, 7.0f);
}

// Assault with a flank: of six live members trunc(6 x 6 / (11 + 6)) = 2
// serve the flank, the two best flankers (the archers); a dead member of
// the own clan leaves its slot waiting for a replacement.
TEST_F(AIWarPartyTest, RolesSplitMembersByMakeUpAndEffectiveness)
{
    AIWarParty* p = TakeParty();
    std::vector<Unit*> units;
    for (int32_t i = 0; i < 4; ++i)
        units.push_back(Spawn(AI_TEST_SOLDIER, 1, 30.0f + i, 30.0f));
    for (int32_t i = 0; i < 2; ++i)
        units.push_back(Spawn(AI_WAR_TEST_ARCHER, 1, 40.0f + i, 30.0f));
    Unit* fallen = Spawn(AI_TEST_SOLDIER, 1, 50.0f, 30.0f);
    p->AddMember(fallen, -1);
    for (Unit* u : units)
        p->AddMember(u, -1);
    fallen->Kill();
    p->AssignRoles(AI_MISSION_ASSAULT, 0, AI_MISSION_FLANK, 12, 0, 0, 0);
    EXPECT_EQ(p->GetMemberCount(), 6u);
    EXPECT_TRUE(p->m_Slots[0].IsPending());
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(p->m_Slots[i].m_Assignment, i >= 5 ? AI_MISSION_FLANK : AI_MISSION_ASSAULT) << "slot " << i;
}

// The flankers leave for a new party that sets out at once; disbanding the
// parent disbands the child, and both rate their outcomes.
TEST_F(AIWarPartyTest, ASubMissionSplitsOffAndDisbandsWithItsParent)
{
    AI* ai = Computer();
    AIWarParty* p = TakeParty();
    for (int32_t i = 0; i < 3; ++i)
        p->AddMember(Spawn(AI_TEST_SOLDIER, 1, 30.0f + i, 30.0f), -1);
    Unit* archer = Spawn(AI_WAR_TEST_ARCHER, 1, 40.0f, 30.0f);
    p->AddMember(archer, -1);
    p->SetMission(AI_MISSION_ASSAULT, 0, -1, -1, 3, 4, 5);
    EXPECT_EQ(p->SplitSubMission(), -1);
    p->SetMission(AI_MISSION_ASSAULT, 0, AI_MISSION_FLANK, 12, 3, 4, 5);
    EXPECT_EQ(p->SplitSubMission(), -1) << "no member serves the flank";
    EXPECT_EQ(p->m_Child, -1);

    p->AssignRoles(AI_MISSION_ASSAULT, 0, AI_MISSION_FLANK, 12, 3, 4, 5);
    p->m_Launched = 1;
    const int32_t id = p->SplitSubMission();
    ASSERT_GE(id, 0);
    AIWarParty* child = ai->GetWarParty(id);
    EXPECT_EQ(child->m_Mission, AI_MISSION_FLANK);
    EXPECT_EQ(child->m_State, 12);
    EXPECT_EQ(child->m_Target, 4);
    EXPECT_EQ(child->m_Staging, 5);
    EXPECT_TRUE(child->IsLaunched());
    EXPECT_EQ(child->m_Leader, archer);
    EXPECT_EQ(archer->m_WarParty, id);
    EXPECT_EQ(child->m_Parent, p->m_Id);
    EXPECT_EQ(p->m_Child, id);
    EXPECT_EQ(p->CountLiveMembers(), 3u);

    p->Disband();
    EXPECT_FALSE(child->IsActive());
    EXPECT_EQ(archer->m_WarParty, -1);
    EXPECT_EQ(ai->GetOutcomes().size(), 2u);
}

// The look-ahead point: the destination when it lies on the route, else the
// point where the summed length passes 100 or the eighth point; a route
// walked to its end makes its last point the destination.
TEST_F(AIWarPartyTest, TheLookAheadPointStopsAtTheDestinationOrAfterALeg)
{
    struct Case
    {
        const char* name;
        std::vector<Z_Vector> route;
        Z_Vector destination;
        Z_Vector lookAhead;
        Z_Vector newDestination;
    };
    std::vector<Z_Vector> steps30, steps1;
    for (int32_t i = 0; i < 6; ++i)
        steps30.push_back(Z_Vector(30.0f * i, 0, 0));
    for (int32_t i = 0; i < 10; ++i)
        steps1.push_back(Z_Vector(0, static_cast<float>(i), 0));
    const Case cases[] = {
        {"the destination on the route", steps30, Z_Vector(60, 0, 0), Z_Vector(60, 0, 0), Z_Vector(60, 0, 0)},
        {"the leg passes 100", steps30, Z_Vector(150, 0, 0), Z_Vector(120, 0, 0), Z_Vector(150, 0, 0)},
        {"more than seven points", steps1, Z_Vector(0, 9, 0), Z_Vector(0, 7, 0), Z_Vector(0, 9, 0)},
        {"walked to its end",
         {Z_Vector(0, 0, 0), Z_Vector(5, 0, 0)},
         Z_Vector(9, 9, 0),
         Z_Vector(5, 0, 0),
         Z_Vector(5, 0, 0)},
    };
    AIWarParty* p = TakeParty();
    for (const Case& c : cases) {
        p->m_Route = c.route;
        p->m_Destination = c.destination;
        p->AdvanceRoutePoint();
        EXPECT_FLOAT_EQ(p->m_LookAhead.x, c.lookAhead.x) << c.name;
        EXPECT_FLOAT_EQ(p->m_LookAhead.y, c.lookAhead.y) << c.name;
        EXPECT_FLOAT_EQ(p->m_Destination.x, c.newDestination.x) << c.name;
        EXPECT_FLOAT_EQ(p->m_Destination.y, c.newDestination.y) << c.name;
    }
    p->m_Route = steps30;
    p->m_Destination = Z_Vector(150, 0, 0);
    p->AdvanceRoutePoint();
    p->DropPassedRoutePoints();
    ASSERT_EQ(p->m_Route.size(), 2u);
    EXPECT_FLOAT_EQ(p->m_Route[0].x, 120.0f);
}
