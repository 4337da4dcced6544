// Script operations on units, buildings and world objects.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/OrderHelpers.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "ScriptHost/BattleScriptImpl.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"

namespace {

// Goes into the arrival record as its last parameter, in the same units as the x and y of the
// move.
constexpr float kArrivedRadius = 0.5f;

void PushFloat(float f)
{
    gScriptParamStream.PushF32(f);
}

// Waits until the unit is free for a new task (or gone).
void WaitUntilIdle(uint32_t unit)
{
    // The parameter must be on the stream before the wait on its record is set up.
    gScriptParamStream.PushU32(unit);
    ScriptWaitOnRecord(BSE_UNIT_IDLE);
}

// Takes the unit out of its moving group and out of its computer player's
// war party before a script order.
void Release(Unit* u)
{
    // The unit only lets go of the group here; the group itself is not deleted. In the war party
    // field -1 stands for none.
    u->m_pPathingGroup = nullptr;
    u->m_WarParty = -1;
}

// Fills in the three fields that every script order needs. Callers set the order's own parameters
// with SetInt or SetFloat afterwards, before they hand it to the unit.
Order MakeOrder(int32_t kind, int32_t priority, int32_t direct)
{
    Order o;
    o.m_Kind = kind;
    o.m_Priority = priority;
    o.m_bDirect = direct;
    return o;
}

// Callers give the unit its order first and request the animation after it.
void RequestAnimation(Unit* u, int32_t animation, int32_t parameter)
{
    AnimRequest r;
    r.m_Word0 = 1;
    r.State = animation;
    r.Variant = parameter;
    u->SetAnimation(r);
}

// percent of maximum as 16.16 fixed point: (percent / 100) x maximum.
int32_t PercentOf(uint32_t percent, int32_t maximum)
{
    // The result is 16.16 too: 50 percent of 300 is 0.5 (32768) times 300.0, which gives 150.0
    // (9830400). The percentage is not capped, so 200 gives twice the maximum. Both inputs must
    // stay below 32768 to fit the signed 16.16 format.
    const int32_t fraction = Z_FixedDiv(static_cast<int32_t>(percent << 16), 100 << 16);
    return Z_FixedMul(fraction, maximum << 16);
}

// Common part of the two move operations. The op name serves the unit lookup, so that its log
// entry names the operation the script called.
void MoveUnit(const char* op, uint32_t unit, float x, float y, int32_t second, int32_t wait, int32_t queue,
              int32_t first)
{
    Unit* u = ScriptLiveUnitOrLog(op, unit);
    if (u == nullptr)
        return;
    const float stop = 0.0f;
    // Both calls take the same arguments; queue only decides whether the move goes through
    // QueueMove or replaces it with IssueMove.
    if (queue)
        u->QueueMove(x, y, first, second, 2, stop, nullptr, 0);
    else
        u->IssueMove(x, y, first, second, 2, stop, nullptr, 0);
    // The record holds unit, x, y and radius, pushed in that order. The wait is for arrival at the
    // point and not for an idle unit, unlike the other orders. A unit that was not found has
    // returned above, so the script is not held up for it.
    if (wait) {
        gScriptParamStream.PushU32(unit);
        PushFloat(x);
        PushFloat(y);
        PushFloat(kArrivedRadius);
        ScriptWaitOnRecord(BSE_UNIT_ARRIVED);
    }
}

// The caller looks up the target, which lets units and buildings share this code. A null target
// means no order and also no wait, so a script never waits for an attack that was not given.
void AttackObject(const char* op, uint32_t unit, GameObject* target, int32_t first, int32_t second, int32_t wait)
{
    Unit* u = ScriptLiveUnitOrLog(op, unit);
    if (u == nullptr || target == nullptr)
        return;
    u->IssueAttack(target, first, second, 1, 0);
    if (wait)
        WaitUntilIdle(unit);
}

// Travels through the proximity query as its untyped user pointer. It lives on the caller's stack
// and is valid only during that query.
struct NearestQuery
{
    int32_t player;
    const Unit* from;
};

int32_t AcceptPlayerUnit(uint32_t id, void* user)
{
    const NearestQuery& q = *static_cast<NearestQuery*>(user);
    Unit* u = UnitManager::GetUnit(id);
    // The asking unit is left out because it would otherwise be its own nearest match when a
    // script names the unit's own player. The null test comes first, as an id may no longer lead
    // to a unit.
    return u != nullptr && u->IsInUse() && u != q.from && u->GetOwner() == q.player && !IsObjectDead(u) ? 1 : 0;
}

}  // namespace

