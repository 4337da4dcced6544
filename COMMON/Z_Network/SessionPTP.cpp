/*
 * Runs a turn-based network session on top of the Pumper transport: it admits players, collects a
 * block of turn data per player and turn, and hands a turn to the game once the players taking
 * part in it have delivered theirs. Update drives the transport, whose callbacks lead to
 * OnConnect, OnReceive, OnDisconnect and OnDirect; these change the peers, the free, active and
 * admission lists and the turn counters, and Post queues the resulting events. The game calls
 * Create, then Host or Join, then Update, SendToAll and Receive in a loop, and finally Close or
 * Destroy. Public operations take State's lock before they change this shared state, and helpers
 * such as DropPlayerLocked rely on it being held.
 */
#include "Z_Network/SessionPTP.h"

#include <cstring>

#include "Z_Network/SessionPTPState.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Timer.h"

namespace {

// Ids of hosted sessions, process-wide.
uint32_t sNextSessionId = 0;

// Compared with a strict greater-than, so a join or a joining peer runs out at 60000 ticks of
// Z_GetTickCount, not at 59999.
constexpr uint32_t kJoinTimeout = 59999;
// A connection that has not said who it is (the joiner's player data on the
// host, an introduction elsewhere) within this time is dropped: a bare
// transport handshake holds nothing for long.
constexpr uint32_t kHandshakeTimeout = 5000;
// Turn data a peer may have queued beyond the turn window before it counts
// as a flood and the peer is dropped.
constexpr uint32_t kQueueSlack = 64;
// Out-of-band and direct messages kept waiting for the game.
constexpr uint32_t kMaxQueuedMessages = 64;
// Sizes the buffer in SendWords, so no message may pass more words than this. With the type byte a
// parameter message is 1 + 4 * 9 = 37 bytes, the literal length HandlePayload tests for; change
// both together.
constexpr uint32_t kParameterWords = 9;

}  // namespace

// Counts the steps from turn a forward to turn b on a ring that leaves out 0xFFFFFFFF. The result
// is never negative: a turn that lies behind a comes out as a very large distance, which
// TurnBefore and Covers depend on.
uint32_t SessionTurnDistance(uint32_t a, uint32_t b)
{
    if (b >= a)
        return b - a;
    // Past the wrap one value less is counted, because 0xFFFFFFFF is no turn: from 0xFFFFFFFE to 0
    // this gives 1 + 0 = 1, so the two are neighbours.
    return (0xFFFFFFFFu - a) + b;
}

// Orders turns across the wrap by asking which way round the ring is shorter.
// TurnBefore(0xFFFFFFFE, 1) has distance 2 and is true, while the reverse has distance 0xFFFFFFFD
// and is false. The answer means something just for turns less than half the ring apart, and equal
// turns are not before each other.
bool SessionPTP::TurnBefore(uint32_t a, uint32_t b)
{
    return a != b && SessionTurnDistance(a, b) < 0x7FFFFFFFu;
}

// --- Small helpers ------------------------------------------------------------------

void SessionPTP::State::Post(uint32_t code, uint32_t value)
{
    // Unknown codes are dropped here, so DeliverQueue can index callbacks and users with a queued
    // code without testing it again.
    if (code >= SESSION_EVENT_COUNT)
        return;
    // Codes below 24 go to queue 0, which Update delivers, and the rest to queue 1, which Receive
    // delivers. The number of a new event code therefore decides when its callback runs.
    events[code < 24 ? 0 : 1].push_back(SessionEventRecord{code, value});
}

// Runs the callbacks for the events that were queued when the call began, oldest first and with
// the lock held.
void SessionPTP::State::DeliverQueue(uint32_t queue)
{
    Z_AutoLock guard(lock);
    // Events raised by a callback wait for the next delivery.
    size_t n = events[queue].size();
    // A callback may empty the queue, for instance by destroying the session and creating it
    // again, so the count taken above is not enough to end the loop.
    while (n-- && !events[queue].empty()) {
        const SessionEventRecord e = events[queue].front();
        // Copied and removed before the callback runs, so that a callback which changes the queue
        // neither invalidates the record nor sees it again.
        events[queue].pop_front();
        // An event without a callback is discarded, not kept for one that is registered later.
        if (callbacks[e.code])
            callbacks[e.code](e.code, e.value, users[e.code]);
    }
}

void SessionPTP::State::Log(const char* text)
{
    if (log)
        Z_LogWrite(log, Z_String(text), -1, Z_String("SessionPTP"), Z_String("0"));
}

// Finds the slot that holds a connection, or null. HandlePayload uses it to decide who sent a
// message, so a connection without a slot counts as a stranger there.
SessionPeer* SessionPTP::State::PeerOfConnection(uint32_t connection)
{
    // Slots without a connection hold this same value, so without the test a missing id would
    // match the first such slot in use.
    if (connection == PUMPER_NO_ID)
        return nullptr;
    for (SessionPeer& p : peers)
        if (p.state != PEER_FREE && p.connection == connection)
            return &p;
    return nullptr;
}

void SessionPTP::State::RemoveFromList(std::vector<uint32_t>& list, uint32_t index)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == index) {
            // Erasing shifts the later entries down and keeps their order, which the ascending
            // free list and the first-come admission list need.
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
}

// Keeps the free list in ascending order, so its front is the lowest free index, the one Host and
// AcceptJoiner take. Inserting 2 into {1, 4} stops at position 1 and gives {1, 2, 4}.
void SessionPTP::State::InsertFree(uint32_t index)
{
    size_t at = 0;
    while (at < freeList.size() && freeList[at] < index)
        ++at;
    freeList.insert(freeList.begin() + static_cast<ptrdiff_t>(at), index);
}

// Takes the peer of that index out of the free list into the active list.
bool SessionPTP::State::TakeFreePeer(uint32_t index)
{
    // The state alone does not prove a slot is available: a closed slot is PEER_FREE as well but
    // sits in closedList, which is why the free list is searched too.
    if (index >= peers.size() || peers[index].state != PEER_FREE)
        return false;
    bool inFree = false;
    for (uint32_t i : freeList)
        inFree = inFree || i == index;
    if (!inFree)
        return false;
    RemoveFromList(freeList, index);
    // The state is still PEER_FREE at this point. The caller has to set it next, or
    // PeerOfConnection will skip the slot and DropPlayerLocked will refuse it.
    activeList.push_back(index);
    return true;
}

// Restarts the slot's clock together with the state, so the joining timeout in UpdateTimeouts
// counts from the moment the peer became PEER_JOINING.
void SessionPTP::State::SetPeerState(SessionPeer& p, uint32_t s)
{
    p.state = s;
    p.stateTime = Z_GetTickCount();
}

// Makes the peer a full player from the given turn on. Turn data carries no number on the wire, so
// nextTurn must be right here: the first block that arrives is filed under it and later blocks
// count up from there.
void SessionPTP::State::MakeActiveAt(SessionPeer& p, uint32_t turn)
{
    SetPeerState(p, PEER_ACTIVE);
    p.nextTurn = p.joinTurn = turn;
    p.introduced = 1;
    p.wantsTurnData = 1;
}

// Files the turn data that arrived before the peer's first turn was known. With nextTurn 20 and
// three stored blocks they become turns 20, 21 and 22, since QueueTurnData moves nextTurn on after
// each.
void SessionPTP::State::TakeEarlyTurns(SessionPeer& p)
{
    std::deque<std::vector<uint8_t>> early;
    // Moves the blocks out first, so they are gone from the peer even when its turn is still
    // unknown and the function returns below.
    early.swap(p.early);
    if (p.nextTurn == NET_TURN_NONE)
        return;
    for (const std::vector<uint8_t>& d : early)
        QueueTurnData(p, p.nextTurn, d.data(), static_cast<uint32_t>(d.size()));
}

// Tells whether the turn needs data from this player. The span starts at joinTurn and ends before
// leftTurn: joined at 10 and left at 15 means turns 10 to 14. An active player has no upper end,
// and one without a join turn takes part in nothing.
bool SessionPTP::State::TakesPart(const SessionPeer& p, uint32_t turn)
{
    if (p.joinTurn == NET_TURN_NONE || SessionPTP::TurnBefore(turn, p.joinTurn))
        return false;
    if (p.state == PEER_ACTIVE)
        return true;
    // A player that left without a turn (dropped, or the session closing)
    // takes part in nothing more.
    return p.state == PEER_LEFT && p.leftTurn != NET_TURN_NONE && SessionPTP::TurnBefore(turn, p.leftTurn);
}

// Tells whether the queue holds the turn, relying on its entries being consecutive. With front 5
// and back 8, turn 7 is 2 steps from the front and within 3, so it is covered; turn 4 wraps to a
// huge distance and is not.
bool SessionPTP::State::Covers(const SessionPeer& p, uint32_t turn)
{
    if (p.queue.empty())
        return false;
    const uint32_t front = p.queue.front().turn;
    return SessionTurnDistance(front, turn) <= SessionTurnDistance(front, p.queue.back().turn);
}

// A turn is complete when no player taking part in it still owes data and no given-up player's
// departure at that turn is unsettled. Joining peers have no join turn yet and so do not hold the
// turn up. Receive refuses to advance until this is true.
bool SessionPTP::State::IsComplete(uint32_t turn) const
{
    for (uint32_t i : activeList) {
        const SessionPeer& p = peers[i];
        if (TakesPart(p, turn) && !Covers(p, turn))
            return false;
        // The first turn without a given-up player waits until every other
        // player has said at which turn it lets that player go.
        if (p.state == PEER_LEFT && p.givenUp && p.leftTurn == turn && !IsLeaveSettled(p))
            return false;
    }
    return true;
}

// Stores one block under the given turn and moves nextTurn on. Callers pass the peer's own
// nextTurn, which keeps the queue free of gaps, as Covers and the indexing in Receive require.
void SessionPTP::State::QueueTurnData(SessionPeer& p, uint32_t turn, const uint8_t* data, uint32_t n)
{
    SessionTurnEntry entry;
    entry.turn = turn;
    // The bytes are copied because the network buffer they come from goes back to the pool when
    // HandlePayload returns.
    entry.data.assign(data, data + n);
    p.queue.push_back(std::move(entry));
    p.nextTurn = SessionPTP::NextTurn(turn);
    // A player that has left can still deliver the turns before its leaving turn. Those are queued
    // and counted like the others, but without this event.
    if (p.state == PEER_ACTIVE)
        Post(SESSION_EVENT_TURN_DATA, p.index);
    // The block just stored may be the last one the turn was waiting for. That also ends a lag
    // episode and restarts the clock of the last complete turn.
    if (IsComplete(turn)) {
        Post(SESSION_EVENT_TURN_COMPLETE, turn);
        lastCompleteTime = Z_GetTickCount();
        if (lagMode) {
            lagMode = 0;
            Post(SESSION_EVENT_LAG_ENDED, 0);
        }
    }
}

