/*
 * Implements a one-line text field with a caret, a selection, horizontal scrolling, clipboard use
 * and mouse selection. Caret positions are indices between characters, from 0 to the length, and
 * the selection is the half-open range m_SelStart to m_SelEnd, normally derived from the caret and
 * a fixed anchor. The whole string is laid out shifted left by the part before m_FirstVisible, and
 * a clip rectangle hides the rest. Edits therefore follow one path: change the text, set the
 * caret, collapse the selection, scroll the caret into view, then clip again. Mouse moves beyond
 * an edge leave a flag that Update acts on each frame.
 */
#include "gui/Z_EditBox.h"

#include <algorithm>
#include <string>

#include "gui/Z_Screen.h"
#include "z_standard/Z_TableReader.h"

namespace {

// Each mask covers two bits, and either bit counts as the key being held. A mods value of 4 or 8
// means Shift, and 5 means Ctrl and Shift together.
constexpr uint32_t EDIT_CTRL = 3;
constexpr uint32_t EDIT_SHIFT = 12;

// The negated comparison also sends NaN to 0, which a plain v < 0 test would let through.
float EditClamp01(float v)
{
    return !(v >= 0.0f) ? 0.0f : std::min(v, 1.0f);
}

}  // namespace

Z_EditBox::Z_EditBox()
    : m_SelectionColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_CaretColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_SelectionHeight(0.01f),
      m_CaretHeight(0.01f),
      m_Filter(0),
      m_TextSize(0.02f),
      m_MarginX(0.0f),
      m_MarginY(0.0f),
      m_MaxLength(128),
      m_TextColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledTextColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_Caret(0),
      m_FirstVisible(0),
      m_Anchor(0),
      m_SelStart(0),
      m_SelEnd(0),
      m_WordStart(0),
      m_WordEnd(0),
      m_Dragging(0),
      m_WordSelecting(0),
      m_ScrollLeft(0),
      m_ScrollRight(0),
      m_RestartCaret(0)
{
    m_Text.SetHAlign(1);
    m_Text.SetVAlign(0);
    m_Text.SetSize(m_TextSize);
}

// --- Geometry ----------------------------------------------------------------

float Z_EditBox::Width(uint32_t first, uint32_t last) const
{
    // Both ends are included: the text before index n is measured up to n - 1, and a single
    // character i as (i, i).
    return m_Text.MeasureRange(first, last);
}

// Moves the start of the string left by the width of the hidden characters, so the first visible
// one lands on the margin. With m_X 0.2, a margin of 0.01 and 0.05 of hidden text, the string
// starts at 0.16.
void Z_EditBox::PlaceText()
{
    const float before = m_FirstVisible > 0 ? Width(0, m_FirstVisible - 1) : 0.0f;
    m_Text.SetPosition(m_X + m_MarginX - before, m_Y + m_Height / 2.0f);
}

// The right edge of the clip is the end of the last character that FitForward accepts, not the
// margin, so a character that only partly fits is not shown. The result depends on the text, the
// size and m_FirstVisible, so it must be redone after a change to one of them.
void Z_EditBox::ClipText()
{
    const uint32_t v = m_Text.FitForward(m_Width - 2.0f * m_MarginX, m_FirstVisible);
    const float left = m_X + m_MarginX;
    m_Text.SetClipRect(left, m_Y + m_MarginY, left + Width(m_FirstVisible, v), m_Y + m_Height - m_MarginY);
}

void Z_EditBox::SetCaret(uint32_t index)
{
    // The clamp lets callers pass m_Caret + 1 at the end of the text. This method neither scrolls
    // nor touches the anchor or the selection; callers do that afterwards, and AfterScroll calls
    // it again once the view has moved.
    index = std::min(index, Length());
    PlaceText();
    m_Caret = index;
    // The caret is normally three character spacings wide, and starting it two spacings early
    // makes it straddle the gap after the previous character. With a spacing of 0.001 it starts
    // 0.002 before the end of the measured text.
    const float offset =
        index == m_FirstVisible ? 0.0f : Width(m_FirstVisible, index - 1) - 2.0f * m_Text.GetCharSpacing();
    m_CaretImage.SetPosition(m_X + m_MarginX + offset, m_Y + (m_Height - m_CaretHeight) / 2.0f);
}