// --- Creation and removal ---------------------------------------------------------

void BattleScriptInterface::UnitCreate(uint32_t kind, uint32_t player, uint32_t& unit, float x, float y)
{
    // Set before any check, so that each early return leaves the script with NO_OBJECT_ID and not
    // with an old handle.
    unit = NO_OBJECT_ID;
    if (ScriptPlayerOrLog("UnitCreate", player) == nullptr)
        return;
    // Written as a negated test so that a NaN is caught as well. One bad coordinate resets both:
    // (-5, 30) becomes (0, 0), not (0, 30).
    if (!(x >= 0.0f && y >= 0.0f)) {
        x = 0.0f;
        y = 0.0f;
    }
    // The limit on kind is tested while it is still unsigned, so a huge value cannot turn into a
    // negative kind in the cast. A refused kind and a failed creation both end in the same log
    // entry.
    Unit* u = kind < 0x10000u ? UnitManager::CreateUnit(static_cast<int32_t>(kind), static_cast<int32_t>(player),
                                                        Z_Vector(x, y, ScriptGroundHeight(x, y)), 0.0f)
                              : nullptr;
    if (u == nullptr) {
        ScriptLogIgnored("UnitCreate", "kind", kind);
        return;
    }
    FogOfWar::MarkAllUnitSightDirty();
    unit = u->GetHandle();
}

void BattleScriptInterface::UnitKill(uint32_t unit)
{
    // Death is left to the unit's own Die. UnitDelete and, despite its name, UnitKillAll have the
    // manager destroy the unit instead.
    if (Unit* u = ScriptUnitOrLog("UnitKill", unit))
        u->Die();
}

// A kind of 0xFFFFFFFF matches units of every kind; any other value removes only the player's
// units of exactly that kind.
void BattleScriptInterface::UnitKillAll(uint32_t player, uint32_t kind)
{
    if (ScriptPlayerOrLog("UnitKillAll", player) == nullptr)
        return;
    const int32_t p = static_cast<int32_t>(player);
    // Removing a unit changes the list: look again from its head each time.
    for (;;) {
        uint32_t cursor = 0;
        Unit* victim = UnitManager::FirstPlayerUnit(p, &cursor);
        // Skips units of other kinds. With the list 5, 7, 5 and kind 7, the first pass stops at
        // the second unit and the next pass runs to the end.
        while (victim != nullptr && kind != 0xFFFFFFFFu && static_cast<uint32_t>(victim->GetKindId()) != kind)
            victim = UnitManager::NextPlayerUnit(p, &cursor);
        if (victim == nullptr)
            break;
        // The loop ends only because a destroyed unit no longer turns up in the player's list.
        // Should DestroyUnit ever leave it there, the same victim would be found again and again.
        UnitManager::DestroyUnit(victim);
    }
}

void BattleScriptInterface::UnitDelete(uint32_t unit)
{
    if (Unit* u = ScriptUnitOrLog("UnitDelete", unit))
        UnitManager::DestroyUnit(u);
}

void BattleScriptInterface::DeleteAllUnits()
{
    // Buildings are dealt with before the units: running queues are flushed and occupants put out,
    // so that the loop below meets the occupants as ordinary units. The buildings themselves stay,
    // which is why the count can be read once.
    const uint32_t buildings = BuildingManager::GetBuildingCount();
    for (uint32_t i = 0; i < buildings; ++i) {
        Building* b = BuildingManager::GetActive(i);
        if (b == nullptr)
            continue;
        if (b->IsQueueRunning())
            b->FlushQueue();
        if (b->HasOccupant())
            b->EjectOccupant();
    }
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        UnitManager::DestroyUnit(u);
        // Destroying a unit changes the list that the cursor walks, so the search starts again
        // from the head until it finds nothing.
        cursor = 0;
    }
    // Magic objects are removed player by player, for players 0 to 9.
    for (int32_t p = 0; p < 10; ++p)
        MagicObjectManager::RemovePlayerObjects(p);
}

