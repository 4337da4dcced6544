// The front end's message-box screen: one box at a time, of a kind (0 plain
// text with an OK button, 1 a status box with a leave button, 6 the box of
// the players being waited for), with its text, its buttons and a callback
// for the button pressed.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// Creates the message-box screen.
int32_t CreateMessageBox();

typedef void (*MessageBoxCallback)(int32_t button, void* user);

class MessageBoxScreen
{
public:
    // Prepares a box of the kind (mode: shown over the menus); false when no
    // box can be shown now.
    static bool SetKind(int32_t kind, int32_t mode);
    static void SetText(const Z_String& text);
    // A button's text (a front-end text id) and whether it can be pressed.
    static void SetButton(int32_t button, int32_t textId, bool enabled);
    static void SetCallback(MessageBoxCallback callback, void* user);
    static void Show();
    static void Close();
    static bool IsUp();
    // Presses a button (the screen's input; tests).
    static void Press(int32_t button);
    static int32_t GetKind();
    static const Z_String& GetText();
    static bool IsButtonEnabled(int32_t button);
};
