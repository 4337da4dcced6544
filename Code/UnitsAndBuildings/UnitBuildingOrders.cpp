// Units going into buildings: trained there (kind 27), fitted with battle
// gear (28), docked (45), garrisoning a watchtower (34, then 36 until 35),
// teleporting between the towers of clan 2 (37) and thrown out of a fallen
// tower (38); and the per-turn rule that keeps a unit inside a building
// under one of these orders.
//
// The three door orders share one approach: a mounted unit gets off near
// the door, a unit far away walks there with priority 2, and the last steps
// to the door are a move that may enter the building's footprint (the door
// callback). What the building does with the unit is the building's.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "Game/ComputerPlayers.h"
#include "Game/GameFeedback.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "z_standard/Z_MathFunc.h"

namespace {

// Words of the building orders.
constexpr uint32_t kBuildingWord = 20, kTraineeValueWord = 24;
// While a unit walks into a watchtower (state 12): its height at the last
// step and the steps taken, so that a walk-in clip that does not lift it to
// the entrance foot (lower ground, a clip without a rise) ends when the
// height stops rising.
constexpr uint32_t kWalkInHeightWord = 28, kWalkInStepsWord = 32;
constexpr uint32_t kTeleportDestWord = 20, kTeleportSourceWord = 24, kTeleportModeWord = 28;
constexpr uint32_t kFallBaseWord = 20, kFallModeWord = 24;
constexpr uint16_t kNoBuilding = 0xFFFF;
// Hard points of a building's model.
constexpr int32_t kEntranceFoot = 7, kTowerTop = 8, kDoor = 15;
// Animation states.
constexpr int32_t kStateStand = 10, kStateWalkIn = 12, kStateClimb = 13, kStateTowerReady = 17;
constexpr int32_t kStateFallDeath = 26, kStateFall = 27;

// Whether the unit's current animation has finished: played to its end, or,
// for a model that repeats the state (a climb or a fall), wrapped round in
// this turn's model step. Waiting for the end alone would wait for ever on
// a repeating state.
bool AnimationFinished(const Unit* u) { return u->IsAnimationDone() || u->IsAnimationEnded(); }
// The teleport's phases and its effect and sound.
constexpr int32_t kTeleportStart = 48, kTeleportOut = 49, kTeleportIn = 50;
constexpr uint32_t kTeleportPhaseMs = 1000;
constexpr int32_t kTeleportEffect = 428, kTeleportSound = 601;
constexpr int32_t kFallStart = 51, kFallLanding = 52;
// The climb up or down a tower lasts this long.
constexpr uint32_t kClimbSlideMs = 600, kTopSlideMs = 200;

float DistanceOnGround(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

void RequestBuildingState(Unit* u, int32_t state)
{
    AnimRequest r;
    r.State = state;
    u->SetAnimation(r);
}

float TerrainHeightAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

Z_Vector BuildingPoint(const Building* b, int32_t hardpoint)
{
    Z_Vector p = b->m_Position;
    b->GetHardpointPosition(static_cast<uint32_t>(hardpoint), p);
    return p;
}

// The door of a building (hard point 15), else the point of its box nearest
// the unit.
Z_Vector DoorOf(const Building* b, const Unit* u)
{
    Z_Vector door;
    if (b->GetHardpointPosition(kDoor, door))
        return door;
    b->GetNearestPoint(u->m_Position, door);
    return door;
}

// The free spot near the point for the unit's body (the point itself when
// none is found).
Z_Vector FreeSpotNearPoint(const Z_Vector& point, Unit* u)
{
    Z_Vector found(point.x, point.y, 0.0f);
    if (FindFreeSpot(Z_Vector(point.x, point.y, 0.0f), u->GetFootprintRadius(), &found, u, 35.0f, nullptr, 0, 0))
        return Z_Vector(found.x, found.y, point.z);
    return point;
}

float DoorReach(const Unit* u)
{
    const float r = u->GetFootprintRadius() + 0.2f;
    return r > 0.5f ? r : 0.5f;
}

void StopAtBuilding(Unit* u)
{
    u->m_Velocity = Z_Vector(0, 0, 0);
    if (u->m_Riding && u->m_pMount != nullptr)
        u->m_pMount->m_Velocity = Z_Vector(0, 0, 0);
}

// The unit waits for the building: it stands (its horse rests), stops and
// faces the building; mapped asks for the kind's own standing state.
void WaitAtBuilding(Unit* u, const Building* b, bool mapped)
{
    const int32_t state = mapped ? u->ChooseAnimation(kStateStand) : kStateStand;
    if (state >= 0 && u->GetAnimation() != state)
        RequestBuildingState(u, kStateStand);
    if (u->m_Riding && u->m_pMount != nullptr)
        u->m_pMount->TakeRestStance();
    StopAtBuilding(u);
    u->FacePoint(b->m_Position.x, b->m_Position.y, 0);
}

// The long part of the door approach: 1 when the unit was given a walk or a
// dismount this turn, 0 when it stands within 10 of the goal on foot.
int32_t ApproachGoal(Unit* u, const Order* o, const Z_Vector& goal)
{
    const float d = DistanceOnGround(u->m_Position, goal);
    if (u->GetOffHorseNear(goal, o->m_bDirect, o->m_Modifier))
        return 1;
    if (d > 10.0f) {
        u->PushMoveToPoint(goal.x, goal.y, o->m_bDirect, o->m_Modifier, 2, u->GetFootprintRadius(), nullptr, 0);
        return 1;
    }
    return 0;
}

// The last steps to the door: 1 while walking there.
int32_t WalkToDoor(Unit* u, const Order* o, const Z_Vector& door)
{
    const float reach = DoorReach(u);
    if (DistanceOnGround(u->m_Position, door) <= reach)
        return 0;
    u->PushMoveToPoint(door.x, door.y, o->m_bDirect, o->m_Modifier, 1, reach, BuildingDoorApproach, 0);
    return 1;
}

// A unit waiting for a busy building keeps near its door: from farther than
// its footprint radius + 4 it walks to a free spot nearer the door.
void KeepNearDoor(Unit* u, const Order* o, const Z_Vector& door)
{
    const float d = DistanceOnGround(u->m_Position, door);
    if (d <= u->GetFootprintRadius() + 4.0f)
        return;
    const Z_Vector spot = FreeSpotNearPoint(door, u);
    if (DistanceOnGround(spot, door) < d)
        u->PushMoveToPoint(spot.x, spot.y, o->m_bDirect, o->m_Modifier, 2, u->GetFootprintRadius(), nullptr, 0);
}

// The herd horses that follow the unit go in with it: they become the
// owner's herd horses bound to the building.
void SendFollowersInto(Unit* u, const Building* b)
{
    uint32_t cursor = 0;
    while (Unit* h = UnitManager::NextUnit(&cursor)) {
        if (h->m_Kind != KIND_HERD_HORSE || h->m_pHerdLeader != u || h->IsDead())
            continue;
        h->ChangeType(KIND_HERD_HORSE, u->m_Owner);
        if (OrderNode* base = h->m_Orders.GetBase()) {
            base->order.m_Kind = ORDER_FOLLOWER;
            base->order.SetInt(24, 29);
            base->order.SetInt(28, b->GetHandle());
            base->order.SetInt(32, 0);
        }
    }
}

// The unit has gone into the building: it leaves the world (its stack is
// killed, so the manager releases it this turn).
void EnterBuilding(Unit* u, const Building* b)
{
    SendFollowersInto(u, b);
    // Its computer player must not send it anywhere once it is gone (its
    // pool slot may serve another unit before the next step).
    TheComputerPlayers().OnUnitEnteringBuilding(u);
    if (UnitManager::IsInJobRecord(u))
        UnitManager::UnfileUnit(u);
    PlayerSelections::RemoveFromAllPlayerSelections(u);
    u->Kill();
}

void GiveStayInBuilding(Unit* u)
{
    Order stay;
    stay.m_Kind = ORDER_STAY_IN_BUILDING;
    stay.m_Priority = 1;
    u->AddOrder(stay);
}

void RefreshTowerSight(Building* tower)
{
    tower->SetSightRadius(static_cast<float>(tower->GetRange()));
    FogOfWar::MarkBuildingSightDirty(tower->GetOwner());
}

void TeleportEffectAt(const Z_Vector& at)
{
    if (Effect* e = EffectManager::SpawnEffect(kTeleportEffect, nullptr))
        e->SetPosition(at);
}

void GiveTeleport(Unit* u, uint16_t source, uint16_t destination, int32_t direct)
{
    Order o;
    o.m_Kind = ORDER_TOWER_TELEPORT;
    o.m_Priority = 1;
    o.m_bDirect = direct;
    o.SetInt(kTeleportDestWord, destination);
    o.SetInt(kTeleportSourceWord, source);
    o.SetInt(kTeleportModeWord, kTeleportStart);
    u->AddOrder(o);
}

// The point 0.8 from the tower's entrance foot toward its door.
Z_Vector BesideEntranceFoot(const Building* tower)
{
    const Z_Vector foot = BuildingPoint(tower, kEntranceFoot);
    const Z_Vector door = BuildingPoint(tower, kDoor);
    const float d = DistanceOnGround(foot, door);
    if (d <= 0.0f)
        return foot;
    return Z_Vector(foot.x + (door.x - foot.x) * 0.8f / d, foot.y + (door.y - foot.y) * 0.8f / d, foot.z);
}

// The shared door step of training and gear fitting.
void StepVisitBuilding(Unit* u, bool forGear)
{
    Order* o = u->GetCurrentOrder();
    Building* b = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(kBuildingWord)), 0);
    if (b == nullptr || b->IsDestroyed() || (forGear && !b->IsComplete())) {
        u->m_TargetBuilding = kNoBuilding;
        u->FinishOrder();
        return;
    }
    StopAtBuilding(u);
    u->m_TargetBuilding = b->GetHandle();
    const Z_Vector door = FreeSpotNearPoint(DoorOf(b, u), u);
    if (ApproachGoal(u, o, door))
        return;
    b->SetTrainee(u, forGear ? 0 : o->GetInt(kTraineeValueWord));
    if (!b->IsComplete()) {
        WaitAtBuilding(u, b, forGear);
        return;
    }
    // Gear customers wait only for another gear customer inside.
    const bool busy = forGear ? b->IsFittingGear() != 0 : (b->HasOccupant() || b->IsBusy() || b->HasUpgrade());
    if (!b->AcceptsVisitor(u) || busy) {
        KeepNearDoor(u, o, door);
        WaitAtBuilding(u, b, forGear);
        return;
    }
    if (WalkToDoor(u, o, door))
        return;
    if (forGear) {
        if (!b->AcceptGearUnit(u)) {
            WaitAtBuilding(u, b, true);
            return;
        }
        b->ClearWorker();
    } else {
        if (!b->AcceptTrainee(u)) {
            WaitAtBuilding(u, b, false);
            return;
        }
        Feedback().UnitUnhighlighted(u);
    }
    EnterBuilding(u, b);
}

}  // namespace

