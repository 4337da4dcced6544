/*
 * Runs a pop-up panel's screen through opening, rest and closing. Build loads the screen, stores
 * the panel in its user pointer and installs callbacks that find the panel again through that
 * pointer. HandleOpen marks the panel as opening, and HandleSlideFinished shows and activates the
 * controls when the frame's move ends. Close starts the way out, which ends in the same handler
 * and then in AfterClose. m_Opening and m_Closing hold the state between these calls, and Close is
 * ignored while either is set.
 */
#include "Interface/SlidingPanel.h"

#include <algorithm>
#include <vector>

#include "Audio/SoundManager.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "Interface/ApplicationView.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SortControlList.h"

namespace {

constexpr int32_t kPressSound = 12;
constexpr int32_t kClickSound = 13;
constexpr int32_t kCloseSound = 3;

void PlayForLocal(int32_t sound)
{
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), sound, 0);
}

SlidingPanel* PanelOf(Z_Screen* screen)
{
    return SlidingPanel::Of(screen);
}

void InstallPanelCallbacks(Z_Screen* s)
{
    // The lambdas capture nothing and look the panel up on each call, so clearing the screen's
    // user pointer is enough to cut the panel off.
    Z_ScreenCallbacks& cb = s->m_Callbacks;
    cb.opened = [](Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->HandleOpen();
        return 0;
    };
    cb.beforeDraw = [](uint32_t, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnBeforeDraw();
        return 0;
    };
    cb.stackStep = [](uint32_t now, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnFrame(now);
        return 0;
    };
    // The press sound needs no panel; the click sound is played by HandleClick, so a full click
    // gives both.
    cb.pressed = [](Z_Control*, Z_Screen*) -> int {
        PlayForLocal(kPressSound);
        return 0;
    };
    cb.clicked = [](Z_Control* c, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->HandleClick(c);
        return 0;
    };
    cb.escape = [](Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->HandleEscape();
        return 0;
    };
    cb.enterDown = [](Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->HandleEnter();
        return 0;
    };
    cb.moveFinished = [](Z_Control* c, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->HandleSlideFinished(c);
        return 0;
    };
    cb.listSelection = [](Z_Control* c, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnListSelection(c);
        return 0;
    };
    cb.listDoubleClick = [](Z_Control* c, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnListDoubleClick(c);
        return 0;
    };
    cb.comboSelection = [](Z_Control* c, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnComboSelection(c);
        return 0;
    };
    cb.checkChanged = [](Z_Control* c, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnToggleChanged(c);
        return 0;
    };
    cb.leftUp = [](float, float, uint32_t, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnMouseRelease();
        return 0;
    };
    cb.pointerMoved = [](float, float, uint32_t, Z_Screen* screen) -> int {
        if (SlidingPanel* p = PanelOf(screen))
            p->OnPointerMoved();
        return 0;
    };
}

}  // namespace

SlidingPanel::~SlidingPanel()
{
    // A screen that outlives the panel would otherwise keep calling into a destroyed object.
    if (Z_Screen* s = GetScreen()) {
        s->m_Callbacks = Z_ScreenCallbacks();
        s->m_pUser = nullptr;
    }
}

SlidingPanel* SlidingPanel::Of(Z_Screen* screen)
{
    // The cast is unchecked: the user pointer has to be null or the one Build stored.
    return screen != nullptr ? static_cast<SlidingPanel*>(screen->m_pUser) : nullptr;
}

Z_Screen* SlidingPanel::GetScreen() const
{
    return Z_Screen::FromHandle(m_Record.screen);
}

Z_Control* SlidingPanel::Find(uint32_t id) const
{
    Z_Screen* s = GetScreen();
    return s != nullptr ? s->FindControl(id) : nullptr;
}

bool SlidingPanel::Build(int32_t screenId)
{
    // The record is emptied first and gets its screen only at the end of Build, so after a failure
    // GetRecord returns null.
    m_Record = ConsolePanel();
    m_Frame = m_MenuCopy = nullptr;
    m_Opening = m_Closing = 0;
    Z_Screen* s = InterfaceManager::LoadScreenById(screenId);
    if (s == nullptr)
        return false;
    m_MenuCopy = s->FindControl(MENU_COPY);
    if (m_MenuCopy != nullptr) {
        if (const Z_Control* own = Console::GetMenuButton()) {
            m_MenuCopy->SetPosition(own->GetX(), own->GetY());
            m_MenuCopy->SetSize(own->GetWidth(), own->GetHeight());
        }
    }
    s->m_pUser = this;
    InstallPanelCallbacks(s);
    s->UpdateLayout();
    m_Frame = s->FindControl(FRAME);
    // A sliding panel starts with everything hidden, and HandleOpen then shows the frame. Without
    // a frame there is nothing to slide, so the screen is detached from this panel before the
    // failure is returned.
    if (Slides()) {
        s->HideAll();
        if (m_Frame == nullptr) {
            s->m_pUser = nullptr;
            s->m_Callbacks = Z_ScreenCallbacks();
            return false;
        }
    } else {
        s->ShowAll();
        s->ActivateAll();
    }
    // The resting place of the frame, read after the layout update; Close slides away from it and
    // RestAtOnce goes back to it.
    if (m_Frame != nullptr)
        m_Record.home = Z_Vector(m_Frame->GetX(), m_Frame->GetY(), m_Frame->GetZ());
    m_Record.screen = s;
    return true;
}

