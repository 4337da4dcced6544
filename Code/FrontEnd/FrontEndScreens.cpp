/*
 * Holds two separate tables keyed by screen number: a fixed one of screen files and a changing one
 * of created screens. Loading goes from number to path to the screen loader, while opening goes
 * from number to registered object to its own Open. A number can therefore have a file and still
 * open nothing, until its screen has registered.
 */
#include "FrontEnd/FrontEndScreens.h"

#include <map>

#include "FrontEnd/MenuScreen.h"
#include "z_standard/Z_File.h"

namespace {

struct ScreenFile
{
    int32_t id;
    const char* path;
};

// The front end's screen files, below the start-up folder.
constexpr ScreenFile kScreenFiles[] = {
    {SCREEN_MESSAGE_BOX, "\\Interface\\Message_Box.zsr"},
    {SCREEN_CREDITS, "\\Interface\\Credits.zsr"},
    {SCREEN_OPTIONS, "\\Interface\\Options_Menu.zsr"},
    {SCREEN_GAME_OPTIONS, "\\Interface\\Game_Options.zsr"},
    {SCREEN_MUSIC_PLAYLIST, "\\Interface\\Music_Playlist.zsr"},
    {SCREEN_MAIN_MENU, "\\Interface\\Main_Menu.zsr"},
    {SCREEN_KEY_CONFIGURATION, "\\Interface\\Key_Configuration.zsr"},
    {SCREEN_LOAD_GAME, "\\Interface\\Load_Game.zsr"},
    {SCREEN_MULTIPLAYER, "\\Interface\\Multiplayer_Menu.zsr"},
    {SCREEN_SINGLE_PLAYER, "\\Interface\\Single_Player_Menu.zsr"},
    {SCREEN_TUTORIALS, "\\Interface\\Tutorial_Menu.zsr"},
    {SCREEN_DIRECT_IP, "\\Interface\\Direct_IP.zsr"},
    {SCREEN_GAME_BROWSER, "\\Interface\\Game_Browser.zsr"},
    {SCREEN_GAME_SETUP, "\\Interface\\Lobby_Game_Setup.zsr"},
    {SCREEN_HOST_ROOM, "\\Interface\\Staging_Room_Host.zsr"},
    {SCREEN_CLIENT_ROOM, "\\Interface\\Staging_Room_Client.zsr"},
    {SCREEN_MAP_TRANSFER, "\\Interface\\Network2_File_Transfer.zsr"},
    {SCREEN_PROFILE_EDITOR, "\\Interface\\Network2_Edit_Player_Profile_Demo.zsr"},
    {SCREEN_SKIRMISH_SETUP, "\\Interface\\Main_Menu2_Skirmish_Demo.zsr"},
    {SCREEN_EXIT, "\\Interface\\Main_Menu2_Exit_Demo.zsr"},
    {SCREEN_END_OF_MISSION, "\\Interface\\End_Of_Mission.zsr"},
    {SCREEN_STATISTICS_2, "\\Interface\\Statistics_2.zsr"},
    {SCREEN_STATISTICS_4, "\\Interface\\Statistics_4.zsr"},
    {SCREEN_STATISTICS_8, "\\Interface\\Statistics_8.zsr"},
};

// The map is built on first use, so a Register call made during static initialisation would still
// find it ready. It holds plain pointers and deletes none of them, so a screen that is destroyed
// must first be registered as null.
std::map<int32_t, MenuScreen*>& Registered()
{
    static std::map<int32_t, MenuScreen*> screens;
    return screens;
}

}  // namespace

Z_String FrontEndScreens::GetPath(int32_t screenId)
{
    for (const ScreenFile& f : kScreenFiles)
        if (f.id == screenId)
            return Z_String(f.path);
    return Z_String();
}

Z_ScreenHandle FrontEndScreens::Load(int32_t screenId)
{
    const Z_String path = GetPath(screenId);
    // An unknown number yields an empty path; without this test LoadPath would try to load the
    // bare start-up folder.
    return path.IsEmpty() ? nullptr : LoadPath(path);
}

Z_ScreenHandle FrontEndScreens::LoadPath(const Z_String& path)
{
    Z_String full(Z_GetStartupDirectory());
    full += path;
    // The tag is global to the screen loader, so the former one is put back after the load,
    // whether or not it succeeded.
    const int32_t tag = Z_Screen::SetResourceTag(0);
    Z_ScreenHandle handle = Z_Screen::Load(full);
    Z_Screen::SetResourceTag(tag);
    return handle;
}

void FrontEndScreens::Register(int32_t screenId, MenuScreen* screen)
{
    if (screen == nullptr)
        Registered().erase(screenId);
    else
        Registered()[screenId] = screen;
}

MenuScreen* FrontEndScreens::Get(int32_t screenId)
{
    // Looked up with find because operator[] would add a null entry for an unknown number.
    const auto it = Registered().find(screenId);
    return it != Registered().end() ? it->second : nullptr;
}

bool FrontEndScreens::Open(int32_t screenId)
{
    MenuScreen* screen = Get(screenId);
    return screen != nullptr && screen->Open();
}

void FrontEndScreens::ForgetAll()
{
    Registered().clear();
}
