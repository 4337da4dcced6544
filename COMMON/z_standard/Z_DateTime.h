// Texts of dates and times (log files, file dates in the saved-game lists).
//
// A text is chosen by a small format index; the names of days and months are
// English and fixed. The formatting calls take a time in UTC and show it in the
// local time zone.
#pragma once

#include "Platform/PlatTime.h"

#include <cstdint>

class Z_String;

// Year, month 1-12, day of week 0-6 (0 = Sunday), day, hour, minute, second,
// millisecond.
typedef PlatSystemTime Z_SystemTime;

// Date formats:
//   1 "Monday, March 4, 2002"   2 "Mon, Mar 4, 2002"   3 "March 4, 2002"
//   4 "Mar 4, 2002"             5 "4 March 2002"       6 "4 Mar 2002"
//   7 "03/04/2002"              8 "04.03.2002"         9 "2002-03-04"
// Time formats:
//   1 "1:05 PM"     2 "1:05:09 PM"     3 "1:05:09.042 PM"
//   4 "13:05"       5 "13:05:09"       6 "13:05:09.042"
// Any other index gives "Unknown".

// Date text of the local date of a UTC time.
void Z_FormatDate(Z_String& out, int32_t format, const Z_SystemTime& utc);
// Time text of the local time of a UTC time.
void Z_FormatTime(Z_String& out, int32_t format, const Z_SystemTime& utc);
// Date and time texts of the current local time.
void Z_GetCurrentDateText(Z_String& out, int32_t format);
void Z_GetCurrentTimeText(Z_String& out, int32_t format);

// True when the user's locale uses a 24-hour clock.
bool Z_Uses24HourClock();
// The date format matching the user's date order: 7 month-day-year,
// 8 day-month-year, 9 year-month-day, 0 for any other order.
int32_t Z_GetLocaleDateFormat();

// The same texts for a time that is already local, into a narrow buffer (at
// least 64 bytes). Returns the number of characters written.
int Z_FormatLocalDateText(char* buffer, int capacity, int32_t format, const Z_SystemTime& local);
int Z_FormatLocalTimeText(char* buffer, int capacity, int32_t format, const Z_SystemTime& local);
