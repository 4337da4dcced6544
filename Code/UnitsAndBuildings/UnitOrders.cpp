// The order interface of a unit, its links and carried loads.
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"

// Runs the unit's order stack, and lets go of what belonged to the old order, such as its path,
// before the stack changes. An order that must wait sits in one of two single slots: the pending
// slot while the unit has a pathing group, the deferred slot once an engagement has started.
// StartPendingOrder empties the first slot and either moves its order to the second or gives it to
// the unit. Pairing is kept on both units, so the two sides must be changed together. Rice and
// water loads are clamped to a capacity that depends on who leads the unit.
const Order* Unit::GetOrderBelow() const
{
    const OrderNode* n = m_Orders.GetNodeBelowCurrent();
    return n != nullptr ? &n->order : nullptr;
}

const Order* Unit::GetOrderAt(int32_t index) const
{
    if (index < 0 || index >= m_Orders.GetSize())
        return nullptr;
    const OrderNode* n = m_Orders.GetOrderByIndex(index);
    return n != nullptr ? &n->order : nullptr;
}

Order* Unit::GetOrderAt(int32_t index)
{
    if (index < 0 || index >= m_Orders.GetSize())
        return nullptr;
    OrderNode* n = m_Orders.GetOrderByIndex(index);
    return n != nullptr ? &n->order : nullptr;
}

// Returns the first matching index, or -1. A non-zero fromTop scans from index 0 upwards, zero
// scans from the last index down, so the two differ only when a kind occurs more than once. Each
// index below the size must have a node, as the result is read without a null test.
int32_t Unit::FindOrder(int32_t kind, int32_t fromTop) const
{
    const int32_t size = m_Orders.GetSize();
    if (fromTop) {
        for (int32_t i = 0; i < size; ++i)
            if (GetOrderAt(i)->m_Kind == kind)
                return i;
    } else {
        for (int32_t i = size - 1; i >= 0; --i)
            if (GetOrderAt(i)->m_Kind == kind)
                return i;
    }
    return -1;
}

// A move counts as part of the order directly beneath it: a peasant walking to a paddy with
// ORDER_GATHER_RICE under the move answers 1 for both kinds. Orders deeper down are not
// considered.
int32_t Unit::IsDoingOrder(int32_t kind) const
{
    const int32_t current = GetCurrentOrderKind();
    if (current == kind)
        return 1;
    const Order* below = GetOrderBelow();
    return (current == ORDER_MOVE && below != nullptr && below->m_Kind == kind) ? 1 : 0;
}

int32_t Unit::IsBusy()
{
    return (IsDead() || IsHardOrderKind(GetCurrentOrderKind())) ? 1 : 0;
}

int32_t Unit::IsCurrentOrderBlocking()
{
    return (IsDead() || m_Orders.IsBlocking(m_Orders.GetCurrent())) ? 1 : 0;
}

void Unit::ResetCurrentPriority()
{
    if (Order* o = GetCurrentOrder())
        o->m_Priority = 1;
}

void Unit::EndEngagement()
{
    EndMelee();
    EndRanged();
    m_EngageTargetHandle = 0xFFFF;
}

void Unit::ClearLeash()
{
    m_LeashClass = -1;
    m_LeashHandle = 0xFFFF;
    m_LeashPos = Z_Vector(0, 0, 0);
    m_LeashPosValid = 0;
}

int32_t Unit::AddOrder(const Order& in)
{
    if (m_InBuilding && !IsInBuildingOrderKind(in.m_Kind))
        return 0;
    Order order = in;
    DropPath();
    ReleaseTargetBuilding();
    ReleaseBuildingSlot();
    DetachFromWorldObject();
    Unpair();
    if (m_MeleeEngaged && m_pMount == nullptr) {
        // In melee with attackers: the order counts as a direct one.
        m_OrderFlag = 1;
        order.m_bDirect = 1;
        order.m_Reserved = 1;
    }
    // Comes after the melee test above, which reads the engagement these calls end.
    EndMelee();
    EndRanged();
    return m_Orders.QueueOrder(order);
}

int32_t Unit::QueueOrder(const Order& order)
{
    if (IsDead())
        return 0;
    return m_Orders.QueueBehind(order);
}

