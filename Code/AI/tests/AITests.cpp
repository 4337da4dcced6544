#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "AIGameFixture.h"
#include "Data/DatLoader.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "Game/GameClock.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Random.h"

using AITest = AIGameTest;

namespace {

bool Holds(const std::vector<Unit*>& list, const Unit* u)
{
    return std::find(list.begin(), list.end(), u) != list.end();
}

}  // namespace

// Players 2 and 3 start equally far from player 1: the lower slot is taken.
TEST_F(AITest, TheNearestEnemyIsChosenAndATieGoesToTheLowerSlot)
{
    AI* ai = AIManager::GetAI(1);
    ai->ChooseNearestEnemy();
    EXPECT_EQ(ai->GetEnemyPlayer(), 2);
    PlayerManager::GetPlayer(3)->m_StartPosition = Z_Vector(100, 90, 0);
    ai->ChooseNearestEnemy();
    EXPECT_EQ(ai->GetEnemyPlayer(), 3);
}

// With the enemy gone, a draw r among n enemies takes entry r - 1, and a draw
// of 0 wraps round to the last.
TEST_F(AITest, AGoneEnemyIsReplacedByADrawWhereZeroTakesTheLast)
{
    AI* ai = AIManager::GetAI(1);
    const int32_t enemies[3] = {0, 2, 3};
    for (const int32_t draw : {0, 1, 3}) {
        // Find a seed whose first draw in 0..3 is the one wanted.
        uint32_t seed = 1;
        for (;; ++seed) {
            Z_Random probe;
            probe.Seed(seed);
            if (probe.NextRange(0, 3) == draw)
                break;
        }
        gAIRand.Seed(seed);
        ai->SetEnemyPlayer(5);  // a slot that is not in the game
        ai->CheckEnemy();
        EXPECT_EQ(ai->GetEnemyPlayer(), enemies[draw == 0 ? 2 : draw - 1]) << "draw " << draw;
    }
    // A present enemy stays without a draw.
    const auto before = gAIRand.m_Count;
    ai->CheckEnemy();
    EXPECT_EQ(gAIRand.m_Count, before);
}

// A defeated enemy stays in the game as an observer, everyone's ally: it is
// no enemy to keep, and the next check draws one of the others (a computer
// player that kept it sent its armies after a player with nothing left).
TEST_F(AITest, ADefeatedEnemyIsReplacedAndNeverChosenAgain)
{
    AI* ai = AIManager::GetAI(1);
    ai->ChooseNearestEnemy();
    ASSERT_EQ(ai->GetEnemyPlayer(), 2);
    PlayerManager::RemovePlayer(2);
    ASSERT_TRUE(PlayerManager::IsPlayerInGame(2));
    ai->CheckEnemy();
    EXPECT_NE(ai->GetEnemyPlayer(), 2);
    EXPECT_TRUE(PlayerManager::AreEnemies(ai->GetEnemyPlayer(), 1));
    ai->ChooseNearestEnemy();
    EXPECT_NE(ai->GetEnemyPlayer(), 2);
}

