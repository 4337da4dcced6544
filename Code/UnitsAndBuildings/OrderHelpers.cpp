/*
 * Turns one command for one unit into an Order record and hands it to that unit. Most helpers
 * reject null or dead participants, ask Reissued whether the unit is already busy with the same
 * thing, build a record with MakeOrder, write its payload words by offset and finish in GiveOrder.
 * Moves and attacks take the same queue, pathing-group and engage branches, but through the unit's
 * own methods for those orders. Guards and stops bypass GiveOrder and act on the unit's order
 * stack directly. The payload slots have no fixed meaning: the same offset holds a handle, an
 * ability or a coordinate depending on the order kind.
 */
#include "UnitsAndBuildings/OrderHelpers.h"

#include "UnitsAndBuildings/Building.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/WorldObject.h"

namespace OrderHelpers {

namespace {

// Record offsets of the fields the helpers fill (beyond the header words).
constexpr uint32_t kTarget = 20, kParameter = 24, kMode = 28, kSecondHandle = 32;

// Fills the header words only. The caller writes the payload slots its kind uses, and any slot it
// skips keeps the value a fresh Order has.
Order MakeOrder(int32_t kind, int32_t ctrl, int32_t alt)
{
    Order o;
    o.m_Kind = kind;
    o.m_bDirect = ctrl;
    o.m_Modifier = alt;
    return o;
}

// The re-issue rule: an unqueued command that repeats what the unit does
// (same kind on the same target, and the same mode where asked) only marks
// that order, and a move above it, as commanded again. True when it did.
bool Reissued(Unit* u, int32_t queue, int32_t kind, uint32_t target, const int32_t* mode, bool touch = true)
{
    // A queued command never counts as a repeat, so queueing the same target twice appends two
    // orders.
    if (queue != 0 || !u->IsDoingOrder(kind))
        return false;
    const int32_t at = u->FindOrder(kind, 0);
    Order* found = at >= 0 ? u->GetOrderAt(at) : nullptr;
    // The slot is compared as unsigned with a 16-bit handle, so this works only for kinds that
    // store their target handle at kTarget. A null mode leaves the mode slot out of the
    // comparison.
    if (found == nullptr || static_cast<uint32_t>(found->GetInt(kTarget)) != target ||
        (mode != nullptr && found->GetInt(kMode) != *mode))
        return false;
    // With touch false the caller learns of the match and the order stays as it was. Otherwise the
    // mark is 1 whatever alt the new command carried.
    if (touch) {
        found->m_Modifier = 1;
        Order* current = u->GetCurrentOrder();
        if (current != nullptr && current->m_Kind == ORDER_MOVE)
            current->m_Modifier = 1;
    }
    return true;
}

// An order on one object: Ctrl 1, Alt alt, target handle, the parameter
// given; re-issue checked on the kind.
void GiveTargetOrder(int32_t queue, Unit* u, int32_t kind, const GameObject* target, int32_t alt, int32_t parameter)
{
    // The target is checked for null but not for being the unit itself; a caller that must exclude
    // that case has to do so first.
    if (u == nullptr || target == nullptr || IsObjectDead(u))
        return;
    const uint16_t handle = target->GetHandle();
    // The parameter needs no comparison, because each kind sent through here comes with one fixed
    // value, such as 38 for ORDER_PICK_UP or 34 for ORDER_RETURN_RICE.
    if (Reissued(u, queue, kind, handle, nullptr))
        return;
    Order o = MakeOrder(kind, 1, alt);
    o.SetInt(kTarget, handle);
    o.SetInt(kParameter, parameter);
    GiveOrder(u, o, queue);
}

// The flag lives on the unit and not in the order, so the horse helpers set it before their
// re-issue check; an early return would otherwise leave the value from a previous horse. Both
// pointers must be non-null.
void SetWildHorseFlag(Unit* u, const Unit* horse)
{
    u->m_TargetIsWildHorse = horse->GetKindId() == KIND_WILD_HORSE ? 1 : 0;
}

}  // namespace

// Does not check u, so each caller must have ruled out null and dead units. The pending and
// deferred branches report 1 at once, while the other two pass on the unit's own result.
int32_t GiveOrder(Unit* u, const Order& order, int32_t queue)
{
    if (queue != 0)
        return u->QueueOrder(order);
    // The pathing group is tested before the engage flag: a unit with both set gets a pending
    // order, not a deferred one. The move and attack helpers below repeat this sequence and have
    // to stay in step with it.
    if (u->m_pPathingGroup != nullptr) {
        u->SetPendingOrder(order);
        return 1;
    }
    if (u->m_EngageStarted) {
        u->DeferOrder(order);
        return 1;
    }
    return u->AddOrder(order);
}

// There is no re-issue check here, so each click gives a new move, even to the same point.
void MoveTo(int32_t queue, Unit* u, float x, float y, int32_t ctrl, int32_t alt)
{
    if (u == nullptr || IsObjectDead(u))
        return;
    // The unit's own footprint radius is passed on as the stop distance, so it differs with the
    // size of the unit.
    const float stop = u->GetFootprintRadius();
    if (queue != 0)
        u->QueueMove(x, y, ctrl, alt, 1, stop, nullptr, 0);
    else if (u->m_pPathingGroup != nullptr)
        u->SetPendingMove(x, y, ctrl, alt, 1, stop, nullptr, 0);
    else if (u->m_EngageStarted)
        u->DeferMove(x, y, ctrl, alt, 1, stop, nullptr, 0);
    else
        u->IssueMove(x, y, ctrl, alt, 1, stop, nullptr, 0);
}

void AttackTarget(int32_t queue, Unit* u, GameObject* target, int32_t ctrl, int32_t alt, int32_t checkSelf)
{
    // The self test compares addresses and counts only when checkSelf is non-zero; otherwise an
    // attack on the unit itself goes through.
    if (u == nullptr || target == nullptr || IsObjectDead(u) || (checkSelf && target == u))
        return;
    if (queue != 0)
        u->QueueAttack(target, ctrl, alt, 1, 0);
    else if (u->m_pPathingGroup != nullptr)
        u->SetPendingAttack(target, ctrl, alt, 1, 0);
    else if (u->m_EngageStarted)
        u->DeferAttack(target, ctrl, alt, 1, 0);
    else
        u->IssueAttack(target, ctrl, alt, 1, 0);
}

// Takes no ctrl: the 1 before alt stands where AttackTarget passes ctrl, so an attack on the
// ground is always given as direct.
void AttackPosition(int32_t queue, Unit* u, float x, float y, int32_t alt)
{
    if (u == nullptr || IsObjectDead(u))
        return;
    if (queue != 0)
        u->QueueAttackGround(x, y, 1, alt, 1, 0);
    else if (u->m_pPathingGroup != nullptr)
        u->SetPendingAttackGround(x, y, 1, alt, 1, 0);
    else if (u->m_EngageStarted)
        u->DeferAttackGround(x, y, 1, alt, 1, 0);
    else
        u->IssueAttackGround(x, y, 1, alt, 1, 0);
}

namespace {

// Differs from GiveTargetOrder in refusing the unit itself as target and in storing a float
// parameter.
void GiveUnitTargetOrder(int32_t queue, Unit* u, int32_t kind, Unit* target, int32_t alt)
{
    if (u == nullptr || target == nullptr || u == target || IsObjectDead(u))
        return;
    if (Reissued(u, queue, kind, target->GetHandle(), nullptr))
        return;
    Order o = MakeOrder(kind, 1, alt);
    o.SetInt(kTarget, target->GetHandle());
    // This slot is written as a float, where GiveTargetOrder writes an integer. Code that reads
    // the parameter of these two kinds must use the float accessor, or it gets the bit pattern of
    // 2.5.
    o.SetFloat(kParameter, 2.5f);
    GiveOrder(u, o, queue);
}

}  // namespace

void IssueOrderKind43(int32_t queue, Unit* u, Unit* target, int32_t alt)
{
    GiveUnitTargetOrder(queue, u, ORDER_CONSUME_UNIT, target, alt);
}

void IssueOrderKind44(int32_t queue, Unit* u, Unit* target, int32_t alt)
{
    GiveUnitTargetOrder(queue, u, ORDER_SACRIFICE_UNIT, target, alt);
}

void Dock(int32_t queue, Unit* u, Building* b, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_DOCK, b, alt, 0);
}

