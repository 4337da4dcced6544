// DamagePackage: the twelve words of one hit, carried by projectiles, the
// area effect and the units' weapons.
#pragma once

#include <cstdint>

struct DamagePackage
{
    float m_Health = 0.0f;          // hit-point damage
    float m_Stamina = 0.0f;         // stamina damage (units only)
    int32_t m_Weapon = -1;          // Weapons row; -1 none
    int32_t m_DamageType = -1;      // 0..5; -1 none
    float m_AreaRadius = 0.0f;      // radius of the area effect; 0 none
    int32_t m_HitsAllies = 1;       // the area effect also strikes the attacker's allies
    int32_t m_FullStrength = 0;     // the area effect does not weaken with distance
    int32_t m_OverTime = 0;         // passed to every damage operation
    float m_HealthDrain = 0.0f;     // share of the damage dealt the attacker gains as health
    float m_StaminaDrain = 0.0f;    // share of it the attacker gains as stamina
    int32_t m_OverTimeSeconds = 0;  // 16.16; 0 lets a unit take 3 s
    float m_Fire = 0.0f;            // fire added to a struck building

    // Weapon and damage type -1, every other word 0.
    void Clear()
    {
        *this = DamagePackage();
        m_HitsAllies = 0;
    }
};
