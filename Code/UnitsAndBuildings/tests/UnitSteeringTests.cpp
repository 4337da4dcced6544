// Steering: avoidance of the nearest obstacle ahead, slow acceleration in
// sharp turns, detours around buildings, the formation point and the line
// check.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitSteering.h"
#include "World/ProximityIndex.h"
#include "MotionTestSupport.h"

namespace {

class UnitSteeringTest : public MotionFixture
{
protected:
    // A walker at `from` with a one-node path to `to`, moving at `speed`
    // along +x.
    Unit* Mover(const Z_Vector& from, const Z_Vector& to, float speed)
    {
        Unit* u = MakeWalker(from.x, from.y);
        if (u->Replan(u->m_Position, to, u->m_pPathGenerator, 0) == nullptr) {
            ADD_FAILURE() << "no path";
            return u;
        }
        u->m_pSteering->m_Position = u->m_Position;
        u->m_pSteering->m_Velocity = Z_Vector(speed, 0, 0);
        u->m_pSteering->m_Speed = speed;
        return u;
    }
    // The direction the avoidance makes the mover aim at (body velocity +
    // force).
    static Z_Vector Aim(Unit* u, const Z_Vector& force)
    {
        Z_Vector a = u->m_pSteering->m_Velocity + force;
        a.z = 0.0f;
        a.Normalize();
        return a;
    }
};

TEST_F(UnitSteeringTest, AUnitAheadOnTheLineIsPassedOnTheLeftOfTheWay)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 2.0f);
    MakeWalker(43, 40);
    const PathNode* n = u->m_pPath->GetCurrentNode();
    const Z_Vector force = SteerAvoid(u, n, n->m_Position);
    ASSERT_NE(force, Z_Vector(0, 0, 0));
    EXPECT_EQ(u->m_Avoiding, 1);
    // The way runs along +x; the aim point lies the sum of the two radii
    // beside the obstacle on the +y side.
    Z_Vector expected(3.0f, 2.0f * std::sqrt(0.5f), 0.0f);
    expected.Normalize();
    const Z_Vector aim = Aim(u, force);
    EXPECT_NEAR(aim.x, expected.x, 1e-4f);
    EXPECT_NEAR(aim.y, expected.y, 1e-4f);
    // Never longer than the maximum speed.
    EXPECT_NEAR((u->m_pSteering->m_Velocity + force).Length(), u->m_pSteering->GetMaxSpeed(), 1e-4f);
}

TEST_F(UnitSteeringTest, TwoUnitsSideBySideAheadAreSplitDownTheMiddle)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 2.0f);
    MakeWalker(43, 40);
    MakeWalker(43, 41.2f);
    const PathNode* n = u->m_pPath->GetCurrentNode();
    const Z_Vector aim = Aim(u, SteerAvoid(u, n, n->m_Position));
    Z_Vector expected(3.0f, 0.6f, 0.0f);  // the midpoint (43, 40.6)
    expected.Normalize();
    EXPECT_NEAR(aim.x, expected.x, 1e-4f);
    EXPECT_NEAR(aim.y, expected.y, 1e-4f);
}

TEST_F(UnitSteeringTest, ObstaclesBehindBesideOrOfTheOwnGroupAreIgnored)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 2.0f);
    Unit* other = MakeWalker(38, 40);  // behind
    const PathNode* n = u->m_pPath->GetCurrentNode();
    EXPECT_EQ(SteerAvoid(u, n, n->m_Position), Z_Vector(0, 0, 0));
    EXPECT_EQ(u->m_Avoiding, 0);
    other->SetPositionExact(Z_Vector(43, 43, 0));  // ahead, but the line passes clear
    EXPECT_EQ(SteerAvoid(u, n, n->m_Position), Z_Vector(0, 0, 0));
    PathingGroup group;
    group.m_Speed = 10.0f;
    other->SetPositionExact(Z_Vector(43, 40, 0));  // on the line, same group
    u->m_pPathingGroup = other->m_pPathingGroup = &group;
    EXPECT_EQ(SteerAvoid(u, n, n->m_Position), Z_Vector(0, 0, 0));
    u->m_pPathingGroup = other->m_pPathingGroup = nullptr;
    EXPECT_NE(SteerAvoid(u, n, n->m_Position), Z_Vector(0, 0, 0));
}

