// The net game manager: the one place where the lockstep command stream meets
// the session. Once per net turn it sends the local player's command buffer
// as a turn packet to every player and to itself; when a net turn is complete
// it parses every player's packet in player order, runs each record through
// its executor, compares the packet's sync checksum with the local desync
// ring (dropping a player whose desync score reaches 4) and so lets the turn
// manager grant game-turn credit. Single player runs the same path through a
// local session.
//
// Turn packet (little-endian, packed): u32 99; u32 the sender's game turn;
// u32 the net turn it belongs to; u32 the sender's player id; u16 the
// sender's command mode; the command records; u32 the sync checksum (the
// desync ring entry of the game turn at offset 4). 22 bytes without records.
//
// A packet shorter than 22 bytes or with more records than a command buffer
// holds, an unknown record id, a record cut short by the packet's end and a
// record its executor refuses all drop the sender (records executed before
// the fault stay executed); other players' packets of the turn still run.
#pragma once

#include <cstdint>
#include <vector>

#include "NetGame/NetCommandBuffer.h"
#include "Z_Network/NetBufferPool.h"
#include "Z_Network/SessionPTP.h"
#include "z_standard/Z_RunningAverage.h"
#include "z_standard/Z_String.h"

constexpr uint32_t TURN_PACKET_MAGIC = 99;
constexpr uint32_t TURN_PACKET_HEADER = 18;
constexpr uint32_t TURN_PACKET_OVERHEAD = 22;
// The largest turn packet: the turn data a session with the session defaults
// carries, so that peers built to the defaults can join. The command buffer
// sends its records early to stay within it (NET_COMMAND_RECORD_SPACE).
constexpr uint32_t TURN_PACKET_MAX = 256;
static_assert(NET_COMMAND_RECORD_SPACE + TURN_PACKET_OVERHEAD == TURN_PACKET_MAX);
constexpr uint32_t NET_MESSAGE_BUFFER_SIZE = 1024;
constexpr uint32_t NET_PLAYER_SLOTS = 10;
constexpr uint32_t NET_PING_TABLE_SIZE = 100;

// States of a joining client's connection flow.
enum JoinState : int32_t {
    JOIN_SEARCH = 0,
    JOIN_CONNECT = 1,
    JOIN_WAIT = 2,
    JOIN_START = 3,
    JOIN_DONE = 4,
    JOIN_FAILED = 5,
};
// The settings steps are idle at this step.
constexpr int32_t SETTINGS_STEP_IDLE = 10;

class NetGameManager
{
public:
    NetGameManager();
    ~NetGameManager();
    NetGameManager(const NetGameManager&) = delete;
    NetGameManager& operator=(const NetGameManager&) = delete;

    // --- Lifecycle ---------------------------------------------------------------
    // Prepares the state, the buffer pool (256 buffers of 1024 bytes) and
    // creates the session for the game set-up's game type. The port is used
    // only when joining (0: the first free of 7174..7177). False when the
    // session cannot be created.
    bool OpenSession(int32_t port);
    // Hosts (single player and host) and waits until the local player is in
    // (at most 60 s for the player, 120 s for its id), then starts the turn
    // manager. Joining needs the lobby's join flow and is refused here.
    bool StartSession();
    bool HostSession();
    // The port of the sessions opened next in place of the game's own (7175,
    // or 7174..7177 when joining): tools and tests that run several players
    // on one machine give 0, which lets the system choose. -1 restores the
    // game's ports.
    void SetPortOverride(int32_t port) { m_PortOverride = port; }
    // The port a hosted game listens on (7175 unless the command line names
    // another).
    void SetHostPort(uint16_t port) { m_HostPort = port; }
    uint16_t GetHostPort() const { return m_HostPort; }
    // Destroys the session and frees the buffer pool.
    void CloseSession();
    // Announces leaving and pumps until closed (at most 10 s); the
    // milliseconds it took, 0 at once when already left.
    uint32_t LeaveSession();
    // The per-frame pump; never blocks.
    void Update();
    // Removes a player from the session and runs the leaving handlers.
    void DropPlayer(uint16_t player);

