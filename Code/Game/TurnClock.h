// TurnClock: the game turn as the rules see it, its number and its length.
// The lockstep turn loop (TurnManager) counts the turns and sets their
// length; it installs itself as the clock, and the rules read it here.
#pragma once

#include <cstdint>

class TurnClock
{
public:
    virtual ~TurnClock() = default;
    // The game turns played so far.
    virtual uint32_t GetGameTurn() const = 0;
    // The length of a game turn at the present speed, in milliseconds.
    virtual uint32_t GetTurnLength() const = 0;
    // The same in seconds, 16.16 fixed point (length x 66).
    virtual int32_t GetTurnSeconds() const = 0;
};

// The installed clock (the turn loop's); installed before any rule runs.
const TurnClock& GameTurnClock();
void InstallTurnClock(const TurnClock* clock);