// Puts a peer's lag measurements and votes back to their starting values. It reads
// params.maxPlayers, so params must be set before the first call.
void SessionPTP::State::ResetLag(SessionPeer& p, uint32_t now)
{
    p.gaps.clear();
    p.gapCapacity = 100;
    p.voteInterval = 500;
    p.lastVoteTime = now;
    p.lastVoteSent = 0;
    p.lastTurnSeen = 0;
    p.lagging = 0;
    // A player given up in an earlier episode stays given up until its slot
    // is released at its leaving turn.
    if (p.state != PEER_LEFT)
        p.givenUp = 0;
    p.votes.Create(params.maxPlayers);
}

bool SessionPTP::State::SendBytes(uint32_t connection, const void* a, uint32_t an, const void* b, uint32_t bn,
                                  bool reliable)
{
    // Lets callers pass a peer whose connection is already gone; they get false instead of a send
    // on an invalid id.
    if (!transport || connection == PUMPER_NO_ID)
        return false;
    // The two parts are chained instead of copied together. The second is linked in only when it
    // has bytes, so an empty name or data block goes out as the type byte alone and the chain's
    // last segment is then the first one.
    PumperSegment second{bn, b, nullptr};
    PumperSegment first{an, a, bn ? &second : nullptr};
    PumperChain chain{an + bn, &first, bn ? &second : &first};
    return transport->SendChain(connection, chain, reliable ? 1 : 0) != 0;
}

// Sends a type byte followed by 32-bit little-endian words, reliably. Two words make 9 bytes and
// one makes 5, the lengths HandlePayload checks for these messages.
bool SessionPTP::State::SendWords(uint32_t connection, uint8_t type, const uint32_t* words, uint32_t count)
{
    uint8_t p[1 + 4 * kParameterWords];
    p[0] = type;
    for (uint32_t i = 0; i < count; ++i)
        Z_WriteLE32(p + 1 + 4 * i, words[i]);
    return SendBytes(connection, p, 1 + 4 * count, nullptr, 0, true);
}

// --- Slots ----------------------------------------------------------------------------

void SessionPTP::State::ReleaseSlot(SessionPeer& p, bool raiseEvents)
{
    // The caller must have set PEER_LEFT first. The local player's slot is not released here;
    // DestroyLocked clears it with the others.
    if (p.state != PEER_LEFT || static_cast<int32_t>(p.index) == localId)
        return;
    // Turns a departed player's slot back into a free one. The peer's fields are reset in place,
    // so references to it stay valid while its index moves from the active to the free list.
    const uint32_t index = p.index;
    SetPeerState(p, PEER_FREE);
    // Must come before the connection id is cleared on the next line, since the transfers are
    // found by that id.
    DropTransfersOf(p.connection);
    p.connection = PUMPER_NO_ID;
    p.nextTurn = NET_TURN_NONE;
    p.joinTurn = NET_TURN_NONE;
    p.leftTurn = NET_TURN_NONE;
    p.admissionTurn = NET_TURN_NONE;
    p.lastSentTurn = NET_TURN_NONE;
    p.joinValue = 0;
    p.introduced = p.wantsTurnData = 0;
    p.givenUp = p.lagging = 0;
    for (uint8_t& a : p.acks)
        a = 0;
    // Queued and early turn data belongs to the departed player; left in place, it would be taken
    // for data of the next player in this slot.
    p.queue.clear();
    p.relayed.clear();
    p.relayedBy.clear();
    p.leaveHeard = 0;
    p.early.clear();
    p.data.bytes.clear();
    RemoveFromList(activeList, index);
    RemoveFromList(admissionList, index);
    InsertFree(index);
    // Frees the single admission place, otherwise UpdateAdmission would wait for good on a peer
    // that no longer exists.
    if (admittingPeer == index) {
        admitting = 0;
        admittingPeer = NET_TURN_NONE;
    }
    // Receive passes true when it reaches the player's leaving turn. The other callers here pass
    // false, as they release a player outside the turn sequence.
    if (raiseEvents)
        Post(SESSION_EVENT_PLAYER_LEFT_TURNS, index);
    SetOpenLocked(true);
    // When the host goes, the lowest index left in the active list takes over, so machines with
    // the same list agree without a message. With host 0 gone from {0, 2, 5} it is 2. The departed
    // index must already be out of the list, or it could be chosen again.
    if (static_cast<int32_t>(index) == hostId) {
        uint32_t lowest = params.maxPlayers;
        for (uint32_t i : activeList)
            lowest = i < lowest ? i : lowest;
        hostId = static_cast<int32_t>(lowest);
        Post(SESSION_EVENT_HOST_CHANGED, lowest);
        if (raiseEvents)
            Post(SESSION_EVENT_TURN_HOST_CHANGED, lowest);
        // Set after hostId, so the machine whose own id was chosen begins to act as host from here
        // on.
        isHost = hostId == localId ? 1 : 0;
    }
}

void SessionPTP::State::SetOpenLocked(bool open)
{
    // Has an effect on the host of an active session and nowhere else, so ReleaseSlot and OpenSlot
    // can call it without asking which role this machine has.
    if (state != SESSION_ACTIVE || !isHost || !transport)
        return;
    transport->SetAccepting(open ? 1 : 0);
    // Works on a copy because DropPlayerLocked ends in ReleaseSlot, which edits activeList and
    // calls back into this function. Indices a nested call has already released are PEER_FREE by
    // then and are skipped.
    for (uint32_t i : std::vector<uint32_t>(activeList))
        if (peers[i].state == PEER_JOINING)
            DropPlayerLocked(i, SESSION_DROP_SLOT_CLOSED);
    // Closing also turns away connections that have not identified themselves yet; when opening
    // they are kept and may still become joiners.
    if (!open) {
        for (const Pending& pending : pendingConnections)
            transport->Disconnect(pending.connection, SESSION_DROP_SLOT_CLOSED, 1);
        pendingConnections.clear();
    }
    admitting = 0;
    admittingPeer = NET_TURN_NONE;
}

// Removes a player at once, without waiting for a turn. It does nothing outside an active session,
// so code that enters one must set the state before it drops anyone.
void SessionPTP::State::DropPlayerLocked(uint32_t player, uint32_t reason)
{
    if (state != SESSION_ACTIVE || player >= peers.size() || !transport)
        return;
    SessionPeer& p = peers[player];
    if (p.state == PEER_FREE)
        return;
    if (p.state != PEER_LEFT) {
        transport->Disconnect(p.connection, reason, 1);
        SetPeerState(p, PEER_LEFT);
        // No leaving turn means TakesPart is false for every turn, so the turn in progress stops
        // waiting for this player immediately.
        p.leftTurn = NET_TURN_NONE;
        ReleaseSlot(p, false);
        return;
    }
    // A player that has already left keeps its slot while it is connected or while its leaving
    // turn is still ahead, because the turns before that one may still need its data. Only after
    // both have passed is the slot released here.
    if (!transport->IsConnected(p.connection) &&
        (p.leftTurn == NET_TURN_NONE || SessionPTP::TurnBefore(p.leftTurn, netTurn))) {
        transport->Disconnect(p.connection, reason, 1);
        ReleaseSlot(p, false);
    }
}

// --- Join handshake ---------------------------------------------------------------------

// Host: starts admitting the peer (ids, data, name and the other players).
void SessionPTP::State::Introduce(SessionPeer& p, uint32_t)
{
    // The ids must go first. The joiner creates its slot for the host when they arrive, and the
    // messages that follow are accepted only from a connection that already has that slot.
    const uint32_t connection = p.connection;
    uint32_t ids[2] = {p.index, static_cast<uint32_t>(localId)};
    SendWords(connection, SESSION_MSG_IDS, ids, 2);
    const uint8_t t6 = SESSION_MSG_HOST_DATA, t7 = SESSION_MSG_SESSION_DATA, t8 = SESSION_MSG_SESSION_NAME;
    SendBytes(connection, &t6, 1, localData.bytes.data(), localData.Size(), true);
    SendBytes(connection, &t7, 1, sessionData.bytes.data(), sessionData.Size(), true);
    SendBytes(connection, &t8, 1, sessionName.bytes.data(), sessionName.Size(), true);

    // Byte 0 is the type and bytes 1 to 4 hold the count, which is filled in last because players
    // without a usable address are left out along the way.
    std::vector<uint8_t> list(5);
    list[0] = SESSION_MSG_PLAYER_LIST;
    uint32_t count = 0;
    for (uint8_t& a : p.acks)
        a = 0;
    for (uint32_t i : activeList) {
        const SessionPeer& o = peers[i];
        // Lists the players the joiner has to connect to itself. It already has the host's
        // connection, and peers that are still joining or have left are not part of the session.
        if (o.state == PEER_JOINING || o.state == PEER_LEFT || static_cast<int32_t>(i) == localId || i == p.index)
            continue;
        NetAddress address;
        if (!transport->GetAddress(o.connection, &address))
            continue;
        uint8_t entry[2 + NET_ADDRESS_MAX_SERIALIZED];
        Z_WriteLE16(entry, static_cast<uint16_t>(i));
        if (!address.Serialize(entry + 2, NET_ADDRESS_MAX_SERIALIZED))
            continue;
        list.insert(list.end(), entry, entry + 2 + address.GetSerializedSize());
        // Marks that this player must still report the joiner before it can be admitted. The mark
        // is cleared by SESSION_MSG_REPORT or by that player's disconnect.
        p.acks[i] = 1;
        ++count;
    }
    Z_WriteLE32(list.data() + 1, count);
    SendBytes(connection, list.data(), static_cast<uint32_t>(list.size()), nullptr, 0, true);
    // Set before the shortcut below, because Admit clears both fields again.
    admitting = 1;
    admittingPeer = p.index;
    p.admissionTurn = NET_TURN_NONE;
    // Nobody else has to connect to the joiner, so there is no report to wait for and it is
    // admitted straight away.
    if (count == 0) {
        p.admissionTurn = SessionPTP::NextTurn(sentNetTurn);
        Admit(p);
    }
}

