// Saved games of running skirmishes: the file's layout, older versions,
// files that must be refused before anything of the running game changes,
// and loading a game back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIWarParty.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Interface/SelectionManager.h"
#include "Platform/PlatFile.h"
#include "SaveGame/SaveGameLoad.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SavedGameFiles.h"
#include "Shell/GameApp.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

HeadlessOptions SaveSkirmish()
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.seed = 57;
    o.players = 2;
    o.computerSlots = 3;
    o.startMode = 1;
    return o;
}

struct SavedBytes
{
    std::vector<uint8_t> bytes;
    SavedGameLayout layout;
};

// A two-computer skirmish run for some turns and saved into memory.
SavedBytes SaveAfter(uint32_t turns)
{
    SavedBytes s;
    HeadlessGame game;
    std::string error;
    EXPECT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
    HeadlessTurnReport report;
    for (uint32_t t = 0; t < turns; ++t)
        EXPECT_TRUE(game.RunTurn(&report));
    EXPECT_TRUE(SaveGameToBytes(s.bytes, &s.layout));
    game.Stop();
    return s;
}

std::string TempPath(const char* tag)
{
    return (std::filesystem::temp_directory_path() /
            ("ot_savegame_" + std::string(tag) + "_" + std::to_string(getpid()) + ".ot1"))
        .string();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The file as an older version would have written it: the sections that
// version does not hold and the extension section left out, and the markers
// that remain numbered again in order.
std::vector<uint8_t> AsVersion(const SavedBytes& s, uint32_t version)
{
    std::vector<uint8_t> out;
    std::vector<uint64_t> markers;
    auto copy = [&](uint64_t from, uint64_t to) {
        for (uint64_t m : s.layout.markers)
            if (m >= from && m < to)
                markers.push_back(out.size() + (m - from));
        out.insert(out.end(), s.bytes.begin() + static_cast<long>(from), s.bytes.begin() + static_cast<long>(to));
    };
    copy(0, s.layout.sectionStart[1]);
    for (int32_t n = 1; n <= SAVE_SECTION_COUNT; ++n)
        if (SaveFileHoldsSection(n, version))
            copy(s.layout.sectionStart[n], s.layout.sectionEnd[n]);
    for (size_t i = 0; i < markers.size(); ++i)
        out[markers[i] + 4] = static_cast<uint8_t>(i);
    std::memcpy(out.data(), &version, 4);
    return out;
}

bool Accepted(const std::vector<uint8_t>& bytes, std::string* why = nullptr)
{
    std::string error;
    const Z_String level(OT_GAME_DIR "/Levels/Test Crossing (4).kdk");
    const bool ok = CheckSavedGameBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &error, &level);
    if (why != nullptr)
        *why = error;
    return ok;
}

class SaveGameFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sSaved = SaveAfter(40); }
    static void TearDownTestSuite() { sSaved = {}; }
    static SavedBytes sSaved;
};
SavedBytes SaveGameFixture::sSaved;

}  // namespace

static bool StartFromSaved(HeadlessGame& game, const std::vector<uint8_t>& bytes, HeadlessOptions o = SaveSkirmish());
static std::string UnitRecords();

TEST_F(SaveGameFixture, TheHeadMarkersAndSectionsStandWhereTheFormatPutsThem)
{
    const std::vector<uint8_t>& b = sSaved.bytes;
    const SavedGameLayout& l = sSaved.layout;
    ASSERT_GT(b.size(), SAVE_HEAD_BYTES);
    struct Fact
    {
        const char* what;
        uint64_t actual, expected;
    } facts[] = {
        {"version", Z_ReadLE32(&b[0]), 10},
        {"game mode (skirmish)", Z_ReadLE32(&b[4]), 2},
        {"local player", Z_ReadLE32(&b[8]), 0},
        {"marker 0 at 12", l.markers[0], 12},
        {"marker 0's byte", b[16], 0},
        {"marker 1 at 8669", l.markers[1], 8669},
        {"marker 1's byte", b[8673], 1},
        {"section 1 starts at 8674", l.sectionStart[1], 8674},
        {"its first marker carries 2", b[8678], 2},
        {"particles have no bytes", l.sectionEnd[22] - l.sectionStart[22], 0},
        {"sections follow without a gap", l.sectionStart[7], l.sectionEnd[6]},
        {"the extension follows section 29", l.extensionStart, l.sectionEnd[29]},
    };
    for (const Fact& f : facts)
        EXPECT_EQ(f.actual, f.expected) << f.what;
    EXPECT_EQ(std::memcmp(&b[12], "GOOD", 4), 0);
    // Each marker's byte is its place in the file.
    for (size_t i = 0; i < l.markers.size(); ++i)
        ASSERT_EQ(b[l.markers[i] + 4], static_cast<uint8_t>(i)) << i;
    EXPECT_TRUE(Accepted(b));
}