int32_t BuildingDoorApproach(Unit* u, float distance, int32_t)
{
    if (distance < 2.5f)
        u->SetAvoidBuildings(0);
    return 0;
}

void StepTrainAtBuildingOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    StepVisitBuilding(u, false);
}

void StepAcquireAtBuildingOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    StepVisitBuilding(u, true);
}

void StepDockOrder(Unit* u, uint32_t)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    Building* b = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(kBuildingWord)), 0);
    if (b == nullptr || b->IsDestroyed()) {
        u->FinishOrder();
        return;
    }
    const Z_Vector door = FreeSpotNearPoint(DoorOf(b, u), u);
    if (ApproachGoal(u, o, door))
        return;
    if (b->SetTrainee(u, 0))
        u->m_TargetBuilding = b->GetHandle();
    if (!b->IsComplete() || !b->AcceptsVisitor(u)) {
        WaitAtBuilding(u, b, false);
        return;
    }
    if (WalkToDoor(u, o, door))
        return;
    if (!DockingManager::Dock(b, u)) {
        WaitAtBuilding(u, b, false);
        return;
    }
    b->ClearWorker();
    EnterBuilding(u, b);
}

// --- Watchtowers ---------------------------------------------------------------------------

namespace {

// The unit goes inside the tower it stands at.
void GoIntoTower(Unit* u, Building* tower)
{
    u->ReleaseBuildingSlot();
    u->m_InBuilding = 1;
    if (u->GetGearAbilityInUse() != nullptr)
        u->PutAwayBattleGear();
    PlayerSelections::RemoveFromAllPlayerSelections(u);
    u->m_pBuilding = tower;
    tower->SetGarrison(u);
}

// The unit stands on the tower's top, under its default order; the tower
// sees from there.
void SettleOnTower(Unit* u, Building* tower)
{
    u->ClearOrders();
    GiveStayInBuilding(u);
    const Z_Vector top = BuildingPoint(tower, kTowerTop);
    u->m_Position = Z_Vector(top.x, top.y, top.z + u->GetGroundOffset());
    u->m_TowerOnTop = 1;
    RefreshTowerSight(tower);
}

void EnterTowerFromOutside(Unit* u, Order* o, Building* tower)
{
    u->m_TargetBuilding = tower->GetHandle();
    const bool trainee = tower->SetTrainee(u, o->GetInt(kTraineeValueWord)) != 0;
    const Z_Vector foot = BuildingPoint(tower, kEntranceFoot);
    const Z_Vector goal = trainee ? foot : FreeSpotNearPoint(foot, u);
    if (ApproachGoal(u, o, goal))
        return;
    if (!tower->IsComplete() || !tower->AcceptsVisitor(u) || tower->GetGarrison() != nullptr)
        return;
    const float radius = u->GetFootprintRadius();
    if (DistanceOnGround(u->m_Position, foot) <= radius) {
        GoIntoTower(u, tower);
        if (tower->GetClan() == 2) {
            GiveTeleport(u, kNoBuilding, tower->GetHandle(), 0);
            RequestBuildingState(u, kStateStand);
            return;
        }
        const Z_Vector at = BesideEntranceFoot(tower);
        u->m_Position = Z_Vector(at.x, at.y, u->m_Position.z);
        u->FacePoint(tower->m_Position.x, tower->m_Position.y, 0);
        RequestBuildingState(u, kStateWalkIn);
        o->SetFloat(kWalkInHeightWord, u->m_Position.z);
        o->SetInt(kWalkInStepsWord, 0);
        return;
    }
    const Z_Vector door = BuildingPoint(tower, kDoor);
    Z_Vector walkTo = door;
    if (DistanceOnGround(door, u->m_Position) <= radius + 1.0f) {
        walkTo = foot;
        u->SetAvoidBuildings(0);
    }
    u->PushMoveToPoint(walkTo.x, walkTo.y, o->m_bDirect, o->m_Modifier, 2, radius, BuildingDoorApproach, 0);
}

}  // namespace

