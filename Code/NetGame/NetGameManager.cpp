/*
 * Runs a lockstep game over a network session: it creates the session, hosts or searches for a
 * game, exchanges one command packet per net turn and winds everything up at the end. OpenSession
 * comes before StartSession; after that Update pumps the session and delivers its events, SendTurn
 * packs the local commands, and ProcessTurns passes the received packets through ParseTurnPacket
 * to ScoreChecksum. The event handlers keep the player counts and lobby slots in step with the
 * session. Because events arrive inside calls into the session, m_SessionCalls marks those calls
 * and a requested end waits in m_EndPending until they return.
 */
#include "NetGame/NetGameManager.h"

#include <cstring>

#include "Game/AppState.h"
#include "Game/GameFeedback.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "NetGame/GameLog.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/LobbyView.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

// The in-game menu counts as being in the game, so a player who leaves while it is open is handled
// as a departure from the match and not from the lobby.
bool InGameState()
{
    const int32_t state = GetAppState();
    return state == APP_STATE_IN_GAME || state == APP_STATE_IN_GAME_MENU;
}

// Drop reasons of the session.
constexpr uint32_t DROP_DESYNC = 0;
// Given by ParseTurnPacket when it refuses a packet; ScoreChecksum gives DROP_DESYNC, and the
// public DropPlayer gives DROP_DROPPED.
constexpr uint32_t DROP_BAD_PACKET = 1;
constexpr uint32_t DROP_DROPPED = 2;

constexpr uint32_t kMessagePoolBuffers = 256;

}  // namespace

// The command mode starts at 2, which the parser treats as in-game because it is not zero, while
// IsInGameCommandMode() is false because it tests for exactly 1. OpenSession replaces it with 0 or
// 1.
NetGameManager::NetGameManager()
    : m_SyncedCount(0), m_ConnectedCount(0), m_SyncChecksArmed(0), m_InGameCommands(2), m_TurnSyncOn(0), m_Leaving(0),
      m_Left(0), m_DesyncScore(), m_SyncErrorThisTurn(0), m_LagCheckOn(0), m_Joined(), m_LevelPlayerCount(0),
      m_Packet(), m_Message(), m_PortOverride(-1)
{
    ResetLobbyState();
}

NetGameManager::~NetGameManager()
{
    // The session goes first because it works with buffers from the pool; clearing the pool first
    // would take them from under it. CloseSession keeps the same order.
    m_Session.Destroy();
    m_Pool.Clear();
}

// --- Lifecycle ---------------------------------------------------------------------

