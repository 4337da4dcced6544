// Melee and ranged engagement: a unit in reach of its target plants itself
// at an anchor and loops its melee or ranged attack animation (whose strike
// commands hit the engagement target); a defender answers a melee and
// arranges its attackers on a ring around itself; duellists circle; a
// shooter keeps its target between its minimum and maximum range and in
// sight.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Game/ComputerPlayers.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/ProximityIndex.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

// Stands in when the kind data is missing or gives zero or less; see GetMaxAttackers.
constexpr int32_t kDefaultMaxAttackers = 4;
// The slide times belong to a step of length 1. Steps that carry their own length scale the time
// by it, so that short corrections move at the same speed as long ones.
constexpr uint32_t kRingSlideMs = 400;
constexpr uint32_t kStepSlideMs = 350;
constexpr uint32_t kBuildingSlotSlideMs = 250;
constexpr uint32_t kInBuildingSlideMs = 200;
constexpr float kNeighbourStep = 0.8f;
constexpr float kTwoPi = 6.2831853071795864f;

// These two kinds never start a melee and never answer one, and the ring and the neighbour search
// pass over them.
bool EngageIsHorse(const Unit* u)
{
    return u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE;
}

// The class test must come before the cast. Callers read null as "the target is not a unit", which
// is how the melee and ranged steps tell buildings apart.
Unit* EngageUnitOf(GameObject* o)
{
    return (o != nullptr && o->GetClassId() == OBJECT_CLASS_UNIT) ? static_cast<Unit*>(o) : nullptr;
}

bool EngageHasAttacker(const Unit* u, const Unit* attacker)
{
    for (auto* n = u->m_Attackers.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == attacker)
            return true;
    return false;
}

// Turns (x, y) about the vertical axis by the angle.
Z_Vector EngageTurn(const Z_Vector& v, float angle)
{
    // A positive angle turns counterclockwise and the height is dropped: (1, 0) turned by a
    // quarter circle becomes (0, 1).
    const float c = static_cast<float>(Z_Cos(angle)), s = static_cast<float>(Z_Sin(angle));
    return Z_Vector(v.x * c - v.y * s, v.x * s + v.y * c, 0.0f);
}

// The unit that carries the unit's slides: its horse while it rides.
Unit* EngageSlideBody(Unit* u)
{
    return (u->m_Riding && u->m_pMount != nullptr) ? u->m_pMount : u;
}

// The fields of a unit entering a melee: flags, the target, the anchor and
// the start of the deferral window.
void EngageEnterMelee(Unit* u, GameObject* target, uint32_t now)
{
    u->m_MeleeEngaged = 1;
    u->m_CommandedOutOfCombat = 0;
    u->m_WatchAfterMove = 0;
    u->ClearOrderFlag();
    if (u->IsCamouflaged())
        u->DeactivateBattleGear(0);
    u->m_Velocity = Z_Vector(0, 0, 0);
    u->StopNudge();
    // The target is kept as handle and class, not as a pointer, so later steps resolve it afresh
    // and get null once it is gone.
    u->m_EngageTargetHandle = target->GetHandle();
    u->m_EngageTargetClass = static_cast<int32_t>(target->GetClassId());
    target->GetPosition(u->m_EngageTargetPos);
    // The anchor is where the unit stands for the fight. Fighting distance, ring slots and
    // neighbours are measured between anchors, because the attack animation may carry m_Position
    // away from them during a swing.
    u->m_AnchorPos = u->m_Position;
    u->m_EngageStarted = 1;
    u->m_EngageTime = now;
    u->FacePoint(u->m_EngageTargetPos.x, u->m_EngageTargetPos.y, 0);
    TheComputerPlayers().OnUnitEngaged(u, target);
}

// The end of an attack cycle puts the unit back on its anchor.
void EngageSnapToAnchor(Unit* u, float height)
{
    // An anchor that is no longer passable leaves the unit where the animation put it. A unit
    // without a path generator is put back untested.
    if (u->m_pPathGenerator != nullptr && !u->m_pPathGenerator->IsPassable(u->m_AnchorPos))
        return;
    Z_Vector p = u->m_AnchorPos;
    p.z = height;
    u->m_Position = p;
    // The previous position moves along, so the jump back does not show as a movement between the
    // two.
    u->m_PrevPos = p;
}

// A shooter whose looping shot was stopped (a finished swing plays the shot
// to its end and stops it) and that goes on shooting without a new
// animation starts the loop again; a stopped model fires no more shots.
void RestartShooting(Unit* u)
{
    if (Model* model = u->GetModel())
        UnitModel::PlayLoop(model, UnitModel::GetClock());
}

