// The radio group, the state button, the check box and the scroll bar; the
// colours every control takes from its record; records that are refused.
#include "support/ScreenFixture.h"

#include "Platform/PlatTime.h"

namespace {

using Values = std::map<std::string, std::string>;

class SmallControlTest : public ScreenFixture
{
protected:
    Z_Control* OpenOne(const std::string& kind, const Values& v, const std::string& texts = "")
    {
        ScreenDesc d;
        d.textTable = texts;
        d.Add(kind, v);
        m_Screen = Z_Screen::FromHandle(LoadScreen(d));
        EXPECT_NE(m_Screen, nullptr);
        if (m_Screen == nullptr)
            return nullptr;
        OpenAll(m_Screen);
        CallbackLog::Install(m_Screen);
        return m_Screen->FindControl(1);
    }

    Z_Screen* m_Screen = nullptr;
};

TEST_F(SmallControlTest, RadioItemsRunDownColumnsAndAClickBetweenCellsChangesNothing)
{
    const std::string texts = TextTable("radio", "1 One\n2 Two\n3 Three\n4 Four\n5 Five\n");
    auto* radio = static_cast<Z_RadioGroup*>(OpenOne(
        "radiogroup", {{"id", "1"}, {"x", "0.1"}, {"y", "0.1"}, {"w", "0.6"}, {"h", "0.3"}, {"rows", "2"},
                       {"cellw", "0.1"}, {"cellh", "0.05"}, {"originx", "0"}, {"originy", "0"}, {"colgap", "0.02"},
                       {"rowgap", "0.01"}, {"bulletw", "0.02"}, {"bulleth", "0.02"}, {"font", FontName()},
                       {"items", "1,2,3,4,5"}, {"textcolor", "0xFF111111"}, {"selectedtext", "0xFF222222"},
                       {"disabledtext", "0xFF333333"}},
        texts));
    ASSERT_EQ(radio->GetItemCount(), 5u);
    EXPECT_EQ(radio->GetItem(3).text.GetText().GetUtf8(), "Four");
    // Two rows a column: items 0-1, 2-3, then 4; columns 0.12 apart, rows 0.06.
    const float columns[5] = {0.1f, 0.1f, 0.22f, 0.22f, 0.34f}, rows[5] = {0.1f, 0.16f, 0.1f, 0.16f, 0.1f};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(radio->GetItem(i).bullet.GetX() / W, columns[i], 1e-3f) << i;
        EXPECT_NEAR(radio->GetItem(i).bullet.GetY() / H, rows[i] + 0.015f, 1e-3f) << i;
    }
    int radioCalls = 0;
    m_Screen->m_pUser = &radioCalls;
    m_Screen->m_Callbacks.radioSelection = [](Z_Control*, Z_Screen* s) {
        ++*static_cast<int*>(s->m_pUser);
        return 0;
    };
    m_Screen->OnLeftDown(0.25f, 0.18f, 0);  // item 3
    EXPECT_EQ(radio->GetSelection(), 3);
    m_Screen->OnLeftDown(0.21f, 0.18f, 0);  // in the column gap
    EXPECT_EQ(radio->GetSelection(), 3);
    EXPECT_EQ(radioCalls, 2);
    EXPECT_EQ(radio->GetItem(3).text.GetColor().packed, 0xFF222222u);
    radio->SetSelection(7);
    EXPECT_EQ(radio->GetSelection(), 4);
    radio->SetSelection(-5);
    EXPECT_EQ(radio->GetSelection(), -1);
    // Disabled and enabled again, the selected and other items get their colours back.
    radio->SetSelection(1);
    m_Screen->DisableControl(radio);
    EXPECT_EQ(radio->GetItem(1).text.GetColor().packed, 0xFF333333u);
    m_Screen->EnableControl(radio);
    EXPECT_EQ(radio->GetItem(1).text.GetColor().packed, 0xFF222222u);
    EXPECT_EQ(radio->GetItem(0).text.GetColor().packed, 0xFF111111u);
}

TEST_F(SmallControlTest, RadioItemsWithoutATextTableAreEmpty)
{
    auto* radio = static_cast<Z_RadioGroup*>(OpenOne("radiogroup", {{"id", "1"}, {"items", "4,5"}}));
    ASSERT_EQ(radio->GetItemCount(), 2u);
    EXPECT_EQ(radio->GetItem(1).id, 5u);
    EXPECT_TRUE(radio->GetItem(1).text.GetText().IsEmpty());
    EXPECT_EQ(radio->GetItem(1).bullet.GetAnimator().GetRecord(), nullptr);
}