// Chooses the joiner's first turn and announces it. The start is the later of the latest reported
// turn and the host's next unsent turn, plus eight. With turn 40 sent and 43 reported it is 43 + 8
// = 51; with 39 reported it is 41 + 8 = 49.
void SessionPTP::State::Admit(SessionPeer& p)
{
    RemoveFromList(admissionList, p.index);
    admitting = 0;
    admittingPeer = NET_TURN_NONE;
    uint32_t turn = p.admissionTurn;
    const uint32_t floor = SessionPTP::NextTurn(sentNetTurn);
    if (turn == NET_TURN_NONE || SessionPTP::TurnBefore(turn, floor))
        turn = floor;
    // The gap gives SESSION_MSG_ENTER time to arrive before the entry turn comes up. Stepping with
    // NextTurn instead of adding 8 keeps the wrap correct.
    for (int i = 0; i < 8; ++i)
        turn = SessionPTP::NextTurn(turn);
    MakeActiveAt(p, turn);
    uint32_t words[2] = {p.index, turn};
    // The joiner is in activeList too, so it gets the same message and recognises its own index in
    // it, which makes it call EnterSession.
    for (uint32_t i : activeList)
        if (static_cast<int32_t>(i) != localId)
            SendWords(peers[i].connection, SESSION_MSG_ENTER, words, 2);
    Post(SESSION_EVENT_PLAYER_ADDED, p.index);
    Post(SESSION_EVENT_PLAYER_DATA, p.index);
}

// Joining client: the host named our entry turn.
void SessionPTP::State::EnterSession(uint32_t turn)
{
    // Must be set first, because DropPlayerLocked further down refuses to act in any other state.
    state = SESSION_ACTIVE;
    netTurn = turn;
    netTurnTime = Z_GetTickCount();
    lastCompleteTime = netTurnTime;
    // One turn behind the entry turn, so the first SendToAll sends data for the entry turn itself.
    sentNetTurn = SessionPTP::PrevTurn(turn);
    MakeActiveAt(peers[static_cast<uint32_t>(hostId)], turn);
    MakeActiveAt(peers[static_cast<uint32_t>(localId)], turn);
    // These are listed players this machine connected to that have not answered its introduction.
    // Those that answered are PEER_ACTIVE by now and stay.
    for (uint32_t i : std::vector<uint32_t>(activeList))
        if (peers[i].state == PEER_JOINING && peers[i].joinValue == 1)
            DropPlayerLocked(i, SESSION_DROP_INTRODUCTION);
    Post(SESSION_EVENT_LOCAL_PLAYER_JOINED, static_cast<uint32_t>(localId));
    Post(SESSION_EVENT_NAME_CHANGED, NET_TURN_NONE);
    Post(SESSION_EVENT_DATA_CHANGED, NET_TURN_NONE);
    Post(SESSION_EVENT_PLAYER_ADDED, static_cast<uint32_t>(localId));
    for (uint32_t i : activeList) {
        SessionPeer& p = peers[i];
        if (static_cast<int32_t>(i) != localId && p.state == PEER_ACTIVE)
            Post(SESSION_EVENT_PLAYER_ADDED, i);
        // Players that answered the introduction were active without turns until now. From here
        // their data is expected from the entry turn on.
        if (p.state == PEER_ACTIVE)
            MakeActiveAt(p, turn);
    }
    // A second pass, so that every player has been announced before the first player data event is
    // queued.
    for (uint32_t i : activeList)
        if (peers[i].state == PEER_ACTIVE)
            Post(SESSION_EVENT_PLAYER_DATA, i);
    Post(SESSION_EVENT_HOST_CHANGED, static_cast<uint32_t>(hostId));
    // Runs after every active player has its join turn. Done earlier, QueueTurnData could call a
    // turn complete while another player was not yet counted as taking part in it.
    for (uint32_t i : activeList)
        if (peers[i].state == PEER_ACTIVE)
            TakeEarlyTurns(peers[i]);
}

// A player introduced itself on the connection; false when the connection
// was refused.
bool SessionPTP::State::HandleIntroduction(uint32_t connection, uint32_t sender, uint32_t receiver)
{
    // An introduction meant for another id is ignored, but the connection stays open, hence true.
    if (static_cast<int32_t>(receiver) != localId)
        return true;
    // A repeated introduction on a connection that already has a slot changes nothing.
    if (PeerOfConnection(connection))
        return true;
    // An id out of range, already in use or closed cannot be given to this player, and the
    // connection is refused.
    if (sender >= peers.size() || !TakeFreePeer(sender)) {
        transport->Disconnect(connection, SESSION_DROP_INTRODUCTION, 1);
        transport->SetAccepting(0);
        return false;
    }
    SessionPeer& p = peers[sender];
    SetPeerState(p, PEER_JOINING);
    p.connection = connection;
    p.joinValue = 0;
    p.nextTurn = p.joinTurn = p.leftTurn = NET_TURN_NONE;
    ResetLag(p, Z_GetTickCount());
    uint32_t next = SessionPTP::NextTurn(sentNetTurn);
    // Starts the exchange that admits the joiner: this answer makes us active on its side, our
    // player data makes it send its own, and that arrival makes us report the joiner to the host.
    SendWords(connection, SESSION_MSG_INTRODUCE_ANSWER, &next, 1);
    const uint8_t t13 = SESSION_MSG_DATA_ANSWER;
    SendBytes(connection, &t13, 1, localData.bytes.data(), localData.Size(), true);
    return true;
}

// Handles one joiner at a time, in order of arrival. The one being introduced stays at the front
// of the list until Admit removes it, and the admitting flag keeps later calls from starting the
// next.
void SessionPTP::State::UpdateAdmission()
{
    if (state != SESSION_ACTIVE || !isHost || admissionList.empty() || admitting)
        return;
    while (!admissionList.empty()) {
        SessionPeer& p = peers[admissionList.front()];
        // The peer left while it was waiting. It is taken off the list before the release, and the
        // loop goes on to the next one.
        if (p.state != PEER_JOINING) {
            admissionList.erase(admissionList.begin());
            ReleaseSlot(p, false);
            continue;
        }
        Introduce(p, Z_GetTickCount());
        return;
    }
}