bool EngageLeavesMeleeToShoot(Unit* u, Unit* t, const Z_Vector& targetPos)
{
    // A shooter without a close weapon strikes nothing in a melee: held in
    // one (it came too close, or struck back at an attacker) it would stand
    // there with its foe for good, neither hurting the other. It lets go and
    // shoots, or first steps back into its band.
    float rangedMin, rangedMax;
    // True means that the melee is over and the caller must stop its step. False means that
    // nothing was changed: the unit has no ranged reach or does damage with its close weapon.
    u->GetWeaponRange2(&rangedMin, &rangedMax);
    if (rangedMax <= 0.0f || u->GetWeaponDamage(0, nullptr) > 0.0f)
        return false;
    Order* o = u->GetCurrentOrder();
    u->EndMelee();
    // Already outside the minimum range, the unit shoots from where it stands. Both sides are
    // squared, which saves the root.
    if (CombatDistance2(u->m_Position, targetPos) >= rangedMin * rangedMin) {
        u->BeginRanged(t);
        return true;
    }
    // The outer edge of the band is reach - s, one footprint radius inside the limit that
    // StepRanged tests, so the chosen spot is not at once out of range. With s 0.5, target radius
    // 1 and maximum range 10, reach is 12 and the edge 11.5.
    const float s = u->GetFootprintRadius();
    const float reach = Unit::GetTargetRadius(t) + 2.0f * s + rangedMax;
    Z_Vector spot;
    // The move is pushed over the attack order, which stays beneath it. A unit that may not be
    // ordered, or finds no spot, gives the order up instead.
    if (u->CanBeOrdered() && FindSpotInBand(u->m_Position, targetPos, s, &spot, rangedMin, reach - s, u, t, 0, 0, 1))
        u->PushMoveToPoint(spot.x, spot.y, o->m_bDirect, 1, o->m_Priority, s, nullptr, 0);
    else
        u->FinishOrder();
    return true;
}

}  // namespace

// --- Attackers ------------------------------------------------------------------------------------

void Unit::AddAttacker(Unit* unit)
{
    // Null and duplicates are ignored, so the list length is the true number of attackers. New
    // ones go to the tail, which keeps the order of arrival; ArrangeAttackers takes the head as
    // its default reference.
    if (unit != nullptr && !EngageHasAttacker(this, unit))
        m_Attackers.AddTail(unit);
}

void Unit::RemoveAttacker(const Unit* unit)
{
    // The first match is enough because AddAttacker refuses duplicates. The walk ends at once,
    // since the removed node must not be used to go on.
    for (auto* n = m_Attackers.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == unit) {
            m_Attackers.RemoveNode(n);
            return;
        }
}

void Unit::PurgeAttackers()
{
    // The next node is read before the current one may be removed. Counts taken without this purge
    // would let dead attackers fill up the maximum.
    for (auto* n = m_Attackers.GetHead(); n != nullptr;) {
        auto* next = n->Next();
        if (n->Data()->m_Kind == -1 || n->Data()->IsDead())
            m_Attackers.RemoveNode(n);
        n = next;
    }
}

int32_t Unit::GetMaxAttackers() const
{
    // A rider is surrounded as its horse is, so the horse's kind data decides.
    const Unit* body = (m_Riding && m_pMount != nullptr) ? m_pMount : this;
    int32_t n = body->m_pKindData != nullptr ? UnitKindData::GetMaxAttackers(body->m_pKindData) : 0;
    if (n <= 0)
        n = kDefaultMaxAttackers;
    // Kind data asking for more than the ring holds gets the ring.
    return n > ATTACK_RING_SLOTS ? ATTACK_RING_SLOTS : n;
}

Unit* Unit::GetWeakestAttacker()
{
    // Only a strictly lower health replaces the best, so a tie goes to the earlier attacker:
    // healths 40, 25, 25 give the second. Dead entries are skipped but stay in the list; null
    // means that no living attacker is left.
    Unit* best = nullptr;
    for (auto* n = m_Attackers.GetHead(); n != nullptr; n = n->Next()) {
        Unit* a = n->Data();
        if (a->m_Kind == -1 || a->IsDead())
            continue;
        if (best == nullptr || a->m_Health < best->m_Health)
            best = a;
    }
    return best;
}

// Looks at the kind of the current order alone; kind 3 is the attack order. When a melee target's
// order is not in this list, StepMelee breaks the melee off and looks for another way to go on.
int32_t Unit::IsFightingBack() const
{
    switch (GetCurrentOrderKind()) {
    case 0:
    case 3:
    case 29:
    case 31:
    case 40:
    case 43:
    case 44:
        return 1;
    default:
        return 0;
    }
}

// A duel needs both units on foot, in a melee and under an attack order on a unit, with exactly
// one attacker each. As soon as a second attacker joins, ArrangeAttackers places the attackers
// instead.
int32_t Unit::IsInDuel()
{
    if (IsDead() || !m_MeleeEngaged || m_Riding)
        return 0;
    const Order* o = GetCurrentOrder();
    if (o == nullptr || o->m_Kind != ORDER_ATTACK || o->GetInt(ATTACK_CLASS) != OBJECT_CLASS_UNIT)
        return 0;
    Unit* other = EngageUnitOf(GetObjectByClass(m_EngageTargetClass, m_EngageTargetHandle));
    if (other == nullptr || !other->m_MeleeEngaged || other->m_Riding)
        return 0;
    const Order* p = other->GetCurrentOrder();
    if (p == nullptr || p->m_Kind != ORDER_ATTACK || p->GetInt(ATTACK_CLASS) != OBJECT_CLASS_UNIT)
        return 0;
    return (GetAttackerCount() == 1 && other->GetAttackerCount() == 1) ? 1 : 0;
}

// --- Beginning and ending -----------------------------------------------------------------------

