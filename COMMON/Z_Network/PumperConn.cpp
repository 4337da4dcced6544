/*
 * Runs one end of a transport connection: the handshake, ordered delivery with acknowledgements
 * and resends, and the orderly or abrupt ending. Both directions draw on one fixed array of
 * blocks, which move between index-linked lists. An outgoing packet goes from Send through
 * QueueSend to the ready or held list, then to the sent list until its completion or
 * acknowledgement frees it. An incoming one goes from OnPacket to the inbox, directly or after
 * waiting for its turn, until Receive takes it. Update drives timers, resends and
 * acknowledgements. The methods expect the transport's lock to be held; SendComplete takes it
 * itself.
 */
#include "Z_Network/PumperConn.h"

#include <cstring>

#include "Z_Network/Pumper.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Timer.h"

namespace {

// Acknowledgements waiting to leave; beyond this the oldest are dropped (the
// peer resends and they are queued again).
constexpr size_t kMaxPendingAcks = 1024;

// Types 10 to 13 carry a sequence number and are acknowledged: 10 is a whole message, 11, 12 and
// 13 are the first, middle and last fragment of a long one.
bool IsReliableType(uint32_t type)
{
    return type >= 10 && type <= 13;
}

}  // namespace

PumperConn::PumperConn(DGramSocket* socket, Pumper* transport, NetBufferPool* pool, const PumperConfig& config)
    : m_State(PUMPER_CONN_FREE), m_StateTime(0), m_MaxMessage(config.maxMessage), m_ConfigMaxMessage(config.maxMessage),
      m_Assembly(-1), m_AssemblyParts(0), m_Log(0), m_Socket(socket), m_Transport(transport), m_Pool(pool),
      m_LastTaken(0), m_HandshakeTimeout(config.handshakeTimeout), m_HandshakeResend(config.handshakeResend),
      m_LastHandshakeSend(0), m_LingerReason(0), m_LingerDetail(0), m_DisconnectHeadStart(config.disconnectHeadStart),
      m_NoticeBase(0), m_InitialRtt(config.initialRtt), m_RttWeight(config.rttWeight),
      m_MaxRetransmit(config.maxRetransmit), m_MinAckDelay(config.minAckDelay), m_TimeoutA(0), m_TimeoutATime(0),
      m_TimeoutB(0), m_TimeoutBTime(0), m_BlockCount(config.sendBlocks), m_SendLimit(config.sendLimit),
      m_ReceiveLimit(config.receiveLimit)
{
    // The lists link blocks by index into this array. A block's kind names the list it is in: 1
    // held, 2 ready, 3 sent, 4 out of order, 5 inbox. Kind and list must change together, since
    // SendComplete, Receive and Reset judge a block by its kind.
    m_Blocks.assign(m_BlockCount, PumperBlock{});
    for (uint32_t i = 0; i < m_BlockCount; ++i) {
        m_Blocks[i].prev = m_Blocks[i].next = -1;
        m_FreeBlocks.PushBack(m_Blocks.data(), static_cast<int32_t>(i));
    }
}

PumperConn::~PumperConn()
{
    Reset();
}

void PumperConn::Log(const char* text)
{
    Z_LOG(m_Log, -1, Z_String(text));
}

// --- Blocks -------------------------------------------------------------------

uint32_t PumperConn::SendCapacity() const
{
    // The send limit bounds outgoing packets, but receiving uses the same free blocks, so the
    // smaller figure counts. With a limit of 48, 40 packets queued or sent and 5 free blocks, the
    // answer is 5, not 8.
    const uint32_t used = m_Held.count + m_Ready.count + m_Sent.count;
    if (used >= m_SendLimit)
        return 0;
    const uint32_t room = m_SendLimit - used;
    return room < m_FreeBlocks.count ? room : m_FreeBlocks.count;
}

uint32_t PumperConn::ReceiveCapacity() const
{
    // A message under assembly counts as one inbox block however many fragments it has, because
    // DeliverInOrder gives back the blocks of the later fragments.
    const uint32_t used = m_Inbox.count + m_OutOfOrder.count;
    if (used >= m_ReceiveLimit)
        return 0;
    const uint32_t room = m_ReceiveLimit - used;
    return room < m_FreeBlocks.count ? room : m_FreeBlocks.count;
}

int32_t PumperConn::TakeBlock()
{
    return m_FreeBlocks.PopFront(m_Blocks.data());
}

// Expects the block to be out of its list and its buffer released or handed on, for both are
// simply forgotten here. The raised use count outlives the wipe, so a late send completion
// carrying the old count no longer matches the block.
void PumperConn::FreeBlock(int32_t b)
{
    PumperBlock& block = m_Blocks[b];
    const uint32_t use = block.use + 1;
    block = PumperBlock{};
    block.prev = block.next = -1;
    block.use = use;
    m_FreeBlocks.PushBack(m_Blocks.data(), b);
}

// An empty buffer yields 0xFF, which is no reliable type, so callers need no separate test for it.
uint32_t PumperConn::PacketType(const PumperBlock& block)
{
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(block.buffer, &size);
    return p && size > 0 ? p[0] : 0xFFu;
}

// Holds just for types 10 to 13 whose header has not been skipped yet. A type 9 packet keeps its
// length at the same offset, so callers test the type first.
uint16_t PumperConn::PacketSequence(const PumperBlock& block)
{
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(block.buffer, &size);
    return p && size >= 7 ? Z_ReadLE16(p + 5) : 0;
}

// --- Starting -----------------------------------------------------------------

void PumperConn::StartLoopback(uint32_t now, const PumperIds& ids)
{
    m_LocalIds = ids;
    m_StateTime = now;
    m_State = PUMPER_CONN_LOOPBACK;
    // Both ends are the same object, so the remote identity is a copy of the local one, and sent
    // messages are numbered from the same first sequence.
    m_RemoteIds = ids;
    m_MaxMessage = m_ConfigMaxMessage;
    m_PeerAddress.Clear();
    if (m_Socket && m_Socket->IsOpen())
        m_Socket->GetLocalAddress(&m_PeerAddress, 0);
    m_SendWindow.Set(m_ReceiveLimit, ids.firstSequence);
    m_ReceiveWindow.Set(m_ReceiveLimit, ids.firstSequence);
    m_LastTaken = now;
    m_Transport->QueueConnected(m_LocalIds.id, m_MaxMessage);
}

// The first request is merely queued here and leaves with the next Update.
void PumperConn::StartRequest(uint32_t now, const PumperIds& ids, const NetAddress& address)
{
    m_LocalIds = ids;
    m_StateTime = now;
    m_State = PUMPER_CONN_REQUESTING;
    m_MaxMessage = m_ConfigMaxMessage;
    m_PeerAddress = address;
    // Reset does not touch the estimator, so each networked start sets it up again; otherwise the
    // time-out of the previous peer would carry over.
    m_Rtt.Init(m_InitialRtt, m_RttWeight, m_MaxRetransmit, m_MinAckDelay);
    // Our own first sequence opens the receive window because QueueConfirm tells the peer to
    // number its packets from it. The send window has to wait for the peer's number, which
    // Connected reads.
    m_ReceiveWindow.Set(m_ReceiveLimit, ids.firstSequence);
    m_TimeoutA = m_TimeoutB = 0;
    QueueRequest(now);
}

