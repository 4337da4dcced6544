// The key commands: the 156 numbered game actions (0..155) that the key map
// binds to keys. Each handler is thin: it checks a condition and calls the
// selection manager, the mouse interface's modes, the camera, the console or
// a lockstep command builder. Unless a command says otherwise a handler does
// nothing while the game clock is paused; those that work while paused are
// the roster (24), the volume keys (32, 60), the in-game menu (61), pause
// (77), the music keys (78, 79), chat (129), the pause panel (131) and the
// hut option (133).
//
// Handlers take the key map's callback shape; the user pointer is the
// command number.
#pragma once

#include <cstdint>

#include "Z_Input/Z_Input.h"

constexpr uint32_t KEY_COMMAND_COUNT = 156;

class KeyCommands
{
public:
    // Gives every command without a handler its own (the input bindings call
    // it before binding the keys).
    static void Install();
    // The handler of a command (null for those read elsewhere: the camera's
    // scroll keys 83..86).
    static Z_Input::KeyCallback GetHandler(uint32_t command);
    // Runs a command's handler as a key press with the modifiers.
    static void Run(uint32_t command, uint32_t mods = 0);
    // 1 when the command acts while the game is paused.
    static int32_t WorksWhilePaused(uint32_t command);

    // The pause key: 1 when the game may pause or resume now (not in the
    // front end, while loading or at the game-over menu; in a network game
    // only while at most one human is in the session).
    static int32_t CanPause();
    // Pauses or resumes the game clock, the mouse interface and the sound
    // effects; 1 when it paused.
    static int32_t TogglePause();

    // The local player's stored camera position n (0..8): where the ray from
    // the camera's eye toward its look-at meets the ground, (0, 0, 0) when
    // it misses.
    static void StoreCameraPosition(uint32_t n);
};
