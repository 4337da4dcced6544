// What the unit core calls of the order kinds' own code: the step function
// of each kind, the unit's two order-transition callbacks, the seven
// move-completion callbacks and the combat pre-steps of the per-turn update.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"
#include "z_standard/Z_Quaternion.h"

class Unit;

// One game turn of an order kind's step.
typedef void (*UnitOrderStep)(Unit* unit, uint32_t now);
// The step of a kind 0..47; null for the kinds without one (14 to 16, 32
// whose step is killing the stack, and 33).
UnitOrderStep GetUnitOrderStep(int32_t kind);

// The steps of the simple kinds: none, idle, guard, hold, putting out a
// fire and fetching a horse from a stable.
void StepNoneOrder(Unit* unit, uint32_t now);
void StepIdleOrder(Unit* unit, uint32_t now);
void StepGuardOrder(Unit* unit, uint32_t now);
void StepHoldOrder(Unit* unit, uint32_t now);
void StepExtinguishFireOrder(Unit* unit, uint32_t now);
void StepFetchHorseOrder(Unit* unit, uint32_t now);

// The death orders: ORDER_DIE, ORDER_DIE_RIDING and ORDER_DIE_IN_TOWER.
void StepDieOrder(Unit* unit, uint32_t now);
void StepDieRidingOrder(Unit* unit, uint32_t now);
void StepDieInTowerOrder(Unit* unit, uint32_t now);
// The attack order (kind 3) and the finishing swing (kind 26).
void StepAttackOrder(Unit* unit, uint32_t now);
void StepFinishSwingOrder(Unit* unit, uint32_t now);
// The peasants' economy: gathering rice (11) and water (12), returning a
// load (21, 22), watering rice (24) and picking up a dropped load (30).
void StepGatherRiceOrder(Unit* unit, uint32_t now);
void StepGatherWaterOrder(Unit* unit, uint32_t now);
void StepReturnRiceOrder(Unit* unit, uint32_t now);
void StepReturnWaterOrder(Unit* unit, uint32_t now);
void StepWaterRiceOrder(Unit* unit, uint32_t now);
void StepPickUpOrder(Unit* unit, uint32_t now);
// Building work: placing a building (18), building it (19) and repairing a
// damaged one (17).
void StepPlaceBuildingOrder(Unit* unit, uint32_t now);
void StepBuildOrder(Unit* unit, uint32_t now);
void StepRepairOrder(Unit* unit, uint32_t now);
// The placement order of a building of the kind on the footprint rectangle
// (x0, y0)-(x1, y1), its centre at height z, with the orientation.
Order MakePlaceBuildingOrder(int32_t kind, float x0, float y0, float x1, float y1, float z,
                             const Z_Quaternion& orientation);
// Going into buildings: training (27), gear fitting (28), docking (45), a
// watchtower's garrison (34 in, 36 inside, 35 out), the clan-2 towers'
// teleport (37) and the fall from a fallen tower (38).
void StepTrainAtBuildingOrder(Unit* unit, uint32_t now);
void StepAcquireAtBuildingOrder(Unit* unit, uint32_t now);
void StepDockOrder(Unit* unit, uint32_t now);
void StepEnterWatchtowerOrder(Unit* unit, uint32_t now);
void StepLeaveWatchtowerOrder(Unit* unit, uint32_t now);
void StepStayInBuildingOrder(Unit* unit, uint32_t now);
void StepTowerTeleportOrder(Unit* unit, uint32_t now);
void StepFallFromTowerOrder(Unit* unit, uint32_t now);
// Switching battle gear on and off, and waiting while an ability works
// (ORDER_USE_ABILITY, kind 29).
void StepUseAbilityOrder(Unit* unit, uint32_t now);
// Acting on one object: pushing a boulder (25), casting a spell (31),
// consuming (43) and sacrificing (44) a friendly unit.
void StepPushBoulderOrder(Unit* unit, uint32_t now);
void StepCastSpellOrder(Unit* unit, uint32_t now);
void StepConsumeUnitOrder(Unit* unit, uint32_t now);
void StepSacrificeUnitOrder(Unit* unit, uint32_t now);
// The wild animals' base orders: ORDER_HORSE, ORDER_FOLLOWER, ORDER_ROAM.
void StepHorseOrder(Unit* unit, uint32_t now);
void StepFollowerOrder(Unit* unit, uint32_t now);
void StepRoamOrder(Unit* unit, uint32_t now);
// Riding: ORDER_MOUNT, ORDER_DISMOUNT, ORDER_FORCED_DISMOUNT, ORDER_REAR_UP;
// and ORDER_CATCH_HORSE.
void StepMountOrder(Unit* unit, uint32_t now);
void StepDismountOrder(Unit* unit, uint32_t now);
void StepForcedDismountOrder(Unit* unit, uint32_t now);
void StepRearUpOrder(Unit* unit, uint32_t now);
void StepCatchHorseOrder(Unit* unit, uint32_t now);
// The move order (kind 2) and the face order (kind 46).
void StepMoveOrder(Unit* unit, uint32_t now);
void StepFaceOrder(Unit* unit, uint32_t now);
// Fills a move order: kind 2, the priority (1 for 0), flags, goal, target
// class and handle (-1 and 0xFFFF for none), stop distance and callback.
void BuildMoveOrder(Order* order, float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                    int32_t targetClass, int32_t targetHandle, float stopDistance, OrderCallback done,
                    int32_t argument);
// A player's move command to the units of the player's replicated
// selection: their pathing groups are formed (kept, with only the arrival
// cleared, for a queued command), then each living unit of the selection
// that the player owns and that is not docked is given the move (queued,
// deferred during the first swings of a melee, or issued) with priority 1
// and its footprint radius as the stop distance, in selection order.
void OrderUnitsToMove(int32_t player, float x, float y, int32_t queue, int32_t direct, int32_t modifier);

// The unit's start and resume callbacks of its order stack (the user value
// is the unit).
int32_t UnitOrderStarting(OrderNode* current, int32_t kind, Order* followUp, void* user, const Order* incoming);
int32_t UnitOrderResuming(OrderNode* finishing, int32_t kind, Order* followUp, void* user, OrderNode* resuming);

// The move-completion callbacks, by their table index.
int32_t PlaceBuildingArrived(Unit* unit, float distance, int32_t argument);
int32_t RiceWalkArrived(Unit* unit, float distance, int32_t argument);
int32_t WateringWalkArrived(Unit* unit, float distance, int32_t argument);
int32_t BuildingDoorApproach(Unit* unit, float distance, int32_t argument);
int32_t PickUpApproach(Unit* unit, float distance, int32_t argument);
int32_t ClaimHorseArrived(Unit* unit, float distance, int32_t argument);
int32_t HorseWalkArrived(Unit* unit, float distance, int32_t argument);

// The combat pre-steps of the unit update: the order-flag expiry and the
// re-issue of a deferred order, then automatic target acquisition.
void RunCombatPreSteps(Unit* unit, uint32_t now);
