// Two transports in one process on 127.0.0.1, driven tick by tick on the fake
// clock: the handshake, reliable delivery through loss and a sequence wrap,
// rejections, repeated requests, disconnects, loopback and fragmentation.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PlatSocket.h"
#include "Platform/PlatTime.h"
#include "Z_Network/Pumper.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Timer.h"

namespace {

// Runs whole transports against each other in one thread, with no waiting in real time. A Node
// bundles a transport with its own pool and logs the events it reports; the fixture's Pump updates
// the nodes, moves the fake clock and finally dispatches events, after which a test looks for them
// with Find and reads messages with Take. Each end names a connection by its own id, so the
// server's id has to come from its connected event. Later tests bypass Pumper on one side and send
// handshake or junk packets from bare sockets.
struct Node
{
    NetBufferPool pool;
    Pumper transport;
    std::vector<PumperEvent> events;
    // When set, messages are taken as their events are dispatched, as an owner does.
    bool takeOnEvent = false;
    std::vector<std::string> taken;

    static void OnEvent(const PumperEvent& e, void* user)
    {
        Node* self = static_cast<Node*>(user);
        // The event is logged before anything is taken, so the log is complete whether or not
        // takeOnEvent is set.
        self->events.push_back(e);
        if (e.kind == PUMPER_EVENT_RECEIVED && self->takeOnEvent) {
            NetBufferHandle h = self->transport.Receive(e.connection, e.data);
            if (h) {
                // The string is sized to the whole chain first, because Read copies nothing into a
                // buffer that is too small.
                std::string s(self->pool.GetLength(h), '\0');
                self->pool.Read(h, s.data(), static_cast<uint32_t>(s.size()));
                self->pool.Release(h);
                self->taken.push_back(s);
            }
        }
    }

    bool Create(PumperConfig config)
    {
        // Blocks need room for packet headers beside the largest message; Create refuses a pool
        // whose blocks are too small. The pool must be ready before the transport is created on
        // it.
        pool.Init(config.maxMessage + 64, 1024, 0);
        if (!transport.Create(config, &pool, nullptr))
            return false;
        // One callback serves all four event indices, so the log keeps events of different kinds
        // in the order of their dispatch.
        for (uint32_t k = 0; k < 4; ++k)
            transport.SetCallback(k, &Node::OnEvent, this);
        return true;
    }
    // Valid only after Create, since the port is the one the socket really got.
    NetAddress Address()
    {
        NetAddress a;
        a.SetIP(2, Z_String("127.0.0.1"), transport.GetPort());
        return a;
    }
    // Returns the first match in the log, with PUMPER_NO_ID accepting any connection. The pointer
    // goes into the events vector, so it may dangle once another event is logged: copy what is
    // needed before pumping again.
    const PumperEvent* Find(uint32_t kind, uint32_t id = PUMPER_NO_ID) const
    {
        for (const PumperEvent& e : events)
            if (e.kind == kind && (id == PUMPER_NO_ID || e.connection == id))
                return &e;
        return nullptr;
    }
    std::string Take(PumperConnId id)
    {
        NetBufferHandle h = transport.Receive(id, 0);
        // Empty means that nothing is waiting, so a message of zero length could not be told
        // apart. The loops below rely on sending only non-empty texts.
        if (!h)
            return std::string();
        std::string s(pool.GetLength(h), '\0');
        pool.Read(h, s.data(), static_cast<uint32_t>(s.size()));
        pool.Release(h);
        return s;
    }
};

PumperConfig UdpConfig()
{
    PumperConfig c;
    c.socketMode = 2;
    return c;
}

// Every number drawn from the pinned source takes this value, so set it before the nodes that
// should use it are made and connected.
uint32_t sPinnedValue = 0;
uint32_t PinnedRandom(void*)
{
    return sPinnedValue;
}

class PumperTest : public ::testing::Test
{
protected:
    // The random source is shared by the whole process. Resetting it here, which also happens
    // after a failed ASSERT, keeps a pinned value out of the next test.
    void TearDown() override { Pumper_SetRandomSource(nullptr, nullptr); }

