// The credits' lines from their text entries and their scroll: headings,
// blank lines, the fade at the band's edges, the move by the time between
// steps and the end once every line has left the top.
#include <gtest/gtest.h>

#include "FrontEnd/CreditsScreen.h"

namespace {

TEST(CreditsScrollerTest, EntriesBecomeLinesHeadingsAndBlanks)
{
    const struct
    {
        const char* entry;
        std::vector<std::pair<const char*, float>> lines;
    } cases[] = {
        {"Ilse Varga", {{"Ilse Varga", 0.06f}}},
        {"^Design", {{"Design", 0.08f}, {"", 0.02f}}},
        {"^", {{"", 0.06f}}},
        {"", {{"", 0.06f}}},
        {"a^b", {{"a^b", 0.06f}}},
    };
    for (const auto& c : cases) {
        CreditsScroller s;
        s.Reset();
        s.AddEntries({Z_String(c.entry)});
        ASSERT_EQ(s.GetLines().size(), c.lines.size()) << c.entry;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(s.GetLines()[i].text.GetUtf8(), c.lines[i].first) << c.entry;
            EXPECT_FLOAT_EQ(s.GetLines()[i].size, c.lines[i].second) << c.entry;
        }
    }
}

TEST(CreditsScrollerTest, AnEmptyTableFinishesOnTheFirstStep)
{
    CreditsScroller s;
    s.Reset();
    s.AddEntries({});
    EXPECT_EQ(s.Step(1000), 0);
    EXPECT_TRUE(s.GetPlacements().empty());
}

TEST(CreditsScrollerTest, ScrollsByTheTimeBetweenStepsAndEndsAboveTheTop)
{
    CreditsScroller s;
    s.Reset();
    s.AddEntries({Z_String("One"), Z_String("Two")});
    EXPECT_EQ(s.Step(5000), 1);  // the first step only notes the time
    EXPECT_FLOAT_EQ(s.GetScroll(), 1.0f);
    // The first line starts at the bottom edge, where it is invisible.
    ASSERT_EQ(s.GetPlacements().size(), 1u);
    EXPECT_FLOAT_EQ(s.GetPlacements()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(s.GetPlacements()[0].alpha, 0.0f);

    // One second late: 0.08 screen heights at once.
    EXPECT_EQ(s.Step(6000), 1);
    EXPECT_NEAR(s.GetScroll(), 0.92f, 1e-6f);

    // A step places the lines where the last one left them, then moves on.
    // Mid-screen both lines are fully drawn, the second one line below.
    s.Step(11000);  // to 0.92 - 0.4 = 0.52
    s.Step(11000);
    ASSERT_EQ(s.GetPlacements().size(), 2u);
    EXPECT_FLOAT_EQ(s.GetPlacements()[0].alpha, 1.0f);
    EXPECT_NEAR(s.GetPlacements()[1].y - s.GetPlacements()[0].y, 0.06f + 0.02f, 1e-6f);

    // Near the top a line fades out: alpha (y - 0.02) / 0.08.
    s.Step(16750);  // to 0.52 - 0.46 = 0.06
    s.Step(16750);
    ASSERT_FALSE(s.GetPlacements().empty());
    EXPECT_NEAR(s.GetPlacements()[0].alpha, 0.5f, 1e-4f);

    // Once the last line is above the top the scroller ends.
    uint32_t now = 16750;
    int32_t more = 1;
    for (int i = 0; i < 100 && more; ++i)
        more = s.Step(now += 1000);
    EXPECT_EQ(more, 0);
    // Both lines, each with its gap, lie above the top.
    EXPECT_LT(s.GetScroll() + 2 * (0.06f + 0.02f), 0.0f);
}

}  // namespace
