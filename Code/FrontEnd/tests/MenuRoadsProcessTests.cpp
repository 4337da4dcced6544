// Where the network game's roads end, in the real program: a join that finds
// nobody, a host that leaves the room, a player removed by the host, and the
// statistics after a network game each land on the screen a player expects,
// with the message that says why; the command line's host and join open the
// staging rooms by themselves; a local-network game found by the browser's
// own search stays selected between the search's answers and is joined by a
// click; a host whose game port another program holds is told that the
// game could not be hosted and stays where it was; a joining player whose
// file of the map's name is another map receives the host's beside it and
// plays the same game. Pictures of the steps are
// kept in the build folder's test-artefacts/menu-roads. Every wait ends at
// its log line; the deadlines only stop a game that never gets there.
#include "support/TwoGamesProcessTest.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kHostRoomLive = "Screen live: host staging room";
constexpr const char* kClientRoomLive = "Screen live: client staging room";
constexpr const char* kOwnSlot = "Staging room: slot 1 is this player's";
constexpr const char* kDirectAddressLive = "Screen live: direct address";
constexpr const char* kBoxText = "Message box text: ";
constexpr const char* kHostFailed = "Message box text: The game could not be hosted.";

class MenuRoadsProcessTest : public TwoGamesProcessTest
{
protected:
    MenuRoadsProcessTest() : TwoGamesProcessTest("menu-roads") {}

    void TearDown() override
    {
        ReleaseGamePort();
        if (m_Master > 0) {
            kill(m_Master, SIGKILL);
            waitpid(m_Master, nullptr, 0);
            m_Master = -1;
        }
        TwoGamesProcessTest::TearDown();
    }

