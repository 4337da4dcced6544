// Where a unit stands and is drawn: inside buildings (on a watchtower's top
// while the tower shows its occupant), the creature rows of every mounted
// kind, and the drawing position kept on passable ground.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ActorUnitFixture.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "MotionTestSupport.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// --- Inside buildings -------------------------------------------------------------

class UnitInBuildingHeightTest : public ActorUnitFixture
{
};

// The unit enters the building as its garrison, holding an order of the
// kind (none: its base order).
Unit* Garrison(Building* b, int32_t orderKind, int32_t rangedEngaged)
{
    Unit* u = UnitManager::CreateUnit(kActorArcher, 0, Z_Vector(20, 20, 0), 0.0f);
    if (u == nullptr)
        return nullptr;
    if (orderKind >= 0) {
        Order o;
        o.m_Kind = orderKind;
        o.m_Priority = 1;
        EXPECT_EQ(u->PushOrder(o, 1), 1);
    }
    u->m_RangedEngaged = rangedEngaged;
    u->m_InBuilding = 1;
    u->m_pBuilding = b;
    b->SetGarrison(u);
    return u;
}

TEST_F(UnitInBuildingHeightTest, AUnitInsideStandsOnTheTowerTopWhileTheTowerShowsIt)
{
    // Watchtowers 13 and 53 (the stand-in's hard point 8 stands 6 above the
    // building); 53's and 45's rows have clan 2; 5 is a keep.
    constexpr float kTop = 6.0f, kHeld = 3.0f;
    const struct Case {
        const char* what;
        int32_t building;
        int32_t order;  // -1: the base order
        int32_t ranged;
        float placed;    // PlaceOnGround, before the ground offset
        float animated;  // SetAnimation, before the ground offset
    } cases[] = {
        {"tower, garrison staying in", 13, ORDER_STAY_IN_BUILDING, 0, kTop, kTop},
        {"tower, garrison attacking", 13, ORDER_ATTACK, 0, kTop, kTop},
        {"tower, garrison casting", 13, ORDER_CAST_SPELL, 0, kTop, kTop},
        {"tower, idle garrison engaged at range", 13, -1, 1, kTop, kTop},
        {"tower, idle garrison", 13, -1, 0, kHeld, 0.0f},
        {"tower, garrison moving", 13, ORDER_MOVE, 0, kHeld, 0.0f},
        {"clan-2 tower, idle garrison", 53, -1, 0, kTop, 0.0f},
        {"clan-2 building that is no tower", 45, -1, 0, 0.0f, 0.0f},
        {"keep, idle occupant", 5, -1, 0, kHeld, 0.0f},
    };
    for (const Case& c : cases) {
        Building* b = Place(c.building, 30, 30);
        Unit* u = Garrison(b, c.order, c.ranged);
        ASSERT_NE(u, nullptr) << c.what;
        const float o = u->GetGroundOffset();
        u->m_Position.z = kHeld;
        u->PlaceOnGround();
        EXPECT_FLOAT_EQ(u->m_Position.z, c.placed == kHeld ? kHeld : c.placed + o) << c.what;
        EXPECT_FLOAT_EQ(u->m_PrevPos.z, u->m_Position.z) << c.what;
        u->m_Position.z = kHeld;
        AnimRequest idle;
        idle.State = 10;
        u->SetAnimation(idle);
        EXPECT_FLOAT_EQ(u->m_Position.z, c.animated + o) << c.what;
        EXPECT_FLOAT_EQ(u->m_PrevPos.z, u->m_Position.z) << c.what;
        b->SetGarrison(nullptr);
        u->m_InBuilding = 0;
        u->m_pBuilding = nullptr;
        UnitManager::DestroyUnit(u);
        BuildingManager::DestroyBuilding(b);
    }
}

TEST_F(UnitInBuildingHeightTest, OutsideOnTheGroundAndInADestroyedTowerUntouched)
{
    Building* b = Place(13, 30, 30);
    Unit* inside = Garrison(b, ORDER_STAY_IN_BUILDING, 0);
    Unit* outside = Spawn(kActorArcher, 40, 40);
    ASSERT_NE(inside, nullptr);
    outside->m_Position.z = 3.0f;
    outside->PlaceOnGround();
    EXPECT_FLOAT_EQ(outside->m_Position.z, outside->GetGroundOffset());

    // A destroyed tower leaves its occupant's height and drawing position
    // as they were.
    b->TakeDamage(b->GetStrength());
    ASSERT_TRUE(b->IsDead());
    inside->m_Position.z = 3.0f;
    inside->m_PrevPos = Z_Vector(1, 2, 4);
    inside->PlaceOnGround();
    EXPECT_FLOAT_EQ(inside->m_Position.z, 3.0f);
    EXPECT_EQ(inside->m_PrevPos, Z_Vector(1, 2, 4));
    inside->m_InBuilding = 0;
    inside->m_pBuilding = nullptr;
}