// --- Placement and orders ---------------------------------------------------------

void BattleScriptInterface::UnitSetPosition(uint32_t& unit, float x, float y)
{
    Unit* u = ScriptUnitOrLog("UnitSetPosition", unit);
    if (u == nullptr)
        return;
    // The script gives only x and y; the height comes from the ground at that point. Orders are
    // cleared afterwards, so the unit does not walk back to an earlier goal from its new place.
    u->SetPositionOnGround(Z_Vector(x, y, ScriptGroundHeight(x, y)));
    u->ClearOrders();
}

void BattleScriptInterface::UnitSetWaypoint(uint32_t unit, uint32_t waypoint)
{
    // Valid waypoints run from 0 to the count less one. The test must come before GetWaypoint,
    // because x and y have no value of their own until that call fills them.
    if (waypoint >= GetWaypointCount()) {
        ScriptLogIgnored("UnitSetWaypoint", "waypoint", waypoint);
        return;
    }
    float x, y;
    GetWaypoint(waypoint, x, y);
    UnitSetPosition(unit, x, y);
}

void BattleScriptInterface::UnitMovePosition(uint32_t unit, float x, float y, int32_t second, int32_t wait,
                                             int32_t queue, int32_t first)
{
    MoveUnit("UnitMovePosition", unit, x, y, second, wait, queue, first);
}

void BattleScriptInterface::UnitMoveWaypoint(uint32_t unit, uint32_t waypoint, int32_t second, int32_t wait,
                                             int32_t queue, int32_t first)
{
    // As in UnitSetWaypoint, a bad index is logged and the unit keeps what it was doing. With a
    // count of 4, waypoint 3 is the last one accepted.
    if (waypoint >= GetWaypointCount()) {
        ScriptLogIgnored("UnitMoveWaypoint", "waypoint", waypoint);
        return;
    }
    float x, y;
    GetWaypoint(waypoint, x, y);
    MoveUnit("UnitMoveWaypoint", unit, x, y, second, wait, queue, first);
}

void BattleScriptInterface::UnitFacePosition(uint32_t unit, float x, float y, int32_t asOrder)
{
    Unit* u = ScriptLiveUnitOrLog("UnitFacePosition", unit);
    if (u == nullptr)
        return;
    // Without asOrder the unit is turned directly and keeps its group, war party and orders. With
    // it, the unit is released and the turn becomes an order at the unit's present priority.
    if (!asOrder) {
        u->FacePoint(x, y, 0);
        return;
    }
    Release(u);
    Order o = MakeOrder(ORDER_FACE, u->GetOrderPriority(), 0);
    o.m_Reserved = 1;
    // The point to face is stored as two floats, x at 20 and y at 24.
    o.SetFloat(20, x);
    o.SetFloat(24, y);
    u->AddOrder(o);
}

void BattleScriptInterface::UnitFaceWaypoint(uint32_t unit, uint32_t waypoint, int32_t asOrder)
{
    // With an index out of range these zeros stand, so the unit faces the point (0, 0).
    float x = 0.0f, y = 0.0f;
    if (waypoint < GetWaypointCount())
        GetWaypoint(waypoint, x, y);
    UnitFacePosition(unit, x, y, asOrder);
}

void BattleScriptInterface::UnitFaceUnit(uint32_t unit, uint32_t other, int32_t asOrder)
{
    // The other unit's position is read once, so the unit faces where the other stands now and
    // does not follow it. The first unit is looked up without logging, since UnitFacePosition
    // looks it up again and logs by itself.
    const Unit* o = ScriptUnitOrLog("UnitFaceUnit", other);
    if (o != nullptr && ScriptFindUnit(unit) != nullptr)
        UnitFacePosition(unit, o->m_Position.x, o->m_Position.y, asOrder);
}

