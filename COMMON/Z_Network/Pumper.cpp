/*
 * Runs packet connections over one datagram socket, or over loopback alone, for an owner that
 * polls or supplies a thread. Outgoing packets are copied into pool buffers and queued in I/O
 * records, which Update hands to the socket. Posted receives come back through RecvComplete, where
 * the first byte of a datagram decides whether a connection, the direct inbox or the handshake
 * code gets it. Results reach the owner as queued events, called out by DispatchEvents without the
 * lock. Create comes first, and Update has to keep running while closing, because it is what
 * finishes a Close.
 */
#include "Z_Network/Pumper.h"

#include <cstring>

#include "Platform/PlatSocket.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Timer.h"

namespace {

// Shared by every Pumper in the process. A source that should also supply the serial counter and
// the slot generations has to be set before Create, which draws them.
PumperRandomProc sRandomProc = nullptr;
void* sRandomUser = nullptr;

// The kind tells which list a record is on: free, send queue, sends in flight, posted receives or
// direct inbox. Completions are matched against it, so kind and list have to change together.
enum : uint32_t {
    kIOFree = 0,
    kIOSendQueued = 1,
    kIOSendInFlight = 2,
    kIOReceivePosted = 3,
    kIODirectWaiting = 4,
};

}  // namespace

void Pumper_SetRandomSource(PumperRandomProc proc, void* user)
{
    sRandomProc = proc;
    sRandomUser = user;
}

uint32_t Pumper_Random()
{
    if (sRandomProc)
        return sRandomProc(sRandomUser);
    uint32_t v = 0;
    PlatSocket_SystemRandom(&v, sizeof v);
    return v;
}

Pumper::Pumper()
    : m_State(PUMPER_NOT_CREATED), m_Pool(nullptr), m_Log(0), m_ReceivesThisCall(0), m_TimeoutA(0), m_TimeoutB(0),
      m_TickHandle(nullptr), m_Thread(nullptr), m_OnClosed(nullptr), m_OnClosedUser(nullptr), m_AcceptConnections(0),
      m_AllowSameAddress(0), m_RequiredPort(0), m_SerialCounter(0), m_MaxMessage(0), m_ReceivesPosted(0), m_IOCount(0),
      m_MoreToReceive(0), m_InUpdateRecvs(0), m_SocketCreated(0)
{
    for (int i = 0; i < 4; ++i) {
        m_Callbacks[i] = nullptr;
        m_CallbackUsers[i] = nullptr;
    }
}

Pumper::~Pumper()
{
    Destroy();
}

uint32_t Pumper::Now() const
{
    return Z_GetTickCount();
}

void Pumper::Log(const char* text)
{
    Z_LOG(m_Log, -1, Z_String(text));
}

void Pumper::TickItem(void* user, void*)
{
    static_cast<Pumper*>(user)->Update(0);
}

// The result travels through m_SocketCreated because an item procedure returns nothing. Create
// fills m_SocketParams and clears the flag beforehand, and reads it straight after the call.
void Pumper::CreateSocketOnOwner(void* user, void*)
{
    Pumper* self = static_cast<Pumper*>(user);
    self->m_SocketCreated = self->m_Socket->Create(self->m_SocketParams);
}

void Pumper::DestroySocketOnOwner(void* user, void*)
{
    Pumper* self = static_cast<Pumper*>(user);
    if (self->m_Socket)
        self->m_Socket->Destroy();
}

// Builds everything under the lock and collects success in one flag, so that each failure past the
// argument checks ends in the same Destroy. Returns 0 on failure, and also when the object is
// already created; in that case nothing is changed.
uint32_t Pumper::Create(const PumperConfig& config, NetBufferPool* pool, Z_ThreadCaller* thread)
{
    if (m_State != PUMPER_NOT_CREATED)
        return 0;
    if (!config.IsValid() || pool == nullptr)
        return 0;
    m_Lock.Enter();
    m_Pool = pool;
    m_Config = config;
    // Receives and sends both lock buffers of this size, so a pool with smaller blocks could never
    // serve them.
    bool ok = pool->BlockSize() >= config.maxMessage + PUMPER_RELIABLE_HEADER;
    if (ok && thread) {
        m_Thread = thread;
        thread->SetBusy();
        m_TickHandle = thread->AddItem(&Pumper::TickItem, this, nullptr);
        ok = m_TickHandle != nullptr;
    }
    if (ok && config.socketMode != 0) {
        m_SocketParams = DGramSocketParams();
        m_SocketParams.mode = config.socketMode;
        m_SocketParams.port = config.port;
        m_SocketParams.maxDatagram =
            config.maxMessage + PUMPER_RELIABLE_HEADER > 23 ? config.maxMessage + PUMPER_RELIABLE_HEADER : 23;
        m_SocketParams.overlappedOps = config.overlappedOps;
        m_SocketParams.pendingWrites = config.pendingWrites;
        m_SocketParams.pendingReads = config.pendingReads;
        m_SocketParams.pool = pool;
        m_SocketParams.log = config.log;
        m_Socket = std::make_unique<DGramSocket>();
        m_SocketCreated = 0;
        if (m_Thread)
            m_Thread->CallOnOwnerThread(&Pumper::CreateSocketOnOwner, this, nullptr);
        else
            CreateSocketOnOwner(this, nullptr);
        ok = m_SocketCreated != 0;
    }
    if (ok) {
        m_IOCount = config.ioRecords;
        // The vector keeps this size until Destroy. Lists link records by index, with negative
        // meaning none, and completions carry the index as their context.
        m_IORecords.assign(m_IOCount, IORecord{kIOFree, 0, nullptr, -1, -1});
        for (uint32_t i = 0; i < m_IOCount; ++i)
            m_IOFreeList.PushBack(m_IORecords.data(), static_cast<int32_t>(i));
        m_MaxMessage = config.maxMessage;
        m_ReceivesPosted = config.receivesPosted;
        m_SerialCounter = Pumper_Random();
        m_Slots.resize(config.maxConnections);
        for (uint32_t i = 0; i < config.maxConnections; ++i) {
            Slot& s = m_Slots[i];
            s.index = i;
            // A random start makes it unlikely that ids of an earlier run match the new ones.
            s.generation = Pumper_Random() & 0xFFFFu;
            s.conn = std::make_unique<PumperConn>(m_Socket.get(), this, pool, config);
            s.list = 0;
            m_FreeSlots.PushBack(m_Slots.data(), static_cast<int32_t>(i));
        }
        m_State = config.socketMode != 0 ? PUMPER_RUNNING : PUMPER_RUNNING_NO_SOCKET;
        m_Log = config.log;
        m_AcceptConnections = config.acceptConnections;
        m_AllowSameAddress = config.allowSameAddress;
        m_RequiredPort = config.requiredPort;
    }
    // Destroy clears m_Thread on the failure path, so the pointer is kept here for the ClearBusy
    // that balances SetBusy above.
    Z_ThreadCaller* busy = m_Thread;
    if (!ok) {
        m_State = PUMPER_RUNNING;  // let Destroy run its full course
        Destroy();
    }
    if (busy)
        busy->ClearBusy();
    m_Lock.Leave();
    return ok ? 1 : 0;
}

