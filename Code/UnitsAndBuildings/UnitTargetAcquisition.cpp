// Target acquisition: the scan that idle, guarding and walking soldiers run
// every sixth turn (and at once after a kill), the kill-time scores that
// rank enemy units, the nearest enemy building, the support units' search
// for wounded allies, striking back when hit and the call for help that
// spreads over two rings of neighbours.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/ScanPresence.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ProximityIndex.h"

namespace {

// Every scan sets the countdown to this, so an unforced scan runs every
// sixth turn.
constexpr int32_t kAcquireInterval = 5;
// A kill time for a ranged target inside the weapon's minimum range.
constexpr float kTooCloseSeconds = 10000.0f;
// Melee on a target at hand (squared distance 5) is preferred.
constexpr float kAtHandDistance2 = 5.0f;
constexpr float kAtHandFactor = 0.35f;
// A support unit heals allies below this health fraction.
constexpr float kWoundedFraction = 0.66f;
// A unit moving after a target within this squared distance is busy.
constexpr float kChaseBusyDistance2 = 64.0f;
constexpr int32_t kKindSeesCamouflage = 66;
constexpr int32_t kKindNeverAcquires = 104;
constexpr int32_t kGearKeepsAcquiring = 61;
// Spells: C1 the range (a real), C2 the stamina cost (whole points).
constexpr int32_t kSpellCommands[] = {4, 11, 16};

Unit* sCandidates[UNIT_POOL_CAPACITY];
uint32_t sCandidateCount = 0;
Unit* sResponders[UNIT_POOL_CAPACITY];
uint32_t sResponderCount = 0;

bool AcquireIsHorse(int32_t kind)
{
    return kind == KIND_WARHORSE || kind == KIND_WILD_HORSE;
}

bool AcquireIsSupport(const Unit* u)
{
    return u->m_pKindData != nullptr && UnitKindData::GetSupportKind(u->m_pKindData) == 1;
}

float AcquireRangeBonus(const Unit* u)
{
    return u->m_InBuilding ? UnitKindData::GetInBuildingRangeBonus(u->m_pClanData) : 0.0f;
}

float AcquireRangedMax(const Unit* u)
{
    float lo, hi;
    u->GetWeaponRange2(&lo, &hi);
    return hi;
}

bool AcquireHasRanged(const Unit* u)
{
    return u->GetSecondaryWeapon() != -1;
}

// A set of order kinds, each below 64, as bits: made while compiling from
// the list written at the test.
struct AcquireKinds
{
    uint64_t mask = 0;
    consteval AcquireKinds(std::initializer_list<int32_t> kinds)
    {
        for (int32_t k : kinds) {
            if (k < 0 || k >= 64)
                throw "an order kind beyond the set's bits";
            mask |= 1ull << k;
        }
    }
};

bool AcquireKindIn(int32_t kind, AcquireKinds kinds)
{
    return static_cast<uint32_t>(kind) < 64u && ((kinds.mask >> kind) & 1u) != 0;
}

// The point the unit's leash holds it to: the guarded unit's or building's
// position, or the guard point; 0 when there is none.
bool AcquireLeashPoint(Unit* u, Z_Vector* out)
{
    if (u->m_LeashClass == OBJECT_CLASS_UNIT || u->m_LeashClass == OBJECT_CLASS_BUILDING) {
        GameObject* guarded = GetObjectByClass(u->m_LeashClass, u->m_LeashHandle);
        if (guarded == nullptr)
            return false;
        guarded->GetPosition(*out);
        return true;
    }
    if (u->m_LeashPosValid) {
        *out = u->m_LeashPos;
        return true;
    }
    return false;
}

// The current order is an attack or a finishing swing, or a move pushed
// over one.
bool AcquireBusyAttacking(const Unit* u)
{
    const int32_t kind = u->GetCurrentOrderKind();
    if (kind == ORDER_ATTACK || kind == ORDER_FINISH_SWING)
        return true;
    if (kind == ORDER_MOVE) {
        const Order* below = u->GetOrderBelow();
        return below != nullptr && (below->m_Kind == ORDER_ATTACK || below->m_Kind == ORDER_FINISH_SWING);
    }
    return false;
}

// --- Kill time ------------------------------------------------------------------------------------

// What a kill time asks of the attacker and its weapon alone: the same
// against every defender, so a scan that weighs many targets with one
// weapon works it out once. Only what the estimate reads is taken (the
// ranges for travel, the reach of a watching unit).
struct KillWeapon
{
    Unit* attacker;
    int32_t ranged;
    int32_t travel;
    bool watching;
    float sight, rangedMax;
    float lo, hi;
    // The weapon's damage at the attacker's own height, its type and the
    // rate of its attack animation.
    float damage;
    int32_t damageType;
    float rate;
};

KillWeapon AcquireKillWeaponOf(Unit* a, int32_t ranged, int32_t travel)
{
    KillWeapon w{};
    w.attacker = a;
    w.ranged = ranged;
    w.travel = travel;
    w.watching = a->m_WatchAfterMove != 0;
    if (w.watching) {
        w.sight = static_cast<float>(a->GetSightRange());
        w.rangedMax = AcquireRangedMax(a);
    }
    if (travel) {
        if (ranged)
            a->GetWeaponRange2(&w.lo, &w.hi);
        else
            a->GetWeaponRange(&w.lo, &w.hi);
    }
    const int32_t selector = ranged ? 1 : 0;
    const float height = a->m_Position.z;
    w.rate = ranged ? UnitManager::GetAnim2Rate(a->m_Kind) : UnitManager::GetAnim0Rate(a->m_Kind);
    // Most units carry no ranged weapon: without one the damage is none and
    // the type none, as the weapon's readers answer.
    if (ranged && a->GetWeaponId(selector) < 0) {
        w.damage = 0.0f;
        w.damageType = -1;
        return w;
    }
    w.damage = a->GetWeaponDamage(selector, &height);
    w.damageType = a->GetWeaponDamageType(selector);
    return w;
}

float AcquireKillTime(const KillWeapon& w, Unit* d)
{
    Unit* a = w.attacker;
    const int32_t ranged = w.ranged;
    Z_Vector at;
    d->GetPosition(at);
    const float d2 = CombatDistance2(a->m_Position, at);
    // The damage only reads; a weapon that does none (a unit without a
    // ranged one) needs no look along the line. The walk's check keeps its
    // place: it remembers the regions found too far.
    const float dps = w.damage * d->GetDamageFactor(w.damageType) * w.rate;
    const bool harmless = dps <= 0.0f;
    if (w.watching) {
        float reach = w.sight > w.rangedMax ? w.sight : w.rangedMax;
        if (!ranged) {
            reach *= 0.5f;
            reach = reach < 1.0f ? 1.0f : (reach > 5.0f ? 5.0f : reach);
            reach += a->GetFootprintRadius() + d->GetFootprintRadius();
            if (d2 > reach * reach)
                return -1.0f;
        } else if (harmless || (!a->m_InBuilding && !a->HasLineOfSight(at, 1))) {
            return -1.0f;
        }
    } else if (!ranged) {
        if (w.travel && IsDetourTooLong(a, at.x, at.y))
            return -1.0f;
    } else if (harmless || (!a->m_InBuilding && !a->HasLineOfSight(at, 1))) {
        return -1.0f;
    }
    if (harmless)
        return -1.0f;
    float t = static_cast<float>(d->m_Health) / 65536.0f / dps;
    if (!w.travel)
        return t;
    if (d2 > w.hi * w.hi) {
        const float speed = UnitManager::GetRunSpeed(a);
        if (speed == 0.0f)
            return -1.0f;
        t += std::sqrt(d2) / speed;
    } else if (d2 < w.lo * w.lo && ranged) {
        t += kTooCloseSeconds;
    }
    if (!ranged && d2 <= kAtHandDistance2)
        t *= kAtHandFactor;
    return t;
}

// --- The scan's candidate filter ----------------------------------------------------------------

struct ScanContext
{
    Unit* self;
    // The owners up to the neutral one that are self's enemies, and those
    // not allied with it, as bits: the scan asks for each unit it meets.
    uint32_t enemyOwners;
    uint32_t unalliedOwners;
    // What the filter asks of self, the same for every unit it meets (the
    // filter changes nothing of self's), each taken the first time the
    // filter gets that far: whether self is unarmed (-1 not yet known), and
    // its reach and orders.
    int32_t unarmed;
    bool filled;
    bool hasRanged;
    bool stands;
    bool hasLeash;
    int32_t priority;
    float footprint;
    float rangedMin, rangedMax, meleeMin, meleeMax;
    float sight;
    float rangeBonus;
    Z_Vector leash;
    // Self's kill-time weapons, taken when first needed.
    bool hasMeleeWeapon, hasRangedWeapon;
    KillWeapon melee, ranged;
};

void AcquireFillScanContext(ScanContext* c)
{
    Unit* q = c->self;
    c->hasRanged = AcquireHasRanged(q);
    c->priority = q->GetOrderPriority();
    c->stands = c->priority == 4 || !q->CanBeOrdered();
    c->hasLeash = c->priority == 3 && AcquireLeashPoint(q, &c->leash);
    c->footprint = q->GetFootprintRadius();
    q->GetWeaponRange2(&c->rangedMin, &c->rangedMax);
    q->GetWeaponRange(&c->meleeMin, &c->meleeMax);
    c->sight = static_cast<float>(q->GetSightRange());
    c->rangeBonus = AcquireRangeBonus(q);
    c->hasMeleeWeapon = c->hasRangedWeapon = false;
    c->filled = true;
}

// Whether the unit is one the filter looks at beyond its first step:
// another unit in play that is an enemy, or a herd horse of nobody allied.
// The filter changes nothing for the others.
bool AcquireIsOpponent(const Unit* q, const Unit* t)
{
    if (t == nullptr || t == q || !t->IsInUse())
        return false;
    return PlayerManager::AreEnemies(q->m_Owner, t->m_Owner) ||
           (t->m_Kind == KIND_HERD_HORSE && !PlayerManager::AreAllies(q->m_Owner, t->m_Owner));
}

// AcquireIsOpponent by the scan's owner bits.
__attribute__((always_inline)) inline bool AcquireIsScanOpponent(const ScanContext* c, const Unit* t)
{
    if (t == nullptr || t == c->self || !t->IsInUse())
        return false;
    const int32_t owner = t->m_Owner;
    if (owner < 0 || owner > UNIT_NEUTRAL_OWNER)
        return AcquireIsOpponent(c->self, t);
    const uint32_t bit = 1u << owner;
    return (c->enemyOwners & bit) != 0 || (t->m_Kind == KIND_HERD_HORSE && (c->unalliedOwners & bit) != 0);
}


int32_t AcquireOfferCandidate(uint32_t id, void* user)
{
    ScanContext* c = static_cast<ScanContext*>(user);
    Unit* q = c->self;
    Unit* t = UnitManager::GetUnit(id);
    // 1. Enemies, and herd horses of nobody allied.
    if (!AcquireIsScanOpponent(c, t))
        return 0;
    t->m_TargetScore = 0.0f;
    if (t->IsDead())
        return 0;
    // 2. Horses, and herd horses unless the kind fights them.
    if (AcquireIsHorse(t->m_Kind))
        return 0;
    if (t->m_Kind == KIND_HERD_HORSE && !UnitKindData::FightsHerdHorses(q->m_pKindData))
        return 0;
    // 3. Too close to shoot down at from a building.
    if (q->m_InBuilding) {
        const float minimum = UnitKindData::GetInBuildingMinimum(q->m_pClanData);
        if (CombatDistance2(q->m_AnchorPos, t->m_AnchorPos) < minimum * minimum)
            return 0;
    }
    // 4. Hidden, camouflaged, or out of an unarmed unit's reach.
    if (t->IsHiddenFrom(q->m_Owner) || (t->IsCamouflaged() && q->m_Kind != kKindSeesCamouflage))
        return 0;
    if (c->unarmed < 0)
        c->unarmed = q->IsUnarmed() != 0 ? 1 : 0;
    if (c->unarmed != 0 && (t->m_InBuilding || t->m_Stamina <= 0))
        return 0;
    // 5. Orders that make a unit no target.
    const int32_t kind = t->GetCurrentOrderKind();
    if (AcquireKindIn(kind, {0, 6, 7, 8, 10, 32, 37, 38, 39, 47}) || t->IsUntargetableNow())
        return 0;
    // 6. The garrison of the building q fights in melee.
    if (q->m_MeleeEngaged && q->m_EngageTargetClass == OBJECT_CLASS_BUILDING) {
        Building* b = GetBuildingFromHandle(q->m_EngageTargetHandle, 0);
        if (b != nullptr && b->GetGarrison() == t)
            return 0;
    }
    // 7. Reach.
    if (!c->filled)
        AcquireFillScanContext(c);
    const float sq = c->footprint, st = t->GetFootprintRadius();
    const float rangedMin = c->rangedMin, rangedMax = c->rangedMax, meleeMax = c->meleeMax;
    const float sight = c->sight;
    float g = st + 2.0f * sq + rangedMax;
    if (sight > g)
        g = sight;
    g += c->rangeBonus;
    Z_Vector qPos, tPos;
    q->GetPosition(qPos);
    t->GetPosition(tPos);
    const float d2 = CombatDistance2(qPos, tPos);
    if (d2 > g * g)
        return 0;
    const bool hasRanged = c->hasRanged;
    const bool full = t->GetAttackerCount() >= t->GetMaxAttackers();
    // 8. A full ring keeps out a unit without a ranged weapon.
    if (!hasRanged && full)
        return 0;
    bool rangedOnly = false;
    const int32_t priority = c->priority;
    // 9. A guard reaches only so far from its leash point.
    if (priority == 3 && c->hasLeash) {
        const float l2 = CombatDistance2(tPos, c->leash);
        const float meleeReach = g + sq + meleeMax;
        if (l2 > meleeReach * meleeReach) {
            const float rangedReach = g + rangedMax + sq;
            if (l2 > rangedReach * rangedReach)
                return 0;
            rangedOnly = true;
        }
    }
    // 10. A unit that must stand shoots only what lies in its band.
    if (c->stands) {
        const float meleeReach = sq + st + meleeMax;
        if (d2 > meleeReach * meleeReach) {
            const float outer = st + 2.0f * sq + rangedMax;
            if (d2 < rangedMin * rangedMin || d2 > outer * outer)
                return 0;
            rangedOnly = true;
        }
    }
    // 11. The costs.
    const bool meleePossible = !full && !q->m_InBuilding && !rangedOnly;
    if (meleePossible && !c->hasMeleeWeapon) {
        c->melee = AcquireKillWeaponOf(q, 0, 1);
        c->hasMeleeWeapon = true;
    }
    if (hasRanged && !c->hasRangedWeapon) {
        c->ranged = AcquireKillWeaponOf(q, 1, 1);
        c->hasRangedWeapon = true;
    }
    const float km = meleePossible ? AcquireKillTime(c->melee, t) : -1.0f;
    const float kr = hasRanged ? AcquireKillTime(c->ranged, t) : -1.0f;
    // 12. The choice of weapon.
    if (km < 0.0f && kr < 0.0f)
        return 0;
    bool ranged;
    if (km < 0.0f)
        ranged = true;
    else
        ranged = kr >= 0.0f && km >= kr;
    if (full)
        ranged = true;
    t->m_TargetByRanged = ranged ? 1 : 0;
    const float cost = ranged ? kr : km;
    // 13. The threat t poses to q.
    const float tm = AcquireKillTime(AcquireKillWeaponOf(t, 0, 0), q);
    const float tr = AcquireKillTime(AcquireKillWeaponOf(t, 1, 0), q);
    float threat;
    if (tm >= 0.0f && (tr < 0.0f || tm <= tr))
        threat = tm;
    else
        threat = tr;
    t->m_TargetScore = threat - cost;
    sCandidates[sCandidateCount++] = t;
    return 0;
}

// --- Buildings ----------------------------------------------------------------------------------

struct BuildingScan
{
    Unit* self;
    float rangedMin, rangedMax;
    bool stands;
    bool hasRanged;
    Building* best;
    float bestDistance;
};

int32_t AcquireOfferBuilding(uint32_t id, void* user)
{
    BuildingScan* s = static_cast<BuildingScan*>(user);
    Unit* u = s->self;
    Building* b = BuildingManager::GetBuilding(id);
    if (b == nullptr || b->IsDead() || !PlayerManager::AreEnemies(u->m_Owner, b->GetOwner()) ||
        b->IsHiddenFrom(u->m_Owner))
        return 0;
    if (!BuildingData::IsAttackable(b->GetRow()))
        return 0;
    Z_Vector at;
    b->GetPosition(at);
    float reach = static_cast<float>(u->GetSightRange()) + Unit::GetTargetRadius(b);
    if (s->rangedMax > reach)
        reach = s->rangedMax;
    const float d2 = CombatDistance2(u->m_Position, at);
    if (d2 > reach * reach)
        return 0;
    if (s->stands) {
        if (!s->hasRanged || !u->HasLineOfSight(at, 1))
            return 0;
        Z_Vector p;
        b->GetNearestPoint(u->m_Position, p);
        const float pd2 = CombatDistance2(u->m_Position, p);
        const float outer = 2.0f * u->GetFootprintRadius() + s->rangedMax;
        if (pd2 < s->rangedMin * s->rangedMin || pd2 > outer * outer)
            return 0;
    } else if (!s->hasRanged) {
        int32_t slot = 0;
        float distance = 0.0f;
        if (!b->FindNearestFreeSlot(u->m_Position, &slot, &distance))
            return 0;
    }
    if (s->best == nullptr || d2 < s->bestDistance) {
        s->best = b;
        s->bestDistance = d2;
    }
    return 0;
}

// --- Support units ------------------------------------------------------------------------------

struct AbilityScan
{
    Unit* self;
    float radius;
    int32_t priority;
    bool stands;
    bool hasLeash;
    Z_Vector leash;
    Unit* best;
    float bestFraction;
};

int32_t AcquireOfferPatient(uint32_t id, void* user)
{
    AbilityScan* s = static_cast<AbilityScan*>(user);
    Unit* u = s->self;
    Unit* h = UnitManager::GetUnit(id);
    if (h == nullptr || !h->IsInUse() || h->IsDead() || !PlayerManager::AreAllies(u->m_Owner, h->m_Owner) ||
        UnitKindData::RefusesAbilities(h->m_pKindData))
        return 0;
    if (h->m_ReservedByCaster != 0 && h->m_ReservedByCaster != u->GetHandle())
        return 0;
    const int32_t max = h->GetMaxHealth();
    if (max <= 0)
        return 0;
    const float fraction = static_cast<float>(h->m_Health) / 65536.0f / static_cast<float>(max);
    if (fraction >= kWoundedFraction || (s->best != nullptr && fraction >= s->bestFraction))
        return 0;
    const float f = h->GetFootprintRadius() + u->GetFootprintRadius() + s->radius;
    if (s->priority == 3 && s->hasLeash && CombatDistance2(h->m_Position, s->leash) > f * f)
        return 0;
    if (s->stands && CombatDistance2(h->m_Position, u->m_Position) > f * f)
        return 0;
    s->best = h;
    s->bestFraction = fraction;
    return 0;
}

// --- Calls for help -----------------------------------------------------------------------------

struct HelpCall
{
    Unit* attacker;
    GameObject* victim;
    int32_t victimOwner;
    bool victimIsUnit;
    bool victimDirect;
    bool remember;
};

bool AcquireIsSuitableResponderBeyond(Unit* h, const Order* current, const HelpCall& call);

// Every test below only reads; the cheap ones that turn most units of a
// battle away (in melee, commanded, busy) come first, inlined where the rings
// and the region's filing meet their units.
// The first of them, which read the unit alone (a unit in play, its
// current order and engagement): false for a unit no call finds suitable.
__attribute__((always_inline)) inline bool AcquireMaySuit(Unit* h)
{
    if (!h->IsInUse() || h->IsDead())
        return false;
    const Order* current = h->GetCurrentOrder();
    if (current == nullptr)
        return false;
    const int32_t priority = current->m_Priority;
    return !(priority == 4 || priority == 2 || h->m_MeleeEngaged || current->m_bDirect || h->m_InBuilding ||
             h->m_WatchAfterMove || current->m_Kind == ORDER_ATTACK);
}

__attribute__((always_inline)) inline bool AcquireIsSuitableResponder(Unit* h, const HelpCall& call)
{
    if (h == nullptr || h == call.attacker || h == call.victim || !AcquireMaySuit(h))
        return false;
    return AcquireIsSuitableResponderBeyond(h, h->GetCurrentOrder(), call);
}

bool AcquireIsSuitableResponderBeyond(Unit* h, const Order* current, const HelpCall& call)
{
    const int32_t priority = current->m_Priority;
    if (h->m_RangedEngaged && !(current->m_Kind == ORDER_ATTACK && current->GetInt(ATTACK_AUTOMATIC) &&
                                current->GetInt(ATTACK_CLASS) == OBJECT_CLASS_BUILDING))
        return false;
    if (AcquireKindIn(current->m_Kind, {3, 5, 6, 7, 8, 17, 18, 19, 20, 26, 31, 34, 35, 41, 42, 44}))
        return false;
    if (current->m_Kind == ORDER_GATHER_RICE && current->GetInt(20) == 4)
        return false;
    if (call.victimIsUnit) {
        if (!PlayerManager::AreAllies(h->m_Owner, call.victimOwner) || call.victimDirect)
            return false;
        if (IsPeasantType(h) && !IsPeasantType(static_cast<Unit*>(call.victim)))
            return false;
    } else if (IsPeasantType(h) || !PlayerManager::AreAllies(h->m_Owner, call.victimOwner)) {
        return false;
    }
    if (AcquireIsSupport(h) || h->IsHorseKind() || h->IsCamouflaged() || h->IsBadlyWounded())
        return false;
    if (current->m_Kind == ORDER_MOVE && current->GetInt(ATTACK_CLASS) == OBJECT_CLASS_UNIT) {
        if (GameObject* chased = GetObjectByClass(OBJECT_CLASS_UNIT, current->GetInt(ATTACK_HANDLE))) {
            Z_Vector at;
            chased->GetPosition(at);
            if (CombatDistance2(h->m_Position, at) <= kChaseBusyDistance2)
                return false;
        }
    }
    if (priority == 3) {
        const float r = static_cast<float>(h->GetSightRange());
        Z_Vector at;
        call.attacker->GetPosition(at);
        float reach = -1.0f;
        Z_Vector point;
        if (h->m_LeashClass == OBJECT_CLASS_UNIT || h->m_LeashClass == OBJECT_CLASS_BUILDING) {
            if (GameObject* guarded = GetObjectByClass(h->m_LeashClass, h->m_LeashHandle)) {
                guarded->GetPosition(point);
                reach = h->m_LeashClass == OBJECT_CLASS_UNIT ? 0.5f * r : 1.4f * r;
            }
        } else if (h->m_LeashPosValid) {
            point = h->m_LeashPos;
            reach = r;
        }
        if (reach >= 0.0f && CombatDistance2(at, point) > reach * reach)
            return false;
    }
    return true;
}

// The responder answers: a fighter attacks, a support unit follows the
// victim.
void AcquireAnswerCall(Unit* h, const HelpCall& call)
{
    if (AcquireIsSupport(h)) {
        if (call.victimIsUnit)
            h->PushMoveToObject(call.victim, 1, h->GetOrderPriority(), 0, static_cast<float>(h->GetSightRange()),
                                nullptr, 0);
        return;
    }
    h->DropAutomaticAttack();
    const Order* current = h->GetCurrentOrder();
    const int32_t modifier = current != nullptr ? current->m_Modifier : 0;
    h->PushAttack(call.attacker, 0, modifier, h->GetOrderPriority(), 1);
    if (call.victimIsUnit)
        TheComputerPlayers().OnHelpGiven(h, static_cast<Unit*>(call.victim), call.attacker);
}

// What one call for help learns of the units its rings look at. The
// second rings overlap the first and each other, so most units stand in
// many rings of the call; a unit is settled once no later ring of the call
// can change anything by looking at it again, and the rings pass over it:
// - A unit turned away (not on the victim's side, or not suitable) stays
//   turned away. The tests read the unit's own orders, engagement, health
//   and abilities and the positions of the call's units and of what it
//   chases or guards; an answer changes only the answering unit's own state
//   (its orders, engagement, path, pairing and claims), never another
//   unit's orders, engagement, health or position.
// - A unit whose answer replaced an automatic attack with the attack on
//   the call's attacker, over the same order below and left standing, would
//   only do that again: its automatic attack finishes (the same callbacks
//   over the same order below), the same attack is pushed into the same
//   node (the order pool hands out the node it took back last) and every
//   step sets what it sets to the same value, whether it answers or not.
//   Support units (they follow the victim), peasants (their loads and job
//   records) and a unit in its swing (finishing an attack then finishes
//   the swing) are not settled so.
// Nothing moves while the rings run; should the unit index change all the
// same, the call forgets what it learnt and every later ring looks at all
// its units.
//
// The second rings look at the units of their region through a grid of the
// footprints' centres filled once per call, from which settled units drop
// out as the rings meet them. The grid has about as many cells as the
// region has units filed (up to its largest side), so a ring looks at few
// empty cells; which cell a unit lies in changes only the order a ring
// gathers its units in, and that is put in the walk's order after.
struct RingCandidate
{
    Unit* unit;
    uint16_t slot;
};

struct HelpCallMemory
{
    static constexpr uint32_t kGridSide = 24;  // the largest side
    static constexpr uint16_t kNone = 0xFFFF;

