/*
 * Supplies what the controls share: reading the common part of a screen record, hit tests in
 * fractions of the screen, the highlight outline and timed changes of position, orientation, scale
 * and opacity. Loading pulls values from one cursor that moves through the record, so reads must
 * keep the record's order, and a 0 passed up means the data ran short. The Step methods share
 * TransitionTime, which turns a clock time into a fraction or a negative end code; they hand the
 * resulting value to a virtual setter, through which a derived type updates its own parts.
 */
#include "gui/Z_Control.h"

#include <cstdio>

#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Screen.h"
#include "gui/Z_Font.h"
#include "gui/Z_TextElement.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

int Z_ScreenReadContext::ReadAnimation(void** handle, bool alwaysPrefix)
{
    *handle = nullptr;
    Z_String name;
    if (!cursor->Get(name))
        return 0;
    // Having no image is a valid result: the handle stays null and reading goes on.
    if (name.IsEmpty() || animations == nullptr)
        return 1;
    if (relativeNames || alwaysPrefix)
        name.Prepend(folder);
    *handle = UVAnimation::Load(*animations, name);
    // One entry is kept per successful load, so an animation named twice is listed twice, matching
    // its two uses.
    if (*handle)
        bound.push_back(*handle);
    return 1;
}

int Z_ScreenReadContext::ReadFont(void** handle)
{
    *handle = nullptr;
    Z_String name;
    if (!cursor->Get(name))
        return 0;
    if (name.IsEmpty())
        return 1;
    // Unlike an animation, a font is not entered in the bound list.
    name.Prepend(folder);
    *handle = Z_FontFamily::Load(name);
    return 1;
}

void Z_ScreenReadContext::Refuse(uint32_t id, const char* why)
{
    char text[200];
    // A longer reason is cut at 199 characters and stays terminated.
    std::snprintf(text, sizeof(text), "control %u: %s", id, why);
    error.AssignUtf8(text);
}

Z_Color Z_ScaleAlpha(const Z_Color& color, float factor)
{
    Z_Color c = color;
    // The product is taken from the given colour's alpha, so 0.5 with factor 0.5 gives 0.25; the
    // caller's colour is untouched.
    c.SetAlpha(color.a * factor);
    return c;
}

Z_Control::Z_Control()
    : m_X(0.0f),
      m_Y(0.0f),
      m_Z(0.0001f),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_HighlightColor(1.0f, 1.0f, 0.0f, 1.0f),
      m_Width(0.0f),
      m_Height(0.0f),
      m_Flags(0),
      m_Id(0),
      m_TooltipId(-1),
      m_TabOrder(-1),
      m_HighlightWhenFocused(1),
      m_DrawGroup(0)
{
}

Z_Control::Z_Control(const Z_Control& other) : Z_Control()
{
    // The delegated default constructor has already given the transitions and the fade factor
    // their start values, which CopyFrom leaves alone.
    Z_Control::CopyFrom(other);
}

Z_Control& Z_Control::operator=(const Z_Control& other)
{
    // The qualified call copies the base part only; a virtual call would run a derived override
    // from within a base assignment. Transitions running in the target go on.
    if (this != &other)
        Z_Control::CopyFrom(other);
    return *this;
}

void Z_Control::CopyFrom(const Z_Control& other)
{
    // Identity and state come along too: the copy has the same id and the same flags, focus and
    // visibility included.
    m_Name = other.m_Name;
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_Z = other.m_Z;
    m_Orientation = other.m_Orientation;
    m_Color = other.m_Color;
    m_DisabledColor = other.m_DisabledColor;
    m_HighlightColor = other.m_HighlightColor;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_Flags = other.m_Flags;
    m_Id = other.m_Id;
    m_TooltipId = other.m_TooltipId;
    m_TabOrder = other.m_TabOrder;
    m_HighlightWhenFocused = other.m_HighlightWhenFocused;
    m_DrawGroup = other.m_DrawGroup;
    m_TextIds = other.m_TextIds;
    m_Texts = other.m_Texts;
}

uint32_t Z_Control::HitTest(float x, float y) const
{
    // Both edges count, so two controls that touch are both hit on their common edge.
    return (x >= m_X && x <= m_X + m_Width && y >= m_Y && y <= m_Y + m_Height) ? 1u : 0u;
}