// Ends the connections, hands queued sends to the socket, takes the socket down and then frees the
// tables. Create and Update call it with the lock already held, so the lock has to be re-entrant.
// A second call finds nothing left and returns.
void Pumper::Destroy()
{
    m_Lock.Enter();
    if (m_State == PUMPER_NOT_CREATED && !m_Socket && m_Slots.empty() && m_IORecords.empty() && !m_Thread) {
        m_Lock.Leave();
        return;
    }
    for (Slot& s : m_Slots)
        if (s.conn)
            s.conn->Abort(PUMPER_REASON_LOCAL_ABORT, 0);
    const uint32_t now = Now();
    UpdateSends(now);
    // From here on, completions that arrive while the socket goes down only release their buffer;
    // they touch no record and queue no event.
    m_State = PUMPER_NOT_CREATED;
    m_Lock.Leave();

    if (m_Socket) {
        if (m_Thread && m_TickHandle)
            m_Thread->CallOnOwnerThread(&Pumper::DestroySocketOnOwner, this, nullptr);
        else
            m_Socket->Destroy();
    }

    m_Lock.Enter();
    // The connections hold a plain pointer to the socket, so they go before the socket object
    // does.
    m_Slots.clear();
    m_FreeSlots.Clear();
    m_ActiveSlots.Clear();
    m_ReservedSlots.Clear();
    m_Socket.reset();
    // The handle is null when AddItem failed in Create; then there is no item to take off the
    // thread.
    if (m_Thread && m_TickHandle)
        m_Thread->RemoveItem(m_TickHandle);
    m_TickHandle = nullptr;
    m_Thread = nullptr;
    // Whatever still waits in a record (direct datagrams, queued sends) goes back.
    for (IORecord& r : m_IORecords)
        if (r.buffer && m_Pool)
            m_Pool->Release(r.buffer);
    m_IORecords.clear();
    m_IOFreeList.Clear();
    m_SendQueue.Clear();
    m_SendsInFlight.Clear();
    m_ReceivesPostedList.Clear();
    m_DirectInbox.Clear();
    // Events not dispatched by now are dropped, so their callbacks do not run.
    m_Events.clear();
    m_Pool = nullptr;
    m_Log = 0;
    m_OnClosed = nullptr;
    m_OnClosedUser = nullptr;
    m_AcceptConnections = m_AllowSameAddress = m_RequiredPort = 0;
    m_Lock.Leave();
}

// Starts a graceful end and returns at once. Update notices when the last active slot is gone,
// destroys the object and calls onClosed. Without a created object onClosed runs right here. A
// second Close only replaces the callback, since the connections have already been told.
void Pumper::Close(uint32_t detail, void (*onClosed)(void*), void* user)
{
    m_Lock.Enter();
    if (m_State == PUMPER_NOT_CREATED) {
        m_Lock.Leave();
        if (onClosed)
            onClosed(user);
        return;
    }
    m_OnClosed = onClosed;
    m_OnClosedUser = user;
    if (m_State != PUMPER_CLOSING) {
        m_State = PUMPER_CLOSING;
        const uint32_t now = Now();
        // The next index is read first, because Disconnect may end in QueueDisconnected, which
        // moves the slot to the free list; its link would then lead the walk through free slots.
        for (int32_t i = m_ActiveSlots.head; i >= 0;) {
            const int32_t next = m_Slots[i].next;
            m_Slots[i].conn->Disconnect(now, PUMPER_REASON_LOCAL_CLOSE, detail);
            i = next;
        }
    }
    m_Lock.Leave();
}

