// The control base and the simple controls: hit testing, transitions, the
// label's wrapping, the button's press and toggle, the progress bar's parts,
// and the highlight outline.
#include "support/ScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Z_Rasterizer/Z_RastTable.h"

namespace {

class ControlTest : public ScreenFixture
{
};

TEST_F(ControlTest, HitTestIncludesEveryEdgeAndNothingBeyond)
{
    Z_Label c;
    c.SetPosition(0.25f, 0.5f);
    c.SetSize(0.25f, 0.25f);
    const struct {
        float x, y;
        uint32_t hit;
    } cases[] = {{0.25f, 0.5f, 1}, {0.5f, 0.75f, 1}, {0.5f + 1e-6f, 0.6f, 0}, {0.3f, 0.75f + 1e-6f, 0},
                 {0.25f - 1e-6f, 0.6f, 0}, {0.3f, 0.5f - 1e-6f, 0}, {0.4f, 0.6f, 1}};
    for (const auto& k : cases)
        EXPECT_EQ(c.HitTest(k.x, k.y), k.hit) << k.x << ", " << k.y;
    EXPECT_EQ(c.IsInsideRect(0.25f, 0.5f, 0.5f, 0.75f), 1u);
    EXPECT_EQ(c.IsInsideRect(0.26f, 0.5f, 0.5f, 0.75f), 0u);
}

TEST_F(ControlTest, FadeEndsOnceAtItsEndTimeAndZeroDurationIsDropped)
{
    ScreenDesc d;
    d.Add("picture", {{"name", "P"}, {"id", "1"}, {"w", "0.1"}, {"h", "0.1"}});
    d.Add("picture", {{"name", "Q"}, {"id", "2"}, {"w", "0.1"}, {"h", "0.1"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    OpenAll(s);
    CallbackLog::Install(s);
    auto* p = static_cast<Z_Picture*>(s->FindControl(1));
    auto* q = static_cast<Z_Picture*>(s->FindControl(2));
    s->FadeControl(p, 1.0f, 0.0f, 0.5f);
    s->FadeControl(q, 1.0f, 0.0f, 0.0f);
    s->UpdateAndDraw(2000);  // the first frame is the start
    EXPECT_FLOAT_EQ(p->GetImage().GetColor().a, 1.0f);
    EXPECT_FALSE(q->m_Fade.active);
    EXPECT_FLOAT_EQ(q->GetImage().GetColor().a, 1.0f);  // end value not applied
    s->UpdateAndDraw(2250);
    EXPECT_NEAR(p->GetImage().GetColor().a, 0.5f, 0.01f);
    s->UpdateAndDraw(2499);
    EXPECT_TRUE(CallbackLog::events.empty());
    s->UpdateAndDraw(2500);
    s->UpdateAndDraw(2600);
    EXPECT_EQ(CallbackLog::Joined(), "faded P");
    EXPECT_FLOAT_EQ(p->GetImage().GetColor().a, 0.0f);
}

TEST_F(ControlTest, RotateAndScaleOfAFlatControlNeverRunNorEnd)
{
    ScreenDesc d;
    d.Add("picture", {{"id", "1"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    Z_Control* c = s->FindControl(1);
    s->RotateControl(c, Z_Quaternion(), Z_Quaternion(0.0f, 0.0f, 1.0f, 1.0f), 0.1f);
    s->ScaleControl(c, Z_Vector(1, 1, 1), Z_Vector(2, 2, 2), 0.1f);
    for (uint32_t t : {100u, 5000u, 90000u}) {
        EXPECT_EQ(c->StepRotate(t), 0u);
        EXPECT_EQ(c->StepScale(t), 0u);
    }
    EXPECT_TRUE(c->m_Rotate.active);
    EXPECT_TRUE(c->m_Scale.active);
    s->StopTransitions(c);
    EXPECT_FALSE(c->m_Rotate.active || c->m_Scale.active);
}

TEST_F(ControlTest, MoveReachesItsEndAndReportsIt)
{
    Z_Picture p;
    p.m_Move = {1, {0.0f, 0.0f, 0.0f}, {0.4f, 0.2f, 0.0f}, 0, 400};
    EXPECT_EQ(p.StepMove(1000), 0u);
    EXPECT_EQ(p.StepMove(1200), 0u);
    EXPECT_FLOAT_EQ(p.GetX(), 0.2f);
    EXPECT_FLOAT_EQ(p.GetY(), 0.1f);
    EXPECT_EQ(p.StepMove(1400), 1u);
    EXPECT_FLOAT_EQ(p.GetX(), 0.4f);
    EXPECT_EQ(p.StepMove(1500), 0u);
}

// With the fixture's font every character is 10 pixels wide plus 2 of
// spacing between glyphs: "aaa" is 34 pixels.
class LabelWrapTest : public ScreenFixture
{
protected:
    // Width and margin in fractions of the screen width.
    void Make(Z_Label& l, float width, float margin = 0.0f)
    {
        l.SetFontFamily(Font());
        l.SetTextSize(18.0f / H);
        l.SetMargins(margin, 0.0f);
        l.SetSize(width, 0.2f);
    }
    static std::vector<std::string> Lines(const Z_Label& l)
    {
        std::vector<std::string> out;
        for (const Z_TextElement& e : l.GetLines())
            out.push_back(e.GetText().GetUtf8());
        return out;
    }
};

TEST_F(LabelWrapTest, BreaksAtSpacesWithTheRoomTestGreaterOrEqual)
{
    Z_Label l;
    Make(l, 200.0f / W);
    l.SetText(Z_String("aaa bbb"));  // fits in one line
    EXPECT_EQ(Lines(l), std::vector<std::string>({"aaa bbb"}));

    Z_Label exact;
    // "aaa " measures exactly the room: the line still breaks there.
    Make(exact, l.GetLines()[0].MeasureRange(0, 3));
    exact.SetText(Z_String("aaa bbb ccc"));
    EXPECT_EQ(Lines(exact), std::vector<std::string>({"aaa", "bbb", "ccc"}));

    Z_Label wide;
    Make(wide, 60.0f / W);
    wide.SetText(Z_String("a bbbbbbbbbb c"));  // the long word is a line of its own
    EXPECT_EQ(Lines(wide), std::vector<std::string>({"a", "bbbbbbbbbb", "c"}));

    Z_Label narrow;
    Make(narrow, 30.0f / W, 20.0f / W);  // room below zero: one word a line
    narrow.SetText(Z_String("x y z"));
    EXPECT_EQ(Lines(narrow), std::vector<std::string>({"x", "y", "z"}));
}

// A label under the pointer keeps its highlight when its text is wrapped
// again (a new text, a display-mode switch).
TEST_F(LabelWrapTest, HighlightSurvivesANewWrap)
{
    Z_Label l;
    Make(l, 200.0f / W);
    l.SetText(Z_String("one"));
    l.OnEnter();
    l.SetText(Z_String("two"));
    l.UpdateLayout();
    EXPECT_EQ(l.GetLines()[0].GetColor().packed, 0xFF00FF00u);
    l.OnLeave();
    EXPECT_EQ(l.GetLines()[0].GetColor().packed, 0xFFFFFFFFu);
}

TEST_F(LabelWrapTest, SameTextInAnotherCaseChangesNothing)
{
    Z_Label l;
    Make(l, 200.0f / W);
    l.SetText(Z_String("Play"));
    l.SetText(Z_String("PLAY"));
    EXPECT_EQ(l.GetText().GetUtf8(), "Play");
}

TEST_F(ControlTest, ButtonPressMovesItsContentOnceAndToggleShowsPressed)
{
    Z_Button b;
    b.SetFontFamily(Font());
    b.SetTextSize(18.0f / H);
    b.SetSize(0.2f, 0.1f);
    b.SetPosition(0.5f, 0.5f);
    b.SetText(Z_String("Go"));
    const float lineX = b.GetLines()[0].GetX();
    const float backX = b.GetBackground().GetX();
    b.OnPress();
    b.OnPress();
    EXPECT_NEAR(b.GetLines()[0].GetX(), lineX + 0.001f, 1e-6f);
    EXPECT_NEAR(b.GetBackground().GetX(), backX + 0.001f * W, 1e-3f);
    b.OnRelease();
    EXPECT_NEAR(b.GetLines()[0].GetX(), lineX, 1e-6f);
    EXPECT_NEAR(b.GetBackground().GetX(), backX, 1e-3f);

    b.SetToggle(1);
    b.Toggle();
    EXPECT_TRUE(b.ShowsPressed());  // mouse up, toggled on
    b.Update(0);
    ASSERT_EQ(Z_ImageList::GetCount(), 1u);
    Z_ImageList::Clear();
    b.OnPress();
    b.Disable();
    EXPECT_FALSE(b.IsPressed());
}

uint32_t sLastStripColor = 0;
float sLastStripLeft = 0.0f, sLastStripTop = 0.0f;

int32_t RecordStrip(const void* v, uint32_t, uint32_t)
{
    const float* f = static_cast<const float*>(v);
    sLastStripLeft = f[0];
    sLastStripTop = f[5 * 2 + 1];  // third vertex: (left + w, top)
    std::memcpy(&sLastStripColor, f + 4, 4);
    return 0;
}

TEST_F(ControlTest, HighlightOutlineIsOffsetWhilePressedAndSkippedWithoutOutline)
{
    RastDrawLineStrip = RecordStrip;
    Z_Button b;
    b.SetPosition(0.25f, 0.5f);
    b.SetSize(0.25f, 0.25f);
    b.SetHighlightColor(Z_Color(0xFF00FF00u));
    b.DrawHighlight();
    EXPECT_FLOAT_EQ(sLastStripLeft, 200.0f);
    EXPECT_FLOAT_EQ(sLastStripTop, 300.0f);
    EXPECT_EQ(sLastStripColor, 0xFF00FF00u);
    b.OnPress();
    b.DrawHighlight();
    EXPECT_FLOAT_EQ(sLastStripLeft, 200.8f);
    EXPECT_FLOAT_EQ(sLastStripTop, 300.6f);

    ScreenDesc d;
    d.Add("button", {{"id", "1"}, {"outline", "0"}, {"w", "0.1"}, {"h", "0.1"}});
    Z_Control* quiet = Z_Screen::FromHandle(LoadScreen(d))->FindControl(1);
    sLastStripLeft = -1.0f;
    quiet->DrawHighlight();
    EXPECT_EQ(sLastStripLeft, -1.0f);
    EXPECT_EQ(Z_ImageList::GetCount(), 0u);
}

// The focus of a screen left under another keeps its control, but a control
// faded out or hidden draws no outline (a menu's chosen item left a frame
// in the middle of every screen opened over the menu).
TEST_F(ControlTest, AFocusFadedOutOrHiddenDrawsNoOutline)
{
    RastDrawLineStrip = RecordStrip;
    ScreenDesc d;
    d.Add("button", {{"name", "B"}, {"id", "1"}, {"x", "0.25"}, {"y", "0.5"}, {"w", "0.25"}, {"h", "0.25"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    OpenAll(s);
    Z_Control* b = s->FindControl(1);
    s->SetFocus(b);
    auto outlined = [s](uint32_t now) {
        sLastStripLeft = -1.0f;
        s->UpdateAndDraw(now);
        return sLastStripLeft == 200.0f;
    };
    EXPECT_TRUE(outlined(1000));
    s->FadeControl(b, 1.0f, 0.0f, 0.1f);
    EXPECT_TRUE(outlined(1001));  // the fade's first frame
    EXPECT_TRUE(outlined(1050));  // half way it still shows
    EXPECT_FALSE(outlined(1101));
    EXPECT_FALSE(outlined(1200));
    s->FadeControl(b, 0.0f, 1.0f, 0.1f);
    s->UpdateAndDraw(1300);
    EXPECT_TRUE(outlined(1401));
    s->HideControl(b);
    EXPECT_FALSE(outlined(1500));
    s->ShowControl(b);
    EXPECT_TRUE(outlined(1600));
    s->SetAlphaAll(0.0f);
    EXPECT_FALSE(outlined(1700));
}

TEST_F(ControlTest, ProgressBarPartsAndValues)
{
    Z_ProgressBar bar;
    EXPECT_FLOAT_EQ(bar.GetValue(), 0.75f);
    bar.SetPosition(0.1f, 0.2f);
    bar.SetSize(0.5f, 0.1f);
    bar.SetValue(0.3f);
    EXPECT_FLOAT_EQ(bar.GetFillImage().GetWidth(), 0.15f * W);
    EXPECT_FLOAT_EQ(bar.GetRestImage().GetX(), (0.1f + 0.15f) * W);
    // The fill shows the left 30 % of its texture, the rest the right 70 %.
    bar.Update(0);
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bar.GetFillImage().GetAnimator().GetCornerUV(1, &u1, &v1);
    bar.GetFillImage().GetAnimator().GetCornerUV(0, &u0, &v0);
    EXPECT_NEAR(u1 - u0, 0.3f, 1e-6f);
    bar.GetRestImage().GetAnimator().GetCornerUV(0, &u0, &v0);
    EXPECT_NEAR(u0, 0.3f, 1e-6f);
    EXPECT_EQ(Z_ImageList::GetCount(), 2u);
    Z_ImageList::Clear();

    const struct {
        float set, stored;
        uint32_t queued;
    } values[] = {{0.0f, 0.0f, 1}, {1.0f, 1.0f, 1}, {1.5f, 1.0f, 1}, {-2.0f, 0.0f, 1}, {NAN, 0.0f, 1}};
    for (const auto& k : values) {
        bar.SetValue(k.set);
        EXPECT_FLOAT_EQ(bar.GetValue(), k.stored);
        bar.Update(0);
        EXPECT_EQ(Z_ImageList::GetCount(), k.queued);
        Z_ImageList::Clear();
    }

    // A bar of width 0 keeps its parts where they were.
    bar.SetValue(0.5f);
    const float x = bar.GetRestImage().GetX();
    bar.SetSize(0.0f, 0.1f);
    bar.SetValue(0.25f);
    EXPECT_FLOAT_EQ(bar.GetRestImage().GetX(), x);

    bar.SetRestColor(Z_Color(0xFF112233u));
    bar.SetColor(Z_Color(0xFF445566u));
    bar.Disable();
    EXPECT_EQ(bar.GetRestImage().GetColor().packed, bar.GetDisabledColor().packed);
    bar.Enable();
    EXPECT_EQ(bar.GetFillImage().GetColor().packed, 0xFF445566u);
    EXPECT_EQ(bar.GetRestImage().GetColor().packed, 0xFF112233u);
}

TEST_F(ControlTest, ImageQueueDrawsAtMost500QuadsACall)
{
    std::vector<Z_ImageElement> images(501);
    for (Z_ImageElement& e : images)
        Z_ImageList::Add(&e);
    Z_ImageList::Flush();
    EXPECT_EQ(sDraws, 2u);
}

// A change of draw group draws the text queued so far before the next
// control's images; within one group images and text are batched.
TEST_F(ControlTest, DrawGroupChangeFlushesImagesAndTextFirst)
{
    for (const char* group : {"0", "1"}) {
        ScreenDesc d;
        d.Add("picture", {{"id", "2"}, {"group", group}, {"x", "0.5"}, {"w", "0.1"}, {"h", "0.1"}});
        d.Add("label", {{"id", "1"}, {"w", "0.3"}, {"h", "0.1"}, {"font", FontName()},
                        {"textsize", std::to_string(18.0 / H)}});
        Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d, std::string("group") + group + ".zsr"));
        static_cast<Z_Label*>(s->FindControl(1))->SetText(Z_String("Text"));
        s->ShowControl(s->FindControl(1));
        s->ShowControl(s->FindControl(2));
        sDraws = 0;
        s->UpdateAndDraw(1000);
        // Same group: both images, then the text. Group change: the label's
        // image and text, then the picture.
        EXPECT_EQ(sDraws, group[0] == '0' ? 2u : 3u) << group;
    }
}

}  // namespace
