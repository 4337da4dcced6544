// Small helpers the options, key configuration, load-game and end-of-game
// screens share: the message box with a question and the return to the main
// menu (the controls of a screen by id are in Interface/ScreenControls.h).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Interface/MenuView.h"
#include "Interface/ScreenControls.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_String.h"

// The message of a saved game that could not be loaded.
constexpr uint32_t LOAD_FAILED_TEXT = 307;
// The pending action of a close that returns to the main menu.
constexpr int32_t MENU_CLOSE_TO_MAIN = 0;

// Shows the message box (layered: over the menus) with the text and the
// function told of the button pressed.
void ShowMenuBox(int32_t kind, int32_t layered, const Z_String& text, void (*answer)(int32_t, void*));
// Lets the main menu play its return from the item (0 for none); the screen
// has left the stack.
void ReturnToMainMenu(int32_t item);
// The tick count the menus run on.
uint32_t MenuNow();
