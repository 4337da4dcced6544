// The session's services beside the turn stream: lag votes, giving a
// missing player up and relaying its turn data; searches for hosted
// sessions; pings; and file transfers.
#include <cstring>

#include "Z_Network/SessionPTPState.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Timer.h"

namespace {

// The largest vote a peer may send (bits).
constexpr uint32_t kMaxVoteBits = 256;

bool Names(const Z_BitArray& votes, uint32_t player)
{
    return player >= votes.GetBitCount() || votes.IsSet(player);
}

}  // namespace

// --- Lag consensus ------------------------------------------------------------------------

bool SessionPTP::State::SendVote(SessionPeer& to, bool reliable, bool namesNobody)
{
    if (localId < 0)
        return false;
    const Z_BitArray& vote = peers[static_cast<uint32_t>(localId)].votes;
    const uint32_t bits = params.maxPlayers;
    // One byte per eight players: the same bytes as whole words cut to their
    // low byte for sessions of up to eight, and no player left out above.
    uint8_t p[9 + (SESSION_MAX_PLAYERS + 7) / 8] = {};
    p[0] = SESSION_MSG_VOTE;
    Z_WriteLE32(p + 1, SessionPTP::PrevTurn(netTurn));
    Z_WriteLE32(p + 5, bits);
    for (uint32_t i = 0; i < bits && !namesNobody; ++i)
        if (vote.IsSet(i))
            p[9 + i / 8] = static_cast<uint8_t>(p[9 + i / 8] | (1u << (i % 8)));
    return SendBytes(to.connection, p, 9 + (bits + 7) / 8, nullptr, 0, reliable);
}

void SessionPTP::State::UpdateLag(uint32_t now)
{
    if (lagThreshold == 0 || state != SESSION_ACTIVE || localId < 0)
        return;
    if (!lagMode) {
        if (Z_TickElapsed(lastCompleteTime, now) < lagThreshold)
            return;
        lagMode = 1;
        Post(SESSION_EVENT_LAG_STARTED, 0);
        for (uint32_t i : activeList)
            ResetLag(peers[i], now);
    }
    for (uint32_t ci : std::vector<uint32_t>(activeList)) {
        SessionPeer& c = peers[ci];
        if (c.state == PEER_FREE || c.givenUp)
            continue;
        if (Z_TickDiff(c.lastVoteSent, now) > c.voteInterval) {
            // Reliable: under loss a live player whose votes were dropped
            // would count as lagging and could be given up.
            SendVote(c, false);
            c.lastVoteSent = now;
        }
        c.lagging = Z_TickElapsed(c.lastVoteTime, now) > lagThreshold ? 1 : 0;
        uint32_t named = 0;
        for (uint32_t i : activeList)
            named += Names(peers[i].votes, ci) ? 1 : 0;
        if (named < 2 || activeList.size() < 2)
            continue;
        bool all = true;
        for (uint32_t i : activeList)
            all = all && (peers[i].lagging || Names(peers[i].votes, ci));
        if (all)
            GiveUp(c);
    }
}

void SessionPTP::State::GiveUp(SessionPeer& c, uint32_t atLeast)
{
    c.givenUp = 1;
    // The player leaves after the last turn any player has handed out with
    // its data, so every remaining player hands out exactly the turns with
    // its data that the most advanced one already did. This machine's own
    // turns and the leaving turns the others announced count too; the first
    // turn without the player waits until every other player has announced
    // its own (IsComplete), so all end on the highest.
    uint32_t leftTurn = netTurn;
    for (uint32_t i : activeList)
        if (i != c.index && SessionPTP::TurnBefore(leftTurn, SessionPTP::NextTurn(peers[i].lastTurnSeen)))
            leftTurn = SessionPTP::NextTurn(peers[i].lastTurnSeen);
    if (atLeast != NET_TURN_NONE && SessionPTP::TurnBefore(leftTurn, atLeast))
        leftTurn = atLeast;
    for (uint32_t ri : std::vector<uint32_t>(activeList)) {
        SessionPeer& r = peers[ri];
        if (ri == c.index || static_cast<int32_t>(ri) == localId || r.lagging || r.state == PEER_FREE)
            continue;
        bool sent = false;
        for (const SessionTurnEntry& e : c.queue) {
            if (SessionPTP::TurnBefore(e.turn, r.lastTurnSeen) || !SessionPTP::TurnBefore(e.turn, leftTurn))
                continue;
            uint8_t head[9];
            head[0] = SESSION_MSG_RELAY;
            Z_WriteLE32(head + 1, c.index);
            Z_WriteLE32(head + 5, e.turn);
            // Reliable: a lost relay would leave that player waiting for ever.
            if (SendBytes(r.connection, head, 9, e.data.data(), static_cast<uint32_t>(e.data.size()), true)) {
                ++relaysSent;
                sent = true;
            }
        }
        if (sent)
            transport->Update(0);
    }
    SetPeerState(c, PEER_LEFT);
    c.leftTurn = leftTurn;
    TakeRelays(c);
    Post(SESSION_EVENT_PLAYER_REMOVED, c.index);
    const uint32_t index = c.index;
    AnnounceGiveUp(c);
    peers[static_cast<uint32_t>(localId)].votes.Set(index);
    // Everybody else must see this vote (with the turn this machine stopped
    // at) before this machine completes a turn and stops voting.
    for (uint32_t ri : activeList)
        if (ri != index && static_cast<int32_t>(ri) != localId)
            SendVote(peers[ri], true);
}

