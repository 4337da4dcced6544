// The load-game screen and the end-of-mission menu: saved games listed
// newest first, deleting rows, a load that fails, the four ways on from a
// finished mission, and Back from the load-game screen to the end-of-game
// screens.
#include "support/ScreenScratchFixture.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "FrontEnd/EndGameScreens.h"
#include "FrontEnd/EndOfMissionMenu.h"
#include "FrontEnd/LoadGameScreen.h"
#include "FrontEnd/MenuControls.h"
#include "SaveGame/SavedGameFiles.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "Shell/GameApp.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"

namespace {

// Layout with just the controls these tests use, so they do not depend on the game's own screen
// file. Disabled uses the control it finds without a null check, so an id passed to it needs a
// line here.
const char kLoadScreen[] = "version 2\n"
                           "listbox id=422 w=0.8 h=0.5\n"
                           "listbox id=495 w=0.4 h=0.5\n"
                           "listbox id=496 x=0.4 w=0.2 h=0.5\n"
                           "listbox id=493 x=0.6 w=0.2 h=0.5\n"
                           "button id=423 y=0.9 w=0.1 h=0.05\n"
                           "button id=371 x=0.2 y=0.9 w=0.1 h=0.05\n"
                           "button id=368 x=0.4 y=0.9 w=0.1 h=0.05\n";
const char kMissionScreen[] = "version 2\n"
                              "button id=338 y=0.1 w=0.2 h=0.05\n"
                              "button id=340 y=0.2 w=0.2 h=0.05\n"
                              "button id=343 y=0.3 w=0.2 h=0.05\n"
                              "button id=365 y=0.4 w=0.2 h=0.05\n";

class AfterGameMenusTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure())
            return;
        WriteScreen("Load_Game", kLoadScreen);
        WriteScreen("End_Of_Mission", kMissionScreen);
        MakeFolder("Saved Games");
        gGameSetup.Reset();
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gGameApp.SetState(APP_STATE_FRONT_END);
        ASSERT_EQ(CreateLoadGameScreen(), 1);
        // The load-game screen is one shared object, so the mark of having come from the
        // end-of-mission menu could survive from an earlier test.
        LoadGameScreen::Get().SetCameFromEndOfMission(false);
    }
    void TearDown() override
    {
        gGameSetup.Reset();
        gGameApp.SetState(APP_STATE_NONE);
        FrontEndTest::TearDown();
    }

    // A saved game written the given seconds ago.
    void Save(const std::string& name, int secondsAgo)
    {
        const std::string path = m_Root + "/Saved Games/" + name;
        Put("Saved Games/" + name, SavedGameBytes());
        // Set after the file is written, since writing stamps it with the current time. The list
        // is sorted by this time, so the given ages decide the row order without any waiting.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(secondsAgo));
    }
    // A saved game of no running game (settings and empty sections).
    static std::string SavedGameBytes()
    {
        // Built on the first call and shared by all later ones. The first call also changes the
        // map name in gGameSetup and the local player; TearDown resets the set-up.
        static const std::string bytes = [] {
            gGameSetup.m_MapName = Z_String(u"Test.kdk");
            PlayerManager::SetLocalPlayer(0);
            // The unit manager's empty pool, as a game with no units has it
            // (its free slots are part of the file).
            const bool units = UnitManager::IsInitialised() != 0;
            if (!units)
                UnitManager::Init();
            std::vector<uint8_t> b;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this lambda returns a string.
            EXPECT_TRUE(SaveGameToBytes(b, nullptr));
            // Shuts down only a manager that was started here, so one already running for the test
            // is left alone.
            if (!units)
                UnitManager::Shutdown();
            return std::string(b.begin(), b.end());
        }();
        return bytes;
    }
    static LoadGameScreen& Load() { return LoadGameScreen::Get(); }
    void OpenLive()
    {
        ASSERT_TRUE(Load().Open());
        // Steps past the opening delay, so that the test acts on a screen that has finished
        // opening.
        Frame(MenuScreen::OPEN_DELAY_MS);
    }
    static std::vector<std::string> Rows(uint32_t id)
    {
        std::vector<std::string> rows;
        const Z_ListBox* l = List(Load().GetScreen(), id);
        for (uint32_t i = 0; i < l->GetRowCount(); ++i) {
            Z_String t;
            l->GetItemText(i, t);
            rows.push_back(t.GetUtf8());
        }
        return rows;
    }
    static bool Disabled(uint32_t id) { return Load().Find(id)->IsDisabled(); }
};

