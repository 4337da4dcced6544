#include "FrontEnd/MenuControls.h"

#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Platform/PlatTime.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"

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

void FollowListScroll(const Z_Screen* screen, uint32_t leader, std::initializer_list<uint32_t> followers,
                      float* lastPosition)
{
    Z_ListBox* lead = FindListBox(screen, leader);
    if (lead == nullptr || lead->GetVerticalBar().GetPosition() == *lastPosition)
        return;
    *lastPosition = lead->GetVerticalBar().GetPosition();
    for (uint32_t id : followers)
        if (Z_ListBox* l = FindListBox(screen, id)) {
            l->GetVerticalBar().SetPosition(*lastPosition);
            l->Refresh();
        }
}

void ShowMenuBox(int32_t kind, int32_t layered, const Z_String& text, void (*answer)(int32_t, void*))
{
    MessageBoxScreen::SetKind(kind, layered);
    MessageBoxScreen::SetText(text);
    MessageBoxScreen::SetCallback(answer, nullptr);
    MessageBoxScreen::Show();
}

void ReturnToMainMenu(int32_t item)
{
    MainMenu::BeginTransition(MenuNow(), item, 0);
}

uint32_t MenuNow()
{
    return PlatTime_GetTickCount();
}
