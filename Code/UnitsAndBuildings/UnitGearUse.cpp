// The unit's use of its battle gear: which gear a building offers it,
// switching the gear on and off (ORDER_USE_ABILITY, kind 29), aiming the
// gear's ability at a unit, an object or a point with the range rules and
// the approach walk, the interface's questions, the hooks through which
// strikes, tool scripts and projectiles fire abilities, and the
// animation-speed factors of abilities and techniques.
//
// Abilities row columns read here (besides those of UnitAbilityData.h): C3
// the targeting kind the interface shows (-1 none; 2 also makes cast orders
// added), C4 the range rule (1 fixed range, 2 sight, 3 secondary weapon, 4
// visible to the owner), C5 point targets allowed, C11 the fixed range, C23
// the stamina cost of a scripted shot, C56/C57 the speed factor while
// attacking (switch, real), C62/C63 the speed factor always (switch, real).
#include <cmath>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Data/DatLoader.h"
#include "Data/GearBuildings.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

// The modes of ORDER_USE_ABILITY (word 20; word 24 the ability id).
constexpr int32_t kGearModeOn = 53, kGearModeWait = 54, kGearModeOff = 55;
constexpr uint32_t kGearModeWord = 20, kGearAbilityWord = 24;
// Ability types the hooks answer.
constexpr int32_t kTypeScripted = 1, kTypeOnLaunch = 9, kTypeOnStrike = 10, kTypeOnProjectileHit = 11;
// The gear whose strike fires its ability without a target.
constexpr int32_t kTargetlessStrikeGear = 87;
// A point target far beyond a long range is approached to a spot within
// this distance of the ideal one.
constexpr float kLongRange = 35.0f;
// The technique key of extra charges.
constexpr int32_t kTechniqueCharges = 6;

// A missing row gives -1, which equals none of the hook types 1, 9, 10 and 11, so such an ability
// is passed over by the hooks.
int32_t AbilityType(const MagicAbility* a)
{
    return (a != nullptr && a->GetRow() != nullptr) ? UnitAbilityData::GetType(a->GetRow()) : -1;
}

// Unlike GetGearAbilityInUse this does not ask whether the gear is on, so an ability can be aimed
// before its gear is activated.
MagicAbility* SlotAbility(const BattleGearItem* gear)
{
    return gear != nullptr ? gear->m_pAbility : nullptr;
}

// An ability that stays where it is made (attach mode 2) is made where its
// gear is switched on: at its user, or at the point or unit it is used at.
// The gear keeps it between uses, so that it is moved there each time.
void PlaceStayingAbility(MagicAbility* a, const Z_Vector& at)
{
    // An ability already at work is not moved; only an inactive one takes the new place.
    if (a != nullptr && a->GetRow() != nullptr && a->GetRow()->c2 == 2 && !a->IsActive())
        a->SetPosition(at);
}

// Gear 0 is no gear: rows the data leaves unwritten read as 0.
const DatBattleGearRow* GearRow(int32_t id)
{
    return id > 0 ? static_cast<const DatBattleGearRow*>(gDatLoader.FindRow(DAT_BattleGear, id)) : nullptr;
}

// Id 0 is looked up here, unlike in GearRow; only negative ids, such as the -1 of a missing
// ability, give null.
const DatAbilitiesRow* AbilityRow(int32_t id)
{
    return id >= 0 ? static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, id)) : nullptr;
}

