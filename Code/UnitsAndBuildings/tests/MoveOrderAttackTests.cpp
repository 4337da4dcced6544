// The move order against enemies: a move that reaches an enemy unit or
// building hands over to the attack (melee, shooting, a building's slot), a
// full ring of attackers makes a melee fighter switch or give up, and the
// arrival test of a move made for a task.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "MotionTestSupport.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

// These three numbers must match rows 20 to 22 of Data_Units in MotionFixture::SetUp, where C97=1
// marks the kinds that fight hand to hand and C22=1 those with a ranged weapon.
constexpr int32_t kMeleeKind = 20;        // melee only
constexpr int32_t kMeleeRangedKind = 21;  // melee, and a ranged weapon
constexpr int32_t kRangedKind = 22;       // ranged only

// The flat level with two enemy players.
std::string TwoPlayerLevel()
{
    // kFlatLevel ends with a line break, so the player lines can simply be appended.
    return std::string(kFlatLevel) + "player 0 0 0 0\nplayer 1 0 1 1\n";
}

// Sets units of player 0 against targets of player 1. Many tests call a planning method directly
// instead of running turns, so a single decision is seen from a known start.
class MoveOrderAttackTest : public MotionFixture
{
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        Z_InitTrigTables();  // the spot searches walk rings by table
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        const std::string level = TwoPlayerLevel();
        // The player lines are part of the level text, so the level is loaded before the players
        // are created.
        ASSERT_TRUE(StartLevel(level.c_str()));
        PlayerManager::CreatePlayers();
        // The handover to an attack depends on the two being enemies; if they were not, the tests
        // below would fail for a misleading reason.
        ASSERT_TRUE(PlayerManager::AreEnemies(0, 1));
    }
    void TearDown() override
    {
        PlayerManager::DestroyPlayers();
        MotionFixture::TearDown();
    }

    // The unit walks toward the target with an attack on it below the move,
    // as the attack order gives its approach walks.
    static void SendAgainst(Unit* u, GameObject* target, float stop)
    {
        // The attack is pushed first so that the move lies on top of it and is current. The unit
        // then has three orders, base, attack and move, and dropping the move uncovers the attack.
        ASSERT_EQ(u->PushAttack(target, 1, 0, 1, 0), 1);
        ASSERT_EQ(u->PushMoveToObject(target, 1, 0, 1, stop, nullptr, 0), 1);
        u->m_CheckCounter = 1;  // the six-turn checks wait
    }

    static Building* EnemyBuilding(float x, float y)
    {
        Building* b = BuildingManager::CreateBuilding(1, 1);
        if (b != nullptr) {
            b->CompleteConstruction();
            BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
        }
        // Null comes back if creation failed, so callers assert on the result before they use it.
        return b;
    }
};

