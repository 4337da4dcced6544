/*
 * Answers two questions about regional settings, the clock style and the date order, by scanning
 * the strftime-style formats of the environment's time locale. Each getter first checks for a
 * forced value and otherwise has WithTimeLocale fetch the format string and hand it to the
 * matching parser. Nothing is cached, so an unforced call builds and frees a locale object every
 * time. The forced values are atomics shared by the whole process.
 */
#include "Platform/PlatLocale.h"

#include <atomic>
#include <langinfo.h>
#include <locale.h>

namespace
{
// A separate flag marks a forced value because any number may be forced, which leaves none free to
// mean "not forced".
std::atomic<bool> g_ClockForced{false};
std::atomic<int> g_ClockValue{0};
std::atomic<bool> g_DateForced{false};
std::atomic<int> g_DateValue{0};

// Reads one nl_langinfo item of the environment's LC_TIME category; the C
// locale when the environment names a locale that is not installed.
template <typename Fn>
int WithTimeLocale(nl_item item, Fn parse)
{
    locale_t loc = newlocale(LC_TIME_MASK, "", locale_t(0));
    if (loc == locale_t(0))
        loc = newlocale(LC_TIME_MASK, "C", locale_t(0));
    if (loc == locale_t(0))
        return parse(item == T_FMT ? "%H:%M:%S" : "%m/%d/%y");
    // The format string belongs to loc, so it must be parsed before freelocale; only the int
    // outlives it.
    const int result = parse(nl_langinfo_l(item, loc));
    freelocale(loc);
    return result;
}

// The conversion character of the strftime conversion whose '%' is at f,
// past its flags and modifiers (the terminating zero when there is none).
const char* ConversionAfterPercent(const char* f)
{
    // Skipping the modifiers makes "%-I" give 'I' and "%Od" give 'd'.
    ++f;
    while (*f == 'E' || *f == 'O' || *f == '-' || *f == '_' || *f == '0' || *f == '^' || *f == '#')
        ++f;
    return f;
}
} // namespace

int PlatLocale_ClockStyleFromFormat(const char* f)
{
    if (!f)
        return 1;
    for (; *f; ++f)
    {
        if (*f != '%')
            continue;
        f = ConversionAfterPercent(f);
        // A format ending in a lone '%' leaves f on the terminator, and the loop's ++f would step
        // past it.
        if (!*f)
            break;
        // Hour on a 12-hour clock, or the 12-hour time with AM/PM.
        if (*f == 'I' || *f == 'l' || *f == 'r' || *f == 'p' || *f == 'P')
            return 0;
    }
    return 1;
}

int PlatLocale_DateOrderFromFormat(const char* f)
{
    if (!f)
        return -1;
    char order[3];
    int n = 0;
    // Keeps the first appearance of each letter, so order never holds duplicates: "%a %d %b %Y"
    // gives d, m, y and the result 1.
    auto add = [&](char c) {
        for (int i = 0; i < n; ++i)
            if (order[i] == c)
                return;
        if (n < 3)
            order[n++] = c;
    };
    for (; *f; ++f)
    {
        if (*f != '%')
            continue;
        f = ConversionAfterPercent(f);
        switch (*f)
        {
        case 'd': case 'e':
            add('d');
            break;
        case 'm': case 'b': case 'B': case 'h':
            add('m');
            break;
        case 'y': case 'Y': case 'C': case 'G': case 'g':
            add('y');
            break;
        case 'D': // %m/%d/%y
            add('m'), add('d'), add('y');
            break;
        case 'F': // %Y-%m-%d
            add('y'), add('m'), add('d');
            break;
        case '\0':
            // Steps back so that the loop's ++f lands on the terminator again and ends the loop.
            --f;
            break;
        default:
            break;
        }
    }
    if (n != 3)
        return -1;
    // The three letters are distinct, so the first two settle the third. Orders such as y, d, m
    // fall through to -1.
    if (order[0] == 'm' && order[1] == 'd')
        return 0;
    if (order[0] == 'd' && order[1] == 'm')
        return 1;
    if (order[0] == 'y' && order[1] == 'm')
        return 2;
    return -1;
}

int PlatLocale_GetClockStyle()
{
    if (g_ClockForced.load())
        return g_ClockValue.load();
    return WithTimeLocale(T_FMT, PlatLocale_ClockStyleFromFormat);
}

int PlatLocale_GetDateOrder()
{
    if (g_DateForced.load())
        return g_DateValue.load();
    return WithTimeLocale(D_FMT, PlatLocale_DateOrderFromFormat);
}

void PlatLocale_ForceClockStyle(int value)
{
    // The value goes in before the flag, so a reader that sees the flag set also sees the new
    // value.
    g_ClockValue.store(value);
    g_ClockForced.store(true);
}

void PlatLocale_ForceDateOrder(int value)
{
    g_DateValue.store(value);
    g_DateForced.store(true);
}

void PlatLocale_ClearForced()
{
    g_ClockForced.store(false);
    g_DateForced.store(false);
}
