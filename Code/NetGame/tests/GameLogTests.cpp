// The sync checksum, the desync ring and the game log's record round trip.
#include "support/LockstepFixture.h"

#include <filesystem>

#include "Game/GameClock.h"

namespace {

TEST(SyncChecksumTest, WorkedValues)
{
    // Whole words are read low byte first, tail bytes high byte first: "abcd" gives the halves
    // 0x6261 and 0x6463, "abc" gives 0x6162 and 0x6300. The byte 0x80 counts as -128, so the first
    // half becomes 0xFFFF8000, whose carry 0xFFFF folds into the second half. Eight bytes of 0xFF
    // make 0x1FFFE in both halves, and each takes the other's carry of 1 to reach 0xFFFF.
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

// The checksum sums words two at a time: it must give what summing the
// halves one word at a time gives, for every length (an odd word, tail bytes,
// the word count taken modulo 32768) and every seed.
TEST(SyncChecksumTest, AgreesWithSummingOneWordAtATime)
{
    // The plain reference: it sums the two 16-bit halves apart and folds at the end, so it shares
    // no shortcut with the function under test.
    const auto byWords = [](const std::vector<uint8_t>& bytes, uint32_t seed) {
        const uint8_t* p = bytes.data();
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        uint32_t a = seed >> 16, b = seed & 0xFFFFu;
        // The modulo makes long inputs lose words: 131068 bytes are 32767 words and all count,
        // 131072 bytes are 32768 words and none do, and 131080 bytes leave the first two.
        for (uint32_t i = 0; i < (length / 4) % 32768u; ++i) {
            a += static_cast<uint32_t>(p[4 * i] | (p[4 * i + 1] << 8));
            b += static_cast<uint32_t>(p[4 * i + 2] | (p[4 * i + 3] << 8));
        }
        // The tail lies behind all whole words, including those the modulo left out, so the offset
        // uses the full word count.
        const uint8_t* t = p + 4 * (length / 4);
        if (length % 4 >= 1)
            a += static_cast<uint32_t>(static_cast<int8_t>(t[0]) * 256);
        if (length % 4 >= 2)
            a += static_cast<uint32_t>(static_cast<int8_t>(t[1]));
        if (length % 4 >= 3)
            b += static_cast<uint32_t>(static_cast<int8_t>(t[2]) * 256);
        while (a >= 0x10000u || b >= 0x10000u) {
            // The carries cross over, from the low half into the high one and back. Both new
            // values must come from the old pair; assigning a first would lose the carry that b
            // needs.
            const uint32_t na = (a & 0xFFFFu) + (b >> 16), nb = (b & 0xFFFFu) + (a >> 16);
            a = na;
            b = nb;
        }
        return (a << 16) + b;
    };
    // A fixed start state makes the bytes the same on every run, so a failure can be repeated. The
    // top byte of the state is used.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    // The lengths cover tails of 0 to 3 bytes (4, 1, 30 and 7), odd and even word counts (12 and
    // 8), and both sides of the 32768-word wrap.
    for (uint32_t length : {1u, 4u, 7u, 8u, 12u, 16u, 24u, 30u, 1108u, 1111u, 4096u, 131068u, 131072u, 131080u}) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& v : bytes)
            v = static_cast<uint8_t>(next());
        // Bytes of 0xFF give the largest words and so the most carries, which random bytes would
        // seldom reach.
        std::vector<uint8_t> ones(length, 0xFF);
        for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x0001FFFEu})
            for (const auto* b : {&bytes, &ones})
                EXPECT_EQ(ComputeSyncChecksum(b->data(), length, seed), byWords(*b, seed)) << length << " " << seed;
    }
}

