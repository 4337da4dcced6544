// Where a building may stand, on a level built by the level writer: cells,
// water, the map's edge, the three object views, the shift search and the
// ring search.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "World/PlacementGrid.h"
#include "World/ProximityIndex.h"
#include "support/PlayerTestData.h"

namespace {

// 64 x 64 world units of flat ground at height 5 with a basin around
// (50, 50) whose middle holds water; building placement passes water cells
// in the matrix, so the water test of the grid itself decides there.
const char* const kLevel = R"(
name "Placement"
size 32 32
height flat 5
height hill 50 50 9 -4
water 1 3.5 36 36 64 64
pathing 1 10 pass
start 10 10
start 54 10
start 10 54
)";

class PlacementGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPlayerTestData());
        ResetSkirmishSetUp();
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(kLevel, gLevel, &error)) << error;
        PlayerManager::CreatePlayers();  // 0, 1, 2 and 9
        PlayerManager::SetLocalPlayer(0);
        InitProximityIndices(64.0f, 64.0f);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
        BuildingManager::Reset();
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    }
    void TearDown() override
    {
        BuildingManager::Reset();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        FogOfWar::Free();
        FreeProximityIndices();
        PlayerManager::DestroyPlayers();
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gLevel.Clear();
    }

    static PlacementGrid& Grid(int32_t player) { return PlacementGrid::OfPlayer(player); }

    static Unit* AddUnit(int32_t player, float x, float y, float sight)
    {
        Unit* u = UnitManager::CreateUnit(7, player, Z_Vector(x, y, 5.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        u->SetSightRadius(sight);
        u->SnapshotSightPosition();
        return u;
    }
    static Building* AddBuilding(int32_t player, float x, float y)
    {
        Building* b = BuildingManager::CreateBuilding(6, player);  // half-extents 1.5
        EXPECT_NE(b, nullptr);
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 5.0f), 0.0f);
        return b;
    }
    static void SeeAgain()
    {
        FogOfWar::MarkAllUnitSightDirty();
        for (int k = 0; k < 3; ++k)
            FogOfWar::Update();
    }
};

TEST_F(PlacementGridTest, GroundWaterAndTheMapsEdge)
{
    PlacementGrid& g = Grid(0);
    const struct {
        float x, y, w, d;
        int32_t clear;
    } cases[] = {
        {20.0f, 20.0f, 6.0f, 6.0f, 1},    // dry flat ground
        {50.0f, 50.0f, 4.0f, 4.0f, 0},    // water over the basin's middle
        {2.0f, 2.0f, 4.0f, 4.0f, 1},      // touching x = 0 and y = 0 is on the map
        {62.0f, 20.0f, 4.0f, 4.0f, 0},    // reaching x = 64: off the map
        {-0.5f, 20.0f, 4.0f, 4.0f, 0},
        {20.0f, 20.0f, 20.0f, 20.0f, 1},  // the largest footprint the window covers
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.MarkBlockedCells(c.x, c.y, 5.0f, c.w, c.d, 0), c.clear) << c.x << "," << c.y;
        EXPECT_EQ(g.IsFootprintClear(c.x, c.y, 5.0f, c.w, c.d, 0), c.clear) << c.x << "," << c.y;
        EXPECT_EQ(g.IsAreaClear(c.x, c.y, 5.0f, c.w, c.d, 0), c.clear) << c.x << "," << c.y;
    }
    // The marks of the water footprint: cells (24, 24) and (25, 24) hold
    // water at their centres (49, 49) and (51, 49); the window starts at
    // cell (24, 24).
    g.MarkBlockedCells(50.0f, 50.0f, 5.0f, 4.0f, 4.0f, 0);
    EXPECT_EQ(g.GetFirstColumn(), 24);
    EXPECT_EQ(g.GetFirstRow(), 24);
    EXPECT_EQ(g.IsCellBlocked(0), 1);
    EXPECT_EQ(g.IsCellBlocked(1), 1);
    // Off the map every cell of the window is marked.
    g.MarkBlockedCells(62.0f, 20.0f, 5.0f, 4.0f, 4.0f, 0);
    for (int32_t bit = 0; bit < PlacementGrid::kWindowBits; ++bit)
        ASSERT_EQ(g.IsCellBlocked(bit), 1) << bit;
    // Without a building-placement matrix nothing can be placed.
    gLevel.m_Categories[PATHING_CATEGORY_BUILDING_PLACEMENT].m_RegionMatrix.reset();
    EXPECT_EQ(g.IsAreaClear(20.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0), 0);
    EXPECT_EQ(TestPlacementAt(Z_Vector(20.0f, 20.0f, 5.0f), 3.0f, 0), 0);
}

