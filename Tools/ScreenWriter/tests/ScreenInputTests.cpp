// How a screen turns pointer and keys into focus changes, button presses
// and callbacks, in the order the game sees them.
#include "support/ScreenFixture.h"

#include <algorithm>

namespace {

class ScreenInputTest : public ScreenFixture
{
protected:
    // Buttons A (tab 5), B (tab 1), C (tab 3), a disabled D (tab 2) and a
    // label E (no tab order), side by side, each 0.1 wide.
    Z_Screen* Open(bool toggleA = false)
    {
        ScreenDesc d;
        const char* names[] = {"A", "B", "C", "D"};
        const char* tabs[] = {"5", "1", "3", "2"};
        for (int i = 0; i < 4; ++i)
            d.Add("button", {{"name", names[i]},
                             {"id", std::to_string(i + 1)},
                             {"tab", tabs[i]},
                             {"x", std::to_string(0.1 + 0.2 * i)},
                             {"y", "0.4"},
                             {"w", "0.1"},
                             {"h", "0.1"},
                             {"toggle", toggleA && i == 0 ? "1" : "0"}});
        d.Add("label", {{"name", "E"}, {"id", "5"}, {"x", "0.1"}, {"y", "0.8"}, {"w", "0.1"}, {"h", "0.1"}});
        Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
        EXPECT_NE(s, nullptr);
        OpenAll(s);
        s->DisableControl(s->FindControl(4));
        CallbackLog::Install(s);
        return s;
    }
};

TEST_F(ScreenInputTest, PressDragOffBackOnAndRelease)
{
    Z_Screen* s = Open();
    auto* a = static_cast<Z_Button*>(s->FindControl(1));
    s->OnLeftDown(0.15f, 0.45f, 0);
    EXPECT_EQ(CallbackLog::Joined(), "down, focus A, pressed A");
    EXPECT_TRUE(a->IsPressed());
    CallbackLog::events.clear();

    s->UpdateHover(0.6f, 0.1f, 0);  // dragged off
    EXPECT_EQ(CallbackLog::Joined(), "released A");
    EXPECT_FALSE(a->IsPressed());
    s->UpdateHover(0.6f, 0.1f, 0);  // still off: nothing more
    s->UpdateHover(0.15f, 0.45f, 0);  // back on
    EXPECT_EQ(CallbackLog::Joined(), "released A, pressed A");
    s->OnLeftUp(0.15f, 0.45f, 0);
    EXPECT_EQ(CallbackLog::Joined(), "released A, pressed A, up, released A, clicked A");
    EXPECT_EQ(s->GetFocus(), a);

    // Let go away from it: the focus goes, and no click.
    CallbackLog::events.clear();
    s->OnLeftDown(0.15f, 0.45f, 0);
    s->UpdateHover(0.6f, 0.1f, 0);
    s->OnLeftUp(0.6f, 0.1f, 0);
    EXPECT_EQ(CallbackLog::Joined(), "down, pressed A, released A, up, blur A");
    EXPECT_EQ(s->GetFocus(), nullptr);
}

TEST_F(ScreenInputTest, EnterPressesAndClicksTheFocusAndHoldsItWhileThePointerLeaves)
{
    Z_Screen* s = Open(true);
    auto* a = static_cast<Z_Button*>(s->FindControl(1));
    s->SetFocus(a);
    CallbackLog::events.clear();
    s->OnEnterDown(0);
    s->UpdateHover(0.9f, 0.9f, 0);  // the pointer is elsewhere: Enter keeps it pressed
    EXPECT_TRUE(a->IsPressed());
    EXPECT_TRUE(a->ShowsPressed() == 0);  // a toggle button shows its toggled state
    s->OnEnterUp();
    EXPECT_EQ(CallbackLog::Joined(), "enter down, pressed A, enter up, released A, clicked A");
    EXPECT_TRUE(a->IsToggled());
    EXPECT_TRUE(a->ShowsPressed());
}

TEST_F(ScreenInputTest, TabAndShiftTabFollowTheTabOrderAndWrap)
{
    Z_Screen* s = Open();
    // D (tab 2) is disabled but still in the tab order, as the runtime has it.
    const char* forward[] = {"B", "D", "C", "A", "B"};
    for (const char* name : forward) {
        s->OnTab(0);
        ASSERT_NE(s->GetFocus(), nullptr);
        EXPECT_EQ(s->GetFocus()->GetName().GetUtf8(), name);
    }
    const char* backward[] = {"A", "C", "D", "B", "A"};
    for (const char* name : backward) {
        s->OnTab(4);  // left Shift
        EXPECT_EQ(s->GetFocus()->GetName().GetUtf8(), name);
    }
    EXPECT_EQ(CallbackLog::events.front(), "tab");
}

TEST_F(ScreenInputTest, TabFromAHoveredControlStartsThere)
{
    Z_Screen* s = Open();
    s->UpdateHover(0.55f, 0.45f, 0);  // over C (tab 3)
    EXPECT_EQ(s->GetHover(), s->FindControl(3));
    s->OnTab(0);
    EXPECT_EQ(s->GetFocus(), s->FindControl(1));  // A, tab 5
    EXPECT_EQ(s->GetHover(), nullptr);
}

TEST_F(ScreenInputTest, ClickOnADisabledControlClearsTheFocusWithoutAPress)
{
    Z_Screen* s = Open();
    s->SetFocus(s->FindControl(2));
    CallbackLog::events.clear();
    s->OnLeftDown(0.75f, 0.45f, 0);  // D
    EXPECT_EQ(CallbackLog::Joined(), "down, blur B");
    EXPECT_EQ(s->GetFocus(), nullptr);
}

TEST_F(ScreenInputTest, DoubleClickAndWheelWithoutFocusRaiseNothing)
{
    Z_Screen* s = Open();
    s->OnLeftDoubleClick(0.15f, 0.45f, 0);
    s->OnWheel(2);
    EXPECT_TRUE(CallbackLog::events.empty());
    s->SetFocus(s->FindControl(1));
    CallbackLog::events.clear();
    s->OnLeftDoubleClick(0.15f, 0.45f, 0);
    s->OnWheel(-1);
    EXPECT_EQ(CallbackLog::Joined(), "double, wheel A");
}

TEST_F(ScreenInputTest, LaterActivatedControlsAreOnTopAndHiddenOnesStillTakeInput)
{
    Z_Screen* s = Open();
    Z_Control* e = s->FindControl(5);
    Z_Control* a = s->FindControl(1);
    // Move the label over A: it was activated later, so it is hit first.
    e->SetPosition(a->GetX(), a->GetY());
    EXPECT_EQ(s->HitTest(0.15f, 0.45f), e);
    s->DeactivateControl(e);
    EXPECT_EQ(s->HitTest(0.15f, 0.45f), a);
    s->HideControl(a);
    s->HideControl(a);
    EXPECT_EQ(s->HitTest(0.15f, 0.45f), a);
    s->ShowControl(a);
    s->ShowControl(a);
    EXPECT_EQ(std::count(s->GetDrawList2D().begin(), s->GetDrawList2D().end(), a), 1);
}

// Both focus callbacks still see the old focus in the screen; a right
// press clears the focus; with hover-takes-focus the hovered button becomes
// the focus without callbacks.
TEST_F(ScreenInputTest, FocusChangesAndTheirCallbacks)
{
    Z_Screen* s = Open();
    static std::vector<std::string> seen;
    seen.clear();
    auto record = [](Z_Control* c, Z_Screen* screen) {
        const Z_Control* f = screen->GetFocus();
        seen.push_back(std::string(c->GetName().GetUtf8()) + "/" + (f ? std::string(f->GetName().GetUtf8()) : "none"));
        return 7;
    };
    s->m_Callbacks.focusGained = record;
    s->m_Callbacks.focusLost = record;
    EXPECT_EQ(s->SetFocus(s->FindControl(1)), 7);
    EXPECT_EQ(s->SetFocus(s->FindControl(1)), 0);  // already the focus
    s->SetFocus(s->FindControl(2));
    EXPECT_EQ(seen, std::vector<std::string>({"A/none", "A/A", "B/A"}));
    EXPECT_TRUE(s->FindControl(2)->GetFlags() & ZCF_FOCUSED);
    EXPECT_FALSE(s->FindControl(1)->GetFlags() & ZCF_FOCUSED);

    s->OnRightDown(0.5f, 0.5f, 0);
    EXPECT_EQ(s->GetFocus(), nullptr);

    seen.clear();
    s->m_HoverTakesFocus = 1;
    s->UpdateHover(0.55f, 0.45f, 0);
    EXPECT_EQ(s->GetFocus(), s->FindControl(3));
    EXPECT_TRUE(seen.empty());
}

// Enter released on a focus that was disabled meanwhile releases it and
// clears the focus without a click.
TEST_F(ScreenInputTest, EnterUpOnADisabledFocusReleasesWithoutClick)
{
    Z_Screen* s = Open();
    Z_Control* a = s->FindControl(1);
    s->SetFocus(a);
    s->OnEnterDown(0);
    CallbackLog::events.clear();
    a->Disable();  // the button drops its press itself
    s->OnEnterUp();
    EXPECT_EQ(CallbackLog::Joined(), "enter up, blur A");
    EXPECT_EQ(s->GetFocus(), nullptr);
}

}  // namespace
