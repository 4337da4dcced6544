// The engine's datagram transport. On one UDP port it offers connectionless
// ("direct") datagrams, connections with a four-way handshake, reliable ordered
// and unreliable messages, rejection of requests with a reason, orderly and
// abortive disconnection, and a loopback connection that delivers locally.
//
// The transport does no work on its own: its owner calls Update periodically
// (or attaches a worker thread whose periodic callback does), and learns of
// connections, disconnections and arrivals from the events that
// DispatchEvents hands to four callbacks. One recursive lock guards the
// transport, its slots and its connections; the socket's completions take it
// themselves.
//
// Connection keys, serials, first sequence numbers and slot generations come
// from the system's random source, so an off-path sender cannot guess them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Z_Network/DGramSocket.h"
#include "Z_Network/NetBufferPool.h"
#include "Z_Network/PumperConfig.h"
#include "Z_Network/PumperConn.h"
#include "Z_Network/PumperList.h"
#include "z_standard/Z_Lock.h"
#include "z_standard/Z_ThreadCaller.h"

// Source of the random values behind identities; null restores the system's
// random source (tests pin the values with their own).
typedef uint32_t (*PumperRandomProc)(void* user);
void Pumper_SetRandomSource(PumperRandomProc proc, void* user);
uint32_t Pumper_Random();

enum : uint32_t {
    PUMPER_NOT_CREATED = 0,
    PUMPER_RUNNING = 1,
    PUMPER_RUNNING_NO_SOCKET = 2,
    PUMPER_CLOSING = 3,
};

class Pumper
{
public:
    Pumper();
    ~Pumper();
    Pumper(const Pumper&) = delete;
    Pumper& operator=(const Pumper&) = delete;

    uint32_t Create(const PumperConfig& config, NetBufferPool* pool, Z_ThreadCaller* thread);
    void Destroy();
    void Close(uint32_t detail, void (*onClosed)(void*), void* user);
    void Update(uint32_t dispatch);
    void DispatchEvents();
    void SetCallback(uint32_t kind, PumperCallback callback, void* user);

    uint32_t SendDirect(const NetAddress& address, const void* data, uint32_t length);
    uint32_t SendDirectChain(const NetAddress& address, const PumperChain& chain);
    // The waiting direct datagram of the node (0: the oldest), its data after
    // the header; the caller releases it.
    NetBufferHandle ReceiveDirect(uint32_t node);

    uint32_t ConnectLoopback(PumperConnId* id);
    uint32_t Connect(const NetAddress& address, PumperConnId* id);
    uint32_t Disconnect(PumperConnId id, uint32_t detail, uint32_t graceful);
    // flags bit 0: reliable and in order. A reliable message may be up to
    // PUMPER_MAX_FRAGMENTS * maxMessage bytes; an unreliable one maxMessage.
    uint32_t Send(PumperConnId id, const void* data, uint32_t length, uint32_t flags);
    uint32_t SendChain(PumperConnId id, const PumperChain& chain, uint32_t flags);
    // The delivered message of the node (0: the oldest); the caller releases it.
    NetBufferHandle Receive(PumperConnId id, uint32_t node);
    uint32_t GetAddress(PumperConnId id, NetAddress* address);
    void SetAccepting(uint32_t accept);
    int32_t GetLatency(PumperConnId id);
    int32_t GetUnackedCount(PumperConnId id);
    uint32_t IsConnected(PumperConnId id);
    uint32_t ReserveSlot(PumperConnId id);
    uint32_t UnreserveSlot(PumperConnId id);
    uint32_t GetLocalAddress(NetAddress* address, uint32_t index);
    int32_t GetAddressKind();
    void SetPacketLoss(uint32_t sendPercent, uint32_t receivePercent);
    void SetPacketFaults(uint32_t minDelay, uint32_t maxDelay, uint32_t duplicatePercent);
    void SetTimeouts(uint32_t a, uint32_t b);
    void Lock() { m_Lock.Enter(); }
    void Unlock() { m_Lock.Leave(); }