TEST_F(SaveGameFixture, OlderVersionsLoadWithoutTheirMissingSectionsAndANewerOneIsRefused)
{
    struct Case
    {
        uint32_t version;
        bool accepted;
    } cases[] = {{4, true}, {7, true}, {8, true}, {9, true}, {10, true}};
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Accepted(AsVersion(sSaved, c.version), &why), c.accepted) << c.version << ": " << why;
    }
    // A version-8 file that still carries the music and fog sections is not
    // a version-8 file.
    std::vector<uint8_t> wrong = AsVersion(sSaved, 10);
    const uint32_t eight = 8;
    std::memcpy(wrong.data(), &eight, 4);
    EXPECT_FALSE(Accepted(wrong));
    // Without the extension section the file still loads, and its units
    // come back as from the whole file.
    const std::vector<uint8_t> bare(sSaved.bytes.begin(),
                                    sSaved.bytes.begin() + static_cast<long>(sSaved.layout.extensionStart));
    EXPECT_TRUE(Accepted(bare));
    std::string whole, withoutExtension;
    {
        HeadlessGame game;
        ASSERT_TRUE(StartFromSaved(game, sSaved.bytes));
        whole = UnitRecords();
        game.Stop();
    }
    {
        HeadlessGame game;
        ASSERT_TRUE(StartFromSaved(game, bare));
        withoutExtension = UnitRecords();
        game.Stop();
    }
    EXPECT_NE(whole.find("kind "), std::string::npos);
    EXPECT_EQ(withoutExtension, whole);
    std::vector<uint8_t> newer = sSaved.bytes;
    const uint32_t eleven = 11;
    std::memcpy(newer.data(), &eleven, 4);
    std::string why;
    EXPECT_FALSE(Accepted(newer, &why));
    EXPECT_EQ(why, "the file was written by a newer version of the game");
}

TEST_F(SaveGameFixture, ANegativeCorpusIsRefused)
{
    const std::vector<uint8_t>& b = sSaved.bytes;
    const SavedGameLayout& l = sSaved.layout;
    // Cut every 97 bytes (a cut just before the extension is a file without one).
    for (size_t cut = 0; cut < b.size(); cut += 97) {
        if (cut != l.extensionStart) {
            ASSERT_FALSE(Accepted(std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(cut)))) << cut;
        }
    }
    // Flipped markers: a letter, or the counter's byte.
    for (size_t i = 0; i < l.markers.size(); i += 7) {
        std::vector<uint8_t> letter = b;
        letter[l.markers[i] + 1] ^= 0x20;
        EXPECT_FALSE(Accepted(letter)) << "marker " << i;
        std::vector<uint8_t> counter = b;
        counter[l.markers[i] + 4] ^= 0x01;
        EXPECT_FALSE(Accepted(counter)) << "marker " << i;
    }
    // The units section: M, version, M, M + five words, M, the count, then
    // the first unit's handle word.
    const uint64_t units = l.sectionStart[SAVE_SECTION_UNITS];
    const uint64_t count = units + 5 + 4 + 5 + 5 + 20 + 5;
    ASSERT_GT(Z_ReadLE32(&b[count]), 0u);
    struct Spoil
    {
        const char* what;
        uint64_t at;
        uint32_t value;
    } spoils[] = {
        {"units above the pool", count, 2001},
        {"a count beyond the file", count, 0x7FFFFFFF},
        {"a handle above 16 bits", count + 4, 0x10000u | Z_ReadLE32(&b[count + 4])},
        {"a handle index at the pool's size", count + 4, 2000},
        {"paths above the pool", l.sectionStart[SAVE_SECTION_PATHS] + 9, PATH_POOL_SIZE + 1},
        {"a paths version", l.sectionStart[SAVE_SECTION_PATHS] + 5, 101},
        {"a world objects version", l.sectionStart[SAVE_SECTION_WORLD_OBJECTS], 99},
    };
    for (const Spoil& s : spoils) {
        std::vector<uint8_t> bad = b;
        std::memcpy(&bad[s.at], &s.value, 4);
        EXPECT_FALSE(Accepted(bad)) << s.what;
    }
    // A mission-script name that names a folder (settings block at 17,
    // script name at 512 in it).
    std::vector<uint8_t> script = b;
    const char16_t* evil = u"..\\..\\Evil";
    for (size_t i = 0; evil[i] != 0; ++i) {
        script[17 + 512 + 2 * i] = static_cast<uint8_t>(evil[i]);
        script[17 + 512 + 2 * i + 1] = 0;
    }
    std::string why;
    EXPECT_FALSE(Accepted(script, &why));
    EXPECT_EQ(why, "the mission-script name is not a plain name");
}

