// Small questions the economy planner asks of the game again and again: the
// player's record and clan, its building counts, distances on the ground,
// rice paddies and the orders its units carry.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"
#include "z_standard/Z_Vector.h"

class GameObject;
class Player;
class Unit;
class WorldObject;

namespace EconomyQueries {

Player* PlayerOf(int32_t player);
// The player's clan; -1 without a player.
int32_t ClanOf(int32_t player);
// Complete buildings of the kind the player owns (0 for kind -1).
uint32_t OwnedCount(int32_t player, int32_t kind);
int32_t Owns(int32_t player, int32_t kind);
int32_t Constructing(int32_t player, int32_t kind);
// The game type in which computer players neither harvest nor build the
// clan's base (game type 3).
int32_t IsGameTypeThree();

// Squared distance on the ground plane (x and y).
float Distance2(const Z_Vector& a, const Z_Vector& b);
Z_Vector PositionOf(GameObject* object);
// The unit vector on the ground from one point toward another (0 when they
// coincide).
Z_Vector Toward(const Z_Vector& from, const Z_Vector& to);

// A paddy's rice growth, 0..1.
float PaddyGrowth(const WorldObject* paddy);
// The paddy nearest to the point (within radius; 0: anywhere) whose growth is
// at least `least` (above it when strictly); the first found on a tie.
WorldObject* NearestPaddy(const Z_Vector& point, float radius, float least, bool strictly);

// The unit's current order was given by a mission script.
int32_t HasScriptOrder(const Unit* unit);
int32_t CurrentOrderKind(const Unit* unit);
int32_t CurrentOrderMode(const Unit* unit);
// The battle gear the unit carries; -1 none.
int32_t GearOf(const Unit* unit);
// An order aimed at the object: priority 1, both flags 1, no second handle,
// the mode word.
Order TargetOrder(int32_t kind, const GameObject* target, int32_t mode);

}  // namespace EconomyQueries
