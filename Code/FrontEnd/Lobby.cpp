/*
 * Keeps the state shared by the multiplayer lobby: which staging room is selected, the chat lines
 * and a smoothed ping for each slot. Calls about players, slots, options and chat are passed on to
 * the selected room, and some to the setup page, but only while that page is loaded; otherwise
 * they have no effect there. Enter loads the pages and Reset detaches them. A room has to be
 * selected before a session starts, because StartSession clears the chat of the current room and
 * gives it the local slot.
 */
#include "FrontEnd/Lobby.h"

#include <deque>

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameSetupPage.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/StagingRoom.h"
#include "Interface/InterfaceManager.h"
#include "Interface/PlayerProfileManager.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "Game/AppState.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/ProgramLog.h"
#include "Game/GameSetup.h"

namespace {

// "That part of the game is not available in this version."
constexpr uint32_t kTextRoomMissing = 326;
// The player name when none is set, and the message of a host that failed.
constexpr uint32_t kTextDefaultPlayer = 220;
constexpr uint32_t kTextHostFailed = 281;

struct ChatEntry
{
    int32_t sender;
    Z_String text;
};

// The room and setup page pointers refer to the pages' singletons and own nothing; null means that
// none is selected. A ping of 0 means that no value has been measured yet.
struct LobbyState
{
    bool entered = false;
    int32_t roomChoice = LOBBY_ROOM_NONE;
    StagingRoom* room = nullptr;
    GameSetupPage* setupPage = nullptr;
    std::deque<ChatEntry> chat;
    int32_t ping[GAME_SETUP_SLOTS] = {};
};

// Allocated once and not deleted, so it remains usable while other static objects are destroyed at
// exit.
LobbyState& LS()
{
    static LobbyState* s = new LobbyState;
    return *s;
}

}  // namespace

void Lobby::Enter()
{
    // Repeated calls do nothing until Reset, so a room that is already selected is not lost.
    if (LS().entered)
        return;
    ScanMaps();
    HostStagingRoom::Get().LoadPage();
    ClientStagingRoom::Get().LoadPage();
    GameSetupPage::Get().LoadPage();
    LS().room = nullptr;
    LS().setupPage = nullptr;
    LS().roomChoice = LOBBY_ROOM_NONE;
    LS().entered = true;
}

bool Lobby::IsEntered()
{
    return LS().entered;
}

// The chat and pings are left alone here; StartSession clears them once a session has started.
void Lobby::Reset()
{
    MapList::Clear();
    HostStagingRoom::Get().Detach();
    ClientStagingRoom::Get().Detach();
    GameSetupPage::Get().Detach();
    LS().room = nullptr;
    LS().setupPage = nullptr;
    LS().roomChoice = LOBBY_ROOM_NONE;
    LS().entered = false;
}

void Lobby::SelectRoom(int32_t choice)
{
    LobbyState& l = LS();
    // An unknown choice counts as none. Only the host gets a setup page, so for a joiner the calls
    // meant for that page do nothing.
    l.roomChoice = (choice == LOBBY_ROOM_HOST || choice == LOBBY_ROOM_JOIN) ? choice : LOBBY_ROOM_NONE;
    l.room = nullptr;
    l.setupPage = nullptr;
    if (l.roomChoice == LOBBY_ROOM_HOST) {
        l.room = &HostStagingRoom::Get();
        l.setupPage = &GameSetupPage::Get();
    } else if (l.roomChoice == LOBBY_ROOM_JOIN) {
        l.room = &ClientStagingRoom::Get();
    }
}

StagingRoom* Lobby::GetCurrentRoom()
{
    return LS().room;
}

GameSetupPage* Lobby::GetCurrentSetupPage()
{
    return LS().setupPage;
}

int32_t Lobby::GetRoomChoice()
{
    return LS().roomChoice;
}