// One turn of the machine: queued sends go out, receives are posted, the socket runs and then each
// active connection. With an owner thread, TickItem calls this with 0, so events wait until
// somebody calls DispatchEvents or passes a nonzero dispatch.
void Pumper::Update(uint32_t dispatch)
{
    if (dispatch)
        DispatchEvents();
    m_Lock.Enter();
    // When a thread was supplied, only that thread gets past this point. Update(1) from elsewhere
    // delivers events and does nothing more.
    if ((m_Thread && !m_Thread->IsOwnerThread()) || m_State == PUMPER_NOT_CREATED) {
        m_Lock.Leave();
        return;
    }
    const uint32_t now = Now();
    if (m_State == PUMPER_CLOSING && m_ActiveSlots.Empty()) {
        // Copied because Destroy clears both members. The callback runs after Leave and is the
        // last step, so nothing here touches the object once the owner has been told.
        void (*onClosed)(void*) = m_OnClosed;
        void* user = m_OnClosedUser;
        Destroy();
        m_Lock.Leave();
        if (onClosed)
            onClosed(user);
        return;
    }
    UpdateSends(now);
    UpdateRecvs(now);
    if (m_Socket)
        m_Socket->Update();
    for (int32_t i = m_ActiveSlots.head; i >= 0;) {
        const int32_t next = m_Slots[i].next;
        m_Slots[i].conn->Update(now);
        i = next;
    }
    m_Lock.Leave();
}

// Takes the lock once per event and lets go of it before the callback, so a callback can call back
// into this object. Events queued meanwhile are delivered by the same loop. An event whose kind
// has no callback is discarded.
void Pumper::DispatchEvents()
{
    while (true) {
        m_Lock.Enter();
        if (m_Events.empty()) {
            m_Lock.Leave();
            return;
        }
        const PumperEvent e = m_Events.front();
        m_Events.pop_front();
        PumperCallback callback = e.kind < 4 ? m_Callbacks[e.kind] : nullptr;
        void* user = e.kind < 4 ? m_CallbackUsers[e.kind] : nullptr;
        m_Lock.Leave();
        if (callback)
            callback(e, user);
    }
}

void Pumper::SetCallback(uint32_t kind, PumperCallback callback, void* user)
{
    Z_AutoLock lock(m_Lock);
    if (m_State == PUMPER_NOT_CREATED || kind > 3)
        return;
    m_Callbacks[kind] = callback;
    m_CallbackUsers[kind] = user;
}

// Builds the identity of a new connection. The id holds the slot index in its low 16 bits and the
// generation above: slot 3 with generation 0x12 gives 0x00120003. The generation then moves on, so
// the next user of the slot gets another id and calls with the old one can be told apart.
PumperIds Pumper::MakeIds(uint32_t slot)
{
    Slot& s = m_Slots[slot];
    PumperIds ids;
    ids.id = s.index | (s.generation << 16);
    s.generation = (s.generation + 1) & 0xFFFFu;
    // All ones is never handed out as an id. Only index 0xFFFF with generation 0xFFFF yields it,
    // and the next generation, 0, avoids it.
    if (ids.id == 0xFFFFFFFFu) {
        ids.id = s.index | (s.generation << 16);
        s.generation = (s.generation + 1) & 0xFFFFu;
    }
    ids.serial = m_SerialCounter++;
    // Serial and key are both kept from being 0: the serial takes the counter's next value, the
    // key becomes 1.
    if (ids.serial == 0)
        ids.serial = m_SerialCounter++;
    ids.key = Pumper_Random();
    if (ids.key == 0)
        ids.key = 1;
    ids.firstSequence = Pumper_Random() & 0xFFFFu;
    ids.maxMessage = m_MaxMessage;
    return ids;
}

// The list number is an index into this array: 0 free, 1 active, 2 reserved. Slot::list has to
// name the list the slot is really on, because Remove is called on that one.
void Pumper::MoveSlot(int32_t slot, uint32_t list)
{
    Slot& s = m_Slots[slot];
    PumperList* lists[3] = {&m_FreeSlots, &m_ActiveSlots, &m_ReservedSlots};
    if (s.list == list)
        return;
    lists[s.list]->Remove(m_Slots.data(), slot);
    lists[list]->PushBack(m_Slots.data(), slot);
    s.list = list;
}

// The slot counts as active at once, before its connection is started. Returns a negative index
// when no slot is free.
int32_t Pumper::TakeFreeSlot()
{
    const int32_t slot = m_FreeSlots.head;
    if (slot >= 0)
        MoveSlot(slot, 1);
    return slot;
}

// Looks only at the slot index in the low 16 bits, so an id from an earlier use of the slot finds
// its present connection. Callers that need the exact connection compare GetLocalId with the whole
// id.
PumperConn* Pumper::FindConn(PumperConnId id)
{
    const uint32_t index = id & 0xFFFFu;
    if (index >= m_Slots.size())
        return nullptr;
    return m_Slots[index].conn.get();
}

// --- Sending ------------------------------------------------------------------

void Pumper::UpdateSends(uint32_t now)
{
    (void)now;
    while (!m_SendQueue.Empty()) {
        const int32_t r = m_SendQueue.PopFront(m_IORecords.data());
        IORecord& rec = m_IORecords[r];
        // The record is marked and listed before SendTo, so that a completion running inside that
        // call would already find it in flight.
        rec.kind = kIOSendInFlight;
        m_SendsInFlight.PushBack(m_IORecords.data(), r);
        DGramCompletion c;
        c.proc = &Pumper::SendComplete;
        c.context = this;
        c.record = static_cast<uintptr_t>(r);
        if (!m_Socket || !m_Socket->SendTo(rec.buffer, c)) {
            if (m_Pool)
                m_Pool->Release(rec.buffer);
            rec.buffer = nullptr;
            ReturnRecord(m_SendsInFlight, r);
            Log("Pumper: SendTo() failed in Pumper::UpdateSends()");
            // The failed packet is gone, but the rest of the queue stays for the next Update.
            return;
        }
    }
}

