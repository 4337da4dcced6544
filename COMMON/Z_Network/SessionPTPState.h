// The inside of SessionPTP, shared by its source files (the session core and
// its lag, search, ping and transfer services). Not for other users.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Z_Network/Pumper.h"
#include "Z_Network/SessionPTP.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Lock.h"

// A byte blob with a fixed capacity; storing more is refused.
struct SessionBlob {
    uint32_t capacity = 0;
    std::vector<uint8_t> bytes;
    bool Set(const void* data, uint32_t n)
    {
        if (n > capacity || (n && !data))
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.assign(p, p + n);
        return true;
    }
    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
};

struct SessionTurnEntry {
    uint32_t turn;
    std::vector<uint8_t> data;
};

struct SessionPeer {
    uint32_t state = PEER_FREE;
    uint32_t stateTime = 0;
    uint32_t index = 0;
    uint32_t connection = PUMPER_NO_ID;
    uint32_t nextTurn = NET_TURN_NONE;
    uint32_t joinValue = 0;
    int introduced = 0;
    int wantsTurnData = 0;
    SessionBlob data;
    uint32_t admissionTurn = NET_TURN_NONE;
    uint32_t joinTurn = NET_TURN_NONE;
    std::vector<uint8_t> acks;
    uint32_t leftTurn = NET_TURN_NONE;
    // The last turn SendToAll delivered to this peer (a failed send is
    // retried only to the peers that did not get it).
    uint32_t lastSentTurn = NET_TURN_NONE;
    // Lag statistics.
    uint32_t lastTurnSeen = 0;
    uint32_t gapCapacity = 100;
    uint32_t voteInterval = 500;
    uint32_t lastVoteTime = 0;
    uint32_t lastVoteSent = 0;
    int lagging = 0;
    int givenUp = 0;
    std::deque<uint32_t> gaps;
    Z_BitArray votes;
    std::deque<SessionTurnEntry> queue;
    // Relayed turn data not yet taken into the queue, with the player index
    // of the relayer of each entry (the lowest relayer's copy is kept).
    std::deque<SessionTurnEntry> relayed;
    std::vector<uint32_t> relayedBy;
    // The players that announced giving this player up (bit per player).
    uint32_t leaveHeard = 0;
    // Turn data that arrived before this machine knew the player's first
    // turn (its entry notice from the host can come later over another
    // connection); numbered from that turn once it is known.
    std::deque<std::vector<uint8_t>> early;
};

struct SessionEventRecord {
    uint32_t code;
    uint32_t value;
};

struct SessionPTP::State {
    SessionPTP* owner = nullptr;
    Z_CriticalSection lock;
    uint32_t state = SESSION_NONE;
    int listed = 0;
    uint32_t netTurn = NET_TURN_NONE;
    uint32_t netTurnTime = 0;
    uint32_t sentNetTurn = NET_TURN_NONE;
    NetBufferPool* pool = nullptr;
    std::unique_ptr<Pumper> transport;
    SessionCloseCallback closeCallback = nullptr;
    void* closeUser = nullptr;
    bool transportClosed = false;
    std::deque<SessionEventRecord> events[2];
    SessionEventCallback callbacks[SESSION_EVENT_COUNT] = {};
    void* users[SESSION_EVENT_COUNT] = {};
    Z_LogHandle log = 0;
    SessionPTPParams params;
    int isHost = 0;
    int32_t localId = -1;
    int32_t hostId = -1;
    std::vector<SessionPeer> peers;
    std::vector<uint32_t> freeList, closedList, activeList, admissionList;
    int admitting = 0;
    uint32_t admittingPeer = NET_TURN_NONE;
    uint32_t sessionId = 0;
    uint32_t hostConnection = PUMPER_NO_ID;
    uint32_t joinStartTime = 0;
    SessionBlob localData, sessionData, sessionName;
    // Connections that have not said who they are yet: on the host, until
    // their player data arrives (only then do they take a slot); elsewhere,
    // until they introduce themselves. Each is dropped after a short while,
    // and the oldest makes room when the list is full.
    struct Pending {
        uint32_t connection;
        uint32_t time;
    };
    std::vector<Pending> pendingConnections;
    struct Deferred {
        uint32_t connection, sender, receiver;
    };
    std::vector<Deferred> deferredIntroductions;
    std::deque<NetBufferHandle> directMessages;
    struct Message {
        uint32_t player;
        NetBufferHandle buffer;
    };
    std::deque<Message> messages;
    struct Search {
        bool active = false;
        uint32_t interval = 0;
        uint32_t lastTime = 0;
        NetAddress target;
    } search;
    std::vector<SessionFound> found;
    std::vector<SessionTransfer> offers, sending, receiving;
    uint32_t nextFileId = 1;
    uint32_t pingCounter = 0;
    struct Ping {
        NetAddress address;
        uint32_t counter;
        uint64_t start;
    };
    std::deque<Ping> pings;
    SessionPingCallback pingCallback = nullptr;
    void* pingUser = nullptr;
    int lagMode = 0;
    uint32_t lagThreshold = 0;
    uint32_t lastCompleteTime = 0;
    uint32_t relaysSent = 0;
    uint32_t relaysQueued = 0;

