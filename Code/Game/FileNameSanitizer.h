// Turns a name that a player typed (a saved game's or a player profile's) into
// text that can be used as a file name.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// Longest name kept, in characters.
constexpr uint32_t SANITIZED_NAME_MAX = 50;

// In place: removes every '"', '*', '.', '/', ':', '<', '>', '?', '\' and '|',
// then keeps at most the first 50 characters. Returns the number of
// characters removed by the first step (0 for an empty text), which the text
// fields use to move their caret back.
int32_t SanitizeFileName(Z_String& text);

// A name from a peer or a file is a bare name: no folder separators, drive
// colon, "..", control characters, not "." alone, and at most maxChars
// characters.
bool IsBareName(const Z_String& name, uint32_t maxChars);