bool NetGameManager::OpenSession(int32_t port)
{
    m_SyncedCount = 0;
    gGameSetup.m_SyncedPlayers = 0;
    m_Left = 0;
    m_Leaving = 0;
    m_LagCheckOn = 0;
    ResetLobbyState();
    InstallLobbyExecutors();

    m_SyncChecksArmed = 0;
    // A saved game or single player has no lobby phase on the wire, so its packets are read with
    // the in-game command table from the first turn. Other games start at 0, the lobby table,
    // until the start net turn switches them over in SendTurn and ProcessTurns.
    m_InGameCommands =
        (!gGameSetup.m_SavedGamePath.IsEmpty() || gGameSetup.GameType == GAME_TYPE_SINGLE_PLAYER) ? 1 : 0;

    // A session left from an earlier game must be gone before the pool it draws on is set up
    // again.
    m_Session.Destroy();
    m_Pool.Init(NET_MESSAGE_BUFFER_SIZE, kMessagePoolBuffers, 0);

    SessionPTPParams params;
    params.bufferPool = &m_Pool;
    params.applicationId = 1;
    params.version = 1;
    params.maxPlayers = 8;
    // The session keeps the session defaults for its message and turn-data
    // sizes (a full turn packet is TURN_PACKET_MAX, within them), so that
    // peers built to the defaults can join.
    params.socketMode = gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER ? 2 : 0;
    params.handshakeTimeoutMs = 60000;
    params.handshakeResendMs = 12000;
    params.initialRoundTripMs = 400;
    params.port = m_HostPort;
    params.maxFileSize = LOBBY_MAP_FILE_MAX;

    bool created = false;
    // The override applies to networked games alone, since single player has socket mode 0. A
    // value of 0 is a valid override, which is why the test is >= 0 and -1 means none.
    if (m_PortOverride >= 0 && params.socketMode != 0) {
        params.port = static_cast<uint16_t>(m_PortOverride);
        created = m_Session.Create(params);
    } else if (gGameSetup.GameType == GAME_TYPE_JOIN && port == 0) {
        // Several clients on one machine cannot share a port, so each takes the first that works:
        // if 7174 is in use, the second client gets 7175. The loop stops at the first success, and
        // when all four fail created stays false.
        for (uint16_t p = 7174; p <= 7177 && !created; ++p) {
            params.port = p;
            created = m_Session.Create(params);
        }
    } else {
        // A joining client with an explicit port uses it; for a host or single player the port
        // argument is ignored and m_HostPort, set above, stands.
        if (gGameSetup.GameType == GAME_TYPE_JOIN)
            params.port = static_cast<uint16_t>(port);
        created = m_Session.Create(params);
    }
    if (!created) {
        m_Pool.Clear();
        return false;
    }

    // Each handler is static and gets this manager back through the user pointer, so the manager
    // must outlive the session. The destructor ensures that by destroying the session itself.
    m_Session.SetEventCallback(SESSION_EVENT_SESSION_LOST, OnSessionLost, this);
    m_Session.SetEventCallback(SESSION_EVENT_PLAYER_ADDED, OnPlayerAdded, this);
    m_Session.SetEventCallback(SESSION_EVENT_PLAYER_REMOVED, OnPlayerRemoved, this);
    m_Session.SetEventCallback(SESSION_EVENT_PLAYER_ENTERED_TURNS, OnPlayerEnteredTurns, this);
    m_Session.SetEventCallback(SESSION_EVENT_PLAYER_LEFT_TURNS, OnPlayerLeftTurns, this);
    m_Session.SetEventCallback(SESSION_EVENT_LOCAL_PLAYER_JOINED, OnLocalPlayerJoined, this);
    m_Session.SetEventCallback(SESSION_EVENT_MESSAGE, OnMessage, this);
    m_Session.SetEventCallback(SESSION_EVENT_LAG_STARTED, OnLagStarted, this);
    m_Session.SetEventCallback(SESSION_EVENT_LAG_ENDED, OnLagEnded, this);
    m_Session.SetEventCallback(SESSION_EVENT_FILE_OFFER, OnFileOffer, this);
    m_Session.SetEventCallback(SESSION_EVENT_FILE_SENT, OnFileSent, this);
    m_Session.SetEventCallback(SESSION_EVENT_TRANSFER_CANCELLED, OnTransferCancelled, this);
    m_Session.SetEventCallback(SESSION_EVENT_FILE_RECEIVED, OnFileReceived, this);
    m_Session.SetEventCallback(SESSION_EVENT_FILE_REJECTED, OnFileRejected, this);
    for (uint32_t code : {26u, 27u})
        m_Session.SetEventCallback(code, OnNothing, this);
    m_Session.SetPingCallback(OnPingResult, this);
    m_Session.SetTimeouts(0, 0);
    if (gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER)
        m_Session.SetLagThreshold(2000);

    m_TurnSyncOn = 1;
    gNetCommandBuffer.Reset();
    // Scores must not carry over: a player slot that ended the last game at 3 would be dropped at
    // its first mismatch in this one.
    for (uint32_t i = 0; i < NET_PLAYER_SLOTS; ++i) {
        m_DesyncScore[i] = 0;
        m_Joined[i] = 0;
    }
    return true;
}

bool NetGameManager::HostSession()
{
    static const char kData[] = "SESSION DATA";
    static const char kPlayer[] = "Kodaku Host Player";
    // The name pointer refers to text held by the game set-up and is used within this call. The
    // lengths passed to Host leave out the terminating zero, so kData counts as 12 bytes.
    const char* name = gGameSetup.m_GameName.IsEmpty() ? "Game" : gGameSetup.m_GameName.GetNarrow();
    const uint32_t nameLength = static_cast<uint32_t>(strlen(name));
    m_LastSettingsString.Empty();
    if (!m_Session.Host(name, nameLength, kData, sizeof kData - 1, kPlayer, sizeof kPlayer - 1))
        return false;
    if (gGameOptions.GetGameMode() == GAME_MODE_INTERNET)
        GetLobbyView().StartReporting();
    // The session starts unlisted and closed; StartSession opens and lists it afterwards unless
    // the game is single player.
    m_Session.SetListed(false);
    m_Session.SetOpen(false);
    return true;
}

