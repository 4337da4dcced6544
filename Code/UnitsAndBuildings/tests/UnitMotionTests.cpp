// The motion state of units: staying on the map and on passable ground,
// walking or running, the animation choice, the terrain factor, riders and
// the wounded test; on small levels built by the level writer, with a
// walker model whose walk and run states carry root motion.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "MotionTestSupport.h"

namespace {

class UnitMotionTest : public MotionFixture
{
};

TEST_F(UnitMotionTest, AMovedUnitIsKeptInsideTheMapBand)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    const float w = GetPathMapWidth();
    ASSERT_EQ(w, 128.0f);
    Unit* u = MakeWalker(60, 60);
    struct Case {
        float x, y;
    } cases[] = {{w - 0.05f, 60}, {w + 3.0f, 60}, {-0.5f, 60}, {60, w - 0.01f}, {-2.0f, -2.0f}};
    for (const Case& c : cases) {
        Z_Vector p(c.x, c.y, 0);
        u->KeepOnMap(p);
        EXPECT_GE(p.x, 0.0f) << c.x << "," << c.y;
        EXPECT_LE(p.x, w - 0.1f) << c.x << "," << c.y;
        EXPECT_GE(p.y, 0.0f) << c.x << "," << c.y;
        EXPECT_LE(p.y, w - 0.1f) << c.x << "," << c.y;
    }
    // Inside the band nothing changes.
    Z_Vector inside(w - 0.1f, 0.0f, 3.0f);
    u->KeepOnMap(inside);
    EXPECT_EQ(inside, Z_Vector(w - 0.1f, 0.0f, 3.0f));
}

TEST_F(UnitMotionTest, ARootMotionStepIntoAWallEndsOnThePassableSide)
{
    ASSERT_TRUE(StartLevel(kWallLevel));
    Unit* u = MakeWalker(60, 57);  // the wall covers y 60..68
    const RegionMatrix* m = u->GetPassabilityMatrix();
    ASSERT_NE(m, nullptr);
    u->MoveBy(Z_Vector(0, 0, 0), Z_Vector(0, 4.0f, 0));
    EXPECT_TRUE(u->m_pPathGenerator->IsPassable(u->m_Position)) << u->m_Position.x << "," << u->m_Position.y;
    EXPECT_LT(u->m_Position.y, 60.0f);
    EXPECT_EQ(u->m_LineClear, 0);
}

TEST_F(UnitMotionTest, WalkingTurnsIntoRunningAt1Point4AndBackAt1Point1TimesTheWalkSpeed)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = MakeWalker(40, 40);
    const float v = UnitManager::GetWalkSpeed(u);
    ASSERT_NEAR(v, kWalkRootSpeed, 1e-3f);
    Order move = MoveOrder(60, 40);
    ASSERT_EQ(u->AddOrder(move), 1);
    Order* o = u->GetCurrentOrder();
    // Speed over the turns of an acceleration and a slowdown, and the state
    // each turn ends in.
    const struct {
        float factor;
        int32_t state;
    } steps[] = {{0.5f, 28}, {1.2f, 28}, {1.39f, 28}, {1.4f, 20}, {1.3f, 20}, {1.11f, 20}, {1.1f, 28}, {1.3f, 28}};
    for (const auto& s : steps) {
        u->m_pSteering->m_Speed = s.factor * v;
        u->SelectMoveAnimation(u, o);
        EXPECT_EQ(u->GetAnimation(), s.state) << s.factor;
    }
}

TEST_F(UnitMotionTest, TheRateMakesTheRootMotionCoverTheSteeringSpeed)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = MakeWalker(40, 40);
    ASSERT_EQ(u->AddOrder(MoveOrder(60, 40)), 1);
    u->m_pSteering->m_Speed = 2.5f;
    u->SelectMoveAnimation(u, u->GetCurrentOrder());
    ASSERT_EQ(u->GetAnimation(), 28);
    ASSERT_NEAR(u->m_AnimSpeed, kWalkRootSpeed, 1e-3f);
    u->UpdateMoveAnimationRate(u);
    // Flat and dry: the factor of the ground's terrain type (0.9).
    EXPECT_NEAR(u->GetPlaybackRate(), 0.9f * 2.5f / kWalkRootSpeed, 1e-3f);
    // One 100 ms turn of the model moves the unit 0.225 along its facing.
    Face(u, Z_Vector(1, 0, 0));
    const Z_Vector before = u->m_Position;
    UnitManager::Update(100);
    EXPECT_NEAR(u->m_Position.x - before.x, 0.225f, 0.01f);
    EXPECT_NEAR(u->m_Position.y, before.y, 0.01f);
}