void StepEnterWatchtowerOrder(Unit* u, uint32_t now)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    Building* tower = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(kBuildingWord)), 0);
    if (tower == nullptr || tower->IsDestroyed()) {
        u->m_TargetBuilding = kNoBuilding;
        u->ClearOrders();
        return;
    }
    Unit* garrison = tower->GetGarrison();
    if (garrison != nullptr && garrison != u) {
        if (tower->GetClan() == 2) {
            WaitAtBuilding(u, tower, false);
            return;
        }
        u->m_TargetBuilding = kNoBuilding;
        u->ClearOrders();
        return;
    }
    if (!u->m_InBuilding) {
        EnterTowerFromOutside(u, o, tower);
        return;
    }
    const Z_Vector foot = BuildingPoint(tower, kEntranceFoot);
    const int32_t state = u->GetAnimation();
    if (state == kStateWalkIn) {
        const int32_t steps = o->GetInt(kWalkInStepsWord);
        const bool stalled = steps > 0 && u->m_Position.z <= o->GetFloat(kWalkInHeightWord);
        o->SetFloat(kWalkInHeightWord, u->m_Position.z);
        o->SetInt(kWalkInStepsWord, steps + 1);
        if (u->m_Position.z >= foot.z || stalled) {
            u->m_TowerClimbing = 1;
            RequestBuildingState(u, kStateClimb);
            u->m_Position.z = foot.z;
            u->m_TowerHeight = foot.z + 0.01f;
        }
        return;
    }
    if (state == kStateClimb) {
        if (u->m_TowerClimbing) {
            u->m_TowerOnTop = 1;
            u->m_TowerHeight = foot.z + 0.01f;
            const Z_Vector top = BuildingPoint(tower, kTowerTop);
            u->StartSlide(Z_Vector(top.x - u->m_Position.x, top.y - u->m_Position.y, top.z - u->m_Position.z), now,
                          kClimbSlideMs, 0);
            u->m_TowerClimbing = 0;
        }
        if (AnimationFinished(u) && u->GetSlideTimeLeft() == 0) {
            RequestBuildingState(u, kStateStand);
            u->m_Position.z = foot.z + u->GetGroundOffset();
        }
        return;
    }
    // Standing (10 or 11, or any state a model without the climb gives).
    SettleOnTower(u, tower);
}

