// Time source of the program.
//
// Every clock the engine reads (the performance counter, the 32-bit tick count,
// the 1 ms clock and the wall clock) comes from here. Tests install a fake clock
// that they set and advance by hand, so nothing in a test ever waits on real
// time.
#pragma once

#include <cstdint>

// Calendar time in the shape of the Win32 SYSTEMTIME record.
struct PlatSystemTime
{
    uint16_t wYear;         // 1601 .. 30827
    uint16_t wMonth;        // 1 .. 12
    uint16_t wDayOfWeek;    // 0 .. 6, 0 = Sunday
    uint16_t wDay;          // 1 .. 31
    uint16_t wHour;         // 0 .. 23
    uint16_t wMinute;       // 0 .. 59
    uint16_t wSecond;       // 0 .. 59
    uint16_t wMilliseconds; // 0 .. 999
};

// --- Clocks -------------------------------------------------------------------

// Performance counter: ticks of a monotonic clock at PlatTime_QueryPerformanceFrequency
// ticks per second. Returns 0 when the (fake) clock reports no counter.
uint64_t PlatTime_QueryPerformanceCounter();
// Writes the counter frequency and returns true; false (and 0) when the
// counter is not available (only a fake clock can say so).
bool PlatTime_QueryPerformanceFrequency(uint64_t* frequency);

// Milliseconds of the monotonic clock, cut to 32 bits: wraps after about 49.7 days.
uint32_t PlatTime_GetTickCount();
// The 1 ms multimedia clock; the same time base as the tick count.
uint32_t PlatTime_TimeGetTime();
// Resolution requests of the 1 ms clock; the monotonic clock needs none.
void PlatTime_BeginPeriod(uint32_t milliseconds);
void PlatTime_EndPeriod(uint32_t milliseconds);

// Sleeps the calling thread. Under a fake clock the clock is advanced instead
// and the thread only yields.
void PlatTime_Sleep(uint32_t milliseconds);

// --- Wall clock and calendar ---------------------------------------------------

// Current time in UTC.
void PlatTime_GetSystemTime(PlatSystemTime* utc);
// Milliseconds since 1970-01-01 00:00 UTC.
int64_t PlatTime_GetUnixMilliseconds();

// File times: 100 ns intervals since 1601-01-01 00:00 UTC.
uint64_t PlatTime_UnixToFileTime(int64_t unixSeconds, uint32_t nanoseconds);
// False for a record that names no valid date and time (the result is then 0).
bool PlatTime_SystemTimeToFileTime(const PlatSystemTime& time, uint64_t* fileTime);
// False for a file time beyond year 30827.
bool PlatTime_FileTimeToSystemTime(uint64_t fileTime, PlatSystemTime* time);
// Shifts a UTC file time by the local time zone's offset at that instant (TZ rules).
bool PlatTime_FileTimeToLocalFileTime(uint64_t utcFileTime, uint64_t* localFileTime);
// UTC record to local record through the three calls above.
bool PlatTime_SystemTimeToLocal(const PlatSystemTime& utc, PlatSystemTime* local);

// --- Fake clock ----------------------------------------------------------------

// Installs the fake clock. Its monotonic time starts at startMilliseconds (so a
// test can start just below the 32-bit wrap of the tick count) and its wall
// clock at unixMilliseconds. Installing again resets it.
void PlatTime_InstallFakeClock(uint64_t startMilliseconds = 0, int64_t unixMilliseconds = 0);
// Returns to the real clocks.
void PlatTime_RemoveFakeClock();
bool PlatTime_IsFakeClockInstalled();
// Moves the monotonic and the wall clock forward together.
void PlatTime_FakeAdvance(uint64_t milliseconds);
void PlatTime_FakeAdvanceNanoseconds(uint64_t nanoseconds);
// Sets the monotonic time (milliseconds since the fake clock's zero).
void PlatTime_FakeSetMilliseconds(uint64_t milliseconds);
// Sets the wall clock.
void PlatTime_FakeSetUnixMilliseconds(int64_t unixMilliseconds);
// Makes the fake clock report that no performance counter exists (the
// millisecond clock is then the only one).
void PlatTime_FakeSetPerformanceCounterAvailable(bool available);

// Installs the fake clock for the lifetime of a scope (tests).
class PlatFakeClockScope
{
public:
    explicit PlatFakeClockScope(uint64_t startMilliseconds = 0, int64_t unixMilliseconds = 0)
    {
        PlatTime_InstallFakeClock(startMilliseconds, unixMilliseconds);
    }
    ~PlatFakeClockScope() { PlatTime_RemoveFakeClock(); }
    PlatFakeClockScope(const PlatFakeClockScope&) = delete;
    PlatFakeClockScope& operator=(const PlatFakeClockScope&) = delete;
};
