/*
 * Shows rows of text that can be selected and scrolled, or, in text mode, wrapped text that can
 * only be scrolled. Adding or removing rows and moving or resizing the box lead to Recalculate,
 * which decides on the two scroll bars, clips the rows and calls PlaceRows. PlaceRows turns the
 * bar positions into m_FirstRowY, m_TopRow and row positions, then calls PlaceHighlight, which
 * crops the selection image to the visible band. Input methods move a bar or the selection and run
 * the same placing steps. Update draws just the rows from m_TopRow on.
 */
#include "gui/Z_ListBox.h"

#include <algorithm>
#include <cmath>

#include "gui/Z_Screen.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

namespace {

// The characters first..last of the text (empty when last < first).
Z_String ListSubText(const Z_String& text, uint32_t first, uint32_t last)
{
    Z_String out("");
    // The order test comes first because the unsigned length below would wrap.
    if (last < first || first >= text.GetLength())
        return out;
    out.Assign(text.GetWide() + first, std::min(last, text.GetLength() - 1) - first + 1);
    return out;
}

bool ListSizeOk(float v)
{
    // NaN fails the first comparison, infinity the second test.
    return v >= 0.0f && std::isfinite(v);
}

}  // namespace

Z_ListBox::Z_ListBox()
    : m_Selection(-1),
      m_BarOnLeft(0),
      m_TextMode(0),
      m_HoverSelect(0),
      m_KeepRowColor(0),
      m_Font(nullptr),
      m_RowColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledRowColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_SelectedColor(1.0f, 1.0f, 0.0f, 1.0f),
      m_HighlightImageColor(0.0f, 1.0f, 0.0f, 1.0f),
      m_MarginX(0.005f),
      m_MarginY(0.005f),
      m_FontSize(0.03f),
      m_RowHeight(0.05f),
      m_HAlign(1),
      m_VAlign(0),
      m_VisibleRows(0),
      m_TopRow(0),
      m_FirstRowY(0.0f),
      m_VShown(0),
      m_HShown(0),
      m_MouseHeld(0),
      m_Widest(0.0f)
{
    m_VBar.SetSize(0.02f, 0.0f);
    m_HBar.SetHorizontal();
    m_HBar.SetSize(0.0f, 0.02f);
    m_Highlight.SetColor(m_HighlightImageColor);
}

// --- Rows ------------------------------------------------------------------

Z_ListRow Z_ListBox::MakeRow(const Z_String& text, const Z_Color& color, uint32_t value) const
{
    Z_ListRow row;
    row.value = value;
    row.text.SetFontFamily(m_Font);
    row.text.SetSize(m_FontSize);
    row.text.SetHAlign(m_HAlign);
    row.text.SetVAlign(m_VAlign);
    row.text.SetDepth(m_Z - 0.00001f);
    row.text.SetText(text);
    // The base colour is the row's own and outlives selection and disabling; the shown colour is
    // worked out from it.
    row.text.SetBaseColor(color);
    row.text.SetColor(IsDisabled() ? m_DisabledRowColor : color);
    return row;
}

const Z_Color& Z_ListBox::RowColor(uint32_t i) const
{
    if (IsDisabled())
        return m_DisabledRowColor;
    const Z_Color& own = m_Rows[i].text.GetBaseColor();
    return (static_cast<int32_t>(i) == m_Selection && !m_KeepRowColor) ? m_SelectedColor : own;
}

void Z_ListBox::ColorRows()
{
    for (uint32_t i = 0; i < m_Rows.size(); ++i)
        m_Rows[i].text.SetColor(RowColor(i));
}

// Goes through every row, so it is used where a width may have shrunk; a row that is added can
// only raise the maximum.
void Z_ListBox::MeasureWidest()
{
    m_Widest = 0.0f;
    for (const Z_ListRow& r : m_Rows)
        m_Widest = std::max(m_Widest, r.text.GetWidth());
}

void Z_ListBox::Clear()
{
    m_Rows.clear();
    m_Selection = -1;
    Recalculate();
}

void Z_ListBox::AddItem(const Z_String& text, uint32_t value)
{
    AddColoredItem(text, m_RowColor, value);
}

