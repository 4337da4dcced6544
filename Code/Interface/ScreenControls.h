// Small helpers for the controls of a loaded screen: a control of a kind by
// id, a label's text, and lists that scroll with a leading list.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "gui/Z_Screen.h"
#include "z_standard/Z_String.h"

class Z_Label;
class Z_ListBox;

// The control of the id when it is of that kind, else null.
Z_Label* FindLabel(const Z_Screen* screen, uint32_t id);
Z_ListBox* FindListBox(const Z_Screen* screen, uint32_t id);
void SetLabelText(const Z_Screen* screen, uint32_t id, const Z_String& text);
// Lists that scroll with a leading list: when the leader's scroll position
// moved since the last call (kept in lastPosition), the followers take it.
void FollowListScroll(const Z_Screen* screen, uint32_t leader, std::initializer_list<uint32_t> followers,
                      float* lastPosition);