int32_t Unit::PushOrder(const Order& order, int32_t suppress)
{
    if (IsDead())
        return 0;
    if (m_InBuilding && !IsInBuildingOrderKind(order.m_Kind))
        return 0;
    DropPath();
    return m_Orders.PushOrder(order, suppress);
}

void Unit::FinishOrder()
{
    if (IsDead())
        return;
    DropPath();
    // Must be read before the pop, which changes both the size and the current order. A size of 2
    // means one order is left afterwards.
    const bool watch = m_Orders.GetSize() == 2 && m_Orders.GetCurrent()->order.m_bDirect != 0;
    m_Orders.PopCurrent();
    if (watch && m_Kind != KIND_WARHORSE && m_Kind != KIND_WILD_HORSE)
        m_WatchAfterMove = 1;
}

void Unit::ClearOrders()
{
    if (m_InBuilding && m_Orders.GetSize() == 2 && GetCurrentOrderKind() == ORDER_STAY_IN_BUILDING)
        return;
    DropPath();
    m_Orders.ClearOrders();
}

void Unit::DeferOrder(const Order& order)
{
    if (!m_EngageStarted)
        return;
    m_DeferredOrder = order;
    m_HasDeferredOrder = 1;
}

void Unit::SetPendingOrder(const Order& order)
{
    if (m_pPathingGroup == nullptr)
        return;
    m_PendingOrder = order;
    m_HasPendingOrder = 1;
}

void Unit::DropPendingOrder()
{
    m_PendingOrder = Order();
    m_HasPendingOrder = 0;
}

void Unit::StartPendingOrder()
{
    if (!m_HasPendingOrder)
        return;
    // Copied first, because DropPendingOrder resets the slot. The slot is emptied even when the
    // unit turns out to be dead.
    const Order o = m_PendingOrder;
    DropPendingOrder();
    if (IsDead())
        return;
    if (m_EngageStarted)
        DeferOrder(o);
    else
        GiveStoredOrder(o);
}

// --- Links ------------------------------------------------------------------------

void Unit::DropPath() { ClearPath(); }

// Returns 0 when the other unit is already paired by someone. m_PairedWith stays set even then,
// which is why Unpair compares the back link with this unit before it clears it.
int32_t Unit::PairWith(Unit* other)
{
    if (m_PairedWith == other)
        return 1;
    Unpair();
    m_PairedWith = other;
    return other != nullptr ? other->AcceptPair(1, this) : 0;
}

int32_t Unit::AcceptPair(int32_t accept, Unit* unit)
{
    if (!accept) {
        m_PairedBy = nullptr;
        return 1;
    }
    if (m_PairedBy != nullptr)
        return 0;
    m_PairedBy = unit;
    return 1;
}

void Unit::Unpair()
{
    if (m_PairedWith != nullptr && m_PairedWith->m_PairedBy == this)
        m_PairedWith->AcceptPair(0, this);
    m_PairedWith = nullptr;
}

// --- Loads ------------------------------------------------------------------------

uint32_t Unit::GetRiceCapacity() const
{
    if (IsLedByPeasant())
        return UnitKindData::GetHorseRiceCapacity(UnitKindData::GetClanRow(m_HorseClan));
    return UnitKindData::GetRiceCapacity(m_pClanData);
}

uint32_t Unit::GetWaterCapacity() const
{
    if (IsLedByPeasant())
        return UnitKindData::GetHorseWaterCapacity(UnitKindData::GetClanRow(m_HorseClan));
    return UnitKindData::GetWaterCapacity(m_pClanData);
}

// An amount above the capacity is cut without notice. LoadRice in the peasant orders relies on
// this and compares the load before and after.
void Unit::SetRice(uint32_t amount)
{
    const uint32_t cap = GetRiceCapacity();
    m_Rice = amount < cap ? amount : cap;
}

void Unit::SetWater(uint32_t amount)
{
    const uint32_t cap = GetWaterCapacity();
    m_Water = amount < cap ? amount : cap;
}

void Unit::AddRice(uint32_t amount) { SetRice(m_Rice + amount); }
void Unit::AddWater(uint32_t amount) { SetWater(m_Water + amount); }
// Takes at most what is there, so the unsigned load cannot wrap: taking 500 from 300 leaves 0.
void Unit::TakeRice(uint32_t amount) { m_Rice -= amount < m_Rice ? amount : m_Rice; }
void Unit::TakeWater(uint32_t amount) { m_Water -= amount < m_Water ? amount : m_Water; }