    std::unique_ptr<Node> Make(PumperConfig config = UdpConfig())
    {
        // The node lives on the heap so that its address stays fixed: Create registers it as the
        // callbacks' user pointer.
        auto n = std::make_unique<Node>();
        // ASSERT cannot be used in a function that returns a value, so a failed Create is recorded
        // and the test goes on.
        EXPECT_TRUE(n->Create(config));
        return n;
    }
    // One tick of every node, then the clock moves on.
    void Pump(std::initializer_list<Node*> nodes, uint32_t ticks, uint32_t stepMs = 1)
    {
        for (uint32_t i = 0; i < ticks; ++i) {
            for (Node* n : nodes)
                n->transport.Update(1);
            // The clock moves only after every node has run, so all nodes see the same time within
            // a tick. A call covers ticks * stepMs simulated milliseconds.
            PlatTime_FakeAdvance(stepMs);
        }
        // Events wait until all ticks are done; with takeOnEvent set, messages are therefore taken
        // only at the end of a Pump call.
        for (Node* n : nodes)
            n->transport.DispatchEvents();
    }
    // Connects client to server; the client's id.
    PumperConnId Connect(Node& client, Node& server)
    {
        PumperConnId id = 0;
        EXPECT_EQ(client.transport.Connect(server.Address(), &id), 1u);
        // Twenty ticks of 1 ms are enough for the handshake when nothing is lost.
        Pump({&client, &server}, 20);
        return id;
    }

    PlatFakeClockScope clock{5000};
};

TEST_F(PumperTest, FourWayHandshakeConnectsBothEnds)
{
    auto a = Make(), b = Make();
    const PumperConnId id = Connect(*a, *b);
    const PumperEvent* ca = a->Find(PUMPER_EVENT_CONNECTED, id);
    const PumperEvent* cb = b->Find(PUMPER_EVENT_CONNECTED);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    // The event's data carries 256, which is also the default message limit: a direct datagram of
    // 257 bytes is refused further down.
    EXPECT_EQ(ca->data, 256u);
    EXPECT_TRUE(a->transport.IsConnected(id));
    EXPECT_TRUE(b->transport.IsConnected(cb->connection));
    NetAddress peer;
    ASSERT_EQ(b->transport.GetAddress(cb->connection, &peer), 1u);
    EXPECT_EQ(peer.GetPort(), a->transport.GetPort());
    EXPECT_EQ(a->transport.GetActiveCount(), 1u);
    EXPECT_EQ(b->transport.GetActiveCount(), 1u);
}

TEST_F(PumperTest, ThousandsOfReliableMessagesArriveInOrderThroughLossAndASequenceWrap)
{
    // Every first sequence number sits just below the wrap.
    sPinnedValue = 63000;
    // Sequence numbers have 16 bits, so starting at 63000 puts the wrap 2536 steps ahead, well
    // within the 5000 messages. The source must be installed before the handshake.
    Pumper_SetRandomSource(&PinnedRandom, nullptr);
    auto a = Make(), b = Make();
    const PumperConnId id = Connect(*a, *b);
    const PumperEvent* cb = b->Find(PUMPER_EVENT_CONNECTED);
    ASSERT_NE(cb, nullptr);
    const PumperConnId bid = cb->connection;
    // Loss starts only once the connection stands, and it hits both directions, so
    // acknowledgements vanish as well as messages.
    a->transport.SetPacketLoss(20, 0);
    b->transport.SetPacketLoss(20, 0);

    const int kCount = 5000;
    int sent = 0, received = 0;
    bool inOrder = true;
    // The tick limit makes a stalled connection fail the count below instead of looping for ever.
    for (int tick = 0; tick < 400000 && received < kCount; ++tick) {
        while (sent < kCount) {
            char text[32];
            snprintf(text, sizeof text, "message %d", sent);
            // A refused Send means the connection cannot take more for now. The counter is not
            // advanced, so the same text is offered again in the next tick.
            if (!a->transport.Send(id, text, static_cast<uint32_t>(strlen(text)), 1))
                break;
            ++sent;
        }
        a->transport.Update(0);
        b->transport.Update(0);
        for (std::string s = b->Take(bid); !s.empty(); s = b->Take(bid)) {
            char want[32];
            snprintf(want, sizeof want, "message %d", received);
            // A single mismatch sticks. Since received grows with every message, a duplicate or a
            // gap also spoils the comparison for those that follow.
            inOrder = inOrder && s == want;
            ++received;
        }
        PlatTime_FakeAdvance(10);
    }
    EXPECT_EQ(received, kCount);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(a->transport.IsConnected(id));
    // Everything sent was acknowledged in the end.
    a->transport.SetPacketLoss(0, 0);
    b->transport.SetPacketLoss(0, 0);
    // Delivery of the last message does not mean that its acknowledgement came back, so six
    // loss-free seconds let the remaining resends settle.
    Pump({a.get(), b.get()}, 6000);
    EXPECT_EQ(a->transport.GetUnackedCount(id), 0);
}

// A steady stream through loss: a loss costs a few round trips, never a
// time-out pushed up to its ceiling by the round trips of packets that
// waited at the peer behind the lost one.
TEST_F(PumperTest, AStreamThroughLossIsDelayedByRoundTripsNotByTheCeiling)
{
    auto a = Make(), b = Make();
    const PumperConnId id = Connect(*a, *b);
    const PumperEvent* cb = b->Find(PUMPER_EVENT_CONNECTED);
    ASSERT_NE(cb, nullptr);
    const PumperConnId bid = cb->connection;
    a->transport.SetPacketLoss(10, 0);
    b->transport.SetPacketLoss(10, 0);
    uint32_t sent = 0, received = 0, longest = 0;
    for (uint32_t ms = 0; ms < 60000; ms += 5) {
        // One message every 20 ms reaches 2500 after 50 s if none is refused, which leaves the
        // last 10 s for resends to drain.
        if (ms % 20 == 0 && sent < 2500) {
            // The message is its own sending time, so the receiver can work out the delay without
            // a table of what was sent.
            const uint32_t stamp = Z_GetTickCount();
            if (a->transport.Send(id, &stamp, sizeof stamp, 1))
                ++sent;
        }
        a->transport.Update(0);
        b->transport.Update(0);
        for (std::string s = b->Take(bid); !s.empty(); s = b->Take(bid)) {
            uint32_t stamp = 0;
            memcpy(&stamp, s.data(), sizeof stamp);
            longest = std::max(longest, Z_GetTickCount() - stamp);
            ++received;
        }
        PlatTime_FakeAdvance(5);
    }
    EXPECT_EQ(received, sent);
    // Guards the delay check: a transport that refused most messages would otherwise pass with
    // short delays.
    EXPECT_GT(sent, 2000u);
    EXPECT_LT(longest, 1500u);
}

// A reliable packet as the peer would send it to the connection id.
std::string Reliable(uint8_t type, PumperConnId to, uint16_t sequence, const std::string& payload)
{
    // Builds a nine-byte header before the payload: type, four bytes of connection id, two of
    // sequence and two of payload length, each low byte first. Sequence 65534, for example,
    // becomes 0xFE, 0xFF.
    std::string p(9, '\0');
    p[0] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i)
        p[1 + i] = static_cast<char>(to >> (8 * i));
    p[5] = static_cast<char>(sequence);
    p[6] = static_cast<char>(sequence >> 8);
    p[7] = static_cast<char>(payload.size());
    p[8] = static_cast<char>(payload.size() >> 8);
    return p + payload;
}

