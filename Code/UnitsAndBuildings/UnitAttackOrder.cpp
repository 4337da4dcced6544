// The attack order (kind 3): its entry points for every source of attacks,
// the order flag that keeps a commanded unit from automatic retaliation, the
// deferral of commands during the first swings of a melee, the per-turn
// step with its approach for each class of target, and the finishing swing
// (kind 26).
#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/FogOfWar.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"

namespace {

// Decides whether a unit may attack, packs the target into an order, and works that order off turn
// by turn. The issue, push, queue, defer and pending calls all fill the same payload through
// BuildAttackOrder, and StepAttack later reads it back, looking the target up again by class and
// handle on each step instead of keeping a pointer. An approach either begins melee or ranged
// combat, pushes a move over the attack, leaves the order to try again, or finishes it. The
// engagement fields, m_UseRanged and the attack order itself are shared by these steps. Since
// FinishOrder removes the order, values still needed from it are copied out first.
constexpr uint32_t kOrderFlagWoundedMs = 800;
constexpr uint32_t kOrderFlagMs = 3000;
constexpr uint32_t kMeleeDeferMs = 1600;
// A unit whose target died walks back when it stands farther than this from
// the target's last position (35 units, squared).
constexpr float kTargetGoneWalkDistance2 = 1225.0f;
// Near a target (15 units, squared) a unit without a free spot around it
// gives up.
constexpr float kCrowdedTargetDistance2 = 225.0f;
constexpr uint32_t kSlideBackMs = 250;
// Move payload words that the attack step reads of a move pushed over it.
constexpr uint32_t kMoveGoalX = 20, kMoveGoalY = 24, kMoveTargetClass = 28, kMoveTargetHandle = 32,
                   kMoveStopDistance = 36;

bool AttackIsHorse(const Unit* u)
{
    // StepAttack ends an attack order at once for these two kinds, whoever gave it.
    return u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE;
}

// An own active ability, or the gear's ability in use, forbids attacking.
bool AttackForbiddenByAbility(Unit* u)
{
    // The gear's ability is tested apart from the unit's own list and without asking IsActive,
    // because being in use is already the condition here. In the list below, an ability counts
    // only while it is active. Abilities without a data row forbid nothing.
    if (const MagicAbility* gear = u->GetGearAbilityInUse())
        if (gear->GetRow() != nullptr && UnitAbilityData::ForbidsAttack(gear->GetRow()))
            return true;
    for (auto* n = u->m_Abilities.GetHead(); n != nullptr; n = n->Next()) {
        const MagicAbility* a = n->Data();
        if (a != nullptr && a->IsActive() && a->GetRow() != nullptr && UnitAbilityData::ForbidsAttack(a->GetRow()))
            return true;
    }
    return false;
}

// The common preamble's first checks: a dead unit and a warhorse carrying
// a rider take no attack.
bool AttackRefused(Unit* u)
{
    return u->IsDead() || (u->m_Kind == KIND_WARHORSE && u->m_pRider != nullptr);
}

// A target that is a unit or building of an ally of the unit's owner.
bool AttackTargetIsAllied(const Unit* u, GameObject* target)
{
    if (target->GetClassId() == OBJECT_CLASS_UNIT)
        return PlayerManager::AreAllies(u->m_Owner, static_cast<Unit*>(target)->m_Owner);
    if (target->GetClassId() == OBJECT_CLASS_BUILDING)
        return PlayerManager::AreAllies(u->m_Owner, static_cast<Building*>(target)->GetOwner());
    return false;
}

void AttackOrderOn(Unit* u, Order* o, GameObject* target, int32_t direct, int32_t modifier, int32_t priority,
                   int32_t automatic)
{
    // The target's present position is stored beside its handle. Once the object can no longer be
    // found, this point is all the step has left to walk back to.
    Z_Vector at;
    target->GetPosition(at);
    BuildAttackOrder(u, o, at.x, at.y, static_cast<int32_t>(target->GetClassId()), target->GetHandle(), direct,
                     modifier, priority, automatic);
}

// A command given to a unit in melee with attackers counts as given in
// combat: the order flag is set and the order becomes direct.
void AttackMarkCommandInCombat(Unit* u, int32_t* direct, int32_t* modifier)
{
    // Being engaged is not enough: with no attackers on the unit the order keeps the direct and
    // modifier values the caller passed, and no flag is set.
    if (u->m_MeleeEngaged && u->GetAttackerCount() > 0) {
        u->SetOrderFlag(gGameClock.GetGameTime());
        *direct = 1;
        *modifier = 1;
    }
}

// After the order is given: the path goes, an engaged unit leaves its
// engagement and is marked as sent out of combat.
void AttackAfterIssue(Unit* u, bool wasMelee, bool wasRanged)
{
    // The old path led to the previous goal, so it must not outlive the new order. The two
    // engagement values were taken before the order was given and are passed in, so this works
    // even if giving the order changed the unit's own fields.
    u->DropPath();
    if (wasMelee)
        u->EndMelee();
    else if (wasRanged)
        u->EndRanged();
    u->m_CommandedOutOfCombat = (wasMelee || wasRanged) ? 1 : 0;
}

// Gives an attack on the object (or, without one, on the point) by
// AddOrder, or by PushOrder with push set: a command in combat when the
// unit is in melee with attackers, and afterwards the path and the
// engagement are released.
int32_t AttackGive(Unit* u, GameObject* target, float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                   int32_t automatic, bool push)
{
    // The engagement is read before anything is given, because AttackAfterIssue must know what the
    // unit was doing when the command arrived.
    const bool wasMelee = u->m_MeleeEngaged != 0, wasRanged = u->m_RangedEngaged != 0;
    AttackMarkCommandInCombat(u, &direct, &modifier);
    Order o;
    if (target != nullptr)
        AttackOrderOn(u, &o, target, direct, modifier, priority, automatic);
    else
        BuildAttackOrder(u, &o, x, y, -1, 0xFFFF, direct, modifier, priority, automatic);
    // When the order is not taken, the function returns before the release below, so the unit
    // keeps its path and its present engagement.
    if (!(push ? u->PushOrder(o, 0) : u->AddOrder(o)))
        return 0;
    AttackAfterIssue(u, wasMelee, wasRanged);
    return 1;
}

Building* AttackBuildingOf(GameObject* o)
{
    return (o != nullptr && o->GetClassId() == OBJECT_CLASS_BUILDING) ? static_cast<Building*>(o) : nullptr;
}

// The unit holds nothing but its base order.
bool AttackHoldsOnlyBaseOrder(const Unit* u)
{
    // Callers use this before sending an idle unit somewhere, so that such a move is not laid over
    // other orders still waiting on the stack.
    return u->GetOrderCount() <= 1;
}

}  // namespace