// --- Creature rows of the mounted kinds ----------------------------------------

class MountedKindHeightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Marker type t (12..29) names ambient-life row t - 2; row r flies at
        // 30 + r; row 0 (ambient creatures) at 25.
        std::string creatures = "default C1=-1\n", life = "row 0 C11=25.0\n";
        for (int32_t t = 12; t <= 29; ++t) {
            creatures += "row " + std::to_string(t) + " C1=" + std::to_string(t - 2) + "\n";
            life += "row " + std::to_string(t - 2) + " C11=" + std::to_string(30 + t - 2) + ".0\n";
        }
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 "
                           "C18=0.5\n"},
            {"Data_Creatures", creatures},
            {"Data_AmbientLife", life},
        };
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
    }
    void TearDown() override
    {
        UnitManager::Shutdown();
        OrderManager::Shutdown();
    }
};

TEST_F(MountedKindHeightTest, EveryMountedKindFliesAtItsOwnCreatureRowsAltitude)
{
    // The mounted kinds in the order of their marker types 12..29.
    const int32_t kinds[] = {55, 56, 58, 59, 60, 61, 62, 65, 69, 70, 71, 72, 73, 74, 75, 76, 77, 80};
    for (int32_t i = 0; i < 18; ++i) {
        Unit* u = UnitManager::CreateUnit(kinds[i], 0, Z_Vector(10, 10, 0), 0.0f);
        ASSERT_NE(u, nullptr) << kinds[i];
        ASSERT_EQ(u->GetMountKind(), 12 + i);
        u->m_Position.z = 0.0f;
        u->PlaceOnGround();
        EXPECT_FLOAT_EQ(u->m_Position.z, 30.0f + static_cast<float>(10 + i)) << "kind " << kinds[i];
    }
    // An ambient creature takes row 0; other kinds stand on the ground.
    Unit* ambient = UnitManager::CreateUnit(3, 0, Z_Vector(20, 20, 0), 0.0f);
    Unit* soldier = UnitManager::CreateUnit(4, 0, Z_Vector(20, 20, 0), 0.0f);
    ambient->m_IsAmbient = 1;
    ambient->PlaceOnGround();
    soldier->m_Position.z = 7.0f;
    soldier->PlaceOnGround();
    EXPECT_FLOAT_EQ(ambient->m_Position.z, 25.0f);
    EXPECT_FLOAT_EQ(soldier->m_Position.z, 0.0f);
}

// --- The drawing position -------------------------------------------------------

class UnitDrawPositionTest : public MotionFixture
{
};

TEST_F(UnitDrawPositionTest, ADrawingStepIntoAWallEndsOnAPassableCellUnlessBoundIntoABuilding)
{
    ASSERT_TRUE(StartLevel(kWallLevel));  // the wall covers y 60..68, its gap is at x 100
    Unit* u = MakeWalker(60, 57);
    ASSERT_NE(u->m_pPathGenerator, nullptr);
    const Z_Vector start = u->m_Position;
    u->m_PrevPos = start;
    u->MoveDrawPosition(Z_Vector(0, 0, 0), Z_Vector(0, 4.0f, 0));
    EXPECT_TRUE(u->m_pPathGenerator->IsPassable(u->m_PrevPos)) << u->m_PrevPos.x << "," << u->m_PrevPos.y;
    EXPECT_LT(u->m_PrevPos.y, 60.0f);
    // The simulated position is not touched.
    EXPECT_EQ(u->m_Position, start);

    // A unit on its way into a building may be drawn over blocked ground.
    u->SetAvoidBuildings(0);
    u->m_PrevPos = start;
    u->MoveDrawPosition(Z_Vector(0, 0, 0), Z_Vector(0, 4.0f, 0));
    EXPECT_NEAR(u->m_PrevPos.y, 61.0f, 1e-4f);
    EXPECT_FALSE(u->m_pPathGenerator->IsPassable(u->m_PrevPos));
    u->MoveBy(Z_Vector(0, 0, 0), Z_Vector(0, 4.0f, 0));
    EXPECT_NEAR(u->m_Position.y, 61.0f, 1e-4f);
}

}  // namespace
