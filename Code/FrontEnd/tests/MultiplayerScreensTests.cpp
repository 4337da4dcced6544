// The multiplayer menu, the game list and browser, and the direct-address
// screen: the network check, the list's order, colours, selection and pings,
// hosting and joining inputs, and the remembered address.
#include "support/ScreenScratchFixture.h"

#include "FrontEnd/DirectIpScreen.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/GameList.h"
#include "FrontEnd/MultiplayerMenu.h"
#include "FrontEnd/SettingsTexts.h"
#include "NetGame/NetGameManager.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "gui/Z_Button.h"
#include "gui/Z_EditBox.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_TextTable.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A settings string as a host builds it (fields split by the character 30).
Z_String Settings(int flag, const char* name, const char* players)
{
    // Each separator in the format needs its own argument, so adding a field means adding one more
    // s to the list. Settings(1, "Shore", "1 / 8") gives sixteen fields: 1, 0.99, Shore, 1 / 8,
    // Meadow (4).kdk, then the numbers 0 1 0 2 2 1 2 0 1 4 0, with a separator after the last one
    // too.
    const char16_t s = 30;
    return Z_String("%d%c0.99%c%s%c%s%cMeadow (4).kdk%c0%c1%c0%c2%c2%c1%c2%c0%c1%c4%c0%c", flag, s, s, name, s, players,
                    s, s, s, s, s, s, s, s, s, s, s, s, s);
}

// Compares the packed values, so no tolerance for the float channels is needed.
bool SameColour(const Z_Color& a, const Z_Color& b)
{
    return a.packed == b.packed;
}

}  // namespace

// What counts is the number of free places, not the share taken: "7 / 8" and "1 / 2" each have one
// place left and get the same yellow, while "3 / 8" has five and stays white. A text without
// numbers is coloured like a full game.
TEST(GameListTest, RowColourFollowsTheFreePlaces)
{
    const struct
    {
        const char* players;
        Z_Color colour;
    } cases[] = {{"3 / 8", Z_Color(1.0f, 1.0f, 1.0f)},
                 {"7 / 8", Z_Color(0.8f, 0.8f, 0.0f, 1.0f)},
                 {"8 / 8", Z_Color(1.0f, 0.0f, 0.0f)},
                 {"1 / 2", Z_Color(0.8f, 0.8f, 0.0f, 1.0f)},
                 {"", Z_Color(1.0f, 0.0f, 0.0f)}};
    for (const auto& c : cases)
        EXPECT_TRUE(SameColour(GameList::FullnessColour(Z_String(c.players)), c.colour)) << c.players;
}

