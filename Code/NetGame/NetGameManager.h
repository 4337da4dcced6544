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

#include "Z_Network/NetBufferPool.h"
#include "Z_Network/SessionPTP.h"

constexpr uint32_t TURN_PACKET_MAGIC = 99;
constexpr uint32_t TURN_PACKET_HEADER = 18;
constexpr uint32_t TURN_PACKET_OVERHEAD = 22;
constexpr uint32_t TURN_PACKET_MAX = TURN_PACKET_OVERHEAD + 256;
constexpr uint32_t NET_MESSAGE_BUFFER_SIZE = 1024;
constexpr uint32_t NET_PLAYER_SLOTS = 10;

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

private:
    static void OnSessionLost(uint32_t code, uint32_t value, void* user);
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
    uint16_t m_DesyncScore[NET_PLAYER_SLOTS];
    int32_t m_SyncErrorThisTurn;
    int32_t m_LagCheckOn;
    int32_t m_Joined[NET_PLAYER_SLOTS];
    uint32_t m_LevelPlayerCount;
    uint8_t m_Packet[NET_MESSAGE_BUFFER_SIZE];
};

extern NetGameManager gNetGameManager;