// Receives the buffer back from the socket, whether the send worked or not. A failure is only
// logged; nothing is queued again from here.
void Pumper::SendComplete(uint32_t success, NetBufferHandle buffer, void* transport, uintptr_t record)
{
    Pumper* self = static_cast<Pumper*>(transport);
    Z_AutoLock lock(self->m_Lock);
    if (self->m_State == PUMPER_NOT_CREATED || record >= self->m_IORecords.size()) {
        if (self->m_Pool)
            self->m_Pool->Release(buffer);
        return;
    }
    if (!success)
        self->Log("Pumper:  Send failure indicated in Pumper::SendComplete()");
    self->m_Pool->Release(buffer);
    const int32_t r = static_cast<int32_t>(record);
    // The record is freed only if it still belongs to this very send; otherwise it may already
    // serve another operation.
    if (self->m_IORecords[r].kind == kIOSendInFlight && self->m_IORecords[r].buffer == buffer) {
        self->m_IORecords[r].buffer = nullptr;
        self->ReturnRecord(self->m_SendsInFlight, r);
    }
}

// The record has to be on the list passed in. The buffer is not released, only forgotten, so the
// caller must first have released it or handed it on.
void Pumper::ReturnRecord(PumperList& from, int32_t record)
{
    from.Remove(m_IORecords.data(), record);
    IORecord& rec = m_IORecords[record];
    rec.kind = kIOFree;
    rec.time = 0;
    rec.buffer = nullptr;
    m_IOFreeList.PushBack(m_IORecords.data(), record);
}

// Copies the chain into one pool buffer and queues it; nothing is sent until UpdateSends runs.
// Since the bytes are copied, segments may live on the caller's stack. Returns 0 without queueing
// when the buffer, the record or the room in the block is lacking.
uint32_t Pumper::SendPacket(const NetAddress& address, const PumperChain& chain, const char* poolFailure,
                            const char* recordFailure)
{
    NetBufferHandle buffer = m_Pool ? m_Pool->Lock(m_MaxMessage + PUMPER_RELIABLE_HEADER) : nullptr;
    if (!buffer) {
        Log(poolFailure);
        return 0;
    }
    const int32_t r = m_IOFreeList.PopFront(m_IORecords.data());
    if (r < 0) {
        m_Pool->Release(buffer);
        Log(recordFailure);
        return 0;
    }
    uint32_t guard = 0;
    for (PumperSegment* s = chain.first; s && guard < 64; s = s->next, ++guard) {
        if (!m_Pool->Write(buffer, s->data, s->length, true)) {
            m_Pool->Release(buffer);
            // The record is on no list at this moment, so it goes straight back to the free list;
            // ReturnRecord would try to remove it from one.
            m_IORecords[r].kind = kIOFree;
            m_IOFreeList.PushBack(m_IORecords.data(), r);
            return 0;
        }
    }
    m_Pool->SetAddress(buffer, address);
    IORecord& rec = m_IORecords[r];
    rec.kind = kIOSendQueued;
    rec.time = Now();
    rec.buffer = buffer;
    m_SendQueue.PushBack(m_IORecords.data(), r);
    return 1;
}

uint32_t Pumper::SendConnectionlessPacket(const NetAddress& address, const PumperChain& chain)
{
    return SendPacket(address, chain,
                      "Pumper: Message pool Lock() failed in Pumper::SendConnectionlessPacket(), out of message "
                      "pool space!",
                      "Pumper: m_IOFreeList.RemoveHead() failed in Pumper::SendConnectionlessPacket(), no free "
                      "buffers!");
}

// Ten bytes: type 1, the reason, then the requester's own id and serial, little-endian.
// OnRejection on the other side uses the id to find its connection and hands it the serial.
uint32_t Pumper::SendRejectionPacket(const NetAddress& address, uint32_t reason, uint32_t id, uint32_t serial)
{
    uint8_t p[10];
    p[0] = 1;
    p[1] = static_cast<uint8_t>(reason);
    Z_WriteLE32(p + 2, id);
    Z_WriteLE32(p + 6, serial);
    PumperSegment seg{10, p, nullptr};
    PumperChain chain{10, &seg, &seg};
    return SendPacket(address, chain, "Pumper: Message pool Lock() failed in Pumper::SendRejectionPacket()",
                      "Pumper: m_IOFreeList.RemoveHead() failed in Pumper::SendRejectionPacket()");
}

uint32_t Pumper::SendDirect(const NetAddress& address, const void* data, uint32_t length)
{
    PumperSegment seg{length, data, nullptr};
    PumperChain chain{length, &seg, &seg};
    return SendDirectChain(address, chain);
}

uint32_t Pumper::SendDirectChain(const NetAddress& address, const PumperChain& chain)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING || chain.total > m_MaxMessage)
        return 0;
    uint8_t header[3];
    header[0] = 0;
    Z_WriteLE16(header + 1, static_cast<uint16_t>(chain.total));
    // The header is put in front as a segment of its own, so the caller's chain stays unchanged. A
    // payload of 5 bytes makes a datagram of 8 with 5 in its length field.
    PumperSegment head{3, header, chain.first};
    PumperChain full{chain.total + 3, &head, chain.last ? chain.last : &head};
    return SendConnectionlessPacket(address, full);
}

// Hands over the buffer of a waiting direct datagram, which the caller then has to release. node
// is the data value of the direct event; 0 takes the oldest one waiting.
NetBufferHandle Pumper::ReceiveDirect(uint32_t node)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING || m_DirectInbox.Empty())
        return nullptr;
    int32_t r = m_DirectInbox.head;
    if (node != 0) {
        // Events carry the record index plus one, which leaves 0 free for "oldest". A node past
        // the table, or whose record is not waiting in the inbox, gives null.
        r = static_cast<int32_t>(node - 1);
        if (node > m_IORecords.size() || m_IORecords[r].kind != kIODirectWaiting)
            return nullptr;
    }
    NetBufferHandle buffer = m_IORecords[r].buffer;
    m_IORecords[r].buffer = nullptr;
    ReturnRecord(m_DirectInbox, r);
    return buffer;
}

