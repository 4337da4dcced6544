// Building footprints and the free-spot search on small levels built by the
// level writer: what blocks a spot, the ring order of the searches, the band
// search, region nearness, the detour cache and the cell line walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/BuildingFootprint.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/PathingRegionMap.h"
#include "World/ProximityIndex.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Matrix.h"

namespace {

// 64 x 64 world units of flat ground split by a closed wall around x = 40:
// the east strip is a component of its own.
const char* const kWalledLevel = R"(
name "Spots"
size 32 32
height flat 0
height wall 40 -4 40 68 2 10
pathing 0 1.5 block
pathing 3 1.5 block
)";

// 256 x 256 world units with a wall at x = 128 open only above y = 200: a
// walk from one side of the wall to the other is long near the bottom.
const char* const kDetourLevel = R"(
name "Detour"
size 128 128
height flat 0
height wall 128 -4 128 200 2 10
pathing 0 1.5 block
pathing 3 1.5 block
)";

// 256 x 256 world units of open flat ground.
const char* const kOpenLevel = R"(
name "Open"
size 128 128
height flat 0
pathing 0 1.5 block
pathing 3 1.5 block
)";

bool LoadSpotTestData()
{
    // Objects kind 10 uses model 3, whose row marks an obstacle; kind 11
    // uses model 4, which does not.
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5 C37=1.5\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
        {"Data_Objects", "default C2=-1\nrow 10 C2=3\nrow 11 C2=4\n"},
        {"Data_Models", "row 3 C3=1\nrow 4 C3=0\n"},
    };
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error))
        return false;
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

class SpotLevelTest : public ::testing::Test
{
protected:
    void Build(const char* description)
    {
        ASSERT_TRUE(LoadSpotTestData());
        Z_InitTrigTables();
        gLevel.Clear();
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(description, gLevel, &error)) << error;
        CreatePathGenerators(gLevel);
        InitPathPools();
        const Terrain* t = gLevel.GetTerrain();
        InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
        ASSERT_EQ(ObjectManager::Init(), 1);
        BuildingManager::Reset();
    }
    void TearDown() override
    {
        BuildingManager::Reset();
        ObjectManager::Shutdown();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        FreeProximityIndices();
        FreePathPools();
        DestroyPathGenerators();
        gLevel.Clear();
    }

    // A soldier whose footprint half-extents are hx, hy.
    static Unit* Body(float x, float y, float hx = 0.5f, float hy = 0.5f)
    {
        Unit* u = UnitManager::CreateUnit(3, 0, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        u->m_FootprintHalfExtents.Set(hx, hy, 0.0f);
        u->UpdateFootprintRadius();
        gUnitProximity.MoveObject(u);
        return u;
    }

    // A building of half-extents hx, hy turned by the angle.
    static Building* House(float x, float y, float hx, float hy, float rotation)
    {
        Building* b = BuildingManager::CreateBuilding(1, 0);
        EXPECT_NE(b, nullptr);
        b->m_FootprintHalfExtents.Set(hx, hy, 0.0f);
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), rotation);
        return b;
    }

    static PathGenerator* Walker() { return gPathGenerators[PATHING_CATEGORY_WALKER]; }

    void CheckSpiralThroughACrowd(const char* level);
};

using FreeSpotTest = SpotLevelTest;

}  // namespace

TEST(BuildingFootprint, RotatedRectangleGivesCornersEdgesAndNearestOutlinePoint)
{
    // 4 x 2 rectangle turned a quarter turn and moved to (10, 20): corner 1
    // (x0, y1) = (-2, 1) lands on (9, 18).
    Z_Matrix m;
    m.SetRotationZ(RAD_90);
    m.SetTranslation(10.0f, 20.0f, 7.0f);
    BuildingFootprint f;
    f.Set(-2.0f, -1.0f, 2.0f, 1.0f, m);
    EXPECT_NEAR(f.m_Corner1.x, 9.0f, 1e-5f);
    EXPECT_NEAR(f.m_Corner1.y, 18.0f, 1e-5f);
    EXPECT_EQ(f.m_Corner1.z, 0.0f);
    EXPECT_NEAR(f.m_Corner4.x, 11.0f, 1e-5f);
    EXPECT_NEAR(f.m_Corner4.y, 22.0f, 1e-5f);
    EXPECT_NEAR(f.m_LengthU, 4.0f, 1e-5f);
    EXPECT_NEAR(f.m_LengthV, 2.0f, 1e-5f);
    EXPECT_NEAR(f.m_Diagonal, std::sqrt(20.0f), 1e-5f);
    EXPECT_NEAR(f.m_EdgeU.y, 1.0f, 1e-6f);

    struct Case
    {
        float px, py;
        float ox, oy;
        int32_t inside;
    };
    // The turned rectangle covers x 9..11, y 18..22.
    const Case cases[] = {
        {12.0f, 20.0f, 11.0f, 20.0f, 0},  // beside a long edge
        {10.0f, 16.0f, 10.0f, 18.0f, 0},  // below a short edge
        {13.0f, 25.0f, 11.0f, 22.0f, 0},  // off a corner
        {10.8f, 19.0f, 11.0f, 19.0f, 1},  // inside: nearest edge
        {9.5f, 21.5f, 9.0f, 21.5f, 1},
    };
    for (const Case& c : cases) {
        Z_Vector out;
        int32_t inside = -1;
        f.ClosestPoint(Z_Vector(c.px, c.py, 3.0f), &out, &inside);
        EXPECT_NEAR(out.x, c.ox, 1e-4f) << c.px << "," << c.py;
        EXPECT_NEAR(out.y, c.oy, 1e-4f) << c.px << "," << c.py;
        EXPECT_EQ(inside, c.inside) << c.px << "," << c.py;
    }
}

TEST(FreeSpotHelpers, PickNearerKeepsTheFirstOnATie)
{
    Z_Vector out;
    PickNearer(Z_Vector(0, 0, 9), Z_Vector(3, 4, 1), Z_Vector(-4, 3, 2), &out);
    EXPECT_EQ(out.z, 1.0f);  // equal distances: a
    PickNearer(Z_Vector(0, 0, 0), Z_Vector(3, 4, 1), Z_Vector(1, 1, 2), &out);
    EXPECT_EQ(out.z, 2.0f);
    PickNearer(Z_Vector(0, 0, 50), Z_Vector(1, 1, 1), Z_Vector(1, 2, -50), &out);
    EXPECT_EQ(out.z, 1.0f);  // heights do not count
}

TEST_F(FreeSpotTest, MapEdgeAndUnitBodiesBlockAtExactlyTheSumOfRadii)
{
    Build(kWalledLevel);
    EXPECT_EQ(IsInMap(Z_Vector(64.0f, 5.0f, 0.0f)), 0);
    EXPECT_EQ(IsInMap(Z_Vector(63.999f, 5.0f, 0.0f)), 1);
    EXPECT_EQ(IsInMap(Z_Vector(0.0f, -0.001f, 0.0f)), 0);
    EXPECT_EQ(IsSpotFree(Z_Vector(64.0f, 5.0f, 0.0f), 1.0f, nullptr, nullptr, 0), 0);

    // Footprint radius 2.5; with a spot radius of 2.5 a spot at (3, 4) from
    // the unit touches it.
    Body(10.0f, 10.0f, 1.5f, 2.0f);
    EXPECT_EQ(IsSpotFree(Z_Vector(13.0f, 14.0f, 0.0f), 2.5f, nullptr, nullptr, 0), 0);
    EXPECT_EQ(IsSpotFree(Z_Vector(13.0f, 14.01f, 0.0f), 2.5f, nullptr, nullptr, 0), 1);
    // Only structures count for the structure test.
    EXPECT_EQ(IsSpotFreeOfStructures(Z_Vector(10.0f, 10.0f, 0.0f), 2.5f, nullptr), 1);
}

