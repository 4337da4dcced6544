#include "Game/GameClock.h"

#include <gtest/gtest.h>

#include "Platform/PlatTime.h"
#include "z_standard/Z_Timer.h"

extern Z_Timer gRealTimer;

namespace {

// A clock driven by the fake time source through the shell's real-time clock.
class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(1000);
        gRealTimer.Reset();
    }
    void TearDown() override { PlatTime_RemoveFakeClock(); }
    uint32_t Now() { return static_cast<uint32_t>(gRealTimer.GetTime()); }
    void Advance(uint32_t ms) { PlatTime_FakeAdvance(ms); }

    GameClock clock;
};

TEST_F(GameClockTest, InterpolatesWithinTheTurnAndHoldsAtItsEnd)
{
    clock.Start(Now(), 100);
    for (int i = 0; i < 6; ++i) {
        Advance(100);
        clock.Tick(Now(), 100);
    }
    const uint32_t base = clock.GetGameTime();
    EXPECT_EQ(base, 600u);
    EXPECT_EQ(clock.GetNextTickDue(), Now() + 100);
    Advance(50);
    EXPECT_EQ(clock.GetTime(Now()), base + 50);
    Advance(50);
    EXPECT_EQ(clock.GetTime(Now()), base + 100);  // exactly at the predicted end
    Advance(1);
    EXPECT_EQ(clock.GetTime(Now()), base + 100);
    Advance(500);
    EXPECT_EQ(clock.GetTime(Now()), base + 100);
    EXPECT_EQ(clock.GetLastReported(), base + 100);
}

TEST_F(GameClockTest, PredictionFollowsTheAverageTurnDuration)
{
    clock.Start(Now(), 100);
    Advance(200);
    clock.Tick(Now(), 100);
    // One turn of 200 ms real time: the next is predicted to last 200 ms too,
    // spanning 100 game milliseconds.
    EXPECT_EQ(clock.GetNextTickDue(), Now() + 200);
    Advance(100);
    EXPECT_EQ(clock.GetTime(Now()), 150u);
}

TEST_F(GameClockTest, PauseFreezesTheReportedTimeAndTicks)
{
    clock.Start(Now(), 100);
    Advance(100);
    clock.Tick(Now(), 100);
    Advance(30);
    const uint32_t before = clock.GetTime(Now());
    EXPECT_EQ(before, 130u);
    clock.Pause(Now());
    clock.Pause(Now() + 5);  // a second pause changes nothing
    Advance(10000);
    EXPECT_EQ(clock.GetTime(Now()), before);
    clock.Tick(Now(), 100);
    EXPECT_EQ(clock.GetGameTime(), 100u);
    EXPECT_TRUE(clock.IsPaused());
    clock.Resume(Now());
    EXPECT_FALSE(clock.IsPaused());
    EXPECT_EQ(clock.GetPausedTotal(), 10000u);
    // The tick stamps stay where they were: the end of the turn until the next tick.
    EXPECT_EQ(clock.GetTime(Now()), 200u);
    clock.Resume(Now() + 100);  // not paused: nothing
    EXPECT_EQ(clock.GetPausedTotal(), 10000u);
}

TEST_F(GameClockTest, SpeedChangeSpansTheNewTurnLength)
{
    clock.Start(Now(), 100);
    Advance(100);
    clock.Tick(Now(), 100);
    Advance(100);
    clock.Tick(Now(), 100);
    clock.SetTurnLength(50);
    Advance(50);
    EXPECT_EQ(clock.GetTime(Now()), 200u + 25u);
    Advance(100);
    clock.Tick(Now(), 50);
    EXPECT_EQ(clock.GetGameTime(), 250u);
    EXPECT_EQ(clock.GetTurnLength(), 50u);
}

TEST_F(GameClockTest, TurnOfNoRealLengthDoesNotDivideByZero)
{
    clock.Start(Now(), 0);
    clock.Tick(Now(), 100);
    EXPECT_EQ(clock.GetTime(Now()), 100u);
    clock.Start(Now(), 100);
    clock.Tick(Now(), 100);  // a turn of 0 ms: the next is predicted at 0 ms too
    EXPECT_EQ(clock.GetNextTickDue(), Now());
    EXPECT_EQ(clock.GetTime(Now()), 100u);
}

TEST_F(GameClockTest, LongGamesInterpolateToTheMillisecond)
{
    clock.Start(Now(), 100);
    clock.SetTurnLength(100);
    GameClockState s;
    clock.CaptureState(s);
    s.m_GameTime = 50000001;  // beyond a float's exact integers
    clock.RestoreStateAt(s, Now());
    Advance(100);
    clock.Tick(Now(), 100);
    Advance(50);
    EXPECT_EQ(clock.GetTime(Now()), 50000101u + 50u);
}

TEST(GameClockWrapTest, TurnAcrossTheTimerWrapInterpolates)
{
    // Stamps given directly: two turns of 100 ms, the second predicted to end
    // past the 32-bit wrap of the real-time stamps.
    GameClock c;
    c.Start(0xFFFFFF00u, 100);
    c.Tick(0xFFFFFF64u, 100);
    c.Tick(0xFFFFFFC8u, 100);
    EXPECT_EQ(c.GetNextTickDue(), 0x2Cu);
    EXPECT_EQ(c.GetTime(0xFFFFFFFAu), 250u);
    EXPECT_EQ(c.GetTime(0x10u), 272u);
    EXPECT_EQ(c.GetTime(0x2Du), 300u);  // past the predicted end
}

TEST(GameClockWrapTest, TimeDiffWraps)
{
    EXPECT_EQ(TimeDiff(0xFFFFFFFFu - 15u, 16u), 31u);
    EXPECT_EQ(TimeDiff(10u, 25u), 15u);
    EXPECT_EQ(TimeDiff(7u, 7u), 0u);
    GameClock c;
    c.Start(0, 100);
    c.Tick(100, 300);
    EXPECT_EQ(c.ElapsedSince(100), 200u);
}

TEST_F(GameClockTest, SavedStateCarriesTheTurnOver)
{
    clock.Start(Now(), 100);
    Advance(100);
    clock.Tick(Now(), 100);
    Advance(40);
    clock.GetTime(Now());
    clock.Pause(Now());
    GameClockState saved;
    clock.CaptureState(saved);
    EXPECT_EQ(saved.m_GameTime, 100u);
    EXPECT_EQ(saved.m_LastReported, 140u);
    EXPECT_EQ(saved.m_bPaused, 1u);

    // A later run whose timer reads something else entirely.
    PlatTime_InstallFakeClock(77);
    gRealTimer.Reset();
    Advance(5000);
    GameClock restored;
    restored.RestoreState(saved);
    EXPECT_EQ(restored.GetGameTime(), 100u);
    EXPECT_EQ(restored.GetTime(Now()), 140u);  // still paused
    restored.Resume(Now());
    // Real time picks up at the start of the saved turn.
    EXPECT_EQ(restored.GetTime(Now()), 100u);
    Advance(30);
    EXPECT_EQ(restored.GetTime(Now()), 130u);
    Advance(100);
    restored.Tick(Now(), 100);
    EXPECT_EQ(restored.GetGameTime(), 200u);
}

}  // namespace