// --- Receiving ----------------------------------------------------------------

void Pumper::UpdateRecvs(uint32_t now)
{
    if (m_InUpdateRecvs) {
        // Called from a completion inside the loop below: the loop posts the
        // next receive, so a burst of dropped datagrams never nests calls.
        m_MoreToReceive = 1;
        return;
    }
    // While this is set, a nested call only raises m_MoreToReceive, and the loop below picks that
    // up.
    m_InUpdateRecvs = 1;
    UpdateRecvsLoop(now);
    m_InUpdateRecvs = 0;
}

void Pumper::UpdateRecvsLoop(uint32_t now)
{
    m_ReceivesThisCall = 0;
    if (m_State != PUMPER_RUNNING && m_State != PUMPER_CLOSING)
        return;
    if (!m_Socket)
        return;
    m_MoreToReceive = 1;
    // Each turn posts one receive and goes on only if a completion inside RecvFrom raised the flag
    // again. With four wanted and no completion during the call, one is posted now and further
    // ones by later calls.
    while (m_ReceivesPostedList.count < m_ReceivesPosted && m_MoreToReceive) {
        m_MoreToReceive = 0;
        ++m_ReceivesThisCall;
        NetBufferHandle buffer = m_Pool->Lock(m_MaxMessage + PUMPER_RELIABLE_HEADER);
        if (!buffer) {
            Log("Pumper: Message pool Lock() failed in Pumper::UpdateRecvs()");
            --m_ReceivesThisCall;
            return;
        }
        const int32_t r = m_IOFreeList.PopFront(m_IORecords.data());
        if (r < 0) {
            m_Pool->Release(buffer);
            Log("Pumper: m_IOFreeList.RemoveHead() failed in Pumper::UpdateRecvs()");
            --m_ReceivesThisCall;
            return;
        }
        IORecord& rec = m_IORecords[r];
        rec.kind = kIOReceivePosted;
        rec.time = now;
        rec.buffer = buffer;
        m_ReceivesPostedList.PushBack(m_IORecords.data(), r);
        DGramCompletion c;
        c.proc = &Pumper::RecvComplete;
        c.context = this;
        c.record = static_cast<uintptr_t>(r);
        if (!m_Socket->RecvFrom(buffer, c)) {
            // The completion has not run: the record is still posted.
            if (m_IORecords[r].kind == kIOReceivePosted && m_IORecords[r].buffer == buffer) {
                m_Pool->Release(buffer);
                m_IORecords[r].buffer = nullptr;
                ReturnRecord(m_ReceivesPostedList, r);
            }
            Log("Pumper: RecvFrom() failed in Pumper::UpdateRecvs()");
            --m_ReceivesThisCall;
            return;
        }
    }
}

// The completion counts only if its record is still posted with this same buffer. In every other
// case the buffer goes back to the pool and the record is left as it is.
void Pumper::RecvComplete(uint32_t success, NetBufferHandle buffer, void* transport, uintptr_t record)
{
    Pumper* self = static_cast<Pumper*>(transport);
    const uint32_t now = self->Now();
    Z_AutoLock lock(self->m_Lock);
    if (self->m_State == PUMPER_NOT_CREATED || record >= self->m_IORecords.size() ||
        self->m_IORecords[record].kind != kIOReceivePosted || self->m_IORecords[record].buffer != buffer) {
        if (self->m_Pool)
            self->m_Pool->Release(buffer);
        return;
    }
    self->OnRecv(now, success, buffer, static_cast<int32_t>(record));
}

// Feeds a datagram in as if the socket had received it: it gets a buffer and a posted record, then
// takes the normal path through OnRecv. Data longer than a block is cut to the block size. A
// result of 1 means it was processed, not that its content was accepted; an empty datagram also
// returns 1 and is dropped.
uint32_t Pumper::InjectDatagram(const NetAddress& from, const void* data, uint32_t length)
{
    Z_AutoLock lock(m_Lock);
    if ((m_State != PUMPER_RUNNING && m_State != PUMPER_CLOSING) || !m_Pool)
        return 0;
    if (length > m_Pool->BlockSize())
        length = m_Pool->BlockSize();
    NetBufferHandle buffer = m_Pool->Lock(length);
    if (!buffer)
        return 0;
    const int32_t r = m_IOFreeList.PopFront(m_IORecords.data());
    if (r < 0) {
        m_Pool->Release(buffer);
        return 0;
    }
    m_Pool->Write(buffer, data, length, true);
    m_Pool->SetAddress(buffer, from);
    IORecord& rec = m_IORecords[r];
    rec.kind = kIOReceivePosted;
    rec.time = Now();
    rec.buffer = buffer;
    // The branches of OnRecv take the record off this list, so it has to be put there even though
    // no receive was posted.
    m_ReceivesPostedList.PushBack(m_IORecords.data(), r);
    OnRecv(rec.time, 1, buffer, r);
    return 1;
}