// --- Shared pieces -----------------------------------------------------------------------------

float CombatDistance2(const Z_Vector& a, const Z_Vector& b)
{
    // Height is left out, and the result stays squared, so callers compare it with a squared
    // reach. For example, offsets of 3 and 4 give 25, which lies within a reach of 5 whatever the
    // difference in height.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

int32_t IsCombatComputer(int32_t owner)
{
    // The range and neutral tests come first, so PlayerManager is asked only about an owner that
    // is not negative and not neutral.
    if (owner < 0 || owner == UNIT_NEUTRAL_OWNER || !PlayerManager::IsPlayerInGame(owner) ||
        !PlayerManager::IsComputerPlayer(owner))
        return 0;
    return 1;
}

GameObject* GetObjectByClass(int32_t objectClass, int32_t handle)
{
    // 0xFFFF is the handle of no object, used by ground attacks and by orders whose target is
    // gone. It yields null here, as does a negative or larger value, before the cast to 16 bits
    // could turn it into a different handle.
    if (handle < 0 || handle >= 0xFFFF)
        return nullptr;
    const uint16_t h = static_cast<uint16_t>(handle);
    switch (objectClass) {
    case OBJECT_CLASS_UNIT:
        return GetObjectByHandle(h, 0);
    case OBJECT_CLASS_BUILDING:
        return GetBuildingFromHandle(h, 0);
    case OBJECT_CLASS_WORLD_OBJECT: {
        // World objects are found by slot index, which alone does not prove identity. The slot
        // must be in use and still carry the same full handle, or an order could strike a newer
        // object that took over the slot.
        WorldObject* o = ObjectManager::GetObject(HandleToIndex(h));
        return (o != nullptr && !o->IsFree() && o->GetHandle() == h) ? o : nullptr;
    }
    case OBJECT_CLASS_STATIC_OBJECT:
        return GetStaticObjectByHandle(h, 0);
    // A ground attack has class -1 and ends here too, so null does not by itself mean that a
    // target died. StepAttack tests the class before it draws that conclusion.
    default:
        return nullptr;
    }
}

void BuildAttackOrder(Unit* unit, Order* order, float x, float y, int32_t objectClass, int32_t handle, int32_t direct,
                      int32_t modifier, int32_t priority, int32_t automatic)
{
    *order = Order();
    order->m_Kind = ORDER_ATTACK;
    // A priority of 0 is stored as 1, so no attack built here carries 0. Other values pass
    // unchanged; the steps treat 3 as bound to the leash, and 3 and 4 as ending when the target is
    // hidden.
    order->m_Priority = priority != 0 ? priority : 1;
    order->m_bDirect = direct;
    order->m_Modifier = modifier;
    order->SetFloat(ATTACK_X, x);
    order->SetFloat(ATTACK_Y, y);
    order->SetInt(ATTACK_CLASS, objectClass);
    order->SetInt(ATTACK_HANDLE, handle);
    // Only the pair of class -1 and handle 0xFFFF marks a ground attack. Class -1 with another
    // handle leaves this 0, and StepAttack then takes the order as one whose target is gone.
    order->SetInt(ATTACK_GROUND, objectClass == -1 && handle == 0xFFFF ? 1 : 0);
    order->SetInt(ATTACK_AUTOMATIC, automatic);
    // A new attack starts with the close weapon preferred. Callers that only store an order for
    // later pass null, so the choice of weapon in the fight still going on is not disturbed.
    if (unit != nullptr)
        unit->m_UseRanged = 0;
}

int32_t IsAttackOn(const Order* order, int32_t objectClass, int32_t handle)
{
    // Class and handle must both match, because a handle is looked up differently for each class
    // and does not name an object alone.
    return (order != nullptr && order->m_Kind == ORDER_ATTACK && order->GetInt(ATTACK_CLASS) == objectClass &&
            order->GetInt(ATTACK_HANDLE) == handle)
               ? 1
               : 0;
}

const Order* GetActiveAttack(const Unit* unit)
{
    const Order* current = unit->GetCurrentOrder();
    if (current == nullptr)
        return nullptr;
    if (current->m_Kind == ORDER_ATTACK)
        return current;
    // The approaches push a move over the attack, so a unit walking to its target has the move on
    // top and the attack just beneath it. Only that one level is searched; an attack deeper in the
    // stack is not seen as active.
    if (current->m_Kind == ORDER_MOVE) {
        const Order* below = unit->GetOrderBelow();
        if (below != nullptr && below->m_Kind == ORDER_ATTACK)
            return below;
    }
    return nullptr;
}

// --- Entry points ------------------------------------------------------------------------------

int32_t Unit::IssueAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (target == nullptr || AttackRefused(this))
        return 0;
    const int32_t cls = static_cast<int32_t>(target->GetClassId());
    const int32_t handle = target->GetHandle();
    // The same target again only makes the order a commanded one.
    if (const Order* active = GetActiveAttack(this); active != nullptr && IsAttackOn(active, cls, handle)) {
        // The running order is changed in place, so the approach or fight goes on without a
        // restart. The cast is needed because GetActiveAttack hands out a const pointer, though
        // the order belongs to this unit. A unit able to fight hand to hand also drops its ranged
        // engagement and returns to the close weapon.
        Order* o = const_cast<Order*>(active);
        o->m_bDirect = 1;
        o->m_Modifier = 1;
        if (CanMelee()) {
            EndRanged();
            m_UseRanged = 0;
        }
        return 1;
    }
    // This comes after the test for the same target, so a repeated command on the active target
    // succeeds without asking about alliances. Targets that are neither units nor buildings never
    // count as allied here.
    if (AttackTargetIsAllied(this, target))
        return 0;
    // The unit is already fighting this target hand to hand while under attack, though its active
    // order does not say so. A new order would make AttackAfterIssue end that melee, so it is
    // refused.
    if (m_MeleeEngaged && GetAttackerCount() > 0 && cls == m_EngageTargetClass && handle == m_EngageTargetHandle)
        return 0;
    return AttackGive(this, target, 0.0f, 0.0f, direct, modifier, priority, automatic, false);
}

