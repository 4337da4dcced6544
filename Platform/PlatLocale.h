// The user's regional settings for clock style and date order.
//
// Read from the LC_TIME category of the environment (LC_ALL, LC_TIME, LANG)
// without changing the process locale. Tests force the values.
#pragma once

// Clock style as the Win32 LOCALE_ITIME value: 0 for a 12-hour clock, 1 for a
// 24-hour clock.
int PlatLocale_GetClockStyle();
// Date order as the Win32 LOCALE_IDATE value: 0 month-day-year, 1 day-month-year,
// 2 year-month-day, -1 when the locale's date form has none of these orders.
int PlatLocale_GetDateOrder();

// The same, worked out from an nl_langinfo time format (T_FMT) and date format
// (D_FMT).
int PlatLocale_ClockStyleFromFormat(const char* timeFormat);
int PlatLocale_DateOrderFromFormat(const char* dateFormat);

// Forces the values the two readers return, whatever the environment says
// (tests). Any number may be forced, also one outside the documented range.
void PlatLocale_ForceClockStyle(int value);
void PlatLocale_ForceDateOrder(int value);
// Returns to the values of the environment.
void PlatLocale_ClearForced();
