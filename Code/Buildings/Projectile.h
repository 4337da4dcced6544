// Projectile: one flying projectile of the projectile pool (arrows, thrown
// embers, debris), created by the projectile manager and launched by its
// creator.
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_Vector.h"

class Projectile : public GameObject
{
public:
    // Flies from start with the velocity (world units per second).
    void Launch(const Z_Vector& start, const Z_Vector& velocity);
    // Flies from start on a ballistic arc that lands on the target.
    void LaunchAt(const Z_Vector& start, const Z_Vector& target);

    int32_t m_Type = -1;        // Projectiles row
    int32_t m_Owner = -1;       // player
    uint16_t m_Source = 0xFFFF; // handle of the object that threw it
    int32_t m_Mode = 0;
    float m_Value = 0.0f;
    Z_Vector m_Start;
    Z_Vector m_LaunchVelocity;
    Z_Vector m_Target;
    int32_t m_Launched = 0;     // 1 velocity, 2 target
};
