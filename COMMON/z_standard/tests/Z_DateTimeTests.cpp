/*
 * Checks the texts made from dates and times, which are given in UTC and shown in the local time
 * zone. The fixture sets the zone through the TZ variable, and its Date and Time helpers turn a
 * format number and a record into a plain string. Further tests take the current time from a fake
 * clock or force the locale settings. Zone and forced locale are state of the whole process, so
 * TearDown puts them back after each test.
 */
#include "z_standard/Z_DateTime.h"

#include "Platform/PlatLocale.h"
#include "Platform/PlatTime.h"
#include "z_standard/Z_String.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Runs each test in a chosen time zone and restores the old one.
class DateTimeTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("TZ");
        m_HadTz = old != nullptr;
        // The text is copied right away, because the setenv call in UseZone may invalidate the
        // pointer from getenv.
        if (old)
            m_OldTz = old;
        // With no offset the local time equals the record, so tests that choose no zone can expect
        // its numbers unchanged.
        UseZone("UTC0");
    }
    void TearDown() override
    {
        // An unset TZ is not the same as an empty one, so the flag decides between restoring the
        // text and removing the variable.
        if (m_HadTz)
            setenv("TZ", m_OldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        PlatLocale_ClearForced();
    }
    // Changing the variable alone touches only the environment; tzset makes the C library take
    // over the new zone.
    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    static std::string Date(int format, const Z_SystemTime& utc)
    {
        Z_String s;
        Z_FormatDate(s, format, utc);
        return s.GetNarrow() ? s.GetNarrow() : "";
    }
    static std::string Time(int format, const Z_SystemTime& utc)
    {
        Z_String s;
        Z_FormatTime(s, format, utc);
        return s.GetNarrow() ? s.GetNarrow() : "";
    }

private:
    bool m_HadTz = false;
    std::string m_OldTz;
};

// Monday, March 4, 2002, 13:05:09.042 (the day of week is worked out again
// from the date, so a wrong one in the record does not matter).
const Z_SystemTime kSample{2002, 3, 0, 4, 13, 5, 9, 42};
} // namespace

TEST_F(DateTimeTextTest, EveryDateFormat)
{
    // The index is the format number. Formats 1 to 9 have a text; 0, 10 and the -1 tried below
    // give "Unknown".
    const char* expected[] = {"Unknown",          "Monday, March 4, 2002", "Mon, Mar 4, 2002", "March 4, 2002",
                              "Mar 4, 2002",      "4 March 2002",          "4 Mar 2002",       "03/04/2002",
                              "04.03.2002",       "2002-03-04",            "Unknown"};
    for (int format = 0; format <= 10; ++format)
        EXPECT_EQ(Date(format, kSample), expected[format]) << format;
    EXPECT_EQ(Date(-1, kSample), "Unknown");
}

TEST_F(DateTimeTextTest, EveryTimeFormat)
{
    // Formats 1 to 3 use the 12-hour clock and 4 to 6 the 24-hour clock, in both groups adding
    // first seconds and then milliseconds.
    const char* expected[] = {"Unknown", "1:05 PM", "1:05:09 PM", "1:05:09.042 PM",
                              "13:05",   "13:05:09", "13:05:09.042", "Unknown"};
    for (int format = 0; format <= 7; ++format)
        EXPECT_EQ(Time(format, kSample), expected[format]) << format;
}

// Hours 0 and 12 are both written as 12 and differ only in AM and PM. The 24-hour form has no
// leading zero on the hour, so midnight is "0:00".
TEST_F(DateTimeTextTest, TwelveHourClockAroundMidnightAndNoon)
{
    struct Case
    {
        uint16_t hour;
        const char* twelve;
        const char* twentyFour;
    } cases[] = {
        {0, "12:00 AM", "0:00"},  {1, "1:00 AM", "1:00"},   {11, "11:00 AM", "11:00"},
        {12, "12:00 PM", "12:00"}, {13, "1:00 PM", "13:00"}, {23, "11:00 PM", "23:00"},
    };
    for (const Case& c : cases)
    {
        const Z_SystemTime t{2002, 3, 1, 4, c.hour, 0, 0, 0};
        EXPECT_EQ(Time(1, t), c.twelve) << c.hour;
        EXPECT_EQ(Time(4, t), c.twentyFour) << c.hour;
    }
}