// A nearer member of the mover's own group neither hides a stranger
// farther on the line nor narrows the search to its own distance.
TEST_F(UnitSteeringTest, AStrangerBehindAGroupMemberIsStillAvoided)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 2.0f);
    Unit* mate = MakeWalker(41.5f, 40);
    MakeWalker(43, 40);
    PathingGroup group;
    group.m_Speed = 10.0f;
    u->m_pPathingGroup = mate->m_pPathingGroup = &group;
    const PathNode* n = u->m_pPath->GetCurrentNode();
    const Z_Vector aim = Aim(u, SteerAvoid(u, n, n->m_Position));
    u->m_pPathingGroup = mate->m_pPathingGroup = nullptr;
    // As with the stranger alone: beside it on the +y side.
    Z_Vector expected(3.0f, 2.0f * std::sqrt(0.5f), 0.0f);
    expected.Normalize();
    EXPECT_EQ(u->m_Avoiding, 1);
    EXPECT_NEAR(aim.x, expected.x, 1e-4f);
    EXPECT_NEAR(aim.y, expected.y, 1e-4f);
}

TEST_F(UnitSteeringTest, SharpTurnsAccelerateSlowlyAndDetourNodesAlmostFully)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    const struct {
        Z_Vector facing;
        uint32_t detour;
        float speed;
    } cases[] = {
        {Z_Vector(1, 0, 0), 0, 2.5f},
        {Z_Vector(0, 1, 0), 0, 1.0f},
        {Z_Vector(0, 1, 0), 1, 2.25f},
        {Z_Vector(-1, 1, 0), 0, 1.0f},
        {Z_Vector(1, 0.9f, 0), 0, 2.5f},
        {Z_Vector(1, 1.1f, 0), 0, 1.0f},
        // Within a degree of the quarter turn's half, on either side.
        {Z_Vector(1, 0.98f, 0), 0, 2.5f},
        {Z_Vector(1, 1.01f, 0), 0, 1.0f},
    };
    for (const auto& c : cases) {
        Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 0.0f);
        u->m_pSteering->Stop();
        u->m_CheckCounter = 3;  // no avoidance this turn
        u->m_pPath->GetCurrentNode()->m_Detour = c.detour;
        Face(u, c.facing);
        u->Steer(u);
        EXPECT_NEAR(u->m_pSteering->m_Speed, c.speed, 1e-4f) << c.facing.x << "," << c.facing.y << " " << c.detour;
        // The unit now faces its velocity.
        Z_Vector f;
        u->GetForward(f);
        EXPECT_NEAR(f.x, 1.0f, 1e-4f);
        UnitManager::DestroyUnit(u);
    }
}

// The forward vector is the orientation's turn of (0, 1, 0) as the
// quaternion's Rotate works it out, to the bit (signed zeros included), and
// flattened where the orientation leans; a changed orientation is seen.
TEST_F(UnitSteeringTest, TheForwardIsTheOrientationsTurnOfTheYAxis)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = MakeWalker(40, 40);
    const Z_Quaternion cases[] = {
        Z_Quaternion(),
        Z_Quaternion(Z_Vector(0, 0, 1), 0.3f),
        Z_Quaternion(Z_Vector(0, 0, -1), 2.9f),
        Z_Quaternion(Z_Vector(0, 0, 1), 3.14159265f),
        Z_Quaternion(Z_Vector(1, 0, 0), 0.2f),
        Z_Quaternion(Z_Vector(0.3f, -0.2f, 0.9f), 1.7f),
        Z_Quaternion(Z_Vector(0, 0, 1), -1.5707964f),
    };
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (const Z_Quaternion& q : cases) {
        u->m_Orientation = q;
        Z_Vector expected(0, 1, 0);
        q.Rotate(expected);
        if (expected.z != 0.0f) {
            expected.z = 0.0f;
            expected.Normalize();
        }
        Z_Vector f;
        u->GetForward(f);
        EXPECT_EQ(bits(f.x), bits(expected.x)) << q.w << " " << q.x << " " << q.y << " " << q.z;
        EXPECT_EQ(bits(f.y), bits(expected.y)) << q.w << " " << q.x << " " << q.y << " " << q.z;
        EXPECT_EQ(bits(f.z), bits(expected.z)) << q.w << " " << q.x << " " << q.y << " " << q.z;
    }
    UnitManager::DestroyUnit(u);
}

