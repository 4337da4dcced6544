#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "EconomyTestGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_Random.h"

TEST_F(EconomyTest, APlayerWithoutAHutPlacesOneBeforeAnythingQueued)
{
    Unit* peasant = Spawn(5, 0, 18.0f, 40.0f);
    Settle();
    SetStock(0, 900, 500);
    m_Economy.RequestBuilding(20);
    m_Economy.Update();
    EXPECT_EQ(PlacedKind(peasant), 6);
    EXPECT_EQ(m_Economy.GetBuildingsPlacedThisStep(), 0);
    // With a hut under construction the queue is served.
    Place(6, 0, 12.0f, 30.0f, 0);
    Unit* second = Spawn(5, 0, 20.0f, 40.0f);
    Settle();
    m_Economy.RequestBuilding(20);
    m_Economy.Update();
    EXPECT_NE(PlacedKind(second), -1);
    EXPECT_GE(m_Economy.GetBuildingsPlacedThisStep(), 1);
}

TEST_F(EconomyTest, ASecondOrdinaryBuildingWaitsForTheBaseButHutsDoNot)
{
    Unit* peasant = Spawn(5, 0, 18.0f, 40.0f);
    Settle();
    SetStock(0, 900, 500);
    Place(6, 0, 12.0f, 30.0f, 1);
    Place(20, 0, 12.0f, 50.0f, 1);
    ASSERT_EQ(m_Economy.IsBaseComplete(), 0);   // no step has found the base complete yet
    EXPECT_EQ(m_Economy.PlaceBuilding(20), 1);  // "not needed": no order
    EXPECT_EQ(PlacedKind(peasant), -1);
    EXPECT_EQ(m_Economy.PlaceBuilding(6), 1);  // a second hut goes ahead
    EXPECT_EQ(PlacedKind(peasant), 6);
}

TEST_F(EconomyTest, OrdinaryBuildingsDrawTheirTurnWhetherOrNotASpotIsFound)
{
    Unit* peasant = Spawn(5, 0, 18.0f, 40.0f);
    Settle();
    SetStock(0, 900, 500);
    int32_t before = gAIRand.m_Count;
    ASSERT_EQ(m_Economy.PlaceBuilding(21), 1);  // no building to stand by: the start position
    EXPECT_EQ(gAIRand.m_Count - before, 2);
    EXPECT_EQ(PlacedKind(peasant), 21);
    // Buildings all around: a spot next to one of them.
    Place(6, 0, 40.0f, 60.0f, 1);
    Unit* other = Spawn(5, 0, 20.0f, 40.0f);
    Settle();
    before = gAIRand.m_Count;
    ASSERT_EQ(m_Economy.PlaceBuilding(22), 1);
    EXPECT_EQ(gAIRand.m_Count - before, 2);
    EXPECT_EQ(PlacedKind(other), 22);
}

TEST_F(EconomyTest, AHutGoesByARipePaddyUnlessAHutIsThereAlready)
{
    SetPaddyGrowth(0.5f);
    Unit* peasant = Spawn(5, 0, 18.0f, 40.0f);
    Settle();
    SetStock(0, 900, 500);
    ASSERT_EQ(m_Economy.PlaceBuilding(6), 1);
    const Order* o = peasant->GetOrderAt(peasant->FindOrder(ORDER_PLACE_BUILDING, 0));
    const float x = (o->GetFloat(40) + o->GetFloat(48)) / 2, y = (o->GetFloat(44) + o->GetFloat(52)) / 2;
    EXPECT_LE(std::fabs(x - 30.0f), 12.0f) << x;  // beside the paddy at (30, 40)
    EXPECT_LE(std::fabs(y - 40.0f), 12.0f) << y;
    // Every paddy has a hut beside it: the pond is tried instead.
    Place(6, 0, 34.0f, 30.0f, 1);
    Place(6, 0, 34.0f, 40.0f, 1);
    Place(6, 0, 34.0f, 50.0f, 1);
    Unit* other = Spawn(5, 0, 20.0f, 40.0f);
    Settle();
    ASSERT_EQ(m_Economy.PlaceBuilding(6), 1);
    const Order* p = other->GetOrderAt(other->FindOrder(ORDER_PLACE_BUILDING, 0));
    const float px = (p->GetFloat(40) + p->GetFloat(48)) / 2, py = (p->GetFloat(44) + p->GetFloat(52)) / 2;
    EXPECT_LT(std::hypot(px - 4.0f, py - 76.0f), 15.0f) << px << " " << py;
}

TEST_F(EconomyTest, BasePointsFollowThePaddiesAndTheEnemyStart)
{
    Spawn(5, 0, 18.0f, 40.0f);
    Settle();
    m_Economy.Update();
    EXPECT_FLOAT_EQ(m_Economy.GetRiceCentre().x, 30.0f);
    EXPECT_FLOAT_EQ(m_Economy.GetRiceCentre().y, 40.0f);
    EXPECT_FLOAT_EQ(m_Economy.GetNearestEnemyStart().x, 64.0f);
    // The paddy within 10 of the centre nearest to the enemy: a tie of the
    // three in x, (30, 40) is the nearest.
    EXPECT_FLOAT_EQ(m_Economy.GetFrontPaddy().y, 40.0f);
}

TEST_F(EconomyTest, AWellNextToAHutFacesSouthWhateverWasPlacedBefore)
{
    Place(6, 0, 12.0f, 30.0f, 1);
    Unit* first = Spawn(5, 0, 18.0f, 40.0f);
    Unit* second = Spawn(5, 0, 20.0f, 40.0f);
    Settle();
    SetStock(0, 900, 500);
    ASSERT_EQ(m_Economy.PlaceBuilding(21), 1);  // turned by a random angle
    ASSERT_EQ(m_Economy.PlaceBuilding(14), 1);
    const Unit* well = PlacedKind(first) == 14 ? first : second;
    ASSERT_EQ(PlacedKind(well), 14);
    const Order* o = well->GetOrderAt(well->FindOrder(ORDER_PLACE_BUILDING, 0));
    EXPECT_FLOAT_EQ(o->GetFloat(60), 1.0f);  // no turn: the quaternion's w
    const float x = (o->GetFloat(40) + o->GetFloat(48)) / 2, y = (o->GetFloat(44) + o->GetFloat(52)) / 2;
    EXPECT_LT(std::hypot(x - 12.0f, y - 30.0f), 12.0f) << x << " " << y;  // on the ring around the hut
}
