#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "AI/AI.h"
#include "AI/AIAttackPlanner.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/AIWarParty.h"
#include "AIWarTestGame.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_String.h"

using AIAttackPlannerTest = AIWarGameTest;

namespace {

// A profile with every trait at 50 but the harassment.
uint32_t ProfileWithHarassment(float harassment)
{
    float traits[AIPlayerProfile::TRAIT_COUNT];
    for (float& t : traits)
        t = 50.0f;
    traits[AI_TRAIT_HARASSMENT - 1] = harassment;
    return AIPlayerProfileManager::AddProfile(Z_String("Harasser"), traits);
}

// Units of each party, counted by the party the unit belongs to.
std::map<int32_t, int32_t> UnitsByParty(const std::vector<Unit*>& units)
{
    std::map<int32_t, int32_t> counts;
    for (const Unit* u : units)
        ++counts[u->m_WarParty];
    return counts;
}

}  // namespace

// The all-out attack comes once the attack counter reaches
// trunc(3 + 0.06 x h), h = harassment - 50 in 0..50: after the sixth launch
// at harassment 100, after the third at 50 or less; always in game type 3.
TEST_F(AIAttackPlannerTest, HarassmentTurnsIntoAnAllOutAttackAfterItsLaunchCount)
{
    struct Case
    {
        float harassment;
        uint32_t counter;
        bool typeThree;
        bool allOut;
    };
    const Case cases[] = {
        {100, 5, false, false}, {100, 6, false, true}, {50, 2, false, false}, {50, 3, false, true},
        {0, 3, false, true},    {75, 3, false, false}, {75, 4, false, true},  {0, 0, true, true},
    };
    AI* ai = Computer();
    for (const Case& c : cases) {
        gGameSetup.GameType = c.typeThree ? 3 : GAME_TYPE_SINGLE_PLAYER;
        AIManager::SetPlayerProfile(1, ProfileWithHarassment(c.harassment));
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
            if (ai->GetWarParty(i)->IsActive())
                ai->GetWarParty(i)->Disband();
        ai->m_AllOut = 0;
        ai->m_AttackCounter = c.counter;
        ai->m_FrontRegion = 0;
        ai->PlanAttack();
        EXPECT_EQ(ai->m_AllOut != 0, c.allOut) << "harassment " << c.harassment << " counter " << c.counter;
        if (c.allOut) {
            EXPECT_EQ(ai->m_AttackCounter, 0u);
            EXPECT_EQ(ai->m_Planned.m_Mission, AI_MISSION_ASSAULT);
            EXPECT_EQ(ai->m_Planned.m_SubMission, -1);
            EXPECT_EQ(ai->m_Planned.m_Target, 0u);
        }
        // Either way a party was composed for the plan.
        EXPECT_TRUE(ai->GetWarParty(0)->IsActive());
        EXPECT_EQ(ai->GetWarParty(0)->m_Mission, ai->m_Planned.m_Mission);
    }
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
}

// A launch counts towards the all-out attack: with harassment 100 the sixth
// launch makes the next plan all-out.
TEST_F(AIAttackPlannerTest, TheSixthLaunchMakesTheNextPlanAllOut)
{
    AI* ai = Computer();
    AIManager::SetPlayerProfile(1, ProfileWithHarassment(100));
    ai->m_FrontRegion = 0;
    for (int32_t launch = 1; launch <= 6; ++launch) {
        EXPECT_EQ(ai->m_AllOut, 0) << "before launch " << launch;
        AIWarParty* p = nullptr;
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT && p == nullptr; ++i)
            if (ai->GetWarParty(i)->IsActive() && !ai->GetWarParty(i)->IsLaunched())
                p = ai->GetWarParty(i);
        if (p == nullptr)
            p = TakeParty();
        p->Launch(0);
        p->Disband();
    }
    EXPECT_EQ(ai->m_AllOut, 1);
    EXPECT_EQ(ai->m_LaunchCount, 6u);
}