void SessionPTP::State::UpdateTimeouts(uint32_t now)
{
    // The host never brought this machine into the session. The loss is reported before closing,
    // which then ends through the normal closing path.
    if (state == SESSION_JOINING && Z_TickElapsed(joinStartTime, now) > kJoinTimeout) {
        Post(SESSION_EVENT_SESSION_LOST, NET_TURN_NONE);
        CloseLocked(nullptr, nullptr);
        return;
    }
    if (state != SESSION_ACTIVE)
        return;
    // Peers that stay joining too long are dropped, on the host and (for
    // introductions the host never confirms) on every other player.
    for (uint32_t i : std::vector<uint32_t>(activeList))
        if (peers[i].state == PEER_JOINING && Z_TickElapsed(peers[i].stateTime, now) > kJoinTimeout)
            DropPlayerLocked(i, SESSION_DROP_TIMEOUT);
    {
        // The position moves on only when the entry is kept; after an erase the next entry has
        // already slid into it.
        for (size_t i = 0; i < pendingConnections.size();) {
            if (Z_TickElapsed(pendingConnections[i].time, now) > kHandshakeTimeout) {
                transport->Disconnect(pendingConnections[i].connection, SESSION_DROP_TIMEOUT, 0);
                pendingConnections.erase(pendingConnections.begin() + static_cast<ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
}

// --- Transport events ---------------------------------------------------------------------

void SessionPTP::State::OnConnect(const PumperEvent& e)
{
    const uint32_t connection = e.connection;
    SessionPeer* known = PeerOfConnection(connection);
    // While joining, the connection to the host is recognised by its id, since the host has no
    // slot until SESSION_MSG_IDS arrives.
    if (state == SESSION_JOINING) {
        if (connection == hostConnection) {
            if (e.data < params.maxMessageSize) {
                transport->Disconnect(connection, SESSION_DROP_MESSAGE_SIZE, 1);
                return;
            }
            // Other players may need to reach this machine before it has entered, so it accepts
            // connections from here on.
            transport->SetAccepting(1);
            const uint32_t words[kParameterWords] = {params.applicationId,     params.version,
                                                     params.maxPlayers,        params.maxMessageSize,
                                                     params.maxTurnDataSize,   params.maxNameSize,
                                                     params.maxDataSize,       params.maxPlayerDataSize,
                                                     params.turnWindow};
            // Parameters go before the player data: the host compares them while the connection is
            // still pending, and the player data is what turns it into a peer.
            SendWords(connection, SESSION_MSG_PARAMETERS, words, kParameterWords);
            const uint8_t t3 = SESSION_MSG_PLAYER_DATA;
            SendBytes(connection, &t3, 1, localData.bytes.data(), localData.Size(), true);
            return;
        }
    }
    if (state != SESSION_JOINING && state != SESSION_ACTIVE) {
        Log("Invalid state in SessionPTP::OnConnect().");
        transport->Disconnect(connection, SESSION_DROP_UNEXPECTED, 0);
        return;
    }
    if (known) {
        // The loopback connection has come up. The local player has nothing to introduce to
        // itself.
        if (static_cast<int32_t>(known->index) == localId)
            return;
        if (e.data < params.maxMessageSize) {
            DropPlayerLocked(known->index, SESSION_DROP_MESSAGE_SIZE);
            return;
        }
        // Our own connection to a player the host listed: introduce ourselves.
        if (localId >= 0) {
            uint32_t words[2] = {static_cast<uint32_t>(localId), known->index};
            SendWords(connection, SESSION_MSG_INTRODUCE, words, 2);
        }
        return;
    }
    // A stranger whose announced limit is below our message size could not take our largest
    // messages, so it is refused before it gets a place among the pending connections.
    if (e.data < params.maxMessageSize) {
        transport->Disconnect(connection, SESSION_DROP_MESSAGE_SIZE, 1);
        return;
    }
    if (state == SESSION_ACTIVE && isHost && freeList.empty()) {
        transport->Disconnect(connection, SESSION_DROP_NO_SLOT, 1);
        return;
    }
    // A player we do not know yet: a joiner sends its player data (host),
    // another player introduces itself.
    AddPending(connection);
}

// Remembers a connection that has not identified itself, with its arrival time for the handshake
// timeout. There are at most as many as player slots: with 4 slots the fifth pushes out the
// oldest.
void SessionPTP::State::AddPending(uint32_t connection)
{
    if (!pendingConnections.empty() && pendingConnections.size() >= peers.size()) {
        transport->Disconnect(pendingConnections.front().connection, SESSION_DROP_NO_SLOT, 0);
        pendingConnections.erase(pendingConnections.begin());
    }
    pendingConnections.push_back(Pending{connection, Z_GetTickCount()});
}

// Removes the connection from the pending list and says whether it was there. A connection can
// therefore be used up only once: after a refusal, its later player data finds no entry and is
// ignored.
bool SessionPTP::State::TakePending(uint32_t connection)
{
    for (size_t i = 0; i < pendingConnections.size(); ++i)
        if (pendingConnections[i].connection == connection) {
            pendingConnections.erase(pendingConnections.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
    return false;
}

// Gives the connection the lowest free slot and queues it for UpdateAdmission. Nothing is sent to
// the joiner here; the introduction begins when its turn in the list comes.
void SessionPTP::State::AcceptJoiner(uint32_t connection, const uint8_t* data, uint32_t n)
{
    if (freeList.empty()) {
        transport->Disconnect(connection, SESSION_DROP_NO_SLOT, 1);
        return;
    }
    const uint32_t index = freeList.front();
    TakeFreePeer(index);
    SessionPeer& p = peers[index];
    ResetLag(p, Z_GetTickCount());
    // Has to precede the data check below, since DropPlayerLocked ignores a slot that is still
    // PEER_FREE.
    SetPeerState(p, PEER_JOINING);
    p.connection = connection;
    p.joinValue = 0;
    p.nextTurn = p.joinTurn = p.leftTurn = p.admissionTurn = NET_TURN_NONE;
    p.data.bytes.clear();
    if (!p.data.Set(data, n)) {
        DropPlayerLocked(index, SESSION_DROP_MESSAGE_SIZE);
        return;
    }
    admissionList.push_back(index);
}

// Cleans up after a lost connection according to its role: a pending stranger is forgotten, a lost
// host ends the attempt to join, a joining peer frees its slot at once, and an active player
// leaves at the first turn it has not delivered.
void SessionPTP::State::OnDisconnect(const PumperEvent& e)
{
    const uint32_t connection = e.connection;
    for (size_t i = 0; i < pendingConnections.size(); ++i)
        if (pendingConnections[i].connection == connection) {
            pendingConnections.erase(pendingConnections.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    if (state == SESSION_JOINING && connection == hostConnection) {
        admitting = 0;
        hostConnection = PUMPER_NO_ID;
        Post(SESSION_EVENT_SESSION_LOST, NET_TURN_NONE);
        CloseLocked(nullptr, nullptr);
        return;
    }
    if (state != SESSION_ACTIVE && state != SESSION_JOINING)
        return;
    SessionPeer* lost = PeerOfConnection(connection);
    if (!lost)
        return;
    if (isHost && state == SESSION_ACTIVE) {
        // A lost player can no longer report a joiner, so its mark is cleared for each of them.
        // Without this an admission would wait until the joining timeout. If it was the last mark
        // of the peer being admitted, that peer is admitted now.
        for (uint32_t i : std::vector<uint32_t>(activeList)) {
            SessionPeer& j = peers[i];
            if (j.state != PEER_JOINING || &j == lost)
                continue;
            j.acks[lost->index] = 0;
            if (j.admissionTurn == NET_TURN_NONE || SessionPTP::TurnBefore(j.admissionTurn, netTurn))
                j.admissionTurn = netTurn;
            bool left = false;
            for (uint8_t a : j.acks)
                left = left || a;
            if (!left && admitting && admittingPeer == i)
                Admit(j);
        }
    }
    // Its departure was already announced and has its leaving turn, so the loss of the connection
    // changes nothing.
    if (lost->state == PEER_LEFT)
        return;
    if (lost->state == PEER_JOINING) {
        SetPeerState(*lost, PEER_LEFT);
        lost->leftTurn = NET_TURN_NONE;
        Post(SESSION_EVENT_PLAYER_REMOVED, lost->index);
        ReleaseSlot(*lost, false);
        return;
    }
    SetPeerState(*lost, PEER_LEFT);
    // Everything received is still played. If turn 30 was the last to arrive, nextTurn is 31: the
    // player takes part through 30 and Receive releases its slot at 31.
    lost->leftTurn = lost->nextTurn;
    Post(SESSION_EVENT_PLAYER_REMOVED, lost->index);
}

void SessionPTP::State::OnReceive(const PumperEvent& e)
{
    NetBufferHandle buffer = transport->Receive(e.connection, e.data);
    if (!buffer)
        return;
    // A message that came in fragments is put into one buffer.
    if (buffer->next) {
        const uint32_t length = pool->GetLength(buffer);
        // A message longer than one pool block, or one that finds no free block, is dropped; the
        // fragments are returned to the pool in either case.
        NetBufferHandle flat = length <= pool->BlockSize() ? pool->Lock(length) : nullptr;
        if (flat) {
            uint8_t* dst = pool->PrepareReceive(flat);
            pool->Read(buffer, dst, length);
            pool->SetLength(flat, length);
        }
        pool->Release(buffer);
        if (!flat)
            return;
        buffer = flat;
    }
    // Hands over the buffer: HandlePayload either releases it or puts it in the message queue.
    HandlePayload(e.connection, buffer);
}

void SessionPTP::State::OnDirect(const PumperEvent& e)
{
    NetBufferHandle buffer = transport->ReceiveDirect(e.data);
    if (buffer)
        HandleDirect(buffer);
}

// --- Payloads on a connection ---------------------------------------------------------------

void SessionPTP::State::HandlePayload(uint32_t connection, NetBufferHandle buffer)
{
    uint32_t n = 0;
    const uint8_t* p = pool->GetData(buffer, &n);
    // Set when a queue takes over the buffer. Otherwise it is released at the end, so nothing else
    // may hold on to p after this function.
    bool keep = false;
    if (!p || n == 0 || (state != SESSION_JOINING && state != SESSION_ACTIVE)) {
        pool->Release(buffer);
        return;
    }
    const bool active = state == SESSION_ACTIVE;
    // The sender is known by its connection alone; ids inside a message are not taken as proof of
    // who sent it.
    SessionPeer* sender = PeerOfConnection(connection);
    const bool fromHost = sender && static_cast<int32_t>(sender->index) == hostId;
    const uint32_t type = p[0];
    switch (type) {
    case SESSION_MSG_PARAMETERS:
        // From a joiner that has not sent its player data yet.
        if (n == 37 && active && isHost && !sender) {
            const uint32_t mine[kParameterWords] = {params.applicationId,   params.version,     params.maxPlayers,
                                                    params.maxMessageSize,  params.maxTurnDataSize,
                                                    params.maxNameSize,     params.maxDataSize,
                                                    params.maxPlayerDataSize, params.turnWindow};
            // The first word that differs is enough to refuse the joiner, because both sides must
            // agree on sizes, player count and turn window. When all nine match nothing is sent
            // and the host waits for the player data.
            for (uint32_t i = 0; i < kParameterWords; ++i)
                if (Z_ReadLE32(p + 1 + 4 * i) != mine[i]) {
                    if (TakePending(connection))
                        transport->Disconnect(connection, SESSION_DROP_PARAMETERS, 1);
                    break;
                }
        }
        break;
    case SESSION_MSG_PLAYER_DATA:
        if (active && isHost && !sender) {
            // Only a connection still in the pending list may become a joiner, so player data from
            // one that was refused has no effect.
            if (TakePending(connection))
                AcceptJoiner(connection, p + 1, n - 1);
            break;
        }
        if (active && sender && sender->state == PEER_JOINING && sender->data.Set(p + 1, n - 1)) {
            if (isHost) {
                bool listed = false;
                for (uint32_t i : admissionList)
                    listed = listed || i == sender->index;
                if (!listed)
                    admissionList.push_back(sender->index);
            } else if (hostId >= 0) {
                // The peer has now fully identified itself, so the handshake timeout must no
                // longer apply to it. Introducing itself did not end that timeout; its player data
                // does.
                for (size_t i = 0; i < pendingConnections.size(); ++i)
                    if (pendingConnections[i].connection == connection) {
                        pendingConnections.erase(pendingConnections.begin() + static_cast<ptrdiff_t>(i));
                        break;
                    }
                sender->wantsTurnData = 1;
                // Tells the host the first turn this player has not sent yet. The host takes the
                // latest such turn, so the joiner does not start at one that has already gone out
                // without it.
                uint32_t words[2] = {sender->index, SessionPTP::NextTurn(sentNetTurn)};
                SendWords(peers[static_cast<uint32_t>(hostId)].connection, SESSION_MSG_REPORT, words, 2);
            }
        }
        break;
    case SESSION_MSG_INTRODUCE:
        if (n == 9) {
            const uint32_t from = Z_ReadLE32(p + 1), to = Z_ReadLE32(p + 5);
            // Until the host has named our id there is nothing to compare the receiver with, so
            // the introduction is kept for SESSION_MSG_IDS. The limit is one per player slot, and
            // further ones are ignored.
            if (state == SESSION_JOINING && localId < 0) {
                if (deferredIntroductions.size() < peers.size())
                    deferredIntroductions.push_back(Deferred{connection, from, to});
            } else {
                HandleIntroduction(connection, from, to);
            }
        }
        break;
    case SESSION_MSG_IDS:
        // Accepted once per join, from the host's connection: localId is set below and closes this
        // branch.
        if (n == 9 && state == SESSION_JOINING && connection == hostConnection && localId < 0) {
            const uint32_t me = Z_ReadLE32(p + 1), host = Z_ReadLE32(p + 5);
            PumperConnId loop = PUMPER_NO_ID;
            // The tests run left to right and take the slots as they go. Ids that are equal, out
            // of range or in use, or a failed loopback, end the attempt to join.
            if (me == host || !TakeFreePeer(me) || !TakeFreePeer(host) || !transport->ConnectLoopback(&loop)) {
                Post(SESSION_EVENT_SESSION_LOST, NET_TURN_NONE);
                CloseLocked(nullptr, nullptr);
                break;
            }
            localId = static_cast<int32_t>(me);
            hostId = static_cast<int32_t>(host);
            const uint32_t now = Z_GetTickCount();
            SessionPeer& self = peers[me];
            SetPeerState(self, PEER_JOINING);
            self.connection = loop;
            self.data.Set(localData.bytes.data(), localData.Size());
            ResetLag(self, now);
            SessionPeer& h = peers[host];
            SetPeerState(h, PEER_JOINING);
            h.connection = hostConnection;
            ResetLag(h, now);
            // Answers the introductions that came too early, now that localId is set. Those
            // addressed to another id are dropped.
            std::vector<Deferred> deferred;
            deferred.swap(deferredIntroductions);
            for (const Deferred& d : deferred)
                if (d.receiver == me)
                    HandleIntroduction(d.connection, d.sender, d.receiver);
        }
        break;
    case SESSION_MSG_HOST_DATA:
        if (fromHost)
            sender->data.Set(p + 1, n - 1);
        break;
    case SESSION_MSG_SESSION_DATA:
        // Stored silently while joining, since EnterSession queues the name and data events
        // itself.
        if (fromHost && sessionData.Set(p + 1, n - 1) && active)
            Post(SESSION_EVENT_DATA_CHANGED, NET_TURN_NONE);
        break;
    case SESSION_MSG_SESSION_NAME:
        if (fromHost && sessionName.Set(p + 1, n - 1) && active)
            Post(SESSION_EVENT_NAME_CHANGED, NET_TURN_NONE);
        break;
    case SESSION_MSG_PLAYER_LIST: {
        if (n < 5 || !fromHost || state != SESSION_JOINING || localId < 0)
            break;
        const uint32_t count = Z_ReadLE32(p + 1);
        // Entries have no length of their own. Their size comes from an address of the transport's
        // kind: with 6-byte addresses an entry takes 8 bytes, and a list of two must be exactly 5
        // + 2 * 8 = 21 bytes long.
        NetAddress probe;
        probe.SetBroadcast(static_cast<uint32_t>(transport->GetAddressKind()), 0);
        const uint32_t a = probe.GetSerializedSize();
        // The count is bounded before it is multiplied.
        bool ok = a != 0 && count < peers.size() && n == 5 + count * (a + 2);
        for (uint32_t i = 0; ok && i < count; ++i) {
            const uint8_t* entry = p + 5 + i * (a + 2);
            const uint32_t index = Z_ReadLE16(entry);
            NetAddress address;
            PumperConnId c = PUMPER_NO_ID;
            // The index is checked before its slot is taken, and the slot is taken before
            // connecting. A repeated index fails as well, because its slot is in use after the
            // first entry.
            ok = address.Deserialize(entry + 2, a) && address.GetKind() == probe.GetKind() &&
                 static_cast<int32_t>(index) != localId && static_cast<int32_t>(index) != hostId &&
                 TakeFreePeer(index) && transport->Connect(address, &c);
            if (ok) {
                SessionPeer& o = peers[index];
                SetPeerState(o, PEER_JOINING);
                o.connection = c;
                // Marks a player this machine connects to and must introduce itself to. The
                // introduction answer is accepted just for these, and EnterSession drops the ones
                // still unanswered.
                o.joinValue = 1;
                o.nextTurn = o.joinTurn = o.leftTurn = NET_TURN_NONE;
                ResetLag(o, Z_GetTickCount());
            }
        }
        // One bad entry ends the whole attempt, since a player that lacks a connection to another
        // could not complete the turns.
        if (!ok) {
            Post(SESSION_EVENT_SESSION_LOST, NET_TURN_NONE);
            CloseLocked(nullptr, nullptr);
        }
        break;
    }
    case SESSION_MSG_ENTER:
        if (n > 8 && fromHost) {
            const uint32_t index = Z_ReadLE32(p + 1), turn = Z_ReadLE32(p + 5);
            // The PEER_JOINING test also ignores a repeated message, which would otherwise move
            // the entry turn of a player already in the session.
            if (index >= peers.size() || peers[index].state != PEER_JOINING || turn == NET_TURN_NONE)
                break;
            if (static_cast<int32_t>(index) == localId) {
                if (state == SESSION_JOINING)
                    EnterSession(turn);
            } else if (active) {
                MakeActiveAt(peers[index], turn);
                Post(SESSION_EVENT_PLAYER_ADDED, index);
                Post(SESSION_EVENT_PLAYER_DATA, index);
                // The new player may have sent turns before this message came from the host over
                // another connection. They can be numbered now.
                TakeEarlyTurns(peers[index]);
            }
        }
        break;
    case SESSION_MSG_NOTHING:
        break;
    case SESSION_MSG_INTRODUCE_ANSWER:
        // Only from a player this machine introduced itself to (one the
        // host listed while it joined).
        if (n == 5 && sender && sender->state == PEER_JOINING && sender->joinValue == 1) {
            SetPeerState(*sender, PEER_ACTIVE);
            // Active but without turns for now: EnterSession fills in the entry turn. Turn data
            // that arrives before then goes to the early list.
            sender->nextTurn = sender->joinTurn = NET_TURN_NONE;
            sender->introduced = 1;
            sender->wantsTurnData = 1;
        }
        break;
    case SESSION_MSG_DATA_ANSWER:
        if (sender && sender->data.Set(p + 1, n - 1)) {
            if (active)
                Post(SESSION_EVENT_PLAYER_DATA, sender->index);
            // Our own player data is the last step the other player waits for before it reports us
            // to the host.
            if (state == SESSION_JOINING) {
                const uint8_t t3 = SESSION_MSG_PLAYER_DATA;
                SendBytes(connection, &t3, 1, localData.bytes.data(), localData.Size(), true);
            }
        }
        break;
    case SESSION_MSG_REPORT:
        if (n == 9 && active && isHost && sender) {
            const uint32_t index = Z_ReadLE32(p + 1), turn = Z_ReadLE32(p + 5);
            // Only the player being admitted, and only an ack it still waits for.
            if (index >= peers.size() || !admitting || admittingPeer != index ||
                peers[index].state != PEER_JOINING || !peers[index].acks[sender->index])
                break;
            SessionPeer& j = peers[index];
            j.acks[sender->index] = 0;
            // Keeps the latest turn reported. Reports of 41 and then 44 leave 44, and Admit starts
            // the joiner after that.
            if (turn != NET_TURN_NONE &&
                (j.admissionTurn == NET_TURN_NONE || SessionPTP::TurnBefore(j.admissionTurn, turn)))
                j.admissionTurn = turn;
            bool left = false;
            for (uint8_t a : j.acks)
                left = left || a;
            if (!left)
                Admit(j);
        }
        break;
    case SESSION_MSG_LEAVING:
        if (n == 5 && active && sender && sender->state != PEER_LEFT &&
            static_cast<int32_t>(sender->index) != localId) {
            const uint32_t last = Z_ReadLE32(p + 1);
            // The newest turn received from this player, or the current turn when none is numbered
            // yet.
            const uint32_t newest =
                sender->nextTurn == NET_TURN_NONE ? netTurn : SessionPTP::PrevTurn(sender->nextTurn);
            // A last turn at most turnWindow ahead of the newest received is accepted; with 28
            // received and a window of 8, up to 36. One further ahead is ignored, because the
            // session would wait for turns that may never come.
            if (last == NET_TURN_NONE || !SessionPTP::TurnBefore(newest, last) ||
                SessionTurnDistance(newest, last) <= params.turnWindow) {
                SetPeerState(*sender, PEER_LEFT);
                // The first turn without the player. With 30 as its last turn this is 31, and
                // blocks up to 30 that are still on the way are queued and played.
                sender->leftTurn = SessionPTP::NextTurn(last == NET_TURN_NONE ? netTurn : last);
                Post(SESSION_EVENT_PLAYER_REMOVED, sender->index);
            }
        }
        break;
    case SESSION_MSG_VOTE:
        // Votes and relays count only from admitted players, each over its
        // own connection: a connection that was never admitted has no say.
        if (active && sender && sender->state == PEER_ACTIVE)
            OnVote(*sender, p, n, Z_GetTickCount());
        break;
    case SESSION_MSG_RELAY:
        if (active && sender && sender->state == PEER_ACTIVE)
            OnRelay(*sender, p, n);
        break;
    case SESSION_MSG_GIVEN_UP:
        if (active && sender && sender->state == PEER_ACTIVE)
            OnGivenUp(*sender, p, n);
        break;
    case SESSION_MSG_MESSAGE:
        // Only from admitted players, over their own connection.
        if (active && sender && sender->state == PEER_ACTIVE && n - 1 <= params.maxMessageSize) {
            // A full queue gives up its oldest message, so a game that does not collect them
            // cannot use up the pool.
            if (messages.size() >= kMaxQueuedMessages) {
                pool->Release(messages.front().buffer);
                messages.pop_front();
            }
            // Skips the type byte, so the game sees just the message, and the buffer now belongs
            // to the queue until TakeMessage.
            pool->Advance(buffer, 1);
            messages.push_back(Message{sender->index, buffer});
            keep = true;
            Post(SESSION_EVENT_MESSAGE, sender->index);
        }
        break;
    case SESSION_MSG_TURN_DATA:
        // Data without a known turn cannot be filed yet. Blocks beyond the limit are ignored here,
        // whereas a peer with known turns is dropped for it below.
        if (sender && n - 1 <= params.maxTurnDataSize && sender->state != PEER_FREE &&
            (!active || sender->nextTurn == NET_TURN_NONE) && sender->state != PEER_LEFT) {
            // Before its first turn is known here: kept, in order.
            if (sender->early.size() < params.turnWindow + kQueueSlack)
                sender->early.emplace_back(p + 1, p + n);
            break;
        }
        if (active && sender && n - 1 <= params.maxTurnDataSize && sender->nextTurn != NET_TURN_NONE &&
            sender->state != PEER_FREE) {
            // The count includes played turns that Receive keeps for a while. With a window of 16
            // the limit is 16 + 64 = 80 blocks; a peer that runs further ahead is dropped.
            if (sender->queue.size() >= params.turnWindow + kQueueSlack) {
                DropPlayerLocked(sender->index, SESSION_DROP_BAD_TURN);
                break;
            }
            // The number comes from the order of arrival, which is why turn data has to be sent on
            // the reliable channel.
            QueueTurnData(*sender, sender->nextTurn, p + 1, n - 1);
        }
        break;
    case SESSION_MSG_FILE_OFFER:
    case SESSION_MSG_FILE_ACCEPT:
    case SESSION_MSG_FILE_REJECT:
    case SESSION_MSG_FILE_CHUNK:
    case SESSION_MSG_FILE_CANCEL:
        if (sender)
            OnFilePayload(*sender, connection, p, n);
        break;
    default:
        Log("Unknown packet type in SessionPTP::OnReceive().");
        break;
    }
    if (!keep)
        pool->Release(buffer);
}

// Handles messages that belong to no connection, such as searches, pings and direct messages. They
// are taken while idle or in a session but not while joining or closing. It owns the buffer under
// the same rule as HandlePayload.
void SessionPTP::State::HandleDirect(NetBufferHandle buffer)
{
    uint32_t n = 0;
    const uint8_t* p = pool->GetData(buffer, &n);
    bool keep = false;
    if (!p || n == 0 || (state != SESSION_IDLE && state != SESSION_ACTIVE)) {
        pool->Release(buffer);
        return;
    }
    NetAddress from;
    pool->GetAddress(buffer, &from);
    switch (p[0]) {
    case SESSION_MSG_SEARCH:
        OnSearch(from, p, n);
        break;
    case SESSION_MSG_SEARCH_ANSWER:
        OnSearchAnswer(from, p, n);
        break;
    case SESSION_MSG_DIRECT:
        if (n - 1 <= params.maxMessageSize) {
            if (directMessages.size() >= kMaxQueuedMessages) {
                pool->Release(directMessages.front());
                directMessages.pop_front();
            }
            pool->Advance(buffer, 1);
            directMessages.push_back(buffer);
            keep = true;
            Post(SESSION_EVENT_DIRECT_MESSAGE, NET_TURN_NONE);
        }
        break;
    case SESSION_MSG_PING:
        OnPing(from, p, n);
        break;
    case SESSION_MSG_PING_ANSWER:
        OnPingAnswer(from, p, n);
        break;
    default:
        Log("Unknown packet type in SessionPTP::OnDirect().");
        break;
    }
    if (!keep)
        pool->Release(buffer);
}

// --- Leaving and ending -------------------------------------------------------------------

void SessionPTP::State::CloseLocked(SessionCloseCallback callback, void* user)
{
    // Without a running session the callback is called at once. While closing, the new callback
    // replaces the earlier one, which is then not called.
    if (state != SESSION_JOINING && state != SESSION_ACTIVE) {
        if (state == SESSION_CLOSING) {
            closeCallback = callback;
            closeUser = user;
            return;
        }
        if (callback)
            callback(user);
        return;
    }
    for (uint32_t i : activeList) {
        SessionPeer& p = peers[i];
        if (p.state == PEER_LEFT)
            continue;
        // Tells the others the last turn sent, from which they work out the first turn without
        // this player.
        if (static_cast<int32_t>(i) != localId && state == SESSION_ACTIVE)
            SendWords(p.connection, SESSION_MSG_LEAVING, &sentNetTurn, 1);
        SetPeerState(p, PEER_LEFT);
        p.leftTurn = NET_TURN_NONE;
        Post(SESSION_EVENT_PLAYER_REMOVED, i);
        Post(SESSION_EVENT_PLAYER_LEFT_TURNS, i);
    }
    // Set before the transport is asked to close, so its answer finds the session already closing.
    state = SESSION_CLOSING;
    closeCallback = callback;
    closeUser = user;
    // Just raises a flag. Update sees it and destroys the transport later, outside the transport's
    // own callback.
    transport->Close(1, [](void* self) { static_cast<State*>(self)->transportClosed = true; }, this);
}

// Releases everything the session holds and returns to the state before Create. Event callbacks
// and their user pointers stay registered, so a later Create finds them in place.
void SessionPTP::State::DestroyLocked()
{
    if (!transport && state == SESSION_NONE)
        return;
    StopSearchLocked();
    // The players still in the turn leave; the events stay queued for the
    // next delivery (a new session starts with empty queues).
    for (uint32_t i : activeList)
        if (TakesPart(peers[i], netTurn)) {
            Post(SESSION_EVENT_PLAYER_REMOVED, i);
            Post(SESSION_EVENT_PLAYER_LEFT_TURNS, i);
        }
    Post(SESSION_EVENT_DESTROYED, NET_TURN_NONE);
    if (transport)
        transport->Destroy();
    transport.reset();
    // The queued buffers belong to the pool, so they go back before the pool pointer is cleared
    // below.
    if (pool) {
        for (const Message& m : messages)
            pool->Release(m.buffer);
        for (NetBufferHandle b : directMessages)
            pool->Release(b);
    }
    messages.clear();
    directMessages.clear();
    EndAllTransfers();
    pings.clear();
    peers.clear();
    freeList.clear();
    closedList.clear();
    activeList.clear();
    admissionList.clear();
    pendingConnections.clear();
    deferredIntroductions.clear();
    found.clear();
    localData = SessionBlob();
    sessionData = SessionBlob();
    sessionName = SessionBlob();
    state = SESSION_NONE;
    netTurn = sentNetTurn = NET_TURN_NONE;
    isHost = 0;
    localId = hostId = -1;
    admitting = 0;
    admittingPeer = NET_TURN_NONE;
    hostConnection = PUMPER_NO_ID;
    lagMode = 0;
    lagThreshold = 0;
    listed = 0;
    transportClosed = false;
    closeCallback = nullptr;
    closeUser = nullptr;
    pool = nullptr;
}

// --- Public operations ----------------------------------------------------------------------

SessionPTP::SessionPTP() : m_State(new State())
{
    m_State->owner = this;
}

SessionPTP::~SessionPTP()
{
    // The transport's callbacks hold a pointer to State, so the transport must be gone before
    // State is deleted.
    Destroy();
    delete m_State;
}

bool SessionPTP::Create(const SessionPTPParams& in)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_NONE)
        return false;
    // Drops events left over from an earlier session, which DestroyLocked keeps for delivery.
    s.events[0].clear();
    s.events[1].clear();
    SessionPTPParams params = in;
    // Both limits are raised to the larger one: 512 and 1200 become 1200 and 1200. The block size
    // check below adds one byte for the type.
    const uint32_t larger = params.maxMessageSize > params.maxTurnDataSize ? params.maxMessageSize : params.maxTurnDataSize;
    params.maxMessageSize = params.maxTurnDataSize = larger;
    if (!params.bufferPool || params.maxPlayers == 0 || params.maxPlayers > SESSION_MAX_PLAYERS || larger == 0 ||
        params.turnWindow == 0 || params.turnWindow > 1024 || larger < params.maxNameSize ||
        larger < params.maxDataSize || larger < params.maxPlayerDataSize || params.maxNameSize > 256 ||
        params.bufferPool->BlockSize() < larger + 1)
        return false;
    PumperConfig config = params.transport;
    // Room for every player and as many connections that have not said who
    // they are yet, with one to spare: a flood of bare handshakes only ever
    // pushes out the oldest of those, never a player nor a newcomer.
    config.maxConnections = 2 * params.maxPlayers + 1;
    config.log = params.protocolLog;
    config.socketMode = params.socketMode;
    config.port = params.port;
    config.handshakeTimeout = params.handshakeTimeoutMs;
    config.handshakeResend = params.handshakeResendMs;
    config.initialRtt = params.initialRoundTripMs;
    s.transport = std::make_unique<Pumper>();
    if (!s.transport->Create(config, params.bufferPool, nullptr)) {
        s.transport.reset();
        return false;
    }
    s.transport->SetPacketLoss(0, 0);
    // The callbacks receive State as their user pointer and run inside the transport's Update or
    // DispatchEvents, which are called with the lock held.
    s.transport->SetCallback(PUMPER_EVENT_CONNECTED, [](const PumperEvent& e, void* u) { static_cast<State*>(u)->OnConnect(e); }, &s);
    s.transport->SetCallback(PUMPER_EVENT_DISCONNECTED, [](const PumperEvent& e, void* u) { static_cast<State*>(u)->OnDisconnect(e); }, &s);
    s.transport->SetCallback(PUMPER_EVENT_RECEIVED, [](const PumperEvent& e, void* u) { static_cast<State*>(u)->OnReceive(e); }, &s);
    s.transport->SetCallback(PUMPER_EVENT_DIRECT, [](const PumperEvent& e, void* u) { static_cast<State*>(u)->OnDirect(e); }, &s);
    // Stored before the loop below, because ResetLag reads the number of players from it.
    s.params = params;
    s.pool = params.bufferPool;
    s.log = params.protocolLog;
    const uint32_t now = Z_GetTickCount();
    s.peers.assign(params.maxPlayers, SessionPeer());
    s.freeList.clear();
    for (uint32_t i = 0; i < params.maxPlayers; ++i) {
        SessionPeer& p = s.peers[i];
        p.index = i;
        p.stateTime = now;
        p.data.capacity = params.maxPlayerDataSize;
        p.acks.assign(params.maxPlayers, 0);
        s.ResetLag(p, now);
        // Filled in ascending order, as InsertFree and the choice of the lowest free slot expect.
        s.freeList.push_back(i);
    }
    s.localData.capacity = params.maxPlayerDataSize;
    s.sessionData.capacity = params.maxDataSize;
    s.sessionName.capacity = params.maxNameSize;
    s.lagThreshold = 0;
    s.lastCompleteTime = now;
    s.relaysSent = s.relaysQueued = 0;
    s.state = SESSION_IDLE;
    return true;
}

void SessionPTP::Destroy()
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state == SESSION_NONE && !s.transport)
        return;
    s.DestroyLocked();
}

bool SessionPTP::IsCreated() const
{
    return m_State->state != SESSION_NONE;
}

uint32_t SessionPTP::GetState() const
{
    return m_State->state;
}

void SessionPTP::SetEventCallback(uint32_t code, SessionEventCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    if (code >= SESSION_EVENT_COUNT)
        return;
    m_State->callbacks[code] = callback;
    m_State->users[code] = user;
}

bool SessionPTP::Host(const char* name, uint32_t nameLength, const char* data, uint32_t dataLength,
                      const char* playerData, uint32_t playerDataLength)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_IDLE)
        return false;
    s.StopSearchLocked();
    // A null pointer is fine as long as its length is zero. The free list can be empty even before
    // hosting, when the slots have been closed.
    if (nameLength > s.params.maxNameSize || dataLength > s.params.maxDataSize ||
        playerDataLength > s.params.maxPlayerDataSize || (nameLength && !name) || (dataLength && !data) ||
        (playerDataLength && !playerData) || s.freeList.empty())
        return false;
    // The host is an ordinary player to itself: its turn data and messages travel through the
    // loopback and the same handlers as those of the others.
    PumperConnId loop = PUMPER_NO_ID;
    if (!s.transport->ConnectLoopback(&loop))
        return false;
    const uint32_t index = s.freeList.front();
    s.TakeFreePeer(index);
    SessionPeer& self = s.peers[index];
    self.connection = loop;
    self.data.Set(playerData, playerDataLength);
    s.localData.Set(playerData, playerDataLength);
    s.MakeActiveAt(self, 0);
    s.state = SESSION_ACTIVE;
    s.netTurn = 0;
    s.netTurnTime = Z_GetTickCount();
    s.lastCompleteTime = s.netTurnTime;
    // Marks that no turn has been sent yet.
    s.sentNetTurn = NET_TURN_NONE;
    s.isHost = 1;
    s.localId = static_cast<int32_t>(index);
    s.hostId = static_cast<int32_t>(index);
    s.sessionId = sNextSessionId++;
    s.hostConnection = PUMPER_NO_ID;
    s.sessionData.Set(data, dataLength);
    s.sessionName.Set(name, nameLength);
    s.Post(SESSION_EVENT_HOSTED, 0);
    s.Post(SESSION_EVENT_NAME_CHANGED, NET_TURN_NONE);
    s.Post(SESSION_EVENT_DATA_CHANGED, NET_TURN_NONE);
    s.Post(SESSION_EVENT_PLAYER_ADDED, index);
    s.Post(SESSION_EVENT_PLAYER_DATA, index);
    s.Post(SESSION_EVENT_HOST_CHANGED, index);
    s.Post(SESSION_EVENT_TURN_HOST_CHANGED, index);
    return true;
}

// Starts joining and returns at once. Success arrives later as SESSION_EVENT_LOCAL_PLAYER_JOINED,
// failure as SESSION_EVENT_SESSION_LOST.
bool SessionPTP::Join(const NetAddress& address, uint32_t sessionId, const char* playerData, uint32_t playerDataLength)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_IDLE)
        return false;
    s.StopSearchLocked();
    // The player data is stored before connecting, because OnConnect sends it as soon as the
    // host's connection is up.
    if (sessionId == NET_TURN_NONE || !s.localData.Set(playerData, playerDataLength))
        return false;
    PumperConnId c = PUMPER_NO_ID;
    if (!s.transport->Connect(address, &c)) {
        s.hostConnection = PUMPER_NO_ID;
        return false;
    }
    s.hostConnection = c;
    s.isHost = 0;
    s.localId = s.hostId = -1;
    s.state = SESSION_JOINING;
    s.sessionId = sessionId;
    s.joinStartTime = Z_GetTickCount();
    return true;
}