    // --- Turns ---------------------------------------------------------------------
    // Sends the command buffer as the next net turn's packet; the buffer is
    // emptied whatever the result. The session's send result.
    int32_t SendTurn();
    // 0 while the next net turn is incomplete; else parses every present
    // player's packet and returns 1.
    int32_t ProcessTurns();
    // Parses one player's packet (the sender is the command buffer's).
    // 1 when every record was accepted; 0 when the packet was refused and the
    // sender dropped.
    int32_t ParseTurnPacket(const uint8_t* bytes, uint32_t length);

    uint32_t GetNetTurn() const;
    uint32_t GetSentNetTurn() const;
    bool IsPlayerPresent(int32_t player) const;
    // How many net turns the slowest other present player is behind (1
    // without an active session).
    int32_t GetMaxLag() const;
    int32_t GetLocalPlayerId() const;

    // --- State read by the turn manager, the builders and the game log ----------
    bool IsInGameCommandMode() const { return m_InGameCommands == 1; }
    int32_t GetInGameCommands() const { return m_InGameCommands; }
    bool AreSyncChecksArmed() const { return m_SyncChecksArmed != 0; }
    bool IsTurnSyncOn() const { return m_TurnSyncOn != 0; }
    uint16_t GetDesyncScore(uint32_t player) const { return player < NET_PLAYER_SLOTS ? m_DesyncScore[player] : 0; }
    int32_t GetSyncedCount() const { return m_SyncedCount; }
    int32_t GetConnectedCount() const { return m_ConnectedCount; }
    bool HadSyncErrorThisTurn() const { return m_SyncErrorThisTurn != 0; }
    // The loaded level's player count bounds the players parsed per net turn
    // (0: all ten slots). The level start sets it.
    void SetLevelPlayerCount(uint32_t count) { m_LevelPlayerCount = count; }
    // Tests and the harness: force the sync checks (normally armed from the
    // game's start net turn on).
    void SetSyncChecksArmed(bool armed) { m_SyncChecksArmed = armed ? 1 : 0; }
    // Tests and fuzzing: the command table the parser and builders use (1
    // in-game, 0 pre-game), normally set by the session and the start turn.
    void SetInGameCommands(int32_t mode) { m_InGameCommands = mode; }
    SessionPTP& GetSession() { return m_Session; }
    NetBufferPool& GetBufferPool() { return m_Pool; }

