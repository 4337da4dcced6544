// What a magic ability does when it fires: its chance and costs, the damage
// package, the changes to each target, the units and magic objects it
// makes, and the abilities with rules of their own (resurrection, horse
// taming, conversion, the stable call).
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Game/TurnClock.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Random.h"
#include "Game/GameCoverage.h"
#include "Game/ProgramLog.h"

using namespace MagicRules;

namespace {

// Search radii given to FindFreeSpot: this one when the caster is moved to the ability, the next
// one when a spawned unit is placed beside a living caster.
constexpr float kMoveSpotRadius = 35.0f;
constexpr float kSpawnSpotRadius = 100.0f;
constexpr float kTameRange = 600.0f;
constexpr int32_t kResurrectEffect = 2;
constexpr int32_t kStableKind = 68;
// Goes into slot 24 of a called horse's current order.
constexpr int32_t kHerdHorseMode = 27;

// One damage type of the package: its switch and amount columns.
struct DamageColumn
{
    int32_t type;
    int32_t on;
    // In whole points. The Apply methods turn it into 16.16 fixed point; with c103 set,
    // ApplyDamagePackage reads it as points per second.
    float amount;
};

// The six types in the order they are applied: 0, 1, 2, 5, 4, 3.
void DamageColumns(const DatAbilitiesRow* r, DamageColumn out[6])
{
    out[0] = {0, r->c104, r->c105};
    out[1] = {1, r->c108, r->c109};
    out[2] = {2, r->c112, r->c113};
    out[3] = {5, r->c106, r->c107};
    out[4] = {4, r->c114, r->c115};
    out[5] = {3, r->c110, r->c111};
}

float GroundZ(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The height of the given position is ignored; the unit stands on the terrain there, or at 0
// without a terrain. The result can be null, so callers test it.
Unit* MakeUnit(int32_t kind, int32_t owner, const Z_Vector& at, const Z_Quaternion& orientation)
{
    Z_Matrix m;
    orientation.ToMatrix(m);
    m.SetTranslation(Z_Vector(at.x, at.y, GroundZ(at.x, at.y)));
    return UnitManager::CreateUnit(kind, owner, m, 0, -1);
}

// The resurrection's corpse walk.
struct CorpseWalk
{
    int32_t owner;
    Z_List<uint16_t>* found;
};

// Returns 1 for rejected units as well as for accepted ones, so the return value carries no
// verdict. The result is the list behind the user pointer.
int32_t CollectResurrectCandidates(uint32_t id, void* user)
{
    auto* w = static_cast<CorpseWalk*>(user);
    Unit* u = UnitManager::GetUnit(id);
    // A corpse counts only when its dying animation has finished; a unit still falling is passed
    // over.
    if (u == nullptr || !u->IsInUse() || !u->IsDying() || !u->IsAnimationDone())
        return 1;
    if (u->GetOwner() != w->owner && !PlayerManager::AreAllies(w->owner, u->GetOwner()))
        return 1;
    if (IsExemptKind(u))
        return 1;
    // Handles are kept, not pointers: Resurrect makes new units while it empties this list and
    // looks each corpse up again.
    w->found->AddTail(u->GetHandle());
    return 1;
}

// Shared by every ability that resurrects, and kept between calls. Resurrect empties it before
// use, so nothing left from an earlier run is raised.
Z_List<uint16_t> sCorpses;

// The tamer's search: the nearest wild horse within range.
struct TameSearch
{
    Z_Vector from;
};

// Here the return value is the verdict, unlike in the corpse walk: 1 accepts the unit. Only kind
// and life are tested, not the owner.
int32_t AcceptWildHorse(uint32_t id, void*)
{
    Unit* u = UnitManager::GetUnit(id);
    return (u != nullptr && u->IsInUse() && !u->IsDead() && u->GetKindId() == KIND_WILD_HORSE) ? 1 : 0;
}

}  // namespace

// --- Shared rules ------------------------------------------------------------------

namespace MagicRules {

// Clan 4 stands for a unit that borrows the clan of its partner: its mount if it has one, else the
// unit it carries. A clan 4 unit carrying one of clan 1 therefore yields 1. Without a partner it
// stays 4, and without a caster the result is -1.
int32_t CasterClan(const Unit* caster)
{
    if (caster == nullptr)
        return -1;
    int32_t clan = caster->GetClan();
    if (clan == 4) {
        const Unit* other = caster->GetMount() != nullptr ? caster->GetMount() : caster->GetCarried();
        if (other != nullptr && other != caster)
            clan = other->GetClan();
    }
    return clan;
}

namespace {

// Calls visit(value, bonus) for each (type, value) pair of the caster's
// learned techniques of its clan that name the ability.
template <class Visit>
void ForEachTechnique(const Unit* caster, int32_t ability, int32_t type, Visit visit)
{
    int32_t first = 0, last = -1;
    if (caster == nullptr || !UnitKindData::GetTechniqueRange(CasterClan(caster), &first, &last))
        return;
    // The range includes both ends.
    for (int32_t i = first; i <= last; ++i) {
        if (!caster->m_Techniques.IsSet(static_cast<uint32_t>(i)))
            continue;
        const auto* t = static_cast<const DatTechniquesRow*>(gDatLoader.FindRow(DAT_Techniques, i));
        if (t == nullptr || Int(t->c18) != ability)
            continue;
        // A technique has four key and value pairs, and each matching pair causes its own visit.
        // One with two matching keys thus counts twice, its c14 bonus included.
        for (int32_t p = 0; p < 4; ++p)
            if (UnitKindData::GetTechniqueKey(t, p) == type)
                visit(UnitKindData::GetTechniqueValue(t, p), Int(t->c14));
    }
}

}  // namespace

float TechniqueProduct(const Unit* caster, int32_t ability, int32_t type)
{
    float f = 1.0f;
    ForEachTechnique(caster, ability, type, [&f](float v, int32_t) { f *= v; });
    return f;
}

// The match with the highest technique row, and the last pair in it, replaces the earlier ones:
// 0.8 followed by 0.5 gives 0.5. No match gives 1.0.
float TechniqueLast(const Unit* caster, int32_t ability, int32_t type)
{
    float f = 1.0f;
    ForEachTechnique(caster, ability, type, [&f](float v, int32_t) { f = v; });
    return f;
}

int32_t TechniqueBonus(const Unit* caster, int32_t ability, int32_t type)
{
    int32_t bonus = 0;
    ForEachTechnique(caster, ability, type, [&bonus](float, int32_t b) { bonus += b; });
    return bonus;
}

int32_t IsAmbient(const Unit* u)
{
    return u->m_IsAmbient;
}

// True for both halves of a mounted pair: the one that rides and the one that carries.
int32_t IsRiderLink(const Unit* u)
{
    return (u->m_Riding || u->GetCarried() != nullptr) ? 1 : 0;
}

// The kinds that neither resurrection nor conversion touches. A change here alters both.
int32_t IsExemptKind(const Unit* u)
{
    const int32_t k = u->GetKindId();
    return (IsCrypKind(k) || IsHeroKind(k) || k == KIND_WARHORSE || k == KIND_WILD_HORSE || k == KIND_HERD_HORSE ||
            u->IsMountedType() || IsAmbient(u) || k == 27 || k == 36 || k == 83)
               ? 1
               : 0;
}

// Counts the abilities acting on the unit, whoever cast them. FireOnTarget compares it with the
// c14 cap of an ability it is about to grant.
int32_t CountAbilitiesOfKind(const Unit* u, int32_t ability)
{
    int32_t n = 0;
    for (const auto* node = u->m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next())
        if (node->Data() != nullptr && node->Data()->GetKind() == ability)
            ++n;
    return n;
}

// Returns 1 only when gear was put on, so that FireOnTarget can count the fitted gear for the
// player.
int32_t GrantOfferedGear(Unit* u, int32_t gearType, const MagicAbility* firing)
{
    const DatBattleGearRow* gear = u->FindAbilityOfType(gearType);
    // The gear whose ability is firing stays where it is until the fire is over.
    const BattleGearItem* held = u->GetBattleGear();
    if (gear == nullptr || (held != nullptr && held->m_pAbility == firing))
        return 0;
    u->EquipBattleGear(gear->id);
    return 1;
}

int32_t MayBeHealed(const Unit* u)
{
    const auto* row = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, u->GetKindId()));
    return (row == nullptr || row->noHeal == 0) ? 1 : 0;
}

