// The edit box: key scripts of typing, caret and word moves, selection,
// deletion, the filter and the maximum length, routed through the screen;
// the paste rule with the system clipboard; mouse placement and scrolling.
#include "support/ScreenFixture.h"

#include <cstdlib>
#include <sstream>

#include "Platform/PlatWindow.h"
#include "z_standard/Z_String.h"

#include <SDL.h>

namespace {

class EditBoxTest : public ScreenFixture
{
protected:
    // A screen with one focused edit box 0.5 wide.
    Z_EditBox* Open(uint32_t maxLength, uint32_t filter = 0, float width = 0.5f)
    {
        Z_Screen::ReleaseAll();
        ScreenDesc d;
        d.Add("editbox", {{"name", "Edit"}, {"id", "1"}, {"x", "0.1"}, {"y", "0.1"}, {"w", std::to_string(width)},
                          {"h", "0.05"}, {"font", FontName()}, {"maxlength", std::to_string(maxLength)},
                          {"filter", std::to_string(filter)}, {"marginx", "0.01"}});
        m_Screen = Z_Screen::FromHandle(LoadScreen(d));
        EXPECT_NE(m_Screen, nullptr);
        OpenAll(m_Screen);
        CallbackLog::Install(m_Screen);
        m_Screen->m_Callbacks.editChanged = [](Z_Control*, Z_Screen*) {
            CallbackLog::events.push_back("changed");
            return 0;
        };
        auto* box = static_cast<Z_EditBox*>(m_Screen->FindControl(1));
        m_Screen->SetFocus(box);
        return box;
    }

    // Runs a script of keys: "t:text" types the text; a key name with
    // optional "^" (Ctrl) and "+" (Shift) in front: BS, DEL, HOME, END, L, R,
    // ALL.
    void Run(const std::string& script)
    {
        std::istringstream in(script);
        std::string token;
        while (in >> token) {
            if (token.rfind("t:", 0) == 0) {
                for (size_t i = 2; i < token.size(); ++i)
                    m_Screen->OnChar(token[i] == '_' ? u' ' : static_cast<uint16_t>(token[i]));
                continue;
            }
            uint32_t mods = 0;
            while (token[0] == '^' || token[0] == '+') {
                mods |= token[0] == '^' ? 1u : 4u;
                token.erase(0, 1);
            }
            if (token == "BS")
                m_Screen->OnBackspace(mods);
            else if (token == "DEL")
                m_Screen->OnDelete(mods);
            else if (token == "HOME")
                m_Screen->OnHome(mods);
            else if (token == "END")
                m_Screen->OnEnd(mods);
            else if (token == "L")
                m_Screen->OnLeft(mods);
            else if (token == "R")
                m_Screen->OnRight(mods);
            else if (token == "ALL")
                m_Screen->OnSelectAll();
            else
                ADD_FAILURE() << "unknown key " << token;
        }
    }