// Follows a game through both lists: ReadLanEntry parses a settings string into the waiting list,
// and PlaceIncoming turns the waiting games into the displayed ones.
TEST(GameListTest, LocalGamesAreReadFromTheSettingsStringAndDirectOnesAreNotListed)
{
    // The lists are shared by all callers of GameList, so games left waiting by an earlier test
    // would upset the counts below.
    GameList::ClearIncoming();
    EXPECT_FALSE(GameList::ReadLanEntry(Z_String("10.0.0.9"), 7175, Settings(0, "Direct", "1 / 8")));
    // The flag is right here, but the fields after it are missing, so the string is refused as
    // well.
    EXPECT_FALSE(GameList::ReadLanEntry(Z_String("10.0.0.9"), 7175, Z_String("1")));
    ASSERT_TRUE(GameList::ReadLanEntry(Z_String("10.0.0.9"), 7175, Settings(1, "Shore", "1 / 8")));
    ASSERT_TRUE(GameList::ReadLanEntry(Z_String("10.0.0.3"), 7175, Settings(1, "Ridge", "8 / 8")));
    GameList::PlaceIncoming();
    ASSERT_EQ(GameList::GetDisplayedCount(), 2u);
    GameListEntry e;
    ASSERT_TRUE(GameList::GetDisplayedEntry(0, e));
    EXPECT_EQ(e.name.GetUtf8(), "Ridge") << "sorted by address";
    ASSERT_TRUE(GameList::GetDisplayedEntry(1, e));
    EXPECT_EQ(e.players.GetUtf8(), "1 / 8");
    EXPECT_EQ(e.version.GetUtf8(), "0.99");
    EXPECT_EQ(e.mapFile.GetUtf8(), "Meadow (4).kdk");
    // The indices pick from the eleven numbers that end the settings string. The values 1, 2 and 4
    // differ, so a mix-up among these three settings shows.
    EXPECT_EQ(e.settings[GAME_SETTING_ARMY_SIZE], 1);
    EXPECT_EQ(e.settings[GAME_SETTING_RESOURCES], 2);
    EXPECT_EQ(e.settings[GAME_SETTING_GAME_SPEED], 4);
    // Parsed from the front of "1 / 8".
    EXPECT_EQ(e.taken, 1);
    // With two games displayed the valid rows are 0 and 1; one past the end and a negative row
    // both return false.
    EXPECT_FALSE(GameList::GetDisplayedEntry(2, e));
    EXPECT_FALSE(GameList::GetDisplayedEntry(-1, e));
    // A pass with nothing new shows nothing.
    GameList::PlaceIncoming();
    EXPECT_EQ(GameList::GetDisplayedCount(), 0u);
    // At most 50 games wait in one pass.
    for (int i = 0; i < 60; ++i)
        GameList::ReadLanEntry(Z_String("10.0.1.%d", i), 7175, Settings(1, "G", "1 / 8"));
    // The sixty addresses all differ, so it is the capacity that stops the count and not a
    // repeated address.
    EXPECT_EQ(GameList::GetIncomingCount(), GAME_LIST_CAPACITY);
    GameList::ClearIncoming();
}

// The average is a running one. Samples 0.2 and 0.4 give 0.3, three more of 0.3 leave it there and
// bring the count to five, and from then on a new sample weighs one fifth however many came
// before.
TEST(GameListTest, PingsAverageWithAtMostFiveSamplesAndShowFromTheSecondAnswer)
{
    GameList::ClearPings();
    NetAddress a;
    a.SetIP(NET_ADDRESS_UDP, Z_String("10.0.0.9"), GAME_LIST_GAME_PORT);
    float average = 0;
    EXPECT_EQ(GameList::OnPingResult(a, 0.2f, &average), 1u);
    // One answer is not shown yet; the cell holds a single space, the same text the browser's ping
    // column has for a game without answers.
    EXPECT_EQ(GameList::PingText(Z_String("10.0.0.9")).GetUtf8(), " ");
    GameList::OnPingResult(a, 0.4f, &average);
    EXPECT_FLOAT_EQ(average, 0.3f);
    EXPECT_EQ(GameList::PingText(Z_String("10.0.0.9")).GetUtf8(), "   30");
    for (int i = 0; i < 3; ++i)
        GameList::OnPingResult(a, 0.3f, &average);
    // Sixth sample: weight 1/5.
    GameList::OnPingResult(a, 1.3f, &average);
    // 0.3 * 4 / 5 + 1.3 / 5 = 0.24 + 0.26 = 0.5. A plain mean of the six samples would be 2.8 / 6,
    // about 0.467, so the check tells the capped weight from an uncapped one.
    EXPECT_NEAR(average, 0.3f * 4 / 5 + 1.3f / 5, 1e-5);
    GameList::ClearPings();
}

