/*
 * Scrolls the entries of the screen's own text table up the display as fading credits. Opening the
 * screen resets the scroller, turns the entries into lines and builds one text element per line.
 * The frame handler then calls Step, which places the lines and scrolls, and the draw handler
 * moves the matching text elements to those placements. When Step returns 0, or on Escape,
 * CloseCredits goes back to the main menu. One function-local state object carries the handle,
 * scroller and texts between the handlers.
 */
#include "FrontEnd/CreditsScreen.h"

#include "Audio/MusicPlayer.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuControls.h"
#include "Interface/InterfaceManager.h"
#include "FrontEnd/FontSet.h"
#include "Game/ProgramLog.h"
#include "gui/Z_Font.h"
#include "gui/Z_TextElement.h"
#include "z_standard/Z_TextTable.h"

namespace {

constexpr float kFade = 0.08f;
constexpr float kLineWidth = 0.899f;
constexpr float kHeadingSize = 0.08f;
constexpr float kHeadingGap = 0.02f;
constexpr float kBlankSize = 0.06f;
constexpr float kLineSize = 0.06f;
// Nearer than the backdrop.
constexpr float kTextDepth = 0.0001f;

struct CreditsState
{
    Z_ScreenHandle handle = nullptr;
    CreditsScroller scroller;
    // Element i shows line i of the scroller, so both lists have to be rebuilt together.
    std::vector<Z_TextElement> texts;
};

CreditsState& CS()
{
    static CreditsState s;
    return s;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void CloseCredits(Z_Screen* screen)
{
    screen->DeactivateAll();
    MainMenu::BeginTransition(MenuNow(), 0, 0);
    InterfaceManager::CloseScreen();
}

int OnCreditsOpened(Z_Screen* screen)
{
    screen->ShowAll();
    screen->SetFocus(nullptr);
    screen->ActivateAll();
    CreditsState& s = CS();
    // Starts from the defaults again, so a second opening neither repeats the lines nor resumes
    // the old scroll; lines added through GetScroller beforehand are lost.
    s.scroller.Reset();
    std::vector<Z_String> entries;
    if (const Z_TextTable* table = screen->GetTextTable())
        for (const Z_TextTableEntry& e : table->m_Entries)
            entries.push_back(e.m_Text);
    s.scroller.AddEntries(entries);
    s.texts.clear();
    for (const CreditsScroller::Line& line : s.scroller.GetLines()) {
        Z_TextElement t;
        t.SetFontFamily(gFontSet.Select(0));
        t.SetSize(line.size);
        // Centred on the scroller's x, the top of the line at its y.
        t.SetHAlign(0);
        t.SetVAlign(1);
        t.SetDepth(kTextDepth);
        t.SetText(line.text);
        s.texts.push_back(t);
    }
    ShellLog(Z_String("Screen live: credits; lines %u", static_cast<uint32_t>(s.texts.size())));
    return 1;
}

int OnCreditsFrame(uint32_t now, Z_Screen* screen)
{
    // With no lines, Step returns 0 on the first frame and the screen closes at once.
    if (CS().scroller.Step(now) == 0)
        CloseCredits(screen);
    return 1;
}

int OnCreditsDraw(uint32_t, Z_Screen*)
{
    CreditsState& s = CS();
    for (const CreditsScroller::Placement& p : s.scroller.GetPlacements()) {
        // Lines added through GetScroller after opening have no text element and are skipped.
        if (p.line >= s.texts.size())
            continue;
        Z_TextElement& t = s.texts[p.line];
        t.SetPosition(p.x, p.y);
        t.SetColor(Z_Color(1.0f, 1.0f, 1.0f, p.alpha));
        t.Draw();
    }
    // After the screen's own controls: drawn now, over the backdrop.
    Z_Font::DrawQueuedText();
    return 1;
}

int OnCreditsEscape(Z_Screen* screen)
{
    CloseCredits(screen);
    return 1;
}

int OnCreditsClosed(Z_Screen* screen)
{
    if (MusicPlayer::IsCreditsPlaying()) {
        if (MusicPlayer::IsMusicOn())
            MusicPlayer::ClearPlaylist();
        MusicPlayer::StopAll(1.0f);
        MusicPlayer::SetCreditsPlaying(0);
    }
    screen->StopEffects();
    return 1;
}

}  // namespace

void CreditsScroller::Reset()
{
    *this = CreditsScroller();
}

void CreditsScroller::AddLine(const Z_String& text, float size)
{
    m_Lines.push_back(Line{text, size});
}

void CreditsScroller::AddEntries(const std::vector<Z_String>& entries)
{
    for (const Z_String& entry : entries) {
        if (!entry.IsEmpty() && entry[0] == u'^') {
            Z_String rest(entry);
            if (entry.GetLength() > 1)
                rest.Mid(1, static_cast<int32_t>(entry.GetLength()) - 1);
            else
                rest = Z_String();
            if (rest.IsEmpty()) {
                AddLine(Z_String(), kBlankSize);
            } else {
                // With the default gap and height a heading advances y by 0.08 + 0.02 and its
                // spacer by 0.02 + 0.02, so the next line starts 0.14 lower.
                AddLine(rest, kHeadingSize);
                AddLine(Z_String(), kHeadingGap);
            }
        } else {
            AddLine(entry, kLineSize);
        }
    }
}

int32_t CreditsScroller::Step(uint32_t now)
{
    m_Placements.clear();
    if (m_Lines.empty())
        return 0;
    float y = m_Scroll;
    const float bottom = m_Top + m_Height;
    for (uint32_t i = 0; i < m_Lines.size(); ++i) {
        const float h = m_Lines[i].size;
        if (y >= m_Top && y <= bottom) {
            const float x = m_Align == 0 ? m_Left : (m_Align == 1 ? m_Left + m_Width / 2.0f : m_Left + m_Width);
            // With the default band and h = 0.06, l is 0.92 and the lower ramp starts at 0.84, so
            // a line at 0.88 gets (0.92 - 0.88) / 0.08 = 0.5. At the top, 0.06 gives 0.5 and
            // anything under 0.02 goes negative and is clamped to 0.
            const float l = bottom - 0.02f - h;
            float alpha = 1.0f;
            if (y > l)
                alpha = 0.0f;
            else if (y > bottom - 0.1f - h)
                alpha = (l - y) / kFade;
            else if (y < 0.1f)
                alpha = (y - 0.02f) / kFade;
            m_Placements.push_back(Placement{i, x, y, Clamp01(alpha)});
        }
        y += h * m_Height + m_Gap;
    }
    // y is now the end of the last line including its gap; the credits are over once it passes the
    // band's top.
    if (y < m_Top)
        return 0;
    // The first step has no earlier time to measure from. After that, 1000 ms move the lines up by
    // 0.08 at the default speed, and the unsigned difference stays right when the clock wraps.
    if (m_Stepped)
        m_Scroll -= static_cast<float>(now - m_Previous) * m_Speed;
    m_Previous = now;
    m_Stepped = true;
    return 1;
}

CreditsScroller& CreditsScreen::GetScroller()
{
    return CS().scroller;
}

void CreditsScreen::Open()
{
    // The handle is null before the first opening; the second test leaves the stack alone when
    // loading failed.
    if (Z_Screen::FromHandle(CS().handle) == nullptr)
        CreateCreditsScreen();
    if (Z_Screen::FromHandle(CS().handle) != nullptr)
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Push(CS().handle);
}

Z_ScreenHandle CreditsScreen::GetHandle()
{
    return CS().handle;
}

int32_t CreateCreditsScreen()
{
    CreditsState& s = CS();
    s.handle = FrontEndScreens::Load(SCREEN_CREDITS);
    Z_Screen* screen = Z_Screen::FromHandle(s.handle);
    if (screen == nullptr)
        return 0;
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnCreditsOpened;
    screen->m_Callbacks.stackStep = OnCreditsFrame;
    screen->m_Callbacks.afterDraw = OnCreditsDraw;
    screen->m_Callbacks.closed = OnCreditsClosed;
    screen->m_Callbacks.escape = OnCreditsEscape;
    return 1;
}
