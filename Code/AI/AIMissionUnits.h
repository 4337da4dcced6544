// What the war-party missions ask of units and buildings: a member's size
// (the step of free-spot searches around it and the arrival range of the
// moves it is given), healers, ranged fighters, idle and guarding members,
// queued attacks, and the enemy's complete peasant huts.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Building;
class Unit;

// The unit's size: the footprint radius of the unit, or of the horse it
// rides; never below 0.5.
float AIMemberSize(const Unit* unit);
// The kind row puts the unit in the healer class.
bool AIIsHealer(const Unit* unit);
// The unit fights with its ranged weapon.
bool AIUsesRangedWeapon(const Unit* unit);
// The current order is ORDER_IDLE (a unit without orders counts as idle).
bool AIIsIdle(const Unit* unit);
bool AIIsGuarding(const Unit* unit);
// Some order of the unit's stack is an ORDER_ATTACK.
bool AIHasAttackQueued(const Unit* unit);
// The nearest complete peasant hut of the player; null when none.
Building* AIFindNearestCompleteHut(int32_t player, const Z_Vector& point);
// Squared distance on the ground plane.
inline float AIGroundDistance2(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