TEST_F(UnitMotionTest, TerrainFactorOfFlatGroundSlopesAndWater)
{
    ASSERT_TRUE(StartLevel(kRampLevel));
    Unit* u = MakeWalker(20, 20);  // flat ground, dry
    Face(u, Z_Vector(1, 0, 0));
    EXPECT_NEAR(u->GetTerrainSpeedFactor(u), 0.9f, 1e-4f);
    // On the 30-degree ramp (x 60..100): facing uphill gives exactly the
    // uphill factor, downhill the downhill factor.
    u->SetPositionExact(Z_Vector(80, 20, 0));
    EXPECT_NEAR(u->GetTerrainSpeedFactor(u), 0.5f * 0.9f, 2e-3f);
    Face(u, Z_Vector(-1, 0, 0));
    EXPECT_NEAR(u->GetTerrainSpeedFactor(u), 1.25f * 0.9f, 2e-3f);
    // Across the slope: no change.
    Face(u, Z_Vector(0, 1, 0));
    EXPECT_NEAR(u->GetTerrainSpeedFactor(u), 0.9f, 2e-3f);
    // In water one unit deep: x (water factor - 1) x depth + 1.
    u->SetPositionExact(Z_Vector(20, 110, 0));
    Face(u, Z_Vector(1, 0, 0));
    float depth = 0.0f;
    ASSERT_TRUE(gLevel.GetTerrain()->GetWaterDepth(20, 110, &depth));
    ASSERT_GT(depth, 0.0f);
    EXPECT_NEAR(u->GetTerrainSpeedFactor(u), 0.9f * ((0.6f - 1.0f) * depth + 1.0f), 2e-3f);
}

TEST_F(UnitMotionTest, APeasantCarryingRiceWalksWithItsLoadAnimationAndNeverRuns)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* p = MakeUnit(kPeasantKind, 40, 40);
    Order move = MoveOrder(80, 40);
    move.m_Modifier = 1;  // a running move
    ASSERT_EQ(p->AddOrder(move), 1);
    p->SelectMoveSpeed(p, p->GetCurrentOrder(), nullptr, 0, 40.0f);
    EXPECT_NEAR(p->m_pSteering->GetMaxSpeed(), UnitManager::GetRunSpeed(p), 1e-4f);
    p->SetRice(1000);
    p->SelectMoveSpeed(p, p->GetCurrentOrder(), nullptr, 0, 40.0f);
    EXPECT_NEAR(p->m_pSteering->GetMaxSpeed(), UnitManager::GetWalkSpeed(p), 1e-4f);
    EXPECT_EQ(p->ChooseAnimation(28), 64);
    EXPECT_EQ(p->ChooseAnimation(20), 64);
    EXPECT_EQ(p->ChooseAnimation(10), 61);
    p->SetRice(0);
    p->SetWater(1000);
    EXPECT_EQ(p->ChooseAnimation(10), 65);
    // The model has no state 70: the fallback chain (70 -> 28) ends on walking.
    EXPECT_EQ(p->ChooseAnimation(28), 28);
}

TEST_F(UnitMotionTest, SpeedChoiceFollowsModifierNearnessAndTheMoveBelow)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = MakeWalker(40, 40);
    const float walk = UnitManager::GetWalkSpeed(u), run = UnitManager::GetRunSpeed(u);
    ASSERT_GT(run, walk);
    struct Case {
        int32_t modifier, priority, near;
        float distance;
        int32_t belowRuns;  // -1 no move below
        float expected;
    } cases[] = {
        {0, 1, 0, 20, -1, walk}, {1, 1, 0, 20, -1, run},  {1, 1, 0, 2.5f, -1, walk},
        {0, 1, 1, 20, -1, run},  {0, 2, 1, 20, -1, walk}, {0, 1, 0, 20, 1, run},
    };
    for (const Case& c : cases) {
        u->ClearOrders();
        if (c.belowRuns >= 0) {
            Order below = MoveOrder(90, 40);
            below.m_Modifier = c.belowRuns;
            ASSERT_EQ(u->AddOrder(below), 1);
        }
        Order move = MoveOrder(60, 40);
        move.m_Modifier = c.modifier;
        move.m_Priority = c.priority;
        ASSERT_EQ(c.belowRuns >= 0 ? u->PushOrder(move, 1) : u->AddOrder(move), 1);
        u->SelectMoveSpeed(u, u->GetCurrentOrder(), nullptr, c.near, c.distance);
        EXPECT_NEAR(u->m_pSteering->GetMaxSpeed(), c.expected, 1e-4f)
            << c.modifier << " " << c.priority << " " << c.near << " " << c.distance << " " << c.belowRuns;
    }
}

