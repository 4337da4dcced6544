#include <gtest/gtest.h>

#include "ActorUnitFixture.h"

#include <cmath>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "UnitsAndBuildings/UnitSteering.h"

namespace {

using SimpleOrderTest = ActorUnitFixture;

TEST_F(SimpleOrderTest, OrdersGivenDuringWorkLayItDownOrFinishTheSwingFirst)
{
    // {kind, state played, current order (kind, mode word 28), incoming,
    //  expected kinds from the top, expected mode of the follow-up, mode
    //  left in the interrupted order}
    struct Case {
        const char* what;
        int32_t unitKind, state, currentKind, currentMode, incoming;
        std::vector<int32_t> stack;
        int32_t followUpMode, leftMode;
    };
    const Case cases[] = {
        {"ranged swing then a move", kActorArcher, 2, ORDER_ATTACK, 0, ORDER_MOVE,
         {ORDER_FINISH_SWING, ORDER_MOVE, ORDER_ATTACK}, 0, 0},
        {"ranged swing then another attack", kActorArcher, 2, ORDER_ATTACK, 0, ORDER_ATTACK, {ORDER_ATTACK, ORDER_ATTACK}, 0,
         0},
        {"melee swing then a move", kActorSoldier, 0, ORDER_ATTACK, 0, ORDER_MOVE, {ORDER_MOVE, ORDER_ATTACK}, 0, 0},
        {"gathering rice then a move", kActorPeasant, 10, ORDER_GATHER_RICE, 2, ORDER_MOVE,
         {ORDER_GATHER_RICE, ORDER_MOVE, ORDER_GATHER_RICE}, 4, 0},
        {"gathering rice then an attack", kActorPeasant, 10, ORDER_GATHER_RICE, 2, ORDER_ATTACK,
         {ORDER_ATTACK, ORDER_GATHER_RICE}, -1, 0},
        {"watering then a move", kActorPeasant, 10, ORDER_WATER_RICE, 41, ORDER_MOVE,
         {ORDER_WATER_RICE, ORDER_MOVE, ORDER_WATER_RICE}, 47, 40},
        {"drawing water then a move", kActorPeasant, 10, ORDER_GATHER_WATER, 7, ORDER_MOVE,
         {ORDER_MOVE, ORDER_GATHER_WATER}, -1, 5},
    };
    for (const Case& c : cases) {
        Unit* u = Spawn(c.unitKind, 10, 10);
        Play(u, c.state);
        Order current = Make(c.currentKind, 2);
        current.SetInt(20, 77);
        current.SetInt(24, 88);
        current.SetInt(28, c.currentMode);
        ASSERT_EQ(u->m_Orders.PushOrder(current, 1), 1) << c.what;
        ASSERT_EQ(u->m_Orders.PushOrder(Make(c.incoming), 0), 1) << c.what;
        ASSERT_EQ(u->GetOrderCount(), static_cast<int32_t>(c.stack.size()) + 1) << c.what;
        for (size_t i = 0; i < c.stack.size(); ++i)
            EXPECT_EQ(u->GetOrderAt(static_cast<int32_t>(i))->m_Kind, c.stack[i]) << c.what << " at " << i;
        const Order* top = u->GetOrderAt(0);
        if (c.followUpMode >= 0 && c.stack.size() == 3) {
            EXPECT_EQ(top->m_Priority, 2) << c.what;
            if (c.stack[0] != ORDER_FINISH_SWING) {
                EXPECT_EQ(top->GetInt(28), c.followUpMode) << c.what;
                EXPECT_EQ(top->GetInt(20), 77) << c.what;
                EXPECT_EQ(top->GetInt(24), 88) << c.what;
            }
        }
        EXPECT_EQ(u->GetOrderAt(static_cast<int32_t>(c.stack.size()) - 1)->GetInt(28), c.leftMode) << c.what;
        UnitManager::DestroyUnit(u);
    }
}

TEST_F(SimpleOrderTest, IdlePutsTheWeaponAwayThenRests)
{
    Unit* soldier = Spawn(kActorSoldier, 10, 10);
    Unit* archer = Spawn(kActorArcher, 20, 10);
    Play(soldier, 0);
    Play(archer, 2);
    Step(soldier, 100);
    Step(archer, 100);
    EXPECT_EQ(soldier->GetAnimation(), 16);
    EXPECT_EQ(archer->GetAnimation(), 19);
    // While 16 plays the unit waits; once it has finished it rests.
    Step(soldier, 200);
    EXPECT_EQ(soldier->GetAnimation(), 16);
    for (uint32_t t = 300; t <= 700; t += 100)
        soldier->UpdateModel(t);
    ASSERT_EQ(soldier->IsAnimationDone(), 1);
    Step(soldier, 700);
    EXPECT_EQ(soldier->GetAnimation(), 10);
}

// An archer whose attack was cleared under it while it shot goes back to its
// idle order still engaged; the idle step ends the engagement (a computer
// player's war party waited for ever for such a member to disengage).
TEST_F(SimpleOrderTest, IdleEndsARangedEngagementLeftBehind)
{
    Unit* soldier = Spawn(kActorSoldier, 10, 10);
    Unit* archer = Spawn(kActorArcher, 20, 10);
    archer->BeginRanged(soldier);
    ASSERT_EQ(archer->IsEngaged(), 1);
    ASSERT_EQ(archer->GetCurrentOrderKind(), ORDER_IDLE);
    Step(archer, 100);
    EXPECT_EQ(archer->IsEngaged(), 0);
}

TEST_F(SimpleOrderTest, IdleStopsTheSteeringOfTheUnitAndOfTheHorseItRides)
{
    // A walker whose move has ended, and a rider whose horse's body carried
    // its move, both still hold their last steering speed.
    Unit* walker = Spawn(kActorSoldier, 10, 10);
    Unit* rider = Spawn(kActorArcher, 20, 10);
    Unit* horse = Spawn(KIND_WARHORSE, 20, 10);
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    horse->m_pRider = rider;
    horse->m_Riding = 1;
    for (Unit* body : {walker, horse}) {
        body->m_pSteering->m_Velocity = Z_Vector(1.5f, 2.0f, 0.0f);
        body->m_pSteering->m_Speed = 2.5f;
    }
    for (Unit* u : {walker, rider}) {
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_IDLE);
        Step(u, 100);
    }
    for (Unit* body : {walker, horse}) {
        EXPECT_EQ(body->m_pSteering->m_Speed, 0.0f) << body->m_Kind;
        EXPECT_EQ(body->m_pSteering->m_Velocity.x, 0.0f) << body->m_Kind;
        EXPECT_EQ(body->m_pSteering->m_Velocity.y, 0.0f) << body->m_Kind;
    }
}

