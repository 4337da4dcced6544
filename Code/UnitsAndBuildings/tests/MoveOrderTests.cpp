// The move order: how moves are given, and the move step's rules for a
// target that dies.
#include <gtest/gtest.h>

#include <vector>

#include "UnitTestSupport.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "SelectionTestSupport.h"

namespace {

class MoveOrderTest : public UnitFixture
{
protected:
    static Z_Vector GoalOf(const Unit* u)
    {
        const Order* o = u->GetCurrentOrder();
        return Z_Vector(o->GetFloat(20), o->GetFloat(24), 0.0f);
    }
};

TEST_F(MoveOrderTest, ARunningMoveReissuedWithinAQuarterOfItsGoalIsKept)
{
    Unit* u = Make(3, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->IssueMove(50.0f, 50.0f, 1, 1, 1, 0.5f, nullptr, 0), 1);
    ASSERT_EQ(u->GetOrderCount(), 2);
    const struct {
        float x, y;
        int32_t direct;
        float expectedX;  // the goal afterwards
    } cases[] = {
        {50.2f, 50.1f, 1, 50.0f},   // within 0.25: nothing changes
        {50.3f, 50.0f, 1, 50.3f},   // beyond: a new move
        {50.4f, 50.0f, 0, 50.4f},   // another direct flag: a new move even this close
    };
    for (const auto& c : cases) {
        u->IssueMove(c.x, c.y, c.direct, 1, 1, 0.5f, nullptr, 0);
        EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        EXPECT_FLOAT_EQ(GoalOf(u).x, c.expectedX) << c.x;
        EXPECT_EQ(u->GetOrderCount(), 2);
    }
}

TEST_F(MoveOrderTest, AClickNearAPlacementOnlyMarksThePlacementDirect)
{
    Unit* u = Make(5, 0);
    ASSERT_NE(u, nullptr);
    Order place = MakeOrder(ORDER_PLACE_BUILDING);
    place.SetFloat(40, 40.0f);  // footprint 40..44 x 40..46, centre (42, 43)
    place.SetFloat(44, 40.0f);
    place.SetFloat(48, 44.0f);
    place.SetFloat(52, 46.0f);
    ASSERT_EQ(u->AddOrder(place), 1);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_PLACE_BUILDING);
    u->IssueMove(43.0f, 44.0f, 0, 0, 1, 0.5f, nullptr, 0);  // 1.41 from the centre
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_PLACE_BUILDING);
    EXPECT_EQ(u->GetCurrentOrder()->m_bDirect, 1);
    EXPECT_EQ(u->GetCurrentOrder()->m_Modifier, 1);
    u->IssueMove(43.1f, 44.1f, 0, 0, 1, 0.5f, nullptr, 0);  // 1.56 away
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
}

TEST_F(MoveOrderTest, AMoveTowardATargetThatDiesFinishesNearbyAndWalksOnFromAfar)
{
    const struct {
        float distance;
        bool finishes;
    } cases[] = {{20.0f, true}, {30.0f, false}};
    for (const auto& c : cases) {
        Unit* u = Make(3, 0, 10.0f, 10.0f);
        Unit* target = Make(3, 0, 10.0f + c.distance, 10.0f);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(u->IssueMoveToObject(target, 1, 0, 1, 0.5f, nullptr, 0), 1);
        target->Die();
        ASSERT_TRUE(target->IsDead());
        u->m_CheckCounter = 1;  // the checks of this turn run
        StepMoveOrder(u, 100);
        if (c.finishes) {
            EXPECT_NE(u->GetCurrentOrderKind(), ORDER_MOVE) << c.distance;
        } else {
            ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE) << c.distance;
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), -1);
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(32), 0xFFFF);
            EXPECT_FLOAT_EQ(GoalOf(u).x, 10.0f + c.distance);  // the target's last place
        }
        UnitManager::DestroyUnit(u);
        UnitManager::DestroyUnit(target);
    }
}

TEST_F(MoveOrderTest, AMoveCommandGroupsTheUnitsAndQueuesWhenAsked)
{
    PathingGroupManager::Init();
    Unit* units[2] = {Make(3, 0, 10.0f, 10.0f), Make(3, 0, 14.0f, 10.0f)};
    SelectForPlayer(0, units, 2);
    OrderUnitsToMove(0, 80.0f, 80.0f, 0, 1, 0);
    for (Unit* u : units) {
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        EXPECT_EQ(u->GetCurrentOrder()->m_bDirect, 1);
        EXPECT_FLOAT_EQ(u->GetCurrentOrder()->GetFloat(36), u->GetFootprintRadius());
    }
    PathingGroup* g = units[0]->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(units[1]->m_pPathingGroup, g);
    // A queued command keeps the group and adds a move after the current one.
    SelectForPlayer(0, units, 2);
    OrderUnitsToMove(0, 20.0f, 80.0f, 1, 1, 0);
    EXPECT_EQ(units[0]->m_pPathingGroup, g);
    EXPECT_FLOAT_EQ(GoalOf(units[0]).x, 80.0f);
    EXPECT_EQ(units[0]->GetOrderCount(), 3);
    PathingGroupManager::Free();
}