// Opens and starts the session, undoing as much as was done when a step fails. False does not
// always mean failure: while a join is still active it returns early with the session open, and
// the local slot is set later by OnLocalPlayerJoined.
bool Lobby::StartSession()
{
    if (!gNetGameManager.OpenSession(0)) {
        gNetGameManager.CloseSession();
        return false;
    }
    if (!gNetGameManager.StartSession()) {
        // The session was already open here, so it is left before it is closed, and the game setup
        // and query reporter are cleaned up too.
        gNetGameManager.LeaveSession();
        gNetGameManager.CloseSession();
        gGameSetup.Reset();
        if (QueryReporter::IsActive())
            QueryReporter::Stop();
        return false;
    }
    for (uint32_t slot = 0; slot < 8; ++slot)
        gGameSetup.ResetSlot(slot);
    // Also zeroes the pings, so averages from an earlier session do not carry over.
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

// The setup fields are filled and any old session closed before the new one starts. The setup
// defaults are loaded only after a successful start, and the settings string is built last so that
// it follows them.
bool Lobby::EnterAsHost(const Z_String& playerName, const Z_String& password)
{
    PlayerProfileManager::SetPlayerName(playerName);
    gGameSetup.GameType = GAME_TYPE_HOST;
    gGameSetup.m_Password = password;
    // 0 for an empty password, otherwise 1.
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
    // The result is not used, because false is also what a join still in progress returns.
    StartSession();
}

// Takes a host or join request past the menus to the room page. Any other game type returns false
// before anything is changed; true means that the room page was opened.
bool Lobby::LaunchFromCommandLine(int32_t gameType)
{
    if (gameType != GAME_TYPE_HOST && gameType != GAME_TYPE_JOIN)
        return false;
    Z_String player;
    PlayerProfileManager::GetPlayerName(player);
    if (player.IsEmpty())
        player = LobbyText(kTextDefaultPlayer);
    PlayerProfile profile;
    // Creates a profile when the player has none under this name. It is updated only if it could
    // be made and accepted the name.
    if (PlayerProfileManager::FindProfile(profile, player) == nullptr) {
        PlayerProfileHandle made = PlayerProfileManager::CreateProfile(profile);
        if (made != nullptr && profile.SetName(player))
            PlayerProfileManager::UpdateProfile(made, profile);
    }
    PlayerProfileManager::SetPlayerName(player);
    MainMenu::Reset();
    MainMenu::PlaceAside(MAIN_MENU_ITEM_MULTIPLAYER);
    SetAppState(APP_STATE_FRONT_END);
    if (gameType == GAME_TYPE_HOST) {
        // The mode comes first: the session is opened, listed and described
        // for the game it hosts.
        gGameOptions.SetGameMode(GAME_MODE_INTERNET);
        if (!EnterAsHost(player, Z_String())) {
            ShellLog(Z_String("Command line: the game could not be hosted"));
            ShowMenuBox(MENU_BOX_PLAIN, 1, SettingsTexts::Text(kTextHostFailed), nullptr);
            return false;
        }
        // The name is set after EnterAsHost has built the settings string, so the string is built
        // a second time. Without a room name, the player "Anna" hosts "Anna's Game".
        gGameSetup.m_GameName = gRoomName.IsEmpty() ? Z_String("%s's Game", player) : gRoomName;
        gNetGameManager.BuildSettingsString();
        ShellLog(Z_String("Command line: hosting \"%s\"", gGameSetup.m_GameName));
    } else {
        // A join by address: after the game the statistics lead back to the
        // direct-address screen.
        gGameOptions.SetGameMode(GAME_MODE_DIRECT);
        // Uses the host address already held in the game setup, where EnterAsJoiner would set it
        // from its arguments.
        gGameSetup.GameType = GAME_TYPE_JOIN;
        gNetGameManager.CloseSession();
        SelectRoom(LOBBY_ROOM_JOIN);
        StartSession();
        Z_String address;
        gGameSetup.m_HostAddress.ToText(address);
        ShellLog(Z_String("Command line: joining %s", address));
    }
    // A message box that is up, such as one raised while joining, is taken down while the room
    // page opens and shown again afterwards, so the page does not come up after it.
    const bool boxUp = MessageBoxScreen::IsUp();
    if (boxUp)
        MessageBoxScreen::Dismiss();
    const bool pushed = OpenRoomPage();
    if (boxUp)
        MessageBoxScreen::Show();
    return pushed;
}

void Lobby::WithdrawRooms()
{
    // Tests both rooms rather than the selected one, so a page that is still active is told even
    // after the selection has changed.
    for (StagingRoom* room :
         {static_cast<StagingRoom*>(&HostStagingRoom::Get()), static_cast<StagingRoom*>(&ClientStagingRoom::Get())})
        if (room->IsLoaded() && room->IsActive())
            room->Withdrawn();
}

bool Lobby::OpenRoomPage()
{
    // False when no room is selected, its page is not loaded or the screen cannot be opened.
    Z_Screen* room = GetRoomScreen();
    return room != nullptr && InterfaceManager::OpenScreen(room) != 0;
}

// Ends the session before the entry screen opens, leaving it before closing it. The message is
// shown last, so that it comes up after that screen.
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

// --- Forwarding to the current pages ------------------------------------------------------

namespace {

// The forwarding methods below go through this check, so a call that arrives with no room selected
// or with its page unloaded is dropped instead of reaching a page without a screen.
StagingRoom* LoadedRoom()
{
    StagingRoom* room = LS().room;
    return room != nullptr && room->IsLoaded() ? room : nullptr;
}

GameSetupPage* LoadedSetupPage()
{
    GameSetupPage* page = LS().setupPage;
    return page != nullptr && page->IsLoaded() ? page : nullptr;
}

bool LobbySlot(int32_t slot)
{
    // The sign is tested first, since a negative slot would turn into a large number in the cast.
    return slot >= 0 && static_cast<uint32_t>(slot) < GAME_SETUP_SLOTS;
}

}  // namespace

Z_Screen* Lobby::GetRoomScreen()
{
    StagingRoom* room = LoadedRoom();
    return room != nullptr ? room->GetScreen() : nullptr;
}

Z_Screen* Lobby::GetSetupScreen()
{
    GameSetupPage* page = LoadedSetupPage();
    return page != nullptr ? page->GetScreen() : nullptr;
}

void Lobby::ClearChat()
{
    LS().chat.clear();
    for (int32_t& p : LS().ping)
        p = 0;
    if (StagingRoom* room = LoadedRoom())
        room->ClearChat();
    if (GameSetupPage* page = LoadedSetupPage())
        page->ClearChat();
}

void Lobby::SetLocalSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->SetLocalSlot(slot);
}

