/*
 * Hands out battle-gear records from one fixed array and ties each to the ability its gear grants.
 * A record moves from the free list to the used list in Take, is filled by BattleGearItem::Init
 * through Create, and goes back blank to the free list in Release, which also gives up the
 * ability. Update notices abilities that have ended and switches the gear off on the unit too. All
 * the manager's methods share one pool object, and most do nothing until it is started. For a
 * saved game, ClearForLoad and RestoreFreeOrder rebuild the lists so that later records are handed
 * out in the saved order.
 */
#include "UnitsAndBuildings/BattleGearManager.h"

#include <new>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_List.h"

namespace {

// Both lists hold pointers into the records array, so they are valid only as long as that array
// is.
struct GearPools
{
    BattleGearItem* records = nullptr;
    Z_List<BattleGearItem*> used;
    Z_List<BattleGearItem*> free;
    uint32_t stepTime = 0;
    int32_t word = 100;
    int32_t initialised = 0;
};

GearPools& Gear()
{
    // Lives until the program ends: units released during static
    // destruction still return their gear.
    static GearPools* pools = new GearPools;
    return *pools;
}

}  // namespace

// The unit must not be null; Create checks that. An unknown gear id leaves the row and the ability
// null but the record stays taken, and Activate, Deactivate and Update allow for the missing
// ability.
void BattleGearItem::Init(int32_t gearId, Unit* unit)
{
    m_GearId = gearId;
    m_pUnit = unit;
    m_UnitHandle = unit->GetHandle();
    m_Active = 0;
    m_pRow = static_cast<const DatBattleGearRow*>(gDatLoader.FindRow(DAT_BattleGear, gearId));
    m_pAbility = m_pRow != nullptr
                     ? MagicAbilityManager::CreateOnUnit(MagicRules::Int(m_pRow->c3), unit->GetOwner(), unit, -1)
                     : nullptr;
    m_Version = 101;
}

void BattleGearItem::Activate()
{
    if (m_pAbility == nullptr)
        return;
    m_pAbility->SetActive(1);
    // The state is read back from the ability because switching it on may not succeed, or may
    // release it at once.
    m_Active = (!m_pAbility->IsReleased() && m_pAbility->IsActive()) ? 1 : 0;
}

void BattleGearItem::Deactivate()
{
    if (m_pAbility != nullptr)
        m_pAbility->SetActive(0);
    m_Active = 0;
}

int32_t BattleGearManager::Init()
{
    GearPools& p = Gear();
    if (p.initialised)
        return 1;
    p.records = new (std::nothrow) BattleGearItem[BATTLE_GEAR_POOL_SIZE];
    if (p.records == nullptr)
        return 0;
    p.used.Init(BATTLE_GEAR_POOL_SIZE, BATTLE_GEAR_POOL_SIZE);
    p.free.Init(BATTLE_GEAR_POOL_SIZE, BATTLE_GEAR_POOL_SIZE);
    // Filled in index order, so on a fresh pool Take(-1) gives record 0, then 1, and so on.
    for (uint32_t i = 0; i < BATTLE_GEAR_POOL_SIZE; ++i)
        p.free.AddTail(&p.records[i]);
    p.word = 100;
    p.initialised = 1;
    return 1;
}

void BattleGearManager::Shutdown()
{
    GearPools& p = Gear();
    if (!p.initialised)
        return;
    // Must come before the flag is cleared: Reset and Release return at once on a stopped pool,
    // and the abilities would then never be released.
    Reset();
    p.initialised = 0;
    delete[] p.records;
    p.records = nullptr;
    p.used.RemoveAll();
    p.free.RemoveAll();
}

void BattleGearManager::Update(uint32_t gameTime)
{
    GearPools& p = Gear();
    // Stored before the check, so GetStepTime follows the game even while no pool is running.
    p.stepTime = gameTime;
    if (!p.initialised)
        return;
    for (auto* n = p.used.GetHead(); n != nullptr; n = n->Next()) {
        BattleGearItem* item = n->Data();
        if (!item->m_Active)
            continue;
        MagicAbility* a = item->m_pAbility;
        if (a == nullptr || a->IsReleased() || !a->IsActive()) {
            // Only the in-use state ends here. The record is not released, so the unit can switch
            // the same gear on again.
            item->m_Active = 0;
            if (item->m_pUnit != nullptr) {
                item->m_pUnit->SetBattleGearActive(0);
                item->m_pUnit->m_GearAwaitingTarget = 0;
            }
        }
    }
}

uint32_t BattleGearManager::GetStepTime()
{
    return Gear().stepTime;
}

