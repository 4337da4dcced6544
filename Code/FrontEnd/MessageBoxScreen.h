// The one modal message box of the program (screen 3): a text with one to
// three buttons by kind, pushed on the screen stack the interface shows now,
// above the screen that asked for it. The pressed button's result goes to
// the callback after the box has left the stack, so the callback may open
// another screen or box.
//
// Kinds (buttons left to right, their results):
//   0: 178 (0)          1: 176 (1)            2: 178, 176 (0, 1)
//   3: 180, 177, 176 (2, 3, 1)                 4: 180, 177 (2, 3)
//   5: 179, 176 (4, 1)  6: 184 (5)            7: 184, 185 (5, 6)
//   8: 184, 185, 186 (5, 6, 7)
// Button index (enable, disable, results): 0 178, 1 176, 2 180, 3 177,
// 4 179, 5 184, 6 185, 7 186; 184 to 186 take captions from callers.
//
// Without the screen (the headless harness, tools) the box keeps its state
// and answers presses the same way, with nothing drawn.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// Creates the message-box screen: state reset, screen 3 loaded; 1 when its
// file loaded.
int32_t CreateMessageBox();

typedef void (*MessageBoxCallback)(int32_t result, void* user);

class MessageBoxScreen
{
public:
    static constexpr int32_t KIND_COUNT = 9;
    static constexpr int32_t BUTTON_COUNT = 8;

    // Stores the kind and the front-end layering flag (mode: shown over the
    // menu screens); false, nothing changed, while the box is open or for a
    // kind outside 0..8.
    static bool SetKind(int32_t kind, int32_t mode);
    static void SetText(const Z_String& text);
    static const Z_String& GetText();
    // The caption of button 184, 185 or 186 (slot 1..3); other slots are
    // ignored.
    static void SetButtonText(int32_t slot, const Z_String& text);
    static void EnableButton(int32_t button);
    static void DisableButton(int32_t button);
    // A caption slot's button (index 5..7) by front-end text id, and whether
    // it can be pressed; for indexes 0..4 only the enabled state.
    static void SetButton(int32_t button, int32_t textId, bool enabled);
    static void SetCallback(MessageBoxCallback callback, void* user);
    // Pushes the box; with no valid kind it removes itself at once and no
    // callback runs.
    static void Show();
    // When open: pops it, resets the state (kind -1, result -1, no callback,
    // layering 0) and then calls the callback with the result.
    static void Close();
    // Closes an open box without calling its callback: a box the program
    // takes away (the answer is no longer wanted), not one the player
    // answered.
    static void Withdraw();
    // When open: pops it without the callback, keeping the state (a Show
    // puts it back).
    static void Dismiss();
    static bool IsUp();
    // A click on the button of the index (the screen's click handler;
    // tests): the result of that button, then Close. Nothing for a button
    // not shown or disabled, or while the box is closed.
    static void Press(int32_t button);
    // The kind set (-1 none).
    static int32_t GetKind();
    static bool IsButtonEnabled(int32_t button);
    // Whether the button of the index is shown by the current kind, and its
    // x position (screen fraction; -1 when hidden).
    static bool IsButtonShown(int32_t button);
    static float GetButtonX(int32_t button);
    // The control id of a button index; 0 outside 0..7.
    static uint32_t GetButtonControl(int32_t button);
    // Lets go of the box's screen and resets its state without a callback
    // (before the screen cache is emptied: tests).
    static void Forget();
};