void SessionPTP::State::AnnounceGiveUp(const SessionPeer& c)
{
    uint8_t p[9];
    p[0] = SESSION_MSG_GIVEN_UP;
    Z_WriteLE32(p + 1, c.index);
    Z_WriteLE32(p + 5, c.leftTurn);
    for (uint32_t ri : activeList)
        if (ri != c.index && static_cast<int32_t>(ri) != localId && peers[ri].state == PEER_ACTIVE)
            SendBytes(peers[ri].connection, p, sizeof p, nullptr, 0, true);
}

bool SessionPTP::State::IsLeaveSettled(const SessionPeer& c) const
{
    for (uint32_t i : activeList) {
        const SessionPeer& r = peers[i];
        if (i == c.index || static_cast<int32_t>(i) == localId || r.state != PEER_ACTIVE || r.lagging || r.givenUp)
            continue;
        if (i >= 32 || !(c.leaveHeard & (1u << i)))
            return false;
    }
    return true;
}

void SessionPTP::State::TakeRelays(SessionPeer& c)
{
    if (!c.givenUp || c.leftTurn == NET_TURN_NONE)
        return;
    for (bool took = true; took;) {
        took = false;
        for (size_t k = 0; k < c.relayed.size(); ++k) {
            const SessionTurnEntry& e = c.relayed[k];
            if (e.turn != c.nextTurn || !SessionPTP::TurnBefore(e.turn, c.leftTurn) || Covers(c, e.turn))
                continue;
            ++relaysQueued;
            SessionTurnEntry taken = std::move(c.relayed[k]);
            c.relayed.erase(c.relayed.begin() + static_cast<std::ptrdiff_t>(k));
            c.relayedBy.erase(c.relayedBy.begin() + static_cast<std::ptrdiff_t>(k));
            QueueTurnData(c, taken.turn, taken.data.data(), static_cast<uint32_t>(taken.data.size()));
            took = true;
            break;
        }
    }
}

void SessionPTP::State::OnGivenUp(SessionPeer& sender, const uint8_t* p, uint32_t n)
{
    if (n != 9 || localId < 0)
        return;
    const uint32_t index = Z_ReadLE32(p + 1);
    const uint32_t turn = Z_ReadLE32(p + 5);
    if (index >= peers.size() || static_cast<int32_t>(index) == localId || index == sender.index || index >= 32)
        return;
    // No player can have handed out turns beyond those this machine has sent
    // its own data for: a leaving turn past them is ignored.
    const SessionPeer& local = peers[static_cast<uint32_t>(localId)];
    if (local.nextTurn != NET_TURN_NONE && SessionPTP::TurnBefore(SessionPTP::NextTurn(local.nextTurn), turn))
        return;
    SessionPeer& c = peers[index];
    if ((c.state != PEER_ACTIVE && c.state != PEER_LEFT) || c.nextTurn == NET_TURN_NONE)
        return;
    c.leaveHeard |= 1u << sender.index;
    if (!c.givenUp) {
        if (c.state == PEER_ACTIVE)
            GiveUp(c, turn);
        return;
    }
    // Somebody handed out more turns with the player's data than this
    // machine knew of: it leaves later here too, and the others hear so.
    if (SessionPTP::TurnBefore(c.leftTurn, turn) && !SessionPTP::TurnBefore(c.leftTurn, netTurn)) {
        c.leftTurn = turn;
        TakeRelays(c);
        AnnounceGiveUp(c);
    }
}