void Z_ListBox::AddColoredItem(const Z_String& text, const Z_Color& color, uint32_t value)
{
    if (m_TextMode) {
        AddWrapped(text, color);
        return;
    }
    m_Rows.push_back(MakeRow(text, color, value));
    m_Widest = std::max(m_Widest, m_Rows.back().text.GetWidth());
    Recalculate();
}

uint32_t Z_ListBox::InsertItem(uint32_t index, const Z_String& text, const Z_Color& color, uint32_t value)
{
    if (m_TextMode)
        return 0;
    if (index >= m_Rows.size()) {
        AddColoredItem(text, color, value);
        return 1;
    }
    m_Rows.insert(m_Rows.begin() + index, MakeRow(text, color, value));
    m_Widest = std::max(m_Widest, m_Rows[index].text.GetWidth());
    Recalculate();
    return 1;
}

uint32_t Z_ListBox::SetItem(uint32_t index, const Z_String& text, uint32_t value)
{
    if (m_TextMode || index >= m_Rows.size())
        return 0;
    m_Rows[index].value = value;
    m_Rows[index].text.SetText(text);
    m_Widest = std::max(m_Widest, m_Rows[index].text.GetWidth());
    return 1;
}

uint32_t Z_ListBox::RemoveItem(uint32_t index)
{
    if (m_TextMode || index >= m_Rows.size())
        return 0;
    // Only the loss of a row as wide as the maximum can lower it; other removals spare the scan.
    const bool widest = m_Rows[index].text.GetWidth() >= m_Widest;
    m_Rows.erase(m_Rows.begin() + index);
    if (widest)
        MeasureWidest();
    Recalculate();
    return 1;
}

uint32_t Z_ListBox::GetItemText(uint32_t index, Z_String& out) const
{
    if (index >= m_Rows.size())
        return 0;
    out = m_Rows[index].text.GetText();
    return 1;
}

void Z_ListBox::SetSelection(int32_t index)
{
    if (m_TextMode)
        return;
    const int32_t n = static_cast<int32_t>(m_Rows.size());
    // An index out of range is brought in: with 5 rows, 9 selects row 4 and -7 selects none. With
    // no rows both bounds are -1.
    index = std::clamp(index, -1, n - 1);
    // The old row goes back to its own colour first, so that selecting the same row again still
    // ends in the selected colour. The test guards against a selection that outlived its row.
    if (m_Selection >= 0 && m_Selection < n)
        m_Rows[static_cast<uint32_t>(m_Selection)].text.SetColor(m_Rows[static_cast<uint32_t>(m_Selection)].text.GetBaseColor());
    m_Selection = index;
    if (index >= 0) {
        Z_TextElement& t = m_Rows[static_cast<uint32_t>(index)].text;
        t.SetColor(m_KeepRowColor ? t.GetBaseColor() : m_SelectedColor);
    }
    PlaceHighlight();
}

// The first row with the text wins; without a match the selection is cleared, except in text mode,
// where SetSelection does nothing.
void Z_ListBox::SelectByText(const Z_String& text)
{
    for (uint32_t i = 0; i < m_Rows.size(); ++i)
        if (m_Rows[i].text.GetText() == text) {
            SetSelection(static_cast<int32_t>(i));
            return;
        }
    SetSelection(-1);
}

uint32_t Z_ListBox::GetSelectedText(Z_String& out) const
{
    return m_Selection < 0 ? 0u : GetItemText(static_cast<uint32_t>(m_Selection), out);
}

void Z_ListBox::GetSelectedColor(Z_Color& out) const
{
    if (m_KeepRowColor && m_Selection >= 0 && m_Selection < static_cast<int32_t>(m_Rows.size()))
        out = m_Rows[static_cast<uint32_t>(m_Selection)].text.GetBaseColor();
    else
        out = m_SelectedColor;
}

void Z_ListBox::Refresh()
{
    PlaceRows();
    PlaceHighlight();
}

