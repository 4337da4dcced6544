// The move order: how moves are given, and the move step's rules for a
// target that dies.
#include <gtest/gtest.h>

#include "UnitTestSupport.h"
#include "Units/PathingGroupManager.h"
#include "Units/UnitOrderSteps.h"

namespace {

class MoveOrderTest : public UnitFixture
{
protected:
    // Offsets 20 and 24 of the current order hold the goal's x and y, so the result means
    // something only while that order is a move. The height is not read and comes back as 0. The
    // caller must make sure that there is a current order.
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
    // One move leaves two orders on the unit. The loop below expects 2 again after each reissue,
    // which shows that a new move replaces the running one instead of stacking on it.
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
    // The rows run in sequence on one unit, so each distance is measured from the goal the row
    // before left. The first lies 0.22 from (50, 50) and is dropped, the second 0.3 away and
    // replaces the goal, and the third only 0.1 from (50.3, 50), so that just the changed flag can
    // cause its new move. Reordering the rows would change what they prove.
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
    // The direct argument is 0 here, yet the placement is expected to end with m_bDirect 1, so the
    // mark comes from the click being close and not from the argument.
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
    // Both targets die before the step runs and only the distance differs, so the cases bracket
    // the limit between 20 and 30 without fixing its exact value.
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
            // With the target dead, the order must drop its reference (-1 and the handle 0xFFFF)
            // but keep the goal, so that the unit walks on to a plain point.
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), -1);
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(32), 0xFFFF);
            EXPECT_FLOAT_EQ(GoalOf(u).x, 10.0f + c.distance);  // the target's last place
        }
        // Both cases place their mover at (10, 10), so the pair is removed before the next one is
        // made.
        UnitManager::DestroyUnit(u);
        UnitManager::DestroyUnit(target);
    }
}

TEST_F(MoveOrderTest, AMoveCommandGroupsTheUnitsAndQueuesWhenAsked)
{
    PathingGroupManager::Init();
    Unit* units[2] = {Make(3, 0, 10.0f, 10.0f), Make(3, 0, 14.0f, 10.0f)};
    OrderUnitsToMove(units, 2, 80.0f, 80.0f, 0, 1, 0);
    for (Unit* u : units) {
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        EXPECT_EQ(u->GetCurrentOrder()->m_bDirect, 1);
        EXPECT_FLOAT_EQ(u->GetCurrentOrder()->GetFloat(36), u->GetFootprintRadius());
    }
    PathingGroup* g = units[0]->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(units[1]->m_pPathingGroup, g);
    // A queued command keeps the group and adds a move after the current one.
    OrderUnitsToMove(units, 2, 20.0f, 80.0f, 1, 1, 0);
    EXPECT_EQ(units[0]->m_pPathingGroup, g);
    EXPECT_FLOAT_EQ(GoalOf(units[0]).x, 80.0f);
    // Two orders come from the first command and one from the queued move. The current goal
    // checked above is still x 80, since the move to x 20 has to wait its turn.
    EXPECT_EQ(units[0]->GetOrderCount(), 3);
    PathingGroupManager::Free();
}

}  // namespace
