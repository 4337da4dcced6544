// A hero's gear ability used from the console, end to end: the headless
// harness writes a game on a small meadow in which the local player has a
// hero of the keep (kind 87, whose own gear 30 casts the mending circle,
// ability 1) and, three paces away, a swordsman hurt to less than a third of
// his health (no healer of his side is near, so nothing mends him but his
// slow regeneration). The real executable loads it from the load screen;
// the player brings the view to them with the minimap, clicks the hero in
// the world, finds the gear's ability button in the console's unit grid
// (where the console's log says it is) and clicks it. What the game did is
// read from its log: the swordsman's health rose by the quarter of his
// health that the circle gives. Pictures are kept in the build folder's
// test-artefacts/hero-ability.
#include <cmath>
#include <regex>

#include "support/GameProcessTest.h"
#include "support/MeadowLevel.h"

namespace {

const std::string kHeroMeadow = MeadowLevel("A Hero Meadow", "A hero and a hurt swordsman on a meadow.", 6, 58);
constexpr const char* kHeroSaveName = "Hero Meadow";
constexpr const char* kHeroGridLog = "Console unit grid:";
constexpr unsigned kHeroMeadowMinimap = 161;

// Player 0's hero and swordsman near its start, the swordsman (pool slot 5:
// the two players' start armies hold slots 0..3) hurt by 70 of his 100
// points; player 1's start army (slots 2 and 3) falls at once, and a unit
// of a kind without a model far away keeps player 1 in the game.
constexpr const char* kHeroRecords = "0 create_unit 87 0 8 20\n"
                                     "0 create_unit 10 0 11 20\n"
                                     "0 create_unit 4 1 60 44\n"
                                     "1 damage 5 70 0 -1\n"
                                     "1 damage 2 10000 0 -1\n"
                                     "1 damage 3 10000 0 -1\n";

class HeroAbilityProcessTest : public GameProcessTest
{
protected:
    HeroAbilityProcessTest() : GameProcessTest("hero-ability") {}

    // The capture of the pattern in the log's last line of the unit grid;
    // empty while there is none.
    std::string FromGrid(const std::string& pattern) const { return FromLastLine(kHeroGridLog, pattern); }

    bool WaitGrid(const std::string& pattern, std::string* out, double seconds = kPatience)
    {
        return WaitLastLine(kHeroGridLog, pattern, out, seconds);
    }

    // The game written by the harness into the game's saved games, loaded
    // from the load screen to its first drawn turn.
    void LoadTheHeroMeadow()
    {
        InstallLevel(m_Game, kHeroMeadow, "A Hero Meadow (2).kdk");
        if (HasFatalFailure())
            return;
        const fs::path records = m_Root / "hero_records.txt";
        std::ofstream(records) << kHeroRecords;
        fs::create_directories(m_Game / "Saved Games");
        std::string out;
        ASSERT_EQ(
            RunTool({OT_HEADLESS_PROGRAM, "--level", (m_Game / "Levels" / "A Hero Meadow (2).kdk").string(), "--data",
                     (m_Game / "Orvane Tessel.Dat").string(), "--truce", "--records", records.string(), "--turns", "10",
                     "--save-at", "10", (m_Game / "Saved Games" / (std::string(kHeroSaveName) + ".ot1")).string()},
                    &out),
            0)
            << out;
        StartToTheMainMenu();
        if (HasFatalFailure())
            return;
        LayoutBox load, chosen;
        ASSERT_TRUE(ReadLayoutBox("Main_Menu", 359, &load));
        ASSERT_TRUE(ReadLayoutBox("Load_Game", 423, &chosen));
        Click(load.x + 0.2f * load.w, load.MidY());  // Load Game (the item's text starts at its left)
        ASSERT_TRUE(WaitLog("Screen live: load game; controls")) << Log();
        Click(chosen.MidX(), chosen.MidY());  // Load: the only saved game, selected
        ASSERT_TRUE(WaitLog("Saved game \"" + std::string(kHeroSaveName) + "\" loaded at game turn 10")) << Log();
        ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
    }
};

TEST_F(HeroAbilityProcessTest, AHeroClickedInTheWorldHealsAHurtSwordsmanWithHisGearsButton)
{
    LoadTheHeroMeadow();
    if (HasFatalFailure())
        return;
    Shot("01_loaded");

    // The player clicks the minimap where his two units show (the map is 64
    // by 48, drawn across the minimap's width and in the middle of its
    // height, north up) and clicks the hero where the view shows him: the
    // console shows the hero alone, with his gear's ability button ready and
    // not yet on.
    LayoutBox minimap;
    ASSERT_TRUE(ReadLayoutBox("Console_Dragon", kHeroMeadowMinimap, &minimap));
    const size_t beforeLook = Log().size();
    Click(minimap.x + minimap.w * (9.5f / 64.0f), minimap.y + minimap.h * (1.0f - (0.75f * 20.0f / 48.0f + 0.125f)));
    std::string hero;
    ASSERT_TRUE(WaitUntil([&](const std::string& log) {
        const size_t at = log.find("View at rest at ", beforeLook);
        if (at == std::string::npos)
            return false;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        std::smatch m;
        if (std::regex_search(line, m, std::regex("kind 87 of player 0 at ([0-9.]+ [0-9.]+);")))
            hero = m[1].str();
        return true;
    })) << Log();
    Shot("02_looked_at_the_hero");
    ASSERT_FALSE(hero.empty()) << Log();
    const std::string heroAlone = "^" + std::string(kHeroGridLog) +
                                  " slot 0 unit [0-9]+ kind 87 of player 0 health [0-9]+% gear 30 ability 1 at "
                                  "([0-9.]+ [0-9.]+);\\s*$";
    std::string button;
    ClickAt(hero);
    if (HasFatalFailure())
        return;
    WaitGrid(heroAlone, &button, 30.0);
    ASSERT_FALSE(button.empty()) << Log();
    Shot("03_hero_selected");

    const size_t beforeCast = Log().size();
    ClickAt(button);
    if (HasFatalFailure())
        return;
    // The circle mends the swordsman by a quarter of his 100 points at once.
    const std::regex healed(
        "Unit [0-9]+ \\(kind 10 of player 0\\): health ([0-9]+) -> ([0-9]+) by ability 1 of player 0");
    std::smatch m;
    std::string text;
    ASSERT_TRUE(WaitUntil([&](const std::string& log) {
        text = log;
        return std::regex_search(text, m, healed);
    })) << Log();
    Shot("04_swordsman_healed");
    // Nothing mended him before the player asked.
    EXPECT_FALSE(std::regex_search(text.substr(0, beforeCast), healed)) << Log();
    const int before = std::stoi(m[1].str()), after = std::stoi(m[2].str());
    std::printf("%s\n", m[0].str().c_str());
    EXPECT_LT(before, 66) << Log();
    EXPECT_EQ(after - before, 25) << Log();
    // While the circle is cast, and until the hero may cast it again, his
    // button is greyed.
    const std::regex greyed("Console unit grid: slot 0 unit [0-9]+ kind 87 of player 0 health [0-9]+% gear 30 "
                            "ability 1 at [0-9.]+ [0-9.]+ \\(not now\\)");
    EXPECT_TRUE(
        WaitUntil([&](const std::string& log) { return std::regex_search(log.substr(beforeCast), greyed); }, 30.0))
        << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
