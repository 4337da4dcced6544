// What the attack order, target acquisition and the engagements share: the
// attack order's payload words, the look-up of an attack target by class and
// handle, and the kill-time estimate that ranks targets.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"
#include "z_standard/Z_Vector.h"

class GameObject;
class Unit;

// The attack order (kind 3): the target's last known ground position (or the
// point), its object class (-1 a point), its handle (0xFFFF a point), the
// ground flag of an attack on a point and the automatic flag of an attack
// that acquisition or a call for help gave.
constexpr uint32_t ATTACK_X = 20, ATTACK_Y = 24, ATTACK_CLASS = 28, ATTACK_HANDLE = 32, ATTACK_GROUND = 36,
                   ATTACK_AUTOMATIC = 40;

// The ring of attackers around a unit has this many slots at most, which
// bounds every kind's maximum number of attackers.
constexpr int32_t ATTACK_RING_SLOTS = 16;

// The live object of a class (0 unit, 1 building, 2 world object, 3 static
// object) and handle; null for class -1, handle 0xFFFF, an unknown class or a
// handle that no longer resolves.
GameObject* GetObjectByClass(int32_t objectClass, int32_t handle);

// Fills an attack order; every word it does not name is zero. Priority 0
// becomes 1. Also clears the unit's m_UseRanged, so that every new attack
// starts by preferring melee.
void BuildAttackOrder(Unit* unit, Order* order, float x, float y, int32_t objectClass, int32_t handle, int32_t direct,
                      int32_t modifier, int32_t priority, int32_t automatic);

// The seconds the attacker needs to kill the defender with its melee
// (ranged 0) or ranged (1) weapon, with the walk to it added (travel 1);
// -1 when it cannot do it at all.
float EstimateKillTime(Unit* attacker, Unit* defender, int32_t ranged, int32_t travel);

// The attack order's pieces: an attack aimed at the object (class and
// handle), and a current order that is an attack or a move pushed over one.
int32_t IsAttackOn(const Order* order, int32_t objectClass, int32_t handle);
// The order a unit is carrying out as an attack: the current order when it
// is an attack, the order below a current move when that is an attack, else
// null.
const Order* GetActiveAttack(const Unit* unit);

// 1 for an owner that is in the game, computer-controlled and not the
// neutral player: its units tell their computer player how they fight.
int32_t IsCombatComputer(int32_t owner);
// Squared distance in x and y.
float CombatDistance2(const Z_Vector& a, const Z_Vector& b);
