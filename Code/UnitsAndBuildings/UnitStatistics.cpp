// A unit's statistics, derived on demand from its Units row, its weapons'
// Weapons rows and the clan techniques it has learned. Nothing here is
// stored: every getter reads the rows again, so a morph or a new technique
// shows at once.
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/DamagePackage.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_FatalError.h"

namespace {

// The ability whose bonus counts only while its unit runs.
constexpr int32_t kRunningBonusAbility = ABILITY_RUNNING_BONUS;

// The Weapons row of a weapon id, null for none (-1) or an id the table
// does not hold.
const DatWeaponsRow* StatsWeaponRow(int32_t id)
{
    // A negative id is answered before the table is asked. Callers below test the result for null,
    // so "no weapon" and "unknown weapon" end the same way.
    if (id < 0)
        return nullptr;
    return static_cast<const DatWeaponsRow*>(gDatLoader.FindRow(DAT_Weapons, id));
}

// The techniques of the kind's own clan that the unit has learned, for the
// weapon rules (the owner's clan decides the technique modifiers instead).
template <class Visit>
void ForEachKindTechnique(const Unit* u, Visit visit)
{
    // The bounds start as an empty range (0 to -1) and GetTechniqueRange fills them. The range is
    // inclusive at both ends, and its numbers serve both as bits of m_Techniques and as row ids
    // for GetTechniques, so the two numberings must stay in step.
    int32_t first = 0, last = -1;
    if (!u->HasLearnedAnyTechnique() || u->m_pKindData == nullptr ||
        !UnitKindData::GetTechniqueRange(u->GetClan(), &first, &last))
        return;
    for (int32_t i = first; i <= last; ++i)
        if (u->m_Techniques.IsSet(static_cast<uint32_t>(i)))
            visit(gDatLoader.GetTechniques(i));
}

// Whether a technique's weapon selector applies to the weapon: -1 never, 2
// not for the secondary weapon, 1 not for the primary, anything else both.
bool SelectorApplies(int32_t techniqueSelector, int32_t weaponSelector)
{
    if (techniqueSelector == -1)
        return false;
    // Selector 2 turns away weapon selector 1 only, and selector 1 turns away weapon selector 0
    // only. So a technique with selector 1 changes the secondary weapon (1) and leaves the primary
    // (0) as it was.
    if (techniqueSelector == 2)
        return weaponSelector != 1;
    if (techniqueSelector == 1)
        return weaponSelector != 0;
    return true;
}

// The value of the technique's last pair with the key; 0 when it has none.
int32_t LastPairWithKey(const DatTechniquesRow* t, int32_t key, float* value)
{
    // Without a match *value is left untouched. Callers pass an uninitialised float, so they must
    // test the result before reading it.
    int32_t found = 0;
    for (int32_t p = 0; p < 4; ++p)
        if (UnitKindData::GetTechniqueKey(t, p) == key) {
            *value = UnitKindData::GetTechniqueValue(t, p);
            // The loop runs on after a match, so a later pair replaces an earlier one: with values
            // 1.2 in pair 0 and 1.5 in pair 2 under the same key, the caller gets 1.5.
            found = 1;
        }
    return found;
}

}  // namespace

int32_t Unit::HasTechniqueFor(int32_t key) const
{
    // Asked first because it spares the player lookup and the walk over the range for units that
    // have learned nothing.
    if (!HasLearnedAnyTechnique())
        return 0;
    // The range comes from the owner's clan, unlike ForEachKindTechnique, which takes the clan of
    // the unit itself. A unit without an owner therefore has no technique here, whatever bits are
    // set.
    const Player* owner = PlayerManager::GetPlayer(m_Owner);
    int32_t first = 0, last = -1;
    if (owner == nullptr || !UnitKindData::GetTechniqueRange(owner->GetClan(), &first, &last))
        return 0;
    for (int32_t i = first; i <= last; ++i) {
        if (!m_Techniques.IsSet(static_cast<uint32_t>(i)))
            continue;
        const DatTechniquesRow* t = gDatLoader.GetTechniques(i);
        // Only the presence of the key counts. The value paired with it is not read, so even a
        // pair holding 0 answers 1.
        for (int32_t p = 0; p < 4; ++p)
            if (UnitKindData::GetTechniqueKey(t, p) == key)
                return 1;
    }
    return 0;
}