void SessionPTP::Close(SessionCloseCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    m_State->CloseLocked(callback, user);
}

// Call this regularly: it moves the transport, finishes a close and runs the timed work. It
// returns 0 when there is no transport, though events queued by Destroy are still delivered.
int32_t SessionPTP::Update(bool deliverEvents)
{
    State& s = *m_State;
    {
        Z_AutoLock guard(s.lock);
        if (!s.transport) {
            if (deliverEvents)
                s.DeliverQueue(0);
            return 0;
        }
        s.transport->Update(1);
        if (s.transportClosed) {
            s.transportClosed = false;
            if (s.state == SESSION_CLOSING) {
                // Copied first, since DestroyLocked clears both. The callback then runs last,
                // after the destroyed event when events are delivered, and may create a new
                // session.
                SessionCloseCallback callback = s.closeCallback;
                void* user = s.closeUser;
                s.DestroyLocked();
                if (deliverEvents)
                    s.DeliverQueue(0);
                if (callback)
                    callback(user);
                return 1;
            }
        }
        const uint32_t now = Z_GetTickCount();
        // Runs after the transport has handled its input, so a joiner whose data has just arrived
        // can be introduced in the same call.
        s.UpdateSearch(now);
        s.UpdateTimeouts(now);
        s.UpdateAdmission();
        s.UpdateTransfers(now);
        s.UpdateLag(now);
    }
    if (deliverEvents)
        s.DeliverQueue(0);
    return 1;
}

