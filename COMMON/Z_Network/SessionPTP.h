// The peer-to-peer session: up to maxPlayers players in a full mesh over the
// datagram transport (Pumper), every player holding a connection to every
// other and a loopback connection to itself. One player hosts: it answers
// searches, admits joining players and tells everybody at which net turn a
// new player enters. Each player sends one block of turn data per net turn
// to all players; Receive hands a net turn to the game only when the turn
// data of every player taking part in it has arrived, and players enter and
// leave only at net turns that every machine agrees on. When no net turn
// completes for lagThreshold ms the players vote on who is missing, relay the
// turn data some of them lack and agree on the turn at which the missing
// player leaves.
//
// Besides turn data the session carries three byte blobs (session name,
// session data, each player's data), out-of-band messages, searches for
// hosted sessions (broadcast or one address), pings to any address and file
// transfers between players (offer, acceptance, chunks paced by the
// connection's unacknowledged packets, completion or cancel).
//
// Net turns are unsigned 32-bit numbers: 0xFFFFFFFF is none and 0 follows
// 0xFFFFFFFE. The net turn is the next one to hand out; the sent net turn the
// last one this player sent (none before the first send).
//
// Events: codes below 24 are queued and delivered by Update with delivery on;
// codes 24 to 27 are delivered at the end of Receive. A callback gets the
// code, a value (usually a player index) and its user pointer, and may call
// the session again (the lock is re-entrant), Destroy included.
//
// Wire payloads (first byte the type, integers little-endian):
//   outside a connection: 0 search request, 1 search answer, 18 direct
//   message, 26 ping, 27 ping answer;
//   on a connection: 2 parameters, 3 player data, 4 introduction, 5 ids,
//   6 host data, 7 session data, 8 session name, 9 player addresses,
//   10 player enters at turn, 11 nothing, 12 introduction answer, 13 player
//   data answer, 14 joiner report, 15 leaving, 16 lag vote, 17 relayed turn
//   data, 19 message, 20 turn data, 21..25 file transfers.
#pragma once

#include <cstdint>

#include "Z_Network/NetAddress.h"
#include "Z_Network/NetBufferPool.h"
#include "Z_Network/PumperConfig.h"

#include "z_standard/Z_Log.h"

constexpr uint32_t NET_TURN_NONE = 0xFFFFFFFFu;
// The most players a session can hold (Receive's buffer array).
constexpr uint32_t SESSION_MAX_PLAYERS = 10;

// Session event codes.
enum SessionEvent : uint32_t {
    SESSION_EVENT_HOSTED = 0,
    SESSION_EVENT_LOCAL_PLAYER_JOINED = 1,
    SESSION_EVENT_SESSION_LOST = 2,
    SESSION_EVENT_PLAYER_ADDED = 3,
    SESSION_EVENT_PLAYER_REMOVED = 4,
    SESSION_EVENT_HOST_CHANGED = 5,
    SESSION_EVENT_NAME_CHANGED = 6,
    SESSION_EVENT_DATA_CHANGED = 7,
    SESSION_EVENT_PLAYER_DATA = 8,
    SESSION_EVENT_MESSAGE = 9,
    SESSION_EVENT_TURN_DATA = 10,
    SESSION_EVENT_TURN_COMPLETE = 11,
    SESSION_EVENT_DIRECT_MESSAGE = 12,
    SESSION_EVENT_DESTROYED = 13,
    SESSION_EVENT_LAG_STARTED = 14,
    SESSION_EVENT_LAG_ENDED = 15,
    SESSION_EVENT_FILE_OFFER = 16,
    SESSION_EVENT_FILE_ACCEPTED = 17,
    SESSION_EVENT_FILE_REJECTED = 18,
    SESSION_EVENT_FILE_RECEIVED = 19,
    SESSION_EVENT_FILE_SENT = 20,
    SESSION_EVENT_TRANSFER_CANCELLED = 21,
    SESSION_EVENT_PLAYER_ENTERED_TURNS = 24,
    SESSION_EVENT_PLAYER_LEFT_TURNS = 25,
    SESSION_EVENT_TURN_HOST_CHANGED = 26,
    SESSION_EVENT_NET_TURN = 27,
    SESSION_EVENT_COUNT = 28,
};

enum SessionState : uint32_t {
    SESSION_NONE = 0,
    SESSION_IDLE = 1,
    SESSION_JOINING = 2,
    SESSION_ACTIVE = 3,
    SESSION_CLOSING = 4,
};

enum : uint32_t {
    PEER_FREE = 1,
    PEER_JOINING = 2,
    PEER_ACTIVE = 3,
    PEER_LEFT = 4,
};

