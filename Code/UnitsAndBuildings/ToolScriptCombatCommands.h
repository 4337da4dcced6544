// The ToolScript commands that carry combat: the attack animations' strike
// events (commands 0 and 1) hit the unit's current target with its weapon
// in use, scaled by the event's amount; the shot events launch the weapon's
// projectile (18, 19) or a named one (23); a unit breaks apart into
// projectiles (17) or throws one from a bone along its impulse (25). Every
// random draw comes from the miscellaneous stream, in a fixed order.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Unit;

// Registers the combat commands' handlers in the ToolScript registry (after
// the level start has filled it).
void RegisterToolScriptCombatCommands();

// One weapon hit of the attacker on its current target: amount is 16.16 (the
// event's factor), effectRow a weapon-effect row or -1 (the weapon's own),
// bone an attacker bone or negative. The hit's health damage is amount x the
// weapon's health factor, its stamina damage amount x the stamina factor; a
// building takes that health amount again scaled by the world's building
// factor (column 9 of the world variables for weapons that damage buildings,
// else column 10). Then the hit's sound and effect by the target's material
// and how well the weapon's damage type works on it.
void ApplyWeaponHit(Unit* attacker, int32_t amount, int32_t effectRow, int32_t bone);

// Launches a projectile of the kind from the attacker (placement 0: its
// position; 1: the bone, carried through its rotation and position) at its
// current target or target point.
void LaunchWeaponProjectile(Unit* attacker, int32_t placement, int32_t bone, int32_t projectileKind);

// The point where a projectile of the kind from the shooter meets the moving
// target, pulled within the shooter's weapon range.
void ComputeInterceptPoint(const Unit* shooter, const Unit* target, int32_t projectileKind, Z_Vector& out);

// 1 when the point lies within range of the origin (point unchanged);
// otherwise moves the point onto the sphere of that radius around the origin,
// along the line from the origin, and returns 0.
int32_t ClampToRange(const Z_Vector& origin, Z_Vector& point, float range);

// The hit level of a weapon's damage type on a target with this damage
// factor: 2 from 1.25 up, 1 from 0.5 up, else 0.
int32_t WeaponHitLevel(float factor);

// x x 65536 plus 0.5, truncated toward zero.
int32_t ToolScriptFixed(float x);