int32_t Unit::IssueAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (AttackRefused(this))
        return 0;
    // Striking a bare point needs the second weapon. A unit without one is sent to the point
    // instead, stopping at its footprint radius, and the result of that move is returned.
    if (GetSecondaryWeapon() == -1)
        return PushMoveToPoint(x, y, direct, modifier, priority, GetFootprintRadius(), nullptr, 0);
    return AttackGive(this, nullptr, x, y, direct, modifier, priority, automatic, false);
}

int32_t Unit::PushAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (target == nullptr || AttackRefused(this))
        return 0;
    const int32_t cls = static_cast<int32_t>(target->GetClassId());
    // Only the top order is compared, so the same attack lying beneath a move does not prevent the
    // push. Unlike IssueAttack, this makes no check for allies.
    if (IsAttackOn(GetCurrentOrder(), cls, target->GetHandle()))
        return 0;
    return AttackGive(this, target, 0.0f, 0.0f, direct, modifier, priority, automatic, true);
}

int32_t Unit::QueueAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (target == nullptr || AttackRefused(this))
        return 0;
    Order o;
    // No unit is passed, since the queued attack must not reset the weapon choice of the order now
    // being carried out.
    AttackOrderOn(nullptr, &o, target, direct, modifier, priority, automatic);
    return QueueOrder(o);
}

int32_t Unit::QueueAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (AttackRefused(this))
        return 0;
    Order o;
    BuildAttackOrder(nullptr, &o, x, y, -1, 0xFFFF, direct, modifier, priority, automatic);
    return QueueOrder(o);
}

int32_t Unit::DeferAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (target == nullptr || AttackRefused(this))
        return 0;
    Order o;
    AttackOrderOn(nullptr, &o, target, direct, modifier, priority, automatic);
    // The order is only stored here. ReissueDeferredOrder gives it once the first swings are over,
    // and passes it through the Issue functions, so their checks are made at that time.
    DeferOrder(o);
    return 1;
}

int32_t Unit::DeferAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (AttackRefused(this))
        return 0;
    Order o;
    BuildAttackOrder(nullptr, &o, x, y, -1, 0xFFFF, direct, modifier, priority, automatic);
    DeferOrder(o);
    return 1;
}

int32_t Unit::SetPendingAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority,
                               int32_t automatic)
{
    // A pending order is kept for a unit that belongs to a pathing group, so without a group
    // nothing is stored and the caller gets 0.
    if (target == nullptr || AttackRefused(this) || m_pPathingGroup == nullptr)
        return 0;
    Order o;
    AttackOrderOn(nullptr, &o, target, direct, modifier, priority, automatic);
    SetPendingOrder(o);
    return 1;
}

int32_t Unit::SetPendingAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                                     int32_t automatic)
{
    if (AttackRefused(this) || m_pPathingGroup == nullptr)
        return 0;
    Order o;
    BuildAttackOrder(nullptr, &o, x, y, -1, 0xFFFF, direct, modifier, priority, automatic);
    SetPendingOrder(o);
    return 1;
}

// --- Order flag and deferral -------------------------------------------------------------------

void Unit::SetOrderFlag(uint32_t now)
{
    // The time is taken only when the flag goes up. Further commands while it is set do not
    // lengthen the hold, so repeated clicking cannot keep a unit from defending itself for longer.
    if (!m_OrderFlag)
        m_OrderFlagTime = now;
    m_OrderFlag = 1;
}

