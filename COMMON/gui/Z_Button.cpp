/*
 * Extends the label with pressed and hover images and a small shift while the button is held.
 * OnPress and OnRelease flip m_Pressed, and PlaceImages works out the image positions from that
 * flag, while the text lines are moved by relative steps. Update queues either the pressed image
 * or the background; the hover image is queued only by DrawHighlight. Colours are kept in the
 * label's fields and copied to the images, so Enable, Disable and SetAlpha can rebuild what is
 * shown.
 */
#include "gui/Z_Button.h"

#include "z_standard/Z_TableReader.h"

Z_Button::Z_Button()
    : m_HoverWidth(0.0f),
      m_HoverHeight(0.0f),
      m_HasHoverImage(0),
      m_HighlightOnHover(1),
      m_PressOffset(1),
      m_Pressed(0),
      m_Toggle(0),
      m_Toggled(0)
{
}

// Positions are computed afresh from the control's rectangle, so repeated calls do not add up. The
// hover image is centred: at x 0.3, with width 0.2 and hover width 0.1, it starts at 0.35, plus
// the press offset.
void Z_Button::PlaceImages()
{
    const float d = (m_Pressed && m_PressOffset) ? PRESS_OFFSET : 0.0f;
    m_Background.SetPosition(m_X + d, m_Y + d);
    m_PressedImage.SetPosition(m_X + d, m_Y + d);
    m_PressedImage.SetSize(m_Width, m_Height);
    m_HoverImage.SetPosition(m_X + (m_Width - m_HoverWidth) / 2.0f + d, m_Y + (m_Height - m_HoverHeight) / 2.0f + d);
    m_HoverImage.SetSize(m_HoverWidth, m_HoverHeight);
}

void Z_Button::UpdateLayout()
{
    PlaceImages();
    Z_Label::UpdateLayout();
    // Repeated so that the press offset has the last word on image positions after the label's own
    // layout.
    PlaceImages();
}

void Z_Button::Reset(uint32_t timeMs)
{
    m_PressedImage.GetAnimator().Start(timeMs);
    m_HoverImage.GetAnimator().Start(timeMs);
    Z_Label::Reset(timeMs);
}

void Z_Button::Update(uint32_t timeMs)
{
    if (ShowsPressed()) {
        m_PressedImage.GetAnimator().Update(timeMs);
        Z_ImageList::Add(&m_PressedImage);
    } else {
        m_Background.GetAnimator().Update(timeMs);
        Z_ImageList::Add(&m_Background);
    }
    // Animated even while not shown, so its animation keeps time between hovers.
    m_HoverImage.GetAnimator().Update(timeMs);
    if (!m_Text.IsEmpty())
        for (Z_TextElement& line : m_Lines)
            line.Draw();
}

void Z_Button::SetPosition(float x, float y)
{
    Z_Label::SetPosition(x, y);
    PlaceImages();
}

void Z_Button::SetSize(float width, float height)
{
    Z_Label::SetSize(width, height);
    PlaceImages();
}

void Z_Button::SetDepth(float z)
{
    m_PressedImage.SetDepth(z);
    m_HoverImage.SetDepth(z);
    Z_Label::SetDepth(z);
}

void Z_Button::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    Z_Label::SetColor(color);
    // A disabled button keeps showing its disabled colour; Enable applies the stored one later.
    if (!IsDisabled())
        m_PressedImage.SetColor(color);
}

void Z_Button::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    Z_Label::SetDisabledColor(color);
    if (IsDisabled())
        m_PressedImage.SetColor(color);
}

void Z_Button::SetHighlightColor(const Z_Color& color)
{
    m_HighlightColor = color;
    m_HoverImage.SetColor(color);
}

void Z_Button::Disable()
{
    // Released first, so a button disabled while held loses its press shift and does not stay
    // pressed.
    OnRelease();
    Z_Label::Disable();
    m_PressedImage.SetColor(m_DisabledColor);
}

void Z_Button::Enable()
{
    Z_Label::Enable();
    m_PressedImage.SetColor(m_Color);
}

