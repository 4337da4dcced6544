/*
 * Draws a scroll bar and turns mouse input into a position from 0 to 1. After construction m_Value
 * changes through SetPosition(float), which clamps it and has PlaceThumb derive the thumb
 * rectangle that MouseDown tests. A press either steps by m_Step or starts a drag; MouseMove and
 * AutoRepeat then carry on until Release clears the held flags. Layout rebuilds the image
 * rectangles from the corner, size, direction and lengths, so it must run after any of these
 * change.
 */
#include "gui/Z_ScrollBar.h"

#include <cmath>

#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_Timer.h"

Z_ScrollBar::Z_ScrollBar()
    : m_MouseX(0.0f),
      m_MouseY(0.0f),
      m_Vertical(1),
      m_Snap(0),
      m_Step(0.0f),
      m_Value(0.0f),
      m_ArrowLength(0.02f),
      m_ThumbLength(0.02f),
      m_Arrow1Held(0),
      m_Arrow2Held(0),
      m_Dragging(0),
      m_Thumb{0, 0, 0, 0},
      m_GrabOffset(0.0f),
      m_RepeatTime(0),
      m_RepeatDelay(0)
{
}

void Z_ScrollBar::UpdateLayout()
{
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
}

void Z_ScrollBar::Reset(uint32_t timeMs)
{
    for (Z_ImageElement& image : m_Images)
        image.GetAnimator().Start(timeMs);
}

void Z_ScrollBar::Update(uint32_t timeMs)
{
    // One image per part is picked, pressed or normal, with the track added first and the thumb
    // last. The image left out gets no animator update while it is hidden.
    Z_ImageElement* shown[4] = {&m_Images[TRACK], &m_Images[m_Arrow1Held ? ARROW1_PRESSED : ARROW1],
                                &m_Images[m_Arrow2Held ? ARROW2_PRESSED : ARROW2],
                                &m_Images[m_Dragging ? THUMB_PRESSED : THUMB]};
    for (Z_ImageElement* image : shown) {
        image->GetAnimator().Update(timeMs);
        Z_ImageList::Add(image);
    }
}

void Z_ScrollBar::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    Layout();
}

void Z_ScrollBar::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    Layout();
}

void Z_ScrollBar::SetDepth(float z)
{
    m_Z = z;
    for (Z_ImageElement& image : m_Images)
        image.SetDepth(z);
}

// The pressed images keep the colour they have; SetAlpha is what reaches all seven.
void Z_ScrollBar::ColorNormalImages(const Z_Color& color)
{
    for (int i : {TRACK, ARROW1, ARROW2, THUMB})
        m_Images[i].SetColor(color);
}

void Z_ScrollBar::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    // While disabled the new colour is just stored, and Enable applies it later.
    if (!IsDisabled())
        ColorNormalImages(color);
}

void Z_ScrollBar::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        ColorNormalImages(color);
}

void Z_ScrollBar::Disable()
{
    m_Flags |= ZCF_DISABLED;
    ColorNormalImages(m_DisabledColor);
}

void Z_ScrollBar::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    ColorNormalImages(m_Color);
    // Drops any hold from before, so the bar does not come back dragging or repeating.
    Release();
}

void Z_ScrollBar::SetAlpha(float factor)
{
    // Scales from ShownColor() rather than from the images' present colour, so repeated fades do
    // not multiply together.
    const Z_Color c = Z_ScaleAlpha(ShownColor(), factor);
    for (Z_ImageElement& image : m_Images) {
        image.SetColor(c);
        image.SetTranslucent(factor != 1.0f ? 1u : 0u);
    }
}

void Z_ScrollBar::SetVertical()
{
    if (m_Vertical)
        return;
    m_Vertical = 1;
    Layout();
}

void Z_ScrollBar::SetHorizontal()
{
    if (!m_Vertical)
        return;
    m_Vertical = 0;
    Layout();
}

void Z_ScrollBar::SetBlend(uint32_t blend)
{
    for (Z_ImageElement& image : m_Images)
        image.SetBlend(blend);
}

void Z_ScrollBar::SetLengths(float arrow, float thumb)
{
    m_ArrowLength = arrow;
    m_ThumbLength = thumb;
    Layout();
}