void StepLeaveWatchtowerOrder(Unit* u, uint32_t now)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    Building* tower = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(kBuildingWord)), 0);
    if (tower == nullptr) {
        u->m_TargetBuilding = kNoBuilding;
        u->ClearOrders();
        return;
    }
    const int32_t state = u->GetAnimation();
    const Z_Vector foot = BuildingPoint(tower, kEntranceFoot);
    if (state != kStateWalkIn && state != kStateClimb) {
        if (tower->GetClan() == 2) {
            GiveTeleport(u, tower->GetHandle(), kNoBuilding, 0);
            return;
        }
        u->m_TowerClimbing = 1;
        const float ax = foot.x + (foot.x - u->m_Position.x), ay = foot.y + (foot.y - u->m_Position.y);
        u->FacePoint(ax, ay, 0);
        RequestBuildingState(u, kStateClimb);
        RefreshTowerSight(tower);
        if (u->GetAnimation() != kStateClimb)
            RequestBuildingState(u, kStateWalkIn);  // a model without the climb walks out at once
        return;
    }
    if (state == kStateClimb) {
        if (u->m_TowerClimbing) {
            const Z_Vector at = BesideEntranceFoot(tower);
            u->StartSlide(Z_Vector(at.x - u->m_Position.x, at.y - u->m_Position.y, foot.z - u->m_Position.z), now,
                          kClimbSlideMs, 0);
            u->m_TowerClimbing = 0;
            return;
        }
        if (u->IsAnimationDone() || u->GetSlideTimeLeft() == 0) {
            RequestBuildingState(u, kStateWalkIn);
            const Z_Vector at = BesideEntranceFoot(tower);
            u->m_Position = Z_Vector(at.x, at.y, u->m_Position.z);
            u->m_TowerClimbing = 1;
        }
        return;
    }
    // Walking out (12).
    if (u->m_TowerClimbing) {
        const Z_Vector at = BesideEntranceFoot(tower);
        u->m_Position = Z_Vector(at.x, at.y, u->m_Position.z);
        u->m_TowerClimbing = 0;
    }
    const float ground = TerrainHeightAt(u->m_Position.x, u->m_Position.y);
    if (u->m_Position.z - u->GetGroundOffset() > ground + 0.01f) {
        // Coming down the steps a little each turn.
        u->m_Position.z -= 0.5f;
        if (u->m_Position.z - u->GetGroundOffset() > ground + 0.01f)
            return;
    }
    u->m_Position.z = ground + u->GetGroundOffset();
    RequestBuildingState(u, kStateStand);
    u->m_InBuilding = 0;
    u->m_pBuilding = nullptr;
    u->m_TowerOnTop = 0;
    if (tower->GetGarrison() == u)
        tower->SetGarrison(nullptr);
    RefreshTowerSight(tower);
    u->ClearOrders();
    if (!tower->IsDestroyed())
        tower->ChooseUnitAction(u);
}

