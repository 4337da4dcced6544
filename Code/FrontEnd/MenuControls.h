// Small helpers the options, key configuration, load-game and end-of-game
// screens share: controls of a kind by id, the message box with a question,
// and the return to the main menu.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "gui/Z_Screen.h"
#include "z_standard/Z_String.h"

class Z_Label;
class Z_ListBox;

// Message-box kinds and the answer these screens use.
constexpr int32_t MENU_BOX_PLAIN = 0;
constexpr int32_t MENU_BOX_QUESTION = 4;
constexpr int32_t MENU_BOX_YES = 2;
// The message of a saved game that could not be loaded.
constexpr uint32_t LOAD_FAILED_TEXT = 307;
// The pending action of a close that returns to the main menu.
constexpr int32_t MENU_CLOSE_TO_MAIN = 0;

// The control of the id when it is of that kind, else null.
Z_Label* FindLabel(const Z_Screen* screen, uint32_t id);
Z_ListBox* FindListBox(const Z_Screen* screen, uint32_t id);
void SetLabelText(const Z_Screen* screen, uint32_t id, const Z_String& text);
// Lists that scroll with a leading list: when the leader's scroll position
// moved since the last call (kept in lastPosition), the followers take it.
void FollowListScroll(const Z_Screen* screen, uint32_t leader, std::initializer_list<uint32_t> followers,
                      float* lastPosition);
// Shows the message box (layered: over the menus) with the text and the
// function told of the button pressed.
void ShowMenuBox(int32_t kind, int32_t layered, const Z_String& text, void (*answer)(int32_t, void*));
// Lets the main menu play its return from the item (0 for none); the screen
// has left the stack.
void ReturnToMainMenu(int32_t item);
// The tick count the menus run on.
uint32_t MenuNow();
