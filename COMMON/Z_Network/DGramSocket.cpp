/*
 * Moves datagrams between pool buffers and one PlatSocket socket and reports results through
 * completions. After a successful Create the owner has to call Update regularly, because that
 * releases delayed sends, completes mode 3 sends and polls for waiting requests. A send first
 * passes the simulated loss and delay, then goes to the socket; if that would block, it joins a
 * queue that OnSocketWrite drains. Reads wait in a queue of their own for OnSocketRead. In modes 1
 * and 2 a completion can run before the call that started the operation returns.
 */
#include "Z_Network/DGramSocket.h"

#include <cstdio>

#include "z_standard/Z_Timer.h"

namespace {

struct ErrorName
{
    int code;
    const char* name;
};

// The numbers are written out, so an error can be named without a Windows header.
const ErrorName kErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
    {11005, "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR"},
};

bool sStarted = false;

}  // namespace

// Codes outside the table get a fixed text, so a log line always has something to show.
Z_String WinsockErrorName(int code)
{
    for (const ErrorName& e : kErrorNames)
        if (e.code == code)
            return Z_String(e.name);
    return Z_String("Unknown Winsock Error.");
}

uint32_t WinsockStartup()
{
    if (sStarted)
        return 1;
    if (!PlatSocket_Startup())
        return 0;
    // Set on success only, so a failed startup is tried again by the next Create.
    sStarted = true;
    return 1;
}

void NetAddress_FromIPv4(NetAddress* address, uint32_t kind, const uint8_t ip[4], uint16_t port)
{
    char text[20];
    snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    address->SetIP(kind, Z_String(text), port);
}

// Compares the set flag, the port and the four address bytes. The kind takes no part.
bool NetAddress_Same(const NetAddress& a, const NetAddress& b)
{
    const uint8_t* x = a.GetBytes();
    const uint8_t* y = b.GetBytes();
    return a.IsSet() == b.IsSet() && a.GetPort() == b.GetPort() && x[0] == y[0] && x[1] == y[1] && x[2] == y[2] &&
           x[3] == y[3];
}

// The bounds may come in either order: 80 and 20 give a range of 20 to 80. A maximum of 0 turns
// the delay off in SendTo. Each call also restarts the random sequence from the current tick.
void NetSimulator::SetLatency(uint32_t a, uint32_t b)
{
    m_Random.Seed(Z_GetTickCount());
    m_MinLatency = a < b ? a : b;
    m_MaxLatency = a < b ? b : a;
}

// Percentages are cut to 100 because they are compared with a roll from NextMod(100); a roll below
// the percentage counts as a loss.
void NetSimulator::SetLoss(uint32_t sendPercent, uint32_t receivePercent)
{
    m_Random.Seed(Z_GetTickCount());
    m_SendLoss = sendPercent > 100 ? 100 : sendPercent;
    m_ReceiveLoss = receivePercent > 100 ? 100 : receivePercent;
}

DGramSocket::DGramSocket()
    : m_Mode(0), m_MaxDatagram(0), m_PendingWriteLimit(0), m_PendingReadLimit(0), m_Socket(PLAT_INVALID_SOCKET),
      m_Log(0), m_Pool(nullptr), m_Sends(0), m_Receives(0), m_Errors(0)
{
    m_Simulator.SetLatency(0, 0);
}

DGramSocket::~DGramSocket()
{
    Destroy();
}

void DGramSocket::Log(const char* text)
{
    Z_LOG(m_Log, -1, Z_String(text));
}

// The format needs one place for the error name. The error counter rises whatever log is set.
void DGramSocket::LogError(const char* format, int code)
{
    ++m_Errors;
    Z_String line;
    line.Format(format, WinsockErrorName(code));
    Z_LOG(m_Log, -1, line);
}

