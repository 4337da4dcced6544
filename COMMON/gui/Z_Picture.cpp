/*
 * Shows one image that follows the control's rectangle, depth and colour. The setters store each
 * value in the control and pass it to m_Image; Update advances the animation and hands the image
 * to Z_ImageList.
 */
#include "gui/Z_Picture.h"

#include "z_standard/Z_TableReader.h"

void Z_Picture::UpdateLayout()
{
    m_Image.SetPosition(m_X, m_Y);
    m_Image.SetSize(m_Width, m_Height);
}

void Z_Picture::Reset(uint32_t timeMs)
{
    m_Image.GetAnimator().Start(timeMs);
}

void Z_Picture::Update(uint32_t timeMs)
{
    m_Image.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_Image);
}

void Z_Picture::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Image.SetPosition(x, y);
}

void Z_Picture::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Image.SetSize(width, height);
}

void Z_Picture::SetDepth(float z)
{
    m_Z = z;
    m_Image.SetDepth(z);
}

// The disabled colour stays on the image while disabled; Enable applies the stored one.
void Z_Picture::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    if (!IsDisabled())
        m_Image.SetColor(color);
}

void Z_Picture::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        m_Image.SetColor(color);
}

void Z_Picture::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Image.SetColor(m_DisabledColor);
}

void Z_Picture::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_Image.SetColor(m_Color);
}

// Fades from ShownColor(), so repeated calls do not compound; a factor of exactly 1 clears the
// translucent flag again.
void Z_Picture::SetAlpha(float factor)
{
    m_Image.SetColor(Z_ScaleAlpha(ShownColor(), factor));
    m_Image.SetTranslucent(factor != 1.0f ? 1u : 0u);
}

int Z_Picture::LoadRecord(Z_ScreenReadContext& context)
{
    if (!Load(*context.cursor))
        return 0;
    uint32_t blend = 0;
    void* animation = nullptr;
    if (!context.cursor->Get(blend) || !context.ReadAnimation(&animation))
        return 0;
    // Nothing reaches the image until the whole record is read; then SetPosition and SetSize pass
    // on the control's rectangle.
    m_Image.SetBlend(blend);
    SetImage(context.animations, animation);
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}

void Z_Picture::SetImage(UVAnimationCache* cache, void* animation)
{
    // A null animation is passed with a null cache.
    m_Image.SetAnimation(animation ? cache : nullptr, animation);
}

void Z_Picture::RestartAnimation()
{
    m_Image.GetAnimator().Restart();
}