TEST_F(FreeSpotTest, TheSearchersOwnUnitsAndDeadOrMovingUnitsDoNotBlock)
{
    Build(kWalledLevel);
    const Z_Vector spot(20.0f, 20.0f, 0.0f);
    Unit* me = Body(10.0f, 10.0f);
    Unit* other = Body(30.0f, 30.0f);
    Unit* horse = Body(20.0f, 20.5f);
    Unit* stranger = Body(20.5f, 20.0f);
    auto test = [&](Unit* searcher, Unit* otherUnit, int32_t ignoreMoving) {
        return IsSpotFree(spot, 1.0f, searcher, otherUnit, ignoreMoving);
    };
    EXPECT_EQ(test(me, nullptr, 0), 0);  // horse and stranger both stand there
    gUnitProximity.RemoveObject(stranger);

    me->m_pMount = horse;
    EXPECT_EQ(test(me, nullptr, 0), 1) << "own mount";
    me->m_pMount = nullptr;
    me->m_pClaimedHorse = horse;
    EXPECT_EQ(test(me, nullptr, 0), 1) << "own reserved horse";
    me->m_pClaimedHorse = nullptr;
    EXPECT_EQ(test(me, horse, 0), 1) << "the other unit";
    other->m_pMount = horse;
    EXPECT_EQ(test(me, other, 0), 1) << "the other unit's mount";
    other->m_pMount = nullptr;
    EXPECT_EQ(test(nullptr, nullptr, 0), 0);

    // A unit running a move order blocks unless moving units are ignored.
    Order move;
    move.m_Kind = ORDER_MOVE;
    move.m_Priority = 1;
    ASSERT_EQ(horse->AddOrder(move), 1);
    ASSERT_EQ(horse->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(test(nullptr, nullptr, 0), 0);
    EXPECT_EQ(test(nullptr, nullptr, 1), 1);
    horse->ClearOrders();
    horse->Kill();
    EXPECT_EQ(test(nullptr, nullptr, 0), 1) << "a dead unit";
}

TEST_F(FreeSpotTest, ReservedStoppingSpotsBlockWhileMovingUnitsAreIgnored)
{
    Build(kWalledLevel);
    // A marker is a point: it counts when it lies in the square of the spot
    // radius around the spot and within the unit's footprint radius (0.5)
    // plus the spot radius (2): a spot (1.5, 2) from it touches it.
    Unit* mover = Body(10.0f, 10.0f, 0.0f, 0.5f);
    mover->SetGoalMarker(Z_Vector(30.0f, 30.0f, 0.0f));
    const Z_Vector touching(31.5f, 32.0f, 0.0f);
    EXPECT_EQ(IsSpotFree(touching, 2.0f, nullptr, nullptr, 1), 0);
    EXPECT_EQ(IsSpotFree(Z_Vector(31.51f, 32.0f, 0.0f), 2.0f, nullptr, nullptr, 1), 1);
    EXPECT_EQ(IsSpotFree(touching, 2.0f, nullptr, nullptr, 0), 1);  // markers count only then
    EXPECT_EQ(IsSpotFree(touching, 2.0f, mover, nullptr, 1), 1);    // its own marker
    EXPECT_EQ(IsSpotFree(touching, 2.0f, nullptr, mover, 1), 1);    // the other unit's marker
    // Around the marker the first ring is taken, the second is free.
    Z_Vector out;
    ASSERT_EQ(FindFreeSpot(Z_Vector(30.0f, 30.0f, 0.0f), 1.0f, &out, nullptr, 10.0f, nullptr, 0, 0), 1);
    EXPECT_NEAR(out.Distance2D(Z_Vector(30.0f, 30.0f, 0.0f)), 2.0f, 1e-5f);
}

// Each asker's next spot is first tested against the body that blocked its
// last one: that body must block only as the query of the spot would find
// it, whatever happened to it since.
TEST_F(FreeSpotTest, TheBodyThatBlockedAnAskersLastSpotBlocksItsNextOnlyAsTheQueryFindsIt)
{
    Build(kWalledLevel);
    const float r = 0.5f, h = 0.3f, q = gUnitProximity.GetQuantum();
    Unit* me = Body(5.0f, 5.0f);
    Unit* fresh = Body(5.0f, 50.0f);
    Unit* elsewhere = Body(50.0f, 50.0f);
    const Z_Vector spot(20.0f, 20.0f, 0.0f);
    // The answer for `me` once `b` blocked its last spot, and for an asker
    // whose last blocker stands far away.
    const auto hinted = [&](Unit* b, const Z_Vector& at, Unit* other, int32_t ignoreMoving) {
        EXPECT_EQ(IsSpotFree(b->m_Position, r, me, nullptr, 0), 0);
        return IsSpotFree(at, r, me, other, ignoreMoving);
    };
    const auto unhinted = [&](const Z_Vector& at, Unit* other, int32_t ignoreMoving) {
        EXPECT_EQ(IsSpotFree(elsewhere->m_Position, r, fresh, nullptr, 0), 0);
        return IsSpotFree(at, r, fresh, other, ignoreMoving);
    };
    // A square body beside the spot, its near edge `hair` keys beyond the
    // spot's rectangle on x: whether it blocks is the footprint's keys' call.
    int freeCases = 0, blockedCases = 0;
    for (const float hair : {-1.0f, -0.6f, -0.3f, 0.0f, 0.3f, 0.6f, 1.0f}) {
        SCOPED_TRACE(hair);
        Unit* beside = Body(spot.x + h + r + hair * q, spot.y, h, h);
        ASSERT_LT(beside->m_Position.Distance2D(spot), beside->GetFootprintRadius() + r);
        const int32_t want = unhinted(spot, nullptr, 1);
        EXPECT_EQ(hinted(beside, spot, nullptr, 1), want);
        (want != 0 ? freeCases : blockedCases) += 1;
        gUnitProximity.RemoveObject(beside);
    }
    EXPECT_GT(freeCases, 0);
    EXPECT_GT(blockedCases, 0);

    // A body standing on the spot, then changed after it blocked.
    Unit* b = Body(spot.x + 0.2f, spot.y);
    EXPECT_EQ(hinted(b, spot, nullptr, 1), 0);
    EXPECT_EQ(hinted(b, spot, b, 1), 1) << "the other unit";
    Order move;
    move.m_Kind = ORDER_MOVE;
    move.m_Priority = 1;
    ASSERT_EQ(b->AddOrder(move), 1);
    EXPECT_EQ(hinted(b, spot, nullptr, 0), 0) << "moving, with moving units counted";
    EXPECT_EQ(IsSpotFree(b->m_Position, r, me, nullptr, 0), 0);
    EXPECT_EQ(IsSpotFree(spot, r, me, nullptr, 1), 1) << "moving, with moving units ignored";
    b->FinishOrder();
    ASSERT_NE(b->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(hinted(b, spot, nullptr, 1), 0);
    b->m_Position.x = spot.x + 3.0f;
    EXPECT_EQ(IsSpotFree(spot, r, me, nullptr, 1), 1) << "moved away, its footprint not yet moved";
    gUnitProximity.MoveObject(b);
    EXPECT_EQ(IsSpotFree(spot, r, me, nullptr, 1), 1) << "moved away";
    b->m_Position.x = spot.x + 0.2f;
    gUnitProximity.MoveObject(b);
    EXPECT_EQ(hinted(b, spot, nullptr, 1), 0);
    gUnitProximity.RemoveObject(b);
    EXPECT_EQ(IsSpotFree(spot, r, me, nullptr, 1), 1) << "no longer filed";
}

TEST_F(FreeSpotTest, RotatedBuildingsBlockInsideAlwaysAndNearTheirOutlineOnTheGround)
{
    Build(kWalledLevel);
    // 6 x 2 turned by 45 degrees around (20, 20); the unturned box is 17..23
    // by 19..21.
    House(20.0f, 20.0f, 3.0f, 1.0f, RAD_45);
    const Z_Vector inside(21.5f, 20.9f, 0.0f);
    EXPECT_EQ(IsSpotFree(inside, 0.01f, nullptr, nullptr, 0), 0);
    EXPECT_EQ(IsSpotFreeOfStructures(inside, 0.01f, nullptr), 0);
    // In the unturned box but 1.33 beside the turned rectangle.
    EXPECT_EQ(IsSpotFree(Z_Vector(22.5f, 19.2f, 0.0f), 0.5f, nullptr, nullptr, 0), 1);
    // Beside the long edge, 1 away from the outline.
    const Z_Vector beside(20.0f - 1.4142135f, 20.0f + 1.4142135f, 0.0f);
    EXPECT_EQ(IsSpotFree(beside, 0.9f, nullptr, nullptr, 0), 1);
    EXPECT_EQ(IsSpotFree(beside, 1.1f, nullptr, nullptr, 0), 0);
    // The outline lies on the ground and the spot keeps its height.
    EXPECT_EQ(IsSpotFree(Z_Vector(beside.x, beside.y, 5.0f), 1.1f, nullptr, nullptr, 0), 1);
    EXPECT_EQ(IsSpotFree(Z_Vector(inside.x, inside.y, 5.0f), 0.01f, nullptr, nullptr, 0), 0);
}

TEST_F(FreeSpotTest, ObstacleWorldObjectsBlockAndOthersDoNot)
{
    Build(kWalledLevel);
    const Z_Matrix at(Z_Vector(20.0f, 20.0f, 0.0f), Z_Quaternion());
    WorldObject* crate = ObjectManager::CreateObject(11, 0, at, -1);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(IsSpotFree(Z_Vector(20.0f, 20.0f, 0.0f), 1.0f, nullptr, nullptr, 0), 1);
    ObjectManager::DestroyObject(crate);
    ASSERT_NE(ObjectManager::CreateObject(10, 0, at, -1), nullptr);
    EXPECT_EQ(IsSpotFree(Z_Vector(20.0f, 20.0f, 0.0f), 1.0f, nullptr, nullptr, 0), 0);
    EXPECT_EQ(IsSpotFreeOfStructures(Z_Vector(20.0f, 20.0f, 0.0f), 1.0f, nullptr), 0);
}

TEST_F(FreeSpotTest, PathingDecidesForAUnitAndReachIsNotAskedFromABlockedCell)
{
    Build(kWalledLevel);
    Unit* west = Body(10.0f, 10.0f);
    const Z_Vector east(56.0f, 10.0f, 0.0f), nearby(14.0f, 10.0f, 0.0f);
    ASSERT_EQ(Walker()->IsPassable(east), 1);
    EXPECT_EQ(IsSpotFree(east, 0.5f, nullptr, nullptr, 0), 1);
    EXPECT_EQ(IsSpotFree(east, 0.5f, west, nullptr, 0), 0);  // across the wall
    EXPECT_EQ(IsSpotFree(nearby, 0.5f, west, nullptr, 0), 1);
    EXPECT_EQ(IsSpotFreeOfStructures(east, 0.5f, west), 0);

    // Standing in the wall, a unit still finds spots on either side; the
    // structure test still asks whether it can reach them.
    Unit* stuck = Body(40.0f, 10.0f);
    ASSERT_EQ(Walker()->IsPassable(stuck->m_Position), 0);
    EXPECT_EQ(IsSpotFree(east, 0.5f, stuck, nullptr, 0), 1);
    EXPECT_EQ(IsSpotFreeOfStructures(east, 0.5f, stuck), 0);
    EXPECT_EQ(IsSpotFree(Z_Vector(40.0f, 30.0f, 0.0f), 0.5f, stuck, nullptr, 0), 0);  // the wall itself
    // Regions on either side of a closed wall are never near.
    EXPECT_EQ(IsRegionNear(Z_Vector(36.0f, 10.0f, 0.0f), Z_Vector(44.0f, 10.0f, 0.0f)), 0);
}

TEST_F(FreeSpotTest, RingsOfSixThirteenAndNineteenStartFacingTheUnitAndAlternate)
{
    Build(kWalledLevel);
    // The spot keeps the centre's height 5, so a tiny building blocks only
    // the candidate inside it.
    const Z_Vector centre(16.0f, 20.0f, 5.0f);
    const float r = 1.0f;
    // The searching unit stands due north: the rings start at 90 degrees.
    Unit* me = Body(16.0f, 30.0f);
    const float a0 = RAD_90;
    auto candidate = [&](int ring, int count, int k) {
        // k-th candidate of a ring: a0, +1, -1, +2, -2, ... steps.
        const float step = TWO_PI / static_cast<float>(count);
        const int n = (k + 1) / 2;
        const float angle = k == 0 ? a0 : (k % 2 ? a0 + static_cast<float>(n) * step : a0 - static_cast<float>(n) * step);
        const float R = static_cast<float>(ring) * r;
        return Z_Vector(centre.x + R * Z_CosF(angle), centre.y + R * Z_SinF(angle), 0.0f);
    };
    auto block = [&](const Z_Vector& p) { House(p.x, p.y, 0.05f, 0.05f, 0.0f); };

    struct Case
    {
        int blockedRings;   // rings 0.. fully blocked
        int blockedOnNext;  // leading candidates blocked on the next ring
        int ring, count, k;  // the expected spot
    };
    const Case cases[] = {
        {1, 0, 1, 6, 0},   // centre taken: ring 1 at a0
        {1, 1, 1, 6, 1},   // a0 taken: a0 + step
        {1, 2, 1, 6, 2},   // a0 and a0 + step taken: a0 - step
        {2, 1, 2, 13, 1},  // ring 1 (6 points) taken: ring 2 has 13
        {3, 2, 3, 19, 2},  // ring 2 (13) taken: ring 3 has 19
    };
    const int counts[] = {1, 6, 13, 19};
    for (const Case& c : cases) {
        BuildingManager::Reset();
        for (int ring = 0; ring < c.blockedRings; ++ring)
            for (int k = 0; k < counts[ring]; ++k)
                block(candidate(ring, counts[ring], k));
        for (int k = 0; k < c.blockedOnNext; ++k)
            block(candidate(c.blockedRings, counts[c.blockedRings], k));
        Z_Vector out = centre;
        ASSERT_EQ(FindFreeSpot(centre, r, &out, me, 10.0f, nullptr, 0, 0), 1) << c.ring << "/" << c.k;
        const Z_Vector want = candidate(c.ring, c.count, c.k);
        EXPECT_NEAR(out.x, want.x, 1e-4f) << c.ring << "/" << c.k;
        EXPECT_NEAR(out.y, want.y, 1e-4f) << c.ring << "/" << c.k;
        EXPECT_EQ(out.z, 5.0f);
    }
}

// Bodies of several sizes and reserved stopping spots crowd the centre; the
// searcher's and the other unit's own bodies and spots stand among them.
// The search answers the first spot, in the rings' order, that IsSpotFree
// takes, however far out it lies; a search that finds none leaves the last
// spot it tested. On either map (keys of a fine step or a coarser one) most
// taken spots are settled from near places first.
void SpotLevelTest::CheckSpiralThroughACrowd(const char* level)
{
    Build(level);
    std::mt19937 rng(6101);
    std::uniform_real_distribution<float> near(-7.0f, 7.0f), jitter(-0.2f, 0.2f), size(0.35f, 0.6f), fill(0.0f, 1.0f);
    const Z_Vector centre(20.0f, 32.0f, 0.0f);
    Unit* me = Body(centre.x + 1.0f, centre.y + 8.0f);
    Unit* other = Body(centre.x - 0.5f, centre.y);
    me->SetGoalMarker(centre);
    for (int i = -6; i <= 6; ++i)
        for (int j = -6; j <= 6; ++j)
            if (fill(rng) < 0.85f) {
                const float hx = size(rng);
                Body(centre.x + static_cast<float>(i) + jitter(rng), centre.y + static_cast<float>(j) + jitter(rng), hx,
                     hx);
            }
    // Passers-by, the dead and bodies without collision stand among them
    // and never block.
    for (int i = -6; i < 6; ++i)
        for (int j = -6; j < 6; ++j) {
            const int pick = (i + 13 * j + 91) % 4;
            if (pick == 3)
                continue;
            Unit* u = Body(centre.x + static_cast<float>(i) + 0.5f, centre.y + static_cast<float>(j) + 0.5f);
            if (pick == 0) {
                Order move;
                move.m_Kind = ORDER_MOVE;
                move.m_Priority = 1;
                ASSERT_EQ(u->AddOrder(move), 1);
            } else if (pick == 1) {
                u->Kill();
            } else {
                u->m_Collision = 0;
            }
        }
    for (int i = 0; i < 80; ++i)
        Body(4.0f + 0.1f * static_cast<float>(i), 60.0f)->SetGoalMarker(
            Z_Vector(centre.x + near(rng), centre.y + near(rng), 0.0f));

    for (const float r : {0.4f, 0.6f, 1.0f}) {
        // The rings' order: the centre, then each ring (spaced by the
        // radius, at least 0.5) from the searcher's side, alternating either
        // way, the angles stepped on from the last one each way.
        const float spacing = std::max(r, 0.5f);
        Z_Vector d(me->m_Position.x - centre.x, me->m_Position.y - centre.y, 0.0f);
        d.Normalize();
        const float a0 = d.y < 0.0f ? TWO_PI - Z_AcosF(d.x) : Z_AcosF(d.x);
        Z_Vector want, last;
        int tested = 0, testedWithinTwo = 0;
        bool found = false, foundWithinTwo = false;
        for (float ring = 0.0f; ring <= 12.0f && !found; ring += spacing) {
            const int count = std::max(1, static_cast<int>(TWO_PI * ring / spacing + 0.5f));
            const float step = TWO_PI / static_cast<float>(count);
            float plus = a0, minus = a0;
            for (int k = 0; k < count && !found; ++k, ++tested) {
                const float angle = k == 0 ? a0 : (k % 2 ? (plus += step) : (minus -= step));
                float sine = 0.0f, cosine = 0.0f;
                Z_SinCosF(angle, &sine, &cosine);
                const Z_Vector spot(cosine * ring + centre.x, sine * ring + centre.y, 0.0f);
                if (IsSpotFree(spot, r, me, other, 1)) {
                    want = spot;
                    found = true;
                }
                if (ring <= 2.0f) {
                    foundWithinTwo = found;
                    last = spot;
                    ++testedWithinTwo;
                }
            }
        }
        ASSERT_TRUE(found) << r;
        ASSERT_GT(tested, 20) << r;  // far past the first few spots
        Z_Vector out;
        ASSERT_EQ(FindFreeSpot(centre, r, &out, me, 12.0f, other, 0, 0), 1) << r;
        EXPECT_EQ(out.x, want.x) << r;
        EXPECT_EQ(out.y, want.y) << r;
        if (!foundWithinTwo && testedWithinTwo > 10) {
            ASSERT_EQ(FindFreeSpot(centre, r, &out, me, 2.0f, other, 0, 0), 0) << r;
            EXPECT_EQ(out.x, last.x) << r;
            EXPECT_EQ(out.y, last.y) << r;
        }
    }
}

TEST_F(FreeSpotTest, ASpiralThroughACrowdFindsTheSpotThatTestingEachSpotFinds)
{
    CheckSpiralThroughACrowd(kWalledLevel);
}

TEST_F(FreeSpotTest, ASpiralThroughACrowdOnALargeMapFindsTheSpotThatTestingEachSpotFinds)
{
    CheckSpiralThroughACrowd(kDetourLevel);
}

// A wide ring closed by bodies but for a gap far round on one side or the
// other: the search turns hundreds of spots each way before it meets the
// gap, settling the taken spots from near places all the way, and answers
// the spot that testing each spot of the ring in turn answers.
// Many searchers look round one target in a crowd, one after another, as
// attackers do in one turn: each finds what testing its own spots finds
// (its rings start facing it), also once bodies near the target have begun
// or ended a move, died or stepped aside without the unit index being told,
// between the searches.
TEST_F(FreeSpotTest, SearchersRoundOneTargetEachFindWhatTestingTheirOwnSpotsFinds)
{
    Build(kOpenLevel);
    std::mt19937 rng(2207);
    std::uniform_real_distribution<float> jitter(-0.15f, 0.15f), fill(0.0f, 1.0f);
    const Z_Vector centre(60.0f, 60.0f, 0.0f);
    const float r = 0.7f, inner = 0.7f, outer = 3.1f;
    Unit* target = Body(centre.x, centre.y);
    std::vector<Unit*> crowd, searchers;
    for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j)
            if ((i != 0 || j != 0) && fill(rng) < 0.8f)
                crowd.push_back(Body(centre.x + 1.05f * static_cast<float>(i) + jitter(rng),
                                     centre.y + 1.05f * static_cast<float>(j) + jitter(rng), 0.7f, 0.7f));
    for (int k = 0; k < 12; ++k) {
        const float a = 0.52f * static_cast<float>(k) + 0.1f;
        searchers.push_back(Body(centre.x + 7.0f * std::cos(a), centre.y + 7.0f * std::sin(a), 0.7f, 0.7f));
    }
    // The first spot, in a searcher's order, that IsSpotFree takes.
    const auto firstFree = [&](Unit* me, Z_Vector* want) {
        Z_Vector d(me->m_Position.x - centre.x, me->m_Position.y - centre.y, 0.0f);
        d.Normalize();
        const float a0 = d.y < 0.0f ? TWO_PI - Z_AcosF(d.x) : Z_AcosF(d.x);
        for (float ring = inner; ring <= outer; ring += r) {
            const int count = static_cast<int>(TWO_PI * ring / r + 0.5f);
            const float step = TWO_PI / static_cast<float>(count);
            float plus = a0, minus = a0;
            for (int k = 0; k < count; ++k) {
                const float angle = k == 0 ? a0 : (k % 2 ? (plus += step) : (minus -= step));
                float sine = 0.0f, cosine = 0.0f;
                Z_SinCosF(angle, &sine, &cosine);
                const Z_Vector spot(cosine * ring + centre.x, sine * ring + centre.y, 0.0f);
                if (IsSpotFree(spot, r, me, target, 1)) {
                    *want = spot;
                    return true;
                }
            }
        }
        return false;
    };
    int found = 0, none = 0;
    const auto searchAll = [&](const char* after) {
        for (int pass = 0; pass < 2; ++pass)
            for (Unit* me : searchers) {
                Z_Vector want, out;
                const bool free = firstFree(me, &want);
                ASSERT_EQ(FindFreeSpotSpiral(centre, r, &out, inner, outer, me, 0, target, 0, 0), free ? 1 : 0)
                    << after << " " << me->GetPoolIndex();
                if (free) {
                    EXPECT_EQ(out.x, want.x) << after;
                    EXPECT_EQ(out.y, want.y) << after;
                }
                ++(free ? found : none);
            }
    };
    searchAll("at first");
    // Changes that leave the unit index as it was, each near the spots.
    Order move;
    move.m_Kind = ORDER_MOVE;
    move.m_Priority = 1;
    std::vector<Unit*> near;
    for (Unit* u : crowd)
        if (u->m_Position.Distance2D(centre) < 3.5f)
            near.push_back(u);
    ASSERT_GE(near.size(), 12u);
    for (size_t i = 0; i < near.size(); i += 4)
        ASSERT_EQ(near[i]->AddOrder(move), 1);
    searchAll("begun moves");
    for (size_t i = 0; i < near.size(); i += 8)
        near[i]->FinishOrder();
    searchAll("ended moves");
    for (size_t i = 1; i < near.size(); i += 5)
        near[i]->Kill();
    searchAll("deaths");
    for (size_t i = 2; i < near.size(); i += 5)
        near[i]->m_Position.x += 0.4f;
    searchAll("steps aside");
    for (size_t i = 3; i < near.size(); i += 5)
        near[i]->m_Collision = 0;
    searchAll("no collision");
    EXPECT_GT(found, 0);
    EXPECT_GT(none, 0);
}

// Whether a target has room for a searcher is what testing each of the
// searcher's own spots finds, whatever spots the answer settles first: in
// crowds of several densities round the target, for searchers far off and
// for searchers standing in the crowd (whose own bodies never block), with
// goal markers among the bodies, alone and inside a scope that covers this
// target and another.
TEST_F(FreeSpotTest, RoomRoundATargetIsWhatTestingEachOfTheSearchersSpotsFinds)
{
    const float r = 0.7f, inner = 0.7f, outer = 3.1f;
    int found = 0, none = 0;
    for (const float density : {0.35f, 0.6f, 0.85f, 1.0f}) {
        for (const bool scoped : {false, true}) {
            TearDown();
            Build(kOpenLevel);
            std::mt19937 rng(static_cast<uint32_t>(density * 1000.0f) + (scoped ? 1u : 0u));
            std::uniform_real_distribution<float> jitter(-0.15f, 0.15f), fill(0.0f, 1.0f);
            const Z_Vector centre(60.0f, 60.0f, 0.0f);
            Unit* target = Body(centre.x, centre.y, 0.7f, 0.7f);
            std::vector<Unit*> crowd;
            for (int i = -5; i <= 5; ++i)
                for (int j = -5; j <= 5; ++j)
                    if ((i != 0 || j != 0) && fill(rng) < density)
                        crowd.push_back(Body(centre.x + 1.05f * static_cast<float>(i) + jitter(rng),
                                             centre.y + 1.05f * static_cast<float>(j) + jitter(rng), 0.7f, 0.7f));
            // A few units of the crowd have reserved stopping spots near
            // the target on their way there.
            for (size_t i = 0; i < crowd.size(); i += 9)
                crowd[i]->SetGoalMarker(Z_Vector(centre.x + 2.0f * std::cos(static_cast<float>(i)),
                                                 centre.y + 2.0f * std::sin(static_cast<float>(i)), 0.0f));
            std::vector<Unit*> searchers;
            for (int k = 0; k < 8; ++k) {
                const float a = 0.79f * static_cast<float>(k) + 0.1f;
                searchers.push_back(Body(centre.x + 7.0f * std::cos(a), centre.y + 7.0f * std::sin(a), 0.7f, 0.7f));
            }
            for (size_t i = 3; i < crowd.size(); i += 7)
                if (crowd[i]->m_Position.Distance2D(centre) < 2.5f)
                    searchers.push_back(crowd[i]);
            for (Unit* me : searchers) {
                // Any of the searcher's spots, in its own order, that
                // IsSpotFree takes and that lies near the target's region.
                Z_Vector d(me->m_Position.x - centre.x, me->m_Position.y - centre.y, 0.0f);
                d.Normalize();
                const float a0 = d.y < 0.0f ? TWO_PI - Z_AcosF(d.x) : Z_AcosF(d.x);
                bool free = false;
                for (float ring = inner; !free && ring <= outer; ring += r) {
                    const int count = static_cast<int>(TWO_PI * ring / r + 0.5f);
                    const float step = TWO_PI / static_cast<float>(count);
                    float plus = a0, minus = a0;
                    for (int k = 0; !free && k < count; ++k) {
                        const float angle = k == 0 ? a0 : (k % 2 ? (plus += step) : (minus -= step));
                        float sine = 0.0f, cosine = 0.0f;
                        Z_SinCosF(angle, &sine, &cosine);
                        const Z_Vector spot(cosine * ring + centre.x, sine * ring + centre.y, 0.0f);
                        free = IsSpotFree(spot, r, me, target, 1) && IsRegionNear(spot, centre);
                    }
                }
                SpotSearchScope scope;
                if (scoped) {
                    scope.Cover(centre, r, inner, outer);
                    scope.Cover(Z_Vector(centre.x + 4.0f, centre.y - 3.0f, 0.0f), r, inner, outer);
                }
                EXPECT_EQ(HasRoomInRings(centre, r, inner, outer, me, target), free ? 1 : 0)
                    << density << " " << scoped << " " << me->GetPoolIndex();
                Z_Vector out;
                EXPECT_EQ(FindFreeSpotSpiral(centre, r, &out, inner, outer, me, 0, target, 0, 1), free ? 1 : 0);
                ++(free ? found : none);
            }
        }
    }
    EXPECT_GT(found, 8) << none;
    EXPECT_GT(none, 8) << found;
}

// After a ring search round a target found nothing, the search out from
// the target that passes over its rings finds what FindFreeSpot finds, spot
// and all: in crowds thick enough to fill those rings, with the centre free
// or taken, searches reaching short of the rings, and rings that are not
// FindFreeSpot's (searched from another inner ring), which it searches as
// FindFreeSpot does.
TEST_F(FreeSpotTest, ASearchPastRingsFoundFullFindsWhatFindFreeSpotFinds)
{
    // Crowds out to `fill` from the target, or (fill 0) sixteen bodies 1.5
    // from it, which take every spot of the rings out to 3.1 and none of
    // the next: the first free spot lies just past the rings searched or
    // farther off.
    struct Case {
        float fill, inner, outer, farthest;
        bool centreTaken;
    };
    const Case cases[] = {
        {0.0f, 0.7f, 3.1f, 35.0f, true},  {0.0f, 0.7f, 3.1f, 3.4f, true},  {0.0f, 0.7f, 3.1f, 35.0f, false},
        {3.6f, 0.7f, 3.1f, 35.0f, true},  {4.0f, 0.7f, 3.1f, 35.0f, false}, {4.6f, 0.7f, 3.1f, 35.0f, true},
        {5.5f, 0.7f, 3.1f, 35.0f, true},  {3.0f, 0.7f, 2.2f, 12.0f, true},  {8.0f, 0.7f, 3.1f, 2.0f, true},
        {8.0f, 0.7f, 3.1f, 3.1f, true},   {4.0f, 0.9f, 3.1f, 35.0f, true},  {2.5f, 0.7f, 0.7f, 35.0f, true},
    };
    const float r = 0.7f;
    int compared = 0, foundPast = 0;
    for (const Case& c : cases) {
        TearDown();
        Build(kOpenLevel);
        std::mt19937 rng(static_cast<uint32_t>(c.fill * 100.0f + c.outer * 10.0f + c.farthest));
        std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
        const Z_Vector centre(60.0f, 60.0f, 0.0f);
        Unit* target = Body(centre.x, centre.y, 0.7f, 0.7f);
        for (int i = -9; i <= 9; ++i)
            for (int j = -9; j <= 9; ++j) {
                const Z_Vector at(centre.x + 0.9f * static_cast<float>(i) + jitter(rng),
                                  centre.y + 0.9f * static_cast<float>(j) + jitter(rng), 0.0f);
                if ((i != 0 || j != 0) && at.Distance2D(centre) <= c.fill)
                    Body(at.x, at.y, 0.7f, 0.7f);
            }
        for (int i = 0; c.fill == 0.0f && i < 16; ++i) {
            const float a = TWO_PI * static_cast<float>(i) / 16.0f + 0.1f;
            Body(centre.x + 1.5f * std::cos(a), centre.y + 1.5f * std::sin(a), 0.7f, 0.7f);
        }
        // The target's body takes the centre unless the searches pass over it.
        Unit* other = c.centreTaken ? nullptr : target;
        for (int k = 0; k < 10; ++k) {
            const float a = 0.63f * static_cast<float>(k) + 0.2f;
            Unit* me = Body(centre.x + 12.0f * std::cos(a), centre.y + 12.0f * std::sin(a), 0.7f, 0.7f);
            Z_Vector spiral;
            if (FindFreeSpotSpiral(centre, r, &spiral, c.inner, c.outer, me, 0, other, 0, 1))
                continue;
            Z_Vector want, past;
            const int32_t expected = FindFreeSpot(centre, r, &want, me, c.farthest, other, 0, 1);
            ASSERT_EQ(FindFreeSpotPastRings(centre, r, &past, me, c.farthest, other, c.inner, c.outer), expected)
                << c.fill << " " << c.outer << " " << c.farthest << " " << k;
            if (expected) {
                EXPECT_EQ(past.x, want.x) << c.fill << " " << k;
                EXPECT_EQ(past.y, want.y) << c.fill << " " << k;
                ++foundPast;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 40);
    EXPECT_GT(foundPast, 30);
}

TEST_F(FreeSpotTest, AWideRingSearchedFarAroundFindsTheSpotThatTestingEachSpotFinds)
{
    for (const float gapTurn : {3.0f, -3.0f, 2.2f, -2.6f}) {
        TearDown();
        Build(kOpenLevel);
        const Z_Vector centre(128.0f, 128.0f, 0.0f);
        const float ring = 110.0f, r = 0.5f;
        Unit* me = Body(centre.x + 1.0f, centre.y + 0.3f);
        Z_Vector d(me->m_Position.x - centre.x, me->m_Position.y - centre.y, 0.0f);
        d.Normalize();
        const float a0 = d.y < 0.0f ? TWO_PI - Z_AcosF(d.x) : Z_AcosF(d.x);
        // Bodies 0.8 apart along the ring, none within 2.5 of the gap.
        const Z_Vector gap(centre.x + ring * std::cos(a0 + gapTurn), centre.y + ring * std::sin(a0 + gapTurn), 0.0f);
        const int bodies = static_cast<int>(TWO_PI * ring / 0.8f);
        for (int i = 0; i < bodies; ++i) {
            const float a = TWO_PI * static_cast<float>(i) / static_cast<float>(bodies);
            const Z_Vector at(centre.x + ring * std::cos(a), centre.y + ring * std::sin(a), 0.0f);
            if (at.Distance2D(gap) > 2.5f)
                Body(at.x, at.y);
        }
        const int count = static_cast<int>(TWO_PI * ring / r + 0.5f);
        const float step = TWO_PI / static_cast<float>(count);
        float plus = a0, minus = a0;
        Z_Vector want;
        int tested = 0;
        for (; tested < count; ++tested) {
            const float angle = tested == 0 ? a0 : (tested % 2 ? (plus += step) : (minus -= step));
            float sine = 0.0f, cosine = 0.0f;
            Z_SinCosF(angle, &sine, &cosine);
            want = Z_Vector(cosine * ring + centre.x, sine * ring + centre.y, 0.0f);
            if (IsSpotFree(want, r, me, nullptr, 1))
                break;
        }
        ASSERT_LT(tested, count) << gapTurn;
        ASSERT_GT(tested, 800) << gapTurn;
        Z_Vector out;
        ASSERT_EQ(FindFreeSpotSpiral(centre, r, &out, ring, ring, me, 0, nullptr, 0, 0), 1) << gapTurn;
        EXPECT_EQ(out.x, want.x) << gapTurn;
        EXPECT_EQ(out.y, want.y) << gapTurn;
    }
}

// The candidates of one ring in the search's order: from angle 0 (no unit
// to face), alternating either way, the angles summed step by step.
static std::vector<Z_Vector> RingCandidates(const Z_Vector& centre, float ring, int count)
{
    const float step = TWO_PI / static_cast<float>(count);
    std::vector<Z_Vector> spots;
    float plus = 0.0f, minus = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float angle = k == 0 ? 0.0f : (k % 2 == 1 ? (plus += step) : (minus -= step));
        float sine = 0.0f, cosine = 0.0f;
        Z_SinCosF(angle, &sine, &cosine);
        spots.emplace_back(cosine * ring + centre.x, sine * ring + centre.y, 0.0f);
    }
    return spots;
}

TEST_F(FreeSpotTest, SpotsTakenOrFreeByAHairAreJudgedAsIsSpotFreeJudgesThem)
{
    // One ring of six candidates, a small body on each but one; that one's
    // body, or a far unit's reserved stopping spot, stands just beyond the
    // candidate or just within its reach. The search answers exactly the
    // first candidate that IsSpotFree takes, in its order, and a search that
    // finds none leaves exactly the last candidate in out. On either map
    // (keys of a fine step or a coarser one) the taken ones are settled from
    // their near places first.
    for (const char* level : {kWalledLevel, kDetourLevel}) {
        SCOPED_TRACE(level == kWalledLevel ? "small map" : "large map");
        if (level != kWalledLevel)
            TearDown();  // the small map's run
        Build(level);
        const Z_Vector centre(20.0f, 32.0f, 0.0f);
        const float r = 0.5f, ring = 0.5165f;  // candidates 0.5165 apart
        const int count = static_cast<int>(TWO_PI * ring / r + 0.5f);
        ASSERT_EQ(count, 6);
        const std::vector<Z_Vector> spots = RingCandidates(centre, ring, count);
        struct Case {
            int hairAt;
            float hair;  // beyond (+) or within (-) the sum of the radii
            int freeAt;  // the first free candidate, -1: none
            bool marker = false;
        };
        for (const Case c : {Case{1, 2e-4f, 1}, Case{1, -2e-4f, -1}, Case{4, 2e-4f, 4}, Case{5, 2e-4f, 5},
                             Case{5, -2e-4f, 5}, Case{2, 0.05f, 2}, Case{1, 2e-4f, 1, true},
                             Case{1, -2e-4f, -1, true}}) {
            UnitManager::Shutdown();
            ASSERT_EQ(UnitManager::Init(), 1);
            for (int k = 0; k < count; ++k) {
                Unit* u = Body(spots[k].x, spots[k].y, 0.01f, 0.01f);
                if (k != c.hairAt)
                    continue;
                const float out = (u->GetFootprintRadius() + r + c.hair) / ring;
                const Z_Vector at(spots[k].x + (spots[k].x - centre.x) * out,
                                  spots[k].y + (spots[k].y - centre.y) * out, 0.0f);
                if (c.marker) {
                    u->m_Position.Set(4.0f, 60.0f, 0.0f);
                    u->SetGoalMarker(at);
                } else {
                    u->m_Position = at;
                }
                gUnitProximity.MoveObject(u);
            }
            int firstFree = -1;
            for (int k = count - 1; k >= 0; --k)
                if (IsSpotFree(spots[k], r, nullptr, nullptr, 1))
                    firstFree = k;
            ASSERT_EQ(firstFree, c.freeAt) << c.hairAt << " " << c.hair;
            Z_Vector out(-1.0f, -1.0f, 0.0f);
            const int32_t found = FindFreeSpotSpiral(centre, r, &out, ring, ring, nullptr, 0, nullptr, 0, 0);
            const Z_Vector& want = spots[c.freeAt >= 0 ? c.freeAt : count - 1];
            EXPECT_EQ(found, c.freeAt >= 0 ? 1 : 0) << c.hairAt << " " << c.hair;
            EXPECT_EQ(out.x, want.x) << c.hairAt << " " << c.hair;
            EXPECT_EQ(out.y, want.y) << c.hairAt << " " << c.hair;
        }
    }
}

// A body within reach of a spot blocks it only where its footprint answers
// the spot's rectangle: square beside the spot on one axis, its near edge a
// hair inside or outside the rectangle's end (in keys of the index), the
// distance test passes either way and the footprint's keys decide. The
// search, which settles most taken spots without their exact tests, answers
// as IsSpotFree does on both maps, and some of these spots are free.
TEST_F(FreeSpotTest, ABodyBesideASpotBlocksItAsItsFootprintsEdgeKeyDecides)
{
    for (const char* level : {kWalledLevel, kDetourLevel}) {
        SCOPED_TRACE(level == kWalledLevel ? "small map" : "large map");
        if (level != kWalledLevel)
            TearDown();  // the small map's run
        Build(level);
        const float q = gUnitProximity.GetQuantum();
        const Z_Vector centre(20.0f, 32.0f, 0.0f);
        const float r = 0.5f, ring = 0.5165f, h = 0.3f;  // candidates 0.5165 apart
        const int count = static_cast<int>(TWO_PI * ring / r + 0.5f);
        ASSERT_EQ(count, 6);
        const std::vector<Z_Vector> spots = RingCandidates(centre, ring, count);
        int freeCases = 0, blockedCases = 0;
        for (const int at : {1, 4})
            for (const float dx : {1.0f, 0.0f, -1.0f})
                for (const float hair : {-3.0f, -1.0f, -0.6f, -0.3f, 0.0f, 0.3f, 0.6f, 1.0f, 1.6f, 3.0f}) {
                    SCOPED_TRACE(testing::Message() << at << " " << dx << " " << hair);
                    UnitManager::Shutdown();
                    ASSERT_EQ(UnitManager::Init(), 1);
                    // Tiny bodies on every other candidate (each reaches its
                    // own only), a square one beside this one: along x or y,
                    // its near edge `hair` keys beyond the rectangle's end.
                    for (int k = 0; k < count; ++k)
                        if (k != at)
                            Body(spots[k].x, spots[k].y, 0.01f, 0.01f);
                    const float off = h + r + hair * q, dy = dx == 0.0f ? -1.0f : 0.0f;
                    Unit* beside = Body(spots[at].x + dx * off, spots[at].y + dy * off, h, h);
                    ASSERT_LT(beside->m_Position.Distance2D(spots[at]), beside->GetFootprintRadius() + r);
                    int firstFree = -1;
                    for (int k = count - 1; k >= 0; --k)
                        if (IsSpotFree(spots[k], r, nullptr, nullptr, 1))
                            firstFree = k;
                    ASSERT_TRUE(firstFree == -1 || firstFree == at);
                    (firstFree == at ? freeCases : blockedCases) += 1;
                    Z_Vector out;
                    const int32_t found = FindFreeSpotSpiral(centre, r, &out, ring, ring, nullptr, 0, nullptr, 0, 0);
                    const Z_Vector& want = spots[firstFree >= 0 ? firstFree : count - 1];
                    EXPECT_EQ(found, firstFree >= 0 ? 1 : 0);
                    EXPECT_EQ(out.x, want.x);
                    EXPECT_EQ(out.y, want.y);
                }
        EXPECT_GT(freeCases, 0);
        EXPECT_GT(blockedCases, 0);
    }
}

TEST_F(FreeSpotTest, ASearchWithinLessThanTheRadiusTestsOnlyTheCentre)
{
    Build(kWalledLevel);
    const Z_Vector centre(16.0f, 20.0f, 0.0f);
    Z_Vector out;
    ASSERT_EQ(FindFreeSpot(centre, 1.0f, &out, nullptr, 0.9f, nullptr, 0, 0), 1);
    EXPECT_EQ(out.x, centre.x);
    EXPECT_EQ(out.y, centre.y);
    Body(16.0f, 20.0f);
    EXPECT_EQ(FindFreeSpot(centre, 1.0f, &out, nullptr, 0.9f, nullptr, 0, 0), 0);
    // The first ring (at 1) touches that unit; the second is free.
    EXPECT_EQ(FindFreeSpot(centre, 1.0f, &out, nullptr, 1.0f, nullptr, 0, 0), 0);
    EXPECT_EQ(FindFreeSpot(centre, 1.0f, &out, nullptr, 2.0f, nullptr, 0, 0), 1);
    EXPECT_NEAR(Z_Vector(out.x - centre.x, out.y - centre.y, 0.0f).Length(), 2.0f, 1e-5f);

    // Inward from the outer ring, starting on the side that faces the unit.
    Unit* me = Body(8.0f, 20.0f);
    ASSERT_EQ(FindFreeSpotSpiral(centre, 1.0f, &out, 2.0f, 3.0f, me, 1, nullptr, 0, 0), 1);
    EXPECT_NEAR(Z_Vector(out.x - centre.x, out.y - centre.y, 0.0f).Length(), 3.0f, 1e-5f);
    EXPECT_NEAR(out.x, 13.0f, 1e-5f);  // facing the unit to the west
}

TEST_F(FreeSpotTest, BandSearchPicksTheFreeSpotNearestTheStartAndOneRingWhenMinEqualsMax)
{
    Build(kWalledLevel);
    const Z_Vector target(20.0f, 30.0f, 0.0f);
    struct Case
    {
        float minimum, maximum;
        Z_Vector start;
        float distance;  // of the spot from the target
    };
    const Case cases[] = {
        {3.0f, 3.0f, Z_Vector(30.0f, 30.0f, 0.0f), 3.1f},  // one ring at the maximum plus 0.1
        {6.0f, 2.0f, Z_Vector(30.0f, 30.0f, 0.0f), 6.0f},  // swapped; the outer ring faces the start
        {2.0f, 6.0f, Z_Vector(23.0f, 30.0f, 0.0f), 3.0f},  // a start inside the band is matched
    };
    for (const Case& c : cases) {
        Z_Vector out(-1.0f, -1.0f, 9.0f);
        ASSERT_EQ(FindSpotInBand(c.start, target, 1.0f, &out, c.minimum, c.maximum, nullptr, nullptr, 0, 0, 0), 1);
        EXPECT_NEAR(out.x, target.x + c.distance, 1e-3f) << c.minimum << ".." << c.maximum;
        EXPECT_NEAR(out.y, target.y, 1e-3f) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(out.z, 0.0f);
    }
    // Taken spots are passed over for the next candidate of the same ring.
    Body(23.1f, 30.0f, 0.1f, 0.1f);
    Z_Vector out;
    ASSERT_EQ(FindSpotInBand(Z_Vector(30, 30, 0), target, 1.0f, &out, 3.0f, 3.0f, nullptr, nullptr, 0, 0, 0), 1);
    EXPECT_NEAR(out.DistanceSquared2D(target), 3.1f * 3.1f, 1e-2f);
    EXPECT_GT(out.y, target.y);  // a0 + step comes before a0 - step
    // Nothing free in the band.
    Body(20.0f, 30.0f, 5.0f, 5.0f);
    EXPECT_EQ(FindSpotInBand(Z_Vector(30, 30, 0), target, 1.0f, &out, 1.0f, 2.0f, nullptr, nullptr, 0, 0, 0), 0);
}

TEST_F(FreeSpotTest, BandSearchWithAClearLineSkipsSpotsBehindABuilding)
{
    Build(kWalledLevel);
    const Z_Vector target(20.0f, 30.0f, 0.0f), start(30.0f, 30.0f, 0.0f);
    Unit* me = Body(12.0f, 30.0f);
    House(21.5f, 30.0f, 0.3f, 0.3f, 0.0f);  // between the target and the first candidate
    Z_Vector out;
    ASSERT_EQ(FindSpotInBand(start, target, 1.0f, &out, 3.0f, 3.0f, me, nullptr, 0, 0, 0), 1);
    EXPECT_NEAR(out.x, 23.1f, 1e-4f);
    EXPECT_NEAR(out.y, 30.0f, 1e-4f);
    ASSERT_EQ(FindSpotInBand(start, target, 1.0f, &out, 3.0f, 3.0f, me, nullptr, 0, 0, 1), 1);
    EXPECT_NEAR(out.DistanceSquared2D(target), 3.1f * 3.1f, 1e-2f);
    EXPECT_GT(out.y, 30.5f);  // the next candidate, a0 + step
}

TEST_F(FreeSpotTest, RegionsAreNearWithinTwoLinksOfOneComponent)
{
    Build(kDetourLevel);
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
    ASSERT_NE(map, nullptr);
    // Walk region links from a point's region eastward along y = 8.
    const Z_Vector a(8.0f, 8.0f, 0.0f);
    std::vector<Z_Vector> east;  // one point per region along the row
    uint16_t last = map->GetRegionAt(a.x, a.y);
    for (float x = 8.0f; x < 120.0f && east.size() < 3; x += 1.0f) {
        const uint16_t r = map->GetRegionAt(x, 8.0f);
        if (r != last) {
            east.push_back(Z_Vector(x, 8.0f, 0.0f));
            last = r;
        }
    }
    ASSERT_EQ(east.size(), 3u);
    EXPECT_EQ(IsRegionNear(a, Z_Vector(9.0f, 9.0f, 0.0f)), 1);  // same region
    EXPECT_EQ(IsRegionNear(a, east[0]), 1);                     // neighbour
    EXPECT_EQ(IsRegionNear(east[1], a), 1);                     // neighbour of a neighbour
    EXPECT_EQ(IsRegionNear(a, east[2]), 0);                     // three links away
}

TEST_F(FreeSpotTest, LongDetoursAreRememberedPerRegionUpToSixteen)
{
    Build(kDetourLevel);
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
    Unit* me = Body(120.0f, 4.0f);
    const uint16_t home = map->GetRegionAt(120.0f, 4.0f);
    EXPECT_EQ(IsDetourTooLong(me, 110.0f, 20.0f), 0);  // a short walk on this side
    EXPECT_EQ(me->m_BadRegions.m_Count, 0u);
    EXPECT_EQ(me->m_BadRegions.m_Region, home);

    // Every spot behind the wall is a walk of about 400.
    std::vector<uint16_t> far;
    for (float y = 4.0f; y < 190.0f && far.size() < 20; y += 8.0f)
        for (float x = 136.0f; x < 250.0f && far.size() < 20; x += 8.0f) {
            const uint16_t r = map->GetRegionAt(x, y);
            bool seen = false;
            for (uint16_t f : far)
                seen |= f == r;
            if (seen)
                continue;
            far.push_back(r);
            EXPECT_EQ(IsDetourTooLong(me, x, y), 1) << x << "," << y;
        }
    ASSERT_GE(far.size(), 17u);
    EXPECT_EQ(me->m_BadRegions.m_Count, BAD_REGION_CACHE_SIZE);
    for (uint32_t i = 0; i < BAD_REGION_CACHE_SIZE; ++i)
        EXPECT_EQ(me->m_BadRegions.m_Regions[i], far[i]);

    // A remembered region is refused without a route: with every path taken
    // a fresh question cannot be answered long, a remembered one still is.
    std::vector<Path*> taken;
    while (Path* p = Path::Allocate())
        taken.push_back(p);
    EXPECT_EQ(IsDetourTooLong(me, 140.0f, 4.0f), 1);
    for (Path* p : taken)
        Path::Free(p);

    // Standing in another region empties the cache.
    me->SetPositionExact(Z_Vector(20.0f, 100.0f, 0.0f));
    ASSERT_NE(map->GetRegionAt(20.0f, 100.0f), home);
    EXPECT_EQ(IsDetourTooLong(me, 24.0f, 100.0f), 0);
    EXPECT_EQ(me->m_BadRegions.m_Count, 0u);
    EXPECT_EQ(IsDetourTooLong(me, 5000.0f, 100.0f), 1);  // off the map: no region
}

TEST_F(FreeSpotTest, LineWalksFindTheFirstPassableAndBlockedCellCorners)
{
    Build(kWalledLevel);
    const GridPathGenerator* g = static_cast<GridPathGenerator*>(Walker());
    int32_t firstWall = -1, firstPast = -1;
    for (int32_t c = 0; c < 32; ++c) {
        if (firstWall < 0 && !g->IsCellPassable(c, 5))
            firstWall = c;
        if (firstWall >= 0 && firstPast < 0 && g->IsCellPassable(c, 5))
            firstPast = c;
    }
    ASSERT_GT(firstWall, 0);
    ASSERT_GT(firstPast, firstWall);
    Z_Vector out(0, 0, 7);
    ASSERT_EQ(FindFirstBlockedCellOnLine(Z_Vector(3, 11, 0), Z_Vector(60, 11, 0), &out), 1);
    EXPECT_EQ(out.x, 2.0f * static_cast<float>(firstWall));
    EXPECT_EQ(out.y, 10.0f);
    EXPECT_EQ(out.z, 7.0f);
    const Z_Vector inWall(2.0f * static_cast<float>(firstWall) + 1.0f, 11.0f, 0.0f);
    ASSERT_EQ(FindFirstPassableCellOnLine(inWall, Z_Vector(60, 11, 0), &out), 1);
    EXPECT_EQ(out.x, 2.0f * static_cast<float>(firstPast));
    // Cells off the terrain are passed over.
    ASSERT_EQ(FindFirstPassableCellOnLine(Z_Vector(-20, 11, 0), Z_Vector(20, 11, 0), &out), 1);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(FindFirstBlockedCellOnLine(Z_Vector(3, 11, 0), Z_Vector(30, 11, 0), &out), 0);
    EXPECT_EQ(FindFirstPassableCellOnLine(Z_Vector(-20, -20, 0), Z_Vector(-2, -5, 0), &out), 0);
}

// Searches in a crowd, one after another around nearby centres, while the
// crowd's bodies move, leave, change size or orders and reserve or give up
// stopping spots between them: each crowd search answers as FindFreeSpot
// does, found or not (then with the last spot tested), for a searcher whose
// own body and stopping spot and another ignored unit stand in the crowd.
TEST_F(FreeSpotTest, CrowdSearchesAnswerAsFindFreeSpotWhileTheCrowdChangesBetweenThem)
{
    Build(kOpenLevel);
    std::mt19937 rng(4711);
    std::uniform_real_distribution<float> jitter(-0.1f, 0.1f), unit01(0.0f, 1.0f);
    const Z_Vector middle(128.0f, 128.0f, 0.0f);
    // Rows 0.9 apart: every spot of radius 0.5 within the crowd is taken,
    // so a search goes through many rings before it finds room.
    std::vector<Unit*> crowd;
    for (int i = -14; i <= 14; ++i)
        for (int j = -14; j <= 14; ++j)
            crowd.push_back(Body(middle.x + 0.9f * static_cast<float>(i) + jitter(rng),
                                 middle.y + 0.9f * static_cast<float>(j) + jitter(rng), 0.45f, 0.45f));
    std::vector<Unit*> reservers;
    for (int i = 0; i < 40; ++i)
        reservers.push_back(Body(20.0f + 0.2f * static_cast<float>(i), 20.0f));
    Unit* const me = crowd[200];
    Unit* const other = crowd[210];
    me->SetGoalMarker(me->m_Position);

    enum Change { kMove, kMoveOrder, kKill, kNoCollision, kResize, kReserve, kGiveUpSpot, kChanges };
    int found = 0, notFound = 0, centreTaken = 0;
    for (int round = 0; round < 300; ++round) {
        Unit* u = crowd[static_cast<size_t>(unit01(rng) * static_cast<float>(crowd.size() - 1))];
        switch (static_cast<Change>(round % kChanges)) {
        case kMove:
            u->m_Position.x += 2.0f * (unit01(rng) - 0.5f);
            u->m_Position.y += 2.0f * (unit01(rng) - 0.5f);
            gUnitProximity.MoveObject(u);
            break;
        case kMoveOrder: {
            Order move;
            move.m_Kind = ORDER_MOVE;
            move.m_Priority = 1;
            u->AddOrder(move);
            break;
        }
        case kKill:
            if (u != me && u != other)
                u->Kill();
            break;
        case kNoCollision:
            u->m_Collision = 0;
            break;
        case kResize: {
            const float h = 0.2f + 0.4f * unit01(rng);
            u->m_FootprintHalfExtents.Set(h, h, 0.0f);
            u->UpdateFootprintRadius();
            gUnitProximity.MoveObject(u);
            break;
        }
        case kReserve:
            reservers[static_cast<size_t>(round) % reservers.size()]->SetGoalMarker(
                Z_Vector(middle.x + 20.0f * (unit01(rng) - 0.5f), middle.y + 20.0f * (unit01(rng) - 0.5f), 0.0f));
            break;
        case kGiveUpSpot:
            reservers[static_cast<size_t>(round * 7) % reservers.size()]->RemoveGoalMarkers();
            break;
        default:
            break;
        }
        const Z_Vector centre(middle.x + 8.0f * (unit01(rng) - 0.5f), middle.y + 8.0f * (unit01(rng) - 0.5f), 0.0f);
        for (const float reach : {3.0f, 12.0f}) {
            Z_Vector want(1.0f, 2.0f, 3.0f), got = want;
            const int32_t a = FindFreeSpot(centre, 0.5f, &want, me, reach, other, 0, 1);
            const int32_t b = FindFreeSpotInCrowd(centre, 0.5f, &got, me, reach, other, 0, 1);
            ASSERT_EQ(b, a) << round << " " << reach;
            ASSERT_EQ(got.x, want.x) << round << " " << reach;
            ASSERT_EQ(got.y, want.y) << round << " " << reach;
            ASSERT_EQ(got.z, want.z) << round << " " << reach;
            // A caller that has just found the centre taken passes it on:
            // the same answer and spot.
            if (!IsSpotFree(centre, 0.5f, me, other, 1)) {
                Z_Vector known = centre;
                const int32_t c = FindFreeSpotInCrowd(centre, 0.5f, &known, me, reach, other, 0, 1, &centre);
                ASSERT_EQ(c, a) << round << " " << reach;
                ASSERT_EQ(known.x, want.x) << round << " " << reach;
                ASSERT_EQ(known.y, want.y) << round << " " << reach;
                ++centreTaken;
            }
            (a ? found : notFound) += 1;
        }
    }
    // Both answers came up often, and so did a taken centre.
    EXPECT_GT(found, 100);
    EXPECT_GT(notFound, 100);
    EXPECT_GT(centreTaken, 20);
}

// Units that cannot settle search round where they stand turn after turn,
// each from a new centre but from the same direction: the searcher on the
// centre (start angle 0) and one a fixed step off it. Their searches, made
// while bodies of the crowd leave and come back, answer as FindFreeSpot
// does, spot and all, found or not.
TEST_F(FreeSpotTest, RepeatedCrowdSearchesFromOneDirectionAnswerAsFindFreeSpot)
{
    Build(kOpenLevel);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit01(0.0f, 1.0f);
    const Z_Vector middle(128.0f, 128.0f, 0.0f);
    std::vector<Unit*> crowd;
    for (int i = -16; i <= 16; ++i)
        for (int j = -16; j <= 16; ++j)
            crowd.push_back(Body(middle.x + 0.9f * static_cast<float>(i), middle.y + 0.9f * static_cast<float>(j),
                                 0.45f, 0.45f));
    Unit* const onCentre = crowd[crowd.size() / 2];
    Unit* const offCentre = crowd[crowd.size() / 2 + 40];
    std::vector<Unit*> gone;
    int found = 0, notFound = 0;
    for (int round = 0; round < 240; ++round) {
        // A body leaves (opening a spot deep in the crowd), or one that
        // left comes back.
        if (round % 3 == 0 && gone.size() < 6) {
            Unit* u = crowd[static_cast<size_t>(unit01(rng) * static_cast<float>(crowd.size() - 1))];
            if (u != onCentre && u != offCentre && u->m_Collision != 0) {
                u->m_Collision = 0;
                gone.push_back(u);
            }
        } else if (round % 3 == 1 && !gone.empty()) {
            gone.front()->m_Collision = 1;
            gone.erase(gone.begin());
        }
        // Each searcher is nudged, as the crowd pushes it, and searches
        // round its own place or a point a fixed step from it.
        for (Unit* u : {onCentre, offCentre}) {
            u->m_Position.x += 0.2f * (unit01(rng) - 0.5f);
            u->m_Position.y += 0.2f * (unit01(rng) - 0.5f);
            gUnitProximity.MoveObject(u);
        }
        const Z_Vector centres[2] = {onCentre->m_Position,
                                     Z_Vector(offCentre->m_Position.x - 0.3f, offCentre->m_Position.y + 0.2f, 0.0f)};
        for (int k = 0; k < 2; ++k) {
            Unit* const me = k == 0 ? onCentre : offCentre;
            Z_Vector want(1.0f, 2.0f, 3.0f), got = want;
            const int32_t a = FindFreeSpot(centres[k], 0.5f, &want, me, 9.0f, nullptr, 0, 1);
            const int32_t b = FindFreeSpotInCrowd(centres[k], 0.5f, &got, me, 9.0f, nullptr, 0, 1);
            ASSERT_EQ(b, a) << round << " " << k;
            ASSERT_EQ(got.x, want.x) << round << " " << k;
            ASSERT_EQ(got.y, want.y) << round << " " << k;
            ASSERT_EQ(got.z, want.z) << round << " " << k;
            (a ? found : notFound) += 1;
        }
    }
    // Spots opened deep in the crowd were found, and the crowd closed round
    // the searchers at other times.
    EXPECT_GT(found, 60);
    EXPECT_GT(notFound, 60);
}

// A crowd search that a patch serves, where one ring is wholly covered by
// the bodies taken and the first spot of the next ring is settled by the
// patch: the next ring is tested on its own and its free spot found, as
// FindFreeSpot finds it. The patch is made by searches in another crowd
// while a single body stands on the rings' start beyond the covered ring;
// the bodies that close the inner rings come after it, so that only the
// search's own taking settles them.
TEST_F(FreeSpotTest, ACrowdSearchPastAWhollyCoveredRingTestsTheNextRingAsFindFreeSpotDoes)
{
    Build(kOpenLevel);
    // A radius no other search here uses, so that no patch of theirs serves.
    const float r = 0.4375f, reach = 4.0f;
    const Z_Vector far(50.0f, 60.0f, 0.0f), centre(70.0f, 60.0f, 0.0f);
    // On the start (angle 0, no searcher to face) of the ring at 2: it
    // takes that spot and the one either side of it, and the start of the
    // rings at 1.5 and 2.5.
    Body(centre.x + 2.0f, centre.y, 0.2f, 0.2f);
    for (int i = -7; i <= 7; ++i)
        for (int j = -7; j <= 7; ++j)
            Body(far.x + 0.9f * static_cast<float>(i), far.y + 0.9f * static_cast<float>(j), 0.3f, 0.3f);
    // Searches one after another in a crowd each go far without a patch
    // until one makes it.
    Z_Vector out;
    for (int k = 0; k < 12; ++k)
        FindFreeSpotInCrowd(Z_Vector(far.x + 0.1f * static_cast<float>(k), far.y, 0.0f), r, &out, nullptr, reach,
                            nullptr, 0, 1);
    // A body on the centre takes the rings at 0 and 0.5, and bodies on a
    // circle of 1.2 those at 1 and 1.5 whole, but none of the ring at 2.
    Body(centre.x, centre.y, 0.2f, 0.2f);
    for (int k = 0; k < 24; ++k) {
        const float a = TWO_PI * static_cast<float>(k) / 24.0f;
        Body(centre.x + 1.2f * std::cos(a), centre.y + 1.2f * std::sin(a), 0.2f, 0.2f);
    }
    Z_Vector want(1.0f, 2.0f, 3.0f), got = want;
    ASSERT_EQ(FindFreeSpot(centre, r, &want, nullptr, reach, nullptr, 0, 1), 1);
    EXPECT_NEAR(want.Distance2D(centre), 2.0f, 1.0e-4f);
    ASSERT_EQ(FindFreeSpotInCrowd(centre, r, &got, nullptr, reach, nullptr, 0, 1), 1);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}