namespace {

// A cut-down layout for the browser. The code finds controls by id, so the ids have to agree with
// the BROWSER_ constants, while the positions are free as long as the controls can be clicked. The
// eight list boxes share one y and one height and stand side by side as the columns of a table.
const char kBrowserScreen[] = "version 2\n"
                              "label id=1 w=0.5 h=0.05\n"
                              "listbox id=497 y=0.1 w=0.3 h=0.4\n"
                              "listbox id=499 x=0.3 y=0.1 w=0.1 h=0.4\n"
                              "listbox id=496 x=0.4 y=0.1 w=0.1 h=0.4\n"
                              "listbox id=494 x=0.5 y=0.1 w=0.1 h=0.4\n"
                              "listbox id=612 x=0.6 y=0.1 w=0.1 h=0.4\n"
                              "listbox id=500 x=0.7 y=0.1 w=0.1 h=0.4\n"
                              "listbox id=498 x=0.8 y=0.1 w=0.1 h=0.4\n"
                              "listbox id=495 x=0.9 y=0.1 w=0.05 h=0.4\n"
                              "button id=484 y=0.9 w=0.1 h=0.05\n"
                              "button id=485 x=0.2 y=0.9 w=0.1 h=0.05\n"
                              "button id=486 x=0.4 y=0.9 w=0.1 h=0.05\n"
                              "button id=487 x=0.6 y=0.9 w=0.1 h=0.05\n"
                              "combobox id=488 y=0.6 w=0.2 h=0.05\n"
                              "editbox id=490 y=0.7 w=0.2 h=0.05\n"
                              "editbox id=492 y=0.8 w=0.2 h=0.05\n"
                              "label id=591 x=0.5 y=0.6 w=0.2 h=0.04\n"
                              "label id=629 x=0.5 y=0.65 w=0.2 h=0.04\n"
                              "statebutton id=164 x=0.5 y=0.7 w=0.2 h=0.03 states=9\n"
                              "picture id=97 x=0.5 y=0.6 w=0.3 h=0.2\n";

// Gives each test a created but unopened browser, a registry under the scratch folder and empty
// incoming games. The tests of the multiplayer menu and of the direct-address screen use it too,
// because they need the same registry, session and clean-up.
class GameBrowserTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked about here before m_Root is used.
        if (HasFatalFailure())
            return;
        Z_RegClose();
        // Set between the close and the open, so that the registry opened next is the one in the
        // scratch folder and not the user's own.
        setenv("OT_REGISTRY_DIR", m_Root.c_str(), 1);
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        // The layout has to be on disk before Create asks for the screen.
        WriteScreen("Game_Browser", kBrowserScreen);
        ASSERT_TRUE(GameBrowser::Create());
        gGameOptions.SetGameMode(GAME_MODE_DIRECT);
        GameList::ClearIncoming();
    }
    void TearDown() override
    {
        ReleaseTheGamePort();
        // The table is a member of the fixture and dies with it, so the global pointer to it must
        // be dropped first. A table set by someone else is left alone.
        if (SettingsTexts::GetTextTable() == &m_Texts)
            SettingsTexts::SetTextTable(nullptr);
        gNetGameManager.CloseSession();
        // Minus one rather than zero, because zero is itself used as an override by a test below.
        gNetGameManager.SetPortOverride(-1);
        GameList::ClearIncoming();
        GameList::ClearDisplayed();
        gGameSetup.Reset();
        // The registry is closed while the variable still names the scratch folder, and both come
        // before the base TearDown.
        Z_RegClose();
        unsetenv("OT_REGISTRY_DIR");
        FrontEndTest::TearDown();
    }
    static GameBrowser& B() { return GameBrowser::Get(); }
    static Z_Screen* S() { return B().GetScreen(); }
    // Opens the browser and runs one frame as long as the opening delay, because clicks made
    // before that are ignored.
    void OpenLive()
    {
        ASSERT_TRUE(B().Open());
        Frame(MenuScreen::OPEN_DELAY_MS);
    }
    // The control is used without a null check, so the id must be one from the layout above.
    static bool Enabled(uint32_t id) { return !S()->FindControl(id)->IsDisabled(); }
    // The cast is unchecked: the id has to belong to an edit box.
    static Z_EditBox* Edit(uint32_t id) { return static_cast<Z_EditBox*>(S()->FindControl(id)); }
    static std::vector<std::string> Rows(uint32_t id)
    {
        std::vector<std::string> rows;
        const Z_ListBox* l = List(S(), id);
        for (uint32_t i = 0; i < l->GetRowCount(); ++i) {
            Z_String t;
            l->GetItemText(i, t);
            rows.push_back(t.GetUtf8());
        }
        return rows;
    }
    // A UDP port held by a socket of the test, as another program would
    // hold the game's port; the game's sessions are made to open on it.
    void HoldTheGamePort()
    {
        m_Held = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_Held, 0);
        sockaddr_in a{};
        // The port stays zero from the initialiser, which asks the system for any free one. A
        // fixed number could already be in use on the machine running the test.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t n = sizeof(a);
        ASSERT_EQ(bind(m_Held, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        // Reads back which port the system chose; it comes in network byte order, hence the ntohs
        // below.
        ASSERT_EQ(getsockname(m_Held, reinterpret_cast<sockaddr*>(&a), &n), 0);
        gNetGameManager.SetPortOverride(ntohs(a.sin_port));
    }
    void ReleaseTheGamePort()
    {
        if (m_Held >= 0)
            close(m_Held);
        // Minus one marks that nothing is held, so TearDown can call this again after a test has
        // already released the port.
        m_Held = -1;
    }
    int m_Held = -1;
    // Texts "t<id>" for the ids below 400, so that a message says which
    // text it shows.
    void UseTexts()
    {
        // Text 281 becomes "t281", so a message box showing that string was given exactly that
        // text id.
        for (uint32_t id = 0; id < 400; ++id)
            m_Texts.m_Entries.push_back({id, Z_String("t%u", id)});
        // The table is handed over by address, so m_Texts has to outlive its use; TearDown takes
        // it back.
        SettingsTexts::SetTextTable(&m_Texts);
    }
    Z_TextTable m_Texts;
    // Chooses a row as a click would: the list's selection is set first, then the screen's
    // callback is called by hand so that the browser reacts to it. Row -1 stands for no selection.
    static void Select(int32_t row)
    {
        Z_ListBox* l = const_cast<Z_ListBox*>(List(S(), BROWSER_NAMES));
        l->SetSelection(row);
        S()->m_Callbacks.listSelection(l, S());
    }
};

}  // namespace