// Every row plans once from a fresh pair of units. In this table an answer of 0 goes with a
// dropped move and the attack now current, while 1 goes with a move that continues. Only a unit
// engaged in melee is counted among the target's attackers; a shooter leaves that count at 0.
TEST_F(MoveOrderAttackTest, AMoveReachingAnEnemyUnitHandsOverToTheAttack)
{
    const struct {
        const char* name;
        int32_t kind;
        float distance;
        int32_t fullRing;       // the target already has its most attackers
        int32_t targetCommand;  // the target's order flag
        int32_t answer;         // of the planning
        int32_t current;        // order kind afterwards
        int32_t melee, ranged, useRanged;
        int32_t targetAttackers;
    } cases[] = {
        {"melee in reach", kMeleeKind, 1.5f, 0, 0, 0, ORDER_ATTACK, 1, 0, 0, 1},
        {"shooter in reach", kRangedKind, 1.5f, 0, 0, 0, ORDER_ATTACK, 0, 1, 0, 0},
        {"melee out of reach", kMeleeKind, 6.0f, 0, 0, 1, ORDER_MOVE, 0, 0, 0, 0},
        {"target under a command", kMeleeKind, 1.5f, 0, 1, 1, ORDER_MOVE, 0, 0, 0, 0},
        {"full ring, no ranged weapon", kMeleeKind, 1.5f, 1, 0, 0, ORDER_ATTACK, 0, 0, 0, 4},
        {"full ring, ranged weapon", kMeleeRangedKind, 1.5f, 1, 0, 0, ORDER_ATTACK, 0, 0, 1, 4},
        {"full ring seen from afar", kMeleeRangedKind, 6.0f, 1, 0, 0, ORDER_ATTACK, 0, 0, 1, 4},
    };
    // The stop distance is 2.0 for all rows, so 1.5 is in reach and 6.0 is not. The last row is
    // still decided at 6.0: a full ring ends the approach before the fighter arrives, while the
    // same distance with a free ring keeps it walking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* u = MakeUnit(c.kind, 30.0f, 30.0f, 0);
        Unit* target = MakeUnit(kWalkerKind, 30.0f + c.distance, 30.0f, 1);
        Unit* ring[4] = {};
        if (c.fullRing)
            for (int32_t i = 0; i < 4; ++i) {
                // Four attackers fill the ring. They stand at x 40 to 46 on y 40, away from the
                // pair, so that the attacker count is what differs and not the ground around the
                // target.
                ring[i] = MakeUnit(kWalkerKind, 40.0f + 2.0f * static_cast<float>(i), 40.0f, 0);
                target->AddAttacker(ring[i]);
            }
        // With this flag set the target is not engaged even at 1.5, and the move stays current.
        target->m_OrderFlag = c.targetCommand;
        SendAgainst(u, target, 2.0f);
        int32_t near = 0;
        EXPECT_EQ(u->PlanToObject(u, target, &near), c.answer);
        EXPECT_EQ(u->GetCurrentOrderKind(), c.current);
        if (c.current == ORDER_ATTACK) {
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), OBJECT_CLASS_UNIT);
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(32), target->GetHandle());
            EXPECT_EQ(u->GetOrderCount(), 2);  // the base order and one attack
        }
        EXPECT_EQ(u->m_MeleeEngaged, c.melee);
        EXPECT_EQ(u->m_RangedEngaged, c.ranged);
        // This flag records a melee fighter's switch to its ranged weapon. It stays 0 for the
        // purely ranged kind, which has nothing to switch from, and at the switch itself
        // m_RangedEngaged is still 0.
        EXPECT_EQ(u->m_UseRanged, c.useRanged);
        EXPECT_EQ(target->GetAttackerCount(), c.targetAttackers);
        if (c.melee || c.ranged) {
            EXPECT_EQ(u->m_EngageTargetHandle, target->GetHandle());
            // The anchor is the place where the unit stood when it engaged, x 30, and not the
            // target's position.
            EXPECT_FLOAT_EQ(u->m_AnchorPos.x, 30.0f);
        }
        // Leaving the melee takes the unit off the target's attackers.
        u->EndMelee();
        // EndMelee is also called for units that never engaged, so this shows too that it leaves
        // the four ring attackers in place.
        EXPECT_EQ(target->GetAttackerCount(), c.fullRing ? 4 : 0);
        for (Unit* r : ring)
            if (r != nullptr)
                UnitManager::DestroyUnit(r);
        // All rows share one level and reuse the same spots, so a row's units must be gone before
        // the next row starts.
        UnitManager::DestroyUnit(u);
        UnitManager::DestroyUnit(target);
    }
}

TEST_F(MoveOrderAttackTest, AShooterWithoutSightOfItsEnemyWalksOnceToASpotThatSeesIt)
{
    // A building between the shooter and its target, both within reach.
    Building* wall = EnemyBuilding(34.0f, 30.0f);
    ASSERT_NE(wall, nullptr);
    Unit* u = MakeUnit(kRangedKind, 30.0f, 30.0f, 0);
    Unit* target = MakeUnit(kWalkerKind, 38.0f, 30.0f, 1);
    // The distance of 8 equals the stop distance used below, so the shooter is in reach from the
    // start and sight is the one thing it lacks.
    ASSERT_EQ(u->HasLineOfSight(target->m_Position, 1), 0);
    SendAgainst(u, target, 8.0f);
    int32_t near = 0;
    // The answer is 0, as at a handover, yet the move stays current; its path now leads to the
    // chosen spot.
    EXPECT_EQ(u->PlanToObject(u, target, &near), 0);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(u->GetCurrentOrder()->GetInt(44), 1);  // the spot is chosen once
    ASSERT_NE(u->m_pPath, nullptr);
    const Z_Vector spot = u->m_pPath->GetLastNode()->m_Position;
    EXPECT_EQ(u->HasClearLine(spot, target->m_Position, 1), 1);
    const float dx = spot.x - 38.0f, dy = spot.y - 30.0f;
    // Squares are compared to save a root: the spot must lie within 8 of the target, and 0.01
    // allows for rounding.
    EXPECT_LE(dx * dx + dy * dy, 8.0f * 8.0f + 0.01f);
    // Fire is not opened while the shooter still has to walk to the spot.
    EXPECT_EQ(u->m_RangedEngaged, 0);
    // The next turns follow that path instead of searching again.
    Path* planned = u->m_pPath;
    EXPECT_EQ(u->PlanToObject(u, target, &near), 1);
    EXPECT_EQ(u->m_pPath, planned);
}