float Horizontal(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The range of the ability's rule and whether the target point lies beyond
// it; visible answers rule 4.
void RangeOf(Unit* u, const DatAbilitiesRow* row, float distance, bool visible, float* range, bool* tooFar)
{
    *range = 0.0f;
    *tooFar = false;
    // A rule outside 1 to 4 leaves the range at 0 and the target not too far, so the callers start
    // no approach walk.
    switch (row->c4) {
    case 1:
        *range = static_cast<float>(row->c11);
        *tooFar = distance > *range;
        break;
    case 2:
        *range = static_cast<float>(u->GetSightRange());
        *tooFar = distance > *range;
        break;
    case 3: {
        float minimum = 0.0f;
        // The minimum is read only because the call delivers it; a target nearer than that still
        // does not count as too far.
        u->GetWeaponRange2(&minimum, range);
        *tooFar = distance > *range;
        break;
    }
    // Visibility alone decides here. With a sight range of 20, an unseen target 5 away is too far
    // and a seen one 30 away is not; the range only tells the approach walk where to look for a
    // spot.
    case 4:
        *range = static_cast<float>(u->GetSightRange());
        *tooFar = !visible;
        break;
    default:
        break;
    }
}

// The approach walk takes over the modifier of the order in progress, or 0 when there is none.
int32_t CurrentModifier(const Unit* u)
{
    const Order* o = u->GetCurrentOrder();
    return o != nullptr ? o->m_Modifier : 0;
}

// Fires an ability at a hit: a living unit is its target, else the point
// when the ability takes points.
void FireAtHit(MagicAbility* a, Unit* hit, const Z_Vector& point)
{
    // Targets left from an earlier use would otherwise be fired at together with this one.
    a->ClearTargets();
    if (hit != nullptr && !hit->IsDead()) {
        a->AddTarget(hit->GetHandle());
        const Terrain* t = gLevel.GetTerrain();
        // The point lies on the ground below the unit rather than at the unit's own height;
        // without a terrain the height is 0.
        a->SetTargetPoint(Z_Vector(hit->m_Position.x, hit->m_Position.y,
                                   t != nullptr ? t->GetHeight(hit->m_Position.x, hit->m_Position.y) : 0.0f));
        a->Fire();
        a->ClearTargets();
        return;
    }
    // Reached with no unit or a dead one. An ability that takes no points does not fire at all.
    if (a->GetRow() == nullptr || a->GetRow()->c5 == 0)
        return;
    const Terrain* t = gLevel.GetTerrain();
    a->SetTargetPoint(Z_Vector(point.x, point.y, t != nullptr ? t->GetHeight(point.x, point.y) : 0.0f));
    a->Fire();
    if (hit != nullptr)
        a->ClearTargets();
}

}  // namespace

// --- Gear at buildings ------------------------------------------------------------------

const DatBattleGearRow* Unit::FindAbilityOfType(int32_t type) const
{
    // Finds the gear of the asked type that the unit could be fitted with now, or null. The steps
    // are the type translation, the three listed gears, the default gear, and last the tests for a
    // refill or a barred ability.
    if (m_pKindData == nullptr)
        return nullptr;
    const int32_t listed[3] = {m_pKindData->c100, m_pKindData->c101, m_pKindData->c102};
    // For these six kinds the types 2, 3 and 4 all mean type 5: kind 30 asked for type 3 is
    // searched for gear of type 5.
    if (m_Kind == 30 || m_Kind == 35 || m_Kind == 37 || m_Kind == 38 || m_Kind == 41 || m_Kind == 42)
        if (type >= 2 && type <= 4)
            type = 5;
    const DatBattleGearRow* candidate = nullptr;
    bool any = false;
    for (int32_t id : listed) {
        const DatBattleGearRow* g = GearRow(id);
        // Records that a listed gear exists, whether or not its type fits. A kind that lists only
        // gear of other types therefore gets null and not its default gear.
        any = any || g != nullptr;
        // The loop does not stop at a match, so of several listed gears with the same type the
        // last one is offered.
        if (g != nullptr && UnitAbilityData::GetGearType(g) == type)
            candidate = g;
    }
    // A kind that lists no gear of its own is offered its default gear.
    if (!any) {
        const DatBattleGearRow* g = GearRow(UnitKindData::GetDefaultBattleGear(m_pKindData));
        if (g != nullptr && UnitAbilityData::GetGearType(g) == type)
            candidate = g;
    }
    if (candidate == nullptr)
        return nullptr;
    if (m_pBattleGear != nullptr && m_pBattleGear->m_GearId == candidate->id) {
        // A refill of the gear it holds while charges are missing.
        const MagicAbility* a = m_pBattleGear->m_pAbility;
        const int32_t left = a != nullptr ? a->GetCharges() : 0;
        if (left == 0 || a->GetRow() == nullptr)
            return nullptr;
        // The full load is the row's charges plus the technique's extra ones. With 3 in the row
        // and 1 from the technique the limit is 4: a unit with 2 left is offered the refill, one
        // with 4 is not.
        const int32_t limit =
            UnitAbilityData::GetCharges(a->GetRow()) + static_cast<int32_t>(GetTechniqueModifier(kTechniqueCharges, 0));
        return left < limit ? candidate : nullptr;
    }
    const DatAbilitiesRow* ability = AbilityRow(UnitAbilityData::GetGearAbility(candidate));
    // Activation mode -1 keeps a gear from being offered, while a gear whose ability has no row is
    // offered all the same.
    return (ability != nullptr && UnitAbilityData::GetActivationMode(ability) == -1) ? nullptr : candidate;
}