void Unit::BeginMelee(GameObject* target)
{
    // Refusals are silent: the unit simply stays out of the melee, so a caller that depends on the
    // result has to look at m_MeleeEngaged.
    if (target == nullptr || IsDead() || m_InBuilding || EngageIsHorse(this) || target->IsDead())
        return;
    Unit* t = EngageUnitOf(target);
    // A unit that is already under attack may only turn against a unit whose engagement target it
    // is. The purge comes first so that dead attackers do not hold it back.
    if (GetAttackerCount() > 0) {
        PurgeAttackers();
        if (GetAttackerCount() > 0 && (t == nullptr || t->m_EngageTargetHandle != GetHandle()))
            return;
    }
    // Both sides need room. The target must take one more attacker, and this unit must be able to
    // list the target, which is added below when it answers. A target with a maximum of 4 and 4
    // attackers is refused.
    if (t == nullptr) {
        if (GetAttackerCount() == GetMaxAttackers())
            return;
    } else if (t->m_InBuilding || t->GetAttackerCount() >= t->GetMaxAttackers() || t->m_OrderFlag ||
               (GetAttackerCount() == GetMaxAttackers() && !EngageHasAttacker(this, t))) {
        return;
    }
    const uint32_t now = gGameClock.GetGameTime();
    EngageEnterMelee(this, target, now);
    // The side that starts the melee sets this flag; the defender that is drawn in has it cleared
    // further down.
    m_ReacquireOnKill = 1;
    // A building keeps no attacker list and gives no answer, so the work ends with moving the unit
    // to its slot at the wall.
    if (target->GetClassId() == OBJECT_CLASS_BUILDING) {
        SlideTowardBuildingSlot();
        return;
    }
    if (t == nullptr || t->IsDead() || EngageIsHorse(t))
        return;
    // The defender is drawn in.
    t->AddAttacker(this);
    // The attacker was listed before this test, so a held defender still counts it toward its
    // maximum and its ring, although it does not strike back.
    if (t->IsHeld())
        return;
    CallForHelp(t);
    if (t->m_RangedEngaged)
        t->EndRanged();
    // The count includes the attacker just added. More than one means that the defender already
    // had an opponent, and it keeps its present fight.
    if (t->GetAttackerCount() > 1)
        return;
    if (t->GetCurrentOrderKind() == ORDER_FINISH_SWING)
        t->FinishOrder();
    // A defender that is already in a melee under a direct order keeps the target it was given.
    if (t->m_MeleeEngaged && t->GetCurrentOrder() != nullptr && t->GetCurrentOrder()->m_bDirect)
        return;
    // The old fight is taken down before the new one is set up: EndMelee takes the defender off
    // its former target's attacker list and needs the old target handle, which EngageEnterMelee
    // overwrites.
    t->EndMelee();
    t->DropAutomaticAttack();
    t->ReleaseBuildingSlot();
    t->m_EngageStarted = 1;
    t->m_EngageTime = now;
    // An ability in progress is lifted off, the answering attack is pushed, and the ability is
    // laid on top again. The ability thus stays the current order and the attack waits below it.
    Order ability;
    bool hadAbility = false;
    if (const Order* current = t->GetCurrentOrder(); current != nullptr && current->m_Kind == ORDER_USE_ABILITY) {
        // The first seven words (kind, priority, flags and the first two
        // payload words) come back over the answer.
        ability.m_Kind = current->m_Kind;
        ability.m_Priority = current->m_Priority;
        ability.m_bDirect = current->m_bDirect;
        ability.m_Modifier = current->m_Modifier;
        ability.m_Reserved = current->m_Reserved;
        ability.m_Payload[0] = current->m_Payload[0];
        ability.m_Payload[1] = current->m_Payload[1];
        hadAbility = true;
        t->FinishOrder();
    }
    // The answer is an automatic attack without the direct flag, and it takes over the priority of
    // the order the defender has at this moment.
    t->PushAttack(this, 0, 0, t->GetOrderPriority(), 1);
    if (hadAbility)
        t->PushOrder(ability, 0);
    // The defender's fields are set directly and not through BeginMelee, which would apply its
    // refusals to the defender and try to draw this unit in again.
    EngageEnterMelee(t, this, now);
    t->m_ReacquireOnKill = 0;
    // Each side now lists the other, so a plain one against one gives both a count of 1, as
    // IsInDuel expects.
    AddAttacker(t);
    t->CallForHelp(this);
}

// Does nothing outside a melee, so callers need not ask first. The current order is not finished
// here; that is left to the caller.
void Unit::EndMelee()
{
    if (!m_MeleeEngaged)
        return;
    // Only units keep an attacker list. Without this removal the unit would go on filling a place
    // in its old target's ring. A handle that no longer resolves leaves nothing to remove.
    if (m_EngageTargetClass == OBJECT_CLASS_UNIT)
        if (Unit* target = GetObjectByHandle(m_EngageTargetHandle, 0))
            target->RemoveAttacker(this);
    m_MeleeEngaged = 0;
    m_EngageStarted = 0;
    m_EngageTime = 0;
    EndEngagement();
    StopNudge();
    ReleaseBuildingSlot();
    TheComputerPlayers().OnUnitDisengaged(this);
}

void Unit::BeginRanged(GameObject* target)
{
    // A null or dead target leaves the unit as it was, with m_RangedEngaged unchanged.
    if (target == nullptr || target->IsDead())
        return;
    m_RangedEngaged = 1;
    m_CommandedOutOfCombat = 0;
    ClearOrderFlag();
    m_Velocity = Z_Vector(0, 0, 0);
    m_EngageTargetHandle = target->GetHandle();
    m_EngageTargetClass = static_cast<int32_t>(target->GetClassId());
    target->GetPosition(m_EngageTargetPos);
    // The shooter is planted here: StepRanged measures the range from this anchor and puts the
    // unit back on it after each shot.
    m_AnchorPos = m_Position;
    if (IsCamouflaged())
        DeactivateBattleGear(0);
    FacePoint(m_EngageTargetPos.x, m_EngageTargetPos.y, 1);
    SetCombatAnimation(2);
    TheComputerPlayers().OnUnitEngaged(this, target);
}