// Each pressed image shares the rectangle of its normal twin, so swapping them in Update moves
// nothing. With height 1.0 and arrows of 0.1, the track starts 0.1 down and is 0.8 long.
void Z_ScrollBar::Layout()
{
    const float x = m_X, y = m_Y, w = m_Width, h = m_Height, a = m_ArrowLength, t = m_ThumbLength;
    Z_ImageElement& track = m_Images[TRACK];
    if (m_Vertical) {
        track.SetPosition(x, y + a);
        track.SetSize(w, h - 2.0f * a);
        for (int i : {ARROW1, ARROW1_PRESSED}) {
            m_Images[i].SetPosition(x, y);
            m_Images[i].SetSize(w, a);
        }
        for (int i : {ARROW2, ARROW2_PRESSED}) {
            m_Images[i].SetPosition(x, y + h - a);
            m_Images[i].SetSize(w, a);
        }
        // The one-argument overload takes the fraction, not a corner, so this does not call Layout
        // again. It re-places the thumb, whose travel depends on the size and lengths.
        SetPosition(m_Value);
        for (int i : {THUMB, THUMB_PRESSED})
            m_Images[i].SetSize(w, t);
    } else {
        track.SetPosition(x + a, y);
        track.SetSize(w - 2.0f * a, h);
        for (int i : {ARROW1, ARROW1_PRESSED}) {
            m_Images[i].SetPosition(x, y);
            m_Images[i].SetSize(a, h);
        }
        for (int i : {ARROW2, ARROW2_PRESSED}) {
            m_Images[i].SetPosition(x + w - a, y);
            m_Images[i].SetSize(a, h);
        }
        SetPosition(m_Value);
        for (int i : {THUMB, THUMB_PRESSED})
            m_Images[i].SetSize(t, h);
    }
}

// The thumb's near edge travels over the length left after both arrows and the thumb itself. With
// height 1.0, arrows 0.1, thumb 0.2 and value 0.5, the travel is 0.6 and the top lies 0.1 + 0.3 =
// 0.4 below m_Y.
void Z_ScrollBar::PlaceThumb()
{
    const float a = m_ArrowLength, t = m_ThumbLength, p = m_Value;
    float left, top;
    if (m_Vertical) {
        left = m_X;
        top = m_Y + a + p * (m_Height - (t + 2.0f * a));
        m_Thumb[2] = left + m_Width;
        m_Thumb[3] = top + t;
    } else {
        left = m_X + a + p * (m_Width - (t + 2.0f * a));
        top = m_Y;
        m_Thumb[2] = left + t;
        m_Thumb[3] = top + m_Height;
    }
    m_Thumb[0] = left;
    m_Thumb[1] = top;
    m_Images[THUMB].SetPosition(left, top);
    m_Images[THUMB_PRESSED].SetPosition(left, top);
}

void Z_ScrollBar::SetPosition(float value)
{
    // Written as a negation so that NaN also becomes 0.
    if (!(value >= 0.0f))
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    m_Value = value;
    PlaceThumb();
}

float Z_ScrollBar::GetPosition() const
{
    // Position 1 is exempt so the end can be reported: with a step of 0.3 it would otherwise round
    // down to 0.9. At that step 0.5 reads as 0.3. The step test keeps fmod from dividing by zero;
    // m_Value itself stays unrounded.
    if (m_Snap && m_Value != 1.0f && m_Step > 0.0f)
        return m_Value - std::fmod(m_Value, m_Step);
    return m_Value;
}

void Z_ScrollBar::Release()
{
    m_Dragging = 0;
    m_Arrow1Held = 0;
    m_Arrow2Held = 0;
}

bool Z_ScrollBar::OnArrow1(float x, float y) const
{
    const float right = m_Vertical ? m_X + m_Width : m_X + m_ArrowLength;
    const float bottom = m_Vertical ? m_Y + m_ArrowLength : m_Y + m_Height;
    return x >= m_X && x <= right && y >= m_Y && y <= bottom;
}

bool Z_ScrollBar::OnArrow2(float x, float y) const
{
    const float left = m_Vertical ? m_X : m_X + m_Width - m_ArrowLength;
    const float top = m_Vertical ? m_Y + m_Height - m_ArrowLength : m_Y;
    return x >= left && x <= m_X + m_Width && y >= top && y <= m_Y + m_Height;
}