void Z_ListBox::AddWrapped(const Z_String& text, const Z_Color& color)
{
    if (text.IsEmpty() || m_Font == nullptr || m_FontSize <= 0.0f)
        return;
    const uint32_t barWasShown = m_VShown;
    // The bar's width is taken off even while it is hidden, so the rows still fit when later text
    // brings it up.
    const float room = m_Width - 2.0f * m_MarginX - m_VBar.GetWidth();
    const Z_ListRow probe = MakeRow(text, color, 0);
    if (probe.text.GetWidth() <= room) {
        m_Rows.push_back(probe);
    } else {
        const uint32_t n = text.GetLength();
        auto nextSpace = [&](uint32_t from) {
            for (uint32_t i = from; i < n; ++i)
                if (text[static_cast<int32_t>(i)] == u' ')
                    return static_cast<int64_t>(i);
            return static_cast<int64_t>(-1);
        };
        // Adds the characters first to last as a row. last + 1 is compared so that last = first -
        // 1 gives an empty row.
        auto emit = [&](uint32_t first, uint32_t last) {
            m_Rows.push_back(MakeRow(last + 1 > first ? ListSubText(text, first, last) : Z_String(""), color, 0));
        };
        // g is the start of the row and b the last space passed. In "one two three" with room for
        // one word, the space at 7 overflows: "one" (0 to 2) is added, g becomes 4 and b 7. After
        // the last space the rest, 4 to 12, is too wide, so "two" and then "three" follow.
        uint32_t g = 0, b = 0;
        for (;;) {
            const int64_t found = nextSpace(b + 1);
            if (found >= 0) {
                const uint32_t m = static_cast<uint32_t>(found);
                if (probe.text.MeasureRange(g, m) >= room) {
                    // The row holds no earlier space, so its one word is taken whole, however
                    // wide.
                    if (g >= b)
                        b = m;
                    emit(g, b - 1);
                    g = b + 1;
                }
                b = m;
                continue;
            }
            if (probe.text.MeasureRange(g, n - 1) >= room && b > g) {
                emit(g, b - 1);
                g = b + 1;
            }
            emit(g, n - 1);
            break;
        }
    }
    // A box that was already scrolling jumps to its end to show the new text; this goes before
    // Recalculate, which reads the position to place the rows.
    if (barWasShown)
        m_VBar.SetPosition(1.0f);
    Recalculate();
}

// --- Layout ----------------------------------------------------------------

void Z_ListBox::Recalculate()
{
    // Both flags are cleared so that the two Show methods, which return when nothing changes, work
    // out the bars again.
    m_VShown = 0;
    m_HShown = 0;
    const uint32_t n = GetRowCount();
    const float rh = m_RowHeight;
    if (n == 0 || rh <= 0.0f) {
        m_VisibleRows = 0;
        m_TopRow = 0;
        ClipRows();
        PlaceRows();
        return;
    }
    // The horizontal bar comes first, because ShowVerticalBar shortens both bars when it finds the
    // other one shown.
    ShowHorizontalBar(!m_TextMode && m_Width - 2.0f * m_MarginX < m_Widest ? 1u : 0u);
    const float room = m_Height - 2.0f * m_MarginY;
    uint32_t needed = 0;
    if (static_cast<float>(n) * rh > room) {
        // Two more than fit whole, for the rows cut at the top and the bottom: room 0.32 and
        // height 0.05 give 6 + 2 = 8. The limit to n is applied before the cast, so a huge
        // quotient cannot overflow it.
        const double fit = std::floor(static_cast<double>(room) / rh) + 2.0;
        m_VisibleRows = fit <= 0.0 ? 0u : static_cast<uint32_t>(std::min<double>(fit, n));
        needed = 1;
    } else {
        m_VisibleRows = n;
    }
    m_TopRow = 0;
    ShowVerticalBar(needed);
    ClipRows();
    PlaceRows();
}

void Z_ListBox::ShowVerticalBar(uint32_t show)
{
    if (show == m_VShown || m_RowHeight <= 0.0f)
        return;
    m_VShown = show;
    const float vw = m_VBar.GetWidth(), hh = m_HBar.GetHeight();
    if (m_HShown) {
        // Each bar gives up the other's thickness, which leaves the corner between them free.
        m_VBar.SetSize(vw, m_Height - hh);
        m_HBar.SetPosition(m_BarOnLeft ? m_X + vw : m_X, m_Y + m_Height - hh);
        m_HBar.SetSize(m_Width - vw, hh);
    } else {
        m_VBar.SetSize(vw, m_Height);
    }
    m_VBar.SetPosition(m_BarOnLeft ? m_X : m_X + m_Width - vw, m_Y);
    // The height that does not fit. One step moves about one row: 20 rows of 0.05 in 0.32 leave
    // 0.68, and the step is 0.05 / 0.68, about 0.074.
    const float d = static_cast<float>(GetRowCount()) * m_RowHeight - (m_Height - 2.0f * m_MarginY);
    if (show && d != 0.0f)
        m_VBar.SetStep(m_RowHeight / d);
    ClipRows();
    PlaceRows();
}

