// The input binding sets of the game's seven input modes over the engine's
// input mapper, and the stack of active modes.
//
// Modes: 0 playing (mouse, fixed keys, key commands), 1 menus and panels over
// a game, 2 cinematic waiting for a skip, 3 input blocked, 4 front end and
// end of game, 5 waiting for a key to bind, 6 pause panel.
#pragma once

#include <cstdint>

#include "Z_Input/Z_Input.h"

class Z_InputMap;

enum : int32_t {
    INPUT_MODE_GAME = 0,
    INPUT_MODE_PANEL = 1,
    INPUT_MODE_CINEMATIC = 2,
    INPUT_MODE_BLOCKED = 3,
    INPUT_MODE_FRONT_END = 4,
    INPUT_MODE_KEY_CAPTURE = 5,
    INPUT_MODE_PAUSE = 6,
};
constexpr uint32_t INPUT_MODE_COUNT = 7;

class InputBindings
{
public:
    // Clears every binding set and binds the seven modes again; the clan's
    // key commands stay unbound afterwards until SetClanKeysEnabled.
    static void Setup();
    // The mode stack becomes just the mode.
    static void SetMode(int32_t mode);
    static int32_t GetMode();
    // Activates a mode on top of the current one.
    static void PushMode(int32_t mode);
    // Removes the mode pushed last.
    static void PopMode();
    static void SetClanKeysEnabled(int32_t on);
    static int32_t AreClanKeysEnabled();
    // The handler a key command (0..155) runs in mode 0; null for a command
    // this game does not bind yet. Other subsystems install theirs.
    static void SetKeyCommandHandler(uint32_t command, Z_Input::KeyCallback handler);
    static Z_Input::KeyCallback GetKeyCommandHandler(uint32_t command);
    // Installed by the key configuration screen and the pause panel.
    static void SetKeyCaptureHandler(Z_Input::KeyCallback handler);
    static void SetPauseHandlers(Z_Input::KeyCallback close, Z_Input::KeyCallback first, Z_Input::KeyCallback second);
    // The skip keys of a script's scene (Space or Esc); the interface's own
    // handler until another is installed.
    static void SetSkipHandler(Z_Input::KeyCallback handler);
    static Z_InputMap& GetMapper();
};
