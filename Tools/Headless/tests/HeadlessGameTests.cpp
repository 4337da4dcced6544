// The harness itself: its records file, its two pacings, and records reaching
// their executors through the lockstep.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <unistd.h>
#include <vector>

#include "NetGame/NetCommandBuffer.h"
#include "NetGame/TurnManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"

namespace {

// The input is out of order on purpose. The turn-1 line comes last and must be sorted first, while
// the two turn-2 lines must keep the order they were written in. Blank lines, whole-line comments
// and a comment after a command yield no record.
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
    // The bytes do not follow the order of the words. After the id 37 and the first argument, both
    // 16-bit little-endian, come the floats 2.0 (0x40000000) and 3.0 (0x40400000), and the unit
    // slot 0x10 goes last, 14 bytes in all.
    EXPECT_EQ(records[0].bytes, (std::vector<uint8_t>{37, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0x10, 0}));
    // 1.5 is 0x3FC00000 and -2 is 0xC0000000 as floats, stored low byte first behind the two
    // 16-bit words 36 and 4.
    EXPECT_EQ(records[1].bytes, (std::vector<uint8_t>{36, 0, 4, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0}));
    // dismount has no argument field: its 1 is carried in the top bit of the id word, so id 9
    // becomes 0x8009 and is stored as 09 80.
    EXPECT_EQ(records[2].bytes, (std::vector<uint8_t>{9, 0x80}));
    EXPECT_EQ(records[3].bytes, (std::vector<uint8_t>{28, 0, 0, 0}));
    EXPECT_EQ(records[4].line, 2u);
}

// Each text must be refused with an error that holds the given message. Raw bytes are read as hex,
// so 21 is id 33 and 100 is too big for a byte. 1e39 is a well-formed number, but it is beyond the
// largest float, about 3.4e38, and is refused like nan and the infinities.
TEST(HeadlessRecordsTest, MistakesAreReportedWithTheirLine)
{
    const struct
    {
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
        {"1 move 0 nan 1", "line 1: bad number 'nan'"},
        {"1 look_here 1 -inf", "line 1: bad number '-inf'"},
        {"1 push 1 1 1e39 0", "line 1: bad number '1e39'"},
        {"\n\n1 create_unit 3 0 10 infinity", "line 3: bad number 'infinity'"},
        {"1 undock 0 2 4", "line 1: undock takes a player 0..9, a building slot and a docked unit 0..3"},
        {"1 order_building 0 500 1", "line 1: order_building takes a player 0..9, a building slot and unit slots"},
        {"1 order_building 0 3", "line 1: order_building takes"},
        {"1 use_gear 0 1", "line 1: use_gear takes"},
        {"1 equip_gear 0 1 2.5", "line 1: equip_gear takes"},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessRecord> records;
        std::string error;
        EXPECT_FALSE(ParseHeadlessRecords(c.text, &records, &error)) << c.text;
        // The message is searched for, not compared whole, so a table entry may give just the
        // start of a longer error text.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
    // A line of more words than there are unit slots (and a few) is refused
    // before its words are kept; one slot fewer is read.
    std::string longLine = "1 order_move_units 5 5";
    // The line starts with four words, so this makes capacity + 16 words, the longest line that is
    // accepted. The extra " 1" below goes one word over.
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY + 12; ++i)
        longLine += " 1";
    std::vector<HeadlessRecord> records;
    std::string error;
    EXPECT_TRUE(ParseHeadlessRecords(longLine, &records, &error)) << error;
    EXPECT_FALSE(ParseHeadlessRecords(longLine + " 1", &records, &error));
    EXPECT_NE(error.find("line 1: a record line has at most"), std::string::npos) << error;
}