void Z_EditBox::SizeCaret()
{
    // A font with no spacing would give a caret of no width, so 0.003 is used instead.
    const float s = 3.0f * m_Text.GetCharSpacing();
    m_CaretImage.SetSize(s > 0.0f ? s : 0.003f, m_CaretHeight);
}

// Derives the range from the caret and the anchor, whichever comes first. In word mode the word
// first picked always stays inside: caret 2 and anchor 4 with the word 4 to 7 give 2 to 7.
void Z_EditBox::PlaceSelection()
{
    uint32_t start = std::min(m_Caret, m_Anchor), end = std::max(m_Caret, m_Anchor);
    if (m_WordSelecting) {
        start = std::min(start, m_WordStart);
        end = std::max(end, m_WordEnd);
    }
    m_SelStart = start;
    m_SelEnd = end;
    if (start == end)
        return;
    const float inner = m_X + m_MarginX;
    // A selection that begins before the visible text is drawn from the left margin.
    const float left = inner + (m_FirstVisible < start ? Width(m_FirstVisible, start - 1) : 0.0f);
    const uint32_t lastShown = m_Text.FitForward(m_Width, m_FirstVisible);
    // An end beyond the last shown character runs to the right margin. Because lastShown is
    // measured against the full width, margins included, the min below is still needed to keep the
    // bar inside.
    const float right =
        (end == Length() || end <= lastShown) ? inner + Width(m_FirstVisible, end - 1) : m_X + m_Width - m_MarginX;
    m_Selection.SetPosition(left, m_Y + (m_Height - m_SelectionHeight) / 2.0f);
    m_Selection.SetSize(std::max(0.0f, std::min(right, m_X + m_Width - m_MarginX) - left), m_SelectionHeight);
}

// Moving the anchor along matters as much as emptying the range: the next Shift move selects from
// the anchor.
void Z_EditBox::CollapseSelection()
{
    m_Anchor = m_Caret;
    m_SelStart = m_SelEnd = m_Caret;
}

// The bar is placed from the caret and the anchor, not from the arguments, so callers must set
// those two to match first.
void Z_EditBox::SetSelectionRange(uint32_t start, uint32_t end)
{
    m_SelStart = start;
    m_SelEnd = end;
    if (start != end)
        PlaceSelection();
    // PlaceSelection has overwritten the range with its own result, so the requested one is stored
    // again.
    m_SelStart = start;
    m_SelEnd = end;
}

// Callers pass the value m_FirstVisible had before their change. The text, the caret and the clip
// are all measured from it, so a change must redo the three together.
void Z_EditBox::AfterScroll(uint32_t before)
{
    if (m_FirstVisible == before)
        return;
    PlaceText();
    SetCaret(m_Caret);
    ClipText();
}

// Makes the caret the first visible position with no text shown before it, so a drag past the left
// edge scrolls one character at a time.
void Z_EditBox::ScrollBack()
{
    const uint32_t before = m_FirstVisible;
    if (m_FirstVisible > 0 && m_Caret < m_FirstVisible)
        m_FirstVisible = m_Caret;
    AfterScroll(before);
}

void Z_EditBox::ScrollForward()
{
    const uint32_t before = m_FirstVisible;
    const float room = m_Width - 2.0f * m_MarginX;
    // Measures up to the character before the caret. If that is too wide, the view is chosen
    // backwards from that character, which puts it at the right end of the box.
    if (m_Caret > 0 && Width(m_FirstVisible, m_Caret - 1) > room)
        m_FirstVisible = m_Text.FitBackward(room, m_Caret - 1);
    AfterScroll(before);
}

// Unlike ScrollBack, this also acts when the caret sits exactly on the left edge, and it reveals
// up to 0.05 of the text before it so the user sees what comes next. The min gives FitBackward a
// real character when the caret is at the end.
void Z_EditBox::ScrollBackMargin()
{
    const uint32_t before = m_FirstVisible;
    if (m_FirstVisible > 0 && m_Caret <= m_FirstVisible && Length() > 0)
        m_FirstVisible = m_Text.FitBackward(0.05f, std::min(m_Caret, Length() - 1));
    AfterScroll(before);
}