// The requester's id and serial are kept to be echoed in the accept packet, by which the requester
// recognises the answer to its own request. The accepting end has no resend timer in Update; a
// lost accept is sent again through RepeatAccept.
void PumperConn::StartAccept(uint32_t now, const PumperIds& ids, const NetAddress& address, uint32_t requesterId,
                             uint32_t requesterSerial)
{
    m_LocalIds = ids;
    m_StateTime = now;
    m_State = PUMPER_CONN_ACCEPTING;
    m_MaxMessage = m_ConfigMaxMessage;
    m_PeerAddress = address;
    m_RemoteIds.id = requesterId;
    m_RemoteIds.serial = requesterSerial;
    m_Rtt.Init(m_InitialRtt, m_RttWeight, m_MaxRetransmit, m_MinAckDelay);
    m_ReceiveWindow.Set(m_ReceiveLimit, ids.firstSequence);
    QueueAccept();
}

void PumperConn::RepeatAccept(uint32_t)
{
    if (m_State == PUMPER_CONN_ACCEPTING)
        QueueAccept();
}

// The serial and the address must both match, so a rejection of an earlier attempt cannot end the
// present one. Once connected, a rejection has no effect.
void PumperConn::OnRejected(uint32_t serial, uint32_t reason, const NetAddress& from)
{
    if ((m_State == PUMPER_CONN_REQUESTING || m_State == PUMPER_CONN_CONFIRMING) && serial == m_LocalIds.serial &&
        NetAddress_Same(from, m_PeerAddress))
        Disconnected(reason, 0);
}

// Gives up a half-open connection without sending anything to the peer. The event is queued with
// notify 0, whereas Disconnected queues it with 1.
void PumperConn::StopAccepting(uint32_t)
{
    if (m_State != PUMPER_CONN_ACCEPTING)
        return;
    const uint32_t id = m_LocalIds.id;
    Reset();
    m_Transport->QueueDisconnected(id, 0, 0, 0);
}

void PumperConn::Disconnected(uint32_t reason, uint32_t detail)
{
    // The id is saved first because Reset clears it, and the event goes out last, when the
    // connection is free again.
    const uint32_t id = m_LocalIds.id;
    Reset();
    m_Transport->QueueDisconnected(id, reason, detail, 1);
}

// A connected end first lingers until its queues have drained. Any other networked state aborts at
// once, including a connection that is already lingering, so a second call cuts the wait short.
void PumperConn::Disconnect(uint32_t now, uint32_t reason, uint32_t detail)
{
    if (m_State == PUMPER_CONN_LOOPBACK) {
        Disconnected(reason, detail);
    } else if (m_State == PUMPER_CONN_CONNECTED) {
        m_State = PUMPER_CONN_DISCONNECTING;
        m_StateTime = now;
        m_LingerReason = reason;
        m_LingerDetail = detail;
        // Backdating the base lets the first notice go early. With a head start of 2000 and a
        // time-out of 250, Update sends it as soon as the queues are empty; with a time-out of
        // 5000 it waits 3000 ms from this call.
        m_NoticeBase = now - m_DisconnectHeadStart;
        // The linger limit counts from the disconnect at the latest.
        m_LastTaken = now;
    } else if (m_State != PUMPER_CONN_FREE) {
        Abort(PUMPER_REASON_LOCAL_ABORT, detail);
    }
}

// The packet goes out three times because nothing is left to repeat it once the connection is
// reset. It bypasses the block queues, which Reset empties. Reason and detail travel as one byte
// each, so the peer sees their low 8 bits, while the local event gets the full values.
void PumperConn::Abort(uint32_t reason, uint32_t detail)
{
    if (m_State == PUMPER_CONN_FREE)
        return;
    if (m_State != PUMPER_CONN_LOOPBACK) {
        uint8_t p[11];
        p[0] = 8;
        Z_WriteLE32(p + 1, m_RemoteIds.id);
        Z_WriteLE32(p + 5, m_RemoteIds.key);
        p[9] = static_cast<uint8_t>(reason);
        p[10] = static_cast<uint8_t>(detail);
        for (int i = 0; i < 3; ++i)
            SendDirectPacket(m_PeerAddress, p, sizeof p);
    }
    Disconnected(reason, detail);
}

// Returns the connection to the free state from any other. The order matters: buffers are released
// while the blocks still know them, then the lists are emptied, and last the blocks are wiped and
// linked into the free list.
void PumperConn::Reset()
{
    m_State = PUMPER_CONN_FREE;
    m_StateTime = 0;
    m_Assembly = -1;
    m_AssemblyParts = 0;
    m_LocalIds = PumperIds();
    m_RemoteIds = PumperIds();
    m_PeerAddress.Clear();
    m_LastHandshakeSend = m_LingerReason = m_LingerDetail = m_NoticeBase = 0;
    m_Limiter.Clear();
    m_PendingAcks.clear();
    m_SendTimes.clear();
    m_LastResend = 0;
    m_ResentSince = 0;
    m_SendWindow = PumperWindow();
    m_ReceiveWindow = PumperWindow();
    // Connected may have lowered the limit to suit the last peer.
    m_MaxMessage = m_ConfigMaxMessage;
    for (uint32_t i = 0; i < m_BlockCount; ++i) {
        PumperBlock& b = m_Blocks[i];
        if (b.kind == 0 && !b.buffer)
            continue;
        // A send still in flight: its completion releases the buffer (the
        // block's use count no longer matches).
        if (b.buffer && !b.inFlight)
            m_Pool->Release(b.buffer);
        b.buffer = nullptr;
    }
    m_FreeBlocks.Clear();
    m_Held.Clear();
    m_Ready.Clear();
    m_Sent.Clear();
    m_OutOfOrder.Clear();
    m_Inbox.Clear();
    for (uint32_t i = 0; i < m_BlockCount; ++i)
        if (m_Blocks[i].kind != 0 || m_Blocks[i].inFlight) {
            // Raising the count makes completions of sends still in flight look stale, so
            // SendComplete releases their buffers, which were left alone above.
            const uint32_t use = m_Blocks[i].use + 1;
            m_Blocks[i] = PumperBlock{};
            m_Blocks[i].use = use;
        }
    for (uint32_t i = 0; i < m_BlockCount; ++i) {
        m_Blocks[i].prev = m_Blocks[i].next = -1;
        m_FreeBlocks.PushBack(m_Blocks.data(), static_cast<int32_t>(i));
    }
}

// --- Queueing -----------------------------------------------------------------