    struct Entry
    {
        uint16_t id;
        uint16_t slot;
        uint16_t next;
    };

    bool inCall = false;
    bool active = false;
    // No unit settled in this call yet (so none waiting either).
    bool untouched = false;
    uint32_t epoch = 0;
    uint32_t indexChanges = 0;
    uint32_t settled[UNIT_POOL_CAPACITY] = {};
    uint32_t settledWhilePoolEmpty[UNIT_POOL_CAPACITY] = {};
    // The region: the rectangle whose rings it serves, the grid's first
    // centre keys and the keys a cell spans.
    bool hasRegion = false;
    ProximityRect region{};
    uint32_t keyX0 = 0, keyY0 = 0, cellKeys = 1, side = 1;
    uint32_t entryCount = 0;
    uint16_t heads[kGridSide * kGridSide];
    Entry entries[UNIT_POOL_CAPACITY];

    void Begin()
    {
        inCall = active = untouched = true;
        hasRegion = false;
        if (++epoch == 0) {
            std::memset(settled, 0, sizeof(settled));
            std::memset(settledWhilePoolEmpty, 0, sizeof(settledWhilePoolEmpty));
            epoch = 1;
        }
        indexChanges = gUnitProximity.GetChangeCount();
    }
    void End() { inCall = active = hasRegion = false; }
    // Something this memory cannot follow happened during the call.
    void Forget() { active = hasRegion = false; }
    void CheckIndex()
    {
        if (active && gUnitProximity.GetChangeCount() != indexChanges)
            Forget();
    }
    bool IsSettled(uint32_t id) const { return active && id < UNIT_POOL_CAPACITY && settled[id] == epoch; }
    bool IsWaiting(uint32_t id) const
    {
        return active && id < UNIT_POOL_CAPACITY && settledWhilePoolEmpty[id] == epoch;
    }
    void Unsettle(uint32_t id)
    {
        if (id < UNIT_POOL_CAPACITY)
            settledWhilePoolEmpty[id] = 0;
    }
    void Settle(uint32_t id)
    {
        if (active && id < UNIT_POOL_CAPACITY) {
            settled[id] = epoch;
            untouched = false;
        }
    }
    void SettleWhilePoolEmpty(uint32_t id)
    {
        if (active && id < UNIT_POOL_CAPACITY) {
            settledWhilePoolEmpty[id] = epoch;
            untouched = false;
        }
    }
    uint32_t CellOf(uint32_t key, uint32_t key0) const
    {
        const uint32_t c = key > key0 ? (key - key0) / cellKeys : 0;
        return c < side ? c : side - 1;
    }
    void BuildRegion(const ProximityRect& rings, const HelpCall& call);
    // The unsettled units whose footprints answer the box (without those
    // settled while the pool has no node, with passWaiting), when the region
    // serves it; false when the box lies outside the region.
    bool Gather(const ProximityRect& box, const ProximityIndex::RectKeys& keys, bool passWaiting,
                std::vector<RingCandidate>* out);
};

HelpCallMemory sHelpMemory;
std::vector<RingCandidate> sRingCandidates;
std::vector<uint64_t> sRingOrder;

// What of a responder's suitability no answer to the same call can change:
// a unit out of play, dead, the attacker or the victim, or not on the
// victim's side never answers it. Who is allied with the victim's owner is
// asked once per region or ring.
struct RegionFiling
{
    const HelpCall* call;
    // The owners up to the neutral one allied with the victim's, as bits.
    uint32_t alliedOwners;

