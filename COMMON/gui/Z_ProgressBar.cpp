/*
 * Splits the control's rectangle between a fill image and a rest image according to m_Value.
 * PlaceBars sets the sizes and positions and runs when the rectangle, value or layout changes;
 * Crop cuts the texture coordinates to match and runs in each Update, because the animation's
 * frame can change. The rest image has its own colour while enabled and shares the disabled colour
 * with the fill.
 */
#include "gui/Z_ProgressBar.h"

#include "z_standard/Z_TableReader.h"

Z_ProgressBar::Z_ProgressBar() : m_RestColor(0.8f, 0.8f, 0.8f, 1.0f), m_Value(0.75f), m_Vertical(0), m_Reversed(0)
{
    // Puts the default on the image as well, because SetRestColor returns early for an equal
    // colour.
    m_Rest.SetColor(m_RestColor);
}

void Z_ProgressBar::Reset(uint32_t timeMs)
{
    m_Fill.GetAnimator().Start(timeMs);
    m_Rest.GetAnimator().Start(timeMs);
}

// Cuts the fraction t off one side by moving its two corners towards the opposite side. With u
// from 0 to 1 and value 0.75, a horizontal bar that is not reversed passes t 0.25 for the fill,
// whose left corners move to 0.25, leaving 0.25 to 1; the rest gets t 0.75 and keeps 0.75 to 1.
void Z_ProgressBar::Crop(Z_ImageElement& image, float t)
{
    // The corners of the animation's current frame, uncropped.
    UVAnimator& a = image.GetAnimator();
    float corners[8] = {};
    image.GetFrameCorners(corners);
    float u[4], v[4];
    for (uint32_t i = 0; i < 4; ++i) {
        u[i] = corners[2 * i];
        v[i] = corners[2 * i + 1];
        // All four corners are written first, so a cut from an earlier frame or layout does not
        // remain.
        a.SetCornerUV(i, u[i], v[i]);
    }
    // Corners: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right.
    uint32_t moving[2];
    // Both components move, since a frame may lie turned in the texture; one edge's step serves
    // both corners, which takes opposite edges as parallel.
    float du, dv;
    if (!m_Vertical && !m_Reversed) {
        moving[0] = 0, moving[1] = 2, du = t * (u[1] - u[0]), dv = t * (v[1] - v[0]);
    } else if (!m_Vertical) {
        moving[0] = 1, moving[1] = 3, du = t * (u[0] - u[1]), dv = t * (v[0] - v[1]);
    } else if (!m_Reversed) {
        moving[0] = 2, moving[1] = 3, du = t * (u[0] - u[2]), dv = t * (v[0] - v[2]);
    } else {
        moving[0] = 0, moving[1] = 1, du = t * (u[2] - u[0]), dv = t * (v[2] - v[0]);
    }
    for (uint32_t i : moving)
        a.SetCornerUV(i, u[i] + du, v[i] + dv);
}

void Z_ProgressBar::Update(uint32_t timeMs)
{
    m_Fill.GetAnimator().Update(timeMs);
    m_Rest.GetAnimator().Update(timeMs);
    // Crop follows the animator updates because it starts from the current frame's corners.
    Crop(m_Fill, 1.0f - m_Value);
    Crop(m_Rest, m_Value);
    // An empty part is not queued: at 1 the rest is left out, at 0 the fill.
    if (m_Value < 1.0f)
        Z_ImageList::Add(&m_Rest);
    if (m_Value > 0.0f)
        Z_ImageList::Add(&m_Fill);
}

