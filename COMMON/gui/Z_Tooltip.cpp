/*
 * Runs a tooltip from its hover delay through fade-in and fade-out, and breaks its source lines
 * into positioned display lines. The AddLine calls fill m_Source; LayOutLines cuts it into
 * m_Display, sizes an auto-sized box and has PlaceNearControl move it beside m_Hovered. Draw
 * passes the time to Step, which lays the text out anew when the delay ends, so lines added before
 * then need no layout call. The frame corners are taken from m_Background, which therefore has to
 * be moved or sized before UpdateFrame.
 */
#include "gui/Z_Tooltip.h"

#include <algorithm>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_TableReader.h"

namespace {

int32_t TooltipNextSpace(const Z_String& text, int32_t from)
{
    const int32_t n = static_cast<int32_t>(text.GetLength());
    for (int32_t i = std::max(from, 0); i < n; ++i)
        if (text[i] == u' ')
            return i;
    return -1;
}

}  // namespace

Z_Tooltip::Z_Tooltip()
    : m_Hovered(nullptr),
      m_BackgroundColor(0.86f, 0.79f, 0.63f, 1.0f),
      m_FrameColor(0.0f, 0.0f, 0.0f, 1.0f),
      m_X(0.0f),
      m_Y(0.0f),
      m_Width(0.0f),
      m_Height(0.0f),
      m_MarginX(0.0f),
      m_MarginY(0.0f),
      m_MaxWidth(1.0f),
      m_DrawFrame(1),
      m_FixedSize(0),
      m_Family(nullptr),
      m_TextColor(0.0f, 0.0f, 0.0f, 1.0f),
      m_TextSize(0.03f),
      m_FadeIn(0),
      m_FadeOut(0),
      m_Delay(0),
      m_Wrap(1),
      m_Frame(),
      m_Id(-1),
      m_PhaseStart(0),
      m_HoverStart(0),
      m_LastTime(0),
      m_State(HIDDEN)
{
    m_Background.SetDepth(BACKGROUND_DEPTH);
    m_Background.SetColor(m_BackgroundColor);
    UpdateFrame();
}

// Values go into locals first, so a failed read leaves the tooltip as it was except for m_Name,
// which is read in place.
int Z_Tooltip::Load(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t blend = 0, background = 0, frame = 0, drawFrame = 0, fixed = 0, textColour = 0;
    int32_t id = -1;
    float r[7] = {};
    float size = 0.0f;
    uint32_t times[3] = {};
    if (!c.Get(blend) || !c.Get(id) || !c.Get(background) || !c.Get(frame))
        return 0;
    for (float& f : r)
        if (!c.Get(f))
            return 0;
    if (!c.Get(drawFrame) || !c.Get(fixed) || !c.Get(textColour) || !c.Get(size) || !c.Get(times[0]) ||
        !c.Get(times[1]) || !c.Get(times[2]))
        return 0;
    void* animation = nullptr;
    void* family = nullptr;
    if (!c.Get(m_Name) || !context.ReadAnimation(&animation) || !context.ReadFont(&family))
        return 0;
    uint32_t wrap = 1;
    if (context.version >= 2 && !c.Get(wrap))
        return 0;
    m_Background.SetBlend(blend);
    m_Id = id;
    m_BackgroundColor = Z_Color(background);
    m_Background.SetColor(m_BackgroundColor);
    m_FrameColor = Z_Color(frame);
    m_MarginX = r[4];
    m_MarginY = r[5];
    m_MaxWidth = r[6];
    m_DrawFrame = drawFrame;
    m_FixedSize = fixed;
    m_TextColor = Z_Color(textColour);
    m_TextSize = size;
    m_FadeIn = times[0];
    m_FadeOut = times[1];
    m_Delay = times[2];
    m_Wrap = wrap;
    m_Background.SetAnimation(animation ? context.animations : nullptr, animation);
    m_Family = family;
    // These two lay out text and frame, so they come after the margins, font and text size are
    // set.
    SetPosition(r[0], r[1]);
    SetSize(r[2], r[3]);
    return 1;
}