uint32_t DGramSocket::Create(const DGramSocketParams& params)
{
    if (params.maxDatagram == 0 || params.pool == nullptr)
        return 0;
    if (params.mode == 3 && params.overlappedOps == 0)
        return 0;
    if ((params.mode == 1 || params.mode == 2) && (params.pendingWrites == 0 || params.pendingReads == 0))
        return 0;
    // Refusals up to here return before any member changes, so calling Create on an open socket
    // leaves that socket working.
    if (!WinsockStartup() || IsOpen())
        return 0;
    m_Log = params.log;
    bool ok = false;
    if (params.mode >= 1 && params.mode <= 3) {
        const int family = params.mode == 1 ? PLAT_AF_IPX : PLAT_AF_INET;
        m_Socket = PlatSocket_Open(family);
        if (m_Socket != PLAT_INVALID_SOCKET) {
            const uint32_t buffers = params.mode == 3 ? 0 : 65536;
            // Mode 1 has a fixed limit and the others ask the socket. A maxDatagram of 1400 in
            // mode 1 fails, since 1024 is less than 1400.
            const uint32_t largest = params.mode == 1 ? 1024 : PlatSocket_MaxMessageSize(m_Socket);
            ok = PlatSocket_Bind(m_Socket, static_cast<uint16_t>(params.port)) &&
                 PlatSocket_SetBroadcast(m_Socket, true) && PlatSocket_SetBufferSizes(m_Socket, buffers, buffers) &&
                 largest >= params.maxDatagram;
        }
    }
    // A mode outside 1 to 3 also ends here, because ok was never set.
    if (!ok) {
        Destroy();
        // Destroy has just zeroed m_Log, so it is put back for this one message and then cleared
        // again.
        m_Log = params.log;
        Log("DGramSocket::Create() - Failed to create socket.");
        m_Log = 0;
        return 0;
    }
    m_Mode = params.mode;
    m_MaxDatagram = params.maxDatagram;
    m_Pool = params.pool;
    m_PendingWriteLimit = params.mode == 3 ? params.overlappedOps : params.pendingWrites;
    m_PendingReadLimit = params.mode == 3 ? params.overlappedOps : params.pendingReads;
    m_Simulator.SetLatency(0, 0);
    Log("DGramSocket::Create() - Socket created.");
    return 1;
}

void DGramSocket::Destroy()
{
    // The queues are swapped into locals first, so a completion that queues more work cannot
    // change the lists being walked.
    std::deque<Waiting> writes, reads, done;
    writes.swap(m_PendingWrites);
    reads.swap(m_PendingReads);
    done.swap(m_Completed);
    // Sends that already left complete as sent; everything waiting is cancelled.
    for (const Waiting& w : done)
        w.completion.Call(1, w.buffer);
    for (const Waiting& w : writes)
        w.completion.Call(0, w.buffer);
    for (const Waiting& w : reads)
        w.completion.Call(0, w.buffer);
    // The failure path of Create and the destructor can both come here without a socket.
    if (m_Socket != PLAT_INVALID_SOCKET)
        PlatSocket_Close(m_Socket);
    m_Socket = PLAT_INVALID_SOCKET;
    m_Mode = 0;
    m_MaxDatagram = 0;
    m_Log = 0;
    m_Pool = nullptr;
    m_Delayed.clear();
    m_Simulator.SetLatency(0, 0);
}

// A return of 1 means the buffer was accepted, not that it was sent. On 0 no completion is called.
uint32_t DGramSocket::SendTo(NetBufferHandle buffer, const DGramCompletion& completion)
{
    if (!IsOpen() || buffer == nullptr)
        return 0;
    Z_Random& random = m_Simulator.Random();
    if (m_Simulator.SendLoss() != 0 && random.NextMod(100) < m_Simulator.SendLoss()) {
        // A simulated loss looks like success to the caller, as a datagram lost on a real network
        // does: the entry is marked as dropped and UpdateLatency completes it with 1 without
        // sending.
        m_Delayed.push_back(Delayed{1, Z_GetTickCount(), 0, buffer, completion});
        return 1;
    }
    if (m_Simulator.MaxLatency() != 0) {
        const uint32_t delay = static_cast<uint32_t>(random.NextRange(static_cast<int32_t>(m_Simulator.MinLatency()),
                                                                      static_cast<int32_t>(m_Simulator.MaxLatency())));
        // A drawn delay of 0 goes out at once instead of waiting for the next Update.
        if (delay != 0) {
            m_Delayed.push_back(Delayed{0, Z_GetTickCount(), delay, buffer, completion});
            return 1;
        }
    }
    return SendImmediate(buffer, completion);
}