// Kind 36 counts as a peasant: the rebuild skips it, the produced-unit notice
// lists it as idle, and it is never war-ready.
TEST_F(AITest, IdleSoldiersAreWarReadyButPeasantsAndKind36AreNot)
{
    AI* ai = AIManager::GetAI(1);
    Unit* soldier = Spawn(AI_TEST_SOLDIER, 1, 90, 90);
    Unit* excluded = Spawn(AI_TEST_EXCLUDED, 1, 92, 90);
    Unit* peasant = Spawn(AI_TEST_PEASANT, 1, 94, 90);
    Unit* inParty = Spawn(AI_TEST_SOLDIER, 1, 96, 90);
    inParty->m_WarParty = 0;  // a party that is not active
    ai->RebuildUnitLists();
    EXPECT_TRUE(Holds(ai->GetIdleUnits(), soldier));
    EXPECT_TRUE(Holds(ai->GetWarReadyUnits(), soldier));
    EXPECT_FALSE(Holds(ai->GetIdleUnits(), excluded));
    EXPECT_FALSE(Holds(ai->GetIdleUnits(), peasant));
    EXPECT_FALSE(Holds(ai->GetIdleUnits(), inParty));
    EXPECT_FALSE(Holds(ai->GetWarReadyUnits(), inParty));
    // The produced-unit notice adds once; entering a building removes.
    AIManager::OnUnitProduced(nullptr, soldier);
    AIManager::OnUnitProduced(nullptr, excluded);
    EXPECT_EQ(std::count(ai->GetIdleUnits().begin(), ai->GetIdleUnits().end(), soldier), 1);
    EXPECT_TRUE(Holds(ai->GetIdleUnits(), excluded));
    EXPECT_FALSE(Holds(ai->GetWarReadyUnits(), excluded));
    AIManager::OnUnitEnteringBuilding(soldier);
    EXPECT_FALSE(Holds(ai->GetIdleUnits(), soldier));
    EXPECT_EQ(ai->FindNearestIdleUnitOfKind(AI_TEST_EXCLUDED, Z_Vector(0, 0, 0)), excluded);
    EXPECT_EQ(ai->FindNearestIdleUnitOfKind(AI_TEST_SOLDIER, Z_Vector(0, 0, 0)), nullptr);
}

// A unit that wears only its kind's own gear (hero 85's 88) answers the
// plain entry (20); fitted with other gear (67) it answers that gear's
// entry (21) instead.
TEST_F(AITest, AHeroInItsOwnGearAnswersThePlainEntryUntilFitted)
{
    AI* ai = AIManager::GetAI(1);
    ASSERT_NE(ai, nullptr);
    Unit* hero = Spawn(85, 1, 90, 90);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->GetBattleGear(), nullptr);
    ASSERT_EQ(hero->GetBattleGear()->m_GearId, 88);
    ai->RebuildUnitLists();
    EXPECT_EQ(ai->FindIdleUnitForEntry(20), hero);
    EXPECT_EQ(ai->FindIdleUnitForEntry(21), nullptr);
    hero->SetBattleGear(67);
    EXPECT_EQ(ai->FindIdleUnitForEntry(20), nullptr);
    EXPECT_EQ(ai->FindIdleUnitForEntry(21), hero);
}

// A unit let out of a building, ejected or at the building's destruction,
// is the computer player's to use again.
TEST_F(AITest, AUnitLetOutOfABuildingIsIdleForTheComputerPlayerAgain)
{
    AI* ai = AIManager::GetAI(1);
    ASSERT_NE(ai, nullptr);
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "ejected");
        Building* b = Place(13, 1, destroyed ? 90.0f : 70.0f, 80.0f);
        ASSERT_NE(b, nullptr);
        b->m_Occupant.kind = AI_TEST_SOLDIER;
        b->m_Occupant.hitPoints = 30 << 16;
        ai->ClearIdleUnits();
        if (destroyed)
            b->ChangeHitPoints(-(b->GetMaxHitPoints() << 16));
        else
            b->EjectOccupant();
        EXPECT_EQ(b->HasOccupant(), 0);
        ASSERT_EQ(ai->GetIdleUnitCount(), 1u);
        EXPECT_EQ(ai->GetIdleUnit(0)->GetKindId(), AI_TEST_SOLDIER);
        EXPECT_EQ(ai->GetIdleUnit(0)->GetHealth(), 30 << 16);
    }
    // Units docked in a building come out when it is destroyed.
    DockingManager::Init();
    Building* dock = Place(3, 1, 80.0f, 60.0f);
    ASSERT_NE(dock, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        Unit* u = Spawn(AI_TEST_SOLDIER, 1, 80.0f, 50.0f);
        ASSERT_EQ(DockingManager::Dock(dock, u), 1);
        UnitManager::DestroyUnit(u);
    }
    ai->ClearIdleUnits();
    dock->ChangeHitPoints(-(dock->GetMaxHitPoints() << 16));
    EXPECT_EQ(ai->GetIdleUnitCount(), 2u);
    EXPECT_EQ(DockingManager::GetRecordCount(), 0u);
    DockingManager::Init();
}