// The cost is in 16.16 fixed point, a share of the caster's maximum: with a maximum of 100, the
// first group costs 25 points (1638400) and the second 50. Other kinds cost 0, so paying for them
// succeeds without using stamina.
int32_t FirstTargetStaminaCost(const Unit* caster, const Unit* target)
{
    const int32_t k = target->GetKindId();
    const int32_t maximum = caster->GetMaxStamina() << 16;
    if (k == 30 || k == 35 || k == 37 || k == 38 || k == 41 || k == 42)
        return maximum / 4;
    if (k == 39 || k == 43)
        return maximum / 2;
    return 0;
}

}  // namespace MagicRules

// --- Damage ------------------------------------------------------------------------

void MagicAbility::ApplyDamagePackage(Unit* unit)
{
    const DatAbilitiesRow* r = m_pRow;
    if (r == nullptr || unit == nullptr)
        return;
    DamageColumn cols[6];
    DamageColumns(r, cols);
    for (const DamageColumn& c : cols) {
        // Tested again for each type, since an earlier one may have killed the unit.
        if (c.on == 0 || unit->IsDead())
            continue;
        float amount = c.amount;
        // A continuous package is scaled to the length of one turn: 10 points per second at 200 ms
        // per turn make 2 points.
        if (r->c103 != 0)
            amount = static_cast<float>(GameTurnClock().GetTurnLength()) * c.amount / 1000.0f;
        const int32_t points = static_cast<int32_t>(amount * 65536.0f + 0.5f);
        // Conversion replaces the death: when the type 5 damage would use up the remaining health,
        // the unit is taken away and a withering unit of kind c122 appears in its place for the
        // ability's owner. The return leaves out types 4 and 3, which have no target any more.
        if (m_Kind == ABILITY_CONVERT && c.type == 5 && points >= unit->GetHealth()) {
            const Z_Vector at = unit->m_Position;
            const Z_Quaternion orientation = unit->m_Orientation;
            unit->SetDeathTime(0);
            if (Unit* made = MakeUnit(Int(r->c122), m_Owner, at, orientation))
                made->m_Withering = 1;
            return;
        }
        // The direction of the blow runs from the ability to the unit.
        unit->ApplyDamage(m_Owner, m_pCaster, points, 0, c.type, unit->m_Position, unit->m_Position - m_Position, 0, 0,
                          0);
    }
}

