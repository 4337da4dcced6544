/*
 * Keeps a stack of screen handles, steps and draws the screens from bottom to top, and passes
 * input to the top one alone. Handles are resolved through Z_Screen::FromHandle at each use, and
 * one that gives null is skipped or makes the call return 0. FadeOut and FadeIn only arm a fade;
 * the next Update supplies its start time and spreads the alpha over the stacked screens. Pointer
 * positions come in as pixels and reach the screen as fractions of the screen size.
 */
#include <algorithm>

#include "Platform/PlatClipboard.h"
#include "gui/Z_Screen.h"
#include "gui/Z_TextElement.h"

int ScreenStack::Push(Z_ScreenHandle handle)
{
    Z_Screen* screen = Z_Screen::FromHandle(handle);
    if (screen == nullptr)
        return 0;
    m_Screens.push_back(handle);
    screen->UpdateLayout();
    screen->ResetPointerState();
    Z_Screen::SetUpGuiFrame();
    // The handle is already on the stack and laid out here, so the callback can find its screen
    // through Top.
    if (screen->m_Callbacks.opened)
        screen->m_Callbacks.opened(screen);
    screen->LeaveAll();
    return 1;
}

int ScreenStack::Pop()
{
    if (m_Screens.empty())
        return 0;
    Z_Screen* screen = Z_Screen::FromHandle(m_Screens.back());
    if (screen == nullptr)
        return 0;
    // Runs before the handle is removed, so Top still gives this screen during the callback.
    if (screen->m_Callbacks.closed)
        screen->m_Callbacks.closed(screen);
    m_Screens.pop_back();
    return 1;
}

// Drops the handles without running any closed callback, unlike Pop.
void ScreenStack::Clear()
{
    m_Screens.clear();
}

Z_Screen* ScreenStack::Top() const
{
    return m_Screens.empty() ? nullptr : Z_Screen::FromHandle(m_Screens.back());
}

void ScreenStack::FadeOut(float seconds)
{
    // Written as a negated comparison so that NaN becomes 0 as well as negative values.
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    m_FadeStart = 0;
    // Converting a float beyond the uint32_t range is undefined, so long fades are capped; 1.5
    // seconds gives 1500.
    m_FadeDuration = seconds >= 4294967.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds * 1000.0f);
    m_FadeMode = 1;
}

void ScreenStack::FadeIn(float seconds)
{
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    m_FadeStart = 0;
    // Cleared when the fade is armed, not when it ends, so DrawTop shows the screen while it fades
    // in.
    m_FadedOut = 0;
    m_FadeDuration = seconds >= 4294967.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds * 1000.0f);
    m_FadeMode = 2;
}

void ScreenStack::Update(uint32_t timeMs)
{
    bool faded = false;
    float alpha = 1.0f;
    if (m_FadeMode != 0) {
        faded = true;
        // Zero marks a fade that has not started; the first Update after arming sets its start.
        if (m_FadeStart == 0)
            m_FadeStart = timeMs;
        const bool fadingOut = m_FadeMode == 1;
        float t;
        // With start 10000 and duration 2000, time 10500 gives t 0.25: alpha 0.75 fading out, 0.25
        // fading in. A zero duration fails this test at once, so the division never sees it.
        if (timeMs < m_FadeStart + m_FadeDuration) {
            t = static_cast<float>(timeMs - m_FadeStart) / static_cast<float>(m_FadeDuration);
            alpha = fadingOut ? 1.0f - t : t;
        } else {
            alpha = fadingOut ? 0.0f : 1.0f;
            if (fadingOut)
                m_FadedOut = 1;
            // The local flag stays set, so the final alpha is still applied in this step; later
            // updates leave alpha alone.
            m_FadeMode = 0;
        }
        alpha = std::clamp(alpha, 0.0f, 1.0f);
    }
    // Walks a copy because a stackStep callback may push or pop, which would invalidate iterators
    // into m_Screens.
    for (Z_ScreenHandle h : std::vector<Z_ScreenHandle>(m_Screens)) {
        Z_Screen* screen = Z_Screen::FromHandle(h);
        if (screen == nullptr)
            continue;
        if (faded)
            screen->SetAlphaAll(alpha);
        if (screen->m_Callbacks.stackStep)
            screen->m_Callbacks.stackStep(timeMs, screen);
    }
}