void Extinguish(int32_t queue, Unit* u, Building* b)
{
    if (u == nullptr || b == nullptr || IsObjectDead(u))
        return;
    // Already putting out this fire: nothing changes at all.
    if (Reissued(u, queue, ORDER_EXTINGUISH_FIRE, b->GetHandle(), nullptr, false))
        return;
    // The modifier is fixed at 1, since this helper takes no alt, and the parameter slot is left
    // untouched.
    Order o = MakeOrder(ORDER_EXTINGUISH_FIRE, 1, 1);
    o.SetInt(kTarget, b->GetHandle());
    GiveOrder(u, o, queue);
}

void Repair(int32_t queue, Unit* u, Building* b, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_REPAIR, b, alt, 0);
}

void Build(int32_t queue, Unit* u, Building* b, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_BUILD, b, alt, 0);
}

void GatherWater(int32_t queue, Unit* u, GameObject* target, int32_t mode, int32_t alt)
{
    if (u == nullptr || target == nullptr || IsObjectDead(u))
        return;
    const uint32_t handle = target->GetHandle() & 0xFFFFu;
    // The mode is part of the comparison, so the same object asked for with another mode gets a
    // new order.
    if (Reissued(u, queue, ORDER_GATHER_WATER, handle, &mode))
        return;
    Order o = MakeOrder(ORDER_GATHER_WATER, 1, alt);
    o.SetInt(kTarget, static_cast<int32_t>(handle));
    o.SetInt(kParameter, 0xFFFF);
    o.SetInt(kMode, mode);
    GiveOrder(u, o, queue);
}

