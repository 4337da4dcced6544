// End-to-end tests of the game's executable, run from a private copy of the
// game folder: start-up into the front end, the close on a termination
// signal, the single-instance rule and the start-up failure reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(OT_HAVE_X11)
#include <X11/Xlib.h>
#endif

#include "support/PrivateDisplay.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// How long a test waits for the game to reach a step or to exit. The waits
// end as soon as the step comes; the deadline only ends a test whose game
// never gets there, so it is generous enough for a machine busy with other
// work and for the sanitizer build.
constexpr double kPatience = 240.0;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class GameProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game's window takes the input focus, and on a display without a
        // window manager a second game window would take it away (which
        // pauses the start-up, as it should): each test has a display of its
        // own, or without a virtual X server they take turns on the display
        // they were given.
        if (!m_Display.Start()) {
            if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
                GTEST_SKIP() << "needs Xvfb or a display: run ./setup.sh";
            std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "wayland";
            for (char& c : display) {
                if (c == '/' || c == ':' || c == '.')
                    c = '_';
            }
            const std::string lock =
                "/tmp/ot_game_tests_display" + display + "-" + std::to_string(getuid()) + ".lock";
            m_DisplayLock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            ASSERT_GE(m_DisplayLock, 0);
            ASSERT_EQ(flock(m_DisplayLock, LOCK_EX), 0);
        }
        char pattern[] = "/tmp/ot_game_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Game = m_Root / "game";
        fs::copy(OT_GAME_DIR, m_Game, fs::copy_options::recursive);
        fs::remove(m_Game / "Orvane_Tessel.log");
        fs::create_directories(m_Root / "run");
        fs::permissions(m_Root / "run", fs::perms::owner_all);
        fs::create_directories(m_Root / "registry");
    }

    void TearDown() override
    {
        for (pid_t pid : m_Children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!m_Root.empty()) {
            std::error_code ec;
            fs::remove_all(m_Root, ec);
        }
        if (m_DisplayLock >= 0)
            close(m_DisplayLock);
        m_Display.Stop();
    }

    // Starts the game with the arguments; standard error goes to a file of
    // the given name.
    pid_t Start(const std::vector<std::string>& args, const std::string& errName = "stderr.txt")
    {
        std::vector<std::string> env = {
            "OT_WINDOWED=1",
            "OT_HEADLESS=1",
            "SDL_AUDIODRIVER=dummy",
            "XDG_RUNTIME_DIR=" + (m_Root / "run").string(),
            "OT_REGISTRY_DIR=" + (m_Root / "registry").string(),
            "HOME=" + m_Root.string(),
        };
        for (const char* keep : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "PATH", "ASAN_OPTIONS",
                                 "UBSAN_OPTIONS", "LSAN_OPTIONS", "LIBGL_ALWAYS_SOFTWARE"}) {
            if (std::find(m_EnvDrop.begin(), m_EnvDrop.end(), keep) != m_EnvDrop.end())
                continue;
            if (const char* v = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + v);
        }
        for (const std::string& e : m_EnvSet) {
            const std::string name = e.substr(0, e.find('=') + 1);
            std::erase_if(env, [&](const std::string& x) { return x.compare(0, name.size(), name) == 0; });
            env.push_back(e);
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        std::string exe = (m_Game / "Orvane_Tessel_Demo").string();
        std::vector<std::string> argStore = {exe};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errPath = (m_Root / errName).string();
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        if (rc == 0)
            m_Children.push_back(pid);
        return rc == 0 ? pid : -1;
    }

    // Waits up to `seconds` for the process to end; its exit code, or -1
    // when it still runs, or -2 when it died of a signal.
    int WaitExit(pid_t pid, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                std::erase(m_Children, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Waits up to `seconds` for the log to hold the text.
    bool WaitLog(const std::string& text, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (Log().find(text) != std::string::npos)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string Log() const { return ReadFile(m_Game / "Orvane_Tessel.log"); }
    std::string Err(const std::string& name = "stderr.txt") const { return ReadFile(m_Root / name); }

    // Changes to the game's environment: variables not passed on, and
    // "NAME=value" settings that replace the usual ones.
    std::vector<std::string> m_EnvDrop;
    std::vector<std::string> m_EnvSet;

    // Sets a key of the game folder's settings file.
    void SetIniValue(const std::string& key, const std::string& value)
    {
        std::string ini = ReadFile(m_Game / "Orvane_Tessel.ini");
        const size_t at = ini.find(key + "=");
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, ini.find('\n', at) - at, key + "=" + value);
        std::ofstream(m_Game / "Orvane_Tessel.ini", std::ios::binary | std::ios::trunc) << ini;
    }

    // A start-up that fails: exit status 1, what failed on standard error and
    // in the log, and no front end.
    void ExpectFailedStart(const std::string& what)
    {
        const pid_t pid = Start({"-skipsplash"});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, kPatience), 1) << Err() << Log();
        EXPECT_NE(Err().find(what), std::string::npos) << Err();
        const std::string log = Log();
        const size_t failed = log.find("Start-up failed: ");
        EXPECT_NE(failed, std::string::npos) << log;
        EXPECT_NE(log.find(what, failed), std::string::npos) << log;
        EXPECT_EQ(Log().find(kFrontEndState), std::string::npos);
    }

    static constexpr const char* kFrontEndState = "Application state 0 (front end)";

    fs::path m_Root;
    fs::path m_Game;
    std::vector<pid_t> m_Children;
    int m_DisplayLock = -1;
    PrivateDisplay m_Display;
};