void Z_ListBox::ShowHorizontalBar(uint32_t show)
{
    if (show == m_HShown)
        return;
    m_HShown = show;
    const float vw = m_VBar.GetWidth(), hh = m_HBar.GetHeight();
    float d = m_Width - 2.0f * m_MarginX;
    if (m_VShown) {
        m_HBar.SetPosition(m_BarOnLeft ? m_X + vw : m_X, m_Y + m_Height - hh);
        m_HBar.SetSize(m_Width - vw, hh);
        m_VBar.SetSize(vw, m_Height - hh);
        d += vw;
    } else {
        // From Recalculate the vertical bar is still off, so the bar gets the full width here and
        // ShowVerticalBar shortens it if needed.
        m_HBar.SetPosition(m_X, m_Y + m_Height - hh);
        m_HBar.SetSize(m_Width, hh);
    }
    if (show && d != 0.0f)
        m_HBar.SetStep(m_RowHeight / d);
    ClipRows();
    PlaceRows();
}

float Z_ListBox::BandBottom() const
{
    return m_Y + m_Height - m_MarginY - (m_HShown ? m_HBar.GetHeight() : 0.0f);
}

void Z_ListBox::ClipRows()
{
    if (m_Rows.empty())
        return;
    const float vw = m_VBar.GetWidth();
    const float left = m_X + m_MarginX + (m_VShown && m_BarOnLeft ? vw : 0.0f);
    const float right = m_X + m_Width - m_MarginX - (m_VShown && !m_BarOnLeft ? vw : 0.0f);
    // Rows out of sight are clipped too, so that they are right when they scroll in.
    for (Z_ListRow& r : m_Rows)
        r.text.SetClipRect(left, m_Y + m_MarginY, right, BandBottom());
}

void Z_ListBox::PlaceRows()
{
    const float rh = m_RowHeight;
    if (m_VisibleRows == 0 || rh <= 0.0f)
        return;
    const uint32_t n = GetRowCount();
    const float vw = m_VBar.GetWidth(), hh = m_HBar.GetHeight();
    const float inner = m_Height - 2.0f * m_MarginY;
    if (m_VShown) {
        const float p = m_VBar.GetPosition();
        // The bar position runs from 0 to 1 over the hidden height. With 20 rows of 0.05, inner
        // height 0.32 and hh 0.02 that is 0.70; at 0.25 the first row lies 0.175 above the band,
        // which is 3.5 rows, so m_TopRow is 3. hh is included whether or not the horizontal bar
        // shows, so at 1 the last row ends above its place.
        m_FirstRowY = (m_Y + m_MarginY) - p * (hh + static_cast<float>(n) * rh - inner);
        const float top = (m_Y + m_MarginY - m_FirstRowY) / rh;
        m_TopRow = top > 0.0f ? static_cast<uint32_t>(std::min(top, static_cast<float>(n))) : 0u;
    } else {
        m_TopRow = 0;
        m_FirstRowY = m_Y + m_MarginY;
    }
    float s = 0.0f;
    // Shifts the text left by the part that is hidden: widest 0.5 in a width of 0.3 gives 0.2 at
    // position 1.
    if (m_HShown)
        s = m_HBar.GetPosition() * (m_Widest - (m_Width - 2.0f * m_MarginX - (m_VShown ? vw : 0.0f)));
    float ax;
    // The anchor follows the alignment given to the text itself: 1 is the left edge, 2 the right
    // edge, other values the middle.
    if (m_HAlign == 1)
        ax = m_X - s + m_MarginX + (m_VShown && m_BarOnLeft ? vw : 0.0f);
    else if (m_HAlign == 2)
        ax = m_X + m_Width - s - m_MarginX - (m_VShown && !m_BarOnLeft ? vw : 0.0f);
    else
        ax = m_VShown ? m_X - s + (m_Width - vw) / 2.0f : m_X - s + m_Width / 2.0f;
    const float top = static_cast<float>(m_TopRow);
    float ay = m_VAlign == 1 ? m_FirstRowY + top * rh
               : m_VAlign == 2 ? m_FirstRowY + (top + 1.0f) * rh
                               : m_FirstRowY + (top + 0.5f) * rh;
    // Only the rows in view get a position; the others keep an old one and Update does not draw
    // them.
    const uint32_t end = std::min(n, m_TopRow + m_VisibleRows);
    for (uint32_t i = m_TopRow; i < end; ++i, ay += rh)
        m_Rows[i].text.SetPosition(ax, ay);
    PlaceHighlight();
}