TEST_F(SaveGameFixture, ARefusedFileLeavesTheRunningGameAsItWas)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
    HeadlessTurnReport report;
    for (int t = 0; t < 5; ++t)
        ASSERT_TRUE(game.RunTurn(&report));
    const uint32_t units = UnitManager::GetUnitCount();
    const uint32_t seed = gGameSetup.m_GameSeed;
    const int32_t state = gGameApp.GetState();
    std::vector<uint8_t> bad = sSaved.bytes;
    bad.resize(bad.size() / 2);
    const std::string path = TempPath("refused");
    WriteFile(path, bad);
    Z_String text;
    text.AssignUtf8(path.c_str());
    EXPECT_FALSE(StageSavedGameFile(text, text, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(UnitManager::GetUnitCount(), units);
    EXPECT_EQ(gGameSetup.m_GameSeed, seed);
    EXPECT_TRUE(gGameSetup.m_SavedGamePath.IsEmpty());
    EXPECT_EQ(gGameApp.GetState(), state);
    EXPECT_EQ(GetLoadGameVersion(), 0u);
    // The game goes on.
    EXPECT_TRUE(game.RunTurn(&report));
    game.Stop();
    std::filesystem::remove(path);
}

// Where the bytes of one extension entry start (after its owner and count);
// 0 when the file has none for that owner.
uint64_t ExtensionEntry(const SavedBytes& s, int32_t owner)
{
    uint64_t at = s.layout.extensionStart + 5 + 4;
    const uint32_t entries = Z_ReadLE32(&s.bytes[at]);
    at += 4;
    for (uint32_t i = 0; i < entries; ++i) {
        const int32_t entryOwner = static_cast<int32_t>(Z_ReadLE32(&s.bytes[at]));
        const uint32_t size = Z_ReadLE32(&s.bytes[at + 4]);
        if (entryOwner == owner)
            return at + 8;
        at += 8 + size;
    }
    return 0;
}

// Records whose every byte the sections accept but that name slots the
// level start could not fill: refused while the running game goes on.
TEST_F(SaveGameFixture, RecordsNamingSlotsTheReloadCannotFillAreRefusedBeforeTheGameIsTornDown)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    const uint32_t units = UnitManager::GetUnitCount();
    const uint32_t statics = StaticObjectManager::GetCapacity();
    ASSERT_GT(statics, 0u);
    ASSERT_LT(statics, 4000u);

    const std::vector<uint8_t>& b = sSaved.bytes;
    // The static-object section: version, capacity, active, count, then the
    // first record's kind and handle.
    const uint64_t firstStatic = sSaved.layout.sectionStart[SAVE_SECTION_STATIC_OBJECTS] + 4 * 4 + 4;
    ASSERT_GT(Z_ReadLE32(&b[firstStatic - 8]), 0u);
    // The units' record of the extension: version, count, then the first
    // unit's 16-bit handle.
    const uint64_t unitsRecord = ExtensionEntry(sSaved, SAVE_SECTION_UNITS);
    ASSERT_NE(unitsRecord, 0u);
    ASSERT_GT(Z_ReadLE32(&b[unitsRecord + 4]), 1u);
    const uint16_t firstHandle = static_cast<uint16_t>(b[unitsRecord + 8] | (b[unitsRecord + 9] << 8));
    struct Spoil
    {
        const char* what;
        uint64_t at;
        uint32_t value;
        uint32_t bytes;
        const char* why;
    } spoils[] = {
        {"a static object one past the level's pool", firstStatic, statics, 4,
         "a static object's handle is beyond the level's static objects"},
        {"a static object at the largest slot of any level", firstStatic, 4999, 4,
         "a static object's handle is beyond the level's static objects"},
        {"a unit in the slot past the pool", unitsRecord + 8, 2000, 2,
         "a unit's record names a slot outside the pool or one taken twice"},
        {"a unit in the last slot of the handle's range", unitsRecord + 8, (firstHandle & 0xC000u) | 0x3FFFu, 2,
         "a unit's record names a slot outside the pool or one taken twice"},
        {"a unit in a free slot of the pool, the free list unchanged", unitsRecord + 8, 1999, 2,
         "the units' free slots do not match the units"},
        {"more units than the pool", unitsRecord + 4, 2001, 4, "the units' record holds more units than the pool"},
        {"the units' record of another version", unitsRecord, 99, 4, "the units' record has a bad version"},
    };
    const std::string path = TempPath("slots");
    Z_String text;
    text.AssignUtf8(path.c_str());
    for (const Spoil& s : spoils) {
        std::vector<uint8_t> bad = b;
        std::memcpy(&bad[s.at], &s.value, s.bytes);
        std::string why;
        EXPECT_FALSE(Accepted(bad, &why)) << s.what;
        EXPECT_EQ(why, s.why) << s.what;
        // Staged as the load panel does it: refused, nothing changed.
        WriteFile(path, bad);
        const Z_String level(OT_GAME_DIR "/Levels/Test Crossing (4).kdk");
        EXPECT_FALSE(StageSavedGameFile(text, text, &error, &level)) << s.what;
        EXPECT_EQ(error, s.why) << s.what;
        EXPECT_EQ(GetLoadGameVersion(), 0u);
        EXPECT_TRUE(gGameSetup.m_SavedGamePath.IsEmpty());
        EXPECT_EQ(UnitManager::GetUnitCount(), units);
    }
    // The same file unspoilt is taken, and the game goes on.
    EXPECT_TRUE(Accepted(b));
    EXPECT_TRUE(game.RunTurn(&report));
    game.Stop();
    std::filesystem::remove(path);
}

