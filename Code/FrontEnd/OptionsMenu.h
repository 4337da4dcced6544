// The options menu: a hub of four buttons that leads to the game options,
// the key configuration (on the game's key map, saved to the user's key
// file when it closes), the credits, or back to the main menu.
#pragma once

#include <cstdint>

#include "gui/Z_Screen.h"

constexpr int32_t OPTIONS_MENU_SCREEN = 52;
constexpr uint32_t OPTIONS_MENU_BACK = 184;
constexpr uint32_t OPTIONS_MENU_GAME = 187;
constexpr uint32_t OPTIONS_MENU_KEYS = 185;
constexpr uint32_t OPTIONS_MENU_CREDITS = 186;
// The main-menu item the options belong to.
constexpr int32_t OPTIONS_MENU_ITEM = 426;

class OptionsMenu
{
public:
    // Pushes the options menu on the menu stack.
    static void Open();
    static Z_Screen* GetScreen();
    static Z_ScreenHandle GetHandle();
    // The close hook of the key configuration opened from here: the options
    // menu again, the game's key map written to the user's key file and the
    // default profile made again from the settings.
    static void SaveUserKeys();
};

// Loads screen 52, then creates the game options, the key configuration and
// the credits screens; 1 when the menu was loaded.
int32_t CreateOptionsMenu();