uint32_t PumperConn::QueueSend(uint32_t now, const PumperChain& chain, uint32_t hold)
{
    // Copies the chain, header included, into a pool buffer and gives it a block. A result of 0
    // means that nothing was queued and nothing is kept, so each failure below undoes the steps
    // before it.
    if (SendCapacity() == 0)
        return 0;
    const int32_t b = TakeBlock();
    if (b < 0)
        return 0;
    NetBufferHandle buffer = m_Pool->Lock(chain.total);
    if (!buffer) {
        FreeBlock(b);
        return 0;
    }
    // At most 64 segments are followed, so a list that links back to itself cannot hold the loop
    // forever.
    uint32_t guard = 0;
    for (PumperSegment* s = chain.first; s && guard < 64; s = s->next, ++guard)
        if (!m_Pool->Write(buffer, s->data, s->length, true)) {
            m_Pool->Release(buffer);
            FreeBlock(b);
            return 0;
        }
    m_Pool->SetAddress(buffer, m_PeerAddress);
    PumperBlock& block = m_Blocks[b];
    block.buffer = buffer;
    block.time = now;
    if (m_State == PUMPER_CONN_LOOPBACK) {
        uint32_t size = 0;
        // The type must be read before Advance skips the header that holds it.
        const uint32_t type = m_Pool->GetData(buffer, &size)[0];
        if (IsReliableType(type))
            m_Pool->Advance(buffer, PUMPER_RELIABLE_HEADER);
        else if (type == 9)
            m_Pool->Advance(buffer, PUMPER_UNRELIABLE_HEADER);
        else
            Z_FATAL("Illegal loopback packet type in PumperConn::QueueSend().");
        m_SendWindow.Step();
        // Fragments have to be put together even on a loopback. Types 9 and 10 are complete
        // messages and go straight to the inbox with an event.
        if (IsReliableType(type) && type != 10) {
            DeliverInOrder(type, b);
        } else {
            Deliver(b, 1);
        }
        return 1;
    }
    if (hold) {
        block.kind = 1;
        m_Held.PushBack(m_Blocks.data(), b);
    } else {
        block.kind = 2;
        m_Ready.PushBack(m_Blocks.data(), b);
    }
    return 1;
}

// The segment and the chain may live on the stack because QueueSend copies the bytes before it
// returns.
uint32_t PumperConn::QueueBytes(uint32_t now, const uint8_t* bytes, uint32_t n)
{
    PumperSegment seg{n, bytes, nullptr};
    PumperChain chain{n, &seg, &seg};
    return QueueSend(now, chain, 0);
}

// Thirteen bytes: the type, a fixed 2, then our id at offset 5 and our serial at 9. A failure to
// queue is not reported, since Update asks again after the resend interval.
void PumperConn::QueueRequest(uint32_t now)
{
    uint8_t p[13];
    p[0] = 2;
    Z_WriteLE32(p + 1, 2);
    Z_WriteLE32(p + 5, m_LocalIds.id);
    Z_WriteLE32(p + 9, m_LocalIds.serial);
    QueueBytes(now, p, sizeof p);
    m_LastHandshakeSend = now;
}

// Seventeen bytes: the requester's id and serial come back at offsets 1 and 5, our own follow at 9
// and 13. OnPacket checks the exact size and the echoed serial before it believes the rest.
void PumperConn::QueueAccept()
{
    uint8_t p[17];
    p[0] = 3;
    Z_WriteLE32(p + 1, m_RemoteIds.id);
    Z_WriteLE32(p + 5, m_RemoteIds.serial);
    Z_WriteLE32(p + 9, m_LocalIds.id);
    Z_WriteLE32(p + 13, m_LocalIds.serial);
    QueueBytes(Z_GetTickCount(), p, sizeof p);
}

// Types 4 and 5 share this 23-byte layout, so Connected can read either. It tells the peer where
// to start numbering, the key that its notices and aborts must show, our largest message, and our
// receive limit as its send window.
void PumperConn::QueueConfirm(uint32_t type)
{
    uint8_t p[23];
    p[0] = static_cast<uint8_t>(type);
    Z_WriteLE32(p + 1, m_RemoteIds.id);
    Z_WriteLE32(p + 5, m_RemoteIds.serial);
    Z_WriteLE16(p + 9, static_cast<uint16_t>(m_LocalIds.firstSequence));
    Z_WriteLE32(p + 11, m_LocalIds.key);
    Z_WriteLE32(p + 15, m_LocalIds.maxMessage);
    Z_WriteLE32(p + 19, m_ReceiveLimit);
    QueueBytes(Z_GetTickCount(), p, sizeof p);
}

// Same layout as the abort packet, but it goes through the block queue, so it waits in the ready
// list like other traffic and Update can tell when it has left.
void PumperConn::QueueNotice()
{
    uint8_t p[11];
    p[0] = 6;
    Z_WriteLE32(p + 1, m_RemoteIds.id);
    Z_WriteLE32(p + 5, m_RemoteIds.key);
    p[9] = static_cast<uint8_t>(m_LingerReason);
    p[10] = static_cast<uint8_t>(m_LingerDetail);
    QueueBytes(Z_GetTickCount(), p, sizeof p);
}

// Uses the transport's connectionless path instead of a block of this connection, so the packet
// survives the Reset that follows an abort or a reply to a notice.
void PumperConn::SendDirectPacket(const NetAddress& to, const uint8_t* bytes, uint32_t n)
{
    if (!m_Socket)
        return;
    PumperSegment seg{n, bytes, nullptr};
    PumperChain chain{n, &seg, &seg};
    m_Transport->SendConnectionlessPacket(to, chain);
}

// --- Owner's sends ------------------------------------------------------------