// A saved game whose level is not there to load is refused with its reason.
TEST_F(SaveGameFixture, ASavedGameWhoseLevelDoesNotLoadIsRefused)
{
    const std::string level = TempPath("level");
    std::filesystem::copy_file(OT_GAME_DIR "/Levels/Test Crossing (4).kdk", level);
    HeadlessOptions o = SaveSkirmish();
    o.levelPath = level;
    SavedBytes s;
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, {}, &error)) << error;
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        ASSERT_TRUE(SaveGameToBytes(s.bytes, &s.layout));
        game.Stop();
    }
    const Z_String levelName(level.c_str());
    std::string why;
    EXPECT_TRUE(CheckSavedGameBytes(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &why, &levelName)) << why;
    // Cut short, then gone.
    std::filesystem::resize_file(level, 100);
    EXPECT_FALSE(CheckSavedGameBytes(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &why, &levelName));
    EXPECT_EQ(why.rfind("its level cannot be loaded: ", 0), 0u) << why;
    std::filesystem::remove(level);
    EXPECT_FALSE(CheckSavedGameBytes(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &why, &levelName));
    EXPECT_EQ(why.rfind("its level cannot be loaded: ", 0), 0u) << why;
    // Without a level given, the one the file names: a bare name, looked for
    // in the start-up folder's levels, where the test's copy is not.
    EXPECT_FALSE(CheckSavedGameBytes(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &why));
    EXPECT_EQ(why.rfind("its level cannot be loaded: ", 0), 0u) << why;
}

// A saved game is on the disk before it takes the old file's place: when the
// disk does not take it, the old file stays whole and nothing is left over.
TEST(SavedGameFileTest, ASaveReachesTheDiskBeforeItReplacesTheOldFile)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ot_savegame_flush_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Kept.ot1").string();
    const Z_String text(path.c_str());
    const uint64_t flushes = Plat_GetFlushCount();
    ASSERT_EQ(SaveGameToPath(text), 1);
    EXPECT_GT(Plat_GetFlushCount(), flushes);
    const auto before = std::filesystem::file_size(path);
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    for (int t = 0; t < 20; ++t)
        ASSERT_TRUE(game.RunTurn(&report));
    Plat_SetFlushFailureForTests(true);
    EXPECT_EQ(SaveGameToPath(text), 0);
    Plat_SetFlushFailureForTests(false);
    std::ifstream again(path, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) == old);
    EXPECT_EQ(std::filesystem::file_size(path), before);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
    EXPECT_EQ(SaveGameToPath(text), 1);
    game.Stop();
    std::filesystem::remove_all(folder);
}

// The skirmish started from the saved bytes (through a file of this
// process, removed again).
static bool StartFromSaved(HeadlessGame& game, const std::vector<uint8_t>& bytes, HeadlessOptions o)
{
    const std::string path = TempPath("loaded");
    WriteFile(path, bytes);
    o.savedGamePath = path;
    std::string error;
    const bool started = game.Start(o, {}, &error);
    std::filesystem::remove(path);
    EXPECT_TRUE(started) << error;
    return started;
}

// The saved game loaded in a fresh game and saved again at once.
static SavedBytes LoadAndSaveAgain(const SavedBytes& saved)
{
    HeadlessGame game;
    SavedBytes again;
    if (StartFromSaved(game, saved.bytes)) {
        EXPECT_TRUE(SaveGameToBytes(again.bytes, &again.layout));
    }
    game.Stop();
    return again;
}

