// Stand-in for the peer-to-peer session: the local session of a single-player
// game. It opens no socket (socket mode 0 only; any other mode fails to
// create), has one player (the local one, id 0, once hosted), and keeps the
// turn data that the local player sends in an in-process queue until Receive
// hands it back in net-turn order. Events are queued and delivered by Update.
#include "Z_Network/SessionPTP.h"

#include <cstring>

namespace {
constexpr uint32_t kQueueSize = 256;
constexpr uint32_t kEventQueueSize = 32;
}  // namespace

// Exists from a successful Create until Destroy. A null m_State is how the methods recognise that
// there is no session.
struct SessionPTP::State {
    bool created = false;
    NetBufferPool* pool = nullptr;
    SessionEventCallback callbacks[SESSION_EVENT_COUNT] = {};
    void* users[SESSION_EVENT_COUNT] = {};
    bool hosted = false;
    // Stays -1 after Host until Update delivers the joined event; until then SendToAll and Receive
    // return 0.
    int32_t localId = -1;
    bool inTurn[SESSION_MAX_PLAYERS] = {};
    uint32_t netTurn = 0;
    uint32_t sentNetTurn = NET_TURN_NONE;
    // Turn data of the local player, oldest first.
    struct Entry {
        uint32_t turn;
        NetBufferHandle handle;
    } queue[kQueueSize] = {};
    // The next free slot of the ring is (head + count) % size: with head 250 and count 10 it is
    // 260 % 256 = 4.
    uint32_t queueHead = 0, queueCount = 0;
    struct Event {
        uint32_t code, value;
    } events[kEventQueueSize] = {};
    uint32_t eventHead = 0, eventCount = 0;
    SessionCloseCallback closeCallback = nullptr;
    void* closeUser = nullptr;
    bool closing = false;
    uint32_t maxPlayers = 8;
    bool listed = false, open = false;
    uint32_t lagThreshold = 0;

    // Appends to the event ring. When 32 events are waiting, the new one is dropped and the older
    // ones are kept.
    void Post(uint32_t code, uint32_t value)
    {
        if (eventCount == kEventQueueSize)
            return;
        events[(eventHead + eventCount) % kEventQueueSize] = {code, value};
        ++eventCount;
    }
    // Gives the buffers still queued back to the pool, so the pool has to outlive the session.
    void ReleaseQueue()
    {
        while (queueCount) {
            pool->Release(queue[queueHead].handle);
            queueHead = (queueHead + 1) % kQueueSize;
            --queueCount;
        }
        queueHead = 0;
    }
};

SessionPTP::SessionPTP() : m_State(nullptr) {}

SessionPTP::~SessionPTP()
{
    Destroy();
}

bool SessionPTP::Create(const SessionPTPParams& params)
{
    // An existing session ends here even when the new parameters are then refused.
    Destroy();
    if (params.socketMode != 0 || !params.bufferPool)
        return false;
    m_State = new State();
    m_State->created = true;
    m_State->pool = params.bufferPool;
    m_State->maxPlayers = params.maxPlayers;
    return true;
}

void SessionPTP::Destroy()
{
    if (!m_State)
        return;
    m_State->ReleaseQueue();
    delete m_State;
    m_State = nullptr;
}

bool SessionPTP::IsCreated() const
{
    return m_State != nullptr;
}

void SessionPTP::SetEventCallback(uint32_t code, SessionEventCallback callback, void* user)
{
    if (!m_State || code >= SESSION_EVENT_COUNT)
        return;
    m_State->callbacks[code] = callback;
    m_State->users[code] = user;
}

bool SessionPTP::Host(const char*, uint32_t, const char*, uint32_t, const char*, uint32_t)
{
    if (!m_State || m_State->hosted)
        return false;
    m_State->hosted = true;
    // These only queue the events. The local id and the turn flag change when Update delivers the
    // second and third, so a host cannot send before its next delivering Update.
    m_State->Post(SESSION_EVENT_PLAYER_ADDED, 0);
    m_State->Post(SESSION_EVENT_LOCAL_PLAYER_JOINED, 0);
    m_State->Post(SESSION_EVENT_PLAYER_ENTERED_TURNS, 0);
    return true;
}

void SessionPTP::SetMaxPlayers(uint32_t count)
{
    if (m_State)
        m_State->maxPlayers = count;
}

void SessionPTP::SetListed(bool listed)
{
    if (m_State)
        m_State->listed = listed;
}

void SessionPTP::SetOpen(bool open)
{
    if (m_State)
        m_State->open = open;
}

void SessionPTP::SetLagThreshold(uint32_t milliseconds)
{
    if (m_State)
        m_State->lagThreshold = milliseconds;
}