void StepStayInBuildingOrder(Unit* u, uint32_t now)
{
    if (u->IsDead())
        return;
    Building* tower = u->m_pBuilding;
    if (tower == nullptr)
        return;
    if (AnimationFinished(u) && u->GetSlideTimeLeft() == 0) {
        Z_Vector top;
        if (u->GetTowerTopPosition(tower, top)) {
            const Z_Vector d(top.x - u->m_Position.x, top.y - u->m_Position.y, 0.0f);
            if (d.x != 0.0f || d.y != 0.0f)
                u->StartSlide(d, now, kTopSlideMs, 0);
        }
    }
    if (tower->GetClan() == 2 && tower->IsDestroyed()) {
        u->m_TowerOnTop = 0;
        u->ClearOrders();
        GiveTeleport(u, tower->GetHandle(), kNoBuilding, 0);
        return;
    }
    u->TryTowerTeleport(tower);
    if (u->GetCurrentOrderKind() != ORDER_STAY_IN_BUILDING)
        return;
    u->m_WatchAfterMove = 0;
    const int32_t state = u->GetSecondaryWeapon() != -1 ? kStateTowerReady : kStateStand;
    if (u->GetAnimation() != state && u->GetAnimation() != kStateTowerReady)
        RequestBuildingState(u, state);
}