void BattleScriptInterface::UnitSetIdle(uint32_t unit)
{
    Unit* u = ScriptLiveUnitOrLog("UnitSetIdle", unit);
    if (u == nullptr)
        return;
    Release(u);
    // The order goes in at priority 0 with the direct flag set. Compare UnitStandGuard, which uses
    // the same order kind with other values.
    u->AddOrder(MakeOrder(ORDER_IDLE, 0, 1));
    RequestAnimation(u, 10, -1);
}

void BattleScriptInterface::UnitSetReadyMelee(uint32_t unit)
{
    Unit* u = ScriptLiveUnitOrLog("UnitSetReadyMelee", unit);
    if (u == nullptr)
        return;
    Release(u);
    // ORDER_NONE gives the unit nothing to do, and the animation requested next is what it shows.
    u->AddOrder(MakeOrder(ORDER_NONE, 0, 1));
    RequestAnimation(u, 14, -1);
}

void BattleScriptInterface::UnitPlayAnimation(uint32_t unit, uint32_t animation, int32_t parameter)
{
    Unit* u = ScriptLiveUnitOrLog("UnitPlayAnimation", unit);
    if (u == nullptr)
        return;
    // Unlike UnitSetIdle and UnitSetReadyMelee, this does not call Release: the unit stays in its
    // moving group and war party while it plays the animation.
    u->AddOrder(MakeOrder(ORDER_NONE, 0, 1));
    RequestAnimation(u, static_cast<int32_t>(animation), parameter);
}

void BattleScriptInterface::UnitStandGuard(uint32_t unit)
{
    Unit* u = ScriptUnitOrLog("UnitStandGuard", unit);
    if (u == nullptr)
        return;
    Release(u);
    // The same order kind as in UnitSetIdle, but at priority 4 and without the direct flag. No
    // animation is requested here.
    Order o = MakeOrder(ORDER_IDLE, 4, 0);
    o.m_Reserved = 1;
    u->AddOrder(o);
}

void BattleScriptInterface::UnitAttackUnit(uint32_t unit, uint32_t target, int32_t wait)
{
    // The short form is the long one with first as 1 and second as 0. The building and player
    // versions below use the same two values.
    UnitAdvAttackUnit(unit, target, 1, 0, wait);
}

void BattleScriptInterface::UnitAdvAttackUnit(uint32_t unit, uint32_t target, int32_t first, int32_t second,
                                              int32_t wait)
{
    // The log name is that of the short form, so entries from both forms read alike. An unknown
    // target is logged by its own lookup and reaches AttackObject as null.
    AttackObject("UnitAttackUnit", unit, ScriptUnitOrLog("UnitAttackUnit", target), first, second, wait);
}

void BattleScriptInterface::UnitAttackBuilding(uint32_t unit, uint32_t building, int32_t wait)
{
    UnitAdvAttackBuilding(unit, building, 1, 0, wait);
}

void BattleScriptInterface::UnitAdvAttackBuilding(uint32_t unit, uint32_t building, int32_t first, int32_t second,
                                                  int32_t wait)
{
    // Differs from the attack on a unit only in how the target is looked up; the order and the
    // wait are the same.
    AttackObject("UnitAttackBuilding", unit, ScriptBuildingOrLog("UnitAttackBuilding", building), first, second, wait);
}

void BattleScriptInterface::UnitAttackPlayerUnit(uint32_t unit, uint32_t player)
{
    UnitAdvAttackPlayerUnit(unit, player, 1, 0);
}

void BattleScriptInterface::UnitAdvAttackPlayerUnit(uint32_t unit, uint32_t player, int32_t first, int32_t second)
{
    Unit* u = ScriptLiveUnitOrLog("UnitAttackPlayerUnit", unit);
    if (u == nullptr || ScriptPlayerOrLog("UnitAttackPlayerUnit", player) == nullptr)
        return;
    // The filter needs both the wanted player and the asking unit, so that it can leave the latter
    // out.
    NearestQuery q{static_cast<int32_t>(player), u};
    const uint32_t id = gUnitProximity.QueryRadius(AcceptPlayerUnit, &q, u->m_Position.x, u->m_Position.y, 0.0f);
    // When no unit of that player passes the filter, the id is NO_PROXIMITY_SLOT and the unit gets
    // no order. Nothing is logged, as a player without living units is no mistake in the script.
    Unit* target = id != NO_PROXIMITY_SLOT ? UnitManager::GetUnit(id) : nullptr;
    if (target != nullptr)
        u->PushAttack(target, first, second, 1, 0);
}

