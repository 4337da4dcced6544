/*
 * Hands out increasing stamps from one counter, starting at 1.
 */
#include "StandIns/TurnStepStamp.h"

namespace {
uint32_t sStamp = 0;
}

uint32_t NextTurnStepStamp()
{
    return ++sStamp;
}