void Unit::BeginRangedAtPoint(float x, float y)
{
    m_RangedEngaged = 1;
    m_CommandedOutOfCombat = 0;
    ClearOrderFlag();
    m_Velocity = Z_Vector(0, 0, 0);
    // Handle 0xFFFF with class -1 marks a point. GetObjectByClass gives null for it, so nothing
    // takes the point for an object.
    m_EngageTargetHandle = 0xFFFF;
    m_EngageTargetClass = -1;
    m_EngageTargetPos = Z_Vector(x, y, GroundHeight(x, y, 0.0f));
    m_AnchorPos = m_Position;
    if (IsCamouflaged())
        DeactivateBattleGear(0);
    FacePoint(x, y, 1);
    SetCombatAnimation(2);
    TheComputerPlayers().OnUnitEngaged(this, nullptr);
}

void Unit::EndRanged()
{
    if (!m_RangedEngaged)
        return;
    m_RangedEngaged = 0;
    TheComputerPlayers().OnUnitDisengaged(this);
    // A shooter stationed in a building slides back to the building's hardpoint 8 when it stops
    // shooting. The offset has no height part, so the unit stays on its level.
    if (m_InBuilding && m_pBuilding != nullptr && HasOrder(ORDER_STAY_IN_BUILDING)) {
        Z_Vector point;
        if (m_pBuilding->GetHardpointPosition(8, point)) {
            const Z_Vector offset(point.x - m_Position.x, point.y - m_Position.y, 0.0f);
            StartSlide(offset, gGameClock.GetGameTime(), kInBuildingSlideMs, 0);
        }
    }
}

// The value 2 picks the ranged animation, any other value the melee one.
void Unit::SetCombatAnimation(int32_t which)
{
    const int32_t wanted = which == 2 ? GetGearRangedAnimation() : GetGearMeleeAnimation();
    // The wish is resolved before comparing, so an animation that already plays is not started
    // over. A negative result requests nothing.
    const int32_t resolved = ChooseAnimation(wanted);
    if (resolved >= 0 && resolved != GetAnimation()) {
        AnimRequest r;
        r.State = wanted;
        SetAnimation(r);
    }
    // The horse follows with its own state 10, asked for only when it is not already playing it.
    if (m_Riding && m_pMount != nullptr && m_pMount->GetAnimation() != 10) {
        AnimRequest r;
        r.State = 10;
        m_pMount->SetAnimation(r);
    }
}

// --- The engaged steps ----------------------------------------------------------------------------