void Unit::TryTowerTeleport(Building* tower)
{
    if (tower == nullptr || tower->GetClan() != 2)
        return;
    Building* to = tower->GetRallyBuilding();
    if (to == nullptr || to == tower || to->GetOwner() != m_Owner || !to->IsWatchtower(1) || to->IsUnderConstruction())
        return;
    Unit* garrison = to->GetGarrison();
    if (garrison == nullptr) {
        GiveTeleport(this, tower->GetHandle(), to->GetHandle(), 1);
        return;
    }
    if (garrison->GetCurrentOrderKind() == ORDER_STAY_IN_BUILDING)
        to->EjectGarrison();
}

void Unit::PutInTowerAtOnce(Building* tower)
{
    if (tower == nullptr || IsDead())
        return;
    m_TargetBuilding = tower->GetHandle();
    tower->SetTrainee(this, 0);
    ReleaseBuildingSlot();
    m_InBuilding = 1;
    PlayerSelections::RemoveFromAllPlayerSelections(this);
    m_pBuilding = tower;
    tower->SetGarrison(this);
    RequestBuildingState(this, kStateStand);
    const Z_Vector top = BuildingPoint(tower, kTowerTop);
    m_TowerHeight = top.z + 0.01f;
    ClearOrders();
    GiveStayInBuilding(this);
    m_Position = Z_Vector(top.x, top.y, top.z + GetGroundOffset());
    m_TowerOnTop = 1;
    RefreshTowerSight(tower);
}

