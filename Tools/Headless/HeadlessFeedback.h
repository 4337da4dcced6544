// HeadlessFeedback: the harness's door from the game. It records every call
// as the recorder does and answers as a game with no window, but for the
// local selection, which the harness's clicks make (HeadlessSelection): a
// unit that leaves play leaves it, a destroyed selected building is
// deselected with its command, as the interface's selection would.
#pragma once

#include "Game/FeedbackRecorder.h"

class HeadlessFeedback : public FeedbackRecorder
{
public:
    void UnitUnselectable(Unit* unit) override;
    void BuildingGone(Building* building) override;
    void DeselectBuilding() override;
    Building* SelectedBuilding() override;
};