const DatBattleGearRow* Unit::GetGearOfferedBy(int32_t buildingKind) const
{
    const int32_t type = GearTypeFittedAt(buildingKind);
    return type >= 0 ? FindAbilityOfType(type) : nullptr;
}

int32_t Unit::CanAcquireGearAt(int32_t buildingKind) const
{
    return (!IsPeasantType(this) && GetGearOfferedBy(buildingKind) != nullptr) ? 1 : 0;
}

int32_t Unit::GetGearIdOfferedBy(int32_t buildingKind) const
{
    if (IsPeasantType(this))
        return -1;
    const DatBattleGearRow* g = GetGearOfferedBy(buildingKind);
    return g != nullptr ? g->id : -1;
}

// A refill takes the same path as a new fitting: EquipBattleGear releases the held item and
// creates another with the same id. Returns 1 once the fitting was attempted.
int32_t Unit::AcquireGearAt(int32_t buildingKind)
{
    const DatBattleGearRow* g = GetGearOfferedBy(buildingKind);
    if (g == nullptr || PlayerManager::GetPlayer(m_Owner) == nullptr)
        return 0;
    EquipBattleGear(g->id);
    return 1;
}

void Unit::SetBattleGear(int32_t gearId)
{
    // Dropped here as well because with -1 nothing is equipped afterwards and the slot stays
    // empty.
    DropBattleGear();
    if (gearId != -1)
        EquipBattleGear(gearId);
    // Gear that switches itself on has only had its order pushed by now; the flag becomes 1 when
    // StepUseAbilityOrder carries that order out.
    SetBattleGearActive(0);
}

// --- Switching ------------------------------------------------------------------------------

void Unit::SetGearAwaitingTarget(int32_t value)
{
    // Walks like SetBattleGearActive: the value is written to the unit, its rider and each mount
    // that still differs, at most four steps, so rider and horse give the same answer.
    Unit* u = this;
    for (int32_t i = 0; i < 4 && u != nullptr; ++i) {
        u->m_GearAwaitingTarget = value;
        if (u->m_pRider != nullptr && u->m_pRider != u)
            u->m_pRider->m_GearAwaitingTarget = value;
        Unit* mount = u->m_pMount;
        if (mount == nullptr || mount == u || mount->m_GearAwaitingTarget == value)
            break;
        u = mount;
    }
}

void Unit::ToggleBattleGear(int32_t fromCommand)
{
    if (IsDead())
        return;
    BattleGearItem* gear = GetBattleGear();
    if (gear == nullptr)
        return;
    // The rider does the switching, since the use order must run on the rider: StepUseAbilityOrder
    // drops such an order on a unit that carries somebody.
    if (m_pRider != nullptr && m_pRider != this) {
        m_pRider->ToggleBattleGear(fromCommand);
        return;
    }
    const int32_t on = m_BattleGearActive;
    // A command on gear that is on but not sustained leaves it on and only asks for a target
    // again. Sustained gear, or a call that is no command, goes on to the switching off below.
    if (on && !IsGearSustained() && fromCommand) {
        SetGearAwaitingTarget(1);
        return;
    }
    SetGearAwaitingTarget(on ? 0 : 1);
    if (on) {
        if (GetCurrentOrderKind() == ORDER_USE_ABILITY) {
            FinishOrder();
            TakeRestStance();
        }
        gear->Deactivate();
        SetBattleGearActive(0);
        return;
    }
    // Done while the ability is still inactive, as it cannot be moved later. The user's position
    // is the default; UseAbilityOn and UseAbilityAt overwrite it with their target.
    PlaceStayingAbility(gear->m_pAbility, m_Position);
    Order o;
    o.m_Kind = ORDER_USE_ABILITY;
    o.m_bDirect = 1;
    o.m_Priority = 0;
    // The step compares this id with the gear's ability, so an order left over from gear that has
    // since been exchanged switches nothing on.
    o.SetInt(kGearAbilityWord, gear->m_pAbility != nullptr ? gear->m_pAbility->GetKind() : -1);
    o.SetInt(kGearModeWord, kGearModeOn);
    PushOrder(o, 0);
}

