// The game clock: game milliseconds that grow by exactly one turn length per
// game turn (the same on every machine) and, between turns, are interpolated
// against real time over the predicted real duration of the turn (local to
// each machine). Simulation code reads only GetGameTime; drawing code reads
// GetTime. Real times are stamps of gRealTimer.
#pragma once

#include <cstdint>

// The clock's saved-state record, kept with a saved game.
class GameClockState
{
public:
    virtual ~GameClockState();

    uint32_t m_LastTick = 0;
    uint32_t m_NextTickDue = 0;
    uint32_t m_TurnLength = 0;
    uint32_t m_GameTime = 0;
    uint32_t m_LastReported = 0;
    uint32_t m_PauseStart = 0;
    uint32_t m_PausedTotalSaved = 0;
    uint32_t m_bPaused = 0;
};

class GameClock
{
public:
    GameClock() { Reset(); }

    // Every field 0.
    void Reset();
    // Reset, then the first turn is predicted to end firstLength after now;
    // the smoothing filters start empty.
    void Start(uint32_t now, uint32_t firstLength);
    // Called once at the start of every game turn (nothing while paused).
    void Tick(uint32_t now, uint32_t length);
    // The interpolated game time (the last answer while paused).
    uint32_t GetTime(uint32_t now);
    uint32_t GetGameTime() const { return m_GameTime; }
    uint32_t GetLastReported() const { return m_LastReported; }
    // Game milliseconds since a stamp taken from GetGameTime.
    uint32_t ElapsedSince(uint32_t stamp) const;
    void Pause(uint32_t now);
    void Resume(uint32_t now);
    uint32_t IsPaused() const { return m_bPaused; }
    // The game time that the next interpolations span (a speed change).
    void SetTurnLength(uint32_t length) { m_TurnLength = length; }
    uint32_t GetTurnLength() const { return m_TurnLength; }
    uint32_t GetPausedTotal() const { return m_PausedTotal; }
    uint32_t GetNextTickDue() const { return m_NextTickDue; }

    void CaptureState(GameClockState& record) const;
    // Copies the saved values back; the real-time stamps are then carried
    // over to the current reading of gRealTimer so that the restored turn
    // continues from where it was saved.
    void RestoreState(const GameClockState& record);
    // As RestoreState, with the current real time given.
    void RestoreStateAt(const GameClockState& record, uint32_t now);

private:
    uint32_t m_LastTick;
    uint32_t m_NextTickDue;
    uint32_t m_TurnLength;
    uint32_t m_GameTime;
    uint32_t m_LastReported;
    uint32_t m_PausedTotal;
    uint32_t m_PauseStart;
    uint32_t m_PausedTotalSaved;
    uint32_t m_bPaused;
};

// Wrap-aware difference of two 32-bit stamps: later - earlier when later is not
// below earlier, otherwise later - earlier - 1 (modulo 2^32).
uint32_t TimeDiff(uint32_t earlier, uint32_t later);

// Diagnostics of the clock's smoothing; nothing in the game reads them.
struct GameClockDiagnostics {
    uint32_t lastAccumulated;
    float lastPredictionError;
    uint32_t lastQueryTime;
    uint32_t lastReported;
    float averageStep;
    float averageJitter;
    float averageTurnDuration;
};
const GameClockDiagnostics& GetGameClockDiagnostics();

extern GameClock gGameClock;
