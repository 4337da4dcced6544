// Tooltips shown by a screen for the hovered control: delay, fades,
// callbacks, placement next to the control and line layout.
#include "support/ScreenFixture.h"

namespace {

// Each test drives the clock itself: UpdateHover moves the pointer and UpdateAndDraw takes the
// time in milliseconds, so delays and fades are checked at exact moments without sleeping.
class TooltipTest : public ScreenFixture
{
protected:
    // A button "Go" at (x, y) with tooltip 0 and the tooltip's own values.
    Z_Screen* Open(float x, float y, const std::map<std::string, std::string>& tip)
    {
        ScreenDesc d;
        d.textTable = TextTable("tips", "200 Starts the game\n");
        d.Add("button", {{"name", "Go"},
                         {"id", "1"},
                         {"x", std::to_string(x)},
                         {"y", std::to_string(y)},
                         {"w", "0.2"},
                         {"h", "0.05"},
                         {"tooltip", "0"},
                         {"texts", "200"}});
        // The reference points at the item inside the description, so the values set below end up
        // in the screen file. They are set after the test's own and replace any of the same name.
        ScreenItemDesc& t = d.Add("tooltip", tip);
        t.values["font"] = FontName();
        // Sizes are fractions of the screen: 18 of 600 pixels is 0.03, the cell height of the
        // fixture's font.
        t.values["textsize"] = std::to_string(18.0 / H);
        t.values["marginx"] = "0.01";
        t.values["marginy"] = "0.01";
        t.values["maxwidth"] = "0.5";
        Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
        EXPECT_NE(s, nullptr);
        OpenAll(s);
        // The log is attached after the controls are opened, so whatever opening raises while it
        // runs stays out of the event list.
        CallbackLog::Install(s);
        return s;
    }
    static float Alpha(Z_Screen* s) { return s->FindElement(0)->GetBackground().GetColor().a; }
};

TEST_F(TooltipTest, WaitsForItsDelayThenFadesInAndOut)
{
    // The wait counts from the first frame with the button hovered: 1000 + 500 = 1500, then full
    // alpha at 1700.
    Z_Screen* s = Open(0.4f, 0.5f, {{"delay", "500"}, {"fadein", "200"}, {"fadeout", "100"}});
    Z_Tooltip* tip = s->FindElement(0);
    s->UpdateHover(0.5f, 0.52f, 0);
    s->UpdateAndDraw(1000);
    s->UpdateAndDraw(1499);
    EXPECT_EQ(tip->GetState(), Z_Tooltip::WAITING);
    EXPECT_TRUE(CallbackLog::events.empty());
    // The hovered button's outline is drawn every frame; from 1500 on the
    // tooltip's frame as well.
    const uint32_t waitingStrips = sLineStrips;
    // Drawing the same moment again changes no state, so the difference is what one frame without
    // the tooltip costs.
    s->UpdateAndDraw(1499);
    const uint32_t perFrame = sLineStrips - waitingStrips;
    s->UpdateAndDraw(1500);
    EXPECT_EQ(CallbackLog::Joined(), "tip shown Go");
    EXPECT_FLOAT_EQ(Alpha(s), 0.0f);
    // Two frames were drawn since the first count, the measuring one and the one at 1500, and the
    // tooltip's frame adds a single strip.
    EXPECT_EQ(sLineStrips, waitingStrips + 2 * perFrame + 1);
    ASSERT_FALSE(tip->GetDisplayLines().empty());
    EXPECT_EQ(tip->GetDisplayLines()[0].GetText().GetUtf8(), "Starts the game");
    s->UpdateAndDraw(1600);
    EXPECT_NEAR(Alpha(s), 0.5f, 0.01f);
    EXPECT_NEAR(tip->GetDisplayLines()[0].GetColor().a, 0.5f, 0.01f);
    s->UpdateAndDraw(1700);
    EXPECT_FLOAT_EQ(Alpha(s), 1.0f);
    EXPECT_EQ(tip->GetState(), Z_Tooltip::SHOWN);

    s->UpdateHover(0.05f, 0.05f, 0);  // the pointer leaves
    // The fade-out counts from the first frame after the pointer left, not from the hover update,
    // so this frame is still opaque and 1850 is halfway.
    s->UpdateAndDraw(1800);
    EXPECT_FLOAT_EQ(Alpha(s), 1.0f);
    s->UpdateAndDraw(1850);
    EXPECT_NEAR(Alpha(s), 0.5f, 0.01f);
    s->UpdateAndDraw(1900);
    EXPECT_EQ(CallbackLog::Joined(), "tip shown Go, tip done Go");
    EXPECT_EQ(s->GetTooltip(), nullptr);
}

TEST_F(TooltipTest, LeavingDuringTheFadeInFadesOutFromThere)
{
    Z_Screen* s = Open(0.4f, 0.5f, {{"fadein", "200"}, {"fadeout", "200"}});
    s->UpdateHover(0.5f, 0.52f, 0);
    s->UpdateAndDraw(1000);
    s->UpdateAndDraw(1150);
    EXPECT_NEAR(Alpha(s), 0.75f, 0.01f);
    s->UpdateHover(0.05f, 0.05f, 0);
    s->UpdateAndDraw(1150);
    EXPECT_NEAR(Alpha(s), 0.75f, 0.01f);
    // The fade-out keeps its full rate of 1/200 per millisecond: from 0.75, 100 ms take off 0.5,
    // and the remaining 0.25 is gone after 50 more, at 1300.
    s->UpdateAndDraw(1250);
    EXPECT_NEAR(Alpha(s), 0.25f, 0.01f);
    s->UpdateAndDraw(1300);
    EXPECT_EQ(s->GetTooltip(), nullptr);
}

TEST_F(TooltipTest, ZeroTimesSwitchAtOnce)
{
    Z_Screen* s = Open(0.4f, 0.5f, {});
    s->UpdateHover(0.5f, 0.52f, 0);
    // With no times given, a single frame passes through waiting and fade-in to fully shown, and a
    // single frame after leaving finishes it.
    s->UpdateAndDraw(1000);
    EXPECT_FLOAT_EQ(Alpha(s), 1.0f);
    EXPECT_EQ(s->FindElement(0)->GetState(), Z_Tooltip::SHOWN);
    s->UpdateHover(0.05f, 0.05f, 0);
    s->UpdateAndDraw(1001);
    EXPECT_EQ(CallbackLog::Joined(), "tip shown Go, tip done Go");
}

TEST_F(TooltipTest, AutoSizedTooltipSitsAboveItsControlOrBelowNearTheTop)
{
    // The button is 0.05 high and the gap is 0.025. At y = 0.5 the box ends at 0.475; at y = 0.01
    // there is no room above, so it starts at 0.085.
    for (float y : {0.5f, 0.01f}) {
        Z_Screen* s = Open(0.4f, y, {});
        s->UpdateHover(0.5f, y + 0.02f, 0);
        s->UpdateAndDraw(1000);
        const Z_Tooltip* tip = s->FindElement(0);
        EXPECT_GT(tip->m_Height, 0.0f);
        EXPECT_NEAR(tip->m_X + tip->m_Width / 2.0f, 0.5f, 1e-5f);  // centred on the control
        if (y > 0.1f)
            EXPECT_NEAR(tip->m_Y, y - tip->m_Height - 0.025f, 1e-5f);
        else
            EXPECT_NEAR(tip->m_Y, y + 0.05f + 0.025f, 1e-5f);
        // The lines moved with the box.
        EXPECT_GE(tip->GetDisplayLines()[0].GetX(), tip->m_X);
        // Both passes write and load the same file name, so the first screen has to be gone before
        // the second is loaded through the cache.
        Z_Screen::ReleaseAll();
    }
}

TEST_F(TooltipTest, AWordWiderThanTheRoomStaysWholeOnItsOwnLine)
{
    Z_Tooltip t;
    t.m_Family = Font();
    t.m_TextSize = 18.0f / H;
    t.m_FixedSize = 1;
    t.SetPosition(0.1f, 0.1f);
    // With glyphs 10 wide and 2 apart, the twelve-letter word needs at least 142 pixels and cannot
    // fit in 80. "x yy" fits, but adding "zzzzzz" would not.
    t.SetSize(80.0f / W, 0.2f);
    t.AddLine(Z_String("ab"), 1);
    t.AddLine(Z_String("abcdefghijkl"), 0);  // continues the line, no space in it
    t.AddLine(Z_String("x yy zzzzzz"), 1);
    t.LayOutLines();
    std::vector<std::string> lines;
    std::vector<float> ys;
    for (const Z_TextElement& e : t.GetDisplayLines()) {
        lines.push_back(e.GetText().GetUtf8());
        ys.push_back(e.GetY());
    }
    EXPECT_EQ(lines, std::vector<std::string>({"ab", "abcdefghijkl", "x yy", "zzzzzz"}));
    // Stops the test on a wrong count, because the checks below index four entries.
    ASSERT_EQ(ys.size(), 4u);
    EXPECT_LT(ys[0], ys[1]);
    EXPECT_LT(ys[1], ys[2]);
    EXPECT_LT(ys[2], ys[3]);
}

}  // namespace