TEST_F(PumperTest, OutOfOrderAndDuplicatePacketsAreDeliveredOnceInOrder)
{
    sPinnedValue = 65534;  // the receive window starts two below the wrap
    Pumper_SetRandomSource(&PinnedRandom, nullptr);
    auto a = Make(), b = Make();
    Connect(*a, *b);
    const PumperConnId bid = b->Find(PUMPER_EVENT_CONNECTED)->connection;
    b->takeOnEvent = true;
    const NetAddress from = a->Address();
    NetAddress stranger;
    stranger.SetIP(2, Z_String("127.0.0.1"), 1);
    // Type 10 is a whole message; 11, 12 and 13 are the first, middle and last piece of a longer
    // one. In sequence order they run 65534 "one", 65535 "two", then 0, 1 and 2 for the third
    // message. Nothing can be delivered until 65534 arrives near the end, which releases
    // everything held behind it; its repeat must then be dropped.
    const std::string packets[] = {
        Reliable(10, bid, 65535, "two"), Reliable(12, bid, 1, "-b"),      Reliable(10, bid, 65535, "two"),
        Reliable(11, bid, 0, "three-a"), Reliable(10, bid, 50, "ahead"),  Reliable(13, bid, 2, "-c"),
        Reliable(10, bid, 65534, "one"), Reliable(10, bid, 65534, "one"),
    };
    // Sends "one", a nine-byte header and three characters, with the right connection id but from
    // port 1. The injection itself is accepted; the packet is discarded because its sender is not
    // the peer of that connection.
    EXPECT_EQ(b->transport.InjectDatagram(stranger, packets[6].data(), 9 + 3), 1u);
    Pump({a.get(), b.get()}, 2);
    EXPECT_TRUE(b->taken.empty()) << "a stranger's packet is ignored";
    for (const std::string& p : packets) {
        b->transport.InjectDatagram(from, p.data(), static_cast<uint32_t>(p.size()));
        Pump({a.get(), b.get()}, 2);
    }
    ASSERT_EQ(b->taken.size(), 3u);
    EXPECT_EQ(b->taken[0], "one");
    EXPECT_EQ(b->taken[1], "two");
    EXPECT_EQ(b->taken[2], "three-a-b-c");
    // The one ahead of the window was neither delivered nor kept.
    Pump({a.get(), b.get()}, 20);
    EXPECT_EQ(b->taken.size(), 3u);
    // A packet held back or a duplicate not released would push the count above the posted
    // receives.
    EXPECT_EQ(b->pool.UsedCount(), 4u) << "only the posted receives hold buffers";
}