void Unit::ClearOrderFlag()
{
    m_OrderFlag = 0;
    m_OrderFlagTime = 0;
}

void Unit::UpdateOrderFlag(uint32_t now)
{
    if (!m_OrderFlag)
        return;
    // The hold is chosen anew at each call. A flag set at 10000 ms falls at 13000 for a sound unit
    // and at 10800 for a badly wounded one; a unit that becomes badly wounded at 11000 loses it at
    // the next update. The unsigned subtraction stays right when the clock wraps round.
    const uint32_t hold = IsBadlyWounded() ? kOrderFlagWoundedMs : kOrderFlagMs;
    if (now - m_OrderFlagTime >= hold)
        ClearOrderFlag();
}

void Unit::ReissueDeferredOrder(uint32_t now)
{
    // An engagement counts as fresh for 1600 ms, and while it does the stored command waits. One
    // begun at 5000 lets the command through from 6600. If m_EngageStarted is already clear, the
    // command goes out at the first call.
    if (m_EngageStarted && now - m_EngageTime >= kMeleeDeferMs) {
        m_EngageStarted = 0;
        m_EngageTime = 0;
    }
    if (m_EngageStarted || IsDead() || !m_HasDeferredOrder)
        return;
    // The mark is cleared before the order is given, so a command deferred again during that call
    // is not wiped out afterwards.
    m_HasDeferredOrder = 0;
    GiveStoredOrder(m_DeferredOrder);
}

void Unit::GiveStoredOrder(const Order& stored)
{
    // A copy is taken because the argument may be the unit's own m_DeferredOrder, which the calls
    // below could overwrite while its values are still being read.
    const Order o = stored;
    if (o.m_Kind == ORDER_MOVE) {
        const int32_t handle = o.GetInt(kMoveTargetHandle);
        if (handle == 0xFFFF) {
            // A handle of 0xFFFF means a move to a point. With any other handle the object is
            // looked up now, and if it has gone since the order was stored, the command is dropped
            // without a substitute. A stored attack on an object follows the same rule.
            IssueMove(o.GetFloat(kMoveGoalX), o.GetFloat(kMoveGoalY), o.m_bDirect, o.m_Modifier, o.m_Priority,
                      o.GetFloat(kMoveStopDistance), o.GetDoneCallback(), o.GetDoneArgument());
        } else if (GameObject* target = GetObjectByClass(o.GetInt(kMoveTargetClass), handle)) {
            IssueMoveToObject(target, o.m_bDirect, o.m_Modifier, o.m_Priority, o.GetFloat(kMoveStopDistance),
                              o.GetDoneCallback(), o.GetDoneArgument());
        }
    } else if (o.m_Kind == ORDER_ATTACK) {
        if (o.GetInt(ATTACK_GROUND))
            IssueAttackGround(o.GetFloat(ATTACK_X), o.GetFloat(ATTACK_Y), o.m_bDirect, o.m_Modifier, o.m_Priority,
                              o.GetInt(ATTACK_AUTOMATIC));
        else if (GameObject* target = GetObjectByClass(o.GetInt(ATTACK_CLASS), o.GetInt(ATTACK_HANDLE)))
            IssueAttack(target, o.m_bDirect, o.m_Modifier, o.m_Priority, o.GetInt(ATTACK_AUTOMATIC));
    } else {
        AddOrder(o);
    }
}

// --- Leash ---------------------------------------------------------------------------------------

int32_t Unit::IsWithinLeash()
{
    const Order* o = GetCurrentOrder();
    // Only orders of priority 3 are tied to a leash; with any other priority, or with no order,
    // the unit may go as far as it likes.
    if (o == nullptr || o->m_Priority != 3)
        return 1;
    const float r = static_cast<float>(GetSightRange());
    if (m_LeashClass == OBJECT_CLASS_UNIT || m_LeashClass == OBJECT_CLASS_BUILDING) {
        GameObject* guarded = GetObjectByClass(m_LeashClass, m_LeashHandle);
        // Once the guarded object is gone, the leash is removed for good and the unit counts as
        // within it.
        if (guarded == nullptr || guarded->IsDead()) {
            ClearLeash();
            return 1;
        }
        Z_Vector at;
        guarded->GetPosition(at);
        // The reach comes from the unit's own sight range. With a sight of 20 it may stray 10 from
        // a guarded unit and 28 from a guarded building, while the fixed position used further
        // down allows the full 20.
        const float reach = m_LeashClass == OBJECT_CLASS_UNIT ? r * 0.5f : r * 1.4f;
        return CombatDistance2(m_Position, at) <= reach * reach ? 1 : 0;
    }
    if (!m_LeashPosValid)
        return 1;
    return CombatDistance2(m_Position, m_LeashPos) <= r * r ? 1 : 0;
}

// --- The attack step -----------------------------------------------------------------------------