void ScreenStack::Draw(uint32_t timeMs)
{
    for (size_t i = 0; i < m_Screens.size(); ++i) {
        Z_Screen* screen = Z_Screen::FromHandle(m_Screens[i]);
        if (screen == nullptr)
            continue;
        // Only the top screen follows the pointer; those beneath are drawn without a hover update.
        if (i + 1 == m_Screens.size())
            screen->UpdateHover();
        screen->UpdateAndDraw(timeMs);
    }
}

void ScreenStack::DrawTop(uint32_t timeMs)
{
    // After a finished fade-out nothing is drawn here until FadeIn clears the flag.
    if (m_FadedOut)
        return;
    if (Z_Screen* top = Top())
        top->UpdateAndDraw(timeMs);
}

void ScreenStack::UpdateLayout()
{
    for (Z_ScreenHandle h : m_Screens)
        if (Z_Screen* screen = Z_Screen::FromHandle(h))
            screen->UpdateLayout();
}

// The result says only that a top screen existed, not that it used the event.
template <class F>
int ScreenStack::ToTop(F f)
{
    Z_Screen* top = Top();
    if (top == nullptr)
        return 0;
    f(top);
    return 1;
}

namespace {

// Pixel 400 on a screen 800 wide gives 0.5; a zero screen size gives 0 instead of a division by
// zero.
void ToFractions(int32_t x, int32_t y, float* fx, float* fy)
{
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    *fx = w ? static_cast<float>(x) / static_cast<float>(w) : 0.0f;
    *fy = h ? static_cast<float>(y) / static_cast<float>(h) : 0.0f;
}

}  // namespace

// Each expansion defines a stack method that calls the Z_Screen method of the same name, so the
// two classes must keep these names alike.
#define OT_STACK_POINTER_EVENT(Name)                                  \
    int ScreenStack::Name(int32_t x, int32_t y, uint32_t mods)        \
    {                                                                 \
        return ToTop([&](Z_Screen* s) {                               \
            float fx, fy;                                             \
            ToFractions(x, y, &fx, &fy);                              \
            s->Name(fx, fy, mods);                                    \
        });                                                           \
    }
OT_STACK_POINTER_EVENT(OnLeftDown)
OT_STACK_POINTER_EVENT(OnLeftUp)
OT_STACK_POINTER_EVENT(OnLeftDoubleClick)
OT_STACK_POINTER_EVENT(OnRightDown)
OT_STACK_POINTER_EVENT(OnRightUp)
OT_STACK_POINTER_EVENT(OnRightDoubleClick)
OT_STACK_POINTER_EVENT(OnPointerMove)
#undef OT_STACK_POINTER_EVENT

int ScreenStack::OnWheel(int32_t notches)
{
    return ToTop([&](Z_Screen* s) { s->OnWheel(notches); });
}

int ScreenStack::OnChar(uint16_t character)
{
    return ToTop([&](Z_Screen* s) { s->OnChar(character); });
}

int ScreenStack::OnKey(void (Z_Screen::*key)(uint32_t), uint32_t mods)
{
    return ToTop([&](Z_Screen* s) { (s->*key)(mods); });
}

int ScreenStack::OnKey(void (Z_Screen::*key)())
{
    return ToTop([&](Z_Screen* s) { (s->*key)(); });
}

void Z_CopyToClipboard(const Z_String& text)
{
    PlatSetClipboardText(text.GetUtf8());
}

void Z_PasteFromClipboard(Z_String& text)
{
    std::string utf8;
    // A failed clipboard read leaves the caller's text as it was.
    if (PlatGetClipboardText(utf8))
        text.AssignUtf8(utf8.c_str());
}