    // The same by side codes (see UnitSideOf): the allied owners' with or
    // without a herd horse, in play or not, and any other owner's, whom
    // MayBeAllied lets through.
    uint64_t alliedSides;

    explicit RegionFiling(const HelpCall& c) : call(&c), alliedOwners(0), alliedSides(0)
    {
        for (int32_t p = 0; p <= UNIT_NEUTRAL_OWNER; ++p)
            alliedOwners |= PlayerManager::AreAllies(p, c.victimOwner) ? 1u << p : 0u;
        for (uint32_t p = 0; p <= kSideOtherOwner; ++p)
            if (p == kSideOtherOwner || ((alliedOwners >> p) & 1u) != 0)
                for (uint32_t extra : {0u, kSideHerdHorse, kSideOutOfPlay, kSideHerdHorse + kSideOutOfPlay})
                    alliedSides |= 1ull << (p + extra);
    }
    // Every test reads and changes nothing: the cheapest come first (in a
    // battle most units met are the other side's).
    bool MayEverRespond(Unit* h) const
    {
        if (h == nullptr || h == call->attacker || h == call->victim || (call->victimIsUnit && call->victimDirect))
            return false;
        const int32_t owner = h->m_Owner;
        if (owner < 0 || owner > UNIT_NEUTRAL_OWNER) {
            if (!PlayerManager::AreAllies(owner, call->victimOwner))
                return false;
        } else if (((alliedOwners >> owner) & 1u) == 0) {
            return false;
        }
        return h->IsInUse() && !h->IsDead();
    }
    // Whether the unit filed under the id is on the victim's side as far as
    // its owner tells, read before its footprint is tested against a box: a
    // unit turned away here is one MayEverRespond turns away (in a battle
    // most units a ring or region looks at are the other side's), and it
    // stays turned away for the whole call, so passing over it unsettled
    // finds the same candidates.
    // Asked by the unit's side code, without reading the unit.
    bool MayBeAllied(uint32_t id) const { return ((alliedSides >> UnitSideCode(id)) & 1u) != 0; }
};

inline int32_t AcquireFileRegionUnit(uint32_t id, uint16_t slot, void* user)
{
    HelpCallMemory& m = sHelpMemory;
    if (m.IsSettled(id) || m.entryCount >= UNIT_POOL_CAPACITY)
        return 1;
    // A unit the rings would turn away when they meet it is settled now: it
    // stays turned away for the rest of the call (see above), and the rings
    // pass over it.
    const RegionFiling& filing = *static_cast<const RegionFiling*>(user);
    const HelpCall& call = *filing.call;
    Unit* h = UnitManager::GetUnit(id);
    if (!filing.MayEverRespond(h) || !AcquireIsSuitableResponder(h, call)) {
        m.Settle(id);
        return 1;
    }
    m.entries[m.entryCount++] = HelpCallMemory::Entry{static_cast<uint16_t>(id), slot, HelpCallMemory::kNone};
    return 1;
}

void HelpCallMemory::BuildRegion(const ProximityRect& rings, const HelpCall& call)
{
    if (!active)
        return;
    // Every footprint that answers a box inside `rings` lies within the
    // largest footprint of it, so it answers the widened rectangle too.
    const float wx = gUnitProximity.GetLargestWidth() + 1.0f, wy = gUnitProximity.GetLargestHeight() + 1.0f;
    const ProximityRect wide{rings.x0 - wx, rings.y0 - wy, rings.x1 + wx, rings.y1 + wy};
    uint32_t x1 = 0, y1 = 0;
    gUnitProximity.GetCentreKeyRange(wide, &keyX0, &x1, &keyY0, &y1);
    const uint32_t span = (x1 - keyX0 > y1 - keyY0 ? x1 - keyX0 : y1 - keyY0) + 1;
    entryCount = 0;
    RegionFiling filing(call);
    // The unit index's visits with the filing inlined (the query's own); a
    // unit settled already (most of the first ring's), one of the other
    // side's or one turned away by its own state (in a battle most units of
    // the victim's side are attacking already) is passed over before its
    // footprint is tested against the rectangle: each stays turned away for
    // the call, and the region files only units the rings may answer.
    gUnitProximity.VisitRectAnyOrderPassing(
        gUnitProximity.GetRectKeys(wide),
        [this, &filing](uint16_t id) {
            return filing.MayBeAllied(id) && !IsSettled(id) && AcquireMaySuit(UnitManager::GetUnit(id));
        },
        [&filing](uint16_t id, uint16_t slot) { return AcquireFileRegionUnit(id, slot, &filing); });
    side = 1;
    while (side < kGridSide && side * side < entryCount)
        ++side;
    cellKeys = (span + side - 1) / side;
    for (uint32_t c = 0; c < side * side; ++c)
        heads[c] = kNone;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint32_t kx = 0, ky = 0;
        gUnitProximity.GetFootprintCentreKeys(entries[i].slot, &kx, &ky);
        const uint32_t cell = CellOf(ky, keyY0) * side + CellOf(kx, keyX0);
        entries[i].next = heads[cell];
        heads[cell] = static_cast<uint16_t>(i);
    }
    region = rings;
    hasRegion = true;
}