void SessionPTP::Update(bool deliverEvents)
{
    if (!m_State)
        return;
    // A close requested by Close is carried out here, before deliverEvents is looked at. Waiting
    // events are discarded, and the callback comes last because it may destroy the session;
    // m_State is not touched after it.
    if (m_State->closing) {
        m_State->closing = false;
        for (bool& in : m_State->inTurn)
            in = false;
        m_State->ReleaseQueue();
        m_State->eventCount = 0;
        if (m_State->closeCallback)
            m_State->closeCallback(m_State->closeUser);
        return;
    }
    // Events posted by a handler wait for the next update.
    uint32_t n = deliverEvents ? m_State->eventCount : 0;
    // m_State is tested again on each round because a handler may call Destroy, and eventCount
    // because the queue may have been emptied meanwhile.
    while (n-- && m_State && m_State->eventCount) {
        // The event is copied and taken off the ring before its handler runs, so a handler that
        // posts finds the ring consistent.
        const State::Event e = m_State->events[m_State->eventHead];
        m_State->eventHead = (m_State->eventHead + 1) % kEventQueueSize;
        --m_State->eventCount;
        // The session's own state is updated before the callback, so a handler of the joined event
        // already gets the new id from GetLocalPlayerId.
        if (e.code == SESSION_EVENT_LOCAL_PLAYER_JOINED)
            m_State->localId = static_cast<int32_t>(e.value);
        if (e.code == SESSION_EVENT_PLAYER_ENTERED_TURNS && e.value < SESSION_MAX_PLAYERS)
            m_State->inTurn[e.value] = true;
        if (m_State->callbacks[e.code])
            m_State->callbacks[e.code](e.code, e.value, m_State->users[e.code]);
    }
}

// Gathers the pieces into one pool buffer and queues it under the next turn number. Returns 1 when
// the turn was counted and 0 when nothing changed.
int32_t SessionPTP::SendToAll(const SessionGatherPiece* pieces, uint32_t count)
{
    if (!m_State || m_State->localId < 0 || m_State->queueCount == kQueueSize)
        return 0;
    // The sum is 64 bits wide so that large sizes cannot wrap round and pass the block size test.
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += pieces[i].size;
    if (total > m_State->pool->BlockSize())
        return 0;
    NetBufferHandle handle = m_State->pool->Lock(static_cast<uint32_t>(total));
    if (!handle)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        m_State->pool->Write(handle, pieces[i].data, pieces[i].size, true);
    const uint32_t turn = NextTurn(m_State->sentNetTurn);
    // Outside the turns the send still counts as a turn, but Receive would not hand the buffer
    // out, so it goes straight back to the pool.
    if (m_State->inTurn[m_State->localId]) {
        m_State->queue[(m_State->queueHead + m_State->queueCount) % kQueueSize] = {turn, handle};
        ++m_State->queueCount;
    } else {
        m_State->pool->Release(handle);
    }
    m_State->sentNetTurn = turn;
    return 1;
}

int32_t SessionPTP::Receive(NetBufferHandle buffers[SESSION_MAX_PLAYERS])
{
    if (!m_State || m_State->localId < 0)
        return 0;
    const uint32_t local = static_cast<uint32_t>(m_State->localId);
    // Every entry is cleared before the queue is tested, so a caller that gets 0 from here on sees
    // only null handles.
    for (uint32_t i = 0; i < SESSION_MAX_PLAYERS; ++i)
        buffers[i] = nullptr;
    // A local player that left the turns has nothing more to receive.
    if (!m_State->inTurn[local] || !m_State->queueCount ||
        m_State->queue[m_State->queueHead].turn != m_State->netTurn)
        return 0;
    // The handle leaves the queue with this step, so ReleaseQueue no longer returns it to the
    // pool; that is now up to the caller.
    buffers[local] = m_State->queue[m_State->queueHead].handle;
    m_State->queueHead = (m_State->queueHead + 1) % kQueueSize;
    --m_State->queueCount;
    m_State->netTurn = NextTurn(m_State->netTurn);
    return 1;
}

bool SessionPTP::IsPlayerInTurn(uint32_t player, uint32_t) const
{
    return m_State && player < SESSION_MAX_PLAYERS && m_State->inTurn[player];
}

// Reports the newest turn still queued, not the next one to receive: with turns 5, 6 and 7 waiting
// the answer is 7. An empty queue gives NET_TURN_NONE.
uint32_t SessionPTP::GetPlayerTurn(uint32_t player) const
{
    if (!m_State || m_State->localId < 0 || player != static_cast<uint32_t>(m_State->localId) ||
        !m_State->queueCount)
        return NET_TURN_NONE;
    return m_State->queue[(m_State->queueHead + m_State->queueCount - 1) % kQueueSize].turn;
}

uint32_t SessionPTP::GetNetTurn() const
{
    return m_State ? m_State->netTurn : 0;
}

uint32_t SessionPTP::GetSentNetTurn() const
{
    return m_State ? m_State->sentNetTurn : NET_TURN_NONE;
}

int32_t SessionPTP::GetLocalPlayerId() const
{
    return m_State ? m_State->localId : -1;
}

bool SessionPTP::IsActive() const
{
    return m_State && m_State->hosted && !m_State->closing;
}

uint32_t SessionPTP::GetActiveCount() const
{
    uint32_t n = 0;
    if (m_State)
        for (bool in : m_State->inTurn)
            n += in ? 1 : 0;
    return n;
}

void SessionPTP::DropPlayer(uint32_t player, uint32_t)
{
    if (!m_State || player >= SESSION_MAX_PLAYERS || !m_State->inTurn[player])
        return;
    // Clearing the flag makes a second drop of the same player do nothing. Buffers already queued
    // stay there until ReleaseQueue, since Receive stops at the cleared flag.
    m_State->inTurn[player] = false;
    m_State->Post(SESSION_EVENT_PLAYER_REMOVED, player);
    m_State->Post(SESSION_EVENT_PLAYER_LEFT_TURNS, player);
}

void SessionPTP::Close(SessionCloseCallback callback, void* user)
{
    // Without a session no Update would report the close, so the callback runs at once. Otherwise
    // it waits for the next Update.
    if (!m_State) {
        if (callback)
            callback(user);
        return;
    }
    m_State->closing = true;
    m_State->closeCallback = callback;
    m_State->closeUser = user;
}