void SessionPTP::State::OnVote(SessionPeer& sender, const uint8_t* p, uint32_t n, uint32_t now)
{
    if (n < 9 || localId < 0)
        return;
    const uint32_t turn = Z_ReadLE32(p + 1);
    const uint32_t bits = Z_ReadLE32(p + 5);
    if (bits > kMaxVoteBits || n != 9 + (bits + 7) / 8)
        return;
    // The turn a player reports having handed out cannot lie beyond the turns
    // this machine has sent it data for: a later one is ignored, so that no
    // peer can push a leaving turn out of reach.
    SessionPeer& local = peers[static_cast<uint32_t>(localId)];
    if (local.nextTurn != NET_TURN_NONE && SessionPTP::TurnBefore(SessionPTP::NextTurn(local.nextTurn), turn))
        return;
    const bool selfNamed = Names(local.votes, static_cast<uint32_t>(localId));
    const bool fromSelf = &sender == &local;
    Z_BitArray vote;
    vote.Create(bits);
    for (uint32_t i = 0; i < bits; ++i) {
        if (!((p[9 + i / 8] >> (i % 8)) & 1))
            continue;
        vote.Set(i);
        if (!selfNamed && i < peers.size() && peers[i].lagging && !Names(local.votes, i))
            local.votes.Set(i);
    }
    if (!fromSelf)
        sender.votes = vote;
    sender.lastTurnSeen = turn;
    const uint32_t elapsed = Z_TickElapsed(sender.lastVoteTime, now);
    const uint32_t late = elapsed > sender.voteInterval ? elapsed - sender.voteInterval : 0;
    sender.gaps.push_back(late);
    while (sender.gaps.size() > sender.gapCapacity)
        sender.gaps.pop_front();
    sender.lastVoteTime = now;
    // A machine whose turns still complete is not in lag mode and would send
    // no votes, so the stalled machines would count it as lagging and could
    // give it up between them. It answers a vote with one naming nobody, at
    // most once per vote interval: whoever waits for turns hears it is there
    // and which turn it has handed out.
    if (!lagMode && !fromSelf && Z_TickDiff(sender.lastVoteSent, now) > sender.voteInterval) {
        SendVote(sender, false, true);
        sender.lastVoteSent = now;
    }
}

void SessionPTP::State::OnRelay(const SessionPeer& sender, const uint8_t* p, uint32_t n)
{
    if (n < 9 || n - 9 > params.maxTurnDataSize)
        return;
    const uint32_t index = Z_ReadLE32(p + 1);
    const uint32_t turn = Z_ReadLE32(p + 5);
    // Nobody relays its own turns or this machine's.
    if (index >= peers.size() || static_cast<int32_t>(index) == localId || index == sender.index)
        return;
    SessionPeer& c = peers[index];
    if ((c.state != PEER_ACTIVE && c.state != PEER_LEFT) || c.nextTurn == NET_TURN_NONE || Covers(c, turn))
        return;
    // Kept until this machine has given the player up and knows its leaving
    // turn. Every relayer sends the player's own bytes; should two copies
    // differ, the copy of the lowest relayer is kept, alike on every machine.
    for (size_t k = 0; k < c.relayed.size(); ++k)
        if (c.relayed[k].turn == turn) {
            if (sender.index < c.relayedBy[k]) {
                c.relayed[k].data.assign(p + 9, p + n);
                c.relayedBy[k] = sender.index;
            }
            return;
        }
    if (c.relayed.size() >= params.turnWindow + 8)
        return;
    SessionTurnEntry e;
    e.turn = turn;
    e.data.assign(p + 9, p + n);
    c.relayed.push_back(std::move(e));
    c.relayedBy.push_back(sender.index);
    TakeRelays(c);
}

// --- Search ----------------------------------------------------------------------------------

void SessionPTP::State::StopSearchLocked()
{
    search = Search();
    found.clear();
}