void BattleScriptInterface::UnitMountUnit(uint32_t rider, uint32_t horse, int32_t wait, int32_t atOnce)
{
    Unit* r = ScriptLiveUnitOrLog("UnitMountUnit", rider);
    Unit* h = ScriptUnitOrLog("UnitMountUnit", horse);
    // CanMount is asked before Release, so a rider that may not mount keeps its group and war
    // party. Both lookups have run by then, so two bad ids give two log entries.
    if (r == nullptr || h == nullptr || !r->CanMount(h))
        return;
    Release(r);
    // Mounting at once needs no order, and it returns before the wait, so the wait flag has no
    // effect here.
    if (atOnce) {
        r->MountAtOnce(h->GetHandle());
        return;
    }
    Order o = MakeOrder(ORDER_MOUNT, r->GetOrderPriority(), 1);
    // The order carries the horse's handle and not a pointer, so it holds no address that could
    // outlive the horse.
    o.SetInt(20, h->GetHandle());
    r->PushOrder(o, 0);
    if (wait)
        WaitUntilIdle(rider);
}

void BattleScriptInterface::UnitDismountUnit(uint32_t unit, int32_t wait)
{
    Unit* u = ScriptLiveUnitOrLog("UnitDismountUnit", unit);
    if (u == nullptr)
        return;
    // Released first, so that neither group nor war party still claims the unit when the dismount
    // order arrives. A script that asks to wait goes on once the unit is idle.
    Release(u);
    u->AddOrder(MakeOrder(ORDER_DISMOUNT, u->GetOrderPriority(), 1));
    if (wait)
        WaitUntilIdle(unit);
}

void BattleScriptInterface::UnitPushBoulder(uint32_t unit, uint32_t boulder, int32_t queue, int32_t first)
{
    Unit* u = ScriptLiveUnitOrLog("UnitPushBoulder", unit);
    WorldObject* o = ScriptWorldObjectOrLog("UnitPushBoulder", boulder);
    if (u == nullptr || o == nullptr)
        return;
    Release(u);
    // Here first ends up as the order's direct flag, while the move and attack operations pass it
    // on as an argument. The priority is fixed at 1 and not taken from the unit.
    Order order = MakeOrder(ORDER_PUSH_BOULDER, 1, first);
    order.SetInt(20, o->GetHandle());
    if (queue)
        u->QueueOrder(order);
    else
        u->AddOrder(order);
}

void BattleScriptInterface::UnitClearTarget(uint32_t unit)
{
    Unit* u = ScriptUnitOrLog("UnitClearTarget", unit);
    if (u == nullptr)
        return;
    Release(u);
    // Handle and class together name one target, so they must be reset together. The unit's orders
    // are not touched.
    u->m_EngageTargetHandle = NO_HANDLE;
    u->m_EngageTargetClass = -1;
}

void BattleScriptInterface::UnitDeselectAll()
{
    // The local selection is dropped through the feedback interface; the loop then clears the
    // selections kept for players 0 to 9.
    Feedback().DeselectAllLocal();
    for (int32_t p = 0; p < 10; ++p)
        PlayerSelections::ClearPlayerSelection(p);
}

void BattleScriptInterface::DisengageAllUnits()
{
    UnitManager::CeaseFire();
}

void BattleScriptInterface::ClearAllUnitOrders()
{
    UnitManager::ClearAllOrders();
}

// --- Unit state -------------------------------------------------------------------------

void BattleScriptInterface::UnitSetHealth(uint32_t unit, uint32_t percent)
{
    // The percentage is of the unit's own maximum: 25 with a maximum of 200 sets 50.0 in 16.16.
    // Values over 100 are passed on uncapped, whereas BuildingSetHealthPct caps them.
    Unit* u = ScriptLiveUnitOrLog("UnitSetHealth", unit);
    if (u != nullptr)
        u->SetHealth(PercentOf(percent, u->GetMaxHealth()));
}