    Z_Screen* m_Screen = nullptr;
};

TEST_F(EditBoxTest, KeyScripts)
{
    const struct {
        uint32_t maxLength, filter;
        const char* start;  // set with SetText (caret at its end)
        const char* script;
        const char* text;
        uint32_t caret, selStart, selEnd;
    } cases[] = {
        {64, 0, "", "t:abc", "abc", 3, 3, 3},
        {5, 0, "", "t:abcdefg", "abcde", 5, 5, 5},
        {64, 1, "", "t:-a3.0x", "3.0", 3, 3, 3},
        {64, 2, "", "t:12ab", "", 0, 0, 0},
        // Ctrl+Backspace at the end takes the last word and keeps the space.
        {64, 0, "hello world", "^BS", "hello ", 6, 6, 6},
        {64, 0, "hello world", "HOME ^DEL", " world", 0, 0, 0},
        {64, 0, "hello world", "L L L L L L +HOME", "hello world", 0, 0, 5},
        {64, 0, "hello world", "HOME R R +END", "hello world", 11, 2, 11},
        {64, 0, "hello world", "^L", "hello world", 6, 6, 6},
        {64, 0, "hello world", "^L ^L", "hello world", 0, 0, 0},
        {64, 0, "hello world", "HOME ^R ^R", "hello world", 11, 11, 11},
        {64, 0, "hello world", "+L +L", "hello world", 9, 9, 11},
        {64, 0, "hello world", "+^L", "hello world", 6, 6, 11},
        {64, 0, "hello world", "+L +L L", "hello world", 8, 8, 8},
        {64, 0, "hello world", "ALL BS", "", 0, 0, 0},
        {64, 0, "abc", "L L DEL", "ac", 1, 1, 1},
        {64, 0, "abc", "HOME BS", "abc", 0, 0, 0},
        {64, 0, "abc", "DEL", "abc", 3, 3, 3},
        {64, 0, "abc", "+L t:X", "abX", 3, 3, 3},
        // A full box refuses a character instead of replacing the selection.
        {5, 0, "abcde", "ALL t:x", "abcde", 0, 0, 5},
        {5, 0, "abcdefgh", "", "abcde", 5, 5, 5},
    };
    for (const auto& k : cases) {
        Z_EditBox* box = Open(k.maxLength, k.filter);
        box->SetText(Z_String(k.start));
        Run(k.script);
        const std::string where = std::string(k.start) + " / " + k.script;
        EXPECT_EQ(box->GetText().GetUtf8(), k.text) << where;
        EXPECT_EQ(box->GetCaret(), k.caret) << where;
        EXPECT_EQ(box->GetSelectionStart(), k.selStart) << where;
        EXPECT_EQ(box->GetSelectionEnd(), k.selEnd) << where;
        Z_Screen::ReleaseAll();
    }
}

TEST_F(EditBoxTest, EditsRaiseTheChangedCallbackAndMaximumLengthIsCapped)
{
    Z_EditBox* box = Open(5000);
    EXPECT_EQ(box->GetMaxLength(), 1024u);
    CallbackLog::events.clear();
    Run("t:ab BS HOME DEL L");
    EXPECT_EQ(CallbackLog::Joined(), "changed, changed, changed, changed");
}

TEST_F(EditBoxTest, FocusPutsTheCaretAtTheStartAndAClickUnderThePointer)
{
    Z_EditBox* box = Open(64);
    box->SetText(Z_String("abcdef"));
    m_Screen->SetFocus(nullptr);
    m_Screen->SetFocus(box);
    EXPECT_EQ(box->GetCaret(), 0u);
    const Z_TextElement& t = box->GetTextElement();
    const float left = 0.1f + 0.01f;
    auto at = [&](uint32_t i, float part) { return left + t.MeasureRange(0, i - 1) + part * t.MeasureRange(i, i); };
    const struct {
        float x;
        uint32_t caret;
    } cases[] = {{left + 0.2f * t.MeasureRange(0, 0), 0}, {at(2, 0.3f), 2}, {at(2, 0.7f), 3}, {at(5, 0.9f), 6},
                 {0.59f, 6}, {0.105f, 0}};
    for (const auto& k : cases) {
        m_Screen->OnLeftDown(k.x, 0.12f, 0);
        m_Screen->OnLeftUp(k.x, 0.12f, 0);
        EXPECT_EQ(box->GetCaret(), k.caret) << k.x;
    }
    // A double click selects the word under the pointer.
    box->SetText(Z_String("one two three"));
    m_Screen->OnLeftDoubleClick(at(5, 0.2f), 0.12f, 0);
    EXPECT_EQ(box->GetSelectionStart(), 4u);
    EXPECT_EQ(box->GetSelectionEnd(), 7u);
}

TEST_F(EditBoxTest, ALongTextScrollsToKeepTheCaretInView)
{
    Z_EditBox* box = Open(200, 0, 0.2f);
    box->SetText(Z_String(std::string(40, 'a').c_str()));
    const float room = 0.2f - 0.02f;
    // At the end, the characters from the first shown to the caret fill the room.
    const Z_TextElement& t = box->GetTextElement();
    EXPECT_GT(box->GetFirstVisible(), 0u);
    EXPECT_LE(t.MeasureRange(box->GetFirstVisible(), 39), room + 1e-6f);
    EXPECT_GT(t.MeasureRange(box->GetFirstVisible() - 1, 39), room);
    // Home shows the start; moving right by keys past the edge leaves about
    // 0.05 of the screen of text beyond the caret.
    Run("HOME");
    EXPECT_EQ(box->GetFirstVisible(), 0u);
    while (box->GetFirstVisible() == 0 && box->GetCaret() < 40)
        Run("R");
    const uint32_t first = box->GetFirstVisible(), caret = box->GetCaret();
    EXPECT_LT(caret, 20u);
    EXPECT_LT(t.MeasureRange(first, caret), room - 0.02f);
    EXPECT_LE(t.MeasureRange(first, caret + 2), room + 1e-6f);
    // The caret image stays inside the box.
    const float caretX = box->GetCaretImage().GetX() / W;
    EXPECT_GE(caretX, 0.1f);
    EXPECT_LE(caretX, 0.3f);
}

// The paste rule, with the system clipboard of a real display (skipped
// without one).
TEST_F(EditBoxTest, PastesThroughTheSystemClipboardWithinTheMaximumLength)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0 || !PlatVideoInit())
        GTEST_SKIP() << "no display";
    struct VideoDown {
        ~VideoDown() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    } down;
    PlatWindow* window = PlatWindowCreate("clipboard", 64, 64, PLAT_WINDOW_HIDDEN);
    const struct {
        const char* clip;
        const char* script;
        const char* text;
    } cases[] = {
        {"x", "t:abc", "abcx"},         // 3 + 1 < 5
        {"xy", "t:abc", "abc"},         // 3 + 2 reaches 5: refused
        {"xy", "t:abc +L", "abxy"},     // the selection goes first: 2 + 2 < 5
        {"7.", "t:ab HOME", "7.ab"},    // at the caret
    };
    for (const auto& k : cases) {
        Z_EditBox* box = Open(5);
        Run(k.script);
        ASSERT_TRUE(SDL_SetClipboardText(k.clip) == 0) << SDL_GetError();
        m_Screen->OnPaste();
        EXPECT_EQ(box->GetText().GetUtf8(), k.text) << k.clip << " / " << k.script;
        Z_Screen::ReleaseAll();
    }
    // Copy and cut put the selection on the system clipboard.
    Z_EditBox* box = Open(64);
    box->SetText(Z_String("hello world"));
    Run("+^L");
    m_Screen->OnCopy();
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "world");
    SDL_free(text);
    m_Screen->OnCut();
    EXPECT_EQ(box->GetText().GetUtf8(), "hello ");
    // A digits-only box refuses a paste it could not type.
    Z_EditBox* digits = Open(64, 1);
    SDL_SetClipboardText("12a");
    m_Screen->OnPaste();
    EXPECT_TRUE(digits->GetText().IsEmpty());
    if (window)
        PlatWindowDestroy(window);
}

}  // namespace

// The system's D-Bus library, started by SDL's video set-up for the
// clipboard test, keeps a block for the life of the process; the leak
// checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
