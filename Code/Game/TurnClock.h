// TurnClock: the game turn as the rules and the saved games see it: its
// number, its length and what a saved game keeps of the turn loop. The
// lockstep turn loop (TurnManager) counts the turns and sets their length;
// the network game installs it as the clock.
#pragma once

#include <cstdint>

// The game speeds (0..10), each with its turn length.
constexpr uint32_t TURN_SPEED_COUNT = 11;

// The counters a saved game keeps, in the turn loop's field order.
struct TurnClockSavedState
{
    uint32_t lengths[TURN_SPEED_COUNT] = {};
    float rates[TURN_SPEED_COUNT] = {};
    uint32_t speed = 0, pendingSpeed = 0;
    float lagFactor = 0.0f;
    uint32_t interval = 0;
    uint16_t pollSlot = 0;
    uint32_t gameTurn = 0;
    float credit = 0.0f;
    uint32_t framesWithoutTurn = 0, gameTime = 0, endTurn = 0, netTurn = 0;
    uint32_t delay = 0, pendingDelay = 0, idleTick = 0;
    int32_t checkForEndGame = 1;
};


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
    // What the mission scripts set of the turn loop: the speed (applied at
    // the next game turn; a cut scene slows the game down), the turn the
    // game ends at (0: none) and whether the end-of-game checks run.
    virtual uint32_t GetRequestedSpeed() const = 0;
    virtual void SetSpeed(uint32_t index) = 0;
    virtual void SetEndTurn(uint32_t turn) = 0;
    virtual void SetCheckForEndGame(int32_t on) = 0;
    // The real time of the last game turn (the game clock's base).
    virtual uint32_t GetLastTurnTime() const = 0;
    virtual void CaptureSavedState(TurnClockSavedState& out) const = 0;
    virtual void RestoreSavedState(const TurnClockSavedState& in) = 0;
};

// The installed clock (the turn loop's); installed before any rule runs.
TurnClock& GameTurnClock();
void InstallTurnClock(TurnClock* clock);
