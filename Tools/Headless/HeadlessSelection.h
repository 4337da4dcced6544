// HeadlessSelection: the harness's local selection, as its clicks make it
// (click_unit, click_units, click_building): the units and the building the
// local player selected, each change sent as the lockstep command the
// interface's selection sends, and each selected unit and building carrying
// m_Selected as there. The harness's door (HeadlessFeedback) keeps it in
// step when a unit leaves play or a selected building goes.
#pragma once

#include <cstdint>

class Unit;
class Building;

class HeadlessSelection
{
public:
    // Refused (0) when the unit is selected already, 50 are selected, it is
    // inside a building or has no current order; else command 0.
    static int32_t SelectUnit(Unit* unit);
    // Command 2, whatever was selected.
    static void DeselectAllUnits();
    // Any standing building; the one before is dropped silently; command 3.
    static int32_t SelectBuilding(Building* building);
    // Command 4 when a building was selected, unless silent.
    static void DeselectBuilding(int32_t silent = 0);
    static Building* GetSelectedBuilding();
    // A unit that left play, a building that went: out of the selection.
    static void ForgetUnit(Unit* unit);
    static void ForgetBuilding(Building* building);
    // A new game: nothing selected.
    static void Reset();
};
