// Stand-in for the magic code until it is built: the pools of magic
// abilities and battle-gear records with their life cycle, targets and
// on/off state, as the unit code sees them. An ability's fire step only
// counts the fires (no cost, no effect); switched on, it stays on until it
// is switched off, released or freed. The per-turn steps record their
// turn-step stamp; the battle-gear step also notices abilities that ended.
#include "Buildings/BattleGearItem.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/MagicAbility.h"
#include "Buildings/MagicAbilityManager.h"
#include "Shell/GlobalObjects.h"
#include "StandIns/TurnStepStamp.h"
#include "Units/Unit.h"
#include "Units/UnitAbilityData.h"
#include "Units/UnitManager.h"

namespace {

constexpr uint32_t kGearPoolSize = 2000;

// The pools live until the program ends (units released during static
// destruction still return their gear to them).
MagicAbility* AbilityPool()
{
    // Built on first use and never deleted. Each slot gets its index as its handle before the pool
    // is handed out, so no caller sees an ability without one.
    static MagicAbility* pool = [] {
        MagicAbility* abilities = new MagicAbility[MAGIC_ABILITY_POOL_SIZE];
        for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i)
            abilities[i].SetHandle(i, MAGIC_ABILITY_CLASS);
        return abilities;
    }();
    return pool;
}

// A gear record is free while its m_GearId is -1; Create and Release below both go by that mark.
BattleGearItem* GearPool()
{
    static BattleGearItem* records = new BattleGearItem[kGearPoolSize];
    return records;
}

// Slots in use in each pool. Create and release must change them in step, because both Reset loops
// stop as soon as the count reaches zero.
uint32_t sAbilitiesUsed = 0, sGearUsed = 0;
uint32_t sMagicAbilityStamp = 0, sMagicAbilityTime = 0;
uint32_t sBattleGearStamp = 0, sBattleGearTime = 0;

// Takes the ability off the unit's list of abilities acting on it.
void ForgetAffecting(Unit* unit, MagicAbility* ability)
{
    // Returns right after the removal, so the loop never steps on from a removed node. A unit
    // listed twice loses one entry per call, which matches the one target entry that RemoveTarget
    // takes out.
    for (auto* node = unit->m_AffectingAbilities.GetHead(); node != nullptr; node = node->Next()) {
        if (node->Data() == ability) {
            unit->m_AffectingAbilities.RemoveNode(node);
            return;
        }
    }
}

}  // namespace

// --- MagicAbility -----------------------------------------------------------------

MagicAbility::MagicAbility()
{
    m_Targets.Init(4, 4);
}

// Makes a pool slot live again. Clearing m_Released is what takes it out of the free search, and
// AddTarget, Fire and SetActive work from then on. Without a caster the position is left alone, so
// CreateAbility sets it afterwards.
void MagicAbility::Init(int32_t kind, int32_t owner, Unit* caster)
{
    Activate();
    m_Kind = kind;
    m_Owner = owner;
    m_pCaster = caster;
    m_pRow = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kind));
    m_Active = 0;
    m_Released = 0;
    m_ProjectileInFlight = 0;
    // Needs the row looked up just above; a kind without a row gets no charges.
    m_Charges = m_pRow != nullptr ? UnitAbilityData::GetCharges(m_pRow) : 0;
    m_TargetPoint = Z_Vector(0, 0, 0);
    // Empties this side alone. The units' own lists were already unlinked when ReleaseAbility
    // called ClearTargets on the slot.
    m_Targets.RemoveAll();
    m_FireCount = 0;
    m_LastFireTarget = NO_HANDLE;
    if (caster != nullptr) {
        m_Position = caster->m_Position;
        m_Orientation = caster->m_Orientation;
    }
}

void MagicAbility::SetActive(int32_t on)
{
    // Folded to 0 or 1 so that the comparison with m_Active holds for any non-zero argument: 5 on
    // an active ability counts as no change.
    on = on != 0 ? 1 : 0;
    if (m_Released || on == m_Active)
        return;
    m_Active = on;
    if (!on)
        ClearTargets();
}

// Ends a running ability but does not give its slot back; ReleaseAbility does that. An ability
// that is switched off returns at once, with its targets still attached.
void MagicAbility::Release()
{
    if (m_Released || !m_Active)
        return;
    Unit* caster = m_pCaster;
    // The gear flags are cleared only if the caster's present gear owns this very ability. One
    // cast in another way must not switch the gear off.
    if (caster != nullptr && !caster->IsDead() && caster->m_pBattleGear != nullptr &&
        caster->m_pBattleGear->m_pAbility == this) {
        caster->m_pBattleGear->m_Active = 0;
        caster->m_BattleGearActive = 0;
    }
    SetActive(0);
}

void MagicAbility::Fire()
{
    if (m_Released)
        return;
    ++m_FireCount;
    m_LastFireTarget = GetFirstTarget();
}