TEST_F(UnitSteeringTest, TheGroupSpeedCapsTheVelocity)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 0.0f);
    Face(u, Z_Vector(1, 0, 0));
    u->m_CheckCounter = 3;
    PathingGroup group;
    group.m_Speed = 1.5f;
    u->m_pPathingGroup = &group;
    u->m_GroupArrived = 1;
    u->Steer(u);
    EXPECT_NEAR(u->m_pSteering->m_Speed, 1.5f, 1e-5f);
    EXPECT_NEAR(u->m_pSteering->m_Velocity.x, 1.5f, 1e-5f);
    u->m_pPathingGroup = nullptr;
}

// Each inserted node lies 0.7071 outside the box along both box axes.
void ExpectGrownCorner(const Building* b, const PathNode* n, float hx, float hy, float rotation)
{
    const float dx = n->m_Position.x - b->m_Position.x, dy = n->m_Position.y - b->m_Position.y;
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float lx = dx * c + dy * s, ly = -dx * s + dy * c;
    EXPECT_NEAR(std::fabs(lx), hx + 0.70710678f, 1e-3f) << n->m_Position.x << "," << n->m_Position.y;
    EXPECT_NEAR(std::fabs(ly), hy + 0.70710678f, 1e-3f) << n->m_Position.x << "," << n->m_Position.y;
    EXPECT_EQ(n->m_Detour, 1u);
}

bool SegmentEntersBox(const Building* b, const Z_Vector& p, const Z_Vector& q, float hx, float hy, float rotation)
{
    const float c = std::cos(rotation), s = std::sin(rotation);
    for (int32_t i = 0; i <= 200; ++i) {
        const float t = static_cast<float>(i) / 200.0f;
        const float dx = p.x + (q.x - p.x) * t - b->m_Position.x, dy = p.y + (q.y - p.y) * t - b->m_Position.y;
        if (std::fabs(dx * c + dy * s) < hx && std::fabs(-dx * s + dy * c) < hy)
            return true;
    }
    return false;
}