// Safe to repeat, because a set flag makes it do nothing. It reads the unit's flag and not the
// item's, and without a flag it only pushes the order.
void Unit::ActivateBattleGear(int32_t fromCommand)
{
    if (!m_BattleGearActive)
        ToggleBattleGear(fromCommand);
}

// Carries out one step of the use order, which must be the unit's current order. Mode 54 waits
// until no ability with the order's id is working, mode 55 switches the gear off, and any other
// mode switches it on. Except while waiting, the order is finished in the same step.
void StepUseAbilityOrder(Unit* u, uint32_t now)
{
    if (u->IsDead())
        return;
    Order* o = u->GetCurrentOrder();
    const int32_t id = o->GetInt(kGearAbilityWord);
    const int32_t mode = o->GetInt(kGearModeWord);
    if (UnitKindData::MakesUserUntargetable(id))
        u->SetOrderFlag(now);
    BattleGearItem* gear = u->GetBattleGear();
    MagicAbility* gearAbility = SlotAbility(gear);
    if (mode == kGearModeWait) {
        // The ability may be the gear's, one of the unit's own or one acting on it; a single
        // active one with this id in any of the three places keeps the order waiting.
        bool working = gearAbility != nullptr && gearAbility->GetKind() == id && gearAbility->IsActive();
        for (const auto* n = u->m_Abilities.GetHead(); n != nullptr && !working; n = n->Next())
            working = n->Data() != nullptr && n->Data()->GetKind() == id && n->Data()->IsActive();
        for (const auto* n = u->m_AffectingAbilities.GetHead(); n != nullptr && !working; n = n->Next())
            working = n->Data() != nullptr && n->Data()->GetKind() == id && n->Data()->IsActive();
        if (!working)
            u->FinishOrder();
        return;
    }
    if (gear == nullptr || (u->m_pRider != nullptr && u->m_pRider != u)) {
        u->FinishOrder();
        return;
    }
    // This is the id of the gear's ability, not of the gear item, and is what the order's id must
    // match.
    const int32_t gearId = gearAbility != nullptr ? gearAbility->GetKind() : -1;
    if (mode == kGearModeOff || gear->m_GearId == -1) {
        // If the gear has changed since the order was given, the order just ends and the new gear
        // is left as it is.
        if (gearId == id) {
            u->SetBattleGearActive(0);
            u->FinishOrder();
            gear->Deactivate();
        } else {
            u->FinishOrder();
        }
        return;
    }
    if (gearId != id) {
        u->SetBattleGearActive(0);
        u->FinishOrder();
        return;
    }
    u->SetBattleGearActive(1);
    // The order ends before the activation, so that an order the activation may push is not the
    // one removed here. The step must not read o after this.
    u->FinishOrder();
    gear->Activate();
    // The activation did not take: the flag goes back to 0, and a use order for the same ability
    // that is now current is removed, so no trace of the attempt is left.
    if (!gear->m_Active) {
        u->SetBattleGearActive(0);
        const Order* next = u->GetCurrentOrder();
        if (next != nullptr && next->m_Kind == ORDER_USE_ABILITY && next->GetInt(kGearAbilityWord) == id)
            u->FinishOrder();
    }
}

// --- Using the gear's ability ---------------------------------------------------------------