uint32_t Z_Control::IsInsideRect(float left, float top, float right, float bottom) const
{
    return (m_X >= left && m_X + m_Width <= right && m_Y >= top && m_Y + m_Height <= bottom) ? 1u : 0u;
}

void Z_Control::GetScale(float* x, float* y, float* z) const
{
    if (x)
        *x = 1.0f;
    if (y)
        *y = 1.0f;
    if (z)
        *z = 1.0f;
}

void Z_Control::DrawHighlight()
{
    // The line routine is reached through a pointer that can be null, in which case no outline is
    // drawn.
    if (Is3D() || RastDrawLineStrip == nullptr)
        return;
    uint32_t sw = 0, sh = 0;
    Z_GetScreenSize(&sw, &sh);
    const float W = static_cast<float>(sw), H = static_cast<float>(sh);
    float left = m_X * W, top = m_Y * H;
    const float w = m_Width * W, h = m_Height * H;
    // Shifts the outline by a thousandth of the screen for a pressed control, 1 pixel on a screen
    // 1000 wide.
    if (IsPressed()) {
        left += 0.001f * W;
        top += 0.001f * H;
    }
    struct Vertex {
        float x, y, z, rhw;
        uint32_t diffuse;
    } v[5];
    // Four corners from the bottom left, with the first repeated, because a strip does not close
    // itself.
    const float xs[5] = {left, left + w, left + w, left, left};
    const float ys[5] = {top + h, top + h, top, top, top + h};
    for (int i = 0; i < 5; ++i)
        v[i] = {xs[i], ys[i], m_Z, SCREEN_VERTEX_RHW, m_HighlightColor.packed};
    RastDrawLineStrip(v, 5, 0x44);
}

int Z_Control::Load(Z_DataCursor& c)
{
    if (!c.Get(m_Name))
        return 0;
    // Nine floats and seven words make 64 bytes; the highlight switch read further down completes
    // the 68-byte block.
    float block[9];
    uint32_t words[7];
    for (float& f : block)
        if (!c.Get(f))
            return 0;
    for (uint32_t& w : words)
        if (!c.Get(w))
            return 0;
    m_X = block[0];
    m_Y = block[1];
    m_Z = block[2];
    m_Orientation.Set(block[3], block[4], block[5], block[6]);
    m_Width = block[7];
    m_Height = block[8];
    m_Id = words[0];
    m_DrawGroup = words[1];
    // The colour setters are virtual, so a derived type can colour its parts here. Position and
    // size are stored directly, and placing the parts is left to the type's LoadRecord.
    SetColor(Z_Color(words[2]));
    SetDisabledColor(Z_Color(words[3]));
    SetHighlightColor(Z_Color(words[4]));
    m_TooltipId = static_cast<int32_t>(words[5]);
    m_TabOrder = static_cast<int32_t>(words[6]);
    if (!c.Get(m_HighlightWhenFocused))
        return 0;
    uint32_t count = 0;
    // Refuses a count that the remaining bytes cannot hold before any id is stored: with 10 bytes
    // left, 2 ids pass and 3 do not.
    if (!c.Get(count) || count > c.Left() / 4)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!c.Get(id))
            return 0;
        AddTextId(id);
    }
    return 1;
}

int Z_Control::LoadRecord(Z_ScreenReadContext& context)
{
    return Load(*context.cursor);
}

void Z_Control::ResolveTexts(const Z_TextTable* table)
{
    m_Texts.clear();
    if (table == nullptr)
        return;
    for (uint32_t id : m_TextIds) {
        Z_String text;
        // Ids without a text are skipped, so m_Texts can be shorter than m_TextIds and their
        // indexes need not match.
        if (Z_GetText(table, text, id))
            m_Texts.push_back(text);
    }
}

uint32_t Z_Control::IsButtonType() const
{
    const int32_t t = GetType();
    return (t == ZCT_BUTTON || t == ZCT_TEXTBUTTON || t == ZCT_MODELBUTTON) ? 1u : 0u;
}