// Needs a row and an object, as neither is tested here. The amount is applied in full, without the
// per-turn scaling that units get.
void MagicAbility::ApplyDamagePackageToWorldObject(WorldObject* object)
{
    DamageColumn cols[6];
    DamageColumns(m_pRow, cols);
    for (const DamageColumn& c : cols)
        if (c.on != 0 && !object->IsDead())
            object->ApplyDamage(static_cast<int32_t>(c.amount * 65536.0f + 0.5f), c.type, 0);
}

void MagicAbility::ApplyDamagePackageToStaticObject(StaticObject* object)
{
    DamageColumn cols[6];
    DamageColumns(m_pRow, cols);
    for (const DamageColumn& c : cols)
        if (c.on != 0)
            object->ApplyDamage(static_cast<int32_t>(c.amount * 65536.0f + 0.5f), c.type, 0);
}

// --- The fire step -----------------------------------------------------------------

int32_t MagicAbility::PayFirstTargetCost(int32_t pay)
{
    // Succeeds only if the first target is alive and belongs to the ability's owner and the caster
    // has the stamina. With pay at 0 nothing is taken, so the same rules serve as a plain test.
    Unit* first = GetObjectByHandle(GetFirstTarget(), 0);
    if (first == nullptr || first->IsDead() || first->GetOwner() != m_Owner || m_pCaster == nullptr)
        return 0;
    const int32_t cost = FirstTargetStaminaCost(m_pCaster, first);
    if (m_pCaster->GetStamina() < cost)
        return 0;
    if (pay)
        m_pCaster->UseStamina(cost);
    return 1;
}