void Unit::StepAttack(uint32_t now)
{
    (void)now;
    if (AttackForbiddenByAbility(this) || IsDead() || AttackIsHorse(this)) {
        FinishOrder();
        return;
    }
    // The order is used without a null test, so this step must run only while an attack is the
    // unit's current order.
    Order* o = GetCurrentOrder();
    const int32_t cls = o->GetInt(ATTACK_CLASS);
    const int32_t ground = o->GetInt(ATTACK_GROUND);
    GameObject* target = GetObjectByClass(cls, o->GetInt(ATTACK_HANDLE));
    const bool point = cls == -1;
    bool dead, hidden, allied = false;
    if (point) {
        dead = !ground;
        hidden = ground ? !FogOfWar::IsPointVisible(m_Owner, o->GetFloat(ATTACK_X), o->GetFloat(ATTACK_Y)) : true;
    } else {
        // A handle that finds nothing is treated as a dead target. Every later use of target for
        // an order with a class relies on this, since the branch below returns before a null could
        // be reached.
        dead = target == nullptr || target->IsDead();
        hidden = target == nullptr || target->IsHiddenFrom(m_Owner);
        allied = target != nullptr && target->IsAlliedWith(m_Owner);
    }

    // Target gone: turn on the weakest attacker, or walk back to where the
    // target was, or look for more work.
    if (dead || allied) {
        StopNudge();
        ReleaseBuildingSlot();
        EndMelee();
        EndRanged();
        Unit* attacker = GetWeakestAttacker();
        if (attacker == nullptr || attacker->m_InBuilding) {
            const float x = o->GetFloat(ATTACK_X), y = o->GetFloat(ATTACK_Y);
            const Z_Vector last(x, y, 0);
            if (CombatDistance2(m_Position, last) > kTargetGoneWalkDistance2 ||
                !FogOfWar::IsPointVisible(m_Owner, x, y)) {
                // The class and the point stay, but the handle now finds nothing. If this attack
                // is stepped again after the walk, it comes straight back to this branch, and by
                // then the unit may be near enough, with the point in sight, to finish.
                o->SetInt(ATTACK_HANDLE, 0xFFFF);
                IssueMove(x, y, o->m_bDirect, o->m_Modifier, o->m_Priority, static_cast<float>(GetSightRange()),
                          nullptr, 0);
                return;
            }
            // The modifier and the building are read before FinishOrder, since the order is gone
            // after it. The building may be null here when its handle no longer finds anything.
            const int32_t modifier = o->m_Modifier;
            const bool wasBuilding = cls == OBJECT_CLASS_BUILDING;
            Building* building = AttackBuildingOf(target);
            FinishOrder();
            if (wasBuilding) {
                m_ReacquireOnKill = 0;
                if (building != nullptr && building->IsWatchtower(1))
                    AcquireTarget(1);
                else
                    AcquireBuildingTarget();
            } else if (m_ReacquireOnKill) {
                m_ReacquireOnKill = 0;
                AcquireTarget(1);
            }
            // The searches above may have given new work. Only a unit left with nothing but its
            // base order gets a move to the spot where it stands.
            const int32_t kind = GetCurrentOrderKind();
            if (kind != ORDER_ATTACK && kind != ORDER_MOVE && AttackHoldsOnlyBaseOrder(this) && CanBeOrdered())
                PushMoveToPoint(m_Position.x, m_Position.y, 0, modifier, GetOrderPriority(), GetFootprintRadius(),
                                nullptr, 0);
            return;
        }
        Z_Vector at;
        attacker->GetPosition(at);
        // The same order is turned on the attacker by rewriting its payload, so direct, modifier
        // and priority carry over. Handle, class, point and ground mark must change together, or
        // the next step would look up the wrong kind of object.
        o->SetInt(ATTACK_HANDLE, attacker->GetHandle());
        o->SetInt(ATTACK_CLASS, OBJECT_CLASS_UNIT);
        o->SetFloat(ATTACK_X, at.x);
        o->SetFloat(ATTACK_Y, at.y);
        o->SetInt(ATTACK_GROUND, 0);
        m_EngageTargetHandle = attacker->GetHandle();
        m_EngageTargetClass = OBJECT_CLASS_UNIT;
        attacker->AddAttacker(this);
        // The slide is worked out from the old anchor, so it must start before m_AnchorPos is set
        // to the present position; the other way round its length would be zero.
        StartSlide(m_AnchorPos - m_Position, gGameClock.GetGameTime(), kSlideBackMs, 0);
        m_AnchorPos = m_Position;
        TheComputerPlayers().OnUnitEngaged(this, attacker);
        return;
    }

    // Target hidden.
    if (hidden) {
        const int32_t priority = o->m_Priority;
        // Orders outside priorities 3 and 4 go to the place where the unit target is now and end
        // the attack. The target cannot be null here, as that case was handled as dead. Its
        // position and the modifier are read before the order is finished.
        if (priority != 3 && priority != 4 && cls == OBJECT_CLASS_UNIT) {
            const int32_t modifier = o->m_Modifier;
            Z_Vector at;
            target->GetPosition(at);
            FinishOrder();
            if (CanBeOrdered())
                PushMoveToPoint(at.x, at.y, 0, modifier, priority, GetFootprintRadius(), nullptr, 0);
            return;
        }
        // Attacks of priority 3 and 4 are given up when the target is out of sight, unless the
        // unit is already in melee, which is fought on.
        if ((priority == 3 || priority == 4) && !m_MeleeEngaged) {
            FinishOrder();
            return;
        }
    }

    // A computer player's unit uses its battle gear as it attacks; a gear
    // action that put another order on top ends this step.
    if (target != nullptr) {
        if (IsCombatComputer(m_Owner) &&
            TheComputerPlayers().OnUnitAttacking(m_Owner, this,
                                                 cls == OBJECT_CLASS_UNIT ? static_cast<Unit*>(target) : nullptr,
                                                 cls == OBJECT_CLASS_BUILDING ? static_cast<Building*>(target) : nullptr)) {
            // The call may have finished or covered the attack, so o is used further only if it is
            // still the current order and the unit lives.
            if (GetCurrentOrder() != o || IsDead())
                return;
        }
    }

    // Engaged.
    if (m_MeleeEngaged) {
        StepMelee(target);
        return;
    }
    if (m_RangedEngaged) {
        if (ground)
            StepRangedAtPoint();
        else
            StepRanged(target);
        return;
    }

    // Retaliation against the weakest attacker.
    if (GetAttackerCount() > 0) {
        // The list is purged before the weakest attacker is chosen from it. While the order flag
        // is set no attacker is chosen, so a commanded unit carries on with its approach even when
        // it is being struck.
        PurgeAttackers();
        Unit* attacker = m_OrderFlag ? nullptr : GetWeakestAttacker();
        if (attacker != nullptr) {
            const int32_t direct = o->m_bDirect, modifier = o->m_Modifier, priority = o->m_Priority,
                          automatic = o->GetInt(ATTACK_AUTOMATIC);
            FinishOrder();
            // The push comes before m_MeleeEngaged is set. In the other order, AttackGive would
            // see a unit already in melee and end the engagement that is just being made.
            PushAttack(attacker, direct, modifier, priority, automatic);
            m_EngageTargetClass = OBJECT_CLASS_UNIT;
            m_MeleeEngaged = 1;
            m_EngageTargetHandle = attacker->GetHandle();
            attacker->AddAttacker(this);
            return;
        }
    }

    // Approach.
    if (point)
        ApproachPoint(o->GetFloat(ATTACK_X), o->GetFloat(ATTACK_Y));
    else if (cls == OBJECT_CLASS_UNIT)
        ApproachUnit(static_cast<Unit*>(target));
    else if (cls == OBJECT_CLASS_BUILDING)
        ApproachBuilding(static_cast<Building*>(target));
    else
        ApproachObject(target);
}