void Z_ProgressBar::PlaceBars()
{
    const float x = m_X, y = m_Y, w = m_Width, h = m_Height, v = m_Value;
    // An empty rectangle leaves the parts as last placed.
    if (w <= 0.0f || h <= 0.0f)
        return;
    // At x 10, width 100 and value 0.75 the fill is 75 wide at 10 and the rest 25 wide at 85;
    // reversed, the rest is at 10 and the fill at 35.
    if (!m_Vertical) {
        m_Fill.SetSize(w * v, h);
        m_Rest.SetSize(w * (1.0f - v), h);
        if (!m_Reversed) {
            m_Fill.SetPosition(x, y);
            m_Rest.SetPosition(x + w * v, y);
        } else {
            m_Rest.SetPosition(x, y);
            m_Fill.SetPosition(x + w * (1.0f - v), y);
        }
    } else {
        m_Fill.SetSize(w, h * v);
        m_Rest.SetSize(w, h * (1.0f - v));
        if (!m_Reversed) {
            m_Fill.SetPosition(x, y);
            m_Rest.SetPosition(x, y + h * v);
        } else {
            m_Rest.SetPosition(x, y);
            m_Fill.SetPosition(x, y + h * (1.0f - v));
        }
    }
}

void Z_ProgressBar::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    PlaceBars();
}

void Z_ProgressBar::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    PlaceBars();
}

void Z_ProgressBar::SetDepth(float z)
{
    m_Z = z;
    m_Fill.SetDepth(z);
    m_Rest.SetDepth(z);
}

void Z_ProgressBar::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    if (!IsDisabled())
        m_Fill.SetColor(color);
}

void Z_ProgressBar::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled()) {
        m_Fill.SetColor(color);
        m_Rest.SetColor(color);
    }
}

void Z_ProgressBar::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Fill.SetColor(m_DisabledColor);
    m_Rest.SetColor(m_DisabledColor);
}

void Z_ProgressBar::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_Fill.SetColor(m_Color);
    m_Rest.SetColor(m_RestColor);
}

void Z_ProgressBar::SetAlpha(float factor)
{
    const uint32_t translucent = factor != 1.0f ? 1u : 0u;
    m_Fill.SetColor(Z_ScaleAlpha(ShownColor(), factor));
    m_Rest.SetColor(Z_ScaleAlpha(IsDisabled() ? m_DisabledColor : m_RestColor, factor));
    m_Fill.SetTranslucent(translucent);
    m_Rest.SetTranslucent(translucent);
}

void Z_ProgressBar::SetValue(float value)
{
    // Written as a negation so that NaN becomes 0 too.
    if (!(value >= 0.0f))
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    if (value == m_Value)
        return;
    m_Value = value;
    PlaceBars();
}

void Z_ProgressBar::SetRestColor(const Z_Color& color)
{
    if (color.packed == m_RestColor.packed)
        return;
    m_RestColor = color;
    if (!IsDisabled())
        m_Rest.SetColor(color);
}

void Z_ProgressBar::SetBlend(uint32_t blend)
{
    m_Fill.SetBlend(blend);
    m_Rest.SetBlend(blend);
}

void Z_ProgressBar::SetLayout(uint32_t vertical, uint32_t reversed)
{
    m_Vertical = vertical;
    m_Reversed = reversed;
    PlaceBars();
}

void Z_ProgressBar::SetImages(UVAnimationCache* cache, void* fill, void* rest)
{
    m_Fill.SetAnimation(fill ? cache : nullptr, fill);
    m_Rest.SetAnimation(rest ? cache : nullptr, rest);
}

int Z_ProgressBar::LoadRecord(Z_ScreenReadContext& context)
{
    if (!Load(*context.cursor))
        return 0;
    Z_DataCursor& c = *context.cursor;
    uint32_t blend = 0, rest = 0, vertical = 0, reversed = 0;
    if (!c.Get(blend) || !c.Get(rest) || !c.Get(vertical) || !c.Get(reversed))
        return 0;
    void* fill = nullptr;
    void* restImage = nullptr;
    if (!context.ReadAnimation(&fill) || !context.ReadAnimation(&restImage))
        return 0;
    SetBlend(blend);
    SetRestColor(Z_Color(rest));
    // Set directly, as SetPosition and SetSize below place the parts.
    m_Vertical = vertical;
    m_Reversed = reversed;
    SetImages(context.animations, fill, restImage);
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}