TEST_F(SimpleOrderTest, IdleAnimationFollowsTheStanceAndTheSelection)
{
    struct Case {
        int32_t kind, selected, state, expected;
    };
    const Case cases[] = {
        {kActorSoldier, 1, 20, 14}, {kActorArcher, 1, 20, 17}, {kActorSoldier, 1, 10, 15}, {kActorArcher, 1, 10, 18},
        {kActorSoldier, 1, 15, 15},  // still playing
        {kActorSoldier, 0, 14, 16}, {kActorArcher, 0, 28, 19}, {kActorSoldier, 0, 16, 16}, {kActorSoldier, 0, 30, 10},
        {KIND_WARHORSE, 0, 20, 39},
    };
    for (const Case& c : cases) {
        Unit* u = Spawn(c.kind, 10, 10);
        Play(u, c.state);
        u->m_InOwnerSelection = c.selected;
        EXPECT_EQ(u->GetIdleAnimation(), c.expected) << c.kind << " " << c.selected << " " << c.state;
        UnitManager::DestroyUnit(u);
    }
    Unit* peasant = Spawn(kActorPeasant, 10, 10);
    Play(peasant, 20);
    peasant->m_InOwnerSelection = 1;
    peasant->m_Water = 500;
    EXPECT_EQ(peasant->GetIdleAnimation(), 10);
}

