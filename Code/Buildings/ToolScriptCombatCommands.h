// The ToolScript commands that carry a unit's weapon hits: the attack
// animations' strike events (commands 0 and 1) hit the unit's current target
// with its weapon in use, scaled by the event's amount.
#pragma once

#include <cstdint>

class Unit;

// Registers the combat commands' handlers in the ToolScript registry (after
// the level start has filled it).
void RegisterToolScriptCombatCommands();

// One weapon hit of the attacker on its current target: amount is 16.16 (the
// event's factor), effectRow a weapon-effect row or -1, bone an attacker bone
// or negative. The hit's health damage is amount x the weapon's health
// factor, its stamina damage amount x the stamina factor; a building takes
// that health amount again scaled by the world's building factor (column 9
// of the world variables for weapons that damage buildings, else column 10).
void ApplyWeaponHit(Unit* attacker, int32_t amount, int32_t effectRow, int32_t bone);

// x x 65536 plus 0.5, truncated toward zero.
int32_t ToolScriptFixed(float x);