// The selection belongs to a game and not to a row number. With addresses .5 and .9 "Shore" is row
// 1; once .1 arrives the order is .1, .5, .9 and it is row 2.
TEST_F(GameBrowserTest, RowsAreSortedAndTheSelectionFollowsItsGameAcrossRefreshes)
{
    OpenLive();
    EXPECT_FALSE(Enabled(BROWSER_JOIN));
    GameList::ReadLanEntry(Z_String("10.0.0.9"), 7175, Settings(1, "Shore", "1 / 8"));
    GameList::ReadLanEntry(Z_String("10.0.0.5"), 7175, Settings(1, "Ridge", "8 / 8"));
    B().RefreshGameList();
    EXPECT_EQ(Rows(BROWSER_NAMES), (std::vector<std::string>{"Ridge", "Shore"}));
    EXPECT_EQ(Rows(BROWSER_PLAYERS), (std::vector<std::string>{"8 / 8", "1 / 8"}));
    EXPECT_EQ(Rows(BROWSER_PINGS), (std::vector<std::string>{" ", " "}));
    Select(1);
    EXPECT_TRUE(Enabled(BROWSER_JOIN));
    EXPECT_EQ(B().GetSelectedGame().name.GetUtf8(), "Shore");

    // A game with a smaller address arrives: "Shore" moves to row 2 and stays
    // selected.
    GameList::ReadLanEntry(Z_String("10.0.0.9"), 7175, Settings(1, "Shore", "2 / 8"));
    // "Ridge" has to be read again although nothing about it changed, since a refresh shows just
    // the games read since the one before.
    GameList::ReadLanEntry(Z_String("10.0.0.5"), 7175, Settings(1, "Ridge", "8 / 8"));
    GameList::ReadLanEntry(Z_String("10.0.0.1"), 7175, Settings(1, "Alder", "1 / 8"));
    B().RefreshGameList();
    // "Shore" came back with 2 / 8 instead of 1 / 8, so a changed player count must not break the
    // match.
    EXPECT_EQ(List(S(), BROWSER_NAMES)->GetSelection(), 2);
    EXPECT_TRUE(Enabled(BROWSER_JOIN));

    // The selected game is gone: Join is disabled.
    GameList::ReadLanEntry(Z_String("10.0.0.1"), 7175, Settings(1, "Alder", "1 / 8"));
    B().RefreshGameList();
    EXPECT_FALSE(Enabled(BROWSER_JOIN));
}