// Reasons sent with a disconnection.
enum : uint32_t {
    SESSION_DROP_UNEXPECTED = 0,
    SESSION_DROP_BAD_TURN = 1,
    SESSION_DROP_NO_SLOT = 2,
    SESSION_DROP_MESSAGE_SIZE = 3,
    SESSION_DROP_PARAMETERS = 4,
    SESSION_DROP_INTRODUCTION = 5,
    SESSION_DROP_TIMEOUT = 6,
    SESSION_DROP_SLOT_CLOSED = 8,
};

// Payload types.
enum : uint8_t {
    SESSION_MSG_SEARCH = 0,
    SESSION_MSG_SEARCH_ANSWER = 1,
    SESSION_MSG_PARAMETERS = 2,
    SESSION_MSG_PLAYER_DATA = 3,
    SESSION_MSG_INTRODUCE = 4,
    SESSION_MSG_IDS = 5,
    SESSION_MSG_HOST_DATA = 6,
    SESSION_MSG_SESSION_DATA = 7,
    SESSION_MSG_SESSION_NAME = 8,
    SESSION_MSG_PLAYER_LIST = 9,
    SESSION_MSG_ENTER = 10,
    SESSION_MSG_NOTHING = 11,
    SESSION_MSG_INTRODUCE_ANSWER = 12,
    SESSION_MSG_DATA_ANSWER = 13,
    SESSION_MSG_REPORT = 14,
    SESSION_MSG_LEAVING = 15,
    SESSION_MSG_VOTE = 16,
    SESSION_MSG_RELAY = 17,
    SESSION_MSG_DIRECT = 18,
    SESSION_MSG_MESSAGE = 19,
    SESSION_MSG_TURN_DATA = 20,
    SESSION_MSG_FILE_OFFER = 21,
    SESSION_MSG_FILE_ACCEPT = 22,
    SESSION_MSG_FILE_REJECT = 23,
    SESSION_MSG_FILE_CHUNK = 24,
    SESSION_MSG_FILE_CANCEL = 25,
    SESSION_MSG_PING = 26,
    SESSION_MSG_PING_ANSWER = 27,
    SESSION_MSG_GIVEN_UP = 28,
};

// The most file offers a session keeps, and the longest offered file name.
constexpr uint32_t SESSION_MAX_OFFERS = 16;
constexpr uint32_t SESSION_MAX_FILE_NAME = 255;
// Reasons sent with a refused or cancelled file transfer.
enum : uint32_t {
    SESSION_FILE_UNWANTED = 1,
    SESSION_FILE_TOO_LARGE = 2,
    SESSION_FILE_UNWRITABLE = 3,
    SESSION_FILE_OVERRUN = 4,
    SESSION_FILE_UNREADABLE = 5,
    SESSION_FILE_CANCELLED = 6,
};
// The most pings waiting for an answer, and found sessions kept.
constexpr uint32_t SESSION_MAX_PINGS = 100;
constexpr uint32_t SESSION_MAX_FOUND = 64;
// A found session is forgotten once this many search intervals passed
// without an answer from it.
constexpr uint32_t SESSION_FOUND_LIFETIME_SEARCHES = 3;
constexpr uint32_t SESSION_INJECT_FROM_HOST = 0xFFFFFFFEu;

typedef void (*SessionEventCallback)(uint32_t code, uint32_t value, void* user);
typedef void (*SessionCloseCallback)(void* user);
typedef void (*SessionPingCallback)(const NetAddress& address, float seconds, void* user);

// What a session is created with. The sizes are normalised by Create:
// maxMessageSize and maxTurnDataSize both become the larger of the two.
struct SessionPTPParams {
    NetBufferPool* bufferPool = nullptr;  // every payload lands in one of its buffers
    uint32_t applicationId = 1;
    uint32_t version = 1;
    uint32_t maxPlayers = 8;  // 1 .. SESSION_MAX_PLAYERS
    uint32_t maxMessageSize = 256;
    uint32_t maxTurnDataSize = 256;
    uint32_t maxNameSize = 256;
    uint32_t maxDataSize = 256;
    uint32_t maxPlayerDataSize = 256;
    // Net turns of turn data kept per player, and the furthest a leaving
    // player may be ahead.
    uint32_t turnWindow = 4;
    // Transport: socket mode 0 opens no socket (a local session), 1 IPX,
    // 2 and 3 UDP; the port 0 lets the system choose.
    uint32_t socketMode = 0;
    uint32_t handshakeTimeoutMs = 60000;
    uint32_t handshakeResendMs = 12000;
    uint32_t initialRoundTripMs = 400;
    uint16_t port = 7175;
    // The largest file this session receives or offers, in bytes.
    uint64_t maxFileSize = 64u << 20;
    Z_LogHandle protocolLog = {};
    // The rest of the transport's configuration (its connection count, log,
    // socket mode, port and handshake times come from the fields above).
    PumperConfig transport;
};

