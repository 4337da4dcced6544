// The front end's screens by number, the files they load from, and the
// opening of a menu screen by its number. Every menu screen registers itself
// when it is created; a number with no screen created opens nothing, so the
// main menu's items work as soon as their screen exists.
#pragma once

#include <cstdint>

#include "gui/Z_Screen.h"
#include "z_standard/Z_String.h"

class MenuScreen;

// Screen numbers.
enum : int32_t {
    SCREEN_MESSAGE_BOX = 3,
    SCREEN_END_OF_MISSION = 23,
    SCREEN_CREDITS = 51,
    SCREEN_OPTIONS = 52,
    SCREEN_GAME_OPTIONS = 53,
    SCREEN_MUSIC_PLAYLIST = 54,
    SCREEN_MAIN_MENU = 56,
    SCREEN_KEY_CONFIGURATION = 59,
    SCREEN_LOAD_GAME = 63,
    SCREEN_MULTIPLAYER = 64,
    SCREEN_SINGLE_PLAYER = 65,
    SCREEN_TUTORIALS = 69,
    SCREEN_DIRECT_IP = 70,
    SCREEN_GAME_SETUP = 78,
    SCREEN_GAME_BROWSER = 81,
    SCREEN_HOST_ROOM = 82,
    SCREEN_CLIENT_ROOM = 83,
    // The statistics layouts for two, four and eight players.
    SCREEN_STATISTICS_2 = 110,
    SCREEN_STATISTICS_4 = 111,
    SCREEN_STATISTICS_8 = 112,
    // Screens loaded by path have numbers of their own here.
    SCREEN_SKIRMISH_SETUP = 1001,
    SCREEN_EXIT = 1002,
    SCREEN_PROFILE_EDITOR = 1005,
    SCREEN_MAP_TRANSFER = 1006,
};

class FrontEndScreens
{
public:
    // The file of a screen number, below the start-up folder
    // ("\Interface\Main_Menu.zsr"); empty for a number without one.
    static Z_String GetPath(int32_t screenId);
    // Loads the screen of the number through the screen cache with the
    // screen resource tag 0; null when there is no file or it does not load.
    static Z_ScreenHandle Load(int32_t screenId);
    // The same for a path below the start-up folder.
    static Z_ScreenHandle LoadPath(const Z_String& path);

    // A created screen makes itself known under its number (null forgets it).
    static void Register(int32_t screenId, MenuScreen* screen);
    static MenuScreen* Get(int32_t screenId);
    // Pushes the screen of the number on the menu stack; false when none is
    // registered or it cannot open.
    static bool Open(int32_t screenId);
    // Forgets every registration (tests).
    static void ForgetAll();
};