// --- Units-row statistics ---------------------------------------------------------

void Unit::ComputeRates()
{
    // Fills the array that GetInverseDamageFactor reads. Unlike the other statistics here this one
    // is kept, so it reflects the row m_pKindData pointed to at the last call and has to be
    // computed again when that pointer changes. Only the row's own factors go in, without
    // abilities or techniques.
    for (int32_t type = 0; type < 6; ++type) {
        const float f = m_pKindData != nullptr ? UnitKindData::GetDamageFactor(m_pKindData, type) : 0.0f;
        // The test avoids a division by zero: a factor of 0.5 is kept as 2.0, while a factor of 0,
        // or a missing row, is kept as 0.
        m_InverseDamageFactors[type] = f != 0.0f ? 1.0f / f : 0.0f;
    }
}

// A result of 0 can mean a type outside 0 to 5, a missing row or a factor of zero. Callers cannot
// tell these apart.
float Unit::GetInverseDamageFactor(int32_t type) const
{
    return (type >= 0 && type < 6) ? m_InverseDamageFactors[type] : 0.0f;
}

namespace {

// The cost factor of the player's researched techniques for the kind at the
// building: the value of key 10 of the last matching technique, else 1.0.
float TrainingCostFactor(int32_t player, int32_t kind, int32_t building)
{
    // The neutral factor: an unknown player, a clan without a range or no matching technique
    // leaves the row's cost unchanged.
    float x = 1.0f;
    const Player* p = PlayerManager::GetPlayer(player);
    int32_t first = 0, last = -1;
    if (p == nullptr || !UnitKindData::GetTechniqueRange(p->GetClan(), &first, &last))
        return x;
    for (int32_t i = first; i <= last; ++i) {
        // Research is read from the player's unlock bits, not from the m_Techniques of a unit,
        // since the cost is asked for a kind and no unit is involved.
        if (!p->TestUnlockBit(static_cast<uint32_t>(i)))
            continue;
        const DatTechniquesRow* t = gDatLoader.GetTechniques(i);
        if (UnitKindData::GetTechniqueBuilding(t) != building)
            continue;
        // A technique is passed over only when both tests fail. One whose clan is the player's
        // counts for any kind, and one of another clan must list the kind.
        if (UnitKindData::GetTechniqueClan(t) != p->GetClan() && !UnitKindData::TechniqueListsKind(t, kind))
            continue;
        float v;
        // The value replaces the factor and does not multiply into it: techniques with 0.9 and
        // then 0.8 give 0.8, not 0.72. The order of the rows in the range therefore decides which
        // one counts.
        if (LastPairWithKey(t, 10, &v))
            x = v;
    }
    return x;
}

const DatUnitsRow* CostRow(int32_t kind)
{
    return static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, kind));
}

}  // namespace

// The product is cut towards zero, not rounded: a row cost of 75 with a factor of 0.5 gives 37. A
// kind without a row costs 0, which looks the same as a kind that is free.
int32_t UnitManager::GetRiceCost(int32_t player, int32_t kind, int32_t building)
{
    const DatUnitsRow* row = CostRow(kind);
    if (row == nullptr)
        return 0;
    return static_cast<int32_t>(static_cast<float>(UnitKindData::GetRiceCost(row)) *
                                TrainingCostFactor(player, kind, building));
}

// Uses the same technique factor as the rice cost, so a technique with key 10 scales both
// resources together.
int32_t UnitManager::GetWaterCost(int32_t player, int32_t kind, int32_t building)
{
    const DatUnitsRow* row = CostRow(kind);
    if (row == nullptr)
        return 0;
    return static_cast<int32_t>(static_cast<float>(UnitKindData::GetWaterCost(row)) *
                                TrainingCostFactor(player, kind, building));
}

float Unit::GetStaminaRegen() const { return m_pKindData ? UnitKindData::GetStaminaRegen(m_pKindData) : 0.0f; }
float Unit::GetRegenCap() const { return m_pKindData ? UnitKindData::GetRegenCap(m_pKindData) : 0.0f; }