// Rounded counts one short of the size: the first empty class with a share
// gets the unit, else a healer is added.
TEST_F(AIAttackPlannerTest, AMakeUpOneShortGetsTheFirstEmptyClassOrAHealer)
{
    AIAttackPlanner planner(*Computer());
    const AIMakeUp raid = planner.ComputeMakeUp(AI_MISSION_RAID);
    EXPECT_EQ(raid.m_Size, 4);
    EXPECT_EQ(raid.m_Class2, 1);
    EXPECT_EQ(raid.m_Class3, 1);
    EXPECT_EQ(raid.m_Class7, 1);
    EXPECT_EQ(raid.m_Healers, 1);
    const AIMakeUp explore = planner.ComputeMakeUp(AI_MISSION_EXPLORE);
    EXPECT_EQ(explore.m_Size, 3);
    EXPECT_EQ(explore.m_Class2, 1);
    EXPECT_EQ(explore.m_Class3, 1);
    EXPECT_EQ(explore.m_Class7, 1);
    EXPECT_EQ(explore.m_Healers, 0);
    EXPECT_EQ(planner.ComputeMakeUp(-1).m_Size, 0);
}

// Without huts, a computer player in game type 3 with two peasants makes its
// last stand: seventy idle units go out in parties of 31, 31 and 8, the
// peasants in a party of their own, all on an all-out attack.
TEST_F(AIAttackPlannerTest, ALastStandWithSeventyIdleUnitsLaunchesThirtyOneThirtyOneAndEight)
{
    AI* ai = Computer();
    gGameSetup.GameType = 3;
    std::vector<Unit*> soldiers, peasants;
    for (int32_t i = 0; i < 70; ++i)
        soldiers.push_back(Spawn(AI_TEST_SOLDIER, 1, 20.0f + static_cast<float>(i % 10) * 2.0f,
                                 20.0f + static_cast<float>(i / 10) * 2.0f));
    for (int32_t i = 0; i < 2; ++i)
        peasants.push_back(Spawn(AI_TEST_PEASANT, 1, 50.0f + i, 50.0f));
    Turn(ai->m_LastStandPeriod + 1);
    ai->CheckLastStand();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    const std::map<int32_t, int32_t> counts = UnitsByParty(soldiers);
    ASSERT_EQ(counts.size(), 3u);
    std::vector<int32_t> sizes;
    for (const auto& [party, n] : counts) {
        sizes.push_back(n);
        const AIWarParty* p = ai->GetWarParty(party);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsLaunched());
        EXPECT_EQ(p->m_Mission, AI_MISSION_ALL_OUT_ATTACK);
        EXPECT_EQ(p->m_State, 50);
        // A unit the next party took over no longer counts here.
        EXPECT_EQ(p->CountLiveMembers(), static_cast<uint32_t>(n));
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{31, 31, 8}));
    const std::map<int32_t, int32_t> peasantParties = UnitsByParty(peasants);
    ASSERT_EQ(peasantParties.size(), 1u);
    EXPECT_EQ(peasantParties.begin()->second, 2);
    EXPECT_EQ(counts.count(peasantParties.begin()->first), 0u);
    EXPECT_TRUE(ai->GetWarParty(peasantParties.begin()->first)->IsLaunched());
}

// The special unit's entry names no unit kind in this game's data: asking
// for it would leave the party waiting for good, so nothing is asked (the
// draw for the horse is still made).
TEST_F(AIAttackPlannerTest, ASpecialUnitWithoutAKindIsNotRequested)
{
    AIWarParty* p = TakeParty();
    const Z_Random before = gAIRand;
    AIAttackPlanner(*Computer()).RequestSpecialUnit(*p, AI_MISSION_ASSAULT, 0);
    EXPECT_EQ(p->GetMemberCount(), 0u);
    Z_Random after = before;
    after.Next();
    EXPECT_EQ(gAIRand.Next(), after.Next());
}

