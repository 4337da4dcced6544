#include "FrontEnd/FrontEndScreens.h"

#include "Audio/SoundManager.h"
#include "Data/DatLoader.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTime.h"
#include "Shell/GlobalObjects.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_File.h"

Z_ScreenHandle LoadScreenById(int32_t id)
{
    const DatScreensRow* row = static_cast<const DatScreensRow*>(gDatLoader.FindRow(DAT_Screens, id));
    if (row == nullptr || row->c1.IsEmpty())
        return nullptr;
    Z_String path(Z_GetStartupDirectory());
    if (row->c1[0] != u'\\')
        path += u"\\";
    path += row->c1;
    return Z_Screen::Load(path);
}

Z_Label* FindLabel(const Z_Screen* screen, uint32_t id)
{
    Z_Control* c = screen ? screen->FindControl(id) : nullptr;
    return c && c->GetType() == ZCT_LABEL ? static_cast<Z_Label*>(c) : nullptr;
}

Z_ListBox* FindListBox(const Z_Screen* screen, uint32_t id)
{
    Z_Control* c = screen ? screen->FindControl(id) : nullptr;
    return c && c->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(c) : nullptr;
}

void SetLabelText(const Z_Screen* screen, uint32_t id, const Z_String& text)
{
    if (Z_Label* label = FindLabel(screen, id))
        label->SetText(text);
}

void PlayMenuClick()
{
    SoundManager::PlayUISound(-1, MENU_CLICK_SOUND, 1);
}

void ShowMenuBox(int32_t kind, int32_t layered, const Z_String& text, void (*answer)(int32_t, void*))
{
    MessageBoxScreen::SetKind(kind, layered);
    MessageBoxScreen::SetText(text);
    MessageBoxScreen::SetCallback(answer, nullptr);
    MessageBoxScreen::Show();
}

void FadeAllControls(Z_Screen* screen, float from, float to, float seconds)
{
    if (screen == nullptr)
        return;
    for (Z_Control* c : screen->GetControls())
        screen->FadeControl(c, from, to, seconds);
}

uint32_t MenuNow()
{
    return PlatTime_GetTickCount();
}

void MenuScreenFlow::Open(Z_Screen* screen, uint32_t now)
{
    m_Opening = true;
    m_Closing = false;
    m_Tick = now;
    m_Pending = -1;
    if (screen == nullptr)
        return;
    screen->ShowAll();
    screen->SetFocus(nullptr);
    FadeAllControls(screen, 0.0f, 1.0f, MENU_OPEN_SECONDS);
}

bool MenuScreenFlow::OpeningEnds(uint32_t now)
{
    if (!m_Opening || now - m_Tick < MENU_OPEN_MS)
        return false;
    m_Opening = false;
    return true;
}

bool MenuScreenFlow::RequestClose(Z_Screen* screen, int32_t action, uint32_t now)
{
    if (m_Opening || m_Closing)
        return false;
    m_Closing = true;
    m_Tick = now;
    m_Pending = action;
    if (screen != nullptr) {
        screen->DeactivateAll();
        FadeAllControls(screen, 1.0f, 0.0f, MENU_CLOSE_SECONDS);
    }
    return true;
}

bool MenuScreenFlow::ClosingEnds(uint32_t now, int32_t* action)
{
    if (!m_Closing || now - m_Tick < MENU_CLOSE_MS)
        return false;
    m_Closing = false;
    *action = m_Pending;
    m_Pending = -1;
    return true;
}

void ReturnToMainMenu(int32_t item)
{
    InterfaceManager::CloseScreen();
    MainMenu::BeginTransition(MenuNow(), item, 0);
}