// --- Approaches ------------------------------------------------------------------------------------

void Unit::ApproachUnit(Unit* target)
{
    if (!IsWithinLeash()) {
        FinishOrder();
        return;
    }
    Order* o = GetCurrentOrder();
    const int32_t direct = o->m_bDirect, modifier = o->m_Modifier, priority = o->m_Priority,
                  automatic = o->GetInt(ATTACK_AUTOMATIC);
    Z_Vector at;
    target->GetPosition(at);
    if (target->IsHiddenFrom(m_Owner))
        at = Z_Vector(o->GetFloat(ATTACK_X), o->GetFloat(ATTACK_Y), at.z);
    const float d2 = CombatDistance2(m_Position, at);
    const float s = GetFootprintRadius();
    const float R = GetTargetRadius(target);
    float meleeMin, meleeMax, rangedMin, rangedMax;
    GetWeaponRange(&meleeMin, &meleeMax);
    GetWeaponRange2(&rangedMin, &rangedMax);
    // Both reaches run from centre to centre and allow for the target's radius and twice the
    // unit's own. With R 1, s 0.5 and a close weapon reaching 1, M is 3 and melee can begin at a
    // squared distance of 9; a bow reaching 20 makes G 22.
    const float M = R + 2.0f * s + meleeMax;
    const float G = R + 2.0f * s + rangedMax;
    Z_Vector anchor;
    target->GetPosition(anchor);

    // 1. A target inside a building: attack the building instead.
    if (target->m_InBuilding) {
        // The building is read before the order ends. The replacement attack keeps direct,
        // modifier, priority and the automatic mark, so it stays under the same rules.
        Building* building = target->m_pBuilding;
        FinishOrder();
        if (!IsUnarmed() && building != nullptr && !building->IsDead())
            PushAttack(building, direct, modifier, priority, automatic);
        return;
    }
    // 2. A full ring of attackers sends a melee fighter away or to its bow.
    if (CanMelee() && !m_UseRanged && target->GetAttackerCount() >= target->GetMaxAttackers()) {
        // Without a second weapon the attack ends, and an otherwise idle unit walks toward the
        // target. With one, m_UseRanged is set and the code runs on into the ranged way in the
        // same step.
        if (GetSecondaryWeapon() == -1) {
            FinishOrder();
            if (AttackHoldsOnlyBaseOrder(this) && CanBeOrdered())
                PushMoveToPoint(anchor.x, anchor.y, 0, 1, priority, s, nullptr, 0);
            return;
        }
        m_UseRanged = 1;
    }
    // 3. The ranged way.
    if (!CanMelee() || m_UseRanged) {
        if (d2 >= rangedMin * rangedMin) {
            // Three things are needed to shoot: the range, a free place to stand and a line of
            // sight. A unit inside a building skips the test of its place.
            if (d2 <= G * G && (m_InBuilding || IsSpotFree(m_Position, s, this, target, 1)) &&
                HasLineOfSight(anchor, 1)) {
                BeginRanged(target);
                return;
            }
            // Here the unit would have to move to shoot. One in a building, one of priority 4, one
            // that cannot be ordered, or an automatic attack facing too long a detour gives up
            // instead.
            if (m_InBuilding || priority == 4 || (automatic && IsDetourTooLong(this, anchor.x, anchor.y)) ||
                !CanBeOrdered()) {
                FinishOrder();
                return;
            }
            PushMoveToObject(target, direct, modifier, priority, G - s, nullptr, 0);
            return;
        }
        // The target is nearer than the least range. If it is walking, the unit waits with its
        // order unchanged. If it stands with its ring full, the unit looks for a shooting spot
        // farther out; otherwise the code runs on to the melee way.
        if (target->GetCurrentOrderKind() == ORDER_MOVE)
            return;
        if (target->GetAttackerCount() >= target->GetMaxAttackers()) {
            if (!CanBeOrdered()) {
                FinishOrder();
                return;
            }
            Z_Vector spot;
            if (FindSpotInBand(m_Position, anchor, s, &spot, rangedMin, G - s, this, target, 0, 0, 1))
                PushMoveToPoint(spot.x, spot.y, direct, 1, priority, s, nullptr, 0);
            return;
        }
    }
    // 4. The melee way.
    if (m_InBuilding) {
        FinishOrder();
        return;
    }
    if (d2 <= M * M) {
        // A target with its order flag set is breaking away under command, so it is followed
        // instead of engaged. With priority 4, or when the unit cannot be ordered, the attack
        // ends.
        if (target->m_OrderFlag) {
            if (priority == 4 || !CanBeOrdered())
                FinishOrder();
            else
                PushMoveToObject(target, direct, modifier, priority, s, nullptr, 0);
            return;
        }
        if (HasLineOfSight(anchor, 0))
            BeginMelee(target);
        else if (!CanBeOrdered())
            FinishOrder();
        else
            PushMoveToObject(target, direct, modifier, priority, s, nullptr, 0);
        return;
    }
    if (priority == 4) {
        FinishOrder();
        return;
    }
    if (d2 <= kCrowdedTargetDistance2) {
        Z_Vector spot;
        // Only the answer matters: the spot found is not used as a goal. With no free place
        // between R and M around a target this near, walking on would only press into the crowd,
        // so the attack ends.
        if (!FindFreeSpotSpiral(anchor, s, &spot, R, M, this, 0, target, 0, 1)) {
            FinishOrder();
            return;
        }
    }
    if ((automatic && IsDetourTooLong(this, anchor.x, anchor.y)) || !CanBeOrdered()) {
        FinishOrder();
        return;
    }
    PushMoveToObject(target, direct, modifier, priority, M, nullptr, 0);
}