int32_t Unit::IsAbilityReady() const
{
    // Gear that is on is ready only if its ability is active, stays on after use and has a mode
    // other than 1. Gear that is off is ready at once with mode 1; with other modes the ability
    // must be inactive and CanFire must agree.
    const BattleGearItem* gear = GetBattleGear();
    MagicAbility* a = SlotAbility(gear);
    if (a == nullptr || a->GetRow() == nullptr)
        return 0;
    const int32_t mode = UnitAbilityData::GetActivationMode(a->GetRow());
    if (gear->m_Active)
        return (mode != 1 && a->IsActive() && UnitAbilityData::StaysOnAfterUse(a->GetRow())) ? 1 : 0;
    if (mode == 1)
        return 1;
    if (a->IsActive())
        return 0;
    return a->CanFire(1);
}

// Aims first, then orders the gear on, and last adds a walk if the target is out of reach. Range
// and visibility are taken at the moment of the call.
void Unit::UseAbilityOn(Unit* target)
{
    MagicAbility* a = SlotAbility(GetBattleGear());
    if (a == nullptr || a->GetRow() == nullptr || target == nullptr)
        return;
    if (!IsAbilityReady()) {
        SetGearAwaitingTarget(0);
        return;
    }
    Z_Vector at;
    target->GetPosition(at);
    FacePoint(target->m_Position.x, target->m_Position.y, 0);
    const float d = Horizontal(m_Position, target->m_Position);
    float range;
    bool tooFar;
    RangeOf(this, a->GetRow(), d, FogOfWar::IsUnitVisible(m_Owner, target) != 0, &range, &tooFar);
    // A unit the ability does not accept is treated as the point it stands on, and UseAbilityAt
    // gives up if the ability takes no points either.
    if (!a->AcceptsTarget(target)) {
        UseAbilityAt(target->m_Position.x, target->m_Position.y);
        return;
    }
    EndMelee();
    EndRanged();
    m_EngageTargetHandle = target->GetHandle();
    // Only the low 16 bits of the object word are kept as the target's class.
    m_EngageTargetClass = static_cast<int32_t>(target->m_ObjectWord & 0xFFFFu);
    m_EngageTargetPos = at;
    a->ClearTargets();
    a->AddTarget(target->GetHandle());
    ActivateBattleGear(1);
    a->SetTargetPoint(at);
    // Must follow ActivateBattleGear: ToggleBattleGear has just put the ability at the user, and
    // this moves it to the target while it is still inactive.
    PlaceStayingAbility(a, at);
    if (!tooFar)
        return;
    const float radius = GetFootprintRadius();
    Z_Vector spot;
    // Looks for a free spot between 0.1 and the range from the target. If there is none, the unit
    // walks toward the target itself.
    if (FindSpotInBand(m_Position, target->m_Position, radius, &spot, 0.1f, range, this, nullptr, 0, 0, 0))
        PushMoveToPoint(spot.x, spot.y, 1, CurrentModifier(this), 2, radius, nullptr, 0);
    else
        PushMoveToObject(target, 1, CurrentModifier(this), 2, radius, nullptr, 0);
}

void Unit::UseAbilityAt(float x, float y)
{
    MagicAbility* a = SlotAbility(GetBattleGear());
    if (a == nullptr || a->GetRow() == nullptr)
        return;
    if (!IsAbilityReady()) {
        SetGearAwaitingTarget(0);
        return;
    }
    // Without point targets nothing is aimed. Only a unit of the local player stops awaiting a
    // target here; units of other players keep that state.
    if (a->GetRow()->c5 == 0) {
        if (m_Owner == PlayerManager::GetLocalPlayer())
            SetGearAwaitingTarget(0);
        return;
    }
    const Terrain* t = gLevel.GetTerrain();
    const Z_Vector p(x, y, t != nullptr ? t->GetHeight(x, y) : 0.0f);
    FacePoint(x, y, 0);
    const float d = Horizontal(m_Position, p);
    float range;
    bool tooFar;
    RangeOf(this, a->GetRow(), d, FogOfWar::IsPointVisible(m_Owner, x, y) != 0, &range, &tooFar);
    EndMelee();
    EndRanged();
    m_EngageTargetPos = p;
    m_EngageTargetClass = -1;
    // Handle 0xFFFF and class -1 say that a point is engaged and no unit, so a target from an
    // earlier fight cannot linger.
    m_EngageTargetHandle = 0xFFFF;
    FacePoint(x, y, 0);
    a->SetTargetPoint(p);
    ActivateBattleGear(1);
    PlaceStayingAbility(a, p);
    if (!tooFar)
        return;
    const float radius = GetFootprintRadius();
    Z_Vector spot;
    int32_t found = 0;
    const float dx = m_Position.x - p.x, dy = m_Position.y - p.y;
    // The distance is tested again because under rule 4 a point may be too far merely for being
    // unseen. At distance 100 with range 40, the ideal spot lies 40 from the point on the line to
    // the unit, and a free one is sought within 35 of it. Ranges up to 35 use the band search. The
    // length cannot be 0 here, so the division holds.
    if (range > kLongRange && dx * dx + dy * dy > range * range) {
        const float len = std::sqrt(dx * dx + dy * dy);
        const Z_Vector ideal(p.x + dx / len * range, p.y + dy / len * range, 0.0f);
        found = FindFreeSpot(ideal, radius, &spot, this, kLongRange, nullptr, 0, 0);
    } else {
        found = FindSpotInBand(m_Position, p, radius, &spot, 0.0f, range, this, nullptr, 0, 0, 0);
    }
    // With no free spot there is no walk, but the aim and the order to switch on stay in place.
    if (found)
        PushMoveToPoint(spot.x, spot.y, 1, CurrentModifier(this), 2, radius, nullptr, 0);
}