// The columns are one table over the names list: a click on a row's map,
// players or ping (whichever list the screen finds under the pointer) selects
// that row's game as a click on its name does.
TEST_F(GameBrowserTest, AClickOnAnyColumnOfARowSelectsItsGame)
{
    OpenLive();
    // (Each refresh shows the answers of the last search.)
    const auto search = [] {
        GameList::ReadLanEntry(Z_String("10.0.0.9"), 7175, Settings(1, "Shore", "1 / 8"));
        GameList::ReadLanEntry(Z_String("10.0.0.5"), 7175, Settings(1, "Ridge", "8 / 8"));
        B().RefreshGameList();
    };
    for (uint32_t column : {BROWSER_MAPS, BROWSER_PLAYERS, BROWSER_PINGS, BROWSER_PASSWORDS}) {
        SCOPED_TRACE(column);
        search();
        // Clears the choice of the previous round; otherwise "Shore" would still be selected and
        // the later columns would pass without doing anything.
        Select(-1);
        Z_ListBox* l = const_cast<Z_ListBox*>(List(S(), column));
        // The row is set in the clicked column alone. The names list has to follow through the
        // callback, which is what the next checks look at.
        l->SetSelection(1);
        S()->m_Callbacks.listSelection(l, S());
        EXPECT_EQ(List(S(), BROWSER_NAMES)->GetSelection(), 1);
        EXPECT_EQ(B().GetSelectedGame().name.GetUtf8(), "Shore");
        EXPECT_TRUE(Enabled(BROWSER_JOIN));
        // The next search keeps it.
        search();
        EXPECT_EQ(List(S(), BROWSER_NAMES)->GetSelection(), 1);
    }
}

TEST_F(GameBrowserTest, GameNameDecidesHostAndRegistryGivesTheLastName)
{
    // Values are read from a store that existed before the run.
    Z_RegWriteString(Z_String("LastGameName"), Z_String("Evening Raid"));
    Z_RegClose();
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    // Opened after the value is stored, because opening the browser fills the name box from the
    // registry.
    OpenLive();
    EXPECT_EQ(Edit(BROWSER_GAME_NAME)->GetText().GetUtf8(), "Evening Raid");
    EXPECT_TRUE(Enabled(BROWSER_HOST));
    Edit(BROWSER_GAME_NAME)->SetText(Z_String());
    // Called by hand after SetText, as typing would do, so that the browser looks at the text
    // again and sets the Host button.
    S()->m_Callbacks.editChanged(Edit(BROWSER_GAME_NAME), S());
    EXPECT_FALSE(Enabled(BROWSER_HOST));
    // Enter in the empty name starts nothing.
    S()->SetFocus(Edit(BROWSER_GAME_NAME));
    B().OnEnterKey();
    EXPECT_FALSE(B().IsClosing());
    Edit(BROWSER_GAME_NAME)->SetText(Z_String("x"));
    S()->m_Callbacks.editChanged(Edit(BROWSER_GAME_NAME), S());
    EXPECT_TRUE(Enabled(BROWSER_HOST));
}