bool HelpCallMemory::Gather(const ProximityRect& box, const ProximityIndex::RectKeys& keys, bool passWaiting,
                            std::vector<RingCandidate>* out)
{
    if (!active || !hasRegion || box.x0 < region.x0 || box.y0 < region.y0 || box.x1 > region.x1 ||
        box.y1 > region.y1)
        return false;
    uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    gUnitProximity.GetCentreKeyRange(keys, &x0, &x1, &y0, &y1);
    const uint32_t cx0 = CellOf(x0, keyX0), cx1 = CellOf(x1, keyX0);
    const uint32_t cy0 = CellOf(y0, keyY0), cy1 = CellOf(y1, keyY0);
    for (uint32_t cy = cy0; cy <= cy1; ++cy)
        for (uint32_t cx = cx0; cx <= cx1; ++cx) {
            uint16_t* link = &heads[cy * side + cx];
            while (*link != kNone) {
                Entry& e = entries[*link];
                if (settled[e.id] == epoch) {
                    *link = e.next;  // settled for the rest of the call
                    continue;
                }
                if (!(passWaiting && settledWhilePoolEmpty[e.id] == epoch) &&
                    gUnitProximity.FootprintAnswers(keys, e.slot))
                    out->push_back(RingCandidate{UnitManager::GetUnit(e.id), e.slot});
                link = &e.next;
            }
        }
    return true;
}

