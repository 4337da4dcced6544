#include "Game/CallLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

std::string PrintfG(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// The recorder's lines are compared with texts written by "%g": every kind of
// number reads the same, exponents, rounding and the non-finite values too.
TEST(CallLogTest, NumbersReadAsPrintfG)
{
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -7.0,
                             0.1,
                             1.0 / 3.0,
                             123456.0,
                             1234567.0,
                             999999.5,
                             -0.0001,
                             0.00001234,
                             1e300,
                             4.9e-324,
                             static_cast<double>(153.27499f),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    for (double v : values) {
        SCOPED_TRACE(PrintfG(v));
        EXPECT_EQ(CallLog::Numbers({v}), PrintfG(v));
    }
    EXPECT_EQ(CallLog::Numbers({}), "");
    EXPECT_EQ(CallLog::Numbers({3.0, -1.5, 1e-7, 250.125}), "3 -1.5 1e-07 250.125");
}

}  // namespace
