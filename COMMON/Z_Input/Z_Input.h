// The engine's input module: the buffered system keyboard, the mouse taken
// from the window messages and the typed-character queue, fed into callbacks
// once per frame. A plain module of functions with static state.
//
// Life: Init once per run (a second Init fails, also after Shutdown); the
// window procedure hands every message to HandleWindowMessage first; the frame
// calls Update before anything else. Within one Update every key callback runs
// before every mouse callback, and every mouse callback before every character
// callback, except that a character typed before a key event reaches its
// callback before that key's (a name typed and ended with Enter within one
// frame is whole when the Enter is handled). While the window is inactive (IsActive 0) nothing is queued,
// updated or flushed.
//
// Keys are the engine's scan-code numbers 0-255 (Z_InputKeys.h). The
// modifier mask has bits 1 left Ctrl, 2 right Ctrl, 4 left Shift, 8 right
// Shift, 16 left Alt, 32 right Alt. Each key has 16 callback slots: down and up
// for each of the eight combinations of (Ctrl, Alt, Shift) held, sides not
// told apart; exactly one slot matches an event. A held key calls its down
// slot on the press, again at the first update at or after 400 ms, then at the
// first update more than 40 ms after the previous call; the release calls the
// up slot once. The keyboard buffer holds the number of events given to Init;
// events beyond it are lost until the next read, and the per-frame pass over
// the held keys then catches up with the keys whose events were lost.
//
// Characters arrive as UTF-16 code units: a character beyond the basic plane
// gives its two surrogates, high first, in two calls.
#pragma once

#include <cstdint>

#include "Z_Input/Z_InputKeys.h"

struct PlatWindow;
struct PlatMessage;

// Modifier mask bits.
enum : uint32_t {
    Z_MOD_LCTRL = 1,
    Z_MOD_RCTRL = 2,
    Z_MOD_LSHIFT = 4,
    Z_MOD_RSHIFT = 8,
    Z_MOD_LALT = 16,
    Z_MOD_RALT = 32,
    Z_MOD_CTRL = 3,
    Z_MOD_SHIFT = 12,
    Z_MOD_ALT = 48,
};

// Key states of the repeat machine.
enum : uint32_t {
    Z_KEY_UP = 0,
    Z_KEY_RELEASED = 1,
    Z_KEY_PRESSED = 2,
    Z_KEY_REPEATING = 3,
};

// Mouse buttons and actions.
enum : int32_t {
    Z_MOUSE_LEFT = 0,
    Z_MOUSE_MIDDLE = 1,
    Z_MOUSE_RIGHT = 2,
    Z_MOUSE_UP = 0,
    Z_MOUSE_DOWN = 1,
    Z_MOUSE_DOUBLECLICK = 2,
};

class Z_Input
{
public:
    typedef void (*KeyCallback)(uint32_t key, uint32_t isDown, uint32_t modifierMask, void* user);
    typedef void (*CharCallback)(uint32_t codeUnit, void* user);
    typedef void (*MouseButtonHandler)(int32_t button, int32_t action, int32_t x, int32_t y,
                                       uint32_t modifierMask, void* user);
    typedef void (*MouseMoveCallback)(int32_t x, int32_t y, int32_t wheelNotches, uint32_t leftHeld,
                                      uint32_t middleHeld, uint32_t rightHeld, uint32_t modifierMask,
                                      void* user);

    static constexpr uint32_t REPEAT_DELAY_MS = 400;
    static constexpr uint32_t REPEAT_INTERVAL_MS = 40;
    // Events one frame takes from the keyboard buffer; more wait for a later frame.
    static constexpr uint32_t EVENTS_PER_READ = 64;
    // The code page reported for typed text (characters arrive as Unicode).
    static constexpr uint32_t CODE_PAGE = 1252;

    // 1 while the application is in the foreground with the keyboard acquired.
    static int32_t IsActive;

    // --- Module life ----------------------------------------------------------
    // Creates the keyboard with an event buffer of keyboardBufferSize entries
    // and acquires it; 1 on success (also when the acquisition is refused: the
    // module then stays inactive), 0 when already initialised or the keyboard
    // cannot be made. The window (may be null) is the one mouse coordinates
    // refer to.
    static int32_t Init(void* instance, PlatWindow* window, uint32_t keyboardBufferSize);
    // Delivers the frame's keys, mouse events and characters; 0 when not
    // initialised or not active.
    static int32_t Update();
    // Throws away up to one read of keyboard events, both mouse queues and the
    // character queue without calling anything; 0 when not initialised or not
    // active.
    static int32_t Flush();
    static void Shutdown();
    static bool IsInitialised();

    // The window procedure's first step: 1 when the procedure shall go on with
    // the message, 0 when it is consumed. Before Init every message passes.
    // Activation (pass on): a deactivation unacquires the keyboard, an
    // activation acquires it. Characters and mouse messages: consumed, queued
    // only while active. A system command for the window menu (0xF100, Alt
    // alone) is consumed.
    static int32_t HandleWindowMessage(PlatWindow* window, uint32_t message, int64_t wParam, int64_t lParam);
    static int32_t HandleWindowMessage(const PlatMessage& message);

    // --- Characters -----------------------------------------------------------
    static int32_t SetCharCallback(CharCallback callback, void* user);
    static int32_t ClearCharCallback();
    static int32_t GetCodePage(uint32_t* codePage);

    // --- Keyboard -------------------------------------------------------------
    // Stores the callback in the slot of (key, edge, combination of the mask);
    // a null callback clears it. 0 when not initialised or key >= 256.
    static int32_t BindKey(uint32_t key, uint32_t isDown, uint32_t modifierMask, KeyCallback callback, void* user);
    static int32_t ClearKeyBindings();
    // down receives 0x80 while the key is held, modifiers the mask of the same
    // state; 0 when not initialised, key >= 256 or the state cannot be read.
    static int32_t GetKeyState(uint32_t key, uint32_t* down, uint32_t* modifiers);
    // The mask of a fresh state read; 0 on any failure.
    static uint32_t GetModifiers();
    // 0 unacquires (always 1); 1 acquires and reads the modifiers, 1 only when
    // both succeed.
    static int32_t SetAcquired(uint32_t flag);
    // The slot of an edge and mask: 2 x combination + (0 down, 1 up).
    static uint32_t SlotIndex(uint32_t isDown, uint32_t modifierMask);
    // The repeat machine's state of a key (Z_KEY_*); 0 for keys >= 256.
    static uint32_t GetRepeatState(uint32_t key);

    // --- Mouse ----------------------------------------------------------------
    // 0 when not initialised, button not 0-2 or action not 0-2.
    static int32_t SetMouseButtonHandler(int32_t button, int32_t action, MouseButtonHandler handler, void* user);
    static int32_t ClearMouseButtonHandlers();
    static int32_t SetMouseMoveCallback(MouseMoveCallback callback, void* user);
    static int32_t ClearMouseMoveCallback();
    // The pointer in the window's client coordinates; 0 (outputs untouched)
    // when not initialised or the position is unknown.
    static int32_t GetMousePosition(int32_t* x, int32_t* y);
    static int32_t SetMousePosition(int32_t x, int32_t y);
    // Each output is negative while its button is held, else 0; 0 when not
    // initialised.
    static int32_t GetMouseButtons(int32_t* left, int32_t* middle, int32_t* right);

    // Tests only: returns the module to its state before Init.
    static void ResetForTests();
};
