// The subtitle of a spoken line, as the dialogue side shows it: on the
// cinematic text list and the console's subtitle list, in the speaker's
// colour, until the line ends.
#pragma once

#include <cstdint>

class Z_String;

// Shown until the game-clock time endGameTime (nothing left: a line of 0 ms
// that only fades in and out).
void ShowCinematicSubtitle(const Z_String& text, uint32_t endGameTime, float red, float green, float blue);