// A ring's gathering from the unit index: the units that may answer the
// call; while the call remembers, without those the ring would turn away
// (settled as they are met, see AcquireGatherRing).
struct RingCollect
{
    RegionFiling filing;
    bool passWaiting;
    bool judge;
};

inline int32_t AcquireCollectCandidate(uint32_t id, uint16_t slot, void* user)
{
    const RingCollect& c = *static_cast<const RingCollect*>(user);
    if (sHelpMemory.IsSettled(id) || (c.passWaiting && sHelpMemory.IsWaiting(id)))
        return 1;
    Unit* h = UnitManager::GetUnit(id);
    if (!c.filing.MayEverRespond(h)) {
        if (h != nullptr)
            sHelpMemory.Settle(h->GetPoolIndex());
        return 1;
    }
    if (c.judge && !sHelpMemory.IsWaiting(h->GetPoolIndex()) && !AcquireIsSuitableResponder(h, *c.filing.call)) {
        sHelpMemory.Settle(h->GetPoolIndex());
        return 1;
    }
    sRingCandidates.push_back(RingCandidate{h, slot});
    return 1;
}

// A responder's orders as its answer finds them.
struct AnswerStart
{
    const Order* top;
    const Order* below;
    int32_t size;
    // The answer finishes the automatic attack on top (and nothing else)
    // before it pushes its own.
    bool finishesAttack;
    // The answer finishes none of the responder's orders.
    bool finishesNothing;
};

AnswerStart AcquireAnswerStart(const Unit* h)
{
    AnswerStart s{h->GetCurrentOrder(), h->GetOrderBelow(), h->GetOrderCount(), false, true};
    if (s.top == nullptr || h->IsEngaged())
        return s;
    const auto automatic = [](const Order* o) {
        return o != nullptr && o->m_Kind == ORDER_ATTACK && o->GetInt(ATTACK_AUTOMATIC) && !o->m_bDirect;
    };
    s.finishesAttack = automatic(s.top);
    s.finishesNothing = !s.finishesAttack && !(s.top->m_Kind == ORDER_MOVE && automatic(s.below));
    return s;
}

// Whether another answer to the call would leave the responder as this one
// left it (see HelpCallMemory), and whether that holds only while the order
// pool has no node to give.
enum class AnswerRepeat { Changes, Same, SameWhilePoolEmpty };

AnswerRepeat AcquireAnswerRepeat(Unit* h, const HelpCall& call, const AnswerStart& start)
{
    if (IsPeasantKind(h->m_Kind) || AcquireIsSupport(h) || h->m_InBuilding)
        return AnswerRepeat::Changes;
    const Order* top = h->GetCurrentOrder();
    if (top == nullptr)
        return AnswerRepeat::Changes;
    if (start.finishesAttack) {
        // Its attack replaced the one finished, over the same order.
        const bool stands = top->m_Kind == ORDER_ATTACK && top->GetInt(ATTACK_AUTOMATIC) && !top->m_bDirect &&
                            top->GetInt(ATTACK_CLASS) == OBJECT_CLASS_UNIT &&
                            top->GetInt(ATTACK_HANDLE) == call.attacker->GetHandle() &&
                            h->GetOrderBelow() == start.below && !h->IsEngaged() && h->GetAnimation() != 2;
        return stands ? AnswerRepeat::Same : AnswerRepeat::Changes;
    }
    // Nothing was finished and nothing pushed: the attack was refused (the
    // order on top, the unit's room for orders or the pool's).
    if (!start.finishesNothing || top != start.top || h->GetOrderCount() != start.size ||
        AcquireKindIn(top->m_Kind, {ORDER_MOUNT, ORDER_DISMOUNT, ORDER_FORCED_DISMOUNT, ORDER_TOWER_TELEPORT,
                                    ORDER_REAR_UP}))
        return AnswerRepeat::Changes;
    return OrderManager::GetFreeCount() == 0 ? AnswerRepeat::SameWhilePoolEmpty : AnswerRepeat::Same;
}

// The candidates of a ring above `base` (see AcquireScanRing), put in the
// order the ordered rectangle query visits them: the count of them, found in
// that order above the ones gathered.
size_t AcquireGatherRing(const ProximityRect& box, const ProximityIndex::RectKeys& keys, bool passWaiting,
                         const HelpCall& call, size_t base, bool* judged)
{
    // The region files only units that may answer the call. Gathered from
    // the unit index, the ring takes only those too; while the call
    // remembers, a unit the ring would turn away when it meets it is settled
    // as it is gathered, as the region's filing does: it stays turned away
    // (see HelpCallMemory), and only the others are put in order; one the
    // other side's, or turned away by its own state, is passed over before
    // its footprint is tested. A unit waiting for a node is left to its turn.
    const bool fromRegion = sHelpMemory.Gather(box, keys, passWaiting, &sRingCandidates);
    *judged = !fromRegion && sHelpMemory.active;
    if (!fromRegion && *judged && sHelpMemory.untouched) {
        // The call's first ring: no unit is settled or waiting yet, and the
        // ones this gathering settles it has met already (a unit is filed
        // once), so neither is asked.
        RingCollect collect{RegionFiling(call), passWaiting, true};
        gUnitProximity.VisitRectAnyOrderPassing(
            keys,
            [&collect](uint16_t id) {
                if (collect.filing.MayBeAllied(id) && AcquireMaySuit(UnitManager::GetUnit(id)))
                    return true;
                sHelpMemory.Settle(id);
                return false;
            },
            [&collect](uint16_t id, uint16_t slot) { return AcquireCollectCandidate(id, slot, &collect); });
    } else if (!fromRegion) {
        RingCollect collect{RegionFiling(call), passWaiting, *judged};
        gUnitProximity.VisitRectAnyOrderPassing(
            keys,
            [passWaiting, &collect](uint16_t id) {
                if (sHelpMemory.IsSettled(id) || (passWaiting && sHelpMemory.IsWaiting(id)))
                    return false;
                if (collect.filing.MayBeAllied(id) &&
                    (!collect.judge || sHelpMemory.IsWaiting(id) || AcquireMaySuit(UnitManager::GetUnit(id))))
                    return true;
                // Turned away, whether its footprint meets the ring or not:
                // it stays turned away for the rest of the call, and the
                // region built after the first ring (which looks at most of
                // the ring's units again) passes over it unread.
                sHelpMemory.Settle(id);
                return false;
            },
            [&collect](uint16_t id, uint16_t slot) { return AcquireCollectCandidate(id, slot, &collect); });
    }
    const size_t count = sRingCandidates.size() - base;
    if (count == 0)
        return 0;
    // Sorted by visit key (the key above the candidate's place in one word),
    // then each run of equal keys by VisitsBefore.
    sRingOrder.resize(count);
    for (size_t i = 0; i < count; ++i)
        sRingOrder[i] = (static_cast<uint64_t>(gUnitProximity.VisitOrderKey(keys, sRingCandidates[base + i].slot))
                         << 32) |
                        i;
    std::sort(sRingOrder.begin(), sRingOrder.end());
    sRingCandidates.reserve(base + 2 * count);
    for (size_t i = 0; i < count; ++i)
        sRingCandidates.push_back(sRingCandidates[base + static_cast<uint32_t>(sRingOrder[i])]);
    const auto first = sRingCandidates.begin() + static_cast<std::ptrdiff_t>(base + count);
    for (size_t i = 1; i < count;) {
        size_t j = i;
        while (j < count && (sRingOrder[j] >> 32) == (sRingOrder[i - 1] >> 32))
            ++j;
        if (j > i)
            std::sort(first + static_cast<std::ptrdiff_t>(i - 1), first + static_cast<std::ptrdiff_t>(j),
                      [&keys](const RingCandidate& a, const RingCandidate& b) {
                          return gUnitProximity.VisitsBefore(keys, a.slot, b.slot);
                      });
        i = j + 1;
    }
    return count;
}