// Works in three steps: the row's rate, then the abilities acting on the unit, then the technique
// modifier for key 12 as a multiplier. Without a known owner the last two are skipped and the
// plain row rate is returned.
float Unit::GetHealthRegen() const
{
    if (m_pKindData == nullptr)
        return 0.0f;
    float rate = UnitKindData::GetHealthRegen(m_pKindData);
    if (PlayerManager::GetPlayer(m_Owner) != nullptr) {
        rate = ApplyAbilityModifiers(UnitAbilityData::MOD_HEALTH_REGEN, rate, 0);
        rate *= GetTechniqueModifier(12, 1);
    }
    return rate;
}

float Unit::GetDamageFactor(int32_t type) const
{
    // The type is checked before it indexes kKeyOfType and is added to the modifier number, both
    // of which need 0 to 5. The answer 1.0 is neutral for a multiplier.
    if (type < 0 || type > 5 || m_pKindData == nullptr)
        return 1.0f;
    // The technique key of each type: key 0 type 0, 1 type 2, 2 type 3,
    // 3 type 4, 4 type 5, 5 type 1.
    static const int32_t kKeyOfType[6] = {0, 5, 1, 2, 3, 4};
    // Abilities acting on the unit override or multiply the factor; fire
    // (type 2) is only ever multiplied.
    const float factor = ApplyAbilityModifiers(UnitAbilityData::MOD_DAMAGE_FACTOR_0 + type,
                                               UnitKindData::GetDamageFactor(m_pKindData, type), type != 2 ? 1 : 0);
    // The table is indexed by type and yields the key: type 1 asks for key 5 and type 3 for key 2.
    return factor * GetTechniqueModifier(kKeyOfType[type], 1);
}

int32_t Unit::GetCommand(int32_t slot) const { return m_pKindData ? UnitKindData::GetCommand(m_pKindData, slot) : -1; }

// Compares the five slots through GetCommand, which answers -1 when there is no row. Asking for id
// -1 on such a unit therefore answers 1.
int32_t Unit::HasCommand(int32_t id) const
{
    for (int32_t i = 0; i < 5; ++i)
        if (GetCommand(i) == id)
            return 1;
    return 0;
}

int32_t Unit::GetSpecialCommand() const
{
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t c = GetCommand(i);
        // Slot order decides when a kind has more than one of these: 16 in slot 0 and 4 in slot 2
        // give 16.
        if (c == 4 || c == 11 || c == 16)
            return c;
    }
    return -1;
}

// Without a row these yes-or-no getters answer 0, while GetInnateAbility answers -1, because 0
// could be a real ability id.
int32_t Unit::CanLeadHorses() const { return m_pKindData ? UnitKindData::CanLeadHorses(m_pKindData) : 0; }
int32_t Unit::CanBeConsumed() const { return m_pKindData ? UnitKindData::CanBeConsumed(m_pKindData) : 0; }
int32_t Unit::CanConsume() const { return m_pKindData ? UnitKindData::CanConsume(m_pKindData) : 0; }
int32_t Unit::GetBuildingEntryFlag() const { return m_pKindData ? UnitKindData::GetBuildingEntryFlag(m_pKindData) : 0; }
int32_t Unit::GetInnateAbility() const { return m_pKindData ? UnitKindData::GetInnateAbility(m_pKindData) : -1; }

int32_t Unit::GetDefaultBattleGear() const
{
    // Tested before the row, so a warhorse's gear depends on its texture set alone: set 10 gives
    // 99 and any other set gives 100.
    if (m_Kind == KIND_WARHORSE)
        return m_TextureSet == 10 ? 99 : 100;
    return m_pKindData ? UnitKindData::GetDefaultBattleGear(m_pKindData) : -1;
}

float Unit::GetUphillFactor() const
{
    // The technique removes the slope's effect altogether. It returns the neutral 1.0 and uses
    // neither the row's factor nor the technique's own value; GetDownhillFactor does the same with
    // the same key.
    if (HasTechniqueFor(24))
        return 1.0f;
    return m_pKindData ? UnitKindData::GetUphillFactor(m_pKindData) : 1.0f;
}

float Unit::GetDownhillFactor() const
{
    if (HasTechniqueFor(24))
        return 1.0f;
    return m_pKindData ? UnitKindData::GetDownhillFactor(m_pKindData) : 1.0f;
}