const char* const kFrontEnd = "Application state 0 (front end)";

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

#if defined(OT_HAVE_X11)
// The window with the title, searched from `window` down (without a window
// manager the game's window is a child of the root).
Window FindWindowByTitle(Display* display, Window window, const char* title)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const bool match = std::string(name) == title;
        XFree(name);
        if (match)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = FindWindowByTitle(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The number of 32-bit words in the window's _NET_WM_ICON property (0 when
// the window or the property is missing).
unsigned long WindowIconWords(const char* title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    unsigned long words = 0;
    if (Window w = FindWindowByTitle(display, DefaultRootWindow(display), title)) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 16, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            format == 32)
            words = count;
        if (data != nullptr)
            XFree(data);
    }
    XCloseDisplay(display);
    return words;
}

// Asks the window to close the way a window manager's close button does.
bool RequestWindowClose(const char* title, double seconds)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window window = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while ((window = FindWindowByTitle(display, DefaultRootWindow(display), title)) == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (window != 0) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    return window != 0;
}

// Gives the input focus to a window of the test's own and back to the game's
// window, as switching to another program and back does. `between` runs while
// the other window has the focus.
template <typename Between>
bool SwitchAwayAndBack(const char* title, Between between)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window game = FindWindowByTitle(display, DefaultRootWindow(display), title);
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    bool ok = game != 0;
    XWindowAttributes attributes = {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    while (ok && std::chrono::steady_clock::now() < end) {
        if (XGetWindowAttributes(display, other, &attributes) != 0 && attributes.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ok = ok && attributes.map_state == IsViewable;
    if (ok) {
        XSetInputFocus(display, other, RevertToParent, CurrentTime);
        XSync(display, False);
        ok = between();
        XSetInputFocus(display, game, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    XDestroyWindow(display, other);
    XCloseDisplay(display);
    return ok;
}
#endif

TEST_F(GameProcessTest, ReachesTheFrontEndAndClosesOnTerminationSignal)
{
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    EXPECT_EQ(Log().find("Start-up error"), std::string::npos);
    EXPECT_EQ(Log().find("Introductory sequences"), std::string::npos);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
    const std::string log = Log();
    const size_t close = log.find("Close requested");
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_NE(log.find("Application state 11 (exit)", close), std::string::npos) << log;
    EXPECT_NE(log.find("Exit", close), std::string::npos) << log;
}

TEST_F(GameProcessTest, ClosingTheWindowRunsTheCloseSequenceOnceAndExitsWithZero)
{
#if !defined(OT_HAVE_X11)
    GTEST_SKIP() << "needs X11 to send the window's close";
#else
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    ASSERT_TRUE(RequestWindowClose("Orvane Tessel Demo", kPatience));
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
    const std::string log = Log();
    // The window's close and the quit that follows it are one close.
    EXPECT_EQ(CountOf(log, "Close requested"), 1u) << log;
    EXPECT_EQ(CountOf(log, "Application state 11 (exit)"), 1u) << log;
    EXPECT_NE(log.find("Exit", log.find("Close requested")), std::string::npos) << log;
#endif
}

TEST_F(GameProcessTest, TheWindowCarriesTheGamesIcon)
{
#if !defined(OT_HAVE_X11)
    GTEST_SKIP() << "needs X11 to read the window's icon";
#else
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    // Width, height, then 32 x 32 pixels.
    EXPECT_EQ(WindowIconWords("Orvane Tessel Demo"), 2u + 32u * 32u);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
#endif
}

TEST_F(GameProcessTest, SwitchingAwayInTheFrontEndKeepsItRunningAndClosable)
{
#if !defined(OT_HAVE_X11)
    GTEST_SKIP() << "needs X11 to move the input focus";
#else
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    ASSERT_TRUE(WaitLog("Window activated", kPatience)) << Log();
    ASSERT_TRUE(SwitchAwayAndBack("Orvane Tessel Demo", [&] { return WaitLog("Window deactivated", kPatience); }))
        << Log();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    while (CountOf(Log(), "Window activated") < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(CountOf(Log(), "Window activated"), 2u) << Log();
    // The front end stayed in its state the whole time.
    EXPECT_EQ(CountOf(Log(), "Application state"), 2u) << Log();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
    EXPECT_NE(Log().find("Application state 11 (exit)"), std::string::npos) << Log();
#endif
}

TEST_F(GameProcessTest, SecondCopyExitsAtOnceAndLeavesTheFirstRunning)
{
    const pid_t first = Start({"-skipsplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();

    const pid_t second = Start({"-skipsplash"}, "second.txt");
    ASSERT_GT(second, 0);
    // It did not run: a failed start's status.
    EXPECT_EQ(WaitExit(second, kPatience), 1);
    EXPECT_NE(Err("second.txt").find("Orvane Tessel is already running"), std::string::npos) << Err("second.txt");
    // The first copy has not ended (it only ends when asked, below).
    EXPECT_EQ(WaitExit(first, 0.0), -1) << "the first copy must keep running";
    EXPECT_NE(Log().find(kFrontEnd), std::string::npos) << "the second copy must not touch the first's log";
    // It ended before any start-up step and before opening a window.
    EXPECT_EQ(CountOf(Log(), "Start-up begins"), 1u) << Log();

    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitExit(first, kPatience), 0);
    // The first copy was still at work: it ran its own close.
    EXPECT_NE(Log().find("Close requested"), std::string::npos) << Log();
}

TEST_F(GameProcessTest, AStartKeepsThePreviousRunsLogBesideItsOwn)
{
    const fs::path previous = m_Game / "Orvane_Tessel.previous.log";
    fs::remove(previous);
    const pid_t first = Start({"-skipsplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    ASSERT_EQ(kill(first, SIGTERM), 0);
    ASSERT_EQ(WaitExit(first, kPatience), 0) << Err();
    const std::string firstLog = Log();
    ASSERT_NE(firstLog.find("Close requested"), std::string::npos) << firstLog;
    EXPECT_FALSE(fs::exists(previous)) << "nothing to keep before the first run";

    const pid_t second = Start({"-skipsplash"});
    ASSERT_GT(second, 0);
    // The new log starts afresh and says where the old one went (until it
    // does, the file read is still the first run's).
    ASSERT_TRUE(WaitLog("The previous run's log is kept as Orvane_Tessel.previous.log", kPatience)) << Log() << Err();
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    EXPECT_EQ(Log().find("Close requested"), std::string::npos) << Log();
    // The first run's log, whole, under the kept name.
    EXPECT_EQ(ReadFile(previous), firstLog);
    ASSERT_EQ(kill(second, SIGTERM), 0);
    EXPECT_EQ(WaitExit(second, kPatience), 0) << Err();
}

TEST_F(GameProcessTest, WithoutASoundDeviceTheLogSaysSoInOneLineAndTheTerminalNothing)
{
    // The ALSA back end asked for a sound card that is not there: the audio
    // library's own complaints must not reach the terminal.
    m_EnvSet = {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=ot_no_such_card"};
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
    EXPECT_EQ(CountOf(Log(), "Sound: no audio device"), 1u) << Log();
    EXPECT_EQ(Err().find("ALSA"), std::string::npos) << Err();
    EXPECT_EQ(Err().find("audio"), std::string::npos) << Err();
}

TEST_F(GameProcessTest, WithoutSkipSplashTheIntroductorySequencesPlayFirst)
{
    const pid_t pid = Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    const std::string log = Log();
    const size_t intro = log.find("Introductory sequences");
    ASSERT_NE(intro, std::string::npos) << log;
    EXPECT_LT(intro, log.find("Start-up complete"));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
}

TEST_F(GameProcessTest, AMissingOrDamagedSettingsFileIsNamedWithTheReasonAndEndsTheProgram)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(m_Game / "Orvane_Tessel.ini"); }, "the file is missing or cannot be opened"},
        {"no language character", [&] { SetIniValue("LanguageCharacter", ""); },
         "it has no [Language] LanguageCharacter"},
        {"no language string", [&] { SetIniValue("LanguageString", "000"); }, "it has no [Language] LanguageString"},
    };
    const std::string ini = ReadFile(m_Game / "Orvane_Tessel.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        ExpectFailedStart("Could not read INI file ");
        ExpectFailedStart("Orvane_Tessel.ini: " + std::string(c.reason));
        std::ofstream(m_Game / "Orvane_Tessel.ini", std::ios::binary | std::ios::trunc) << ini;
        fs::remove_all(m_Root / "run" / "Orvane Tessel Mutex.lock");
    }
}

TEST_F(GameProcessTest, EveryFailedStartUpSaysWhatFailedAndExitsWithOne)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* what;
    };
    const Case cases[] = {
        {"interface archive", [&] { fs::remove(m_Game / "Interface" / "Interface.KPX"); },
         "Could not load Interface.KPX"},
        {"text table", [&] { fs::remove(m_Game / "Interface" / "Text" / "Front_End.zte"); },
         "the text table Interface\\Text\\Front_End.zte could not be loaded"},
        {"language letter", [&] { SetIniValue("LanguageCharacter", "/"); },
         "the language letter in the settings file"},
        {"runtime folder",
         [&] {
             // The lock file's place is taken by a folder: it cannot be created.
             fs::create_directories(m_Root / "run" / "Orvane Tessel Mutex.lock");
         },
         "the single-instance lock file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path saved = m_Root / "saved";
        fs::remove_all(saved);
        fs::copy(m_Game, saved, fs::copy_options::recursive);
        c.spoil();
        ExpectFailedStart(c.what);
        fs::remove_all(m_Game);
        fs::rename(saved, m_Game);
        fs::remove_all(m_Root / "run" / "Orvane Tessel Mutex.lock");
    }
}

TEST_F(GameProcessTest, WithoutAUsableDisplayTheGameSaysSoAndExitsWithOne)
{
    // No display and no driver asked for: SDL must not fall back to drawing
    // off-screen, unseen.
    m_EnvDrop = {"DISPLAY", "WAYLAND_DISPLAY"};
    ExpectFailedStart("no usable display");
}

TEST_F(GameProcessTest, UnreadableSettingsStoreIsKeptAsideAndTheLogSaysSo)
{
    const fs::path folder = m_Root / "registry" / "Zorvan Entertainment" / "Orvane Tessel";
    fs::create_directories(folder);
    const std::string damaged = "\xEF\xBB\xBFsettings of another program\r\n";
    std::ofstream(folder / "Version 1.0.reg", std::ios::binary) << damaged;
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
    EXPECT_NE(Log().find("The settings store could not be read; it was kept as"), std::string::npos) << Log();
    EXPECT_EQ(ReadFile(folder / "Version 1.0.reg.unreadable"), damaged);
    EXPECT_EQ(ReadFile(folder / "Version 1.0.reg").rfind("OTREG 1\n", 0), 0u);
}

TEST_F(GameProcessTest, DamagedLinesOfTheSettingsStoreAreCopiedAsideAndTheLogSaysSo)
{
    const fs::path folder = m_Root / "registry" / "Zorvan Entertainment" / "Orvane Tessel";
    fs::create_directories(folder);
    const std::string store = "OTREG 1\nd\tSoundVolume\tnot a number\ns\tLast Player Name\tAki\n";
    std::ofstream(folder / "Version 1.0.reg", std::ios::binary) << store;
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog(kFrontEnd, kPatience)) << Log() << Err();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 0) << Err();
    const std::string path = (folder / "Version 1.0.reg").string();
    EXPECT_NE(Log().find("The settings store " + path +
                         " has 1 lines that could not be read; their settings take "
                         "their defaults, and the store as it was is kept as " +
                         path + ".damaged"),
              std::string::npos)
        << Log();
    EXPECT_EQ(ReadFile(folder / "Version 1.0.reg.damaged"), store);
    EXPECT_FALSE(fs::exists(folder / "Version 1.0.reg.unreadable"));
}

TEST_F(GameProcessTest, MissingModelsArchiveIsReportedWithItsErrorText)
{
    fs::remove(m_Game / "Models" / "Models.KPX");
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 1);
    const std::string err = Err();
    // The caption (text 16) and text 0 after a line feed.
    EXPECT_NE(err.find("Orvane Tessel could not start"), std::string::npos) << err;
    EXPECT_NE(err.find("\nThe models archive (models\\Models.KPX) could not be opened."), std::string::npos) << err;
    EXPECT_EQ(Log().find(kFrontEnd), std::string::npos);
}

TEST_F(GameProcessTest, MissingGameDataIsReportedWithItsErrorText)
{
    fs::remove(m_Game / "Orvane Tessel.Dat");
    const pid_t pid = Start({"-skipsplash"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, kPatience), 1);
    const std::string err = Err();
    EXPECT_NE(err.find("Orvane Tessel could not start"), std::string::npos) << err;
    EXPECT_NE(err.find("\nThe game data file \"Orvane Tessel.Dat\" could not be loaded."), std::string::npos) << err;
    EXPECT_NE(Log().find("Start-up error 11"), std::string::npos) << Log();
    EXPECT_EQ(Log().find(kFrontEnd), std::string::npos);
}

}  // namespace