void Unit::StepMelee(GameObject* target)
{
    Order* o = GetCurrentOrder();
    if (target == nullptr || o == nullptr)
        return;
    Z_Vector targetPos;
    target->GetPosition(targetPos);
    // The order's position words follow the target, so the order holds its last known place.
    o->SetFloat(ATTACK_X, targetPos.x);
    o->SetFloat(ATTACK_Y, targetPos.y);
    if (GetAnimation() != ChooseAnimation(GetGearMeleeAnimation()))
        SetCombatAnimation(0);
    // Read once, before anything below can change the animation. It decides on the return to the
    // anchor here and on the duellists' circling at the end.
    const bool cycleEnded = IsAnimationDone() != 0;
    if (cycleEnded)
        EngageSnapToAnchor(this, GroundHeight(m_AnchorPos.x, m_AnchorPos.y, GetGroundOffset()));
    Unit* t = EngageUnitOf(target);
    Z_Vector aim = t != nullptr ? t->m_AnchorPos : targetPos;
    // A rider strikes to its side: its aim is turned by its kind's angle.
    const float riderAngle = m_Riding ? UnitKindData::GetRiderAimAngle(m_pKindData) : 0.0f;
    // The aim is turned about the rider's own anchor: with an angle of 90 degrees, a target 2
    // ahead along x gives an aim 2 along y.
    if (riderAngle != 0.0f)
        aim = m_AnchorPos + EngageTurn(aim - m_AnchorPos, riderAngle * DEG_TO_RAD);
    ArrangeAttackers();
    FacePoint(aim.x, aim.y, 0);
    if (t == nullptr) {
        // At a building's wall the same shooter leaves for its bow: the next
        // approach takes the ranged way.
        if (target->GetClassId() == OBJECT_CLASS_BUILDING && GetSecondaryWeapon() != -1 &&
            GetWeaponDamage(0, nullptr) <= 0.0f) {
            // The attack order stays in place; only the melee ends and the preference changes to
            // ranged.
            EndMelee();
            m_UseRanged = 1;
        }
        return;
    }
    if (EngageLeavesMeleeToShoot(this, t, targetPos))
        return;
    // The target no longer fights back, so the melee ends and the choices follow in a fixed order:
    // drop an untargetable target, turn on the weakest own attacker, shoot, stay put, or walk up
    // to the target.
    if (t->m_OrderFlag || !t->IsFightingBack()) {
        EndMelee();
        // A target its ability makes untargetable is let go.
        if (t->IsUntargetableNow()) {
            FinishOrder();
            return;
        }
        if (Unit* attacker = GetWeakestAttacker()) {
            // Only the handle changes, since the old target was a unit and the class word already
            // fits. It is written before BeginMelee so that order and engagement name the same
            // foe.
            o->SetInt(ATTACK_HANDLE, attacker->GetHandle());
            BeginMelee(attacker);
            return;
        }
        if (!CanMelee() || m_UseRanged || GetSecondaryWeapon() != -1) {
            BeginRanged(t);
            return;
        }
        // An order of priority 4 does not chase its target.
        if (o->m_Priority == 4)
            return;
        float meleeMin, meleeMax;
        GetWeaponRange(&meleeMin, &meleeMax);
        // With a melee reach of 1.5 and two radii of 0.5 the sum is 2.5, so the unit walks only
        // when the squared distance is above 6.25.
        const float sum = meleeMax + GetFootprintRadius() + t->GetFootprintRadius();
        if (CombatDistance2(m_Position, targetPos) > sum * sum) {
            if (CanBeOrdered())
                PushMoveToObject(t, o->m_bDirect, 1, o->m_Priority, sum, nullptr, 0);
            else
                FinishOrder();
        }
        return;
    }
    const uint32_t now = gGameClock.GetGameTime();
    // Keep the fighting distance.
    if (!t->m_OrderFlag && t->CanBeOrdered() && !HasPinningAbility()) {
        float meleeMin, meleeMax;
        GetWeaponRange(&meleeMin, &meleeMax);
        // The weapon's range counts from edge to edge, so both radii are added. With range 1 to 2
        // and radii that sum to 1, the anchors should be 2 to 3 apart: at 4.5 the unit closes in
        // by 1, the most for one step, and at 1.6 it backs off by 0.4 in about 140 ms.
        const float f = GetFootprintRadius() + t->GetFootprintRadius();
        const float inner = meleeMin + f, outer = meleeMax + f;
        const float D = std::sqrt(CombatDistance2(m_AnchorPos, t->m_AnchorPos));
        float step = 0.0f;
        if (D < inner)
            step = -(inner - D < 1.0f ? inner - D : 1.0f);
        else if (D > outer)
            step = D - outer < 1.0f ? D - outer : 1.0f;
        // Two anchors on the same point give no direction, and the division by D would fail, so no
        // step is made.
        if (step != 0.0f && D > 0.0f) {
            const Z_Vector dir((t->m_AnchorPos.x - m_AnchorPos.x) / D, (t->m_AnchorPos.y - m_AnchorPos.y) / D, 0.0f);
            const Z_Vector offset(dir.x * step, dir.y * step, 0.0f);
            // For a rider the free spot is tested from the horse's anchor, because the horse
            // carries the slide.
            const Z_Vector from = EngageSlideBody(this)->m_AnchorPos;
            const Z_Vector spot(from.x + offset.x, from.y + offset.y, from.z);
            if (IsSpotFreeOfStructures(spot, GetFootprintRadius(), this)) {
                const float len = step < 0.0f ? -step : step;
                StartSlide(offset, now, static_cast<uint32_t>((len < 1.0f ? len : 1.0f) * kStepSlideMs), 0);
            }
        }
    }
    // Duellists circle each other after each swing.
    if (cycleEnded && GetSlideTimeLeft() == 0 && GetNudgeTimeLeft() == 0 && IsInDuel() && CanBeOrdered() &&
        !HasPinningAbility()) {
        const Z_Vector v(m_AnchorPos.x - t->m_AnchorPos.x, m_AnchorPos.y - t->m_AnchorPos.y, 0.0f);
        const float D = std::sqrt(v.x * v.x + v.y * v.y);
        if (D > 0.0f) {
            // The angle is limited so that the arc is no longer than the unit's footprint radius:
            // radius 0.5 at distance 2 gives at most 0.25 radians to either side. Turning about
            // the opponent's anchor keeps the distance unchanged.
            const float limit = GetFootprintRadius() / D;
            const float angle = gUnitRand.NextFloat(-limit, limit);
            const Z_Vector turned = EngageTurn(v, angle);
            const Z_Vector spot(t->m_AnchorPos.x + turned.x, t->m_AnchorPos.y + turned.y, m_AnchorPos.z);
            if (IsSpotFreeOfStructures(spot, GetFootprintRadius(), this)) {
                const Z_Vector offset(spot.x - m_AnchorPos.x, spot.y - m_AnchorPos.y, 0.0f);
                const float len = std::sqrt(offset.x * offset.x + offset.y * offset.y);
                StartSlide(offset, now, static_cast<uint32_t>((len < 1.0f ? len : 1.0f) * kStepSlideMs), 0);
            }
        }
    }
}