// Sorts a datagram by its first byte: 0 direct, 1 rejection, 2 connection request, 3 to 14 for an
// existing connection. Each branch has to settle two things, the buffer and the record, by
// releasing them or passing them on.
void Pumper::OnRecv(uint32_t now, uint32_t success, NetBufferHandle buffer, int32_t record)
{
    m_IORecords[record].buffer = nullptr;
    // The record is freed before UpdateRecvs, so the receive posted in its place can use both the
    // record and the buffer just returned.
    auto drop = [&]() {
        m_Pool->Release(buffer);
        ReturnRecord(m_ReceivesPostedList, record);
        UpdateRecvs(now);
    };
    if (!success) {
        Log("Pumper:  Recv failure indicated in Pumper::RecvComplete()");
        drop();
        return;
    }
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(buffer, &size);
    if (size == 0 || !p) {
        drop();
        return;
    }
    const uint32_t type = p[0];
    if (type >= 3 && type <= 14) {
        // Connection packets carry the receiver's id in bytes 1 to 4, so fewer than 5 bytes cannot
        // name one. FindConn checks only the slot, which is why the full id is passed on to
        // OnPacket.
        PumperConn* conn = size >= 5 ? FindConn(Z_ReadLE32(p + 1)) : nullptr;
        if (!conn) {
            drop();
            return;
        }
        // From here the connection has the buffer, and the record is already free again for
        // whatever is sent next.
        ReturnRecord(m_ReceivesPostedList, record);
        conn->OnPacket(now, type, Z_ReadLE32(p + 1), buffer);
        m_MoreToReceive = 1;
        return;
    }
    if (type == 0) {
        OnDirect(now, buffer, record);
    } else if (type == 1) {
        OnRejection(buffer);
        ReturnRecord(m_ReceivesPostedList, record);
    } else if (type == 2) {
        // Freed first because OnRequest may answer with a rejection, and that needs a free record;
        // this one may be the only one.
        ReturnRecord(m_ReceivesPostedList, record);
        OnRequest(now, buffer);
    } else {
        Log("Pumper:  Unknown packet type received in Pumper::RecvComplete()");
        drop();
        return;
    }
    m_MoreToReceive = 1;
}

void Pumper::OnDirect(uint32_t now, NetBufferHandle buffer, int32_t record)
{
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(buffer, &size);
    // The stated length has to match exactly: a datagram of 8 bytes must say 5. The size test
    // comes first, as the length field reads bytes 1 and 2.
    if (size > 2 && size == static_cast<uint32_t>(Z_ReadLE16(p + 1)) + 3 && Z_ReadLE16(p + 1) <= m_MaxMessage) {
        // The record moves directly from the posted list to the inbox and keeps its buffer. Each
        // datagram waiting there holds one record and one buffer until ReceiveDirect takes it.
        m_ReceivesPostedList.Remove(m_IORecords.data(), record);
        IORecord& rec = m_IORecords[record];
        rec.kind = kIODirectWaiting;
        rec.time = now;
        rec.buffer = buffer;
        m_DirectInbox.PushBack(m_IORecords.data(), record);
        // The reader gets the payload alone, without type and length.
        m_Pool->Advance(buffer, 3);
        PumperEvent e;
        e.kind = PUMPER_EVENT_DIRECT;
        e.connection = PUMPER_NO_ID;
        e.data = static_cast<uint32_t>(record) + 1;
        m_Events.push_back(e);
        return;
    }
    m_Pool->Release(buffer);
    ReturnRecord(m_ReceivesPostedList, record);
}

void Pumper::OnRejection(NetBufferHandle buffer)
{
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(buffer, &size);
    if (size == 10 && p[1] <= 4) {
        const uint32_t id = Z_ReadLE32(p + 2);
        PumperConn* conn = FindConn(id);
        NetAddress from;
        m_Pool->GetAddress(buffer, &from);
        // The id came from the network, so it has to equal the connection's whole current id, not
        // just its slot. The connection also receives the serial and the sender's address.
        if (conn && conn->GetLocalId() == id)
            conn->OnRejected(Z_ReadLE32(p + 6), p[1], from);
    }
    m_Pool->Release(buffer);
}

