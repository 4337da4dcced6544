// Two copies of the game on one display, each from its own folder, run
// folder and settings store; the fixture's game, window and log are those of
// the player last chosen with Use.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include "support/GameProcessTest.h"

// A UDP port that nothing on this machine uses now (the system's choice),
// so that games of tests running side by side do not meet.
inline std::string FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = 0;
    socklen_t n = sizeof(a);
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        close(s);
    return std::to_string(port);
}

class TwoGamesProcessTest : public GameProcessTest
{
protected:
    explicit TwoGamesProcessTest(const char* artefacts) : GameProcessTest(artefacts) {}

    struct Player
    {
        fs::path root, game;
        pid_t pid = -1;
        unsigned long window = 0;
        int width = 0, height = 0;
    };

    void SetUp() override
    {
        GameProcessTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Players[0].root = m_Root;
        m_Players[0].game = m_Game;
        // The second copy has its own folder, run folder (the game runs once
        // per run folder) and settings store.
        Player& second = m_Players[1];
        second.root = m_Root / "second";
        second.game = second.root / "game";
        fs::create_directories(second.root / "run");
        fs::permissions(second.root / "run", fs::perms::owner_all);
        fs::create_directories(second.root / "registry");
        fs::copy(m_Game, second.game, fs::copy_options::recursive);
        m_GamePort = FreeUdpPort();
        ASSERT_NE(m_GamePort, "0");
    }

    // The player's settings file with its "[Internet]" section replaced by
    // the lines.
    static void SetInternetSettings(const Player& p, const std::string& lines)
    {
        const fs::path ini = p.game / "Orvane_Tessel.ini";
        std::string text = ReadText(ini);
        const size_t at = text.find("[Internet]");
        if (at != std::string::npos) {
            const size_t next = text.find("\n[", at);
            text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
        }
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out << text << "\n[Internet]\n" << lines;
    }

    // Starts the current player's game on the test's own game port, with the
    // further arguments.
    void StartOnOwnPort(const std::vector<std::string>& args = {})
    {
        std::vector<std::string> all = {"-Port", m_GamePort};
        all.insert(all.end(), args.begin(), args.end());
        Start(false, all);
    }

    void TearDown() override
    {
        // What each copy wrote to its standard error (a sanitizer's report,
        // a crash) goes with a failure.
        if (HasFailure())
            for (int p : {0, 1}) {
                Use(p);
                const std::string errors = Errors();
                if (!errors.empty())
                    ADD_FAILURE() << "player " << p << " wrote to its standard error:\n" << errors;
            }
        Use(0);
        Player& second = m_Players[1];
        if (second.pid > 0) {
            kill(second.pid, SIGKILL);
            waitpid(second.pid, nullptr, 0);
            second.pid = -1;
        }
        GameProcessTest::TearDown();
    }

    // The fixture's game, window and log become those of the player.
    void Use(int index)
    {
        Player& was = m_Players[m_Current];
        was.pid = m_Pid;
        was.window = m_Window;
        was.width = m_Width;
        was.height = m_Height;
        m_Current = index;
        const Player& p = m_Players[index];
        m_Root = p.root;
        m_Game = p.game;
        m_Pid = p.pid;
        m_Window = p.window;
        m_Width = p.width;
        m_Height = p.height;
    }

    // The window of the current player's process.
    void FindOwnWindow()
    {
        std::string out;
        ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--all", "--pid", std::to_string(m_Pid), "--name",
                           "^Orvane Tessel Demo$"},
                          &out),
                  0);
        m_Window = std::stoul(out);
        ASSERT_EQ(RunTool({"xdotool", "getwindowgeometry", "--shell", std::to_string(m_Window)}, &out), 0);
        std::sscanf(out.c_str() + out.find("WIDTH="), "WIDTH=%d", &m_Width);
        std::sscanf(out.c_str() + out.find("HEIGHT="), "HEIGHT=%d", &m_Height);
        ASSERT_GT(m_Width, 0);
    }

    // The current player's window on top (the two windows overlap) with the
    // keyboard.
    void Focus()
    {
        RunTool({"xdotool", "windowraise", std::to_string(m_Window)});
        RunTool({"xdotool", "windowfocus", std::to_string(m_Window)});
    }

    // Clicks the point until the log says the text after its last line with
    // the anchor (a window that has just been raised may miss a first click,
    // and the other player's window, which overlaps it, may have come on top:
    // every retry raises the current one again); false when it never does.
    bool ClickUntil(float fx, float fy, const std::string& anchor, const std::string& text, int tries = 10)
    {
        for (int i = 0; i < tries; ++i) {
            if (i > 0)
                Focus();
            Click(fx, fy);
            if (WaitAfter(anchor, text, 3.0))
                return true;
        }
        return false;
    }

    // Starts the current player's game and takes it to the main menu's rest
    // pose.
    void ToMainMenu()
    {
        StartOnOwnPort();
        ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
        FindOwnWindow();
        Focus();
        Key("Escape");
        ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    }

    // Starts the current player's game and takes it to the direct-address
    // screen.
    void ToDirectAddress()
    {
        ToMainMenu();
        if (HasFatalFailure())
            return;
        Click(0.5f, 0.465f);  // Multiplayer
        ASSERT_TRUE(WaitLog("Screen live: multiplayer menu")) << Log();
        Click(0.5f, 0.435f);  // Direct address
        ASSERT_TRUE(WaitLog("Screen live: direct address")) << Log();
    }

    // On the direct-address screen: the address and the password typed, and
    // Join.
    void JoinAt(const char* address, const char* password = nullptr)
    {
        Click(0.595f, 0.325f);
        ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", address}), 0);
        if (password != nullptr) {
            Click(0.595f, 0.425f);
            ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", password}), 0);
        }
        Click(0.39f, 0.835f);  // Join
    }

    Player m_Players[2];
    int m_Current = 0;
    std::string m_GamePort;
};
