// The in-game text-message lists: lines of text shown for a while on the
// screen. The end-of-game checks write to the general list and, for news
// about the local player, to the announcement list.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

enum TextMessageListId : int32_t {
    MESSAGE_LIST_GENERAL = 0,
    MESSAGE_LIST_ANNOUNCEMENT = 1,
    MESSAGE_LIST_CHAT = 2,
    MESSAGE_LIST_COUNT = 6,
};

class TextMessageList
{
public:
    static void AddMessage(int32_t list, const Z_String& text);
    static uint32_t GetMessageCount(int32_t list);
    // The i-th message of the list, oldest first; null past the end.
    static const Z_String* GetMessage(int32_t list, uint32_t i);
    // Positions, sizes, colours and durations of the six lists (level start).
    static void LayOut();
    // Every list empty.
    static void Clear();
};