    // Starts our list server with the settings; what it says goes to a file
    // of the test's folder.
    void StartMaster(const std::string& settings)
    {
        m_MasterDir = m_Root;
        {
            std::ofstream out(m_MasterDir / "master.ini", std::ios::binary);
            out << settings;
        }
        const std::string ini = (m_MasterDir / "master.ini").string();
        const std::string said = (m_MasterDir / "master.txt").string();
        std::vector<std::string> store = {OT_OTMASTER, "--settings", ini};
        std::vector<char*> argv;
        for (std::string& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&m_Master, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    std::string MasterSaid() const { return ReadText(m_MasterDir / "master.txt"); }
    bool WaitMaster(const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
        while (MasterSaid().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    pid_t m_Master = -1;
    fs::path m_MasterDir;

    // The test holds the game's UDP port as another program would: a socket
    // bound to it on every address, until released.
    void HoldGamePort()
    {
        m_Held = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_Held, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(m_GamePort)));
        ASSERT_EQ(bind(m_Held, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << "port " << m_GamePort;
    }
    void ReleaseGamePort()
    {
        if (m_Held >= 0)
            close(m_Held);
        m_Held = -1;
    }
    int m_Held = -1;

    // How often the log says the text.
    size_t CountInLog(const std::string& text) const
    {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++n;
        return n;
    }

    // With the host-failed box up: the box's OK clicked, then the screen's
    // Host button, until the log says the text once more than before
    // (a click on a box that is still fading in may be missed; a click on
    // Host with the box up reaches nothing).
    bool DismissAndHostUntil(float hostX, float hostY, const std::string& text)
    {
        const size_t before = CountInLog(text);
        for (int tries = 0; tries < 10; ++tries) {
            Click(0.5f, 0.6f);  // the box's OK
            Click(hostX, hostY);
            if (WaitUntil([&](const std::string&) { return CountInLog(text) > before; }, 3.0))
                return true;
        }
        return false;
    }

    // From the main menu to the game browser of the multiplayer menu's
    // button (its height on the menu).
    void ToBrowser(float button)
    {
        ToMainMenu();
        if (HasFatalFailure())
            return;
        Click(0.5f, 0.465f);  // Multiplayer
        ASSERT_TRUE(WaitLog("Screen live: multiplayer menu")) << Log();
        // (The Internet browser comes up under the box of its list's
        // progress; the buttons are as wide as their texts.)
        bool open = false;
        for (int tries = 0; tries < 10 && !open; ++tries) {
            Click(0.4f, button);
            open = WaitUntil(
                [](const std::string& log) {
                    const size_t menu = log.rfind("Screen live: multiplayer menu");
                    return log.find("Screen live: game browser", menu) != std::string::npos ||
                           log.find("Screen live: message box", menu) != std::string::npos;
                },
                3.0);
        }
        ASSERT_TRUE(open) << Log();
    }

    // True when, after the last line with the anchor, the log says both
    // texts, the first before the second.
    bool SaysInOrderAfter(const std::string& anchor, const std::string& first, const std::string& second) const
    {
        const std::string log = Log();
        const size_t at = log.rfind(anchor);
        if (at == std::string::npos)
            return false;
        const size_t one = log.find(first, at);
        return one != std::string::npos && log.find(second, one) != std::string::npos;
    }

    // The host on the direct-address screen (with the password, if any)
    // hosts; its room comes.
    void HostByAddress(const char* password = nullptr)
    {
        Use(0);
        m_Players[0].pid = -1;
        ToDirectAddress();
        if (HasFatalFailure())
            return;
        if (password != nullptr) {
            Click(0.595f, 0.425f);
            ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", password}), 0);
        }
        Click(0.19f, 0.835f);  // Host
        ASSERT_TRUE(WaitUntil([](const std::string& log) {
            return log.find(kHostRoomLive) != std::string::npos || log.find(kBoxText) != std::string::npos;
        })) << Log();
        ASSERT_NE(Log().find(kHostRoomLive), std::string::npos) << Log();
    }

    // The second player joins the host at the loop-back address.
    void JoinByAddress(const char* password = nullptr)
    {
        Use(1);
        ToDirectAddress();
        if (HasFatalFailure())
            return;
        JoinAt("127.0.0.1", password);
        ASSERT_TRUE(WaitLog(kClientRoomLive)) << Log();
    }
};

TEST_F(MenuRoadsProcessTest, AJoinThatFindsNobodyEndsOnTheMainMenuAfterItsMessage)
{
    Use(0);
    ToDirectAddress();
    if (HasFatalFailure())
        return;
    // An address of the documentation range: nobody answers there.
    JoinAt("192.0.2.1");
    const std::string notFound = std::string(kBoxText) + "The game could not be found.";
    ASSERT_TRUE(WaitLog(notFound)) << Log();
    Shot("01_join_not_found");
    ASSERT_TRUE(WaitAfter(notFound, kMainMenuLive)) << Log();
    Shot("02_main_menu_after_the_failed_join");
    // The main menu is the top screen: the room it left is gone for good.
    const std::string log = Log();
    EXPECT_EQ(log.find(kClientRoomLive, log.rfind(kMainMenuLive)), std::string::npos) << log;
}

TEST_F(MenuRoadsProcessTest, TheHostLeavingTheRoomSendsTheJoinerToTheMainMenuWithAMessage)
{
    HostByAddress();
    if (HasFatalFailure())
        return;
    JoinByAddress();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog(kOwnSlot)) << Log();

    Use(0);
    Focus();
    ASSERT_TRUE(ClickUntil(0.12f, 0.93f, kHostRoomLive, kDirectAddressLive)) << Log();  // Leave

    Use(1);
    ASSERT_TRUE(WaitUntil([&](const std::string&) { return SaysInOrderAfter(kOwnSlot, kMainMenuLive, kBoxText); }))
        << Log();
    const std::string log = Log();
    const size_t box = log.find(kBoxText, log.rfind(kOwnSlot));
    const std::string said = log.substr(box, log.find('\n', box) - box);
    EXPECT_NE(said.find("has left the game."), std::string::npos) << said;
    Focus();
    Shot("03_joiner_told_the_host_left");
}

TEST_F(MenuRoadsProcessTest, APlayerRemovedByTheHostIsBackAtTheMainMenuWithTheReason)
{
    // A game with a password: a player who gives another is removed.
    HostByAddress("sesame");
    if (HasFatalFailure())
        return;
    JoinByAddress("wrong");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&](const std::string&) {
        return SaysInOrderAfter(kClientRoomLive, kMainMenuLive,
                                std::string(kBoxText) + "You were removed from the game");
    })) << Log();
    Focus();
    Shot("04_removed_player_at_the_main_menu");
}