void Unit::StepRanged(GameObject* target)
{
    Order* o = GetCurrentOrder();
    if (target == nullptr || o == nullptr)
        return;
    const float s = GetFootprintRadius();
    // A guard's shooter goes back to its guarded unit.
    if (o->m_Priority == 3 && m_LeashClass == OBJECT_CLASS_UNIT) {
        Unit* guarded = EngageUnitOf(GetObjectByClass(OBJECT_CLASS_UNIT, m_LeashHandle));
        // The shooter may stray half its sight range from the guarded unit: a sight range of 20
        // lets it go 10 away. When no free spot is found there, it goes on shooting.
        const float half = 0.5f * static_cast<float>(GetSightRange());
        if (guarded != nullptr && !guarded->IsDead() &&
            CombatDistance2(m_Position, guarded->m_Position) > half * half) {
            Z_Vector spot;
            if (FindFreeSpotSpiral(guarded->m_Position, s, &spot, 0.0f, half, this, 0, guarded, 0, 1)) {
                EndRanged();
                if (CanBeOrdered())
                    PushMoveToObject(guarded, 1, o->m_Modifier, 3, s + guarded->GetFootprintRadius(), nullptr, 0);
                else
                    FinishOrder();
                return;
            }
        }
    }
    Unit* t = EngageUnitOf(target);
    if (t != nullptr && t->m_InBuilding) {
        // The order's words and the building are copied first, since FinishOrder ends the order
        // they are read from. The attack then passes to the building that holds the target, unless
        // that is dead.
        const int32_t direct = o->m_bDirect, modifier = o->m_Modifier, priority = o->m_Priority,
                      automatic = o->GetInt(ATTACK_AUTOMATIC);
        Building* building = t->m_pBuilding;
        FinishOrder();
        if (building != nullptr && !building->IsDead())
            PushAttack(building, direct, modifier, priority, automatic);
        return;
    }
    float rangedMin, rangedMax;
    GetWeaponRange2(&rangedMin, &rangedMax);
    if (rangedMax == 0.0f) {
        FinishOrder();
        return;
    }
    Z_Vector targetPos;
    target->GetPosition(targetPos);
    // The maximum is widened by the radii, the minimum is not. With a range of 3 to 10, s 0.5 and
    // target radius 1, the unit shoots at distances from 3 to 12.
    const float reach = rangedMax + 2.0f * s + GetTargetRadius(target);
    const float d2 = CombatDistance2(m_AnchorPos, targetPos);
    // Too close: only the shooting ends, and the attack order stays current.
    if (d2 < rangedMin * rangedMin) {
        EndRanged();
        return;
    }
    // Out of reach: the order is finished and the unit looks for other targets. If that gives it
    // no attack, the same target is attacked again with modifier 1 and the saved flags.
    if (d2 > reach * reach) {
        const int32_t direct = o->m_bDirect, priority = o->m_Priority, automatic = o->GetInt(ATTACK_AUTOMATIC);
        EndRanged();
        FinishOrder();
        ScanForTargets();
        if (GetCurrentOrderKind() != ORDER_ATTACK)
            PushAttack(target, direct, 1, priority, automatic);
        return;
    }
    o->SetFloat(ATTACK_X, targetPos.x);
    o->SetFloat(ATTACK_Y, targetPos.y);
    Z_Vector aim = targetPos;
    if (t != nullptr)
        aim = t->m_AnchorPos;
    // Inside a building the line of sight is not tested.
    if (m_InBuilding || HasLineOfSight(aim, 1)) {
        if (GetAnimation() != ChooseAnimation(GetGearRangedAnimation()))
            SetCombatAnimation(2);
        if (IsAnimationDone()) {
            const float height =
                m_InBuilding ? InBuildingHeight() : GroundHeight(m_AnchorPos.x, m_AnchorPos.y, GetGroundOffset());
            EngageSnapToAnchor(this, height);
            RestartShooting(this);
        }
        FacePoint(aim.x, aim.y, 1);
        return;
    }
    EndRanged();
    Z_Vector spot;
    // Nothing blocks the range here, only the view, so the unit looks for a spot within range from
    // which it can shoot and walks there with the attack order kept below the move. Without one
    // the order ends.
    if (FindSpotInBand(m_Position, targetPos, s, &spot, rangedMin, rangedMax - s, this, t, 0, 0, 1) && CanBeOrdered())
        PushMoveToPoint(spot.x, spot.y, 1, o->m_Modifier, o->m_Priority, s, nullptr, 0);
    else
        FinishOrder();
}

// Neither range nor sight is tested, and the point comes from the order's words. Nothing in this
// step ends the order.
void Unit::StepRangedAtPoint()
{
    const Order* o = GetCurrentOrder();
    if (o == nullptr)
        return;
    if (GetAnimation() != ChooseAnimation(GetGearRangedAnimation()))
        SetCombatAnimation(2);
    if (IsAnimationDone()) {
        EngageSnapToAnchor(this, GroundHeight(m_AnchorPos.x, m_AnchorPos.y, GetGroundOffset()));
        RestartShooting(this);
    }
    FacePoint(o->GetFloat(ATTACK_X), o->GetFloat(ATTACK_Y), 1);
}

// --- The ring of attackers ------------------------------------------------------------------------

namespace {

// Until the slot is taken, attacker is the nearest candidate and best its squared distance, or -1
// when there is none. Once taken, attacker is the unit assigned to it, or null for a slot left
// empty.
struct RingSlot
{
    Z_Vector position;
    Unit* attacker;
    float best;
    int32_t taken;
};

// One scratch ring shared by all units. ArrangeAttackers refills it on each use, so its contents
// hold only within a single call.
RingSlot sRing[ATTACK_RING_SLOTS];

// The nearest of the remaining attackers to the slot (the first found on a
// tie; strictly nearer replaces).
void RingFindNearest(RingSlot& slot, Unit* const* pool, int32_t count)
{
    slot.attacker = nullptr;
    slot.best = -1.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (pool[i] == nullptr)
            continue;
        const float d = CombatDistance2(slot.position, pool[i]->m_AnchorPos);
        if (slot.best < 0.0f || d < slot.best) {
            slot.best = d;
            slot.attacker = pool[i];
        }
    }
}