void Z_ListBox::PlaceHighlight()
{
    const int32_t n = static_cast<int32_t>(m_Rows.size());
    m_Selection = std::clamp(m_Selection, -1, n);
    const float rh = m_RowHeight;
    if (m_Selection == -1 || rh <= 0.0f)
        return;
    const float vw = m_VBar.GetWidth();
    float t = static_cast<float>(m_Selection) * rh + m_FirstRowY;
    const float left = m_X + (m_VShown && m_BarOnLeft ? vw : 0.0f);
    const float width = m_VShown ? m_Width - vw : m_Width;
    float h = rh;
    const float bandTop = m_Y + m_MarginY, bandBottom = BandBottom();
    // The selected row is out of view; zero size hides the image although Update still lists it.
    if (t + h < bandTop || t > bandBottom) {
        m_Highlight.SetSize(0.0f, 0.0f);
        return;
    }
    float c[8];
    m_Highlight.GetFrameCorners(c);
    // Corners 0 and 1 are the bottom ones, 2 and 3 the top ones.
    const float dv0 = c[1] - c[5], dv1 = c[3] - c[7];
    // The image is cut together with its texture, not squeezed. A row of 0.05 that begins 0.02
    // above the band keeps height 0.03, and its top corners move 0.4 of the way down the texture.
    if (t < bandTop) {
        const float cut = bandTop - t;
        t = bandTop;
        h -= cut;
        c[5] += dv0 * cut / rh;
        c[7] += dv1 * cut / rh;
    }
    if (t + h > bandBottom) {
        const float cut = t + h - bandBottom;
        h -= cut;
        c[1] -= dv0 * cut / rh;
        c[3] -= dv1 * cut / rh;
    }
    // Written even when nothing was cut, which undoes an earlier crop.
    for (uint32_t i = 0; i < 4; ++i)
        m_Highlight.GetAnimator().SetCornerUV(i, c[2 * i], c[2 * i + 1]);
    m_Highlight.SetPosition(left, t);
    m_Highlight.SetSize(width, h);
}

// --- Control operations ---------------------------------------------------------

void Z_ListBox::UpdateLayout()
{
    // The rows are refreshed first, since SetSize measures them to decide on the horizontal bar.
    for (Z_ListRow& r : m_Rows) {
        r.text.SetSize(m_FontSize);
        r.text.Refresh();
    }
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
}

void Z_ListBox::Reset(uint32_t timeMs)
{
    m_Background.GetAnimator().Start(timeMs);
    m_Highlight.GetAnimator().Start(timeMs);
}

void Z_ListBox::Update(uint32_t timeMs)
{
    m_Background.GetAnimator().Update(timeMs);
    m_Highlight.GetAnimator().Update(timeMs);
    for (Z_ScrollBar* bar : {&m_VBar, &m_HBar}) {
        if (!(bar == &m_VBar ? m_VShown : m_HShown))
            continue;
        // AutoRepeat may move the bar, so this runs before the rows are drawn and they show its
        // new position at once.
        const float before = bar->GetPosition();
        bar->AutoRepeat();
        if (bar->GetPosition() != before)
            PlaceRows();
    }
    Z_ImageList::Add(&m_Background);
    const uint32_t end = std::min(GetRowCount(), m_TopRow + m_VisibleRows);
    for (uint32_t i = m_TopRow; i < end; ++i)
        m_Rows[i].text.Draw();
    if (!m_TextMode && m_Selection >= 0)
        Z_ImageList::Add(&m_Highlight);
    if (m_HShown)
        m_HBar.Update(timeMs);
    if (m_VShown)
        m_VBar.Update(timeMs);
}

void Z_ListBox::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    Recalculate();
}

void Z_ListBox::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Background.SetSize(width, height);
    // The widest width has to be known before Recalculate compares it with the box.
    MeasureWidest();
    Recalculate();
}

