// Stand-in for the attack order and the engagements until they are built:
// attacks are pushed as the order stack expects them, a melee registers the
// unit among its target's attackers and a ranged engagement plants the unit
// at its anchor. The strikes, the defender's answer, the ring of attackers
// and the combat animations do not happen here.
#include "Buildings/Building.h"
#include "Shell/GlobalObjects.h"
#include "Units/Order.h"
#include "Units/Unit.h"
#include "World/GameObject.h"

namespace {

// Attack order payload.
constexpr uint32_t ATTACK_X = 20, ATTACK_Y = 24, ATTACK_CLASS = 28, ATTACK_HANDLE = 32, ATTACK_GROUND = 36,
                   ATTACK_AUTOMATIC = 40;
// The ring of attackers around a unit has room for this many; every kind
// gets it until the kind records carry their own.
constexpr int32_t STAND_IN_MAX_ATTACKERS = 4;

bool AttackIsHorse(const Unit* u) { return u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE; }

// Stores the target as handle and class, not as a pointer, so that it is looked up again when
// needed. The anchor is the unit's own position at this moment, not the target's.
void AttackSetEngagementTarget(Unit* u, GameObject* target)
{
    u->m_EngageTargetHandle = target->GetHandle();
    u->m_EngageTargetClass = static_cast<int32_t>(target->GetClassId());
    u->m_AnchorPos = u->m_Position;
}

}  // namespace

// Returns 1 only when the order stack accepts the attack. A ridden warhorse refuses, as does a
// dead unit.
int32_t Unit::PushAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic)
{
    if (target == nullptr || IsDead() || (m_Kind == KIND_WARHORSE && m_pRider != nullptr))
        return 0;
    const int32_t cls = static_cast<int32_t>(target->GetClassId());
    const int32_t handle = target->GetHandle();
    const Order* current = GetCurrentOrder();
    // Repeating the attack that is already current returns 0 and leaves the running engagement
    // untouched.
    if (current != nullptr && current->m_Kind == ORDER_ATTACK && current->GetInt(ATTACK_CLASS) == cls &&
        current->GetInt(ATTACK_HANDLE) == handle)
        return 0;
    // Sampled now because EndMelee clears its flag before the result is used at the end.
    const bool engaged = m_MeleeEngaged || m_RangedEngaged;
    // Leaving a melee while under attack overrides the caller's direct and modifier values, so
    // this must precede filling the order. While m_OrderFlag is set, BeginMelee turns away other
    // units that target this one.
    if (m_MeleeEngaged && GetAttackerCount() > 0) {
        m_OrderFlag = 1;
        direct = modifier = 1;
    }
    Z_Vector at;
    target->GetPosition(at);
    Order o;
    o.m_Kind = ORDER_ATTACK;
    // A priority of 0 is raised to 1.
    o.m_Priority = priority != 0 ? priority : 1;
    o.m_bDirect = direct;
    o.m_Modifier = modifier;
    o.SetFloat(ATTACK_X, at.x);
    o.SetFloat(ATTACK_Y, at.y);
    o.SetInt(ATTACK_CLASS, cls);
    o.SetInt(ATTACK_HANDLE, handle);
    o.SetInt(ATTACK_GROUND, 0);
    o.SetInt(ATTACK_AUTOMATIC, automatic);
    // Every new attack starts by preferring melee.
    m_UseRanged = 0;
    // The old engagement ends only after the push succeeds, so a refused order does not break off
    // the fight.
    if (!PushOrder(o, 0))
        return 0;
    if (m_MeleeEngaged)
        EndMelee();
    else if (m_RangedEngaged)
        EndRanged();
    m_CommandedOutOfCombat = engaged ? 1 : 0;
    return 1;
}

