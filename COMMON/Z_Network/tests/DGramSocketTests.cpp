// The datagram socket on 127.0.0.1: notifications, loss simulation, error
// names, refusals and the completions that Destroy owes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/PlatTime.h"
#include "Z_Network/DGramSocket.h"

namespace {

// Drives pairs of datagram sockets over loopback by hand: a test posts reads and sends, Record
// appends each completion to a vector, and Update is called until the expected entry appears or a
// round limit is hit. Buffers come from a pool and stay the test's to release once their operation
// has completed. Completion lists are passed as raw pointers, so a read still waiting has to be
// ended by Destroy before its vector goes out of scope.
struct Completed
{
    uint32_t success;
    NetBufferHandle buffer;
};

// Runs inside Update, SendTo or Destroy, whichever finishes the operation. Entries land in
// completion order, which is what lets tests check them by index.
void Record(uint32_t success, NetBufferHandle buffer, void* context, uintptr_t)
{
    static_cast<std::vector<Completed>*>(context)->push_back(Completed{success, buffer});
}

class DGramSocketTest : public ::testing::Test
{
protected:
    // A growth of 0 keeps the pool at 64 buffers of 256 bytes, twice the 128 that Params allows
    // for one datagram.
    void SetUp() override { pool.Init(256, 64, 0); }
    DGramSocketParams Params(uint32_t mode)
    {
        DGramSocketParams p;
        p.mode = mode;
        p.maxDatagram = 128;
        p.pool = &pool;
        return p;
    }
    // Only the pointer to the list is stored, so the vector must outlive every operation posted
    // with it.
    DGramCompletion Completion(std::vector<Completed>* list)
    {
        DGramCompletion c;
        c.proc = &Record;
        c.context = list;
        return c;
    }
    // The destination travels in the buffer itself because SendTo takes no address. The text is
    // written without its terminator and must fit the 128 bytes locked here.
    NetBufferHandle Datagram(const char* text, uint16_t port)
    {
        NetBufferHandle h = pool.Lock(128);
        pool.Write(h, text, static_cast<uint32_t>(strlen(text)), true);
        NetAddress to;
        to.SetIP(2, Z_String("127.0.0.1"), port);
        pool.SetAddress(h, to);
        return h;
    }
    // Builds the string from pointer and length, since received data carries no terminator.
    std::string Text(NetBufferHandle h)
    {
        uint32_t n = 0;
        const uint8_t* p = pool.GetData(h, &n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }

    PlatFakeClockScope clock{1000};
    NetBufferPool pool;
};

TEST(WinsockErrorNameTest, KnowsTheCodesAndNamesTheRestUnknown)
{
    EXPECT_EQ(WinsockErrorName(10035), Z_String("WSAEWOULDBLOCK"));
    EXPECT_EQ(WinsockErrorName(10004), Z_String("WSAEINTR"));
    EXPECT_EQ(WinsockErrorName(11005), Z_String("WSA_QOS_RECEIVERS"));
    EXPECT_EQ(WinsockErrorName(11006), Z_String("WSA_QOS_SENDERS"));
    EXPECT_EQ(WinsockErrorName(11015), Z_String("WSA_QOS_GENERIC_ERROR"));
    EXPECT_EQ(WinsockErrorName(997), Z_String("Unknown Winsock Error."));
    // Counting every named code in the range catches a name added or lost by accident, which the
    // spot checks above would miss.
    int known = 0;
    for (int code = 10000; code < 11100; ++code)
        if (WinsockErrorName(code) != Z_String("Unknown Winsock Error."))
            ++known;
    EXPECT_EQ(known, 73);
}

TEST_F(DGramSocketTest, RefusesIpxBadParametersAndASecondCreate)
{
    DGramSocket s;
    // The refused attempts all use the same object that must then open with valid parameters, so a
    // failed Create may not leave anything behind.
    EXPECT_EQ(s.Create(Params(1)), 0u);
    EXPECT_EQ(s.Create(Params(4)), 0u);
    DGramSocketParams noPool = Params(2);
    noPool.pool = nullptr;
    EXPECT_EQ(s.Create(noPool), 0u);
    ASSERT_EQ(s.Create(Params(2)), 1u);
    // The refused second call must leave the first socket open with its port intact.
    EXPECT_EQ(s.Create(Params(2)), 0u);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_NE(s.GetPort(), 0);
}

TEST_F(DGramSocketTest, DeliversBetweenTwoSocketsInEveryUdpMode)
{
    for (uint32_t mode : {2u, 3u}) {
        DGramSocket a, b;
        ASSERT_EQ(a.Create(Params(mode)), 1u);
        ASSERT_EQ(b.Create(Params(mode)), 1u);
        std::vector<Completed> sends, reads;
        NetBufferHandle in = pool.Lock(128);
        ASSERT_EQ(b.RecvFrom(in, Completion(&reads)), 1u);
        EXPECT_TRUE(reads.empty()) << "nothing has arrived yet";
        ASSERT_EQ(a.SendTo(Datagram("hello", b.GetPort()), Completion(&sends)), 1u);
        // Loopback delivery need not be immediate, so both ends are polled; the limit of 20 turns
        // a lost datagram into a failure instead of a hang.
        for (int i = 0; i < 20 && reads.empty(); ++i) {
            a.Update();
            b.Update();
        }
        ASSERT_EQ(reads.size(), 1u) << mode;
        EXPECT_EQ(reads[0].success, 1u);
        EXPECT_EQ(Text(in), "hello");
        NetAddress from;
        pool.GetAddress(in, &from);
        EXPECT_EQ(from.GetPort(), a.GetPort());
        // Datagram writes a kind 2 destination in both passes, yet the sender's address is
        // reported in the receiving socket's own mode, so the second pass expects 3.
        EXPECT_EQ(from.GetKind(), mode);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].success, 1u);
        pool.Release(in);
        pool.Release(sends[0].buffer);
    }
    EXPECT_EQ(pool.UsedCount(), 0u);
}

