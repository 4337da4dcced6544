// The unit's side of battle gear and magic abilities: its gear slot (a
// rider uses its horse's), its own abilities and those acting on it, the
// hold test of the per-turn step, the modifiers the statistics read, and the
// hooks through which death and hits fire abilities. The abilities
// themselves belong to the magic code (UnitsAndBuildings/MagicAbility.h).
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitAbilityData.h"
#include "z_standard/Z_Fixed.h"
#include "Game/GameCoverage.h"

namespace {

// The order modes of ORDER_USE_ABILITY (payload word 20) during which the
// unit is not held: waiting while the ability works, switching off.
constexpr int32_t kUseAbilityWaitMode = 54;
constexpr int32_t kUseAbilityOffMode = 55;

// The type is -1 for a missing ability or a missing row, so callers can compare the result with a
// type without null tests of their own.
int32_t GearAbilityType(const MagicAbility* a)
{
    return (a != nullptr && a->GetRow() != nullptr) ? UnitAbilityData::GetType(a->GetRow()) : -1;
}

}  // namespace

// Follows the mount links upward while the unit is riding and returns the slot at the end of the
// chain, which may be empty. A rider therefore never sees gear in its own slot, while a horse
// asked directly gives its own.
BattleGearItem* Unit::GetBattleGear() const
{
    const Unit* u = this;
    // A mount chain is at most rider -> horse; the bound keeps a broken link
    // from looping.
    for (int32_t i = 0; i < 4 && u->m_Riding && u->m_pMount != nullptr && u->m_pMount != u; ++i)
        u = u->m_pMount;
    return u->m_pBattleGear;
}

// A result that is not null means the gear is switched on, but the ability may still lack a row,
// so callers test GetRow before reading its data.
MagicAbility* Unit::GetGearAbilityInUse() const
{
    const BattleGearItem* gear = GetBattleGear();
    return (gear != nullptr && gear->m_Active) ? gear->m_pAbility : nullptr;
}

// The new gear goes into this unit's own slot, not the mount's. Gear whose ability has activation
// mode 1 is switched on right here, through an order that ToggleBattleGear pushes; other gear
// waits for a command.
void Unit::EquipBattleGear(int32_t gearId)
{
    DropBattleGear();
    m_GearAwaitingTarget = 0;
    m_pBattleGear = BattleGearManager::Create(gearId, this, -1);
    if (m_pBattleGear != nullptr)
        GameCoverage::Count(COVERAGE_GEAR_FITTED, gearId);
    // Has to come before ActivateBattleGear, which does nothing while the flag is still set from
    // the former gear.
    SetBattleGearActive(0);
    SetGearAwaitingTarget(0);
    const MagicAbility* a = m_pBattleGear != nullptr ? m_pBattleGear->m_pAbility : nullptr;
    if (a != nullptr && a->GetRow() != nullptr && UnitAbilityData::GetActivationMode(a->GetRow()) == 1)
        ActivateBattleGear(0);
}

// Works on the unit's own slot and leaves the active flag alone, so callers that take the gear
// away also clear that flag. Emptying the pointer makes a second call harmless.
void Unit::DropBattleGear()
{
    if (m_pBattleGear == nullptr)
        return;
    BattleGearManager::Release(m_pBattleGear);
    m_pBattleGear = nullptr;
}

// Keeps the flag equal on a rider and its mount. Called with 1 on a rider while both hold 0, it
// sets the rider, steps to the horse because that still differs, and sets the horse. A mount that
// already has the value ends the walk, and the bound of four ends it if links form a ring.
void Unit::SetBattleGearActive(int32_t value)
{
    Unit* u = this;
    for (int32_t i = 0; i < 4 && u != nullptr; ++i) {
        u->m_BattleGearActive = value;
        if (u->m_pRider != nullptr && u->m_pRider != u)
            u->m_pRider->m_BattleGearActive = value;
        Unit* mount = u->m_pMount;
        if (mount == nullptr || mount == u || mount->m_BattleGearActive == value)
            break;
        u = mount;
    }
}

void Unit::DeactivateBattleGear(int32_t fromCommand)
{
    (void)fromCommand;  // the interface's targeting mode is not left yet
    if (IsDead() || GetBattleGear() == nullptr)
        return;
    // A ridden unit hands the call to its rider, whose order and stance are the ones to change; a
    // riding unit's GetBattleGear leads back to the mount's slot.
    if (m_pRider != nullptr && m_pRider != this) {
        m_pRider->DeactivateBattleGear(fromCommand);
        return;
    }
    if (!m_BattleGearActive)
        return;
    // The use order has to end first: one still in mode 53 would switch the gear on again at its
    // next step.
    if (GetCurrentOrderKind() == ORDER_USE_ABILITY) {
        FinishOrder();
        if (!IsHorseKind())
            TakeRestStance();
    }
    GetBattleGear()->Deactivate();
    SetBattleGearActive(0);
}

