// The introductory sequences played at start-up: four screens loaded by id,
// each animating the model of its control 1 in frames the sequence draws
// itself. Escape or the space bar skips the running sequence and the rest.
#pragma once

#include <cstdint>

// The screen ids of the four sequences.
constexpr int32_t SPLASH_SCREEN_IDS[4] = {29, 2, 113, 1};

// Plays introductory sequence 1 ... 4 to its end; 1 when the player skipped
// it (or the program was asked to close meanwhile), 0 otherwise.
int32_t PlaySplashSequence(int32_t sequence);

// How many sequences began since the program started.
uint32_t GetSplashSequencesPlayed();

// Called once per drawn frame of a sequence with the sequence and the
// milliseconds since it began (null: none). Demos take pictures with it.
typedef void (*SplashFrameObserver)(int32_t sequence, uint32_t elapsedMs);
void SetSplashFrameObserver(SplashFrameObserver observer);

// Opacity of child `child` of the third sequence's model at animation
// position p (0 ... 1); children without a ramp stay fully opaque.
float SplashChildOpacity(uint32_t child, float position);
