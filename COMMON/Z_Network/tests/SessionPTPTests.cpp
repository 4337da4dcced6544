// Sessions in one process on 127.0.0.1, pumped step by step on the fake
// clock: joining at an agreed turn, the turn stream, leaving, the lag
// consensus with relayed turn data, searches, pings, file transfers and the
// payload checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "Platform/PlatTime.h"
#include "Z_Network/Pumper.h"
#include "Z_Network/SessionPTP.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

// A whole player in one object: a session, its buffers and a log of what the session reported.
// Create hands this object's address to the session as the callback's user pointer, so a node must
// not move afterwards. The tests keep nodes on the stack or behind a unique_ptr for that reason.
struct SessionNode
{
    // Declared before the session, which gets a pointer to it in Create. Members are destroyed in
    // reverse order, so the pool outlives the session that uses it.
    NetBufferPool pool;
    SessionPTP session;
    // Event code and value in the order they arrived. Nothing clears the list, so Saw tells
    // whether an event has come at some time since Create, not whether it came lately.
    std::vector<std::pair<uint32_t, uint32_t>> events;
    // Turn -> players whose data it held.
    std::map<uint32_t, uint32_t> handed;
    // While false, the pump loops skip this node: it neither updates nor plays, which to the other
    // players looks like a machine that has stopped.
    bool alive = true;
    // Compared for equality with the last turn sent, so it must be set before the node has gone
    // past that turn. NET_TURN_NONE means no hold.
    uint32_t holdAt = NET_TURN_NONE;  // send no turn after this one
    // Zero switches the monitor at the end of Play off. Otherwise it is the silence, in fake
    // milliseconds, after which a player is given up.
    uint32_t giveUpAfterMs = 0;       // the game's lag monitor, shortened
    // Counts turn blocks whose length, sender or turn number was not what Play wrote.
    // ExpectSameTurns requires it to be zero.
    uint32_t badData = 0;
    bool mute = false;  // sends no turn data

    // Static, because the session takes a plain function and a user pointer. The pointer brings
    // the node back.
    static void OnEvent(uint32_t code, uint32_t value, void* user)
    {
        static_cast<SessionNode*>(user)->events.push_back({code, value});
    }
    // The defaults suit two nodes that are to play together. A test passes another turn window to
    // provoke a mismatch. Port 0 leaves the choice of a free port to the system, so several nodes
    // can run side by side and Address has to ask the session which port it got.
    bool Create(uint32_t socketMode = 2, uint32_t turnWindow = 4)
    {
        pool.Init(1024, 256, 64);
        SessionPTPParams p;
        p.bufferPool = &pool;
        p.socketMode = socketMode;
        p.port = 0;
        p.turnWindow = turnWindow;
        p.handshakeTimeoutMs = 10000;
        p.handshakeResendMs = 500;
        p.initialRoundTripMs = 50;
        if (!session.Create(p))
            return false;
        // One handler for each event code, so a test can look for whatever event it needs without
        // registering it first.
        for (uint32_t code = 0; code < SESSION_EVENT_COUNT; ++code)
            session.SetEventCallback(code, &SessionNode::OnEvent, this);
        return true;
    }
    // Usable only after a successful Create, since the port is read back from the session.
    NetAddress Address()
    {
        NetAddress a;
        a.SetIP(2, Z_String("127.0.0.1"), session.GetPort());
        return a;
    }
    // Code and value must both match in the same entry: a player 1 event does not answer a
    // question about player 2.
    bool Saw(uint32_t code, uint32_t value) const
    {
        for (const auto& e : events)
            if (e.first == code && e.second == value)
                return true;
        return false;
    }
    // One frame of the game: send the local turns that are due, take out the turns that are
    // complete, then run the shortened lag monitor. The pump loops call it right after Update. A
    // node that is not in a game yet, or has left it, does nothing here.
    void Play()
    {
        if (!session.IsActive())
            return;
        const uint8_t local = static_cast<uint8_t>(session.GetLocalPlayerId());
        // Keeps the local turns up to two ahead of the current one. With the net turn at 10 and
        // turn 9 sent last, it sends 10, 11 and 12, then stops because 12 is not before 12. A node
        // that has sent nothing yet has no turn to compare, so NET_TURN_NONE is let through
        // separately.
        while (!mute && (holdAt == NET_TURN_NONE || session.GetSentNetTurn() != holdAt) &&
               (session.GetSentNetTurn() == NET_TURN_NONE ||
                SessionPTP::TurnBefore(session.GetSentNetTurn(), session.GetNetTurn() + 2))) {
            uint8_t data[5];
            // The block names its sender and its own turn, so the receiving side can tell whether
            // data was swapped, repeated or handed out in the wrong turn. The first block carries
            // turn 0, as that is what NextTurn gives for NET_TURN_NONE.
            data[0] = local;
            Z_WriteLE32(data + 1, SessionPTP::NextTurn(session.GetSentNetTurn()));
            const SessionGatherPiece piece{data, sizeof data};
            // A refusal ends the loop for this frame, as trying again without an Update in between
            // could spin. The next Play builds the block anew from the last turn sent.
            if (!session.SendToAll(&piece, 1))
                break;
        }
        NetBufferHandle b[SESSION_MAX_PLAYERS];
        while (session.Receive(b)) {
            // Receive has already moved the net turn on when it returns, so the turn these buffers
            // belong to is the one before it.
            const uint32_t turn = SessionPTP::PrevTurn(session.GetNetTurn());
            uint32_t mask = 0;
            for (uint32_t i = 0; i < SESSION_MAX_PLAYERS; ++i) {
                // An empty handle means this player had no data in the turn. Its bit stays clear,
                // which is how the tests see who was in.
                if (!b[i])
                    continue;
                uint32_t n = 0;
                const uint8_t* d = pool.GetData(b[i], &n);
                // The slot in the array must agree with the sender written in the block, and the
                // number in the block with the turn being handed out.
                if (n != 5 || d[0] != i || Z_ReadLE32(d + 1) != turn)
                    ++badData;
                // One bit for each player: the host alone gives 1, the host and player 1 give 3,
                // and players 0 to 2 give 7. The tests compare with these values.
                mask |= 1u << i;
                // The buffers are the caller's once Receive has handed them out. Keeping them
                // would use up the pool over a few hundred turns.
                pool.Release(b[i]);
            }
            handed[turn] = mask;
        }
        // Stands in for the game's decision to drop someone. It acts only in lag mode, so a test
        // that wants a player given up must set a lag threshold on the session as well. The local
        // player and players outside the current turn are left alone.
        if (giveUpAfterMs && session.IsInLagMode())
            for (uint32_t p = 0; p < 8; ++p)
                if (static_cast<int32_t>(p) != session.GetLocalPlayerId() && session.IsPlayerInTurn(p, 1) &&
                    session.GetSilence(p) > giveUpAfterMs)
                    session.GiveUpOnPlayer(p);
    }
    // Gives NET_TURN_NONE when the list is empty, so callers wait for GetFoundCount to rise above
    // zero first.
    uint32_t FirstFoundId()
    {
        uint32_t id = NET_TURN_NONE;
        session.EnumerateSessions([](const SessionFound& f, void* u) { *static_cast<uint32_t*>(u) = f.sessionId; },
                                  &id);
        return id;
    }
};

// Pumps every living node until done() or the fake time runs out.
template <typename Done>
bool PumpUntil(std::vector<SessionNode*> nodes, uint32_t maxMs, Done done)
{
    // Time moves in steps of 5 ms, so a limit of 100 gives each node 20 frames. The condition is
    // tested after the nodes have had their frame and before the clock moves.
    for (uint32_t t = 0; t < maxMs; t += 5) {
        for (SessionNode* n : nodes)
            if (n->alive) {
                // Update comes first, so that Play works with what has just arrived.
                n->session.Update(true);
                n->Play();
            }
        if (done())
            return true;
        PlatTime_FakeAdvance(5);
    }
    // Reached only after the full time has been pumped. Tests that just want time to pass give a
    // condition that is never true and ignore this result.
    return false;
}

// Base of the tests: it owns the fake clock and brings sessions into a game. The helpers with
// ASSERT return void, since a fatal assertion can only leave a void function. It leaves the helper
// alone, not the test that called it.
class SessionPTPTest : public ::testing::Test
{
protected:
    // A member, so the fake clock is in force before a test body starts and until its local nodes
    // are gone. The tests move it forward through the pump loops or by hand, so waiting for
    // seconds of game time costs little real time.
    PlatFakeClockScope m_Clock{100000};

