// The saved games of the saved-games folder as the load lists show them.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

// A saved game as the lists show it.
struct SavedGameEntry
{
    Z_String name;  // file name without the extension
    uint64_t time = 0;
    Z_String date, clock;
};

// The saved games of the folder (files whose extension is "ot1"), newest
// first; equal times keep name order.
void ListSavedGames(std::vector<SavedGameEntry>& out);
