// Drawing never changes a game turn, end to end: a game of computer players
// saved by the headless harness (otheadless) is loaded twice. The real
// executable loads it from the load screen in a window and plays on while
// the camera moves over the map as a player moves it (the minimap, the arrow
// keys, the mouse wheel), and the player quick-saves now and then; the
// harness loads it and plays on without drawing anything. The windowed game
// logs no turn checksums of its own (a single-player game arms no sync
// checks), so each of its quick saves stands for its turn: the harness loads
// it and prints its state line (otheadless --state: the sync checksums of
// the units, the buildings and every other part of the game, among them the
// value the lockstep queues and logs for that turn, the random streams' draw
// counts and the humidity), and the harness's own game saved at the same
// turn must print the same line. The first quick save kept is the first one
// after the load, so the first turns the windowed game plays are checked;
// the others lie some turns apart. The view line of each quick save tells
// where the camera looked; it must have moved between them.
//
// Two games: two towns on the ridge level, as they grow and their first
// fights begin; and eight armies of swordsmen and archers on the ring level,
// each sent on a mission toward its neighbour, with the camera over the
// local player's army as it fights its neighbour's (its archers held in
// melee back off to spots of their shooting band).
// Pictures of the window at each kept save are kept in the build folder's
// test-artefacts/drawn-turns (named after the game), and both saved games of
// a turn that differs.
#include <cstdlib>
#include <regex>
#include <set>

#include "support/GameProcessTest.h"

namespace {

// Where the games start, what is compared and where the camera goes.
struct DrawnTurnsGame
{
    const char* name;  // of the pictures and of the saved games kept
    const char* level;
    std::vector<std::string> start;  // the harness's set-up of the game
    uint32_t startTurn;              // the harness saves the game there
    const char* saveName;
    // Quick saves compared: at least this many, each but the first at least
    // this many turns after the one before.
    int saves;
    uint32_t apart;
    // The points of the minimap clicked in turn (fractions of its square;
    // every clan's console has the minimap, control 161, in the same place).
    std::vector<std::pair<float, float>> minimap;
};

// Fewer turns between saves in the sanitizer build.
constexpr uint32_t Apart(uint32_t turns)
{
    return turns / OT_TEST_WORK_DIVISOR < 30 ? 30 : turns / OT_TEST_WORK_DIVISOR;
}

// Two computer players, each with a starting town, on the ridge level, saved
// at turn 700; their peasants work and their soldiers fight over the
// following hundreds of turns, in sight of the local player's town. The
// minimap points: the local player's town, the ground its people have seen,
// the other town.
const DrawnTurnsGame kRidgeTowns = {"ridge_towns",
                                    "Levels/Boulder Ridge (2).kdk",
                                    {"--players", "2", "--ai", "--start-mode", "1", "--seed", "57"},
                                    700,
                                    "Ridge Towns",
                                    3,
                                    Apart(100),
                                    {{0.2f, 0.85f}, {0.45f, 0.8f}, {0.85f, 0.35f}, {0.9f, 0.1f}, {0.65f, 0.7f}}};

// Eight computer players on the ring level, each given eight swordsmen and
// four archers and sent on a mission toward the next player's start (the
// harness's records), saved at turn 900 as the local player's army (around
// 260,70 of the 320 by 320 map) fights its neighbour's. The minimap points
// lie on that fight and on the ground around it.
const DrawnTurnsGame kRingArmies = {"ring_armies",
                                    "Levels/Center Ring (8).kdk",
                                    {"--players", "8", "--ai", "--truce", "--seed", "8", "--records",
                                     OT_SOURCE_DIR "/Tools/Headless/testdata/ai_mission_ring_records.txt"},
                                    900,
                                    "Ring Armies",
                                    4,
                                    Apart(50),
                                    {{0.81f, 0.77f}, {0.76f, 0.74f}, {0.84f, 0.72f}, {0.79f, 0.81f}}};

const char* const kScrollKeys[] = {"Right", "Up", "Left", "Down"};

// A control's rectangle in a screen's description (Data/screens/NAME.txt):
// x, y, w, h as fractions of the screen. False when the screen has no
// control of that id.
bool ScreenControlRect(const std::string& screen, uint32_t id, float rect[4])
{
    std::istringstream lines(ReadText(fs::path(OT_SOURCE_DIR) / "Data" / "screens" / (screen + ".txt")));
    const std::string wanted = " id=" + std::to_string(id) + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.find(wanted) == std::string::npos)
            continue;
        const char* const keys[4] = {" x=", " y=", " w=", " h="};
        for (int i = 0; i < 4; ++i) {
            const size_t at = line.find(keys[i]);
            rect[i] = at == std::string::npos ? 0.0f : std::strtof(line.c_str() + at + 3, nullptr);
        }
        return true;
    }
    return false;
}

