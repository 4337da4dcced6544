// The options menu: a hub of five buttons that leads to the game options,
// the key configuration (on the game's key map, saved to the user's key
// file when it closes), the music playlist editor (on the player's profile,
// saved when it closes), the credits, or back to the main menu.
#pragma once

#include <cstdint>

#include "FrontEnd/MenuScreen.h"
#include "Interface/KeyMap.h"
#include "Interface/PlayerProfile.h"

constexpr uint32_t OPTIONS_MENU_BACK = 184;
constexpr uint32_t OPTIONS_MENU_GAME = 187;
constexpr uint32_t OPTIONS_MENU_KEYS = 185;
constexpr uint32_t OPTIONS_MENU_CREDITS = 186;
constexpr uint32_t OPTIONS_MENU_PLAYLIST = 188;
// The main-menu item the options belong to.
constexpr int32_t OPTIONS_MENU_ITEM = 426;

class OptionsMenu : public MenuScreen
{
public:
    OptionsMenu() { m_LogName = "options menu"; }
    static OptionsMenu& Get();
    // The close hook of the key configuration opened from here: the options
    // menu again, the game's key map written to the user's key file and the
    // default profile made again from the settings.
    static void SaveUserKeys();
    // The close hook of the playlist editor opened from here: the edited
    // playlists written to the player's profile (when it has one) and the
    // options menu again.
    static void SavePlaylists();

protected:
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;

private:
    void OpenKeysOnGameKeyMap();
    void OpenPlaylistOnProfile();

    KeyBinding m_GameKeys[KEY_MAP_BINDINGS] = {};
    ProfileMusicSettings m_Playlists{};
    Z_String m_PlaylistProfile;
};

// Loads screen 52, then creates the game options, the key configuration,
// the playlist editor and the credits screens; 1 when the menu was loaded.
int32_t CreateOptionsMenu();