void GatherRice(int32_t queue, Unit* u, WorldObject* paddy, int32_t alt)
{
    if (u == nullptr || paddy == nullptr || IsObjectDead(u))
        return;
    const uint16_t handle = paddy->GetHandle();
    // A unit already watering this paddy keeps watering: a gather command then only marks the
    // watering order. The reverse does not hold, as WaterRice looks for its own kind alone and so
    // replaces a gather order.
    if (Reissued(u, queue, ORDER_WATER_RICE, handle, nullptr) || Reissued(u, queue, ORDER_GATHER_RICE, handle, nullptr))
        return;
    Order o = MakeOrder(ORDER_GATHER_RICE, 1, alt);
    o.SetInt(kTarget, handle);
    o.SetInt(kParameter, 0xFFFF);
    GiveOrder(u, o, queue);
}

void WaterRice(int32_t queue, Unit* u, WorldObject* paddy, int32_t alt)
{
    if (u == nullptr || paddy == nullptr || IsObjectDead(u))
        return;
    const uint16_t handle = paddy->GetHandle();
    if (Reissued(u, queue, ORDER_WATER_RICE, handle, nullptr))
        return;
    Order o = MakeOrder(ORDER_WATER_RICE, 1, alt);
    o.SetInt(kTarget, handle);
    o.SetInt(kParameter, 0xFFFF);
    o.SetInt(kMode, 40);
    GiveOrder(u, o, queue);
}

void GoToObject(int32_t queue, Unit* u, WorldObject* object, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_PICK_UP, object, alt, 38);
}

void LeadHorse(int32_t queue, Unit* u, Unit* horse, int32_t alt)
{
    if (u == nullptr || horse == nullptr || IsObjectDead(u))
        return;
    SetWildHorseFlag(u, horse);
    if (Reissued(u, queue, ORDER_CATCH_HORSE, horse->GetHandle(), nullptr))
        return;
    Order o = MakeOrder(ORDER_CATCH_HORSE, 1, alt);
    o.SetInt(kTarget, horse->GetHandle());
    // In a catch-horse order this slot names the stable to bring the horse to. 0xFFFF stands here
    // for no stable, and LeadHorseToStable writes a real handle instead.
    o.SetInt(kParameter, 0xFFFF);
    o.SetInt(kMode, 12);
    GiveOrder(u, o, queue);
}

void LeadHorseToStable(int32_t queue, Unit* u, Unit* horse, Building* stable, int32_t alt)
{
    if (u == nullptr || horse == nullptr || stable == nullptr || IsObjectDead(u))
        return;
    SetWildHorseFlag(u, horse);
    // The same horse is not enough, the stable has to match too; sending the horse to another
    // stable falls through to a new order. The lookup on the right runs only after Reissued found
    // the order, so its index is valid and the pointer non-null.
    if (Reissued(u, queue, ORDER_CATCH_HORSE, horse->GetHandle(), nullptr) &&
        u->GetOrderAt(u->FindOrder(ORDER_CATCH_HORSE, 0))->GetInt(kParameter) == stable->GetHandle())
        return;
    Order o = MakeOrder(ORDER_CATCH_HORSE, 1, alt);
    o.SetInt(kTarget, horse->GetHandle());
    o.SetInt(kParameter, stable->GetHandle());
    o.SetInt(kMode, 14);
    GiveOrder(u, o, queue);
}