void Unit::ReleaseHoldingAbilities()
{
    // Gear goes through DeactivateBattleGear so that its order and flags are cleared too. The
    // unit's own abilities are only made inactive and stay listed until DropInactiveAbilities
    // takes them out.
    const MagicAbility* gear = GetBattleGear() != nullptr ? GetBattleGear()->m_pAbility : nullptr;
    if (gear != nullptr && gear->IsActive() && gear->GetRow() != nullptr && UnitAbilityData::HoldsUser(gear->GetRow()))
        DeactivateBattleGear(0);
    auto* node = m_Abilities.GetHead();
    while (node != nullptr) {
        auto* next = node->Next();
        MagicAbility* a = node->Data();
        if (a != nullptr && a->IsActive() && a->GetRow() != nullptr && UnitAbilityData::HoldsUser(a->GetRow()))
            a->SetActive(0);
        node = next;
    }
}

int32_t Unit::IsUsingGear14() const
{
    const BattleGearItem* gear = GetBattleGear();
    return (gear != nullptr && gear->m_GearId == 14 && gear->m_Active) ? 1 : 0;
}

// The ability joins the list before it is activated, so code run by the activation finds it there.
// Nothing looks for an equal id: adding the same one twice gives two entries.
void Unit::AddAbility(int32_t abilityId)
{
    if (IsDead())
        return;
    MagicAbility* ability = MagicAbilityManager::CreateOnUnit(abilityId, m_Owner, this, -1);
    if (ability == nullptr)
        return;
    m_Abilities.AddTail(ability);
    ability->SetActive(1);
}

// Only unlinks the ability and does not release it; that remains with the caller.
void Unit::RemoveAbility(MagicAbility* ability)
{
    for (auto* node = m_Abilities.GetHead(); node != nullptr; node = node->Next()) {
        if (node->Data() == ability) {
            m_Abilities.RemoveNode(node);
            return;
        }
    }
}

void Unit::DropInactiveAbilities()
{
    auto* node = m_Abilities.GetHead();
    while (node != nullptr) {
        auto* next = node->Next();
        MagicAbility* ability = node->Data();
        if (ability == nullptr || !ability->IsActive()) {
            // The node goes before the ability is released, so the list never holds a pointer to a
            // released ability.
            m_Abilities.RemoveNode(node);
            MagicAbilityManager::ReleaseAbility(ability);
        }
        node = next;
    }
}

void Unit::FreeGearAndAbilities()
{
    DropBattleGear();
    m_BattleGearActive = 0;
    m_GearAwaitingTarget = 0;
    while (!m_Abilities.IsEmpty())
        MagicAbilityManager::ReleaseAbility(m_Abilities.RemoveHead());
    // Abilities of other units acting on this one let it go.
    while (!m_AffectingAbilities.IsEmpty()) {
        // RemoveTarget may take the ability off this list itself. If the count has not changed,
        // the head is removed by hand; without that the loop would meet the same head forever.
        const uint32_t before = m_AffectingAbilities.GetCount();
        MagicAbility* ability = m_AffectingAbilities.GetHead()->Data();
        if (ability != nullptr)
            ability->RemoveTarget(GetHandle());
        if (m_AffectingAbilities.GetCount() == before)
            m_AffectingAbilities.RemoveHead();
    }
}

// Goes through the abilities acting on the unit in list order, which matters when mayReplace is
// set. From a start of 1, a multiplying 2, a replacing 3 and a multiplying 1.5 give 2, then 3,
// then 4.5; with mayReplace 0 the same three give 9.
float Unit::ApplyAbilityModifiers(int32_t modifier, float start, int32_t mayReplace) const
{
    float value = start;
    for (const auto* node = m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next()) {
        const MagicAbility* a = node->Data();
        float v = 1.0f;
        if (a == nullptr || !a->IsActive() || a->GetRow() == nullptr ||
            !UnitAbilityData::GetModifier(a->GetRow(), modifier, &v))
            continue;
        if (!mayReplace || UnitAbilityData::DamageFactorsMultiply(a->GetRow()))
            value *= v;
        else
            value = v;
    }
    return value;
}

float Unit::GetAbilityDamageMultiplier() const
{
    return ApplyAbilityModifiers(UnitAbilityData::MOD_DAMAGE_MULTIPLIER, 1.0f, 0);
}

int32_t Unit::IsCamouflaged() const
{
    if (m_Kind != 68 && m_Kind != 19)
        return 0;
    const MagicAbility* a = GetGearAbilityInUse();
    return (a != nullptr && a->GetRow() != nullptr && UnitAbilityData::IsCamouflage(a->GetRow())) ? 1 : 0;
}

