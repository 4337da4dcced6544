// MagicObject: an object that magic spawns into the world (owned by the
// magic-object manager); what weapons need of it.
#pragma once

#include <cstdint>

#include "World/SightedObject.h"

class MagicObject : public SightedObject
{
public:
    int32_t IsDead() override;
    int32_t GetOwner() const { return m_Owner; }
    // Its MagicObjects row lets weapons strike it.
    int32_t AllowsHits() const;
    // amount in 16.16, damage type 0..5; overTime halves it.
    void ApplyDamage(int32_t amount, int32_t type, int32_t overTime);

    int32_t m_Kind = -1;
    int32_t m_Owner = -1;
    int32_t m_HitPoints = 0;  // 16.16
};