void ReturnRice(int32_t queue, Unit* u, Building* hut, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_RETURN_RICE, hut, alt, 34);
}

void ReturnWater(int32_t queue, Unit* u, Building* hut, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_RETURN_WATER, hut, alt, 36);
}

void TakeFromStable(int32_t queue, Unit* u, Building* stable, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_FETCH_HORSE, stable, alt, 32);
}

void Mount(int32_t queue, Unit* u, Unit* horse, int32_t alt)
{
    GiveTargetOrder(queue, u, ORDER_MOUNT, horse, alt, 0);
}

void PushBoulder(int32_t queue, Unit* u, WorldObject* boulder, int32_t alt)
{
    // Only a boulder that may be pushed now (a mission can hold it).
    if (boulder == nullptr || !boulder->IsKind41Group() || !boulder->IsPushable())
        return;
    // The null check on the unit is left to GiveTargetOrder; only the boulder had to be checked
    // above, because its methods are called there.
    GiveTargetOrder(queue, u, ORDER_PUSH_BOULDER, boulder, alt, 0);
}

void EnterToTrain(int32_t queue, Unit* u, Building* b, int32_t alt)
{
    if (u == nullptr || b == nullptr || IsObjectDead(u) || b->IsDead())
        return;
    Unit* horse = u->GetReservedHorse();
    // A unit with a reserved horse that is a warhorse or already led brings that horse into a
    // building of kind 68 instead of training there. This must come before the repair check, which
    // would otherwise swallow the command.
    if (b->GetKind() == 68 && horse != nullptr && (horse->GetKindId() == KIND_WARHORSE || horse->m_Led)) {
        LeadHorseToStable(queue, u, horse, b, alt);
        return;
    }
    // A unit repairing this building goes on repairing; the command only marks that order.
    if (Reissued(u, queue, ORDER_REPAIR, b->GetHandle(), nullptr))
        return;
    GiveTargetOrder(queue, u, ORDER_TRAIN_AT_BUILDING, b, alt, 0);
}

void Acquire(int32_t queue, Unit* u, Building* b, int32_t alt)
{
    // A building that already has a garrison refuses the order, queued or not.
    if (b == nullptr || b->IsDead() || b->GetGarrison() != nullptr)
        return;
    GiveTargetOrder(queue, u, ORDER_ACQUIRE_AT_BUILDING, b, alt, 0);
}

void EnterWatchtower(int32_t queue, Unit* u, Building* tower, int32_t alt)
{
    // A unit in the middle of a tower teleport takes no watchtower order, not even a queued one.
    if (u == nullptr || tower == nullptr || tower->IsDead() || u->GetCurrentOrderKind() == ORDER_TOWER_TELEPORT)
        return;
    GiveTargetOrder(queue, u, ORDER_ENTER_WATCHTOWER, tower, alt, 0);
}

void CastOnTarget(int32_t queue, Unit* u, uint16_t handle, int32_t category, int32_t ability, float x, float y,
                  int32_t alt)
{
    if (u == nullptr || IsObjectDead(u))
        return;
    // Reissued cannot serve here, because a cast stores the ability at kTarget and the target's
    // handle at kParameter. The same marking is therefore done by hand on the slots that hold
    // handle and category.
    if (queue == 0 && u->IsDoingOrder(ORDER_CAST_SPELL)) {
        Order* found = u->GetOrderAt(u->FindOrder(ORDER_CAST_SPELL, 0));
        if (found != nullptr && found->GetInt(kParameter) == handle && found->GetInt(kMode) == category) {
            found->m_Modifier = 1;
            Order* current = u->GetCurrentOrder();
            if (current != nullptr && current->m_Kind == ORDER_MOVE)
                current->m_Modifier = 1;
            return;
        }
    }
    Order o = MakeOrder(ORDER_CAST_SPELL, 1, alt);
    o.SetInt(kTarget, ability);
    o.SetInt(kParameter, handle);
    o.SetInt(kMode, category);
    // The record runs past the named offsets: x lies at 32, y at 36 and the closing 1 at 40.
    o.SetFloat(kSecondHandle, x);
    o.SetFloat(kSecondHandle + 4, y);
    o.SetInt(kSecondHandle + 8, 1);
    GiveOrder(u, o, queue);
}