TEST_F(SaveGameFixture, AGameLoadedAndSavedAtOnceGivesTheSameSections)
{
    const SavedBytes again = LoadAndSaveAgain(sSaved);
    // Every section this program writes comes back byte for byte (the
    // buildings' visuals once the buildings themselves are saved).
    for (int32_t n = 1; n <= SAVE_SECTION_COUNT; ++n) {
        if (CoreSectionOps(n) == nullptr && RestSectionOps(n) == nullptr)
            continue;
        if (n == SAVE_SECTION_VISUAL_BUILDINGS && RestSectionOps(SAVE_SECTION_BUILDINGS) == nullptr)
            continue;
        const auto& a = sSaved;
        const std::vector<uint8_t> first(a.bytes.begin() + static_cast<long>(a.layout.sectionStart[n]),
                                         a.bytes.begin() + static_cast<long>(a.layout.sectionEnd[n]));
        const std::vector<uint8_t> second(again.bytes.begin() + static_cast<long>(again.layout.sectionStart[n]),
                                          again.bytes.begin() + static_cast<long>(again.layout.sectionEnd[n]));
        EXPECT_TRUE(first == second) << "section " << n;
    }
    // So does the extension section: the random streams and the pools' own
    // records.
    EXPECT_TRUE(
        std::vector<uint8_t>(sSaved.bytes.begin() + static_cast<long>(sSaved.layout.extensionStart),
                             sSaved.bytes.end()) ==
        std::vector<uint8_t>(again.bytes.begin() + static_cast<long>(again.layout.extensionStart), again.bytes.end()));
}

// At turn 500 of the two computer players' game the whole file comes back
// byte for byte, but for the two settings words a load resets by the file's
// rules: the flag that starts the mission script and the session's count of
// people.
TEST(SavedGameAgainTest, ASkirmishSavedAtTurn500AndAgainAfterItsLoadGivesTheSameFile)
{
    const SavedBytes first = SaveAfter(500);
    const SavedBytes again = LoadAndSaveAgain(first);
    ASSERT_EQ(first.bytes.size(), again.bytes.size());
    constexpr size_t kResetWords = 12 + 5 + 3084;
    for (size_t i = 0; i < first.bytes.size(); ++i) {
        if (i < kResetWords || i >= kResetWords + 8) {
            ASSERT_EQ(first.bytes[i], again.bytes[i]) << "first difference at byte " << i << [&] {
                std::string where;
                for (int32_t n = 1; n <= SAVE_SECTION_COUNT; ++n)
                    if (i >= first.layout.sectionStart[n] && i < first.layout.sectionEnd[n])
                        where = " in section " + std::to_string(n) + " at " +
                                std::to_string(i - first.layout.sectionStart[n]);
                return where;
            }();
        }
    }
}