void BattleGearManager::Reset()
{
    GearPools& p = Gear();
    if (!p.initialised)
        return;
    while (!p.used.IsEmpty()) {
        BattleGearItem* item = p.used.GetHead()->Data();
        // Release wipes the record's link to its unit, so the unit's pointer has to be cleared
        // first, and only if it still names this record. Each pass releases the head, which is
        // what ends the loop.
        if (item->m_pUnit != nullptr && item->m_pUnit->m_pBattleGear == item)
            item->m_pUnit->m_pBattleGear = nullptr;
        Release(item);
    }
}

BattleGearItem* BattleGearManager::Take(int32_t slot)
{
    GearPools& p = Gear();
    if (!p.initialised && !Init())
        return nullptr;
    BattleGearItem* item = nullptr;
    if (slot < 0) {
        if (p.free.IsEmpty())
            return nullptr;
        item = p.free.RemoveHead();
    } else {
        // Only the low 14 bits count, so 0x4005 asks for record 5. Values from 2000 up to 16383
        // pass the mask but lie outside the pool and are refused.
        const uint32_t index = static_cast<uint32_t>(slot) & 0x3FFFu;
        if (index >= BATTLE_GEAR_POOL_SIZE)
            return nullptr;
        for (auto* n = p.free.GetHead(); n != nullptr && item == nullptr; n = n->Next())
            if (n->Data() == &p.records[index]) {
                item = n->Data();
                p.free.RemoveNode(n);
            }
        if (item == nullptr)
            return nullptr;
    }
    p.used.AddTail(item);
    return item;
}

BattleGearItem* BattleGearManager::Create(int32_t gearId, Unit* unit, int32_t slot)
{
    // Refused before Take, so that no record is left in use without a unit.
    if (unit == nullptr)
        return nullptr;
    BattleGearItem* item = Take(slot);
    if (item != nullptr)
        item->Init(gearId, unit);
    return item;
}

void BattleGearManager::Release(BattleGearItem* item)
{
    GearPools& p = Gear();
    if (item == nullptr || !p.initialised)
        return;
    // Only a record found in the used list is released, so a second release of the same one does
    // nothing. The unit's own pointer to the record is not touched here.
    bool listed = false;
    for (auto* n = p.used.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == item) {
            p.used.RemoveNode(n);
            listed = true;
            break;
        }
    if (!listed)
        return;
    // Saved first because the reset below erases it. The record is already blank when the ability
    // is released.
    MagicAbility* ability = item->m_pAbility;
    *item = BattleGearItem();
    MagicAbilityManager::ReleaseAbility(ability);
    p.free.AddTail(item);
}

uint32_t BattleGearManager::GetUsedCount()
{
    return Gear().used.GetCount();
}

int32_t BattleGearManager::GetIndex(const BattleGearItem* item)
{
    GearPools& p = Gear();
    if (!p.initialised || item < p.records || item >= p.records + BATTLE_GEAR_POOL_SIZE)
        return -1;
    return static_cast<int32_t>(item - p.records);
}

// --- Saved games ------------------------------------------------------------------------

BattleGearItem* BattleGearManager::GetItem(uint32_t index)
{
    GearPools& p = Gear();
    return (p.initialised && index < BATTLE_GEAR_POOL_SIZE) ? &p.records[index] : nullptr;
}

std::vector<int32_t> BattleGearManager::GetFreeOrder()
{
    std::vector<int32_t> order;
    for (auto* n = Gear().free.GetHead(); n != nullptr; n = n->Next())
        order.push_back(GetIndex(n->Data()));
    return order;
}

void BattleGearManager::ClearForLoad()
{
    GearPools& p = Gear();
    if (!p.initialised)
        return;
    p.used.RemoveAll();
    p.free.RemoveAll();
    for (uint32_t i = 0; i < BATTLE_GEAR_POOL_SIZE; ++i) {
        p.records[i] = BattleGearItem();
        p.free.AddTail(&p.records[i]);
    }
}

// The marks go from 0 (in use) to 1 (free) to 2 (already named). With records 0, 2 and 5 free, {5,
// 0, 2} passes, {5, 5, 2} fails on the repeat and {5, 1, 2} fails because 1 is in use. Equal sizes
// and no repeats together mean that none is left out.
int32_t BattleGearManager::RestoreFreeOrder(const std::vector<int32_t>& order)
{
    GearPools& p = Gear();
    if (!p.initialised || order.size() != p.free.GetCount())
        return 0;
    std::vector<uint8_t> seen(BATTLE_GEAR_POOL_SIZE, 0);
    for (auto* n = p.free.GetHead(); n != nullptr; n = n->Next())
        seen[GetIndex(n->Data())] = 1;
    for (int32_t i : order) {
        if (i < 0 || i >= static_cast<int32_t>(BATTLE_GEAR_POOL_SIZE) || seen[i] != 1)
            return 0;
        seen[i] = 2;
    }
    // The list is emptied only after the whole order has passed, which is why a refusal changes
    // nothing.
    p.free.RemoveAll();
    for (int32_t i : order)
        p.free.AddTail(&p.records[i]);
    return 1;
}
