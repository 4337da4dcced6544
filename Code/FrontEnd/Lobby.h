// The lobby as the shell and the network call it: the local player's name,
// its pages, and what the lobby pages are told while players set up a
// multiplayer game (chat lines, slots and options to redraw, the map, the
// start refused, latency figures).
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Z_Control;

class Z_ListBox;
class Z_Screen;

// The room a player enters: the host's (with the game set-up page) or a
// joining player's.
enum LobbyRoomChoice : int32_t {
    LOBBY_ROOM_NONE = -1,
    LOBBY_ROOM_HOST = 0,
    LOBBY_ROOM_JOIN = 1,
};

class Lobby
{
public:
    // Builds the lobby once: scans the multiplayer maps and opens the pages.
    static void Enter();
    static bool IsEntered();
    // Forgets the rooms, the map lists and the entry (program exit).
    static void Reset();
    // Chooses the current room: 0 host, 1 join; any other value none.
    static void SelectRoom(int32_t choice);
    static int32_t GetRoomChoice();
    // Opens and starts the network session for the game set-up's game type;
    // false on failure (nothing left open) and while a join is still under
    // way (the session notices complete it).
    static bool StartSession();
    // The multiplayer maps (rows "<players> - <name>", sorted, and their
    // files).
    static void ScanMaps();
    static bool FillMapList(Z_ListBox* list);
    static void GetMapFile(uint32_t row, Z_String& out);

    // The entry into a room that the browser and the direct-address screen
    // share. As host: the player's name, the password, a new session, the
    // host room; true when the session started (the caller names the game).
    static bool EnterAsHost(const Z_String& playerName, const Z_String& password);
    // As joiner: the address (IPv4 text, the game port), the password, a new
    // session, the join room; the join goes on in the background.
    static void EnterAsJoiner(const Z_String& address, uint16_t port, const Z_String& password);

    // The network game a command line asked for (game type 1 host, 2 join):
    // the lobby's player name (the default player's text when empty) with a
    // profile of its own, the main menu placed aside at its multiplayer
    // item, the front end, a session started as host (the command line's
    // room name or "<player>'s Game") or as joiner of the command line's
    // address, and the room pushed. False when nothing was started.
    static bool LaunchFromCommandLine(int32_t gameType);

    // The screens of the current room and set-up page (null while none is
    // built), and the push of the current room: false when there is none.
    static Z_Screen* GetRoomScreen();
    static Z_Screen* GetSetupScreen();
    static bool OpenRoomPage();
    // The menu stack is emptied under the rooms: neither counts as open.
    static void WithdrawRooms();
    // An entry screen whose room could not be pushed: the session is left and
    // the entry screen comes back with the message that the room is not
    // available.
    static void ReturnFromMissingRoom(int32_t entryScreen);

    // The pages (staging rooms and the host's set-up page) that the current
    // room choice selects; null while none is selected.
    static class StagingRoom* GetCurrentRoom();
    static class GameSetupPage* GetCurrentSetupPage();

    // The room and set-up pages that receive events. Each forward does
    // nothing while its page is missing.
    static void ClearChat();
    static void SetLocalSlot(int32_t slot);
    static void LoadSetupDefaults();

    // A chat line; sender -1 is the system's own line. The session's chat is
    // kept here (the newest LOBBY_CHAT_LINES lines) and shown by both pages.
    static void OnChatMessage(int32_t sender, const Z_String& text);
    static uint32_t GetChatCount();
    static const Z_String& GetChatLine(uint32_t i);
    static int32_t GetChatSender(uint32_t i);
    // A slot or an option (its pre-game record id) to redraw.
    static void RefreshPlayerSlot(int32_t slot);
    static void RefreshOption(uint32_t recordId);
    // The start was refused: the room's leave and set-up buttons come back.
    static void EnableRoomButtons(int32_t on);
    // A value of a slot's row changed (kind 0: round-trip time in ms, shown
    // as a running average; kind 1: unknown; kind 2: the slot became a
    // computer player).
    static void OnSettingChanged(int32_t slot, int32_t value, int32_t kind);
    // The ping the slot's row shows (0 before a reply).
    static int32_t GetSlotPing(int32_t slot);
    // The local player's ready state as its room last toggled it; without a
    // room the host counts as ready and a joining player does not.
    static int32_t GetLocalReady();
    // The room is on the menu stack and usable (the latency display and the
    // probes run).
    static bool HasStagingRoom();
    static void OnMapChanged();
    // The map's thumbnail in the picture (its own image for a map whose
    // header cannot be read, or none).
    static void ShowMapThumbnail(Z_Control* picture, const Z_String& map);
    // A transfer of the current map is offered to this player (0): its
    // ready marker goes off.
    static void SetMapPresent(int32_t present);
    static void OnFirstPlayerSynced();
    static void OnLocalPlayerJoined(int32_t player);
    // Host slot operations of the set-up page (the current host room's).
    static bool IsSlotClosed(int32_t slot);
    static void OpenSlot(int32_t slot);
    static void CloseSlot(int32_t slot);
    static void EnableSlot(int32_t slot);
    static void DisableSlot(int32_t slot);
    // Host: a player connected to / left the slot.
    static void OnPlayerEnteredSlot(int32_t slot);
    static void OnPlayerLeftSlot(int32_t slot);
};

// Chat lines the lobby keeps.
constexpr uint32_t LOBBY_CHAT_LINES = 200;
