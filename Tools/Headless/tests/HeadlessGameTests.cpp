// The harness itself: its records file, its two pacings, and records reaching
// their executors through the lockstep.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "NetGame/NetCommandBuffer.h"
#include "NetGame/TurnManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"

namespace {

TEST(HeadlessRecordsTest, NamedAndRawRecordsBecomeTheirBytesSortedByTurn)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords("# comment\n"
                                     "7 stop\n"
                                     "\n"
                                     "2 move 4 1.5 -2   # Shift\n"
                                     "2 dismount 1\n"
                                     "3 raw 1c 00 00 00\n"
                                     "1 target_unit 0 0x10 2 3\n",
                                     &records, &error))
        << error;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].gameTurn, 1u);
    EXPECT_EQ(records[0].bytes,
              (std::vector<uint8_t>{37, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0x10, 0}));
    EXPECT_EQ(records[1].bytes, (std::vector<uint8_t>{36, 0, 4, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0}));
    EXPECT_EQ(records[2].bytes, (std::vector<uint8_t>{9, 0x80}));
    EXPECT_EQ(records[3].bytes, (std::vector<uint8_t>{28, 0, 0, 0}));
    EXPECT_EQ(records[4].line, 2u);
}

TEST(HeadlessRecordsTest, MistakesAreReportedWithTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"x stop", "line 1: bad game turn"},
        {"1", "line 1: no command"},
        {"\n1 jump", "line 2: unknown command 'jump'"},
        {"1 move 0 1", "line 1: move takes 3 arguments"},
        {"1 select_unit 70000", "line 1: bad value"},
        {"1 look_here a 1", "line 1: bad number"},
        {"1 raw 21 00", "line 1: unknown record id 33"},
        {"1 raw 0d 00 00", "line 1: record id 13 takes 2 bytes, not 3"},
        {"1 raw 0d 100", "line 1: bad byte"},
        {"1 raw 0d", "line 1: a record needs its id word"},
        {"1 damage 0 5 6 -1", "line 1: damage takes"},
        {"1 damage 2000 5 0 -1", "line 1: damage takes"},
        {"1 damage 0 5 0", "line 1: damage takes 4 arguments"},
        {"1 order_move 0 5", "line 1: order_move takes 3 arguments"},
        {"1 order_move 10 5 5", "line 1: bad player"},
        {"1 order_move_units 5 5", "line 1: order_move_units takes X, Y and unit slots"},
        {"1 order_move_units 5 5 1.5", "line 1: bad unit slot"},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessRecord> records;
        std::string error;
        EXPECT_FALSE(ParseHeadlessRecords(c.text, &records, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(HeadlessReportTest, PrintsTurnChecksumAndThirteenCounts)
{
    HeadlessTurnReport r{};
    r.gameTurn = 12;
    r.checksum = 0xABC;
    r.draws[0] = 3;
    r.draws[12] = 9;
    r.humidity = 50.0f;
    EXPECT_EQ(FormatHeadlessReport(r), "12 00000abc 3 0 0 0 0 0 0 0 0 0 0 0 9 42480000");
}

std::vector<uint32_t> sMoveTurns;

int32_t RecordMoveTurn(NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t)
{
    sMoveTurns.push_back(gTurnManager.GetGameTurn());
    return 1;
}

std::vector<std::string> RunGame(uint32_t frameStep, uint32_t turns, const std::vector<HeadlessRecord>& records)
{
    HeadlessGame game;
    HeadlessOptions options;
    options.seed = 99;
    options.frameStepMs = frameStep;
    std::string error;
    EXPECT_TRUE(game.Start(options, records, &error)) << error;
    std::vector<std::string> lines;
    HeadlessTurnReport report;
    for (uint32_t i = 0; i < turns && game.RunTurn(&report); ++i)
        lines.push_back(FormatHeadlessReport(report));
    game.Stop();
    return lines;
}

TEST(HeadlessGameRunTest, RecordsReachTheirExecutorsAFewTurnsAfterTheyAreWritten)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords("5 move 0 1 1\n5 move 0 2 2\n20 move 0 3 3\n", &records, &error));
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, RecordMoveTurn);
    sMoveTurns.clear();
    const std::vector<std::string> lines = RunGame(0, 40, records);
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, nullptr);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[0].substr(0, 2), "1 ");
    ASSERT_EQ(sMoveTurns.size(), 3u);
    EXPECT_EQ(sMoveTurns[0], sMoveTurns[1]);  // one packet
    EXPECT_GT(sMoveTurns[0], 5u);
    EXPECT_LE(sMoveTurns[0], 5u + 6u);       // about two net turns of latency
    EXPECT_GT(sMoveTurns[2], 20u);
}

TEST(HeadlessGameRunTest, FramePacingDoesNotChangeTheTurns)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords("2 move 0 1 1\n9 move 0 5 5\n17 move 0 6 6\n", &records, &error));
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, RecordMoveTurn);
    sMoveTurns.clear();
    const std::vector<std::string> jumping = RunGame(0, 30, records);
    const std::vector<uint32_t> jumpingMoves = sMoveTurns;
    sMoveTurns.clear();
    const std::vector<std::string> framed = RunGame(7, 30, records);
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, nullptr);
    EXPECT_EQ(jumping, framed);
    EXPECT_EQ(jumping.size(), 30u);
    // The records also run at the same game turns.
    EXPECT_EQ(sMoveTurns, jumpingMoves);
    EXPECT_EQ(sMoveTurns.size(), 3u);
}

TEST(HeadlessGameRunTest, AMissingOrDamagedLevelIsRefused)
{
    const std::string damaged = (std::filesystem::temp_directory_path() / "ot_headless_damaged.kdk").string();
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "not a level file at all";
    }
    for (const std::string& path : {std::string("/nonexistent/level.kdk"), damaged}) {
        HeadlessGame game;
        HeadlessOptions options;
        options.levelPath = path;
        std::string error;
        EXPECT_FALSE(game.Start(options, {}, &error)) << path;
        EXPECT_NE(error.find("cannot load the level " + path), std::string::npos) << error;
        EXPECT_FALSE(game.IsRunning());
    }
    std::filesystem::remove(damaged);
}

TEST(HeadlessGameRunTest, ScriptedDamageHurtsAndKillsTheUnitInItsSlot)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords("0 create_unit 3 0 10 10\n0 create_unit 3 9 12 10\n"
                                     "2 damage 0 30 0 1\n4 damage 0 500 2 -1\n6 damage 7 10 0 -1\n",
                                     &records, &error))
        << error;
    HeadlessOptions o;
    o.seed = 9;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    Unit* victim = nullptr;
    for (uint32_t turn = 0; turn < 8; ++turn) {
        ASSERT_TRUE(game.RunTurn(&report));
        if (report.gameTurn == 3) {
            victim = UnitManager::GetUnit(0);
            ASSERT_TRUE(victim != nullptr && victim->IsInUse());
            EXPECT_EQ(victim->GetHealth(), 70 * 65536);
        }
    }
    ASSERT_NE(victim, nullptr);
    EXPECT_TRUE(!victim->IsInUse() || victim->IsDying());
    game.Stop();
}

}  // namespace
