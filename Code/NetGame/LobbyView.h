// LobbyView: the door from the network game to the front end's screens of a
// multiplayer game: the lobby's pages (chat, slots, options, the map, pings),
// the program's message box, the server-list report, the game browser's
// pings, and the level load of the start record. The pre-game records, the
// session's events and the join flow tell the lobby what happened and ask it
// for the local player's name and readiness, synchronously, where they act,
// so the lobby sees everything in the order the records run.
//
// The front end installs its implementation at start-up
// (FrontEndLobbyView); until then, and in the headless program, a
// LobbyRecorder answers: it keeps a line for every call, which tests read.
// Nothing the lobby answers changes a game turn.
#pragma once

#include <cstdint>

#include "Z_Network/NetAddress.h"
#include "z_standard/Z_String.h"

// The message box's answer: the pressed button's result (-1 for none).
typedef void (*LobbyBoxCallback)(int32_t result, void* user);

class LobbyView
{
public:
    virtual ~LobbyView() = default;

    // --- The lobby's pages -----------------------------------------------------------------
    // A chat line; sender -1 is the system's own line.
    virtual void ChatLine(int32_t sender, const Z_String& text) = 0;
    // A slot's row or an option (its pre-game record id) to redraw.
    virtual void SlotChanged(int32_t slot) = 0;
    virtual void OptionChanged(uint32_t recordId) = 0;
    // The start was refused: the room's leave and set-up buttons come back.
    virtual void EnableRoomButtons(int32_t on) = 0;
    // A value of a slot's row (kind 0: a round trip in ms; 2: the slot became
    // a computer player).
    virtual void SlotSetting(int32_t slot, int32_t value, int32_t kind) = 0;
    // The staging room is open and usable (the latency probes run).
    virtual bool HasStagingRoom() = 0;
    // The game's map changed, or a transfer of it began (present 0).
    virtual void MapChanged() = 0;
    virtual void SetMapPresent(int32_t present) = 0;
    // The first player entered the turn stream; this machine got its player
    // id; the host saw a player enter or leave a slot.
    virtual void FirstPlayerSynced() = 0;
    virtual void LocalPlayerJoined(int32_t player) = 0;
    virtual void PlayerEnteredSlot(int32_t slot) = 0;
    virtual void PlayerLeftSlot(int32_t slot) = 0;
    // The local player's name as the lobby has it (empty: none), and its
    // ready state as its room last toggled it.
    virtual Z_String PlayerName() = 0;
    virtual int32_t LocalReady() = 0;
    // The name shown for a map file.
    virtual Z_String MapDisplayName(const Z_String& file) = 0;
    // The start: the screen on top (the staging room) closes, then the game
    // set-up's level loads (1 when it started).
    virtual void CloseTopScreen() = 0;
    virtual int32_t LoadLevel() = 0;

    // --- The server-list report of a hosted game ---------------------------------------------
    virtual void StartReporting() = 0;
    virtual bool IsReporting() = 0;
    // Players or settings changed: the list learns it.
    virtual void ReportStateChanged() = 0;
    virtual void StopReporting() = 0;
    // Once a frame: the report's step.
    virtual void ReportingStep() = 0;

    // --- The game browser ---------------------------------------------------------------------
    // Once a frame: the browser's list step.
    virtual void BrowserStep() = 0;
    // The next server to ping (false: none), and a ping's round trip.
    virtual bool NextPingAddress(NetAddress& address) = 0;
    virtual void PingResult(const NetAddress& address, float seconds) = 0;

    // --- The message box ---------------------------------------------------------------------
    // The program's one modal box: its kind (false while it is up or for a
    // kind outside 0..8), text, button, answer and showing; Close gives the
    // answer to the callback, Withdraw takes the box away without one.
    virtual bool MessageBoxUp() = 0;
    virtual bool SetMessageBoxKind(int32_t kind, int32_t mode) = 0;
    virtual void SetMessageBoxText(const Z_String& text) = 0;
    virtual void SetMessageBoxButton(int32_t button, int32_t textId, bool enabled) = 0;
    virtual void SetMessageBoxCallback(LobbyBoxCallback callback, void* user) = 0;
    virtual void ShowMessageBox() = 0;
    virtual void CloseMessageBox() = 0;
    virtual void WithdrawMessageBox() = 0;
};

// The installed lobby view; a LobbyRecorder until the front end installs its own.
LobbyView& GetLobbyView();
// Installs a lobby view (null: the recorder again). The caller keeps it alive.
void InstallLobbyView(LobbyView* view);