uint16_t MagicAbility::GetFirstTarget() const
{
    const auto* head = m_Targets.GetHead();
    return head != nullptr ? head->Data() : NO_HANDLE;
}

// Links both sides: the handle goes in the target list, and the ability goes in the unit's list if
// the handle resolves. Duplicates are not filtered, so a unit added twice needs two removals.
void MagicAbility::AddTarget(uint16_t unitHandle)
{
    if (m_Released)
        return;
    m_Targets.AddTail(unitHandle);
    if (Unit* unit = GetObjectByHandle(unitHandle, 0))
        unit->m_AffectingAbilities.AddTail(this);
}

void MagicAbility::RemoveTarget(uint16_t unitHandle)
{
    for (auto* node = m_Targets.GetHead(); node != nullptr; node = node->Next()) {
        if (node->Data() == unitHandle) {
            m_Targets.RemoveNode(node);
            // The slot itself, whatever state its unit is in, as long as it
            // still holds that unit.
            const uint32_t index = HandleToIndex(unitHandle);
            Unit* unit = index < UNIT_POOL_CAPACITY ? UnitManager::GetUnit(index) : nullptr;
            if (unit != nullptr && unit->GetHandle() == unitHandle)
                ForgetAffecting(unit, this);
            return;
        }
    }
}

void MagicAbility::ClearTargets()
{
    // Ends because RemoveTarget drops the first node with the given handle, which is the head
    // itself, so each pass shortens the list. Going through RemoveTarget also unlinks the unit's
    // side.
    while (const auto* head = m_Targets.GetHead())
        RemoveTarget(head->Data());
}

// --- MagicAbilityManager --------------------------------------------------------

int32_t MagicAbilityManager::Init()
{
    AbilityPool();
    return 1;
}

void MagicAbilityManager::Shutdown() { Reset(); }

void MagicAbilityManager::Update(uint32_t gameTime)
{
    sMagicAbilityStamp = NextTurnStepStamp();
    sMagicAbilityTime = gameTime;
}

uint32_t MagicAbilityManager::GetStepStamp() { return sMagicAbilityStamp; }
uint32_t MagicAbilityManager::GetStepTime() { return sMagicAbilityTime; }

void MagicAbilityManager::Reset()
{
    MagicAbility* pool = AbilityPool();
    // Free slots pass through ReleaseAbility without effect, so the loop need not test for them.
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE && sAbilitiesUsed > 0; ++i)
        ReleaseAbility(&pool[i]);
}

// Takes the first free slot when slot is negative, otherwise exactly the slot asked for. A
// requested slot that is in use gives null; there is no fallback to another one.
MagicAbility* MagicAbilityManager::CreateOnUnit(int32_t kind, int32_t owner, Unit* caster, int32_t slot)
{
    MagicAbility* pool = AbilityPool();
    MagicAbility* ability = nullptr;
    if (slot >= 0) {
        // The low 14 bits are the index: 0x4005 gives slot 5. They reach up to 16383, so the pool
        // size still has to be checked.
        const uint32_t index = static_cast<uint32_t>(slot) & 0x3FFFu;
        if (index < MAGIC_ABILITY_POOL_SIZE && pool[index].m_Released)
            ability = &pool[index];
    } else {
        for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE && ability == nullptr; ++i)
            if (pool[i].m_Released)
                ability = &pool[i];
    }
    if (ability == nullptr)
        return nullptr;
    ability->Init(kind, owner, caster);
    ++sAbilitiesUsed;
    return ability;
}

MagicAbility* MagicAbilityManager::CreateAbility(int32_t kind, int32_t owner, const Z_Vector& position, int32_t slot)
{
    // With no caster, Init leaves the position as it was, so it has to be written after the
    // creation.
    MagicAbility* ability = CreateOnUnit(kind, owner, nullptr, slot);
    if (ability != nullptr)
        ability->m_Position = position;
    return ability;
}

MagicAbility* MagicAbilityManager::CreateAtOriented(int32_t kind, int32_t owner, const Z_Vector& position,
                                                    const Z_Quaternion& orientation, int32_t slot)
{
    MagicAbility* ability = CreateAbility(kind, owner, position, slot);
    if (ability != nullptr)
        ability->m_Orientation = orientation;
    return ability;
}

// Returns an ability to the pool. The check at the top makes a second call harmless and keeps the
// used count from dropping twice.
void MagicAbilityManager::ReleaseAbility(MagicAbility* ability)
{
    if (ability == nullptr || ability->m_Released)
        return;
    // Must run while m_Released is still 0, since SetActive refuses released abilities.
    ability->Release();
    // Needed even after Release, which returns early for an inactive ability and leaves its
    // targets linked.
    ability->ClearTargets();
    if (ability->m_pCaster != nullptr)
        ability->m_pCaster->RemoveAbility(ability);
    // The qualified name calls the base class's Release; a plain call would run the ability's own
    // again.
    ability->GameObject::Release();
    ability->m_Kind = -1;
    ability->m_Active = 0;
    ability->m_pCaster = nullptr;
    ability->m_Owner = -1;
    ability->m_Charges = -1;
    ability->m_pRow = nullptr;
    ability->m_Released = 1;
    --sAbilitiesUsed;
}