    // --- Lobby services --------------------------------------------------------------
    // The settings string names a hosted session for searching clients:
    // fields separated by the character 30 (direct-address flag, version,
    // game name, "used / open", map, the option words, the late-join flag).
    // Rebuilt and handed to the session when it changed. A skirmish is never
    // listed.
    void BuildSettingsString();
    // Starts the local-network search once, then reports every found session.
    // The search goes to the broadcast address, or to the one target set
    // (a LAN party's host, or 127.0.0.1 in tests: broadcast never reaches the
    // loop-back).
    void EnumerateSessions(SessionFoundCallback callback, void* user);
    void SetLanSearchTarget(const NetAddress& target) { m_LanSearchTarget = target; }
    // An out-of-band message (recipients: 0 every player, 2 the host, 3 the
    // player).
    bool SendMessage(const void* data, uint32_t length, uint32_t recipients, uint32_t player);
    // The ping table of the latency probe: entry sequence mod 100. Register
    // frees an entry in use (false, nothing recorded); Complete gives the
    // milliseconds since registration and frees it, -1 when free.
    bool RegisterPing(uint16_t player, uint16_t sequence);
    int32_t CompletePing(uint16_t sequence);
    void SetSessionName(const Z_String& name);
    void CloseSlot(uint16_t player);
    void OpenSlot(uint16_t player);
    // Also drops every player still joining.
    void SetOpen(bool open);
    bool AllPlayersSynced() const { return m_ConnectedCount == m_SyncedCount; }
    // Slots 0..7 that hold a player (human or computer); 8 minus the closed.
    int32_t CountUsedSlots() const;
    int32_t CountOpenSlots() const;
    void EnumerateTransfers(SessionTransferCallback callback, void* user);
    void CancelTransfer(uint32_t id, uint32_t reason);
    // Host: offers the game's map file to the player (every other player in
    // the session with -1); a player that lacks the file accepts it as a new
    // file (one that has a file of that name keeps it and refuses). The offer
    // carries the file's CRC-32, which the receiver checks before it keeps
    // the file.
    void OfferMap(int32_t player);
    // Player: the map record named the game's map; an offer of it that came
    // first is taken now.
    void ConsiderHeldMapOffer();
    // Player: the file of the Levels folder that holds the host's map of
    // that name on this computer: the name itself, or the copy the host's
    // map came as when the player's own file of the name is another map;
    // empty when the host's map cannot be had here.
    Z_String MapFileHere(const Z_String& name) const;
    // Forgets the planned kick of a player that gave the game's password;
    // false when none was planned.
    bool TakeLateJoin(uint16_t player);
    // Host: the game's settings for the players that entered the lobby, one
    // step per call (the turn manager calls it every frame outside a game).
    void SendSettingsToNewPlayers();
    // Host: a player entered the turn stream (the local one announces its
    // own slot; another waits for the settings steps).
    void SendSlotSettings(uint16_t player);
    // The game browser's server pings on or off.
    void SetPingServers(bool on) { m_PingServers = on ? 1 : 0; }
    // The lag monitor's box offers leaving once a player is silent; leaving
    // ends the session (button 5).
    static void OnLagLeave(int32_t button, void* user);

    int32_t GetJoinState() const { return m_JoinState; }
    // The front-end text of the join flow's failure (316 .. 321); 0 before one.
    uint32_t GetJoinFailure() const { return m_JoinFailure; }
    bool IsJoinActive() const { return m_JoinActive != 0; }
    int32_t GetSettingsStep() const { return m_SettingsStep; }
    const Z_String& GetLastSettingsString() const { return m_LastSettingsString; }
    const Z_String& GetTransferText() const { return m_TransferText; }
    uint32_t GetLateJoinCount() const { return static_cast<uint32_t>(m_LateJoins.size()); }
    bool IsLagBoxShown() const { return m_LagBoxShown != 0; }
    bool IsLagCheckOn() const { return m_LagCheckOn != 0; }
    // Records a late joiner's kick turn (the host's password check).
    void AddLateJoin(uint16_t player, uint32_t netTurn);

private:
    struct PingEntry
    {
        int16_t key;
        uint16_t player;
        uint32_t time;
    };
    struct LateJoin
    {
        uint16_t player;
        uint32_t netTurn;
    };
    void ResetLobbyState();
    void ProcessLateJoins();
    void UpdateJoinFlow();
    void UpdateServerPings();
    void CheckLag();
    void UpdateLatencyDisplay();
    void UpdateTransferText();
    void FailJoin(uint32_t textId);
    void ShowJoinStatus(const Z_String& line, int32_t seconds);
    static void OnLocalPlayerJoined(uint32_t code, uint32_t value, void* user);
    static void OnMessage(uint32_t code, uint32_t value, void* user);
    static void OnLagStarted(uint32_t code, uint32_t value, void* user);
    static void OnLagEnded(uint32_t code, uint32_t value, void* user);
    static void OnFileOffer(uint32_t code, uint32_t value, void* user);
    // Takes the host's offer of the game's map (a new level file under the
    // name the game asked for), refuses it, or holds it until the map record
    // names the map.
    void ConsiderMapOffer(uint32_t id);
    static void OnFileSent(uint32_t code, uint32_t value, void* user);
    static void OnTransferCancelled(uint32_t code, uint32_t value, void* user);
    static void OnFileReceived(uint32_t code, uint32_t value, void* user);
    static void OnFileRejected(uint32_t code, uint32_t value, void* user);
    // Forgets the host's map offer of that id: the player it went to, or -1.
    int32_t TakeMapOffer(uint32_t id);
    static void OnPingResult(const NetAddress& address, float seconds, void* user);
    static void OnJoinLeave(int32_t button, void* user);

