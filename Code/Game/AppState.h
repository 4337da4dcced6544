// The application's state: the front end, a game, a level loading, a reload,
// the end of a game. The application's main loop acts on it; the game's rules,
// the network game, the saved games and the mission scripts ask for a change
// (a reload, the game-over menu, the credits) by setting it here.
#pragma once

#include <cstdint>

// The application states (GetAppState).
enum AppState : int32_t {
    APP_STATE_NONE = -1,
    APP_STATE_FRONT_END = 0,
    APP_STATE_IN_GAME = 1,
    APP_STATE_IN_GAME_MENU = 2,
    APP_STATE_LOAD_LEVEL = 3,
    APP_STATE_ENTER_FRONT_END = 4,
    APP_STATE_RELOAD = 5,
    APP_STATE_RELOAD_RESET_SCRIPT = 6,
    APP_STATE_GAME_OVER = 7,
    APP_STATE_GAME_OVER_MENU = 8,
    APP_STATE_ROLL_CREDITS = 9,
    APP_STATE_CLOSE = 10,
    APP_STATE_EXIT = 11,
};

int32_t GetAppState();
// Sets the state; a change is written to the program's log.
void SetAppState(int32_t state);
// Back to APP_STATE_NONE without a log line (the application object cleared).
void ResetAppState();