// Besides the exempt kinds, riders and their mounts are refused, as are four further kinds. Fire
// releases the ability on 0 before any cost is paid.
int32_t MagicAbility::ConvertsFirstTarget()
{
    Unit* u = GetObjectByHandle(GetFirstTarget(), 0);
    if (u == nullptr || u->IsDead() || IsExemptKind(u) || IsRiderLink(u))
        return 0;
    const int32_t k = u->GetKindId();
    return (k == 54 || k == 63 || k == 67 || k == 104) ? 0 : 1;
}

void MagicAbility::LinkEffect(Unit* target)
{
    const DatAbilitiesRow* r = m_pRow;
    if (Named(r->c54) == -1)
        return;
    // The link record is taken before the effect is registered, so a full pool leaves no effect
    // without an owner. If the registration then fails, the link goes back at once.
    const int32_t link = MagicAbilityManager::TakeLink();
    MagicLink* l = MagicAbilityManager::GetLink(link);
    if (l == nullptr)
        return;
    const int32_t entry = MagicAbilityManager::RegisterEffect(r->c54, target->m_Position);
    if (entry < 0) {
        MagicAbilityManager::GiveLink(link);
        return;
    }
    l->target = target->GetHandle();
    l->effect = entry;
    m_Links.AddTail(static_cast<uint16_t>(link));
}

// Works in two passes: the query gathers the corpses in a square of half side c11, then each is
// replaced. No unit is made while the proximity index is being walked.
void MagicAbility::Resurrect()
{
    const DatAbilitiesRow* r = m_pRow;
    const float half = static_cast<float>(r->c11);
    while (!sCorpses.IsEmpty())
        sCorpses.RemoveHead();
    CorpseWalk w = {m_Owner, &sCorpses};
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(
            CollectResurrectCandidates, &w,
            ProximityRect{m_Position.x - half, m_Position.y - half, m_Position.x + half, m_Position.y + half});
    while (!sCorpses.IsEmpty()) {
        Unit* corpse = GetObjectByHandle(sCorpses.RemoveHead(), 1);
        if (corpse == nullptr)
            continue;
        // The new unit belongs to the corpse's owner, not to the caster's player, so an ally's
        // dead return to the ally.
        Unit* u = MakeUnit(corpse->GetKindId(), corpse->GetOwner(), corpse->m_Position, corpse->m_Orientation);
        if (u != nullptr) {
            // Percent of the maximum: c145 at 50 brings a unit with a maximum of 200 back with 100
            // points.
            u->SetHealth(PercentOf(static_cast<float>(r->c145), u->GetMaxHealth()));
            u->SetStamina(PercentOf(static_cast<float>(r->c147), u->GetMaxStamina()));
            u->SetAttachedEffect(kResurrectEffect, u->m_Position, 1);
        }
        // The corpse is not destroyed here. Its orders are cleared and its death is marked silent,
        // even when no new unit could be made.
        Order clear;
        clear.m_Kind = ORDER_CLEAR_ALL;
        clear.m_Priority = 1;
        corpse->AddOrder(clear);
        corpse->m_SilentDeath = 1;
    }
}

void MagicAbility::TameHorse()
{
    if (m_pCaster == nullptr || !gUnitProximity.IsInitialised())
        return;
    const uint32_t id = gUnitProximity.QueryRadius(AcceptWildHorse, nullptr, m_pCaster->m_Position.x,
                                                   m_pCaster->m_Position.y, kTameRange);
    // 0xFFFF means that the search found no horse.
    Unit* horse = id != 0xFFFF ? UnitManager::GetUnit(id) : nullptr;
    if (horse == nullptr)
        return;
    // The horse changes kind and owner first, so the move towards the caster is given to a unit
    // that is already the player's.
    horse->ChangeType(KIND_WARHORSE, m_Owner);
    horse->IssueMove(m_pCaster->m_Position, 0, 0, 1, 5.0f, nullptr, 0);
}