// What the mission scripts set comes back with the game: a player's
// technology level and unit limit, a boulder that may not be pushed, a
// building kind disabled or kept from training, a computer player's limit of
// a kind. So do the selections orders act on, in their order.
TEST(SavedGameAgainTest, MissionScriptSettingsComeBackWithTheGame)
{
    // A level with boulders.
    HeadlessOptions ridge = SaveSkirmish();
    ridge.levelPath = OT_GAME_DIR "/Levels/Boulder Ridge (2).kdk";
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(ridge, {}, &error)) << error;
    HeadlessTurnReport report;
    for (int t = 0; t < 5; ++t)
        ASSERT_TRUE(game.RunTurn(&report));
    PlayerManager::GetPlayerRecord(1)->SetTechLevel(3);
    PlayerManager::GetPlayerRecord(1)->SetMaxUnits(40);
    Z_List<WorldObject*>::Node* node = nullptr;
    WorldObject* held = ObjectManager::GetFirst(&node);
    ASSERT_NE(held, nullptr);
    held->SetPushable(0);
    const uint16_t handle = held->GetHandle();
    BuildingManager::SetKindDisabled(2);
    BuildingManager::SetKindCanTrain(7, 0);
    const int32_t limit = BuildingManager::GetAIBuildingLimit(1, 2);
    BuildingManager::SetAIBuildingLimit(1, 2, limit + 5);
    // Player 1's selection against the pool's order, a building of its own.
    std::vector<uint16_t> selected;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(1, &cursor); u != nullptr && selected.size() < 3;
         u = UnitManager::NextPlayerUnit(1, &cursor))
        selected.insert(selected.begin(), u->GetHandle());
    ASSERT_GE(selected.size(), 2u);
    for (uint16_t h : selected)
        PlayerSelections::AddToPlayerSelection(1, UnitManager::GetUnit(HandleToIndex(h)));
    ASSERT_GT(BuildingManager::GetPlayerBuildingCount(1), 0u);
    Building* chosen = BuildingManager::GetPlayerBuilding(1, 0);
    PlayerSelections::SetPlayerBuilding(1, chosen);
    const uint16_t chosenHandle = chosen->GetHandle();
    SavedBytes saved;
    ASSERT_TRUE(SaveGameToBytes(saved.bytes, &saved.layout));
    game.Stop();

    HeadlessGame loaded;
    ASSERT_TRUE(StartFromSaved(loaded, saved.bytes, ridge));
    EXPECT_EQ(PlayerManager::GetPlayerRecord(1)->GetTechLevel(), 3);
    EXPECT_EQ(PlayerManager::GetPlayerRecord(1)->GetMaxUnits(), 40u);
    EXPECT_EQ(PlayerManager::GetPlayerRecord(0)->GetScriptTechLevel(), -1);
    const WorldObject* back = ObjectManager::GetObject(HandleToIndex(handle));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->IsPushable(), 0);
    EXPECT_EQ(BuildingManager::IsKindDisabled(2), 1);
    EXPECT_EQ(BuildingManager::IsKindDisabled(7), 0);
    EXPECT_EQ(BuildingManager::CanKindTrain(7), 0);
    EXPECT_EQ(BuildingManager::CanKindTrain(2), 1);
    EXPECT_EQ(BuildingManager::GetAIBuildingLimit(1, 2), limit + 5);
    Unit* units[SELECTION_CAPACITY];
    const uint32_t n = PlayerSelections::CopyPlayerSelection(1, units);
    std::vector<uint16_t> selectedBack;
    for (uint32_t i = 0; i < n; ++i) {
        selectedBack.push_back(units[i]->GetHandle());
        EXPECT_EQ(units[i]->m_InOwnerSelection, 1);
    }
    EXPECT_EQ(selectedBack, selected);
    ASSERT_NE(PlayerSelections::GetPlayerBuilding(1), nullptr);
    EXPECT_EQ(PlayerSelections::GetPlayerBuilding(1)->GetHandle(), chosenHandle);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 0u);
    loaded.Stop();
}

// A turn after a load, the world objects and their visual objects are what
// they are a turn later in the game that was never saved: a boulder keeps its
// own model (and so the extents it collides with), only a paddy takes the
// rice model, and a boulder the player never saw stays hidden.
TEST(SavedGameAgainTest, WorldObjectsPlayOnAfterALoadAsInTheUnbrokenGame)
{
    HeadlessOptions ridge = SaveSkirmish();
    ridge.levelPath = OT_GAME_DIR "/Levels/Boulder Ridge (2).kdk";
    HeadlessTurnReport report;
    SavedBytes saved, unbroken, reloaded;
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(ridge, {}, &error)) << error;
        for (int t = 0; t < 5; ++t)
            ASSERT_TRUE(game.RunTurn(&report));
        ASSERT_TRUE(SaveGameToBytes(saved.bytes, &saved.layout));
        ASSERT_TRUE(game.RunTurn(&report));
        ASSERT_TRUE(SaveGameToBytes(unbroken.bytes, &unbroken.layout));
        game.Stop();
    }
    {
        HeadlessGame loaded;
        ASSERT_TRUE(StartFromSaved(loaded, saved.bytes, ridge));
        ASSERT_TRUE(loaded.RunTurn(&report));
        ASSERT_TRUE(SaveGameToBytes(reloaded.bytes, &reloaded.layout));
        loaded.Stop();
    }
    for (const int32_t n : {SAVE_SECTION_WORLD_OBJECTS, SAVE_SECTION_VISUAL_OBJECTS}) {
        const std::vector<uint8_t> a(unbroken.bytes.begin() + static_cast<long>(unbroken.layout.sectionStart[n]),
                                     unbroken.bytes.begin() + static_cast<long>(unbroken.layout.sectionEnd[n]));
        const std::vector<uint8_t> b(reloaded.bytes.begin() + static_cast<long>(reloaded.layout.sectionStart[n]),
                                     reloaded.bytes.begin() + static_cast<long>(reloaded.layout.sectionEnd[n]));
        EXPECT_TRUE(a == b) << "section " << n;
    }
}