// Sends the local player's data for the next turn to the players taking part in it, the local one
// included through its loopback. On 0 the turn has not advanced, and the caller should try again
// with the same data.
int32_t SessionPTP::SendToAll(const SessionGatherPiece* pieces, uint32_t count)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    // The limit of 14 comes from the 15 segments below, the first of which carries the type byte.
    if (s.state != SESSION_ACTIVE || (count && !pieces) || count > 14)
        return 0;
    const uint8_t type = SESSION_MSG_TURN_DATA;
    PumperSegment segments[15];
    segments[0] = PumperSegment{1, &type, nullptr};
    // 64 bits wide, so a sum of large pieces cannot wrap and slip past the size check.
    uint64_t total = 1;
    for (uint32_t i = 0; i < count; ++i) {
        segments[i + 1] = PumperSegment{pieces[i].size, pieces[i].data, nullptr};
        segments[i].next = &segments[i + 1];
        total += pieces[i].size;
    }
    // Every receiver would drop more than its limit.
    if (total - 1 > s.params.maxTurnDataSize)
        return 0;
    PumperChain chain{static_cast<uint32_t>(total), &segments[0], &segments[count]};
    const uint32_t t = NextTurn(s.sentNetTurn);
    for (uint32_t i : s.activeList) {
        SessionPeer& p = s.peers[i];
        // lastSentTurn makes a repeated call harmless: if the send to the second of three players
        // failed, the next call skips the first and goes on with the second.
        if (!p.wantsTurnData || !State::TakesPart(p, t) || p.state == PEER_LEFT || p.lastSentTurn == t ||
            !s.transport->IsConnected(p.connection))
            continue;
        if (!s.transport->SendChain(p.connection, chain, 1))
            return 0;
        p.lastSentTurn = t;
    }
    s.sentNetTurn = t;
    return 1;
}