uint32_t DGramSocket::SendImmediate(NetBufferHandle buffer, const DGramCompletion& completion)
{
    if (m_Mode < 1 || m_Mode > 3)
        return 0;
    uint32_t size = 0;
    const uint8_t* data = m_Pool->GetData(buffer, &size);
    NetAddress to;
    m_Pool->GetAddress(buffer, &to);
    // A chained buffer is sent as its first block only; the transport never
    // hands over chains.
    const int r = PlatSocket_SendTo(m_Socket, data, size, to.GetBytes(), to.GetPort());
    // The extra copy is sent on a best-effort basis: its result is ignored, it is not counted in
    // m_Sends, and the completion still runs once.
    if (r >= 0 && m_Simulator.Duplication() != 0 && m_Simulator.Random().NextMod(100) < m_Simulator.Duplication())
        PlatSocket_SendTo(m_Socket, data, size, to.GetBytes(), to.GetPort());
    if (r >= 0) {
        ++m_Sends;
        // Mode 3 sends complete later, from Update, so its callers do not get the completion
        // inside SendTo.
        if (m_Mode == 3)
            m_Completed.push_back(Waiting{buffer, completion});
        else
            completion.Call(1, buffer);
        return 1;
    }
    const int error = PlatSocket_GetLastError();
    // A full socket is not a failure. The request waits for OnSocketWrite, and the caller sees 1.
    if (error == PLAT_WSAEWOULDBLOCK) {
        m_PendingWrites.push_back(Waiting{buffer, completion});
        return 1;
    }
    LogError("Error in DGramSocket::SendTo() - %s.", error);
    return 0;
}

void DGramSocket::UpdateLatency()
{
    // Read once, so the whole pass is judged against the same time. A send queued at tick 1000
    // with a delay of 50 is kept at 1049 and goes out at 1050.
    const uint32_t now = Z_GetTickCount();
    std::deque<Delayed> keep;
    while (!m_Delayed.empty()) {
        // Copied and removed before anything is called, because a completion may add to m_Delayed.
        Delayed d = m_Delayed.front();
        m_Delayed.pop_front();
        if (d.drop) {
            d.completion.Call(1, d.buffer);
        } else if (Z_TickDiff(d.queued, now) < d.delay) {
            keep.push_back(d);
        } else if (!SendImmediate(d.buffer, d.completion)) {
            Log("DGramSocket::UpdateLatency() - SendTo() Failed");
        }
    }
    // Sends queued by the completions above go behind the ones kept.
    for (const Delayed& d : m_Delayed)
        keep.push_back(d);
    m_Delayed.swap(keep);
}

// Returns 1 for any datagram, even an empty one, and -1 on failure. Callers read
// PlatSocket_GetLastError straight afterwards to tell an empty socket from a real error.
int DGramSocket::ReceiveInto(NetBufferHandle buffer)
{
    uint8_t* data = m_Pool->PrepareReceive(buffer);
    uint8_t ip[4];
    uint16_t port = 0;
    const int r = PlatSocket_RecvFrom(m_Socket, data, m_Pool->BlockSize(), ip, &port);
    if (r < 0)
        return -1;
    m_Pool->SetLength(buffer, static_cast<uint32_t>(r));
    NetAddress from;
    // The mode doubles as the address kind.
    NetAddress_FromIPv4(&from, m_Mode, ip, port);
    m_Pool->SetAddress(buffer, from);
    ++m_Receives;
    return 1;
}

uint32_t DGramSocket::RecvFrom(NetBufferHandle buffer, const DGramCompletion& completion)
{
    if (!IsOpen() || buffer == nullptr)
        return 0;
    if (m_Mode == 3) {
        // An asynchronous receive: it completes from Update.
        m_PendingReads.push_back(Waiting{buffer, completion});
        return 1;
    }
    // Only an oversized datagram leads to another round. Success, a socket with nothing to read
    // and other errors all return.
    while (true) {
        if (ReceiveInto(buffer) > 0) {
            completion.Call(1, buffer);
            return 1;
        }
        const int error = PlatSocket_GetLastError();
        if (error == PLAT_WSAEWOULDBLOCK) {
            m_PendingReads.push_back(Waiting{buffer, completion});
            return 1;
        }
        LogError("Error in DGramSocket::RecvFrom() - %s.", error);
        // A datagram too large for the buffer is gone; read the next one.
        if (error != PLAT_WSAEMSGSIZE)
            return 0;
    }
}

