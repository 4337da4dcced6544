// The options panel over the game: game speed, scroll speed, difficulty,
// resolution, detail, brightness and the volume and mute of the four sound
// channels. Sliders, toggles and the difficulty act at once; the resolution
// and detail when applied; Revert (and Escape) go back to the values found
// at opening or at the last Apply. Closing returns to the in-game menu.
#pragma once

#include <cstdint>

#include "Interface/GameOptionsValues.h"
#include "Interface/SlidingPanel.h"

class OptionsPanel : public SlidingPanel
{
public:
    static constexpr uint32_t MESSAGE_BUTTON = 651;
    // Opens the music panel (the Parts give it no opener).
    static constexpr uint32_t MUSIC_BUTTON = 649;
    // The values Revert goes back to.
    const GameOptionsSnapshot& GetRevertPoint() const { return m_Revert; }
    void Apply();
    void Revert();
    // Applies the state of a state button at once (a mouse release over it).
    void ApplySlider(Z_Control* control);

    void OnMouseRelease() override;
    void OnPointerMoved() override;
    void OnComboSelection(Z_Control* control) override;
    void OnToggleChanged(Z_Control* control) override;

protected:
    void OnOpened() override;
    void OnSlidIn() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Revert(); }
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "options panel"; }

private:
    static void ApplyGameSpeed();
    void ShowValues();
    void EnableVolumeOf(uint32_t layer);
    GameOptionsSnapshot m_Revert;
    // The speed was moved since the panel opened.
    bool m_SpeedChanged = false;
};