void Z_Tooltip::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    LayOutLines();
    UpdateFrame();
}

void Z_Tooltip::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Background.SetSize(width, height);
    LayOutLines();
    UpdateFrame();
}

void Z_Tooltip::SetBackgroundColor(const Z_Color& color)
{
    m_BackgroundColor = color;
    m_Background.SetColor(color);
}

void Z_Tooltip::ClearLines()
{
    m_Source.clear();
    m_Display.clear();
}

void Z_Tooltip::SetLines(const std::vector<Z_String>& texts)
{
    // Lines are appended to those already there; to replace them, call ClearLines first.
    for (const Z_String& t : texts)
        AddLine(t, 1);
}

void Z_Tooltip::AddLine(const Z_String& text, uint32_t newLine)
{
    Z_TooltipLine line;
    line.newLine = newLine;
    line.text.SetFontFamily(m_Family);
    line.text.SetSize(m_TextSize);
    line.text.SetColor(m_TextColor);
    line.text.SetHAlign(1);
    line.text.SetVAlign(2);
    line.text.SetText(text);
    m_Source.push_back(line);
}

void Z_Tooltip::AddLineElement(const Z_TextElement& element, uint32_t newLine)
{
    Z_TooltipLine line;
    line.text = element;
    line.newLine = newLine;
    m_Source.push_back(line);
}

float Z_Tooltip::GetWidestLine() const
{
    float widest = 0.0f;
    for (const Z_TooltipLine& l : m_Source)
        widest = std::max(widest, l.text.GetWidth());
    return widest;
}

void Z_Tooltip::Show()
{
    // Zero marks the delay as not started; the next Step stores its own time here.
    m_HoverStart = 0;
    m_State = WAITING;
}

void Z_Tooltip::Hide()
{
    switch (m_State) {
    case WAITING:
        m_State = HIDDEN;
        break;
    case FADING_IN: {
        // Fade out from the alpha reached: the fade-out ends after that
        // fraction of its time.
        float a = m_FadeIn ? static_cast<float>(m_LastTime - m_PhaseStart) / static_cast<float>(m_FadeIn) : 1.0f;
        a = std::clamp(a, 0.0f, 1.0f);
        const uint32_t remaining = static_cast<uint32_t>(a * static_cast<float>(m_FadeOut));
        const uint32_t end = m_LastTime + remaining;
        // Step derives the alpha from m_PhaseStart, so the start is dated back. With fade-in 200
        // and fade-out 400, hiding 50 into the fade-in at time 1050 gives a 0.25, remaining 100,
        // end 1150 and start 750; Step then gets 100 / 400 = 0.25, without a jump. The fallback is
        // 1 because 0 means not started.
        m_PhaseStart = end > m_FadeOut ? end - m_FadeOut : 1;
        m_State = FADING_OUT;
        break;
    }
    case SHOWN:
        m_PhaseStart = 0;
        m_State = FADING_OUT;
        break;
    default:
        break;
    }
}

uint32_t Z_Tooltip::Step(uint32_t now)
{
    m_LastTime = now;
    switch (m_State) {
    case WAITING:
        if (m_HoverStart == 0)
            m_HoverStart = now;
        if (now < m_HoverStart + m_Delay)
            return 0;
        m_State = FADING_IN;
        // The fade counts from the end of the delay, not from this call, so a late frame does not
        // lengthen it. The layout must precede SetFade, which has to reach the new display lines.
        m_PhaseStart = m_HoverStart + m_Delay;
        LayOutLines();
        [[fallthrough]];
    case FADING_IN: {
        const uint32_t end = m_PhaseStart + m_FadeIn;
        // With m_FadeIn 0 the end is already reached on entry and the division is skipped.
        if (now < end) {
            SetFade(1.0f - static_cast<float>(end - now) / static_cast<float>(m_FadeIn));
        } else {
            m_State = SHOWN;
            SetFade(1.0f);
        }
        return 1;
    }
    case SHOWN:
        return 1;
    case FADING_OUT: {
        if (m_PhaseStart == 0)
            m_PhaseStart = now;
        const uint32_t end = m_PhaseStart + m_FadeOut;
        if (now >= end) {
            m_State = HIDDEN;
            return 0;
        }
        // Alpha is the share of time left: 100 into a fade of 400 gives 0.75.
        SetFade(static_cast<float>(end - now) / static_cast<float>(m_FadeOut));
        return 1;
    }
    default:
        return 0;
    }
}

