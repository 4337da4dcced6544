/*
 * Checks the tick, performance and wall clocks and the conversions between calendar records, file
 * times and local time. Tests that need exact values install a fake clock for their scope; it
 * moves only when the test advances it or sleeps. The real-clock test relies on those scopes
 * having removed the fake again. The time zone test changes TZ for the whole process and puts it
 * back at the end.
 */
#include "Platform/PlatTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

TEST(PlatTimeTest, FakeTickCountWrapsAt32Bits)
{
    PlatFakeClockScope fake(0xFFFFFFF0ull);
    EXPECT_EQ(PlatTime_GetTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(PlatTime_TimeGetTime(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 = 0x100000010, of which the low 32 bits are 0x10.
    PlatTime_FakeAdvance(0x20);
    EXPECT_EQ(PlatTime_GetTickCount(), 0x10u);
    EXPECT_EQ(PlatTime_TimeGetTime(), 0x10u);
}

TEST(PlatTimeTest, FakePerformanceCounterFollowsTheClock)
{
    PlatFakeClockScope fake(1000);
    uint64_t freq = 0;
    ASSERT_TRUE(PlatTime_QueryPerformanceFrequency(&freq));
    const uint64_t a = PlatTime_QueryPerformanceCounter();
    PlatTime_FakeAdvance(250);
    const uint64_t b = PlatTime_QueryPerformanceCounter();
    // Scaling by the reported frequency gives milliseconds, so no particular frequency is assumed.
    EXPECT_EQ((b - a) * 1000 / freq, 250u);
    EXPECT_EQ(a * 1000 / freq, 1000u);

    PlatTime_FakeSetPerformanceCounterAvailable(false);
    // With the counter unavailable the query must also clear freq, which still holds the earlier
    // value at this point.
    EXPECT_FALSE(PlatTime_QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq, 0u);
    EXPECT_EQ(PlatTime_QueryPerformanceCounter(), 0u);
}

TEST(PlatTimeTest, SleepUnderTheFakeClockAdvancesIt)
{
    PlatFakeClockScope fake(5);
    PlatTime_Sleep(60000); // would be a minute of real time
    EXPECT_EQ(PlatTime_GetTickCount(), 60005u);
}

TEST(PlatTimeTest, RealClocksDoNotRunBackwards)
{
    ASSERT_FALSE(PlatTime_IsFakeClockInstalled());
    const uint64_t a = PlatTime_QueryPerformanceCounter();
    const uint64_t b = PlatTime_QueryPerformanceCounter();
    // Equal readings are allowed, since both calls can fall within one tick.
    EXPECT_LE(a, b);
    uint64_t freq = 0;
    EXPECT_TRUE(PlatTime_QueryPerformanceFrequency(&freq));
    EXPECT_GT(freq, 1000u);
}

TEST(PlatTimeTest, FakeWallClockGivesTheCalendarRecord)
{
    // 2002-03-04 13:05:09.042 UTC, a Monday.
    PlatFakeClockScope fake(0, 1015247109042ll);
    PlatSystemTime t{};
    PlatTime_GetSystemTime(&t);
    EXPECT_EQ(t.wYear, 2002);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 4);
    EXPECT_EQ(t.wDayOfWeek, 1);
    EXPECT_EQ(t.wHour, 13);
    EXPECT_EQ(t.wMinute, 5);
    EXPECT_EQ(t.wSecond, 9);
    EXPECT_EQ(t.wMilliseconds, 42);

    PlatTime_FakeSetUnixMilliseconds(0);
    PlatTime_GetSystemTime(&t);
    EXPECT_EQ(t.wYear, 1970);
    EXPECT_EQ(t.wDayOfWeek, 4); // Thursday
}

TEST(PlatTimeTest, FileTimeRoundTripAndLimits)
{
    // File times count units of 100 ns from the start of 1601; the Unix epoch lies 11644473600 s
    // later, times 10,000,000 units per second.
    EXPECT_EQ(PlatTime_UnixToFileTime(0, 0), 116444736000000000ull);

    // The weekday stands third, before the day of the month. The rows cover the first day of 1601,
    // a leap day, an ordinary date, the last millisecond before the Unix epoch, and the end of
    // year 30827.
    const PlatSystemTime cases[] = {
        {1601, 1, 1, 1, 0, 0, 0, 0},      {2000, 2, 2, 29, 23, 59, 59, 999},
        {2002, 3, 1, 4, 13, 5, 9, 42},    {1969, 12, 3, 31, 23, 59, 59, 999},
        {30827, 12, 5, 31, 23, 59, 59, 999},
    };
    for (const PlatSystemTime& c : cases)
    {
        uint64_t ft = 0;
        ASSERT_TRUE(PlatTime_SystemTimeToFileTime(c, &ft)) << c.wYear;
        PlatSystemTime back{};
        ASSERT_TRUE(PlatTime_FileTimeToSystemTime(ft, &back)) << c.wYear;
        EXPECT_EQ(back.wYear, c.wYear);
        EXPECT_EQ(back.wMonth, c.wMonth);
        EXPECT_EQ(back.wDay, c.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.wDayOfWeek) << c.wYear;
        EXPECT_EQ(back.wHour, c.wHour);
        EXPECT_EQ(back.wMinute, c.wMinute);
        EXPECT_EQ(back.wSecond, c.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.wMilliseconds);
    }

    // Each row breaks one limit: 29 February in a common year, month 13, month 0, day 0, hour 24,
    // millisecond 1000, and a year before 1601.
    const PlatSystemTime bad[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0}, {2002, 13, 0, 1, 0, 0, 0, 0}, {2002, 0, 0, 1, 0, 0, 0, 0},
        {2002, 1, 0, 0, 0, 0, 0, 0},  {2002, 1, 0, 1, 24, 0, 0, 0}, {2002, 1, 0, 1, 0, 0, 0, 1000},
        {1600, 12, 0, 31, 0, 0, 0, 0},
    };
    for (const PlatSystemTime& b : bad)
    {
        // Starts at 1 so that the zero afterwards proves that a refusal clears the output.
        uint64_t ft = 1;
        EXPECT_FALSE(PlatTime_SystemTimeToFileTime(b, &ft));
        EXPECT_EQ(ft, 0u);
    }
    PlatSystemTime t{};
    // A file time with its top bit set is refused.
    EXPECT_FALSE(PlatTime_FileTimeToSystemTime(0x8000000000000000ull, &t));
}

TEST(PlatTimeTest, UtcToLocalFollowsTheTimeZone)
{
    const char* old = getenv("TZ");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // POSIX counts offsets west of Greenwich as positive, so -2 means UTC+2: 23:30 on 31 December
    // becomes 01:30 on 1 January of the next year.
    setenv("TZ", "XST-2", 1); // two hours east of UTC
    tzset();
    const PlatSystemTime utc{2001, 12, 1, 31, 23, 30, 0, 0};
    PlatSystemTime local{};
    ASSERT_TRUE(PlatTime_SystemTimeToLocal(utc, &local));
    EXPECT_EQ(local.wYear, 2002);
    EXPECT_EQ(local.wMonth, 1);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wHour, 1);
    EXPECT_EQ(local.wMinute, 30);

    setenv("TZ", "YST5", 1); // five hours west
    tzset();
    ASSERT_TRUE(PlatTime_SystemTimeToLocal(utc, &local));
    EXPECT_EQ(local.wYear, 2001);
    EXPECT_EQ(local.wDay, 31);
    EXPECT_EQ(local.wHour, 18);

    // A TZ that was not set must be removed again, as an empty one is not the same as none.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
