/*
 * Binds a menu object to one loaded screen and runs its opening and closing as two timed phases.
 * Install gives the screen callbacks that find the object again through m_pUser and pass control
 * to the handlers here or to the hooks of the derived class. HandleOpen and RequestClose each set
 * a phase flag and stamp m_Tick; HandleFrame compares that tick on later frames and finishes the
 * phase. Methods that touch the screen look it up from m_Handle each time, so a null lookup ends
 * them early.
 */
#include "FrontEnd/MenuScreen.h"

#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SortControlList.h"
#include "Platform/PlatTime.h"
#include "Game/ProgramLog.h"
#include "gui/Z_Label.h"

#include <algorithm>
#include <vector>

namespace {

// Detach nulls m_pUser, so a callback arriving after it gets null here and does nothing.
MenuScreen* MenuOf(Z_Screen* screen)
{
    return screen != nullptr ? static_cast<MenuScreen*>(screen->m_pUser) : nullptr;
}

// Every menu screen object that exists, in the order they were made.
std::vector<MenuScreen*>& Existing()
{
    // Built on first use, inside the first MenuScreen constructor, so menu objects with static
    // lifetime can register in any order and the list outlives them.
    static std::vector<MenuScreen*> screens;
    return screens;
}

}  // namespace

float MenuControlDepth(uint32_t layer)
{
    // Layer 10 gives 0.502: a higher layer means a slightly greater depth.
    return 0.5f + 0.0002f * static_cast<float>(layer);
}

MenuScreen::MenuScreen()
{
    Existing().push_back(this);
}

MenuScreen::~MenuScreen()
{
    // The screen can outlive this object, so its callbacks and m_pUser must be cleared before the
    // object goes.
    Detach();
    std::vector<MenuScreen*>& all = Existing();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void MenuScreen::DetachAll()
{
    for (MenuScreen* screen : Existing())
        screen->Detach();
}

void MenuScreen::Detach()
{
    if (Z_Screen* screen = GetScreen()) {
        screen->m_Callbacks = Z_ScreenCallbacks();
        screen->m_pUser = nullptr;
    }
    m_Handle = nullptr;
    m_Opening = false;
    m_Closing = false;
    // -1 stands for no pending action; 0 is a real one (MENU_CLOSE_TO_MAIN).
    m_PendingAction = -1;
}

bool MenuScreen::LoadById(int32_t screenId)
{
    return Attach(FrontEndScreens::Load(screenId));
}

bool MenuScreen::LoadPath(const Z_String& path)
{
    return Attach(FrontEndScreens::LoadPath(path));
}

bool MenuScreen::Attach(Z_ScreenHandle handle)
{
    Z_Screen* screen = Z_Screen::FromHandle(handle);
    if (screen == nullptr)
        return false;
    // The handle must be stored before Install, which finds the screen through it.
    m_Handle = handle;
    screen->m_pUser = this;
    // m_KeepDepth is read only here, so a derived class has to fill it before it loads its screen.
    for (Z_Control* control : screen->GetControls())
        if (std::find(m_KeepDepth.begin(), m_KeepDepth.end(), control->GetId()) == m_KeepDepth.end())
            control->SetDepth(MenuControlDepth(control->m_DrawGroup));
    Install();
    return true;
}

Z_Screen* MenuScreen::GetScreen() const
{
    return Z_Screen::FromHandle(m_Handle);
}

Z_Control* MenuScreen::Find(uint32_t id) const
{
    Z_Screen* screen = GetScreen();
    return screen != nullptr ? screen->FindControl(id) : nullptr;
}

MenuScreen* MenuScreen::Of(Z_Screen* screen)
{
    return MenuOf(screen);
}

uint32_t MenuScreen::Now()
{
    return PlatTime_GetTickCount();
}

void MenuScreen::Install()
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    // Lambdas of a member function reach the protected handlers.
    Z_ScreenCallbacks& cb = screen->m_Callbacks;
    // The opened callback brings no tick, so the platform clock is read here; stackStep below
    // passes the tick it was given. Both must count on the same clock, as HandleFrame subtracts
    // one from the other.
    cb.opened = [](Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->HandleOpen(Now());
        return 0;
    };
    cb.closed = [](Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->OnClosed();
        return 0;
    };
    cb.stackStep = [](uint32_t now, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->HandleFrame(now);
        return 0;
    };
    cb.clicked = [](Z_Control* c, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->HandleClick(c);
        return 0;
    };
    cb.escape = [](Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->HandleCancel();
        return 0;
    };
    cb.comboSelection = [](Z_Control* c, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->OnComboChanged(c);
        return 0;
    };
    cb.listSelection = [](Z_Control* c, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->OnListSelected(c);
        return 0;
    };
    cb.checkChanged = [](Z_Control* c, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->OnToggled(c);
        return 0;
    };
    cb.pointerMoved = [](float x, float y, uint32_t, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->OnPointerMoved(x, y);
        return 0;
    };
    cb.leftUp = [](float x, float y, uint32_t, Z_Screen* s) -> int {
        if (MenuScreen* m = Of(s))
            m->OnLeftUp(x, y);
        return 0;
    };
}

