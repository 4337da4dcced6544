// Questions the computer players ask of units.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"

namespace AIUnitQueries {

// The unit is in the game and alive.
inline bool IsLiving(Unit* u)
{
    return u != nullptr && u->IsInUse() && !u->IsDead();
}

// The unit's current order was given by a mission script (scripts mark
// their orders in the record's reserved word).
inline bool IsScriptOrder(const Unit* u)
{
    const Order* o = u != nullptr ? u->GetCurrentOrder() : nullptr;
    return o != nullptr && o->m_Reserved != 0;
}

}  // namespace AIUnitQueries