// Looks up to 0.05 past the caret for the character that should be last in view, then works
// backwards from it to find the first. At the end of the text there is no character after the
// caret, so the last one is used.
void Z_EditBox::ScrollForwardMargin()
{
    const uint32_t before = m_FirstVisible;
    const float room = m_Width - 2.0f * m_MarginX;
    if (Length() > 0) {
        const uint32_t c = m_Caret == Length() ? m_Caret - 1 : m_Caret;
        if (Width(m_FirstVisible, c) > room)
            m_FirstVisible = m_Text.FitBackward(room, m_Text.FitForward(0.05f, c));
    }
    AfterScroll(before);
}

// Leaves m_Caret alone, so callers have to set the caret afterwards.
void Z_EditBox::ResetView()
{
    m_FirstVisible = 0;
    m_Anchor = 0;
    m_SelStart = m_SelEnd = 0;
    m_WordStart = m_WordEnd = 0;
    m_WordSelecting = 0;
    m_Dragging = 0;
    m_ScrollLeft = m_ScrollRight = 0;
}

// --- Words -----------------------------------------------------------------

void Z_EditBox::PreviousWord()
{
    if (m_Caret == 0)
        return;
    // Skips the spaces before the caret, then the word before them, and stops on its first letter.
    // In "ab cd " the caret goes from 6 to 3. The selection is updated from the anchor, so a
    // caller that wants none must collapse it afterwards.
    uint32_t i = m_Caret;
    while (i > 0 && At(i - 1) == u' ')
        --i;
    while (i > 0 && At(i - 1) != u' ')
        --i;
    SetCaret(i);
    ScrollBackMargin();
    PlaceSelection();
}

// Stops at the end of a word, not at the start of the next: in "ab cd" the caret goes from 0 to 2,
// then from 2 to 5.
void Z_EditBox::NextWord()
{
    const uint32_t n = Length();
    uint32_t i = m_Caret;
    while (i < n && At(i) == u' ')
        ++i;
    while (i < n && At(i) != u' ')
        ++i;
    SetCaret(i);
    ScrollForwardMargin();
    PlaceSelection();
}

// Grows outwards from the caret to the nearest spaces, leaving the anchor at the start of the word
// and the caret at its end. Only the space character divides words. In "ab cd" a caret at 4
// selects 3 to 5, while a caret with spaces on both sides gives an empty range.
void Z_EditBox::SelectWord()
{
    const uint32_t n = Length();
    uint32_t start = m_Caret, end = m_Caret;
    while (start > 0 && At(start - 1) != u' ')
        --start;
    while (end < n && At(end) != u' ')
        ++end;
    m_Anchor = start;
    SetCaret(end);
    PlaceSelection();
}

// --- Editing ---------------------------------------------------------------

void Z_EditBox::Replace(uint32_t first, uint32_t count, const Z_String& with)
{
    // Serves as insert with a count of 0 and as erase with an empty string. first must not exceed
    // the length, since std::u16string::replace throws beyond it, while a count that is too large
    // is cut. The caret and the view are left to the caller.
    const Z_String& text = m_Text.GetText();
    std::u16string s(text.GetWide() ? text.GetWide() : u"", text.GetLength());
    s.replace(first, count, std::u16string(with.GetWide() ? with.GetWide() : u"", with.GetLength()));
    Z_String out("");
    out.Assign(s.c_str(), static_cast<uint32_t>(s.size()));
    m_Text.SetText(out);
}

// Does nothing without a selection, so typing and pasting can call it unconditionally.
void Z_EditBox::DeleteSelection()
{
    if (!HasSelection())
        return;
    const uint32_t start = m_SelStart, end = std::min(m_SelEnd, Length());
    Replace(start, end - start, Z_String(""));
    // The caret goes to where the removed characters began.
    m_Caret = start;
    m_Anchor = m_SelStart = m_SelEnd = m_Caret;
    m_WordSelecting = 0;
    SetCaret(m_Caret);
    ScrollBackMargin();
    // Needed even if the view did not scroll, because the removed text changes which characters
    // fit.
    ClipText();
}

// A character needs a glyph in the font as well as the filter's consent. Filter 0 takes everything
// else, filter 1 takes digits and the full stop, so "3.5" passes but a minus sign does not, and
// other values refuse all input.
bool Z_EditBox::Accepts(uint16_t c) const
{
    if (m_Text.FindGlyph(c) == nullptr)
        return false;
    if (m_Filter == 0)
        return true;
    return m_Filter == 1 && ((c >= u'0' && c <= u'9') || c == u'.');
}

