// Test helper: makes units a player's replicated selection, as the selection
// commands' executors would, before a command acts on it.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/PlayerSelections.h"

class Unit;

inline void SelectForPlayer(int32_t player, Unit* const* units, uint32_t count)
{
    PlayerSelections::ClearPlayerSelection(player);
    for (uint32_t i = 0; i < count; ++i)
        PlayerSelections::AddToPlayerSelection(player, units[i]);
}