    void Host(SessionNode& h)
    {
        ASSERT_TRUE(h.session.Host("Game", 4, "data", 4, "host", 4));
        h.session.SetOpen(true);
        h.session.SetListed(true);
    }
    // The joiner finds the host by a direct search and joins it.
    void Join(SessionNode& j, SessionNode& h, std::vector<SessionNode*> all)
    {
        // The list must contain both the joiner and the host, because a node that is not pumped
        // neither asks nor answers. Players already in the game belong in it too, or their turns
        // would stop during the join.
        j.session.StartDirectSearch(h.Address());
        ASSERT_TRUE(PumpUntil(all, 5000, [&] { return j.session.GetFoundCount() > 0; }));
        // The session id comes from the search answer, so a join also shows that the search
        // delivered the right id.
        ASSERT_TRUE(j.session.Join(h.Address(), j.FirstFoundId(), "join", 4));
        ASSERT_TRUE(PumpUntil(all, 10000, [&] { return j.session.IsActive(); }));
    }
    // A host and n - 1 joiners playing.
    void Mesh(std::vector<std::unique_ptr<SessionNode>>& nodes, uint32_t n)
    {
        // The joiners enter one after the other, each fully active before the next starts. That
        // makes the index in the vector the player number too, which tests rely on when they write
        // nodes[2] and then ask about player 2.
        std::vector<SessionNode*> all;
        for (uint32_t i = 0; i < n; ++i) {
            nodes.push_back(std::make_unique<SessionNode>());
            ASSERT_TRUE(nodes.back()->Create());
            all.push_back(nodes.back().get());
        }
        Host(*nodes[0]);
        for (uint32_t i = 1; i < n; ++i)
            Join(*nodes[i], *nodes[0], all);
        // Waits until each node is more than ten turns past the entry of the last joiner. Tests
        // therefore start with everyone in the turn stream and not in the middle of a join.
        const uint32_t target = nodes[n - 1]->session.GetJoinTurn(n - 1) + 10;
        ASSERT_TRUE(PumpUntil(all, 10000, [&] {
            for (SessionNode* x : all)
                if (!SessionPTP::TurnBefore(target, x->session.GetNetTurn()))
                    return false;
            return true;
        }));
    }
    // Borrowed pointers for the pump loops. The vector passed in keeps the nodes and must outlive
    // the result.
    static std::vector<SessionNode*> Raw(std::vector<std::unique_ptr<SessionNode>>& nodes)
    {
        std::vector<SessionNode*> all;
        for (auto& n : nodes)
            all.push_back(n.get());
        return all;
    }
    // Turns handed out by both nodes held the same players.
    static void ExpectSameTurns(const SessionNode& a, const SessionNode& b)
    {
        uint32_t common = 0;
        for (const auto& t : a.handed) {
            // Turns known to one node only are passed over, as a late joiner has none from before
            // its entry and one node may be a little ahead at the end.
            auto it = b.handed.find(t.first);
            if (it == b.handed.end())
                continue;
            ++common;
            EXPECT_EQ(t.second, it->second) << "turn " << t.first;
        }
        // Without a turn in common the loop would have compared nothing and the check would pass
        // for no reason.
        EXPECT_GT(common, 0u);
        EXPECT_EQ(a.badData, 0u);
        EXPECT_EQ(b.badData, 0u);
    }
};

TEST_F(SessionPTPTest, TurnNumbersWrapPastTheLastTurn)
{
    // The value 0xFFFFFFFF is left out of the circle: 0xFFFFFFFE is followed directly by 0, and
    // going back from 0 skips it as well.
    EXPECT_EQ(SessionPTP::NextTurn(0xFFFFFFFEu), 0u);
    EXPECT_EQ(SessionPTP::NextTurn(NET_TURN_NONE), 0u);
    EXPECT_EQ(SessionPTP::PrevTurn(0u), 0xFFFFFFFEu);
    // The order goes round the circle and is not a plain comparison: 0xFFFFFFFD comes shortly
    // before 1 although it is the larger number. A turn is not before itself.
    EXPECT_TRUE(SessionPTP::TurnBefore(0xFFFFFFFDu, 1u));
    EXPECT_FALSE(SessionPTP::TurnBefore(1u, 0xFFFFFFFDu));
    EXPECT_FALSE(SessionPTP::TurnBefore(7u, 7u));
}

TEST_F(SessionPTPTest, JoinersEnterAtTheTurnTheHostNamesOnEveryMachine)
{
    SessionNode h, j1, j2;
    ASSERT_TRUE(h.Create());
    ASSERT_TRUE(j1.Create());
    ASSERT_TRUE(j2.Create());
    std::vector<SessionNode*> all{&h, &j1, &j2};
    Host(h);
    // Stops the host's sending at a known turn, so that the entry turn it names can be checked
    // against a fixed number. Alone in its game it completes turn 41 and then stands at 42.
    h.holdAt = 41;
    ASSERT_TRUE(PumpUntil(all, 2000, [&] { return h.session.GetNetTurn() == 42; }));
    Join(j1, h, all);
    // Admitted while the host has sent turn 41: turn 50 everywhere.
    EXPECT_EQ(j1.session.GetLocalPlayerId(), 1);
    // The host is still held, so turn 50 cannot complete and the joiner stands exactly at its
    // entry turn, however many frames the join took.
    EXPECT_EQ(j1.session.GetNetTurn(), 50u);
    EXPECT_EQ(j1.session.GetJoinTurn(1), 50u);
    EXPECT_EQ(h.session.GetJoinTurn(1), 50u);
    EXPECT_TRUE(j1.Saw(SESSION_EVENT_LOCAL_PLAYER_JOINED, 1));
    EXPECT_TRUE(h.Saw(SESSION_EVENT_PLAYER_ADDED, 1));
    uint8_t data[8];
    EXPECT_EQ(j1.session.GetPlayerData(0, data, sizeof data), 4u);
    EXPECT_EQ(memcmp(data, "host", 4), 0);
    EXPECT_EQ(h.session.GetPlayerData(1, data, sizeof data), 4u);
    EXPECT_EQ(j1.session.GetSessionName(data, sizeof data), 4u);
    // Lets the turns run again. The second join happens in a moving game, so its entry turn is
    // read from the session instead of being a fixed number.
    h.holdAt = NET_TURN_NONE;

    Join(j2, h, all);
    const uint32_t join2 = j2.session.GetJoinTurn(2);
    EXPECT_EQ(h.session.GetJoinTurn(2), join2);
    EXPECT_EQ(j1.session.GetJoinTurn(2), join2);
    EXPECT_EQ(j2.session.GetJoinTurn(0), join2);  // the others' first turn for it

    // Goes well past the second entry, so that the turns looked up below, such as join2 + 50, have
    // been handed out on each node.
    ASSERT_TRUE(PumpUntil(all, 20000, [&] {
        for (SessionNode* n : all)
            if (n->handed.size() < 100 || !SessionPTP::TurnBefore(join2 + 100, n->session.GetNetTurn()))
                return false;
        return true;
    }));
    ExpectSameTurns(h, j1);
    ExpectSameTurns(h, j2);
    // The change falls exactly between two turns: 49 holds the host alone and 50 holds players 0
    // and 1. A turn that was not handed out would read as 0 here and fail.
    EXPECT_EQ(h.handed[49], 1u);
    EXPECT_EQ(h.handed[50], 3u);
    // The map is sorted by turn, so its first key is the earliest turn the joiner was given: none
    // from before its entry.
    EXPECT_EQ(j1.handed.begin()->first, 50u);
    EXPECT_EQ(h.handed[join2 + 50], 7u);
    EXPECT_TRUE(j2.Saw(SESSION_EVENT_PLAYER_ENTERED_TURNS, 2));
}

TEST_F(SessionPTPTest, MismatchedParametersEndTheJoin)
{
    SessionNode h, j;
    ASSERT_TRUE(h.Create());
    // A turn window of 5 against the host's 4. The other settings are the same, so this difference
    // alone must end the join.
    ASSERT_TRUE(j.Create(2, 5));
    Host(h);
    // Joins directly with the host's id and without a search, so a failure can only come from the
    // join.
    ASSERT_TRUE(j.session.Join(h.Address(), h.session.GetSessionId(), "j", 1));
    ASSERT_TRUE(PumpUntil({&h, &j}, 10000, [&] { return j.Saw(SESSION_EVENT_SESSION_LOST, NET_TURN_NONE); }));
    EXPECT_FALSE(j.session.IsActive());
    // The one active player is the host itself: the refused joiner left no trace in the count.
    EXPECT_EQ(h.session.GetActiveCount(), 1u);
    EXPECT_FALSE(h.Saw(SESSION_EVENT_PLAYER_ADDED, 1));
}