void Z_EditBox::InsertChar(uint16_t c)
{
    if (Length() >= m_MaxLength || !Accepts(c))
        return;
    DeleteSelection();
    const char16_t one[2] = {static_cast<char16_t>(c), 0};
    // The text must grow before the caret moves, since SetCaret clamps to the current length and
    // would hold the caret back at the end.
    Replace(m_Caret, 0, Z_String(one));
    m_RestartCaret = 1;
    SetCaret(m_Caret + 1);
    CollapseSelection();
    ScrollForward();
    ClipText();
}

// A selection is removed as a whole, whatever the modifiers.
void Z_EditBox::Backspace(uint32_t mods)
{
    if (Length() == 0)
        return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (m_Caret == 0)
        return;
    if (!(mods & EDIT_CTRL)) {
        Replace(m_Caret - 1, 1, Z_String(""));
        m_RestartCaret = 1;
        SetCaret(m_Caret - 1);
        CollapseSelection();
        ScrollBackMargin();
        ClipText();
        return;
    }
    // Turns the stretch back to the start of the previous word into a selection and deletes that.
    // In "ab cd" with the caret at 5 the range is 3 to 5, leaving "ab " with the caret at 3.
    m_Anchor = m_Caret;
    PreviousWord();
    SetSelectionRange(m_Caret, m_Anchor);
    DeleteSelection();
}

void Z_EditBox::Delete(uint32_t mods)
{
    if (Length() == 0)
        return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (m_Caret >= Length())
        return;
    if (!(mods & EDIT_CTRL)) {
        // The caret's index stays the same because only text after it goes, so clipping again is
        // enough.
        Replace(m_Caret, 1, Z_String(""));
        m_RestartCaret = 1;
        ClipText();
        return;
    }
    // The caret runs forward to the end of the next word, and DeleteSelection brings it back to
    // where it began. In "ab cd" at 2 this removes 2 to 5.
    m_Anchor = m_Caret;
    NextWord();
    SetSelectionRange(m_Anchor, m_Caret);
    DeleteSelection();
}

// With Shift the anchor is kept and the range becomes 0 to the anchor: caret 6 and anchor 4 end up
// as 0 to 4.
void Z_EditBox::Home(uint32_t mods)
{
    if (!(mods & EDIT_SHIFT))
        CollapseSelection();
    m_RestartCaret = 1;
    SetCaret(0);
    ScrollBackMargin();
    if (mods & EDIT_SHIFT)
        SetSelectionRange(0, m_Anchor);
    else
        CollapseSelection();
}

// The mirror of Home: with Shift the range runs from the anchor to the end of the text.
void Z_EditBox::End(uint32_t mods)
{
    if (!(mods & EDIT_SHIFT))
        CollapseSelection();
    m_RestartCaret = 1;
    SetCaret(Length());
    ScrollForwardMargin();
    if (mods & EDIT_SHIFT)
        SetSelectionRange(m_Anchor, Length());
    else
        CollapseSelection();
}

void Z_EditBox::Left(uint32_t mods)
{
    if (Length() == 0)
        return;
    const bool shift = (mods & EDIT_SHIFT) != 0;
    // Without Shift the selection is dropped at the caret, not at its left edge: with 3 to 6
    // selected and the caret at 6, the caret goes to 5. This comes before the test for index 0 so
    // that the key still clears a selection there.
    if (!shift)
        CollapseSelection();
    if (m_Caret == 0)
        return;
    m_RestartCaret = 1;
    if (mods & EDIT_CTRL)
        PreviousWord();
    else
        SetCaret(m_Caret - 1);
    ScrollBackMargin();
    if (shift)
        PlaceSelection();
    else
        CollapseSelection();
}

void Z_EditBox::Right(uint32_t mods)
{
    if (Length() == 0)
        return;
    const bool shift = (mods & EDIT_SHIFT) != 0;
    // Dropped before the end test, so the key clears a selection even when the caret cannot move.
    if (!shift)
        CollapseSelection();
    if (m_Caret >= Length())
        return;
    m_RestartCaret = 1;
    if (mods & EDIT_CTRL)
        NextWord();
    else
        SetCaret(m_Caret + 1);
    ScrollForwardMargin();
    if (shift)
        PlaceSelection();
    else
        CollapseSelection();
}