// A building is never handed to the ability as a target; only its position counts, so abilities
// that take no points do nothing here.
void Unit::UseAbilityOnBuilding(Building* target)
{
    if (target == nullptr)
        return;
    FacePoint(target->m_Position.x, target->m_Position.y, 0);
    UseAbilityAt(target->m_Position.x, target->m_Position.y);
}

void Unit::UseAbilityOnObject(WorldObject* target)
{
    if (target == nullptr)
        return;
    FacePoint(target->m_Position.x, target->m_Position.y, 0);
    UseAbilityAt(target->m_Position.x, target->m_Position.y);
}

// --- Questions ----------------------------------------------------------------------------

int32_t Unit::GearTakesTarget() const
{
    // Answers for the fitted gear whether or not it is switched on.
    const MagicAbility* a = SlotAbility(GetBattleGear());
    return (a != nullptr && a->GetRow() != nullptr && a->GetRow()->c3 != -1) ? 1 : 0;
}

// -1 means either that there is no usable ability or that its row shows no targeting kind.
int16_t Unit::GetGearCursor() const
{
    const MagicAbility* a = SlotAbility(GetBattleGear());
    return (a != nullptr && a->GetRow() != nullptr) ? static_cast<int16_t>(a->GetRow()->c3) : -1;
}

// OnProjectileLaunched sets the mark for abilities that answer a hit, and OnProjectileHit takes it
// away.
int32_t Unit::IsGearProjectileInFlight() const
{
    const MagicAbility* a = SlotAbility(GetBattleGear());
    return (a != nullptr && a->m_ProjectileInFlight) ? 1 : 0;
}

// 0 stands both for an empty ability and for none at all.
int32_t Unit::GetGearCharges() const
{
    const MagicAbility* a = SlotAbility(GetBattleGear());
    return a != nullptr ? a->GetCharges() : 0;
}

int32_t Unit::CountGearOfKind(int32_t abilityId) const
{
    int32_t acting = 0, own = 0;
    for (const auto* n = m_AffectingAbilities.GetHead(); n != nullptr; n = n->Next())
        acting += (n->Data() != nullptr && n->Data()->IsActive() && n->Data()->GetKind() == abilityId) ? 1 : 0;
    for (const auto* n = m_Abilities.GetHead(); n != nullptr; n = n->Next())
        own += (n->Data() != nullptr && n->Data()->IsActive() && n->Data()->GetKind() == abilityId) ? 1 : 0;
    // The larger count is taken and not the sum, which would count an ability twice if it stood in
    // both lists: 2 acting and 1 own give 2.
    return acting > own ? acting : own;
}

