// One connection of the datagram transport (Pumper): the four-way handshake,
// both ends' identities, 16-bit sequence numbers, acknowledgements (alone or
// riding on other packets), retransmission, fragmentation of long reliable
// messages, in-order delivery to the owner, and orderly or abortive
// disconnection. A connection never runs on its own: the transport calls into
// it under its lock, from its tick, its receive dispatch and the owner's calls.
//
// States: 0 free, 1 loopback, 2 requesting, 3 accepting, 4 confirming,
// 5 connected, 6 disconnecting.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Z_Network/DGramSocket.h"
#include "Z_Network/NetBufferPool.h"
#include "Z_Network/PumpModRTT.h"
#include "Z_Network/PumpRateLimiter.h"
#include "Z_Network/PumpSysBandwidth.h"
#include "Z_Network/PumperConfig.h"
#include "Z_Network/PumperList.h"

class Pumper;

enum : uint32_t {
    PUMPER_CONN_FREE = 0,
    PUMPER_CONN_LOOPBACK = 1,
    PUMPER_CONN_REQUESTING = 2,
    PUMPER_CONN_ACCEPTING = 3,
    PUMPER_CONN_CONFIRMING = 4,
    PUMPER_CONN_CONNECTED = 5,
    PUMPER_CONN_DISCONNECTING = 6,
};

// One packet or message of a connection.
struct PumperBlock
{
    uint32_t kind;  // 0 free, 1 held, 2 ready, 3 sent, 4 out of order, 5 delivered
    uint32_t time;
    NetBufferHandle buffer;
    int32_t prev;
    int32_t next;
    uint32_t inFlight;
    uint32_t acknowledged;
    uint32_t lastSend;
    uint32_t piggybackCount;
    uint32_t use;  // bumped each time the block is freed: stale completions are recognised
};

// A window of 16-bit sequence numbers.
struct PumperWindow
{
    uint16_t size = 0;
    uint16_t base = 0;
    uint16_t end = 0;
    void Set(uint32_t n, uint32_t first)
    {
        size = static_cast<uint16_t>(n);
        base = static_cast<uint16_t>(first);
        end = static_cast<uint16_t>(first + n - 1);
    }
    void Step()
    {
        ++base;
        ++end;
    }
    bool Contains(uint16_t s) const
    {
        if (base < end)
            return base <= s && s <= end;
        return s >= base || s <= end;
    }
};

class PumperConn
{
public:
    PumperConn(DGramSocket* socket, Pumper* transport, NetBufferPool* pool, const PumperConfig& config);
    ~PumperConn();
    PumperConn(const PumperConn&) = delete;
    PumperConn& operator=(const PumperConn&) = delete;

    void StartLoopback(uint32_t now, const PumperIds& ids);
    void StartRequest(uint32_t now, const PumperIds& ids, const NetAddress& address);
    void StartAccept(uint32_t now, const PumperIds& ids, const NetAddress& address, uint32_t requesterId,
                     uint32_t requesterSerial);
    void RepeatAccept(uint32_t now);
    void OnRejected(uint32_t serial, uint32_t reason, const NetAddress& from);
    void StopAccepting(uint32_t reason);
    void Disconnect(uint32_t now, uint32_t reason, uint32_t detail);
    void Abort(uint32_t reason, uint32_t detail);
    // 1 when the message was taken.
    uint32_t Send(const PumperChain& chain, uint32_t reliable);
    NetBufferHandle Receive(uint32_t node);
    void OnPacket(uint32_t now, uint32_t type, uint32_t id, NetBufferHandle buffer);
    void Update(uint32_t now);
    // Frees everything; the connection is in state 0 afterwards.
    void Reset();

    uint32_t GetAddress(NetAddress* address) const;
    uint32_t GetId() const;
    uint32_t GetSerial() const;
    void SetTimeouts(uint32_t a, uint32_t b);

    uint32_t GetState() const { return m_State; }
    // The tick count at which the connection entered its state.
    uint32_t GetStateTime() const { return m_StateTime; }
    uint32_t GetLocalId() const { return m_LocalIds.id; }
    uint32_t GetPeerId() const { return m_RemoteIds.id; }
    uint32_t GetPeerSerial() const { return m_RemoteIds.serial; }
    const NetAddress& GetPeerAddress() const { return m_PeerAddress; }
    const PumpModRTT& GetRtt() const { return m_Rtt; }
    uint32_t GetSentCount() const { return m_Sent.count; }
    uint32_t GetMaxMessage() const { return m_MaxMessage; }
    uint32_t GetFreeBlockCount() const { return m_FreeBlocks.count; }
    uint32_t GetBlockCount() const { return m_BlockCount; }