// Settings writes version 0.99, which the browser accepts, so the version is changed afterwards in
// the selected entry itself. GetSelectedGame returns a reference to the browser's own entry, and
// JoinSelectedGame therefore sees the change.
TEST_F(GameBrowserTest, AnotherVersionIsRefusedAndEnterWithoutSelectionDoesNothing)
{
    OpenLive();
    S()->SetFocus(S()->FindControl(BROWSER_NAMES));
    B().OnEnterKey();
    EXPECT_FALSE(B().IsClosing());
    GameListEntry e;
    e.address = "10.0.0.7";
    e.name = "Old";
    e.players = "1 / 8";
    GameList::ReadLanEntry(Z_String("10.0.0.7"), 7175, Settings(1, "Old", "1 / 8"));
    B().RefreshGameList();
    Select(0);
    // The Internet default version "GSA" is another version.
    const_cast<GameListEntry&>(B().GetSelectedGame()).version = "GSA";
    EXPECT_FALSE(B().JoinSelectedGame());
    EXPECT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), SettingsTexts::Text(278).GetUtf8());
    EXPECT_FALSE(B().IsClosing());
}

// The game port held by another program: Host says that the game could not
// be hosted, by its click and by Enter in the game's name, and the browser
// stays with no session; once the port is free Host hosts.
TEST_F(GameBrowserTest, HostingOnATakenPortSaysSoAndTheBrowserStays)
{
    UseTexts();
    gGameOptions.SetGameMode(GAME_MODE_LAN);
    // The helper's own ASSERTs would end just the helper; this wrapper ends the test too if the
    // port could not be taken.
    ASSERT_NO_FATAL_FAILURE(HoldTheGamePort());
    OpenLive();
    ASSERT_TRUE(Enabled(BROWSER_HOST));
    Click(S(), BROWSER_HOST);
    EXPECT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "t281");
    EXPECT_FALSE(B().IsClosing());
    EXPECT_FALSE(gNetGameManager.GetSession().IsCreated());
    // Closed so that the box found after the Enter key must be a new one.
    MessageBoxScreen::Close();
    EXPECT_FALSE(MessageBoxScreen::IsUp());

    S()->SetFocus(Edit(BROWSER_GAME_NAME));
    B().OnEnterKey();
    EXPECT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "t281");
    EXPECT_FALSE(B().IsClosing());
    MessageBoxScreen::Close();

    ReleaseTheGamePort();
    // The port override still names the same port, which is now free, so the same click succeeds.
    Click(S(), BROWSER_HOST);
    EXPECT_FALSE(MessageBoxScreen::IsUp());
    EXPECT_TRUE(B().IsClosing());
    EXPECT_EQ(gGameSetup.GameType, GAME_TYPE_HOST);
    EXPECT_TRUE(gNetGameManager.GetSession().IsCreated());
}

TEST_F(GameBrowserTest, ClicksDuringTheFadeInStartNothing)
{
    ASSERT_TRUE(B().Open());
    Frame(100);
    Click(S(), BROWSER_BACK);
    EXPECT_FALSE(B().IsClosing());
    // Added to the 100 ms already run, this is past the opening delay, and the same click now
    // works.
    Frame(MenuScreen::OPEN_DELAY_MS);
    Click(S(), BROWSER_BACK);
    EXPECT_TRUE(B().IsClosing());
}

namespace {

// What the menu is told is the machine's address. The source is a plain function without
// arguments, so the test changes its answer through this variable.
Z_String sMachine;
Z_String Machine()
{
    return sMachine;
}

const char kMenuScreen[] = "version 2\n"
                           "button id=438 y=0.1 w=0.2 h=0.05\n"
                           "button id=436 y=0.2 w=0.2 h=0.05\n"
                           "button id=437 y=0.3 w=0.2 h=0.05\n"
                           "label id=1 y=0.4 w=0.5 h=0.05\n"
                           "button id=368 y=0.5 w=0.2 h=0.05\n";

}  // namespace