TEST_F(PlacementGridTest, UnitsBlockByOwnerAndByWhatTheLocalPlayerSees)
{
    PlacementGrid& g = Grid(0);
    // The player's own unit makes way in every test.
    Unit* own = AddUnit(0, 20.0f, 20.0f, 4.0f);
    SeeAgain();
    EXPECT_EQ(g.MarkBlockedCells(20.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0), 1);
    EXPECT_EQ(g.IsFootprintClear(20.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0), 1);
    EXPECT_EQ(g.IsAreaClear(20.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0), 1);
    // ... but not in another player's test.
    EXPECT_EQ(Grid(1).IsAreaClear(20.0f, 20.0f, 5.0f, 6.0f, 6.0f, 1), 0);
    UnitManager::KillUnit(own);
    EXPECT_EQ(Grid(1).IsAreaClear(20.0f, 20.0f, 5.0f, 6.0f, 6.0f, 1), 1);  // the dead never block

    // An enemy the local player cannot see does not block the cursor, but
    // blocks the strict test.
    AddUnit(1, 40.0f, 12.0f, 2.0f);
    SeeAgain();
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 40.0f, 12.0f), 0);
    EXPECT_EQ(g.MarkBlockedCells(40.0f, 12.0f, 5.0f, 6.0f, 6.0f, 0), 1);
    EXPECT_EQ(g.IsFootprintClear(40.0f, 12.0f, 5.0f, 6.0f, 6.0f, 0), 1);
    EXPECT_EQ(g.IsAreaClear(40.0f, 12.0f, 5.0f, 6.0f, 6.0f, 0), 0);

    // Player 2 looks at it: shared with the local player it blocks the
    // cursor too; "never share" hides it again.
    AddUnit(2, 34.0f, 12.0f, 12.0f);
    const struct {
        int32_t share;  // -1: the matrix entry left to the alliances
        int32_t cursorClear;
    } shares[] = {{-1, 1}, {1, 0}, {0, 1}};
    for (const auto& s : shares) {
        if (s.share >= 0)
            FogOfWar::SetVisionShare(2, 0, s.share);
        SeeAgain();
        EXPECT_EQ(g.IsFootprintClear(40.0f, 12.0f, 5.0f, 6.0f, 6.0f, 0), s.cursorClear) << s.share;
        EXPECT_EQ(g.MarkBlockedCells(40.0f, 12.0f, 5.0f, 6.0f, 6.0f, 0), s.cursorClear) << s.share;
    }
}

TEST_F(PlacementGridTest, DroppedGoodsMakeWayForTheCursorButNotForTheStrictTest)
{
    ASSERT_EQ(ObjectManager::Init(), 1);
    const struct {
        int32_t kind;
        int32_t cursorClear;
    } cases[] = {{WORLD_KIND_WATER, 1}, {WORLD_KIND_RICE, 1}, {WORLD_KIND_RICE_PADDY, 0}};
    PlacementGrid& g = Grid(0);
    for (const auto& c : cases) {
        Z_Matrix at;
        at.SetIdentity();
        at.SetTranslation(Z_Vector(20.0f, 40.0f, 5.0f));
        WorldObject* o = ObjectManager::CreateObject(c.kind, -1, at, -1);
        ASSERT_NE(o, nullptr) << c.kind;
        EXPECT_EQ(g.IsFootprintClear(20.0f, 40.0f, 5.0f, 6.0f, 6.0f, 0), c.cursorClear) << c.kind;
        EXPECT_EQ(g.MarkBlockedCells(20.0f, 40.0f, 5.0f, 6.0f, 6.0f, 0), c.cursorClear) << c.kind;
        EXPECT_EQ(g.IsAreaClear(20.0f, 40.0f, 5.0f, 6.0f, 6.0f, 0), 0) << c.kind;
        ObjectManager::DestroyObject(o);
        EXPECT_EQ(g.IsAreaClear(20.0f, 40.0f, 5.0f, 6.0f, 6.0f, 0), 1) << c.kind;
    }
    ObjectManager::Shutdown();
}