void Z_ListBox::SetDepth(float z)
{
    m_Z = z;
    m_Background.SetDepth(z);
    m_Highlight.SetDepth(z);
    m_VBar.SetDepth(z);
    m_HBar.SetDepth(z);
    for (Z_ListRow& r : m_Rows)
        r.text.SetDepth(z - 0.00001f);
}

void Z_ListBox::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    if (!IsDisabled())
        m_Background.SetColor(color);
}

void Z_ListBox::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        m_Background.SetColor(color);
}

void Z_ListBox::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Background.SetColor(m_DisabledColor);
    m_Highlight.SetColor(m_DisabledColor);
    for (Z_ListRow& r : m_Rows)
        r.text.SetColor(m_DisabledRowColor);
    m_VBar.Disable();
    m_HBar.Disable();
}

void Z_ListBox::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_Background.SetColor(m_Color);
    m_Highlight.SetColor(m_HighlightImageColor);
    for (Z_ListRow& r : m_Rows)
        r.text.SetColor(r.text.GetBaseColor());
    m_VBar.Enable();
    m_HBar.Enable();
}

void Z_ListBox::SetAlpha(float factor)
{
    const uint32_t translucent = factor != 1.0f ? 1u : 0u;
    m_Background.SetColor(Z_ScaleAlpha(ShownColor(), factor));
    m_Highlight.SetColor(Z_ScaleAlpha(IsDisabled() ? m_DisabledColor : m_HighlightImageColor, factor));
    m_Background.SetTranslucent(translucent);
    m_Highlight.SetTranslucent(translucent);
    // RowColor gives the unscaled colour, so repeated calls do not multiply.
    for (uint32_t i = 0; i < m_Rows.size(); ++i)
        m_Rows[i].text.SetColor(Z_ScaleAlpha(RowColor(i), factor));
    m_VBar.SetAlpha(factor);
    m_HBar.SetAlpha(factor);
}

void Z_ListBox::ApplyTextTable(const Z_TextTable* table)
{
    if (table == nullptr)
        return;
    for (Z_ListRow& r : m_Rows) {
        Z_String text;
        if (!Z_GetText(table, text, r.value))
            return;
        r.text.SetText(text);
    }
    MeasureWidest();
    Recalculate();
}

void Z_ListBox::SetBlend(uint32_t blend)
{
    m_Background.SetBlend(blend);
    m_Highlight.SetBlend(blend);
    m_VBar.SetBlend(blend);
    m_HBar.SetBlend(blend);
}

void Z_ListBox::SetImages(UVAnimationCache* cache, void* background, void* highlight)
{
    m_Background.SetAnimation(background ? cache : nullptr, background);
    m_Highlight.SetAnimation(highlight ? cache : nullptr, highlight);
}

void Z_ListBox::SetHighlightImageColor(const Z_Color& color)
{
    m_HighlightImageColor = color;
    if (!IsDisabled())
        m_Highlight.SetColor(color);
}

void Z_ListBox::SetFont(Z_FontHandle family)
{
    // The widest width is left as it was until a call such as SetSize measures the rows again.
    m_Font = family;
    for (Z_ListRow& r : m_Rows)
        r.text.SetFontFamily(family);
}

void Z_ListBox::SetFontSize(float size)
{
    m_FontSize = size;
    for (Z_ListRow& r : m_Rows)
        r.text.SetSize(size);
}

void Z_ListBox::SetRowHeight(float height)
{
    m_RowHeight = height;
    Recalculate();
}

void Z_ListBox::SetMargins(float horizontal, float vertical)
{
    m_MarginX = horizontal;
    m_MarginY = vertical;
    Recalculate();
}

void Z_ListBox::SetAlignment(uint32_t horizontal, uint32_t vertical)
{
    m_HAlign = horizontal;
    m_VAlign = vertical;
    for (Z_ListRow& r : m_Rows) {
        r.text.SetHAlign(horizontal);
        r.text.SetVAlign(vertical);
    }
    PlaceRows();
}

void Z_ListBox::SetRowColors(const Z_Color& row, const Z_Color& disabledRow, const Z_Color& selected)
{
    m_RowColor = row;
    m_DisabledRowColor = disabledRow;
    m_SelectedColor = selected;
    // Rows already made keep their base colour; m_RowColor reaches only rows added later.
    ColorRows();
}

// --- Input -----------------------------------------------------------------

