/*
 * Derives the program's clocks from two nanosecond sources, one monotonic and one wall, each of
 * which reads a fake atomic value while the fake clock is installed and the system clock
 * otherwise. Counter and tick values are plain divisions of the monotonic source. Calendar work
 * goes through file times: records become a day count plus milliseconds and back, with a pair of
 * day-number functions doing the Gregorian arithmetic.
 */
#include "Platform/PlatTime.h"

#include <atomic>
#include <ctime>
#include <sched.h>
#include <time.h>

namespace
{
// The performance counter counts 100 ns units, so that counter x 1000 stays
// far inside 64 bits for any uptime.
constexpr uint64_t kCounterFrequency = 10000000ull;
// 1000000000 / 10000000 = 100 ns for each tick.
constexpr uint64_t kNsPerCounterTick = 1000000000ull / kCounterFrequency;

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000ll;
// The largest value that also fits a signed 64-bit integer, so a file time checked against it can
// be cast to int64_t.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

std::atomic<bool> g_FakeInstalled{false};
std::atomic<uint64_t> g_FakeNanoseconds{0};
std::atomic<int64_t> g_FakeWallNanoseconds{0};
std::atomic<bool> g_FakePerfCounter{true};

uint64_t RealMonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

uint64_t MonotonicNanoseconds()
{
    if (g_FakeInstalled.load(std::memory_order_acquire))
        return g_FakeNanoseconds.load(std::memory_order_acquire);
    return RealMonotonicNanoseconds();
}

int64_t WallNanoseconds()
{
    if (g_FakeInstalled.load(std::memory_order_acquire))
        return g_FakeWallNanoseconds.load(std::memory_order_acquire);
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000ll + int64_t(ts.tv_nsec);
}

bool IsLeapYear(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int64_t y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too. An era is 400 years, or 146097 days, after which the
    // calendar repeats.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // (153 * n + 2) / 5 gives the days before the nth month from March: 0, 31, 61 and so on. For
    // 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so the result is 584388 +
    // 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same March-based years and 400-year eras.
void CivilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days so that dividing by 365 gives the year. On the last day of an era,
    // 146096 - 100 + 4 - 1 = 145999, which yields 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = int64_t(yoe) + era * 400 + (*month <= 2);
}
} // namespace

uint64_t PlatTime_QueryPerformanceCounter()
{
    if (g_FakeInstalled.load(std::memory_order_acquire) && !g_FakePerfCounter.load())
        return 0;
    return MonotonicNanoseconds() / kNsPerCounterTick;
}

bool PlatTime_QueryPerformanceFrequency(uint64_t* frequency)
{
    const bool available = !g_FakeInstalled.load(std::memory_order_acquire) || g_FakePerfCounter.load();
    if (frequency)
        *frequency = available ? kCounterFrequency : 0;
    return available;
}

uint32_t PlatTime_GetTickCount()
{
    // The cut to 32 bits makes 4294967296 ms read as 0. Unsigned subtraction of two ticks still
    // gives the right interval across one wrap.
    return uint32_t(MonotonicNanoseconds() / 1000000ull);
}

uint32_t PlatTime_TimeGetTime()
{
    return PlatTime_GetTickCount();
}

void PlatTime_BeginPeriod(uint32_t) {}
void PlatTime_EndPeriod(uint32_t) {}