// Units are tallied every 2,000 ms, buildings every turn: the first building
// tally of a turn clears its region, so enemy soldiers beside a tower never
// count.
TEST_F(AITest, ABuildingTallyClearsTheUnitTalliesOfItsRegionEachTurn)
{
    AI* ai = AIManager::GetAI(1);
    ai->SetEnemyPlayer(3);
    Unit* enemy = Spawn(AI_TEST_SOLDIER, 3, 40, 40);
    Unit* other = Spawn(AI_TEST_SOLDIER, 0, 41, 40);
    Building* tower = Place(AI_TEST_TOWER, 1, 40, 42);
    const uint32_t region = RegionAt(40, 40);
    ASSERT_EQ(enemy->m_Region, region);
    ASSERT_EQ(tower->m_Region, region);
    AIManager::BeginTick();
    AIManager::ObserveUnit(enemy);
    AIManager::ObserveUnit(other);
    AIRegion* r = ai->GetRegion(region);
    r->m_TallyStamp = 7;  // tallied on an earlier turn
    EXPECT_EQ(r->m_EnemyUnits, 2);
    // The enemy player's units count 1 + 2.5 times, others 1 + 1 times.
    AIManager::ComputeUnitValues(enemy);
    const float strength = AIManager::GetUnitValues().strength;
    EXPECT_FLOAT_EQ(r->m_EnemyStrength, strength * 3.5f + strength * 2.0f);
    AIManager::TallyBuilding(tower);
    EXPECT_EQ(r->m_EnemyUnits, 0);
    EXPECT_EQ(r->m_AlliedBuildings, 1);
    EXPECT_FLOAT_EQ(r->m_AlliedStrength, 40.0f);
    EXPECT_FLOAT_EQ(r->m_AlliedHealth, 7.0f);
    EXPECT_EQ(ai->IsEnemyNear(static_cast<int32_t>(region)), 0);
}

// Whatever the profile, the first periods come from the default profile.
TEST_F(AITest, TheFirstPeriodsComeFromTheDefaultProfile)
{
    const float traits[AIPlayerProfileManager::TRAIT_COUNT] = {50, 50, 50, 50, 50, 100, 50, 50, 50, 50, 50};
    const uint32_t calm = AIPlayerProfileManager::AddProfile(Z_String("Calm"), traits);
    AIManager::Init();
    AIManager::SetPlayerProfile(1, calm);
    const AI* ai = AIManager::GetAI(1);
    EXPECT_EQ(ai->GetProfileIndex(), calm);
    EXPECT_EQ(ai->m_LastStandPeriod, 20000u);
    EXPECT_EQ(ai->m_ReviewPeriod, 10000u);
    EXPECT_EQ(ai->m_TowerPeriod, 10000u);
    EXPECT_EQ(ai->m_ConjurePeriod, 60000u);
    // A profile index beyond the list is refused.
    EXPECT_EQ(AIManager::GetAI(1)->SetProfile(calm + 1), calm + 1);
    EXPECT_EQ(ai->GetProfileIndex(), calm);
}

TEST_F(AITest, AnAttackSendsTheIdleUnitsAtTheAttackerUnlessItIsTheirOwn)
{
    AI* ai = AIManager::GetAI(1);
    Unit* soldier = Spawn(AI_TEST_SOLDIER, 1, 90, 90);
    Unit* peasant = Spawn(AI_TEST_PEASANT, 1, 92, 90);
    Unit* own = Spawn(AI_TEST_SOLDIER, 1, 80, 80);
    Unit* attacker = Spawn(AI_TEST_SOLDIER, 3, 70, 70);
    own->m_WarParty = 0;
    ai->OnAttacked(own);
    EXPECT_FALSE(soldier->HasOrder(ORDER_ATTACK));
    ai->OnAttacked(attacker);
    EXPECT_TRUE(soldier->HasOrder(ORDER_ATTACK));
    EXPECT_FALSE(peasant->HasOrder(ORDER_ATTACK));
    EXPECT_EQ(ai->m_AttackCounter, 0u);
    // With peasant fighting on, the peasants join in.
    AIManager::SetAIPeasantFighting(1, 1);
    ai->OnAttacked(attacker);
    EXPECT_TRUE(peasant->HasOrder(ORDER_ATTACK));
}

