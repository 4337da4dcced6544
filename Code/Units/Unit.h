// The unit as the shell's look-ups and lockstep executors read it so far: a
// sighted game object of the unit pool with its kind id and order stack.
// The unit pool is served by the StandIns library until the units subsystem
// replaces it.
#pragma once

#include <cstdint>
#include <vector>

#include "World/SightedObject.h"

// The part of an order that the look-ups read: its kind (-1 none).
struct Order {
    int32_t kind = -1;
};

class Unit : public SightedObject
{
public:
    int32_t GetKindId() const { return m_KindId; }
    // The top of the order stack; null when the stack holds no order.
    const Order* GetCurrentOrder() const { return m_Orders.empty() ? nullptr : &m_Orders.back(); }

    int32_t GetOwner() const { return m_Owner; }
    int32_t IsDead() override { return m_Dead; }

    // The rules that the fog of war and the building placement apply to a
    // unit: it takes orders from its owner, it pins its ground (then it
    // blocks even its owner's buildings), its kind is a mounted one, its kind
    // sees over sight-blocking ground.
    int32_t CanBeOrdered();
    int32_t HasPinningAbility();
    int32_t IsMountedType() const;
    int32_t IgnoresSightObstacles() const;

    // Dies at once, without an attacker.
    void Die();
    // Takes 16.16 damage from the attacker (0xFFFF none); 1 when the damage
    // killed the unit.
    int32_t ApplyDamage(int32_t amount, uint16_t attacker);
    // 1 while the unit (or the last of its rider chain) plays a running
    // animation.
    int32_t IsRunning() const { return m_Running; }
    // How far the unit sees, in world units.
    float GetSightRange() const { return m_SightRange; }

    int32_t m_KindId = 0;
    int32_t m_Owner = -1;
    int32_t m_Dead = 0;
    float m_Facing = 0.0f;
    int32_t m_Health = 100 << 16;  // 16.16
    int32_t m_Running = 0;
    float m_SightRange = 10.0f;
    int32_t m_IsAmbient = 0;   // an ambient creature, not a player's unit; it vanishes after a while
    uint32_t m_FadeTime = 0;   // when it started to vanish
    std::vector<Order> m_Orders;  // bottom first
};

constexpr uint32_t UNIT_POOL_CAPACITY = 2000;

// The pooled unit at the index (each slot carries its index and class id from
// the pool's build); null past the pool.
Unit* GetPooledUnit(uint32_t index);
// Every pooled unit back to its built state (free, generation 0, no orders).
void ResetUnitPool();
