// SelectionUnitList: a list of at most SELECTION_CAPACITY units in the order
// they were added, with a cursor for walks that survive a removal behind
// them; the replicated selections and the local one are such lists.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/PlayerSelections.h"

class Unit;

struct SelectionUnitList
{
    Unit* units[SELECTION_CAPACITY] = {};
    uint32_t count = 0;
    uint32_t cursor = 0;

    int32_t IndexOf(const Unit* unit) const
    {
        for (uint32_t i = 0; i < count; ++i)
            if (units[i] == unit)
                return static_cast<int32_t>(i);
        return -1;
    }
    bool Append(Unit* unit)
    {
        if (count >= SELECTION_CAPACITY)
            return false;
        units[count++] = unit;
        return true;
    }
    bool Remove(const Unit* unit)
    {
        const int32_t at = IndexOf(unit);
        if (at < 0)
            return false;
        for (uint32_t i = static_cast<uint32_t>(at); i + 1 < count; ++i)
            units[i] = units[i + 1];
        units[--count] = nullptr;
        // A walk past the removed unit goes on with its successor.
        if (cursor > static_cast<uint32_t>(at))
            --cursor;
        return true;
    }
    void Clear() { *this = SelectionUnitList(); }
};
