// Small helpers that the peasants' order steps share (rice, water,
// watering, pick-up and building work).
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"

class Unit;
class WorldObject;

// Requests the animation state.
void PeasantPlay(Unit* unit, int32_t state);
// The unit plays the state (as its model maps it).
int32_t PeasantPlays(Unit* unit, int32_t state);
// Stand (animation 10) unless already standing.
void PeasantStand(Unit* unit);
// Distance in x and y from the unit to the point.
float PeasantDistance(const Unit* unit, float x, float y);
// The owner is a computer player in the game (not player 9).
int32_t IsComputerPeasant(const Unit* unit);
// The order below the current one is ORDER_IDLE.
int32_t IsIdleBelow(const Unit* unit);
Order* PeasantOrderBelow(Unit* unit);
// The world object of the handle; null when its slot holds another object.
WorldObject* PeasantWorldObject(uint16_t handle);
// The common start of every peasant step: a unit that is no peasant has its
// orders cleared; a unit without orders or dying does nothing (null); the
// unit stops moving. The current order otherwise.
Order* PeasantPreamble(Unit* unit);
// Pushes a move over the current order (Unit::PushMoveToPoint) as a
// peasant order's own walk: the order's mode word stays as it is.
int32_t PeasantPushMove(Unit* unit, float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                        float stopDistance, OrderCallback done, int32_t argument);
// Pushes ORDER_EXTINGUISH_FIRE on the building over the current order.
void PushExtinguishFire(Unit* unit, uint16_t building, int32_t direct, int32_t modifier);