void SessionPTP::State::UpdateSearch(uint32_t now)
{
    if (!search.active || !transport)
        return;
    // A found session stays while it answers at least one search in three:
    // an answer that comes a little after the next search (a slow frame on
    // either side) must not drop it from the list between two answers.
    for (size_t i = 0; i < found.size();) {
        if (Z_TickDiff(found[i].time, now) > SESSION_FOUND_LIFETIME_SEARCHES * search.interval)
            found.erase(found.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
    if (Z_TickDiff(search.lastTime, now) < search.interval)
        return;
    uint8_t p[10];
    p[0] = SESSION_MSG_SEARCH;
    p[1] = 0;
    Z_WriteLE32(p + 2, params.applicationId);
    Z_WriteLE32(p + 6, params.version);
    transport->SendDirect(search.target, p, sizeof p);
    search.lastTime = now;
}

void SessionPTP::State::OnSearch(const NetAddress& from, const uint8_t* p, uint32_t n)
{
    if (n != 10 || p[1] != 0 || Z_ReadLE32(p + 2) != params.applicationId)
        return;
    if (state != SESSION_ACTIVE || !isHost || !listed)
        return;
    uint8_t head[13];
    head[0] = SESSION_MSG_SEARCH_ANSWER;
    Z_WriteLE32(head + 1, params.applicationId);
    Z_WriteLE32(head + 5, params.version);
    Z_WriteLE32(head + 9, sessionId);
    PumperSegment name{sessionName.Size(), sessionName.bytes.data(), nullptr};
    PumperSegment first{13, head, sessionName.Size() ? &name : nullptr};
    PumperChain chain{13 + sessionName.Size(), &first, sessionName.Size() ? &name : &first};
    transport->SendDirectChain(from, chain);
}

void SessionPTP::State::OnSearchAnswer(const NetAddress& from, const uint8_t* p, uint32_t n)
{
    if (!search.active || n <= 12 || n - 13 > params.maxNameSize || n - 13 > sizeof(SessionFound::name) ||
        Z_ReadLE32(p + 1) != params.applicationId)
        return;
    const uint32_t id = Z_ReadLE32(p + 9);
    SessionFound* entry = nullptr;
    for (SessionFound& f : found)
        if (f.sessionId == id && f.address.Equals(from))
            entry = &f;
    if (!entry) {
        if (found.size() >= SESSION_MAX_FOUND)
            return;
        found.push_back(SessionFound());
        entry = &found.back();
        entry->address = from;
        entry->sessionId = id;
    }
    entry->time = Z_GetTickCount();
    entry->nameLength = n - 13;
    memcpy(entry->name, p + 13, n - 13);
}

// --- Pings ------------------------------------------------------------------------------------

void SessionPTP::State::OnPing(const NetAddress& from, const uint8_t* p, uint32_t n)
{
    if (n != 5)
        return;
    // Answered for a session others can find, or for one of our players.
    bool known = state == SESSION_ACTIVE && isHost && listed;
    for (uint32_t i : activeList) {
        NetAddress a;
        if (!known && transport->GetAddress(peers[i].connection, &a) && a.Equals(from))
            known = true;
    }
    if (!known)
        return;
    uint8_t answer[5];
    answer[0] = SESSION_MSG_PING_ANSWER;
    memcpy(answer + 1, p + 1, 4);
    transport->SendDirect(from, answer, sizeof answer);
}

void SessionPTP::State::OnPingAnswer(const NetAddress& from, const uint8_t* p, uint32_t n)
{
    if (n != 5)
        return;
    const uint32_t counter = Z_ReadLE32(p + 1);
    for (size_t i = 0; i < pings.size(); ++i) {
        if (pings[i].counter != counter || !pings[i].address.Equals(from))
            continue;
        const float seconds = Z_SecondsSince(pings[i].start);
        pings.erase(pings.begin() + static_cast<ptrdiff_t>(i));
        if (pingCallback)
            pingCallback(from, seconds, pingUser);
        return;
    }
}

// --- File transfers ----------------------------------------------------------------------------

namespace {

// A transfer's open file: read from where an offer was made, written beside
// the target of an accepted offer and moved there once complete.
struct SessionTransferFile {
    Z_File file;
    Z_String path;
    Z_String temp;
};

SessionTransferFile* FileOf(const SessionTransfer& t)
{
    return static_cast<SessionTransferFile*>(t.file);
}

// Chunk sizes in bytes: a chunk with its five header bytes is never larger
// than the largest message the session sends (a turn's data).
constexpr uint32_t kChunkMinimum = 64;
constexpr uint32_t kChunkStart = 128;
constexpr uint32_t kChunkStep = 32;
constexpr uint32_t kChunkMaximum = 1024;

ptrdiff_t FindTransfer(const std::vector<SessionTransfer>& list, uint32_t id, uint32_t connection, int outgoing)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id && list[i].connection == connection &&
            (outgoing < 0 || list[i].outgoing == static_cast<uint32_t>(outgoing)))
            return static_cast<ptrdiff_t>(i);
    return -1;
}

// Offers received (0) or made (1): each kind has its own bound, so offers
// from a peer never keep this machine from offering.
uint32_t CountOffers(const std::vector<SessionTransfer>& offers, uint32_t outgoing)
{
    uint32_t n = 0;
    for (const SessionTransfer& t : offers)
        n += t.outgoing == outgoing ? 1 : 0;
    return n;
}

}  // namespace

