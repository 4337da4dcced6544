/*
 * Passes unit and building events first to the harness's local selection, then to the recorder,
 * whose overridden methods must be called explicitly. Asking for the selected building is answered
 * from that selection alone.
 */
#include "Tools/Headless/HeadlessFeedback.h"

#include "Tools/Headless/HeadlessSelection.h"

void HeadlessFeedback::UnitUnselectable(Unit* unit)
{
    HeadlessSelection::ForgetUnit(unit);
    FeedbackRecorder::UnitUnselectable(unit);
}

void HeadlessFeedback::BuildingGone(Building* building)
{
    HeadlessSelection::ForgetBuilding(building);
    FeedbackRecorder::BuildingGone(building);
}

void HeadlessFeedback::DeselectBuilding()
{
    HeadlessSelection::DeselectBuilding();
    FeedbackRecorder::DeselectBuilding();
}

Building* HeadlessFeedback::SelectedBuilding()
{
    return HeadlessSelection::GetSelectedBuilding();
}