uint32_t PumperConn::Send(const PumperChain& chain, uint32_t reliable)
{
    // A lingering connection takes no new messages, otherwise its queues might never drain and the
    // notice would never leave.
    if (m_State != PUMPER_CONN_LOOPBACK && m_State != PUMPER_CONN_CONNECTED)
        return 0;
    const uint32_t now = Z_GetTickCount();
    m_TimeoutBTime = now;
    if (!reliable) {
        if (chain.total > m_MaxMessage)
            return 0;
        uint8_t header[PUMPER_UNRELIABLE_HEADER];
        header[0] = 9;
        Z_WriteLE32(header + 1, m_RemoteIds.id);
        Z_WriteLE16(header + 5, static_cast<uint16_t>(chain.total));
        // The header is put in front by linking to the caller's first segment, so the caller's
        // chain stays unchanged.
        PumperSegment head{PUMPER_UNRELIABLE_HEADER, header, chain.first};
        PumperChain full{chain.total + PUMPER_UNRELIABLE_HEADER, &head, chain.last};
        return QueueSend(now, full, 0);
    }
    // The test for zero also guards the division below.
    if (m_MaxMessage == 0 || chain.total > m_MaxMessage * PUMPER_MAX_FRAGMENTS)
        return 0;
    // Rounds up generously. With a limit of 256, a message of 600 bytes needs 3 packets and counts
    // as 3, while an exact 512 needs 2 and also counts as 3.
    const uint32_t need = chain.total / m_MaxMessage + 1;
    // Room for the whole message is checked before the first fragment is queued, because a message
    // cut off halfway would leave the peer with an unfinished one. A growing pool reports
    // 0xFFFFFFFF free buffers and passes.
    if (SendCapacity() < need || m_Pool->FreeCount() < need)
        return 0;
    if (chain.total <= m_MaxMessage)
        return SendReliable(now, nullptr, 10, chain);
    // A long message leaves as a first, middle ... last run of fragments.
    m_Scratch.resize(chain.total);
    // The segments are flattened first because fragments are cut at multiples of the message
    // limit, wherever the caller's segments end. Each copy is clamped to what is left of the
    // total, so a longer list cannot overrun the scratch space.
    uint32_t at = 0;
    uint32_t guard = 0;
    for (PumperSegment* s = chain.first; s && guard < 64; s = s->next, ++guard) {
        const uint32_t n = s->length < chain.total - at ? s->length : chain.total - at;
        if (n)
            memcpy(m_Scratch.data() + at, s->data, n);
        at += n;
    }
    // With a limit of 256, 600 bytes leave as 256 of type 11, 256 of type 12 and 88 of type 13;
    // 512 bytes leave as types 11 and 13 with no middle fragment.
    for (uint32_t off = 0; off < at; off += m_MaxMessage) {
        const uint32_t n = at - off < m_MaxMessage ? at - off : m_MaxMessage;
        const uint32_t type = off == 0 ? 11 : (off + n >= at ? 13 : 12);
        PumperSegment seg{n, m_Scratch.data() + off, nullptr};
        PumperChain piece{n, &seg, &seg};
        if (!SendReliable(now, nullptr, type, piece))
            return 0;  // cannot happen after the capacity checks above
    }
    return 1;
}

// The sequence number is spent before QueueSend runs, so callers must have checked the capacity
// first: the peer would wait forever for a number that was never queued.
uint32_t PumperConn::SendReliable(uint32_t now, const uint8_t*, uint32_t type, const PumperChain& payload)
{
    // After the handshake this field holds the next number to send, not just the first. It counts
    // in 32 bits while the wire carries the low 16, so 65535 is followed by 0.
    const uint16_t s = static_cast<uint16_t>(m_RemoteIds.firstSequence);
    // Only a packet that leaves with nothing older outstanding measures a
    // round trip: behind a lost packet it would wait at the peer (out-of-order
    // packets are acknowledged once the gap is filled) and count the loss.
    bool waitsBehind = !m_Held.Empty() || !m_Ready.Empty();
    for (int32_t b = m_Sent.head; b >= 0 && !waitsBehind; b = m_Blocks[b].next)
        waitsBehind = !m_Blocks[b].acknowledged && IsReliableType(PacketType(m_Blocks[b]));
    if (m_State != PUMPER_CONN_LOOPBACK && !waitsBehind) {
        bool found = false;
        for (const SendTime& t : m_SendTimes)
            if (t.sequence == s) {
                found = true;
                break;
            }
        if (!found)
            m_SendTimes.push_back(SendTime{now, s});
    }
    uint8_t header[PUMPER_RELIABLE_HEADER];
    header[0] = static_cast<uint8_t>(type);
    Z_WriteLE32(header + 1, m_RemoteIds.id);
    Z_WriteLE16(header + 5, s);
    Z_WriteLE16(header + 7, static_cast<uint16_t>(payload.total));
    PumperSegment head{PUMPER_RELIABLE_HEADER, header, payload.first};
    PumperChain full{payload.total + PUMPER_RELIABLE_HEADER, &head, payload.last};
    ++m_RemoteIds.firstSequence;
    // A number outside the peer's window goes to the held list. A loopback has no window to wait
    // for.
    const uint32_t hold = m_State != PUMPER_CONN_LOOPBACK && !m_SendWindow.Contains(s);
    return QueueSend(now, full, hold);
}

// --- Sending the queues ---------------------------------------------------------

void PumperConn::AppendAcks(PumperBlock& block)
{
    // Lets acknowledgements ride behind the payload. Handshake and notice packets are checked for
    // an exact size by the receiver, so extra bytes would void them; fragments of type 11 and 12
    // already fill the message limit.
    block.piggybackCount = 0;
    const uint32_t type = PacketType(block);
    if (type != 9 && type != 10 && type != 13)
        return;
    // Never beyond what the peer's receive buffers take.
    uint32_t limit = m_MaxMessage + PUMPER_RELIABLE_HEADER;
    if (limit > m_Pool->BlockSize())
        limit = m_Pool->BlockSize();
    const uint32_t length = m_Pool->GetLength(block.buffer);
    if (length >= limit)
        return;
    // With a message limit of 256 the packet may reach 265 bytes; a type 10 packet with 200 bytes
    // of payload is 209 long, which leaves room for 28 acknowledgements of 2 bytes.
    uint32_t n = (limit - length) / 2;
    if (n > m_PendingAcks.size())
        n = static_cast<uint32_t>(m_PendingAcks.size());
    // Acknowledgements leave the queue as they are written. If the packet is lost, the peer
    // resends what it covers, and OnReliable queues the acknowledgement again as for any
    // duplicate.
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t v[2];
        Z_WriteLE16(v, m_PendingAcks.front().sequence);
        m_PendingAcks.pop_front();
        m_Pool->Write(block.buffer, v, 2, true);
    }
    // The count is remembered so the same bytes can be trimmed again; a resend then starts from
    // the bare packet and takes fresh acknowledgements.
    block.piggybackCount = n;
}

void PumperConn::UpdateSends(uint32_t now)
{
    if (m_Sent.count >= m_SendLimit) {
        Log("Error in PumperConn::UpdateSends() - No free blocks.");
        return;
    }
    while (!m_Ready.Empty()) {
        const int32_t b = m_Ready.head;
        PumperBlock& block = m_Blocks[b];
        // When the credit runs out the loop stops instead of trying a smaller packet, which keeps
        // the packets in order.
        if (!m_Limiter.Request(m_Pool->GetLength(block.buffer)))
            break;
        m_Ready.Remove(m_Blocks.data(), b);
        AppendAcks(block);
        // The block must be fully in its sent state before SendTo, because SendComplete treats any
        // block of another kind as stale and releases its buffer.
        block.kind = 3;
        block.time = block.lastSend = now;
        block.inFlight = 1;
        m_Sent.PushBack(m_Blocks.data(), b);
        // Read before the send, since the completion may release the buffer.
        const uint32_t length = m_Pool->GetLength(block.buffer);
        DGramCompletion c;
        c.proc = &PumperConn::SendComplete;
        c.context = this;
        // The low half holds the block's index and the high half its use count: block 5 at use 3
        // becomes 0x0000000300000005. This needs a 64-bit uintptr_t.
        c.record = static_cast<uintptr_t>(static_cast<uint32_t>(b)) | (static_cast<uintptr_t>(block.use) << 32);
        if (!m_Socket || !m_Socket->SendTo(block.buffer, c)) {
            Log("Pumper:  SendTo() failed in PumperConn::UpdateSends()");
            // A reliable packet waits for its retransmission; anything else is dropped.
            block.inFlight = 0;
            if (IsReliableType(PacketType(block)) && !block.acknowledged) {
                m_Pool->Trim(block.buffer, 2 * block.piggybackCount);
                block.piggybackCount = 0;
            } else {
                m_Sent.Remove(m_Blocks.data(), b);
                m_Pool->Release(block.buffer);
                FreeBlock(b);
            }
        } else {
            m_SendMeter.Record(now, length);
        }
        if (m_Sent.count >= m_SendLimit) {
            Log("Error in PumperConn::UpdateSends() - No free blocks 2.");
            break;
        }
    }
    // Held packets join the ready list after the sending loop, so they leave with the next call at
    // the earliest and stay behind those queued before them.
    while (!m_Held.Empty()) {
        const int32_t b = m_Held.PopFront(m_Blocks.data());
        m_Blocks[b].kind = 2;
        m_Blocks[b].time = now;
        m_Ready.PushBack(m_Blocks.data(), b);
    }
}