void Unit::ApproachBuilding(Building* target)
{
    if (!IsWithinLeash()) {
        FinishOrder();
        return;
    }
    Order* o = GetCurrentOrder();
    const int32_t direct = o->m_bDirect, priority = o->m_Priority;
    const float s = GetFootprintRadius();
    // A shooter without a close weapon strikes nothing at a wall: it takes
    // its bow to the building, giving up a slot it may hold there.
    if (CanMelee() && !m_UseRanged && GetSecondaryWeapon() != -1 && GetWeaponDamage(0, nullptr) <= 0.0f) {
        if (m_pSlotBuilding == target)
            ReleaseBuildingSlot();
        m_UseRanged = 1;
    }
    if (!CanMelee() || m_UseRanged) {
        float rangedMin, rangedMax;
        GetWeaponRange2(&rangedMin, &rangedMax);
        if (rangedMax < s) {
            FinishOrder();
            return;
        }
        // The target's radius is left out because the distance is measured to the nearest point of
        // the building, not to its centre.
        const float G = rangedMax + 2.0f * s;
        Z_Vector p;
        target->GetNearestPoint(m_Position, p);
        const float d2 = CombatDistance2(m_Position, p);
        if (d2 <= G * G) {
            if (d2 < rangedMin * rangedMin) {
                // Too close to shoot: the inner edge of the search is moved out by the footprint
                // radius, so a least range of 5 with s 0.5 looks from 5.5 outward. The changed
                // value serves only the search below.
                rangedMin += s;
            } else if (m_InBuilding || IsSpotFree(m_Position, s, this, nullptr, 1)) {
                BeginRanged(target);
                return;
            }
        }
        if (priority == 4 || !CanBeOrdered()) {
            FinishOrder();
            return;
        }
        Z_Vector spot;
        // When no spot is free in the band, the unit walks toward the wall itself and stops one
        // footprint radius inside its reach.
        if (FindSpotInBand(m_Position, p, s, &spot, rangedMin, G - s, this, nullptr, 0, 0, 0))
            PushMoveToPoint(spot.x, spot.y, direct, 1, priority, s, nullptr, 0);
        else
            PushMoveToPoint(p.x, p.y, direct, 1, priority, G - s, nullptr, 0);
        return;
    }
    if (priority == 4) {
        FinishOrder();
        return;
    }
    float meleeMin, meleeMax;
    GetWeaponRange(&meleeMin, &meleeMax);
    const float reach = meleeMax + s;
    // Melee against a building is fought from a reserved slot. Until the unit holds one at this
    // building it first comes within twice the target radius of the centre, and only then
    // reserves, so distant units do not occupy places that nearer ones could use.
    if (m_pSlotBuilding != target || m_BuildingSlot < 0 || target->IsDead()) {
        Z_Vector at;
        target->GetPosition(at);
        const float margin = 2.0f * GetTargetRadius(target);
        if (CombatDistance2(m_Position, at) > margin * margin) {
            PushMoveToObject(target, direct, o->m_Modifier, priority, s, nullptr, 0);
            return;
        }
        if (ReserveBuildingSlot(target)) {
            Z_Vector slot;
            target->GetSlotPosition(m_BuildingSlot, slot);
            PushMoveToPoint(slot.x, slot.y, direct, 1, priority, s, nullptr, 0);
            DropPath();
        } else if (GetSecondaryWeapon() == -1) {
            FinishOrder();
        } else {
            // With no slot left, the order stays and the next step takes the ranged way.
            m_UseRanged = 1;
        }
        return;
    }
    Z_Vector slot;
    target->GetSlotPosition(m_BuildingSlot, slot);
    // Reach is measured to the slot, not to the wall. The walk to the slot stops at the footprint
    // radius, which lies within meleeMax + s, so the unit can begin its melee on arrival.
    if (CombatDistance2(m_Position, slot) <= reach * reach)
        BeginMelee(target);
    else
        PushMoveToPoint(slot.x, slot.y, direct, 1, priority, s, nullptr, 0);
}

