// Helpers the front-end screens of this module share: loading a screen by its
// id in the game data's screen table, finding controls of a kind, the click
// sound and the menu-screen timing.
#pragma once

#include <cstdint>

#include "gui/Z_Screen.h"

class Z_Label;
class Z_ListBox;

// Message-box kinds and the answer the screens here use.
constexpr int32_t MENU_BOX_PLAIN = 0;
constexpr int32_t MENU_BOX_QUESTION = 4;
constexpr int32_t MENU_BOX_YES = 2;
// The message of a saved game that could not be loaded.
constexpr uint32_t LOAD_FAILED_TEXT = 307;
// The pending action of a close that returns to the main menu.
constexpr int32_t MENU_CLOSE_TO_MAIN = 0;

// Menu-screen timing (milliseconds): inputs come alive after the open fade,
// the pending action runs after the close fade.
constexpr uint32_t MENU_OPEN_MS = 400;
constexpr uint32_t MENU_CLOSE_MS = 100;
constexpr float MENU_OPEN_SECONDS = 0.4f;
constexpr float MENU_CLOSE_SECONDS = 0.1f;
// The interface sound of a click on a menu button.
constexpr int32_t MENU_CLICK_SOUND = 12;

// The screen of the row of "Data_Screens" (its path relative to the start-up
// folder); null when the id has no row or the file cannot be loaded.
Z_ScreenHandle LoadScreenById(int32_t id);
// The control of the id when it is of that kind, else null.
Z_Label* FindLabel(const Z_Screen* screen, uint32_t id);
Z_ListBox* FindListBox(const Z_Screen* screen, uint32_t id);
void SetLabelText(const Z_Screen* screen, uint32_t id, const Z_String& text);
void PlayMenuClick();
// Shows the message box (layered: over the menus) with the text and the
// function told of the button pressed.
void ShowMenuBox(int32_t kind, int32_t layered, const Z_String& text, void (*answer)(int32_t, void*));
// Every control drawn faded from one alpha to another.
void FadeAllControls(Z_Screen* screen, float from, float to, float seconds);
// The menu clock: the tick count the menus run on.
uint32_t MenuNow();

// The open and close of a menu screen: the open shows everything and fades it
// in with inputs dead for 400 ms; a close request (refused while opening or
// closing) deactivates everything, fades out and hands its pending action
// back 100 ms later.
class MenuScreenFlow
{
public:
    void Open(Z_Screen* screen, uint32_t now);
    // True on the frame the opening ends (the caller then activates).
    bool OpeningEnds(uint32_t now);
    // False when a request is refused now.
    bool RequestClose(Z_Screen* screen, int32_t action, uint32_t now);
    // True on the frame the closing ends, with the pending action.
    bool ClosingEnds(uint32_t now, int32_t* action);
    bool IsOpening() const { return m_Opening; }
    bool IsClosing() const { return m_Closing; }
    void Reset() { *this = MenuScreenFlow(); }

private:
    bool m_Opening = false;
    bool m_Closing = false;
    uint32_t m_Tick = 0;
    int32_t m_Pending = -1;
};

// Pops the top menu screen and lets the main menu play its return from the
// item (0 for none).
void ReturnToMainMenu(int32_t item);