bool MenuScreen::Open()
{
    if (GetScreen() == nullptr)
        return false;
    return InterfaceManager::GetStack(INTERFACE_MODE_MENU).Push(m_Handle) != 0;
}

bool MenuScreen::IsOpen() const
{
    ScreenStack& stack = InterfaceManager::GetStack(INTERFACE_MODE_MENU);
    Z_Screen* screen = GetScreen();
    // Only the top of the stack counts as open: a screen covered by another one on the menu stack
    // reports false.
    return screen != nullptr && stack.Top() == screen;
}

void MenuScreen::FadeDrawn(float from, float to, float seconds)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    for (Z_Control* c : screen->GetDrawList2D())
        screen->FadeControl(c, from, to, seconds);
    for (Z_Control* c : screen->GetDrawList3D())
        screen->FadeControl(c, from, to, seconds);
}

void MenuScreen::SortLists()
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    SortScreenDrawLists(*screen);
    SortControlList(screen->EditInputList());
}

void MenuScreen::HandleOpen(uint32_t now)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    // Everything is shown before OnOpen, so that the hook can hide what it does not want; the fade
    // and the sort come after it and work on the lists as the hook left them.
    screen->ShowAll();
    screen->DeactivateAll();
    screen->SetFocus(nullptr);
    m_Opening = true;
    m_Closing = false;
    m_PendingAction = -1;
    m_Tick = now;
    OnOpen();
    FadeDrawn(0.0f, 1.0f, OPEN_FADE_SECONDS);
    SortLists();
}

void MenuScreen::HandleFrame(uint32_t now)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    // The unsigned difference stays right when the tick count wraps: opened 100 ms before the wrap
    // and now at 300, it gives 400 and input goes live.
    if (m_Opening && now - m_Tick >= OPEN_DELAY_MS) {
        m_Opening = false;
        screen->ActivateAll();
        // Runs after ActivateAll so that the hook can deactivate some controls again; sorting and
        // logging follow it and see the final input list.
        OnInputLive();
        SortLists();
        LogLive();
    }
    if (m_Closing && now - m_Tick >= CLOSE_DELAY_MS) {
        m_Closing = false;
        // The action is copied and the closing state cleared before the pop and OnAction, because
        // OnAction may open this same screen again and must find no close under way.
        const int32_t action = m_PendingAction;
        m_PendingAction = -1;
        ScreenStack& stack = InterfaceManager::GetStack(INTERFACE_MODE_MENU);
        // Pop takes whatever is on top, so the check keeps another screen from being removed in
        // place of this one. The action runs in either case.
        if (stack.Top() == screen)
            stack.Pop();
        OnAction(action);
        // OnFrame is skipped on the step that ends a close, since OnAction may already have moved
        // on to another screen.
        return;
    }
    OnFrame(now);
}

bool MenuScreen::RequestClose(int32_t action)
{
    Z_Screen* screen = GetScreen();
    // Refusing during a close keeps the first request's action and its timing; a second click can
    // neither replace the action nor restart the delay.
    if (screen == nullptr || m_Opening || m_Closing)
        return false;
    screen->DeactivateAll();
    SortLists();
    m_Closing = true;
    m_PendingAction = action;
    // The same tick field times opening and closing, which works because a close cannot be
    // requested while the screen opens.
    m_Tick = Now();
    FadeDrawn(1.0f, 0.0f, CLOSE_FADE_SECONDS);
    return true;
}

void MenuScreen::HandleClick(Z_Control* control)
{
    if (control == nullptr)
        return;
    SoundManager::PlayUISound(-1, CLICK_SOUND, 1);
    OnClick(control->GetId());
}

void MenuScreen::HandleCancel()
{
    OnCancel();
}

void MenuScreen::LogLive() const
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    Z_String line("Screen live: %s; controls", m_LogName);
    std::vector<uint32_t> ids;
    for (const Z_Control* c : screen->GetInputList())
        ids.push_back(c->GetId());
    // Sorted by id, so the logged line does not depend on the order of the input list.
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids)
        line += Z_String(" %u", id);
    ShellLog(line);
}

void FitButtonToText(Z_Control* control)
{
    // The type is checked first because the cast to Z_Label below is valid only for labels and
    // buttons.
    if (control == nullptr || (control->GetType() != ZCT_LABEL && control->GetType() != ZCT_BUTTON))
        return;
    Z_Label* label = static_cast<Z_Label*>(control);
    const float width = label->GetTextWidth() + 2.0f * label->GetMarginX() + 0.02f;
    // With text 0.10 wide and margins of 0.01 the new width is 0.14; a control 0.20 wide loses
    // 0.06, so a centred one moves right by 0.03 and a right-aligned one by 0.06. For text wider
    // than the control the value is negative and the control moves left.
    const float lost = label->GetWidth() - width;
    float x = label->GetX();
    if (label->GetHAlign() == 0)
        x += lost * 0.5f;
    else if (label->GetHAlign() == 2)
        x += lost;
    label->SetSize(width, label->GetHeight());
    label->SetPosition(x, label->GetY());
}