TEST_F(SimpleOrderTest, GuardingWalksBackOrStaysAndEndsWithItsObject)
{
    // A point more than the sight range (8) away: a move back to a spot
    // within reach of it, with the guard's priority.
    Unit* guard = Spawn(kActorSoldier, 10, 10);
    Order o = Make(ORDER_GUARD, 3);
    o.SetInt(28, 2);
    o.SetFloat(20, 30.0f);
    o.SetFloat(24, 10.0f);
    ASSERT_EQ(guard->m_Orders.PushOrder(o, 1), 1);
    guard->m_LeashPosValid = 1;
    Step(guard, 100);
    ASSERT_EQ(guard->GetCurrentOrderKind(), ORDER_MOVE);
    const Order* walk = guard->GetCurrentOrder();
    EXPECT_EQ(walk->m_Priority, 3);
    EXPECT_EQ(walk->m_bDirect, 1);
    EXPECT_LE(std::hypot(walk->GetFloat(20) - 30.0f, walk->GetFloat(24) - 10.0f), 8.0f);
    EXPECT_EQ(guard->m_LeashClass, 2);

    // Within reach: the guard stands.
    guard->FinishOrder();
    guard->SetPositionExact(Z_Vector(25, 10, 0));
    Step(guard, 200);
    EXPECT_EQ(guard->GetCurrentOrderKind(), ORDER_GUARD);
    EXPECT_EQ(guard->GetAnimation(), 10);

    // The point given up: the order ends and the leash is cleared.
    guard->m_LeashPosValid = 0;
    Step(guard, 300);
    EXPECT_EQ(guard->GetCurrentOrderKind(), ORDER_IDLE);
    EXPECT_EQ(guard->m_LeashClass, -1);

    // Guarding a unit more than half the sight range away walks to it; when
    // the unit is gone the order ends.
    Unit* ward = Spawn(kActorSoldier, 10, 30);
    Order g = Make(ORDER_GUARD, 3);
    g.SetInt(28, 0);
    g.SetInt(32, ward->GetHandle());
    ASSERT_EQ(guard->m_Orders.PushOrder(g, 1), 1);
    Step(guard, 400);
    ASSERT_EQ(guard->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_LE(std::hypot(guard->GetCurrentOrder()->GetFloat(20) - 10.0f, guard->GetCurrentOrder()->GetFloat(24) - 30.0f),
              4.0f);
    guard->FinishOrder();
    UnitManager::DestroyUnit(ward);
    Step(guard, 500);
    EXPECT_EQ(guard->GetCurrentOrderKind(), ORDER_IDLE);
}

TEST_F(SimpleOrderTest, AGuardWalkingBackOutOfAFightIsCommandedOutOfIt)
{
    // A mounted guard in melee with an attacker, its point far away: the
    // walk back ends the fight as a command out of it, restarts the steering
    // target where the guard stands and stops within the horse's footprint
    // radius.
    Unit* rider = Spawn(kActorMounted, 10, 10);
    Unit* horse = Spawn(KIND_WARHORSE, 10, 10);
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    horse->m_pRider = rider;
    horse->m_Riding = 1;
    horse->m_FootprintRadius = 1.5f;
    rider->m_MeleeEngaged = 1;
    Unit* foe = Spawn(kActorSoldier, 11, 10);
    rider->AddAttacker(foe);  // a fight with someone in it
    rider->m_SteerTarget = Z_Vector(50, 50, 0);
    Order o = Make(ORDER_GUARD, 3);
    o.SetInt(28, 2);
    o.SetFloat(20, 40.0f);
    o.SetFloat(24, 10.0f);
    ASSERT_EQ(rider->m_Orders.PushOrder(o, 1), 1);
    rider->m_LeashPosValid = 1;
    Step(rider, 100);
    ASSERT_EQ(rider->GetCurrentOrderKind(), ORDER_MOVE);
    const Order* walk = rider->GetCurrentOrder();
    EXPECT_EQ(walk->m_bDirect, 1);
    EXPECT_EQ(walk->m_Modifier, 1);
    EXPECT_FLOAT_EQ(walk->GetFloat(36), 1.5f);
    EXPECT_EQ(rider->m_MeleeEngaged, 0);
    EXPECT_EQ(rider->m_OrderFlag, 1);
    EXPECT_FLOAT_EQ(rider->m_SteerTarget.x, rider->m_Position.x);
    EXPECT_FLOAT_EQ(rider->m_SteerTarget.y, rider->m_Position.y);
}

TEST_F(SimpleOrderTest, AGuardStaysCloseToItsWardWhileTheWardIsAttacked)
{
    // Each guard stands 3 units from its ward, within half its sight range
    // (8): it only moves closer while an enemy attacks the ward, and a
    // support unit never does.
    struct Case {
        const char* what;
        int32_t guardKind;
        bool attacked;
        int32_t kind;  // the guard's current order after its step
    };
    const Case cases[] = {
        {"ward at peace", kActorSoldier, false, ORDER_GUARD},
        {"ward attacked", kActorSoldier, true, ORDER_MOVE},
        {"support guard, ward attacked", kActorSupport, true, ORDER_GUARD},
    };
    float x = 10.0f;
    for (const Case& c : cases) {
        Unit* ward = Spawn(kActorSoldier, x, 30);
        Unit* guard = Spawn(c.guardKind, x + 3.0f, 30);
        if (c.attacked)
            ward->AddAttacker(Spawn(kActorSoldier, x - 1.0f, 30, 1));
        Order g = Make(ORDER_GUARD, 3);
        g.SetInt(28, 0);
        g.SetInt(32, ward->GetHandle());
        ASSERT_EQ(guard->m_Orders.PushOrder(g, 1), 1) << c.what;
        Step(guard, 100);
        EXPECT_EQ(guard->GetCurrentOrderKind(), c.kind) << c.what;
        if (c.kind == ORDER_MOVE) {
            const Order* walk = guard->GetCurrentOrder();
            EXPECT_EQ(walk->m_Priority, 3) << c.what;
            EXPECT_LE(std::hypot(walk->GetFloat(20) - x, walk->GetFloat(24) - 30.0f), 4.0f) << c.what;
        }
        x += 20.0f;
    }
}

TEST_F(SimpleOrderTest, TurningIsLimitedPerCallByTheKind)
{
    // {kind, calls to turn 180 degrees with the limit}
    const std::pair<int32_t, int> cases[] = {{kActorSoldier, 3}, {kActorMounted, 9}};
    for (const auto& [kind, calls] : cases) {
        Unit* u = Spawn(kind, 10, 10);
        const Z_Vector back(0, -1, 0);
        Z_Vector f;
        u->GetForward(f);
        ASSERT_NEAR(f.y, 1.0f, 1e-5f);
        for (int i = 1; i <= calls; ++i) {
            u->TurnToward(back, 1);
            u->GetForward(f);
            if (i < calls) {
                EXPECT_GT(f.y, -0.999f) << kind << " call " << i;
            }
        }
        EXPECT_NEAR(f.x, 0.0f, 1e-4f) << kind;
        EXPECT_NEAR(f.y, -1.0f, 1e-4f) << kind;
        // Without the limit one call faces the direction exactly.
        u->TurnToward(Z_Vector(1, 0, 0), 0);
        u->GetForward(f);
        EXPECT_NEAR(f.x, 1.0f, 1e-4f) << kind;
        EXPECT_NEAR(u->GetHeading(), -1.5707963f, 1e-4f) << kind;
        UnitManager::DestroyUnit(u);
    }
    // A horse keeps its lean while it turns.
    Unit* horse = Spawn(KIND_WARHORSE, 20, 20);
    horse->m_Orientation = Z_Quaternion(Z_Vector(1, 0, 0), 0.2f);
    horse->TurnToward(Z_Vector(-1, 0, 0), 0);
    Z_Vector full(0, 1, 0);
    horse->m_Orientation.Rotate(full);
    EXPECT_NEAR(full.z, std::sin(0.2f), 1e-4f);
    Z_Vector f;
    horse->GetForward(f);
    EXPECT_NEAR(f.x, -1.0f, 1e-4f);
}

TEST_F(SimpleOrderTest, AFleeWhileMovingBendsTheRouteByOneDegree)
{
    Unit* u = Spawn(kActorSoldier, 10, 10);
    Order move = Make(ORDER_MOVE);
    move.SetFloat(20, 30.0f);
    move.SetFloat(24, 10.0f);
    ASSERT_EQ(u->m_Orders.PushOrder(move, 1), 1);
    const float oneDegree = 1.0f / 57.29578f;
    // {threat, expected direction}: a threat at the side (90 degrees off the
    // route) and one straight behind (0 degrees) both bend it by one degree.
    const Z_Vector threats[] = {Z_Vector(10, 0, 0), Z_Vector(0, 10, 0)};
    for (const Z_Vector& threat : threats) {
        Z_Vector d;
        u->GetFleeDirection(&threat, d);
        EXPECT_NEAR(d.x, std::cos(oneDegree), 1e-5f);
        EXPECT_NEAR(d.y, std::sin(oneDegree), 1e-5f);
    }
    // Not moving: straight away from the threat.
    u->FinishOrder();
    const Z_Vector threat(10, 0, 0);
    Z_Vector d;
    u->GetFleeDirection(&threat, d);
    EXPECT_NEAR(d.y, 1.0f, 1e-5f);
}

TEST_F(SimpleOrderTest, PuttingOutAFirePoursWithinReachAndEndsWhenNothingBurns)
{
    Building* house = Place(20, 20, 20);  // footprint 1.5 each way
    house->m_FireLevel = 0.5f;
    Unit* peasant = Spawn(kActorPeasant, 23.5f, 20);  // 2.0 from the nearest point
    Order o = Make(ORDER_EXTINGUISH_FIRE);
    o.SetInt(20, house->GetHandle());
    ASSERT_EQ(peasant->m_Orders.PushOrder(o, 1), 1);
    peasant->m_Water = 1000;
    Step(peasant, 100);
    EXPECT_EQ(peasant->GetAnimation(), 69);
    for (uint32_t t = 200; t <= 500; t += 100)
        peasant->UpdateModel(t);
    Step(peasant, 500);
    EXPECT_FLOAT_EQ(house->GetFire(), 0.15f);
    EXPECT_EQ(peasant->m_Water, 0u);

    // At 3.0 from the nearest point with water: a walk to 2 beyond it.
    peasant->SetPositionExact(Z_Vector(24.5f, 20, 0));
    Play(peasant, 10);
    peasant->m_Water = 1000;
    Step(peasant, 600);
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_NEAR(peasant->GetCurrentOrder()->GetFloat(20), 23.5f, 1e-4f);
    EXPECT_NEAR(peasant->GetCurrentOrder()->GetFloat(24), 20.0f, 1e-4f);
    EXPECT_EQ(peasant->GetCurrentOrder()->m_Priority, 2);
    peasant->FinishOrder();

    // The fire out and no other of the owner's buildings burning within 20:
    // the order ends; one burning within 20 takes over.
    house->m_FireLevel = 0.0f;
    Building* near = Place(20, 30, 20);
    near->m_FireLevel = 1.0f;
    Step(peasant, 700);
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_EXTINGUISH_FIRE);
    EXPECT_EQ(peasant->GetCurrentOrder()->GetInt(20), near->GetHandle());
    near->m_FireLevel = 0.0f;
    Step(peasant, 800);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_IDLE);
}

