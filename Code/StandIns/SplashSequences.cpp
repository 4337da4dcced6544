// Stand-in for the introductory sequences (their screens, models and sounds):
// each sequence plays to its end without being skipped.
#include "Shell/SplashSequences.h"

namespace {
uint32_t sPlayed = 0;
int32_t sSkipped = 0;
}

int32_t PlaySplashSequence(int32_t sequence)
{
    if (sequence >= 1 && sequence <= 4)
        ++sPlayed;
    return sequence == sSkipped ? 1 : 0;
}

void SetSplashSequenceSkipped(int32_t sequence) { sSkipped = sequence; }

uint32_t GetSplashSequencesPlayed() { return sPlayed; }