void Z_ListBox::SelectAt(float y)
{
    const float n = static_cast<float>(m_Rows.size());
    int32_t index = -1;
    // Below the last row of a list that does not scroll, nothing is selected.
    if (n * m_RowHeight + m_MarginY + m_Y >= y && m_RowHeight > 0.0f) {
        // With m_FirstRowY 0.1 and height 0.05, y = 0.23 gives 2.6, so row 2. The cast drops the
        // fraction towards 0, so a point just above the first row selects it; SetSelection brings
        // n back to the last row.
        const float row = (y - m_FirstRowY) / m_RowHeight;
        index = row < -1.0f ? -1 : row > n ? static_cast<int32_t>(n) : static_cast<int32_t>(row);
    }
    SetSelection(index);
}

void Z_ListBox::MouseDown(float x, float y, uint32_t /*mods*/)
{
    if (m_Rows.empty())
        return;
    // The vertical bar is asked before text mode returns, since wrapped text scrolls too.
    if (m_VShown && m_VBar.HitTest(x, y)) {
        m_VBar.MouseDown(x, y);
        PlaceRows();
        return;
    }
    if (m_TextMode)
        return;
    if (m_HShown) {
        if (m_HBar.HitTest(x, y)) {
            m_HBar.MouseDown(x, y);
            PlaceRows();
            return;
        }
        if (y >= m_HBar.GetY())
            return;
    }
    // Lets MouseMove go on selecting until MouseUp.
    m_MouseHeld = 1;
    SelectAt(y);
}

bool Z_ListBox::DragBar(Z_ScrollBar& bar, float x, float y)
{
    // An active bar keeps the mouse even when the pointer has left it, so true is returned whether
    // or not it moved.
    if (!bar.IsActive())
        return false;
    const float before = bar.GetPosition();
    bar.MouseMove(x, y);
    if (bar.GetPosition() != before)
        PlaceRows();
    return true;
}

void Z_ListBox::MouseMove(float x, float y)
{
    if (m_Rows.empty())
        return;
    if (m_VShown && (DragBar(m_VBar, x, y) || m_VBar.HitTest(x, y)))
        return;
    if (m_TextMode)
        return;
    if (m_HShown && (DragBar(m_HBar, x, y) || y >= m_HBar.GetY()))
        return;
    if ((m_MouseHeld || m_HoverSelect) && HitTest(x, y))
        SelectAt(y);
}

void Z_ListBox::MouseUp()
{
    if (m_Rows.empty())
        return;
    m_VBar.Release();
    m_HBar.Release();
    m_MouseHeld = 0;
}

void Z_ListBox::Wheel(int32_t count)
{
    if (count == 0 || !m_VShown)
        return;
    // More steps than the track holds change nothing more.
    const int64_t steps = std::min<int64_t>(std::llabs(static_cast<int64_t>(count)), 100000);
    // Goes step by step and stops at either end of the track; a positive count scrolls up.
    for (int64_t i = 0; i < steps; ++i) {
        const float p = m_VBar.GetPosition();
        if (count > 0 && p != 0.0f)
            m_VBar.SetPosition(p - m_VBar.GetStep());
        else if (count < 0 && p != 1.0f)
            m_VBar.SetPosition(p + m_VBar.GetStep());
        else
            break;
    }
    PlaceRows();
    PlaceHighlight();
}

void Z_ListBox::StepSelection(int32_t step)
{
    m_VBar.Release();
    m_HBar.Release();
    SetSelection(m_Selection + step);
    if (m_VShown) {
        // One bar step brings a row that left the band back into it.
        const float t = static_cast<float>(m_Selection) * m_RowHeight + m_FirstRowY;
        if (t < m_Y + m_MarginY)
            m_VBar.SetPosition(m_VBar.GetPosition() - m_VBar.GetStep());
        else if (t + m_RowHeight > BandBottom())
            m_VBar.SetPosition(m_VBar.GetPosition() + m_VBar.GetStep());
        // The bar may have moved, so m_FirstRowY and the highlight are out of date until this
        // runs.
        PlaceRows();
    }
    PlaceHighlight();
}

void Z_ListBox::SelectPrevious()
{
    // Nothing happens without a selection, unlike SelectNext, which goes from -1 to row 0.
    if (m_Rows.size() >= 2 && m_Selection > 0)
        StepSelection(-1);
}

