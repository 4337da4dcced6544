// The game options screen: game speed, scrolling, difficulty, brightness,
// the display mode and level of detail, and the volume and mute of the four
// sound layers. Sound changes are heard at once and Cancel reverts them;
// display changes take effect on Apply or OK.
#pragma once

#include <cstdint>

#include "FrontEnd/MenuScreen.h"
#include "Interface/GameOptionsValues.h"

class GameOptionsScreen : public MenuScreen
{
public:
    GameOptionsScreen() { m_LogName = "game options"; }
    static GameOptionsScreen& Get();

    // The options as they are now, with the resolution row the screen shows.
    static GameOptionsSnapshot TakeSnapshot();
    // Apply: the display choices, a new snapshot, the volumes stored.
    void Apply();
    // Cancel: the snapshot restored, then the screen closes.
    void Cancel();
    const GameOptionsSnapshot& GetSnapshot() const { return m_Snapshot; }
    // A slider moved to its state (the value-change handler).
    void OnSliderMoved(Z_Control* slider);

protected:
    void OnOpen() override;
    void OnInputLive() override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override;
    void OnToggled(Z_Control* box) override;

private:
    static void FollowSpeedInDefaultProfile();
    void ShowValues();
    void FillDisplayLists();
    void EnableSliderOf(uint32_t layer);

    GameOptionsSnapshot m_Snapshot;
};

// Loads screen 53 and installs its handlers; 1 when it was loaded.
int32_t CreateGameOptions();
