/*
 * Sets up the shared message box in one call and starts the main menu's return, stamping that
 * transition with the tick count the menus use.
 */
#include "FrontEnd/MenuControls.h"

#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Platform/PlatTime.h"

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