void BattleScriptInterface::UnitSetStamina(uint32_t unit, uint32_t percent)
{
    // Works like UnitSetHealth, with the stamina maximum as the base.
    Unit* u = ScriptLiveUnitOrLog("UnitSetStamina", unit);
    if (u != nullptr)
        u->SetStamina(PercentOf(percent, u->GetMaxStamina()));
}

void BattleScriptInterface::UnitSetInvincible(uint32_t unit, int32_t on)
{
    if (Unit* u = ScriptUnitOrLog("UnitSetInvincible", unit))
        u->m_Invulnerable = on;
}

void BattleScriptInterface::UnitSetCollision(uint32_t unit, int32_t on)
{
    if (Unit* u = ScriptUnitOrLog("UnitSetCollision", unit))
        u->SetCollision(on);
}

void BattleScriptInterface::UnitGiveWolfToUnit(uint32_t master, uint32_t wolf)
{
    Unit* m = ScriptLiveUnitOrLog("UnitGiveWolfToUnit", master);
    Unit* w = ScriptLiveUnitOrLog("UnitGiveWolfToUnit", wolf);
    // The arguments change places: the operation names the master first, but JoinHerd takes the
    // wolf first.
    if (m != nullptr && w != nullptr)
        JoinHerd(w, m);
}

void BattleScriptInterface::UnitMorphUnit(uint32_t unit, uint32_t kind, int32_t player)
{
    Unit* u = ScriptLiveUnitOrLog("UnitMorphUnit", unit);
    if (u == nullptr)
        return;
    // The player is signed in this operation, so -1 reaches the check as 0xFFFFFFFF. The check
    // comes before ChangeType, so a refused player leaves the unit as it was.
    if (ScriptPlayerOrLog("UnitMorphUnit", static_cast<uint32_t>(player)) == nullptr)
        return;
    u->ChangeType(static_cast<int32_t>(kind), player);
}

void BattleScriptInterface::UnitGetType(uint32_t unit, uint32_t& kind)
{
    // For an unknown unit, kind keeps the value it had on entry, so the caller should set it
    // beforehand.
    if (const Unit* u = ScriptUnitOrLog("UnitGetType", unit))
        kind = static_cast<uint32_t>(u->GetKindId());
}

void BattleScriptInterface::UnitEnableLOS(uint32_t unit)
{
    if (Unit* u = ScriptUnitOrLog("UnitEnableLOS", unit))
        FogOfWar::AddViewer(u);
}

void BattleScriptInterface::UnitDisableLOS(uint32_t unit)
{
    if (Unit* u = ScriptUnitOrLog("UnitDisableLOS", unit))
        FogOfWar::RemoveViewer(u);
}

// --- Guards, fires, towers and gather points ------------------------------------------

void BattleScriptInterface::UnitGuardLocation(uint32_t unit)
{
    Unit* u = ScriptLiveUnitOrLog("UnitGuardLocation", unit);
    if (u == nullptr)
        return;
    Release(u);
    // The post is the place where the unit stands at this moment; moving it later does not move
    // the post given here.
    OrderHelpers::GuardPosition(u, u->m_Position.x, u->m_Position.y);
}

void BattleScriptInterface::UnitExtinguishFire(uint32_t unit, uint32_t building)
{
    Unit* u = ScriptLiveUnitOrLog("UnitExtinguishFire", unit);
    // Units that are not peasants are passed over without a log entry.
    if (u == nullptr || !IsPeasantType(u))
        return;
    // Uses the lookup that does not log, because a script may leave the building out on purpose.
    Building* b = ScriptFindBuilding(building);
    // Without it, the owner's burning building nearest the peasant that it
    // can walk to.
    if (b == nullptr)
        b = PeasantManager::FindNearestBurningBuilding(u->GetOwner(), u->m_Position.x, u->m_Position.y,
                                                       u->GetPathingCategory());
    if (b == nullptr)
        return;
    // Done only once a building is settled, so a peasant with nothing to put out stays in its
    // group and war party.
    Release(u);
    OrderHelpers::Extinguish(0, u, b);
}

