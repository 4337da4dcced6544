// The game clock.
#include "Game/GameClock.h"

#include <cmath>

#include "z_standard/Z_RunningAverage.h"
#include "z_standard/Z_Timer.h"

extern Z_Timer gRealTimer;

namespace {

Z_RunningAverage sTurnDuration;     // real duration of recent turns
Z_RunningAverage sPredictionError;  // |predicted end - actual tick|
Z_RunningAverage sStep;             // step of the reported time
Z_RunningAverage sJitter;           // |average step - step|
GameClockDiagnostics sDiag = {};

void StartFilter(Z_RunningAverage& f, uint32_t window)
{
    f.Clear();
    f.m_Window = window;
}

}  // namespace

GameClockState::~GameClockState() = default;

const GameClockDiagnostics& GetGameClockDiagnostics()
{
    return sDiag;
}

uint32_t TimeDiff(uint32_t earlier, uint32_t later)
{
    if (later >= earlier)
        return later - earlier;
    return later - earlier - 1u;
}

void GameClock::Reset()
{
    m_LastTick = 0;
    m_NextTickDue = 0;
    m_TurnLength = 0;
    m_GameTime = 0;
    m_LastReported = 0;
    m_PausedTotal = 0;
    m_PauseStart = 0;
    m_PausedTotalSaved = 0;
    m_bPaused = 0;
}

void GameClock::Start(uint32_t now, uint32_t firstLength)
{
    Reset();
    m_LastTick = now;
    m_NextTickDue = now + firstLength;
    StartFilter(sTurnDuration, 5);
    StartFilter(sPredictionError, 10);
    StartFilter(sStep, 5);
    StartFilter(sJitter, 10);
}

void GameClock::Tick(uint32_t now, uint32_t length)
{
    if (m_bPaused)
        return;
    if (m_TurnLength == 0)
        m_TurnLength = length;
    m_GameTime += length;
    sTurnDuration.Add(static_cast<float>(Z_TickDiff(m_LastTick, now)));
    const uint32_t average = static_cast<uint32_t>(sTurnDuration.GetAverage());
    const float error = std::fabs(static_cast<float>(static_cast<int32_t>(m_NextTickDue - now)));
    sPredictionError.Add(error);
    sDiag.lastAccumulated = m_GameTime;
    sDiag.lastPredictionError = sPredictionError.GetAverage();
    sDiag.averageTurnDuration = sTurnDuration.GetAverage();
    m_LastTick = now;
    m_NextTickDue = now + average;
}

uint32_t GameClock::GetTime(uint32_t now)
{
    if (m_bPaused)
        return m_LastReported;
    sDiag.lastQueryTime = now;
    uint32_t result;
    // "Later than" on 32-bit stamps that wrap: a turn that straddles the wrap
    // still interpolates.
    if (static_cast<int32_t>(now - m_NextTickDue) > 0) {
        result = m_GameTime + m_TurnLength;
    } else {
        // A predicted turn of no real length (two ticks at one reading) spans
        // one millisecond rather than dividing by zero.
        float span = static_cast<float>(m_NextTickDue - m_LastTick);
        if (span < 1.0f)
            span = 1.0f;
        float fraction = static_cast<float>(now - m_LastTick) / span;
        if (!(fraction >= 0.0f))
            fraction = 0.0f;
        if (fraction > 1.0f)
            fraction = 1.0f;
        // Double keeps the millisecond exact however long the game runs.
        const double t = static_cast<double>(m_TurnLength) * fraction + static_cast<double>(m_GameTime);
        result = static_cast<uint32_t>(static_cast<uint64_t>(t));
        const float step = static_cast<float>(static_cast<int32_t>(result - m_LastReported));
        sStep.Add(step);
        sJitter.Add(std::fabs(sStep.GetAverage() - step));
        sDiag.averageStep = sStep.GetAverage();
        sDiag.averageJitter = sJitter.GetAverage();
    }
    m_LastReported = result;
    sDiag.lastReported = result;
    return result;
}

uint32_t GameClock::ElapsedSince(uint32_t stamp) const
{
    return TimeDiff(stamp, m_GameTime);
}

void GameClock::Pause(uint32_t now)
{
    if (m_bPaused)
        return;
    m_bPaused = 1;
    m_PauseStart = now;
}

void GameClock::Resume(uint32_t now)
{
    if (!m_bPaused)
        return;
    const uint32_t d = Z_TickDiff(m_PauseStart, now);
    m_PausedTotal += d;
    m_PausedTotalSaved += d;
    m_PauseStart = 0;
    m_bPaused = 0;
}

void GameClock::CaptureState(GameClockState& record) const
{
    record.m_LastTick = m_LastTick;
    record.m_NextTickDue = m_NextTickDue;
    record.m_TurnLength = m_TurnLength;
    record.m_GameTime = m_GameTime;
    record.m_LastReported = m_LastReported;
    record.m_PauseStart = m_PauseStart;
    record.m_PausedTotalSaved = m_PausedTotalSaved;
    record.m_bPaused = m_bPaused;
}

void GameClock::RestoreStateAt(const GameClockState& record, uint32_t now)
{
    m_LastTick = record.m_LastTick;
    m_NextTickDue = record.m_NextTickDue;
    m_TurnLength = record.m_TurnLength;
    m_GameTime = record.m_GameTime;
    m_LastReported = record.m_LastReported;
    m_PauseStart = record.m_PauseStart;
    m_PausedTotalSaved = record.m_PausedTotalSaved;
    m_bPaused = record.m_bPaused ? 1 : 0;
    // The saved stamps are of the saving run's timer: move them by the same
    // amount so the turn resumes at the point where it was saved.
    const uint32_t shift = now - m_LastTick;
    m_LastTick += shift;
    m_NextTickDue += shift;
    if (m_bPaused)
        m_PauseStart += shift;
}

void GameClock::RestoreState(const GameClockState& record)
{
    RestoreStateAt(record, static_cast<uint32_t>(gRealTimer.GetTime()));
}
