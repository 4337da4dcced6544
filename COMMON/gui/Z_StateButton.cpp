/*
 * Shows a slider whose knob stands on one of m_StateCount states, and turns pointer positions into
 * a state. m_State is the value kept; PlaceKnob derives the knob's images and rectangle from it
 * and the geometry, so setters that change either end there. MouseDown sets m_Dragging, Drag maps
 * the pointer back to a state and hands it to SetState, and MouseUp or Disable ends the drag.
 * m_StateCount must stay at least 1, since the code subtracts 1 from it unsigned.
 */
#include "gui/Z_StateButton.h"

#include "z_standard/Z_TableReader.h"

Z_StateButton::Z_StateButton()
    : m_Vertical(0),
      m_TrackFraction(1.0f),
      m_State(0),
      m_StateCount(1),
      m_KnobW(0.1f),
      m_KnobH(0.1f),
      m_KnobOffset(0.0f),
      m_Dragging(0),
      m_Knob{0, 0, 0, 0}
{
}

// Centres the knob on its state's point along the track; m_KnobOffset shifts it across the track.
// With m_X 0, width 1.0, fraction 0.8 and 5 states, the first point is at 0.1 and the spacing is
// 0.8 / 4 = 0.2, so state 2 is at 0.5 and a knob 0.1 wide starts at 0.45.
void Z_StateButton::PlaceKnob()
{
    const float f = m_TrackFraction, n1 = static_cast<float>(m_StateCount - 1), s = static_cast<float>(m_State);
    float left, top;
    if (m_Vertical) {
        left = m_X + m_KnobOffset + (m_Width - m_KnobW) / 2.0f;
        top = m_Y + (1.0f - f) * m_Height / 2.0f - m_KnobH / 2.0f;
        // A single state would make n1 zero, so the spacing is skipped and the knob stays at the
        // first point.
        if (m_StateCount > 1)
            top += s * (f * m_Height / n1);
    } else {
        left = m_X + m_Width * (1.0f - f) / 2.0f - m_KnobW / 2.0f;
        if (m_StateCount > 1)
            left += s * (f * m_Width / n1);
        top = m_Y + m_KnobOffset + (m_Height - m_KnobH) / 2.0f;
    }
    m_KnobImage.SetPosition(left, top);
    m_KnobHeld.SetPosition(left, top);
    m_Knob[0] = left;
    m_Knob[1] = top;
    m_Knob[2] = left + m_KnobW;
    m_Knob[3] = top + m_KnobH;
}

void Z_StateButton::SetState(uint32_t state)
{
    if (state > m_StateCount - 1)
        state = m_StateCount - 1;
    if (state == m_State)
        return;
    m_State = state;
    PlaceKnob();
}

void Z_StateButton::SetStateCount(uint32_t count)
{
    m_StateCount = count == 0 ? 1 : count;
    // The new count must already be stored, because SetState clamps against it.
    if (m_State >= m_StateCount)
        SetState(m_StateCount - 1);
    // Needed even when the state is unchanged, since the spacing depends on the count.
    PlaceKnob();
}

void Z_StateButton::SetVertical(uint32_t vertical)
{
    m_Vertical = vertical;
    PlaceKnob();
}

void Z_StateButton::SetTrackFraction(float fraction)
{
    m_TrackFraction = fraction;
    PlaceKnob();
}

void Z_StateButton::SetKnob(float width, float height, float offset)
{
    m_KnobW = width;
    m_KnobH = height;
    m_KnobOffset = offset;
    m_KnobImage.SetSize(width, height);
    m_KnobHeld.SetSize(width, height);
    PlaceKnob();
}

// Picks the state nearest the pointer along the track and ignores the other axis. The knob
// therefore jumps between states instead of following the pointer.
void Z_StateButton::Drag(float mx, float my)
{
    if (!m_Dragging)
        return;
    const float length = m_Vertical ? m_Height : m_Width;
    const float start0 = m_Vertical ? m_Y : m_X;
    const float point = m_Vertical ? my : mx;
    const float span = m_TrackFraction * length;
    // Refuses a zero, negative or NaN span, which would spoil the division below.
    if (!(span > 0.0f))
        return;
    // The same margin PlaceKnob leaves at each end, so both agree on where the states lie.
    const float inset = (1.0f - m_TrackFraction) * length / 2.0f;
    const float start = start0 + inset;
    uint32_t state;
    if (!m_Vertical && m_StateCount == 1)
        state = 0;
    else if (point <= start)
        state = 0;
    else if (point >= start0 + length - inset)
        state = m_StateCount - 1;
    else
        state = static_cast<uint32_t>(static_cast<float>(m_StateCount - 1) * (point - start) / span + 0.5f);
    SetState(state);
}