void Z_Tooltip::SetFade(float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Scaling starts from the stored colours, so repeated calls do not compound; the display lines
    // get alpha itself.
    m_Background.SetColor(Z_ScaleAlpha(m_BackgroundColor, alpha));
    const Z_Color frame = Z_ScaleAlpha(m_FrameColor, alpha);
    for (FrameVertex& v : m_Frame)
        v.diffuse = frame.packed;
    for (Z_TextElement& line : m_Display) {
        Z_Color c = line.GetColor();
        c.SetAlpha(alpha);
        line.SetColor(c);
    }
}

void Z_Tooltip::Draw(uint32_t now)
{
    if (!Step(now))
        return;
    m_Background.GetAnimator().Update(now);
    Z_ImageList::Add(&m_Background);
    Z_ImageList::Flush();
    for (Z_TextElement& line : m_Display)
        line.Draw();
    Z_Font::DrawQueuedText();
    if (m_DrawFrame && RastDrawLineStrip)
        RastDrawLineStrip(m_Frame, 5, 0x44);
}

void Z_Tooltip::UpdateLayout()
{
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    m_State = HIDDEN;
    for (Z_TextElement& line : m_Display) {
        const Z_String text = line.GetText();
        // The text is emptied first so that the second SetText brings a changed text; the copy is
        // needed because the line's own string is overwritten.
        line.SetText(Z_String(""));
        line.SetText(text);
    }
    UpdateFrame();
}

// Writes m_FrameColor unfaded, so a call during a fade needs SetFade after it. The fifth corner
// repeats the first to close the strip.
void Z_Tooltip::UpdateFrame()
{
    const float l = m_Background.GetX(), t = m_Background.GetY();
    const float r = l + m_Background.GetWidth(), b = t + m_Background.GetHeight();
    const float xs[5] = {l, r, r, l, l};
    const float ys[5] = {b, b, t, t, b};
    for (int i = 0; i < 5; ++i)
        m_Frame[i] = {{xs[i], ys[i], LINE_DEPTH, SCREEN_VERTEX_RHW}, m_FrameColor.packed};
}

// Both ends are inclusive: 6 to 10 copies five characters. An empty range adds no line and returns
// 0. The source must not lie in m_Display, since emplace_back can move that vector's elements.
float Z_Tooltip::Emit(const Z_TextElement& source, int32_t first, int32_t last, float x, float y)
{
    if (last < first)
        return 0.0f;
    Z_String text;
    text.Assign(source.GetText().GetWide() + first, static_cast<uint32_t>(last - first + 1));
    m_Display.emplace_back();
    Z_TextElement& e = m_Display.back();
    e.CopyStyle(source);
    e.SetDepth(LINE_DEPTH);
    e.SetText(text);
    e.SetPosition(x, y);
    return e.GetWidth();
}