// A war party asks for hero 85 with its gear 67 only while the player owns
// the gear house that fits it (building 4): it never waits for one to be
// built. The plain hero is worth nothing here, so without the house no hero
// is asked for at all.
TEST_F(AIAttackPlannerTest, AHeroIsAskedForWithGearOnlyWhereThePlayerOwnsTheGearHouse)
{
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        if (owned) {
            ASSERT_NE(Place(4, Computer()->GetPlayer(), 100.0f, 100.0f), nullptr);
        }
        AIWarParty* p = TakeParty();
        ASSERT_NE(p, nullptr);
        AIAttackPlanner(*Computer()).RequestHero(*p, AI_MISSION_ASSAULT, 0);
        std::vector<int32_t> entries;
        for (const AIWarPartySlot& s : p->m_Slots)
            if (s.m_Entry != -1)
                entries.push_back(s.m_Entry);
        EXPECT_EQ(entries, owned ? std::vector<int32_t>{21} : std::vector<int32_t>{});
    }
}

namespace {

// The same game with the keep unit (66) as the clan's special unit (entry
// 186), plain and with gear 32 of its own (entry 22), fitted at building 4
// like every gear of this game's data. Only the fitted keep unit is worth
// a party's place, so a draw among the two always takes it.
class AISpecialUnitGearTest : public AIWarGameTest
{
protected:
    void AddSources(std::map<std::string, std::string>& sources) const override
    {
        sources["Data_Units"] += "row 66 C100=32\n";
        sources["Data_UnitAndBattleGear"] += "row 186 C1=66 C3=1\nrow 22 C1=66 C2=32 C3=1\n";
        sources["Data_UnitToUnitAndBattleGear"] += "row 66 C1=186 C2=22\n";
        sources["Data_UnitToWarPartyEffectiveness"] += "row 22 C1=4\n";
    }
};

}  // namespace

// A war party asks for the keep unit with its gear only while the player
// owns the gear house that fits it; without one it asks for the plain keep
// unit and draws only the horse wish, as a party always did.
TEST_F(AISpecialUnitGearTest, TheKeepUnitIsAskedForWithGearOnlyWhereThePlayerOwnsTheGearHouse)
{
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        if (owned) {
            ASSERT_NE(Place(4, Computer()->GetPlayer(), 100.0f, 100.0f), nullptr);
        }
        AIWarParty* p = TakeParty();
        ASSERT_NE(p, nullptr);
        Z_Random expected = gAIRand;
        for (int32_t draw = 0; draw < (owned ? 2 : 1); ++draw)
            expected.Next();
        AIAttackPlanner(*Computer()).RequestSpecialUnit(*p, AI_MISSION_ASSAULT, 0);
        std::vector<int32_t> entries;
        for (const AIWarPartySlot& s : p->m_Slots)
            if (s.m_Entry != -1)
                entries.push_back(s.m_Entry);
        EXPECT_EQ(entries, std::vector<int32_t>{owned ? 22 : 186});
        EXPECT_EQ(gAIRand.Next(), expected.Next());
    }
}

// A last stand without idle units or peasants leaves no party taken: an
// empty party is freed again rather than launched or left gathering.
TEST_F(AIAttackPlannerTest, ALastStandWithNobodyLeavesEveryPartyFree)
{
    AI* ai = Computer();
    Turn(ai->m_LastStandPeriod + 1);
    ai->CheckLastStand();
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        EXPECT_FALSE(ai->GetWarParty(i)->IsActive()) << "party " << i;
    EXPECT_TRUE(ai->GetOutcomes().empty());
}