// For a joining client true means only that the search has begun: the result shows later in the
// join state, as Update runs the flow. For a host or single player the call blocks until the local
// player is in, and true means the turn manager has started.
bool NetGameManager::StartSession()
{
    m_Session.SetMaxPlayers(8);
    // A joining client searches the host's address and lets the join flow
    // take over (Update runs it).
    if (gGameSetup.GameType == GAME_TYPE_JOIN) {
        m_Session.SetOpen(true);
        m_Session.SetListed(false);
        m_Session.StartDirectSearch(gGameSetup.m_HostAddress);
        m_SessionList.clear();
        // The search gets 2 seconds on a local network and 5 seconds otherwise, measured on the
        // real timer.
        m_JoinDeadline =
            static_cast<uint32_t>(gRealTimer.GetTime()) + (gGameOptions.GetGameMode() == GAME_MODE_LAN ? 2000u : 5000u);
        m_JoinState = JOIN_SEARCH;
        // -1 matches no JoinState value, so no state counts as already shown when the flow begins.
        m_JoinShownState = -1;
        m_JoinActive = 1;
        LobbyView& lobby = GetLobbyView();
        if (lobby.SetMessageBoxKind(1, 1)) {
            lobby.SetMessageBoxText(LobbyText(293));
            lobby.SetMessageBoxCallback(OnJoinLeave, this);
            lobby.ShowMessageBox();
        }
        return true;
    }
    if (!HostSession())
        return false;
    if (gGameSetup.GameType == GAME_TYPE_SINGLE_PLAYER) {
        m_Session.SetListed(false);
        m_Session.SetOpen(false);
    } else {
        m_Session.SetOpen(true);
        m_Session.SetListed(true);
    }
    m_ConnectedCount = 0;
    const uint32_t begin = PlatTime_GetTickCount();
    // The count rises in OnPlayerAdded, which runs inside Update, so the wait has to keep pumping;
    // sleeping alone would never end it. The check after Update skips the sleep once the player is
    // in.
    while (m_ConnectedCount < 1) {
        Update();
        if (m_ConnectedCount >= 1)
            break;
        if (PlatTime_GetTickCount() - begin >= 60000)
            return false;
        PlatTime_Sleep(1);
    }
    while (GetLocalPlayerId() == -1) {
        // The limit counts from the same begin as the first wait. If the player took 50 seconds to
        // be added, 70 seconds remain for its id.
        if (PlatTime_GetTickCount() - begin >= 120000)
            return false;
        Update();
        if (GetLocalPlayerId() == -1)
            PlatTime_Sleep(1);
    }
    gTurnManager.Start();
    return true;
}

void NetGameManager::CloseSession()
{
    m_Session.Destroy();
    m_Pool.Clear();
    if (GetLobbyView().IsReporting())
        GetLobbyView().StopReporting();
    m_EnumerationStarted = 0;
    m_TurnSyncOn = 0;
    m_PingServers = 0;
}

// Ends the wait in LeaveSession, which loops while m_Leaving is set.
void NetGameManager::OnClosed(void* user)
{
    static_cast<NetGameManager*>(user)->m_Leaving = 0;
}

// After the first call m_Left makes further calls return 0 at once, until OpenSession clears it.
// The session counts as left even when the 10 seconds run out without OnClosed, so a silent peer
// cannot hold the player here.
uint32_t NetGameManager::LeaveSession()
{
    if (m_Left)
        return 0;
    // Set before Close so that an OnClosed delivered during that call is not overwritten.
    m_Leaving = 1;
    const uint32_t begin = PlatTime_GetTickCount();
    m_Session.Close(OnClosed, this);
    // Marks the pumping below as a call into the session: a loss reported there makes EndSession
    // store its request instead of starting a second teardown inside this one.
    ++m_SessionCalls;
    while (m_Leaving && PlatTime_GetTickCount() - begin <= 10000) {
        m_Session.Update(true);
        if (m_Leaving)
            PlatTime_Sleep(1);
    }
    --m_SessionCalls;
    m_Left = 1;
    // A loss reported while leaving: the session is on its way out already.
    m_EndPending = 0;
    return PlatTime_GetTickCount() - begin;
}

