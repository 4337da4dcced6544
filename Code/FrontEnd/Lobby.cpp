#include "FrontEnd/Lobby.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/SettingsTexts.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "Shell/GameClock.h"
#include "Shell/GameSetup.h"

namespace {

// "That part of the game is not available in this version."
constexpr uint32_t kTextRoomMissing = 326;

struct LobbyState
{
    bool entered = false;
    int32_t roomChoice = LOBBY_ROOM_NONE;
    Z_String playerName;
};

LobbyState& LS()
{
    static LobbyState* s = new LobbyState;
    return *s;
}

}  // namespace

void Lobby::SetPlayerName(const Z_String& name)
{
    LS().playerName = name;
}
void Lobby::GetPlayerName(Z_String& out)
{
    out = LS().playerName;
}

void Lobby::Enter()
{
    if (LS().entered)
        return;
    ScanMaps();
    LS().roomChoice = LOBBY_ROOM_NONE;
    LS().entered = true;
}

bool Lobby::IsEntered()
{
    return LS().entered;
}

void Lobby::Reset()
{
    MapList::Clear();
    LS().roomChoice = LOBBY_ROOM_NONE;
    LS().entered = false;
}

void Lobby::SelectRoom(int32_t choice)
{
    LS().roomChoice = (choice == LOBBY_ROOM_HOST || choice == LOBBY_ROOM_JOIN) ? choice : LOBBY_ROOM_NONE;
}

int32_t Lobby::GetRoomChoice()
{
    return LS().roomChoice;
}

bool Lobby::StartSession()
{
    if (!gNetGameManager.OpenSession(0)) {
        gNetGameManager.CloseSession();
        return false;
    }
    if (!gNetGameManager.StartSession()) {
        gNetGameManager.LeaveSession();
        gNetGameManager.CloseSession();
        gGameSetup.Reset();
        if (QueryReporter::IsActive())
            QueryReporter::Stop();
        return false;
    }
    for (uint32_t slot = 0; slot < 8; ++slot)
        gGameSetup.ResetSlot(slot);
    ClearChat();
    if (gNetGameManager.IsJoinActive())
        return false;
    SetLocalSlot(gNetGameManager.GetLocalPlayerId());
    gGameClock.Resume(PlatTime_GetTickCount());
    return true;
}

void Lobby::ScanMaps()
{
    MapList::Scan();
}
bool Lobby::FillMapList(Z_ListBox* list)
{
    return MapList::Fill(list);
}
void Lobby::GetMapFile(uint32_t row, Z_String& out)
{
    MapList::GetFile(row, out);
}

bool Lobby::EnterAsHost(const Z_String& playerName, const Z_String& password)
{
    SetPlayerName(playerName);
    gGameSetup.GameType = GAME_TYPE_HOST;
    gGameSetup.m_Password = password;
    gGameSetup.m_LateJoinFlag = password.IsEmpty() ? 0 : 1;
    gNetGameManager.CloseSession();
    SelectRoom(LOBBY_ROOM_HOST);
    if (!StartSession())
        return false;
    LoadSetupDefaults();
    QueryReporter::NotifyStateChanged();
    gNetGameManager.BuildSettingsString();
    return true;
}

void Lobby::EnterAsJoiner(const Z_String& address, uint16_t port, const Z_String& password)
{
    gGameSetup.m_HostAddress.SetIP(NET_ADDRESS_UDP, address, port);
    gGameSetup.GameType = GAME_TYPE_JOIN;
    gGameSetup.m_Password = password;
    gNetGameManager.CloseSession();
    SelectRoom(LOBBY_ROOM_JOIN);
    StartSession();
}

bool Lobby::OpenRoomPage()
{
    Z_Screen* room = GetRoomScreen();
    return room != nullptr && InterfaceManager::OpenScreen(room) != 0;
}

void Lobby::ReturnFromMissingRoom(int32_t entryScreen)
{
    if (MessageBoxScreen::IsUp())
        MessageBoxScreen::Withdraw();
    gNetGameManager.LeaveSession();
    gNetGameManager.CloseSession();
    gGameSetup.Reset();
    FrontEndScreens::Open(entryScreen);
    ShowMenuBox(MENU_BOX_PLAIN, 1, SettingsTexts::Text(kTextRoomMissing), nullptr);
}