// One ring: the units whose footprints answer the square, in the order the
// ordered rectangle query visits them, each judged when its turn comes,
// after the answers before it have changed what they changed.
void AcquireScanRing(const Z_Vector& centre, float half, HelpCall& call, bool remember)
{
    if (half <= 0.0f || !gUnitProximity.IsInitialised())
        return;
    call.remember = remember;
    sHelpMemory.CheckIndex();
    const ProximityRect box{centre.x - half, centre.y - half, centre.x + half, centre.y + half};
    const ProximityIndex::RectKeys keys = gUnitProximity.GetRectKeys(box);
    // An answer could call for help in turn, so the rings in progress share
    // one stack of candidates.
    const size_t base = sRingCandidates.size();
    // While the pool has no node, the units settled so wait outside the
    // ring; should an answer free a node, they come back for the rest of it.
    bool passWaiting = sHelpMemory.active && OrderManager::GetFreeCount() == 0;
    bool judged = false;
    size_t count = AcquireGatherRing(box, keys, passWaiting, call, base, &judged);
    size_t end = sRingCandidates.size();
    size_t i = base + count;
    while (i < end) {
        const RingCandidate c = sRingCandidates[i++];
        Unit* h = c.unit;
        const uint32_t id = h->GetPoolIndex();
        if (sHelpMemory.IsWaiting(id)) {
            if (OrderManager::GetFreeCount() == 0)
                continue;
            sHelpMemory.Unsettle(id);
        }
        if (!AcquireIsSuitableResponder(h, call)) {
            sHelpMemory.Settle(id);
            continue;
        }
        const AnswerStart start = AcquireAnswerStart(h);
        AcquireAnswerCall(h, call);
        if (call.remember && sResponderCount < UNIT_POOL_CAPACITY)
            sResponders[sResponderCount++] = h;
        if (sHelpMemory.active)
            switch (AcquireAnswerRepeat(h, call, start)) {
            case AnswerRepeat::Same:
                sHelpMemory.Settle(id);
                break;
            case AnswerRepeat::SameWhilePoolEmpty:
                sHelpMemory.SettleWhilePoolEmpty(id);
                break;
            case AnswerRepeat::Changes:
                // Turned away now (most answers leave their attack on top,
                // which no ring answers), the unit stays turned away for the
                // rest of the call (see HelpCallMemory): the later rings and
                // the region pass over it instead of gathering, ordering and
                // judging it again.
                if (!AcquireIsSuitableResponder(h, call))
                    sHelpMemory.Settle(id);
                break;
            }
        // The ring again with the waiting units once an answer freed a
        // node, or with every unit once the call forgot what it learnt
        // (the units turned away at gathering may answer now), from the
        // first unit it visits after this one.
        if ((passWaiting && OrderManager::GetFreeCount() > 0) || (judged && !sHelpMemory.active)) {
            const uint32_t atKey = gUnitProximity.VisitOrderKey(keys, c.slot);
            passWaiting = false;
            sRingCandidates.resize(base);
            count = AcquireGatherRing(box, keys, false, call, base, &judged);
            end = sRingCandidates.size();
            for (i = base + count; i < end; ++i) {
                const uint16_t slot = sRingCandidates[i].slot;
                const uint32_t key = gUnitProximity.VisitOrderKey(keys, slot);
                if (key > atKey || (key == atKey && slot != c.slot && gUnitProximity.VisitsBefore(keys, c.slot, slot)))
                    break;
            }
        }
    }
    sRingCandidates.resize(base);
}

}  // namespace

// --- Who the unit index holds where ---------------------------------------------------------------

namespace {

// Per owner (0 to the neutral one, then every other owner together), the
// cells of a 16 by 16 grid over the index's keys that the footprints filed
// for its units, [0], and for its herd horses, [1], reach: every footprint
// the index holds for a unit in play lies in cells of its owner's marks. The
// first scan of each game turn works them out afresh from the index itself,
// and filings and moves after it add cells; a turn without a scan (as while
// no side has an enemy) files nothing.
struct FiledCells
{
    // Bit (row % 4) * 16 + column of word row / 4.
    uint64_t words[4] = {0, 0, 0, 0};
};
constexpr uint32_t kFiledCellShift = 12;  // 65536 keys in 16 cells
constexpr int32_t kFiledOwnerSlots = UNIT_NEUTRAL_OWNER + 2;
FiledCells sFiled[kFiledOwnerSlots][2];
bool sFiledKnown = false;

int32_t FiledOwnerSlot(int32_t owner)
{
    return owner >= 0 && owner <= UNIT_NEUTRAL_OWNER ? owner : UNIT_NEUTRAL_OWNER + 1;
}

// Marks the cells of the key ranges x0..x1 and y0..y1.
void MarkFiledCells(FiledCells& m, uint16_t x0, uint16_t x1, uint16_t y0, uint16_t y1)
{
    const uint32_t c0 = x0 >> kFiledCellShift, c1 = x1 >> kFiledCellShift;
    const uint64_t row = (2ull << c1) - (1ull << c0);
    for (uint32_t r = y0 >> kFiledCellShift; r <= (y1 >> kFiledCellShift); ++r)
        m.words[r >> 2] |= row << ((r & 3u) * 16u);
}

// The edges of the footprint filed in the slot as the index's nodes hold
// them (the slot and its partner on each axis), in its unit's owner's marks.
void FileFootprintKeys(const Unit* u, uint16_t slot)
{
    const uint32_t s = slot & 0xFFFEu;
    const ProximityIndex::Node* nx = gUnitProximity.GetNodes(0);
    const ProximityIndex::Node* ny = gUnitProximity.GetNodes(1);
    const uint16_t ax = nx[s].m_Key, bx = nx[s + 1].m_Key, ay = ny[s].m_Key, by = ny[s + 1].m_Key;
    const uint16_t x0 = ax < bx ? ax : bx, x1 = ax < bx ? bx : ax;
    const uint16_t y0 = ay < by ? ay : by, y1 = ay < by ? by : ay;
    FiledCells* marks = sFiled[FiledOwnerSlot(u->m_Owner)];
    MarkFiledCells(marks[0], x0, x1, y0, y1);
    if (u->m_Kind == KIND_HERD_HORSE)
        MarkFiledCells(marks[1], x0, x1, y0, y1);
}

void ClearFiled()
{
    for (auto& owner : sFiled)
        owner[0] = owner[1] = FiledCells();
    sFiledKnown = true;
}

// The first time: from every footprint the index holds, whatever list its
// unit is in (a unit the pool's lists no longer hold while it is released
// stays filed until it is unfiled, and the first scan may come then).
void WorkOutFiledFromIndex()
{
    ClearFiled();
    gUnitProximity.VisitFiled(
        [](uint32_t id, uint16_t slot) { FileFootprintKeys(UnitManager::GetUnit(id), slot); });
}

bool FiledMeets(const FiledCells& a, const FiledCells& b)
{
    return ((a.words[0] & b.words[0]) | (a.words[1] & b.words[1]) | (a.words[2] & b.words[2]) |
            (a.words[3] & b.words[3])) != 0;
}

// False when no footprint the index would answer for the rectangle belongs
// to a unit the scan's keep test takes: every footprint it answers has an
// edge in the rectangle's key range on each axis or spans it, so shares a
// key, and with it a cell, with the rectangle.
bool ScanMayMeetOpponent(const ScanContext& c, const ProximityIndex::RectKeys& k)
{
    if (!sFiledKnown)
        WorkOutFiledFromIndex();
    if (k.minX > k.maxX || k.minYKey > k.maxY)
        return true;
    FiledCells rect;
    MarkFiledCells(rect, k.minX, k.maxX, k.minYKey, k.maxY);
    for (int32_t p = 0; p <= UNIT_NEUTRAL_OWNER; ++p) {
        const uint32_t bit = 1u << p;
        if ((c.enemyOwners & bit) != 0 && FiledMeets(sFiled[p][0], rect))
            return true;
        if ((c.unalliedOwners & bit) != 0 && FiledMeets(sFiled[p][1], rect))
            return true;
    }
    return FiledMeets(sFiled[UNIT_NEUTRAL_OWNER + 1][0], rect);
}

}  // namespace

void ForgetScanPresence()
{
    sFiledKnown = false;
}

void NoteUnitFootprintFiled(const Unit* u)
{
    if (sFiledKnown && u->IsInProximityIndex() && gUnitProximity.IsInitialised())
        FileFootprintKeys(u, static_cast<uint16_t>(u->m_ProximitySlot));
}

// --- Kill time ------------------------------------------------------------------------------------

float EstimateKillTime(Unit* a, Unit* d, int32_t ranged, int32_t travel)
{
    return AcquireKillTime(AcquireKillWeaponOf(a, ranged, travel), d);
}

// --- Entry ----------------------------------------------------------------------------------------

// The use-ability order names its ability in word 24.
int32_t Unit::IsUntargetableNow() const
{
    const Order* o = GetCurrentOrder();
    return o != nullptr && o->m_Kind == ORDER_USE_ABILITY && UnitKindData::MakesUserUntargetable(o->GetInt(24)) ? 1 : 0;
}