int32_t Unit::HasAttackBlockingAbility()
{
    // While the unit is carrying out a use order nothing blocks its attack, not even the ability
    // being used.
    if (IsDead() || GetCurrentOrderKind() == ORDER_USE_ABILITY)
        return 0;
    const MagicAbility* gear = GetGearAbilityInUse();
    if (gear != nullptr && gear->GetRow() != nullptr && UnitAbilityData::ForbidsAttack(gear->GetRow()))
        return 1;
    for (const auto* n = m_Abilities.GetHead(); n != nullptr; n = n->Next()) {
        const MagicAbility* a = n->Data();
        if (a != nullptr && a->IsActive() && a->GetRow() != nullptr && UnitAbilityData::ForbidsAttack(a->GetRow()))
            return 1;
    }
    return 0;
}

int32_t Unit::IsAttackAnimation() const
{
    const int32_t state = GetAnimation();
    return (state == 0 || state == 1 || state == 2) ? 1 : 0;
}

int32_t Unit::IsWalking() const
{
    // A ridden unit answers with its rider's running state and ignores its own animation.
    if (m_pRider != nullptr && m_pRider != this)
        return m_pRider->IsRunning();
    const int32_t s = GetAnimation();
    return (s == 28 || s == 29 || s == 53 || s == 54 || s == 64 || s == 70) ? 1 : 0;
}

// --- Hooks ------------------------------------------------------------------------------------

void Unit::FireStrikeAbilities(Unit* target)
{
    const BattleGearItem* slot = GetBattleGear();
    MagicAbility* gear = GetGearAbilityInUse();
    // This gear fires for every strike, even one without a target, and then the unit's own strike
    // abilities are left out. The slot needs no null test, since an ability in use implies a gear.
    if (gear != nullptr && slot->m_GearId == kTargetlessStrikeGear) {
        gear->ClearTargets();
        gear->Fire();
        return;
    }
    if (target == nullptr)
        return;
    const auto strike = [target](MagicAbility* a) {
        // The target is added only for this one firing and cleared after it, so the next strike
        // starts with an empty target list.
        a->AddTarget(target->GetHandle());
        a->Fire();
        a->ClearTargets();
    };
    if (gear != nullptr && AbilityType(gear) == kTypeOnStrike)
        strike(gear);
    auto* n = m_Abilities.GetHead();
    while (n != nullptr) {
        auto* next = n->Next();
        if (n->Data() != nullptr && n->Data()->IsActive() && AbilityType(n->Data()) == kTypeOnStrike)
            strike(n->Data());
        n = next;
    }
}

namespace {

// The gear's ability when it has the id, else the first own ability with it.
MagicAbility* ScriptedAbility(Unit* u, int32_t abilityId, bool* own)
{
    *own = false;
    // Neither the gear nor the own ability has to be active to be found. The gear comes first, so
    // with the same id in both places own stays false.
    MagicAbility* gear = SlotAbility(u->GetBattleGear());
    if (gear != nullptr && gear->GetKind() == abilityId)
        return gear;
    for (auto* n = u->m_Abilities.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() != nullptr && n->Data()->GetKind() == abilityId) {
            *own = true;
            return n->Data();
        }
    return nullptr;
}

}  // namespace

void Unit::FireScriptedAbility(int32_t abilityId)
{
    bool own;
    MagicAbility* a = ScriptedAbility(this, abilityId, &own);
    // Fires with whatever targets and point the ability already has; FireScriptedAbilityAt is the
    // variant that sets the point.
    if (a != nullptr && AbilityType(a) == kTypeScripted)
        a->Fire();
}

void Unit::FireScriptedAbilityAt(int32_t abilityId, const Z_Vector& point, const Z_Matrix& transform)
{
    bool own;
    MagicAbility* a = ScriptedAbility(this, abilityId, &own);
    if (a == nullptr || AbilityType(a) != kTypeScripted)
        return;
    a->SetTargetPoint(point);
    // Only an ability from the unit's own list takes the script's orientation; the gear's ability
    // keeps the one it has.
    if (own)
        a->SetOrientation(Z_Quaternion(transform));
    a->Fire();
}