// An ally's fight-here marker regroups every launched party into an all-out
// attack on the marked region, drops the gathering ones and sends every
// free soldier along.
TEST_F(AIAttackPlannerTest, AFightHereMarkerRegroupsLaunchedPartiesOnTheMarkedRegion)
{
    AI* ai = Computer();
    std::vector<Unit*> launched;
    AIWarParty* out = TakeParty();
    for (int32_t i = 0; i < 3; ++i) {
        launched.push_back(Spawn(AI_TEST_SOLDIER, 1, 30.0f + i, 30.0f));
        out->AddMember(launched.back(), -1);
    }
    out->SetMission(AI_MISSION_RAID, 6, -1, -1, 0, AI_WAR_PARTY_NO_REGION, 0);
    out->Launch(1);
    AIWarParty* gathering = TakeParty();
    gathering->AddRequest(AI_WAR_TEST_SOLDIER_ENTRY, AI_MISSION_ASSAULT, 0);
    Unit* free = Spawn(AI_TEST_SOLDIER, 1, 60.0f, 60.0f);
    Unit* peasant = Spawn(AI_TEST_PEASANT, 1, 62.0f, 60.0f);
    const Z_Vector mark(100.0f, 20.0f, 0.0f);
    const uint32_t region = RegionAt(mark.x, mark.y);
    ASSERT_NE(region, 0xFFFFu);
    ai->OnFightHere(mark);
    for (Unit* u : launched) {
        const AIWarParty* p = ai->GetWarParty(u->m_WarParty);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsLaunched());
        EXPECT_EQ(p->m_Mission, AI_MISSION_ALL_OUT_ATTACK);
        EXPECT_EQ(p->m_Staging, static_cast<int32_t>(region));
    }
    const AIWarParty* rest = ai->GetWarParty(free->m_WarParty);
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(rest->IsLaunched());
    EXPECT_EQ(rest->m_Staging, static_cast<int32_t>(region));
    EXPECT_EQ(peasant->m_WarParty, -1);
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        const AIWarParty* p = ai->GetWarParty(i);
        EXPECT_FALSE(p->IsActive() && !p->IsLaunched()) << "party " << i << " still gathers";
    }
}

// With only the home defence weighted, the plan is a home defence whose
// second region is the home region while fewer active parties hold it than
// trunc(5 - A / 0.2): five at aggressiveness 0, none at 100.
TEST_F(AIAttackPlannerTest, AggressivenessLimitsTheHomeDefencesHoldingHome)
{
    AI* ai = Computer();
    for (const float aggressiveness : {0.0f, 100.0f}) {
        float traits[AIPlayerProfile::TRAIT_COUNT];
        for (float& t : traits)
            t = 50.0f;
        traits[AI_TRAIT_AGGRESSIVENESS - 1] = aggressiveness;
        AIManager::SetPlayerProfile(1, AIPlayerProfileManager::AddProfile(Z_String("Defender"), traits));
        for (float& w : ai->m_MissionWeights)
            w = 0.0f;
        ai->m_MissionWeights[AI_MISSION_HOME_DEFENCE] = 1.0f;
        ai->m_FrontRegion = 0;
        std::vector<uint32_t> seconds;
        for (int32_t plan = 0; plan < 6; ++plan) {
            ai->PlanAttack();
            ASSERT_EQ(ai->m_Planned.m_Mission, AI_MISSION_HOME_DEFENCE);
            seconds.push_back(ai->m_Planned.m_Second);
        }
        const uint32_t home = ai->GetHomeRegion(), none = 0xFFFF;
        const std::vector<uint32_t> expected = aggressiveness == 0.0f
                                                   ? std::vector<uint32_t>{home, home, home, home, home, none}
                                                   : std::vector<uint32_t>(6, none);
        EXPECT_EQ(seconds, expected) << "aggressiveness " << aggressiveness;
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
            if (ai->GetWarParty(i)->IsActive())
                ai->GetWarParty(i)->Disband();
    }
}

// An exploration is planned at most once per 480 s of game time.
TEST_F(AIAttackPlannerTest, AnExplorationIsNotPlannedAgainWithinEightMinutes)
{
    AI* ai = Computer();
    for (float& w : ai->m_MissionWeights)
        w = 0.0f;
    ai->m_MissionWeights[AI_MISSION_EXPLORE] = 1.0f;
    ai->m_FrontRegion = 0;
    Turn(480000);
    ai->PlanAttack();
    EXPECT_EQ(ai->m_Planned.m_Mission, AI_MISSION_EXPLORE);
    Turn(479999);
    ai->PlanAttack();
    EXPECT_NE(ai->m_Planned.m_Mission, AI_MISSION_EXPLORE);
    Turn(1);
    ai->PlanAttack();
    EXPECT_EQ(ai->m_Planned.m_Mission, AI_MISSION_EXPLORE);
}

