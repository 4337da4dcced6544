// The windowed end-to-end tests' fixture: the real executable run from a
// private copy of the game folder on the display, driven by input injected
// with xdotool (the X test extension, as a player's mouse and keys would
// arrive). Each screen is recognised by the controls the game logs as live,
// never by pixels; every wait ends as soon as its log line comes; the
// deadlines only stop a game that never gets there.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(OT_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "support/PrivateDisplay.h"

extern char** environ;

namespace fs = std::filesystem;

constexpr double kPatience = 240.0;
// The skirmish set-up's match-type list, and its town-start row.
constexpr unsigned kSkirmishMatchCombo = 448;
constexpr int kSkirmishTownStartRow = 1;  // Field army, Town start, ...

constexpr const char* kMainMenuLive = "Screen live: main menu; controls 359 362 363 364 365";

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with its arguments; its exit status and standard output.
inline int RunTool(const std::vector<std::string>& args, std::string* out = nullptr)
{
    char pattern[] = "/tmp/ot_road_out_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    std::vector<std::string> store = args;
    std::vector<char*> argv;
    for (std::string& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (rc == 0)
        waitpid(pid, &status, 0);
    close(fd);
    if (out != nullptr)
        *out = ReadText(pattern);
    unlink(pattern);
    return rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Milliseconds of a log line's time stamp "[h:mm:ss.mmm]"; -1 when the line
// has none.
inline int64_t StampOf(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return -1;
    const size_t open = log.rfind('[', at);
    int h = 0, m = 0, s = 0, ms = 0;
    if (open == std::string::npos || std::sscanf(log.c_str() + open, "[%d:%d:%d.%d]", &h, &m, &s, &ms) != 4)
        return -1;
    return ((h * 60 + m) * 60 + s) * 1000LL + ms;
}

// A control's box on its screen, as the screen's description in Data/screens
// gives it (fractions of the screen), and the row height of its drop-down
// list (0 without one).
struct LayoutBox
{
    float x = 0, y = 0, w = 0, h = 0, row = 0;
    float MidX() const { return x + w / 2; }
    float MidY() const { return y + h / 2; }
    // The middle of row i of its drop-down list, which opens right below it.
    float RowY(int i) const { return y + h + row * (static_cast<float>(i) + 0.5f); }
};

// Reads the control of that id from the screen description file (its name in
// Data/screens, without ".txt"); false when there is none.
inline bool ReadLayoutBox(const std::string& screen, unsigned id, LayoutBox* out)
{
    std::istringstream lines(ReadText(fs::path(OT_SOURCE_DIR) / "Data" / "screens" / (screen + ".txt")));
    const std::string key = " id=" + std::to_string(id) + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.find(key) == std::string::npos)
            continue;
        const auto value = [&line](const char* name, float* v) {
            const std::string k = std::string(" ") + name + "=";
            const size_t at = line.find(k);
            if (at != std::string::npos)
                *v = std::stof(line.substr(at + k.size()));
        };
        value("x", &out->x);
        value("y", &out->y);
        value("w", &out->w);
        value("h", &out->h);
        value("list.rowheight", &out->row);
        return true;
    }
    return false;
}

// The game run from a private copy of the game folder on the test's display,
// its log read, input injected with xdotool and pictures of the window kept
// in the artefact folder's subfolder.
class GameProcessTest : public ::testing::Test
{
protected:
    explicit GameProcessTest(const char* artefacts) : m_Artefacts(artefacts) {}

