// The front end's load-game screen: the saved games of the "Saved Games"
// folder, newest first, with their date and time; loads or deletes the
// selected one.
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/MenuScreen.h"

constexpr uint32_t LOAD_GAME_SELECTION = 422;
constexpr uint32_t LOAD_GAME_NAMES = 495;
constexpr uint32_t LOAD_GAME_DATES = 496;
constexpr uint32_t LOAD_GAME_TIMES = 493;
constexpr uint32_t LOAD_GAME_LOAD = 423;
constexpr uint32_t LOAD_GAME_DELETE = 371;
constexpr uint32_t LOAD_GAME_BACK = 368;
// The question before a saved game is deleted.
constexpr uint32_t DELETE_SAVED_GAME_TEXT = 309;
// The main-menu item of the screen.
constexpr int32_t LOAD_GAME_ITEM = 423;

class LoadGameScreen : public MenuScreen
{
public:
    LoadGameScreen() { m_LogName = "load game"; }
    static LoadGameScreen& Get();

    // Set by the end-of-mission menu: Back then returns to the end-of-game
    // screens.
    void SetCameFromEndOfMission(bool on) { m_CameFromEndOfMission = on; }
    bool CameFromEndOfMission() const { return m_CameFromEndOfMission; }
    // Loads the selected saved game (Load, or a row activated).
    void LoadSelected();
    // The answer to the question before a delete.
    void OnDeleteAnswer(int32_t result);

protected:
    void OnOpen() override;
    void OnInputLive() override;
    void OnFrame(uint32_t now) override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnClosed() override;

private:
    void FillLists();
    void EnableButtons();
    bool SelectedName(Z_String& name) const;

    bool m_CameFromEndOfMission = false;
    float m_LastScroll = 0.0f;
};

// Loads screen 63 and installs its handlers; 1 when it was loaded.
int32_t CreateLoadGameScreen();