void SessionPTP::State::EndTransfer(std::vector<SessionTransfer>& list, size_t index, bool tell, uint32_t reason,
                                    uint32_t event)
{
    const SessionTransfer t = list[index];
    list.erase(list.begin() + static_cast<ptrdiff_t>(index));
    if (SessionTransferFile* f = FileOf(t)) {
        f->file.Close();
        if (!t.outgoing)
            Z_DeleteFile(f->temp);
        delete f;
    }
    if (tell) {
        const uint32_t words[2] = {t.id, reason};
        SendWords(t.connection, SESSION_MSG_FILE_CANCEL, words, 2);
    }
    if (event != SESSION_EVENT_COUNT && state == SESSION_ACTIVE)
        Post(event, t.id);
}

void SessionPTP::State::DropTransfersOf(uint32_t connection)
{
    for (std::vector<SessionTransfer>* list : {&offers, &sending, &receiving})
        for (size_t i = list->size(); i-- > 0;)
            if ((*list)[i].connection == connection)
                EndTransfer(*list, i, false, 0, SESSION_EVENT_COUNT);
}

void SessionPTP::State::EndAllTransfers()
{
    for (std::vector<SessionTransfer>* list : {&offers, &sending, &receiving})
        while (!list->empty())
            EndTransfer(*list, list->size() - 1, false, 0, SESSION_EVENT_COUNT);
}

void SessionPTP::State::FinishReceiving(size_t index)
{
    SessionTransfer t = receiving[index];
    SessionTransferFile* f = FileOf(t);
    const bool closed = f->file.Close();
    // The finished file takes the place of the target only now: a transfer
    // that ends early never leaves a piece of a file behind.
    if (!closed || !Z_RenameFile(f->temp, f->path)) {
        Log("File transfer: the received file could not be put in its place.");
        EndTransfer(receiving, index, true, SESSION_FILE_UNWRITABLE, SESSION_EVENT_TRANSFER_CANCELLED);
        return;
    }
    delete f;
    receiving.erase(receiving.begin() + static_cast<ptrdiff_t>(index));
    if (state == SESSION_ACTIVE)
        Post(SESSION_EVENT_FILE_RECEIVED, t.id);
}

void SessionPTP::State::OnFileChunk(uint32_t connection, const uint8_t* p, uint32_t n)
{
    if (n < 5)
        return;
    const ptrdiff_t at = FindTransfer(receiving, Z_ReadLE32(p + 1), connection, 0);
    if (at < 0 || receiving[static_cast<size_t>(at)].file == nullptr)
        return;
    const size_t i = static_cast<size_t>(at);
    SessionTransfer& t = receiving[i];
    const uint32_t k = n - 5;
    // More bytes than offered: the sender broke its offer, and nothing it
    // sent is kept.
    if (k > t.size - t.done) {
        Log("File transfer: more bytes arrived than were offered; the transfer is cancelled.");
        EndTransfer(receiving, i, true, SESSION_FILE_OVERRUN, SESSION_EVENT_TRANSFER_CANCELLED);
        return;
    }
    if (k != 0 && !FileOf(t)->file.Write(p + 5, k, 1)) {
        Log("File transfer: the received bytes could not be written; the transfer is cancelled.");
        EndTransfer(receiving, i, true, SESSION_FILE_UNWRITABLE, SESSION_EVENT_TRANSFER_CANCELLED);
        return;
    }
    t.done += k;
    if (t.done == t.size)
        FinishReceiving(i);
}