void NetGameManager::Update()
{
    ++m_SessionCalls;
    m_Session.Update(true);
    --m_SessionCalls;
    // Runs after the count is lowered again, otherwise the pending end would be put off once more.
    // It may destroy the session, hence the IsCreated test before the remaining steps use it.
    EndPendingSession();
    if (!m_Session.IsCreated())
        return;
    ProcessLateJoins();
    UpdateJoinFlow();
    UpdateServerPings();
    CheckLag();
    UpdateLatencyDisplay();
    UpdateTransferText();
}

// The session is told only if the player is still in the turn stream, but the two leaving handlers
// run in either case, with event code 0. They lower the connected and synced counts, so calling
// this twice for one player would count the departure twice.
void NetGameManager::DropPlayer(uint16_t player)
{
    if (m_Session.IsPlayerInTurn(player, 1))
        m_Session.DropPlayer(player, DROP_DROPPED);
    PlayerRemoved(player, 0);
    PlayerLeftTurns(player, 0);
}

// --- Session events ----------------------------------------------------------------

void NetGameManager::OnNothing(uint32_t, uint32_t, void*) {}

void NetGameManager::OnSessionLost(uint32_t, uint32_t, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    // Stops the join flow at once, since the end itself is usually put off until Update has
    // finished its session call.
    self->m_JoinActive = 0;
    self->EndSession(LobbyText(314));
}

void NetGameManager::EndSession(const Z_String& message)
{
    // Called from the session's own event delivery, the session cannot be
    // torn down under it (nor the pool under the buffers it handed out):
    // the end waits until the call into the session has returned.
    if (m_SessionCalls > 0) {
        m_EndPending = 1;
        m_EndMessage = message;
        return;
    }
    LeaveSession();
    CloseSession();
    LobbyView& lobby = GetLobbyView();
    if (lobby.MessageBoxUp())
        lobby.WithdrawMessageBox();
    // The return to the menus comes before the new box, so the message appears over the menus and
    // is not lost with the screen being left.
    Feedback().ReturnToMenus();
    if (lobby.SetMessageBoxKind(0, 0)) {
        lobby.SetMessageBoxText(message);
        lobby.ShowMessageBox();
    }
}

void NetGameManager::EndPendingSession()
{
    if (m_SessionCalls > 0 || !m_EndPending)
        return;
    // Cleared first, so that the EndSession below is not found pending again by a later pump.
    m_EndPending = 0;
    // A copy is needed because EndSession takes a reference and LeaveSession pumps events: another
    // loss reported there would write m_EndMessage, and the player would be shown the wrong text.
    const Z_String message = m_EndMessage;
    EndSession(message);
}

void NetGameManager::OnPlayerAdded(uint32_t, uint32_t, void* user)
{
    static_cast<NetGameManager*>(user)->m_ConnectedCount += 1;
}

void NetGameManager::OnPlayerRemoved(uint32_t code, uint32_t value, void* user)
{
    static_cast<NetGameManager*>(user)->PlayerRemoved(value, code);
}

// The slot and lobby work is for networked games with a valid slot, but both synced counts rise
// for every player entering. They are lowered together in PlayerLeftTurns, and AllPlayersSynced
// compares m_SyncedCount with the connected count.
void NetGameManager::OnPlayerEnteredTurns(uint32_t, uint32_t value, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    const bool host = self->m_Session.IsHost();
    if (gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER && value < NET_PLAYER_SLOTS) {
        self->m_Joined[value] = 1;
        // Tested before the increment below, so it holds for the first player to enter.
        if (gGameSetup.m_SyncedPlayers == 0)
            GetLobbyView().FirstPlayerSynced();
        if (host) {
            if (static_cast<int32_t>(value) != self->GetLocalPlayerId())
                GetLobbyView().PlayerEnteredSlot(static_cast<int32_t>(value));
            self->SendSlotSettings(static_cast<uint16_t>(value));
        }
    }
    self->m_SyncedCount += 1;
    gGameSetup.m_SyncedPlayers += 1;
    // A game with a password asks a late player for it; without the right
    // answer in time the player is kicked.
    if (host && gGameSetup.m_LateJoinFlag != 0 && static_cast<int32_t>(value) != self->GetLocalPlayerId() &&
        value < NET_PLAYER_SLOTS) {
        gNetCommandBuffer.SendPasswordRequest(static_cast<uint16_t>(value));
        // The deadline is a net turn, not a time. With 100 as the last sent turn and a turn delay
        // of 3 it is net turn 106; TakeLateJoin cancels it when the password arrives.
        self->AddLateJoin(static_cast<uint16_t>(value), self->GetSentNetTurn() + 2 * gTurnManager.GetTurnDelay());
    }
}

