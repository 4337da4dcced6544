/*
 * Checks how commands get their keys: the default bindings, the hot-key rows that place a command
 * in a slot, the key files that replace bindings, and the text shown for one. The key map is
 * static state shared by the tests, so set-up loads the data tables, puts the defaults back and
 * keeps a copy to compare with. Key files go into a scratch folder, built by the encoder of the
 * tools, which also supplies the bytes that the key map's own writer has to match.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Data/DatLoader.h"
#include "Interface/KeyFileFormat.h"
#include "Interface/KeyMap.h"
#include "Shell/GameApp.h"
#include "Game/GlobalObjects.h"
#include "Tools/KeyFileWriter/KeyFileWriter.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "support/InterfaceScratch.h"
#include "support/InterfaceTestData.h"
#include "z_standard/Z_TextTable.h"

namespace {

const char kUserKeys[] = "Interface/Keys/User Keys.key";
const char kDefaultKeys[] = "Interface/Keys/Zorvan Keys.key";

class KeyMapTest : public InterfaceScratchTest
{
protected:
    KeyMapTest() : InterfaceScratchTest("keymap") {}
    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        // An ASSERT that fails in the base class returns from that function alone, so this set-up
        // has to stop itself.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadInterfaceTestData());
        MakeFolder("Interface/Keys");
        // The defaults are placed through the hot-key rows, so the test data has to be loaded
        // before this. The copy taken next is indexed by slot, not by command.
        KeyMap::SetDefaultBindings();
        KeyMap::GetBindings(m_Defaults);
    }
    void TearDown() override
    {
        ShellLogClose();
        gDatLoader.Free();
        InterfaceScratchTest::TearDown();
    }
    // Full path of a scratch file for the key map, with backslashes: "Interface/Keys" becomes the
    // startup directory plus \Interface\Keys.
    Z_String Path(const char* rel) const
    {
        Z_String path(Z_GetStartupDirectory());
        path += "\\";
        for (const char* c = rel; *c != 0; ++c) {
            const char one[2] = {*c == '/' ? '\\' : *c, 0};
            path += one;
        }
        return path;
    }
    void ExpectBindings(const KeyBinding* want)
    {
        KeyBinding now[KEY_MAP_BINDINGS];
        KeyMap::GetBindings(now);
        for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i) {
            EXPECT_EQ(now[i].scanCode, want[i].scanCode) << "slot " << i;
            EXPECT_EQ(now[i].modifiers, want[i].modifiers) << "slot " << i;
            EXPECT_EQ(now[i].value, want[i].value) << "slot " << i;
        }
    }
    KeyBinding m_Defaults[KEY_MAP_BINDINGS];
};

// Commands reach their bindings through the hot-key rows: command c sits in
// slot 155 - c of the table in these tests.
TEST_F(KeyMapTest, DefaultsFollowTheTableThroughTheHotKeySlots)
{
    struct Case
    {
        int32_t command, key, mask;
    };
    // Command, key and modifier mask. Command 97 with key 2 and mask 0, for example, has to lie in
    // slot 155 - 97 = 58.
    const Case cases[] = {
        {0, 2, 12},    {8, 10, 12},  {9, 2, 3},    {88, 2, 48},  {97, 2, 0},    {105, 10, 0},  {49, 79, 0},
        {57, 73, 0},   {119, 79, 3}, {136, 59, 0}, {143, 66, 0}, {18, 16, 0},   {21, 33, 3},   {24, 15, 0},
        {25, 11, 3},   {31, 57, 0},  {32, 12, 0},  {33, 32, 3},  {34, 32, 0},   {48, 33, 0},   {61, 1, 0},
        {62, 67, 0},   {63, 38, 0},  {78, 210, 0}, {79, 211, 0}, {80, 38, 3},   {81, 31, 3},   {82, 68, 0},
        {83, 208, 0},  {84, 203, 0}, {85, 205, 0}, {86, 200, 0}, {87, 30, 3},   {129, 28, 0},  {135, 17, 0},
        {35, 30, 15},  {47, 38, 15}, {64, 30, 15}, {75, 38, 15}, {106, 30, 15}, {118, 38, 15}, {144, 48, 15},
        {155, 31, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyMap::GetKey(c.command), c.key) << "command " << c.command;
        EXPECT_EQ(KeyMap::GetMask(c.command), c.mask) << "command " << c.command;
        EXPECT_EQ(KeyMap::GetEvent(c.command), 1) << "command " << c.command;
        EXPECT_EQ(m_Defaults[155 - c.command].scanCode, c.key) << "slot of command " << c.command;
    }
    // Every command has a default.
    for (int32_t c = 0; c < 156; ++c)
        EXPECT_GE(KeyMap::GetKey(c), 1) << "command " << c;
}

// Game data without hot-key rows names slot 0 for every command: the key map
// then keeps each command in its own slot instead of piling all on one.
TEST_F(KeyMapTest, AHotKeyTableWithoutDistinctSlotsLeavesEachCommandItsOwnSlot)
{
    ASSERT_TRUE(LoadInterfaceTestData({{"Data_HotKeys", ""}}));
    // Set-up placed the defaults by the normal rows, so they are placed again under the empty
    // table.
    KeyMap::SetDefaultBindings();
    KeyBinding now[KEY_MAP_BINDINGS];
    KeyMap::GetBindings(now);
    EXPECT_EQ(now[0].scanCode, 2);
    EXPECT_EQ(now[0].modifiers, 12);
    EXPECT_EQ(now[155].scanCode, 31);
    EXPECT_EQ(now[86].scanCode, 200);
    EXPECT_EQ(KeyMap::GetKey(97), 2);
    // Commands 0 and 97 share key 2 by default; changing 97 must touch slot 97 and leave slot 0
    // alone.
    EXPECT_EQ(KeyMap::SetBinding(97, 5, 1, 0), 1);
    KeyMap::GetBindings(now);
    EXPECT_EQ(now[97].scanCode, 5);
    EXPECT_EQ(now[0].scanCode, 2);
}

TEST_F(KeyMapTest, CommandsOutsideTheTableAreRefused)
{
    EXPECT_EQ(KeyMap::SetBinding(156, 5, 1, 0), 0);
    EXPECT_EQ(KeyMap::SetBinding(-1, 5, 1, 0), 0);
    EXPECT_EQ(KeyMap::GetEntry(156), nullptr);
    EXPECT_EQ(KeyMap::GetEntry(-1), nullptr);
    EXPECT_EQ(KeyMap::GetKey(156), -1);
    ExpectBindings(m_Defaults);
    // 155 is the last command. The arguments after it are key, event and mask, so the event 0
    // lands in value and 16 in the mask.
    EXPECT_EQ(KeyMap::SetBinding(155, 5, 0, 16), 1);
    EXPECT_EQ(KeyMap::GetEntry(155)->scanCode, 5);
    EXPECT_EQ(KeyMap::GetEntry(155)->value, 0);
    EXPECT_EQ(KeyMap::GetMask(155), 16);
}

TEST_F(KeyMapTest, WritingAndReadingBackGivesTheSameEntries)
{
    // The patterns give neighbouring slots different keys, events and masks, so a shifted entry
    // shows: command 100 gets key 700 % 256 = 188, event 0 and mask 300 % 64 = 44.
    for (int32_t c = 0; c < 156; ++c)
        KeyMap::SetBinding(c, (c * 7) % 256, c & 1, (c * 3) % 64);
    KeyMap::SetBinding(40, -1, 0, 0);
    KeyBinding written[KEY_MAP_BINDINGS];
    KeyMap::GetBindings(written);
    ASSERT_TRUE(KeyMap::Write(Path(kUserKeys)));
    EXPECT_EQ(Contents(kUserKeys).size(), KEY_FILE_MAX_BYTES);
    // The writer of the tools writes the same bytes.
    const std::vector<uint8_t> tool = KeyFileEncode(written, KEY_MAP_BINDINGS);
    EXPECT_EQ(Contents(kUserKeys), std::string(tool.begin(), tool.end()));

    KeyMap::SetDefaultBindings();
    ASSERT_TRUE(KeyMap::Read(Path(kUserKeys)));
    ExpectBindings(written);
}

TEST_F(KeyMapTest, CountZeroAndShortFilesKeepTheDefaultsWhereTheFileIsSilent)
{
    KeyBinding some[3] = {{30, 3, 1}, {31, 12, 0}, {32, 48, 1}};
    Put(kUserKeys, KeyFileEncode(some, 0));
    // Changed on purpose: a count of zero is a good file and must bring the defaults back over
    // this binding, not leave the table as it is.
    KeyMap::SetBinding(3, 99, 1, 0);
    EXPECT_TRUE(KeyMap::Read(Path(kUserKeys)));
    ExpectBindings(m_Defaults);

    // Three entries: slots 0..2 from the file, the rest the defaults.
    Put(kDefaultKeys, KeyFileEncode(some, 3));
    EXPECT_TRUE(KeyMap::Read(Path(kDefaultKeys)));
    KeyBinding want[KEY_MAP_BINDINGS];
    std::memcpy(want, m_Defaults, sizeof(want));
    want[0] = some[0];
    want[1] = some[1];
    want[2] = some[2];
    ExpectBindings(want);

    // A file that says three entries but holds two: read fails, the two read
    // keep the file's values.
    Put(kDefaultKeys, KeyFileEncodeWithCount(3, some, 2));
    EXPECT_FALSE(KeyMap::Read(Path(kDefaultKeys)));
    // Slot 2 had some[2] from the read before and falls back to its default, so a failed read does
    // not leave older values behind.
    want[2] = m_Defaults[2];
    ExpectBindings(want);
}

TEST_F(KeyMapTest, ACountAboveTheTableIsRefusedWithAClearMessage)
{
    // 157 entries are one more than the table holds; the parse is refused as a whole and parsed
    // keeps its defaults, not the first 156 entries.
    std::vector<KeyBinding> many(157, KeyBinding{44, 0, 1});
    const std::vector<uint8_t> image = KeyFileEncode(many.data(), 157);
    KeyBinding parsed[KEY_MAP_BINDINGS];
    std::memcpy(parsed, m_Defaults, sizeof(parsed));
    Z_String reason;
    EXPECT_EQ(KeyMap::ParseFile(image.data(), image.size(), parsed, &reason), 0);
    EXPECT_STREQ(reason.GetNarrow(), "it says 157 entries, more than the 156 a key map holds");
    EXPECT_EQ(std::memcmp(parsed, m_Defaults, sizeof(parsed)), 0);

    // A huge count in a tiny file is refused the same way.
    const std::vector<uint8_t> huge = KeyFileEncodeWithCount(0xFFFFFFFFu, many.data(), 1);
    EXPECT_EQ(KeyMap::ParseFile(huge.data(), huge.size(), parsed, &reason), 0);
    EXPECT_EQ(KeyMap::ParseFile(image.data(), 2, parsed, &reason), 0);
    EXPECT_STREQ(reason.GetNarrow(), "it is too short to hold the entry count");
}

// The player's own key file that cannot be used is kept aside under a clear
// name, never overwritten, the defaults are used and the log says so.
TEST_F(KeyMapTest, ABadUserKeyFileIsKeptAsideAndTheDefaultsUsed)
{
    ShellLogOpen();
    std::vector<KeyBinding> many(200, KeyBinding{44, 0, 1});
    const std::vector<uint8_t> image = KeyFileEncode(many.data(), 200);
    Put(kUserKeys, image);

    Z_String path;
    ASSERT_TRUE(KeyMap::ChooseFile(path, 0));
    EXPECT_TRUE(path == Path(kUserKeys));
    EXPECT_FALSE(KeyMap::Read(path));
    ExpectBindings(m_Defaults);
    EXPECT_FALSE(Exists(kUserKeys));
    EXPECT_EQ(Contents("Interface/Keys/User Keys.key.unreadable"), std::string(image.begin(), image.end()));

    // A second bad file is kept beside the first.
    Put(kUserKeys, std::string("\x01\x00", 2));
    // The first bad file keeps its name, and this one gets .1 added instead of replacing it.
    EXPECT_FALSE(KeyMap::Read(path));
    EXPECT_TRUE(Exists("Interface/Keys/User Keys.key.unreadable.1"));
    // Closed first so that everything logged is in the file before it is read.
    ShellLogClose();
    const std::string log = Contents("Orvane_Tessel.log");
    EXPECT_NE(log.find("it says 200 entries, more than the 156 a key map holds"), std::string::npos) << log;
    EXPECT_NE(log.find("User Keys.key.unreadable; the default keys are used"), std::string::npos) << log;

    // With no user file the default file is chosen; a bad default file is
    // left where it is (it is the game's, not the player's).
    Put(kDefaultKeys, std::string("\x01\x00", 2));
    // Both bad user files were moved aside, so no user file is left to choose.
    ASSERT_TRUE(KeyMap::ChooseFile(path, 0));
    EXPECT_TRUE(path == Path(kDefaultKeys));
    KeyMap::LoadDefaultFile();
    ExpectBindings(m_Defaults);
    EXPECT_TRUE(Exists(kDefaultKeys));
    EXPECT_FALSE(Exists("Interface/Keys/Zorvan Keys.key.unreadable"));
}

TEST_F(KeyMapTest, ChooseFileNamesTheUserFileWhenForcedAndNothingWithoutFiles)
{
    // The starting text shows that a failed choice empties the path instead of leaving it as it
    // was.
    Z_String path("x");
    EXPECT_FALSE(KeyMap::ChooseFile(path, 0));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(KeyMap::ChooseFile(path, 1));
    EXPECT_TRUE(path == Path(kUserKeys));
}

TEST_F(KeyMapTest, BindingTextsComeFromTheKeyNameTable)
{
    MakeFolder("Interface/Text");
    std::vector<uint8_t> table;
    std::string error;
    // Rows 300 to 306 name the modifier combinations, row 0 a missing key, and the others are
    // keyed by scan code.
    ASSERT_TRUE(TextTableCompiler::Compile(
        "0 none\n2 One\n30 A\n300 CAS\n301 CA\n302 CS\n303 AS\n304 C\n305 A\n306 S\n", &table, &error))
        << error;
    std::string name = "Interface/Text/DIK_Keys.zt";
    name += static_cast<char>(Z_GetLanguageLetter() & 0xFF);
    Put(name, table);

    struct Case
    {
        int32_t scan, mask;
        const char* text;
    };
    // Each modifier has two bits: Ctrl 1 and 2, Shift 4 and 8, Alt 16 and 32. Mask 40 is 8 + 32,
    // so row 303 comes before the key; mask 0 leaves just the blank.
    const Case cases[] = {
        {30, 63, "CAS A"}, {30, 17, "CA A"}, {30, 6, "CS A"}, {30, 40, "AS A"}, {30, 2, "C A"},
        {30, 32, "A A"},   {30, 8, "S A"},   {30, 0, " A"},   {-1, 0, " none"},
    };
    for (const Case& c : cases) {
        Z_String out;
        KeyMap::FormatBinding(out, c.scan, c.mask);
        EXPECT_STREQ(out.GetNarrow(), c.text) << c.scan << " " << c.mask;
    }
    Z_String out;
    // Command 0 has key 2 and mask 12, which is both Shift bits, hence one S.
    KeyMap::GetBindingText(out, 0);
    EXPECT_STREQ(out.GetNarrow(), "S One");
    KeyMap::GetBindingText(out, 97);
    EXPECT_STREQ(out.GetNarrow(), " One");
    KeyMap::SetBinding(97, -1, 0, 0);
    KeyMap::GetBindingText(out, 97);
    EXPECT_STREQ(out.GetNarrow(), " none");
}

}  // namespace