void Z_Button::SetAlpha(float factor)
{
    Z_Label::SetAlpha(factor);
    const uint32_t translucent = factor != 1.0f ? 1u : 0u;
    // Scaled from the stored colours, not from what the image shows now, so calling this every
    // frame of a fade does not compound the factor.
    m_PressedImage.SetColor(Z_ScaleAlpha(ShownColor(), factor));
    m_PressedImage.SetTranslucent(translucent);
    m_HoverImage.SetColor(Z_ScaleAlpha(IsDisabled() ? m_DisabledColor : m_HighlightColor, factor));
    m_HoverImage.SetTranslucent(translucent);
}

void Z_Button::DrawHighlight()
{
    if (m_HasHoverImage)
        Z_ImageList::Add(&m_HoverImage);
    else
        Z_Label::DrawHighlight();
}

uint32_t Z_Button::HighlightsOnHover() const
{
    return (m_HighlightWhenFocused && m_HighlightOnHover) ? 1u : 0u;
}

void Z_Button::OnPress()
{
    // A second press without a release would shift the text lines twice, since that shift is
    // relative.
    if (m_Pressed)
        return;
    // Set before PlaceImages, which reads it to choose the offset.
    m_Pressed = 1;
    if (m_PressOffset) {
        PlaceImages();
        ShiftLines(PRESS_OFFSET, PRESS_OFFSET);
    }
}

void Z_Button::OnRelease()
{
    if (!m_Pressed)
        return;
    m_Pressed = 0;
    if (m_PressOffset) {
        PlaceImages();
        ShiftLines(-PRESS_OFFSET, -PRESS_OFFSET);
        // The clipping rectangles go back to the unshifted inner rectangle.
        ShiftLines(0.0f, 0.0f);
    }
}

int Z_Button::LoadRecord(Z_ScreenReadContext& context)
{
    // Reads must follow the record's order, because each one moves the shared cursor. The button's
    // own fields are held in locals until all reads have succeeded; the base and label parts are
    // loaded by then.
    if (!Load(*context.cursor) || !LoadLabelBlock(context))
        return 0;
    Z_DataCursor& c = *context.cursor;
    float hw = 0.0f, hh = 0.0f;
    uint32_t hasHover = 0, onHover = 0, offset = 0, pressed = 0, toggle = 0;
    if (!c.Get(hw) || !c.Get(hh) || !c.Get(hasHover) || !c.Get(onHover) || !c.Get(offset) || !c.Get(pressed) ||
        !c.Get(toggle))
        return 0;
    void* pressedImage = nullptr;
    void* hoverImage = nullptr;
    if (!context.ReadAnimation(&pressedImage) || !context.ReadAnimation(&hoverImage, true))
        return 0;
    m_HoverWidth = hw;
    m_HoverHeight = hh;
    m_HasHoverImage = hasHover;
    m_HighlightOnHover = onHover;
    m_PressOffset = offset;
    // Any nonzero value in the file becomes 1.
    m_Pressed = pressed ? 1u : 0u;
    m_Toggle = toggle;
    SetPressedImage(context.animations, pressedImage);
    SetHoverImage(context.animations, hoverImage);
    // The record has no blend of its own for the pressed and hover images; they take the
    // background's.
    SetBlend(m_Background.GetBlend());
    m_HoverImage.SetColor(m_HighlightColor);
    m_PressedImage.SetColor(ShownColor());
    // Setting the values already held looks idle, but it places the images again with the hover
    // size and press state just loaded.
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}

void Z_Button::SetPressedImage(UVAnimationCache* cache, void* animation)
{
    // No animation means no cache either, so the element never holds a cache without an animation.
    m_PressedImage.SetAnimation(animation ? cache : nullptr, animation);
}

void Z_Button::SetHoverImage(UVAnimationCache* cache, void* animation)
{
    m_HoverImage.SetAnimation(animation ? cache : nullptr, animation);
}

void Z_Button::SetHoverImageSize(float width, float height)
{
    m_HoverWidth = width;
    m_HoverHeight = height;
    PlaceImages();
}

void Z_Button::SetBlend(uint32_t blend)
{
    m_Background.SetBlend(blend);
    m_PressedImage.SetBlend(blend);
    m_HoverImage.SetBlend(blend);
}