void SessionPTP::State::OnFilePayload(SessionPeer& sender, uint32_t connection, const uint8_t* p, uint32_t n)
{
    const bool active = state == SESSION_ACTIVE;
    const uint32_t type = p[0];
    if (type == SESSION_MSG_FILE_OFFER) {
        if (n <= 21 || CountOffers(offers, 0) >= SESSION_MAX_OFFERS)
            return;
        // The name must end inside the payload and fit the record.
        const uint8_t* end = static_cast<const uint8_t*>(memchr(p + 21, 0, n - 21));
        if (!end || static_cast<uint32_t>(end - (p + 21)) > SESSION_MAX_FILE_NAME)
            return;
        SessionTransfer t = {};
        memcpy(t.name, p + 21, static_cast<size_t>(end - (p + 21)));
        t.id = Z_ReadLE32(p + 1);
        t.player = sender.index;
        t.connection = connection;
        t.size = Z_ReadLE64(p + 5);
        t.value = Z_ReadLE32(p + 13);
        t.flags = Z_ReadLE32(p + 17);
        // One offer per id and sender: a repeated id would make the answers ambiguous.
        if (FindTransfer(offers, t.id, connection, 0) >= 0 || FindTransfer(receiving, t.id, connection, 0) >= 0)
            return;
        offers.push_back(t);
        if (active)
            Post(SESSION_EVENT_FILE_OFFER, t.id);
    } else if (type == SESSION_MSG_FILE_ACCEPT) {
        // Only an offer this machine made to that connection can be accepted by it.
        if (n != 5)
            return;
        const ptrdiff_t i = FindTransfer(offers, Z_ReadLE32(p + 1), connection, 1);
        if (i < 0)
            return;
        SessionTransfer t = offers[static_cast<size_t>(i)];
        offers.erase(offers.begin() + i);
        t.nextTime = Z_GetTickCount();
        sending.push_back(t);
        if (active)
            Post(SESSION_EVENT_FILE_ACCEPTED, t.id);
    } else if (type == SESSION_MSG_FILE_REJECT) {
        if (n != 9)
            return;
        const ptrdiff_t i = FindTransfer(offers, Z_ReadLE32(p + 1), connection, 1);
        if (i >= 0)
            EndTransfer(offers, static_cast<size_t>(i), false, 0, SESSION_EVENT_FILE_REJECTED);
    } else if (type == SESSION_MSG_FILE_CHUNK) {
        OnFileChunk(connection, p, n);
    } else if (type == SESSION_MSG_FILE_CANCEL) {
        if (n != 9)
            return;
        const uint32_t id = Z_ReadLE32(p + 1);
        for (std::vector<SessionTransfer>* list : {&offers, &sending, &receiving}) {
            const ptrdiff_t i = FindTransfer(*list, id, connection, -1);
            if (i >= 0) {
                EndTransfer(*list, static_cast<size_t>(i), false, 0, SESSION_EVENT_TRANSFER_CANCELLED);
                return;
            }
        }
    }
}

bool SessionPTP::State::SendChunk(SessionTransfer& t, uint32_t now)
{
    const uint64_t left = t.size - t.done;
    const uint32_t k = left < t.rate ? static_cast<uint32_t>(left) : t.rate;
    uint8_t p[5 + kChunkMaximum];
    p[0] = SESSION_MSG_FILE_CHUNK;
    Z_WriteLE32(p + 1, t.id);
    if (k > sizeof p - 5 || (k != 0 && !FileOf(t)->file.Read(p + 5, k, 1)))
        return false;
    // A send the transport refuses now is tried again at the next round.
    if (!SendBytes(t.connection, p, 5 + k, nullptr, 0, true))
        return true;
    t.done += k;
    t.lastRate = t.rate;
    const int32_t latency = transport->GetLatency(t.connection);
    t.nextTime = now + (latency > 0 ? static_cast<uint32_t>(latency) : 0u);
    return true;
}

void SessionPTP::State::UpdateTransfers(uint32_t now)
{
    for (size_t i = 0; i < sending.size();) {
        SessionTransfer& t = sending[i];
        if (Z_TickDiff(t.nextTime, now) > 0x7FFFFFFFu) {
            ++i;
            continue;
        }
        const int32_t unacked = transport ? transport->GetUnackedCount(t.connection) : -1;
        if (unacked < 0 || unacked > 5) {
            if (t.rate >= t.lastRate && t.rate > t.minRate) {
                const uint32_t half = t.lastRate / 2;
                t.rate = half > t.minRate ? half : t.minRate;
            }
            ++i;
            continue;
        }
        // Nothing waits for an acknowledgement: the rate grows, and the
        // chunk goes too (on a quiet connection no other round would come).
        if (unacked == 0 && t.rate == t.lastRate && t.rate < t.maxRate)
            t.rate = t.rate + t.rateStep < t.maxRate ? t.rate + t.rateStep : t.maxRate;
        if (!SendChunk(t, now)) {
            Log("File transfer: the offered file could not be read; the transfer is cancelled.");
            EndTransfer(sending, i, true, SESSION_FILE_UNREADABLE, SESSION_EVENT_TRANSFER_CANCELLED);
            continue;
        }
        if (t.done == t.size) {
            const uint32_t id = t.id;
            SessionTransferFile* f = FileOf(t);
            f->file.Close();
            delete f;
            sending.erase(sending.begin() + static_cast<ptrdiff_t>(i));
            if (state == SESSION_ACTIVE)
                Post(SESSION_EVENT_FILE_SENT, id);
            continue;
        }
        ++i;
    }
}