// Ctrl copies and Shift pastes; with both held, Ctrl wins.
void Z_EditBox::InsertKey(uint32_t mods)
{
    if (mods & EDIT_CTRL)
        Copy();
    else if (mods & EDIT_SHIFT)
        Paste();
}

void Z_EditBox::Copy()
{
    // Without a selection the clipboard keeps what it had.
    if (!HasSelection())
        return;
    const Z_String& text = m_Text.GetText();
    Z_String part("");
    part.Assign(text.GetWide() + m_SelStart, std::min(m_SelEnd, Length()) - m_SelStart);
    Z_CopyToClipboard(part);
}

void Z_EditBox::Cut()
{
    if (!HasSelection())
        return;
    // The copy must come first, because deleting empties the range it reads.
    Copy();
    DeleteSelection();
}

void Z_EditBox::Paste()
{
    // The whole clipboard text is checked before anything changes, so one refused character
    // rejects the paste and leaves both the text and the selection as they were.
    Z_String clip("");
    Z_PasteFromClipboard(clip);
    const uint32_t n = clip.GetLength();
    // A paste obeys what typing obeys: the filter and the font's glyphs.
    for (uint32_t i = 0; i < n; ++i)
        if (!Accepts(static_cast<uint16_t>(clip[static_cast<int32_t>(i)])))
            return;
    // Selected characters are about to be replaced, so they do not count towards the limit.
    const uint32_t selected = m_SelEnd - m_SelStart;
    if (n == 0 || n + Length() - selected >= m_MaxLength)
        return;
    DeleteSelection();
    Replace(m_Caret, 0, clip);
    SetCaret(m_Caret + n);
    CollapseSelection();
    ScrollBackMargin();
    ScrollForwardMargin();
    ClipText();
}

// Puts the caret at 0 and the anchor at the end, so the view shows the start of the text and a
// following Shift+Right shrinks the selection from the left.
void Z_EditBox::SelectAll()
{
    SetCaret(0);
    ScrollBackMargin();
    m_Anchor = Length();
    SetSelectionRange(0, Length());
}

// --- Mouse -----------------------------------------------------------------

void Z_EditBox::CaretFromPoint(float mx)
{
    // Picks the gap between characters nearest to the pointer. Points beyond the margins give the
    // first visible position or the one after the last shown character.
    const uint32_t n = Length();
    uint32_t caret = 0;
    const float left = m_X + m_MarginX, right = m_X + m_Width - m_MarginX;
    if (n == 0) {
        caret = 0;
    } else if (mx < left) {
        caret = m_FirstVisible;
    } else if (mx > right) {
        caret = m_Text.FitForward(m_Width - 2.0f * m_MarginX, m_FirstVisible) + 1;
    } else if (mx - left < Width(m_FirstVisible, m_FirstVisible) / 2.0f) {
        // The left half of the first character shown.
        caret = m_FirstVisible;
    } else {
        // i is the last character that ends before the pointer, so the pointer is over i + 1, and
        // the half it is in decides the side. With characters 0.01 wide, a pointer 0.024 from the
        // left gives i = 1 and a middle of 0.025, hence caret 2; at 0.027 the caret is 3.
        const uint32_t i = m_Text.FitForward(mx - left, m_FirstVisible);
        if (i + 1 < n) {
            const float charLeft = left + Width(m_FirstVisible, i);
            const float middle = charLeft + Width(i + 1, i + 1) / 2.0f;
            caret = mx < middle ? i + 1 : i + 2;
        } else {
            caret = n;
        }
    }
    SetCaret(caret);
}