MagicAbility* MagicAbilityManager::GetAbility(uint32_t index)
{
    // Hands out free slots too, so a caller has to look at m_Released itself. An index past the
    // pool gives null.
    return index < MAGIC_ABILITY_POOL_SIZE ? &AbilityPool()[index] : nullptr;
}

uint32_t MagicAbilityManager::GetUsedCount() { return sAbilitiesUsed; }

// --- Battle gear ---------------------------------------------------------------------

void BattleGearItem::Init(int32_t gearId, Unit* unit)
{
    m_GearId = gearId;
    m_pUnit = unit;
    m_UnitHandle = unit->GetHandle();
    m_Active = 0;
    m_pRow = static_cast<const DatBattleGearRow*>(gDatLoader.FindRow(DAT_BattleGear, gearId));
    // The unit becomes the ability's caster. The result is null when the gear has no row or no
    // ability slot is free; the record stays in use, and Activate then does nothing.
    m_pAbility = m_pRow != nullptr ? MagicAbilityManager::CreateOnUnit(UnitAbilityData::GetGearAbility(m_pRow),
                                                                      unit->GetOwner(), unit, -1)
                                   : nullptr;
    m_Version = 101;
}

void BattleGearItem::Activate()
{
    if (m_pAbility == nullptr)
        return;
    m_pAbility->SetActive(1);
    // Read back rather than set to 1, because a released ability ignores SetActive and the gear
    // must then stay off.
    m_Active = m_pAbility->IsActive();
}

void BattleGearItem::Deactivate()
{
    if (m_pAbility != nullptr)
        m_pAbility->SetActive(0);
    m_Active = 0;
}

int32_t BattleGearManager::Init()
{
    GearPool();
    return 1;
}

void BattleGearManager::Shutdown() { Reset(); }

void BattleGearManager::Update(uint32_t gameTime)
{
    sBattleGearStamp = NextTurnStepStamp();
    sBattleGearTime = gameTime;
    BattleGearItem* pool = GearPool();
    for (uint32_t i = 0; i < kGearPoolSize; ++i) {
        BattleGearItem& item = pool[i];
        if (item.m_GearId == -1 || !item.m_Active)
            continue;
        // Catches an ability that was switched off directly, without Deactivate: the gear and its
        // unit still show it as active until this step clears both flags.
        if (item.m_pAbility == nullptr || !item.m_pAbility->IsActive()) {
            item.m_Active = 0;
            if (item.m_pUnit != nullptr)
                item.m_pUnit->m_BattleGearActive = 0;
        }
    }
}

uint32_t BattleGearManager::GetStepStamp() { return sBattleGearStamp; }
uint32_t BattleGearManager::GetStepTime() { return sBattleGearTime; }

void BattleGearManager::Reset()
{
    BattleGearItem* pool = GearPool();
    for (uint32_t i = 0; i < kGearPoolSize && sGearUsed > 0; ++i)
        if (pool[i].m_GearId != -1)
            Release(&pool[i]);
}

BattleGearItem* BattleGearManager::Create(int32_t gearId, Unit* unit, int32_t slot)
{
    BattleGearItem* pool = GearPool();
    BattleGearItem* item = nullptr;
    if (slot >= 0) {
        const uint32_t index = static_cast<uint32_t>(slot) & 0x3FFFu;
        if (index < kGearPoolSize && pool[index].m_GearId == -1)
            item = &pool[index];
    } else {
        for (uint32_t i = 0; i < kGearPoolSize && item == nullptr; ++i)
            if (pool[i].m_GearId == -1)
                item = &pool[i];
    }
    // The unit is checked before Init, which dereferences it. The used count has not been raised
    // yet, so a refusal leaves the pool unchanged.
    if (item == nullptr || unit == nullptr)
        return nullptr;
    item->Init(gearId, unit);
    ++sGearUsed;
    return item;
}

void BattleGearManager::Release(BattleGearItem* item)
{
    if (item == nullptr || item->m_GearId == -1)
        return;
    // Comes before the record is overwritten, as the record holds the pointer to the ability;
    // otherwise the ability would stay in use. A null ability is accepted.
    MagicAbilityManager::ReleaseAbility(item->m_pAbility);
    *item = BattleGearItem();
    --sGearUsed;
}

uint32_t BattleGearManager::GetUsedCount() { return sGearUsed; }