float Unit::GetTerrainTypeFactor(int32_t terrainType) const
{
    return m_pKindData ? UnitKindData::GetTerrainTypeFactor(m_pKindData, terrainType) : 1.0f;
}

float Unit::GetWaterFactor() const { return m_pKindData ? UnitKindData::GetWaterFactor(m_pKindData) : 1.0f; }

float Unit::GetAbilityBonus() const
{
    // Bonuses add up, they do not multiply: two active abilities with 2 and 3 and a technique
    // modifier of 1 give 6.
    float bonus = 0.0f;
    for (const auto* node = m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next()) {
        const MagicAbility* a = node->Data();
        float v = 0.0f;
        // The pointer tests must come first, since the later ones read the ability and its row.
        // GetModifier fills v and also tells whether the row has the modifier at all.
        if (a == nullptr || !a->IsActive() || a->GetRow() == nullptr ||
            !UnitAbilityData::GetModifier(a->GetRow(), UnitAbilityData::MOD_BONUS, &v))
            continue;
        // The bonus of the running ability counts only while the unit runs.
        if (a->GetKind() == kRunningBonusAbility && !IsRunning())
            continue;
        bonus += v;
    }
    // The technique part is added once, after the loop. Key 25 is asked with 0 as second argument,
    // whereas the calls whose result is multiplied pass 1.
    return bonus + GetTechniqueModifier(25, 0);
}

// --- Weapons ------------------------------------------------------------------------

namespace {

// The Abilities row of the ability of the unit's battle gear in use.
const DatAbilitiesRow* StatGearRowInUse(const Unit* u)
{
    const MagicAbility* a = u->GetGearAbilityInUse();
    // Null stands both for no ability in use and for an ability without a row, so callers handle
    // the two alike.
    return a != nullptr ? a->GetRow() : nullptr;
}

}  // namespace

int32_t Unit::CanMelee() const
{
    // Gear is asked first and its answers are final. A gear weapon rules melee out even if the
    // same row has a melee animation, and a melee animation allows melee even for a camouflaged
    // unit, because the tests further down are then not reached. Gear with neither, and of another
    // type, falls through to the unit's own rules.
    if (const DatAbilitiesRow* gear = StatGearRowInUse(this)) {
        if (UnitAbilityData::GetWeapon(gear) != -1)
            return 0;
        if (UnitAbilityData::GetMeleeAnimation(gear) != -1)
            return 1;
        if (UnitAbilityData::GetType(gear) == UnitAbilityData::ABILITY_TYPE_ON_PROJECTILE_HIT)
            return 0;
    }
    // These are the values for which GetSecondaryWeapon hands kind 34 one of the weapons 101 to
    // 103.
    if (m_Kind == 34 && CrypManager::FindTrackedValue(this) > 0)
        return 0;
    if (IsCamouflaged())
        return 0;
    return UnitKindData::FightsInMelee(m_pKindData);
}

int32_t Unit::GetGearMeleeAnimation() const
{
    const DatAbilitiesRow* gear = StatGearRowInUse(this);
    if (gear == nullptr)
        return 0;
    // While engaged in melee with something other than a unit, the gear's animation is dropped for
    // the default. Kind 91 is exempt and keeps it.
    if (m_Kind != 91 && m_MeleeEngaged && m_EngageTargetClass != OBJECT_CLASS_UNIT)
        return 0;
    const int32_t animation = UnitAbilityData::GetMeleeAnimation(gear);
    // The row's -1 for "none" must not reach the caller as an animation number, so it becomes 0
    // here; the ranged getter falls back to 2.
    return animation != -1 ? animation : 0;
}

int32_t Unit::GetGearRangedAnimation() const
{
    const DatAbilitiesRow* gear = StatGearRowInUse(this);
    const int32_t animation = gear != nullptr ? UnitAbilityData::GetRangedAnimation(gear) : -1;
    return animation != -1 ? animation : 2;
}

// A gear weapon makes its wearer fight at range (CanMelee), so the primary
// weapon is always the kind's own.
int32_t Unit::GetPrimaryWeapon() const { return m_pKindData ? m_pKindData->firstWeapon : -1; }