void Lobby::LoadSetupDefaults()
{
    if (GameSetupPage* page = LoadedSetupPage())
        page->LoadDefaults();
}

void Lobby::OnChatMessage(int32_t sender, const Z_String& text)
{
    std::deque<ChatEntry>& chat = LS().chat;
    // The line is stored even when no page is loaded. Beyond LOBBY_CHAT_LINES the oldest lines are
    // dropped, so an index can refer to a different line after the next message.
    chat.push_back({sender, text});
    while (chat.size() > LOBBY_CHAT_LINES)
        chat.pop_front();
    if (StagingRoom* room = LoadedRoom())
        room->AddChatLine(sender, text);
    if (GameSetupPage* page = LoadedSetupPage())
        page->AddChatLine(sender, text);
}

uint32_t Lobby::GetChatCount()
{
    return static_cast<uint32_t>(LS().chat.size());
}

const Z_String& Lobby::GetChatLine(uint32_t i)
{
    // A static empty string gives an index out of range something valid to refer to. A reference
    // to a stored line holds only until that line is dropped or the chat is cleared.
    static const Z_String none;
    return i < LS().chat.size() ? LS().chat[i].text : none;
}

int32_t Lobby::GetChatSender(uint32_t i)
{
    return i < LS().chat.size() ? LS().chat[i].sender : -1;
}

