/*
 * Holds one process-wide state number and logs its changes. SetAppState runs nothing itself: a
 * request acts only when some caller reads it through GetAppState, and a second set before that
 * read replaces the first.
 */
#include "Game/AppState.h"

#include "Game/ProgramLog.h"
#include "z_standard/Z_String.h"

namespace {

int32_t sAppState = APP_STATE_NONE;

const char* StateName(int32_t state)
{
    switch (state) {
    case APP_STATE_NONE: return "none";
    case APP_STATE_FRONT_END: return "front end";
    case APP_STATE_IN_GAME: return "in game";
    case APP_STATE_IN_GAME_MENU: return "in-game menu";
    case APP_STATE_LOAD_LEVEL: return "load level";
    case APP_STATE_ENTER_FRONT_END: return "enter front end";
    case APP_STATE_RELOAD: return "reload";
    case APP_STATE_RELOAD_RESET_SCRIPT: return "reload with script reset";
    case APP_STATE_GAME_OVER: return "game over";
    case APP_STATE_GAME_OVER_MENU: return "game over with screens";
    case APP_STATE_ROLL_CREDITS: return "roll credits";
    case APP_STATE_CLOSE: return "close";
    case APP_STATE_EXIT: return "exit";
    // A number outside the enumeration is still stored, and is logged with this name.
    default: return "unknown";
    }
}

}  // namespace

int32_t GetAppState()
{
    return sAppState;
}

void SetAppState(int32_t state)
{
    // Repeating the current state adds no log line. The test must precede the assignment, after
    // which both would be equal.
    if (state != sAppState)
        ShellLog(Z_String("Application state %d (%s)", state, StateName(state)));
    sAppState = state;
}

void ResetAppState()
{
    sAppState = APP_STATE_NONE;
}