void Z_EditBox::MouseDown(float x, float /*y*/, uint32_t mods)
{
    const bool shift = (mods & EDIT_SHIFT) != 0, ctrl = (mods & EDIT_CTRL) != 0;
    // Extends from the word at the old caret to the word under the pointer. The first word is
    // stored before CaretFromPoint moves the caret away from it.
    if (shift && ctrl) {
        SelectWord();
        m_WordStart = m_Anchor;
        m_WordEnd = m_Caret;
        CaretFromPoint(x);
        SelectWord();
        // The anchor goes to the far side of the first word so that both words are covered. In
        // "one two three" with the caret in "two", a click in "one" sets the anchor to 7 and the
        // caret to 0; a click in "three" gives 4 and 13.
        if (m_Caret < m_WordStart) {
            m_Anchor = m_SelEnd = m_WordEnd;
            PreviousWord();
        } else {
            m_Anchor = m_SelStart = m_WordStart;
        }
        m_WordSelecting = 1;
        PlaceSelection();
        return;
    }
    // The anchor is left where it was, so the selection stretches from there to the pointer and
    // the drag continues it.
    if (shift) {
        CaretFromPoint(x);
        PlaceSelection();
        m_Dragging = 1;
        return;
    }
    CaretFromPoint(x);
    if (ctrl) {
        SelectWord();
        m_WordStart = m_SelStart;
        m_WordEnd = m_SelEnd;
        m_WordSelecting = 1;
        return;
    }
    CollapseSelection();
    m_Dragging = 1;
}

// Ends the drag modes only; the selected range stays.
void Z_EditBox::MouseUp()
{
    m_Dragging = 0;
    m_WordSelecting = 0;
}

// Enters word mode, so moving the pointer before the button is released extends the selection by
// whole words.
void Z_EditBox::DoubleClick(float x, float /*y*/)
{
    if (Length() == 0)
        return;
    CaretFromPoint(x);
    SelectWord();
    m_WordStart = m_SelStart;
    m_WordEnd = m_SelEnd;
    m_WordSelecting = 1;
}

void Z_EditBox::MouseMove(float x, float /*y*/)
{
    m_ScrollLeft = m_ScrollRight = 0;
    const float left = m_X + m_MarginX, right = m_X + m_Width - m_MarginX;
    if (m_Dragging) {
        CaretFromPoint(x);
        m_RestartCaret = 1;
        // Beyond the left edge CaretFromPoint returns the first visible index, so one step further
        // back brings in a hidden character. The flag makes Update repeat this while the pointer
        // rests there.
        if (x < left && m_Caret > 0) {
            SetCaret(m_Caret - 1);
            ScrollBack();
            m_ScrollLeft = 1;
        } else if (x > right) {
            SetCaret(m_Caret + 1);
            ScrollForward();
            m_ScrollRight = 1;
        }
        PlaceSelection();
    } else if (m_WordSelecting) {
        CaretFromPoint(x);
        m_RestartCaret = 1;
        if (x < left && m_Caret > 0) {
            PreviousWord();
            m_ScrollLeft = 1;
        } else if (x > right) {
            NextWord();
            m_ScrollRight = 1;
        } else if (m_Caret < m_Anchor) {
            PreviousWord();
        } else if (m_Caret > m_Anchor) {
            NextWord();
        }
    }
}

// --- Control operations ---------------------------------------------------------

void Z_EditBox::SetText(const Z_String& text)
{
    // Works on a copy, because SetMaxLength passes in the string held by m_Text itself. Text
    // beyond the limit is cut from the end, and the input filter is not applied here.
    Z_String cut = text;
    if (cut.GetLength() > m_MaxLength)
        cut.Assign(text.GetWide(), m_MaxLength);
    m_Text.SetText(cut);
    ResetView();
    ClipText();
    PlaceText();
    SetCaret(Length());
    // The anchor stays with the caret: a later Shift move selects from there.
    CollapseSelection();
    // The view was reset to the start while the caret is at the end, so long text has to scroll to
    // show it.
    ScrollForward();
}

void Z_EditBox::Clear()
{
    m_Text.SetText(Z_String(""));
    ResetView();
    SetCaret(0);
    PlaceText();
    ClipText();
}

void Z_EditBox::SetMaxLength(uint32_t length)
{
    m_MaxLength = std::min(length, MAX_LENGTH);
    // Passing the current text through SetText shortens it, which also resets the view and moves
    // the caret to the end.
    if (Length() > m_MaxLength)
        SetText(m_Text.GetText());
}

void Z_EditBox::SetMargins(float horizontal, float vertical)
{
    m_MarginX = EditClamp01(horizontal);
    m_MarginY = EditClamp01(vertical);
    PlaceText();
    ClipText();
}