TEST_F(MenuRoadsProcessTest, ContinueAfterANetworkGameShowsTheScreenTheGameWasJoinedFrom)
{
    HostByAddress();
    if (HasFatalFailure())
        return;
    JoinByAddress();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog(kOwnSlot)) << Log();
    Click(0.485f, 0.93f);  // Ready

    Use(0);
    // Alone, the host cannot start; with the joining player ready it can.
    ASSERT_TRUE(WaitAfter(kHostRoomLive, "Staging room: the game can start")) << Log();
    Focus();
    ASSERT_TRUE(ClickUntil(0.87f, 0.93f, kHostRoomLive, "Staging room: start sent")) << Log();  // Start
    for (int p : {0, 1}) {
        Use(p);
        ASSERT_TRUE(WaitLog("Network game turn 150: checksum ")) << Log();
    }

    // The host quits through its game menu; the player left alone wins.
    Use(0);
    Focus();
    bool menu = false;
    for (int tries = 0; tries < 40 && !menu; ++tries) {
        Key("Escape");
        menu = WaitLog("Screen live: game menu; controls", 3.0);
    }
    ASSERT_TRUE(menu) << Log();
    Click(0.5f, 0.725f);  // Quit
    ASSERT_TRUE(WaitLog("Screen live: quit game; controls")) << Log();
    Click(0.5f, 0.475f);  // Quit, confirmed
    for (int p : {0, 1}) {
        Use(p);
        ASSERT_TRUE(WaitLog("Statistics shown for 2 players")) << Log();
    }

    // Continue on each: back on the direct-address screen both came from,
    // over the main menu placed aside.
    for (int p : {1, 0}) {
        Use(p);
        Focus();
        ASSERT_TRUE(ClickUntil(0.5f, 0.93f, "Statistics shown", "Statistics left")) << Log();  // Continue
        ASSERT_TRUE(WaitAfter("Statistics left", kDirectAddressLive)) << Log();
        Shot(p == 0 ? "05_host_back_at_direct_address" : "06_joiner_back_at_direct_address");
        // The main menu built again under it never comes back on top.
        const std::string log = Log();
        EXPECT_GT(log.rfind(kDirectAddressLive), log.rfind(kMainMenuLive)) << log;
    }
}

// The rest of the log's last line that holds the text, after the text;
// empty without one.
std::string LastLineAfter(const std::string& log, const std::string& text)
{
    const size_t at = log.rfind(text);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + text.size();
    const size_t end = log.find('\n', from);
    std::string rest = log.substr(from, end == std::string::npos ? std::string::npos : end - from);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' '))
        rest.pop_back();
    return rest;
}