// One piece of a gathered send.
struct SessionGatherPiece {
    const void* data;
    uint32_t size;
};

// A session answering a search.
struct SessionFound {
    uint32_t time;  // tick count of its last answer
    NetAddress address;
    uint32_t sessionId;
    uint8_t name[256];
    uint32_t nameLength;
};
typedef void (*SessionFoundCallback)(const SessionFound& found, void* user);

// A file transfer record: an offer made or received, a file being sent or
// being received.
struct SessionTransfer {
    char name[SESSION_MAX_FILE_NAME + 1];
    uint32_t id;
    uint32_t player;
    uint32_t connection;
    uint64_t size;
    uint64_t done;
    uint32_t value;
    uint32_t flags;
    uint32_t rate, lastRate, minRate, maxRate, rateStep;
    uint32_t nextTime;
    void* file;         // the session's open file of the transfer, if any
    uint32_t outgoing;  // 1: this machine offers or sends the file
};
typedef void (*SessionTransferCallback)(const SessionTransfer& transfer, void* user);

class SessionPTP
{
public:
    SessionPTP();
    ~SessionPTP();
    SessionPTP(const SessionPTP&) = delete;
    SessionPTP& operator=(const SessionPTP&) = delete;

    static uint32_t NextTurn(uint32_t turn) { return turn >= 0xFFFFFFFEu ? 0u : turn + 1u; }
    static uint32_t PrevTurn(uint32_t turn) { return turn == 0u ? 0xFFFFFFFEu : turn - 1u; }
    // Turn a comes before turn b on the wrapping turn line (within half of it).
    static bool TurnBefore(uint32_t a, uint32_t b);

    // --- Lifecycle -------------------------------------------------------------
    // Creates the session and its transport; false when the parameters are
    // not valid, the session exists already or the transport cannot be made
    // (the port is taken, the socket mode is not available).
    bool Create(const SessionPTPParams& params);
    // Ends everything at once (players leave, event 13) and frees what the
    // session holds. Allowed in every state, also from an event callback.
    void Destroy();
    bool IsCreated() const;
    uint32_t GetState() const;
    void SetEventCallback(uint32_t code, SessionEventCallback callback, void* user);

    // Makes this machine host, as player 0: the session's name, data and
    // the host player's data are stored and forwarded, never interpreted.
    bool Host(const char* name, uint32_t nameLength, const char* data, uint32_t dataLength, const char* playerData,
              uint32_t playerDataLength);
    // Connects to the host at the address and asks to join the session.
    bool Join(const NetAddress& address, uint32_t sessionId, const char* playerData, uint32_t playerDataLength);
    // Leaves the session; the callback runs once the transport has closed (at
    // once when not in a session).
    void Close(SessionCloseCallback callback, void* user);

    // --- Pump --------------------------------------------------------------------
    // Pumps the transport, runs the timed tasks (search, time-outs,
    // admission, transfers, lag handling) and delivers events when asked.
    // 0 when no transport exists.
    int32_t Update(bool deliverEvents);

    // --- Turn stream -------------------------------------------------------------
    // Sends the gathered pieces as the next net turn's data to every player
    // taking part in it, itself included; advances the sent net turn. 0 when
    // a send failed (the sent net turn is unchanged).
    int32_t SendToAll(const SessionGatherPiece* pieces, uint32_t count);
    // When every player taking part in the current net turn has its data
    // there, fills buffers[player] with a pool buffer of that data (null for
    // the others; the caller releases them), advances the net turn and
    // returns 1; else 0 and nothing changes.
    int32_t Receive(NetBufferHandle buffers[SESSION_MAX_PLAYERS]);
    // test 1: the player takes part in the net turn before the current one;
    // test 0: the player is active.
    bool IsPlayerInTurn(uint32_t player, uint32_t test) const;
    // The turn of the newest turn data queued from the player; none when
    // nothing is queued or the player is not active.
    uint32_t GetPlayerTurn(uint32_t player) const;
    uint32_t GetNetTurn() const;
    uint32_t GetSentNetTurn() const;
    int32_t GetLocalPlayerId() const;
    int32_t GetHostId() const;
    bool IsHost() const;
    bool IsActive() const;
    // Players of the active list (joining, active or left and not released).
    uint32_t GetActiveCount() const;
    // PEER_FREE .. PEER_LEFT; 0 for an index out of range.
    uint32_t GetPeerState(uint32_t player) const;
    uint32_t GetJoinTurn(uint32_t player) const;
    uint32_t GetLeftTurn(uint32_t player) const;
    // Removes a player at once (reason: the disconnect reason sent to it).
    void DropPlayer(uint32_t player, uint32_t reason);

