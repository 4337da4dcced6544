/*
 * Checks that the script command table loads only when its rows are numbered in order, that
 * start-up installs the no-op handlers and refuses a short table, and that byte records reach
 * their handler with the right arguments. The tests that need a special table write a small
 * game-data file with the fixture, load it and then query the executor's global state. The test
 * handler reports through one shared record, which the dispatch test clears before its first call.
 * Since the executor's state outlives a test, the test class shuts it down after each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "support/GameDataFixture.h"

namespace {

// The command table's number in the loader's table list.
int ScriptCommandsTable()
{
    // Searching by name keeps these tests independent of the table's position in the list.
    for (int n = 0; n < DAT_TABLE_COUNT; ++n)
        if (std::string(DatLoader::GetTableInfo(n).name) == "Data_ScriptCommands")
            return n;
    return -1;
}

// A game-data file whose command table has a row per given id, named "Cmd<id>".
std::string WriteCommandTable(const std::vector<int>& ids, const std::string& fileName = "commands.dat")
{
    const int table = ScriptCommandsTable();
    GameDataFixture f;
    // Taking this reference creates the entry even when there are no ids, and Build then writes a
    // table without rows instead of the default ones. The "no rows" case depends on that.
    auto& rows = f.rows[table];
    for (int id : ids) {
        // The row starts from the defaults so that it has a cell for each column of the layout;
        // only the name in column 1 is replaced.
        std::vector<DatCell> row = GameDataFixture::DefaultRow(table, id);
        row[1] = DatCell::Text("Cmd" + std::to_string(id));
        rows.push_back(row);
    }
    return WriteTempFile(f.Build(), fileName);
}

// Gives the ids 0 to count - 1, so Sequence(54) ends at 53.
std::vector<int> Sequence(int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(i);
    return ids;
}

int32_t InitFrom(const std::string& gameData)
{
    return InitToolScriptExecutorFrom(Z_String(gameData.c_str()));
}

// Lays out a record as the executor reads it: the command index, then the arguments, each as four
// bytes with the lowest first. Record(5, {-7}) gives 05 00 00 00 F9 FF FF FF.
std::vector<uint8_t> Record(uint32_t index, const std::vector<int32_t>& args)
{
    std::vector<uint8_t> bytes(4 + 4 * args.size());
    // The loop runs one past the argument count because slot 0 holds the index and argument i - 1
    // goes to slot i.
    for (size_t i = 0; i <= args.size(); ++i) {
        const uint32_t v = i == 0 ? index : static_cast<uint32_t>(args[i - 1]);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return bytes;
}

// A handler that takes up to two integer arguments and keeps what it found.
struct Seen
{
    int calls = 0;
    // Arguments read by the latest call alone; unlike the call count, it restarts at each call.
    int taken = 0;
    int32_t args[2] = {0, 0};
    void* owner = nullptr;
} gSeen;

// Reads its arguments through the shared cursor, which it must first point at the bytes it was
// handed.
int32_t TakeTwo(const uint8_t* args, uint32_t size, void* owner)
{
    ++gSeen.calls;
    gSeen.owner = owner;
    gSeen.taken = 0;
    SetToolScriptArgs(args, size);
    // The limit is tested before the pop, so a third argument is neither read nor written past the
    // two slots.
    while (gSeen.taken < 2 && PopToolScriptInt(gSeen.args[gSeen.taken]))
        ++gSeen.taken;
    return 0;
}

class ToolScriptExecutorTest : public ::testing::Test
{
protected:
    // Handlers and names are global, so without this a later test would start with those of an
    // earlier one.
    void TearDown() override { ShutdownToolScriptExecutor(); }
};

}  // namespace

TEST_F(ToolScriptExecutorTest, LoadNeedsRowsNumberedInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<int> ids;
        bool ok;
    };
    // Row n must carry id n. In {0, 1, 3} the row at position 2 carries 3, and in {0, 0, 1} the
    // row at position 1 carries 0, so both are refused.
    const Case cases[] = {
        {"numbered 0..3", {0, 1, 2, 3}, true},
        {"a gap at the third row", {0, 1, 3}, false},
        {"starting at 1", {1, 2}, false},
        {"a repeated number", {0, 0, 1}, false},
        {"no rows", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteCommandTable(c.ids);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(LoadToolScriptCommands(Z_String(path.c_str())), c.ok ? 1 : 0);
        if (c.ok) {
            // This has to stop the test on a mismatch, because the next check dereferences the
            // name of command 3.
            ASSERT_EQ(ToolScriptExecutor_GetCommandCount(), c.ids.size());
            EXPECT_TRUE(*ToolScriptExecutor_GetCommandName(3) == Z_String("Cmd3"));
            // Loading brings in names only; a handler appears once it is registered.
            EXPECT_EQ(ToolScriptExecutor_GetHandler(0), nullptr);
            EXPECT_TRUE(ToolScriptExecutor_GetLastError().IsEmpty());
        } else {
            // Nothing of the failed load remains.
            EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 0u);
            EXPECT_EQ(ToolScriptExecutor_GetCommandName(0), nullptr);
            EXPECT_FALSE(ToolScriptExecutor_GetLastError().IsEmpty());
        }
    }
    EXPECT_EQ(LoadToolScriptCommands(Z_String("/nonexistent/ot/commands.dat")), 0);
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 0u);
}

TEST_F(ToolScriptExecutorTest, InitRegistersTheNoOpsAndRefusesAShortTable)
{
    // Ids 0 to 53 make the smallest table that start-up accepts.
    ASSERT_EQ(InitFrom(WriteCommandTable(Sequence(54), "Orvane Tessel.Dat")), 1);
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 54u);
    for (uint32_t i : {4u, 10u, 16u, 28u, 35u, 44u, 53u})
        EXPECT_EQ(ToolScriptExecutor_GetHandler(i), &ToolScriptNoOp) << i;
    // These commands have a row but no handler after start-up, which is a valid state: their
    // records run nothing.
    for (uint32_t i : {29u, 30u, 43u})
        EXPECT_EQ(ToolScriptExecutor_GetHandler(i), nullptr) << i;

    // A second level start reads the table again; nothing of the first stays.
    RegisterToolScriptCommand(29, &TakeTwo);
    // More rows than the required 54 are accepted, and the extra ones count as commands.
    ASSERT_EQ(InitFrom(WriteCommandTable(Sequence(60), "Orvane Tessel.Dat")), 1);
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 60u);
    EXPECT_EQ(ToolScriptExecutor_GetHandler(29), nullptr);

    // One row short of the native handlers: refused, with the reason.
    EXPECT_EQ(InitFrom(WriteCommandTable(Sequence(53), "Orvane Tessel.Dat")), 0);
    // The refusal also drops the 60 commands of the previous start.
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 0u);
    EXPECT_EQ(ToolScriptExecutor_GetLastError().GetUtf8(),
              "the \"Data_ScriptCommands\" table has 53 rows; the executor needs 54");

    // No game-data file.
    EXPECT_EQ(InitFrom("/nonexistent/ot/Orvane Tessel.Dat"), 0);
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 0u);
}

TEST_F(ToolScriptExecutorTest, TheLevelStartTakesTheNamesOfTheLoadedGameData)
{
    DatLoader data;
    ASSERT_TRUE(data.Load(Z_String(OT_GAME_DATA_FILE)));
    ASSERT_EQ(InitToolScriptExecutor(data), 1);
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), data.GetRowCount(DAT_ScriptCommands));
    EXPECT_GE(ToolScriptExecutor_GetCommandCount(), TOOLSCRIPT_REQUIRED_COMMANDS);
    EXPECT_EQ(ToolScriptExecutor_GetHandler(4), &ToolScriptNoOp);
    // The expected name comes straight from the loader's row 7, so the check holds whatever the
    // data calls that command.
    const auto* row = static_cast<const DatScriptCommandsRow*>(data.FindRow(DAT_ScriptCommands, 7));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ToolScriptExecutor_GetCommandName(7)->GetUtf8(), row->c1.GetUtf8());

    // Game data without the table's rows is refused with the count.
    DatLoader empty;
    // A loader that has loaded nothing reports 0 rows, and the refusal replaces the commands of
    // the successful start above.
    EXPECT_EQ(InitToolScriptExecutor(empty), 0);
    EXPECT_EQ(ToolScriptExecutor_GetCommandCount(), 0u);
    EXPECT_EQ(ToolScriptExecutor_GetLastError().GetUtf8(),
              "the \"Data_ScriptCommands\" table has 0 rows; the executor needs 54");
}

TEST_F(ToolScriptExecutorTest, DispatchesRecordsAndTheirArguments)
{
    // Loading without the start-up step leaves the handlers empty, so only the one registered at 5
    // can run.
    ASSERT_EQ(LoadToolScriptCommands(Z_String(WriteCommandTable(Sequence(54)).c_str())), 1);
    RegisterToolScriptCommand(5, &TakeTwo);
    RegisterToolScriptCommand(54, &TakeTwo);  // beyond the table: ignored
    int owner = 0;
    gSeen = Seen();

    // Surplus arguments are ignored; little-endian integers come back whole.
    std::vector<uint8_t> r = Record(5, {-7, 0x12345678, 99});
    EXPECT_EQ(ExecuteToolScriptCommand(r.data(), static_cast<uint32_t>(r.size()), &owner), 0);
    EXPECT_EQ(gSeen.calls, 1);
    // The record carries three arguments, but the handler stops at two and leaves 99 unread.
    EXPECT_EQ(gSeen.taken, 2);
    EXPECT_EQ(gSeen.args[0], -7);
    EXPECT_EQ(gSeen.args[1], 0x12345678);
    EXPECT_EQ(gSeen.owner, &owner);

    // A record of just its index finds no argument, though the last record
    // left one unread.
    r = Record(5, {});
    // Size 4 covers the index alone, which leaves zero argument bytes.
    ExecuteToolScriptCommand(r.data(), 4, &owner);
    EXPECT_EQ(gSeen.calls, 2);
    EXPECT_EQ(gSeen.taken, 0);

    // A trailing partial argument is not taken.
    r = Record(5, {1, 2});
    // Ten bytes are the index, the whole first argument and two bytes of the second.
    ExecuteToolScriptCommand(r.data(), 10, nullptr);
    EXPECT_EQ(gSeen.taken, 1);

    // Records that run nothing: no handler, beyond the table, too short.
    for (uint32_t index : {29u, 54u, 0xFFFFFFFFu}) {
        // Index 54 is the first one past the table, and a handler was offered for it above, so
        // this also shows that the registration had no effect.
        r = Record(index, {1});
        EXPECT_EQ(ExecuteToolScriptCommand(r.data(), static_cast<uint32_t>(r.size()), &owner), 0) << index;
    }
    r = Record(5, {});
    // Three bytes cannot hold the four-byte index.
    EXPECT_EQ(ExecuteToolScriptCommand(r.data(), 3, &owner), 0);
    EXPECT_EQ(ExecuteToolScriptCommand(nullptr, 8, &owner), 0);
    // The full, the index-only and the cut-off record make three calls; the five after them add
    // none.
    EXPECT_EQ(gSeen.calls, 3);
}

TEST(ToolScriptArgsTest, CursorTakesFourBytesAtATime)
{
    // The first four bytes are 0x3FC00000, the float 1.5; the next four are the integer -1; the
    // last one is too short for a value.
    const uint8_t bytes[] = {0x00, 0x00, 0xC0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    float f = 0.0f;
    int32_t i = 5;
    EXPECT_EQ(SetToolScriptArgs(bytes, 0), 0);
    // A failed pop returns 0 and leaves the output as it was, so i keeps its 5.
    EXPECT_EQ(PopToolScriptInt(i), 0);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(SetToolScriptArgs(bytes, sizeof bytes), 1);
    EXPECT_EQ(PopToolScriptFloat(f), 1);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_EQ(PopToolScriptInt(i), 1);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(PopToolScriptInt(i), 0);  // one byte left
    EXPECT_EQ(i, -1);
    EXPECT_EQ(SetToolScriptArgs(nullptr, 4), 0);
    EXPECT_EQ(PopToolScriptFloat(f), 0);
}
