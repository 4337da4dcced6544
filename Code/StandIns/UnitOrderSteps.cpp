// Stand-in for the order kinds' own code until the order steps, motion and
// combat are built: a move slides straight to its goal at a walking pace
// and finishes there, the base orders without their own step wait, and
// every other kind finishes at once (the death orders are the units' own).
// The completion callbacks let a move go on.
#include "Units/UnitOrderSteps.h"

#include "Units/Unit.h"

namespace {

constexpr float kWalkSpeed = 2.0f;  // world units per second

void StepMove(Unit* u, uint32_t now)
{
    Order* order = u->GetCurrentOrder();
    const Z_Vector goal(order->GetFloat(20), order->GetFloat(24), 0.0f);
    u->m_MoveGoal = goal;
    // Word 44 keeps the time of the last step (0 before the first).
    const uint32_t last = static_cast<uint32_t>(order->GetInt(44));
    order->SetInt(44, static_cast<int32_t>(now == 0 ? 1 : now));
    if (last == 0)
        return;
    const float dx = goal.x - u->m_Position.x, dy = goal.y - u->m_Position.y;
    const float distance = Z_Vector(dx, dy, 0.0f).Length();
    const float reach = kWalkSpeed * static_cast<float>(now - last) * 0.001f;
    if (OrderCallback done = order->GetDoneCallback())
        if (done(u, distance, order->GetDoneArgument()))
            return u->FinishOrder();
    if (distance <= reach || distance < 0.001f) {
        u->MoveBy(Z_Vector(0, 0, 0), Z_Vector(dx, dy, 0.0f));
        u->FinishOrder();
        return;
    }
    const float f = reach / distance;
    u->MoveBy(Z_Vector(0, 0, 0), Z_Vector(dx * f, dy * f, 0.0f));
}

void StepWait(Unit*, uint32_t) {}
void StepFinish(Unit* u, uint32_t) { u->FinishOrder(); }

}  // namespace

UnitOrderStep GetUnitOrderStep(int32_t kind)
{
    switch (kind) {
    case ORDER_MOVE: return StepMove;
    case ORDER_DIE: return StepDieOrder;
    case ORDER_DIE_RIDING: return StepDieRidingOrder;
    case ORDER_DIE_IN_TOWER: return StepDieInTowerOrder;
    case ORDER_NONE: return StepNoneOrder;
    case ORDER_IDLE: return StepIdleOrder;
    case ORDER_GUARD: return StepGuardOrder;
    case ORDER_HOLD: return StepHoldOrder;
    case ORDER_EXTINGUISH_FIRE: return StepExtinguishFireOrder;
    case ORDER_FETCH_HORSE: return StepFetchHorseOrder;
    case ORDER_HORSE: case ORDER_FOLLOWER: case ORDER_ROAM:
        return StepWait;
    case 14: case 15: case 16: case ORDER_CLEAR_ALL: case ORDER_INVALID_33: return nullptr;
    default: return StepFinish;
    }
}

int32_t PlaceBuildingArrived(Unit*, float, int32_t) { return 0; }
int32_t RiceWalkArrived(Unit*, float, int32_t) { return 0; }
int32_t WateringWalkArrived(Unit*, float, int32_t) { return 0; }
int32_t BuildingDoorApproach(Unit* u, float distance, int32_t)
{
    if (distance < 2.5f)
        u->SetAvoidBuildings(0);
    return 0;
}
int32_t PickUpApproach(Unit*, float, int32_t) { return 0; }
int32_t ClaimHorseArrived(Unit*, float, int32_t) { return 0; }
int32_t HorseWalkArrived(Unit*, float, int32_t) { return 0; }

void RunCombatPreSteps(Unit*, uint32_t) {}

// Abilities: none pins its unit yet.
int32_t Unit::HasPinningAbility() { return 0; }