TEST_F(UnitSteeringTest, ABuildingAcrossTheWayGetsCornerWaypointsOutsideItsBox)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    const struct {
        Z_Vector goal;
        float rotation;
    } cases[] = {{Z_Vector(60, 40, 0), 0.5f}, {Z_Vector(60, 41, 0), 0.0f}, {Z_Vector(58, 36, 0), 1.1f}};
    for (const auto& c : cases) {
        Building* b = BuildingManager::CreateBuilding(0, 1);
        ASSERT_NE(b, nullptr);
        b->m_FootprintHalfExtents = Z_Vector(3, 2, 0);
        BuildingManager::PlaceBuilding(b, Z_Vector(50, 40, 0), c.rotation);
        Unit* u = MakeWalker(40, 40);
        ASSERT_NE(u->Replan(u->m_Position, c.goal, u->m_pPathGenerator, 0), nullptr);
        const uint32_t count = u->m_pPath->GetNodeCount();
        ASSERT_GE(count, 2u) << c.rotation;
        ASSERT_LE(count, 3u) << c.rotation;
        const PathNode* n = u->m_pPath->GetCurrentNode();
        for (uint32_t i = 0; i + 1 < count; ++i, n = n->m_Next)
            ExpectGrownCorner(b, n, 3.0f, 2.0f, c.rotation);
        EXPECT_EQ(n->m_Position.x, c.goal.x);
        EXPECT_EQ(n->m_Position.y, c.goal.y);
        // The route around the corners no longer enters the box.
        Z_Vector from = u->m_Position;
        for (const PathNode* k = u->m_pPath->GetCurrentNode(); k != nullptr; k = k->m_Next) {
            EXPECT_FALSE(SegmentEntersBox(b, from, k->m_Position, 3.0f, 2.0f, c.rotation)) << c.rotation;
            from = k->m_Position;
        }
        // A detour node is not looked at again.
        u->AvoidBuildings();
        EXPECT_EQ(u->m_pPath->GetNodeCount(), count);
        EXPECT_EQ(u->IsOnDetourNode(), 1);
        UnitManager::DestroyUnit(u);
        BuildingManager::DestroyBuilding(b);
    }
}

TEST_F(UnitSteeringTest, ABuildingBesideTheWayOrBeyondTheNodeChangesNothing)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Building* b = BuildingManager::CreateBuilding(0, 1);
    b->m_FootprintHalfExtents = Z_Vector(3, 2, 0);
    BuildingManager::PlaceBuilding(b, Z_Vector(50, 46, 0), 0.0f);
    Unit* u = MakeWalker(40, 40);
    ASSERT_NE(u->Replan(u->m_Position, Z_Vector(60, 40, 0), u->m_pPathGenerator, 0), nullptr);
    EXPECT_EQ(u->m_pPath->GetNodeCount(), 1u);
    BuildingManager::PlaceBuilding(b, Z_Vector(50, 40, 0), 0.0f);
    ASSERT_NE(u->Replan(u->m_Position, Z_Vector(45, 40, 0), u->m_pPathGenerator, 0), nullptr);
    EXPECT_EQ(u->m_pPath->GetNodeCount(), 1u);
    EXPECT_EQ(u->IsOnDetourNode(), 0);
}

TEST_F(UnitSteeringTest, AFormationPointFarOffTheWayIsNoLongerFollowed)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = Mover(Z_Vector(40, 40, 0), Z_Vector(60, 40, 0), 0.0f);
    const PathNode* n = u->m_pPath->GetCurrentNode();
    const struct {
        Z_Vector target;
        int32_t follows;
    } cases[] = {{Z_Vector(60, 45, 0), 1}, {Z_Vector(45, 58, 0), 1}, {Z_Vector(41, 60, 0), 0}};
    for (const auto& c : cases) {
        u->m_SteerTarget = c.target;
        u->m_FollowSteer = 1 - c.follows;
        Z_Vector seek = n->m_Position;
        SteerKeepFormation(u, n, seek);
        EXPECT_EQ(u->m_FollowSteer, c.follows) << c.target.x << "," << c.target.y;
        EXPECT_EQ(seek, c.follows ? c.target : n->m_Position);
    }
}

