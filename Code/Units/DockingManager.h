// Units docked inside buildings.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class Building;
class Unit;
struct Z_Vector;

class DockingManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // Units of the player docked inside its buildings.
    static uint32_t GetDockedCount(int32_t player);
    // The units docked in one building, in the order they docked; a unit
    // docks when it reaches the building.
    static void Dock(Unit* unit, const Building* building);
    static uint32_t CountDocked(const Building* building);
    static Unit* GetDocked(const Building* building, uint32_t i);
    // The building's docked units leave the world: they became its batch.
    static void ClearDock(const Building* building);
    // The building's docked units reach its kind's capacity; launch them
    // toward a point; release the docked unit of a slot (null: none).
    static int32_t IsFull(const Building* building);
    static int32_t Launch(Building* building, const Z_Vector& point);
    static Unit* UndockUnit(Building* building, uint32_t slot);
    // Starts empty (level start); Reset ends every docking.
    static void Start();
    static void Reset();
};