// Hands the current turn to the game and moves on to the next, or returns 0 and changes no turn.
// buffers is indexed by player id, with null for those not taking part. The caller owns the
// buffers it gets and must return them to the pool.
int32_t SessionPTP::Receive(NetBufferHandle buffers[SESSION_MAX_PLAYERS])
{
    State& s = *m_State;
    for (uint32_t i = 0; i < SESSION_MAX_PLAYERS; ++i)
        buffers[i] = nullptr;
    {
        Z_AutoLock guard(s.lock);
        if (s.state != SESSION_ACTIVE)
            return 0;
        // What the transport has already delivered (the local player's own
        // turn data through its loopback included) counts.
        if (!s.IsComplete(s.netTurn) && s.transport)
            s.transport->DispatchEvents();
        // Asked again because the dispatched events can complete the turn or end the session.
        if (s.state != SESSION_ACTIVE || !s.IsComplete(s.netTurn))
            return 0;
        const uint32_t turn = s.netTurn;
        // The caller's copies first: nothing changes when the pool is dry.
        for (uint32_t i : s.activeList) {
            const SessionPeer& p = s.peers[i];
            if (p.state == PEER_LEFT && p.leftTurn == turn)
                continue;
            if (!State::TakesPart(p, turn) || i >= SESSION_MAX_PLAYERS)
                continue;
            // The queue has no gaps, so the distance from its front is the position: with front
            // 10, turn 12 is entry 2. IsComplete has already made sure it exists.
            const SessionTurnEntry& e = p.queue[SessionTurnDistance(p.queue.front().turn, turn)];
            const uint32_t size = static_cast<uint32_t>(e.data.size());
            NetBufferHandle b = s.pool->Lock(size);
            if (!b || !s.pool->Write(b, e.data.data(), size, true)) {
                if (b)
                    s.pool->Release(b);
                // Gives back the copies made so far, so a failure leaves the caller with nothing
                // to release and the same turn can be requested again.
                for (uint32_t k = 0; k < SESSION_MAX_PLAYERS; ++k) {
                    if (buffers[k])
                        s.pool->Release(buffers[k]);
                    buffers[k] = nullptr;
                }
                return 0;
            }
            buffers[i] = b;
        }
        s.Post(SESSION_EVENT_NET_TURN, turn);
        // Works on a copy because ReleaseSlot removes entries from activeList.
        for (uint32_t i : std::vector<uint32_t>(s.activeList)) {
            SessionPeer& p = s.peers[i];
            // The leaving turn is the first without the player, so this is where its slot becomes
            // free and, if it was the host, a new one is chosen.
            if (p.state == PEER_LEFT && p.leftTurn != NET_TURN_NONE && !TurnBefore(turn, p.leftTurn)) {
                s.ReleaseSlot(p, true);
                continue;
            }
            if (!State::TakesPart(p, turn))
                continue;
            if (p.joinTurn == turn)
                s.Post(SESSION_EVENT_PLAYER_ENTERED_TURNS, i);
            // Played turns stay for turnWindow more turns. With a window of 16 at turn 40, turn 24
            // is kept and 23 is removed. Players not taking part were skipped above; a queue
            // starting ahead of the turn would show a huge distance and be emptied.
            while (!p.queue.empty() && SessionTurnDistance(p.queue.front().turn, turn) > s.params.turnWindow)
                p.queue.pop_front();
        }
        s.netTurn = NextTurn(turn);
        s.netTurnTime = Z_GetTickCount();
        s.lastCompleteTime = s.netTurnTime;
        if (s.lagMode) {
            s.lagMode = 0;
            s.Post(SESSION_EVENT_LAG_ENDED, 0);
        }
    }
    // Delivers queue 1, which Update leaves alone, so these callbacks run before the game gets the
    // turn. It is done after the new turn is in place, and callbacks that ask for the net turn see
    // the next one.
    s.DeliverQueue(1);
    return 1;
}

bool SessionPTP::IsPlayerInTurn(uint32_t player, uint32_t test) const
{
    const State& s = *m_State;
    if (s.state != SESSION_ACTIVE || player >= s.peers.size())
        return false;
    // With 0 the question is whether the player is active now. Any other value asks about the last
    // turn Receive handed out, in which a player that has since left may still have taken part.
    if (test == 0)
        return s.peers[player].state == PEER_ACTIVE;
    return State::TakesPart(s.peers[player], PrevTurn(s.netTurn));
}

uint32_t SessionPTP::GetPlayerTurn(uint32_t player) const
{
    const State& s = *m_State;
    if (player >= s.peers.size() || s.peers[player].state != PEER_ACTIVE || s.peers[player].queue.empty())
        return NET_TURN_NONE;
    // The newest turn this player has delivered, which may be well ahead of the turn being played.
    return s.peers[player].queue.back().turn;
}

