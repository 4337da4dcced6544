// The units' look-up by handle and the predicates on a unit's current order
// and kind (declared in Unit.h).
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

// Resolves unit handles through LookUpHandle, with HasNoCurrentState as the test on a unit, and
// classifies units by current order or kind id.
Unit* GetObjectByHandle(uint16_t handle, int32_t relaxed)
{
    return LookUpHandle<Unit>(
        handle, relaxed, UNIT_POOL_SIZE, [](uint32_t i) { return UnitManager::GetUnit(i); },
        [](const Unit* unit) { return HasNoCurrentState(unit) != 0; });
}

int32_t HasNoCurrentState(const Unit* unit)
{
    const Order* order = unit->GetCurrentOrder();
    return (!order || order->m_Kind == -1) ? 1 : 0;
}

// Accepts whatever HasNoCurrentState accepts plus four order kinds, so a unit on order 10 is dead
// here yet still has a state.
int32_t IsObjectDead(const Unit* unit)
{
    const Order* order = unit->GetCurrentOrder();
    if (!order)
        return 1;
    switch (order->m_Kind) {
    case 10:
    case 32:
    case 39:
    case 47:
    case -1:
        return 1;
    default:
        return 0;
    }
}

int32_t IsPeasantType(const Unit* unit)
{
    // The kinds are scattered, not a range: 24 matches, 25 does not.
    switch (unit->GetKindId()) {
    case 5:
    case 24:
    case 36:
    case 40:
    case 51:
        return 1;
    default:
        return 0;
    }
}
