// A long windowed game gives its memory back, end to end: the real
// executable loads an eight-player town start of computer players from the
// load screen, plays it for many turns in its window (units, buildings,
// fights, effects, the console and the minimap all drawn), quits it through
// the game menu and the statistics to the main menu, and then plays the same
// game a second time. The resident size (VmRSS of /proc) at the main menu
// after each game must stay within a tenth of what it was before the first,
// and the second game must not end, nor leave the menu, above the first.
//
// The turns of each game: OT_MEMORY_SOAK_TURNS (1,000 by default, about two
// minutes of play a game); bench/Shell/memory-soak.sh runs it longer and
// prints the figures. Turns are read from quick saves the test makes now and
// then (each removed at once, so the load screen lists only the start).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>

#include "support/GameProcessTest.h"

namespace {

constexpr const char* kSoakSaveName = "Memory Soak";
constexpr const char* kSoakQuickSaved = "Saved game \"Quick Save\" written at game turn ";
constexpr const char* kSoakGameMenuLive = "Screen live: game menu; controls";
constexpr uint32_t kSoakStartTurn = 2;

class MemoryProcessTest : public GameProcessTest
{
protected:
    MemoryProcessTest() : GameProcessTest("memory") {}

    // The game's resident size in KiB; 0 when it cannot be read.
    long ResidentKiB() const
    {
        std::ifstream in("/proc/" + std::to_string(m_Pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return 0;
    }

    // The game turn of the last quick save; 0 without one.
    uint32_t LastQuickSaveTurn() const
    {
        const std::string log = Log();
        const size_t at = log.rfind(kSoakQuickSaved);
        return at == std::string::npos
                   ? 0u
                   : static_cast<uint32_t>(std::stoul(log.substr(at + std::strlen(kSoakQuickSaved))));
    }

    // Waits until the text is in the log the count of times.
    bool WaitCount(const std::string& text, size_t count, double seconds = kPatience)
    {
        return WaitUntil([&](const std::string& log) { return Count(log, text) >= count; }, seconds);
    }

    // Game `game` (1 or 2): loads the start from the load screen and plays
    // it to at least turn `until`; the resident size at its last quick save.
    long PlayGame(size_t game, uint32_t until)
    {
        ClickLayout("Main_Menu", 359, 0.2f, 0.5f);  // Load Game
        if (HasFatalFailure())
            return 0;
        EXPECT_TRUE(WaitCount("Screen live: load game; controls", game)) << Log();
        ClickLayout("Load_Game", 423, 0.5f, 0.5f);  // Load: the only saved game, selected
        if (HasFatalFailure())
            return 0;
        EXPECT_TRUE(WaitCount(std::string("Saved game \"") + kSoakSaveName + "\" loaded at game turn", game)) << Log();
        EXPECT_TRUE(WaitCount("First game turn drawn", game)) << Log();
        if (HasFailure())
            return 0;
        // Quick saves until the turn is reached; the deadline (a tenth of a
        // second a turn, four times over) only stops a game whose turns
        // stopped.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration<double>(kPatience + 0.4 * static_cast<double>(until));
        long resident = 0;
        for (uint32_t turn = 0; turn < until;) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "game " << game << " stopped at turn " << turn << "\n" << Log();
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::seconds(10));
            const size_t before = Count(Log(), kSoakQuickSaved);
            // The pointer rests over the middle of the world, off the console.
            if (RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(0.5f), Y(0.35f)}) != 0) {
                ADD_FAILURE() << "xdotool failed";
                return 0;
            }
            Key("ctrl+s");
            if (!WaitUntil([&](const std::string& log) { return Count(log, kSoakQuickSaved) > before; })) {
                ADD_FAILURE() << "no quick save\n" << Log();
                return 0;
            }
            turn = LastQuickSaveTurn();
            resident = ResidentKiB();
            fs::remove(m_Game / "Saved Games" / "Quick Save.ot1");
            std::printf("game %zu turn %u: %ld KiB\n", game, turn, resident);
        }
        return resident;
    }

    // Quits the game through the game menu and the statistics; the resident
    // size once the main menu is back.
    long BackToTheMainMenu(size_t game)
    {
        bool open = false;
        for (int tries = 0; tries < 40 && !open; ++tries) {
            Key("Escape");
            open = WaitCount(kSoakGameMenuLive, game, 3.0);
        }
        EXPECT_TRUE(open) << "the game menu never came: " << Log();
        if (!open)
            return 0;
        Click(0.5f, 0.725f);  // Quit
        EXPECT_TRUE(WaitCount("Screen live: quit game; controls", game)) << Log();
        Click(0.5f, 0.475f);  // Quit, confirmed
        EXPECT_TRUE(WaitCount("Application state 0 (front end)", game + 1)) << Log();
        EXPECT_TRUE(WaitCount("Main menu intro begins", game + 1)) << Log();
        Click(0.5f, 0.93f);  // Continue
        Key("Escape");       // the intro to its rest pose
        EXPECT_TRUE(WaitAfter("Main menu intro begins", kMainMenuLive)) << Log();
        return ResidentKiB();
    }

    // A click at a point of a control of a screen (fractions of its box).
    void ClickLayout(const std::string& screen, unsigned id, float fx, float fy)
    {
        LayoutBox box;
        ASSERT_TRUE(ReadLayoutBox(screen, id, &box)) << screen << " has no control " << id;
        Click(box.x + fx * box.w, box.y + fy * box.h);
    }
};