void NetGameManager::OnPlayerLeftTurns(uint32_t code, uint32_t value, void* user)
{
    static_cast<NetGameManager*>(user)->PlayerLeftTurns(value, code);
}

// The format must hold five integer conversions in this order: player, game turn, net turn, sent
// net turn, event code.
void NetGameManager::LogPlayerEvent(const char* format, uint32_t player, uint32_t code)
{
    gGameLog.WriteText(Z_String(format, player, gTurnManager.GetGameTurn(), GetNetTurn(), GetSentNetTurn(), code));
}

// The counterpart of OnPlayerAdded. Leaving the turn stream is a separate event with its own
// handler, so the slot is left alone here.
void NetGameManager::PlayerRemoved(uint32_t player, uint32_t code)
{
    m_ConnectedCount -= 1;
    LogPlayerEvent("PLAYER %d LEFT GAMETURN: %d NETTURN: %d SENTNETTURN: %d EVENT: %d", player, code);
    if (InGameState())
        gGameLog.DumpSyncState();
}

// Saves the slot's name and state, resets the slot, then rebuilds it according to the saved state.
// In a game the player is also taken out of play; in the lobby the display is updated, and the
// loss of player 0 on another machine ends the session.
void NetGameManager::PlayerLeftTurns(uint32_t player, uint32_t code)
{
    gGameLog.WriteText(Z_String("Sync Player Left NetTurn %d\n", GetNetTurn()));
    m_SyncedCount -= 1;
    if (gGameSetup.m_SyncedPlayers > 0)
        gGameSetup.m_SyncedPlayers -= 1;
    bool hostLeft = false;
    Z_String leftMessage;
    if (player < NET_PLAYER_SLOTS) {
        GameSetupSlot& slot = gGameSetup.m_Slots[player];
        // Copied, not referenced, because ResetSlot below clears the slot while the messages still
        // need the old name.
        Z_String name = slot.m_Name;
        if (name.IsEmpty())
            name = LobbyText(114) + Z_String(" %d", player);
        const uint32_t state = slot.m_SlotState;
        gGameSetup.ResetSlot(player);
        slot.m_SlotState = state;
        const uint16_t p16 = static_cast<uint16_t>(player);
        // A computer player's slot is filled again; a human player's opens.
        switch (state) {
        case SLOT_STATE_COMPUTER:
            slot.m_bUsed = 1;
            slot.m_Name = LobbyText(67) + Z_String(static_cast<int32_t>(player));
            name = slot.m_Name;
            slot.m_EffectiveLevel = 2;
            slot.m_Clan = 0;
            slot.m_Colour = FindFreeSlotValue(slot.m_Colour, p16);
            slot.m_Team = 0;
            slot.m_bReady = 1;
            GetLobbyView().SlotSetting(static_cast<int32_t>(player), 0, 2);
            CloseSlot(p16);
            break;
        case SLOT_STATE_CLOSED:
            CloseSlot(p16);
            break;
        case SLOT_STATE_HUMAN:
            slot.m_SlotState = SLOT_STATE_OPEN;
            OpenSlot(p16);
            break;
        default:
            OpenSlot(p16);
            break;
        }
        const Z_String message = name + " " + LobbyText(192);
        if (InGameState()) {
            Feedback().ChatMessage(message);
            PlayerManager::RemovePlayer(player, [] { gTurnManager.CheckVictory(); });
            // From now on ProcessTurns no longer parses this player's packets, except while the
            // game turn is still 0.
            PlayerManager::SetPlayerInGame(player, 0);
        } else {
            LobbyView& lobby = GetLobbyView();
            if (state == SLOT_STATE_HUMAN)
                lobby.ChatLine(-1, message);
            else if (state == SLOT_STATE_COMPUTER)
                lobby.ChatLine(-1, name + " " + LobbyText(214));
            if (m_Session.IsHost())
                lobby.PlayerLeftSlot(static_cast<int32_t>(player));
            lobby.SlotChanged(static_cast<int32_t>(player));
            // Player 0 is taken as the host. The test sits in the lobby branch, so a host leaving
            // a running match does not end the session here.
            hostLeft = player == 0 && static_cast<int32_t>(player) != GetLocalPlayerId();
            leftMessage = message;
        }
    }
    if (m_Session.IsHost()) {
        GetLobbyView().ReportStateChanged();
        BuildSettingsString();
    }
    LogPlayerEvent("PLAYER %d LEFT SYNC GAMETURN: %d NETTURN: %d SENTNETTURN: %d EVENT: %d", player, code);
    if (InGameState())
        gGameLog.DumpSyncState();
    // The host left the lobby: the game cannot go on. The room's chat goes
    // with the room, so the player is told in a box over the menus.
    if (hostLeft)
        EndSession(leftMessage);
}