// Sums kept open over many records give the checksum chained over them, from
// any seed, where the chain's fold lands on 0xFFFFFFFF (the other zero of the
// end-around carry) and where it runs past many folds.
TEST(SyncChecksumTest, OpenSumsGiveTheChainedChecksum)
{
    uint32_t state = 777;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    };
    const auto filled = [](uint32_t length, uint8_t v) { return std::vector<uint8_t>(length, v); };
    // 32767 words is the longest record whose word count the modulo leaves whole.
    std::vector<uint8_t> noise(4 * 32767);
    for (uint8_t& v : noise)
        v = next();
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> records;
    } cases[] = {
        {"no record", {}},
        {"zero records", {filled(8, 0), filled(316, 0)}},
        {"one word of ones", {filled(4, 0xFF)}},
        {"ones after zeros", {filled(24, 0), filled(4, 0xFF), filled(76, 0)}},
        {"many records of ones", {filled(316, 0xFF), filled(76, 0xFF), filled(24, 0xFF), filled(4, 0xFF)}},
        {"the longest record and short ones", {noise, filled(12, 0x80), {1, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0xFFFF0000u, 0x0000FFFFu, 0x12345678u}) {
            // The chained value takes the seed first and hands each result on as the next seed,
            // whereas the open sums meet the seed only in Result. With no record both must give
            // the seed back.
            uint32_t chained = seed;
            SyncChecksumSums sums;
            for (const auto& r : c.records) {
                chained = ComputeSyncChecksum(r.data(), static_cast<uint32_t>(r.size()), chained);
                sums.Add(r.data(), static_cast<uint32_t>(r.size()));
            }
            EXPECT_EQ(sums.Result(seed), chained) << c.name << " " << seed;
        }
    }
    // Many units' worth of random records, of the lengths the managers chain.
    for (uint32_t seed : {0u, 0xFFFFFFFFu}) {
        uint32_t chained = seed;
        SyncChecksumSums sums;
        // A thousand records of each length make 416000 bytes or 104000 words. That is far more
        // than one call could sum, but the modulo applies to each short record by itself.
        for (uint32_t i = 0; i < 3000; ++i) {
            std::vector<uint8_t> r(i % 3 == 0 ? 316 : (i % 3 == 1 ? 76 : 24));
            for (uint8_t& v : r)
                v = next();
            chained = ComputeSyncChecksum(r.data(), static_cast<uint32_t>(r.size()), chained);
            sums.Add(r.data(), static_cast<uint32_t>(r.size()));
        }
        EXPECT_EQ(sums.Result(seed), chained) << seed;
    }
}

// An entry starts at 0xFFFFFFFF and checksums are added to it with wrap-around. After adding 20
// the entry for turn 51 is therefore 19: a sum of 19 matches and 20 does not. Turn 49 lies below
// the first added turn 50 and matches whatever is passed.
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
    // Turns 3 and 103 add into one entry, which wraps to 11, and turn 203 reads the same one.
    // Reset puts the start value back.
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
    // Calls each writer once, so the same set can be tried on a log that was never opened and
    // again on one already closed.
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
    // Close returns 1 when it closed an open log and 0 when there was nothing to close, as the
    // second call further down shows again.
    EXPECT_EQ(log.Close(), 0);

    // The same log opened, written and closed: what comes after the close
    // leaves its file as the close left it.
    gGameClock.Start(0, 100);
    ASSERT_TRUE(log.OpenWrite(name));
    log.WriteTurn(packet, sizeof packet, 1);
    EXPECT_EQ(log.Close(), 1);
    const uintmax_t closedSize = std::filesystem::file_size(path);
    // The least size is 12 + 22 = 34 bytes. It shows that the open log did write, so the unchanged
    // size afterwards means something.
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
    // Moves the clock between the two turns, so that the first record is stamped 0 and the second
    // 100, with the text record in between.
    gGameClock.Tick(100, 100);
    const uint8_t second[2] = {9, 8};
    log.WriteTurn(second, sizeof second, 3);
    EXPECT_EQ(log.Close(), 1);

    ASSERT_TRUE(log.OpenReplay(name));
    // Records fall due by the game clock, so the replay has to start from the same time as the
    // recording.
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
    // The same record comes back whole, which shows that the refusal above did not use it up.
    ASSERT_TRUE(log.ReadTurn(buffer, sizeof buffer, &length, &sender));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(sender, 3u);
    // Nothing is left to read: the end of the log gives false just as a record not yet due does.
    EXPECT_FALSE(log.ReadTurn(buffer, sizeof buffer, &length, &sender));
    log.Close();
    std::filesystem::remove(path);
}

}  // namespace