// The untaken slot with the largest best distance (the first on a tie);
// -1 when every slot is taken.
int32_t RingFarthestUntaken(int32_t n)
{
    // The slot that is worst served comes first, both when slots are to be left empty and when
    // attackers are handed out.
    int32_t found = -1;
    for (int32_t i = 0; i < n; ++i)
        if (!sRing[i].taken && (found < 0 || sRing[i].best > sRing[found].best))
            found = i;
    return found;
}

// Gives each of the c attackers one of the n slots, leaving the n - c slots
// farthest from all attackers empty.
void AssignRingSlots(Unit* const* attackers, int32_t c, int32_t n)
{
    // A working copy in which assigned attackers become null. It needs c to be no more than n, and
    // n no more than ATTACK_RING_SLOTS; ArrangeAttackers sees to both.
    Unit* pool[ATTACK_RING_SLOTS];
    for (int32_t i = 0; i < c; ++i)
        pool[i] = attackers[i];
    for (int32_t i = 0; i < n; ++i)
        RingFindNearest(sRing[i], pool, c);
    // With 4 slots and 3 attackers one slot is closed here. Its null attacker makes the final loop
    // of ArrangeAttackers skip it.
    for (int32_t k = 0; k < n - c; ++k) {
        const int32_t i = RingFarthestUntaken(n);
        sRing[i].taken = 1;
        sRing[i].attacker = nullptr;
    }
    int32_t left = c;
    while (left > 0) {
        const int32_t i = RingFarthestUntaken(n);
        if (i < 0)
            break;
        sRing[i].taken = 1;
        // The chosen attacker leaves the pool, and the open slots that also had it as nearest
        // search again among the rest. Taken slots are not touched.
        Unit* chosen = sRing[i].attacker;
        for (int32_t j = 0; j < c; ++j)
            if (pool[j] == chosen) {
                pool[j] = nullptr;
                --left;
            }
        for (int32_t j = 0; j < n; ++j)
            if (!sRing[j].taken && sRing[j].attacker == chosen)
                RingFindNearest(sRing[j], pool, c);
    }
}

}  // namespace

void Unit::ArrangeAttackers()
{
    if (IsDead())
        return;
    PurgeAttackers();
    // A single attacker needs no ring.
    if (GetAttackerCount() < 2)
        return;
    const int32_t n = GetMaxAttackers();
    // An overfull list first loses its dead and allied attackers. If it is still too long, nobody
    // is moved, because the slots would not go round.
    if (GetAttackerCount() > n) {
        for (auto* node = m_Attackers.GetHead(); node != nullptr;) {
            auto* next = node->Next();
            Unit* a = node->Data();
            if (a->IsDead() || a->IsAlliedWith(m_Owner))
                m_Attackers.RemoveNode(node);
            node = next;
        }
        if (GetAttackerCount() > n)
            return;
    }
    // The ring is laid out from one attacker, preferably the one this unit is fighting. Its
    // distance gives the radius and slot 0 falls on its anchor, so the main opponent is disturbed
    // least.
    Unit* reference = m_Attackers.GetHead()->Data();
    if (m_MeleeEngaged && GetCurrentOrderKind() == ORDER_ATTACK)
        for (auto* node = m_Attackers.GetHead(); node != nullptr; node = node->Next())
            if (node->Data()->GetHandle() == m_EngageTargetHandle)
                reference = node->Data();
    const Z_Vector v(reference->m_AnchorPos.x - m_AnchorPos.x, reference->m_AnchorPos.y - m_AnchorPos.y, 0.0f);
    // Four slots with the reference 2 away along x lie at 0, 90, 180 and 270 degrees, all at
    // distance 2.
    for (int32_t i = 0; i < n; ++i) {
        const Z_Vector turned = EngageTurn(v, static_cast<float>(i) * kTwoPi / static_cast<float>(n));
        sRing[i].position = Z_Vector(m_AnchorPos.x + turned.x, m_AnchorPos.y + turned.y, m_AnchorPos.z);
        sRing[i].attacker = nullptr;
        sRing[i].best = -1.0f;
        sRing[i].taken = 0;
    }
    Unit* attackers[ATTACK_RING_SLOTS];
    int32_t c = 0;
    for (auto* node = m_Attackers.GetHead(); node != nullptr && c < ATTACK_RING_SLOTS; node = node->Next())
        attackers[c++] = node->Data();
    AssignRingSlots(attackers, c, n);
    const uint32_t now = gGameClock.GetGameTime();
    for (int32_t i = 0; i < n; ++i) {
        Unit* a = sRing[i].attacker;
        // An attacker whose nudge still runs finishes it first; horses and riders are not moved by
        // the ring.
        if (a == nullptr || a->GetNudgeTimeLeft() != 0 || EngageIsHorse(a) || a->m_Riding)
            continue;
        Z_Vector u(sRing[i].position.x - a->m_AnchorPos.x, sRing[i].position.y - a->m_AnchorPos.y, 0.0f);
        const float len2 = u.x * u.x + u.y * u.y;
        // Less than 1 from its slot an attacker counts as placed and only makes room for a close
        // neighbour.
        if (len2 < 1.0f) {
            a->SeparateFromNeighbour();
            continue;
        }
        float len = std::sqrt(len2);
        // One nudge covers at most a length of 1: an attacker 3 away moves 1 toward its slot in
        // 400 ms, and the rest is left to later calls.
        if (len2 > 1.0f) {
            u = Z_Vector(u.x / len, u.y / len, 0.0f);
            len = 1.0f;
        }
        const Z_Vector spot(a->m_AnchorPos.x + u.x, a->m_AnchorPos.y + u.y, a->m_AnchorPos.z);
        if (IsSpotFreeOfStructures(spot, a->GetFootprintRadius(), a))
            a->StartNudge(u, now, static_cast<uint32_t>((len < 1.0f ? len : 1.0f) * kRingSlideMs), 0);
    }
}

