// One bound datagram socket that sends and receives pool buffers and reports
// every completion through a callback.
//
// Three modes: 1 IPX (refused on this system), 2 UDP with read and write
// notifications, 3 UDP whose operations complete asynchronously. The socket is
// non-blocking; the notifications are produced by polling inside Update, in
// this order: the latency queue, the completions of mode-3 sends, the read
// notification, then the write notification. Every operation accepted while
// the socket is open completes once: at once, from Update, or with success 0
// from Destroy (the one exception: a delayed send whose immediate send fails).
//
// The socket has no lock of its own; its owner's lock covers it, and all
// callbacks run on the thread that calls Update.
#pragma once

#include <cstdint>
#include <deque>

#include "Platform/PlatSocket.h"
#include "Z_Network/NetBufferPool.h"
#include "z_standard/Z_Log.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_String.h"

// The symbolic name of a Winsock error code, or "Unknown Winsock Error.".
Z_String WinsockErrorName(int code);
// Start-up of the socket layer; 1 once it has succeeded.
uint32_t WinsockStartup();

struct DGramSocketParams
{
    uint32_t mode = 3;
    uint32_t port = 0;
    uint32_t maxDatagram = 1024;
    uint32_t overlappedOps = 64;
    uint32_t pendingWrites = 16;
    uint32_t pendingReads = 48;
    NetBufferPool* pool = nullptr;
    Z_LogHandle log = 0;
};

typedef void (*DGramCompletionProc)(uint32_t success, NetBufferHandle buffer, void* context, uintptr_t record);

struct DGramCompletion
{
    DGramCompletionProc proc = nullptr;
    void* context = nullptr;
    uintptr_t record = 0;
    void Call(uint32_t success, NetBufferHandle buffer) const
    {
        if (proc)
            proc(success, buffer, context, record);
    }
};

// Loss and latency simulation applied to sends (and receive loss to mode 3).
class NetSimulator
{
public:
    NetSimulator() = default;
    void SetLatency(uint32_t a, uint32_t b);
    void SetLoss(uint32_t sendPercent, uint32_t receivePercent);
    void SetDuplication(uint32_t percent) { m_Duplicate = percent > 100 ? 100 : percent; }
    uint32_t Duplication() const { return m_Duplicate; }
    uint32_t MinLatency() const { return m_MinLatency; }
    uint32_t MaxLatency() const { return m_MaxLatency; }
    uint32_t SendLoss() const { return m_SendLoss; }
    uint32_t ReceiveLoss() const { return m_ReceiveLoss; }
    Z_Random& Random() { return m_Random; }

private:
    Z_Random m_Random;
    uint32_t m_MinLatency = 0;
    uint32_t m_MaxLatency = 0;
    uint32_t m_SendLoss = 0;
    uint32_t m_ReceiveLoss = 0;
    uint32_t m_Duplicate = 0;
};

class DGramSocket
{
public:
    DGramSocket();
    ~DGramSocket();
    DGramSocket(const DGramSocket&) = delete;
    DGramSocket& operator=(const DGramSocket&) = delete;

    uint32_t Create(const DGramSocketParams& params);
    void Destroy();
    // Sends the buffer's bytes to the buffer's address.
    uint32_t SendTo(NetBufferHandle buffer, const DGramCompletion& completion);
    // Receives one datagram into the buffer (length and sender address set).
    uint32_t RecvFrom(NetBufferHandle buffer, const DGramCompletion& completion);
    void Update();
    uint16_t GetPort();
    uint32_t GetLocalAddress(NetAddress* address, uint32_t index);
    void SetPacketLoss(uint32_t sendPercent, uint32_t receivePercent);
    // Test faults: every datagram sent waits a random minDelay..maxDelay ms
    // (so datagrams overtake one another), and duplicatePercent of them go
    // out twice.
    void SetPacketFaults(uint32_t minDelay, uint32_t maxDelay, uint32_t duplicatePercent);
    uint32_t IsOpen() const { return m_Socket != PLAT_INVALID_SOCKET; }
    uint32_t GetMode() const { return m_Mode; }

    // Counters kept for diagnostics.
    uint32_t SendCount() const { return m_Sends; }
    uint32_t ReceiveCount() const { return m_Receives; }
    uint32_t ErrorCount() const { return m_Errors; }

private:
    struct Waiting
    {
        NetBufferHandle buffer;
        DGramCompletion completion;
    };
    struct Delayed
    {
        uint32_t drop;
        uint32_t queued;
        uint32_t delay;
        NetBufferHandle buffer;
        DGramCompletion completion;
    };

    uint32_t SendImmediate(NetBufferHandle buffer, const DGramCompletion& completion);
    void UpdateLatency();
    void OnSocketRead(int error);
    void OnSocketWrite(int error);
    // One receive into the buffer: 1 done, 0 would block, -1 failed, -2 too large.
    int ReceiveInto(NetBufferHandle buffer);
    void Log(const char* text);
    void LogError(const char* format, int code);

    uint32_t m_Mode;
    uint32_t m_MaxDatagram;
    uint32_t m_PendingWriteLimit;
    uint32_t m_PendingReadLimit;
    PlatSocketHandle m_Socket;
    Z_LogHandle m_Log;
    NetBufferPool* m_Pool;
    std::deque<Waiting> m_PendingWrites;
    std::deque<Waiting> m_PendingReads;
    std::deque<Waiting> m_Completed;  // mode-3 sends that went out, completed in Update
    NetSimulator m_Simulator;
    std::deque<Delayed> m_Delayed;
    uint32_t m_Sends;
    uint32_t m_Receives;
    uint32_t m_Errors;
};

// Sets an address of kind from four IPv4 bytes and a port.
void NetAddress_FromIPv4(NetAddress* address, uint32_t kind, const uint8_t ip[4], uint16_t port);
// Two addresses name the same host and port.
bool NetAddress_Same(const NetAddress& a, const NetAddress& b);