// Called by the socket, so it takes the lock itself. The buffer belongs to it unless the packet
// must be kept for a possible resend.
void PumperConn::SendComplete(uint32_t success, NetBufferHandle buffer, void* connection, uintptr_t record)
{
    PumperConn* self = static_cast<PumperConn*>(connection);
    self->m_Transport->Lock();
    const uint32_t b = static_cast<uint32_t>(record & 0xFFFFFFFFu);
    const uint32_t use = static_cast<uint32_t>(static_cast<uint64_t>(record) >> 32);
    // Any mismatch means the block was reset or reused while the send was under way. Reset left
    // the buffer for this moment, so it is released here and the block is not touched.
    if (self->m_State == PUMPER_CONN_FREE || b >= self->m_BlockCount || self->m_Blocks[b].use != use ||
        self->m_Blocks[b].buffer != buffer || self->m_Blocks[b].kind != 3) {
        self->m_Pool->Release(buffer);
        self->m_Transport->Unlock();
        return;
    }
    PumperBlock& block = self->m_Blocks[b];
    // Must be found out before the buffer is released, because the type is read from it.
    const bool reliable = IsReliableType(self->PacketType(block));
    if (!success)
        self->Log("Pumper:  Send failure indicated in Pumper::SendComplete()");
    if (reliable && !block.acknowledged) {
        // Kept for its acknowledgement; a failed send is simply retransmitted.
        block.inFlight = 0;
        if (block.piggybackCount > 0) {
            self->m_Pool->Trim(buffer, 2 * block.piggybackCount);
            block.piggybackCount = 0;
        }
    } else {
        // The acknowledgement overtook the completion: OnAck just marked the block, and the window
        // step and the release it put off happen here.
        if (reliable)
            self->m_SendWindow.Step();
        self->m_Sent.Remove(self->m_Blocks.data(), static_cast<int32_t>(b));
        self->m_Pool->Release(buffer);
        self->FreeBlock(static_cast<int32_t>(b));
    }
    self->m_Transport->Unlock();
}

void PumperConn::UpdateResends(uint32_t now)
{
    // The oldest packet not yet acknowledged governs the time-out: it doubles
    // when that packet is resent, not for each packet resent (packets sent
    // one after another come due one after another, and the doubling would
    // push the oldest one's next resend out of reach).
    bool oldest = true;
    for (int32_t b = m_Sent.head; b >= 0;) {
        const int32_t next = m_Blocks[b].next;
        PumperBlock& block = m_Blocks[b];
        const bool waiting = !block.acknowledged && IsReliableType(PacketType(block));
        // A packet still in flight is skipped because the socket is using its buffer. The age
        // counts from the latest send, not from the first.
        if (waiting && !block.inFlight && Z_TickDiff(block.lastSend, now) >= m_Rtt.Timeout()) {
            if (!m_Limiter.Request(m_Pool->GetLength(block.buffer)))
                break;
            // The doubled time-out applies at once to the rest of this pass: if it goes from 250
            // to 500, a packet sent together with the oldest one is not resent now.
            if (oldest)
                m_Rtt.Backoff();
            // OnAck uses this time to throw out round trips that a resend has made ambiguous.
            m_LastResend = now;
            m_ResentSince = 1;
            AppendAcks(block);
            // In flight until its completion, so acknowledgements are not
            // appended twice and the packet is not resent before it left.
            block.inFlight = 1;
            DGramCompletion c;
            c.proc = &PumperConn::SendComplete;
            c.context = this;
            c.record = static_cast<uintptr_t>(static_cast<uint32_t>(b)) | (static_cast<uintptr_t>(block.use) << 32);
            if (m_Socket && m_Socket->SendTo(block.buffer, c)) {
                block.lastSend = now;
            } else {
                Log("Pumper:  SendTo() failed in PumperConn::UpdateResends()");
                // The time of the last send stays as it was, so the packet is due again at the
                // next Update.
                block.inFlight = 0;
                m_Pool->Trim(block.buffer, 2 * block.piggybackCount);
                block.piggybackCount = 0;
            }
        }
        // Stays true past unreliable or already acknowledged packets and turns false behind the
        // first one that still waits.
        oldest = oldest && !waiting;
        b = next;
    }
}

// Builds packets of pure acknowledgements once the oldest has waited long enough. Where blocks or
// buffers are short it returns and the acknowledgements stay queued for a later Update.
void PumperConn::SendAcks(uint32_t now)
{
    while (true) {
        if (m_PendingAcks.empty()) {
            // Sends the packets built in earlier rounds of this loop now, instead of leaving them
            // to the next Update.
            UpdateSends(now);
            return;
        }
        // New entries are added at the back, so if the front one is not due yet, none behind it is
        // either.
        if (Z_TickDiff(m_PendingAcks.front().time, now) < m_Rtt.AckDelay())
            return;
        if (SendCapacity() == 0)
            return;
        NetBufferHandle buffer = m_Pool->Lock(m_MaxMessage + PUMPER_RELIABLE_HEADER);
        if (!buffer)
            return;
        const int32_t b = TakeBlock();
        if (b < 0) {
            m_Pool->Release(buffer);
            return;
        }
        // Fills the buffer exactly: with a limit of 256, 129 acknowledgements take 258 bytes, and
        // with the 7-byte header that makes 265, the size locked above.
        uint32_t n = (m_MaxMessage + 2) / 2;
        if (n > m_PendingAcks.size())
            n = static_cast<uint32_t>(m_PendingAcks.size());
        if (n > 0xFFFF)
            n = 0xFFFF;
        uint8_t header[7];
        header[0] = 14;
        Z_WriteLE32(header + 1, m_RemoteIds.id);
        Z_WriteLE16(header + 5, static_cast<uint16_t>(n));
        m_Pool->Write(buffer, header, 7, true);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t v[2];
            Z_WriteLE16(v, m_PendingAcks.front().sequence);
            m_PendingAcks.pop_front();
            m_Pool->Write(buffer, v, 2, true);
        }
        m_Pool->SetAddress(buffer, m_PeerAddress);
        PumperBlock& block = m_Blocks[b];
        block.buffer = buffer;
        block.kind = 2;
        block.time = now;
        m_Ready.PushBack(m_Blocks.data(), b);
    }
}