void MoveGarrison(Unit* u, Building* fromTower, Building* toTower)
{
    if (u == nullptr || fromTower == nullptr || toTower == nullptr || IsObjectDead(u))
        return;
    // The destination goes into the target slot and the tower being left into the parameter slot.
    // The order is never queued, but GiveOrder may still keep it pending or deferred.
    Order o = MakeOrder(ORDER_TOWER_TELEPORT, 1, 0);
    o.SetInt(kTarget, toTower->GetHandle());
    o.SetInt(kParameter, fromTower->GetHandle());
    o.SetInt(kMode, 48);
    GiveOrder(u, o, 0);
}

void GuardObject(Unit* u, uint16_t handle, int32_t category)
{
    if (u == nullptr || IsObjectDead(u))
        return;
    // Only categories 0 and 1 are looked up. With another category, or a handle that finds
    // nothing, the order carries the point (0, 0) but still records handle and category.
    GameObject* guarded = nullptr;
    if (category == 0)
        guarded = GetObjectByHandle(handle, 0);
    else if (category == 1)
        guarded = GetBuildingFromHandle(handle, 0);
    Order o = MakeOrder(ORDER_GUARD, 0, 0);
    o.m_Priority = 3;
    // A guard order uses the target and parameter slots for the x and y of a point, and keeps the
    // guarded handle at kSecondHandle.
    o.SetFloat(kTarget, guarded != nullptr ? guarded->m_Position.x : 0.0f);
    o.SetFloat(kParameter, guarded != nullptr ? guarded->m_Position.y : 0.0f);
    o.SetInt(kMode, category);
    o.SetInt(kSecondHandle, handle);
    // The pending command goes first, so that it cannot come up later and displace the guard.
    u->DropPendingOrder();
    u->AddOrder(o);
    // The leash repeats the order's handle and category on the unit itself. Zero in
    // m_LeashPosValid says that the leash hangs on an object and not on a fixed point.
    u->m_LeashHandle = handle;
    u->m_LeashClass = category;
    u->m_LeashPosValid = 0;
    u->ClearOrderFlag();
}

void GuardPosition(Unit* u, float x, float y)
{
    // A unit in a pathing group is refused here, while GuardObject accepts it.
    if (u == nullptr || IsObjectDead(u) || u->m_pPathingGroup != nullptr)
        return;
    Order o = MakeOrder(ORDER_GUARD, 0, 0);
    o.m_Priority = 3;
    o.SetFloat(kTarget, x);
    o.SetFloat(kParameter, y);
    // Category -1 and handle 0xFFFF mean that no object is guarded. The leash below gets the same
    // pair, with m_LeashPosValid at 1 so that the stored point counts.
    o.SetInt(kMode, -1);
    o.SetInt(kSecondHandle, 0xFFFF);
    u->DropPendingOrder();
    u->AddOrder(o);
    u->m_LeashHandle = 0xFFFF;
    u->m_LeashClass = -1;
    u->m_LeashPosValid = 1;
    u->m_LeashPos = Z_Vector(x, y, 0.0f);
    u->ClearOrderFlag();
}

void Stop(Unit* u)
{
    // The hard-order test has to precede the clearing: such a unit keeps both its current and its
    // pending orders.
    if (u == nullptr || IsObjectDead(u) || IsHardOrderKind(u->GetCurrentOrderKind()))
        return;
    u->DropPendingOrder();
    u->ClearOrders();
    // Read again after ClearOrders, which can leave an order such as a swing being finished. The
    // priority belongs on the order beneath that swing: with two orders left, index 1 gets
    // priority 4; with the swing alone, nothing is changed.
    Order* current = u->GetCurrentOrder();
    if (current != nullptr && current->m_Kind == ORDER_FINISH_SWING) {
        const int32_t below = u->GetOrderCount() > 1 ? 1 : -1;
        current = below > 0 ? u->GetOrderAt(below) : nullptr;
    }
    if (current != nullptr)
        current->m_Priority = 4;
    u->ClearOrderFlag();
}

void StopAndScan(Unit* u)
{
    if (u == nullptr)
        return;
    u->DropPendingOrder();
    // Unlike Stop, this leaves the priority of a remaining order as it is.
    u->ClearOrders();
    // The next turn's scan looks for targets at once.
    u->m_AcquireCountdown = 0;
    u->ClearOrderFlag();
}

}  // namespace OrderHelpers
