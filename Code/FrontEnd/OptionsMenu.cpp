/*
 * Leads from the options hub to its sub-screens and takes their results back. A click closes the
 * menu with an action number, which OnAction turns into the next screen. The key configuration and
 * the playlist editor work on copies held in the menu object; each gets a target and a close hook
 * before it opens, and the static hook saves the edits and opens this menu again.
 */
#include "FrontEnd/OptionsMenu.h"

#include "FrontEnd/CreditsScreen.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameOptionsScreen.h"
#include "FrontEnd/KeyConfig.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/PlaylistEditor.h"
#include "Interface/PlayerProfileManager.h"
#include "Game/ProgramLog.h"

namespace {

// Given to RequestClose by the click and cancel handlers and read again in OnAction, so both sides
// must keep the same numbers.
enum OptionsAction : int32_t {
    kToMainMenu = MENU_CLOSE_TO_MAIN,
    kToGameOptions = 1,
    kToKeys = 2,
    kToCredits = 3,
    kToPlaylist = 4,
};

// The key configuration's title over the game's key map.
const Z_Color kKeysTitleColour(75.0f / 255.0f, 130.0f / 255.0f, 130.0f / 255.0f, 1.0f);

}  // namespace

OptionsMenu& OptionsMenu::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static OptionsMenu* menu = new OptionsMenu;
    return *menu;
}

void OptionsMenu::OpenKeysOnGameKeyMap()
{
    Z_String path;
    // Flag 0 asks for the file to read, while SaveUserKeys asks with 1 for the file to write. When
    // none is found, the bindings already in memory are edited.
    if (KeyMap::ChooseFile(path, 0))
        KeyMap::Read(path);
    KeyMap::GetBindings(m_GameKeys);
    KeyConfig& keys = KeyConfig::Get();
    // The editor gets the copy together with the function that puts bindings into the game's key
    // map. The copy is a member because the editor still needs it after this method has returned.
    keys.SetTarget(m_GameKeys, KeyMap::SetBindings);
    keys.SetTitleColor(kKeysTitleColour);
    keys.SetCloseHook(SaveUserKeys);
    keys.Open();
}

// The player's own profile (the default profile keeps no playlists of its
// own: the editor then starts from the defaults and nothing is written).
void OptionsMenu::OpenPlaylistOnProfile()
{
    PlayerProfileManager::GetPlayerName(m_PlaylistProfile);
    PlayerProfile profile;
    // A name without a profile is treated like no name: it is cleared below, which later tells
    // SavePlaylists to write nothing.
    if (!m_PlaylistProfile.IsEmpty() && PlayerProfileManager::FindProfile(profile, m_PlaylistProfile) != nullptr) {
        m_Playlists = MusicSettingsOf(profile);
    } else {
        m_PlaylistProfile = Z_String();
        m_Playlists = DefaultMusicSettings();
    }
    MusicPlaylistEditor& editor = MusicPlaylistEditor::Get();
    // The editor receives a pointer, so the playlists must be a member and not a local.
    editor.SetTarget(&m_Playlists);
    editor.SetCloseHook(SavePlaylists);
    editor.Open();
}

void OptionsMenu::SavePlaylists()
{
    OptionsMenu& menu = Get();
    PlayerProfile profile;
    // The profile is looked up again by name, as only the name was kept while the editor was open.
    PlayerProfileHandle handle =
        menu.m_PlaylistProfile.IsEmpty() ? nullptr : PlayerProfileManager::FindProfile(profile, menu.m_PlaylistProfile);
    if (handle != nullptr && profile.SetMusicSettings(menu.m_Playlists))
        PlayerProfileManager::UpdateProfile(handle, profile);
    // Reached with or without a successful save, so closing the editor leads back to the menu
    // either way.
    menu.Open();
}

void OptionsMenu::OnClick(uint32_t id)
{
    switch (id) {
    case OPTIONS_MENU_BACK:
        RequestClose(kToMainMenu);
        break;
    case OPTIONS_MENU_GAME:
        RequestClose(kToGameOptions);
        break;
    case OPTIONS_MENU_KEYS:
        RequestClose(kToKeys);
        break;
    case OPTIONS_MENU_CREDITS:
        RequestClose(kToCredits);
        break;
    case OPTIONS_MENU_PLAYLIST:
        RequestClose(kToPlaylist);
        break;
    default:
        break;
    }
}

void OptionsMenu::OnCancel()
{
    RequestClose(kToMainMenu);
}

void OptionsMenu::OnAction(int32_t action)
{
    switch (action) {
    case kToMainMenu:
        ReturnToMainMenu(OPTIONS_MENU_ITEM);
        break;
    case kToGameOptions:
        GameOptionsScreen::Get().Open();
        break;
    case kToKeys:
        OpenKeysOnGameKeyMap();
        break;
    case kToCredits:
        MainMenu::SendOptionsToCredits(Now());
        CreditsScreen::Open();
        break;
    case kToPlaylist:
        OpenPlaylistOnProfile();
        break;
    default:
        break;
    }
}

void OptionsMenu::SaveUserKeys()
{
    Get().Open();
    Z_String path;
    if (KeyMap::ChooseFile(path, 1)) {
        // A failed write is only logged; the edited keys stay in force for this run.
        if (KeyMap::Write(path))
            ShellLog(Z_String("Key file written: %s", path));
        else
            ShellLog(Z_String("The key file %s could not be written", path));
    }
    // Comes after the key map has been handled, since the default profile is made from the current
    // settings.
    PlayerProfileManager::ResetDefaultProfile();
}

int32_t CreateOptionsMenu()
{
    OptionsMenu& menu = OptionsMenu::Get();
    if (!menu.LoadById(SCREEN_OPTIONS))
        return 0;
    for (uint32_t id : {OPTIONS_MENU_GAME, OPTIONS_MENU_KEYS, OPTIONS_MENU_PLAYLIST, OPTIONS_MENU_CREDITS})
        FitButtonToText(menu.Find(id));
    FrontEndScreens::Register(SCREEN_OPTIONS, &menu);
    CreateGameOptions();
    CreateKeyConfig();
    CreateMusicPlaylistEditor();
    CreateCreditsScreen();
    return 1;
}