// Serves waiting reads in the order they were posted. IsOpen is tested in each round because a
// completion may close the socket.
void DGramSocket::OnSocketRead(int)
{
    while (!m_PendingReads.empty() && IsOpen()) {
        // A copy, since the entry is popped before its completion is called.
        Waiting w = m_PendingReads.front();
        if (ReceiveInto(w.buffer) > 0) {
            m_PendingReads.pop_front();
            // Receive loss is simulated in mode 3 only. The datagram is discarded, and the same
            // buffer takes the next one.
            if (m_Mode == 3 && m_Simulator.ReceiveLoss() != 0 &&
                m_Simulator.Random().NextMod(100) < m_Simulator.ReceiveLoss()) {
                // Lost on the way in: the receive stays posted.
                m_PendingReads.push_front(w);
                continue;
            }
            w.completion.Call(1, w.buffer);
            continue;
        }
        const int error = PlatSocket_GetLastError();
        if (error != PLAT_WSAEWOULDBLOCK)
            LogError("Error in DGramSocket::OnSocketRead() - %s.", error);
        // The oversized datagram is gone, so the same request tries the next one. After other
        // errors it stays at the front for a later poll.
        if (error == PLAT_WSAEMSGSIZE)
            continue;
        break;
    }
}

void DGramSocket::OnSocketWrite(int)
{
    while (!m_PendingWrites.empty() && IsOpen()) {
        Waiting w = m_PendingWrites.front();
        uint32_t size = 0;
        // The queue holds only the buffer handle, and data and address are fetched again here. The
        // buffer must therefore stay unchanged until its completion runs.
        const uint8_t* data = m_Pool->GetData(w.buffer, &size);
        NetAddress to;
        m_Pool->GetAddress(w.buffer, &to);
        if (PlatSocket_SendTo(m_Socket, data, size, to.GetBytes(), to.GetPort()) >= 0) {
            ++m_Sends;
            // Removed before the completion, so a Destroy called from inside it cannot complete
            // the same request twice.
            m_PendingWrites.pop_front();
            w.completion.Call(1, w.buffer);
            continue;
        }
        const int error = PlatSocket_GetLastError();
        if (error != PLAT_WSAEWOULDBLOCK)
            LogError("Error in DGramSocket::OnSocketWrite() - %s.", error);
        // The unsent request stays first in line, which keeps the waiting writes in order.
        break;
    }
}

void DGramSocket::Update()
{
    UpdateLatency();
    // Completions run by UpdateLatency may have closed the socket.
    if (!IsOpen())
        return;
    // Runs until the queue is empty, so a send that completes while this loop runs is reported in
    // the same Update.
    while (!m_Completed.empty()) {
        Waiting w = m_Completed.front();
        m_Completed.pop_front();
        w.completion.Call(1, w.buffer);
    }
    bool readable = false, writable = false;
    PlatSocket_Poll(m_Socket, &readable, &writable);
    // With no read waiting, the data is left in the socket for a later RecvFrom.
    if (readable && !m_PendingReads.empty())
        OnSocketRead(0);
    if (writable && !m_PendingWrites.empty())
        OnSocketWrite(0);
}

uint16_t DGramSocket::GetPort()
{
    if (!IsOpen())
        return 0;
    const uint16_t port = PlatSocket_GetSockPort(m_Socket);
    // Port 0 is taken as failure, so it is logged and counted as an error.
    if (port == 0)
        LogError("Error in DGramSocket::GetPort() - %s.", PlatSocket_GetLastError());
    return port;
}

// The address is written on success only; on 0 the caller's value is unchanged.
uint32_t DGramSocket::GetLocalAddress(NetAddress* address, uint32_t index)
{
    if (!IsOpen())
        return 0;
    const uint16_t port = GetPort();
    uint8_t ip[4];
    if (port == 0 || !PlatSocket_GetLocalIPv4(index, ip))
        return 0;
    NetAddress_FromIPv4(address, m_Mode, ip, port);
    return 1;
}

void DGramSocket::SetPacketLoss(uint32_t sendPercent, uint32_t receivePercent)
{
    m_Simulator.SetLoss(sendPercent, receivePercent);
}

// Delays are in ticks and may come in either order. Call this after Create, which sets the delay
// range back to 0.
void DGramSocket::SetPacketFaults(uint32_t minDelay, uint32_t maxDelay, uint32_t duplicatePercent)
{
    m_Simulator.SetLatency(minDelay, maxDelay);
    m_Simulator.SetDuplication(duplicatePercent);
}
