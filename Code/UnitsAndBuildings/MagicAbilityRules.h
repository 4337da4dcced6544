// The shared rules of the magic code: the column roles of the Abilities
// row, percent arithmetic in 16.16, the caster's technique factors and the
// kind tests of targets. Columns count from 0 (the id) as in the game-data
// file; the roles:
//
//   C2 attach mode (-1 inert, 1 always ready, 2 stays where created), C3
//   order mode (2: cast orders are added, else pushed), C6 sustained, C7
//   one-shot, C8 charges (0 unlimited), C9 mode (0 instant; 5, 7-11
//   re-tested each turn; 10 re-gathers; 12 fires when the caster moves; 13
//   fires at newly gathered targets), C10 area, C11 radius (half side), C13
//   kept without targets, C14 maximum stack, C19 health threshold %, C20
//   health cost per fire (% of maximum stamina), C21 health per second (%
//   of maximum stamina), C22 stamina threshold %, C23 stamina cost per fire
//   %, C24 stamina per second %, C26 Yin cost, C28 Yang cost, C35 chance %,
//   C37/C38 accepts allied / other units, C39 same clan only, C40 world and
//   static objects too, C43 gathers units, C45..C49 accepted kinds (C45 -1
//   any), C50 duration ms (-1 unlimited), C51 live magic objects (-1 no
//   limit), C52/C53 activation effect / attached, C54/C55 target effect /
//   attached, C56 C58 C60 C62 modifier switches, C78/C79 rice-field growth,
//   C80/C81 sight multiplier, C103 continuous, C104..C115 damage switch and
//   amount of types 0, 5, 1, 3, 2, 4, C117/C118 kill non-heroes / heroes,
//   C120 the caster dies, C121..C124 spawn (kind C122, C123 not counted for
//   the owner, C124 live limit), C125..C128 Yin and Yang score, C129 cast
//   animation, C130 its rider or horse animation, C131/C132 replacement
//   animations, C133/C134 part group, C135/C136 texture set, C137 cast
//   order, C140 targets stop attacking, C144/C145 health change % of the
//   target's maximum, C146/C147 stamina change %, C149 the target uses its
//   ability of that type, C150/C165 strip gear with refund %, C152 grant
//   ability, C163 move the caster, C166 throw riders, C168 call horses from
//   stables, C169 raise humidity, C170 magic object kind, C171 the ability
//   lives and dies with its first magic object.
//
// Id, kind, animation, duration and limit columns name none with -1; rows
// written with defaults hold 0 there, so 0 or below names none as well.
#pragma once

#include <cstdint>
#include <cstring>

#include "Data/DatLoader.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "z_standard/Z_Fixed.h"

class MagicAbility;
class Unit;

namespace MagicRules {

// The abilities with rules of their own are named in NamedAbilities.h.

// The cast order (ORDER_USE_ABILITY) carries this mode word; animation 10
// is the idle animation.
constexpr int32_t CAST_ORDER_MODE = 54;
constexpr int32_t IDLE_ANIMATION = 10;

// Technique effect types the abilities read.
enum : int32_t {
    TECH_CHARGES = 6,
    TECH_DURATION = 7,
    TECH_RADIUS = 8,
    TECH_STAMINA_COST = 9,
};

inline float Real(float f)
{
    return f;
}
inline float Real(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline int32_t Int(int32_t v)
{
    return v;
}
inline int32_t Named(int32_t v)
{
    return v > 0 ? v : -1;
}
inline int32_t Int(uint32_t v)
{
    return static_cast<int32_t>(v);
}

// p percent of an integer maximum, 16.16: p rounded to 16.16, times the
// maximum, times 0.01 (655 in 16.16).
inline int32_t PercentOf(float p, int32_t maximum)
{
    return Z_FixedMul(Z_FixedMul(static_cast<int32_t>(p * 65536.0f + 0.5f), maximum << 16), 655);
}

inline int32_t IsHeroKind(int32_t kind)
{
    return (kind >= 85 && kind <= 115) ? 1 : 0;
}
inline int32_t IsCrypKind(int32_t kind)
{
    return (kind >= 31 && kind <= 33) ? 1 : 0;
}

// The caster's clan for its techniques (a clan-4 unit takes its rider's or
// horse's clan).
int32_t CasterClan(const Unit* caster);
// The product of the factors of the given type over the caster's learned
// techniques of its clan that name the ability (1.0 without caster).
float TechniqueProduct(const Unit* caster, int32_t ability, int32_t type);
// The factor of the last matching technique of the type (1.0 none).
float TechniqueLast(const Unit* caster, int32_t ability, int32_t type);
// The integer bonus column of the matching techniques of the type, summed.
int32_t TechniqueBonus(const Unit* caster, int32_t ability, int32_t type);

// Kind tests of the targeting rules.
int32_t IsAmbient(const Unit* u);
int32_t IsRiderLink(const Unit* u);
// A unit of one of the kinds that no conversion or resurrection takes.
int32_t IsExemptKind(const Unit* u);
// How many abilities of the id act on the unit.
int32_t CountAbilitiesOfKind(const Unit* u, int32_t ability);
// The unit takes up the battle gear of the gear type its kind is offered
// (Unit::FindAbilityOfType); 0 when it is offered none, or when the gear it
// holds is the firing ability's own.
int32_t GrantOfferedGear(Unit* u, int32_t gearType, const MagicAbility* firing);
// The stamina (16.16) abilities 14 to 16 cost their caster per fire for a
// target: a quarter of its maximum for kinds 30, 35, 37, 38, 41, 42, half
// for 39 and 43, nothing for others.
int32_t FirstTargetStaminaCost(const Unit* caster, const Unit* target);
// The unit receives the cast order for the ability (added when add is set,
// else pushed in front of its current order).
void GiveCastOrder(Unit* u, int32_t ability, int32_t add);
// The kind may be healed by abilities (its Units row's no-heal flag C91).
int32_t MayBeHealed(const Unit* u);

}  // namespace MagicRules