void Z_Tooltip::LayOutLines()
{
    if (m_TextSize <= 0.0f)
        return;
    m_Display.clear();
    const Z_FontFamily* family = Z_FontFamily::FromHandle(m_Family);
    if (family == nullptr)
        return;
    const float gap = family->GetSpacing(), space = family->GetSpaceWidth();
    float room, left, top;
    // A fixed box lays its lines out at their final place. An auto-sized one lays them out from
    // its own corner, and PlaceNearControl adds the position later.
    if (m_FixedSize) {
        room = m_Width - 2.0f * m_MarginX;
        left = m_X + m_MarginX;
        top = m_Y + m_MarginY;
    } else {
        room = m_MaxWidth - 2.0f * m_MarginX;
        left = m_MarginX;
        top = m_MarginY;
    }
    if (room <= 0.0f)
        return;
    float cx = 0.0f, y = top, widest = 0.0f;
    const float step = gap + m_TextSize;
    for (const Z_TooltipLine& source : m_Source) {
        const Z_TextElement& s = source.text;
        const int32_t last = static_cast<int32_t>(s.GetText().GetLength()) - 1;
        if (!m_Wrap) {
            if (source.newLine)
                y += step;
            const float w = s.GetWidth();
            Emit(s, 0, last, m_X + m_Width / 2.0f - w / 2.0f, y);
            cx = w + space;
            widest = std::max(widest, cx);
            continue;
        }
        if (source.newLine) {
            cx = 0.0f;
            y += step;
        }
        if (cx + s.GetWidth() <= room) {
            cx += Emit(s, 0, last, left + cx, y) + space;
            widest = std::max(widest, cx);
            continue;
        }
        // l is the start of the piece not yet emitted; m, once set, is the last space seen, where
        // the line may break.
        int32_t l = 0, m = 0, sp;
        bool found = false;
        while ((sp = TooltipNextSpace(s.GetText(), m + 1)) >= 0) {
            found = true;
            const float w = s.MeasureRange(static_cast<uint32_t>(l), static_cast<uint32_t>(sp)) + cx;
            if (w >= room) {
                // Without an earlier space in this piece the word goes out whole, even if wider
                // than room. In "aa bb cc", if the text up to the space at 5 is too wide, "aa"
                // goes out and l becomes 3.
                if (m <= l)
                    m = sp;
                Emit(s, l, m - 1, left + cx, y);
                cx = 0.0f;
                l = m + 1;
                y += step;
                widest = room;
            }
            m = sp;
        }
        // The tail has no space behind it to trigger the loop, so it is checked here. A text
        // without spaces at the start of a line stays put, as a new line would offer no more room.
        if (l <= last && s.MeasureRange(static_cast<uint32_t>(l), static_cast<uint32_t>(last)) + cx >= room &&
            (cx != 0.0f || found)) {
            if (m > l) {
                Emit(s, l, m - 1, left + cx, y);
                l = m + 1;
            }
            cx = 0.0f;
            y += step;
            widest = room;
        }
        cx += Emit(s, l, last, left + cx, y) + space;
        widest = std::max(widest, cx);
    }
    if (!m_FixedSize) {
        if (cx == 0.0f)
            y -= space + m_TextSize;
        // y already contains the top margin: margin 0.01 and two steps of 0.035 give y 0.08 and
        // height 0.09. PlaceNearControl needs both sizes, so it comes last.
        m_Width = 2.0f * m_MarginX + widest;
        m_Height = y + m_MarginY;
        m_Background.SetSize(m_Width, m_Height);
        PlaceNearControl();
    }
}

void Z_Tooltip::PlaceNearControl()
{
    if (m_FixedSize || m_Hovered == nullptr)
        return;
    const Z_Control& c = *m_Hovered;
    float x = c.m_X + c.m_Width / 2.0f - m_Width / 2.0f;
    // The outer max wins for a tooltip wider than 1 and pins it to 0. A control at 0.9 of width
    // 0.1 and a tooltip of width 0.3 give 0.8, limited to 0.7.
    x = std::max(0.0f, std::min(x, 1.0f - m_Width));
    float y = c.m_Y - m_Height - CONTROL_GAP;
    // Without room above, it goes below: a control at y 0.1 of height 0.05 and a tooltip 0.2 high
    // give -0.125, then 0.175.
    if (y < 0.0f)
        y = c.m_Y + c.m_Height + CONTROL_GAP;
    if (y + m_Height > 1.0f)
        y = 1.0f - m_Height;
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    // The lines move relative to where they are, so this may run only once per layout; a second
    // call would shift them again.
    for (Z_TextElement& line : m_Display)
        line.SetPosition(line.GetX() + x, line.GetY() + y);
    UpdateFrame();
}