void Z_EditBox::SetFontFamily(Z_FontHandle family)
{
    m_Text.SetFontFamily(family);
}

void Z_EditBox::SetTextSize(float size)
{
    // Kept here as well because UpdateLayout applies it to the text again.
    m_TextSize = size;
    m_Text.SetSize(size);
}

// While the box is disabled the colour is only stored, and Enable applies it later.
void Z_EditBox::SetTextColor(const Z_Color& color)
{
    m_TextColor = color;
    if (!IsDisabled())
        m_Text.SetColor(color);
}

void Z_EditBox::SetDisabledTextColor(const Z_Color& color)
{
    m_DisabledTextColor = color;
    if (IsDisabled())
        m_Text.SetColor(color);
}

void Z_EditBox::SetCaretColor(const Z_Color& color)
{
    m_CaretColor = color;
    m_CaretImage.SetColor(color);
}

void Z_EditBox::SetBlend(uint32_t blend)
{
    m_Background.SetBlend(blend);
    m_Selection.SetBlend(blend);
    m_CaretImage.SetBlend(blend);
}

void Z_EditBox::SetImages(UVAnimationCache* cache, void* background, void* selection, void* caret)
{
    // The cache is handed over only together with an animation; without one both arguments are
    // null.
    m_Background.SetAnimation(background ? cache : nullptr, background);
    m_Selection.SetAnimation(selection ? cache : nullptr, selection);
    m_CaretImage.SetAnimation(caret ? cache : nullptr, caret);
}

void Z_EditBox::UpdateLayout()
{
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    // PlaceSelection returns early on an empty range, so the width is zeroed first to leave no old
    // bar behind.
    m_Selection.SetSize(0.0f, m_SelectionHeight);
    PlaceSelection();
    SizeCaret();
    SetCaret(m_Caret);
    m_Text.SetSize(m_TextSize);
    // The text is refreshed before the two calls below because both measure it.
    m_Text.Refresh();
    PlaceText();
    ClipText();
}

void Z_EditBox::Reset(uint32_t timeMs)
{
    m_Background.GetAnimator().Start(timeMs);
    m_Selection.GetAnimator().Start(timeMs);
    m_CaretImage.GetAnimator().Start(timeMs);
}

void Z_EditBox::Update(uint32_t timeMs)
{
    m_Background.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_Background);
    // Without focus only the background and the text are drawn; the selection and the caret belong
    // to the focused box.
    if (!(m_Flags & ZCF_FOCUSED)) {
        m_Text.Draw();
        return;
    }
    // Holding the pointer beyond an edge moves one character or word a frame.
    if (m_ScrollLeft && m_Caret > 0) {
        // PreviousWord scrolls and updates the selection itself, while the single step has to do
        // both here.
        if (m_WordSelecting) {
            PreviousWord();
        } else {
            SetCaret(m_Caret - 1);
            ScrollBack();
            PlaceSelection();
        }
    }
    if (m_ScrollRight) {
        if (m_WordSelecting) {
            NextWord();
        } else {
            SetCaret(m_Caret + 1);
            ScrollForward();
            PlaceSelection();
        }
    }
    if (HasSelection()) {
        m_Selection.GetAnimator().Update(timeMs);
        Z_ImageList::Add(&m_Selection);
    }
    m_Text.Draw();
    // The caret lies above the text.
    Z_Screen::FlushImages();
    // Images and text are queued separately, so both queues are drawn now; the caret added
    // afterwards then lands on top.
    Z_Font::DrawQueuedText();
    // Editing methods do not know the time, so they only set the flag, and the caret's animation
    // starts over here with the frame's time.
    if (m_RestartCaret) {
        m_CaretImage.GetAnimator().Start(timeMs);
        m_RestartCaret = 0;
    }
    m_CaretImage.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_CaretImage);
}

// The caret and selection images stay where they are until SetCaret and PlaceSelection run, as
// they do in UpdateLayout.
void Z_EditBox::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    PlaceText();
    ClipText();
}

void Z_EditBox::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Background.SetSize(width, height);
    PlaceText();
    ClipText();
}

void Z_EditBox::SetDepth(float z)
{
    m_Z = z;
    m_Background.SetDepth(z);
    m_Selection.SetDepth(z);
    m_CaretImage.SetDepth(z);
    // The text's depth differs slightly from that of the images: images at 0.5 put the text at
    // 0.49999.
    m_Text.SetDepth(z - 0.00001f);
}