uint32_t SessionPTP::GetNetTurn() const
{
    return m_State->state == SESSION_ACTIVE ? m_State->netTurn : NET_TURN_NONE;
}

uint32_t SessionPTP::GetSentNetTurn() const
{
    return m_State->state == SESSION_ACTIVE ? m_State->sentNetTurn : NET_TURN_NONE;
}

int32_t SessionPTP::GetLocalPlayerId() const
{
    // Gives -1 until the session is entered, even though the id is already known during the later
    // part of joining.
    return m_State->state == SESSION_ACTIVE ? m_State->localId : -1;
}

int32_t SessionPTP::GetHostId() const
{
    // Not tied to an active session: while joining it is -1 until the host has sent the ids.
    return m_State->hostId;
}

bool SessionPTP::IsHost() const
{
    return m_State->isHost != 0;
}

bool SessionPTP::IsActive() const
{
    return m_State->state == SESSION_ACTIVE;
}

uint32_t SessionPTP::GetActiveCount() const
{
    // Counts the slots in use, including peers still joining and players that have left but whose
    // leaving turn has not been reached.
    return static_cast<uint32_t>(m_State->activeList.size());
}

uint32_t SessionPTP::GetPeerState(uint32_t player) const
{
    return player < m_State->peers.size() ? m_State->peers[player].state : 0;
}

uint32_t SessionPTP::GetJoinTurn(uint32_t player) const
{
    return player < m_State->peers.size() ? m_State->peers[player].joinTurn : NET_TURN_NONE;
}

uint32_t SessionPTP::GetLeftTurn(uint32_t player) const
{
    return player < m_State->peers.size() ? m_State->peers[player].leftTurn : NET_TURN_NONE;
}

void SessionPTP::DropPlayer(uint32_t player, uint32_t reason)
{
    Z_AutoLock guard(m_State->lock);
    m_State->DropPlayerLocked(player, reason);
}

// Opens the slots below count and closes those from count up; with 8 slots and a count of 5, slots
// 5 to 7 are closed. Each call takes the lock for itself.
void SessionPTP::SetMaxPlayers(uint32_t count)
{
    for (uint32_t i = 0; i < m_State->peers.size(); ++i) {
        if (i < count)
            OpenSlot(i);
        else
            CloseSlot(i);
    }
}

void SessionPTP::CloseSlot(uint32_t player)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (!s.transport || player >= s.peers.size())
        return;
    SessionPeer& p = s.peers[player];
    if (p.state == PEER_FREE) {
        // A free slot that is not in the free list is closed already, and adding it again would
        // put it in closedList twice.
        bool inFree = false;
        for (uint32_t i : s.freeList)
            inFree = inFree || i == player;
        if (!inFree)
            return;
        s.RemoveFromList(s.freeList, player);
        // The state stays PEER_FREE. Being absent from the free list is what keeps TakeFreePeer
        // from handing the slot out.
        s.closedList.push_back(player);
        return;
    }
    s.DropPlayerLocked(player, SESSION_DROP_SLOT_CLOSED);
}

void SessionPTP::OpenSlot(uint32_t player)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (!s.transport || player >= s.peers.size())
        return;
    // Slots that are free or in use are left as they are, so SetMaxPlayers can call this for them
    // without effect.
    bool closed = false;
    for (uint32_t i : s.closedList)
        closed = closed || i == player;
    if (!closed)
        return;
    s.RemoveFromList(s.closedList, player);
    s.InsertFree(player);
    s.SetOpenLocked(true);
}

bool SessionPTP::SetOpen(bool open)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_ACTIVE || !s.isHost)
        return false;
    s.SetOpenLocked(open);
    return true;
}

bool SessionPTP::SetListed(bool listed)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_ACTIVE || !s.isHost)
        return false;
    s.listed = listed ? 1 : 0;
    return true;
}

uint32_t SessionPTP::GetSessionId() const
{
    return m_State->sessionId;
}

bool SessionPTP::SetSessionName(const void* bytes, uint32_t length)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    // Stored here first: a name over the limit fails before anything is sent, so the others do not
    // receive a name the host itself refused.
    if (s.state != SESSION_ACTIVE || !s.isHost || !s.sessionName.Set(bytes, length))
        return false;
    const uint8_t t8 = SESSION_MSG_SESSION_NAME;
    // Peers still joining get it as well, since they may have been introduced with the old name.
    for (uint32_t i : s.activeList)
        if (static_cast<int32_t>(i) != s.localId && s.peers[i].state != PEER_LEFT)
            s.SendBytes(s.peers[i].connection, &t8, 1, bytes, length, true);
    s.Post(SESSION_EVENT_NAME_CHANGED, NET_TURN_NONE);
    return true;
}

namespace {
// Copies as much as fits but returns the full size. A blob of 20 bytes with a capacity of 8 gives
// 8 bytes and the result 20, so a caller can ask for the size first with a null buffer. No
// terminating zero is added.
uint32_t CopyBlob(const SessionBlob& b, void* out, uint32_t capacity)
{
    const uint32_t n = b.Size() < capacity ? b.Size() : capacity;
    if (n && out)
        memcpy(out, b.bytes.data(), n);
    return b.Size();
}
}  // namespace

uint32_t SessionPTP::GetSessionName(void* out, uint32_t capacity) const
{
    return CopyBlob(m_State->sessionName, out, capacity);
}

uint32_t SessionPTP::GetSessionData(void* out, uint32_t capacity) const
{
    return CopyBlob(m_State->sessionData, out, capacity);
}

uint32_t SessionPTP::GetPlayerData(uint32_t player, void* out, uint32_t capacity) const
{
    if (player >= m_State->peers.size())
        return 0;
    return CopyBlob(m_State->peers[player].data, out, capacity);
}

// recipients packs two choices. The low two bits select everyone (0), everyone but the local
// player (1), the host (2) or the given player (3); values from 4 up send the same unreliably, so
// 6 is an unreliable message to the host.
bool SessionPTP::SendMessage(const void* data, uint32_t length, uint32_t recipients, uint32_t player)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_ACTIVE || recipients > 7 || length > s.params.maxMessageSize || (length && !data))
        return false;
    const bool reliable = recipients < 4;
    const uint32_t kind = recipients & 3;
    const uint8_t t19 = SESSION_MSG_MESSAGE;
    bool result = false;
    for (uint32_t i : s.activeList) {
        SessionPeer& p = s.peers[i];
        // Peers that have not completed their introduction are skipped, as they would not accept
        // the message yet.
        if (!p.introduced)
            continue;
        const bool local = static_cast<int32_t>(i) == s.localId;
        if ((kind == 1 && local) || (kind == 2 && static_cast<int32_t>(i) != s.hostId) || (kind == 3 && i != player))
            continue;
        // The return value is that of the last send, and it is false when no player matched.
        result = s.SendBytes(p.connection, &t19, 1, data, length, reliable);
    }
    return result;
}

// Returns the oldest waiting message and its sender, or null. Ownership passes to the caller, who
// must return the buffer to the pool.
NetBufferHandle SessionPTP::TakeMessage(uint32_t* player)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.messages.empty())
        return nullptr;
    const State::Message m = s.messages.front();
    s.messages.pop_front();
    if (player)
        *player = m.player;
    return m.buffer;
}

// The counterpart for messages that came without a connection. The buffer still carries the
// sender's address, and the caller has to release it.
NetBufferHandle SessionPTP::TakeDirectMessage()
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.directMessages.empty())
        return nullptr;
    NetBufferHandle b = s.directMessages.front();
    s.directMessages.pop_front();
    return b;
}

int32_t SessionPTP::GetPlayerLatency(uint32_t player)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    // -1 stands for no measurement: no transport, an unknown player or one that is not active.
    if (!s.transport || player >= s.peers.size() || s.peers[player].state != PEER_ACTIVE)
        return -1;
    return s.transport->GetLatency(s.peers[player].connection);
}

void SessionPTP::SetTimeouts(uint32_t a, uint32_t b)
{
    Z_AutoLock guard(m_State->lock);
    if (m_State->transport)
        m_State->transport->SetTimeouts(a, b);
}

int32_t SessionPTP::GetAddressKind()
{
    Z_AutoLock guard(m_State->lock);
    return m_State->transport ? m_State->transport->GetAddressKind() : 0;
}

uint16_t SessionPTP::GetPort()
{
    Z_AutoLock guard(m_State->lock);
    return m_State->transport ? m_State->transport->GetPort() : 0;
}

void SessionPTP::SetPacketLoss(uint32_t sendPercent, uint32_t receivePercent)
{
    Z_AutoLock guard(m_State->lock);
    if (m_State->transport)
        m_State->transport->SetPacketLoss(sendPercent, receivePercent);
}

void SessionPTP::SetPacketFaults(uint32_t minDelay, uint32_t maxDelay, uint32_t duplicatePercent)
{
    Z_AutoLock guard(m_State->lock);
    if (m_State->transport)
        m_State->transport->SetPacketFaults(minDelay, maxDelay, duplicatePercent);
}

// Feeds bytes to HandlePayload as if they had come from that player, so they pass the same checks
// as network input. Lengths of zero or beyond one pool block are ignored.
void SessionPTP::InjectPayload(uint32_t player, const void* data, uint32_t length)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (!s.pool || length == 0 || length > s.pool->BlockSize())
        return;
    NetBufferHandle b = s.pool->Lock(length);
    if (!b)
        return;
    s.pool->Write(b, data, length, true);
    // The fallback id, used when player names neither the host nor a slot in use.
    uint32_t connection = 0xFFFFFFFEu;
    if (player == SESSION_INJECT_FROM_HOST)
        connection = s.hostConnection;
    else if (player < s.peers.size() && s.peers[player].state != PEER_FREE)
        connection = s.peers[player].connection;
    // The buffer is handed over here and must not be released by this function.
    s.HandlePayload(connection, b);
}

void SessionPTP::InjectDirect(const NetAddress& from, const void* data, uint32_t length)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (!s.pool || length == 0 || length > s.pool->BlockSize())
        return;
    NetBufferHandle b = s.pool->Lock(length);
    if (!b)
        return;
    s.pool->Write(b, data, length, true);
    // HandleDirect reads the sender's address from the buffer, so it has to be set before the
    // call.
    s.pool->SetAddress(b, from);
    s.HandleDirect(b);
}
