// Saved games from the game menu, end to end: a skirmish is saved from the
// save panel under a typed name, loaded again from the load panel, saved
// over the same name after the overwrite question, and plays on after the
// load (quick saves at later game turns). Pictures of the panels are kept in
// the build folder's test-artefacts/saves. Saved games made by the headless
// harness and spoilt where a record names a pool slot are refused from the
// load panel with a message while the game plays on.
#include <fstream>
#include <regex>

#include "support/GameProcessTest.h"

namespace {

constexpr const char* kMenuLiveForSaves = "Screen live: game menu; controls";

class SaveLoadProcessTest : public GameProcessTest
{
protected:
    SaveLoadProcessTest() : GameProcessTest("saves") {}

    bool WaitCount(const std::string& text, size_t count, double seconds = kPatience)
    {
        return WaitUntil([&](const std::string& log) { return Count(log, text) >= count; }, seconds);
    }

    // The game turns of the log's lines "<what> at game turn N", in order.
    std::vector<uint32_t> Turns(const std::string& what) const
    {
        std::vector<uint32_t> turns;
        const std::string log = Log();
        const std::regex line(what + " at game turn ([0-9]+)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            turns.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
        return turns;
    }

    // The game menu open (count: the menus seen so far, this one included).
    // A menu still open, as Back from a panel leaves it, is not closed again
    // by an Escape.
    void OpenGameMenu(size_t count)
    {
        const std::string log = Log();
        if (Count(log, kMenuLiveForSaves) >= count) {
            const size_t live = log.rfind(kMenuLiveForSaves);
            const size_t closed = log.rfind("Panel closed: game menu");
            if (closed == std::string::npos || closed < live)
                return;
        }
        for (int tries = 0; tries < 40; ++tries) {
            Key("Escape");
            if (WaitCount(kMenuLiveForSaves, count, 3.0))
                return;
        }
        FAIL() << "the game menu never came: " << Log();
    }

    // Menu, Save, the name typed, Enter (counts: the menus and save panels
    // seen so far, this one included).
    void SaveAs(const char* name, size_t menus, size_t panels)
    {
        OpenGameMenu(menus);
        if (HasFatalFailure())
            return;
        Click(0.5f, 0.425f);  // Save
        ASSERT_TRUE(WaitCount("Screen live: save game; controls", panels)) << Log();
        ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", name}), 0);
        Key("Return");
    }

    // Menu, Load, the first row loaded: the file is refused, the message
    // box shown and closed (counts: menus, boxes so far, this one included).
    void LoadRefused(const std::string& refusal, size_t menus, size_t boxes, const char* shot)
    {
        OpenGameMenu(menus);
        if (HasFatalFailure())
            return;
        Click(0.5f, 0.365f);  // Load
        ASSERT_TRUE(WaitCount("Screen live: load game; controls", boxes)) << Log();
        Click(0.29f, 0.665f);  // Load, the first (only) row selected
        ASSERT_TRUE(WaitLog(refusal)) << Log();
        ASSERT_TRUE(WaitCount("Screen live: message box; controls", boxes)) << Log();
        Shot(shot);
        Click(0.5f, 0.6f);     // OK
        Click(0.71f, 0.665f);  // Back, to the game menu
        ASSERT_TRUE(WaitCount(kMenuLiveForSaves, menus + 1)) << Log();
    }
};

// A saved game written by the headless harness on the level of the game
// folder, with where its parts lie.
struct HarnessSave
{
    std::vector<uint8_t> bytes;
    uint64_t sectionStart[30] = {};
    uint64_t extension = 0;
};

HarnessSave SaveWithTheHarness(const fs::path& game, const fs::path& level, const fs::path& file)
{
    HarnessSave s;
    std::string out;
    const int rc =
        RunTool({OT_HEADLESS_PROGRAM, "--level", level.string(), "--data", (game / "Orvane Tessel.Dat").string(),
                 "--players", "2", "--ai", "--turns", "3", "--save-at", "2", file.string(), "--layout"},
                &out);
    EXPECT_EQ(rc, 0) << out;
    const std::regex section("layout: section ([0-9]+) ([0-9]+) ([0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), section); it != std::sregex_iterator(); ++it)
        s.sectionStart[std::stoul((*it)[1].str()) % 30] = std::stoull((*it)[2].str());
    std::smatch m;
    if (std::regex_search(out, m, std::regex("layout: extension ([0-9]+)")))
        s.extension = std::stoull(m[1].str());
    std::ifstream in(file, std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return s;
}

uint32_t Word(const std::vector<uint8_t>& b, uint64_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The offset of the units' record in the extension section (its entries:
// owner, byte count, bytes).
uint64_t UnitsRecordOf(const HarnessSave& s)
{
    uint64_t at = s.extension + 5 + 4;
    const uint32_t entries = Word(s.bytes, at);
    at += 4;
    for (uint32_t i = 0; i < entries && at + 8 <= s.bytes.size(); ++i) {
        if (Word(s.bytes, at) == 6)
            return at + 8;
        at += 8 + Word(s.bytes, at + 4);
    }
    return 0;
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(SaveLoadProcessTest, ASkirmishSavedFromThePanelLoadsFromThePanelAndPlaysOn)
{
    StartToTheSkirmishSetUp();
    if (HasFatalFailure())
        return;
    Click(0.875f, 0.147f);
    ASSERT_TRUE(WaitLog("Skirmish map: ")) << Log();
    Click(0.85f, 0.92f);  // Start
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();

    const std::string written = "Saved game \"Riverside\" written";
    SaveAs("Riverside", 1, 1);
    if (HasFatalFailure())
        return;
    Shot("01_save_panel");
    ASSERT_TRUE(WaitLog(written)) << Log();
    ASSERT_TRUE(WaitCount("Screen live: game saved; controls", 1)) << Log();
    EXPECT_TRUE(fs::exists(m_Game / "Saved Games" / "Riverside.ot1"));
    Click(0.5f, 0.465f);  // OK: back to the game

    OpenGameMenu(2);
    if (HasFatalFailure())
        return;
    Click(0.5f, 0.365f);  // Load
    ASSERT_TRUE(WaitLog("Screen live: load game; controls")) << Log();
    Shot("02_load_panel");
    Click(0.29f, 0.665f);  // Load, the first (only) row selected
    ASSERT_TRUE(WaitLog("Saved game \"Riverside\" loaded")) << Log();
    const std::vector<uint32_t> saved = Turns(written);
    const std::vector<uint32_t> loaded = Turns("Saved game \"Riverside\" loaded");
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], saved[0]);
    ASSERT_TRUE(WaitCount("Application state 1 (in game)", 2)) << Log();

    // The loaded game plays on: quick saves until one is at a later turn.
    const std::string quick = "Saved game \"Quick Save\" written";
    bool later = false;
    for (int tries = 0; tries < 100 && !later; ++tries) {
        const size_t before = Count(Log(), quick);
        Key("ctrl+s");
        if (WaitCount(quick, before + 1, 5.0))
            later = Turns(quick).back() > loaded[0];
    }
    ASSERT_TRUE(later) << Log();
    Shot("03_loaded_and_playing");

    // The same name again: the question, then the file replaced.
    SaveAs("Riverside", 3, 2);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitCount("Screen live: overwrite save; controls", 1)) << Log();
    Shot("04_overwrite_question");
    Click(0.405f, 0.495f);  // Yes
    ASSERT_TRUE(WaitCount(written, 2)) << Log();
    EXPECT_GT(Turns(written).back(), loaded[0]);
    ASSERT_TRUE(WaitCount("Screen live: game saved; controls", 2)) << Log();
    Shot("05_saved_over");

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log();
}

TEST_F(SaveLoadProcessTest, SavedGamesNamingSlotsTheLevelCannotFillAreRefusedFromThePanelAndTheGamePlaysOn)
{
    // Two files of a harness game on a level of the game folder: one with a
    // static object in a slot far past the level's, one with a unit in the
    // slot past the pool. Every other byte is as the game writes it.
    const fs::path saves = m_Game / "Saved Games";
    fs::create_directories(saves);
    const HarnessSave harness =
        SaveWithTheHarness(m_Game, m_Game / "Levels" / "Test Crossing (4).kdk", m_Root / "harness.ot1");
    ASSERT_GT(harness.bytes.size(), 10000u);
    ASSERT_GT(harness.sectionStart[10], 0u);
    const uint64_t units = UnitsRecordOf(harness);
    ASSERT_NE(units, 0u);
    std::vector<uint8_t> statics = harness.bytes;
    // Version, capacity, active, count, then the first record's kind and handle.
    ASSERT_GT(Word(statics, harness.sectionStart[10] + 12), 0u);
    statics[harness.sectionStart[10] + 20] = 0x87;  // 4999
    statics[harness.sectionStart[10] + 21] = 0x13;
    std::vector<uint8_t> pool = harness.bytes;
    ASSERT_GT(Word(pool, units + 4), 0u);
    pool[units + 8] = 0xD0;  // the first unit's handle: slot 2000
    pool[units + 9] = 0x07;
    WriteBytes(saves / "Crafted.ot1", statics);

    StartToTheSkirmishSetUp();
    if (HasFatalFailure())
        return;
    Click(0.85f, 0.92f);  // Start
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();

    LoadRefused("refused: a static object's handle is beyond the level's static objects", 1, 1,
                "06_refused_static_object");
    if (HasFatalFailure())
        return;
    WriteBytes(saves / "Crafted.ot1", pool);
    LoadRefused("refused: a unit's record names a slot outside the pool or one taken twice", 2, 2, "07_refused_unit");
    if (HasFatalFailure())
        return;
    // Back in the game menu, which closes for the game.
    ASSERT_TRUE(WaitCount(kMenuLiveForSaves, 3)) << Log();
    Key("Escape");

    // The game was never torn down: it plays on from where it was.
    const std::string quick = "Saved game \"Quick Save\" written";
    std::vector<uint32_t> turns;
    for (int tries = 0; tries < 30 && turns.size() < 2; ++tries) {
        const size_t before = Count(Log(), quick);
        Key("ctrl+s");
        if (WaitCount(quick, before + 1, 5.0)) {
            const uint32_t turn = Turns(quick).back();
            if (turns.empty() || turn > turns.back())
                turns.push_back(turn);
        }
    }
    ASSERT_EQ(turns.size(), 2u) << Log();
    EXPECT_EQ(Count(Log(), "Application state 1 (in game)"), 1u) << Log();
    EXPECT_EQ(Count(Log(), "loaded at game turn"), 0u) << Log();
    EXPECT_EQ(Count(Errors(), "LOAD ERROR"), 0u) << Errors();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log();
}

}  // namespace