namespace {

// best means nothing while found is null, which is why the callback tests found first.
struct NeighbourSearch
{
    Unit* self;
    Unit* found;
    float best;
};

int32_t EngageNoteNeighbour(uint32_t id, void* user)
{
    NeighbourSearch* s = static_cast<NeighbourSearch*>(user);
    Unit* other = UnitManager::GetUnit(id);
    if (other == nullptr || other == s->self || other->IsDead() || EngageIsHorse(other))
        return 0;
    // The unit's own foe is meant to be close, and units in a melee with the same foe or with this
    // unit are spaced by the ring, so none of them counts as a neighbour to move away from.
    if (other->GetHandle() == s->self->m_EngageTargetHandle)
        return 0;
    if (other->m_MeleeEngaged && (other->m_EngageTargetHandle == s->self->m_EngageTargetHandle ||
                                  other->m_EngageTargetHandle == s->self->GetHandle()))
        return 0;
    const float d = CombatDistance2(other->m_AnchorPos, s->self->m_AnchorPos);
    if (s->found == nullptr || d < s->best) {
        s->found = other;
        s->best = d;
    }
    return 0;
}

}  // namespace

void Unit::SeparateFromNeighbour()
{
    // A unit with several attackers is the centre of its own ring and stays put, since moving it
    // would shift every slot.
    if (EngageIsHorse(this) || GetAttackerCount() > 1 || !gUnitProximity.IsInitialised())
        return;
    if (GetObjectByClass(m_EngageTargetClass, m_EngageTargetHandle) == nullptr)
        return;
    // The box reaches 1.3 footprint radii to each side of the anchor: 0.65 for a radius of 0.5.
    const float half = 1.3f * GetFootprintRadius();
    const ProximityRect box{m_AnchorPos.x - half, m_AnchorPos.y - half, m_AnchorPos.x + half, m_AnchorPos.y + half};
    NeighbourSearch search{this, nullptr, 0.0f};
    gUnitProximity.QueryRectInWalkOrder(EngageNoteNeighbour, &search, box);
    if (search.found == nullptr)
        return;
    Z_Vector step(m_AnchorPos.x - search.found->m_AnchorPos.x, m_AnchorPos.y - search.found->m_AnchorPos.y, 0.0f);
    const float len = std::sqrt(step.x * step.x + step.y * step.y);
    // The step leads straight away from the neighbour and is always 0.8 long: an offset of (0.3,
    // 0.4) becomes (0.48, 0.64). Two anchors on the same point give no direction, so the unit
    // steps along x.
    step = len > 0.0f ? Z_Vector(step.x / len * kNeighbourStep, step.y / len * kNeighbourStep, 0.0f)
                      : Z_Vector(kNeighbourStep, 0.0f, 0.0f);
    const Z_Vector from = EngageSlideBody(this)->m_AnchorPos;
    const Z_Vector spot(from.x + step.x, from.y + step.y, from.z);
    if (IsSpotFreeOfStructures(spot, GetFootprintRadius(), this))
        StartNudge(step, gGameClock.GetGameTime(), kStepSlideMs, 0);
}

void Unit::SlideTowardBuildingSlot()
{
    // The slot must belong to the building the unit is engaged with; a slot held at another
    // building is ignored.
    if (!m_MeleeEngaged || m_EngageTargetClass != OBJECT_CLASS_BUILDING || m_pSlotBuilding == nullptr ||
        m_BuildingSlot < 0 || m_pSlotBuilding->GetHandle() != m_EngageTargetHandle)
        return;
    Z_Vector slot, centre;
    if (!m_pSlotBuilding->GetSlotPosition(m_BuildingSlot, slot))
        return;
    m_pSlotBuilding->GetPosition(centre);
    // The direction points from the building's centre out through the slot. If the two coincide it
    // stays zero and the unit goes to the slot itself.
    Z_Vector dir(slot.x - centre.x, slot.y - centre.y, 0.0f);
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (len > 0.0f)
        dir = Z_Vector(dir.x / len, dir.y / len, 0.0f);
    const float r = GetFootprintRadius();
    // The unit stands one footprint radius outside the slot: a slot 4 from the centre and a radius
    // of 0.5 put it at 4.5.
    const Z_Vector point(slot.x + dir.x * r, slot.y + dir.y * r, 0.0f);
    Unit* body = EngageSlideBody(this);
    // For a rider the horse is moved, so the offset is measured from the horse's position.
    body->StartNudge(Z_Vector(point.x - body->m_Position.x, point.y - body->m_Position.y, 0.0f),
                     gGameClock.GetGameTime(), kBuildingSlotSlideMs, 0);
}