TEST_F(MoveOrderAttackTest, AMeleeFighterWalksIntoAFreeSlotOfAnEnemyBuilding)
{
    Building* b = EnemyBuilding(40.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    Unit* u = MakeUnit(kMeleeKind, 40.0f, 35.5f, 0);
    SendAgainst(u, b, 5.0f);
    int32_t near = 0;
    // The unit is 4.5 from the building's centre, inside the stop distance of 5, but a melee
    // fighter needs a slot. The answer is therefore 1, and the same move is rewritten to lead
    // there.
    ASSERT_EQ(u->PlanToObject(u, b, &near), 1);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
    const Order* o = u->GetCurrentOrder();
    ASSERT_GE(u->m_BuildingSlot, 0);
    Z_Vector slot;
    ASSERT_EQ(b->GetSlotPosition(u->m_BuildingSlot, slot), 1);
    EXPECT_FLOAT_EQ(o->GetFloat(20), slot.x);
    EXPECT_FLOAT_EQ(o->GetFloat(24), slot.y);
    EXPECT_LT(slot.y, 40.0f);  // the slot on the unit's side
    // The building is no longer the move's target, so the walk is now one to a plain point.
    EXPECT_EQ(o->GetInt(32), 0xFFFF);
    // The stop distance of 5 is replaced by twice the unit's own footprint radius, which brings it
    // close to the slot.
    EXPECT_FLOAT_EQ(o->GetFloat(36), 2.0f * u->GetFootprintRadius());
    // Avoidance is off because the walk ends right beside the building it would otherwise steer
    // around.
    EXPECT_EQ(u->m_AvoidBuildings, 0);
    // The slot is taken when it is chosen, not on arrival, so another fighter planning meanwhile
    // finds it occupied.
    EXPECT_EQ(b->m_SlotOccupant[u->m_BuildingSlot], u);
    // The walk to the slot is made for the attack: it ends at the slot.
    EXPECT_EQ(u->IsMoveForTask(), 1);
}

TEST_F(MoveOrderAttackTest, NoFreeSlotAtABuildingSwitchesToTheRangedWeaponOrGivesUp)
{
    Building* b = EnemyBuilding(40.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    Unit* blocker = MakeUnit(kWalkerKind, 20.0f, 20.0f, 0);
    // One unit may fill all the slots, since each slot just records its occupant.
    for (int32_t k = 0; k < BUILDING_SLOT_COUNT; ++k)
        b->SetSlotOccupant(k, blocker);
    const struct {
        int32_t kind, useRanged;
    } cases[] = {{kMeleeKind, 0}, {kMeleeRangedKind, 1}};
    for (const auto& c : cases) {
        Unit* u = MakeUnit(c.kind, 40.0f, 35.5f, 0);
        SendAgainst(u, b, 5.0f);
        int32_t near = 0;
        // Both kinds drop the move and return to the attack; they differ only in whether
        // m_UseRanged is set for it.
        EXPECT_EQ(u->PlanToObject(u, b, &near), 0) << c.kind;
        EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_ATTACK) << c.kind;
        EXPECT_EQ(u->m_UseRanged, c.useRanged) << c.kind;
        EXPECT_EQ(u->m_BuildingSlot, -1) << c.kind;
        UnitManager::DestroyUnit(u);
    }
}

TEST_F(MoveOrderAttackTest, AShooterInReachOfAnEnemyBuildingOpensFire)
{
    Building* b = EnemyBuilding(40.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    Unit* u = MakeUnit(kRangedKind, 40.0f, 35.5f, 0);
    SendAgainst(u, b, 5.0f);
    int32_t near = 0;
    // From the same spot where a melee fighter has to walk on to a slot, the shooter is near
    // enough to start at once, and it takes no slot.
    EXPECT_EQ(u->PlanToObject(u, b, &near), 0);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_ATTACK);
    EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), OBJECT_CLASS_BUILDING);
    EXPECT_EQ(u->m_RangedEngaged, 1);
    EXPECT_EQ(u->m_EngageTargetHandle, b->GetHandle());
    EXPECT_EQ(u->m_BuildingSlot, -1);
}

