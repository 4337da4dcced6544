// The introductory sequences played at start-up.
#pragma once

#include <cstdint>

// Plays introductory sequence 1 ... 4; 1 when the player skipped it.
int32_t PlaySplashSequence(int32_t sequence);

uint32_t GetSplashSequencesPlayed();

// Makes the player skip the given sequence (0: none), as Escape or the space
// bar would.
void SetSplashSequenceSkipped(int32_t sequence);