void Unit::AcquireTarget(int32_t forced)
{
    // Up to the watch after a walk (3.) the steps only read, and a unit in
    // melee with a unit leaves at 2.: most units of a battle leave first.
    if (m_MeleeEngaged && m_EngageTargetClass != OBJECT_CLASS_BUILDING)
        return;
    // 1. Units that cannot act.
    if (IsDead() || IsHeld())
        return;
    if (!CanBeOrdered() && !m_InBuilding) {
        const BattleGearItem* gear = GetBattleGear();
        if (gear == nullptr || !gear->m_Active || gear->m_GearId != kGearKeepsAcquiring)
            return;
    }
    // 2. Kinds and situations that never look for targets.
    const Order* current = GetCurrentOrder();
    if (current == nullptr || AcquireIsHorse(m_Kind) || IsMountedType() || IsPeasantType(this) ||
        m_Kind == kKindNeverAcquires || (m_MeleeEngaged && m_EngageTargetClass != OBJECT_CLASS_BUILDING) ||
        current->m_Kind == ORDER_HOLD || current->m_Reserved != 0 || IsCamouflaged())
        return;
    // 3. After a commanded walk the unit only watches its surroundings.
    if (m_WatchAfterMove) {
        const int32_t kind = current->m_Kind;
        if (kind != ORDER_IDLE && kind != ORDER_GUARD && kind != ORDER_FOLLOWER)
            return;
        bool enemy = false;
        if (!AcquireIsSupport(this) && gUnitProximity.IsInitialised()) {
            struct Watch
            {
                Unit* self;
                bool found;
            } watch{this, false};
            const float half = static_cast<float>(GetSightRange());
            const ProximityRect box{m_Position.x - half, m_Position.y - half, m_Position.x + half, m_Position.y + half};
            gUnitProximity.QueryRect(
                [](uint32_t id, void* user) -> int32_t {
                    Watch* w = static_cast<Watch*>(user);
                    Unit* t = UnitManager::GetUnit(id);
                    if (!w->found && t != nullptr && t->IsInUse() && !t->IsDead() &&
                        !t->IsHiddenFrom(w->self->m_Owner) && t->GetCurrentOrderKind() != ORDER_NONE &&
                        PlayerManager::AreEnemies(w->self->m_Owner, t->m_Owner))
                        w->found = true;
                    return 0;
                },
                &watch, box);
            enemy = watch.found;
        }
        if (!enemy)
            m_WatchAfterMove = 0;
    }
    // 4. Commanded, leashed, shooting or holding units.
    if (current->m_bDirect || !IsWithinLeash() || (m_RangedEngaged && m_EngageTargetClass != OBJECT_CLASS_BUILDING) ||
        (m_InBuilding && !AcquireHasRanged(this) && !AcquireIsSupport(this)) || current->m_Priority == 2)
        return;
    // 5. Busy orders.
    const int32_t kind = current->m_Kind;
    if (AcquireKindIn(kind, {0, 5, 6, 7, 8, 10, 26, 31, 32, 34, 35, 37, 38, 39, 47}))
        return;
    if (kind == ORDER_ATTACK) {
        if (current->GetInt(ATTACK_CLASS) != OBJECT_CLASS_BUILDING)
            return;
        Building* b = GetBuildingFromHandle(static_cast<uint16_t>(current->GetInt(ATTACK_HANDLE)), 0);
        if (b != nullptr && b->GetGarrison() != nullptr)
            return;
    }
    // 6. Every sixth turn unless forced.
    if (!forced && m_AcquireCountdown > 0) {
        --m_AcquireCountdown;
        return;
    }
    m_AcquireCountdown = kAcquireInterval;
    // 7. The scans.
    if (AcquireIsSupport(this)) {
        AcquireAbilityTarget();
        return;
    }
    ScanForTargets();
    if (!AcquireBusyAttacking(this))
        AcquireBuildingTarget();
}

void Unit::ScanForTargets()
{
    if (!gUnitProximity.IsInitialised())
        return;
    float r = static_cast<float>(GetSightRange()) - 2.5f;
    const float rangedMax = AcquireRangedMax(this);
    if (rangedMax > r)
        r = rangedMax;
    if (IsPeasantType(this))
        r = 4.0f;
    r += AcquireRangeBonus(this);
    if (m_WatchAfterMove && !AcquireHasRanged(this)) {
        r *= 0.5f;
        r = r < 1.0f ? 1.0f : (r > 5.0f ? 5.0f : r);
        r += GetFootprintRadius();
    }
    sCandidateCount = 0;
    ScanContext context{};
    context.self = this;
    context.unarmed = -1;
    PlayerManager::RelationMasks(m_Owner, UNIT_NEUTRAL_OWNER, &context.enemyOwners, &context.unalliedOwners);
    // Among allies alone the scan finds nothing (and changes nothing).
    if (context.enemyOwners == 0 && !UnitKindData::FightsHerdHorses(m_pKindData))
        return;
    const ProximityRect box{m_Position.x - r, m_Position.y - r, m_Position.x + r, m_Position.y + r};
    // The crowd around a unit is mostly its own side: only opponents are put
    // in the walk's order.
    // A scan whose rectangle meets no opponent's footprints keeps no unit:
    // it finds nothing and leaves every unit as it was.
    if (!ScanMayMeetOpponent(context, gUnitProximity.GetRectKeys(box))) {
        ChooseTarget();
        return;
    }
    // The keep test asks each unit's side code, without reading the unit:
    // the units AcquireIsScanOpponent keeps, and those of owners beyond the
    // neutral one, which the offer asks again.
    uint64_t keepSides = 0;
    if (UnitManager::GetUnit(0) != nullptr) {
        for (uint32_t p = 0; p <= static_cast<uint32_t>(UNIT_NEUTRAL_OWNER); ++p) {
            if (((context.enemyOwners >> p) & 1u) != 0)
                keepSides |= 1ull << p | 1ull << (p + kSideHerdHorse);
            if (((context.unalliedOwners >> p) & 1u) != 0)
                keepSides |= 1ull << (p + kSideHerdHorse);
        }
        keepSides |= 1ull << kSideOtherOwner | 1ull << (kSideOtherOwner + kSideHerdHorse);
    }
    gUnitProximity.QueryRectInWalkOrderKept(AcquireOfferCandidate, &context, box, [keepSides](uint32_t id) {
        return ((keepSides >> UnitSideCode(id)) & 1u) != 0;
    });
    ChooseTarget();
}

void Unit::ChooseTarget()
{
    // The room checks of the candidates look at one unchanged world: they
    // share the bodies around them, taken at most once. A computer player's
    // answer to each target may change the world, so its units' checks take
    // their own.
    SpotSearchScope spots;
    if (CanMelee() && sCandidateCount > 1 && !IsCombatComputer(m_Owner)) {
        float lo, hi;
        GetWeaponRange(&lo, &hi);
        const float s = GetFootprintRadius();
        for (uint32_t i = 0; i < sCandidateCount; ++i) {
            const float st = sCandidates[i]->GetFootprintRadius();
            spots.Cover(sCandidates[i]->m_Position, s, lo + st, hi + st + 2.0f * s);
        }
    }
    spots.Pause();
    while (sCandidateCount > 0) {
        uint32_t bestIndex = 0;
        for (uint32_t i = 1; i < sCandidateCount; ++i)
            if (sCandidates[i]->m_TargetScore > sCandidates[bestIndex]->m_TargetScore)
                bestIndex = i;
        Unit* best = sCandidates[bestIndex];
        // A computer player's unit may answer a target it found with its
        // battle gear.
        if (IsCombatComputer(m_Owner)) {
            TheComputerPlayers().OnUnitAutoTarget(m_Owner, this, best);
            spots.Invalidate();
        }
        // 1. Already on it.
        if (const Order* active = GetActiveAttack(this); active != nullptr && active->GetInt(ATTACK_AUTOMATIC) &&
                                                         IsAttackOn(active, OBJECT_CLASS_UNIT, best->GetHandle()))
            return;
        const int32_t priority = GetOrderPriority();
        // 2. A unit that must stand strikes what it reaches at once.
        if (priority == 4) {
            if (best->m_TargetByRanged || !CanMelee()) {
                if (PushAttack(best, 0, 0, priority, 1))
                    BeginRanged(best);
            } else if (!best->m_OrderFlag && HasLineOfSight(best->m_AnchorPos, 0)) {
                if (PushAttack(best, 0, 0, priority, 1))
                    BeginMelee(best);
            }
            return;
        }
        // 3. Shoot, or check that there is room to get at the target.
        if (best->m_TargetByRanged) {
            DropAutomaticAttack();
            const Order* now = GetCurrentOrder();
            PushAttack(best, 0, now != nullptr ? now->m_Modifier : 0, GetOrderPriority(), 1);
            m_UseRanged = 1;
            return;
        }
        const float s = GetFootprintRadius(), st = best->GetFootprintRadius();
        Z_Vector spot;
        bool room;
        if (CanMelee()) {
            float lo, hi;
            GetWeaponRange(&lo, &hi);
            spots.Resume();
            room = HasRoomInRings(best->m_Position, s, lo + st, hi + st + 2.0f * s, this, best);
            spots.Pause();
        } else {
            float lo, hi;
            GetWeaponRange2(&lo, &hi);
            room = FindSpotInBand(m_Position, best->m_Position, s, &spot, lo, hi + st + s, this, best, 0, 0, 1);
        }
        if (!room) {
            // Removed in place, so that ties still go to the earliest found.
            for (uint32_t i = bestIndex; i + 1 < sCandidateCount; ++i)
                sCandidates[i] = sCandidates[i + 1];
            --sCandidateCount;
            continue;
        }
        DropAutomaticAttack();
        const Order* now = GetCurrentOrder();
        PushAttack(best, 0, now != nullptr ? now->m_Modifier : 0, GetOrderPriority(), 1);
        return;
    }
}