// Answers a request of 13 bytes: type, kind, the requester's id and its serial. It either repeats
// an accept, sends a rejection with a reason, or takes a slot and starts accepting. A wrong size
// is dropped without an answer.
void Pumper::OnRequest(uint32_t now, NetBufferHandle buffer)
{
    uint32_t size = 0;
    const uint8_t* p = m_Pool->GetData(buffer, &size);
    if (size != 13) {
        m_Pool->Release(buffer);
        return;
    }
    const uint32_t kind = Z_ReadLE32(p + 1);
    const uint32_t id = Z_ReadLE32(p + 5);
    const uint32_t serial = Z_ReadLE32(p + 9);
    NetAddress from;
    m_Pool->GetAddress(buffer, &from);
    // Everything needed has been copied out by now; p must not be used after this.
    m_Pool->Release(buffer);
    if (kind != 2) {
        SendRejectionPacket(from, PUMPER_REJECT_UNKNOWN_KIND, id, serial);
        return;
    }
    // A repeated request never takes a second slot: while its handshake runs
    // the accept goes out again; once the connection stands (or is ending),
    // the late copy is dropped.
    PumperConn* oldestHalfOpen = nullptr;
    PumperConn* sameAddressHalfOpen = nullptr;
    uint32_t halfOpen = 0;
    for (int32_t i = m_ActiveSlots.head; i >= 0; i = m_Slots[i].next) {
        PumperConn* c = m_Slots[i].conn.get();
        const uint32_t state = c->GetState();
        if (state == PUMPER_CONN_FREE || state == PUMPER_CONN_LOOPBACK || state == PUMPER_CONN_REQUESTING ||
            state == PUMPER_CONN_CONFIRMING)
            continue;
        const bool sameAddress = NetAddress_Same(c->GetPeerAddress(), from);
        // Address, id and serial together identify a request, so a new attempt from the same
        // address with another serial is not taken for a repeat.
        if (sameAddress && c->GetPeerId() == id && c->GetPeerSerial() == serial) {
            c->RepeatAccept(now);
            return;
        }
        if (state != PUMPER_CONN_ACCEPTING)
            continue;
        ++halfOpen;
        if (sameAddress)
            sameAddressHalfOpen = c;
        if (!oldestHalfOpen || Z_TickElapsed(c->GetStateTime(), oldestHalfOpen->GetStateTime()) > 0)
            oldestHalfOpen = c;
    }
    // This value stands for "no objection so far". The first check that fails sets the reason, so
    // a refusal for not accepting hides a wrong port.
    uint32_t reason = 0xFFFFFFFFu;
    if (!m_AcceptConnections) {
        reason = PUMPER_REJECT_NOT_ACCEPTING;
    } else if (m_RequiredPort != 0 && from.GetPort() != m_RequiredPort) {
        reason = PUMPER_REJECT_WRONG_PORT;
    } else if (!m_AllowSameAddress) {
        // Only established connections count here. A half-open one from the same address does not
        // cause a refusal, as it is replaced further down.
        for (int32_t i = m_ActiveSlots.head; i >= 0; i = m_Slots[i].next) {
            PumperConn* c = m_Slots[i].conn.get();
            if ((c->GetState() == PUMPER_CONN_CONNECTED || c->GetState() == PUMPER_CONN_LOOPBACK) &&
                NetAddress_Same(c->GetPeerAddress(), from)) {
                reason = PUMPER_REJECT_SAME_ADDRESS;
                break;
            }
        }
    }
    if (reason == 0xFFFFFFFFu) {
        // Half-open handshakes are bounded: one per source address (a newer
        // request from it replaces the older), and at most PUMPER_MAX_HALF_OPEN
        // in all (the oldest gives way), so that requests that are never
        // confirmed cannot keep every slot from a real joiner.
        PumperConn* evict = sameAddressHalfOpen;
        if (!evict && halfOpen >= PUMPER_MAX_HALF_OPEN)
            evict = oldestHalfOpen;
        if (evict)
            evict->StopAccepting(now);
    }
    // Checked after the eviction, so that a slot given back by it can serve this request.
    if (reason == 0xFFFFFFFFu && m_FreeSlots.Empty())
        reason = PUMPER_REJECT_NO_SLOT;
    if (reason != 0xFFFFFFFFu) {
        SendRejectionPacket(from, reason, id, serial);
        return;
    }
    // Cannot fail here, because an empty free list has already led to a rejection above.
    const int32_t slot = TakeFreeSlot();
    const PumperIds ids = MakeIds(static_cast<uint32_t>(slot));
    m_Slots[slot].conn->StartAccept(now, ids, from, id, serial);
}

// --- Events -------------------------------------------------------------------

void Pumper::QueueConnected(PumperConnId id, uint32_t maxMessage)
{
    PumperEvent e;
    e.kind = PUMPER_EVENT_CONNECTED;
    e.connection = id;
    e.data = maxMessage;
    m_Events.push_back(e);
}

// Ends a connection's use of its slot, with an event only if notify is set. The event keeps the
// old id, although the slot may have a new user before it is dispatched.
void Pumper::QueueDisconnected(PumperConnId id, uint32_t reason, uint32_t detail, uint32_t notify)
{
    if (notify) {
        PumperEvent e;
        e.kind = PUMPER_EVENT_DISCONNECTED;
        e.connection = id;
        e.data = reason;
        e.value = detail;
        m_Events.push_back(e);
    }
    const uint32_t index = id & 0xFFFFu;
    // Freed slots join the back of the list while TakeFreeSlot takes the front, so a slot rests as
    // long as possible before reuse. Slots that are free or reserved stay where they are.
    if (index < m_Slots.size() && m_Slots[index].list == 1)
        MoveSlot(static_cast<int32_t>(index), 0);
}

void Pumper::QueueReceived(PumperConnId id, uint32_t node)
{
    PumperEvent e;
    e.kind = PUMPER_EVENT_RECEIVED;
    e.connection = id;
    e.data = node;
    m_Events.push_back(e);
}

// --- Connections --------------------------------------------------------------

uint32_t Pumper::ConnectLoopback(PumperConnId* id)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING && m_State != PUMPER_RUNNING_NO_SOCKET)
        return 0;
    const int32_t slot = TakeFreeSlot();
    if (slot < 0)
        return 0;
    const PumperIds ids = MakeIds(static_cast<uint32_t>(slot));
    // Filled in while the lock is held, so the caller's variable is set before another thread can
    // take a related event from the queue.
    if (id)
        *id = ids.id;
    m_Slots[slot].conn->StartLoopback(Now(), ids);
    return 1;
}

uint32_t Pumper::Connect(const NetAddress& address, PumperConnId* id)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING)
        return 0;
    const int32_t slot = TakeFreeSlot();
    if (slot < 0)
        return 0;
    const PumperIds ids = MakeIds(static_cast<uint32_t>(slot));
    if (id)
        *id = ids.id;
    m_Slots[slot].conn->StartRequest(Now(), ids, address);
    m_Slots[slot].conn->SetTimeouts(m_TimeoutA, m_TimeoutB);
    return 1;
}

// Returns 1 for an unknown or outdated id too, and does nothing then. 0 means only that this
// object is not running, or is already closing.
uint32_t Pumper::Disconnect(PumperConnId id, uint32_t detail, uint32_t graceful)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING && m_State != PUMPER_RUNNING_NO_SOCKET)
        return 0;
    PumperConn* c = FindConn(id);
    if (c && c->GetState() != PUMPER_CONN_FREE && c->GetLocalId() == id) {
        if (graceful)
            c->Disconnect(Now(), PUMPER_REASON_LOCAL_CLOSE, detail);
        else
            c->Abort(PUMPER_REASON_LOCAL_ABORT, detail);
    }
    return 1;
}

