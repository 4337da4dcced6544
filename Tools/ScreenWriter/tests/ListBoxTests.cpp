// The list box and the combo box: visible rows and the scroll bars, the
// text mode's wrapping and newest-row view, the highlight cut to the visible
// band, keys and hover selection through the screen, and the combo box's
// open and close sequences.
#include "support/ScreenFixture.h"

#include <cmath>
#include <sstream>

namespace {

using Values = std::map<std::string, std::string>;

class ListBoxTest : public ScreenFixture
{
protected:
    // A list at (0.1, 0.1), 0.4 x 0.3, margins 0.01, rows 0.05 high, bars
    // 0.02 thick; more values override these.
    Z_ListBox* OpenList(const Values& more = {}, uint32_t rows = 0)
    {
        Values v = {{"name", "List"},        {"id", "1"},         {"x", "0.1"},       {"y", "0.1"},
                    {"w", "0.4"},           {"h", "0.3"},        {"marginx", "0.01"}, {"marginy", "0.01"},
                    {"rowheight", "0.05"},  {"fontsize", "0.03"}, {"font", FontName()}, {"vbar.w", "0.02"},
                    {"vbar.arrowlen", "0.02"}, {"vbar.thumblen", "0.02"}, {"hbar.h", "0.02"}};
        for (const auto& [key, value] : more)
            v[key] = value;
        ScreenDesc d;
        d.Add("listbox", v);
        m_Screen = Z_Screen::FromHandle(LoadScreen(d));
        EXPECT_NE(m_Screen, nullptr);
        OpenAll(m_Screen);
        CallbackLog::Install(m_Screen);
        m_Screen->m_Callbacks.listSelection = [](Z_Control* c, Z_Screen*) {
            CallbackLog::events.push_back("select " + std::to_string(static_cast<Z_ListBox*>(c)->GetSelection()));
            return 0;
        };
        auto* list = static_cast<Z_ListBox*>(m_Screen->FindControl(1));
        for (uint32_t i = 0; i < rows; ++i)
            list->AddItem(Z_String(("row " + std::to_string(i)).c_str()), i);
        return list;
    }

    // Width of a text in the fixture's font at size 0.03.
    float TextWidth(const char* text)
    {
        Z_TextElement t;
        t.SetFontFamily(Font());
        t.SetSize(0.03f);
        t.SetText(Z_String(text));
        return t.MeasureRange(0, Z_String(text).GetLength() - 1);
    }