void Unit::AcquireBuildingTarget()
{
    if (IsPeasantType(this) || !gBuildingProximity.IsInitialised())
        return;
    const Order* current = GetCurrentOrder();
    if (current == nullptr || current->m_Reserved != 0 ||
        AcquireKindIn(current->m_Kind, {0, 5, 6, 7, 8, 10, 32, 37, 38, 39, 47}))
        return;
    // Only an enemy's building is offered: among allies and truces alone the
    // scan finds nothing (and changes nothing).
    uint32_t enemies = 0, unallied = 0;
    PlayerManager::RelationMasks(m_Owner, UNIT_NEUTRAL_OWNER, &enemies, &unallied);
    if (enemies == 0)
        return;
    const int32_t modifier = current->m_Modifier;
    BuildingScan scan{};
    scan.self = this;
    GetWeaponRange2(&scan.rangedMin, &scan.rangedMax);
    scan.stands = current->m_Priority == 4 || !CanBeOrdered();
    scan.hasRanged = AcquireHasRanged(this);
    float radius = static_cast<float>(GetSightRange());
    if (scan.rangedMax > radius)
        radius = scan.rangedMax;
    const ProximityRect box{m_Position.x - radius, m_Position.y - radius, m_Position.x + radius, m_Position.y + radius};
    gBuildingProximity.QueryRect(AcquireOfferBuilding, &scan, box);
    if (scan.best == nullptr)
        return;
    DropAutomaticAttack();
    const int32_t priority = GetOrderPriority();
    if (PushAttack(scan.best, 0, modifier, priority, 1) && priority == 4)
        m_UseRanged = 1;
}

void Unit::AcquireAbilityTarget()
{
    const int32_t spell = GetSpecialCommand();
    bool known = false;
    for (int32_t c : kSpellCommands)
        known = known || c == spell;
    if (!known || !gUnitProximity.IsInitialised())
        return;
    const auto* row = static_cast<const DatSpellsRow*>(gDatLoader.FindRow(DAT_Spells, spell));
    if (row == nullptr)
        return;
    float spellRange;
    std::memcpy(&spellRange, &row->c1, sizeof spellRange);
    if (m_Kind == 34) {
        if (CrypManager::FindTrackedValue(this) <= 0)
            return;
    } else {
        const int32_t cost = static_cast<int32_t>(static_cast<int64_t>(row->c2) * 65536);
        const float factor = GetTechniqueModifier(9, 1);
        const int64_t scaled = static_cast<int64_t>(cost) * static_cast<int64_t>(factor * 65536.0f + 0.5f) >> 16;
        if (m_Stamina < scaled)
            return;
    }
    const Order* current = GetCurrentOrder();
    if (current == nullptr ||
        (current->m_bDirect &&
         (current->m_Kind == ORDER_MOVE || current->m_Kind == ORDER_ATTACK || current->m_Kind == ORDER_CAST_SPELL)))
        return;
    AbilityScan scan{};
    scan.self = this;
    float radius = static_cast<float>(GetSightRange());
    if (spellRange > radius)
        radius = spellRange;
    radius += AcquireRangeBonus(this) + GetFootprintRadius();
    scan.radius = radius;
    scan.priority = current->m_Priority;
    scan.stands = current->m_Priority == 4 || !CanBeOrdered();
    scan.hasLeash = AcquireLeashPoint(this, &scan.leash);
    const ProximityRect box{m_Position.x - radius, m_Position.y - radius, m_Position.x + radius, m_Position.y + radius};
    gUnitProximity.QueryRect(AcquireOfferPatient, &scan, box);
    if (scan.best == nullptr)
        return;
    const Order* below = GetOrderBelow();
    if (GetCurrentOrderKind() == ORDER_MOVE && below != nullptr && below->m_Kind == ORDER_CAST_SPELL &&
        !below->m_bDirect)
        FinishOrder();
    if (const Order* now = GetCurrentOrder(); now != nullptr && now->m_Kind == ORDER_CAST_SPELL && !now->m_bDirect)
        FinishOrder();
    Order cast;
    cast.m_Kind = ORDER_CAST_SPELL;
    cast.m_Priority = GetOrderPriority();
    cast.m_bDirect = 1;
    cast.m_Modifier = m_Kind == 34 ? 1 : 0;
    cast.SetInt(20, spell);
    cast.SetInt(24, scan.best->GetHandle());
    cast.SetInt(28, 0);
    cast.SetInt(40, 0);
    if (PushOrder(cast, 0))
        scan.best->m_ReservedByCaster = GetHandle();
}

void Unit::DropAutomaticAttack()
{
    if (IsEngaged())
        return;
    const Order* current = GetCurrentOrder();
    if (current == nullptr)
        return;
    if (current->m_Kind == ORDER_MOVE) {
        const Order* below = GetOrderBelow();
        if (below != nullptr && below->m_Kind == ORDER_ATTACK && below->GetInt(ATTACK_AUTOMATIC) && !below->m_bDirect) {
            FinishOrder();
            FinishOrder();
        }
    } else if (current->m_Kind == ORDER_ATTACK && current->GetInt(ATTACK_AUTOMATIC) && !current->m_bDirect) {
        FinishOrder();
    }
    EndMelee();
    EndRanged();
}

// --- Struck back and calls for help ---------------------------------------------------------------

void Unit::OnAttacked(Unit* attacker)
{
    if (attacker == nullptr || IsDead() || IsHeld() || m_WatchAfterMove)
        return;
    const Order* current = GetCurrentOrder();
    if (current == nullptr || current->m_Priority == 4 || current->m_Kind == ORDER_FINISH_SWING || current->m_bDirect)
        return;
    if (HasOrder(ORDER_ATTACK) && m_EngageTargetClass != OBJECT_CLASS_BUILDING) {
        CallForHelp(attacker);
        return;
    }
    if ((IsEngaged() && current->m_Kind == ORDER_ATTACK && current->GetInt(ATTACK_CLASS) != OBJECT_CLASS_BUILDING) ||
        (current->m_Kind == ORDER_MOVE && current->m_bDirect) || current->m_Priority != 1 || m_OrderFlag)
        return;
    if (!IsWithinLeash())
        return;
    if (m_EngageTargetClass == OBJECT_CLASS_BUILDING) {
        if (attacker->m_InBuilding)
            return;
    } else if (m_EngageTargetClass == OBJECT_CLASS_UNIT) {
        if (attacker->GetHandle() == m_EngageTargetHandle || current->m_bDirect ||
            IsDetourTooLong(this, attacker->m_AnchorPos.x, attacker->m_AnchorPos.y))
            return;
    }
    PushAttack(attacker, 0, 1, 1, 1);
    CallForHelp(attacker);
}

void Unit::AnswerBuildingAttack(GameObject* building, int32_t owner, Unit* attacker, float halfSize)
{
    if (building == nullptr || attacker == nullptr || attacker->IsDead())
        return;
    // Answered inside a call for help, this ring's answers are none of the
    // call's business: the call forgets what it learnt.
    sHelpMemory.Forget();
    HelpCall call{attacker, building, owner, false, false, false};
    AcquireScanRing(building->m_Position, halfSize, call, false);
}

void Unit::CallForHelp(Unit* attacker)
{
    if (attacker == nullptr)
        return;
    const Order* current = GetCurrentOrder();
    HelpCall call{attacker, this, m_Owner, true, current != nullptr && current->m_bDirect != 0, true};
    // A call made while another one runs looks at every unit of its rings,
    // and the other forgets what it learnt.
    const bool outermost = !sHelpMemory.inCall;
    if (outermost)
        sHelpMemory.Begin();
    else
        sHelpMemory.Forget();
    sResponderCount = 0;
    AcquireScanRing(m_Position, UnitKindData::GetCallForHelpRadius(m_pClanData), call, true);
    // The second ring: around each first responder, without remembering.
    const uint32_t first = sResponderCount;
    Unit* responders[UNIT_POOL_CAPACITY];
    std::memcpy(responders, sResponders, first * sizeof(Unit*));
    if (first > 1) {
        ProximityRect rings{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (uint32_t i = 0; i < first; ++i) {
            const Z_Vector& at = responders[i]->m_Position;
            const float half = UnitKindData::GetCallForHelpRadius(responders[i]->m_pClanData);
            rings.x0 = std::fmin(rings.x0, at.x - half);
            rings.y0 = std::fmin(rings.y0, at.y - half);
            rings.x1 = std::fmax(rings.x1, at.x + half);
            rings.y1 = std::fmax(rings.y1, at.y + half);
        }
        sHelpMemory.CheckIndex();
        sHelpMemory.BuildRegion(rings, call);
    }
    for (uint32_t i = 0; i < first; ++i)
        AcquireScanRing(responders[i]->m_Position, UnitKindData::GetCallForHelpRadius(responders[i]->m_pClanData), call,
                        false);
    if (outermost)
        sHelpMemory.End();
    if (m_Owner == PlayerManager::GetLocalPlayer())
        Feedback().AttackAlert(m_Position);
}