TEST_F(SmallControlTest, StateButtonKnobStandsOnItsStatesAndAPressJumpsToTheNearest)
{
    // Five states over 0.8 of a horizontal control 0.5 wide at x = 0.1.
    auto* b = static_cast<Z_StateButton*>(OpenOne(
        "statebutton", {{"id", "1"}, {"x", "0.1"}, {"y", "0.1"}, {"w", "0.5"}, {"h", "0.05"}, {"states", "5"},
                        {"trackfraction", "0.8"}, {"knobw", "0.02"}, {"knobh", "0.04"}}));
    const float* knob = b->GetKnobRect();
    EXPECT_NEAR((knob[0] + knob[2]) / 2.0f, 0.15f, 1e-6f);
    b->SetState(4);
    EXPECT_NEAR((knob[0] + knob[2]) / 2.0f, 0.55f, 1e-6f);
    // 4 x (0.32 - 0.15) / 0.4 = 1.7, rounded to 2.
    m_Screen->OnLeftDown(0.32f, 0.12f, 0);
    EXPECT_EQ(b->GetState(), 2u);
    EXPECT_TRUE(b->IsDragging());
    int drags = 0;
    m_Screen->m_pUser = &drags;
    m_Screen->m_Callbacks.stateDragged = [](Z_Control*, Z_Screen* s) {
        ++*static_cast<int*>(s->m_pUser);
        return 0;
    };
    m_Screen->UpdateHover(0.7f, 0.12f, 0);  // beyond the end: the last state
    EXPECT_EQ(b->GetState(), 4u);
    m_Screen->UpdateHover(0.7f, 0.12f, 0);  // reported every step, moved or not
    EXPECT_EQ(drags, 2);
    // Disabling ends the drag.
    m_Screen->DisableControl(b);
    EXPECT_FALSE(b->IsDragging());
    b->SetStateCount(0);
    EXPECT_EQ(b->GetStateCount(), 1u);
    EXPECT_EQ(b->GetState(), 0u);
    b->SetStateCount(3);
    b->SetState(7);
    EXPECT_EQ(b->GetState(), 2u);
}

TEST_F(SmallControlTest, CheckBoxTogglesOnBoxOrLabelAndTwiceOnADoubleClick)
{
    const std::string texts = TextTable("check", "5 Sound\n");
    auto* c = static_cast<Z_CheckBox*>(
        OpenOne("checkbox", {{"id", "1"}, {"x", "0.1"}, {"y", "0.1"}, {"w", "0.4"}, {"h", "0.06"}, {"label", "5"},
                             {"boxw", "0.04"}, {"boxh", "0.04"}, {"gap", "0.01"}, {"font", FontName()}},
                texts));
    EXPECT_EQ(c->GetLabel().GetText().GetUtf8(), "Sound");
    m_Screen->m_Callbacks.checkChanged = [](Z_Control* x, Z_Screen*) {
        CallbackLog::events.push_back("check " + std::to_string(static_cast<Z_CheckBox*>(x)->m_Checked));
        return 0;
    };
    CallbackLog::events.clear();
    m_Screen->OnLeftDown(0.12f, 0.13f, 0);  // the box
    m_Screen->OnLeftDown(0.16f, 0.13f, 0);  // the label's text
    m_Screen->OnLeftDown(0.45f, 0.13f, 0);  // past the label: nothing
    // A double click: its first press, then the double click itself.
    m_Screen->OnLeftDown(0.12f, 0.13f, 0);
    m_Screen->OnLeftUp(0.12f, 0.13f, 0);
    m_Screen->OnLeftDoubleClick(0.12f, 0.13f, 0);
    m_Screen->OnEnterDown(0);
    std::string checks;
    for (const std::string& e : CallbackLog::events)
        if (e.rfind("check", 0) == 0)
            checks += (checks.empty() ? "" : ", ") + e;
    EXPECT_EQ(checks, "check 1, check 0, check 1, check 0, check 1");
    EXPECT_EQ(c->m_Checked, 1u);
    // With the box on the right the label's anchor stands the gap to its
    // left and the text still runs rightwards from there.
    c->SetBoxOnLeft(0);
    EXPECT_NEAR(c->GetLabel().GetX(), 0.5f - 0.04f - 0.01f, 1e-6f);
    EXPECT_EQ(c->GetLabel().GetHAlign(), 1u);
}

