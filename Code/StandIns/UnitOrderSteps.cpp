// Stand-in for the order kinds' own code until the order steps are built:
// every kind without its own step yet finishes at once (the move, face,
// death, attack, horse and riding orders are the units' own). The
// completion callbacks let a move go on.
#include "Units/UnitOrderSteps.h"

#include "Units/Unit.h"

namespace {

// Ends the order the first time it is stepped. The unnamed second argument is ignored and only
// makes the signature fit UnitOrderStep.
void StepFinish(Unit* u, uint32_t) { u->FinishOrder(); }

}  // namespace

// Maps an order kind to the function that steps it. It reads nothing but the kind, so the same
// kind gives the same answer on every call. The result can be null, so a caller has to test it
// before calling through it.
UnitOrderStep GetUnitOrderStep(int32_t kind)
{
    switch (kind) {
    case ORDER_MOVE: return StepMoveOrder;
    case ORDER_FACE: return StepFaceOrder;
    case ORDER_DIE: return StepDieOrder;
    case ORDER_DIE_RIDING: return StepDieRidingOrder;
    case ORDER_DIE_IN_TOWER: return StepDieInTowerOrder;
    case ORDER_NONE: return StepNoneOrder;
    case ORDER_IDLE: return StepIdleOrder;
    case ORDER_GUARD: return StepGuardOrder;
    case ORDER_HOLD: return StepHoldOrder;
    case ORDER_EXTINGUISH_FIRE: return StepExtinguishFireOrder;
    case ORDER_FETCH_HORSE: return StepFetchHorseOrder;
    case ORDER_ATTACK: return StepAttackOrder;
    case ORDER_FINISH_SWING: return StepFinishSwingOrder;
    case ORDER_GATHER_RICE: return StepGatherRiceOrder;
    case ORDER_GATHER_WATER: return StepGatherWaterOrder;
    case ORDER_RETURN_RICE: return StepReturnRiceOrder;
    case ORDER_RETURN_WATER: return StepReturnWaterOrder;
    case ORDER_WATER_RICE: return StepWaterRiceOrder;
    case ORDER_PICK_UP: return StepPickUpOrder;
    case ORDER_PLACE_BUILDING: return StepPlaceBuildingOrder;
    case ORDER_BUILD: return StepBuildOrder;
    case ORDER_REPAIR: return StepRepairOrder;
    case ORDER_HORSE: return StepHorseOrder;
    case ORDER_FOLLOWER: return StepFollowerOrder;
    case ORDER_ROAM: return StepRoamOrder;
    case ORDER_MOUNT: return StepMountOrder;
    case ORDER_DISMOUNT: return StepDismountOrder;
    case ORDER_FORCED_DISMOUNT: return StepForcedDismountOrder;
    case ORDER_REAR_UP: return StepRearUpOrder;
    case ORDER_CATCH_HORSE: return StepCatchHorseOrder;
    case ORDER_TRAIN_AT_BUILDING: return StepTrainAtBuildingOrder;
    case ORDER_ACQUIRE_AT_BUILDING: return StepAcquireAtBuildingOrder;
    case ORDER_DOCK: return StepDockOrder;
    case ORDER_USE_ABILITY: return StepUseAbilityOrder;
    case ORDER_ENTER_WATCHTOWER: return StepEnterWatchtowerOrder;
    case ORDER_LEAVE_WATCHTOWER: return StepLeaveWatchtowerOrder;
    case ORDER_STAY_IN_BUILDING: return StepStayInBuildingOrder;
    case ORDER_TOWER_TELEPORT: return StepTowerTeleportOrder;
    case ORDER_FALL_FROM_TOWER: return StepFallFromTowerOrder;
    // Null means there is no step to run, unlike the default below, which finishes the order. No
    // named case may have the value 14, 15 or 16, since a switch cannot hold a value twice.
    case 14: case 15: case 16: case ORDER_CLEAR_ALL: case ORDER_INVALID_33: return nullptr;
    // Any value without a case gets StepFinish, not null. A new order kind therefore compiles
    // without an entry here, but its orders finish on their first step until it has one.
    default: return StepFinish;
    }
}