// --- Public services -----------------------------------------------------------------------------

void SessionPTP::SetLagThreshold(uint32_t milliseconds)
{
    Z_AutoLock guard(m_State->lock);
    m_State->lagThreshold = milliseconds;
}

bool SessionPTP::IsInLagMode() const
{
    return m_State->lagMode != 0;
}

uint32_t SessionPTP::GetSilence(uint32_t player) const
{
    if (player >= m_State->peers.size())
        return 0;
    return Z_TickDiff(m_State->peers[player].lastVoteTime, Z_GetTickCount());
}

int32_t SessionPTP::GetGap(uint32_t player, uint32_t k) const
{
    if (player >= m_State->peers.size() || k >= m_State->peers[player].gaps.size())
        return -1;
    return static_cast<int32_t>(m_State->peers[player].gaps[k]);
}

void SessionPTP::GiveUpOnPlayer(uint32_t player)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.localId < 0 || player >= s.peers.size())
        return;
    s.peers[static_cast<uint32_t>(s.localId)].votes.Set(player);
}

bool SessionPTP::IsGivenUp(uint32_t player) const
{
    return player < m_State->peers.size() && m_State->peers[player].givenUp != 0;
}

uint32_t SessionPTP::GetRelaysSent() const
{
    return m_State->relaysSent;
}

uint32_t SessionPTP::GetRelaysQueued() const
{
    return m_State->relaysQueued;
}

void SessionPTP::StartLanSearch(uint16_t port)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_IDLE || !s.transport)
        return;
    s.StopSearchLocked();
    NetAddress target;
    if (!target.SetBroadcast(static_cast<uint32_t>(s.transport->GetAddressKind()), port))
        return;
    s.search.target = target;
    s.search.interval = 750;
    s.search.active = true;
    s.search.lastTime = Z_GetTickCount() - s.search.interval;
}

void SessionPTP::StartDirectSearch(const NetAddress& address)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (s.state != SESSION_IDLE || !s.transport)
        return;
    s.StopSearchLocked();
    s.search.target = address;
    s.search.interval = 2000;
    s.search.active = true;
    s.search.lastTime = Z_GetTickCount() - s.search.interval;
}

void SessionPTP::StopSearch()
{
    Z_AutoLock guard(m_State->lock);
    m_State->StopSearchLocked();
}

void SessionPTP::EnumerateSessions(SessionFoundCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    if (!callback)
        return;
    const std::vector<SessionFound> found = m_State->found;
    for (const SessionFound& f : found)
        callback(f, user);
}

uint32_t SessionPTP::GetFoundCount() const
{
    return static_cast<uint32_t>(m_State->found.size());
}

void SessionPTP::SendPing(const NetAddress& address)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    if (!s.transport)
        return;
    uint8_t p[5];
    p[0] = SESSION_MSG_PING;
    Z_WriteLE32(p + 1, s.pingCounter);
    s.transport->SendDirect(address, p, sizeof p);
    s.pings.push_back(State::Ping{address, s.pingCounter, Z_ReadPerformanceCounter()});
    while (s.pings.size() > SESSION_MAX_PINGS)
        s.pings.pop_front();
    ++s.pingCounter;
}

void SessionPTP::SetPingCallback(SessionPingCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    m_State->pingCallback = callback;
    m_State->pingUser = user;
}