// With no building standing, a saved game still holds the order of the free
// building slots: loaded where no building was ever made (a fresh process
// has no building pool yet), the next building takes the slot, and so the
// handle, it takes in the unbroken game.
TEST(SavedGameAgainTest, TheNextBuildingTakesTheSameSlotAfterALoadWithNoBuildingStanding)
{
    SavedBytes saved;
    uint16_t handle = 0;
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        ASSERT_GT(BuildingManager::GetBuildingCount(), 1u);
        while (BuildingManager::GetBuildingCount() > 0)
            BuildingManager::DestroyBuilding(BuildingManager::GetActive(0));
        ASSERT_TRUE(SaveGameToBytes(saved.bytes, &saved.layout));
        const Building* next = BuildingManager::CreateBuilding(6, 0, -1, 0);
        ASSERT_NE(next, nullptr);
        handle = next->GetHandle();
        ASSERT_NE(handle & 0x3FFF, 0);
        game.Stop();
    }
    BuildingManager::Shutdown();
    HeadlessGame loaded;
    ASSERT_TRUE(StartFromSaved(loaded, saved.bytes));
    const Building* next = BuildingManager::CreateBuilding(6, 0, -1, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetHandle(), handle);
    loaded.Stop();
}

// The computer players' war parties as their own record holds them.
static std::string WarPartyRecords()
{
    std::string text;
    for (int32_t slot = 0; slot < PLAYER_COUNT; ++slot) {
        AI* ai = AIManager::GetAI(slot);
        for (int32_t i = -1; ai != nullptr && i < AI_WAR_PARTY_COUNT; ++i) {
            const AIWarParty* p = ai->GetWarParty(i < 0 ? AI_HOME_WAR_PARTY : i);
            if (p == nullptr || p->m_Player < 0)
                continue;
            char line[256];
            std::snprintf(line, sizeof line, "%d/%d: %d %d %d %d %d %d %d n%u c%d r%zu %.3f %.3f t%d %d f%d w%d\n",
                          slot, i, p->m_Mission, p->m_State, p->m_SubMission, p->m_SubState, p->m_Target, p->m_Second,
                          p->m_Staging, p->m_MemberCount, p->m_Contact, p->m_Route.size(), p->m_Destination.x,
                          p->m_DamageDealt, p->m_Timers[0], p->m_Timers[1], p->m_Fighting, p->m_StorageWord);
            text += line;
            for (const AIWarPartySlot& m : p->m_Slots)
                if (m.m_Used)
                    text += " slot " + std::to_string(m.m_Entry) + "/" + std::to_string(m.m_Assignment) + "\n";
        }
    }
    return text;
}

// A file without the extension section brings the war parties back from
// their own records.
TEST(SavedGameAgainTest, WarPartiesComeBackFromTheirOwnRecords)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
    HeadlessTurnReport report;
    for (int t = 0; t < 500; ++t)
        ASSERT_TRUE(game.RunTurn(&report));
    const std::string before = WarPartyRecords();
    SavedBytes saved;
    ASSERT_TRUE(SaveGameToBytes(saved.bytes, &saved.layout));
    game.Stop();
    ASSERT_FALSE(before.empty()) << "no war party at turn 500";
    saved.bytes.resize(saved.layout.extensionStart);

    HeadlessGame loaded;
    ASSERT_TRUE(StartFromSaved(loaded, saved.bytes));
    EXPECT_EQ(WarPartyRecords(), before);
    loaded.Stop();
}

// Each unit's record as the units section keeps it: kind, owner, place,
// health, the order stack, state words, what it carries and its links.
static std::string UnitRecords()
{
    std::string text;
    auto handleOf = [](const GameObject* o) { return o != nullptr ? static_cast<int32_t>(o->GetHandle()) : -1; };
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "%u: kind %d owner %d at %.3f %.3f health %d stamina %d party %d groups %d %d invincible %d "
                      "rice %u water %u mount %d rider %d horse %d in %d techniques %u orders",
                      u->GetHandle(), u->m_Kind, u->m_Owner, u->m_Position.x, u->m_Position.y, u->m_Health,
                      u->m_Stamina, u->m_WarParty, u->m_GroupLabel, u->m_GroupLabel2, u->m_Invulnerable, u->m_Rice,
                      u->m_Water, handleOf(u->m_pMount), handleOf(u->m_pRider), handleOf(u->m_pClaimedHorse),
                      handleOf(u->m_pBuilding), u->m_Techniques.GetSetCount());
        text += line;
        for (int32_t i = u->GetOrderCount() - 1; i >= 0; --i)
            text += " " + std::to_string(u->GetOrderAt(i)->m_Kind) + "/" + std::to_string(u->GetOrderAt(i)->m_Priority);
        text += "\n";
    }
    return text;
}