TEST_F(SessionPTPTest, ALeavingPlayersTurnsAreHandedOutBeforeItsSlotIsReleased)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    SessionNode& h = *nodes[0];
    SessionNode& j = *nodes[1];
    bool closed = false;
    // Closing takes several frames, so the node stays in the pump and reports the end through the
    // callback. Both sides are awaited: the leaver's callback and the host's event.
    j.session.Close([](void* u) { *static_cast<bool*>(u) = true; }, &closed);
    // Read before another frame runs. More of the leaver's turns may still be on their way, so
    // this is a lower limit for the last turn that must carry its data.
    const uint32_t last = h.session.GetPlayerTurn(1);
    ASSERT_TRUE(PumpUntil(Raw(nodes), 5000, [&] { return h.Saw(SESSION_EVENT_PLAYER_LEFT_TURNS, 1) && closed; }));
    // Every turn the leaver sent went out with its data, none after.
    uint32_t withIt = 0, after = 0;
    // Walks the turns in ascending order. withIt ends as the last turn with player 1's data, bit
    // value 2. Turns before that player's entry count for nothing because withIt is still 0 then,
    // and after counts those without its data once it has been seen.
    for (const auto& t : h.handed) {
        if (t.second & 2u)
            withIt = t.first;
        else if (withIt)
            ++after;
    }
    EXPECT_TRUE(withIt >= last);
    EXPECT_GT(after, 0u);
    EXPECT_EQ(h.session.GetPeerState(1), static_cast<uint32_t>(PEER_FREE));
    EXPECT_FALSE(j.session.IsCreated());
    EXPECT_EQ(h.badData, 0u);
}

TEST_F(SessionPTPTest, AMissingPlayerIsVotedOutItsDataRelayedAndPlayGoesOn)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 3);
    for (auto& n : nodes) {
        // The threshold must be shorter than the give-up time: lag mode starts after about a
        // second, and only then does Play look at whether the silence has passed 2500 ms.
        n->session.SetLagThreshold(1000);
        n->giveUpAfterMs = 2500;
    }
    SessionNode& h = *nodes[0];
    SessionNode& j1 = *nodes[1];
    SessionNode& j2 = *nodes[2];
    // Player 2 stops; its next turn reached the host only.
    j2.alive = false;
    // Both survivors must first have the same last turn from player 2. Then the block injected
    // next is exactly the one turn the host has and player 1 lacks.
    ASSERT_TRUE(PumpUntil(Raw(nodes), 3000, [&] {
        return h.session.GetPlayerTurn(2) == j1.session.GetPlayerTurn(2) && h.session.IsInLagMode();
    }));
    uint8_t extra[6];
    // A type byte, then the same five bytes Play would have sent for player 2. The content check
    // in Play therefore accepts the block on both survivors, directly or relayed.
    extra[0] = SESSION_MSG_TURN_DATA;
    extra[1] = 2;
    Z_WriteLE32(extra + 2, SessionPTP::NextTurn(h.session.GetPlayerTurn(2)));
    // Goes into the host alone, as if it came from player 2. Player 1 can get this turn only
    // through the host's relay.
    h.session.InjectPayload(2, extra, sizeof extra);

    // The slot has to become free on both survivors, which takes the give-up on each side, the
    // votes and the relayed turn.
    ASSERT_TRUE(PumpUntil(Raw(nodes), 20000, [&] {
        return h.session.GetPeerState(2) == PEER_FREE && j1.session.GetPeerState(2) == PEER_FREE;
    }));
    EXPECT_TRUE(h.Saw(SESSION_EVENT_LAG_STARTED, 0));
    EXPECT_TRUE(j1.Saw(SESSION_EVENT_LAG_STARTED, 0));
    EXPECT_TRUE(h.Saw(SESSION_EVENT_PLAYER_LEFT_TURNS, 2));
    EXPECT_TRUE(j1.Saw(SESSION_EVENT_PLAYER_LEFT_TURNS, 2));
    EXPECT_GE(h.session.GetRelaysSent(), 1u);
    // Exactly one turn was missing, so exactly one relayed block may be queued. More would mean
    // that data player 1 already had was taken again.
    EXPECT_EQ(j1.session.GetRelaysQueued(), 1u);

    // Being let go is not enough, the game must run on. The turn at resumed + 50 must hold players
    // 0 and 1 only, which is mask 3.
    const uint32_t resumed = h.session.GetNetTurn();
    ASSERT_TRUE(PumpUntil(Raw(nodes), 10000, [&] {
        return SessionPTP::TurnBefore(resumed + 100, h.session.GetNetTurn()) &&
               SessionPTP::TurnBefore(resumed + 100, j1.session.GetNetTurn());
    }));
    ExpectSameTurns(h, j1);
    EXPECT_EQ(h.handed[resumed + 50], 3u);
    EXPECT_TRUE(h.Saw(SESSION_EVENT_LAG_ENDED, 0));
}

TEST_F(SessionPTPTest, ASendRefusedHalfWayIsRetriedOnlyToThePlayersThatMissedIt)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 3);
    SessionNode& h = *nodes[0];
    SessionNode& j1 = *nodes[1];
    SessionNode& j2 = *nodes[2];
    // Player 2 stops acknowledging: the host's sends to it back up until the
    // transport refuses one, after players 0 and 1 already took that turn.
    j2.alive = false;
    uint32_t refused = 0;
    // Sends by hand instead of through Play, because Play stops two turns ahead and would not fill
    // the transport. Nobody takes turns out during this loop. The blocks have Play's layout, so
    // the receivers' content check still applies to them.
    for (int i = 0; i < 120; ++i) {
        uint8_t data[5];
        data[0] = 0;
        // Taken from the session again in each round, so that after a refusal the block carries
        // the number of the turn the session will send next.
        Z_WriteLE32(data + 1, SessionPTP::NextTurn(h.session.GetSentNetTurn()));
        const SessionGatherPiece piece{data, sizeof data};
        refused += h.session.SendToAll(&piece, 1) ? 0u : 1u;
        h.session.Update(true);
        j1.session.Update(true);
        PlatTime_FakeAdvance(1);
    }
    // Makes sure the case really arose. Without a refusal the rest would only test ordinary
    // sending.
    ASSERT_GT(refused, 0u);
    j2.alive = true;
    // The last turn the host got out. Once each node has gone past it, the whole backlog has been
    // handed out and can be compared.
    const uint32_t target = h.session.GetSentNetTurn();
    ASSERT_TRUE(PumpUntil(Raw(nodes), 20000, [&] {
        for (auto& n : nodes)
            if (!SessionPTP::TurnBefore(target, n->session.GetNetTurn()))
                return false;
        return true;
    }));
    // Every player got each of the host's turns once, in its place.
    ExpectSameTurns(h, j1);
    ExpectSameTurns(h, j2);
}

TEST_F(SessionPTPTest, TurnDataBeforeTheEntryNoticeCountsFromTheEntryTurn)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    SessionNode& h = *nodes[0];
    SessionNode& j1 = *nodes[1];
    SessionNode j2;
    ASSERT_TRUE(j2.Create());
    // Keeps player 2 from sending turn data of its own, so that the injected block is the first
    // one player 1 gets from it.
    j2.mute = true;
    std::vector<SessionNode*> all{&h, &j1, &j2};
    ASSERT_TRUE(j2.session.Join(h.Address(), h.session.GetSessionId(), "late", 4));
    // In this state player 1 knows of the newcomer but has not yet counted it as active. This is
    // the moment in which early data matters.
    ASSERT_TRUE(PumpUntil(all, 10000, [&] { return j1.session.GetPeerState(2) == PEER_JOINING; }));
    // Player 2's first block overtakes the host's notice of its entry turn.
    j1.alive = false;
    // A complete block for player 2 that carries turn 0 in its contents. The number does not
    // matter here: the block is expected to count as the entry turn, whatever that turn turns out
    // to be.
    const uint8_t early[6] = {SESSION_MSG_TURN_DATA, 2, 0, 0, 0, 0};
    j1.session.InjectPayload(2, early, sizeof early);
    j1.alive = true;
    ASSERT_TRUE(PumpUntil(all, 10000, [&] { return j1.session.GetPeerState(2) == PEER_ACTIVE; }));
    // The one early block must stand at the entry turn itself, neither lost nor counted from 0.
    // With player 2 muted nothing else could have moved this value.
    EXPECT_EQ(j1.session.GetPlayerTurn(2), j1.session.GetJoinTurn(2));
    EXPECT_EQ(j1.session.GetJoinTurn(2), h.session.GetJoinTurn(2));
}