uint32_t SessionPTP::OfferFile(uint32_t player, const Z_String& path, const char* name, uint32_t value, uint32_t flags)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    const size_t nameLength = name != nullptr ? strlen(name) : 0;
    if (s.state != SESSION_ACTIVE || player >= s.peers.size() || static_cast<int32_t>(player) == s.localId ||
        s.peers[player].state != PEER_ACTIVE || nameLength == 0 || nameLength > SESSION_MAX_FILE_NAME ||
        CountOffers(s.offers, 1) >= SESSION_MAX_OFFERS)
        return 0;
    auto* f = new SessionTransferFile;
    uint64_t size = 0;
    if (!f->file.OpenRead(path) || !f->file.GetSize64(size) || size > s.params.maxFileSize) {
        delete f;
        return 0;
    }
    f->path = path;
    SessionTransfer t = {};
    memcpy(t.name, name, nameLength);
    t.id = s.nextFileId;
    s.nextFileId = s.nextFileId == 0xFFFFFFFFu ? 1 : s.nextFileId + 1;
    t.player = player;
    t.connection = s.peers[player].connection;
    t.size = size;
    t.value = value;
    t.flags = flags;
    t.rate = t.lastRate = kChunkStart;
    t.minRate = kChunkMinimum;
    t.maxRate = s.params.maxMessageSize - 4 < kChunkMaximum ? s.params.maxMessageSize - 4 : kChunkMaximum;
    if (t.maxRate < t.minRate)
        t.minRate = t.rate = t.lastRate = t.maxRate;
    t.rateStep = kChunkStep;
    t.file = f;
    t.outgoing = 1;
    uint8_t head[21];
    head[0] = SESSION_MSG_FILE_OFFER;
    Z_WriteLE32(head + 1, t.id);
    Z_WriteLE64(head + 5, size);
    Z_WriteLE32(head + 13, value);
    Z_WriteLE32(head + 17, flags);
    if (!s.SendBytes(t.connection, head, sizeof head, t.name, static_cast<uint32_t>(nameLength + 1), true)) {
        delete f;
        return 0;
    }
    s.offers.push_back(t);
    return t.id;
}

bool SessionPTP::AcceptFile(uint32_t id, const Z_String& path)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    size_t i = 0;
    while (i < s.offers.size() && (s.offers[i].id != id || s.offers[i].outgoing))
        ++i;
    if (i == s.offers.size())
        return false;
    SessionTransfer t = s.offers[i];
    uint32_t refusal = 0;
    auto* f = new SessionTransferFile;
    f->path = path;
    Z_GetTempPathFor(path, f->temp);
    if (t.size > s.params.maxFileSize)
        refusal = SESSION_FILE_TOO_LARGE;
    else if (f->temp.IsEmpty() || !f->file.OpenWrite(f->temp))
        refusal = SESSION_FILE_UNWRITABLE;
    if (refusal != 0) {
        delete f;
        const uint32_t words[2] = {id, refusal};
        s.SendWords(t.connection, SESSION_MSG_FILE_REJECT, words, 2);
        s.offers.erase(s.offers.begin() + static_cast<ptrdiff_t>(i));
        return false;
    }
    s.offers.erase(s.offers.begin() + static_cast<ptrdiff_t>(i));
    t.file = f;
    t.done = 0;
    s.receiving.push_back(t);
    const uint32_t words[1] = {id};
    s.SendWords(t.connection, SESSION_MSG_FILE_ACCEPT, words, 1);
    if (t.size == 0)
        s.FinishReceiving(s.receiving.size() - 1);
    return true;
}

void SessionPTP::RejectFile(uint32_t id, uint32_t reason)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    for (size_t i = 0; i < s.offers.size(); ++i) {
        if (s.offers[i].id != id || s.offers[i].outgoing)
            continue;
        uint32_t words[2] = {id, reason};
        s.SendWords(s.offers[i].connection, SESSION_MSG_FILE_REJECT, words, 2);
        s.offers.erase(s.offers.begin() + static_cast<ptrdiff_t>(i));
        return;
    }
}

void SessionPTP::CancelTransfer(uint32_t id, uint32_t reason)
{
    State& s = *m_State;
    Z_AutoLock guard(s.lock);
    for (std::vector<SessionTransfer>* list : {&s.offers, &s.sending, &s.receiving})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].id == id) {
                s.EndTransfer(*list, i, true, reason, SESSION_EVENT_COUNT);
                return;
            }
}

namespace {
void EnumerateList(const std::vector<SessionTransfer>& list, SessionTransferCallback callback, void* user)
{
    if (!callback)
        return;
    const std::vector<SessionTransfer> copy = list;
    for (const SessionTransfer& t : copy)
        callback(t, user);
}
}  // namespace

void SessionPTP::EnumerateOffers(SessionTransferCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    EnumerateList(m_State->offers, callback, user);
}

void SessionPTP::EnumerateReceiving(SessionTransferCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    EnumerateList(m_State->receiving, callback, user);
}

void SessionPTP::EnumerateSending(SessionTransferCallback callback, void* user)
{
    Z_AutoLock guard(m_State->lock);
    EnumerateList(m_State->sending, callback, user);
}