TEST(HeadlessReportTest, PrintsTurnChecksumAndThirteenCounts)
{
    // The braces zero the whole report, so the eleven counts not set here print as 0.
    HeadlessTurnReport r{};
    r.gameTurn = 12;
    r.checksum = 0xABC;
    r.draws[0] = 3;
    r.draws[12] = 9;
    r.humidity = 50.0f;
    // The checksum is padded to eight hex digits, and the humidity is printed as the bits of its
    // float: 50.0 is 0x42480000. Equal lines therefore mean equal bits, with no rounding to hide a
    // difference.
    EXPECT_EQ(FormatHeadlessReport(r), "12 00000abc 3 0 0 0 0 0 0 0 0 0 0 0 9 42480000");
}

// Game turns at which move records were executed, one entry per record. The executor is a plain
// function with no place for a context, so the list is shared by the tests and must be cleared
// before each run.
std::vector<uint32_t> sMoveTurns;

// Takes the place of the move executor and moves nothing. It notes the turn the lockstep has
// reached when the record arrives, which may be later than the turn written in the record.
int32_t RecordMoveTurn(NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t)
{
    sMoveTurns.push_back(gTurnManager.GetGameTurn());
    return 1;
}

// Plays one game with a fixed seed and returns a formatted report per completed turn. The list is
// shorter than `turns` if RunTurn fails early, so callers check its size. EXPECT is used because
// gtest's ASSERT macros cannot stand in a function that returns a value.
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
    // The executor table outlives the game, so the recorder is taken out again. Otherwise moves in
    // later tests would still land in sMoveTurns.
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, nullptr);
    ASSERT_EQ(lines.size(), 40u);
    // The space after the 1 matters: it tells turn 1 from turns 10 to 19.
    EXPECT_EQ(lines[0].substr(0, 2), "1 ");
    ASSERT_EQ(sMoveTurns.size(), 3u);
    EXPECT_EQ(sMoveTurns[0], sMoveTurns[1]);  // one packet
    EXPECT_GT(sMoveTurns[0], 5u);
    EXPECT_LE(sMoveTurns[0], 5u + 6u);  // about two net turns of latency
    EXPECT_GT(sMoveTurns[2], 20u);
}

// Plays the same seed and records with a frame step of 0 and of 7 ms. Comparing the report lines
// compares turn numbers, checksums, draw counts and humidity at once.
TEST(HeadlessGameRunTest, FramePacingDoesNotChangeTheTurns)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords("2 move 0 1 1\n9 move 0 5 5\n17 move 0 6 6\n", &records, &error));
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, RecordMoveTurn);
    sMoveTurns.clear();
    const std::vector<std::string> jumping = RunGame(0, 30, records);
    // The second run writes to the same list, so the first run's turns are copied out before it is
    // cleared.
    const std::vector<uint32_t> jumpingMoves = sMoveTurns;
    sMoveTurns.clear();
    const std::vector<std::string> framed = RunGame(7, 30, records);
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, nullptr);
    EXPECT_EQ(jumping, framed);
    EXPECT_EQ(jumping.size(), 30u);
    // The records also run at the same game turns.
    EXPECT_EQ(sMoveTurns, jumpingMoves);
    // Two empty lists would also be equal, so the count shows that the moves really ran.
    EXPECT_EQ(sMoveTurns.size(), 3u);
}