TEST_F(GameBrowserTest, MultiplayerMenuRefusesPlayWithOnlyTheLoopBackAndNoticesANetwork)
{
    WriteScreen("Multiplayer_Menu", kMenuScreen);
    MultiplayerMenu::SetAddressSource(Machine);
    ASSERT_EQ(CreateMultiplayerMenu(), 1);
    MultiplayerMenu& m = MultiplayerMenu::Get();
    // Set before Open, so the first check already finds the loop-back address.
    sMachine = "127.0.0.1";
    ASSERT_TRUE(m.Open());
    Frame(MenuScreen::OPEN_DELAY_MS);
    EXPECT_EQ(LabelText(m.GetScreen(), MULTIPLAYER_STATUS), SettingsTexts::Text(310).GetUtf8());
    for (uint32_t id : {MULTIPLAYER_LAN, MULTIPLAYER_DIRECT_IP, MULTIPLAYER_INTERNET})
        EXPECT_TRUE(m.Find(id)->IsDisabled()) << id;
    sMachine = "192.0.2.5";
    Frame(500);
    EXPECT_TRUE(m.Find(MULTIPLAYER_LAN)->IsDisabled()) << "checked once a second";
    // 500 + 600 = 1100 ms, so a second has passed and the new address is noticed.
    Frame(600);
    for (uint32_t id : {MULTIPLAYER_LAN, MULTIPLAYER_DIRECT_IP, MULTIPLAYER_INTERNET})
        EXPECT_FALSE(m.Find(id)->IsDisabled()) << id;
    EXPECT_EQ(LabelText(m.GetScreen(), MULTIPLAYER_STATUS), "");
    // No address at all (the name cannot be resolved) leaves them enabled.
    sMachine = "";
    Frame(1000);
    EXPECT_FALSE(m.Find(MULTIPLAYER_INTERNET)->IsDisabled());
    // LAN play opens the browser in game mode 3.
    Click(m.GetScreen(), MULTIPLAYER_LAN);
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_EQ(gGameOptions.GetGameMode(), GAME_MODE_LAN);
    // S() is the browser's screen, so the browser has taken the menu's place on top.
    EXPECT_EQ(Top(), S());
    // The menu outlives this test, so it must not keep asking the test's function.
    MultiplayerMenu::SetAddressSource(nullptr);
}

namespace {

// These ids also occur in the browser's layout, so a control has to be looked up on the
// direct-address screen itself and not through S() or the fixture's helpers built on it.
const char kDirectScreen[] = "version 2\n"
                             "button id=484 y=0.1 w=0.2 h=0.05\n"
                             "button id=485 y=0.2 w=0.2 h=0.05\n"
                             "button id=486 y=0.3 w=0.2 h=0.05\n"
                             "button id=487 y=0.4 w=0.2 h=0.05\n"
                             "combobox id=488 y=0.5 w=0.2 h=0.05\n"
                             "editbox id=490 y=0.6 w=0.2 h=0.05\n"
                             "editbox id=492 y=0.7 w=0.2 h=0.05\n"
                             "label id=1 y=0.8 w=0.2 h=0.05\n";

}  // namespace