TEST_F(MenuRoadsProcessTest, AJoinerWhoseMapOfTheNameIsAnotherOfItsSizeReceivesTheHostsAndBothPlayIt)
{
    // The host's game lacks the default eight-player map (800 KB, minutes
    // on the way at the transfer's pace of one chunk a round), so that its
    // room takes the first map of its list, one of the small ones.
    fs::remove(m_Players[0].game / "Levels" / "Center Ring (8).kdk");
    HostByAddress();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog("Staging room: map ")) << Log();
    const std::string map = LastLineAfter(Log(), "Staging room: map ");
    ASSERT_GT(map.size(), 4u) << Log();
    const std::string copy = map.substr(0, map.size() - 4) + "~2.kdk";

    // The joining player's file of that name: as long as the host's, one
    // byte other.
    const std::string hosts = ReadText(m_Players[0].game / "Levels" / map);
    ASSERT_FALSE(hosts.empty()) << map;
    std::string own = hosts;
    own[own.size() - 1] = static_cast<char>(own[own.size() - 1] ^ 0x5A);
    {
        std::ofstream out(m_Players[1].game / "Levels" / map, std::ios::binary | std::ios::trunc);
        out << own;
    }
    ASSERT_FALSE(fs::exists(m_Players[1].game / "Levels" / copy));

    JoinByAddress();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog(kOwnSlot)) << Log();
    ASSERT_TRUE(WaitLog("Lobby: map " + map + " differs here, the host's comes as " + copy)) << Log();
    ASSERT_TRUE(WaitLog("The map has arrived: " + copy)) << Log();
    ASSERT_TRUE(WaitLog("Staging room: map " + copy)) << Log();
    Focus();
    Shot("08_joiner_with_the_hosts_map");
    Click(0.485f, 0.93f);  // Ready

    Use(0);
    ASSERT_TRUE(WaitAfter(kHostRoomLive, "Staging room: the game can start")) << Log();
    Focus();
    ASSERT_TRUE(ClickUntil(0.87f, 0.93f, kHostRoomLive, "Staging room: start sent")) << Log();  // Start
    std::string started[2], checksum[2];
    for (int p : {0, 1}) {
        Use(p);
        ASSERT_TRUE(WaitLog("Network game turn 150: checksum ")) << Log();
        started[p] = LastLineAfter(Log(), "Lobby: the game starts on map ");
        checksum[p] = LastLineAfter(Log(), "Network game turn 150: checksum ");
        EXPECT_EQ(Log().find("Sync error"), std::string::npos) << "player " << p << "\n" << Log();
    }
    // The host plays its map, the joining player the copy it received: the
    // same bytes, and the same game.
    EXPECT_EQ(started[0].substr(0, map.size()), map);
    EXPECT_EQ(started[1].substr(0, copy.size()), copy);
    const size_t crc = started[0].find("CRC-32 ");
    ASSERT_NE(crc, std::string::npos) << started[0];
    EXPECT_EQ(started[0].substr(crc), started[1].substr(started[1].find("CRC-32 "))) << started[1];
    EXPECT_EQ(checksum[0], checksum[1]);
    ASSERT_FALSE(checksum[0].empty());
    // The joining player's own file is as it was.
    EXPECT_TRUE(ReadText(m_Players[1].game / "Levels" / map) == own);
    EXPECT_TRUE(ReadText(m_Players[1].game / "Levels" / copy) == hosts);
}

TEST_F(MenuRoadsProcessTest, TheCommandLinesHostAndConnectOpenTheStagingRooms)
{
    Use(0);
    m_Players[0].pid = -1;
    StartOnOwnPort({"-Host", "-Room", "Evening"});
    ASSERT_TRUE(WaitLog("Command line: hosting \"evening\"")) << Log();
    ASSERT_TRUE(WaitLog(kHostRoomLive)) << Log();
    FindOwnWindow();

    Use(1);
    StartOnOwnPort({"-Connect", "127.0.0.1"});
    ASSERT_TRUE(WaitLog("Command line: joining 127.0.0.1")) << Log();
    ASSERT_TRUE(WaitLog(kClientRoomLive)) << Log();
    ASSERT_TRUE(WaitLog(kOwnSlot)) << Log();
    FindOwnWindow();
    Focus();
    Shot("07_command_line_join");

    // The rooms are on top of the main menu that was built under them.
    for (int p : {0, 1}) {
        Use(p);
        const std::string log = Log();
        EXPECT_GT(log.find(p == 0 ? kHostRoomLive : kClientRoomLive), log.rfind(kMainMenuLive)) << log;
    }
}