void MagicAbility::CallHorses()
{
    Unit* caster = m_pCaster;
    if (caster == nullptr)
        return;
    Building* stable = nullptr;
    const uint32_t stables = BuildingManager::GetKindCount(m_Owner, kStableKind);
    // The first stable that still holds a horse serves the whole call; others are not drawn on,
    // even if it runs short.
    for (uint32_t i = 0; i < stables && stable == nullptr; ++i) {
        Building* b = BuildingManager::GetNthOfKind(m_Owner, kStableKind, i);
        if (b != nullptr && !b->IsStableEmpty())
            stable = b;
    }
    if (stable == nullptr)
        return;
    const int32_t capacity = UnitKindData::GetHerdSize(caster->m_pKindData);
    int32_t led = 0;
    uint32_t cursor = 0;
    // Horses already following count against the herd size. They are found by their leader pointer
    // in a walk over all units.
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->m_pHerdLeader == caster)
            ++led;
    if (led >= capacity) {
        caster->FinishOrder();
        return;
    }
    // The smaller of free places and stock: a herd size of 5 with 2 led leaves 3 places, and a
    // stable with 2 horses gives 2.
    int32_t take = capacity - led;
    if (take > stable->GetStableCreatureCount())
        take = stable->GetStableCreatureCount();
    for (int32_t i = 0; i < take; ++i) {
        Unit* horse = stable->TakeHorse();
        if (horse == nullptr)
            break;
        horse->ChangeType(KIND_HERD_HORSE, m_Owner);
        horse->m_pHerdLeader = caster;
        horse->m_Led = 1;
        if (Order* o = horse->GetCurrentOrder()) {
            o->SetInt(20, static_cast<int32_t>(NO_HANDLE));
            o->SetInt(24, kHerdHorseMode);
        }
        horse->ResetCurrentPriority();
    }
}