void Z_EditBox::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    // Stored even while disabled, so that Enable can restore it.
    m_Color = color;
    if (!IsDisabled())
        m_Background.SetColor(color);
}

void Z_EditBox::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        m_Background.SetColor(color);
}

void Z_EditBox::SetHighlightColor(const Z_Color& color)
{
    m_SelectionColor = color;
    m_Selection.SetColor(color);
}

void Z_EditBox::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Background.SetColor(m_DisabledColor);
    m_Text.SetColor(m_DisabledTextColor);
}

void Z_EditBox::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_Background.SetColor(m_Color);
    m_Text.SetColor(m_TextColor);
}

void Z_EditBox::SetAlpha(float factor)
{
    const bool off = IsDisabled();
    const uint32_t translucent = factor != 1.0f ? 1u : 0u;
    m_Background.SetColor(Z_ScaleAlpha(ShownColor(), factor));
    // Scales the stored colours and not those now shown, so calls do not add up: a factor of 0.5
    // given twice still yields half the alpha.
    m_Selection.SetColor(Z_ScaleAlpha(off ? m_DisabledColor : m_SelectionColor, factor));
    m_CaretImage.SetColor(Z_ScaleAlpha(off ? m_DisabledColor : m_CaretColor, factor));
    for (Z_ImageElement* image : {&m_Background, &m_Selection, &m_CaretImage})
        image->SetTranslucent(translucent);
    m_Text.SetColor(Z_ScaleAlpha(off ? m_DisabledTextColor : m_TextColor, factor));
}

void Z_EditBox::OnFocusGained()
{
    // The selection is placed before the caret goes to 0, because PlaceSelection reads m_Caret and
    // would otherwise stretch the range to the start of the text.
    PlaceSelection();
    SizeCaret();
    SetCaret(0);
}

// Reads the base record first, then this class's fields in file order. Every read finishes before
// the first setter runs, so a record that breaks off after the base part returns 0 with the text,
// colours and images unchanged.
int Z_EditBox::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    if (!Load(c))
        return 0;
    uint32_t blend = 0, selColor = 0, caretColor = 0, filter = 0, textColor = 0, disabledText = 0, maxLength = 0;
    float selHeight = 0.0f, caretHeight = 0.0f, mh = 0.0f, mv = 0.0f;
    if (!c.Get(blend) || !c.Get(selColor) || !c.Get(caretColor) || !c.Get(selHeight) || !c.Get(caretHeight) ||
        !c.Get(filter) || !c.Get(textColor) || !c.Get(disabledText) || !c.Get(mh) || !c.Get(mv) ||
        !c.Get(maxLength))
        return 0;
    // The text style block.
    uint32_t styleColor = 0, hAlign = 0, vAlign = 0;
    float size = 0.0f;
    void* font = nullptr;
    if (!c.Get(styleColor) || !c.Get(size) || !c.Get(hAlign) || !c.Get(vAlign) || !context.ReadFont(&font))
        return 0;
    void* images[3] = {};
    // The order is background, selection, caret, as SetImages expects.
    for (void*& image : images)
        if (!context.ReadAnimation(&image))
            return 0;
    SetBlend(blend);
    SetHighlightColor(Z_Color(selColor));
    SetCaretColor(Z_Color(caretColor));
    m_SelectionHeight = selHeight;
    m_CaretHeight = caretHeight;
    m_Filter = filter;
    m_Text.SetBaseColor(Z_Color(styleColor));
    m_Text.SetHAlign(hAlign);
    m_Text.SetVAlign(vAlign);
    // A record without a font keeps the family already set.
    if (font)
        m_Text.SetFontFamily(font);
    SetTextSize(!(size >= 0.0f) ? 0.0f : std::min(size, 1.0f));
    SetTextColor(Z_Color(textColor));
    SetDisabledTextColor(Z_Color(disabledText));
    SetMaxLength(maxLength);
    SetImages(context.animations, images[0], images[1], images[2]);
    SetMargins(mh, mv);
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    // These come after the font, size and margins because all three calls depend on them.
    SizeCaret();
    PlaceText();
    ClipText();
    return 1;
}
