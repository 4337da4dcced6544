// The columns of the Abilities and BattleGear tables that the unit code
// reads (every other column is the magic code's own):
//
//   Abilities: C2 activation mode (1 always on, -1 not offered as new gear),
//              C6 stays on after use, C8 charges, C9 ability type (1 fired
//              by tool scripts, 3 on death, 5 on being hit, 7 on being hit
//              when the hit lets abilities react, 9 on launching a
//              projectile, 10 on a strike, 11 on the projectile's hit),
//              C137 holds its user in place, C140 forbids attacking.
//              Modifiers of the units the ability acts on, each a switch
//              and a value (a real kept as its bits, C81 a real column):
//              C64/C65 damage multiplier, C66/C67 health regeneration
//              factor, C74/C75 bonus value, C80/C81 sight factor, C82/C83
//              weapon range factor, C89/C90, C91/C92, C93/C94, C95/C96,
//              C97/C98, C99/C100 the factors of damage types 0..5; C84 set:
//              the damage factors multiply (clear: they replace). C101
//              camouflage, C138 shared damage (the first target takes three
//              quarters of its carrier's hits).
//              What the ability of gear in use makes of its wearer: C104 the
//              Weapons row it fights with, C106 its melee attack animation,
//              C108 its ranged attack animation, C112 the animation that
//              locks its wearer against orders; 0 or below names none
//              (rows written with defaults hold 0). C110 forbids orders.
//   BattleGear: C3 the ability the gear grants, C4 the gear type, C6 the
//              damage factor gear 11 gives at full Yang (a real's bits).
#pragma once

#include <cstdint>
#include <cstring>

#include "Data/DatLoader.h"

namespace UnitAbilityData {

// The modifiers an ability can put on the units it acts on.
enum Modifier : int32_t {
    MOD_DAMAGE_MULTIPLIER = 0,
    MOD_HEALTH_REGEN,
    MOD_BONUS,
    MOD_SIGHT,
    MOD_RANGE,
    MOD_DAMAGE_FACTOR_0,  // + damage type, 0..5
    MOD_COUNT = MOD_DAMAGE_FACTOR_0 + 6,
};

// Ability types (when an ability fires by itself).
enum : int32_t {
    ABILITY_TYPE_SCRIPTED = 1,
    ABILITY_TYPE_ON_DEATH = 3,
    ABILITY_TYPE_ON_HIT = 5,
    ABILITY_TYPE_ON_REACTING_HIT = 7,
    ABILITY_TYPE_ON_PROJECTILE_HIT = 11,
};

inline float BitsAsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline int32_t GetActivationMode(const DatAbilitiesRow* row) { return row->c2; }
inline int32_t StaysOnAfterUse(const DatAbilitiesRow* row) { return row->c6 != 0 ? 1 : 0; }
inline int32_t GetCharges(const DatAbilitiesRow* row) { return row->c8; }
inline int32_t GetType(const DatAbilitiesRow* row) { return row->c9; }
inline int32_t HoldsUser(const DatAbilitiesRow* row) { return row->c137 != 0 ? 1 : 0; }
inline int32_t ForbidsAttack(const DatAbilitiesRow* row) { return row->c140 != 0 ? 1 : 0; }
inline int32_t IsCamouflage(const DatAbilitiesRow* row) { return row->c101 != 0 ? 1 : 0; }
inline int32_t SharesDamage(const DatAbilitiesRow* row) { return row->c138 != 0 ? 1 : 0; }
inline int32_t DamageFactorsMultiply(const DatAbilitiesRow* row) { return row->c84 != 0 ? 1 : 0; }
inline int32_t GetWeapon(const DatAbilitiesRow* row) { return row->c104 > 0 ? row->c104 : -1; }
inline int32_t GetMeleeAnimation(const DatAbilitiesRow* row) { return row->c106 > 0 ? row->c106 : -1; }
inline int32_t GetRangedAnimation(const DatAbilitiesRow* row) { return row->c108 > 0 ? row->c108 : -1; }
inline int32_t ForbidsOrders(const DatAbilitiesRow* row) { return row->c110 != 0 ? 1 : 0; }
inline int32_t GetLockingAnimation(const DatAbilitiesRow* row) { return row->c112 > 0 ? row->c112 : -1; }

// 1 and the value when the ability has the modifier switched on, else 0.
inline int32_t GetModifier(const DatAbilitiesRow* row, int32_t modifier, float* value)
{
    int32_t on = 0;
    uint32_t bits = 0;
    switch (modifier) {
    case MOD_DAMAGE_MULTIPLIER: on = row->c64; bits = row->c65; break;
    case MOD_HEALTH_REGEN: on = row->c66; bits = row->c67; break;
    case MOD_BONUS: on = row->c74; bits = row->c75; break;
    case MOD_SIGHT: on = row->c80; *value = row->c81; return on != 0 ? 1 : 0;
    case MOD_RANGE: on = row->c82; bits = row->c83; break;
    case MOD_DAMAGE_FACTOR_0 + 0: on = row->c89; bits = row->c90; break;
    case MOD_DAMAGE_FACTOR_0 + 1: on = row->c91; bits = row->c92; break;
    case MOD_DAMAGE_FACTOR_0 + 2: on = row->c93; bits = row->c94; break;
    case MOD_DAMAGE_FACTOR_0 + 3: on = row->c95; bits = row->c96; break;
    case MOD_DAMAGE_FACTOR_0 + 4: on = row->c97; bits = row->c98; break;
    case MOD_DAMAGE_FACTOR_0 + 5: on = row->c99; bits = row->c100; break;
    default: return 0;
    }
    *value = BitsAsFloat(bits);
    return on != 0 ? 1 : 0;
}

inline int32_t GetGearAbility(const DatBattleGearRow* row) { return static_cast<int32_t>(row->c3); }
inline int32_t GetGearType(const DatBattleGearRow* row) { return static_cast<int32_t>(row->c4); }
inline float GetGearFactor(const DatBattleGearRow* row) { return BitsAsFloat(row->c6); }

}  // namespace UnitAbilityData