TEST_F(SmallControlTest, ScrollBarSnapsDragsAndRepeatsItsArrows)
{
    Z_ScrollBar bar;
    bar.SetLengths(0.02f, 0.04f);
    bar.SetPosition(0.1f, 0.1f);
    bar.SetSize(0.02f, 0.3f);
    bar.SetSnap(1);
    bar.SetStep(0.3f);
    bar.SetPosition(0.95f);
    EXPECT_NEAR(bar.GetPosition(), 0.9f, 1e-6f);
    bar.SetPosition(1.0f);
    EXPECT_EQ(bar.GetPosition(), 1.0f);
    bar.SetSnap(0);
    // A click on the track centres the thumb under the pointer and drags on.
    bar.SetPosition(0.0f);
    bar.MouseDown(0.11f, 0.25f);
    const float* t = bar.GetThumbRect();
    EXPECT_NEAR((t[1] + t[3]) / 2.0f, 0.25f, 1e-5f);
    EXPECT_TRUE(bar.IsActive());
    bar.MouseMove(0.11f, 0.3f);
    EXPECT_NEAR((t[1] + t[3]) / 2.0f, 0.3f, 1e-5f);
    bar.Release();
    // Held arrow: one step at once, again after more than 150 ms, then every
    // more than 50 ms; not while the pointer is off the arrow.
    PlatTime_InstallFakeClock(10000);
    bar.SetStep(0.01f);
    bar.SetPosition(0.5f);
    bar.MouseDown(0.11f, 0.39f);  // arrow 2
    const struct {
        uint32_t advance;
        float position;
    } steps[] = {{0, 0.51f}, {150, 0.51f}, {1, 0.52f}, {50, 0.52f}, {1, 0.53f}, {51, 0.54f}};
    for (const auto& s : steps) {
        PlatTime_FakeAdvance(s.advance);
        bar.AutoRepeat();
        EXPECT_NEAR(bar.GetPosition(), s.position, 1e-5f) << s.advance;
    }
    bar.MouseMove(0.5f, 0.5f);
    PlatTime_FakeAdvance(100);
    bar.AutoRepeat();
    EXPECT_NEAR(bar.GetPosition(), 0.54f, 1e-5f);
    PlatTime_RemoveFakeClock();
    // Too short for its arrows and thumb: dragging does nothing, arrows still step.
    Z_ScrollBar small;
    small.SetLengths(0.02f, 0.04f);
    small.SetSize(0.02f, 0.07f);
    small.SetStep(0.25f);
    small.MouseDown(0.01f, 0.035f);
    small.MouseMove(0.01f, 0.06f);
    EXPECT_EQ(small.GetPosition(), 0.0f);
    small.Release();
    small.MouseDown(0.01f, 0.065f);
    EXPECT_EQ(small.GetPosition(), 0.25f);
}

// Every control keeps the colour and disabled colour of its record.
TEST_F(SmallControlTest, EveryKindKeepsTheColoursOfItsRecord)
{
    ScreenDesc d;
    const char* kinds[] = {"picture",    "button",      "label",       "editbox",     "listbox",
                           "combobox",   "checkbox",    "statebutton", "radiogroup",  "progressbar",
                           "modelview",  "textbutton",  "modelbutton", "effectview"};
    uint32_t id = 1;
    for (const char* kind : kinds)
        d.Add(kind, {{"id", std::to_string(id++)}, {"color", "0xFF123456"}, {"disabled", "0xFF654321"}});
    Z_Screen* s = Z_Screen::FromHandle(LoadScreen(d));
    ASSERT_NE(s, nullptr);
    for (Z_Control* c : s->GetControls()) {
        EXPECT_EQ(c->GetColor().packed, 0xFF123456u) << c->GetType();
        EXPECT_EQ(c->GetDisabledColor().packed, 0xFF654321u) << c->GetType();
    }
    // What is drawn follows them.
    auto* state = static_cast<Z_StateButton*>(s->FindControl(8));
    auto* view = static_cast<Z_ModelView*>(s->FindControl(11));
    auto* text = static_cast<Z_TextButton*>(s->FindControl(12));
    EXPECT_EQ(view->GetElement().m_Color.packed, 0xFF123456u);
    EXPECT_EQ(text->GetTextElement().GetColor().packed, 0xFF123456u);
    s->DisableControl(view);
    s->DisableControl(text);
    s->DisableControl(state);
    EXPECT_EQ(view->GetElement().m_Color.packed, 0xFF654321u);
    EXPECT_EQ(text->GetTextElement().GetColor().packed, 0xFF654321u);
}

// A bad record refuses the whole screen, naming the control's id; nothing of
// it stays cached.
TEST_F(SmallControlTest, BadRecordsRefuseTheScreenWithTheControlsId)
{
    const struct {
        const char* kind;
        Values values;
        const char* message;
    } cases[] = {
        {"statebutton", {{"id", "41"}, {"states", "0"}}, "control 41: a state button with a state count of 0"},
        {"listbox", {{"id", "42"}, {"w", "-0.2"}}, "control 42:"},
        {"listbox", {{"id", "43"}, {"rowheight", "-0.05"}}, "control 43:"},
        {"combobox", {{"id", "44"}, {"list.id", "45"}, {"list.marginx", "-1"}}, "control 45:"},
        {"listbox", {{"id", "46"}, {"vbar.id", "47"}, {"vbar.thumblen", "-1"}}, "control 47:"},
        {"modelview", {{"id", "48"}, {"model", "missing.mdl"}}, "control 48: its model does not load"},
        {"modelbutton", {{"id", "49"}, {"model", "missing.mdl"}}, "control 49: its model does not load"},
    };
    for (const auto& k : cases) {
        ScreenDesc d;
        d.Add("picture", {{"id", "1"}});
        d.Add(k.kind, k.values);
        EXPECT_EQ(LoadScreen(d, "bad.zsr"), nullptr) << k.message;
        EXPECT_EQ(Z_Screen::GetLoadError().GetUtf8().rfind(k.message, 0), 0u) << Z_Screen::GetLoadError().GetUtf8();
        EXPECT_EQ(Z_Screen::GetCachedCount(), 0u);
    }
}

}  // namespace