void Z_ListBox::SelectNext()
{
    const int32_t n = static_cast<int32_t>(m_Rows.size());
    if (n >= 2 && m_Selection < n - 1)
        StepSelection(1);
}

void Z_ListBox::CopySelection() const
{
    Z_String text("");
    if (GetSelectedText(text))
        Z_CopyToClipboard(text);
}

uint32_t Z_ListBox::IsOnScrollBar(float x, float y) const
{
    if (m_Rows.empty())
        return 0;
    if (m_VShown && m_VBar.HitTest(x, y))
        return 1;
    return (m_HShown && y >= m_HBar.GetY()) ? 1u : 0u;
}

uint32_t Z_ListBox::IsScrolling() const
{
    return ((m_VShown && m_VBar.IsActive()) || (m_HShown && m_HBar.IsActive())) ? 1u : 0u;
}

// --- Loading ---------------------------------------------------------------

int Z_ListBox::LoadRecord(Z_ScreenReadContext& context)
{
    return Load(*context.cursor) && LoadBody(context);
}

int Z_ListBox::LoadBody(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t blend = 0, barLeft = 0, textMode = 0, hoverSelect = 0, colours[4] = {}, hAlign = 0, vAlign = 0;
    float mh = 0.0f, mv = 0.0f, fontSize = 0.0f, rowHeight = 0.0f;
    if (!c.Get(blend) || !c.Get(barLeft) || !c.Get(textMode) || !c.Get(hoverSelect))
        return 0;
    for (uint32_t& colour : colours)
        if (!c.Get(colour))
            return 0;
    if (!c.Get(mh) || !c.Get(mv) || !c.Get(fontSize) || !c.Get(rowHeight) || !c.Get(hAlign) || !c.Get(vAlign))
        return 0;
    void* background = nullptr;
    void* highlight = nullptr;
    void* font = nullptr;
    if (!context.ReadAnimation(&background) || !context.ReadAnimation(&highlight) || !context.ReadFont(&font))
        return 0;
    if (!m_VBar.LoadRecord(context) || !m_HBar.LoadRecord(context))
        return 0;
    uint32_t count = 0;
    // Each row takes a 4-byte id, so 10 bytes left allow 2 rows. Dividing avoids the overflow that
    // count * 4 could have.
    if (!c.Get(count) || count > c.Left() / 4)
        return 0;
    if (count > MAX_FILE_ROWS) {
        context.Refuse(m_Id, "a list box with more rows than a screen file may give");
        return 0;
    }
    // Checked before the list's own fields are set, because the layout divides by and casts from
    // these values.
    for (float v : {m_Width, m_Height, mh, mv, fontSize, rowHeight})
        if (!ListSizeOk(v)) {
            context.Refuse(m_Id, "a list box with a negative or unbounded size, margin, font size or row height");
            return 0;
        }
    m_BarOnLeft = barLeft;
    m_TextMode = textMode;
    m_HoverSelect = hoverSelect;
    m_RowColor = Z_Color(colours[0]);
    m_DisabledRowColor = Z_Color(colours[1]);
    m_SelectedColor = Z_Color(colours[2]);
    SetHighlightImageColor(Z_Color(colours[3]));
    m_MarginX = mh;
    m_MarginY = mv;
    m_FontSize = fontSize;
    m_RowHeight = rowHeight;
    m_HAlign = hAlign;
    m_VAlign = vAlign;
    m_Font = font;
    SetImages(context.animations, background, highlight);
    SetBlend(blend);
    // MakeRow copies font, size, alignment and depth, so the fields above must be set before the
    // rows are made.
    m_Rows.clear();
    m_Rows.reserve(count);
    Z_String previous("");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        // Cannot run out: the count was checked against the bytes left.
        c.Get(id);
        Z_String text("");
        if (context.table) {
            // An id the table lacks repeats the last text found, or stays empty if there was none.
            // Without a table the text is empty and the id waits in value for ApplyTextTable.
            if (Z_GetText(context.table, text, id))
                previous = text;
            else
                text = previous;
        }
        m_Rows.push_back(MakeRow(text, m_RowColor, id));
    }
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    m_VBar.SetDepth(m_Z);
    m_HBar.SetDepth(m_Z);
    MeasureWidest();
    Recalculate();
    return 1;
}
