// The sync checksum, the desync ring and the game log's record round trip.
#include "support/LockstepFixture.h"

#include <filesystem>

#include "Game/GameClock.h"

namespace {

TEST(SyncChecksumTest, WorkedValues)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t seed;
        uint32_t expected;
    } cases[] = {
        {"empty", {}, 0, 0},
        {"abc", {'a', 'b', 'c'}, 0, 0x61626300u},
        {"abcd", {'a', 'b', 'c', 'd'}, 0, 0x62616463u},
        {"a negative byte", {0x80}, 0, 0x8000FFFFu},
        {"seed carried", {}, 0x12345678u, 0x12345678u},
        {"folding carries between the halves", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeSyncChecksum(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.seed), c.expected)
            << c.name;
}

TEST(DesyncRingTest, MatchesUntilSomethingIsAddedAndBelowTheFirstTurn)
{
    DesyncChecker checker;
    EXPECT_TRUE(checker.CheckTurn(12345, 7));  // nothing added yet
    checker.AddChecksum(10, 50);
    checker.AddChecksum(20, 51);
    EXPECT_TRUE(checker.CheckTurn(999, 49));   // older than anything added
    EXPECT_TRUE(checker.CheckTurn(0xFFFFFFFFu + 20u, 51));
    EXPECT_FALSE(checker.CheckTurn(20, 51));
}

TEST(DesyncRingTest, TurnsAHundredApartShareASlot)
{
    DesyncChecker checker;
    checker.AddChecksum(5, 3);
    checker.AddChecksum(7, 103);
    EXPECT_EQ(checker.GetEntry(3), 0xFFFFFFFFu + 5u + 7u);
    EXPECT_EQ(checker.GetEntry(203), checker.GetEntry(3));
    checker.Reset();
    EXPECT_EQ(checker.GetEntry(3), 0xFFFFFFFFu);
}

using GameLogTest = LockstepTest;

TEST_F(GameLogTest, AClosedLogWritesNothing)
{
    const std::filesystem::path path = ProcessTempPath("ot_gamelog_closed");
    const Z_String name(path.string().c_str());
    const uint8_t packet[22] = {};
    const auto writeEverything = [&](GameLog& log) {
        log.WriteText(Z_String(u"text"), true);
        log.WriteRecord(GAMELOG_UNIT, "x", 1);
        log.WriteTurn(packet, sizeof packet, 0);
        log.DumpSyncState();
    };
    GameLog log;
    EXPECT_FALSE(log.IsOpen());
    writeEverything(log);
    uint8_t buffer[64];
    uint32_t length = 0;
    EXPECT_FALSE(log.ReadTurn(buffer, sizeof buffer, &length, nullptr));
    EXPECT_EQ(log.Close(), 0);

    // The same log opened, written and closed: what comes after the close
    // leaves its file as the close left it.
    gGameClock.Start(0, 100);
    ASSERT_TRUE(log.OpenWrite(name));
    log.WriteTurn(packet, sizeof packet, 1);
    EXPECT_EQ(log.Close(), 1);
    const uintmax_t closedSize = std::filesystem::file_size(path);
    EXPECT_GE(closedSize, 12u + sizeof packet);  // one turn record: time, sender, length, bytes
    writeEverything(log);
    EXPECT_EQ(std::filesystem::file_size(path), closedSize);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.Close(), 0);
    std::filesystem::remove(path);
}

TEST_F(GameLogTest, TurnRecordsReplayWhenDueAndTypedRecordsAreSkipped)
{
    const std::filesystem::path path = ProcessTempPath("ot_gamelog_test");
    const Z_String name(path.string().c_str());
    GameLog log;
    ASSERT_TRUE(log.OpenWrite(name));
    gGameClock.Start(0, 100);
    const uint8_t first[4] = {1, 2, 3, 4};
    log.WriteTurn(first, sizeof first, 2);
    log.WriteText(Z_String(u"between"), true);
    gGameClock.Tick(100, 100);
    const uint8_t second[2] = {9, 8};
    log.WriteTurn(second, sizeof second, 3);
    EXPECT_EQ(log.Close(), 1);

    ASSERT_TRUE(log.OpenReplay(name));
    gGameClock.Start(0, 100);
    uint8_t buffer[16];
    uint32_t length = 0, sender = 0;
    ASSERT_TRUE(log.ReadTurn(buffer, sizeof buffer, &length, &sender));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(sender, 2u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_FALSE(log.ReadTurn(buffer, sizeof buffer, &length, &sender));  // due at 100
    gGameClock.Tick(100, 100);
    // A record larger than the caller's buffer is refused, not overrun.
    EXPECT_FALSE(log.ReadTurn(buffer, 1, &length, &sender));
    ASSERT_TRUE(log.ReadTurn(buffer, sizeof buffer, &length, &sender));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(sender, 3u);
    EXPECT_FALSE(log.ReadTurn(buffer, sizeof buffer, &length, &sender));
    log.Close();
    std::filesystem::remove(path);
}

}  // namespace