TEST_F(MoveOrderAttackTest, TheTargetRadiusFollowsTheTargetsClass)
{
    Building* b = EnemyBuilding(40.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    Unit* u = MakeUnit(kMeleeKind, 20.0f, 20.0f, 0);
    // The objects are built by hand without a level, so the class word must be set here: it is
    // what decides how the radius is worked out.
    WorldObject tree;
    tree.m_ObjectWord = OBJECT_CLASS_WORLD_OBJECT;
    tree.m_BoxHalfExtents = Z_Vector(1.0f, 2.5f, 7.0f);  // the height does not count
    StaticObject water, stone;
    water.m_ObjectWord = stone.m_ObjectWord = OBJECT_CLASS_STATIC_OBJECT;
    water.m_Kind = STATIC_KIND_WATER_POINT;
    stone.m_Kind = 3;
    // The larger ground half extent counts. Half extents of 2 and 1 would give 2 x 1.4142135 x 2,
    // about 5.66. For the tree, 2.5 gives 10, and using the height of 7 would give a larger
    // figure.
    const Z_Vector& foot = b->m_FootprintHalfExtents;
    const struct {
        const char* name;
        const GameObject* target;
        float radius;
    } cases[] = {
        {"unit", u, u->GetFootprintRadius()},
        {"building", b, (foot.x > foot.y ? foot.x : foot.y) * 1.4142135f * 2.0f},
        {"world object", &tree, 10.0f},
        {"blocking static object", &water, 2.0f},
        {"other static object", &stone, 0.0f},
        {"nothing", nullptr, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Unit::GetTargetRadius(c.target), c.radius) << c.name;
}

TEST_F(MoveOrderAttackTest, ReTargetingNearABuildingStopsOutsideItsTargetRadius)
{
    Building* b = EnemyBuilding(40.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    Unit* u = MakeUnit(kMeleeKind, 40.0f, 15.0f, 0);
    // No attack lies under this move, so the test sees the new goal alone and no handover.
    ASSERT_EQ(u->PushMoveToObject(b, 1, 0, 1, 1.0f, nullptr, 0), 1);
    // GetCurrentOrder gives a const order, but RetargetNearObject takes one it may change.
    Order* o = const_cast<Order*>(u->GetCurrentOrder());
    ASSERT_EQ(u->RetargetNearObject(o, u, b), 1);
    ASSERT_NE(u->m_pPath, nullptr);
    const Z_Vector end = u->m_pPath->GetLastNode()->m_Position;
    const float dx = end.x - b->m_Position.x, dy = end.y - b->m_Position.y;
    // The stop distance asked for is only 1.0, so it is the target radius that must keep the
    // path's end this far out.
    EXPECT_GE(std::sqrt(dx * dx + dy * dy), Unit::GetTargetRadius(b) - 0.01f);
}

// A walk counts as made for a task when the order beneath it has business at its goal. An attack
// counts only for melee against a standing building, and a visit only while no other unit holds
// the place.
TEST_F(MoveOrderAttackTest, AMoveIsForATaskByTheOrderBelowIt)
{
    Building* b = EnemyBuilding(40.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    Unit* other = MakeUnit(kWalkerKind, 20.0f, 20.0f, 0);
    enum Visitor { kNone, kSelf, kOther };
    const struct {
        const char* name;
        int32_t kind;     // of the unit
        int32_t below;    // order kind under the move
        int32_t onBuilding;
        int32_t useRanged;
        Visitor visitor;
        int32_t destroyed;
        int32_t expected;
    } cases[] = {
        {"mount", kWalkerKind, ORDER_MOUNT, 0, 0, kNone, 0, 1},
        {"build", kWalkerKind, ORDER_BUILD, 1, 0, kNone, 0, 1},
        {"hold", kWalkerKind, ORDER_HOLD, 0, 0, kNone, 0, 0},
        {"guard", kWalkerKind, ORDER_GUARD, 0, 0, kNone, 0, 0},
        {"melee attack on a building", kMeleeKind, ORDER_ATTACK, 1, 0, kNone, 0, 1},
        {"switched to ranged", kMeleeRangedKind, ORDER_ATTACK, 1, 1, kNone, 0, 0},
        {"shooter at a building", kRangedKind, ORDER_ATTACK, 1, 0, kNone, 0, 0},
        {"attack on a fallen building", kMeleeKind, ORDER_ATTACK, 1, 0, kNone, 1, 0},
        {"train, no visitor", kWalkerKind, ORDER_TRAIN_AT_BUILDING, 1, 0, kNone, 0, 1},
        {"train, its own visit", kWalkerKind, ORDER_TRAIN_AT_BUILDING, 1, 0, kSelf, 0, 1},
        {"train, another visitor", kWalkerKind, ORDER_TRAIN_AT_BUILDING, 1, 0, kOther, 0, 0},
        {"dock, another visitor", kWalkerKind, ORDER_DOCK, 1, 0, kOther, 0, 0},
        {"enter tower", kWalkerKind, ORDER_ENTER_WATCHTOWER, 1, 0, kNone, 0, 1},
        {"fetch horse, fallen building", kWalkerKind, ORDER_FETCH_HORSE, 1, 0, kNone, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* u = MakeUnit(c.kind, 30.0f, 30.0f, 0);
        Order below = MoveOrder(0.0f, 0.0f);
        below.m_Kind = c.below;
        if (c.below == ORDER_ATTACK) {
            below.SetInt(28, OBJECT_CLASS_BUILDING);
            // An attack names its target by class and handle under 28 and 32, while the other
            // orders keep a building's handle under 20, where a move has its goal x.
            below.SetInt(32, b->GetHandle());
        } else {
            below.SetInt(20, c.onBuilding ? b->GetHandle() : 0xFFFF);
        }
        ASSERT_EQ(u->PushOrder(below, 1), 1);
        ASSERT_EQ(u->PushOrder(MoveOrder(40.0f, 36.0f), 1), 1);
        u->m_UseRanged = c.useRanged;
        // All rows share one building, so what an earlier row left in it is cleared first.
        b->ClearWorker();
        if (c.visitor != kNone) {
            ASSERT_EQ(b->SetTrainee(c.visitor == kSelf ? u : other, 0), 1);
        }
        const int32_t state = b->m_State;
        // Only the state is changed, so the handle in the order still finds the building. The
        // state is put back afterwards because later rows need it standing.
        if (c.destroyed)
            b->m_State = BUILDING_STATE_DESTROYED;
        EXPECT_EQ(u->IsMoveForTask(), c.expected);
        b->m_State = state;
        UnitManager::DestroyUnit(u);
    }
}

TEST_F(MoveOrderAttackTest, AFallingRiderKeepsItsFallWhateverItAsks)
{
    Unit* horse = MakeUnit(kHorseKind, 30.0f, 30.0f, 0);
    Unit* u = MakeUnit(kWalkerKind, 30.0f, 30.0f, 0);
    u->m_Riding = 1;
    u->m_pMount = horse;
    // The 37 comes from row 36 of Data_UnitAnimStates, whose C6 is 37. State 10 has the default -1
    // there and is played unchanged.
    EXPECT_EQ(u->ChooseAnimation(36), 37);  // in the saddle: the mounted variant
    EXPECT_EQ(u->ChooseAnimation(10), 10);
    u->m_SpecialAnimState = 36;
    // Once the fall is stored in m_SpecialAnimState it wins over both the request and the mounted
    // variant: 36 now stays 36 instead of becoming 37.
    EXPECT_EQ(u->ChooseAnimation(36), 36);
    EXPECT_EQ(u->ChooseAnimation(10), 36);
    EXPECT_EQ(u->ChooseAnimation(28), 36);
    // The stored state itself is what is kept, so 38 holds in the same way as 36.
    u->m_SpecialAnimState = 38;
    EXPECT_EQ(u->ChooseAnimation(10), 38);
    // The riding state was set by hand, so it is undone by hand before the unit is destroyed.
    u->m_Riding = 0;
    u->m_pMount = nullptr;
    // A new unit plays what it asks for.
    UnitManager::DestroyUnit(u);
    Unit* fresh = MakeUnit(kWalkerKind, 30.0f, 30.0f, 0);
    // A stored fall must not carry over from a destroyed unit to a new one.
    EXPECT_EQ(fresh->m_SpecialAnimState, 0);
    EXPECT_EQ(fresh->ChooseAnimation(10), 10);
    // A rider's death starts the fall, and a later request keeps it.
    Order die;
    die.m_Kind = ORDER_DIE_RIDING;
    ASSERT_EQ(fresh->PushOrder(die, 1), 1);
    // The step is called directly, without a turn of the game, and is what stores the fall in
    // m_SpecialAnimState.
    StepDieRidingOrder(fresh, 1000);
    EXPECT_EQ(fresh->m_SpecialAnimState, 36);
    EXPECT_EQ(fresh->GetAnimation(), 36);
    AnimRequest stand;
    stand.State = 10;
    stand.PassDuringSwing = 1;
    fresh->SetAnimation(stand);
    EXPECT_EQ(fresh->GetAnimation(), 36);
}

}  // namespace