    void SetUp() override
    {
        // Each test has a display of its own (the window takes the focus);
        // without a virtual X server the tests take turns on the display
        // they were given.
        if (!m_Display.Start()) {
            if (std::getenv("DISPLAY") == nullptr)
                GTEST_SKIP() << "needs Xvfb or a display: run ./setup.sh";
            std::string display = std::getenv("DISPLAY");
            for (char& c : display)
                if (c == '/' || c == ':' || c == '.')
                    c = '_';
            const std::string lock =
                "/tmp/ot_game_tests_display" + display + "-" + std::to_string(getuid()) + ".lock";
            m_DisplayLock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            ASSERT_GE(m_DisplayLock, 0);
            ASSERT_EQ(flock(m_DisplayLock, LOCK_EX), 0);
        }
        ASSERT_EQ(RunTool({"xdotool", "version"}), 0) << "xdotool is missing: run ./setup.sh";
        char pattern[] = "/tmp/ot_road_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Game = m_Root / "game";
        fs::copy(OT_GAME_DIR, m_Game, fs::copy_options::recursive);
        fs::remove(m_Game / "Orvane_Tessel.log");
        fs::create_directories(m_Root / "run");
        fs::permissions(m_Root / "run", fs::perms::owner_all);
        fs::create_directories(m_Root / "registry");
        m_Shots = fs::path(OT_ARTEFACT_DIR) / m_Artefacts;
        fs::create_directories(m_Shots);
    }

