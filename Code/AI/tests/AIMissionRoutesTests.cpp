// The war-party route finders on the fixture's flat 64 x 64-cell level,
// with the fog of war as player 2 (the computer player 1's enemy) sees it.
#include <gtest/gtest.h>

#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIMissionRoutes.h"
#include "AIGameFixture.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

class AIMissionRoutesTest : public AIGameTest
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
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
        m_AI = AIManager::GetAI(1);
        ASSERT_NE(m_AI, nullptr);
        m_AI->SetEnemyPlayer(2);
        m_Leader = Spawn(AI_TEST_SOLDIER, 1, 20, 64);
    }
    void TearDown() override
    {
        FogOfWar::Free();
        FreePathPools();
        DestroyPathGenerators();
        AIGameTest::TearDown();
    }
    // An enemy unit that sees `radius` around the point, and the fog of
    // every player computed.
    void Watch(float x, float y, float radius)
    {
        Unit* u = Spawn(AI_TEST_SOLDIER, 2, x, y);
        u->SetSightRadius(radius);
        u->SnapshotSightPosition();
        Sight();
    }
    static void Sight()
    {
        FogOfWar::MarkAllUnitSightDirty();
        for (int32_t i = 0; i < 10; ++i)
            FogOfWar::Update();
    }
    AIMissionRoutes Routes() { return AIMissionRoutes(m_AI, m_Leader, m_Candidates); }
    static bool Seen(const Z_Vector& p) { return FogOfWar::IsPointVisible(2, p.x, p.y) != 0; }

    AI* m_AI = nullptr;
    Unit* m_Leader = nullptr;
    Z_Vector m_Candidates[AI_ROUTE_CANDIDATES];
};

TEST_F(AIMissionRoutesTest, HiddenPointOnRayStopsAfterTenHiddenCells)
{
    FogOfWar::SetEnabled(1);
    Sight();
    // Nothing is seen: cells 10..19 of the row are the first ten hidden ones.
    const Z_Vector p = Routes().FindHiddenPointOnRay(Z_Vector(20, 40, 0), Z_Vector(1, 0, 0), 2);
    EXPECT_FLOAT_EQ(p.x, 38.0f);
    EXPECT_FLOAT_EQ(p.y, 40.0f);

    // Seen cells restart the count: the point lies ten cells past the edge
    // of the watcher's sight.
    Watch(40, 40, 10);
    const Z_Vector q = Routes().FindHiddenPointOnRay(Z_Vector(20, 40, 0), Z_Vector(1, 0, 0), 2);
    EXPECT_FALSE(Seen(q));
    EXPECT_GT(q.x, 50.0f + 9 * 2.0f);
}

TEST_F(AIMissionRoutesTest, HiddenPointOnRayWithoutHiddenRunGivesAFreeSpotAtTheMapEdge)
{
    FogOfWar::SetEnabled(0);  // everything is seen
    const Z_Vector p = Routes().FindHiddenPointOnRay(Z_Vector(20, 40, 0), Z_Vector(1, 0, 0), 2);
    EXPECT_GT(p.x, 115.0f);
    EXPECT_NEAR(p.y, 40.0f, 10.0f);
}

TEST_F(AIMissionRoutesTest, ScoredListSortsHighestFirstAndMovesALaterEqualEntryForward)
{
    struct Case
    {
        std::vector<float> in;
        std::vector<int32_t> order;  // indices of the input, sorted
    };
    const Case cases[] = {
        {{5, 3, 5}, {2, 0, 1}},  // out of order: in front of the first not greater
        {{5, 5, 3}, {0, 1, 2}},  // already in order: kept
        {{1, 2, 3}, {2, 1, 0}},
        {{-100000, -50000, 4}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<AIRouteScore> list;
        for (size_t i = 0; i < c.in.size(); ++i)
            list.push_back({Z_Vector(), c.in[i], static_cast<int32_t>(i)});
        AIMissionRoutes::SortScored(list);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].m_Index, c.order[i]) << "entry " << i;
    }
}

// A party takes the first match of its look-ahead point in the route as the
// end of its leg, so a route through one point twice made it walk the loop
// for ever: routes leave every loop out.
TEST_F(AIMissionRoutesTest, RoutesLeaveOutEveryLoop)
{
    struct Case
    {
        std::vector<int32_t> in;  // points by x
        std::vector<int32_t> out;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}},        // nothing repeats
        {{0, 1, 2, 1, 3}, {0, 1, 3}},        // back to 1: the loop 2, 1 goes
        {{0, 1, 2, 0, 3}, {0, 3}},           // back to the start
        {{0, 1, 2, 1, 2, 1, 4}, {0, 1, 4}},  // the same loop walked twice
        {{0, 1, 1, 2}, {0, 1, 2}},           // a point given twice in a row
        {{0, 1, 2, 3, 1, 2}, {0, 1, 2}},     // the end lies on a loop
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Z_Vector> list;
        for (int32_t x : c.in)
            list.push_back(Z_Vector(static_cast<float>(x), 5.0f, 0.0f));
        AIMissionRoutes::CutLoops(list);
        std::vector<int32_t> got;
        for (const Z_Vector& p : list)
            got.push_back(static_cast<int32_t>(p.x));
        EXPECT_EQ(got, c.out);
    }
}

