/*
 * Runs the menu that chooses between local network, direct address and Internet play. A click only
 * asks the menu to close with an action number, and OnAction opens the screen that belongs to that
 * number. CheckNetwork switches the three play buttons on or off by the machine's own address; it
 * runs at the open, when input goes live and again from the frame step. CreateMultiplayerMenu has
 * to succeed before the menu can be used, since it loads the page and registers it.
 */
#include "FrontEnd/MultiplayerMenu.h"

#include "FrontEnd/DirectIpScreen.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MapTransferScreen.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/SettingsTexts.h"
#include "Platform/PlatSocket.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"

namespace {

enum : int32_t { MP_ACTION_BACK, MP_ACTION_LAN, MP_ACTION_DIRECT_IP, MP_ACTION_INTERNET };
constexpr uint32_t kTextNoNetwork = 310;
constexpr uint32_t kNetworkCheckMs = 1000;

LocalAddressSource sAddressSource = nullptr;
bool sInternetPlay = false;

}  // namespace

MultiplayerMenu& MultiplayerMenu::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static MultiplayerMenu* menu = new MultiplayerMenu;
    return *menu;
}

Z_String MultiplayerMenu::FirstLocalAddress()
{
    // A source that was put in place answers alone; the real interfaces are not asked then.
    if (sAddressSource != nullptr)
        return sAddressSource();
    bool loopback = false;
    uint8_t ip[4];
    for (uint32_t i = 0; PlatSocket_GetLocalIPv4(i, ip); ++i) {
        // The loop-back is only remembered and the search goes on, so a loop-back listed first
        // does not hide a real address behind it.
        if (ip[0] == 127) {
            loopback = true;
            continue;
        }
        return Z_String("%u.%u.%u.%u", static_cast<uint32_t>(ip[0]), static_cast<uint32_t>(ip[1]),
                        static_cast<uint32_t>(ip[2]), static_cast<uint32_t>(ip[3]));
    }
    // Whatever 127.x.x.x address was met, the same fixed text is returned, because CheckNetwork
    // compares with exactly that text.
    return loopback ? Z_String("127.0.0.1") : Z_String();
}

void MultiplayerMenu::SetAddressSource(LocalAddressSource source)
{
    sAddressSource = source;
}
bool MultiplayerMenu::IsInternetPlay()
{
    return sInternetPlay;
}

bool MultiplayerMenu::OpenEntryScreen(int32_t gameMode)
{
    // Refused before anything is stored: the Internet flag and the game mode keep their old values
    // for a wrong mode.
    if (gameMode != GAME_MODE_LAN && gameMode != GAME_MODE_DIRECT && gameMode != GAME_MODE_INTERNET)
        return false;
    sInternetPlay = gameMode == GAME_MODE_INTERNET;
    gGameOptions.SetGameMode(gameMode);
    return FrontEndScreens::Open(gameMode == GAME_MODE_DIRECT ? SCREEN_DIRECT_IP : SCREEN_GAME_BROWSER);
}

void MultiplayerMenu::CheckNetwork()
{
    Z_Screen* screen = GetScreen();
    m_LastCheck = Now();
    if (screen == nullptr)
        return;
    // An empty text (no address found) is not equal to the loop-back, so the buttons stay enabled
    // in that case.
    const bool loopbackOnly = FirstLocalAddress().IsEqual(Z_String("127.0.0.1"));
    SetLabelText(screen, MULTIPLAYER_STATUS, loopbackOnly ? SettingsTexts::Text(kTextNoNetwork) : Z_String());
    for (uint32_t id : {MULTIPLAYER_LAN, MULTIPLAYER_DIRECT_IP, MULTIPLAYER_INTERNET}) {
        if (loopbackOnly)
            screen->DisableControl(Find(id));
        else
            screen->EnableControl(Find(id));
    }
    SortLists();
}

void MultiplayerMenu::OnOpen()
{
    CheckNetwork();
}

void MultiplayerMenu::OnInputLive()
{
    // Every control was activated: the check decides again which buttons work.
    CheckNetwork();
}

void MultiplayerMenu::OnFrame(uint32_t now)
{
    // The unsigned difference stays right when the clock wraps: a last check at 0xFFFFFF00 and now
    // at 0x2E8 give 0x3E8 = 1000, so the check is due.
    if (!IsOpening() && !IsClosing() && now - m_LastCheck >= kNetworkCheckMs)
        CheckNetwork();
}

void MultiplayerMenu::OnClick(uint32_t id)
{
    // Done before the id is looked at, so each choice starts from a fresh set-up and carries
    // nothing over from an earlier game.
    gGameSetup.Reset();
    switch (id) {
    case MULTIPLAYER_BACK:
        RequestClose(MP_ACTION_BACK);
        break;
    case MULTIPLAYER_LAN:
        RequestClose(MP_ACTION_LAN);
        break;
    case MULTIPLAYER_DIRECT_IP:
        RequestClose(MP_ACTION_DIRECT_IP);
        break;
    case MULTIPLAYER_INTERNET:
        RequestClose(MP_ACTION_INTERNET);
        break;
    default:
        break;
    }
}

void MultiplayerMenu::OnCancel()
{
    RequestClose(MP_ACTION_BACK);
}

void MultiplayerMenu::OnAction(int32_t action)
{
    switch (action) {
    case MP_ACTION_BACK:
        ReturnToMainMenu(MAIN_MENU_ITEM_MULTIPLAYER);
        break;
    case MP_ACTION_LAN:
        OpenEntryScreen(GAME_MODE_LAN);
        break;
    case MP_ACTION_DIRECT_IP:
        OpenEntryScreen(GAME_MODE_DIRECT);
        break;
    case MP_ACTION_INTERNET:
        OpenEntryScreen(GAME_MODE_INTERNET);
        break;
    default:
        break;
    }
}

int32_t CreateMultiplayerMenu()
{
    MultiplayerMenu& menu = MultiplayerMenu::Get();
    // Without its page the menu is not registered, and the screens behind it are not created
    // either.
    if (!menu.LoadById(SCREEN_MULTIPLAYER))
        return 0;
    for (uint32_t id : {MULTIPLAYER_LAN, MULTIPLAYER_DIRECT_IP, MULTIPLAYER_INTERNET})
        FitButtonToText(menu.Find(id));
    FrontEndScreens::Register(SCREEN_MULTIPLAYER, &menu);
    GameBrowser::Create();
    CreateDirectIpScreen();
    CreateMapTransferScreen();
    return 1;
}