TEST_F(SimpleOrderTest, AHerderTakesOnlyTheHorsesItLacks)
{
    Building* stable = Place(10, 30, 30);
    for (int32_t i = 0; i < 4; ++i)
        stable->m_StableSlots[i].taken = 1;
    Unit* herder = Spawn(kActorHerder, 30, 20);
    for (int i = 0; i < 2; ++i) {
        Unit* h = Spawn(KIND_HERD_HORSE, 40.0f + 3.0f * static_cast<float>(i), 40);
        h->m_pHerdLeader = herder;
    }
    Order o = Make(ORDER_FETCH_HORSE, 2);
    o.SetInt(20, stable->GetHandle());
    o.SetInt(24, 32);
    ASSERT_EQ(herder->m_Orders.PushOrder(o, 1), 1);
    Step(herder, 100);
    ASSERT_EQ(herder->GetCurrentOrderKind(), ORDER_MOVE);
    const Z_Vector spot(herder->GetCurrentOrder()->GetFloat(20), herder->GetCurrentOrder()->GetFloat(24), 0);
    herder->FinishOrder();
    herder->SetPositionExact(spot);
    Step(herder, 200);
    EXPECT_EQ(stable->GetStableHorseCount(), 3);
    // The stable sends it on from its door, then it idles.
    EXPECT_EQ(herder->GetCurrentOrderKind(), ORDER_MOVE);
    herder->FinishOrder();
    EXPECT_EQ(herder->GetCurrentOrderKind(), ORDER_IDLE);
    int led = 0;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        led += (u->m_pHerdLeader == herder && u->m_Kind == KIND_HERD_HORSE) ? 1 : 0;
    EXPECT_EQ(led, 3);
    EXPECT_EQ(stable->IsTrainee(herder), 0);

    // A soldier cannot fetch horses: its stack is cleared.
    Unit* soldier = Spawn(kActorSoldier, 20, 20);
    Order f = Make(ORDER_FETCH_HORSE);
    f.SetInt(20, stable->GetHandle());
    f.SetInt(24, 32);
    ASSERT_EQ(soldier->m_Orders.PushOrder(f, 1), 1);
    Step(soldier, 300);
    EXPECT_EQ(soldier->GetOrderCount(), 1);
}