TEST_F(SessionPTPTest, TwoPlayersAloneNeverVoteOneOut)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    nodes[0]->session.SetLagThreshold(1000);
    nodes[0]->giveUpAfterMs = 1500;
    nodes[1]->alive = false;
    // Runs the full 8000 ms, far beyond the 1500 ms after which the monitor in Play asks for the
    // silent player to be given up. The game must stay in lag mode with the player still in its
    // slot.
    PumpUntil(Raw(nodes), 8000, [] { return false; });
    EXPECT_TRUE(nodes[0]->session.IsInLagMode());
    EXPECT_FALSE(nodes[0]->session.IsGivenUp(1));
    EXPECT_EQ(nodes[0]->session.GetPeerState(1), static_cast<uint32_t>(PEER_ACTIVE));
}

TEST_F(SessionPTPTest, WithoutALagThresholdTheSessionNeverVotes)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    nodes[1]->alive = false;
    // No threshold was set on either node. After 8000 ms without player 1 there must still be no
    // lag event.
    PumpUntil(Raw(nodes), 8000, [] { return false; });
    EXPECT_FALSE(nodes[0]->Saw(SESSION_EVENT_LAG_STARTED, 0));
    EXPECT_EQ(nodes[0]->session.GetGap(1, 0), -1);
}

TEST_F(SessionPTPTest, TurnDataLimitsOnBothSides)
{
    SessionNode h;
    ASSERT_TRUE(h.Create(0));
    // A host without a name, data or player data is valid: null pointers go with lengths of zero.
    ASSERT_TRUE(h.session.Host(nullptr, 0, nullptr, 0, nullptr, 0));
    // One byte more than the 256 a turn may hold. The send is refused and uses up no turn number,
    // so the last turn sent is still none.
    std::vector<uint8_t> big(257, 0);
    const SessionGatherPiece piece{big.data(), 257};
    EXPECT_EQ(h.session.SendToAll(&piece, 1), 0);
    EXPECT_EQ(h.session.GetSentNetTurn(), NET_TURN_NONE);
    // The receiver's limit counts the bytes after the type byte.
    std::vector<uint8_t> payload(258, 0);
    payload[0] = SESSION_MSG_TURN_DATA;
    // 258 bytes are the type byte and 257 of data, one too many. The next call with 257 bytes
    // carries exactly 256 and is taken as turn 0.
    h.session.InjectPayload(0, payload.data(), 258);
    EXPECT_EQ(h.session.GetPlayerTurn(0), NET_TURN_NONE);
    h.session.InjectPayload(0, payload.data(), 257);
    EXPECT_EQ(h.session.GetPlayerTurn(0), 0u);
    NetBufferHandle b[SESSION_MAX_PLAYERS];
    // The host is the only player, so its own block completes the turn. The buffer is 256 bytes
    // long, as the type byte has been removed.
    ASSERT_EQ(h.session.Receive(b), 1);
    EXPECT_EQ(h.pool.GetLength(b[0]), 256u);
    h.pool.Release(b[0]);
    EXPECT_TRUE(h.Saw(SESSION_EVENT_PLAYER_ENTERED_TURNS, 0));
}

