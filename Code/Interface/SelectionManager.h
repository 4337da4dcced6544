// The selection manager: its lifecycle.
#pragma once

#include <cstdint>

class Unit;

class SelectionManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // Drops dead and foreign objects from the selections (once per game
    // turn); the stand-in records its turn-step stamp.
    static void Validate();
    static uint32_t GetStepStamp();
    // Level end: empties every player's selection.
    static void Reset();
    // The unit under the pointer, set by the interface's mouse handling;
    // null when none.
    static Unit* GetHoverUnit();
    static void SetHoverUnit(Unit* unit);
    // A building is selected on this machine; deselecting it.
    static int32_t HasSelectedBuilding();
    static void DeselectBuilding();
};
