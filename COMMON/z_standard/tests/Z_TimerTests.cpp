/*
 * Checks tick arithmetic in 32 bits, the millisecond timer, the rate counter and the performance
 * counter helpers. Nearly all tests run on a fake clock: the scope object comes first, then the
 * timer or counter under test, and time moves only when the test advances it, so exact values can
 * be expected. Timers are tried on both time sources, the performance counter and the millisecond
 * clock that takes over when the counter is switched off and that loses one millisecond at its
 * 32-bit wrap.
 */
#include "z_standard/Z_Timer.h"

#include "Platform/PlatTime.h"

#include <cfloat>
#include <gtest/gtest.h>

TEST(Z_TickDiffTest, WrapsTheWayTheMillisecondClockDoes)
{
    struct Case
    {
        uint32_t a, b, expected;
    } cases[] = {
        {0xFFFFFFF0u, 0x10u, 0x1Fu},  // across the wrap: one short of the true distance
        {0xFFFFFFFFu, 0u, 0u},       {5u, 5u, 0u}, {1u, 10u, 9u}, {0u, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    // Across the wrap the result is the distance from a to 0xFFFFFFFF plus b: 0xF + 0x10 = 0x1F,
    // where plain unsigned subtraction would give 0x20.
    for (const Case& c : cases)
        EXPECT_EQ(Z_TickDiff(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
}

TEST(Z_TickDiffTest, TickCountsTakenAcrossTheWrap)
{
    PlatFakeClockScope fake(0xFFFFFFF0ull);
    const uint32_t before = Z_GetTickCount();
    PlatTime_FakeAdvance(0x20);
    const uint32_t after = Z_GetTickCount();
    // The clock now stands at 0x100000010, of which a 32-bit tick count keeps 0x10.
    EXPECT_LT(after, before);
    EXPECT_EQ(Z_TickDiff(before, after), 0x1Fu);
}

TEST(Z_TickDiffTest, ElapsedTimeFromAStampTakenAfterNowIsZero)
{
    // A stamp read a moment after the "now" an update works with must count
    // as just taken, never as a wrap of four billion milliseconds.
    struct Case
    {
        uint32_t stamp, now, expected;
    } cases[] = {
        {1005u, 1000u, 0u}, {0x10u, 0xFFFFFFF0u, 0u}, {0xFFFFFFF0u, 0x10u, 0x20u}, {1000u, 61001u, 60001u},
        {7u, 7u, 0u},
    };
    // Unlike Z_TickDiff, this is exact across the wrap: from 0xFFFFFFF0 to 0x10 it gives the full
    // 0x20. With those two swapped the stamp lies ahead of now, and the result is 0.
    for (const Case& c : cases)
        EXPECT_EQ(Z_TickElapsed(c.stamp, c.now), c.expected) << std::hex << c.stamp << " " << c.now;
}

TEST(Z_TimerTest, CountsFakeMillisecondsAndNeverDecreases)
{
    // The clock starts at a value other than zero to show that the timer counts from its own
    // creation.
    PlatFakeClockScope fake(123456);
    Z_Timer timer;
    EXPECT_TRUE(timer.UsesPerformanceCounter());
    EXPECT_EQ(timer.GetTime(), 0u);
    uint64_t last = 0;
    const uint64_t steps[] = {16, 0, 1, 1000, 33, 0, 7};
    uint64_t expected = 0;
    for (uint64_t step : steps) {
        PlatTime_FakeAdvance(step);
        expected += step;
        const uint64_t now = timer.Update();
        EXPECT_EQ(now, expected);
        EXPECT_GE(now, last);
        last = now;
    }
    // Sub-millisecond steps are not lost: the reading is taken from the counter.
    PlatTime_FakeAdvanceNanoseconds(600000);
    PlatTime_FakeAdvanceNanoseconds(600000);
    // Two steps of 0.6 ms make 1.2 ms and so one whole millisecond; rounding each step down by
    // itself would have given none.
    EXPECT_EQ(timer.GetTime(), expected + 1);

    timer.Restart();
    EXPECT_EQ(timer.GetTime(), 0u);
}

TEST(Z_TimerTest, ElapsedFromAStamp)
{
    PlatFakeClockScope fake;
    Z_Timer timer;
    PlatTime_FakeAdvance(40);
    const uint32_t stamp = uint32_t(timer.GetTime());
    PlatTime_FakeAdvance(250);
    EXPECT_EQ(timer.GetElapsed(stamp), 250u);
    // Asking again gives the same answer, as reading the elapsed time does not move the stamp.
    EXPECT_EQ(timer.GetElapsed(stamp), 250u);
}

TEST(Z_TimerTest, StampsStayExactWhenTheTotalPasses32Bits)
{
    // After about 49.7 days the 64-bit total no longer fits a 32-bit stamp;
    // elapsed times and rates taken from such stamps stay exact.
    PlatFakeClockScope fake;
    Z_Timer timer;
    Z_RateCounter counter;
    counter.Start();
    PlatTime_FakeAdvance(0xFFFFFF00ull);
    // Besides giving a rate of 0, this update ends the long interval, so the next one measures
    // only the 0x200 ms that follow.
    EXPECT_FLOAT_EQ(counter.Update(0.0f), 0.0f);
    const uint32_t stamp = uint32_t(timer.GetTime());
    PlatTime_FakeAdvance(0x200);
    EXPECT_EQ(timer.GetTime(), 0x100000100ull);
    // The stamp is 0xFFFFFF00 and the low half of the total is 0x100; their 32-bit difference is
    // the exact 0x200.
    EXPECT_EQ(timer.GetElapsed(stamp), 0x200u);
    EXPECT_FLOAT_EQ(counter.Update(1024.0f), 2000.0f);  // 1024 events in 0.512 s
}

TEST(Z_TimerTest, MillisecondClockPathAcrossItsWrap)
{
    PlatFakeClockScope fake(0xFFFFFFF0ull);
    PlatTime_FakeSetPerformanceCounterAvailable(false);
    Z_Timer timer;
    EXPECT_FALSE(timer.UsesPerformanceCounter());
    PlatTime_FakeAdvance(0x20);
    EXPECT_EQ(timer.GetTime(), 0x1Fu);
    PlatTime_FakeAdvance(10);
    // The millisecond is lost once, at the wrap itself; the next 10 ms are counted in full, 0x1F +
    // 10 = 0x29.
    EXPECT_EQ(timer.GetTime(), 0x29u);
}

TEST(Z_TimerTest, DiffByClockKind)
{
    PlatFakeClockScope fake;
    Z_Timer perf;
    EXPECT_EQ(perf.Diff(10, 30), 20u);
    EXPECT_EQ(perf.Diff(30, 10), 10u);  // a reading below the last one counts from 0
    PlatTime_FakeSetPerformanceCounterAvailable(false);
    Z_Timer ms;
    // On the millisecond clock a lower reading means a wrap and not a restart: 0xF + 0x10 = 0x1F.
    EXPECT_EQ(ms.Diff(0xFFFFFFF0ull, 0x10), 0x1Fu);
}

TEST(Z_RateCounterTest, WindowScalesTheCount)
{
    PlatFakeClockScope fake;
    Z_RateCounter counter(1.0f);
    counter.Start();
    PlatTime_FakeAdvance(2000);
    // Ten events in 2 s come to 5 for the window of 1 s. The scaled 5, not the raw 10, is carried
    // into the next update.
    EXPECT_FLOAT_EQ(counter.Update(10.0f), 5.0f);
    EXPECT_FLOAT_EQ(counter.GetRate(), 5.0f);
    // Half a second later with 5 more events: (5 + 5) scaled from 1.5 s to 1 s.
    PlatTime_FakeAdvance(500);
    EXPECT_FLOAT_EQ(counter.Update(5.0f), 10.0f / 1.5f);
}

TEST(Z_RateCounterTest, FirstUpdateWithoutTimePassing)
{
    PlatFakeClockScope fake;
    for (float window : {0.0f, 1.0f}) {
        Z_RateCounter counter(window);
        // With no time passed there is nothing to divide by: events give the largest float, and no
        // events give 0.
        EXPECT_EQ(counter.Update(3.0f), FLT_MAX) << window;
        Z_RateCounter idle(window);
        EXPECT_EQ(idle.Update(0.0f), 0.0f) << window;
    }
}

TEST(Z_RateCounterTest, InstantRateWithoutAWindowAndReset)
{
    PlatFakeClockScope fake;
    Z_RateCounter counter;
    counter.Start();
    PlatTime_FakeAdvance(500);
    EXPECT_FLOAT_EQ(counter.Update(10.0f), 20.0f);
    PlatTime_FakeAdvance(250);
    // Without a window nothing is carried over, so only the latest interval counts: 1 event in
    // 0.25 s.
    EXPECT_FLOAT_EQ(counter.Update(1.0f), 4.0f);

    counter.SetWindow(2.0f);
    counter.Reset();
    PlatTime_FakeAdvance(9999);  // not started: the next update starts afresh
    EXPECT_EQ(counter.Update(1.0f), FLT_MAX);
    PlatTime_FakeAdvance(1000);
    EXPECT_FLOAT_EQ(counter.Update(1.0f), 2.0f);
}

TEST(Z_PerformanceCounterTest, SecondsBetweenReadingsAndTheStopwatch)
{
    PlatFakeClockScope fake(10);
    const uint64_t a = Z_ReadPerformanceCounter();
    PlatTime_FakeAdvance(1500);
    EXPECT_FLOAT_EQ(Z_SecondsBetween(a, Z_ReadPerformanceCounter()), 1.5f);
    EXPECT_FLOAT_EQ(Z_SecondsSince(a), 1.5f);

    Z_PerfStopwatch watch{};
    EXPECT_TRUE(watch.QueryFrequency());
    EXPECT_GT(watch.m_Frequency, 0u);
    // Given a value other than zero so that the check after Clear can tell that the field was
    // really reset.
    watch.m_Word0 = 7;
    watch.Start();
    // Equality holds because the fake clock stands still between the two readings.
    EXPECT_EQ(watch.m_Start, Z_ReadPerformanceCounter());
    watch.Clear();
    EXPECT_EQ(watch.m_Start, 0u);
    EXPECT_EQ(watch.m_Word0, 0u);

    PlatTime_FakeSetPerformanceCounterAvailable(false);
    EXPECT_FALSE(watch.QueryFrequency());
    // Without a counter there is no frequency to divide by, so the difference of 1000 counts as 0
    // seconds.
    EXPECT_EQ(Z_SecondsBetween(0, 1000), 0.0f);
}