int32_t Unit::GetSecondaryWeapon() const
{
    if (m_pKindData == nullptr)
        return -1;
    // For this kind the weapon follows the tracked count and the row's secondWeapon is not used: a
    // count of 2 gives weapon 102, and 0 leaves the unit without a secondary weapon. A count
    // outside 0 to 3 is a fatal error.
    if (m_Kind == 34) {
        switch (CrypManager::FindTrackedValue(this)) {
        case 0: return -1;
        case 1: return 101;
        case 2: return 102;
        case 3: return 103;
        default: Z_FatalStop(Z_String("INVALID RAVEN COUNT!!!"), "UnitData", __LINE__);
        }
    }
    // The row's weapon is the starting point, and the gear in use may replace it.
    int32_t weapon = m_pKindData->secondWeapon;
    const DatAbilitiesRow* gear = StatGearRowInUse(this);
    if (gear != nullptr && UnitAbilityData::GetWeapon(gear) != -1)  // such gear never melees
        weapon = UnitAbilityData::GetWeapon(gear);
    // Requires that no gear ability is in use, so the innate weapon cannot displace a gear weapon.
    // It also needs full stamina, so the answer can change from one call to the next as stamina is
    // spent.
    if (m_Kind == 0 && gear == nullptr && IsStaminaFull()) {
        const auto* innate = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, GetInnateAbility()));
        if (innate != nullptr && UnitAbilityData::GetWeapon(innate) != -1)
            weapon = UnitAbilityData::GetWeapon(innate);
    }
    return weapon;
}

int32_t Unit::GetWeaponId(int32_t selector) const
{
    // 0 means the primary weapon and any other selector the secondary.
    const int32_t id = selector == 0 ? GetPrimaryWeapon() : GetSecondaryWeapon();
    // An id that the Weapons table does not hold is turned into -1. Getters that go through here
    // thus fall back to their "no weapon" value.
    return StatsWeaponRow(id) != nullptr ? id : -1;
}

int32_t Unit::HasWeapon(int32_t selector) const { return GetWeaponId(selector) >= 0 ? 1 : 0; }

namespace {

// The weapon's damage for the height of the target (above or below the
// shooter), as a share of a full height scale.
float AdjustForHeight(const Unit* u, const DatWeaponsRow* w, float damage, const float* targetHeight)
{
    // A null height means that the caller wants the damage without any height effect. The test of
    // c22 also protects the division below.
    if (targetHeight == nullptr || w->c22 == 0.0f)
        return damage;
    float f = (*targetHeight - u->m_Position.z) / w->c22;
    // The share is limited to -1 to 1, so beyond a height difference of c22 the effect grows no
    // further.
    f = f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
    if (f == 0.0f)
        return damage;
    const float g = u->GetTechniqueModifier(21, 1);
    float h;
    if (f > 0.0f) {
        // The exemption covers targets above the shooter only, and only weapons whose c14 is 1.
        // Targets below still go through c24.
        if (w->c14 == 1 && UnitKindData::HasNoHeightPenalty(u->m_pKindData))
            return damage;
        h = g * w->c23;
    } else {
        // The sign has done its work in choosing c24 over c23. The blend below needs a positive
        // share.
        f = -f;
        h = g * w->c24;
    }
    // Blends between the plain damage and the damage times h. With damage 10, a share of 0.5 and h
    // of 0.8 this gives 4 + 5 = 9; at a share of 1 it is the full 8.
    return h * f * damage + damage * (1.0f - f);
}

// The damage multipliers of the learned techniques that name the weapon.
float ApplyDamageMultipliers(const Unit* u, int32_t selector, float damage)
{
    if (PlayerManager::GetPlayer(u->m_Owner) == nullptr)
        return damage;
    // Multipliers of different techniques stack, so 1.2 and 1.5 give 1.8. Within one technique
    // only the last pair with key 19 counts.
    ForEachKindTechnique(u, [&](const DatTechniquesRow* t) {
        float v;
        if (SelectorApplies(UnitKindData::GetTechniqueWeaponSelector(t), selector) && LastPairWithKey(t, 19, &v))
            damage *= v;
    });
    // Gear 11 on Units row 7 grows with its owner's Yang points (full at 10).
    if (u->m_pKindData != nullptr && u->m_pKindData->id == 7) {
        const BattleGearItem* gear = u->GetBattleGear();
        if (gear != nullptr && gear->m_Active && gear->m_GearId == 11 && gear->m_pRow != nullptr) {
            // Not tested for null because the function has already returned for a unit without a
            // known owner.
            const Player* owner = PlayerManager::GetPlayer(u->m_Owner);
            float share = static_cast<float>(owner->GetYang()) / 10.0f;
            share = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
            // Moves from 1.0 to the gear's factor with the share: 5 Yang points and a factor of
            // 1.4 give 1.0 + 0.5 * 0.4 = 1.2.
            damage *= 1.0f + share * (UnitAbilityData::GetGearFactor(gear->m_pRow) - 1.0f);
        }
    }
    return damage * u->GetAbilityDamageMultiplier();
}

}  // namespace