void Unit::ApproachObject(GameObject* target)
{
    if (!IsWithinLeash()) {
        FinishOrder();
        return;
    }
    Order* o = GetCurrentOrder();
    const int32_t direct = o->m_bDirect, priority = o->m_Priority;
    const float s = GetFootprintRadius();
    const float R = GetTargetRadius(target);
    Z_Vector at;
    target->GetPosition(at);
    const float d2 = CombatDistance2(m_Position, at);
    if (!CanMelee() || m_UseRanged) {
        float rangedMin, rangedMax;
        GetWeaponRange2(&rangedMin, &rangedMax);
        const float G = rangedMax + 2.0f * s + R;
        if (d2 <= G * G && IsSpotFree(m_Position, s, this, nullptr, 1)) {
            BeginRanged(target);
            return;
        }
        if (priority == 4) {
            FinishOrder();
            return;
        }
        Z_Vector spot;
        // The band ends at G - s - R, so with a range of 20, s 0.5 and R 1, G is 22 and the search
        // runs from 0.5 to 20.5. If nothing is free, the object's own position becomes the goal.
        if (!FindSpotInBand(m_Position, at, s, &spot, s, (G - s) - R, this, nullptr, 0, 0, 0))
            spot = at;
        PushMoveToPoint(spot.x, spot.y, direct, 1, priority, s, nullptr, 0);
        return;
    }
    float meleeMin, meleeMax;
    GetWeaponRange(&meleeMin, &meleeMax);
    // This reach counts the unit's own radius once, where the approach to a unit counts it twice.
    const float M = meleeMax + s + R;
    if (d2 <= M * M) {
        BeginMelee(target);
        return;
    }
    if (priority == 4) {
        FinishOrder();
        return;
    }
    PushMoveToPoint(at.x, at.y, direct, 1, priority, M, nullptr, 0);
}

void Unit::ApproachPoint(float x, float y)
{
    if (!IsWithinLeash()) {
        FinishOrder();
        return;
    }
    Order* o = GetCurrentOrder();
    float rangedMin, rangedMax;
    GetWeaponRange2(&rangedMin, &rangedMax);
    const float s = GetFootprintRadius();
    const Z_Vector point(x, y, 0);
    const float d2 = CombatDistance2(m_Position, point);
    const float outer = rangedMax + s;
    // A point has no radius, so the outer limit is only the weapon's range plus the unit's own
    // footprint. There is no melee way here; a unit nearer than the least range must look for
    // another spot.
    if (d2 >= rangedMin * rangedMin && d2 <= outer * outer && IsSpotFree(m_Position, s, this, nullptr, 1)) {
        BeginRangedAtPoint(x, y);
        return;
    }
    if (o->m_Priority == 4) {
        FinishOrder();
        return;
    }
    Z_Vector spot;
    // If no spot is found, nothing is pushed and the order stays, so the search is made again at
    // the next step.
    if (FindSpotInBand(m_Position, point, s, &spot, rangedMin, rangedMax, this, nullptr, 0, 0, 0))
        PushMoveToPoint(spot.x, spot.y, o->m_bDirect, o->m_Modifier, o->m_Priority, s, nullptr, 0);
}

// --- Finishing swing ------------------------------------------------------------------------------

void Unit::StepFinishSwing(uint32_t now)
{
    // Without a melee, a leftover ranged engagement is closed and the unit turns to its last
    // target, if that can still be found. During a melee both are left alone.
    if (!m_MeleeEngaged) {
        if (m_RangedEngaged)
            EndRanged();
        if (GameObject* target = GetObjectByClass(m_EngageTargetClass, m_EngageTargetHandle)) {
            Z_Vector at;
            target->GetPosition(at);
            FacePoint(at.x, at.y, 1);
        }
    }
    // The order is held while the gear's shot is still playing and ends on a later step, once the
    // animation is done or has changed. Any other animation lets the order finish at once.
    if (GetAnimation() == GetGearRangedAnimation() && !IsAnimationDone()) {
        // The looping shot plays on to its end, then stops.
        if (m_pModel != nullptr)
            UnitModel::StopLoop(m_pModel, now);
        return;
    }
    FinishOrder();
}

// --- The pre-steps of the unit update and the step functions ------------------------------------

void RunCombatPreSteps(Unit* unit, uint32_t now)
{
    // A command still pending here belongs to a unit that left its group.
    unit->StartPendingOrder();
    // The flag is aged before the deferred command is given, so a flag that command sets starts
    // with its full hold.
    unit->UpdateOrderFlag(now);
    unit->ReissueDeferredOrder(now);
    // The automatic search comes last, so it sees the orders that the pending and deferred
    // commands have just given.
    unit->AcquireTarget(0);
}

void StepAttackOrder(Unit* unit, uint32_t now)
{
    unit->StepAttack(now);
}
void StepFinishSwingOrder(Unit* unit, uint32_t now)
{
    unit->StepFinishSwing(now);
}