void Z_StateButton::MouseDown(float mx, float my)
{
    // Pressing the knob itself leaves the state alone until Drag is called; a press elsewhere
    // moves it at once.
    if (mx >= m_Knob[0] && mx <= m_Knob[2] && my >= m_Knob[1] && my <= m_Knob[3]) {
        m_Dragging = 1;
        return;
    }
    if (HitTest(mx, my)) {
        // Must be set before the call, because Drag returns at once when no drag is on.
        m_Dragging = 1;
        Drag(mx, my);
    }
}

uint32_t Z_StateButton::HitTest(float x, float y) const
{
    if (Z_Control::HitTest(x, y))
        return 1;
    // The knob can stick out of the control: with a fraction of 1 its centre sits on the edge at
    // state 0, leaving half of it outside.
    return (x >= m_Knob[0] && x <= m_Knob[2] && y >= m_Knob[1] && y <= m_Knob[3]) ? 1u : 0u;
}

void Z_StateButton::UpdateLayout()
{
    m_Track.SetPosition(m_X, m_Y);
    m_Track.SetSize(m_Width, m_Height);
    m_KnobImage.SetSize(m_KnobW, m_KnobH);
    m_KnobHeld.SetSize(m_KnobW, m_KnobH);
    PlaceKnob();
}

void Z_StateButton::Reset(uint32_t timeMs)
{
    m_Track.GetAnimator().Start(timeMs);
    m_KnobImage.GetAnimator().Start(timeMs);
    m_KnobHeld.GetAnimator().Start(timeMs);
}

void Z_StateButton::Update(uint32_t timeMs)
{
    m_Track.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_Track);
    // Added after the track. The knob image not in use gets no animator update.
    Z_ImageElement& knob = m_Dragging ? m_KnobHeld : m_KnobImage;
    knob.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&knob);
}

void Z_StateButton::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Track.SetPosition(x, y);
    PlaceKnob();
}

void Z_StateButton::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Track.SetSize(width, height);
    PlaceKnob();
}

void Z_StateButton::SetDepth(float z)
{
    m_Z = z;
    for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld})
        image->SetDepth(z);
}

void Z_StateButton::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    // A disabled button keeps the colour for Enable to apply.
    if (!IsDisabled())
        for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld})
            image->SetColor(color);
}

void Z_StateButton::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld})
            image->SetColor(color);
}

void Z_StateButton::Disable()
{
    m_Flags |= ZCF_DISABLED;
    // Ends a drag in progress, so later Drag calls do nothing.
    m_Dragging = 0;
    for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld})
        image->SetColor(m_DisabledColor);
}

void Z_StateButton::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld})
        image->SetColor(m_Color);
}

void Z_StateButton::SetAlpha(float factor)
{
    for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld}) {
        // Starts from ShownColor(), not the images' current colour, so repeated fades do not build
        // up.
        image->SetColor(Z_ScaleAlpha(ShownColor(), factor));
        image->SetTranslucent(factor != 1.0f ? 1u : 0u);
    }
}

void Z_StateButton::SetBlend(uint32_t blend)
{
    for (Z_ImageElement* image : {&m_Track, &m_KnobImage, &m_KnobHeld})
        image->SetBlend(blend);
}

void Z_StateButton::SetImages(UVAnimationCache* cache, void* track, void* knob, void* held)
{
    m_Track.SetAnimation(track ? cache : nullptr, track);
    m_KnobImage.SetAnimation(knob ? cache : nullptr, knob);
    m_KnobHeld.SetAnimation(held ? cache : nullptr, held);
}

int Z_StateButton::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t blend = 0, vertical = 0, count = 0;
    float fraction = 0.0f, kw = 0.0f, kh = 0.0f, offset = 0.0f;
    if (!Load(c) || !c.Get(blend) || !c.Get(vertical) || !c.Get(fraction) || !c.Get(count) || !c.Get(kw) ||
        !c.Get(kh) || !c.Get(offset))
        return 0;
    void* images[3] = {};
    for (void*& image : images)
        if (!context.ReadAnimation(&image))
            return 0;
    // N - 1 states divide the track: a count of 0 has no state to stand on.
    if (count == 0) {
        context.Refuse(m_Id, "a state button with a state count of 0");
        return 0;
    }
    SetBlend(blend);
    // Set directly, as the calls below place the knob from these fields. The zero check above
    // protects the unsigned count minus 1.
    m_Vertical = vertical;
    m_TrackFraction = fraction;
    m_StateCount = count;
    SetImages(context.animations, images[0], images[1], images[2]);
    SetKnob(kw, kh, offset);
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}