void Z_Control::MakePickRay(float x, float y, Z_Vector ray[2])
{
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    const int32_t rect[4] = {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    ray[0] = Z_Screen::GetGuiFrame().origin;
    // The direction stays zero if the screen has no size.
    ray[1] = Z_Vector();
    if (w == 0 || h == 0)
        return;
    // Pixels truncated, kept inside what a screen can be.
    auto pixel = [](float v) { return v > 0.0f ? static_cast<uint32_t>(v < 65535.0f ? v : 65535.0f) : 0u; };
    // The clamp comes before the cast because converting a negative or too large float to an
    // unsigned integer is undefined. A fraction of 0.5 on a width of 1024 gives pixel 512, and a
    // negative one gives 0.
    RasterizerScreenToWorldRay(pixel(x * static_cast<float>(w)), pixel(y * static_cast<float>(h)), rect, &ray[1]);
}

void Z_Control::MarkFocused()
{
    // The flag is set first, so an OnFocusGained override already finds the control focused.
    m_Flags |= ZCF_FOCUSED;
    OnFocusGained();
}

float Z_Control::TransitionTime(Z_Transition& t, uint32_t now)
{
    if (t.duration == 0) {
        t.active = 0;
        return -2.0f;
    }
    // A start of 0 means not yet begun, and the first step stamps it. With duration 400 and a
    // first step at 1000, time 1100 gives 0.25 and 1400 gives -1. The stamp remains after the end,
    // so whoever starts the transition again must set it anew.
    if (t.start == 0)
        t.start = now;
    if (now >= t.start + t.duration) {
        t.active = 0;
        return -1.0f;
    }
    return static_cast<float>(now - t.start) / static_cast<float>(t.duration);
}

uint32_t Z_Control::StepMove(uint32_t now)
{
    if (!m_Move.active)
        return 0;
    const float t = TransitionTime(m_Move, now);
    if (t == -2.0f)
        return 0;
    float p[3];
    // The end code takes the target itself instead of interpolating, so the last step lands on it
    // without rounding error. Halfway values follow the fraction: 0.2 to 0.6 at 0.25 gives 0.3.
    for (int i = 0; i < 3; ++i)
        p[i] = t < 0.0f ? m_Move.to[i] : m_Move.from[i] + (m_Move.to[i] - m_Move.from[i]) * t;
    if (Is3D())
        SetPosition3D(Z_Vector(p[0], p[1], p[2]));
    else
        SetPosition(p[0], p[1]);
    return t < 0.0f ? 1u : 0u;
}

uint32_t Z_Control::StepRotate(uint32_t now)
{
    if (!m_Rotate.active || !Is3D())
        return 0;
    const float t = TransitionTime(m_Rotate, now);
    if (t == -2.0f)
        return 0;
    // The four slots hold w, x, y, z in that order.
    const Z_Quaternion from = Z_Quaternion::FromWXYZ(m_Rotate.from[0], m_Rotate.from[1], m_Rotate.from[2], m_Rotate.from[3]);
    const Z_Quaternion to = Z_Quaternion::FromWXYZ(m_Rotate.to[0], m_Rotate.to[1], m_Rotate.to[2], m_Rotate.to[3]);
    if (t < 0.0f) {
        SetOrientation(to);
        return 1;
    }
    Z_Quaternion q;
    q.Slerp(from, to, t);
    SetOrientation(q);
    return 0;
}

uint32_t Z_Control::StepScale(uint32_t now)
{
    if (!m_Scale.active || !Is3D())
        return 0;
    const float t = TransitionTime(m_Scale, now);
    if (t == -2.0f)
        return 0;
    float p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = t < 0.0f ? m_Scale.to[i] : m_Scale.from[i] + (m_Scale.to[i] - m_Scale.from[i]) * t;
    SetScale(p[0], p[1], p[2]);
    return t < 0.0f ? 1u : 0u;
}

uint32_t Z_Control::StepFade(uint32_t now)
{
    if (!m_Fade.active)
        return 0;
    const float t = TransitionTime(m_Fade, now);
    if (t == -2.0f)
        return 0;
    // A fade uses only the first slot of from and to. The factor is remembered as well as applied,
    // since the colours alone do not tell it.
    m_FadeAlpha = t < 0.0f ? m_Fade.to[0] : m_Fade.from[0] + (m_Fade.to[0] - m_Fade.from[0]) * t;
    SetAlpha(m_FadeAlpha);
    return t < 0.0f ? 1u : 0u;
}

void Z_Control::StopTransitions()
{
    // The control stays where its last step left it; it does not jump to the target, and no step
    // reports an end.
    m_Move.active = 0;
    m_Rotate.active = 0;
    m_Scale.active = 0;
    m_Fade.active = 0;
}
