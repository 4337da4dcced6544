/*
 * Builds the menu shown after a mission and carries out its buttons. ShowEndOfMissionMenu loads
 * the screen, replaces its callbacks and returns the handle for the caller to push; after that the
 * clicks arrive in OnEndOfMissionClick. The load-game and quit buttons close the menu and start
 * the game flow again, while a restart only changes the application state.
 */
#include "FrontEnd/EndOfMissionMenu.h"

#include "Audio/MusicPlayer.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/LoadGameScreen.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuControls.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "SaveGame/SavedGameFiles.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Game/AppState.h"
#include "Game/GlobalObjects.h"

namespace {

int OnEndOfMissionClick(Z_Control* control, Z_Screen*)
{
    SoundManager::PlayUISound(-1, MenuScreen::CLICK_SOUND, 1);
    if (control == nullptr)
        return 1;
    switch (control->GetId()) {
    case END_OF_MISSION_LOAD:
        // Set before the load screen opens, so that it already knows where it was entered from.
        LoadGameScreen::Get().SetCameFromEndOfMission(true);
        InterfaceManager::CloseScreen();
        InterfaceManager::StartGameFlow();
        MainMenu::PlaceAside(LOAD_GAME_ITEM);
        if (LoadGameScreen::Get().GetScreen() == nullptr)
            CreateLoadGameScreen();
        LoadGameScreen::Get().Open();
        break;
    case END_OF_MISSION_QUICK_LOAD:
        // The menu closes only when the quick save opened; otherwise it stays under the message
        // box so another choice can be made.
        if (OpenSavedGame(gQuickSaveName))
            InterfaceManager::CloseScreen();
        else
            ShowMenuBox(MENU_BOX_PLAIN, 0, LobbyText(LOAD_FAILED_TEXT), nullptr);
        break;
    case END_OF_MISSION_RESTART:
        SetAppState(APP_STATE_RELOAD_RESET_SCRIPT);
        break;
    case END_OF_MISSION_QUIT:
        InterfaceManager::CloseScreen();
        InterfaceManager::StartGameFlow();
        // Campaign script globals are cleared here on Quit, but not by the load and restart
        // buttons.
        BattleScriptManager::ClearCampaignGlobals();
        if (MusicPlayer::IsMusicOn()) {
            MusicPlayer::ClearPlaylist();
            MusicPlayer::StopAll(1.0f);
        }
        break;
    default:
        break;
    }
    return 1;
}

// Installed for Escape so that the key is handled without any effect.
int OnEndOfMissionNothing(Z_Screen*)
{
    return 1;
}

int OnEndOfMissionFrame(uint32_t, Z_Screen*)
{
    return 1;
}

// A push clears the focus, so the menu takes it again once it is up.
int OnEndOfMissionOpened(Z_Screen* screen)
{
    screen->SetFocus(screen->FindControl(END_OF_MISSION_QUIT));
    return 1;
}

int OnEndOfMissionClosed(Z_Screen* screen)
{
    screen->StopEffects();
    return 1;
}

}  // namespace

Z_ScreenHandle ShowEndOfMissionMenu()
{
    Z_ScreenHandle handle = FrontEndScreens::Load(SCREEN_END_OF_MISSION);
    Z_Screen* screen = Z_Screen::FromHandle(handle);
    // The camera keeps running on this path, as it is stopped only once the menu is complete.
    if (screen == nullptr)
        return nullptr;
    screen->ShowAll();
    screen->StartAllEffects();
    screen->ActivateAll();
    screen->SetFocus(screen->FindControl(END_OF_MISSION_QUIT));
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnEndOfMissionOpened;
    screen->m_Callbacks.stackStep = OnEndOfMissionFrame;
    screen->m_Callbacks.closed = OnEndOfMissionClosed;
    screen->m_Callbacks.clicked = OnEndOfMissionClick;
    screen->m_Callbacks.escape = OnEndOfMissionNothing;
    GameCamera::Deactivate();
    return handle;
}