TEST_F(SessionPTPTest, SearchesAreAnsweredOnlyWhenWellFormed)
{
    SessionNode h, s;
    ASSERT_TRUE(h.Create());
    ASSERT_TRUE(s.Create());
    Host(h);
    NetAddress nowhere;
    nowhere.SetIP(2, Z_String("127.0.0.1"), 1);
    // The searcher must have a search running to take answers, but this one goes to an address
    // other than the host's. What it finds can then only come from the requests injected below.
    s.session.StartDirectSearch(nowhere);
    // Each refused case differs from the valid request in one point: its length, its second byte
    // or the number after it. The valid one has to come last, since its entry stays in the list
    // and would show up in the count of later cases.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool answered;
    } cases[] = {
        {"nine bytes", {0, 0, 1, 0, 0, 0, 1, 0, 0}, false},
        {"eleven bytes", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, false},
        {"second byte set", {0, 1, 1, 0, 0, 0, 1, 0, 0, 0}, false},
        {"another application", {0, 0, 2, 0, 0, 0, 1, 0, 0, 0}, false},
        {"a request", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        // Given to the host as if the searcher had sent it, so an answer travels over the real
        // socket to the searcher. The 100 ms after it leave time for that.
        h.session.InjectDirect(s.Address(), c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        PumpUntil({&h, &s}, 100, [] { return false; });
        EXPECT_EQ(s.session.GetFoundCount(), c.answered ? 1u : 0u) << c.name;
    }
    // The same session id from a second address is a second entry.
    uint8_t answer[17] = {SESSION_MSG_SEARCH_ANSWER, 1, 0, 0, 0, 1, 0, 0, 0};
    Z_WriteLE32(answer + 9, h.session.GetSessionId());
    memcpy(answer + 13, "Game", 4);
    NetAddress other;
    other.SetIP(2, Z_String("127.0.0.2"), 7175);
    // The same answer twice from one address may add one entry only: with the host's own entry
    // that makes two, not three.
    s.session.InjectDirect(other, answer, sizeof answer);
    s.session.InjectDirect(other, answer, sizeof answer);
    EXPECT_EQ(s.session.GetFoundCount(), 2u);
}

// The host's frames come late (its answers arrive up to a frame after each
// search): over 30 s of game clock the session found stays in the list from
// its first answer on, and it goes once three intervals pass without one.
TEST_F(SessionPTPTest, AFoundSessionStaysBetweenLateAnswersAndGoesWhenTheyStop)
{
    SessionNode h, s;
    ASSERT_TRUE(h.Create());
    ASSERT_TRUE(s.Create());
    Host(h);
    s.session.StartDirectSearch(h.Address());
    constexpr uint32_t kHostFrameMs = 2150;  // longer than the 2000 ms search interval
    bool seen = false;
    uint32_t dropped = 0;
    // The host gets a frame at 0, 2150, 4300 and so on up to 27950 ms, 14 in all. The frame time
    // must stay a multiple of the 5 ms step, or the test for it below would not hit as planned.
    for (uint32_t t = 0; t < 30000; t += 5) {
        // The searcher runs before and after the host in each step: the first call can send a
        // search the host sees at once, the second can pick up the answer before the list is
        // checked.
        s.session.Update(true);
        if (t % kHostFrameMs == 0)
            h.session.Update(true);
        s.session.Update(true);
        const uint32_t count = s.session.GetFoundCount();
        seen = seen || count > 0;
        // Empty lists count only once a session has been found. The time before the first answer
        // is no loss.
        dropped += seen && count == 0 ? 1 : 0;
        PlatTime_FakeAdvance(5);
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(dropped, 0u);
    // The host gone quiet: the entry goes within three search intervals of
    // its last answer.
    PumpUntil({&s}, 3 * 2000 + 50, [] { return false; });
    EXPECT_EQ(s.session.GetFoundCount(), 0u);
}

TEST_F(SessionPTPTest, PingsAreAnsweredOnlyByKnownSessions)
{
    SessionNode a, b;
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    // The callback is a lambda without captures, so it can be passed as a plain function, and it
    // needs a static to count in. The static outlives the test, so it is set to zero on each run.
    static int answers;
    answers = 0;
    a.session.SetPingCallback([](const NetAddress&, float seconds, void*) { answers += seconds >= 0.0f ? 1 : 0; },
                              nullptr);
    a.session.SendPing(b.Address());
    PumpUntil({&a, &b}, 200, [] { return false; });
    EXPECT_EQ(answers, 0);  // an idle session is nobody's to ping
    Host(b);
    // The same ping as before, to the same address. The only difference is that the other side now
    // hosts a session.
    a.session.SendPing(b.Address());
    PumpUntil({&a, &b}, 200, [] { return answers > 0; });
    EXPECT_EQ(answers, 1);
    // An answer from another address than the one pinged is ignored.
    a.session.SendPing(b.Address());
    uint8_t forged[5] = {SESSION_MSG_PING_ANSWER, 2, 0, 0, 0};
    NetAddress other;
    other.SetIP(2, Z_String("127.0.0.2"), 9);
    a.session.InjectDirect(other, forged, sizeof forged);
    EXPECT_EQ(answers, 1);
}

TEST_F(SessionPTPTest, FileOffersAreBoundedAndNeverTouchAFile)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    SessionNode& h = *nodes[0];
    // Builds an offer as if from player 1: type, id, a size of 100 and further zero bytes fill 21
    // bytes, then comes the name as given. The caller adds the terminator, so a test can leave it
    // out.
    auto offer = [&](uint32_t id, const std::vector<uint8_t>& name) {
        std::vector<uint8_t> p(21, 0);
        p[0] = SESSION_MSG_FILE_OFFER;
        Z_WriteLE32(p.data() + 1, id);
        p[5] = 100;
        p.insert(p.end(), name.begin(), name.end());
        h.session.InjectPayload(1, p.data(), static_cast<uint32_t>(p.size()));
    };
    auto count = [&] {
        uint32_t n = 0;
        h.session.EnumerateOffers([](const SessionTransfer&, void* u) { ++*static_cast<uint32_t*>(u); }, &n);
        return n;
    };
    offer(1, {'m', 'a', 'p', 0});
    EXPECT_EQ(count(), 1u);
    offer(2, {'m', 'a', 'p'});  // no terminator inside the payload
    // This name has its terminator but is 300 characters long, so it is refused for its length.
    // The count stays at the one valid offer.
    std::vector<uint8_t> longName(300, 'x');
    longName.push_back(0);
    offer(3, longName);
    EXPECT_EQ(count(), 1u);
    // Thirty more valid offers from the same player. The list must stop at its limit instead of
    // growing with each one.
    for (uint32_t i = 10; i < 40; ++i)
        offer(i, {'a', 0});
    EXPECT_EQ(count(), SESSION_MAX_OFFERS);
    // Data for an offer nobody accepted. It must not open a transfer or remove the offer, so the
    // cancel that follows still finds it.
    const uint8_t chunk[9] = {SESSION_MSG_FILE_CHUNK, 1, 0, 0, 0, 'x', 'y', 'z', 'w'};
    h.session.InjectPayload(1, chunk, sizeof chunk);
    const uint8_t cancel[9] = {SESSION_MSG_FILE_CANCEL, 1, 0, 0, 0, 0, 0, 0, 0};
    h.session.InjectPayload(1, cancel, sizeof cancel);
    EXPECT_EQ(count(), SESSION_MAX_OFFERS - 1);
    // Offer 10 was the first of the loop and is therefore in the list. The second argument is the
    // player it came from.
    h.session.RejectFile(10, 1);
    EXPECT_EQ(count(), SESSION_MAX_OFFERS - 2);
    h.session.Update(true);
    EXPECT_TRUE(h.Saw(SESSION_EVENT_TRANSFER_CANCELLED, 1));
}

TEST_F(SessionPTPTest, MalformedPayloadsChangeNothing)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    SessionNode& h = *nodes[0];
    SessionNode& j = *nodes[1];
    // Numbers are little-endian, so the last byte weighs most: the leaving turn reads 0x7F000000
    // and the player list's count 0x3FFFFFFF. The absurd vote claims 65535 bits with a single byte
    // behind them.
    const std::vector<std::vector<uint8_t>> bad = {
        {SESSION_MSG_ENTER, 1, 0, 0, 0, 9, 0, 0},             // short
        {SESSION_MSG_ENTER, 0xFF, 0, 0, 0, 9, 0, 0, 0},       // no such player
        {SESSION_MSG_REPORT, 1, 0, 0, 0, 0, 0, 0},            // short
        {SESSION_MSG_LEAVING, 0, 0, 0},                       // short
        {SESSION_MSG_LEAVING, 0, 0, 0, 0x7F},                 // far beyond its turns
        {SESSION_MSG_VOTE, 0, 0, 0, 0, 8, 0, 0, 0},           // vote bits missing
        {SESSION_MSG_VOTE, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1},  // absurd bit count
        {SESSION_MSG_RELAY, 1, 0, 0, 0, 0, 0, 0, 0, 1},       // a player not missing
        {SESSION_MSG_PLAYER_LIST, 0xFF, 0xFF, 0xFF, 0x3F},    // not joining; count overflows
        {SESSION_MSG_INTRODUCE, 1, 0, 0, 0, 0, 0, 0},         // short
        {SESSION_MSG_PARAMETERS, 1},
        {0xEE, 1, 2, 3},
    };
    // No frame runs while the payloads go in, so the turn must be exactly the same afterwards.
    // Both sides get each payload, each from the other's player number.
    const uint32_t turnsBefore = h.session.GetNetTurn();
    for (const auto& p : bad) {
        h.session.InjectPayload(1, p.data(), static_cast<uint32_t>(p.size()));
        j.session.InjectPayload(0, p.data(), static_cast<uint32_t>(p.size()));
    }
    EXPECT_EQ(h.session.GetPeerState(1), static_cast<uint32_t>(PEER_ACTIVE));
    EXPECT_EQ(j.session.GetPeerState(0), static_cast<uint32_t>(PEER_ACTIVE));
    EXPECT_EQ(h.session.GetNetTurn(), turnsBefore);
    // Payloads from a connection that is no player's are ignored too.
    const uint8_t turn[6] = {SESSION_MSG_TURN_DATA, 1, 0, 0, 0, 0};
    h.session.InjectPayload(NET_TURN_NONE, turn, sizeof turn);
    // The game has to go on for more than 20 turns afterwards, and with the right data, so quiet
    // damage from the payloads would show.
    ASSERT_TRUE(
        PumpUntil(Raw(nodes), 3000, [&] { return SessionPTP::TurnBefore(turnsBefore + 20, h.session.GetNetTurn()); }));
    ExpectSameTurns(h, j);
}

}  // namespace

TEST_F(SessionPTPTest, AVoteReportingATurnNoPlayerCanHaveReachedIsIgnored)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 3);
    for (auto& n : nodes) {
        n->session.SetLagThreshold(1000);
        n->giveUpAfterMs = 2500;
    }
    SessionNode& h = *nodes[0];
    SessionNode& j1 = *nodes[1];
    nodes[2]->alive = false;
    // Player 1's votes, as the host reads them, claim a turn far ahead: a
    // leaving turn taken from them would never come.
    uint8_t forged[10] = {SESSION_MSG_VOTE};
    Z_WriteLE32(forged + 1, 0x7FFF0000u);
    Z_WriteLE32(forged + 5, 8);
    forged[9] = 1u << 2;
    // The condition is tested once in each round, and here it also injects the forged vote. The
    // host therefore hears it again and again between player 1's real votes until the slot is
    // free.
    ASSERT_TRUE(PumpUntil(Raw(nodes), 20000, [&] {
        h.session.InjectPayload(1, forged, sizeof forged);
        return h.session.GetPeerState(2) == PEER_FREE && j1.session.GetPeerState(2) == PEER_FREE;
    }));
    const uint32_t resumed = h.session.GetNetTurn();
    ASSERT_TRUE(PumpUntil(Raw(nodes), 10000, [&] {
        return SessionPTP::TurnBefore(resumed + 50, h.session.GetNetTurn()) &&
               SessionPTP::TurnBefore(resumed + 50, j1.session.GetNetTurn());
    }));
    ExpectSameTurns(h, j1);
}