    static void OnSessionLost(uint32_t code, uint32_t value, void* user);
    // Leaves and closes the session, back to the menus with the message in a
    // box; asked for during a call into the session, once that call returns.
    void EndSession(const Z_String& message);
    void EndPendingSession();
    static void OnPlayerAdded(uint32_t code, uint32_t value, void* user);
    static void OnPlayerRemoved(uint32_t code, uint32_t value, void* user);
    static void OnPlayerEnteredTurns(uint32_t code, uint32_t value, void* user);
    static void OnPlayerLeftTurns(uint32_t code, uint32_t value, void* user);
    static void OnNothing(uint32_t code, uint32_t value, void* user);
    static void OnClosed(void* user);
    void PlayerRemoved(uint32_t player, uint32_t code);
    void PlayerLeftTurns(uint32_t player, uint32_t code);
    void ScoreChecksum(uint32_t checksum, uint32_t gameTurn);
    void LogPlayerEvent(const char* format, uint32_t player, uint32_t code);

    SessionPTP m_Session;
    NetBufferPool m_Pool;
    int32_t m_SyncedCount;
    int32_t m_ConnectedCount;
    int32_t m_SyncChecksArmed;
    int32_t m_InGameCommands;
    int32_t m_TurnSyncOn;
    int32_t m_Leaving;
    int32_t m_Left;
    // Calls into the session under way (its events are delivered inside
    // them) and an end of the session asked for by one of those events.
    int32_t m_SessionCalls = 0;
    int32_t m_EndPending = 0;
    Z_String m_EndMessage;
    uint16_t m_DesyncScore[NET_PLAYER_SLOTS];
    int32_t m_SyncErrorThisTurn;
    int32_t m_LagCheckOn;
    int32_t m_Joined[NET_PLAYER_SLOTS];
    uint32_t m_LevelPlayerCount;
    uint8_t m_Packet[NET_MESSAGE_BUFFER_SIZE];

    // Lobby services.
    int32_t m_EnumerationStarted;
    NetAddress m_LanSearchTarget;
    Z_String m_LastSettingsString;
    int32_t m_PingServers;
    int32_t m_LagBoxShown;
    uint32_t m_LagBoxTime;
    uint32_t m_JoinDeadline;
    int32_t m_JoinActive;
    int32_t m_JoinState;
    int32_t m_JoinShownSeconds;
    int32_t m_JoinShownState;
    uint32_t m_JoinFailure;
    std::vector<Z_String> m_SessionList;
    std::vector<LateJoin> m_LateJoins;
    PingEntry m_PingTable[NET_PING_TABLE_SIZE];
    uint32_t m_LastPingPoll;
    uint32_t m_NextLatencyTime;
    uint32_t m_PollInterval;
    Z_RunningAverageInt m_Latency[NET_PLAYER_SLOTS];
    std::vector<int32_t> m_NewPlayers;
    int32_t m_SettingsStep;
    Z_String m_TransferText;
    // Map files on their way: offers this host made (id, player) and the
    // file this player receives (id, name, CRC-32 from the offer).
    struct MapOffer
    {
        uint32_t id;
        uint32_t player;
    };
    std::vector<MapOffer> m_MapOffers;
    struct MapReceipt
    {
        uint32_t id = 0;
        uint32_t crc = 0;
        Z_String name;  // the host's name of the map
        Z_String file;  // the new file in the Levels folder it goes to
    } m_MapReceipt;
    // The file that holds the host's map of the name here (empty: none can).
    struct MapHere
    {
        Z_String name;
        Z_String file;
    } m_MapHere;
    // The host's map offer that came before the map record naming it (0 none).
    uint32_t m_HeldMapOffer = 0;
    uint8_t m_Message[NET_MESSAGE_BUFFER_SIZE];
    int32_t m_PortOverride;
    uint16_t m_HostPort = 7175;
};

extern NetGameManager gNetGameManager;
