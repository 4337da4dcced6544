// The order helpers of the lockstep command executors: one per kind of order
// that a player's command gives a unit. Each builds the order record, checks
// whether the unit already does the same thing (then it only marks that
// order as commanded again) and hands the order over by the command's queue
// value: queue non-zero appends it after the unit's queued orders; otherwise
// a unit walking in a pathing group keeps it pending until its group starts
// it, a unit in the first swings of a melee keeps it as its deferred order,
// and any other unit takes it at once (replacing its current orders). The
// guards and the stops replace the unit's orders at once and drop a
// pending command.
//
// queue, ctrl and alt are the Shift, Ctrl and Alt bits of the command's
// modifier word; ctrl and alt go into the order's direct and modifier words.
// A dead unit gets nothing. They run inside the net-turn processing on every
// machine and read only replicated state.
#pragma once

#include <cstdint>

class Building;
class GameObject;
class Unit;
class WorldObject;
struct Order;

namespace OrderHelpers {

// Hands the order to the unit by the three ways above; 1 when it took it.
int32_t GiveOrder(Unit* unit, const Order& order, int32_t queue);

void MoveTo(int32_t queue, Unit* unit, float x, float y, int32_t ctrl, int32_t alt);
// checkSelf: the unit attacking itself does nothing (unit targets).
void AttackTarget(int32_t queue, Unit* unit, GameObject* target, int32_t ctrl, int32_t alt, int32_t checkSelf);
void AttackPosition(int32_t queue, Unit* unit, float x, float y, int32_t alt);
void IssueOrderKind43(int32_t queue, Unit* unit, Unit* target, int32_t alt);
void IssueOrderKind44(int32_t queue, Unit* unit, Unit* target, int32_t alt);
void Dock(int32_t queue, Unit* unit, Building* building, int32_t alt);
void Extinguish(int32_t queue, Unit* unit, Building* building);
void Repair(int32_t queue, Unit* unit, Building* building, int32_t alt);
void Build(int32_t queue, Unit* unit, Building* building, int32_t alt);
// mode 6: a well; 7: a water point (any object).
void GatherWater(int32_t queue, Unit* unit, GameObject* target, int32_t mode, int32_t alt);
void GatherRice(int32_t queue, Unit* unit, WorldObject* paddy, int32_t alt);
void WaterRice(int32_t queue, Unit* unit, WorldObject* paddy, int32_t alt);
void GoToObject(int32_t queue, Unit* unit, WorldObject* object, int32_t alt);
void LeadHorse(int32_t queue, Unit* unit, Unit* horse, int32_t alt);
void LeadHorseToStable(int32_t queue, Unit* unit, Unit* horse, Building* stable, int32_t alt);
void ReturnRice(int32_t queue, Unit* unit, Building* hut, int32_t alt);
void ReturnWater(int32_t queue, Unit* unit, Building* hut, int32_t alt);
void TakeFromStable(int32_t queue, Unit* unit, Building* stable, int32_t alt);
void Mount(int32_t queue, Unit* unit, Unit* horse, int32_t alt);
void PushBoulder(int32_t queue, Unit* unit, WorldObject* boulder, int32_t alt);
void EnterToTrain(int32_t queue, Unit* unit, Building* building, int32_t alt);
void Acquire(int32_t queue, Unit* unit, Building* building, int32_t alt);
void EnterWatchtower(int32_t queue, Unit* unit, Building* tower, int32_t alt);
void CastOnTarget(int32_t queue, Unit* unit, uint16_t handle, int32_t category, int32_t ability, float x, float y,
                  int32_t alt);
void MoveGarrison(Unit* unit, Building* fromTower, Building* toTower);
// These two ignore the queue: the guard replaces the unit's orders.
void GuardObject(Unit* unit, uint16_t handle, int32_t category);
void GuardPosition(Unit* unit, float x, float y);
void Stop(Unit* unit);
void StopAndScan(Unit* unit);

}  // namespace OrderHelpers