// Eight players under datagram loss (both ways), one stops for good: every
// survivor lets it go at the same turn, hands out the same turns and plays
// on. SESSION_SOAK_RUNS sets the games per loss rate (the soak runs 50).
TEST_F(SessionPTPTest, SurvivorsUnderLossAgreeOnTheLeavingTurn)
{
    const char* runsText = getenv("SESSION_SOAK_RUNS");
    // Without the variable two games are played for each loss rate. Text that is not a number
    // gives 0 and plays none.
    const uint32_t runs = runsText ? static_cast<uint32_t>(atoi(runsText)) : 2;
    for (const uint32_t loss : {10u, 30u}) {
        uint32_t agreed = 0;
        for (uint32_t run = 0; run < runs; ++run) {
            SCOPED_TRACE(testing::Message() << loss << " % loss, game " << run);
            PlatTime_FakeAdvance(7919 * (run + 1));  // another loss pattern
            std::vector<std::unique_ptr<SessionNode>> nodes;
            Mesh(nodes, 8);
            // The game's own lag settings: votes after 2 s without a turn, a
            // silent player given up locally after 15 s.
            for (auto& n : nodes) {
                n->session.SetLagThreshold(2000);
                n->giveUpAfterMs = 15000;
                // Switched on only after Mesh, so that joining runs without loss and the games
                // differ only in how the player is let go.
                n->session.SetPacketLoss(loss, loss);
            }
            // Takes players 1 to 7 in turn, run 0 stopping player 1 and run 7 player 1 again. The
            // host at index 0 is never the one that stops.
            SessionNode& victim = *nodes[1 + run % 7];
            victim.alive = false;
            const uint32_t gone = static_cast<uint32_t>(victim.session.GetLocalPlayerId());
            std::vector<SessionNode*> survivors;
            for (auto& n : nodes)
                if (n.get() != &victim)
                    survivors.push_back(n.get());
            // Five minutes of game time leave room for the 15 s of silence and for votes that have
            // to be sent again under loss.
            ASSERT_TRUE(PumpUntil(Raw(nodes), 300000, [&] {
                for (SessionNode* s : survivors)
                    if (s->session.GetPeerState(gone) != PEER_FREE)
                        return false;
                return true;
            }));
            // Finds the survivor that is furthest ahead and adds 20 turns. All of them must reach
            // that turn, so one that hangs after the vote is noticed.
            uint32_t target = 0;
            for (SessionNode* s : survivors)
                if (SessionPTP::TurnBefore(target, s->session.GetNetTurn()))
                    target = s->session.GetNetTurn();
            target += 20;
            ASSERT_TRUE(PumpUntil(Raw(nodes), 300000, [&] {
                for (SessionNode* s : survivors)
                    if (SessionPTP::TurnBefore(s->session.GetNetTurn(), target))
                        return false;
                return true;
            }));
            // The same players in every turn on every survivor; the victim's
            // last turn is the same everywhere, and nobody else was let go.
            for (SessionNode* s : survivors) {
                ExpectSameTurns(*survivors[0], *s);
                for (SessionNode* other : survivors)
                    EXPECT_EQ(s->session.GetPeerState(static_cast<uint32_t>(other->session.GetLocalPlayerId())),
                              static_cast<uint32_t>(PEER_ACTIVE));
            }
            // HasFailure speaks for the whole test so far. After one failed game the later ones
            // are not counted as agreed either.
            agreed += HasFailure() ? 0 : 1;
        }
        // Printed only when more than the default two games are played.
        if (runs > 2)
            printf("%u %% loss: %u of %u games agreed\n", loss, agreed, runs);
    }
}

// --- File transfers ------------------------------------------------------------------------

namespace {

// A folder of this test process for the files of a transfer.
class SessionTransferTest : public SessionPTPTest
{
protected:
    std::string m_Dir;
    std::vector<std::unique_ptr<SessionNode>> m_Nodes;

    void SetUp() override
    {
        // A writable array and not a literal pointer, because mkdtemp puts the real name in place
        // of the X characters.
        char dir[] = "/tmp/session-transfer-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_Dir = dir;
        Mesh(m_Nodes, 2);
    }
    // Runs while the nodes still exist, since they are members and go only with the fixture.
    void TearDown() override { std::filesystem::remove_all(m_Dir); }
    std::string PathOf(const char* name) const { return m_Dir + "/" + name; }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // can be offered right after.
        std::ofstream(PathOf(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> Read(const char* name) const
    {
        // A missing file gives an empty result, the same as an empty file. Where the difference
        // matters, a test must ask for the file's existence as well.
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts whatever lies in the folder, so a partly received file left beside the target would
    // show up.
    size_t FilesInFolder() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_Dir), {}));
    }
    static std::vector<uint8_t> Bytes(uint32_t n)
    {
        std::vector<uint8_t> b(n);
        // The product repeats every 256 bytes, but the shifted part changes it: byte 0 is 0 and
        // byte 256 is 2. Pieces that arrive swapped or at the wrong place thus differ from the
        // source.
        for (uint32_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>((i * 131u) ^ (i >> 7));
        return b;
    }
    // Hides the Host helper of the base class inside this fixture. Mesh belongs to the base and
    // still calls its own.
    SessionNode& Host() { return *m_Nodes[0]; }
    SessionNode& Guest() { return *m_Nodes[1]; }
    bool PumpFor(uint32_t ms, const std::function<bool()>& done) { return PumpUntil(Raw(m_Nodes), ms, done); }
    // List 0 is the offers, 1 the files being sent, and another number the files being received.
    uint32_t Count(SessionNode& n, int list)
    {
        uint32_t c = 0;
        auto count = [](const SessionTransfer&, void* u) { ++*static_cast<uint32_t*>(u); };
        if (list == 0)
            n.session.EnumerateOffers(count, &c);
        else if (list == 1)
            n.session.EnumerateSending(count, &c);
        else
            n.session.EnumerateReceiving(count, &c);
        return c;
    }
};

TEST_F(SessionTransferTest, AnAcceptedFileArrivesWholeAndReplacesTheOldOneOnlyAtTheEnd)
{
    const std::vector<uint8_t> bytes = Bytes(20011);
    Write("source.kdk", bytes);
    Write("target.kdk", {'o', 'l', 'd'});
    const uint32_t id = Host().session.OfferFile(1, Z_String(PathOf("source.kdk").c_str()), "Map (2).kdk", 77, 0);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpFor(3000, [&] { return Guest().Saw(SESSION_EVENT_FILE_OFFER, id); }));
    SessionTransfer offered = {};
    Guest().session.EnumerateOffers([](const SessionTransfer& t, void* u) { *static_cast<SessionTransfer*>(u) = t; },
                                    &offered);
    EXPECT_STREQ(offered.name, "Map (2).kdk");
    EXPECT_EQ(offered.size, bytes.size());
    EXPECT_EQ(offered.value, 77u);
    EXPECT_EQ(offered.outgoing, 0u);
    ASSERT_TRUE(Guest().session.AcceptFile(id, Z_String(PathOf("target.kdk").c_str())));
    // Part of the way: the old file is still whole.
    ASSERT_TRUE(PumpFor(5000, [&] {
        SessionTransfer r = {};
        Guest().session.EnumerateReceiving(
            [](const SessionTransfer& t, void* u) { *static_cast<SessionTransfer*>(u) = t; }, &r);
        return r.done > 0;
    }));
    EXPECT_TRUE(Host().Saw(SESSION_EVENT_FILE_ACCEPTED, id));
    EXPECT_EQ(Read("target.kdk"), std::vector<uint8_t>({'o', 'l', 'd'}));
    // Each side reports its own end: the guest that the file has arrived, the host that it has
    // been sent. Both are needed before the lists can be expected to be empty.
    ASSERT_TRUE(PumpFor(60000, [&] {
        return Guest().Saw(SESSION_EVENT_FILE_RECEIVED, id) && Host().Saw(SESSION_EVENT_FILE_SENT, id);
    }));
    EXPECT_EQ(Read("target.kdk"), bytes);
    // The source and the target.
    EXPECT_EQ(FilesInFolder(), 2u);  // no piece left beside it
    for (int list = 0; list < 3; ++list) {
        EXPECT_EQ(Count(Host(), list), 0u);
        EXPECT_EQ(Count(Guest(), list), 0u);
    }
    // The turn stream went on alongside.
    ExpectSameTurns(Host(), Guest());
}