TEST_F(MenuRoadsProcessTest, ALanGameFoundByTheBrowserStaysSelectedAndIsJoinedByAClick)
{
    // Both copies search the loop-back address in place of the broadcast
    // (two games of one machine cannot both listen on the broadcast port).
    for (const Player& p : m_Players)
        SetInternetSettings(p, "LanSearchAddress=127.0.0.1\n");
    Use(0);
    m_Players[0].pid = -1;
    ToBrowser(0.335f);  // Local network
    if (HasFatalFailure())
        return;
    Click(0.73f, 0.70f);  // the game's name
    ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", "Evening"}), 0);
    ASSERT_TRUE(ClickUntil(0.14f, 0.915f, "Screen live: game browser", kHostRoomLive)) << Log();  // Host

    Use(1);
    ToBrowser(0.335f);  // Local network
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog("Game browser: 1 games listed")) << Log();
    const std::string selected = "Game browser: game at 127.0.0.1 selected";
    ASSERT_TRUE(ClickUntil(0.4f, 0.156f, "Game browser: 1 games listed", selected)) << Log();  // the row
    Shot("08_lan_game_selected");
    // Half a minute of the browser's searches with the row selected (the
    // game's own clock, read from its log, says how long it was).
    WaitUntil([](const std::string&) { return false; }, 30.0);
    ASSERT_TRUE(ClickUntil(0.37f, 0.915f, selected, kClientRoomLive)) << Log();  // Join
    ASSERT_TRUE(WaitLog(kOwnSlot)) << Log();
    const std::string log = Log();
    EXPECT_GE(StampOf(log, kClientRoomLive) - StampOf(log, selected), 30000) << log;
    EXPECT_EQ(log.find("Game browser: the selected game left the list"), std::string::npos) << log;
    EXPECT_EQ(log.find("Game browser: 0 games listed", log.find(selected)), std::string::npos) << log;
    Shot("09_lan_game_joined");
}

// An Internet game through our list server, set up as the README says (its
// ports here the system's choice, so that tests side by side do not meet):
// the host's game is listed once the server has checked it, and the other
// player finds it in the Internet browser and joins it by a click.
TEST_F(MenuRoadsProcessTest, AnInternetGameIsListedByTheListServerAndJoinedFromTheBrowser)
{
    StartMaster("[Master]\nAddress=127.0.0.1\nListPort=0\nHeartbeatPort=0\n[Games]\norvanetessel=Rw4nK8\n");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitMaster("otmaster: list port ")) << MasterSaid();
    unsigned listPort = 0, heartbeatPort = 0;
    const std::string said = MasterSaid();
    ASSERT_EQ(std::sscanf(said.c_str() + said.find("otmaster: list port "), "otmaster: list port %u heartbeat port %u",
                          &listPort, &heartbeatPort),
              2)
        << said;
    for (const Player& p : m_Players)
        SetInternetSettings(p, "MasterServer=127.0.0.1\nMasterListPort=" + std::to_string(listPort) +
                                   "\nMasterHeartbeatPort=" + std::to_string(heartbeatPort) +
                                   "\nGameKey=Rw4nK8\nQueryPort=" + FreeUdpPort() + "\n");

    Use(0);
    m_Players[0].pid = -1;
    ToBrowser(0.535f);  // Internet
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog("Screen live: game browser")) << Log();
    Click(0.73f, 0.70f);  // the game's name
    ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", "Evening"}), 0);
    ASSERT_TRUE(ClickUntil(0.14f, 0.915f, "Screen live: game browser", kHostRoomLive)) << Log() << MasterSaid();
    ASSERT_TRUE(WaitMaster("validated ")) << MasterSaid() << Log();

    Use(1);
    ToBrowser(0.535f);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog("Game browser: 1 games listed")) << Log() << MasterSaid();
    const std::string selected = "Game browser: game at 127.0.0.1 selected";
    ASSERT_TRUE(ClickUntil(0.4f, 0.156f, "Game browser: 1 games listed", selected)) << Log();  // the row
    Shot("10_internet_game_selected");
    ASSERT_TRUE(ClickUntil(0.37f, 0.915f, selected, kClientRoomLive)) << Log();  // Join
    ASSERT_TRUE(WaitLog(kOwnSlot)) << Log();
    Shot("11_internet_game_joined");
}

