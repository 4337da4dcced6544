// Parsing turn packets: what drops the sender, what is refused without a
// crash, and the desync score.
#include "support/LockstepFixture.h"

namespace {

// Counts the commands CountingExecutor has run. SetUp clears it, and the bad-record test clears it
// again for each case, so a check sees one packet's commands only.
uint32_t sExecuted;

int32_t CountingExecutor(NetCommandBuffer& buffer, const uint8_t*, uint32_t, uint32_t)
{
    EXPECT_EQ(buffer.GetSender(), 0);
    ++sExecuted;
    return 1;
}

// Returning 0 is the refusal: the parse must then treat the record as bad and drop the sender,
// although its id and length are in order.
int32_t RefusingExecutor(NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t)
{
    return 0;
}

class TurnPacketsTest : public LockstepTest
{
protected:
    void SetUp() override
    {
        LockstepTest::SetUp();
        StartGame();
        // The start's empty turn: the local player is in the turn just handed out.
        ASSERT_EQ(gNetGameManager.ProcessTurns(), 1);
        sExecuted = 0;
        // The base SetUp empties the executor table, so these can only be installed after it.
        NetCommandBuffer::SetExecutor(NETCMD_STOP, CountingExecutor);
        NetCommandBuffer::SetExecutor(NETCMD_MOVE, CountingExecutor);
        NetCommandBuffer::SetExecutor(NETCMD_REPAIR, RefusingExecutor);
        gNetCommandBuffer.SetSender(0);
    }
    void TearDown() override
    {
        gNetCommandBuffer.SetSender(-1);
        LockstepTest::TearDown();
    }
    int32_t Parse(const std::vector<uint8_t>& packet)
    {
        return gNetGameManager.ParseTurnPacket(packet.data(), static_cast<uint32_t>(packet.size()));
    }
};

TEST_F(TurnPacketsTest, BadRecordsDropTheSenderAfterTheRecordsBeforeThem)
{
    const std::vector<uint8_t> stop = Bytes().U16(NETCMD_STOP).Data();
    struct Case {
        const char* name;
        std::vector<uint8_t> bad;
    };
    const Case cases[] = {
        {"unused id 33", Bytes().U16(33).U16(0).Data()},
        {"id 47 with the queue bit", Bytes().U16(0x802F).Data()},
        {"id past the table", Bytes().U16(0x7FFF).Data()},
        {"move cut short", Bytes().U16(NETCMD_MOVE).U16(0).F32(1.0f).Data()},
        {"a lone byte", {0x0D}},
        {"refused by its executor", Bytes().U16(NETCMD_REPAIR).U16(0).U16(5).Data()},
    };
    for (const Case& c : cases) {
        gNetCommandBuffer.SetSender(0);
        ASSERT_TRUE(gNetGameManager.IsPlayerPresent(0)) << c.name;
        sExecuted = 0;
        // The bad record sits between two good stops, which makes the count telling: 1 means the
        // first stop ran and the parse ended at the bad record, 2 would mean it went on. Records
        // have no separators, so a short bad record is followed directly by the bytes of the last
        // stop.
        std::vector<uint8_t> records = stop;
        records.insert(records.end(), c.bad.begin(), c.bad.end());
        records.insert(records.end(), stop.begin(), stop.end());
        EXPECT_EQ(Parse(TurnPacket(0, records, 0)), 0) << c.name;
        EXPECT_EQ(sExecuted, 1u) << c.name;
        gNetGameManager.Update();  // the session's leave events
        EXPECT_FALSE(gNetGameManager.IsPlayerPresent(0)) << c.name;
        // Back in for the next case.
        TearDown();
        // The fixture is rebuilt by hand; this SetUp is paired with the next case's TearDown or,
        // after the last case, with the one the framework runs.
        SetUp();
    }
}

TEST_F(TurnPacketsTest, PacketsOutsideTheirSizesAreRefused)
{
    const struct {
        const char* name;
        // TurnPacket writes 4 + 4 + 4 + 4 + 2 = 18 bytes before the records and a 4-byte checksum
        // after them, so 22 is the smallest whole packet and both 18 and 21 fall short.
        size_t length;
    } cases[] = {{"empty", 0}, {"header only", 18}, {"one short of a checksum", 21}, {"longer than a buffer", 279}};
    for (const auto& c : cases) {
        std::vector<uint8_t> packet(c.length, 0);
        EXPECT_EQ(gNetGameManager.ParseTurnPacket(packet.empty() ? nullptr : packet.data(),
                                                   static_cast<uint32_t>(packet.size())),
                  0)
            << c.name;
    }
    // The length is that of a smallest whole packet, so the null pointer alone has to cause the
    // refusal.
    EXPECT_EQ(gNetGameManager.ParseTurnPacket(nullptr, 22), 0);
}

TEST_F(TurnPacketsTest, AnEmptyPacketOnlyTestsItsChecksum)
{
    gNetGameManager.SetSyncChecksArmed(true);
    gDesyncChecker.AddChecksum(0x1234, 5);
    // The sum wraps in 32 bits: 0xFFFFFFFF + 0x1234 gives 0x1233, the value turn 5 must carry. A
    // mismatch adds 3 to the score, yet the packet still counts as accepted.
    EXPECT_EQ(Parse(TurnPacket(5, {}, 0xFFFFFFFFu + 0x1234u)), 1);
    EXPECT_EQ(gNetGameManager.GetDesyncScore(0), 0);
    EXPECT_EQ(Parse(TurnPacket(5, {}, 7)), 1);
    EXPECT_EQ(gNetGameManager.GetDesyncScore(0), 3);
}

TEST_F(TurnPacketsTest, TheDesyncScoreForgivesLoneMismatchesAndDropsRepeatedOnes)
{
    struct Case {
        const char* sequence;  // m mismatch, = match
        uint16_t score;
        bool dropped;
    };
    // A mismatch adds 3 and a match takes 1 off, not below 0. So "m===" goes 3, 2, 1, 0, while
    // "m=m" goes 3, 2, 5 and "mm" goes 3, 6, and both of those lose the player.
    const Case cases[] = {
        {"m===", 0, false},
        {"m=m", 5, true},
        {"mm", 6, true},
        {"m=", 2, false},
    };
    for (const Case& c : cases) {
        gNetGameManager.SetSyncChecksArmed(true);
        gDesyncChecker.AddChecksum(0x1234, 5);
        const uint32_t good = 0xFFFFFFFFu + 0x1234u;
        for (const char* p = c.sequence; *p; ++p) {
            gNetCommandBuffer.SetSender(0);
            Parse(TurnPacket(5, Bytes().U16(NETCMD_STOP).Data(), *p == '=' ? good : good + 1));
        }
        EXPECT_EQ(gNetGameManager.GetDesyncScore(0), c.score) << c.sequence;
        gNetGameManager.Update();
        EXPECT_EQ(gNetGameManager.IsPlayerPresent(0), !c.dropped) << c.sequence;
        TearDown();
        SetUp();
    }
}

TEST_F(TurnPacketsTest, QueueFlagReachesOnlyTheExecutorsThatTakeIt)
{
    static uint32_t sQueue[3];
    NetCommandBuffer::SetExecutor(NETCMD_DISMOUNT, [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t q) {
        sQueue[0] = q;
        return 1;
    });
    NetCommandBuffer::SetExecutor(NETCMD_STOP, [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t q) {
        sQueue[1] = q;
        return 1;
    });
    NetCommandBuffer::SetExecutor(NETCMD_REPAIR, [](NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t q) {
        sQueue[2] = q;
        return 1;
    });
    // All three ids carry the queue bit 0x8000. It must be taken off before the executor is looked
    // up, and reach the stop's executor as 0. Only the repair has a payload here, two 16-bit
    // words.
    const std::vector<uint8_t> records =
        Bytes().U16(0x8000 | NETCMD_DISMOUNT).U16(0x8000 | NETCMD_STOP).U16(0x8000 | NETCMD_REPAIR).U16(0).U16(3).Data();
    EXPECT_EQ(Parse(TurnPacket(0, records, 0)), 1);
    EXPECT_EQ(sQueue[0], 1u);
    EXPECT_EQ(sQueue[1], 0u);
    EXPECT_EQ(sQueue[2], 1u);
}

}  // namespace
