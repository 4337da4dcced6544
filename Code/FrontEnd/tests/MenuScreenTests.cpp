// The menu conventions every front-end screen follows, on the fake clock:
// dead inputs while the screen fades in, ignored close requests while it
// fades, the pending action after the fade-out, depth by layer, and the
// fitting of a button to its text.
#include <gtest/gtest.h>

#include <vector>

#include "FrontEnd/MenuScreen.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTime.h"
#include "support/ScreenFixture.h"

namespace {

// Records what the base class reports through its hooks and acts on none of it except a cancel, so
// a test can compare the exact sequence of clicks and actions.
class TestMenu : public MenuScreen
{
public:
    std::vector<int32_t> actions;
    std::vector<uint32_t> clicks;
    bool live = false;

protected:
    void OnInputLive() override { live = true; }
    void OnClick(uint32_t id) override { clicks.push_back(id); }
    // Cancelling goes through the ordinary close request, so its action 7 arrives in OnAction
    // after the fade-out, not during the call.
    void OnCancel() override { RequestClose(7); }
    void OnAction(int32_t action) override { actions.push_back(action); }
};

class MenuScreenTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        InterfaceManager::Reset();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    }
    void TearDown() override
    {
        InterfaceManager::Reset();
        ScreenFixture::TearDown();
    }

    // The two groups lie far apart, 10 and 250, so that the depth test gets clearly different
    // values from one screen.
    Z_ScreenHandle Buttons()
    {
        ScreenDesc d;
        d.Add("button", {{"name", "Back"}, {"id", "368"}, {"group", "10"}, {"x", "0.1"}, {"w", "0.2"}, {"h", "0.1"}});
        d.Add("button", {{"name", "Go"}, {"id", "439"}, {"group", "250"}, {"x", "0.5"}, {"w", "0.2"}, {"h", "0.1"}});
        return LoadScreen(d);
    }

    // Runs one update of the menu stack at the given time. It doesn't move the fake clock, so a
    // test that needs both in step must set the clock itself.
    static void Frame(uint32_t now) { InterfaceManager::GetStack(INTERFACE_MODE_MENU).Update(now); }
};

TEST_F(MenuScreenTest, InputsStayDeadForTheFadeInAndCloseRequestsWaitForIt)
{
    PlatFakeClockScope clock(10000);
    TestMenu menu;
    ASSERT_TRUE(menu.Attach(Buttons()));
    ASSERT_TRUE(menu.Open());
    Z_Screen* s = menu.GetScreen();
    // Both buttons are drawn from the moment of opening, while the input list stays empty until
    // the fade-in ends.
    EXPECT_EQ(s->GetDrawList2D().size(), 2u);
    EXPECT_TRUE(s->GetInputList().empty());
    EXPECT_TRUE(menu.IsOpening());
    // A request during the fade-in is dropped, not deferred.
    EXPECT_FALSE(menu.RequestClose(1));
    // The fade-in lasts 400 ms from opening at 10000: at 10399 inputs are still dead, at 10400
    // they are live.
    Frame(10399);
    EXPECT_TRUE(s->GetInputList().empty());
    EXPECT_FALSE(menu.live);
    Frame(10400);
    EXPECT_EQ(s->GetInputList().size(), 2u);
    EXPECT_TRUE(menu.live);

    // The clock moves before the request because the 100 ms fade-out is expected to run from 11000
    // and end at 11100.
    PlatTime_FakeSetMilliseconds(11000);
    EXPECT_TRUE(menu.RequestClose(3));
    EXPECT_TRUE(s->GetInputList().empty());
    // The refused second request must not replace the pending action: the list below holds 3
    // alone.
    EXPECT_FALSE(menu.RequestClose(4));
    Frame(11099);
    EXPECT_TRUE(menu.actions.empty());
    EXPECT_TRUE(menu.IsOpen());
    Frame(11100);
    EXPECT_EQ(menu.actions, std::vector<int32_t>{3});
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 0u);
}

TEST_F(MenuScreenTest, EscapeAndClicksReachTheScreenAndControlsSitAtTheirLayersDepth)
{
    PlatFakeClockScope clock(500);
    TestMenu menu;
    ASSERT_TRUE(menu.Attach(Buttons()));
    // Depth grows with the group: 0.502 for group 10, 0.55 for group 250.
    EXPECT_FLOAT_EQ(menu.Find(368)->GetZ(), 0.5f + 0.0002f * 10);
    EXPECT_FLOAT_EQ(menu.Find(439)->GetZ(), 0.5f + 0.0002f * 250);
    EXPECT_EQ(menu.Find(1), nullptr);
    ASSERT_TRUE(menu.Open());
    // Opened at 500, the menu finishes its fade-in at 900; before that the close request made by
    // Escape would be dropped.
    Frame(900);
    menu.HandleClick(menu.Find(439));
    EXPECT_EQ(menu.clicks, std::vector<uint32_t>{439});
    menu.GetScreen()->OnEscape();
    Frame(1000);
    EXPECT_EQ(menu.actions, std::vector<int32_t>{7});
}

TEST_F(MenuScreenTest, FittingAButtonKeepsItsAnchorByAlignment)
{
    ScreenDesc d;
    // Text width: 4 glyphs of 10 px and 3 gaps of 2 px on an 800 px screen.
    for (const char* align : {"0", "1", "2"})
        d.Add("button", {{"name", std::string("B") + align},
                         {"id", std::string("1") + align},
                         {"x", "0.2"},
                         {"w", "0.4"},
                         {"h", "0.1"},
                         {"halign", align},
                         {"marginx", "0.01"},
                         {"textsize", "0.03"},
                         {"font", FontName()}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    ASSERT_NE(s, nullptr);
    const struct
    {
        uint32_t id;
        // Alignment 0 keeps the centre (0.5), 1 the left edge (0), 2 the right edge (1).
        float shift;  // of the lost width
    } cases[] = {{10, 0.5f}, {11, 0.0f}, {12, 1.0f}};
    for (const auto& c : cases) {
        Z_Label* b = static_cast<Z_Label*>(s->FindControl(c.id));
        b->SetText(Z_String("Quit"));
        ASSERT_GT(b->GetTextWidth(), 0.0f);
        // The text is 46 / 800 = 0.0575 wide, so the button shrinks to 0.0975 and loses 0.3025; x
        // becomes 0.35125, 0.2 and 0.5025 for the three alignments.
        const float width = b->GetTextWidth() + 0.02f + 0.02f;
        FitButtonToText(b);
        EXPECT_FLOAT_EQ(b->GetWidth(), width) << c.id;
        EXPECT_NEAR(b->GetX(), 0.2f + (0.4f - width) * c.shift, 1e-6f) << c.id;
    }
    // A null button must be tolerated: the call only has to return.
    FitButtonToText(nullptr);
}

}  // namespace