// --- Turns -------------------------------------------------------------------------

int32_t NetGameManager::SendTurn()
{
    // The mode is chosen for the turn being sent, which is ahead of the one being processed. With
    // a start net turn of 50, the packet for turn 49 carries mode 0 and the one for turn 50
    // carries mode 1.
    if (gGameSetup.m_StartNetTurn != 0 || gGameLog.IsReplaying()) {
        const uint32_t t = SessionPTP::NextTurn(GetSentNetTurn());
        const int32_t on = t >= gGameSetup.m_StartNetTurn ? 1 : 0;
        m_InGameCommands = on;
        m_SyncChecksArmed = on;
    }
    const uint32_t gameTurn = gTurnManager.GetGameTurn();
    uint8_t header[TURN_PACKET_HEADER];
    Z_WriteLE32(header, TURN_PACKET_MAGIC);
    Z_WriteLE32(header + 4, gameTurn);
    Z_WriteLE32(header + 8, SessionPTP::NextTurn(GetSentNetTurn()));
    Z_WriteLE32(header + 12, static_cast<uint32_t>(GetLocalPlayerId()));
    Z_WriteLE16(header + 16, static_cast<uint16_t>(m_InGameCommands));
    uint8_t checksum[4];
    // The entry belongs to the game turn written at offset 4, so the receiver can compare it with
    // its own entry for that same turn.
    Z_WriteLE32(checksum, gDesyncChecker.GetEntry(gameTurn));
    uint32_t size = 0;
    const uint8_t* records = gNetCommandBuffer.GetData(&size);
    SessionGatherPiece pieces[3] = {{header, sizeof header}, {records, size}, {checksum, sizeof checksum}};
    int32_t result;
    if (size)
        result = m_Session.SendToAll(pieces, 3);
    else {
        // Without records the checksum moves up to follow the header, so no empty piece is sent:
        // 18 + 4 = 22 bytes. With 30 bytes of records the packet has 18 + 30 + 4 = 52.
        pieces[1] = pieces[2];
        result = m_Session.SendToAll(pieces, 2);
    }
    // Must follow the send, since the records piece points into the command buffer's own data.
    gNetCommandBuffer.Reset();
    return result;
}

