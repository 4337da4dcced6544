// The peer-to-peer session: players, the ordered stream of turn data that
// each player sends for every net turn, out-of-band messages, and the events
// that tell the game about players entering and leaving.
//
// Net turns are unsigned 32-bit numbers: 0xFFFFFFFF is none and 0 follows
// 0xFFFFFFFE. The net turn is the next one to be received; the sent net turn
// the last one this player sent (none before the first send).
//
// Events are delivered by Update (with delivery on) to the callback of their
// code; every callback gets the code, a value (usually a player id) and its
// user pointer.
#pragma once

#include <cstdint>

#include "Z_Network/NetBufferPool.h"

#include "z_standard/Z_Log.h"

constexpr uint32_t NET_TURN_NONE = 0xFFFFFFFFu;
constexpr uint32_t SESSION_MAX_PLAYERS = 10;

// Session event codes.
enum SessionEvent : uint32_t {
    SESSION_EVENT_LOCAL_PLAYER_JOINED = 1,
    SESSION_EVENT_SESSION_LOST = 2,
    SESSION_EVENT_PLAYER_ADDED = 3,
    SESSION_EVENT_PLAYER_REMOVED = 4,
    SESSION_EVENT_MESSAGE = 9,
    SESSION_EVENT_LAG_STARTED = 14,
    SESSION_EVENT_LAG_ENDED = 15,
    SESSION_EVENT_FILE_OFFER = 16,
    SESSION_EVENT_FILE_SENT = 20,
    SESSION_EVENT_TRANSFER_CANCELLED = 21,
    SESSION_EVENT_PLAYER_ENTERED_TURNS = 24,
    SESSION_EVENT_PLAYER_LEFT_TURNS = 25,
    SESSION_EVENT_COUNT = 28,
};

typedef void (*SessionEventCallback)(uint32_t code, uint32_t value, void* user);
typedef void (*SessionCloseCallback)(void* user);

// What a session is created with.
struct SessionPTPParams {
    NetBufferPool* bufferPool = nullptr;  // every received payload lands in one of its buffers
    uint32_t applicationId = 1;
    uint32_t version = 1;
    uint32_t maxPlayers = 8;
    // Transport: socket mode 0 opens no socket (a local session), 1 IPX, 2 UDP.
    uint32_t socketMode = 0;
    uint32_t handshakeTimeoutMs = 60000;
    uint32_t handshakeResendMs = 12000;
    uint32_t initialRoundTripMs = 400;
    uint16_t port = 7175;
    Z_LogHandle protocolLog = {};
};

// One piece of a gathered send.
struct SessionGatherPiece {
    const void* data;
    uint32_t size;
};

class SessionPTP
{
public:
    SessionPTP();
    ~SessionPTP();
    SessionPTP(const SessionPTP&) = delete;
    SessionPTP& operator=(const SessionPTP&) = delete;

    static uint32_t NextTurn(uint32_t turn) { return turn == 0xFFFFFFFEu ? 0u : turn + 1u; }
    static uint32_t PrevTurn(uint32_t turn) { return turn == 0u ? 0xFFFFFFFEu : turn - 1u; }

    // Creates the session; false when it cannot (the port is taken, the
    // socket mode is not available).
    bool Create(const SessionPTPParams& params);
    // Ends the session at once and frees what it holds.
    void Destroy();
    bool IsCreated() const;
    void SetEventCallback(uint32_t code, SessionEventCallback callback, void* user);

    // Makes this machine host: the session's name, data and the host
    // player's data are stored and forwarded, never interpreted.
    bool Host(const char* name, uint32_t nameLength, const char* data, uint32_t dataLength, const char* playerData,
              uint32_t playerDataLength);
    void SetMaxPlayers(uint32_t count);
    void SetListed(bool listed);
    void SetOpen(bool open);
    void SetLagThreshold(uint32_t milliseconds);

    // Pumps the session (and its transport); delivers queued events when asked.
    void Update(bool deliverEvents);
    // Sends the gathered pieces as the next net turn's data to every player
    // whose turn window accepts it; advances the sent net turn. 0 when it
    // could not be sent (no buffer, too long).
    int32_t SendToAll(const SessionGatherPiece* pieces, uint32_t count);
    // When every player in the current net turn has its data there, fills
    // buffers[player] (null for the others; the caller releases them),
    // advances the net turn and returns 1; else 0 and nothing changes.
    int32_t Receive(NetBufferHandle buffers[SESSION_MAX_PLAYERS]);

    // test 1: the player takes part in the net turn before the current one.
    bool IsPlayerInTurn(uint32_t player, uint32_t test) const;
    // The net turn of the newest turn data queued from the player; none when
    // nothing is queued.
    uint32_t GetPlayerTurn(uint32_t player) const;
    uint32_t GetNetTurn() const;
    uint32_t GetSentNetTurn() const;
    int32_t GetLocalPlayerId() const;
    bool IsActive() const;
    // Players of the active list.
    uint32_t GetActiveCount() const;
    // Removes a player from the turn stream (reason 0 desync, 1 bad data, 2 dropped).
    void DropPlayer(uint32_t player, uint32_t reason);
    // Announces leaving; the callback runs once the session is closed.
    void Close(SessionCloseCallback callback, void* user);

private:
    struct State;
    State* m_State;
};