void Unit::KeepBuildingOrder()
{
    if (!m_InBuilding || m_pBuilding == nullptr || m_pBuilding->IsDestroyed() || IsDead())
        return;
    for (int32_t kind : {ORDER_STAY_IN_BUILDING, ORDER_ENTER_WATCHTOWER, ORDER_LEAVE_WATCHTOWER, ORDER_DIE_IN_TOWER,
                         ORDER_FALL_FROM_TOWER, ORDER_TOWER_TELEPORT})
        if (HasOrder(kind))
            return;
    EndRanged();
    ClearOrders();
    GiveStayInBuilding(this);
}

// --- Teleport and fall ----------------------------------------------------------------------

namespace {

// The teleport's destination was destroyed: back to the source's default
// order, or out when there is no source.
void EndTeleportAtDestroyed(Unit* u, Building* source)
{
    u->m_TeleportUnderWay = 0;
    if (source != nullptr) {
        u->ClearOrders();
        GiveStayInBuilding(u);
    } else {
        u->m_InBuilding = 0;
        u->ClearOrders();
    }
}

}  // namespace

void StepTowerTeleportOrder(Unit* u, uint32_t now)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    const uint16_t sourceHandle = static_cast<uint16_t>(o->GetInt(kTeleportSourceWord));
    const uint16_t destHandle = static_cast<uint16_t>(o->GetInt(kTeleportDestWord));
    Building* source = sourceHandle != kNoBuilding ? GetBuildingFromHandle(sourceHandle, 1) : nullptr;
    Building* dest = destHandle != kNoBuilding ? GetBuildingFromHandle(destHandle, 1) : nullptr;
    const int32_t mode = o->GetInt(kTeleportModeWord);
    if (mode == kTeleportStart) {
        u->m_TeleportStarted = now;
        u->m_TeleportUnderWay = 1;
        u->m_Teleporting = 1;
        StopAtBuilding(u);
        if (dest != nullptr && dest->IsDestroyed()) {
            EndTeleportAtDestroyed(u, source);
            return;
        }
        if (dest != nullptr &&
            (dest->m_TeleportReserved || (dest->GetGarrison() != nullptr && dest->GetGarrison() != u))) {
            u->m_TeleportUnderWay = 0;
            if (source == nullptr)
                u->m_InBuilding = 0;
            return;
        }
        const float at[3] = {u->m_Position.x, u->m_Position.y, u->m_Position.z};
        Feedback().PlaySoundEventAt(kTeleportSound, at, 0.0f, 1, -1.0f, 20.0f, 40.0f);
        TeleportEffectAt(source != nullptr ? BuildingPoint(source, kTowerTop) : u->m_Position);
        if (dest != nullptr)
            dest->m_TeleportReserved = 1;
        o->SetInt(kTeleportModeWord, kTeleportOut);
        return;
    }
    if (mode == kTeleportOut) {
        if (dest != nullptr && dest->IsDestroyed()) {
            dest->m_TeleportReserved = 0;
            EndTeleportAtDestroyed(u, source);
            return;
        }
        if (now - u->m_TeleportStarted < kTeleportPhaseMs)
            return;
        if (source != nullptr) {
            if (source->GetGarrison() == u)
                source->SetGarrison(nullptr);
            RefreshTowerSight(source);
            o->SetInt(kTeleportSourceWord, source->GetHandle());
        }
        Z_Vector place = u->m_Position;
        if (dest == nullptr) {
            const Z_Vector door = source != nullptr ? DoorOf(source, u) : u->m_Position;
            place = FreeSpotNearPoint(door, u);
            place.z = TerrainHeightAt(place.x, place.y) + u->GetGroundOffset();
            u->m_pBuilding = nullptr;
        } else {
            u->m_pBuilding = dest;
            dest->SetGarrison(u);
            dest->m_TeleportReserved = 0;
            const Z_Vector top = BuildingPoint(dest, kTowerTop);
            place = Z_Vector(top.x, top.y, top.z + u->GetGroundOffset());
        }
        u->m_Position = place;
        u->m_TowerHeight = place.z - u->GetGroundOffset() + 0.01f;
        TeleportEffectAt(place);
        u->m_Teleporting = 0;
        u->m_TeleportStarted = now;
        o->SetInt(kTeleportModeWord, kTeleportIn);
        return;
    }
    if (mode != kTeleportIn)
        return;
    if (dest != nullptr && dest->IsDestroyed()) {
        u->m_TeleportUnderWay = 0;
        u->ClearOrders();
        GiveStayInBuilding(u);
        return;
    }
    if (now - u->m_TeleportStarted < kTeleportPhaseMs)
        return;
    u->m_TeleportUnderWay = 0;
    if (dest != nullptr) {
        u->m_TowerOnTop = 1;
        u->ClearOrders();
        GiveStayInBuilding(u);
        RefreshTowerSight(dest);
        return;
    }
    u->m_TowerOnTop = 0;
    u->m_InBuilding = 0;
    u->ClearOrders();
    if (source != nullptr && !source->IsDead())
        source->ChooseUnitAction(u);
}

