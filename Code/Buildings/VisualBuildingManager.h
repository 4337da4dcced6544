// The visual building manager: its lifecycle and object detail.
#pragma once

#include <cstdint>

class Building;
class VisualBuilding;

class VisualBuildingManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Level end: back to empty.
    static void Reset();
    // One frame step with the clock's time.
    static void UpdateFrame(uint32_t now);
    // The world pass's three draw passes (1 solid, 2 blended, 3 late) and the
    // selection feedback of the interface pass.
    static void DrawPass(int32_t pass);
    static void DrawInterface();

    // A visual made from the building (position, orientation, owner),
    // entered into the visual-building proximity index; null when none is
    // free. With ghost set it shows a building planned in the fog.
    static VisualBuilding* CreateVisualBuilding(Building* building, int32_t ghost);
    // The first visual standing at exactly the position; null when none.
    static VisualBuilding* FindAt(float x, float y, float z);
    // Stand-in: the ghosts made since the last reset (tests).
    static uint32_t GetGhostCount();
};
