/*
 * Turns a broken-down time into a short English text chosen by a format index. The UTC entry
 * points go through FormatAsLocal, which converts the time to the local zone, lets one of the two
 * buffer formatters write into a stack buffer and copies the result into the Z_String. The
 * current-time calls fetch the system time first and then take the same path. A bad format index,
 * an unusable date or a failed conversion ends in the text "Unknown" instead of an error. Two
 * small queries translate locale settings into a clock choice and a date format index.
 */
#include "z_standard/Z_DateTime.h"

#include "Platform/PlatLocale.h"
#include "z_standard/Z_String.h"

#include <cstdio>

namespace
{
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char kUnknown[] = "Unknown";

int Unknown(char* buffer, int capacity)
{
    return std::snprintf(buffer, size_t(capacity), "%s", kUnknown);
}

// A record outside the calendar (as can come from outside) has no names: the
// name tables are only indexed with checked values.
bool IsValid(const Z_SystemTime& t)
{
    return t.wMonth >= 1 && t.wMonth <= 12 && t.wDayOfWeek <= 6;
}

// snprintf returns the length the whole text would need, not what it stored. With capacity 8,
// "March 4, 2002" returns 13 but only 7 characters and the terminator fit, so 7 is reported; a
// negative result, an encoding error, becomes 0.
int Clamp(int written, int capacity)
{
    if (written < 0)
        return 0;
    return written < capacity ? written : capacity - 1;
}

// UTC to local through file times; false when the record names no valid time.
bool ToLocal(const Z_SystemTime& utc, Z_SystemTime* local)
{
    return PlatTime_SystemTimeToLocal(utc, local);
}
} // namespace

int Z_FormatLocalDateText(char* buffer, int capacity, int32_t format, const Z_SystemTime& t)
{
    if (!buffer || capacity <= 0)
        return 0;
    // This test must stay ahead of the table lookups below. It also covers formats 7 to 9, which
    // use no names, so a month of 0 gives the unknown text there too; the day of the month and the
    // year are not checked.
    if (format < 1 || format > 9 || !IsValid(t))
        return Clamp(Unknown(buffer, capacity), capacity);
    const char* day = kDayNames[t.wDayOfWeek];
    const char* month = kMonthNames[t.wMonth - 1];
    const size_t cap = size_t(capacity);
    int n = 0;
    switch (format)
    {
    case 1: n = std::snprintf(buffer, cap, "%s, %s %d, %d", day, month, t.wDay, t.wYear); break;
    case 2: n = std::snprintf(buffer, cap, "%.3s, %.3s %d, %d", day, month, t.wDay, t.wYear); break;
    case 3: n = std::snprintf(buffer, cap, "%s %d, %d", month, t.wDay, t.wYear); break;
    case 4: n = std::snprintf(buffer, cap, "%.3s %d, %d", month, t.wDay, t.wYear); break;
    case 5: n = std::snprintf(buffer, cap, "%d %s %d", t.wDay, month, t.wYear); break;
    case 6: n = std::snprintf(buffer, cap, "%d %.3s %d", t.wDay, month, t.wYear); break;
    case 7: n = std::snprintf(buffer, cap, "%02d/%02d/%04d", t.wMonth, t.wDay, t.wYear); break;
    case 8: n = std::snprintf(buffer, cap, "%02d.%02d.%04d", t.wDay, t.wMonth, t.wYear); break;
    case 9: n = std::snprintf(buffer, cap, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay); break;
    }
    return Clamp(n, capacity);
}

int Z_FormatLocalTimeText(char* buffer, int capacity, int32_t format, const Z_SystemTime& t)
{
    if (!buffer || capacity <= 0)
        return 0;
    // No name table is indexed here, so only the format is checked and the record's fields are
    // printed as they come.
    if (format < 1 || format > 6)
        return Clamp(Unknown(buffer, capacity), capacity);
    // 0 -> 12 AM, 1-11 AM, 12 PM, 13-23 -> 1-11 PM.
    const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    const char* half = t.wHour < 12 ? "AM" : "PM";
    const size_t cap = size_t(capacity);
    int n = 0;
    switch (format)
    {
    // A precision of 2 pads the number with zeros: 13:05 gives hour12 1 and minute "05", so "1:05
    // PM".
    case 1: n = std::snprintf(buffer, cap, "%d:%.02d %s", hour12, t.wMinute, half); break;
    case 2: n = std::snprintf(buffer, cap, "%d:%.02d:%.02d %s", hour12, t.wMinute, t.wSecond, half); break;
    case 3:
        n = std::snprintf(buffer, cap, "%d:%.02d:%.02d.%.03d %s", hour12, t.wMinute, t.wSecond, t.wMilliseconds,
                          half);
        break;
    case 4: n = std::snprintf(buffer, cap, "%d:%.02d", t.wHour, t.wMinute); break;
    case 5: n = std::snprintf(buffer, cap, "%d:%.02d:%.02d", t.wHour, t.wMinute, t.wSecond); break;
    case 6:
        n = std::snprintf(buffer, cap, "%d:%.02d:%.02d.%.3d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        break;
    }
    return Clamp(n, capacity);
}

namespace
{

// A UTC time in the local zone through one of the local-text formatters; the
// unknown-time text when the time has no local form.
void FormatAsLocal(Z_String& out, int32_t format, const Z_SystemTime& utc,
                   int (*formatLocal)(char*, int, int32_t, const Z_SystemTime&))
{
    char text[64];
    Z_SystemTime local{};
    if (!ToLocal(utc, &local))
        Unknown(text, sizeof text);
    else
        formatLocal(text, sizeof text, format, local);
    out = text;
}

} // namespace

void Z_FormatDate(Z_String& out, int32_t format, const Z_SystemTime& utc)
{
    FormatAsLocal(out, format, utc, Z_FormatLocalDateText);
}

void Z_FormatTime(Z_String& out, int32_t format, const Z_SystemTime& utc)
{
    FormatAsLocal(out, format, utc, Z_FormatLocalTimeText);
}

void Z_GetCurrentDateText(Z_String& out, int32_t format)
{
    Z_SystemTime now{};
    PlatTime_GetSystemTime(&now);
    // now is still UTC; Z_FormatDate does the only shift to local time.
    Z_FormatDate(out, format, now);
}

void Z_GetCurrentTimeText(Z_String& out, int32_t format)
{
    Z_SystemTime now{};
    PlatTime_GetSystemTime(&now);
    Z_FormatTime(out, format, now);
}

bool Z_Uses24HourClock()
{
    return PlatLocale_GetClockStyle() != 0;
}

int32_t Z_GetLocaleDateFormat()
{
    switch (PlatLocale_GetDateOrder())
    {
    case 0: return 7;
    case 1: return 8;
    case 2: return 9;
    // 0 is not a valid format index: passed on to a formatter it gives the unknown text.
    default: return 0;
    }
}