TEST(HeadlessGameRunTest, AMissingOrDamagedLevelIsRefused)
{
    // The process id in the name keeps test programs running at the same time from sharing the
    // file.
    const std::string damaged =
        (std::filesystem::temp_directory_path() / ("ot_headless_damaged_" + std::to_string(::getpid()) + ".kdk"))
            .string();
    {
        // The inner block closes the stream, so the text is in the file before Start opens it.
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

// The first unit created is expected in slot 0, which the damage lines name. The hit on turn 2
// leaves it alive and the one on turn 4 exceeds what is left. The script creates just two units,
// so the damage to slot 7 on turn 6 checks that the game keeps running.
TEST(HeadlessGameRunTest, ScriptedDamageHurtsAndKillsTheUnitInItsSlot)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    // Kind 4 has no model: it neither moves nor heals, so its health shows
    // the damage alone.
    ASSERT_TRUE(ParseHeadlessRecords("0 create_unit 4 0 10 10\n0 create_unit 4 9 12 10\n"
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
        // Turn 3 lies between the two hits, so the health read here shows the first one alone.
        if (report.gameTurn == 3) {
            victim = UnitManager::GetUnit(0);
            ASSERT_TRUE(victim != nullptr && victim->IsInUse());
            // Health is fixed point with 16 fraction bits: 100 less 30 is 70, stored as 70 *
            // 65536.
            EXPECT_EQ(victim->GetHealth(), 70 * 65536);
        }
    }
    ASSERT_NE(victim, nullptr);
    // How far the death has come by turn 8 is left open: the unit may still be dying or its slot
    // may already be free.
    EXPECT_TRUE(!victim->IsInUse() || victim->IsDying());
    game.Stop();
}

// The common start for the tests below: two players on a level with four starts. Callers get their
// own copy and change the fields they need.
HeadlessOptions CrossingSkirmish()
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    return o;
}

TEST(HeadlessGameRunTest, WorldActionsNamingWhatTheGameLacksAreRefusedWithTheirLine)
{
    // The four-start level has players 0..3 and the neutral player 9; its
    // map is 0..W by 0..H with W and H well above 40.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"0 create_unit 3 0 10 10\n0 create_unit 999 0 10 10", "records line 2: unit kind 999 is not in the game data"},
        {"0 create_unit 3 7 10 10", "records line 1: player 7 is not in this game"},
        {"0 create_unit 3 0 -1 10", "records line 1: the point -1 10 is off the map"},
        {"0 create_unit 3 0 10 100000", "records line 1: the point 10 100000 is off the map"},
        {"0 drop 99 10 10", "records line 1: world-object kind 99 is not"},
        {"0 order_move 8 10 10", "records line 1: player 8 is not in this game"},
        {"5 ignite 1e6 10 3", "records line 1: the point 1e+06 10 is off the map"},
        {"0 order_move_units 10 -3 0", "records line 1: the point 10 -3 is off the map"},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessRecord> records;
        std::string error;
        ASSERT_TRUE(ParseHeadlessRecords(c.text, &records, &error)) << error;
        HeadlessGame game;
        EXPECT_FALSE(game.Start(CrossingSkirmish(), records, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        EXPECT_FALSE(game.IsRunning());
    }
    // What the game has is taken: a player of the level, the neutral one.
    std::vector<HeadlessRecord> records;
    std::string error;
    // Player 3 is accepted although the game is started with two players, because the level has a
    // start for it.
    ASSERT_TRUE(ParseHeadlessRecords("0 create_unit 3 3 10 10\n0 create_unit 3 9 12 10\n0 drop 2 14 14\n"
                                     "0 order_move 0 20 20\n",
                                     &records, &error));
    HeadlessGame game;
    EXPECT_TRUE(game.Start(CrossingSkirmish(), records, &error)) << error;
}

TEST(HeadlessGameRunTest, MorePlayersThanTheLevelHoldsAreRefusedWithTheCounts)
{
    HeadlessOptions o = CrossingSkirmish();
    o.levelPath = OT_GAME_DIR "/Levels/Boulder Ridge (2).kdk";
    o.players = 4;
    HeadlessGame game;
    std::string error;
    EXPECT_FALSE(game.Start(o, {}, &error));
    EXPECT_NE(error.find("has room for 2 players, not 4"), std::string::npos) << error;
}

TEST(HeadlessGameRunTest, AnEndedGameNamesHowItEnded)
{
    // Two allies alone on the level: won at once by their team.
    HeadlessOptions o = CrossingSkirmish();
    o.startMode = 1;
    o.teams = {2, 2};
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    HeadlessTurnReport report;
    uint32_t turns = 0;
    // The call that returns false is not counted, so `turns` is the number of completed turns, and
    // DescribeEnd must give the same number. The bound makes a game that never ends fail the test
    // instead of hanging it.
    while (turns < 1000 && game.RunTurn(&report))
        ++turns;
    ASSERT_TRUE(game.HasEnded()) << turns;
    EXPECT_EQ(game.DescribeEnd(), "game over after " + std::to_string(turns) + " turns: victory of team 2 (player 0)");
    game.Stop();

    // Enemies with a time limit, neither a computer player: it runs out
    // first.
    o.teams = {1, 2};
    // This sets bit 7 alone, a slot that neither of the two players holds, so no computer player
    // acts. The same game object is started again here, after Stop, with startMode still 1.
    o.computerSlots = 1u << 7;
    o.timeLimit = 1;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    turns = 0;
    while (turns < 20000 && game.RunTurn(&report))
        ++turns;
    ASSERT_TRUE(game.HasEnded()) << turns;
    EXPECT_EQ(game.DescribeEnd(), "game over after " + std::to_string(turns) + " turns: the time limit ran out");
}

TEST(HeadlessGameRunTest, ASpotSearchInAStartedGameLaysItsRingsAroundTheTarget)
{
    // The harness stands in for the start-up that builds the tenth-degree
    // trigonometric table, which the turns read: a shooter held in a melee
    // backs off to a spot of its shooting band, whose rings the table lays
    // around the target. Unbuilt, the table reads zeros and every spot of a
    // ring falls on the target itself, inside the band, so none is found.
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(CrossingSkirmish(), {}, &error)) << error;
    const Z_Vector target(40.0f, 40.0f, 0.0f);
    Z_Vector spot;
    // The shooter at (41, 40) is 1 away from the target, inside the inner edge of 3, so its own
    // place will not do and a spot between 3 and 10 has to be found.
    ASSERT_TRUE(
        FindSpotInBand(Z_Vector(41.0f, 40.0f, 0.0f), target, 0.7f, &spot, 3.0f, 10.0f, nullptr, nullptr, 0, 0, 0));
    EXPECT_GE(spot.Distance2D(target), 3.0f);
    EXPECT_LE(spot.Distance2D(target), 10.0f);
    game.Stop();
}

// Gives each test a path for a records file. Tests in one process share the name, so TearDown
// removes the file, also after a failed ASSERT, and none is left for the next test. Removing a
// file that does not exist is no error.
class HeadlessRecordsFileTest : public ::testing::Test
{
protected:
    void TearDown() override { std::filesystem::remove(m_Path); }
    const std::string m_Path =
        (std::filesystem::temp_directory_path() / ("ot_headless_records_" + std::to_string(::getpid()) + ".txt"))
            .string();
};

TEST_F(HeadlessRecordsFileTest, DevicesFoldersMissingAndOversizedFilesAreRefusedBeforeReading)
{
    {
        std::ofstream out(m_Path, std::ios::binary);
        out << "0 stop\n";
    }
    // The file starts with a valid record and is then stretched to one byte over the limit, so its
    // size is what must get it refused.
    std::filesystem::resize_file(m_Path, HEADLESS_RECORDS_MAX_BYTES + 1);
    // /dev/zero never reaches an end, so a reader that did not check the file type first would not
    // come back. The last message spells out the limit and must change along with
    // HEADLESS_RECORDS_MAX_BYTES.
    const struct
    {
        std::string path;
        const char* message;
    } cases[] = {
        {"/dev/zero", "/dev/zero: the records file is not a regular file"},
        {"/tmp", "/tmp: the records file is not a regular file"},
        {"/nonexistent/records.txt", "/nonexistent/records.txt: cannot read the records file"},
        {m_Path, "more than the 4194304 a records file may have"},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessRecord> records;
        std::string error;
        EXPECT_FALSE(ReadHeadlessRecordsFile(c.path, &records, &error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << " gave: " << error;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(HeadlessRecordsFileTest, TheLargestFileOfTheSmallestRecordsTakesAtMostEighteenTimesItsSize)
{
    // The allocator's own count of bytes in use (the sanitizer build has its
    // own allocator, which this does not see).
    {
        std::ofstream out(m_Path, std::ios::binary);
        const std::string line = "0 stop\n";
        // Whole lines only: with a limit of 4194304 this writes 599186 lines of 7 bytes, 4194302
        // in all, as a further line would pass the limit.
        for (uint64_t n = 0; n + line.size() <= HEADLESS_RECORDS_MAX_BYTES; n += line.size())
            out << line;
    }
    // glibc counts large blocks, which it maps separately, in hblkhd and the rest in uordblks. A
    // big vector may sit in either, so both are added.
    const size_t before = (mallinfo2().uordblks + mallinfo2().hblkhd);
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ReadHeadlessRecordsFile(m_Path, &records, &error)) << error;
    // Measured while `records` is still alive, so spare vector capacity counts as well as the
    // records themselves.
    const size_t used = (mallinfo2().uordblks + mallinfo2().hblkhd) - before;
    EXPECT_EQ(records.size(), HEADLESS_RECORDS_MAX_BYTES / 7);
    // At 7 bytes a line, 18 times the file size allows about 126 bytes of memory for each record.
    // A larger HeadlessRecord, or one more allocation in each, can break this bound.
    EXPECT_LE(used, 18 * HEADLESS_RECORDS_MAX_BYTES) << used;
}
#endif

// The state of the units, buildings and world objects after `turns` turns of
// eight computer players, each given an army of ten swordsmen, with or
// without the turns checked; the reports' counts of every turn go in `counts`.
std::vector<uint32_t> EightArmiesState(bool checksums, uint32_t turns, std::vector<uint32_t>* counts)
{
    HeadlessOptions o;
    o.seed = 1;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
    o.players = 8;
    o.computerSlots = 0xFFu;
    o.startMode = 1;
    o.keepTruce = true;
    o.checksums = checksums;
    std::vector<HeadlessRecord> records;
    // These records are built directly instead of being parsed, one for each player. `line` is 0
    // because no line of text stands behind them.
    for (int32_t p = 0; p < 8; ++p) {
        HeadlessRecord r;
        r.gameTurn = 1;
        r.line = 0;
        r.action = "ai_mission_army";
        r.values = {static_cast<float>(p), 10.0f, 10.0f};
        records.push_back(r);
    }
    HeadlessGame game;
    std::string error;
    EXPECT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    for (uint32_t t = 0; t < turns && game.RunTurn(&report); ++t) {
        // A report's checksum is 0 exactly when checking is off, which shows that the option took
        // effect on every turn.
        EXPECT_EQ(report.checksum == 0, !checksums);
        counts->insert(counts->end(), report.draws, report.draws + HEADLESS_STREAM_COUNT);
    }
    // Computed here directly, since the reports of an unchecked game carry no checksum to compare.
    // It must happen before Stop, while the game's objects still exist.
    std::vector<uint32_t> state = {UnitManager::ComputeSyncChecksum(0), BuildingManager::LogSyncData(0),
                                   ObjectManager::Sync(0), UnitManager::GetUnitCount()};
    game.Stop();
    return state;
}

// A game whose turns are not checked plays as one whose turns are: the sync
// checksums only read the game.
TEST(HeadlessGameRunTest, UncheckedTurnsPlayAsCheckedOnes)
{
    std::vector<uint32_t> checkedCounts, uncheckedCounts;
    const std::vector<uint32_t> checked = EightArmiesState(true, 300, &checkedCounts);
    const std::vector<uint32_t> unchecked = EightArmiesState(false, 300, &uncheckedCounts);
    EXPECT_EQ(checked, unchecked);
    EXPECT_EQ(checkedCounts, uncheckedCounts);
    // Together with the equality above, this shows that both games ran all 300 turns. Two games
    // that stopped early at the same turn would otherwise pass.
    EXPECT_EQ(checkedCounts.size(), 300u * HEADLESS_STREAM_COUNT);
}

}  // namespace