void BattleScriptInterface::UnitEnterWatchtower(uint32_t unit, uint32_t tower, int32_t atOnce)
{
    Unit* u = ScriptLiveUnitOrLog("UnitEnterWatchtower", unit);
    Building* b = ScriptBuildingOrLog("UnitEnterWatchtower", tower);
    if (u == nullptr || b == nullptr)
        return;
    Release(u);
    // Either the unit is put into the tower on the spot or it gets an order to enter. The script
    // does not wait in either case.
    if (atOnce)
        u->PutInTowerAtOnce(b);
    else
        OrderHelpers::EnterWatchtower(0, u, b, 0);
}

void BattleScriptInterface::UnitMoveToGatherpoint(uint32_t unit, uint32_t building)
{
    Unit* u = ScriptLiveUnitOrLog("UnitMoveToGatherpoint", unit);
    Building* b = ScriptBuildingOrLog("UnitMoveToGatherpoint", building);
    // The building, not the script, picks what the unit does next.
    if (u != nullptr && b != nullptr)
        b->ChooseUnitAction(u);
}

void BattleScriptInterface::UnitChangeToShadowSteed(uint32_t unit)
{
    Unit* u = ScriptLiveUnitOrLog("UnitChangeToShadowSteed", unit);
    if (u == nullptr)
        return;
    // The kind changes first, so that the texture set is applied to the new kind and not the old
    // one. Passing the present owner keeps the unit with its player. The same pointer is used
    // afterwards, which relies on ChangeType altering the unit in place.
    u->ChangeType(79, u->GetOwner());
    u->SetTextureSet(10);
}

void BattleScriptInterface::UnitGrantBattleGear(uint32_t unit, uint32_t gear)
{
    if (Unit* u = ScriptLiveUnitOrLog("UnitGrantBattleGear", unit))
        u->SetBattleGear(static_cast<int32_t>(gear));
}

// --- Buildings and world objects -------------------------------------------------------

uint32_t BattleScriptInterface::BuildingCreateBuilding(uint32_t kind, uint32_t player, float x, float y, float angle)
{
    if (ScriptPlayerOrLog("BuildingCreateBuilding", player) == nullptr)
        return NO_OBJECT_ID;
    // Kinds 0 to 83 are accepted. The test is made before the cast, so 84 and above never reach
    // CreateBuilding and are logged.
    Building* b = kind < 84
                      ? BuildingManager::CreateBuilding(static_cast<int32_t>(kind), static_cast<int32_t>(player), -1, 0)
                      : nullptr;
    if (b == nullptr) {
        ScriptLogIgnored("BuildingCreateBuilding", "kind", kind);
        return NO_OBJECT_ID;
    }
    // Placed first and then completed, so construction ends with the building already at its site.
    // The angle changes sign between script and world, as in ObjectCreateObject: 0.5 is placed as
    // -0.5.
    BuildingManager::PlaceBuilding(b, Z_Vector(x, y, ScriptGroundHeight(x, y)), -angle);
    b->CompleteConstruction();
    return b->GetHandle();
}

void BattleScriptInterface::BuildingMorphBuilding(uint32_t& building, uint32_t kind, int32_t owner)
{
    Building* b = ScriptBuildingOrLog("BuildingMorphBuilding", building);
    if (b == nullptr || b->IsDead())
        return;
    // The result may be a different building from the one passed in, so its handle is written back
    // to the script's variable. On null the old handle stays.
    if (Building* n = BuildingManager::MorphBuilding(b, static_cast<int32_t>(kind), owner))
        building = n->GetHandle();
}

void BattleScriptInterface::BuildingSetHealthPct(uint32_t building, uint32_t percent)
{
    // SetHealthPct takes percent in 16.16, not a fraction: 75 becomes 75.0 (4915200). The cap at
    // 100 also keeps the shift from overflowing.
    if (Building* b = ScriptBuildingOrLog("BuildingSetHealthPct", building))
        b->SetHealthPct(static_cast<int32_t>((percent > 100 ? 100 : percent) << 16));
}