// The steps run in a fixed order and some end the rest: protection by gear 14, a kill, or a target
// found dead after the damage. Ability and gear grants come last, so they reach only a target that
// survived the others.
void MagicAbility::FireOnTarget(Unit* t)
{
    const DatAbilitiesRow* r = m_pRow;
    // Gear strip, with the refund of the gear's prices.
    if (r->c150 != 0 && t != m_pCaster) {
        BattleGearItem* gear = t->GetBattleGear();
        if (gear != nullptr && gear->m_GearId != t->GetDefaultBattleGear()) {
            // The refund goes to the ability's owner, not to the unit's: c165 is a percentage, so
            // 50 on a rice cost of 150 adds 75, fractions cut off. It is worked out before the
            // drop, while the gear's row is still at hand.
            if (gear->m_GearId != -1 && r->c165 != 0 && gear->m_pRow != nullptr) {
                if (Player* p = PlayerManager::GetPlayer(m_Owner)) {
                    p->AddRice(static_cast<uint32_t>(static_cast<float>(r->c165) *
                                                     static_cast<float>(gear->m_pRow->riceCost) * 0.01f),
                               0);
                    p->AddWater(static_cast<uint32_t>(static_cast<float>(r->c165) *
                                                      static_cast<float>(gear->m_pRow->waterCost) * 0.01f),
                                0);
                }
            }
            gear->m_pUnit->DropBattleGear();
        }
    }
    // With c121 set the ability makes a unit, and SpawnUnit puts the effect on that one.
    if (r->c121 == 0)
        LinkEffect(t);
    // A negative c145 takes health away and is not held back by the noHeal column; only real
    // healing asks MayBeHealed.
    if (r->c144 != 0 && !t->IsDead() && (r->c145 < 0 || MayBeHealed(t))) {
        const int32_t before = t->GetHealth();
        t->AddHealth(PercentOf(static_cast<float>(r->c145), t->GetMaxHealth()));
        if (t->GetHealth() != before)
            ShellLog(Z_String("Unit %u (kind %d of player %d): health %d -> %d by ability %d of player %d",
                              static_cast<uint32_t>(t->GetHandle()), static_cast<int32_t>(t->GetKindId()),
                              static_cast<int32_t>(t->GetOwner()), before / 65536, t->GetHealth() / 65536, m_Kind,
                              m_Owner));
    }
    if (r->c146 != 0) {
        t->AddStamina(static_cast<int32_t>(
            static_cast<float>(t->GetMaxStamina()) * (static_cast<float>(r->c147) * 0.01f) * 65536.0f + 0.5f));
        if (t->IsStaminaFull())
            GrantOfferedGear(t, 7, this);
    }
    // A continuous package belongs to the upkeep, turn by turn, and is left out of the fire.
    if (r->c103 == 0)
        ApplyDamagePackage(t);
    // c117 kills units that are not heroes, c118 kills heroes. Gear 14 protects against both and
    // also ends this target's remaining steps, whichever column is set.
    if (r->c117 != 0 || r->c118 != 0) {
        if (t->IsUsingGear14())
            return;
        const bool hero = IsHeroKind(t->GetKindId()) != 0;
        if ((!hero && r->c117 != 0) || (hero && r->c118 != 0)) {
            t->Die();
            return;
        }
    }
    if (t->IsDead())
        return;
    if (r->c166 != 0 && (t->GetKindId() == KIND_WARHORSE || t->GetKindId() == KIND_WILD_HORSE) &&
        t->GetCarried() != nullptr)
        t->HorseReact(1, 0, 1);
    if (Named(r->c152) != -1) {
        const auto* granted = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, r->c152));
        // c14 of the granted row caps how many of its kind may act on one unit; 0 means no cap.
        const bool full = granted != nullptr && granted->c14 != 0 && CountAbilitiesOfKind(t, r->c152) >= granted->c14;
        const bool barred = m_Kind == ABILITY_GRANT_LIMITED && (IsHeroKind(t->GetKindId()) || t->IsUsingGear14());
        if (!full && !barred) {
            t->AddAbility(r->c152);
            // Both halves of a mounted pair get the ability. The comparisons with t keep it from
            // being given twice to the same unit.
            if (t->GetCarried() != nullptr && t->GetCarried() != t)
                t->GetCarried()->AddAbility(r->c152);
            if (t->m_Riding && t->GetMount() != nullptr && t->GetMount() != t)
                t->GetMount()->AddAbility(r->c152);
        }
    }
    if (Named(Int(r->c149)) != -1 && GrantOfferedGear(t, Int(r->c149), this))
        PlayerManager::CountGearFitted(m_Owner);
}

void MagicAbility::SpawnUnit(int32_t casterSelected)
{
    const DatAbilitiesRow* r = m_pRow;
    const int32_t limit = Int(r->c124);
    // The dead are dropped first so that they do not fill the limit. A limit below 1 means none.
    DropDeadSpawned();
    if (limit >= 1 && m_SpawnedUnits.GetCount() >= static_cast<uint32_t>(limit))
        return;
    if (m_Kind == ABILITY_SPAWN_LIMITED && UnitManager::CountUnitsOfKind(m_Owner, 36) > 2)
        return;
    Unit* u = MakeUnit(Int(r->c122), m_Owner, m_Position, m_Orientation);
    if (u == nullptr)
        return;
    if (m_pCaster != nullptr && !m_pCaster->IsDead()) {
        Z_Vector spot;
        // The unit exists before its place is known, so without a free spot it is destroyed again
        // and the ability released. Without a living caster no spot is sought, and the unit stays
        // where the ability is.
        if (!UnitManager::FindFreeSpot(m_Position, kSpawnSpotRadius, 0, &spot)) {
            UnitManager::DestroyUnit(u);
            Release();
            return;
        }
        u->SetPositionOnGround(spot);
    }
    LinkEffect(u);
    if (r->c123 == 0)
        MagicAbilityManager::AddPlayerUnit(m_Owner, u->GetHandle());
    m_SpawnedUnits.AddTail(u->GetHandle());
    // The new unit takes over the selection of the caster that died for it.
    if (casterSelected)
        PlayerSelections::AddToPlayerSelection(m_Owner, u);
    if (m_pCaster != nullptr && m_pCaster->IsDead())
        m_pCaster->SetDeathTime(0);
}