    // --- Slots and admission -------------------------------------------------------
    void SetMaxPlayers(uint32_t count);
    void CloseSlot(uint32_t player);
    void OpenSlot(uint32_t player);
    // Active host only: the transport accepts new connections or not; either
    // way every joining player is dropped.
    bool SetOpen(bool open);
    bool SetListed(bool listed);
    uint32_t GetSessionId() const;

    // --- Blobs and messages ------------------------------------------------------
    bool SetSessionName(const void* bytes, uint32_t length);
    // Copies up to capacity bytes; the blob's length.
    uint32_t GetSessionName(void* out, uint32_t capacity) const;
    uint32_t GetSessionData(void* out, uint32_t capacity) const;
    uint32_t GetPlayerData(uint32_t player, void* out, uint32_t capacity) const;
    // recipients: 0 every introduced player (the local one included), 1 the
    // same without the local player, 2 the host, 3 the given player; 4..7 the
    // same, sent unreliable.
    bool SendMessage(const void* data, uint32_t length, uint32_t recipients, uint32_t player);
    // The oldest queued out-of-band message (type byte skipped) and its
    // sender; null when none. The caller releases the buffer.
    NetBufferHandle TakeMessage(uint32_t* player);
    NetBufferHandle TakeDirectMessage();
    int32_t GetPlayerLatency(uint32_t player);
    void SetTimeouts(uint32_t a, uint32_t b);
    int32_t GetAddressKind();
    // The transport's bound port (0 without a socket).
    uint16_t GetPort();
    // The transport's simulated loss, in percent of datagrams.
    void SetPacketLoss(uint32_t sendPercent, uint32_t receivePercent);
    // The transport's simulated delay (a random minDelay..maxDelay ms per
    // datagram, which reorders them) and duplication, for tests.
    void SetPacketFaults(uint32_t minDelay, uint32_t maxDelay, uint32_t duplicatePercent);

    // --- Lag consensus -------------------------------------------------------------
    void SetLagThreshold(uint32_t milliseconds);
    bool IsInLagMode() const;
    // Milliseconds since the last vote from the player (or since lag mode began).
    uint32_t GetSilence(uint32_t player) const;
    // The k-th lateness value of the player's votes (0 oldest); -1 when none.
    int32_t GetGap(uint32_t player, uint32_t k) const;
    // Names the player in the local vote.
    void GiveUpOnPlayer(uint32_t player);
    bool IsGivenUp(uint32_t player) const;
    // Relayed turn data sent and queued since Create (diagnostics).
    uint32_t GetRelaysSent() const;
    uint32_t GetRelaysQueued() const;

    // --- Search, pings and transfers -------------------------------------------------
    void StartLanSearch(uint16_t port);
    void StartDirectSearch(const NetAddress& address);
    void StopSearch();
    void EnumerateSessions(SessionFoundCallback callback, void* user);
    uint32_t GetFoundCount() const;
    void SendPing(const NetAddress& address);
    void SetPingCallback(SessionPingCallback callback, void* user);
    // Offers the file at path to the player under the name the receiver
    // stores it by (at most SESSION_MAX_FILE_NAME bytes, no zero byte); value
    // and flags travel with the offer. The chunks go once the player
    // accepts (event 17), event 20 when the last has gone. The offer's id, or
    // 0 when the player is not active, the file cannot be read or is larger
    // than maxFileSize.
    uint32_t OfferFile(uint32_t player, const Z_String& path, const char* name, uint32_t value, uint32_t flags);
    // Accepts a received offer: the file is written beside path and put in
    // its place only once every byte has come (event 19); until then an
    // existing file at path stays as it was. false (the offer is refused)
    // when the offer is larger than maxFileSize or the file cannot be made.
    bool AcceptFile(uint32_t id, const Z_String& path);
    void RejectFile(uint32_t id, uint32_t reason);
    // Ends an offer or a transfer either way; a partly received file is deleted.
    void CancelTransfer(uint32_t id, uint32_t reason);
    void EnumerateOffers(SessionTransferCallback callback, void* user);
    void EnumerateReceiving(SessionTransferCallback callback, void* user);
    void EnumerateSending(SessionTransferCallback callback, void* user);

    // Handles one payload as if it had arrived from the transport (fuzzing
    // and tests): on the connection of the player (SESSION_INJECT_FROM_HOST:
    // a joining client's connection to the host; another index: a connection
    // that is no player's), or outside any connection from the address.
    void InjectPayload(uint32_t player, const void* data, uint32_t length);
    void InjectDirect(const NetAddress& from, const void* data, uint32_t length);

    struct State;

private:
    State* m_State;
};