void Lobby::RefreshPlayerSlot(int32_t slot)
{
    // An unused slot loses its ping, so the next player there does not start from the previous
    // one's average.
    if (LobbySlot(slot) && !gGameSetup.m_Slots[slot].m_bUsed)
        LS().ping[slot] = 0;
    if (StagingRoom* room = LoadedRoom())
        room->RefreshSlot(slot);
}

void Lobby::RefreshOption(uint32_t recordId)
{
    if (StagingRoom* room = LoadedRoom())
        room->RefreshOption(recordId);
}

void Lobby::EnableRoomButtons(int32_t on)
{
    StagingRoom* room = LoadedRoom();
    if (room != nullptr && room->IsActive())
        room->SetExitButtonsEnabled(on != 0);
}

// Kind 0 brings a ping sample, any other kind clears the slot's ping. The room receives the
// smoothed value, not the raw one, and a slot out of range is ignored.
void Lobby::OnSettingChanged(int32_t slot, int32_t value, int32_t kind)
{
    if (!LobbySlot(slot))
        return;
    int32_t& ping = LS().ping[slot];
    if (kind == 0)
        ping = ping == 0 ? value : (3 * ping + value) / 4;
    else
        ping = 0;
    if (StagingRoom* room = LoadedRoom())
        room->UpdatePing(slot, ping, kind);
}

int32_t Lobby::GetSlotPing(int32_t slot)
{
    return LobbySlot(slot) ? LS().ping[slot] : 0;
}

int32_t Lobby::GetLocalReady()
{
    if (StagingRoom* room = LoadedRoom())
        return room->GetLocalReady();
    // Without a loaded room to ask, a host counts as ready and anyone else does not.
    return LS().roomChoice == LOBBY_ROOM_HOST ? 1 : 0;
}

bool Lobby::HasStagingRoom()
{
    StagingRoom* room = LoadedRoom();
    // Being selected and loaded is not enough; the room must also be active.
    return room != nullptr && room->IsActive();
}

void Lobby::OnMapChanged()
{
    if (StagingRoom* room = LoadedRoom())
        room->RefreshMapInfo();
}

void Lobby::ShowMapThumbnail(Z_Control* picture, const Z_String& map)
{
    // The map is set first, because the second call takes only the picture and relies on the map
    // chosen here.
    InterfaceManager::SetMapThumbnail(map);
    InterfaceManager::ApplyMapThumbnail(picture);
}

void Lobby::SetMapPresent(int32_t present)
{
    if (StagingRoom* room = LoadedRoom())
        room->SetReadyMarker(present);
}

void Lobby::OnFirstPlayerSynced()
{
    if (StagingRoom* room = LoadedRoom())
        room->RefreshAllSlots();
}

void Lobby::OnLocalPlayerJoined(int32_t)
{
    if (StagingRoom* room = LoadedRoom()) {
        // The slot comes from the network manager, not from the argument. It is set before the
        // refresh, so the rows are drawn with the local player known.
        room->SetLocalSlot(gNetGameManager.GetLocalPlayerId());
        room->RefreshAllSlots();
    }
}

bool Lobby::IsSlotClosed(int32_t slot)
{
    StagingRoom* room = LoadedRoom();
    // Reports false when no room is loaded, so callers cannot take false as proof that the slot is
    // open.
    return room != nullptr && room->IsSlotClosed(slot);
}

void Lobby::OpenSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->OpenSlot(slot);
}

void Lobby::CloseSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->CloseSlot(slot);
}

void Lobby::EnableSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->EnableSlot(slot);
}

void Lobby::DisableSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->DisableSlot(slot);
}

// Counterpart of OnPlayerLeftSlot: the open row removed here is restored when the player leaves,
// so the two calls have to come in pairs for a slot.
void Lobby::OnPlayerEnteredSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->RemoveOpenRow(slot);
}

void Lobby::OnPlayerLeftSlot(int32_t slot)
{
    if (StagingRoom* room = LoadedRoom())
        room->RestoreOpenRow(slot);
}