// An enemy tower makes its region the front once every group was sampled;
// an ally's marker forces another region until the next launch.
TEST_F(AITest, TheFrontIsTheRegionMostWorthAttentionUnlessAnAllyForcedOne)
{
    AI* ai = AIManager::GetAI(1);
    ai->SetEnemyPlayer(3);
    Building* tower = Place(AI_TEST_TOWER, 3, 30, 100);
    AIManager::TallyBuilding(tower);
    for (uint32_t g = 0; g < ai->GetRegionGroupCount(); ++g)
        ai->Update(gGameClock.GetGameTime());
    EXPECT_EQ(ai->GetFrontRegion(), tower->m_Region);
    const int32_t changes = ai->GetTargetChanges();
    EXPECT_GE(changes, 1);
    ai->SetForcedFrontRegion(RegionAt(100, 100));
    ai->Update(gGameClock.GetGameTime());
    EXPECT_EQ(ai->GetFrontRegion(), RegionAt(100, 100));
    EXPECT_EQ(ai->GetTargetChanges(), changes + 1);
}

TEST_F(AITest, NearestQueriesSkipAlliesAndHorsesAndFindBuildingsOrUnitsFirst)
{
    AI* ai = AIManager::GetAI(1);
    const Z_Vector point(50, 48, 0);
    Unit* nearest = Spawn(AI_TEST_SOLDIER, 3, 50, 51);
    Spawn(AI_TEST_SOLDIER, 3, 50, 56);
    Spawn(AI_TEST_HORSE, 3, 50, 49);
    Spawn(AI_TEST_SOLDIER, 1, 50, 48);  // its own
    EXPECT_EQ(ai->FindNearestEnemyUnit(point), nearest);
    EXPECT_EQ(ai->FindNearestUnitOf(3, point), nearest);
    Building* tower = Place(AI_TEST_TOWER, 3, 70, 70);
    int32_t isBuilding = -1;
    EXPECT_EQ(ai->FindNearestEnemyTarget(point, 1, &isBuilding), tower);
    EXPECT_EQ(isBuilding, 1);
    EXPECT_EQ(ai->FindNearestEnemyTarget(point, 0, &isBuilding), nearest);
    EXPECT_EQ(isBuilding, 0);
    EXPECT_EQ(ai->FindNearestWatchtowerOf(3, point), tower);
    EXPECT_EQ(ai->FindNearestEnemyBuilding(point), tower);
    EXPECT_EQ(ai->FindNearestBuildingOf(1, point), nullptr);
}

// A kind the units never pick by themselves is not the computer player's
// target either, however near it stands; a destructible kind may still be
// such a kind.
TEST_F(AITest, NearestBuildingQueriesPassOverKindsThatAreNotAttackable)
{
    AI* ai = AIManager::GetAI(1);
    ai->SetEnemyPlayer(3);
    const Z_Vector point(50, 48, 0);
    Building* wall = Place(9, 3, 50, 54);
    Building* tower = Place(AI_TEST_TOWER, 3, 70, 70);
    ASSERT_TRUE(wall && tower);
    ASSERT_NE(wall->GetRow()->destructible, 0);
    ASSERT_EQ(wall->GetRow()->attackable, 0u);
    EXPECT_EQ(ai->FindNearestEnemyBuilding(point), tower);
    EXPECT_EQ(ai->FindNearestBuildingOf(3, point), tower);
    int32_t isBuilding = -1;
    EXPECT_EQ(ai->FindNearestEnemyTarget(point, 1, &isBuilding), tower);
    EXPECT_EQ(isBuilding, 1);
}