// Runs from the chance through costs, gathering and target effects to the caster's own fate, new
// units, magic objects and charges. A step that cannot go on calls Release, and m_Released is
// tested after the steps that may do so.
void MagicAbility::Fire()
{
    if (m_Released || m_pRow == nullptr)
        return;
    const DatAbilitiesRow* r = m_pRow;
    // With c35 at 30 a draw of 30 still fires and 31 does not. At 100 or more no number is drawn,
    // so the random sequence does not advance.
    if (r->c35 < 100 && gMagicRand.NextRange(0, 100) > r->c35)
        return;
    ++m_FireCount;
    GameCoverage::Count(COVERAGE_ABILITY_FIRED, r->id);
    // Taken before gathering, so it records the target held when the fire began, which may be
    // none.
    m_LastFireTarget = GetFirstTarget();
    Unit* caster = m_pCaster;
    if (r->c168 != 0)
        CallHorses();
    if (m_Kind == ABILITY_CONVERT && !ConvertsFirstTarget()) {
        Release();
        return;
    }
    if (m_Kind >= ABILITY_CRYP_GIFT_STAMINA && m_Kind <= ABILITY_CRYP_GIFT_SIGHT && !PayFirstTargetCost(1)) {
        Release();
        return;
    }
    if (caster != nullptr && !caster->IsDead()) {
        // c22 and c19 are the least stamina and health the caster must have, as percentages; they
        // are separate from the amounts paid below. A dead or absent caster skips this whole
        // block.
        if (caster->GetStamina() < PercentOf(static_cast<float>(r->c22), caster->GetMaxStamina()) ||
            caster->GetHealth() < PercentOf(static_cast<float>(r->c19), caster->GetMaxHealth())) {
            Release();
            return;
        }
        if (r->c23 != 0)
            caster->UseStamina(PercentOf(GetStaminaCostPercent(), caster->GetMaxStamina()));
        if (r->c20 != 0)
            caster->AddHealth(-PercentOf(static_cast<float>(r->c20), caster->GetMaxStamina()));
    }
    Player* owner = PlayerManager::GetPlayer(m_Owner);
    if (owner != nullptr && true) {
        if (r->c28 > 0) {
            if (owner->GetYang() < static_cast<uint32_t>(r->c28)) {
                Release();
                return;
            }
            owner->SpendYang(static_cast<uint32_t>(r->c28));
        }
        if (r->c26 > 0) {
            if (owner->GetYin() < static_cast<uint32_t>(r->c26)) {
                Release();
                return;
            }
            owner->SpendYin(static_cast<uint32_t>(r->c26));
        }
    }
    if (owner != nullptr) {
        if (r->c125 != 0)
            owner->AddYinToScore(r->c126);
        if (r->c127 != 0)
            owner->AddYangToScore(r->c128);
    }
    if (Named(r->c52) != -1) {
        // The effect normally lasts over several fires and is registered once. For a caster of
        // kind 4 it is released first, so each fire starts a new one.
        if (m_ActivationEffect >= 0 && caster != nullptr && caster->GetKindId() == 4) {
            MagicAbilityManager::ReleaseEffect(m_ActivationEffect);
            m_ActivationEffect = -1;
        }
        if (m_ActivationEffect < 0)
            m_ActivationEffect = MagicAbilityManager::RegisterEffect(r->c52, m_Position);
    }
    if (m_Kind == ABILITY_RESURRECT)
        Resurrect();
    if (m_Kind == ABILITY_TAME)
        TameHorse();
    if (Int(r->c169) > 0)
        Weather::SetDesiredHumidity(static_cast<float>(Weather::GetHumidity() + Int(r->c169)), 1);
    // Kind 13 in c9 does not gather here; the loop below uses its m_NewTargets instead of
    // m_Targets.
    if (r->c9 != 13) {
        GatherTargets(1.0f);
        AddCasterAsTarget();
    }
    if (r->c137 != 0 && caster != nullptr && !caster->IsDead() && !caster->IsHorseKind()) {
        const Order* current = caster->GetCurrentOrder();
        // A caster already carrying out the order for this ability is left alone, so repeated
        // fires do not give the order again.
        if (current == nullptr || current->m_Kind != ORDER_USE_ABILITY || current->GetInt(24) != m_Kind) {
            GiveCastOrder(caster, m_Kind, r->c3 == 2);
            if (Named(r->c129) == -1) {
                AnimRequest a;
                a.State = IDLE_ANIMATION;
                caster->SetAnimation(a);
                if (caster->m_Riding && caster->GetMount() != nullptr)
                    caster->GetMount()->SetAnimation(a);
            }
        }
    }
    Z_List<uint16_t>& list = r->c9 == 13 ? m_NewTargets : m_Targets;
    auto* n = list.GetHead();
    while (n != nullptr && !m_Released) {
        // Read before the effects run, since they may take this target off the list. A release
        // during the effects ends the walk before the saved node is used.
        auto* next = n->Next();
        Unit* t = GetObjectByHandle(n->Data(), 0);
        if (t != nullptr)
            FireOnTarget(t);
        n = next;
    }
    if (m_Released)
        return;
    for (auto* w = m_WorldTargets.GetHead(); w != nullptr; w = w->Next()) {
        WorldObject* o = ObjectManager::GetObject(HandleToIndex(w->Data()));
        // The slot may hold another object by now; comparing the full handle keeps the effect from
        // striking a newcomer.
        if (o == nullptr || o->GetHandle() != w->Data() || o->IsDead())
            continue;
        ApplyDamagePackageToWorldObject(o);
        if (r->c78 != 0)
            o->AddGrowth(static_cast<int32_t>(r->c79));
    }
    for (auto* s = m_StaticTargets.GetHead(); s != nullptr; s = s->Next()) {
        StaticObject* o = StaticObjectManager::GetObject(HandleToIndex(s->Data()));
        if (o != nullptr && o->GetHandle() == s->Data())
            ApplyDamagePackageToStaticObject(o);
    }
    if (r->c163 != 0 && caster != nullptr) {
        Z_Vector spot;
        if (!UnitManager::FindFreeSpot(m_Position, kMoveSpotRadius, 0, &spot)) {
            Release();
            return;
        }
        caster->SetPositionOnGround(spot);
        // The old path started from the place the caster has just left.
        caster->ClearPath();
    }
    // With c7 set the ability ends here: the caster's death, spawning, magic objects and charges
    // below do not apply to it.
    if (r->c7 != 0) {
        Release();
        return;
    }
    int32_t casterSelected = 0;
    if (r->c120 != 0 && caster != nullptr) {
        // Read before Die, so the death cannot change the answer that SpawnUnit needs.
        casterSelected = caster->m_InOwnerSelection;
        caster->Die();
    }
    if (r->c121 != 0) {
        SpawnUnit(casterSelected);
        if (m_Released)
            return;
    }
    if (Named(r->c170) != -1) {
        // Room is made before the new object is created, so the limit holds once it is added.
        LimitMagicObjects();
        Z_Matrix m;
        m_Orientation.ToMatrix(m);
        m.SetTranslation(m_Position);
        if (MagicObject* o = MagicObjectManager::CreateMagicObject(r->c170, m_Owner, m, -1))
            m_MagicObjects.AddTail(o->GetHandle());
    }
    // Charges of 0 mean unlimited use, as the countdown never starts. With 3 charges the third
    // fire releases the ability.
    if (m_Charges != 0) {
        --m_Charges;
        if (m_Charges == 0) {
            Release();
            BattleGearItem* gear = caster != nullptr ? caster->GetBattleGear() : nullptr;
            // Gear that carries the spent ability is dropped with it. An ability used without any
            // gear returns to its pool, which must stay the last step because the slot is then no
            // longer this fire's to touch.
            if (gear != nullptr && gear->m_pAbility == this)
                gear->m_pUnit->DropBattleGear();
            else if (gear == nullptr)
                MagicAbilityManager::ReleaseAbility(this);
        }
    }
}