// An active gear flag on the mount pins its rider whatever the ability's row says. Otherwise the
// gear in use or one of the unit's own abilities must have a row that holds its user.
int32_t Unit::HasPinningAbility()
{
    if (IsDead())
        return 0;
    if (m_Riding && m_pMount != nullptr && m_pMount->m_BattleGearActive)
        return 1;
    const MagicAbility* gear = GetGearAbilityInUse();
    if (gear != nullptr && gear->GetRow() != nullptr && UnitAbilityData::HoldsUser(gear->GetRow()))
        return 1;
    // Gear has been tested by now, so it pins even an idle unit, while the unit's own abilities do
    // not.
    if (GetCurrentOrderKind() == ORDER_IDLE)
        return 0;
    for (const auto* node = m_Abilities.GetHead(); node != nullptr; node = node->Next()) {
        const MagicAbility* a = node->Data();
        if (a != nullptr && a->IsActive() && a->GetRow() != nullptr && UnitAbilityData::HoldsUser(a->GetRow()))
            return 1;
    }
    return 0;
}

int32_t Unit::IsHeld()
{
    if (IsDead())
        return 0;
    const Order* order = GetCurrentOrder();
    if (order != nullptr && order->m_Kind == ORDER_USE_ABILITY) {
        const int32_t mode = order->GetInt(20);
        if (mode == kUseAbilityWaitMode || mode == kUseAbilityOffMode)
            return 0;
    }
    return HasPinningAbility();
}

void Unit::FireDeathAbilities()
{
    if (MagicAbility* gear = GetGearAbilityInUse())
        if (GearAbilityType(gear) == UnitAbilityData::ABILITY_TYPE_ON_DEATH)
            gear->Fire();
    auto* node = m_Abilities.GetHead();
    // The next node is read before firing, because an ability that fires may leave the list.
    while (node != nullptr) {
        auto* next = node->Next();
        MagicAbility* a = node->Data();
        if (a != nullptr && a->IsActive() && GearAbilityType(a) == UnitAbilityData::ABILITY_TYPE_ON_DEATH)
            a->Fire();
        node = next;
    }
}

void Unit::ReactToHit(Unit* attacker, int32_t react)
{
    // Stops recursion: if this unit's answer hurts the attacker and the attacker's answer strikes
    // back, the inner call returns here instead of firing everything again.
    if (m_Reacting)
        return;
    m_Reacting = 1;
    auto answers = [react](const MagicAbility* a) {
        const int32_t type = GearAbilityType(a);
        return type == UnitAbilityData::ABILITY_TYPE_ON_HIT ||
               (react && type == UnitAbilityData::ABILITY_TYPE_ON_REACTING_HIT);
    };
    auto fire = [this, attacker](MagicAbility* a) {
        // Tested before each firing, since an ability fired earlier in the same reaction may have
        // killed the unit.
        if (IsDead())
            return;
        if (attacker != nullptr)
            a->AddTarget(attacker->GetHandle());
        a->Fire();
    };
    if (MagicAbility* gear = GetGearAbilityInUse())
        if (answers(gear))
            fire(gear);
    auto* node = m_Abilities.GetHead();
    while (node != nullptr) {
        auto* next = node->Next();
        MagicAbility* a = node->Data();
        if (a != nullptr && a->IsActive() && answers(a))
            fire(a);
        node = next;
    }
    // Every path after the flag is set must reach this line, or the unit would never react to a
    // hit again.
    m_Reacting = 0;
}

Unit* Unit::GetDamagePartner()
{
    MagicAbility* a = GetGearAbilityInUse();
    if (a == nullptr || a->GetRow() == nullptr || !UnitAbilityData::SharesDamage(a->GetRow()))
        return nullptr;
    const uint16_t handle = a->GetFirstTarget();
    if (handle == NO_HANDLE)
        return nullptr;
    Unit* partner = GetObjectByHandle(handle, 0);
    if (partner == this)
        return nullptr;
    if (partner != nullptr && !partner->IsDead())
        return partner;
    // A partner that is dead or no longer found ends the sharing for good, so asking for the
    // partner can change the ability's state.
    a->Release();
    return nullptr;
}

// True for gear that remains on until it is switched off by hand. Activation mode 1 does not
// count, nor does gear whose projectile is still flying. ToggleBattleGear uses the answer to
// choose between switching off and asking for a new target.
int32_t Unit::IsGearSustained() const
{
    const BattleGearItem* gear = GetBattleGear();
    if (gear == nullptr || !gear->m_Active || gear->m_pAbility == nullptr)
        return 0;
    const MagicAbility* a = gear->m_pAbility;
    const DatAbilitiesRow* row = a->GetRow();
    return (row != nullptr && !a->m_ProjectileInFlight && UnitAbilityData::StaysOnAfterUse(row) &&
            UnitAbilityData::GetActivationMode(row) != 1)
               ? 1
               : 0;
}

void Unit::PutAwayBattleGear()
{
    if (IsDead() || GetBattleGear() == nullptr || !IsGearSustained())
        return;
    if (GetCurrentOrderKind() == ORDER_USE_ABILITY) {
        FinishOrder();
        if (m_Kind != KIND_WARHORSE && m_Kind != KIND_WILD_HORSE)
            TakeRestStance();
    }
    GetBattleGear()->Deactivate();
    SetBattleGearActive(0);
}