int32_t NetGameManager::ProcessTurns()
{
    if (gGameSetup.m_StartNetTurn != 0) {
        // SendTurn may already have switched the mode for a later turn, so it is worked out again
        // for the turn processed here. With a start of 50, sending turn 50 sets 1, and processing
        // turn 48 sets it back to 0.
        const int32_t on = GetNetTurn() >= gGameSetup.m_StartNetTurn ? 1 : 0;
        m_InGameCommands = on;
        m_SyncChecksArmed = on;
    }
    const uint32_t count =
        m_LevelPlayerCount == 0 || m_LevelPlayerCount > NET_PLAYER_SLOTS ? NET_PLAYER_SLOTS : m_LevelPlayerCount;
    NetBufferHandle buffers[SESSION_MAX_PLAYERS];
    ++m_SessionCalls;
    const bool received = m_Session.Receive(buffers);
    --m_SessionCalls;
    if (!received) {
        EndPendingSession();
        return 0;
    }
    // The turn was received complete, but its events asked for an end, so none of its packets are
    // executed.
    if (m_EndPending) {
        // The session ends (the host left, the session was lost): the
        // turn's buffers go back before it does.
        for (NetBufferHandle& b : buffers)
            if (b)
                m_Pool.Release(b);
        EndPendingSession();
        return 0;
    }
    const bool replay = gGameLog.IsReplaying();
    m_SyncErrorThisTurn = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A replay has no live players in the session, so the slots of the recorded set-up decide
        // who takes part.
        const bool present = replay ? gGameSetup.m_Slots[i].m_bUsed != 0 : IsPlayerPresent(static_cast<int32_t>(i));
        if (!present)
            continue;
        gNetCommandBuffer.SetSender(static_cast<int32_t>(i));
        // Stays 0 when a present player has no buffer. ParseTurnPacket then refuses the packet as
        // too short and drops that player.
        uint32_t length = 0;
        if (replay) {
            uint32_t sender = 0;
            if (!gGameLog.ReadTurn(m_Packet, sizeof m_Packet, &length, &sender))
                break;
        } else if (buffers[i]) {
            uint32_t size = 0;
            const uint8_t* data = m_Pool.GetData(buffers[i], &size);
            // Cutting to the 1024 bytes of m_Packet cannot make an oversized packet pass, because
            // ParseTurnPacket refuses anything above 256 bytes.
            length = size < sizeof m_Packet ? size : static_cast<uint32_t>(sizeof m_Packet);
            if (data && length)
                memcpy(m_Packet, data, length);
        }
        // At game turn 0, which covers the lobby, every present player is heard; after that only
        // those still in the match.
        if (gTurnManager.GetGameTurn() == 0 || PlayerManager::IsPlayerInGame(i))
            ParseTurnPacket(m_Packet, length);
    }
    // Every buffer is released, also those of players no longer parsed.
    for (NetBufferHandle& b : buffers) {
        if (b)
            m_Pool.Release(b);
        b = nullptr;
    }
    // No packet is being executed any more; ScoreChecksum and the drop in ParseTurnPacket ignore
    // negative senders.
    gNetCommandBuffer.SetSender(-1);
    // Reported once per net turn, however many players' checksums failed.
    if (m_SyncErrorThisTurn) {
        gGameLog.WriteText(Z_String("SYNC ERROR AT GAMETURN: %d NETTURN: %d SENTNETTURN: %d\n",
                                    gTurnManager.GetGameTurn(), GetNetTurn(), GetSentNetTurn()));
        gGameLog.DumpSyncState();
        ShellLog(Z_String("Sync error at game turn %d", gTurnManager.GetGameTurn()));
    }
    return 1;
}

// Walks the records between header and checksum, each one telling how far to advance. Bad input
// clears ok and leaves the loop, so the drop and the return of 0 happen in one place. The packet
// is logged before it is checked, so refused packets are in the log too.
int32_t NetGameManager::ParseTurnPacket(const uint8_t* bytes, uint32_t length)
{
    const int32_t sender = gNetCommandBuffer.GetSender();
    if (gGameLog.IsOpen())
        gGameLog.WriteTurn(bytes, length, static_cast<uint32_t>(sender));
    bool ok = bytes != nullptr && length >= TURN_PACKET_OVERHEAD && length <= TURN_PACKET_MAX;
    uint32_t gameTurn = 0;
    uint32_t at = TURN_PACKET_HEADER;
    // The last 4 bytes are the checksum, not records. A 30-byte packet has records from 18 to 26;
    // in a 22-byte one both bounds are 18 and the loop does not run.
    const uint32_t end = ok ? length - 4 : 0;
    if (ok)
        gameTurn = Z_ReadLE32(bytes + 4);
    // Read once, so the whole packet uses one command table even if an executor changes the mode
    // midway.
    const bool inGame = m_InGameCommands != 0;
    while (ok && at < end) {
        const uint32_t left = end - at;
        if (left < 2) {
            ok = false;
            break;
        }
        const uint16_t word = Z_ReadLE16(bytes + at);
        // The top bit is not part of the id.
        const uint32_t id = word & 0x7FFFu;
        if (inGame) {
            uint32_t size = 0;
            if (!NetCommandBuffer::ExecuteInGameRecord(bytes + at, left, &size)) {
                ok = false;
                break;
            }
            at += size;
        } else {
            if (id >= LOBBYCMD_COUNT) {
                ok = false;
                break;
            }
            LobbyCommandExecutor executor = NetCommandBuffer::GetLobbyExecutor(id);
            uint32_t minimum = 0, maximum = 0;
            if (LobbyCommandVariableLimits(id, &minimum, &maximum)) {
                if (left < minimum) {
                    ok = false;
                    break;
                }
                // The executor may read no further than the packet's records or the command's own
                // maximum, whichever is nearer.
                const uint32_t limit = left < maximum ? left : maximum;
                uint32_t used;
                if (executor) {
                    used = executor(gNetCommandBuffer, bytes + at, limit);
                } else {
                    // Without an executor the record is skipped by its text:
                    // 16-bit units up to the terminator, after the fixed part.
                    const uint32_t textAt = id == 4 ? 10 : id == 26 ? 52 : id == 1 ? 4 : 2;
                    used = 0;
                    // For id 1 with two characters, the units sit at 4 and 6 and the terminator at
                    // 8, so used becomes 10. Without a terminator inside the limit used stays 0
                    // and the packet is refused.
                    for (uint32_t p = textAt; p + 2 <= limit; p += 2) {
                        if (Z_ReadLE16(bytes + at + p) == 0) {
                            used = p + 2;
                            break;
                        }
                    }
                }
                // Zero means a refusal or a missing terminator. It must not reach the addition
                // below, where the loop would read the same record forever.
                if (used == 0 || used > limit) {
                    ok = false;
                    break;
                }
                at += used;
            } else {
                const uint32_t size = LobbyCommandSize(id);
                if (size > left) {
                    ok = false;
                    break;
                }
                // A command without an executor is passed over by its fixed size and is no error.
                if (executor && executor(gNetCommandBuffer, bytes + at, size) == 0) {
                    ok = false;
                    break;
                }
                at += size;
            }
        }
    }
    if (!ok) {
        if (sender >= 0)
            m_Session.DropPlayer(static_cast<uint32_t>(sender), DROP_BAD_PACKET);
        return 0;
    }
    // Compared only when every record was accepted, and after they have run.
    if (m_SyncChecksArmed)
        ScoreChecksum(Z_ReadLE32(bytes + length - 4), gameTurn);
    return 1;
}