float Unit::GetWeaponDamage(int32_t selector, const float* targetHeight) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    if (w == nullptr)
        return 0.0f;
    // c1 is the base health damage. Height is applied first, then the techniques, gear and
    // abilities that GetWeaponStaminaDamage shares.
    return ApplyDamageMultipliers(this, selector, AdjustForHeight(this, w, w->c1, targetHeight));
}

float Unit::GetWeaponStaminaDamage(int32_t selector, const float* targetHeight) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    if (w == nullptr)
        return 0.0f;
    float d = w->c4;
    // Here the height part is added to the full damage: with d of 10, a share of 0.5 and c23 of
    // 0.2 the result is 10 + 1 = 11. Equal heights change nothing.
    if (targetHeight != nullptr && w->c22 != 0.0f) {
        const float f = (*targetHeight - m_Position.z) / w->c22;
        if (f > 0.0f)
            d += d * (f * w->c23);
        else if (f < 0.0f)
            d += d * (-f * w->c24);
    }
    return ApplyDamageMultipliers(this, selector, d);
}

float Unit::GetWeaponRate(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? w->c2 * GetTechniqueModifier(20, 1) : 0.0f;
}

int32_t Unit::GetWeaponDamageType(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? w->c15 : -1;
}

void Unit::GetWeaponRange(float* minimum, float* maximum) const
{
    *minimum = *maximum = 0.0f;
    // Both results were set to 0 beforehand, so a unit without this weapon reports a range of 0 to
    // 0 and the caller needs no separate test.
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(0));
    if (w == nullptr)
        return;
    *minimum = w->c8;
    // A riding unit uses its own maximum column. The minimum is the same on foot and mounted, and
    // techniques scale only the maximum.
    float max = m_Riding ? w->c10 : w->c9;
    ForEachKindTechnique(this, [&](const DatTechniquesRow* t) {
        float v;
        if (UnitKindData::GetTechniqueWeaponSelector(t) != 1 && LastPairWithKey(t, 22, &v))
            max *= v;
    });
    *maximum = max;
}

void Unit::GetWeaponRange2(float* minimum, float* maximum) const
{
    *minimum = *maximum = 0.0f;
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(1));
    if (w == nullptr)
        return;
    float min = w->c8;
    float max = m_Riding ? w->c10 : w->c9;
    // Only techniques whose selector is exactly 1 reach the secondary weapon's range; a technique
    // meant for both weapons does not.
    ForEachKindTechnique(this, [&](const DatTechniquesRow* t) {
        float v;
        if (UnitKindData::GetTechniqueWeaponSelector(t) == 1 && LastPairWithKey(t, 22, &v))
            max *= v;
    });
    // Abilities acting on the unit stretch the range and bound its minimum.
    for (const auto* node = m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next()) {
        const MagicAbility* a = node->Data();
        float v = 1.0f;
        if (a == nullptr || !a->IsActive() || a->GetRow() == nullptr ||
            !UnitAbilityData::GetModifier(a->GetRow(), UnitAbilityData::MOD_RANGE, &v))
            continue;
        max *= v;
        min = min < 0.0f ? 0.0f : (min > v ? v : min);
    }
    // Modifiers can shrink the maximum below the minimum. Lowering the minimum keeps the pair in
    // order for callers.
    if (min > max)
        min = max;
    *minimum = min;
    *maximum = max;
}

float Unit::GetWeaponMaxRange() const
{
    float a, b;
    GetWeaponRange(&a, &b);
    return b;
}