// Refusals return silently before any state changes except the purge of dead attackers; callers
// can tell success by m_MeleeEngaged.
void Unit::BeginMelee(GameObject* target)
{
    if (target == nullptr || IsDead() || m_InBuilding || AttackIsHorse(this) || target->IsDead())
        return;
    Unit* targetUnit = target->GetClassId() == OBJECT_CLASS_UNIT ? static_cast<Unit*>(target) : nullptr;
    // Dead attackers are purged before they can block the unit. If living ones remain, it may only
    // engage a unit whose own engagement target is this unit.
    if (GetAttackerCount() > 0) {
        PurgeAttackers();
        if (GetAttackerCount() > 0 && (targetUnit == nullptr || targetUnit->m_EngageTargetHandle != GetHandle()))
            return;
    }
    if (targetUnit == nullptr) {
        if (GetAttackerCount() == GetMaxAttackers())
            return;
    } else {
        // The target needs a free place: with a maximum of 4, a fifth attacker is turned away.
        if (targetUnit->m_InBuilding || targetUnit->GetAttackerCount() >= targetUnit->GetMaxAttackers() ||
            targetUnit->m_OrderFlag)
            return;
        bool attackedByTarget = false;
        for (auto* n = m_Attackers.GetHead(); n != nullptr; n = n->Next())
            attackedByTarget = attackedByTarget || n->Data() == targetUnit;
        // A unit whose own ring is full may still strike back at one of the attackers in it.
        if (GetAttackerCount() == GetMaxAttackers() && !attackedByTarget)
            return;
    }
    m_MeleeEngaged = 1;
    m_CommandedOutOfCombat = 0;
    m_WatchAfterMove = 0;
    m_OrderFlag = 0;
    m_OrderFlagTime = 0;
    AttackSetEngagementTarget(this, target);
    m_EngageStarted = 1;
    Z_Vector at;
    target->GetPosition(at);
    FacePoint(at.x, at.y, 0);
    // Registering takes a place in the target's ring, which EndMelee gives back. Horses are not
    // given attackers, so their ring does not fill through here.
    if (targetUnit != nullptr && !AttackIsHorse(targetUnit))
        targetUnit->AddAttacker(this);
}

// Unlike a melee, this takes no place in the target's ring, so the attacker limit does not apply.
void Unit::BeginRanged(GameObject* target)
{
    if (target == nullptr || target->IsDead())
        return;
    m_RangedEngaged = 1;
    m_CommandedOutOfCombat = 0;
    m_OrderFlag = 0;
    m_OrderFlagTime = 0;
    AttackSetEngagementTarget(this, target);
    Z_Vector at;
    target->GetPosition(at);
    FacePoint(at.x, at.y, 1);
}

void Unit::EndMelee()
{
    if (!m_MeleeEngaged)
        return;
    // Only units keep an attacker list, and the handle lookup may find nothing, in which case
    // there is no place to give back.
    if (m_EngageTargetClass == OBJECT_CLASS_UNIT)
        if (Unit* target = GetObjectByHandle(m_EngageTargetHandle, 0))
            target->RemoveAttacker(this);
    m_MeleeEngaged = 0;
    m_EngageStarted = 0;
}

// A unit already listed is not added twice, since a duplicate would use up two places. The maximum
// is not checked here; BeginMelee does that beforehand.
void Unit::AddAttacker(Unit* unit)
{
    for (auto* n = m_Attackers.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == unit)
            return;
    m_Attackers.AddTail(unit);
}

void Unit::RemoveAttacker(const Unit* unit)
{
    for (auto* n = m_Attackers.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == unit) {
            m_Attackers.RemoveNode(n);
            // Leaves at once, because the removed node must not be used to step on.
            return;
        }
}

void Unit::PurgeAttackers()
{
    for (auto* n = m_Attackers.GetHead(); n != nullptr;) {
        // The next node is read before a removal can invalidate the current one.
        auto* next = n->Next();
        if (n->Data()->m_Kind == -1 || n->Data()->IsDead())
            m_Attackers.RemoveNode(n);
        n = next;
    }
}

int32_t Unit::GetMaxAttackers() const { return STAND_IN_MAX_ATTACKERS; }