// A mismatch adds 3, a match takes 1 away, and 4 or more drops the sender. One mismatch gives 3
// and is forgiven after three matches. Two in a row give 6, and a mismatch, two matches and
// another mismatch give 3, 2, 1, 4: both drop the player.
void NetGameManager::ScoreChecksum(uint32_t checksum, uint32_t gameTurn)
{
    const int32_t sender = gNetCommandBuffer.GetSender();
    if (sender < 0 || sender >= static_cast<int32_t>(NET_PLAYER_SLOTS))
        return;
    uint16_t& score = m_DesyncScore[sender];
    if (gDesyncChecker.CheckTurn(checksum, gameTurn)) {
        if (score > 0)
            --score;
        return;
    }
    score = static_cast<uint16_t>(score + 3);
    m_SyncErrorThisTurn = 1;
    if (score >= 4) {
        // The player may already be out of the turn stream, in which case only the log line is
        // written.
        if (m_Session.IsPlayerInTurn(static_cast<uint32_t>(sender), 1))
            m_Session.DropPlayer(static_cast<uint32_t>(sender), DROP_DESYNC);
        const Z_String& name = gGameSetup.m_Slots[sender].m_Name;
        gGameLog.WriteText(Z_String("Dropping Player %d (name: %s) due to sync failure!\n", sender, name));
    }
}

uint32_t NetGameManager::GetNetTurn() const
{
    return m_Session.GetNetTurn();
}

uint32_t NetGameManager::GetSentNetTurn() const
{
    return m_Session.GetSentNetTurn();
}

bool NetGameManager::IsPlayerPresent(int32_t player) const
{
    // The sign is tested first because -1 would turn into a huge unsigned player number.
    return player >= 0 && m_Session.IsPlayerInTurn(static_cast<uint32_t>(player), 1);
}

int32_t NetGameManager::GetMaxLag() const
{
    if (!m_Session.IsActive() || m_Session.GetActiveCount() == 0)
        return 1;
    const uint32_t sent = GetSentNetTurn();
    // Starting from the sent turn keeps the difference from going below zero and gives 0 when no
    // other player is present. With 120 sent and others at 118 and 115, the result is 5.
    uint32_t lowest = sent;
    const int32_t local = GetLocalPlayerId();
    for (int32_t i = 0; i < static_cast<int32_t>(NET_PLAYER_SLOTS); ++i) {
        if (i == local || !IsPlayerPresent(i))
            continue;
        const uint32_t turn = m_Session.GetPlayerTurn(static_cast<uint32_t>(i));
        if (turn != NET_TURN_NONE && turn < lowest)
            lowest = turn;
    }
    return static_cast<int32_t>(sent - lowest);
}

int32_t NetGameManager::GetLocalPlayerId() const
{
    return m_Session.GetLocalPlayerId();
}