// Another program holds the game port: Host on the direct-address screen
// says that the game could not be hosted and the screen stays, as often as
// it is pressed; once the port is free again the same Host opens the room.
TEST_F(MenuRoadsProcessTest, HostingOnATakenPortSaysSoAndTheDirectAddressScreenStays)
{
    HoldGamePort();
    if (HasFatalFailure())
        return;
    Use(0);
    m_Players[0].pid = -1;
    ToDirectAddress();
    if (HasFatalFailure())
        return;
    Click(0.19f, 0.835f);  // Host
    ASSERT_TRUE(WaitUntil([](const std::string& log) {
        return log.find(kHostRoomLive) != std::string::npos || log.find(kBoxText) != std::string::npos;
    })) << Log();
    ASSERT_TRUE(WaitAfter(kDirectAddressLive, kHostFailed)) << Log();
    Shot("12_host_on_a_taken_port");
    EXPECT_EQ(Log().find(kHostRoomLive), std::string::npos) << Log();

    // The box goes with its OK; Host again says so again.
    ASSERT_TRUE(DismissAndHostUntil(0.19f, 0.835f, kHostFailed)) << Log();
    EXPECT_EQ(CountInLog(kHostFailed), 2u) << Log();

    // The port free again: the box goes and the same screen's Host opens
    // the room, which nothing of the failed tries keeps from working.
    ReleaseGamePort();
    ASSERT_TRUE(DismissAndHostUntil(0.19f, 0.835f, kHostRoomLive)) << Log();
    const std::string log = Log();
    EXPECT_EQ(log.find(kMainMenuLive, log.rfind(kHostFailed)), std::string::npos) << log;
    EXPECT_EQ(CountInLog(kHostFailed), 2u) << log;
    WaitUntil([](const std::string&) { return false; }, 1.5);  // the room's fade-in
    Shot("13_host_room_once_the_port_is_free");
}

// The same through the local-network game browser's Host: the browser says
// it and stays, and hosts once the port is free.
TEST_F(MenuRoadsProcessTest, HostingFromTheBrowserOnATakenPortSaysSoAndTheBrowserStays)
{
    SetInternetSettings(m_Players[0], "LanSearchAddress=127.0.0.1\n");
    HoldGamePort();
    if (HasFatalFailure())
        return;
    Use(0);
    m_Players[0].pid = -1;
    ToBrowser(0.335f);  // Local network
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ClickUntil(0.14f, 0.915f, "Screen live: game browser", kBoxText)) << Log();  // Host
    ASSERT_TRUE(WaitAfter("Screen live: game browser", kHostFailed)) << Log();
    Shot("14_browser_host_on_a_taken_port");
    EXPECT_EQ(Log().find(kHostRoomLive), std::string::npos) << Log();

    ASSERT_TRUE(DismissAndHostUntil(0.14f, 0.915f, kHostFailed)) << Log();
    ReleaseGamePort();
    ASSERT_TRUE(DismissAndHostUntil(0.14f, 0.915f, kHostRoomLive)) << Log();
    const std::string log = Log();
    EXPECT_EQ(log.find(kMainMenuLive, log.rfind(kHostFailed)), std::string::npos) << log;
    WaitUntil([](const std::string&) { return false; }, 1.5);  // the room's fade-in
    Shot("15_browser_host_room_once_the_port_is_free");
}

}  // namespace