TEST_F(PumperTest, RepeatedRequestsOfThreePeersTakeOneSlotEach)
{
    auto server = Make();
    std::unique_ptr<Node> clients[3] = {Make(), Make(), Make()};
    server->transport.SetPacketLoss(100, 0);  // every accept is lost for now
    PumperConnId ids[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(clients[i]->transport.Connect(server->Address(), &ids[i]), 1u);
    // Steps of 2.1 s let the unanswered clients send their requests again, and each repeat must
    // find the slot its first request took.
    Pump({server.get(), clients[0].get(), clients[1].get(), clients[2].get()}, 3, 2100);
    EXPECT_EQ(server->transport.GetActiveCount(), 3u);
    server->transport.SetPacketLoss(0, 0);
    Pump({server.get(), clients[0].get(), clients[1].get(), clients[2].get()}, 3, 2100);
    // The connections complete in the slots already held, so the count stays at three.
    EXPECT_EQ(server->transport.GetActiveCount(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(clients[i]->transport.IsConnected(ids[i])) << i;
}

TEST_F(PumperTest, StoppingAcceptanceDropsUnfinishedHandshakesSilently)
{
    auto server = Make(), client = Make();
    server->transport.SetPacketLoss(100, 0);
    PumperConnId id = 0;
    ASSERT_EQ(client->transport.Connect(server->Address(), &id), 1u);
    Pump({server.get(), client.get()}, 5);
    EXPECT_EQ(server->transport.GetActiveCount(), 1u);
    server->transport.SetAccepting(0);
    server->transport.SetPacketLoss(0, 0);
    // The half-open slot is gone as soon as SetAccepting returns, before any further Update.
    EXPECT_EQ(server->transport.GetActiveCount(), 0u);
    // The client's next request is refused.
    Pump({server.get(), client.get()}, 3, 1000);
    Pump({server.get(), client.get()}, 5);
    // The server never announced this connection, so it must not report its end either.
    EXPECT_TRUE(server->events.empty());
    const PumperEvent* e = client->Find(PUMPER_EVENT_DISCONNECTED, id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->data, PUMPER_REJECT_NOT_ACCEPTING);
}

TEST_F(PumperTest, RequestsAreRejectedWithTheirReason)
{
    struct Case
    {
        const char* what;
        uint32_t reason;
        // The setups are lambdas without captures, which convert to plain function pointers; the
        // port they may need is passed in as an argument.
        void (*setup)(PumperConfig&, uint16_t otherPort);
        bool firstConnects;
        // Makes the client that is already connected ask again, which only the address rule needs.
        bool sameClientAgain;
    } cases[] = {
        {"no free slot", PUMPER_REJECT_NO_SLOT, [](PumperConfig& c, uint16_t) { c.maxConnections = 1; }, true, false},
        {"not accepting", PUMPER_REJECT_NOT_ACCEPTING, [](PumperConfig& c, uint16_t) { c.acceptConnections = 0; },
         false, false},
        {"same address", PUMPER_REJECT_SAME_ADDRESS, [](PumperConfig& c, uint16_t) { c.allowSameAddress = 0; }, true,
         true},
        {"wrong port", PUMPER_REJECT_WRONG_PORT,
         [](PumperConfig& c, uint16_t port) {
             c.requiredPort = port;
             c.maxConnections = 1;
         },
         false, false},
    };
    for (const Case& c : cases) {
        auto first = Make(), second = Make();
        // Each case starts from a fresh default configuration, so one setup cannot leak into the
        // next.
        PumperConfig config = UdpConfig();
        c.setup(config, static_cast<uint16_t>(first->transport.GetPort() ^ 0x5555));
        auto server = Make(config);
        if (c.firstConnects) {
            EXPECT_TRUE(first->transport.IsConnected(Connect(*first, *server))) << c.what;
        }
        // Several connections are refused per address: host and port.
        Node& asking = c.sameClientAgain ? *first : *second;
        PumperConnId id = 0;
        ASSERT_EQ(asking.transport.Connect(server->Address(), &id), 1u);
        Pump({first.get(), second.get(), server.get()}, 20);
        const PumperEvent* e = asking.Find(PUMPER_EVENT_DISCONNECTED, id);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->data, c.reason) << c.what;
        EXPECT_FALSE(asking.transport.IsConnected(id)) << c.what;
        // A refused request may not hold a slot: only the first client's connection counts, if
        // there is one.
        EXPECT_EQ(server->transport.GetActiveCount(), c.firstConnects ? 1u : 0u) << c.what;
    }
}

TEST_F(PumperTest, GracefulDisconnectEndsBothSidesWithTheirReasons)
{
    auto a = Make(), b = Make();
    const PumperConnId id = Connect(*a, *b);
    const PumperConnId bid = b->Find(PUMPER_EVENT_CONNECTED)->connection;
    b->takeOnEvent = true;
    ASSERT_EQ(a->transport.Send(id, "last words", 10, 1), 1u);
    // The last argument selects a graceful end: what was sent before still arrives, while new
    // sends are refused at once. The 42 is the caller's own value and reaches both ends.
    ASSERT_EQ(a->transport.Disconnect(id, 42, 1), 1u);
    EXPECT_EQ(a->transport.Send(id, "too late", 8, 1), 0u);
    Pump({a.get(), b.get()}, 50);
    ASSERT_EQ(b->taken.size(), 1u);
    EXPECT_EQ(b->taken[0], "last words");
    const PumperEvent* ea = a->Find(PUMPER_EVENT_DISCONNECTED, id);
    const PumperEvent* eb = b->Find(PUMPER_EVENT_DISCONNECTED, bid);
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    // data tells which side ended the connection and how; value carries the caller's number
    // unchanged.
    EXPECT_EQ(ea->data, PUMPER_REASON_LOCAL_CLOSE);
    EXPECT_EQ(ea->value, 42u);
    EXPECT_EQ(eb->data, PUMPER_REASON_PEER_NOTICE);
    EXPECT_EQ(eb->value, 42u);
    EXPECT_EQ(a->transport.GetActiveCount(), 0u);
    EXPECT_EQ(b->transport.GetActiveCount(), 0u);
}

TEST_F(PumperTest, UnansweredDisconnectLingersUntilItsLimit)
{
    auto a = Make(), b = Make();
    const PumperConnId id = Connect(*a, *b);
    b->transport.SetPacketLoss(100, 0);  // the acknowledgement of the notice is lost
    a->transport.Disconnect(id, 1, 1);
    Pump({a.get(), b.get()}, 100);
    // The peer got the notice and has finished, but this end cannot know that and keeps its slot
    // while it waits.
    EXPECT_EQ(a->transport.GetActiveCount(), 1u);
    EXPECT_TRUE(b->Find(PUMPER_EVENT_DISCONNECTED));
    EXPECT_FALSE(a->Find(PUMPER_EVENT_DISCONNECTED));
    // The linger ends at its limit.
    Pump({a.get(), b.get()}, 61, 1000);
    const PumperEvent* e = a->Find(PUMPER_EVENT_DISCONNECTED, id);
    ASSERT_NE(e, nullptr);
    // Running into the limit still counts as the local close that was asked for, not as an error.
    EXPECT_EQ(e->data, PUMPER_REASON_LOCAL_CLOSE);
}

TEST_F(PumperTest, AbortReachesThePeer)
{
    auto a = Make(), b = Make();
    const PumperConnId id = Connect(*a, *b);
    // With 0 as the last argument the connection is aborted, and each end reports an abort reason
    // of its own instead of the graceful ones.
    a->transport.Disconnect(id, 9, 0);
    Pump({a.get(), b.get()}, 5);
    const PumperEvent* eb = b->Find(PUMPER_EVENT_DISCONNECTED);
    ASSERT_NE(eb, nullptr);
    EXPECT_EQ(eb->data, PUMPER_REASON_PEER_ABORT);
    EXPECT_EQ(eb->value, 9u);
    EXPECT_EQ(a->Find(PUMPER_EVENT_DISCONNECTED, id)->data, PUMPER_REASON_LOCAL_ABORT);
}

TEST_F(PumperTest, HandshakeTimesOutWithoutAnAcceptor)
{
    auto a = Make(), silent = Make();
    silent->transport.SetPacketLoss(100, 0);
    PumperConnId id = 0;
    ASSERT_EQ(a->transport.Connect(silent->Address(), &id), 1u);
    // The first tick runs at the moment of Connect, so the ninth runs 8 s later and must still
    // find the handshake pending. The twelfth, at 11 s, must find it ended.
    Pump({a.get(), silent.get()}, 9, 1000);
    EXPECT_FALSE(a->Find(PUMPER_EVENT_DISCONNECTED));
    Pump({a.get(), silent.get()}, 3, 1000);
    const PumperEvent* e = a->Find(PUMPER_EVENT_DISCONNECTED, id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->data, PUMPER_REASON_HANDSHAKE_TIMEOUT);
}

TEST_F(PumperTest, LoopbackDeliversReliableUnreliableAndLongMessages)
{
    PumperConfig config;
    // Mode 0 works without a socket; the test never calls Update, so loopback messages have to be
    // queued by Send itself.
    config.socketMode = 0;
    config.maxMessage = 64;
    auto n = Make(config);
    PumperConnId id = 0;
    ASSERT_EQ(n->transport.ConnectLoopback(&id), 1u);
    // 209 bytes against a limit of 64 need four pieces: three full ones and one of 17.
    std::string longText(64 * 3 + 17, 'x');
    for (size_t i = 0; i < longText.size(); ++i)
        longText[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(n->transport.Send(id, "one", 3, 1), 1u);
    ASSERT_EQ(n->transport.Send(id, "two", 3, 0), 1u);
    ASSERT_EQ(n->transport.Send(id, longText.data(), static_cast<uint32_t>(longText.size()), 1), 1u);
    EXPECT_EQ(n->transport.Send(id, longText.data(), 65, 0), 0u) << "an unreliable message is one packet";
    n->transport.DispatchEvents();
    EXPECT_NE(n->Find(PUMPER_EVENT_CONNECTED, id), nullptr);
    int received = 0;
    for (const PumperEvent& e : n->events)
        received += e.kind == PUMPER_EVENT_RECEIVED;
    // A long message raises one received event, not one for each of its pieces.
    EXPECT_EQ(received, 3);
    EXPECT_EQ(n->Take(id), "one");
    EXPECT_EQ(n->Take(id), "two");
    EXPECT_EQ(n->Take(id), longText);
    EXPECT_EQ(n->pool.UsedCount(), 0u);
}

TEST_F(PumperTest, LongReliableMessagesAreFragmentedAndPutTogether)
{
    PumperConfig config = UdpConfig();
    config.maxMessage = 100;
    auto a = Make(config), b = Make(config);
    const PumperConnId id = Connect(*a, *b);
    const PumperConnId bid = b->Find(PUMPER_EVENT_CONNECTED)->connection;
    std::string text(350, '\0');
    // The pattern contains zero bytes and differs from one 100-byte piece to the next, so a cut at
    // a zero or swapped pieces would show in the comparison.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7);
    // Only the sender's packets are lost, so missing pieces have to be sent again before the 350
    // bytes, in four pieces, are complete.
    a->transport.SetPacketLoss(30, 0);
    ASSERT_EQ(a->transport.Send(id, text.data(), 350, 1), 1u);
    ASSERT_EQ(a->transport.Send(id, "after", 5, 1), 1u);
    // One byte more than the largest number of full pieces can hold is refused at once.
    EXPECT_EQ(a->transport.Send(id, text.data(), 100 * PUMPER_MAX_FRAGMENTS + 1, 1), 0u);
    Pump({a.get(), b.get()}, 3000);
    EXPECT_EQ(b->Take(bid), text);
    // The short message was sent second and must not overtake the pieces still being repeated.
    EXPECT_EQ(b->Take(bid), "after");
}

TEST_F(PumperTest, DirectDatagramsNeedNoConnection)
{
    auto a = Make(), b = Make();
    ASSERT_EQ(a->transport.SendDirect(b->Address(), "ping", 4), 1u);
    EXPECT_EQ(a->transport.SendDirect(b->Address(), "x", 257), 0u);
    Pump({a.get(), b.get()}, 5);
    const PumperEvent* e = b->Find(PUMPER_EVENT_DIRECT);
    ASSERT_NE(e, nullptr);
    NetBufferHandle h = b->transport.ReceiveDirect(e->data);
    ASSERT_NE(h, nullptr);
    // Zero-filled and longer than the message, so the text ends in a terminator although only four
    // bytes are copied.
    char text[8] = {};
    ASSERT_EQ(b->pool.Read(h, text, sizeof text), 4u);
    EXPECT_STREQ(text, "ping");
    b->pool.Release(h);
    EXPECT_EQ(b->transport.ReceiveDirect(0), nullptr);
}

TEST_F(PumperTest, ABurstOfUnknownDatagramsIsDrainedWithoutHoldingBuffers)
{
    auto server = Make();
    // A bare socket is used because a transport would not send packets of an unknown type.
    const PlatSocketHandle raw = PlatSocket_Open(PLAT_AF_INET);
    ASSERT_NE(raw, PLAT_INVALID_SOCKET);
    const uint8_t ip[4] = {127, 0, 0, 1};
    const uint8_t junk[3] = {0xFF, 1, 2};
    // A datagram of length zero is valid in UDP, and reading it must not be confused with finding
    // nothing to read. The array only supplies a pointer that is not null.
    const uint8_t empty[1] = {0};
    for (int i = 0; i < 100; ++i) {
        PlatSocket_SendTo(raw, junk, sizeof junk, ip, server->transport.GetPort());
        PlatSocket_SendTo(raw, empty, 0, ip, server->transport.GetPort());
    }
    Pump({server.get()}, 3);
    PlatSocket_Close(raw);
    // Every buffer still held belongs to a posted receive.
    EXPECT_LE(server->pool.UsedCount(), 4u);
    // Ties the two resources together: of 64 records, each one in use must account for exactly one
    // buffer.
    EXPECT_EQ(server->pool.UsedCount(), 64u - server->transport.GetFreeIORecordCount());
    EXPECT_TRUE(server->events.empty());
}

TEST_F(PumperTest, CloseFinishesOnceEveryConnectionHasEnded)
{
    auto a = Make(), b = Make();
    Connect(*a, *b);
    int closed = 0;
    a->transport.Close(
        3, [](void* user) { ++*static_cast<int*>(user); }, &closed);
    // Sends are refused from the moment Close is called, even though the connection is still
    // ending.
    EXPECT_EQ(a->transport.Send(1, "x", 1, 1), 0u);
    Pump({a.get(), b.get()}, 100);
    // The callback fires exactly once, after the peer has been told; the check after the last Pump
    // makes sure that it does not fire again.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(a->transport.GetState(), PUMPER_NOT_CREATED);
    const PumperEvent* e = b->Find(PUMPER_EVENT_DISCONNECTED);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, 3u);
    Pump({a.get(), b.get()}, 10);
    EXPECT_EQ(closed, 1);
}

TEST_F(PumperTest, CreationRefusesBadConfigurationsAndSmallPools)
{
    struct Case
    {
        const char* what;
        void (*change)(PumperConfig&);
    } cases[] = {
        {"receives as many as records", [](PumperConfig& c) { c.receivesPosted = c.ioRecords; }},
        {"socket mode 4", [](PumperConfig& c) { c.socketMode = 4; }},
        {"message too large", [](PumperConfig& c) { c.maxMessage = 65527; }},
        {"no slots", [](PumperConfig& c) { c.maxConnections = 0; }},
        {"IPX", [](PumperConfig& c) { c.socketMode = 1; }},
    };
    for (const Case& c : cases) {
        PumperConfig config = UdpConfig();
        c.change(config);
        NetBufferPool pool;
        // Blocks of 70000 bytes hold even the oversized message, so each refusal must come from
        // the configuration and not from the pool.
        pool.Init(70000, 4, 0);
        Pumper p;
        EXPECT_EQ(p.Create(config, &pool, nullptr), 0u) << c.what;
        EXPECT_EQ(p.GetState(), PUMPER_NOT_CREATED) << c.what;
    }
    NetBufferPool small;
    // A reliable packet needs 256 bytes and a nine-byte header, 265 in all; these blocks have 264.
    small.Init(256 + 8, 4, 0);
    Pumper p;
    EXPECT_EQ(p.Create(UdpConfig(), &small, nullptr), 0u);
    PumperConfig tiny = UdpConfig();
    // Messages of 4 bytes make reliable packets of 13, yet a confirm packet alone has 23. The
    // receive size may therefore not be derived from maxMessage only.
    tiny.maxMessage = 4;
    EXPECT_EQ(p.Create(tiny, &small, nullptr), 1u) << "the socket still takes handshake packets";
}

TEST_F(PumperTest, RunsOnAnAttachedWorkerThread)
{
    Z_ThreadCaller worker;
    // Attaching the test's own thread lets RunItems execute the transport's work right here,
    // without starting a second thread.
    ASSERT_TRUE(worker.AttachCurrentThread());
    NetBufferPool pool;
    pool.Init(512, 64, 0);
    Pumper p;
    PumperConfig config;
    config.socketMode = 0;
    ASSERT_EQ(p.Create(config, &pool, &worker), 1u);
    // Create registers the transport as one item on the worker and Destroy removes it again, so
    // Destroy has to come before the worker is detached.
    EXPECT_EQ(worker.GetItemCount(), 1u);
    PumperConnId id = 0;
    ASSERT_EQ(p.ConnectLoopback(&id), 1u);
    worker.RunItems();
    EXPECT_TRUE(p.IsConnected(id));
    p.Destroy();
    EXPECT_EQ(worker.GetItemCount(), 0u);
    worker.Detach();
}

}  // namespace

namespace {

// A bare UDP socket that speaks the handshake by hand, as a stranger on the
// network would.
struct RawPeer
{
    // The destructor closes this handle, so a RawPeer must not be copied; tests that need several
    // keep them behind pointers. Each has a port of its own and so counts as a separate address.
    PlatSocketHandle socket = PlatSocket_Open(PLAT_AF_INET);
    ~RawPeer() { PlatSocket_Close(socket); }
    void Send(const uint8_t* p, size_t n, uint16_t port)
    {
        const uint8_t ip[4] = {127, 0, 0, 1};
        PlatSocket_SendTo(socket, p, n, ip, port);
    }
    // Writes a 13-byte request of type 2, with the sender's chosen id at offset 5 and its serial
    // at offset 9.
    void Request(uint32_t id, uint32_t serial, uint16_t port)
    {
        uint8_t p[13];
        p[0] = 2;
        Z_WriteLE32(p + 1, 2);
        Z_WriteLE32(p + 5, id);
        Z_WriteLE32(p + 9, serial);
        Send(p, sizeof p, port);
    }
    // The last accept this socket was sent: the acceptor's id and serial.
    bool TakeAccept(uint32_t* id, uint32_t* serial)
    {
        bool found = false;
        uint8_t p[64], ip[4];
        uint16_t port = 0;
        // Drains everything waiting and keeps the last packet that is an accept: 17 bytes, type 3,
        // with the acceptor's id at offset 9 and serial at 13. When there is none, the outputs
        // stay untouched.
        for (int n; (n = PlatSocket_RecvFrom(socket, p, sizeof p, ip, &port)) > 0;)
            if (n == 17 && p[0] == 3) {
                *id = Z_ReadLE32(p + 9);
                *serial = Z_ReadLE32(p + 13);
                found = true;
            }
        return found;
    }
    void Confirm(uint32_t acceptorId, uint32_t acceptorSerial, uint16_t port)
    {
        // Returns the id and serial from the accept, which a sender can only know if that packet
        // reached it. The bytes at offsets 9 to 14 stay zero.
        uint8_t p[23] = {};
        p[0] = 4;
        Z_WriteLE32(p + 1, acceptorId);
        Z_WriteLE32(p + 5, acceptorSerial);
        Z_WriteLE32(p + 15, 256);
        Z_WriteLE32(p + 19, 16);
        Send(p, sizeof p, port);
    }
};

}  // namespace

TEST_F(PumperTest, ARequestRepeatedAfterItsConnectionStandsTakesNoSecondSlot)
{
    auto server = Make();
    RawPeer raw;
    ASSERT_NE(raw.socket, PLAT_INVALID_SOCKET);
    const uint16_t port = server->transport.GetPort();
    raw.Request(77, 1234, port);
    Pump({server.get()}, 3);
    uint32_t id = 0, serial = 0;
    ASSERT_TRUE(raw.TakeAccept(&id, &serial));
    raw.Confirm(id, serial, port);
    Pump({server.get()}, 3);
    ASSERT_NE(server->Find(PUMPER_EVENT_CONNECTED), nullptr);
    EXPECT_EQ(server->transport.GetActiveCount(), 1u);
    // A late duplicate of the request, and more of them later on.
    for (int i = 0; i < 3; ++i) {
        // The same id and serial from the same socket must be recognised as the standing
        // connection, although its handshake is long over.
        raw.Request(77, 1234, port);
        Pump({server.get()}, 3, 500);
    }
    EXPECT_EQ(server->transport.GetActiveCount(), 1u);
}

TEST_F(PumperTest, AFloodOfUnconfirmedRequestsCannotKeepRealJoinersOut)
{
    PumperConfig config = UdpConfig();
    config.maxConnections = 6;
    auto server = Make(config);
    std::unique_ptr<Node> joiners[3] = {Make(), Make(), Make()};
    const uint16_t port = server->transport.GetPort();
    RawPeer one;                                     // many ids from one address
    std::vector<std::unique_ptr<RawPeer>> many(12);  // and many addresses
    for (auto& r : many)
        r = std::make_unique<RawPeer>();
    uint32_t serial = 1;
    PumperConnId ids[3];
    // The real clients ask first, but no node has been updated yet, so their requests meet the
    // flood from the first round on.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(joiners[i]->transport.Connect(server->Address(), &ids[i]), 1u);
    for (int round = 0; round < 40; ++round) {
        // Each round sends 4 requests from one address and 12 from different ones, 640 over 4 s of
        // simulated time. The serial grows with each, so none is a repeat, and none is ever
        // confirmed.
        for (int k = 0; k < 4; ++k)
            one.Request(1000 + serial, serial, port), ++serial;
        for (auto& r : many)
            r->Request(5000 + serial, serial, port), ++serial;
        Pump({server.get(), joiners[0].get(), joiners[1].get(), joiners[2].get()}, 2, 50);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(joiners[i]->transport.IsConnected(ids[i])) << i;
    // Never more half-open handshakes than the bound beside the real players.
    EXPECT_LE(server->transport.GetActiveCount(), 3u + PUMPER_MAX_HALF_OPEN);
}