    Z_Screen* m_Screen = nullptr;
};

TEST_F(ListBoxTest, VisibleRowsFollowTheRoomAndTheBarAppearsWhenRowsDoNotFit)
{
    // The room is 0.3 - 2 x 0.01 = 0.28: five rows of 0.05 fit.
    const struct {
        uint32_t rows, shown, visible;
    } cases[] = {{0, 0, 0}, {5, 0, 5}, {6, 1, 6}, {7, 1, 7}, {20, 1, 7}};
    for (const auto& k : cases) {
        Z_Screen::ReleaseAll();
        Z_ListBox* list = OpenList({}, k.rows);
        EXPECT_EQ(list->IsVerticalShown(), k.shown) << k.rows;
        EXPECT_EQ(list->GetVisibleRows(), k.visible) << k.rows;
        EXPECT_EQ(list->IsHorizontalShown(), 0u);
    }
    // Removing the widest row shrinks the horizontal range.
    Z_Screen::ReleaseAll();
    Z_ListBox* list = OpenList({}, 2);
    list->AddItem(Z_String("a row much wider than the list can show"), 9);
    EXPECT_EQ(list->IsHorizontalShown(), 1u);
    const float wide = list->GetWidest();
    EXPECT_EQ(list->RemoveItem(2), 1u);
    EXPECT_LT(list->GetWidest(), wide);
    EXPECT_EQ(list->IsHorizontalShown(), 0u);
    EXPECT_EQ(list->RemoveItem(7), 0u);
}

TEST_F(ListBoxTest, TextModeWrapsBeforeAWordOnceTheRowWithItsSpaceFillsTheRoom)
{
    // Room = width - 2 x margin - bar width; make "aaaa bbbb" fit exactly.
    const float room = TextWidth("aaaa bbbb");
    const float width = room + 2.0f * 0.01f + 0.02f;
    Z_ListBox* list = OpenList({{"textmode", "1"}, {"w", std::to_string(width)}, {"h", "0.5"}});
    list->AddItem(Z_String("aaaa bbbb cccc"), 7);
    list->AddItem(Z_String("abcdefghijklmnopqrstuvwxyz"), 7);  // one word wider than the room
    list->AddItem(Z_String("aaaa"), 7);
    const char* expected[] = {"aaaa", "bbbb", "cccc", "abcdefghijklmnopqrstuvwxyz", "aaaa"};
    ASSERT_EQ(list->GetRowCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        Z_String text;
        list->GetItemText(i, text);
        EXPECT_EQ(text.GetUtf8(), expected[i]) << i;
        EXPECT_EQ(list->GetItemValue(i), 0u);
    }
    // Rows of a text list are never chosen, changed or removed.
    list->SetSelection(1);
    m_Screen->OnLeftDown(0.15f, 0.13f, 0);
    EXPECT_EQ(list->GetSelection(), -1);
    EXPECT_EQ(list->InsertItem(0, Z_String("x"), Z_Color(0xFFFFFFFFu), 1), 0u);
    EXPECT_EQ(list->SetItem(0, Z_String("x"), 1), 0u);
    EXPECT_EQ(list->RemoveItem(0), 0u);
}

TEST_F(ListBoxTest, TextModeKeepsTheNewestRowInViewOnceTheBarShows)
{
    Z_ListBox* list = OpenList({{"textmode", "1"}});
    for (int i = 0; i < 6; ++i)
        list->AddItem(Z_String(("line " + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(list->IsVerticalShown(), 1u);
    EXPECT_EQ(list->GetTopRow(), 0u);  // the bar was hidden when the sixth line came
    list->AddItem(Z_String("line 6"), 0);
    EXPECT_FLOAT_EQ(list->GetVerticalBar().GetPosition(), 1.0f);
    // The last row ends the horizontal bar's height above the bottom margin,
    // although that bar is hidden.
    const float bottom = list->GetFirstRowY() + 7.0f * 0.05f;
    EXPECT_NEAR(bottom, 0.1f + 0.3f - 0.01f - 0.02f, 1e-5f);
    EXPECT_EQ(list->GetTopRow(), 1u);
}

TEST_F(ListBoxTest, ASelectedRowHalfOutOfViewGetsAHighlightCutToTheBand)
{
    Z_ListBox* list = OpenList({}, 10);
    list->SetSelection(0);
    // Scroll row 0 half a row above the band: p x (hh + n rh - room) = rh / 2.
    const float p = 0.025f / (0.02f + 10 * 0.05f - 0.28f);
    list->GetVerticalBar().SetPosition(p);
    list->Refresh();
    const Z_ImageElement& h = list->GetHighlight();
    EXPECT_NEAR(h.GetY(), (0.1f + 0.01f) * H, 0.05f);
    EXPECT_NEAR(h.GetHeight(), 0.025f * H, 0.05f);
    float u = 0.0f, v = 0.0f;
    h.GetAnimator().GetCornerUV(2, &u, &v);  // top left
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    h.GetAnimator().GetCornerUV(0, &u, &v);  // bottom left
    EXPECT_NEAR(v, 1.0f, 1e-4f);
    // Wholly out of view: no highlight.
    list->GetVerticalBar().SetPosition(1.0f);
    list->Refresh();
    EXPECT_EQ(h.GetHeight(), 0.0f);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAtItsEndsOnlyInward)
{
    Z_ListBox* list = OpenList({}, 3);
    m_Screen->SetFocus(list);
    CallbackLog::events.clear();
    m_Screen->OnUp(0);  // no selection: nothing
    EXPECT_EQ(list->GetSelection(), -1);
    m_Screen->OnDown(0);
    m_Screen->OnDown(0);
    m_Screen->OnDown(0);
    m_Screen->OnDown(0);  // at the last row: stays
    EXPECT_EQ(list->GetSelection(), 2);
    m_Screen->OnLeft(0);  // no callback
    m_Screen->OnUp(0);
    EXPECT_EQ(list->GetSelection(), 0);
    m_Screen->OnUp(0);
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(CallbackLog::Joined(), "select -1, select 0, select 1, select 2, select 2, select 0, select 0");
}

TEST_F(ListBoxTest, HoverSelectFollowsThePointerAndReportsEachChange)
{
    Z_ListBox* list = OpenList({{"hoverselect", "1"}}, 4);
    m_Screen->SetFocus(list);
    CallbackLog::events.clear();
    // Row i spans 0.11 + 0.05 i .. 0.16 + 0.05 i.
    for (float y : {0.12f, 0.13f, 0.22f, 0.5f})
        m_Screen->UpdateHover(0.2f, y, 0);
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_EQ(CallbackLog::Joined(), "select 0, select 2");
    // A click picks a row and reports it; one on the bar does not.
    m_Screen->OnLeftDown(0.2f, 0.17f, 0);
    EXPECT_EQ(list->GetSelection(), 1);
    // Disabled rows all show the disabled row colour.
    m_Screen->DisableControl(list);
    EXPECT_EQ(list->GetRow(1).text.GetColor().packed, Z_Color(0xFF808080u).packed);
    m_Screen->EnableControl(list);
    EXPECT_EQ(list->GetRow(0).text.GetColor().packed, Z_Color(0xFFFFFFFFu).packed);
}

// --- Combo box ---------------------------------------------------------------

class ComboBoxTest : public ListBoxTest
{
protected:
    // A combo at (0.1, 0.1), 0.3 x 0.05, its list 0.2 high below it.
    Z_ComboBox* OpenCombo(uint32_t rows, const Values& more = {})
    {
        Values v = {{"name", "Combo"},        {"id", "2"},           {"x", "0.1"},          {"y", "0.1"},
                    {"w", "0.3"},            {"h", "0.05"},         {"font", FontName()},  {"list.w", "0.3"}, {"list.h", "0.2"},
                    {"list.rowheight", "0.05"}, {"list.font", FontName()}, {"list.vbar.w", "0.02"},
                    {"list.vbar.arrowlen", "0.02"}, {"list.vbar.thumblen", "0.02"}, {"list.id", "3"}};
        for (const auto& [key, value] : more)
            v[key] = value;
        ScreenDesc d;
        d.Add("combobox", v);
        d.Add("picture", {{"name", "Elsewhere"}, {"id", "9"}, {"x", "0.7"}, {"y", "0.7"}, {"w", "0.2"}, {"h", "0.2"}});
        m_Screen = Z_Screen::FromHandle(LoadScreen(d));
        EXPECT_NE(m_Screen, nullptr);
        OpenAll(m_Screen);
        CallbackLog::Install(m_Screen);
        m_Screen->m_Callbacks.comboSelection = [](Z_Control* c, Z_Screen*) {
            CallbackLog::events.push_back("combo " + std::to_string(static_cast<Z_ComboBox*>(c)->GetChosenIndex()));
            return 0;
        };
        auto* combo = static_cast<Z_ComboBox*>(m_Screen->FindControl(2));
        for (uint32_t i = 0; i < rows; ++i)
            combo->AddItem(Z_String(("item " + std::to_string(i)).c_str()), i);
        return combo;
    }
};

TEST_F(ComboBoxTest, OpenAndCloseSequences)
{
    // Events: D/U = left down/up at a point; E = Enter. Points: box, arrow,
    // row1 (second row of the open list), bar (the list's scroll bar), out.
    const struct {
        uint32_t rows;
        const char* script;
        uint32_t open;
        int32_t chosen;
        const char* callbacks;
    } cases[] = {
        {3, "D:box", 1, -1, ""},
        // The opening click's release keeps the list open, wherever it is.
        {3, "D:box U:out", 1, -1, ""},
        {3, "D:box U:box D:row1 U:row1", 0, 1, "combo 1"},
        // A press on the box closes it before the release: no choice is reported.
        {3, "D:box U:box D:box U:box", 0, -1, ""},
        {3, "D:box U:box D:out", 0, -1, ""},
        // A release over the list's scroll bar leaves it open.
        {9, "D:box U:box D:bar U:bar", 1, -1, ""},
        {3, "E", 1, -1, ""},
        {3, "E DOWN DOWN E", 0, 1, "combo 1"},
        {3, "D:arrow U:arrow D:row1 U:row1 E", 1, 1, "combo 1"},
    };
    const std::map<std::string, std::pair<float, float>> points = {
        {"box", {0.15f, 0.12f}}, {"arrow", {0.38f, 0.125f}}, {"row1", {0.2f, 0.22f}},
        {"bar", {0.39f, 0.25f}}, {"out", {0.8f, 0.8f}}};
    for (const auto& k : cases) {
        Z_Screen::ReleaseAll();
        Z_ComboBox* combo = OpenCombo(k.rows, {{"arrowh", "0.03"}, {"arroww", "0.03"}});
        m_Screen->SetFocus(combo);
        CallbackLog::events.clear();
        std::istringstream in(k.script);
        std::string step;
        while (in >> step) {
            if (step == "E") {
                m_Screen->OnEnterDown(0);
                m_Screen->OnEnterUp();
                continue;
            }
            if (step == "DOWN") {
                m_Screen->OnDown(0);
                continue;
            }
            const auto [x, y] = points.at(step.substr(2));
            if (step[0] == 'D')
                m_Screen->OnLeftDown(x, y, 0);
            else
                m_Screen->OnLeftUp(x, y, 0);
        }
        std::string combos;
        for (const std::string& e : CallbackLog::events)
            if (e.rfind("combo", 0) == 0)
                combos += (combos.empty() ? "" : ", ") + e;
        EXPECT_EQ(combo->IsOpen(), k.open) << k.script;
        EXPECT_EQ(combo->GetChosenIndex(), k.chosen) << k.script;
        EXPECT_EQ(combos, k.callbacks) << k.script;
    }
}

TEST_F(ComboBoxTest, ShownTextColoursAndDropUp)
{
    Z_ComboBox* combo = OpenCombo(3, {{"textcolor", "0xFF102030"}, {"disabledtext", "0xFF405060"}, {"dropup", "1"}});
    combo->SetSelection(2);
    EXPECT_EQ(combo->GetShownText().GetText().GetUtf8(), "item 2");
    EXPECT_EQ(combo->GetShownText().GetColor().packed, 0xFF102030u);
    combo->SetSelection(-1);
    EXPECT_TRUE(combo->GetShownText().GetText().IsEmpty());
    // A disabled box keeps its disabled text colour through a new choice.
    m_Screen->DisableControl(combo);
    combo->SetSelection(1);
    EXPECT_EQ(combo->GetShownText().GetColor().packed, 0xFF405060u);
    // Dropping up, the list's bottom touches the box's top.
    EXPECT_NEAR(combo->GetList().GetY() + combo->GetList().GetHeight(), 0.1f, 1e-6f);
    // The list clamps; the chosen index may hold the row count.
    combo->SetSelection(7);
    EXPECT_EQ(combo->GetChosenIndex(), 3);
    EXPECT_EQ(combo->GetList().GetSelection(), 2);
}

}  // namespace
