// Saved games from the game menu, end to end: a skirmish is saved from the
// save panel under a typed name, loaded again from the load panel, saved
// over the same name after the overwrite question, and plays on after the
// load (quick saves at later game turns). Pictures of the panels are kept in
// the build folder's test-artefacts/saves.
#include <regex>

#include "support/GameProcessTest.h"

namespace {

constexpr const char* kMenuLiveForSaves = "Screen live: game menu; controls";

class SaveLoadProcessTest : public GameProcessTest
{
protected:
    SaveLoadProcessTest() : GameProcessTest("saves") {}

    static size_t Count(const std::string& log, const std::string& text)
    {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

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

    void OpenGameMenu(size_t count)
    {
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
};

TEST_F(SaveLoadProcessTest, ASkirmishSavedFromThePanelLoadsFromThePanelAndPlaysOn)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    Key("Escape");
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    Click(0.5f, 0.375f);  // New Game
    ASSERT_TRUE(WaitLog("Screen live: single-player menu")) << Log();
    Click(0.5f, 0.375f);  // Skirmish
    ASSERT_TRUE(WaitLog("Screen live: skirmish set-up")) << Log();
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

}  // namespace