TEST_F(DateTimeTextTest, ShownInTheLocalTimeZone)
{
    const Z_SystemTime newYearsEve{2001, 12, 1, 31, 23, 30, 0, 0};
    // The sign in TZ counts westwards, so -2 means two hours ahead of UTC: 23:30 on December 31
    // becomes 1:30 on January 1.
    UseZone("XST-2"); // east of UTC: already the next year
    EXPECT_EQ(Date(9, newYearsEve), "2002-01-01");
    EXPECT_EQ(Date(1, newYearsEve), "Tuesday, January 1, 2002");
    EXPECT_EQ(Time(5, newYearsEve), "1:30:00");
    // Five hours behind UTC, 23:30 becomes 18:30 on the same day.
    UseZone("YST5"); // west of UTC
    EXPECT_EQ(Date(9, newYearsEve), "2001-12-31");
    EXPECT_EQ(Time(2, newYearsEve), "6:30:00 PM");
}

TEST_F(DateTimeTextTest, AnImpossibleRecordGivesUnknown)
{
    // The faults are month 13, month 0, February 30 and hour 25. A bad date spoils the time text
    // too, and a bad hour the date text.
    const Z_SystemTime bad[] = {{2002, 13, 0, 4, 1, 0, 0, 0}, {2002, 0, 0, 4, 1, 0, 0, 0},
                                {2002, 2, 0, 30, 1, 0, 0, 0}, {2002, 3, 0, 4, 25, 0, 0, 0}};
    for (const Z_SystemTime& t : bad)
    {
        EXPECT_EQ(Date(1, t), "Unknown");
        EXPECT_EQ(Time(1, t), "Unknown");
    }
}

TEST_F(DateTimeTextTest, CurrentTextsComeFromTheFakeClock)
{
    // The second argument counts milliseconds since the start of 1970 in UTC.
    PlatFakeClockScope fake(0, 1015247109042ll); // 2002-03-04 13:05:09.042 UTC
    UseZone("XST-2");
    Z_String s;
    Z_GetCurrentDateText(s, 1);
    EXPECT_STREQ(s.GetNarrow(), "Monday, March 4, 2002");
    Z_GetCurrentTimeText(s, 6);
    EXPECT_STREQ(s.GetNarrow(), "15:05:09.042");
    // Nine hours after 15:05:09 local time is 00:05:09, so the date and the weekday have to move
    // on as well.
    PlatTime_FakeAdvance(3600000ull * 9); // 00:05 local the next day
    Z_GetCurrentDateText(s, 2);
    EXPECT_STREQ(s.GetNarrow(), "Tue, Mar 5, 2002");
    Z_GetCurrentTimeText(s, 1);
    EXPECT_STREQ(s.GetNarrow(), "12:05 AM");
}

TEST_F(DateTimeTextTest, LocaleClockStyleAndDateOrder)
{
    PlatLocale_ForceClockStyle(0);
    EXPECT_FALSE(Z_Uses24HourClock());
    PlatLocale_ForceClockStyle(1);
    EXPECT_TRUE(Z_Uses24HourClock());
    PlatLocale_ForceClockStyle(2); // any number other than 0
    EXPECT_TRUE(Z_Uses24HourClock());

    // Orders 0, 1 and 2 select month first, day first and year first, which are formats 7, 8 and
    // 9. Other orders give format 0, whose text is "Unknown".
    struct Case
    {
        int order;
        int format;
        const char* text;
    } cases[] = {
        {0, 7, "03/04/2002"}, {1, 8, "04.03.2002"}, {2, 9, "2002-03-04"}, {3, 0, "Unknown"}, {-1, 0, "Unknown"},
    };
    for (const Case& c : cases)
    {
        PlatLocale_ForceDateOrder(c.order);
        EXPECT_EQ(Z_GetLocaleDateFormat(), c.format) << c.order;
        EXPECT_EQ(Date(Z_GetLocaleDateFormat(), kSample), c.text) << c.order;
    }
}