// Each of these single-value getters computes the whole range, walking techniques and, for the
// secondary weapon, the abilities as well. A caller that needs both ends does better to call
// GetWeaponRange2 once.
float Unit::GetWeaponMinRange2() const
{
    float a, b;
    GetWeaponRange2(&a, &b);
    return a;
}

float Unit::GetWeaponMaxRange2() const
{
    float a, b;
    GetWeaponRange2(&a, &b);
    return b;
}

float Unit::GetWeaponRiderFraction(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? w->c6 : 0.0f;
}

int32_t Unit::HasWeaponProjectile(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    // A c19 of -1 marks a weapon without a projectile, so 0 covers both that case and a missing
    // weapon.
    return (w != nullptr && w->c19 != -1) ? 1 : 0;
}

int32_t Unit::GetWeaponProjectile(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? w->c19 : -1;
}

int32_t Unit::GetWeaponFlag(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    if (w == nullptr)
        return 0;
    int32_t flag = w->c18;
    ForEachKindTechnique(this, [&](const DatTechniquesRow* t) {
        float v;
        // The presence of key 17 is enough and v is not used. Only the lowest bit is set and the
        // row's other bits stay: a c18 of 2 becomes 3.
        if (SelectorApplies(UnitKindData::GetTechniqueWeaponSelector(t), selector) && LastPairWithKey(t, 17, &v))
            flag |= 1;
    });
    return flag;
}

int32_t Unit::GetWeaponHeightMode(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? w->c14 : -1;
}

float Unit::GetWeaponSplash(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? w->c17 : 0.0f;
}

int32_t Unit::GetWeaponYinRate(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    // The answer -1 keeps "no such weapon" apart from a weapon whose rate is 0; GetWeaponYangRate
    // follows the same rule.
    return w != nullptr ? static_cast<int32_t>(w->c28) : -1;
}

int32_t Unit::GetWeaponYangRate(int32_t selector) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    return w != nullptr ? static_cast<int32_t>(w->c29) : -1;
}

int32_t Unit::IsUnarmed() const
{
    // Without a row the unit is not reported as unarmed, although it has no weapons either.
    if (m_pKindData == nullptr)
        return 0;
    const DatWeaponsRow* a = StatsWeaponRow(GetWeaponId(0));
    const DatWeaponsRow* b = StatsWeaponRow(GetWeaponId(1));
    // Judged by the rows' base health damage alone. A weapon that only has stamina damage in c4
    // still counts as unarmed, and techniques and abilities play no part.
    return ((a == nullptr || a->c1 <= 0.0f) && (b == nullptr || b->c1 <= 0.0f)) ? 1 : 0;
}

void Unit::ComputeDamagePackage(DamagePackage& out, int32_t selector, float targetHeight) const
{
    const DatWeaponsRow* w = StatsWeaponRow(GetWeaponId(selector));
    // The address of the height is passed, so health and stamina damage both include the height
    // effect, and techniques, gear and abilities are already worked in.
    out.m_Health = GetWeaponDamage(selector, &targetHeight);
    out.m_Stamina = GetWeaponStaminaDamage(selector, &targetHeight);
    out.m_Weapon = GetWeaponId(selector);
    out.m_DamageType = GetWeaponDamageType(selector);
    out.m_AreaRadius = w != nullptr ? w->c17 : 0.0f;
    out.m_HitsAllies = w != nullptr ? w->c20 : 0;
    out.m_FullStrength = w != nullptr ? w->c21 : 0;
    out.m_OverTime = w != nullptr ? w->c25 : 0;
    // With no weapon the drains become -1 while the damages become 0, so readers of the package
    // must treat a negative drain as none.
    out.m_HealthDrain = w != nullptr ? w->c3 : -1.0f;
    out.m_StaminaDrain = w != nullptr ? w->c5 : -1.0f;
    // c26 is scaled by 65536, so 3 is passed on as 196608. Code that reads this field has to
    // expect the scaled value.
    out.m_OverTimeSeconds = w != nullptr ? w->c26 * 65536 : 0;
    // m_Fire takes the weapon's rate, which is c2 with the key 20 techniques applied.
    out.m_Fire = GetWeaponRate(selector);
}