TEST_F(GameBrowserTest, DirectAddressIsRememberedAndAnEmptyOneCannotJoin)
{
    WriteScreen("Direct_IP", kDirectScreen);
    ASSERT_EQ(CreateDirectIpScreen(), 1);
    DirectIpScreen& d = DirectIpScreen::Get();
    Z_Screen* s = d.GetScreen();
    auto address = [&] { return static_cast<Z_EditBox*>(s->FindControl(DIRECT_IP_ADDRESS)); };
    ASSERT_TRUE(d.Open());
    Frame(MenuScreen::OPEN_DELAY_MS);
    EXPECT_EQ(address()->GetText().GetUtf8(), "");
    EXPECT_TRUE(d.Find(DIRECT_IP_JOIN)->IsDisabled());
    address()->SetText(Z_String("1"));
    s->m_Callbacks.editChanged(address(), s);
    // One character is enough: the button depends on the box being filled, not on a complete
    // address.
    EXPECT_FALSE(d.Find(DIRECT_IP_JOIN)->IsDisabled());
    address()->SetText(Z_String("127.0.0.1"));
    gGameOptions.SetGameMode(GAME_MODE_DIRECT);
    d.Join();
    EXPECT_EQ(gGameSetup.GameType, GAME_TYPE_JOIN);
    Z_String joined;
    gGameSetup.m_HostAddress.ToText(joined);
    EXPECT_EQ(joined.GetUtf8(), "127.0.0.1");
    EXPECT_EQ(gGameSetup.m_HostAddress.GetPort(), GameBrowser::GetGamePort());
    // Joining left a session, screens on the menu stack and perhaps a message. All are cleared so
    // that the screen can be opened afresh below.
    gNetGameManager.CloseSession();
    InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
    MessageBoxScreen::Close();

    // After a restart of the program the address is offered again.
    Z_RegClose();
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    ASSERT_TRUE(d.Open());
    Frame(MenuScreen::OPEN_DELAY_MS);
    // The registry was closed and reopened in between, so the address can be offered here because
    // Join stored it.
    EXPECT_EQ(address()->GetText().GetUtf8(), "127.0.0.1");
    EXPECT_FALSE(d.Find(DIRECT_IP_JOIN)->IsDisabled());
}

TEST_F(GameBrowserTest, DirectAddressHostsOnTheLoopBackUnderTheLastGameName)
{
    WriteScreen("Direct_IP", kDirectScreen);
    ASSERT_EQ(CreateDirectIpScreen(), 1);
    DirectIpScreen& d = DirectIpScreen::Get();
    gGameOptions.SetGameMode(GAME_MODE_DIRECT);
    // Port zero lets the system pick a free one, so the test does not depend on the usual game
    // port; the check for a nonzero port below shows that one was given.
    gNetGameManager.SetPortOverride(0);
    Z_RegWriteString(Z_String("LastGameName"), Z_String("Loop Duel"));
    Z_RegClose();
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    ASSERT_TRUE(d.Open());
    Frame(MenuScreen::OPEN_DELAY_MS);
    ASSERT_TRUE(d.Host());
    EXPECT_EQ(gGameSetup.GameType, GAME_TYPE_HOST);
    EXPECT_EQ(gGameSetup.m_GameName.GetUtf8(), "Loop Duel");
    EXPECT_EQ(gNetGameManager.GetLocalPlayerId(), 0);
    EXPECT_NE(gNetGameManager.GetSession().GetPort(), 0);
    // No staging room is built: the screen comes back with the message.
    Click(d.GetScreen(), DIRECT_IP_HOST);
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), SettingsTexts::Text(326).GetUtf8());
    // The failed change to the staging room also ends the session, so no hosted game is left
    // behind the message.
    EXPECT_FALSE(gNetGameManager.GetSession().IsCreated());
}

// The game port held by another program: Host on the direct-address screen
// says so each time it is pressed, and the screen stays.
TEST_F(GameBrowserTest, DirectAddressHostOnATakenPortSaysSoEachTime)
{
    WriteScreen("Direct_IP", kDirectScreen);
    ASSERT_EQ(CreateDirectIpScreen(), 1);
    DirectIpScreen& d = DirectIpScreen::Get();
    UseTexts();
    gGameOptions.SetGameMode(GAME_MODE_DIRECT);
    ASSERT_NO_FATAL_FAILURE(HoldTheGamePort());
    ASSERT_TRUE(d.Open());
    Frame(MenuScreen::OPEN_DELAY_MS);
    // Twice, because a first failure must not leave a session or a closing screen that would
    // change the second attempt.
    for (int time = 0; time < 2; ++time) {
        Click(d.GetScreen(), DIRECT_IP_HOST);
        EXPECT_TRUE(MessageBoxScreen::IsUp()) << time;
        EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "t281") << time;
        EXPECT_FALSE(d.IsClosing()) << time;
        EXPECT_FALSE(gNetGameManager.GetSession().IsCreated()) << time;
        // Without this the second round would find the first round's box and prove nothing.
        MessageBoxScreen::Close();
    }
}