TEST_F(AfterGameMenusTest, SavedGamesAreListedByNameNewestFirst)
{
    Save("Old Fort.ot1", 300);
    // Second newest of the four files, so it would take row 1 if files without the saved-game
    // extension were listed.
    Save("notes.txt", 10);
    Save("Fresh Start.ot1", 5);
    Save("Middle.ot1", 100);
    OpenLive();
    EXPECT_EQ(Rows(LOAD_GAME_SELECTION), (std::vector<std::string>{"Fresh Start", "Middle", "Old Fort"}));
    EXPECT_EQ(Rows(LOAD_GAME_NAMES), Rows(LOAD_GAME_SELECTION));
    EXPECT_EQ(Rows(LOAD_GAME_DATES).size(), 3u);
    EXPECT_EQ(List(Load().GetScreen(), LOAD_GAME_SELECTION)->GetSelection(), 0);
    EXPECT_FALSE(Disabled(LOAD_GAME_LOAD));
    EXPECT_FALSE(Disabled(LOAD_GAME_DELETE));
}

TEST_F(AfterGameMenusTest, TheNameDateAndTimeColumnsScrollWithTheSelectionList)
{
    // Thirty saves, "Game 10" to "Game 39", each a second older than the one before: enough rows
    // to need the scroll bar, which is asserted below.
    for (int i = 0; i < 30; ++i)
        Save("Game " + std::to_string(10 + i) + ".ot1", 10 + i);
    OpenLive();
    Z_ListBox* selection = const_cast<Z_ListBox*>(List(Load().GetScreen(), LOAD_GAME_SELECTION));
    ASSERT_TRUE(selection->IsVerticalShown());
    selection->GetVerticalBar().SetPosition(0.5f);
    // Moving the bar alone is not enough for the test: the refresh lets the list take its top row
    // from the bar's position before that row is read.
    selection->Refresh();
    ASSERT_GT(selection->GetTopRow(), 0u);
    // The other columns are compared only after a frame has run, which gives the screen its chance
    // to bring them into line.
    Frame(16);
    for (uint32_t id : {LOAD_GAME_NAMES, LOAD_GAME_DATES, LOAD_GAME_TIMES})
        EXPECT_EQ(List(Load().GetScreen(), id)->GetTopRow(), selection->GetTopRow()) << id;
}

TEST_F(AfterGameMenusTest, DeletingRowsSelectsTheRowAboveAndTheLastDisablesTheButtons)
{
    Save("A.ot1", 20);
    Save("B.ot1", 10);
    OpenLive();
    // B is 10 seconds old and A 20, so row 0 is B and row 1 is A. Choosing row 1 makes A the one
    // deleted and leaves a row above it to be selected.
    const_cast<Z_ListBox*>(List(Load().GetScreen(), LOAD_GAME_SELECTION))->SetSelection(1);
    Click(Load().GetScreen(), LOAD_GAME_DELETE);
    ASSERT_EQ(MessageBoxScreen::GetKind(), MENU_BOX_QUESTION);
    MessageBoxScreen::Press(1);  // not yes: nothing is deleted
    EXPECT_EQ(Rows(LOAD_GAME_SELECTION).size(), 2u);
    MessageBoxScreen::Press(MENU_BOX_YES);
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/Saved Games/A.ot1"));
    EXPECT_EQ(Rows(LOAD_GAME_SELECTION), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Rows(LOAD_GAME_TIMES).size(), 1u);
    EXPECT_EQ(List(Load().GetScreen(), LOAD_GAME_SELECTION)->GetSelection(), 0);

    // Deleting the last row (the question is asked again).
    Click(Load().GetScreen(), LOAD_GAME_DELETE);
    ASSERT_EQ(MessageBoxScreen::GetKind(), MENU_BOX_QUESTION);
    MessageBoxScreen::Press(MENU_BOX_YES);
    EXPECT_TRUE(Rows(LOAD_GAME_SELECTION).empty());
    // With no row left there is nothing for either button to act on, so both must be disabled.
    EXPECT_TRUE(Disabled(LOAD_GAME_LOAD));
    EXPECT_TRUE(Disabled(LOAD_GAME_DELETE));
}