void StepFallFromTowerOrder(Unit* u, uint32_t now)
{
    FogOfWar::MarkUnitSightDirty(u->m_Owner);
    Order* o = u->GetCurrentOrder();
    const int32_t mode = o->GetInt(kFallModeWord);
    if (mode == kFallStart) {
        if (u->IsDead())
            return;
        u->m_TowerOnTop = 0;
        u->m_TowerClimbing = 1;
        const float damage = o->GetFloat(kFallBaseWord) * PlayerManager::GetSlotFactor(u->m_Owner);
        const int32_t loss = static_cast<int32_t>(damage * 65536.0f + 0.5f);
        const float height = u->m_Position.z;
        if (u->GetHealth() - loss >= 65536) {
            u->AddHealth(-loss);
            AnimRequest fall;
            fall.State = kStateFall;
            u->SetAnimation(fall);
            u->m_Position.z = height;
            o->SetInt(kFallModeWord, kFallLanding);
            return;
        }
        u->m_InBuilding = 0;
        u->m_pBuilding = nullptr;
        u->AddHealth(-loss);  // dies: the death order takes over
        if (!u->IsDead()) {
            Order die;
            die.m_Kind = ORDER_DIE;
            u->PushOrder(die, 0);
        }
        RequestBuildingState(u, kStateFallDeath);
        u->m_Position.z = height;
        return;
    }
    if (mode != kFallLanding)
        return;
    if (u->m_TowerClimbing) {
        float eventMs = u->GetAnimationEventMs(2);
        const uint32_t fallMs = eventMs > 0.0f ? static_cast<uint32_t>(eventMs) : 500u;
        Z_Vector root;
        u->GetRootDisplacement(root);
        const float h = u->GetHeading();
        const float c = Z_CosF(h), s = Z_SinF(h);
        Z_Vector land(u->m_Position.x + root.x * c - root.y * s, u->m_Position.y + root.x * s + root.y * c, 0.0f);
        if (!IsSpotFree(land, u->GetFootprintRadius(), u, nullptr, 0))
            land = FreeSpotNearPoint(land, u);
        land.z = TerrainHeightAt(land.x, land.y) + u->GetGroundOffset();
        u->StartSlide(Z_Vector(land.x - u->m_Position.x, land.y - u->m_Position.y, land.z - u->m_Position.z), now,
                      fallMs, 0);
        u->m_TowerClimbing = 0;
        return;
    }
    const float ground = TerrainHeightAt(u->m_Position.x, u->m_Position.y);
    if (u->m_Position.z - ground <= 0.5f + u->GetGroundOffset() && u->GetSlideTimeLeft() == 0) {
        u->m_pBuilding = nullptr;
        u->StopSlide();
    }
    if (u->GetSlideTimeLeft() == 0 && AnimationFinished(u)) {
        RequestBuildingState(u, kStateStand);
        u->m_InBuilding = 0;
        u->m_pBuilding = nullptr;
        u->ClearOrders();
    }
}
