#include "FrontEnd/OptionsMenu.h"

#include "FrontEnd/CreditsScreen.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameOptionsScreen.h"
#include "FrontEnd/KeyConfig.h"
#include "FrontEnd/MainMenu.h"
#include "Interface/InterfaceManager.h"
#include "Interface/KeyMap.h"
#include "Shell/PlayerProfileManager.h"

namespace {

enum OptionsAction : int32_t {
    kToMainMenu = MENU_CLOSE_TO_MAIN,
    kToGameOptions = 1,
    kToKeys = 2,
    kToCredits = 3,
};

// The key configuration's title over the game's key map.
const Z_Color kKeysTitleColour(75.0f / 255.0f, 130.0f / 255.0f, 130.0f / 255.0f, 1.0f);

struct OptionsMenuState
{
    Z_ScreenHandle handle = nullptr;
    MenuScreenFlow flow;
    KeyBinding gameKeys[KEY_MAP_BINDINGS] = {};
};

OptionsMenuState sMenu;

Z_Screen* MenuScreen()
{
    return Z_Screen::FromHandle(sMenu.handle);
}

void OpenKeysOnGameKeyMap()
{
    Z_String path;
    if (KeyMap::ChooseFile(path, 0))
        KeyMap::Read(path);
    KeyMap::GetBindings(sMenu.gameKeys);
    KeyConfig::SetTarget(sMenu.gameKeys, KeyMap::SetBindings);
    KeyConfig::Open();
    KeyConfig::SetTitleColor(kKeysTitleColour);
    KeyConfig::SetCloseHook(OptionsMenu::SaveUserKeys);
}

void RunAction(int32_t action)
{
    switch (action) {
    case kToMainMenu:
        ReturnToMainMenu(OPTIONS_MENU_ITEM);
        break;
    case kToGameOptions:
        InterfaceManager::CloseScreen();
        GameOptionsScreen::Open();
        break;
    case kToKeys:
        InterfaceManager::CloseScreen();
        OpenKeysOnGameKeyMap();
        break;
    case kToCredits:
        MainMenu::SendOptionsToCredits(MenuNow());
        InterfaceManager::CloseScreen();
        CreditsScreen::Open();
        break;
    default:
        break;
    }
}

int OnMenuOpened(Z_Screen* screen)
{
    sMenu.flow.Open(screen, MenuNow());
    return 1;
}

int OnMenuFrame(uint32_t now, Z_Screen* screen)
{
    if (sMenu.flow.OpeningEnds(now))
        screen->ActivateAll();
    int32_t action = -1;
    if (sMenu.flow.ClosingEnds(now, &action))
        RunAction(action);
    return 1;
}

int OnMenuClick(Z_Control* control, Z_Screen* screen)
{
    PlayMenuClick();
    if (control == nullptr)
        return 1;
    switch (control->GetId()) {
    case OPTIONS_MENU_BACK:
        sMenu.flow.RequestClose(screen, kToMainMenu, MenuNow());
        break;
    case OPTIONS_MENU_GAME:
        sMenu.flow.RequestClose(screen, kToGameOptions, MenuNow());
        break;
    case OPTIONS_MENU_KEYS:
        sMenu.flow.RequestClose(screen, kToKeys, MenuNow());
        break;
    case OPTIONS_MENU_CREDITS:
        sMenu.flow.RequestClose(screen, kToCredits, MenuNow());
        break;
    default:
        break;
    }
    return 1;
}

int OnMenuEscape(Z_Screen* screen)
{
    sMenu.flow.RequestClose(screen, kToMainMenu, MenuNow());
    return 1;
}

int OnMenuClosed(Z_Screen* screen)
{
    screen->StopEffects();
    return 1;
}

}  // namespace

void OptionsMenu::Open()
{
    if (MenuScreen() == nullptr)
        CreateOptionsMenu();
    if (MenuScreen() != nullptr)
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Push(sMenu.handle);
}

Z_Screen* OptionsMenu::GetScreen()
{
    return MenuScreen();
}

Z_ScreenHandle OptionsMenu::GetHandle()
{
    return sMenu.handle;
}

void OptionsMenu::SaveUserKeys()
{
    Open();
    Z_String path;
    if (KeyMap::ChooseFile(path, 1))
        KeyMap::Write(path);
    PlayerProfileManager::ResetDefaultProfile();
}

int32_t CreateOptionsMenu()
{
    sMenu = OptionsMenuState();
    sMenu.handle = LoadScreenById(OPTIONS_MENU_SCREEN);
    Z_Screen* screen = MenuScreen();
    if (screen == nullptr)
        return 0;
    CreateGameOptions();
    CreateKeyConfig();
    CreateCreditsScreen();
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnMenuOpened;
    screen->m_Callbacks.stackStep = OnMenuFrame;
    screen->m_Callbacks.closed = OnMenuClosed;
    screen->m_Callbacks.clicked = OnMenuClick;
    screen->m_Callbacks.escape = OnMenuEscape;
    return 1;
}