TEST_F(AfterGameMenusTest, ALoadThatFailsSaysSoAndTheScreenStays)
{
    // The saved games' level, which a load checks that it can build.
    std::filesystem::create_directories(m_Root + "/Levels");
    // Copied under the name Test.kdk because that is the map name SavedGameBytes stores in each
    // save.
    std::filesystem::copy_file(OT_GAME_DIR "/Levels/Test Crossing (4).kdk", m_Root + "/Levels/Test.kdk",
                               std::filesystem::copy_options::overwrite_existing);
    Save("Gone.ot1", 20);
    Save("Here.ot1", 30);
    OpenLive();
    // Removed only after the list was filled, so the row is still there and selected as the newest
    // (20 seconds against 30), but its file cannot be read.
    std::filesystem::remove(m_Root + "/Saved Games/Gone.ot1");
    Click(Load().GetScreen(), LOAD_GAME_LOAD);
    EXPECT_EQ(MessageBoxScreen::GetKind(), MENU_BOX_PLAIN);
    EXPECT_TRUE(Load().IsOpen());
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END);

    // The message is closed first, so that the later check for no message box speaks of the second
    // load alone.
    MessageBoxScreen::Close();
    const_cast<Z_ListBox*>(List(Load().GetScreen(), LOAD_GAME_SELECTION))->SetSelection(1);
    Click(Load().GetScreen(), LOAD_GAME_LOAD);
    EXPECT_FALSE(MessageBoxScreen::IsUp());
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_RELOAD);
    // A good load does not run the game here: it leaves the save's name, without folder or
    // extension, in the set-up and asks for a reload through the application state.
    EXPECT_TRUE(gGameSetup.m_SavedGamePath == u"Here");
}

TEST_F(AfterGameMenusTest, TheEndOfMissionMenuWaitsForOneOfItsFourButtons)
{
    ShowEndGameScreens();
    Z_Screen* menu = Top();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetFocus(), menu->FindControl(END_OF_MISSION_QUIT));
    // Escape must not close this menu, as the player has to choose one of its ways on.
    menu->OnEscape();
    EXPECT_EQ(Top(), menu);

    // No quick save on disk: the load-failed message, and the menu stays.
    Click(menu, END_OF_MISSION_QUICK_LOAD);
    EXPECT_EQ(MessageBoxScreen::GetKind(), MENU_BOX_PLAIN);
    EXPECT_EQ(Top(), menu);

    Click(menu, END_OF_MISSION_RESTART);
    // The screen pointer is used again below, so this relies on Restart only requesting the reload
    // and leaving the menu in place.
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_RELOAD_RESET_SCRIPT);

    // Quit: the main menu alone on the menu stack.
    UseMainMenu();
    Click(menu, END_OF_MISSION_QUIT);
    ASSERT_NE(MainMenuScreen(), nullptr);
    EXPECT_EQ(Top(), MainMenuScreen());
    // A count of 1 shows that the end-of-mission menu was taken off the stack and not just covered
    // by the main menu.
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 1u);
    EXPECT_EQ(InterfaceManager::GetDisplayMode(), INTERFACE_MODE_MENU);
}

TEST_F(AfterGameMenusTest, BackFromTheLoadGameScreenReturnsToTheEndOfMissionMenu)
{
    ShowEndGameScreens();
    Click(Top(), END_OF_MISSION_LOAD);
    ASSERT_EQ(Top(), Load().GetScreen());
    // This mark is what sends Back to the end-of-mission menu; going back clears it, as checked
    // below.
    EXPECT_TRUE(Load().CameFromEndOfMission());
    Frame(MenuScreen::OPEN_DELAY_MS);
    Click(Load().GetScreen(), LOAD_GAME_BACK);
    Z_Screen* top = Top();
    ASSERT_NE(top, nullptr);
    // The menu is recognised by its Quit button and not by an earlier pointer, so the test also
    // holds if Back builds a new screen.
    EXPECT_NE(top->FindControl(END_OF_MISSION_QUIT), nullptr);
    EXPECT_FALSE(Load().CameFromEndOfMission());

    // Opened from the main menu, Back fades out to the main menu instead.
    InterfaceManager::GetStack(INTERFACE_MODE_MENU).Clear();
    OpenLive();
    Click(Load().GetScreen(), LOAD_GAME_BACK);
    // Closing takes time on this path: the click only begins it, and the screen leaves the stack
    // once the closing delay has passed. The stack was emptied beforehand, so nothing is on top
    // afterwards.
    EXPECT_TRUE(Load().IsClosing());
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_EQ(Top(), nullptr);
}

}  // namespace