// A unit of the computer player that docks leaves the world at once, and the
// idle-unit list with it: its pool slot may serve another unit before the
// computer player's next step rebuilds the list.
TEST_F(AITest, AUnitThatGoesIntoABuildingLeavesTheIdleListAtOnce)
{
    AI* ai = AIManager::GetAI(1);
    ASSERT_NE(ai, nullptr);
    DockingManager::Init();
    Building* dock = Place(3, 1, 80.0f, 60.0f);
    ASSERT_NE(dock, nullptr);
    Z_Vector door;
    ASSERT_EQ(dock->GetHardpointPosition(15, door), 1);
    Unit* u = Spawn(AI_TEST_SOLDIER, 1, door.x, door.y);
    ai->ClearIdleUnits();
    ai->AddIdleUnit(u);
    ASSERT_TRUE(Holds(ai->GetIdleUnits(), u));
    Order dockOrder;
    dockOrder.m_Kind = ORDER_DOCK;
    dockOrder.m_Priority = 1;
    dockOrder.SetInt(20, dock->GetHandle());
    ASSERT_EQ(u->PushOrder(dockOrder, 1), 1);
    uint32_t now = gGameClock.GetGameTime();
    for (int32_t turn = 0; turn < 20 && u->GetOrderCount() > 0 && u->HasOrder(ORDER_DOCK); ++turn) {
        now += 100;
        if (const UnitOrderStep step = GetUnitOrderStep(u->GetCurrentOrderKind()))
            step(u, now);
    }
    ASSERT_EQ(DockingManager::CountDocked(dock), 1u);
    EXPECT_FALSE(Holds(ai->GetIdleUnits(), u));
    DockingManager::Init();
}

// A unit of the computer player that begins to fight (in melee, as the
// defender drawn into one, shooting at a unit or at a point) or that answers
// a call for help leaves the idle-unit list at once: the economy planner runs
// before the next step rebuilds the lists and must not send it off mid-fight.
// The end of a fight gives nothing back before that rebuild.
TEST_F(AITest, AUnitThatBeginsToFightLeavesTheIdleListAtOnce)
{
    AI* ai = AIManager::GetAI(1);
    ASSERT_NE(ai, nullptr);
    struct Case {
        const char* name;
        void (*start)(Unit* own, Unit* enemy);
    };
    const Case cases[] = {
        {"melee", [](Unit* own, Unit* enemy) { own->BeginMelee(enemy); }},
        {"drawn into melee", [](Unit* own, Unit* enemy) { enemy->BeginMelee(own); }},
        {"ranged", [](Unit* own, Unit* enemy) { own->BeginRanged(enemy); }},
        {"ranged at a point", [](Unit* own, Unit*) { own->BeginRangedAtPoint(52.0f, 50.0f); }},
    };
    float y = 40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* own = Spawn(AI_TEST_SOLDIER, 1, 50.0f, y);
        Unit* enemy = Spawn(AI_TEST_SOLDIER, 0, 51.0f, y);
        Unit* bystander = Spawn(AI_TEST_SOLDIER, 1, 30.0f, y);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(enemy, nullptr);
        ai->ClearIdleUnits();
        ai->AddIdleUnit(own);
        ai->AddIdleUnit(bystander);
        c.start(own, enemy);
        ASSERT_TRUE(own->m_MeleeEngaged || own->m_RangedEngaged);
        EXPECT_FALSE(Holds(ai->GetIdleUnits(), own));
        EXPECT_TRUE(Holds(ai->GetIdleUnits(), bystander));
        own->EndMelee();
        own->EndRanged();
        EXPECT_FALSE(Holds(ai->GetIdleUnits(), own));
        y += 8.0f;
    }

    // The call for help of a unit of the computer player (answered by the
    // units the proximity index finds around the victim).
    const Terrain* terrain = gLevel.GetTerrain();
    ASSERT_NE(terrain, nullptr);
    InitProximityIndices(static_cast<float>(terrain->GetWorldWidth()), static_cast<float>(terrain->GetWorldHeight()));
    Unit* victim = Spawn(AI_TEST_SOLDIER, 1, 20.0f, 20.0f);
    Unit* responder = Spawn(AI_TEST_SOLDIER, 1, 22.0f, 20.0f);
    Unit* attacker = Spawn(AI_TEST_SOLDIER, 0, 19.0f, 20.0f);
    ASSERT_NE(responder, nullptr);
    ai->ClearIdleUnits();
    ai->AddIdleUnit(responder);
    victim->CallForHelp(attacker);
    ASSERT_TRUE(responder->HasOrder(ORDER_ATTACK));
    EXPECT_FALSE(Holds(ai->GetIdleUnits(), responder));
    FreeProximityIndices();
}