void BattleScriptInterface::BuildingSetFirePct(uint32_t building, uint32_t percent)
{
    // The fire level is a plain fraction, unlike the health above: 25 becomes 0.25.
    if (Building* b = ScriptBuildingOrLog("BuildingSetFirePct", building))
        b->SetFireLevel(static_cast<float>(percent) * 0.01f);
}

void BattleScriptInterface::BuildingSetTowerPowerPct(uint32_t building, uint32_t percent)
{
    // Full power is 65536. Adding 0.5 rounds to nearest: 33 percent is 21626.88 and is stored as
    // 21627. Cut down to 21626, it would read back as 32 in BuildingGetTowerPowerPct.
    if (Building* b = ScriptBuildingOrLog("BuildingSetTowerPowerPct", building))
        b->SetTowerPower(static_cast<int32_t>(static_cast<float>(percent) * 0.01f * 65536.0f + 0.5f));
}

uint32_t BattleScriptInterface::BuildingGetTowerPowerPct(uint32_t building)
{
    const Building* b = ScriptBuildingOrLog("BuildingGetTowerPowerPct", building);
    // The product is formed in 64 bits, since 32 would overflow for powers above 21474836. The
    // division rounds down: 21627 gives 33. An unknown building gives 0, the same as a tower
    // without power.
    return b != nullptr ? static_cast<uint32_t>(static_cast<int64_t>(b->GetTowerPower()) * 100 / 65536) : 0u;
}

void BattleScriptInterface::BuildingSetInvincible(uint32_t building, int32_t on)
{
    if (Building* b = ScriptBuildingOrLog("BuildingSetInvincible", building))
        b->SetInvincible(on);
}

void BattleScriptInterface::BuildingSetRevealed(uint32_t building, int32_t on)
{
    if (Building* b = ScriptBuildingOrLog("BuildingSetRevealed", building))
        b->SetRevealed(on);
}

void BattleScriptInterface::BuildingDeleteBuilding(uint32_t building)
{
    if (Building* b = ScriptBuildingOrLog("BuildingDeleteBuilding", building))
        BuildingManager::DestroyBuilding(b);
}

uint32_t BattleScriptInterface::ObjectCreateObject(uint32_t kind, uint32_t owner, float x, float y, float angle)
{
    Z_Matrix placement;
    // The angle is negated as for buildings, so one script angle turns both the same way.
    placement.SetRotationZ(-angle);
    placement.SetTranslation(Z_Vector(x, y, ScriptGroundHeight(x, y)));
    // CreateObject is called only when the manager is initialised and the kind is below 0x10000.
    // If either fails, or the creation itself does, the kind is logged and the script gets
    // NO_OBJECT_ID.
    WorldObject* o =
        ObjectManager::IsInitialised() && kind < 0x10000u
            ? ObjectManager::CreateObject(static_cast<int32_t>(kind), static_cast<int32_t>(owner), placement, -1)
            : nullptr;
    if (o == nullptr) {
        ScriptLogIgnored("ObjectCreateObject", "kind", kind);
        return NO_OBJECT_ID;
    }
    return o->GetHandle();
}

void BattleScriptInterface::ObjectDeleteObject(uint32_t object)
{
    if (WorldObject* o = ScriptWorldObjectOrLog("ObjectDeleteObject", object))
        ObjectManager::DestroyObject(o);
}

void BattleScriptInterface::ObjectEnableBoulder(uint32_t object, int32_t on)
{
    if (WorldObject* o = ScriptWorldObjectOrLog("ObjectEnableBoulder", object))
        o->SetPushable(on);
}

// --- Global unit locks -------------------------------------------------------------------------

void BattleScriptInterface::UnitGlobalLockIdle()
{
    // A flag and not a counter: two locks in a row are undone by a single unlock.
    gUnitIdleLock = 1;
}

void BattleScriptInterface::UnitGlobalUnlockIdle()
{
    gUnitIdleLock = 0;
}

void BattleScriptInterface::UnitGlobalLockReady()
{
    // Separate from the idle lock, so each can be set and lifted without the other, but a plain
    // flag in the same way.
    gUnitReadyLock = 1;
}

void BattleScriptInterface::UnitGlobalUnlockReady()
{
    gUnitReadyLock = 0;
}