TEST_F(MoveOrderTest, AMoveActsOnExactlyThePlayersReplicatedSelection)
{
    PathingGroupManager::Init();
    // Player 0 selected a, b, one of player 1's units, c and d; e stands
    // among them unselected. Player 1 selected its own unit p.
    Unit* a = Make(3, 0, 10.0f, 10.0f);
    Unit* b = Make(3, 0, 14.0f, 10.0f);
    Unit* c = Make(3, 0, 18.0f, 10.0f);
    Unit* d = Make(3, 0, 22.0f, 10.0f);
    Unit* e = Make(3, 0, 16.0f, 13.0f);
    Unit* foreign = Make(3, 1, 12.0f, 13.0f);
    Unit* p = Make(3, 1, 40.0f, 40.0f);
    Unit* selection[] = {a, b, foreign, c, d};
    SelectForPlayer(0, selection, 5);
    SelectForPlayer(1, &p, 1);
    EXPECT_EQ(a->m_InOwnerSelection, 1);
    EXPECT_EQ(foreign->m_InOwnerSelection, 0);  // not in its owner's selection
    // A unit that dies leaves every selection it is in.
    d->Die();
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 4u);
    EXPECT_EQ(PlayerSelections::GetNextOfPlayerAfter(0, c), nullptr);

    OrderUnitsToMove(0, 80.0f, 80.0f, 0, 1, 0);
    // The selected units form one group, chained from the first selected;
    // the foreign unit is grouped but only player 0's own units are ordered.
    PathingGroup* g = a->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetMemberCount(), 4u);
    EXPECT_EQ(g->GetMemberHandle(0), a->GetHandle());
    for (const Unit* u : {b, c, foreign})
        EXPECT_EQ(u->m_pPathingGroup, g);
    for (const Unit* u : {a, b, c})
        EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
    // The unselected neighbour, the dead unit, the foreign unit and player
    // 1's selection are left as they were.
    for (const Unit* u : {e, d, foreign, p})
        EXPECT_NE(u->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(e->m_pPathingGroup, nullptr);
    EXPECT_EQ(d->m_pPathingGroup, nullptr);

    // With an empty selection a move does nothing; player 1's move acts on
    // player 1's selection only.
    PlayerSelections::ClearPlayerSelection(0);
    OrderUnitsToMove(0, 20.0f, 80.0f, 0, 1, 0);
    EXPECT_FLOAT_EQ(GoalOf(a).x, 80.0f);
    OrderUnitsToMove(1, 30.0f, 80.0f, 0, 1, 0);
    ASSERT_EQ(p->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(GoalOf(p).x, 30.0f);
    EXPECT_FLOAT_EQ(GoalOf(a).x, 80.0f);
    PathingGroupManager::Free();
}

TEST_F(MoveOrderTest, AReplicatedSelectionHoldsFiftyUnitsOutsideBuildingsOnceEach)
{
    std::vector<Unit*> units;
    for (int i = 0; i < 52; ++i)
        units.push_back(Make(3, 2, 10.0f + static_cast<float>(i % 10), 10.0f + static_cast<float>(i / 10)));
    units[3]->m_InBuilding = 1;
    for (Unit* u : units)
        PlayerSelections::AddToPlayerSelection(2, u);
    PlayerSelections::AddToPlayerSelection(2, units[0]);  // already there
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(2), 50u);
    EXPECT_EQ(PlayerSelections::IsInPlayerSelection(units[3], 2), 0);
    EXPECT_EQ(PlayerSelections::IsInPlayerSelection(units[50], 2), 1);  // the docked one made room
    EXPECT_EQ(PlayerSelections::IsInPlayerSelection(units[51], 2), 0);
    // Removing a unit keeps the order of the rest, also for a walk under way.
    EXPECT_EQ(PlayerSelections::GetFirstOfPlayer(2), units[0]);
    EXPECT_EQ(PlayerSelections::GetNextOfPlayer(2), units[1]);
    PlayerSelections::RemoveFromPlayerSelection(2, units[1]);
    EXPECT_EQ(units[1]->m_InOwnerSelection, 0);
    EXPECT_EQ(PlayerSelections::GetNextOfPlayer(2), units[2]);
    EXPECT_EQ(PlayerSelections::GetNextOfPlayer(2), units[4]);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(2), 49u);
    PlayerSelections::ClearPlayerSelection(2);
    EXPECT_EQ(PlayerSelections::GetFirstOfPlayer(2), nullptr);
    EXPECT_EQ(units[0]->m_InOwnerSelection, 0);
}

}  // namespace
