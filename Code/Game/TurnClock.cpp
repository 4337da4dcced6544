/*
 * Keeps one unowned pointer to the clock installed last; reading it before any install, or after a
 * null one, ends in Z_FatalStop.
 */
#include "Game/TurnClock.h"

#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_String.h"

namespace {

TurnClock* sTurnClock = nullptr;

}  // namespace

TurnClock& GameTurnClock()
{
    if (sTurnClock == nullptr)
        Z_FatalStop(Z_String("The game turn's clock is read before the turn loop exists."), "TurnClock", 0);
    return *sTurnClock;
}

void InstallTurnClock(TurnClock* clock)
{
    sTurnClock = clock;
}