void Z_ScrollBar::MouseDown(float x, float y)
{
    m_MouseX = x;
    m_MouseY = y;
    if (OnArrow1(x, y) || OnArrow2(x, y)) {
        // Where the two arrow areas overlap, arrow 1 wins.
        const bool first = OnArrow1(x, y);
        (first ? m_Arrow1Held : m_Arrow2Held) = 1;
        SetPosition(first ? m_Value - m_Step : m_Value + m_Step);
        // Starts the wait that AutoRepeat measures; this first step has already been taken.
        m_RepeatTime = Z_GetTickCount();
        m_RepeatDelay = 150;
        return;
    }
    // Any point off the arrows starts a drag, with no test against the bar's own rectangle, so the
    // caller must pass presses that belong to the bar.
    m_Dragging = 1;
    const bool onThumb = x >= m_Thumb[0] && x <= m_Thumb[2] && y >= m_Thumb[1] && y <= m_Thumb[3];
    if (onThumb) {
        m_GrabOffset = m_Vertical ? y - m_Thumb[1] : x - m_Thumb[0];
        return;
    }
    // A press on the bare track grabs the thumb by its middle, so the MouseMove below centres it
    // under the pointer as far as the ends allow.
    m_GrabOffset = (m_Vertical ? m_Thumb[3] - m_Thumb[1] : m_Thumb[2] - m_Thumb[0]) * 0.5f;
    MouseMove(x, y);
}

void Z_ScrollBar::MouseMove(float x, float y)
{
    // Stored even without a drag, because AutoRepeat checks whether the pointer is still over the
    // held arrow.
    m_MouseX = x;
    m_MouseY = y;
    if (!m_Dragging)
        return;
    const float a = m_ArrowLength;
    const float free = (m_Vertical ? m_Height : m_Width) - 2.0f * a - m_ThumbLength;
    // The thumb has no room to move, and the division below needs a positive length.
    if (free <= 0.0f)
        return;
    // Inverse of PlaceThumb: with its numbers, m_Y at 0 and a grab offset of 0.1, a pointer at 0.5
    // gives 0.3 / 0.6 = 0.5.
    const float along = m_Vertical ? y - (a + m_GrabOffset + m_Y) : x - (a + m_GrabOffset + m_X);
    SetPosition(along / free);
}

void Z_ScrollBar::AutoRepeat()
{
    const uint32_t now = Z_GetTickCount();
    // The unsigned difference stays right when the tick count wraps. Leaving the arrow pauses the
    // repeat without ending the hold, and a late call takes one step, not several.
    if (m_Arrow1Held && OnArrow1(m_MouseX, m_MouseY) && now - m_RepeatTime > m_RepeatDelay) {
        SetPosition(m_Value - m_Step);
        m_RepeatTime = now;
        m_RepeatDelay = 50;
    }
    if (m_Arrow2Held && OnArrow2(m_MouseX, m_MouseY) && now - m_RepeatTime > m_RepeatDelay) {
        SetPosition(m_Value + m_Step);
        m_RepeatTime = now;
        m_RepeatDelay = 50;
    }
}

int Z_ScrollBar::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t vertical = 0, snap = 0;
    float arrow = 0.0f, thumb = 0.0f;
    if (!Load(c) || !c.Get(vertical) || !c.Get(snap) || !c.Get(arrow) || !c.Get(thumb))
        return 0;
    void* images[IMAGE_COUNT] = {};
    // File order: track, arrow 1, arrow 1 pressed, arrow 2, arrow 2 pressed, thumb, thumb pressed.
    const int order[IMAGE_COUNT] = {TRACK, ARROW1, ARROW1_PRESSED, ARROW2, ARROW2_PRESSED, THUMB, THUMB_PRESSED};
    // The names are read in file order but stored by enum index, which is what the SetAnimation
    // loop uses.
    for (int i : order)
        if (!context.ReadAnimation(&images[i]))
            return 0;
    // The negated comparisons catch NaN as well as negatives, and isfinite catches infinity. The
    // bar's own fields are still untouched here.
    if (!(arrow >= 0.0f) || !(thumb >= 0.0f) || !std::isfinite(arrow) || !std::isfinite(thumb)) {
        context.Refuse(m_Id, "a scroll bar with a negative arrow or thumb length");
        return 0;
    }
    m_Vertical = vertical ? 1u : 0u;
    m_Snap = snap;
    m_ArrowLength = arrow;
    m_ThumbLength = thumb;
    for (int i = 0; i < IMAGE_COUNT; ++i)
        m_Images[i].SetAnimation(images[i] ? context.animations : nullptr, images[i]);
    Layout();
    return 1;
}