// A file without the extension section brings every unit back from its
// record in the units section, not only its kind, place and health.
TEST(SavedGameAgainTest, UnitsComeBackFromTheirOwnRecords)
{
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(SaveSkirmish(), {}, &error)) << error;
    HeadlessTurnReport report;
    for (int t = 0; t < 300; ++t)
        ASSERT_TRUE(game.RunTurn(&report));
    // Some state a fresh unit does not have.
    uint32_t cursor = 0;
    Unit* first = UnitManager::NextUnit(&cursor);
    ASSERT_NE(first, nullptr);
    first->m_Invulnerable = 1;
    first->m_GroupLabel = 4;
    first->m_Rice = 7;
    Unit* second = UnitManager::NextUnit(&cursor);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->PushMoveToPoint(second->m_Position.x + 6.0f, second->m_Position.y, 1, 1, 2,
                                      second->GetFootprintRadius(), nullptr, 0),
              1);
    const std::string before = UnitRecords();
    SavedBytes saved;
    ASSERT_TRUE(SaveGameToBytes(saved.bytes, &saved.layout));
    game.Stop();
    ASSERT_NE(before.find(" 2/"), std::string::npos) << before;
    saved.bytes.resize(saved.layout.extensionStart);

    HeadlessGame loaded;
    ASSERT_TRUE(StartFromSaved(loaded, saved.bytes));
    EXPECT_EQ(UnitRecords(), before);
    loaded.Stop();
}

// The extension section of version 2 carries the horse spawner's counts and
// timers beside the random streams (and the abilities of dying casters); a
// file of version 1 is still read, one of a version this program does not
// know is refused.
TEST_F(SaveGameFixture, TheHorseSpawnerComesBackAndFilesOfTheFirstExtensionVersionStillLoad)
{
    // No computer player (slot 7 is not played): the computer players'
    // entry holds no player and so nothing of version 2.
    HeadlessOptions o = SaveSkirmish();
    o.computerSlots = 1u << 7;
    SavedBytes saved;
    std::vector<uint32_t> spawner;
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, {}, &error)) << error;
        HeadlessTurnReport report;
        for (int32_t t = 0; t < 40; ++t)
            ASSERT_TRUE(game.RunTurn(&report));
        spawner = HorseSpawner::GetStateWords();
        ASSERT_TRUE(SaveGameToBytes(saved.bytes, &saved.layout));
        game.Stop();
    }
    ASSERT_NE(std::count(spawner.begin(), spawner.end(), 0u), static_cast<long>(spawner.size()));
    {
        HeadlessGame game;
        ASSERT_TRUE(StartFromSaved(game, saved.bytes, o));
        EXPECT_EQ(HorseSpawner::GetStateWords(), spawner);
        game.Stop();
    }

    // A file of the first version: the magic abilities' entry without its
    // last word (no ability of a dying caster), the driver's entry without
    // the spawner's words after the thirteen streams.
    std::vector<uint8_t> first = saved.bytes;
    const uint64_t magic = ExtensionEntry(saved, SAVE_SECTION_MAGIC_ABILITIES);
    ASSERT_NE(magic, 0u);
    const uint32_t magicSize = Z_ReadLE32(&saved.bytes[magic - 4]);
    ASSERT_EQ(Z_ReadLE32(&saved.bytes[magic + magicSize - 4]), 0u);
    first.erase(first.begin() + static_cast<long>(magic + magicSize - 4), first.begin() + static_cast<long>(magic + magicSize));
    Z_WriteLE32(&first[magic - 4], magicSize - 4);
    const uint64_t streams = 4 + 13 * (624 * 4 + 12);
    const uint64_t entry = ExtensionEntry(saved, 0);
    ASSERT_NE(entry, 0u);
    ASSERT_LT(entry, magic);
    ASSERT_EQ(Z_ReadLE32(&saved.bytes[entry - 4]), streams + 4 + 4 * spawner.size());
    first.erase(first.begin() + static_cast<long>(entry + streams),
                first.begin() + static_cast<long>(entry + streams + 4 + 4 * spawner.size()));
    Z_WriteLE32(&first[entry - 4], static_cast<uint32_t>(streams));
    const uint64_t version = saved.layout.extensionStart + 5;
    ASSERT_EQ(Z_ReadLE32(&first[version]), 2u);
    Z_WriteLE32(&first[version], 1);
    std::string why;
    EXPECT_TRUE(Accepted(first, &why)) << why;
    {
        HeadlessGame game;
        ASSERT_TRUE(StartFromSaved(game, first, o));
        HeadlessTurnReport report;
        EXPECT_TRUE(game.RunTurn(&report));
        game.Stop();
    }
    std::vector<uint8_t> unknown = saved.bytes;
    Z_WriteLE32(&unknown[version], 3);
    EXPECT_FALSE(Accepted(unknown, &why));
    EXPECT_NE(why.find("extension section has an unknown version"), std::string::npos) << why;
}