// The sub-mission chances are fractions of one: with the mission weights at
// their starting 1.0, an assault brings a flank (Cleverness / 100 + 0.3) of
// the time, a home defence a patrol 0.3 or 0.45 of the time by its
// Aggressiveness, and a raid a flank, a diversion or a frontal strike by
// 0.21, 0.21 and 0.42 with Cleverness above 50 (else 0.15, 0.15, 0.3).
TEST_F(AIAttackPlannerTest, SubMissionsComeAsOftenAsTheirChances)
{
    const struct
    {
        int32_t mission;
        float cleverness, aggressiveness;
        std::map<int32_t, float> shares;  // sub-mission -> expected share
    } cases[] = {
        {AI_MISSION_ASSAULT, 50, 50, {{AI_MISSION_FLANK, 0.8f}, {-1, 0.2f}}},
        {AI_MISSION_ASSAULT, 0, 50, {{AI_MISSION_FLANK, 0.3f}, {-1, 0.7f}}},
        {AI_MISSION_HOME_DEFENCE, 50, 60, {{AI_MISSION_PATROL, 0.3f}, {-1, 0.7f}}},
        {AI_MISSION_HOME_DEFENCE, 50, 10, {{AI_MISSION_PATROL, 0.45f}, {-1, 0.55f}}},
        {AI_MISSION_RAID,
         60,
         50,
         {{AI_MISSION_FLANK, 0.21f}, {AI_MISSION_DIVERSION, 0.21f}, {AI_MISSION_FRONTAL_STRIKE, 0.42f}, {-1, 0.16f}}},
        {AI_MISSION_RAID,
         50,
         50,
         {{AI_MISSION_FLANK, 0.15f}, {AI_MISSION_DIVERSION, 0.15f}, {AI_MISSION_FRONTAL_STRIKE, 0.3f}, {-1, 0.4f}}},
    };
    AI* ai = Computer();
    constexpr int32_t kPlans = 400;
    for (const auto& c : cases) {
        float traits[AIPlayerProfile::TRAIT_COUNT];
        for (float& t : traits)
            t = 50.0f;
        traits[AI_TRAIT_CLEVERNESS - 1] = c.cleverness;
        traits[AI_TRAIT_AGGRESSIVENESS - 1] = c.aggressiveness;
        AIManager::SetPlayerProfile(1, AIPlayerProfileManager::AddProfile(Z_String("Chances"), traits));
        for (float& w : ai->m_MissionWeights)
            w = 1.0f;
        for (int32_t m : {AI_MISSION_AMBUSH, AI_MISSION_HIGH_GROUND, AI_MISSION_ASSAULT, AI_MISSION_HOME_DEFENCE,
                          AI_MISSION_RAID, AI_MISSION_EXPLORE})
            ai->m_MissionWeights[m] = m == c.mission ? 1.0f : 0.0f;
        ai->m_FrontRegion = 0;
        std::map<int32_t, int32_t> seen;
        for (int32_t plan = 0; plan < kPlans; ++plan) {
            ai->PlanAttack();
            ASSERT_EQ(ai->m_Planned.m_Mission, c.mission);
            ++seen[ai->m_Planned.m_SubMission];
            for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
                if (ai->GetWarParty(i)->IsActive())
                    ai->GetWarParty(i)->Disband();
        }
        int32_t counted = 0;
        for (const auto& [sub, share] : c.shares) {
            counted += seen[sub];
            EXPECT_NEAR(static_cast<float>(seen[sub]) / kPlans, share, 0.07f)
                << "mission " << c.mission << " cleverness " << c.cleverness << " aggressiveness " << c.aggressiveness
                << " sub-mission " << sub;
        }
        EXPECT_EQ(counted, kPlans) << "no other sub-mission for mission " << c.mission;
    }
}