    void TearDown() override
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (!m_Root.empty()) {
            std::error_code ec;
            fs::remove_all(m_Root, ec);
        }
        if (m_DisplayLock >= 0)
            close(m_DisplayLock);
        m_Display.Stop();
    }

    // Starts the game; without the introductory sequences unless asked for,
    // with the further command-line arguments.
    void Start(bool splash = false, const std::vector<std::string>& args = {})
    {
        fs::remove(m_Game / "Orvane_Tessel.log");
        std::vector<std::string> env = {
            "OT_WINDOWED=1",
            "OT_HEADLESS=1",
            "SDL_AUDIODRIVER=dummy",
            "XDG_RUNTIME_DIR=" + (m_Root / "run").string(),
            "OT_REGISTRY_DIR=" + (m_Root / "registry").string(),
            "HOME=" + m_Root.string(),
        };
        for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                                 "LIBGL_ALWAYS_SOFTWARE"})
            if (const char* v = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + v);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = (m_Game / "Orvane_Tessel_Demo").string();
        std::vector<std::string> store = {exe};
        if (!splash)
            store.push_back("-skipsplash");
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = (m_Root / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Not the test program's output: a game left running by a test
        // program that died must not hold the test runner's pipe open.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&m_Pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Starts the game and waits for the main menu, its intro skipped to the
    // rest pose.
    void StartToTheMainMenu()
    {
        Start();
        ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
        FindWindow();
        Key("Escape");  // the intro to its rest pose
        ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    }

    // Starts the game and goes from the main menu through New Game to the
    // tutorial menu.
    void StartToTheTutorialMenu()
    {
        StartToTheMainMenu();
        if (HasFatalFailure())
            return;
        Click(0.5f, 0.375f);  // New Game
        ASSERT_TRUE(WaitLog("Screen live: single-player menu; controls")) << Log();
        Click(0.5f, 0.475f);  // Tutorials
        ASSERT_TRUE(WaitLog("Screen live: tutorial menu; controls")) << Log();
    }

    // Starts the game and goes from the main menu through New Game to the
    // skirmish set-up.
    void StartToTheSkirmishSetUp()
    {
        StartToTheMainMenu();
        if (HasFatalFailure())
            return;
        Click(0.5f, 0.375f);  // New Game
        ASSERT_TRUE(WaitLog("Screen live: single-player menu; controls")) << Log();
        Click(0.5f, 0.375f);  // Skirmish
        ASSERT_TRUE(WaitLog("Screen live: skirmish set-up; controls")) << Log();
    }

    // A town start on the first map of the skirmish set-up, to its first
    // drawn turn.
    void StartATownStart()
    {
        StartToTheSkirmishSetUp();
        if (HasFatalFailure())
            return;
        LayoutBox match;
        ASSERT_TRUE(ReadLayoutBox("Main_Menu2_Skirmish_Demo", kSkirmishMatchCombo, &match));
        ASSERT_GT(match.row, 0.0f);
        const std::string chosen = "Skirmish choice: control " + std::to_string(kSkirmishMatchCombo) + ", Town start";
        for (int tries = 0; tries < 20 && !WaitLog(chosen, 3.0); ++tries) {
            Click(match.MidX(), match.MidY());
            Click(match.MidX(), match.RowY(kSkirmishTownStartRow));
        }
        ASSERT_TRUE(WaitLog(chosen, 1.0)) << Log();
        Click(0.875f, 0.147f);  // the first map of the list
        ASSERT_TRUE(WaitLog("Skirmish map: ")) << Log();
        Click(0.85f, 0.92f);  // Start
        ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
    }

    // The first capture of the pattern in the log after the anchor's last
    // line (the whole log for an empty anchor); empty while there is none.
    std::string FindAfter(const std::string& anchor, const std::string& pattern)
    {
        const std::string log = Log();
        const size_t from = anchor.empty() ? 0 : log.rfind(anchor);
        if (from == std::string::npos)
            return {};
        std::smatch m;
        const std::string rest = log.substr(from);
        return std::regex_search(rest, m, std::regex(pattern)) ? m[1].str() : std::string();
    }

    bool WaitFindAfter(const std::string& anchor, const std::string& pattern, std::string* out,
                       double seconds = kPatience)
    {
        return WaitUntil(
            [&](const std::string&) {
                *out = FindAfter(anchor, pattern);
                return !out->empty();
            },
            seconds);
    }

    // A click at a place the game logged ("0.310 0.762").
    void ClickAt(const std::string& place, const char* button = "1")
    {
        float x = 0, y = 0;
        ASSERT_EQ(std::sscanf(place.c_str(), "%f %f", &x, &y), 2) << place;
        Click(x, y, button);
    }

    // The first peasant out of the hut, selected with the console's
    // idle-peasant button (made again when the button went while the peasant
    // walked clear of the door): the place of its build menu's button for the
    // kind, empty when it never showed.
    std::string SelectIdlePeasantForBuildButton(int kind)
    {
        const std::string button = "Console build menu:[^\\n]* kind " + std::to_string(kind) + " at ([0-9.]+ [0-9.]+);";
        std::string idle, place;
        for (int tries = 0; tries < 10 && place.empty(); ++tries) {
            if (!WaitFindAfter("First game turn drawn", "Console button live: idle peasant \\(48\\) at ([0-9. ]+)",
                               &idle))
                return {};
            ClickAt(idle);
            if (HasFatalFailure())
                return {};
            WaitFindAfter("First game turn drawn", button, &place, 3.0);
        }
        return place;
    }

    // The pointer brought to a point of the view as a hand would (the ghost
    // follows it), then a right click there.
    void RightClickAsAHand(float fx, float fy)
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx - 0.05f), Y(fy)}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx), Y(fy)}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Click(fx, fy, "3");
    }

    // With a building's ghost on the pointer: right clicks where the player
    // looks for room, from a little above the middle of the view outward,
    // until the placement of the kind is sent ("Placement sent: kind K");
    // the point it was sent from, or (-1, -1).
    std::pair<float, float> PlaceWhereItFits(int kind)
    {
        static const float kSites[][2] = {{0.5f, 0.2f},  {0.35f, 0.2f}, {0.65f, 0.2f},
                                          {0.5f, 0.1f},  {0.3f, 0.35f}, {0.7f, 0.35f}};
        const std::string sent = "Placement sent: kind " + std::to_string(kind) + " ";
        const size_t before = Count(Log(), sent);
        for (const auto& at : kSites) {
            RightClickAsAHand(at[0], at[1]);
            if (HasFatalFailure())
                break;
            if (WaitUntil([&](const std::string& log) { return Count(log, sent) > before; }, 3.0))
                return {at[0], at[1]};
        }
        return {-1.0f, -1.0f};
    }

    // How often the text holds what.
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // The exit status once the game ended within the time; -1 while it runs.
    int WaitExit(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Waits until the log satisfies the test; false when the time is up or
    // the game ended first.
    bool WaitUntil(const std::function<bool(const std::string& log)>& done, double seconds = kPatience)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (done(Log()))
                return true;
            if (std::chrono::steady_clock::now() > end || (m_Pid > 0 && waitpid(m_Pid, nullptr, WNOHANG) == m_Pid))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool WaitLog(const std::string& text, double seconds = kPatience)
    {
        return WaitUntil([&text](const std::string& log) { return log.find(text) != std::string::npos; }, seconds);
    }

    // Waits until the text follows the last line with the anchor.
    bool WaitAfter(const std::string& anchor, const std::string& text, double seconds = kPatience)
    {
        return WaitUntil(
            [&](const std::string& log) {
                const size_t at = log.rfind(anchor);
                return at != std::string::npos && log.find(text, at) != std::string::npos;
            },
            seconds);
    }

    std::string Log() const { return ReadText(m_Game / "Orvane_Tessel.log"); }

    // The first capture of the pattern in the log's last line holding the
    // prefix (the line taken from the prefix on); empty while there is none.
    std::string FromLastLine(const std::string& prefix, const std::string& pattern) const
    {
        const std::string log = Log();
        const size_t from = log.rfind(prefix);
        if (from == std::string::npos)
            return {};
        const std::string line = log.substr(from, log.find('\n', from) - from);
        std::smatch m;
        return std::regex_search(line, m, std::regex(pattern)) ? m[1].str() : std::string();
    }

    // Waits until FromLastLine gives a capture, and gives it.
    bool WaitLastLine(const std::string& prefix, const std::string& pattern, std::string* out,
                      double seconds = kPatience)
    {
        return WaitUntil(
            [&](const std::string&) {
                *out = FromLastLine(prefix, pattern);
                return !out->empty();
            },
            seconds);
    }

    // What the game wrote to its standard error (sanitizer reports land here).
    std::string Errors() const { return ReadText(m_Root / "stderr.txt"); }

    // The game's window and its size.
    void FindWindow()
    {
        std::string out;
        ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--name", "^Orvane Tessel Demo$"}, &out), 0);
        m_Window = std::stoul(out);
        ASSERT_EQ(RunTool({"xdotool", "getwindowgeometry", "--shell", std::to_string(m_Window)}, &out), 0);
        std::sscanf(out.c_str() + out.find("WIDTH="), "WIDTH=%d", &m_Width);
        std::sscanf(out.c_str() + out.find("HEIGHT="), "HEIGHT=%d", &m_Height);
        ASSERT_GT(m_Width, 0);
        RunTool({"xdotool", "windowfocus", std::to_string(m_Window)});
    }

    std::string X(float fx) const { return std::to_string(static_cast<int>(fx * static_cast<float>(m_Width))); }
    std::string Y(float fy) const { return std::to_string(static_cast<int>(fy * static_cast<float>(m_Height))); }

    // A left click at a point of the window (fractions of its size).
    void Click(float fx, float fy, const char* button = "1")
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx), Y(fy)}), 0);
        ASSERT_EQ(RunTool({"xdotool", "click", button}), 0);
    }
    void Drag(float x0, float y0, float x1, float y1)
    {
        const std::string w = std::to_string(m_Window);
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, X(x0), Y(y0), "mousedown", "1"}), 0);
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, X((x0 + x1) / 2), Y((y0 + y1) / 2)}), 0);
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, X(x1), Y(y1), "mouseup", "1"}), 0);
    }
    void Key(const char* key) { ASSERT_EQ(RunTool({"xdotool", "key", key}), 0); }

    // Keeps a picture of the window (binary PPM) as a test artefact.
    // Takes the picture until it passes the check (the game draws at its own
    // pace: the fades of a screen end when they end, not at a set time).
    template <class Check> bool ShotUntil(const std::string& shot, Check check)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
        while (std::chrono::steady_clock::now() < end) {
            Shot(shot);
            if (check())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void Shot(const std::string& name)
    {
#if defined(OT_HAVE_X11)
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // A window that has gone (the game ended or failed) is a failed
        // picture, not the end of the test program (Xlib's default handler
        // exits the process).
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XImage* image = XGetImage(display, m_Window, 0, 0, static_cast<unsigned>(m_Width),
                                  static_cast<unsigned>(m_Height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            std::ofstream out(m_Shots / (name + ".ppm"), std::ios::binary | std::ios::trunc);
            out << "P6 " << m_Width << " " << m_Height << " 255\n";
            for (int y = 0; y < m_Height; ++y)
                for (int x = 0; x < m_Width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    const char rgb[3] = {static_cast<char>((p >> 16) & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                                         static_cast<char>(p & 0xFF)};
                    out.write(rgb, 3);
                }
            XDestroyImage(image);
        }
        XCloseDisplay(display);
        EXPECT_NE(image, nullptr) << name;
#else
        (void)name;
#endif
    }

    // A kept picture's pixels, three bytes a pixel, row by row from the top.
    // False when the file is missing or not a binary PPM; a short file
    // leaves the missing pixels black.
    bool ReadShot(const std::string& name, int* width, int* height, std::vector<unsigned char>* rgb) const
    {
        std::ifstream in(m_Shots / (name + ".ppm"), std::ios::binary);
        std::string magic;
        int depth = 0;
        in >> magic >> *width >> *height >> depth;
        in.get();
        if (!in || magic != "P6" || *width <= 0 || *height <= 0)
            return false;
        rgb->assign(static_cast<size_t>(*width) * *height * 3, 0);
        in.read(reinterpret_cast<char*>(rgb->data()), static_cast<std::streamsize>(rgb->size()));
        return true;
    }

    // Colours (to 5 bits a channel) inside a box of a kept picture (fractions
    // of its size): a drawn picture or text shows several, a blank box one.
    // `bits` of each channel tell colours apart (8: every distinct colour).
    size_t BoxColours(const std::string& name, float bx, float by, float bw, float bh, int bits = 5) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &w, &h, &rgb))
            return 0;
        const int drop = 8 - bits;
        std::set<uint32_t> seen;
        for (int y = static_cast<int>(by * h); y < static_cast<int>((by + bh) * h) && y < h; ++y)
            for (int x = static_cast<int>(bx * w); x < static_cast<int>((bx + bw) * w) && x < w; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                seen.insert(static_cast<uint32_t>(p[0] >> drop) << 16 | static_cast<uint32_t>(p[1] >> drop) << 8 |
                            static_cast<uint32_t>(p[2] >> drop));
            }
        return seen.size();
    }

    // Colours (to 5 bits a channel) of the top `share` of a kept picture,
    // sampled every fourth pixel: a drawn world shows many, a blank one few.
    size_t ShotColours(const std::string& name, float share) const
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &width, &height, &rgb))
            return 0;
        std::vector<bool> seen(1u << 15, false);
        size_t count = 0;
        const int rows = static_cast<int>(static_cast<float>(height) * share);
        for (int y = 0; y < rows; y += 4)
            for (int x = 0; x < width; x += 4) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                const unsigned key = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
                if (!seen[key]) {
                    seen[key] = true;
                    ++count;
                }
            }
        return count;
    }

    const char* m_Artefacts;
    fs::path m_Root, m_Game, m_Shots;
    pid_t m_Pid = -1;
    int m_DisplayLock = -1;
    PrivateDisplay m_Display;
    unsigned long m_Window = 0;
    int m_Width = 0, m_Height = 0;
};