TEST_F(MemoryProcessTest, ALongGameGivesItsMemoryBackAtTheMenuAndASecondGameGrowsNoFurther)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own bookkeeping fills the resident size";
#endif
    uint32_t turns = 1000;
    if (const char* v = std::getenv("OT_MEMORY_SOAK_TURNS"))
        turns = static_cast<uint32_t>(std::max(100l, std::atol(v)));

    // The start: eight computer players with their towns on the ring level,
    // written by the harness into the game's saved games.
    fs::create_directories(m_Game / "Saved Games");
    const fs::path start = m_Game / "Saved Games" / (std::string(kSoakSaveName) + ".ot1");
    std::string out;
    ASSERT_EQ(RunTool({OT_HEADLESS_PROGRAM, "--level", (m_Game / "Levels" / "Center Ring (8).kdk").string(), "--data",
                       (m_Game / "Orvane Tessel.Dat").string(), "--players", "8", "--ai", "--start-mode", "1", "--seed",
                       "1", "--turns", std::to_string(kSoakStartTurn), "--save-at", std::to_string(kSoakStartTurn),
                       start.string()},
                      &out),
              0)
        << out;

    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    const long before = ResidentKiB();
    ASSERT_GT(before, 0);
    std::printf("main menu before the first game: %ld KiB\n", before);

    const uint32_t until = kSoakStartTurn + turns;
    long inGame[2] = {}, after[2] = {};
    for (size_t game = 1; game <= 2; ++game) {
        inGame[game - 1] = PlayGame(game, until);
        if (HasFailure())
            return;
        after[game - 1] = BackToTheMainMenu(game);
        if (HasFailure())
            return;
        std::printf("main menu after game %zu: %ld KiB (%+.1f %%)\n", game, after[game - 1],
                    100.0 * static_cast<double>(after[game - 1] - before) / static_cast<double>(before));
    }

    // Within a tenth of the first menu's size after each game; the second
    // game's menu no higher than the first's, within a fortieth of the
    // menu's size (the allocators' and the display driver's own pools settle
    // a little differently from game to game), and its end within a tenth
    // (in a game the effects, particles and the driver's buffers live at the
    // moment's need, which the frames' real-time pacing moves by megabytes).
    const long slack = before / 40;
    for (long a : after)
        EXPECT_LE(a, before + before / 10)
            << "the main menu held " << a << " KiB after a game, " << before << " KiB before the first";
    EXPECT_LE(after[1], after[0] + slack) << "the menu grew from game to game";
    EXPECT_LE(inGame[1], inGame[0] + before / 10) << "the second game grew past the first";

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