void PlatTime_Sleep(uint32_t milliseconds)
{
    if (g_FakeInstalled.load(std::memory_order_acquire))
    {
        PlatTime_FakeAdvance(milliseconds);
        sched_yield();
        return;
    }
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec ts;
    ts.tv_sec = time_t(milliseconds / 1000);
    ts.tv_nsec = long(milliseconds % 1000) * 1000000l;
    // When a signal interrupts the sleep, nanosleep writes the time left into ts, so the next pass
    // sleeps only the remainder.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

int64_t PlatTime_GetUnixMilliseconds()
{
    const int64_t ns = WallNanoseconds();
    // Rounds down before 1970 as well: -1 ns gives -1 ms, where plain division would give 0.
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

void PlatTime_GetSystemTime(PlatSystemTime* utc)
{
    if (!utc)
        return;
    const int64_t ns = WallNanoseconds();
    int64_t sec = ns / 1000000000ll;
    int64_t rem = ns % 1000000000ll;
    // Keeps the fraction within 0 to 999999999: -1 ns becomes second -1 with 999999999 ns.
    if (rem < 0)
    {
        rem += 1000000000ll;
        --sec;
    }
    if (!PlatTime_FileTimeToSystemTime(PlatTime_UnixToFileTime(sec, uint32_t(rem)), utc))
        *utc = PlatSystemTime{1601, 1, 1, 1, 0, 0, 0, 0};
}

uint64_t PlatTime_UnixToFileTime(int64_t unixSeconds, uint32_t nanoseconds)
{
    // Clamp to the representable range rather than wrapping.
    const int64_t minSeconds = -kUnixEpochAsFileTime / 10000000ll;
    const int64_t maxSeconds = int64_t((kMaxFileTime - uint64_t(kUnixEpochAsFileTime)) / 10000000ull);
    if (unixSeconds < minSeconds)
        return 0;
    // Clamping from the last, partial second onward keeps the signed multiplication and addition
    // below from overflowing.
    if (unixSeconds >= maxSeconds)
        return kMaxFileTime;
    return uint64_t(unixSeconds * 10000000ll + kUnixEpochAsFileTime) + nanoseconds / 100u;
}

bool PlatTime_SystemTimeToFileTime(const PlatSystemTime& t, uint64_t* fileTime)
{
    if (fileTime)
        *fileTime = 0;
    // The month is tested before DaysInMonth uses it as a table index. wDayOfWeek is ignored, and
    // a leap second (60) is refused.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return false;
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - DaysFromCivil(1601, 1, 1);
    const uint64_t ms = uint64_t(days) * 86400000ull + uint64_t(t.wHour) * 3600000ull +
                        uint64_t(t.wMinute) * 60000ull + uint64_t(t.wSecond) * 1000ull + t.wMilliseconds;
    if (fileTime)
        *fileTime = ms * 10000ull;
    return true;
}

bool PlatTime_FileTimeToSystemTime(uint64_t fileTime, PlatSystemTime* t)
{
    if (fileTime > kMaxFileTime || !t)
        return false;
    // Ticks below a millisecond are dropped, so a round trip through a record loses them.
    const uint64_t ms = fileTime / 10000ull;
    const int64_t days = int64_t(ms / 86400000ull);
    uint64_t dayMs = ms % 86400000ull;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days + DaysFromCivil(1601, 1, 1), &year, &month, &day);
    // kMaxFileTime itself lies in year 30828, so the range test above does not replace this one.
    if (year > 30827)
        return false;
    t->wYear = uint16_t(year);
    t->wMonth = uint16_t(month);
    t->wDay = uint16_t(day);
    t->wDayOfWeek = uint16_t((days + 1) % 7); // 1601-01-01 was a Monday.
    t->wHour = uint16_t(dayMs / 3600000ull);
    dayMs %= 3600000ull;
    t->wMinute = uint16_t(dayMs / 60000ull);
    dayMs %= 60000ull;
    t->wSecond = uint16_t(dayMs / 1000ull);
    t->wMilliseconds = uint16_t(dayMs % 1000ull);
    return true;
}

bool PlatTime_FileTimeToLocalFileTime(uint64_t utcFileTime, uint64_t* localFileTime)
{
    if (!localFileTime || utcFileTime > kMaxFileTime)
        return false;
    const int64_t ft = int64_t(utcFileTime);
    int64_t unixSeconds = (ft - kUnixEpochAsFileTime) / 10000000ll;
    // Rounds down: one tick before 1970 belongs to second -1, not 0.
    if ((ft - kUnixEpochAsFileTime) % 10000000ll < 0)
        --unixSeconds;
    const time_t tt = time_t(unixSeconds);
    tm local{};
    if (!localtime_r(&tt, &local))
        return false;
    // tm_gmtoff is in seconds east of UTC with daylight saving included, so an offset of 3600 adds
    // 36000000000 ticks. The fraction of a second in ft is kept.
    const int64_t shifted = ft + int64_t(local.tm_gmtoff) * 10000000ll;
    if (shifted < 0 || uint64_t(shifted) > kMaxFileTime)
        return false;
    *localFileTime = uint64_t(shifted);
    return true;
}

bool PlatTime_SystemTimeToLocal(const PlatSystemTime& utc, PlatSystemTime* local)
{
    uint64_t ft = 0, localFt = 0;
    return PlatTime_SystemTimeToFileTime(utc, &ft) && PlatTime_FileTimeToLocalFileTime(ft, &localFt) &&
           PlatTime_FileTimeToSystemTime(localFt, local);
}

void PlatTime_InstallFakeClock(uint64_t startMilliseconds, int64_t unixMilliseconds)
{
    // The values are stored before the installed flag, so a thread that sees the flag set also
    // sees these start times.
    g_FakeNanoseconds.store(startMilliseconds * 1000000ull, std::memory_order_release);
    g_FakeWallNanoseconds.store(unixMilliseconds * 1000000ll, std::memory_order_release);
    g_FakePerfCounter.store(true);
    g_FakeInstalled.store(true, std::memory_order_release);
}

void PlatTime_RemoveFakeClock()
{
    g_FakeInstalled.store(false, std::memory_order_release);
    g_FakePerfCounter.store(true);
}

bool PlatTime_IsFakeClockInstalled()
{
    return g_FakeInstalled.load(std::memory_order_acquire);
}

void PlatTime_FakeAdvanceNanoseconds(uint64_t nanoseconds)
{
    // Atomic adds, so threads sleeping at once under the fake clock each move it by their full
    // time.
    g_FakeNanoseconds.fetch_add(nanoseconds, std::memory_order_acq_rel);
    g_FakeWallNanoseconds.fetch_add(int64_t(nanoseconds), std::memory_order_acq_rel);
}

void PlatTime_FakeAdvance(uint64_t milliseconds)
{
    PlatTime_FakeAdvanceNanoseconds(milliseconds * 1000000ull);
}

void PlatTime_FakeSetMilliseconds(uint64_t milliseconds)
{
    // Only the monotonic time changes, and it may go backwards; the wall clock stays where it was.
    g_FakeNanoseconds.store(milliseconds * 1000000ull, std::memory_order_release);
}

void PlatTime_FakeSetUnixMilliseconds(int64_t unixMilliseconds)
{
    g_FakeWallNanoseconds.store(unixMilliseconds * 1000000ll, std::memory_order_release);
}

void PlatTime_FakeSetPerformanceCounterAvailable(bool available)
{
    g_FakePerfCounter.store(available);
}