uint32_t Pumper::Send(PumperConnId id, const void* data, uint32_t length, uint32_t flags)
{
    PumperSegment seg{length, data, nullptr};
    PumperChain chain{length, &seg, &seg};
    return SendChain(id, chain, flags);
}

uint32_t Pumper::SendChain(PumperConnId id, const PumperChain& chain, uint32_t flags)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING && m_State != PUMPER_RUNNING_NO_SOCKET)
        return 0;
    // Bit 0 allows a message to span several fragments and so raises the limit; without it the
    // message has to fit in one packet. The other flag bits are not passed on.
    const uint32_t limit = (flags & 1) ? m_MaxMessage * PUMPER_MAX_FRAGMENTS : m_MaxMessage;
    PumperConn* c = FindConn(id);
    if (chain.total > limit || !c || c->GetLocalId() != id)
        return 0;
    return c->Send(chain, flags & 1);
}

NetBufferHandle Pumper::Receive(PumperConnId id, uint32_t node)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING && m_State != PUMPER_RUNNING_NO_SOCKET)
        return nullptr;
    // The whole id is compared, so an old id cannot read messages of the slot's next connection.
    PumperConn* c = FindConn(id);
    if (!c || c->GetLocalId() != id)
        return nullptr;
    return c->Receive(node);
}

uint32_t Pumper::GetAddress(PumperConnId id, NetAddress* address)
{
    Z_AutoLock lock(m_Lock);
    PumperConn* c = FindConn(id);
    if (!c || c->GetLocalId() != id)
        return 0;
    return c->GetAddress(address);
}

void Pumper::SetAccepting(uint32_t accept)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING)
        return;
    m_AcceptConnections = accept;
    if (accept)
        return;
    // Handshakes already under way are told as well, not just later requests. The next index is
    // read before the call because the slot may leave the active list in it.
    for (int32_t i = m_ActiveSlots.head; i >= 0;) {
        const int32_t next = m_Slots[i].next;
        m_Slots[i].conn->StopAccepting(PUMPER_REJECT_NOT_ACCEPTING);
        i = next;
    }
}

// Half the smoothed round trip, or -1 when the id's slot index lies outside the table.
int32_t Pumper::GetLatency(PumperConnId id)
{
    Z_AutoLock lock(m_Lock);
    PumperConn* c = FindConn(id);
    return c ? static_cast<int32_t>(c->GetRtt().Latency()) : -1;
}

int32_t Pumper::GetUnackedCount(PumperConnId id)
{
    Z_AutoLock lock(m_Lock);
    PumperConn* c = FindConn(id);
    return c ? static_cast<int32_t>(c->GetSentCount()) : -1;
}

uint32_t Pumper::IsConnected(PumperConnId id)
{
    Z_AutoLock lock(m_Lock);
    PumperConn* c = FindConn(id);
    return c && c->GetLocalId() == id &&
           (c->GetState() == PUMPER_CONN_CONNECTED || c->GetState() == PUMPER_CONN_LOOPBACK);
}

// Takes a free slot out of circulation, found by the local id its connection still reports.
// TakeFreeSlot does not see it until UnreserveSlot puts it back. Id 0 is refused.
uint32_t Pumper::ReserveSlot(PumperConnId id)
{
    Z_AutoLock lock(m_Lock);
    for (int32_t i = m_FreeSlots.head; i >= 0; i = m_Slots[i].next)
        if (m_Slots[i].conn->GetLocalId() == id && id != 0) {
            // Moving the slot changes its links, so the walk has to end here.
            MoveSlot(i, 2);
            return 1;
        }
    return 0;
}

uint32_t Pumper::UnreserveSlot(PumperConnId id)
{
    Z_AutoLock lock(m_Lock);
    for (int32_t i = m_ReservedSlots.head; i >= 0; i = m_Slots[i].next)
        if (m_Slots[i].conn->GetLocalId() == id) {
            // It goes to the back of the free list, behind slots that were free before.
            MoveSlot(i, 0);
            return 1;
        }
    return 0;
}

uint32_t Pumper::GetLocalAddress(NetAddress* address, uint32_t index)
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING || !m_Socket)
        return 0;
    return m_Socket->GetLocalAddress(address, index);
}

uint16_t Pumper::GetPort()
{
    Z_AutoLock lock(m_Lock);
    return m_Socket ? m_Socket->GetPort() : 0;
}

int32_t Pumper::GetAddressKind()
{
    Z_AutoLock lock(m_Lock);
    if (m_State != PUMPER_RUNNING || !m_Socket)
        return 0;
    return static_cast<int32_t>(m_Socket->GetMode());
}

void Pumper::SetPacketLoss(uint32_t sendPercent, uint32_t receivePercent)
{
    if (m_Socket)
        m_Socket->SetPacketLoss(sendPercent, receivePercent);
}

void Pumper::SetPacketFaults(uint32_t minDelay, uint32_t maxDelay, uint32_t duplicatePercent)
{
    if (m_Socket)
        m_Socket->SetPacketFaults(minDelay, maxDelay, duplicatePercent);
}

// The values are stored for connections that Connect opens later and are applied at once to the
// active ones.
void Pumper::SetTimeouts(uint32_t a, uint32_t b)
{
    Z_AutoLock lock(m_Lock);
    m_TimeoutA = a;
    m_TimeoutB = b;
    for (int32_t i = m_ActiveSlots.head; i >= 0; i = m_Slots[i].next)
        m_Slots[i].conn->SetTimeouts(a, b);
}