TEST_F(SessionTransferTest, OffersThatCannotBeMadeOrTakenAreRefused)
{
    Write("source.kdk", Bytes(300));
    // A file that exists and could be offered, so each call below fails for the one thing that is
    // wrong in it.
    const Z_String source(PathOf("source.kdk").c_str());
    EXPECT_EQ(Host().session.OfferFile(0, source, "a.kdk", 0, 0), 0u);  // itself
    EXPECT_EQ(Host().session.OfferFile(5, source, "a.kdk", 0, 0), 0u);  // nobody
    EXPECT_EQ(Host().session.OfferFile(1, Z_String(PathOf("missing").c_str()), "a.kdk", 0, 0), 0u);
    EXPECT_EQ(Host().session.OfferFile(1, source, "", 0, 0), 0u);
    // One character more than a name may have.
    EXPECT_EQ(Host().session.OfferFile(1, source, std::string(SESSION_MAX_FILE_NAME + 1, 'x').c_str(), 0, 0), 0u);
    EXPECT_EQ(Count(Host(), 0), 0u);

    // An offer larger than the receiver takes is refused, and the offerer hears it.
    uint8_t big[21 + 6] = {SESSION_MSG_FILE_OFFER, 9, 0, 0, 0};
    // 64 MiB and one more byte, 67108865 in all. The offer itself is listed, and it is AcceptFile
    // that turns it down and takes it off the list.
    Z_WriteLE64(big + 5, (64ull << 20) + 1);
    memcpy(big + 21, "b.kdk", 6);
    Guest().session.InjectPayload(0, big, sizeof big);
    EXPECT_FALSE(Guest().session.AcceptFile(9, Z_String(PathOf("b.kdk").c_str())));
    EXPECT_EQ(Count(Guest(), 0), 0u);
    // A target that cannot be written (its folder is a file) refuses the offer.
    const uint32_t id = Host().session.OfferFile(1, source, "c.kdk", 0, 0);
    ASSERT_TRUE(PumpFor(3000, [&] { return Guest().Saw(SESSION_EVENT_FILE_OFFER, id); }));
    // The path runs through source.kdk, which is a file, so nothing can be created below it. This
    // offer came from the host's session, so here the rejection can be followed back to it.
    EXPECT_FALSE(Guest().session.AcceptFile(id, Z_String((m_Dir + "/source.kdk/c.kdk").c_str())));
    ASSERT_TRUE(PumpFor(3000, [&] { return Host().Saw(SESSION_EVENT_FILE_REJECTED, id); }));
    EXPECT_EQ(Count(Host(), 0), 0u);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SessionTransferTest, OnlyTheOfferedConnectionAndSizeCount)
{
    const std::vector<uint8_t> bytes = Bytes(4000);
    Write("source.kdk", bytes);
    Write("target.kdk", {'o', 'l', 'd'});
    const Z_String target(PathOf("target.kdk").c_str());
    // The guest's offer cannot be "accepted" by the guest itself on the host.
    uint8_t offer[21 + 6] = {SESSION_MSG_FILE_OFFER, 3, 0, 0, 0, 10};
    memcpy(offer + 21, "d.kdk", 6);
    Host().session.InjectPayload(1, offer, sizeof offer);
    const uint8_t accept[5] = {SESSION_MSG_FILE_ACCEPT, 3, 0, 0, 0};
    // The offer and the acceptance both come from the guest. If that counted, the host would start
    // to send under an offer it never made, so the offer must stay open and the sending list
    // empty.
    Host().session.InjectPayload(1, accept, sizeof accept);
    EXPECT_EQ(Count(Host(), 0), 1u);
    EXPECT_EQ(Count(Host(), 1), 0u);

    // Chunks on another connection than the offer's are not written; bytes
    // beyond the offered size end the transfer with nothing kept.
    uint8_t small[21 + 6] = {SESSION_MSG_FILE_OFFER, 4, 0, 0, 0, 6};
    memcpy(small + 21, "e.kdk", 6);
    Guest().session.InjectPayload(0, small, sizeof small);
    ASSERT_TRUE(Guest().session.AcceptFile(4, target));
    const uint8_t chunk[9] = {SESSION_MSG_FILE_CHUNK, 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    Guest().session.InjectPayload(1, chunk, sizeof chunk);  // its own loop-back connection
    SessionTransfer r = {};
    Guest().session.EnumerateReceiving([](const SessionTransfer& t, void* u) { *static_cast<SessionTransfer*>(u) = t; },
                                       &r);
    // The chunk has the right id but came in under the guest's own number 1, while the offer came
    // from player 0. No byte of it may be counted.
    EXPECT_EQ(r.done, 0u);
    Guest().session.InjectPayload(0, chunk, sizeof chunk);
    Guest().session.InjectPayload(0, chunk, sizeof chunk);  // 8 of 6 bytes
    // The transfer is dropped within the call that went over the size. The checks below make sure
    // that the old target is untouched and no partial file is left.
    EXPECT_EQ(Count(Guest(), 2), 0u);
    Guest().session.Update(true);
    EXPECT_TRUE(Guest().Saw(SESSION_EVENT_TRANSFER_CANCELLED, 4));
    EXPECT_EQ(Read("target.kdk"), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_EQ(FilesInFolder(), 2u);

    // A sender that cancels half-way leaves the old file as it was.
    const uint32_t id = Host().session.OfferFile(1, Z_String(PathOf("source.kdk").c_str()), "f.kdk", 0, 0);
    ASSERT_TRUE(PumpFor(3000, [&] { return Guest().Saw(SESSION_EVENT_FILE_OFFER, id); }));
    ASSERT_TRUE(Guest().session.AcceptFile(id, target));
    // Waits until the host lists the file as being sent, so that the cancel meets a transfer under
    // way and not a mere offer.
    ASSERT_TRUE(PumpFor(5000, [&] { return Count(Host(), 1) == 1; }));
    Host().session.CancelTransfer(id, SESSION_FILE_CANCELLED);
    ASSERT_TRUE(PumpFor(3000, [&] { return Guest().Saw(SESSION_EVENT_TRANSFER_CANCELLED, id); }));
    EXPECT_EQ(Count(Guest(), 2), 0u);
    EXPECT_EQ(Read("target.kdk"), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(SessionTransferTest, AnEmptyFileIsCompleteOnAcceptance)
{
    Write("empty.kdk", {});
    const uint32_t id = Host().session.OfferFile(1, Z_String(PathOf("empty.kdk").c_str()), "g.kdk", 0, 0);
    ASSERT_TRUE(PumpFor(3000, [&] { return Guest().Saw(SESSION_EVENT_FILE_OFFER, id); }));
    ASSERT_TRUE(Guest().session.AcceptFile(id, Z_String(PathOf("g.kdk").c_str())));
    ASSERT_TRUE(PumpFor(3000, [&] {
        // There are no bytes to send, so no chunk can mark the end. Both sides must report
        // completion all the same.
        return Guest().Saw(SESSION_EVENT_FILE_RECEIVED, id) && Host().Saw(SESSION_EVENT_FILE_SENT, id);
    }));
    // Needed beside the size check, as Read gives no bytes for a missing file either.
    EXPECT_TRUE(std::filesystem::exists(PathOf("g.kdk")));
    EXPECT_EQ(Read("g.kdk").size(), 0u);
}

}  // namespace

namespace {

// Someone who speaks the transport but is no player: connections of its
// own to a session, and raw session payloads over them.
struct Stranger
{
    NetBufferPool pool;
    Pumper transport;
    std::vector<PumperConnId> connections;

    bool Create()
    {
        pool.Init(1024, 256, 64);
        // Starts from the transport settings a session uses by default, then sets the same values
        // as SessionNode::Create, so that its handshakes are understood by the other side.
        PumperConfig c = SessionPTPParams().transport;
        c.socketMode = 2;
        c.port = 0;
        c.maxConnections = 64;
        c.handshakeTimeout = 10000;
        c.handshakeResend = 500;
        c.initialRtt = 50;
        return transport.Create(c, &pool, nullptr) != 0;
    }
    void Connect(const NetAddress& to)
    {
        PumperConnId id = PUMPER_NO_ID;
        // An attempt the transport turns down leaves no id behind, so a test may go on calling
        // this after the limit of 64 is reached.
        if (transport.Connect(to, &id))
            connections.push_back(id);
    }
    void SendAll(const std::vector<uint8_t>& payload)
    {
        // Goes to each connection ever opened, including those still in their handshake or already
        // closed. The results are ignored, since a test wants to pester and not to deliver.
        for (PumperConnId id : connections)
            transport.Send(id, payload.data(), static_cast<uint32_t>(payload.size()), 1);
    }
    uint32_t Connected()
    {
        uint32_t n = 0;
        // The list keeps ids after their connection has ended, so the transport is asked about
        // each one.
        for (PumperConnId id : connections)
            n += transport.IsConnected(id) ? 1 : 0;
        return n;
    }
};

// Pumps the nodes and the stranger until done() or the fake time runs out;
// every so often (everyMs, 0 never) the stranger acts.
template <typename Done, typename Act>
bool PumpWithStranger(std::vector<SessionNode*> nodes, Stranger& s, uint32_t maxMs, uint32_t everyMs, Act act,
                      Done done)
{
    for (uint32_t t = 0; t < maxMs; t += 5) {
        // Zero is a multiple of each interval, so the stranger also acts in the very first round.
        if (everyMs != 0 && t % everyMs == 0)
            act();
        // The stranger's transport gets its frame before the nodes, in the same 5 ms step.
        s.transport.Update(1);
        for (SessionNode* n : nodes)
            if (n->alive) {
                n->session.Update(true);
                n->Play();
            }
        if (done())
            return true;
        PlatTime_FakeAdvance(5);
    }
    return false;
}

uint32_t MessagesFrom(SessionNode& n, uint32_t player)
{
    uint32_t count = 0, from = 0;
    // Empties the whole queue, including messages from other players, which are taken out but not
    // counted. A second call therefore sees only what came in since.
    while (NetBufferHandle b = n.session.TakeMessage(&from)) {
        count += from == player ? 1 : 0;
        n.pool.Release(b);
    }
    return count;
}

}  // namespace

// Only players that joined count: a stranger that merely completed the
// transport handshake and then claims to be introduced (payload 12) or sends
// session messages (payload 19) is nobody, and real players still join.
TEST_F(SessionPTPTest, AStrangersIntroductionAnswerAndMessagesAdmitNothing)
{
    SessionNode h, j;
    Stranger s;
    ASSERT_TRUE(h.Create());
    ASSERT_TRUE(j.Create());
    ASSERT_TRUE(s.Create());
    Host(h);
    s.Connect(h.Address());
    const std::vector<uint8_t> answer = {SESSION_MSG_INTRODUCE_ANSWER, 0, 0, 0, 0};
    const std::vector<uint8_t> message = {SESSION_MSG_MESSAGE, 'h', 'i'};
    auto pester = [&] {
        s.SendAll(answer);
        s.SendAll(message);
    };
    // The payloads go out every 100 ms for 7 s, before, during and after the moment the connection
    // is up. That is long enough for the host to drop a connection that never introduces itself
    // properly.
    PumpWithStranger({&h}, s, 7000, 100, pester, [&] { return false; });
    EXPECT_EQ(s.Connected(), 0u) << "a connection that never sent its player data is dropped";
    EXPECT_EQ(h.session.GetActiveCount(), 1u);
    for (uint32_t p = 1; p < 4; ++p)
        EXPECT_EQ(h.session.GetPeerState(p), static_cast<uint32_t>(PEER_FREE)) << p;
    EXPECT_FALSE(h.Saw(SESSION_EVENT_PLAYER_ADDED, 1));
    EXPECT_FALSE(h.Saw(SESSION_EVENT_MESSAGE, 1));
    EXPECT_EQ(MessagesFrom(h, 1), 0u);

    // A real player joins while the stranger keeps at it, and its messages count.
    s.Connect(h.Address());
    j.session.StartDirectSearch(h.Address());
    ASSERT_TRUE(PumpWithStranger({&h, &j}, s, 5000, 50, pester, [&] { return j.session.GetFoundCount() > 0; }));
    ASSERT_TRUE(j.session.Join(h.Address(), j.FirstFoundId(), "join", 4));
    ASSERT_TRUE(PumpWithStranger({&h, &j}, s, 10000, 50, pester, [&] { return j.session.IsActive(); }));
    const uint32_t real = static_cast<uint32_t>(j.session.GetLocalPlayerId());
    EXPECT_EQ(h.session.GetActiveCount(), 2u);
    ASSERT_TRUE(j.session.SendMessage("ok", 2, 2, 0));
    ASSERT_TRUE(PumpWithStranger({&h, &j}, s, 2000, 50, pester, [&] { return h.Saw(SESSION_EVENT_MESSAGE, real); }));
    // Exactly one: the queue was emptied above, and what the stranger sent meanwhile must not be
    // credited to the player.
    EXPECT_EQ(MessagesFrom(h, real), 1u);
}

// A stranger opening bare transport connections over and over holds no
// slot for long and never keeps a real player out.
TEST_F(SessionPTPTest, BareHandshakesHoldNoSlotAndAPlayerStillGetsIn)
{
    SessionNode h, j;
    Stranger s;
    ASSERT_TRUE(h.Create());
    ASSERT_TRUE(j.Create());
    ASSERT_TRUE(s.Create());
    Host(h);
    // Far more connections than the session has slots, a new one every 100 ms.
    auto flood = [&] { s.Connect(h.Address()); };
    // Twenty attempts in two seconds, each on a connection of its own.
    PumpWithStranger({&h}, s, 2000, 100, flood, [&] { return false; });
    // Shows that the flood really gets through to the host. Otherwise the join below would prove
    // nothing about a crowded session.
    EXPECT_GE(s.Connected(), 3u);
    EXPECT_EQ(h.session.GetActiveCount(), 1u);
    j.session.StartDirectSearch(h.Address());
    ASSERT_TRUE(PumpWithStranger({&h, &j}, s, 5000, 100, flood, [&] { return j.session.GetFoundCount() > 0; }));
    ASSERT_TRUE(j.session.Join(h.Address(), j.FirstFoundId(), "join", 4));
    ASSERT_TRUE(PumpWithStranger({&h, &j}, s, 10000, 100, flood, [&] { return j.session.IsActive(); }));
    EXPECT_EQ(h.session.GetActiveCount(), 2u);
    // Once the stranger stops, its connections are gone within the
    // handshake's few seconds.
    ASSERT_TRUE(PumpWithStranger({&h, &j}, s, 7000, 0, flood, [&] { return s.Connected() == 0; }));
    EXPECT_EQ(h.session.GetActiveCount(), 2u);
}

// In a running game a stranger that introduces itself to a player under a
// free index gets no say: its messages are not that player's.
TEST_F(SessionPTPTest, InAGameAStrangersMessagesCountForNoPlayer)
{
    std::vector<std::unique_ptr<SessionNode>> nodes;
    Mesh(nodes, 2);
    SessionNode& h = *nodes[0];
    SessionNode& j = *nodes[1];
    Stranger s;
    ASSERT_TRUE(s.Create());
    // Connects to the joiner and not to the host, so it is an ordinary player that must turn the
    // stranger away.
    s.Connect(j.Address());
    std::vector<uint8_t> introduce(9);
    introduce[0] = SESSION_MSG_INTRODUCE;
    // Claims player number 2, which is free in a game of two, and names the joiner as the one
    // addressed.
    Z_WriteLE32(introduce.data() + 1, 2);
    Z_WriteLE32(introduce.data() + 5, static_cast<uint32_t>(j.session.GetLocalPlayerId()));
    const std::vector<uint8_t> answer = {SESSION_MSG_INTRODUCE_ANSWER, 0, 0, 0, 0};
    const std::vector<uint8_t> message = {SESSION_MSG_MESSAGE, 'e', 'v', 'i', 'l'};
    bool introduced = false;
    auto act = [&] {
        // The introduction is sent once, when the connection is up. The answer and the message
        // follow in each call regardless, so some of them arrive before it and some after.
        if (s.Connected() > 0 && !introduced) {
            s.SendAll(introduce);
            introduced = true;
        }
        s.SendAll(answer);
        s.SendAll(message);
    };
    PumpWithStranger(Raw(nodes), s, 3000, 50, act, [&] { return false; });
    EXPECT_TRUE(introduced);
    EXPECT_NE(j.session.GetPeerState(2), static_cast<uint32_t>(PEER_ACTIVE));
    EXPECT_FALSE(j.Saw(SESSION_EVENT_MESSAGE, 2));
    EXPECT_EQ(MessagesFrom(j, 2), 0u);
    // The host's messages still arrive, and the game goes on.
    ASSERT_TRUE(h.session.SendMessage("go", 2, 3, 1));
    // The stranger goes on during the host's message, so the joiner has to tell the two senders
    // apart.
    ASSERT_TRUE(PumpWithStranger(Raw(nodes), s, 2000, 50, act, [&] { return j.Saw(SESSION_EVENT_MESSAGE, 0); }));
    EXPECT_EQ(MessagesFrom(j, 0), 1u);
    // The turn stream of the two real players must have stayed the same on both sides throughout.
    ExpectSameTurns(h, j);
}