TEST_F(PlacementGridTest, TheShiftSearchMovesAwayFromABlockedSideButNeverFromABlockedMiddle)
{
    PlacementGrid& g = Grid(0);
    AddBuilding(1, 30.0f, 20.0f);  // x 28.5 .. 31.5
    // A 6 x 6 cursor at (27, 20) reaches x = 30: its right-hand parts are
    // blocked, so it moves left by the building's reach into it plus 0.2.
    ASSERT_EQ(g.MarkBlockedCells(27.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0), 0);
    const int32_t marked = g.IsCellBlocked(2 * PlacementGrid::kWindow + 2);
    Z_Vector out[2];
    ASSERT_EQ(g.FindPlacement(27.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0, out), 1);
    EXPECT_EQ(g.GetBlockedParts(), (1u << 2) | (1u << 5) | (1u << 8));
    EXPECT_FLOAT_EQ(out[0].x, 27.0f);
    EXPECT_FLOAT_EQ(out[1].x, 27.0f - 1.7f);
    EXPECT_FLOAT_EQ(out[1].y, 20.0f);
    EXPECT_EQ(g.IsFootprintClear(out[1].x, out[1].y, 5.0f, 6.0f, 6.0f, 0), 1);
    EXPECT_EQ(g.IsCellBlocked(2 * PlacementGrid::kWindow + 2), marked);  // the cursor's marks are kept

    // The building in the middle of the cursor blocks its centre part.
    ASSERT_EQ(g.MarkBlockedCells(30.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0), 0);
    EXPECT_EQ(g.FindPlacement(30.0f, 20.0f, 5.0f, 6.0f, 6.0f, 0, out), 0);
    EXPECT_EQ(g.HasFailed(), 1);
    EXPECT_NE(g.GetBlockedParts() & (1u << 4), 0u);
    // A free footprint has no blocked part and so no shift.
    EXPECT_EQ(g.FindPlacement(10.0f, 30.0f, 5.0f, 6.0f, 6.0f, 0, out), 0);
    EXPECT_EQ(g.GetBlockedParts(), 0u);
}

TEST_F(PlacementGridTest, TheRingSearchFindsTheNearestDryRingAndStartsFacingTheObject)
{
    PlacementGrid& g = Grid(0);
    Z_Vector spot;
    // On free ground the centre itself.
    ASSERT_EQ(g.FindFreeSpotSimple(Z_Vector(20.0f, 20.0f, 5.0f), 2.0f, &spot, 0, nullptr, 40.0f), 1);
    EXPECT_FLOAT_EQ(spot.x, 20.0f);
    EXPECT_FLOAT_EQ(spot.y, 20.0f);

    // From the water's middle the first dry ring, on the side of the object.
    const Z_Vector centre(50.0f, 50.0f, 5.0f);
    ASSERT_EQ(TestPlacementAt(centre, 2.0f, 0), 0);
    GameObject west, south;
    west.m_Position = Z_Vector(10.0f, 50.0f, 0.0f);
    south.m_Position = Z_Vector(50.0f, 10.0f, 0.0f);
    Z_Vector towardWest, towardSouth;
    ASSERT_EQ(g.FindFreeSpotSimple(centre, 2.0f, &towardWest, 0, &west, 60.0f), 1);
    ASSERT_EQ(g.FindFreeSpotSimple(centre, 2.0f, &towardSouth, 0, &south, 60.0f), 1);
    for (const Z_Vector& s : {towardWest, towardSouth}) {
        EXPECT_EQ(TestPlacementAt(s, 2.0f, 0), 1);
        const float r = std::sqrt((s.x - 50.0f) * (s.x - 50.0f) + (s.y - 50.0f) * (s.y - 50.0f));
        EXPECT_NEAR(r / 2.0f, std::round(r / 2.0f), 1e-3f) << r;  // on a ring 2 units apart
        EXPECT_GT(r, 2.0f);
    }
    EXPECT_LT(towardWest.x, 50.0f);
    EXPECT_LT(towardSouth.y, 50.0f);
    // Nothing within reach: no spot.
    EXPECT_EQ(g.FindFreeSpotSimple(centre, 2.0f, &spot, 0, nullptr, 2.0f), 0);
}

}  // namespace