class DrawnTurnsProcessTest : public GameProcessTest
{
protected:
    DrawnTurnsProcessTest() : GameProcessTest("drawn-turns") {}

    void TearDown() override
    {
        // A key left held would reach the next test's window.
        if (m_HeldKey != nullptr)
            RunTool({"xdotool", "keyup", m_HeldKey});
        GameProcessTest::TearDown();
    }

    // Runs the harness on the game's level in the private game folder (its
    // terrain's texture set, which gives the ground its kinds, is read from
    // the current folder as the game reads it from its own); its exit
    // status, and its standard output in out.
    int RunHeadless(const std::vector<std::string>& args, std::string* out)
    {
        const fs::path output = m_Root / "headless-out.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, m_Game.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (m_Root / "headless-err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> store = {OT_HEADLESS_PROGRAM, "--level", m_Level};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = -1;
        if (rc == 0)
            waitpid(pid, &status, 0);
        *out = ReadText(output);
        return rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The state line and the view of a saved game, as the harness loads it.
    void LoadedState(const fs::path& save, std::string* state, float view[2])
    {
        std::string out;
        ASSERT_EQ(RunHeadless({"--load", save.string(), "--turns", "0", "--state"}, &out), 0)
            << out << ReadText(m_Root / "headless-err.txt");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("(state [^\n]*)\nview ([-0-9.]+),([-0-9.]+)"))) << out;
        *state = m[1].str();
        view[0] = std::stof(m[2].str());
        view[1] = std::stof(m[3].str());
    }

    // A click at a point of a control of a screen, given as fractions of the
    // control's rectangle.
    void ClickControl(const std::string& screen, uint32_t id, float fx, float fy)
    {
        float r[4];
        ASSERT_TRUE(ScreenControlRect(screen, id, r)) << screen << " has no control " << id;
        Click(r[0] + fx * r[2], r[1] + fy * r[3]);
    }

    // One step of a player moving the view: a click on the minimap, or the
    // mouse wheel over the world, then an arrow key held down (released once
    // the next quick save is written).
    void MoveTheView(const DrawnTurnsGame& game, int step)
    {
        if (step % 2 == 0) {
            const std::pair<float, float>& p = game.minimap[static_cast<size_t>(step / 2) % game.minimap.size()];
            ClickControl("Console_Dragon", 161, p.first, p.second);
        } else {
            // Over the middle of the world the wheel tilts the view, one way
            // and then the other.
            ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(0.5f), Y(0.35f)}), 0);
            ASSERT_EQ(RunTool({"xdotool", "click", "--repeat", "2", step % 4 == 1 ? "5" : "4"}), 0);
        }
        if (HasFatalFailure())
            return;
        // The pointer rests in the middle of the world, away from the
        // screen's edges and the console.
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(0.5f), Y(0.35f)}), 0);
        m_HeldKey = kScrollKeys[step % 4];
        ASSERT_EQ(RunTool({"xdotool", "keydown", m_HeldKey}), 0);
    }

    void ReleaseTheKey()
    {
        if (m_HeldKey != nullptr)
            RunTool({"xdotool", "keyup", m_HeldKey});
        m_HeldKey = nullptr;
    }

    // The game turn of the last quick save the log names; 0 without one.
    uint32_t LastQuickSaveTurn() const
    {
        const std::string log = Log();
        const std::regex line("Saved game \"Quick Save\" written at game turn ([0-9]+)");
        uint32_t turn = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            turn = static_cast<uint32_t>(std::stoul((*it)[1].str()));
        return turn;
    }

    static size_t CountOf(const std::string& log, const std::string& text)
    {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    // The whole check for one game (see the top).
    void PlayDrawnAndNeverDrawn(const DrawnTurnsGame& game)
    {
        m_Level = game.level;
        const std::string prefix = std::string(game.name) + "_";
        // Saved games kept by an earlier run that failed.
        for (const fs::directory_entry& e : fs::directory_iterator(m_Shots))
            if (e.path().extension() == ".ot1" && e.path().filename().string().rfind(prefix, 0) == 0)
                fs::remove(e.path());
        // The common start, written by the harness into the game's saved games.
        fs::create_directories(m_Game / "Saved Games");
        const fs::path start = m_Game / "Saved Games" / (std::string(game.saveName) + ".ot1");
        const std::string startTurn = std::to_string(game.startTurn);
        std::vector<std::string> args = game.start;
        args.insert(args.end(), {"--turns", startTurn, "--save-at", startTurn, start.string()});
        std::string out;
        ASSERT_EQ(RunHeadless(args, &out), 0) << ReadText(m_Root / "headless-err.txt");
        ASSERT_TRUE(fs::exists(start));

        // The windowed game loads it from the load screen.
        Start();
        ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
        FindWindow();
        Key("Escape");
        ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
        ClickControl("Main_Menu", 359, 0.2f, 0.5f);  // Load Game (the item's text starts at its left)
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitLog("Screen live: load game; controls")) << Log();
        ClickControl("Load_Game", 423, 0.5f, 0.5f);  // Load: the only saved game, selected
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitLog("Saved game \"" + std::string(game.saveName) + "\" loaded at game turn " + startTurn))
            << Log();
        ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();

        // The camera moves while the game plays on; a quick save after each
        // move. The first save after the load is kept, then the first one at
        // least game.apart turns after the last one kept. (The deadline only
        // stops a game whose turns stopped.)
        const std::string quick = "Saved game \"Quick Save\" written at game turn ";
        std::vector<uint32_t> turns;
        uint32_t next = game.startTurn + 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
        for (int step = 0; static_cast<int>(turns.size()) < game.saves; ++step) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the game stopped short of turn " << next << "\n"
                                                                  << Log();
            MoveTheView(game, step);
            if (HasFatalFailure())
                return;
            const size_t before = CountOf(Log(), quick);
            Key("ctrl+s");
            ASSERT_TRUE(WaitUntil([&](const std::string& log) { return CountOf(log, quick) > before; })) << Log();
            ReleaseTheKey();
            const uint32_t turn = LastQuickSaveTurn();
            if (turn < next)
                continue;
            fs::copy_file(m_Game / "Saved Games" / "Quick Save.ot1",
                          m_Root / ("window-" + std::to_string(turn) + ".ot1"));
            Shot(prefix + std::to_string(turns.size() + 1) + "_kept_save");
            turns.push_back(turn);
            next = turn + game.apart;
        }
        kill(m_Pid, SIGTERM);
        EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();

        // Each kept turn: the harness's game saved at that turn holds the
        // windowed game's state, and the view moved over the kept saves (a
        // move may come before the view takes input on a busy machine, and
        // the minimap's clicks come back to the same places: between two
        // saves it may not have moved).
        std::set<std::pair<float, float>> views;
        for (uint32_t turn : turns) {
            const std::string name = std::to_string(turn);
            const fs::path window = m_Root / ("window-" + name + ".ot1");
            const fs::path headless = m_Root / ("headless-" + name + ".ot1");
            const std::string ran = std::to_string(turn - game.startTurn);
            ASSERT_EQ(
                RunHeadless({"--load", start.string(), "--turns", ran, "--save-at", ran, headless.string()}, &out), 0)
                << ReadText(m_Root / "headless-err.txt");
            std::string windowState, headlessState;
            float view[2], headlessView[2];
            LoadedState(window, &windowState, view);
            LoadedState(headless, &headlessState, headlessView);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(windowState.rfind("state " + name + " ", 0), 0u) << windowState;
            EXPECT_EQ(windowState, headlessState) << "turn " << turn << " of the windowed game differs";
            if (windowState != headlessState) {
                fs::copy_file(window, m_Shots / (prefix + "turn_" + name + "_window.ot1"),
                              fs::copy_options::overwrite_existing);
                fs::copy_file(headless, m_Shots / (prefix + "turn_" + name + "_headless.ot1"),
                              fs::copy_options::overwrite_existing);
            }
            std::printf("%s turn %u: %s; view %.2f,%.2f\n", game.name, turn, windowState.c_str(),
                        static_cast<double>(view[0]), static_cast<double>(view[1]));
            views.insert({view[0], view[1]});
        }
        EXPECT_GE(views.size(), 2u) << "the view never moved over the kept saves";
    }

    const char* m_HeldKey = nullptr;
    std::string m_Level;
};

TEST_F(DrawnTurnsProcessTest, AGameDrawnUnderAMovingCameraPlaysTheTurnsOfTheGameNeverDrawn)
{
    PlayDrawnAndNeverDrawn(kRidgeTowns);
}

// The archers of the local player's army and of its neighbour's, held in
// melee on the first turn after the load, back off to spots of their
// shooting band, as they do in the game never drawn.
TEST_F(DrawnTurnsProcessTest, ArmiesFightingUnderAMovingCameraPlayTheTurnsOfTheGameNeverDrawn)
{
    PlayDrawnAndNeverDrawn(kRingArmies);
}

}  // namespace
