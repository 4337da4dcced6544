// Screen stacks (open and close callbacks, fades, drawing of the top
// screen) and the clipboard.
#include "support/ScreenFixture.h"

namespace {

// Builds one-picture screens from descriptions, pushes their handles on a ScreenStack and checks
// return values, picture alpha and the order of callbacks. Make opens each screen and installs the
// callback log, which is shared by all screens, so a test clears it before checking a new stretch
// of events. Fades move only through the times handed to Update, with no real waiting. Layout and
// clipboard are tested without a stack.
class ScreenStackTest : public ScreenFixture
{
protected:
    Z_ScreenHandle Make(const std::string& name)
    {
        ScreenDesc d;
        d.Add("picture", {{"name", name}, {"id", "1"}, {"w", "0.5"}, {"h", "0.5"}});
        const Z_ScreenHandle h = LoadScreen(d, name + ".zsr");
        Z_Screen* s = Z_Screen::FromHandle(h);
        OpenAll(s);
        CallbackLog::Install(s);
        // The picture has id 1 in each screen, so the log entry takes its name from the screen
        // passed in.
        s->m_Callbacks.beforeDraw = [](uint32_t, Z_Screen* screen) {
            CallbackLog::events.push_back("draw " + std::string(screen->FindControl(1)->GetName().GetUtf8()));
            return 0;
        };
        return h;
    }
    static float Alpha(Z_ScreenHandle h)
    {
        return static_cast<Z_Picture*>(Z_Screen::FromHandle(h)->FindControl(1))->GetImage().GetColor().a;
    }
};

TEST_F(ScreenStackTest, FadeOutRunsTheAlphaDownAndStopsDrawingUntilFadeIn)
{
    const Z_ScreenHandle a = Make("a"), b = Make("b");
    ScreenStack stack;
    ASSERT_EQ(stack.Push(a), 1);
    ASSERT_EQ(stack.Push(b), 1);
    stack.FadeOut(0.5f);
    // The first Update starts the fade's clock, so alpha is still 1 at 1000. At 1250, 0.25 of 0.5
    // seconds have passed, leaving 0.5; after 1500 it stays at 0.
    const struct {
        uint32_t time;
        float alpha;
    } steps[] = {{1000, 1.0f}, {1250, 0.5f}, {1500, 0.0f}, {1700, 0.0f}};
    for (const auto& k : steps) {
        stack.Update(k.time);
        EXPECT_NEAR(Alpha(a), k.alpha, 0.01f) << k.time;
        EXPECT_NEAR(Alpha(b), k.alpha, 0.01f) << k.time;
    }
    EXPECT_TRUE(stack.IsFadedOut());
    CallbackLog::events.clear();
    stack.DrawTop(1800);
    EXPECT_TRUE(CallbackLog::events.empty());
    stack.FadeIn(0.2f);
    stack.Update(2000);
    // 100 of the 200 ms since the first Update give alpha 0.5.
    stack.Update(2100);
    EXPECT_NEAR(Alpha(b), 0.5f, 0.01f);
    // DrawTop draws b alone, while Draw goes from the bottom up, a before b.
    stack.DrawTop(2100);
    stack.Draw(2100);
    EXPECT_EQ(CallbackLog::Joined(), "draw b, draw a, draw b");
}

TEST_F(ScreenStackTest, PushAndPopCallTheScreensAndRefuseStaleHandles)
{
    const Z_ScreenHandle a = Make("a");
    ScreenStack stack;
    EXPECT_EQ(stack.Pop(), 0);
    EXPECT_EQ(stack.OnLeftDown(10, 10, 0), 0);
    ASSERT_EQ(stack.Push(a), 1);
    EXPECT_EQ(stack.Top(), Z_Screen::FromHandle(a));
    EXPECT_EQ(stack.OnLeftDown(10, 10, 0), 1);  // reaches the screen: (10, 10) is on the picture
    EXPECT_EQ(stack.Pop(), 1);
    EXPECT_EQ(CallbackLog::Joined(), "opened, down, focus a, closed");
    Z_Screen::Release(a);
    // Once released, the handle is refused like null, and the stack stays empty.
    EXPECT_EQ(stack.Push(a), 0);
    EXPECT_EQ(stack.Push(nullptr), 0);
    EXPECT_EQ(stack.GetCount(), 0u);
}

TEST_F(ScreenStackTest, LayoutRunsOnlyWhenTheScreenSizeChanges)
{
    const Z_ScreenHandle a = Make("a");
    Z_Screen* s = Z_Screen::FromHandle(a);
    s->UpdateLayout();
    uint32_t w = 0, h = 0;
    s->GetLaidOutSize(&w, &h);
    EXPECT_EQ(w, W);
    auto* p = static_cast<Z_Picture*>(s->FindControl(1));
    p->GetImage().SetSize(0.1f, 0.1f);  // disturbed, not re-laid while the size holds
    s->UpdateLayout();
    EXPECT_FLOAT_EQ(p->GetImage().GetWidth(), 0.1f * W);
    // Forgetting the layout makes the next UpdateLayout restore the control's width of 0.5,
    // although the screen size is the same.
    Z_Screen::ForgetLayout();
    s->UpdateLayout();
    EXPECT_FLOAT_EQ(p->GetImage().GetWidth(), 0.5f * W);
}

TEST(ClipboardTest, PasteKeepsTheTextWithoutClipboardTextAndRoundTripsUnicode)
{
    Z_String text("unchanged");
    Z_PasteFromClipboard(text);
    EXPECT_EQ(text.GetUtf8(), "unchanged");
    Z_String copied;
    copied.AssignUtf8("Grüße \u2713");
    Z_CopyToClipboard(copied);
    Z_PasteFromClipboard(text);
    EXPECT_EQ(text.GetUtf8(), "Grüße \u2713");
}

}  // namespace