TEST_F(UnitSteeringTest, TheFormationPointStaysInsideTheMap)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    PathingGroup group;
    group.m_Speed = 10.0f;
    const float g = std::sqrt(0.5f) + 2.01f;
    // Moving up toward the top edge with offsets that would carry the point
    // past it.
    const struct {
        Z_Vector offset;
        Z_Vector goal;
    } cases[] = {{Z_Vector(0, 6, 0), Z_Vector(60, 120, 0)}, {Z_Vector(-8, 0, 0), Z_Vector(3, 60, 0)}};
    for (const auto& c : cases) {
        Unit* u = MakeWalker(60, 60);
        u->m_pPathingGroup = &group;
        u->m_FormationOffset = c.offset;
        ASSERT_NE(u->Replan(u->m_Position, c.goal, u->m_pPathGenerator, 0), nullptr);
        const Z_Vector t = u->m_SteerTarget;
        EXPECT_GE(t.x, g - 1e-4f);
        EXPECT_LE(t.x, 128.0f - g + 1e-4f);
        EXPECT_GE(t.y, g - 1e-4f);
        EXPECT_LE(t.y, 128.0f - g + 1e-4f);
        // Still on the line from the unit to where the point would be.
        const Z_Vector node = u->m_pPath->GetCurrentNode()->m_Position;
        Z_Vector ahead(node.x - (60 - c.offset.x), node.y - (60 - c.offset.y), 0);
        ahead.Normalize();
        const Z_Vector free(node.x + c.offset.x + 10 * ahead.x, node.y + c.offset.y + 10 * ahead.y, 0);
        const float cross = (t.x - 60) * (free.y - 60) - (t.y - 60) * (free.x - 60);
        EXPECT_NEAR(cross, 0.0f, 1e-2f);
        UnitManager::DestroyUnit(u);
    }
    // A clamped point more than 20 from the only node falls back to the node.
    Unit* u = MakeWalker(60, 60);
    u->m_pPathingGroup = &group;
    u->m_FormationOffset = Z_Vector(0, 40, 0);
    ASSERT_NE(u->Replan(u->m_Position, Z_Vector(60, 100, 0), u->m_pPathGenerator, 0), nullptr);
    EXPECT_EQ(u->m_SteerTarget, Z_Vector(60, 100, 0));
    u->m_pPathingGroup = nullptr;
}

TEST_F(UnitSteeringTest, TheLineCheckFailsAcrossAWall)
{
    ASSERT_TRUE(StartLevel(kWallLevel));
    Unit* u = MakeWalker(60, 55);  // the walled strip starts 7 ahead
    u->m_SteerTarget = Z_Vector(60, 90, 0);
    u->CheckLine(1);
    EXPECT_EQ(u->m_LineClear, 0);
    u->m_SteerTarget = Z_Vector(90, 55, 0);
    u->CheckLine(0);  // not moved 5 since the last check: unchanged
    EXPECT_EQ(u->m_LineClear, 0);
    u->CheckLine(1);
    EXPECT_EQ(u->m_LineClear, 1);
}

}  // namespace

namespace {

TEST_F(UnitSteeringTest, ClearLinesAreCutByHighGroundAndBuildingsButNotByTheTarget)
{
    ASSERT_TRUE(StartLevel(kWallLevel));
    Unit* u = MakeWalker(60, 40);
    EXPECT_EQ(u->HasClearLine(Z_Vector(60, 40, 0), Z_Vector(90, 40, 0), 0), 1);
    EXPECT_EQ(u->HasClearLine(Z_Vector(60, 40, 0), Z_Vector(60, 90, 0), 1), 0);  // over the wall
    Building* b = BuildingManager::CreateBuilding(0, 1);
    ASSERT_NE(b, nullptr);
    b->m_FootprintHalfExtents = Z_Vector(3, 2, 0);
    BuildingManager::PlaceBuilding(b, Z_Vector(75, 40, 0), 0.3f);
    EXPECT_EQ(u->HasClearLine(Z_Vector(60, 40, 0), Z_Vector(90, 40, 0), 0), 0);
    EXPECT_EQ(u->HasClearLine(Z_Vector(60, 40, 0), Z_Vector(90, 40, 0), 1), 0);
    // Aiming at the building itself: only the ranged form sees it.
    EXPECT_EQ(u->HasClearLine(Z_Vector(60, 40, 0), Z_Vector(75, 40, 0), 1), 1);
    EXPECT_EQ(u->HasClearLine(Z_Vector(60, 40, 0), Z_Vector(75, 40, 0), 0), 0);
    EXPECT_EQ(u->HasLineOfSight(Z_Vector(60, 50, 0), 0), 1);
    BuildingManager::DestroyBuilding(b);
}

}  // namespace