    // The socket's completion of a send handed over by this connection.
    static void SendComplete(uint32_t success, NetBufferHandle buffer, void* connection, uintptr_t record);

private:
    struct PendingAck
    {
        uint32_t time;
        uint16_t sequence;
    };
    struct SendTime
    {
        uint32_t time;
        uint16_t sequence;
    };

    uint32_t SendCapacity() const;
    uint32_t ReceiveCapacity() const;
    int32_t TakeBlock();
    void FreeBlock(int32_t b);
    uint32_t QueueSend(uint32_t now, const PumperChain& chain, uint32_t hold);
    uint32_t QueueBytes(uint32_t now, const uint8_t* bytes, uint32_t n);
    uint32_t SendReliable(uint32_t now, const uint8_t* header, uint32_t type, const PumperChain& payload);
    void QueueRequest(uint32_t now);
    void QueueAccept();
    void QueueConfirm(uint32_t type);
    void QueueNotice();
    void SendDirectPacket(const NetAddress& to, const uint8_t* bytes, uint32_t n);
    void UpdateSends(uint32_t now);
    void UpdateResends(uint32_t now);
    void SendAcks(uint32_t now);
    void AppendAcks(PumperBlock& block);
    void OnAck(uint32_t now, uint16_t sequence);
    void ReadTrailingAcks(uint32_t now, NetBufferHandle buffer, uint32_t used, uint32_t size);
    void QueueAck(uint32_t now, uint16_t sequence);
    void OnReliable(uint32_t now, uint32_t type, NetBufferHandle buffer, uint32_t size);
    void DeliverQueued(uint32_t now);
    // Hands one in-order reliable packet (header already skipped) to delivery.
    void DeliverInOrder(uint32_t type, int32_t block);
    void Deliver(int32_t block, uint32_t raiseEvent);
    void DiscardAssembly();
    void OnHandshake(uint32_t now, uint32_t type, const uint8_t* p, uint32_t size);
    void Connected(uint32_t now, const uint8_t* p);
    void Disconnected(uint32_t reason, uint32_t detail);
    void Log(const char* text);
    uint32_t PacketType(const PumperBlock& block);
    uint16_t PacketSequence(const PumperBlock& block);

    uint32_t m_State;
    uint32_t m_StateTime;
    uint32_t m_MaxMessage;
    uint32_t m_ConfigMaxMessage;
    int32_t m_Assembly;
    uint32_t m_AssemblyParts;
    Z_LogHandle m_Log;
    DGramSocket* m_Socket;
    Pumper* m_Transport;
    NetBufferPool* m_Pool;
    PumperIds m_LocalIds;
    PumperIds m_RemoteIds;
    NetAddress m_PeerAddress;
    uint32_t m_LastTaken;
    uint32_t m_HandshakeTimeout;
    uint32_t m_HandshakeResend;
    uint32_t m_LastHandshakeSend;
    uint32_t m_LingerReason;
    uint32_t m_LingerDetail;
    uint32_t m_DisconnectHeadStart;
    uint32_t m_NoticeBase;
    uint32_t m_InitialRtt;
    uint32_t m_RttWeight;
    uint32_t m_MaxRetransmit;
    uint32_t m_MinAckDelay;
    PumpModRTT m_Rtt;
    PumperWindow m_SendWindow;
    PumperWindow m_ReceiveWindow;
    PumpSysBandwidth m_SendMeter;
    PumpSysBandwidth m_ReceiveMeter;
    uint32_t m_TimeoutA, m_TimeoutATime, m_TimeoutB, m_TimeoutBTime;
    PumpRateLimiter m_Limiter;
    std::deque<PendingAck> m_PendingAcks;
    std::deque<SendTime> m_SendTimes;
    // When a reliable packet was last resent (round trips of packets sent
    // before it are not sampled).
    uint32_t m_LastResend = 0;
    uint32_t m_ResentSince = 0;
    uint32_t m_BlockCount;
    uint32_t m_SendLimit;
    uint32_t m_ReceiveLimit;
    std::vector<PumperBlock> m_Blocks;
    PumperList m_FreeBlocks, m_Held, m_Ready, m_Sent, m_OutOfOrder, m_Inbox;
    std::vector<uint8_t> m_Scratch;
};
