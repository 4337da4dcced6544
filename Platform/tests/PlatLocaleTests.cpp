/*
 * Checks how strftime-style patterns are reduced to a clock style and a date order, and that
 * forced values replace the environment's until they are cleared.
 */
#include "Platform/PlatLocale.h"

#include <gtest/gtest.h>

// 1 means a 24-hour clock and 0 a 12-hour one. An empty format counts as 24-hour, and the modifier
// in %OH does not hide the hour.
TEST(PlatLocaleTest, ClockStyleFromTimeFormats)
{
    struct Case
    {
        const char* format;
        int style;
    } cases[] = {
        {"%H:%M:%S", 1}, {"%T", 1},          {"%r", 0},        {"%I:%M:%S %p", 0},
        {"%l:%M %P", 0}, {"%OH:%OM", 1},     {"", 1},          {"%Ih", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatLocale_ClockStyleFromFormat(c.format), c.style) << c.format;
}

// 0 is month-day-year, 1 day-month-year, 2 year-month-day. A missing field or another order, such
// as %d %Y %m, gives -1.
TEST(PlatLocaleTest, DateOrderFromDateFormats)
{
    struct Case
    {
        const char* format;
        int order;
    } cases[] = {
        {"%m/%d/%y", 0}, {"%D", 0},          {"%d.%m.%Y", 1}, {"%d/%m/%y", 1}, {"%e %b %Y", 1},
        {"%Y-%m-%d", 2}, {"%F", 2},          {"%y/%m/%d", 2}, {"%Y年%m月%d日", 2},
        {"%d %Y %m", -1}, {"%m/%y", -1},     {"", -1},        {"%", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatLocale_DateOrderFromFormat(c.format), c.order) << c.format;
}

TEST(PlatLocaleTest, ForcedValuesWinUntilCleared)
{
    PlatLocale_ForceClockStyle(0);
    // 7 is no order a format can give, so reading it back shows that forced values are passed
    // through unchecked.
    PlatLocale_ForceDateOrder(7);
    EXPECT_EQ(PlatLocale_GetClockStyle(), 0);
    EXPECT_EQ(PlatLocale_GetDateOrder(), 7);
    PlatLocale_ClearForced();
    // The environment's values are within range.
    const int style = PlatLocale_GetClockStyle();
    EXPECT_TRUE(style == 0 || style == 1);
    const int order = PlatLocale_GetDateOrder();
    EXPECT_TRUE(order >= -1 && order <= 2);
}