// --- Receiving ----------------------------------------------------------------

void PumperConn::QueueAck(uint32_t now, uint16_t sequence)
{
    if (m_PendingAcks.size() >= kMaxPendingAcks)
        m_PendingAcks.pop_front();
    m_PendingAcks.push_back(PendingAck{now, sequence});
}

// Handles one acknowledged number. A repeated acknowledgement finds neither a send time nor a
// block and changes nothing, so the send window steps once for a packet.
void PumperConn::OnAck(uint32_t now, uint16_t sequence)
{
    for (auto it = m_SendTimes.begin(); it != m_SendTimes.end(); ++it)
        if (it->sequence == sequence) {
            // A packet sent before the last resend may have been resent
            // itself (which copy does the acknowledgement answer?): its round
            // trip says nothing, and taking it would push the time-out up
            // with every loss.
            if (!m_ResentSince || static_cast<int32_t>(it->time - m_LastResend) > 0)
                m_Rtt.AddSample(Z_TickDiff(it->time, now));
            m_SendTimes.erase(it);
            break;
        }
    // Searched by number because packets can be acknowledged out of order.
    for (int32_t b = m_Sent.head; b >= 0; b = m_Blocks[b].next) {
        PumperBlock& block = m_Blocks[b];
        if (!IsReliableType(PacketType(block)) || PacketSequence(block) != sequence)
            continue;
        // The peer answers again: the time-out doubled for a loss goes back
        // to the estimate (it doubles anew if the next packet is lost too).
        m_Rtt.ClearBackoff();
        // The socket still uses the buffer, so the block is just marked. UpdateResends then passes
        // it over and SendComplete frees it.
        if (block.inFlight) {
            block.acknowledged = 1;
        } else {
            m_SendWindow.Step();
            m_Sent.Remove(m_Blocks.data(), b);
            m_Pool->Release(block.buffer);
            FreeBlock(b);
        }
        return;
    }
}