    uint32_t GetState() const { return m_State; }
    uint16_t GetPort();
    NetBufferPool* GetPool() const { return m_Pool; }
    uint32_t GetActiveCount() const { return m_ActiveSlots.count; }
    uint32_t GetFreeIORecordCount() const { return m_IOFreeList.count; }

    // Hands a datagram to the receive dispatch as if the socket had just
    // received it from the address (tests and fuzzing). 0 when no buffer or
    // record is free or the transport is not running with a socket.
    uint32_t InjectDatagram(const NetAddress& from, const void* data, uint32_t length);

    // Used by the connections, under the lock.
    void QueueConnected(PumperConnId id, uint32_t maxMessage);
    void QueueDisconnected(PumperConnId id, uint32_t reason, uint32_t detail, uint32_t notify);
    void QueueReceived(PumperConnId id, uint32_t node);
    uint32_t SendConnectionlessPacket(const NetAddress& address, const PumperChain& chain);
    uint32_t Now() const;

    // The socket's completions.
    static void SendComplete(uint32_t success, NetBufferHandle buffer, void* transport, uintptr_t record);
    static void RecvComplete(uint32_t success, NetBufferHandle buffer, void* transport, uintptr_t record);

private:
    struct IORecord
    {
        uint32_t kind;
        uint32_t time;
        NetBufferHandle buffer;
        int32_t prev;
        int32_t next;
    };
    struct Slot
    {
        uint32_t index;
        uint32_t generation;
        std::unique_ptr<PumperConn> conn;
        int32_t prev;
        int32_t next;
        uint32_t list;  // 0 free, 1 active, 2 reserved
    };

    PumperIds MakeIds(uint32_t slot);
    void UpdateSends(uint32_t now);
    void UpdateRecvs(uint32_t now);
    void UpdateRecvsLoop(uint32_t now);
    void OnRecv(uint32_t now, uint32_t success, NetBufferHandle buffer, int32_t record);
    void ReturnRecord(PumperList& from, int32_t record);
    void OnDirect(uint32_t now, NetBufferHandle buffer, int32_t record);
    void OnRejection(NetBufferHandle buffer);
    void OnRequest(uint32_t now, NetBufferHandle buffer);
    uint32_t SendRejectionPacket(const NetAddress& address, uint32_t reason, uint32_t id, uint32_t serial);
    uint32_t SendPacket(const NetAddress& address, const PumperChain& chain, const char* poolFailure,
                        const char* recordFailure);
    PumperConn* FindConn(PumperConnId id);
    int32_t TakeFreeSlot();
    void MoveSlot(int32_t slot, uint32_t list);
    void Log(const char* text);
    static void TickItem(void* user, void* further);
    static void CreateSocketOnOwner(void* user, void* data);
    static void DestroySocketOnOwner(void* user, void* data);

    uint32_t m_State;
    std::unique_ptr<DGramSocket> m_Socket;
    NetBufferPool* m_Pool;
    Z_LogHandle m_Log;
    Z_CriticalSection m_Lock;
    uint32_t m_ReceivesThisCall;
    std::deque<PumperEvent> m_Events;
    PumperCallback m_Callbacks[4];
    void* m_CallbackUsers[4];
    uint32_t m_TimeoutA, m_TimeoutB;
    Z_ThreadItemHandle m_TickHandle;
    Z_ThreadCaller* m_Thread;
    void (*m_OnClosed)(void*);
    void* m_OnClosedUser;
    uint32_t m_AcceptConnections, m_AllowSameAddress, m_RequiredPort;
    uint32_t m_SerialCounter;
    std::vector<Slot> m_Slots;
    PumperList m_FreeSlots, m_ActiveSlots, m_ReservedSlots;
    uint32_t m_MaxMessage, m_ReceivesPosted, m_IOCount;
    std::vector<IORecord> m_IORecords;
    uint32_t m_MoreToReceive;
    uint32_t m_InUpdateRecvs;  // a completion inside the posting loop lets the loop go on
    PumperList m_IOFreeList, m_SendQueue, m_SendsInFlight, m_ReceivesPostedList, m_DirectInbox;
    PumperConfig m_Config;
    DGramSocketParams m_SocketParams;
    uint32_t m_SocketCreated;
};
