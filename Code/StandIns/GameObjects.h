// Stand-in for the unit and static-object pools of the units and world
// subsystems, as the shell's handle look-ups read them: each pooled object has
// its 16-bit handle; a unit has its kind id and order stack; a static object
// its hit points (16.16) and an indestructible mark.
#pragma once

#include <cstdint>
#include <vector>

struct Order {
    int32_t kind = -1;
};

class Unit
{
public:
    uint16_t GetHandle() const { return m_Handle; }
    int32_t GetKindId() const { return m_KindId; }
    // The top of the order stack; null when the stack holds no order.
    const Order* GetCurrentOrder() const { return m_Orders.empty() ? nullptr : &m_Orders.back(); }

    uint16_t m_Handle = 0;
    int32_t m_KindId = 0;
    std::vector<Order> m_Orders;  // bottom first
};

class StaticObject
{
public:
    uint16_t GetHandle() const { return m_Handle; }
    // 1 when the hit points are no longer above 0, unless indestructible.
    int32_t IsDestroyed() const { return (!m_Indestructible && m_HitPoints <= 0) ? 1 : 0; }

    uint16_t m_Handle = 0;
    int32_t m_HitPoints = 0;  // 16.16
    bool m_Indestructible = false;
};

constexpr uint32_t UNIT_POOL_CAPACITY = 2000;
constexpr uint32_t STATIC_OBJECT_POOL_CAPACITY = 4000;

// The pooled object at the index; null past the pool.
Unit* GetPooledUnit(uint32_t index);
StaticObject* GetPooledStaticObject(uint32_t index);
// Every pooled object back to its empty state.
void ResetObjectPools();