// Type 9 fires at the launch itself. Type 11 is only marked as in flight and fires when
// OnProjectileHit reports the hit. The unit's own abilities take no part in a launch.
void Unit::OnProjectileLaunched()
{
    MagicAbility* gear = GetGearAbilityInUse();
    if (gear == nullptr)
        return;
    const int32_t type = AbilityType(gear);
    if (type == kTypeOnLaunch)
        gear->Fire();
    if (type != kTypeOnProjectileHit)
        return;
    gear->m_ProjectileInFlight = 1;
    // The use order ends with the launch, so the unit does not remain in it while the projectile
    // flies.
    if (GetCurrentOrderKind() == ORDER_USE_ABILITY) {
        FinishOrder();
        AnimRequest r;
        r.State = 10;
        SetAnimation(r);
    }
}

void Unit::OnProjectileHit(Unit* hit, const Z_Vector& point)
{
    MagicAbility* gear = GetGearAbilityInUse();
    if (gear != nullptr && gear->m_ProjectileInFlight && AbilityType(gear) == kTypeOnProjectileHit) {
        // Cleared before firing, so that a hit reported during the firing does not set off the
        // gear a second time.
        gear->m_ProjectileInFlight = 0;
        FireAtHit(gear, hit, point);
        // An ability that does not stay on after use is spent by this hit; one that stays on
        // remains active for the next shot.
        if (gear->GetRow() != nullptr && !UnitAbilityData::StaysOnAfterUse(gear->GetRow()))
            gear->SetActive(0);
    }
    auto* n = m_Abilities.GetHead();
    while (n != nullptr) {
        auto* next = n->Next();
        MagicAbility* a = n->Data();
        // Own abilities carry no flight mark to check here, so each active one of type 11 fires at
        // every hit reported.
        if (a != nullptr && a->IsActive() && AbilityType(a) == kTypeOnProjectileHit)
            FireAtHit(a, hit, point);
        n = next;
    }
}

void Unit::OnProjectileFired()
{
    OnProjectileLaunched();
}

void Unit::OnProjectileImpact(const Z_Vector& point, Unit* struck)
{
    OnProjectileHit(struck, point);
}

void Unit::PayShotStamina()
{
    // Only a unit of kind 0 pays, and only with its gear off and its stamina full; a shot from
    // partly used stamina costs nothing here.
    if (m_Kind != 0 || m_BattleGearActive || !IsStaminaFull())
        return;
    const DatAbilitiesRow* innate = AbilityRow(GetInnateAbility());
    if (innate == nullptr)
        return;
    // 65536 is 1.0 in 16.16 fixed point, so the column counts in whole maximum stamina: a value of
    // 1 costs all of it.
    UseStamina(Z_FixedMul(innate->c23 * 65536, GetMaxStamina()));
}

// Works out factor 1 from abilities and factor 2 from the movement technique, then applies both
// together. A dead unit gets 1.0 for each, and the dirty mark is cleared only after the new rate
// is applied.
void Unit::UpdateSpeedFactors()
{
    float a = 1.0f;
    if (!IsDead()) {
        const bool attacking = IsAttackAnimation() != 0;
        const auto apply = [&a, attacking](const MagicAbility* ability) {
            const DatAbilitiesRow* r = ability != nullptr && ability->IsActive() ? ability->GetRow() : nullptr;
            // Inactive abilities and those without a row leave the factor as it is.
            if (r == nullptr)
                return;
            if (r->c62 != 0)
                a *= UnitAbilityData::BitsAsFloat(r->c63);
            // Multiplies on top of the constant factor: with 1.5 in C63 and 2 in C57, both
            // switched on, the unit plays at 3.0 while attacking and at 1.5 otherwise.
            if (r->c56 != 0 && attacking)
                a *= UnitAbilityData::BitsAsFloat(r->c57);
        };
        for (const auto* n = m_Abilities.GetHead(); n != nullptr; n = n->Next())
            apply(n->Data());
        for (const auto* n = m_AffectingAbilities.GetHead(); n != nullptr; n = n->Next())
            apply(n->Data());
    }
    m_SpeedFactors[1] = a;
    float c = 1.0f;
    // The technique counts only while the unit runs or walks; standing still leaves the factor at
    // 1.0.
    if (!IsDead() && (IsRunning() || IsWalking()))
        c = GetTechniqueModifier(14, 1);
    m_SpeedFactors[2] = c;
    ApplyPlaybackRate();
    m_AnimSpeedDirty = 0;
}