void PumperConn::ReadTrailingAcks(uint32_t now, NetBufferHandle buffer, uint32_t used, uint32_t size)
{
    if (size <= used)
        return;
    // Whatever follows the payload is a run of 2-byte numbers. For a type 10 packet with 200 bytes
    // of payload and a size of 213, 209 bytes are used and 2 acknowledgements follow.
    const uint32_t count = (size - used) / 2;
    std::vector<uint16_t> acks(count);
    const uint8_t* p = m_Pool->GetData(buffer, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        acks[i] = Z_ReadLE16(p + used + 2 * i);
    // Without this cut the owner would receive the acknowledgements as part of the message, and
    // the assembly's length would count them.
    m_Pool->Trim(buffer, size - used);
    for (uint16_t s : acks) {
        OnAck(now, s);
        if (m_State == PUMPER_CONN_FREE)
            return;
    }
}

void PumperConn::DiscardAssembly()
{
    if (m_Assembly < 0)
        return;
    m_Inbox.Remove(m_Blocks.data(), m_Assembly);
    // Releasing the first buffer also releases the fragments chained behind it.
    m_Pool->Release(m_Blocks[m_Assembly].buffer);
    FreeBlock(m_Assembly);
    m_Assembly = -1;
    m_AssemblyParts = 0;
}

void PumperConn::Deliver(int32_t b, uint32_t raiseEvent)
{
    PumperBlock& block = m_Blocks[b];
    block.kind = 5;
    m_Inbox.PushBack(m_Blocks.data(), b);
    // The event carries the index plus one, since Receive takes 0 to mean the oldest message.
    if (raiseEvent)
        m_Transport->QueueReceived(m_LocalIds.id, static_cast<uint32_t>(b) + 1);
}

// Expects packets in sequence order, with the header skipped and the block in no list.
void PumperConn::DeliverInOrder(uint32_t type, int32_t b)
{
    if (type == 10 || type == 11) {
        // A new message while fragments are still being put together: the
        // unfinished one is stale.
        DiscardAssembly();
        // The first fragment enters the inbox without an event, which keeps its place in the
        // order. Receive refuses it until the last fragment has come.
        Deliver(b, type == 10);
        if (type == 11) {
            m_Assembly = b;
            m_AssemblyParts = 1;
        }
        return;
    }
    // A later fragment needs its block no longer: the buffer is taken out first, since FreeBlock
    // would forget it, and is then chained to the first fragment.
    NetBufferHandle buffer = m_Blocks[b].buffer;
    m_Blocks[b].buffer = nullptr;
    FreeBlock(b);
    // Without a first fragment there is nothing to continue, so the rest of a discarded message
    // falls away here piece by piece.
    if (m_Assembly < 0) {
        m_Pool->Release(buffer);
        return;
    }
    const uint32_t total = m_Pool->GetLength(m_Blocks[m_Assembly].buffer) + m_Pool->GetLength(buffer);
    // Bounds what a peer can make this end collect: 16 fragments and, with a configured limit of
    // 256, 4096 bytes. Beyond that the whole message is dropped.
    if (m_AssemblyParts + 1 > PUMPER_MAX_FRAGMENTS || total > m_ConfigMaxMessage * PUMPER_MAX_FRAGMENTS) {
        m_Pool->Release(buffer);
        DiscardAssembly();
        return;
    }
    m_Pool->Append(m_Blocks[m_Assembly].buffer, buffer);
    ++m_AssemblyParts;
    if (type == 13) {
        m_Transport->QueueReceived(m_LocalIds.id, static_cast<uint32_t>(m_Assembly) + 1);
        // Clearing the index is what lets Receive hand out the finished message.
        m_Assembly = -1;
        m_AssemblyParts = 0;
    }
}

// Called after the window has stepped, to take up packets that came early. If 10 was missing while
// 11 and 12 waited, the arrival of 10 leads to both being delivered in turn.
void PumperConn::DeliverQueued(uint32_t now)
{
    while (true) {
        int32_t found = -1;
        for (int32_t b = m_OutOfOrder.head; b >= 0; b = m_Blocks[b].next)
            if (PacketSequence(m_Blocks[b]) == m_ReceiveWindow.base) {
                found = b;
                break;
            }
        if (found < 0)
            return;
        // The block must leave this list before DeliverInOrder links it into another or frees it.
        m_OutOfOrder.Remove(m_Blocks.data(), found);
        const uint32_t type = PacketType(m_Blocks[found]);
        const uint16_t s = m_ReceiveWindow.base;
        // Waiting packets keep their header because the search above reads the sequence from it;
        // the type, too, has to be read before this skip.
        m_Pool->Advance(m_Blocks[found].buffer, PUMPER_RELIABLE_HEADER);
        m_ReceiveWindow.Step();
        // The acknowledgement was held back until now, when the packet is certain to be delivered
        // in order.
        QueueAck(now, s);
        DeliverInOrder(type, found);
    }
}

// Takes over the buffer. OnPacket has already checked that header and payload fit in it.
void PumperConn::OnReliable(uint32_t now, uint32_t type, NetBufferHandle buffer, uint32_t size)
{
    const uint8_t* p = m_Pool->GetData(buffer, nullptr);
    const uint16_t s = Z_ReadLE16(p + 5);
    const uint32_t length = Z_ReadLE16(p + 7);
    // Done before the packet itself is judged, so its acknowledgements count even when it is a
    // duplicate or finds no room.
    ReadTrailingAcks(now, buffer, PUMPER_RELIABLE_HEADER + length, size);
    if (m_State != PUMPER_CONN_CONNECTED) {
        m_Pool->Release(buffer);
        return;
    }
    // The distance is taken modulo 65536: with the window at 5, number 3 lies 65534 ahead, which
    // is at least 0x8000 and thus counts as behind.
    if (!m_ReceiveWindow.Contains(s)) {
        // Behind the window: a duplicate, acknowledged again. Ahead of it: not
        // ours to take yet, so no acknowledgement and the peer resends.
        if (static_cast<uint16_t>(s - m_ReceiveWindow.base) >= 0x8000u)
            QueueAck(now, s);
        m_Pool->Release(buffer);
        return;
    }
    if (s == m_ReceiveWindow.base) {
        int32_t b = -1;
        // A new message needs room in the inbox. A middle or last fragment needs a block just for
        // a moment, so a full inbox does not stop a message that has already begun from being
        // finished.
        if (type == 10 || type == 11) {
            if (ReceiveCapacity() == 0 || (b = TakeBlock()) < 0) {
                // Dropped without an acknowledgement, so the peer sends it again later, when the
                // owner may have made room.
                m_Pool->Release(buffer);
                return;
            }
        } else if ((b = TakeBlock()) < 0) {
            m_Pool->Release(buffer);
            return;
        }
        m_Blocks[b].buffer = buffer;
        m_Blocks[b].time = now;
        m_Pool->Advance(buffer, PUMPER_RELIABLE_HEADER);
        // The window steps before DeliverQueued runs, which looks for the number now expected.
        m_ReceiveWindow.Step();
        QueueAck(now, s);
        DeliverInOrder(type, b);
        DeliverQueued(now);
        return;
    }
    // Ahead of the expected one: kept once until its turn comes.
    for (int32_t b = m_OutOfOrder.head; b >= 0; b = m_Blocks[b].next)
        if (PacketSequence(m_Blocks[b]) == s) {
            m_Pool->Release(buffer);
            return;
        }
    int32_t b = -1;
    if (ReceiveCapacity() == 0 || (b = TakeBlock()) < 0) {
        m_Pool->Release(buffer);
        return;
    }
    // Stored with its header and without an acknowledgement; DeliverQueued sees to both.
    m_Blocks[b].buffer = buffer;
    m_Blocks[b].kind = 4;
    m_Blocks[b].time = now;
    m_OutOfOrder.PushBack(m_Blocks.data(), b);
}

// Expects the 23-byte body that OnPacket has checked. It must run once per connection, because it
// sets the send window and the next number to send.
void PumperConn::Connected(uint32_t now, const uint8_t* p)
{
    m_RemoteIds.firstSequence = Z_ReadLE16(p + 9);
    m_RemoteIds.key = Z_ReadLE32(p + 11);
    m_RemoteIds.maxMessage = Z_ReadLE32(p + 15);
    uint32_t window = Z_ReadLE32(p + 19) & 0xFFFFu;
    // A window of 0 would let no number in, so at least one packet is allowed.
    if (window == 0)
        window = 1;
    m_SendWindow.Set(window, m_RemoteIds.firstSequence);
    m_State = PUMPER_CONN_CONNECTED;
    m_StateTime = now;
    m_LastTaken = now;
    // Both ends settle on the smaller limit: 256 here and 128 at the peer gives 128. A peer that
    // names 0 sets no limit.
    if (m_RemoteIds.maxMessage != 0 && m_RemoteIds.maxMessage < m_MaxMessage)
        m_MaxMessage = m_RemoteIds.maxMessage;
    m_Transport->QueueConnected(m_LocalIds.id, m_MaxMessage);
}

// Owns the buffer from here on: each path releases it or passes it to a block. Values needed
// afterwards are read first, as p points into the buffer.
void PumperConn::OnPacket(uint32_t now, uint32_t type, uint32_t id, NetBufferHandle buffer)
{
    NetAddress from;
    m_Pool->GetAddress(buffer, &from);
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(buffer, &size);
    if (m_State == PUMPER_CONN_FREE || m_State == PUMPER_CONN_LOOPBACK || id != m_LocalIds.id || !p ||
        !NetAddress_Same(from, m_PeerAddress)) {
        m_Pool->Release(buffer);
        return;
    }
    m_TimeoutATime = now;
    m_ReceiveMeter.Record(now, size);
    switch (type) {
    case 3:
        // Taken in the requesting state alone, so a repeated accept cannot replace the peer's
        // identity.
        if (m_State == PUMPER_CONN_REQUESTING && size == 17 && Z_ReadLE32(p + 5) == m_LocalIds.serial) {
            m_State = PUMPER_CONN_CONFIRMING;
            m_RemoteIds.id = Z_ReadLE32(p + 9);
            m_RemoteIds.serial = Z_ReadLE32(p + 13);
            QueueConfirm(4);
            m_LastHandshakeSend = now;
        }
        break;
    case 4:
        if (size == 23 && Z_ReadLE32(p + 5) == m_LocalIds.serial) {
            if (m_State == PUMPER_CONN_ACCEPTING) {
                Connected(now, p);
                QueueConfirm(5);
            } else if (m_State == PUMPER_CONN_CONNECTED) {
                // The peer repeats type 4 when our type 5 was lost. It is answered again without
                // calling Connected, which would set the numbering back.
                QueueConfirm(5);
            }
        }
        break;
    case 5:
        if (m_State == PUMPER_CONN_CONFIRMING && size == 23 && Z_ReadLE32(p + 5) == m_LocalIds.serial)
            Connected(now, p);
        break;
    case 6:
        // The key was given to the peer in our confirmation, so a packet that merely guesses the
        // id does not end the connection.
        if (size == 11 && Z_ReadLE32(p + 5) == m_LocalIds.key) {
            uint8_t reply[9];
            reply[0] = 7;
            Z_WriteLE32(reply + 1, m_RemoteIds.id);
            Z_WriteLE32(reply + 5, m_RemoteIds.key);
            SendDirectPacket(from, reply, sizeof reply);
            const uint32_t detail = p[10];
            m_Pool->Release(buffer);
            Disconnected(PUMPER_REASON_PEER_NOTICE, detail);
            return;
        }
        break;
    case 7:
        if (size == 9 && Z_ReadLE32(p + 5) == m_LocalIds.key) {
            m_Pool->Release(buffer);
            // The peer has answered our notice, so the reason and detail given to Disconnect are
            // reported now.
            Disconnected(m_LingerReason, m_LingerDetail);
            return;
        }
        break;
    case 8:
        if (size == 11 && Z_ReadLE32(p + 5) == m_LocalIds.key) {
            const uint32_t detail = p[10];
            m_Pool->Release(buffer);
            Disconnected(PUMPER_REASON_PEER_ABORT, detail);
            return;
        }
        break;
    case 9: {
        if (m_State != PUMPER_CONN_CONNECTED || size < PUMPER_UNRELIABLE_HEADER)
            break;
        const uint32_t length = Z_ReadLE16(p + 5);
        if (size < PUMPER_UNRELIABLE_HEADER + length)
            break;
        ReadTrailingAcks(now, buffer, PUMPER_UNRELIABLE_HEADER + length, size);
        int32_t b = -1;
        // An unreliable message that finds no room is just lost. The state is tested again because
        // handling the acknowledgements comes in between.
        if (m_State != PUMPER_CONN_CONNECTED || ReceiveCapacity() == 0 || (b = TakeBlock()) < 0)
            break;
        m_Pool->Advance(buffer, PUMPER_UNRELIABLE_HEADER);
        m_Blocks[b].buffer = buffer;
        m_Blocks[b].time = now;
        Deliver(b, 1);
        return;
    }
    case 10:
    case 11:
    case 12:
    case 13: {
        if (size < PUMPER_RELIABLE_HEADER || size < PUMPER_RELIABLE_HEADER + Z_ReadLE16(p + 7))
            break;
        if (m_State == PUMPER_CONN_DISCONNECTING) {
            // A lingering end no longer delivers, but it still acknowledges, so the peer's own
            // sends can complete instead of being repeated.
            QueueAck(now, Z_ReadLE16(p + 5));
            break;
        }
        if (m_State != PUMPER_CONN_CONNECTED)
            break;
        OnReliable(now, type, buffer, size);
        return;
    }
    case 14: {
        if ((m_State != PUMPER_CONN_CONNECTED && m_State != PUMPER_CONN_DISCONNECTING) || size < 7)
            break;
        const uint32_t count = Z_ReadLE16(p + 5);
        // The size must match the count exactly, which also keeps the reads below inside the
        // packet.
        if (size != 7 + 2 * count)
            break;
        std::vector<uint16_t> acks(count);
        for (uint32_t i = 0; i < count; ++i)
            acks[i] = Z_ReadLE16(p + 7 + 2 * i);
        m_Pool->Release(buffer);
        for (uint16_t s : acks) {
            OnAck(now, s);
            if (m_State == PUMPER_CONN_FREE)
                break;
        }
        return;
    }
    default:
        break;
    }
    m_Pool->Release(buffer);
}

// Hands out a message and its buffer, together with any fragments chained behind it. It also works
// while lingering, so the owner can still collect what had arrived.
NetBufferHandle PumperConn::Receive(uint32_t node)
{
    if (m_State == PUMPER_CONN_FREE || m_Inbox.Empty())
        return nullptr;
    int32_t b = m_Inbox.head;
    if (node != 0) {
        // Null also covers a number that is out of range or was already taken, since the freed
        // block is no longer of kind 5.
        if (node > m_BlockCount || m_Blocks[node - 1].kind != 5)
            return nullptr;
        b = static_cast<int32_t>(node - 1);
    }
    if (b == m_Assembly)
        return nullptr;
    m_Inbox.Remove(m_Blocks.data(), b);
    NetBufferHandle buffer = m_Blocks[b].buffer;
    m_Blocks[b].buffer = nullptr;
    FreeBlock(b);
    // Restarts the linger limit that Update checks, so an owner still reading is not cut off.
    m_LastTaken = Z_GetTickCount();
    return buffer;
}

// A loopback has nothing to do here because QueueSend delivers on the spot.
void PumperConn::Update(uint32_t now)
{
    if (m_State == PUMPER_CONN_FREE || m_State == PUMPER_CONN_LOOPBACK)
        return;
    m_Limiter.Refill(now);
    if (m_State == PUMPER_CONN_DISCONNECTING) {
        if (Z_TickElapsed(m_LastTaken, now) > PUMPER_LINGER_LIMIT) {
            Disconnected(m_LingerReason, m_LingerDetail);
            return;
        }
        // The notice waits until every queued packet has left and the reliable ones are
        // acknowledged, so nothing sent before the disconnect is lost. A queued notice sits in the
        // ready list itself and blocks a second one until it is gone.
        if (m_Held.Empty() && m_Ready.Empty() && m_Sent.Empty() && Z_TickDiff(m_NoticeBase, now) >= m_Rtt.Timeout()) {
            // Repeated at the retransmission time-out until answered.
            QueueNotice();
            m_NoticeBase = now;
        }
    }
    if (m_State == PUMPER_CONN_REQUESTING || m_State == PUMPER_CONN_ACCEPTING || m_State == PUMPER_CONN_CONFIRMING) {
        // Counted from the start of the handshake, however often packets were repeated. An
        // accepting end reaches this limit when the confirmation never comes.
        if (Z_TickElapsed(m_StateTime, now) > m_HandshakeTimeout) {
            Abort(PUMPER_REASON_HANDSHAKE_TIMEOUT, 0);
            return;
        }
        if (m_State == PUMPER_CONN_REQUESTING && Z_TickElapsed(m_LastHandshakeSend, now) > m_HandshakeResend)
            QueueRequest(now);
        else if (m_State == PUMPER_CONN_CONFIRMING && Z_TickElapsed(m_LastHandshakeSend, now) > m_HandshakeResend) {
            QueueConfirm(4);
            m_LastHandshakeSend = now;
        }
    }
    // Resends and new sends go first so they can carry pending acknowledgements; SendAcks then
    // packs what is left into packets of its own.
    UpdateResends(now);
    UpdateSends(now);
    SendAcks(now);
}

uint32_t PumperConn::GetAddress(NetAddress* address) const
{
    // Fails during the handshake and while lingering, although the address is already or still
    // known then.
    if (m_State != PUMPER_CONN_LOOPBACK && m_State != PUMPER_CONN_CONNECTED)
        return 0;
    if (address)
        *address = m_PeerAddress;
    return 1;
}

// Yields 0 unless the connection is usable, so the result is not fit for finding one that is still
// shaking hands or lingering.
uint32_t PumperConn::GetId() const
{
    return m_State == PUMPER_CONN_LOOPBACK || m_State == PUMPER_CONN_CONNECTED ? m_LocalIds.id : 0;
}

uint32_t PumperConn::GetSerial() const
{
    return m_State == PUMPER_CONN_LOOPBACK || m_State == PUMPER_CONN_CONNECTED ? m_LocalIds.serial : 0;
}

// Both periods start afresh. From then on OnPacket renews the time of the first with each accepted
// packet, and Send that of the second.
void PumperConn::SetTimeouts(uint32_t a, uint32_t b)
{
    const uint32_t now = Z_GetTickCount();
    m_TimeoutA = a;
    m_TimeoutATime = now;
    m_TimeoutB = b;
    m_TimeoutBTime = now;
}