void SlidingPanel::Sort()
{
    if (Z_Screen* s = GetScreen()) {
        SortScreenDrawLists(*s);
        SortControlList(s->EditInputList());
    }
}

void SlidingPanel::ShowAndActivate(Z_Control* c, bool on)
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || c == nullptr)
        return;
    // Shown before activated, and deactivated before hidden, so the control is not left taking
    // input while it is out of sight.
    if (on) {
        s->ShowControl(c);
        s->ActivateControl(c);
    } else {
        s->DeactivateControl(c);
        s->HideControl(c);
    }
}

void SlidingPanel::Enable(Z_Control* c, bool enabled)
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || c == nullptr)
        return;
    if (enabled)
        s->EnableControl(c);
    else
        s->DisableControl(c);
}

void SlidingPanel::LogLive() const
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    std::vector<uint32_t> ids;
    for (const Z_Control* c : s->GetInputList())
        if (!c->IsDisabled())
            ids.push_back(c->GetId());
    // Sorted so that the log line does not depend on the order of the input list.
    std::sort(ids.begin(), ids.end());
    Z_String line("Screen live: %s; controls", LogName());
    for (uint32_t id : ids)
        line += Z_String(" %u", id);
    ShellLog(line);
}

void SlidingPanel::LogClosed() const
{
    ShellLog(Z_String("Panel closed: %s", LogName()));
}

// The controls shown as the slide ends are drawn from the next frame on:
// once a frame after that one begins, a whole frame with them is on screen.
void SlidingPanel::LogLiveAfterAFrame()
{
    m_LivePending = 1;
    m_LiveFromPass = Application().FramesDrawn();
}

void SlidingPanel::OnBeforeDraw()
{
    if (!m_LivePending || m_Opening || m_Closing)
        return;
    // If the count was 100 when the slide ended, 101 still waits and 102 writes the line. Until
    // then the request stays pending, also through a slide.
    if (Application().FramesDrawn() - m_LiveFromPass < 2)
        return;
    m_LivePending = 0;
    LogLive();
}

void SlidingPanel::HandleOpen()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    if (Slides()) {
        if (m_Frame != nullptr)
            s->ShowControl(m_Frame);
        if (m_MenuCopy != nullptr && !InterfaceManager::IsHudHidden())
            s->ShowControl(m_MenuCopy);
        m_Opening = 1;
        m_Closing = 0;
    }
    s->SetFocus(nullptr);
    OnOpened();
}

void SlidingPanel::HandleSlideFinished(Z_Control* control)
{
    Z_Screen* s = GetScreen();
    // Moves of other controls on the screen end here too and are ignored.
    if (s == nullptr || control != m_Frame)
        return;
    if (!m_Closing) {
        // ShowAll also brings up the menu copy, which is why it is hidden again when the HUD is.
        // OnSlidIn comes after that, so a panel can hide or disable what it does not want, and
        // Sort then works on the final lists. m_Opening falls only afterwards, so a Close from
        // within OnSlidIn is ignored.
        s->ShowAll();
        s->ActivateAll();
        if (InterfaceManager::IsHudHidden())
            ShowAndActivate(m_MenuCopy, false);
        OnSlidIn();
        Sort();
        m_Opening = 0;
        LogLiveAfterAFrame();
    } else if (m_Closing) {
        // Cleared before AfterClose, so the panel already counts as closed when the derived class
        // acts on the result.
        m_Closing = 0;
        LogClosed();
        AfterClose(m_Result);
    }
}

void SlidingPanel::HandleClick(Z_Control* control)
{
    if (control == nullptr)
        return;
    PlayForLocal(kClickSound);
    OnButton(control->GetId());
}

void SlidingPanel::Close(int32_t result)
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || m_Opening || m_Closing)
        return;
    m_Result = result;
    // A live line still waiting for its frame must not be written for a panel that is leaving.
    m_LivePending = 0;
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), kCloseSound, 0);
    s->SetFocus(nullptr);
    // During the slide-out only the frame and, with the HUD shown, the menu copy are brought back,
    // and nothing is activated again, so no button can be clicked on the way out.
    s->DeactivateAll();
    s->HideAll();
    if (m_Frame != nullptr)
        s->ShowControl(m_Frame);
    if (m_MenuCopy != nullptr && !InterfaceManager::IsHudHidden())
        s->ShowControl(m_MenuCopy);
    const Z_Vector& home = m_Record.home;
    // The frame leaves along z alone: from a home z of 1 it moves to 4 in 0.2 s.
    if (m_Frame != nullptr)
        s->MoveControl(m_Frame, home, Z_Vector(home.x, home.y, home.z + 3.0f), SLIDE_SECONDS);
    m_Closing = 1;
    // Without a frame no move will finish and call HandleSlideFinished, so the closing steps run
    // here at once.
    if (m_Frame == nullptr) {
        m_Closing = 0;
        LogClosed();
        AfterClose(m_Result);
    }
}

void SlidingPanel::RestAtOnce()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    if (m_Frame != nullptr) {
        // A move still running would carry the frame away from home again.
        s->StopTransitions(m_Frame);
        m_Frame->SetPosition(m_Record.home.x, m_Record.home.y);
    }
    // These flags make HandleSlideFinished take its slide-in branch, even if the panel was
    // closing. For a panel without a frame the call passes null, which equals m_Frame and so gets
    // through the handler's test.
    m_Closing = 0;
    m_Opening = 1;
    HandleSlideFinished(m_Frame);
}