    // --- Core (SessionPTP.cpp) ---
    void Post(uint32_t code, uint32_t value);
    void DeliverQueue(uint32_t queue);
    void Log(const char* text);
    SessionPeer* PeerOfConnection(uint32_t connection);
    bool TakeFreePeer(uint32_t index);
    void SetPeerState(SessionPeer& p, uint32_t state);
    void MakeActiveAt(SessionPeer& p, uint32_t turn);
    void TakeEarlyTurns(SessionPeer& p);
    static bool TakesPart(const SessionPeer& p, uint32_t turn);
    static bool Covers(const SessionPeer& p, uint32_t turn);
    bool IsComplete(uint32_t turn) const;
    void QueueTurnData(SessionPeer& p, uint32_t turn, const uint8_t* data, uint32_t n);
    void ReleaseSlot(SessionPeer& p, bool raiseEvents);
    void RemoveFromList(std::vector<uint32_t>& list, uint32_t index);
    void InsertFree(uint32_t index);
    bool SendBytes(uint32_t connection, const void* a, uint32_t an, const void* b, uint32_t bn, bool reliable);
    bool SendWords(uint32_t connection, uint8_t type, const uint32_t* words, uint32_t count);
    void SetOpenLocked(bool open);
    void DropPlayerLocked(uint32_t player, uint32_t reason);
    void CloseLocked(SessionCloseCallback callback, void* user);
    void DestroyLocked();
    void ResetLag(SessionPeer& p, uint32_t now);
    void Introduce(SessionPeer& host, uint32_t now);
    void Admit(SessionPeer& p);
    void EnterSession(uint32_t turn);
    bool HandleIntroduction(uint32_t connection, uint32_t sender, uint32_t receiver);
    void AddPending(uint32_t connection);
    bool TakePending(uint32_t connection);
    // Host: the pending connection's player data arrived; it takes a free
    // slot and waits for admission.
    void AcceptJoiner(uint32_t connection, const uint8_t* data, uint32_t n);
    void UpdateAdmission();
    void UpdateTimeouts(uint32_t now);

    // Payload handling.
    void OnConnect(const PumperEvent& e);
    void OnDisconnect(const PumperEvent& e);
    void OnReceive(const PumperEvent& e);
    void OnDirect(const PumperEvent& e);
    void HandlePayload(uint32_t connection, NetBufferHandle buffer);
    void HandleDirect(NetBufferHandle buffer);

    // --- Services (SessionPTPServices.cpp) ---
    void UpdateLag(uint32_t now);
    void OnVote(SessionPeer& sender, const uint8_t* p, uint32_t n, uint32_t now);
    void OnRelay(const SessionPeer& sender, const uint8_t* p, uint32_t n);
    void OnGivenUp(SessionPeer& sender, const uint8_t* p, uint32_t n);
    void GiveUp(SessionPeer& c, uint32_t atLeast = NET_TURN_NONE);
    void AnnounceGiveUp(const SessionPeer& c);
    void TakeRelays(SessionPeer& c);
    bool IsLeaveSettled(const SessionPeer& c) const;
    bool SendVote(SessionPeer& to, bool reliable, bool namesNobody = false);
    void UpdateSearch(uint32_t now);
    void UpdateTransfers(uint32_t now);
    void OnSearch(const NetAddress& from, const uint8_t* p, uint32_t n);
    void OnSearchAnswer(const NetAddress& from, const uint8_t* p, uint32_t n);
    void OnPing(const NetAddress& from, const uint8_t* p, uint32_t n);
    void OnPingAnswer(const NetAddress& from, const uint8_t* p, uint32_t n);
    void OnFilePayload(SessionPeer& sender, uint32_t connection, const uint8_t* p, uint32_t n);
    void OnFileChunk(uint32_t connection, const uint8_t* p, uint32_t n);
    bool SendChunk(SessionTransfer& t, uint32_t now);
    void FinishReceiving(size_t index);
    // Ends the record at that index of the list: its file is closed (and
    // deleted when it was being received), the record dropped; with a
    // tell the other side hears the reason (payload 25); an event code below
    // SESSION_EVENT_COUNT is raised with the file id.
    void EndTransfer(std::vector<SessionTransfer>& list, size_t index, bool tell, uint32_t reason, uint32_t event);
    // Every transfer with the connection ends without a word (it is gone).
    void DropTransfersOf(uint32_t connection);
    void EndAllTransfers();
    void StopSearchLocked();
};

// Steps from turn a forward to turn b on the turn line (0 follows 0xFFFFFFFE).
uint32_t SessionTurnDistance(uint32_t a, uint32_t b);