TEST_F(UnitMotionTest, ARiderUsesItsHorsesCategoryRadiusAndGoalMarker)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* rider = MakeWalker(40, 40);
    Unit* horse = MakeUnit(kHorseKind, 40, 40);
    EXPECT_NEAR(rider->GetFootprintRadius(), std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(horse->GetPathingCategory(), PATHING_CATEGORY_FLOATER);
    EXPECT_EQ(horse->m_pPathGenerator, gPathGenerators[PATHING_CATEGORY_FLOATER]);
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    horse->m_pRider = rider;
    horse->m_Riding = 1;
    EXPECT_NEAR(rider->GetFootprintRadius(), std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(rider->GetPathingCategory(), PATHING_CATEGORY_FLOATER);
    EXPECT_EQ(rider->GetPassabilityMatrix(), gLevel.GetPathingCategoryObject(PATHING_CATEGORY_FLOATER));
    // Both goal markers go with the rider's.
    horse->SetGoalMarker(Z_Vector(50, 50, 0));
    rider->SetGoalMarker(Z_Vector(51, 50, 0));
    EXPECT_TRUE(horse->m_GoalMarker.IsInProximityIndex());
    EXPECT_TRUE(rider->m_GoalMarker.IsInProximityIndex());
    rider->ClearPath();
    EXPECT_FALSE(horse->m_GoalMarker.IsInProximityIndex());
    EXPECT_FALSE(rider->m_GoalMarker.IsInProximityIndex());
}

TEST_F(UnitMotionTest, PathsComeAndGoWithTheUnitsOrders)
{
    ASSERT_TRUE(StartLevel(kWallLevel));
    Unit* u = MakeWalker(60, 40);
    const uint32_t freePaths = CountFreePaths();
    ASSERT_NE(u->Replan(u->m_Position, Z_Vector(60, 90, 0), u->m_pPathGenerator, 0), nullptr);
    EXPECT_EQ(CountFreePaths(), freePaths - 1);
    const uint32_t nodes = u->m_pPath->GetNodeCount();
    ASSERT_GE(nodes, 2u);  // through the gap
    EXPECT_EQ(u->AdvancePathNode(), 1);
    EXPECT_EQ(u->m_pPath->GetNodeCount(), nodes - 1);
    // Replanning frees the old path first.
    ASSERT_NE(u->Replan(u->m_Position, Z_Vector(60, 90, 0), u->m_pPathGenerator, 0), nullptr);
    EXPECT_EQ(CountFreePaths(), freePaths - 1);
    // Any new order drops it.
    u->m_GroupArrived = 1;
    ASSERT_EQ(u->AddOrder(MoveOrder(70, 40)), 1);
    EXPECT_EQ(u->m_pPath, nullptr);
    EXPECT_EQ(u->m_GroupArrived, 0);
    EXPECT_EQ(CountFreePaths(), freePaths);
    // A released unit gives its path back.
    ASSERT_NE(u->Replan(u->m_Position, Z_Vector(60, 90, 0), u->m_pPathGenerator, 0), nullptr);
    UnitManager::DestroyUnit(u);
    EXPECT_EQ(CountFreePaths(), freePaths);
}

TEST_F(UnitMotionTest, BadlyWoundedIsBelowTheWorldsPercentage)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = MakeWalker(40, 40);
    const int32_t max = u->GetMaxHealth();
    ASSERT_EQ(max, 100);
    struct Case {
        int32_t health;  // 16.16
        int32_t wounded;
    } cases[] = {
        // 0.01 is 655 in 16.16, so the limit of 25 % lies just below 25 %.
        {100 << 16, 0}, {25 << 16, 0}, {(25 << 16) - 800, 0}, {(25 << 16) - 1000, 1}, {24 << 16, 1}, {0, 1},
    };
    for (const Case& c : cases) {
        u->m_Health = c.health;
        EXPECT_EQ(u->IsBadlyWounded(), c.wounded) << c.health;
    }
    u->m_Health = 10 << 16;
    EXPECT_EQ(u->ChooseAnimation(28), 29);
    EXPECT_EQ(u->ChooseAnimation(10), 10);  // no state 11: falls back to 10
}

}  // namespace
