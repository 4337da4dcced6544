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

class Door : public CallLog
{
public:
    using CallLog::Note;
    using CallLog::NoteNumbers;
};

// Numbers noted to be written later read as the same lines as numbers
// written at once, in the order noted, whether the lines are read between
// notes, the oldest lines dropped past the limit or the log cleared.
TEST(CallLogTest, NumbersNotedLaterReadAsNotedAtOnce)
{
    Door later, atOnce;
    auto both = [&](const char* name, std::initializer_list<double> values) {
        later.NoteNumbers(name, values);
        atOnce.Note(name, CallLog::Numbers(values));
    };
    both("None", {});
    both("One", {0.1});
    later.Note("Plain", "text");
    atOnce.Note("Plain", "text");
    both("Four", {1.0, -2.5, 1e-7, 153.27499});
    both("Five", {1.0, 2.0, 3.0, 4.0, 5.0});
    EXPECT_EQ(later.Lines(), atOnce.Lines());
    EXPECT_EQ(later.Lines().back(), "Five 1 2 3 4 5");
    // Past the limit: a line dropped while its numbers wait, and lines read
    // once the oldest were dropped.
    for (size_t i = 0; i < CallLog::LINE_LIMIT + 7; ++i) {
        both(i % 3 == 0 ? "Two" : "Three", {static_cast<double>(i), 0.5, i % 3 == 0 ? 1.0 / 3.0 : -1.0});
        if (i == CallLog::LINE_LIMIT) {
            EXPECT_EQ(later.Lines(), atOnce.Lines());
        }
    }
    EXPECT_EQ(later.Lines().size(), CallLog::LINE_LIMIT);
    EXPECT_EQ(later.Lines(), atOnce.Lines());
    EXPECT_EQ(later.Count("Two"), atOnce.Count("Two"));
    later.Clear();
    atOnce.Clear();
    both("After", {42.0});
    EXPECT_EQ(later.Lines(), atOnce.Lines());
    EXPECT_EQ(later.Lines().front(), "After 42");
}

}  // namespace