TEST_F(DGramSocketTest, ADatagramLargerThanTheBufferIsDiscardedAndTheNextRead)
{
    NetBufferPool small;
    // Blocks of 8 bytes: "much too long" has 13 characters and cannot fit, "short" has 5 and can.
    small.Init(8, 4, 0);
    DGramSocket a, b;
    ASSERT_EQ(a.Create(Params(2)), 1u);
    DGramSocketParams pb = Params(2);
    pb.maxDatagram = 8;
    pb.pool = &small;
    ASSERT_EQ(b.Create(pb), 1u);
    std::vector<Completed> sends, reads;
    a.SendTo(Datagram("much too long", b.GetPort()), Completion(&sends));
    a.SendTo(Datagram("short", b.GetPort()), Completion(&sends));
    NetBufferHandle in = small.Lock(8);
    b.RecvFrom(in, Completion(&reads));
    // Only the receiver is updated, so both datagrams must have left during SendTo. The posted
    // read has to survive the oversized one and complete with the next.
    for (int i = 0; i < 20 && reads.empty(); ++i)
        b.Update();
    ASSERT_EQ(reads.size(), 1u);
    uint32_t n = 0;
    const uint8_t* p = small.GetData(in, &n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), n), "short");
    for (const Completed& c : sends)
        pool.Release(c.buffer);
    small.Release(in);
}

TEST_F(DGramSocketTest, FullSendLossCompletesEverySendAndDeliversNothing)
{
    DGramSocket a, b;
    ASSERT_EQ(a.Create(Params(2)), 1u);
    ASSERT_EQ(b.Create(Params(3)), 1u);
    a.SetPacketLoss(100, 0);
    std::vector<Completed> sends, reads;
    NetBufferHandle in = pool.Lock(128);
    b.RecvFrom(in, Completion(&reads));
    for (int i = 0; i < 5; ++i)
        a.SendTo(Datagram("lost", b.GetPort()), Completion(&sends));
    // A fixed number of rounds, because the test waits for something that must not happen.
    for (int i = 0; i < 10; ++i) {
        a.Update();
        b.Update();
    }
    ASSERT_EQ(sends.size(), 5u);
    for (const Completed& c : sends) {
        // Simulated loss still reports success, just as a real sender is not told that a datagram
        // vanished.
        EXPECT_EQ(c.success, 1u);
        pool.Release(c.buffer);
    }
    EXPECT_TRUE(reads.empty());
    // Receive loss only acts on the asynchronous mode: the read stays posted.
    a.SetPacketLoss(0, 0);
    b.SetPacketLoss(0, 100);
    sends.clear();
    a.SendTo(Datagram("dropped on arrival", b.GetPort()), Completion(&sends));
    for (int i = 0; i < 10; ++i)
        b.Update();
    EXPECT_TRUE(reads.empty());
    // The failed completion from Destroy proves that the read was still posted after the drop.
    b.Destroy();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].success, 0u);
    pool.Release(in);
    for (const Completed& c : sends)
        pool.Release(c.buffer);
}

TEST_F(DGramSocketTest, DestroyCompletesWaitingReadsWithFailure)
{
    DGramSocket s;
    ASSERT_EQ(s.Create(Params(2)), 1u);
    std::vector<Completed> reads;
    NetBufferHandle h1 = pool.Lock(128), h2 = pool.Lock(128);
    s.RecvFrom(h1, Completion(&reads));
    s.RecvFrom(h2, Completion(&reads));
    EXPECT_TRUE(reads.empty());
    s.Destroy();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].success, 0u);
    // Waiting reads complete in the order they were posted, so the second entry carries h2.
    EXPECT_EQ(reads[1].buffer, h2);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.GetPort(), 0);
    pool.Release(h1);
    pool.Release(h2);
}

}  // namespace