TEST_F(SimpleOrderTest, AComputersPeasantThatFetchesAHorseIsCounted)
{
    // Player 0 a person, player 1 a computer.
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    for (int32_t p = 0; p < 2; ++p) {
        LevelPlayerSlot slot{};
        slot.m_Player = p;
        slot.m_Team = p;
        slot.m_Computer = p;
        gLevel.m_PlayerSlots.push_back(slot);
    }
    PlayerManager::CreatePlayers();
    AIManager::Init();
    ASSERT_NE(AIManager::GetAI(1), nullptr);
    const int32_t notices = AIManager::GetAI(1)->GetOrderNotices();
    Building* stable = Place(10, 30, 30);
    for (int32_t i = 0; i < 2; ++i)
        stable->m_StableSlots[i].taken = 1;
    for (int32_t owner = 0; owner < 2; ++owner) {
        Unit* peasant = Spawn(kActorPeasant, 30, 20, owner);
        Order o = Make(ORDER_FETCH_HORSE, 2);
        o.SetInt(20, stable->GetHandle());
        o.SetInt(24, 32);
        ASSERT_EQ(peasant->m_Orders.PushOrder(o, 1), 1);
        Step(peasant, 100);
        ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_MOVE);
        const Z_Vector spot(peasant->GetCurrentOrder()->GetFloat(20), peasant->GetCurrentOrder()->GetFloat(24), 0);
        peasant->FinishOrder();
        peasant->SetPositionExact(spot);
        Step(peasant, 200);
        // Out of the stable's way first, then the catch.
        ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_MOVE);
        peasant->FinishOrder();
        ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_CATCH_HORSE);
        peasant->ClearOrders();
    }
    // Only the computer's peasant is counted.
    EXPECT_EQ(AIManager::GetAI(1)->GetOrderNotices(), notices + 1);
    AIManager::Shutdown();
    PlayerManager::DestroyPlayers();
}

}  // namespace