TEST_F(AIMissionRoutesTest, HiddenPathDetoursAroundTheSeenStretch)
{
    FogOfWar::SetEnabled(1);
    Watch(64, 64, 12);
    std::vector<Z_Vector> list;
    int32_t region = -1;
    const Z_Vector to(110, 64, 0);
    Routes().BuildHiddenPath(list, m_Leader->m_Position, to, &region);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list.front().x, m_Leader->m_Position.x);
    for (const Z_Vector& p : list)
        EXPECT_FALSE(Seen(p)) << p.x << " " << p.y;
    EXPECT_EQ(region, static_cast<int32_t>(RegionAt(list.back().x, list.back().y)));

    // With everything seen the walk never leaves sight: no detour.
    FogOfWar::SetEnabled(0);
    std::vector<Z_Vector> direct;
    Routes().BuildHiddenPath(direct, m_Leader->m_Position, to, &region);
    ASSERT_GE(direct.size(), 2u);
    for (size_t i = 1; i + 1 < direct.size(); ++i)
        EXPECT_NEAR(direct[i].y, 64.0f, 4.0f);
}

TEST_F(AIMissionRoutesTest, RingRouteFromAFullySeenRingIsOnlyItsStart)
{
    FogOfWar::SetEnabled(0);
    std::vector<Z_Vector> list;
    Routes().BuildRingRoute(m_Leader->m_Position, Z_Vector(80, 64, 0), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, m_Leader->m_Position.x);

    // A target off the map cannot be reached: no route.
    Routes().BuildRingRoute(m_Leader->m_Position, Z_Vector(-40, -40, 0), list);
    EXPECT_TRUE(list.empty());
}

TEST_F(AIMissionRoutesTest, RingRouteGoesAroundToTheHiddenSide)
{
    FogOfWar::SetEnabled(1);
    Watch(80, 64, 10);
    std::vector<Z_Vector> list;
    Routes().BuildRingRoute(m_Leader->m_Position, Z_Vector(80, 64, 0), list);
    ASSERT_GE(list.size(), 2u);
    // It ends on the far side of the target.
    EXPECT_GT(list.back().x, 80.0f);
    EXPECT_FALSE(Seen(list.back()));
}

TEST_F(AIMissionRoutesTest, PushOutOfSightCutsARouteWhoseSeenStretchEndsAtTheBorder)
{
    FogOfWar::SetEnabled(1);
    Watch(64, 120, 8);
    // The middle segment runs hidden, then through sight, to a point at the
    // map's high edge.
    std::vector<Z_Vector> list = {Z_Vector(20, 120, 0), Z_Vector(40, 120, 0), Z_Vector(80, 125, 0),
                                  Z_Vector(100, 100, 0)};
    Routes().PushRouteOutOfSight(list, Z_Vector(64, 100, 0));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].x, 40.0f);
}

TEST_F(AIMissionRoutesTest, ExploreRouteCloseToTheTargetGoesStraightThere)
{
    int32_t nearTarget = 0;
    std::vector<Z_Vector> list;
    const Z_Vector target(40, 70, 0);
    Routes().BuildExploreRoute(m_Leader->m_Position, target, list, &nearTarget);
    EXPECT_EQ(nearTarget, 1);
    ASSERT_GE(list.size(), 2u);
    EXPECT_NEAR(list.back().x, target.x, 1.0f);
    EXPECT_NEAR(list.back().y, target.y, 1.0f);

    // Farther away the walk heads for a region near the target and draws
    // from the computer players' stream.
    Routes().BuildExploreRoute(m_Leader->m_Position, Z_Vector(110, 110, 0), list, &nearTarget);
    EXPECT_EQ(nearTarget, 0);
    EXPECT_FALSE(list.empty());
}

TEST_F(AIMissionRoutesTest, GuardTargetIsTheTowerUnlessABuildingIsMoreThanFiveNearer)
{
    Building* tower = Place(AI_TEST_TOWER, 1, 60, 20);
    Building* hut = Place(3, 1, 20, 44);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(hut, nullptr);
    const Z_Vector point(20, 20, 0);  // tower 40 away, hut 24 away
    EXPECT_EQ(Routes().FindGuardTarget(point, {}), hut);
    const Z_Vector nearer(39, 33, 0);  // tower ~24.7, hut ~22.0: within 5
    EXPECT_EQ(Routes().FindGuardTarget(nearer, {}), tower);
    // A region another party already targets is left out (and when that
    // leaves nothing, the plain nearest building is taken).
    const int32_t towerRegion = static_cast<int32_t>(RegionAt(60, 20));
    EXPECT_EQ(Routes().FindGuardTarget(nearer, {towerRegion}), hut);
}

}  // namespace
