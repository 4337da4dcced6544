#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <fstream>
#include <string>

#include "FrontEnd/FrontEndMenuView.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Interface/Console.h"
#include "Interface/GameMenu.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SaveGamePanels.h"
#include "Platform/PlatTime.h"
#include "SaveGame/SaveGameLoad.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SavedGameFiles.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Z_Input/Z_InputKeys.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"
#include "z_standard/Z_Timer.h"

namespace {

// A skirmish with the Dragon console; saved games are files of the scratch
// folder's "Saved Games" with the modification times the test gives them.
class SaveGamePanelsTest : public InterfaceScratchTest
{
protected:
    SaveGamePanelsTest() : InterfaceScratchTest("ot_savepanels_") {}

    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        if (HasFatalFailure())
            return;
        PlatTime_InstallFakeClock(100000);
        gRealTimer.Reset();
        std::string error;
        ASSERT_TRUE(m_Game.Start(m_Root, &error)) << error;
        gGameApp.SetState(APP_STATE_IN_GAME);
        InputBindings::Setup();
        InputBindings::SetMode(INPUT_MODE_GAME);
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        InterfaceManager::GetStack(INTERFACE_MODE_GAME).Clear();
        InterfaceManager::Reset();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1));
        ASSERT_NE(s, nullptr);
        InterfaceManager::ShowConsole(CONSOLE_SKIN_DRAGON, 0, s);
        ASSERT_NE(GetLoadGamePanel(), nullptr);
        ASSERT_NE(Console::m_Panels[CONSOLE_SLOT_LOAD], nullptr);
        ASSERT_NE(Console::m_Panels[CONSOLE_SLOT_SAVE], nullptr);
        ASSERT_NE(Console::m_Panels[CONSOLE_SLOT_OVERWRITE], nullptr);
        SetSaveGameEnabled(1);
        MakeFolder("Saved Games");
    }

    void TearDown() override
    {
        if (MessageBoxScreen::IsUp())
            MessageBoxScreen::Withdraw();
        ReleaseConsolePanels();
        m_Game.Stop();
        gGameApp.SetState(APP_STATE_NONE);
        PlatTime_RemoveFakeClock();
        InterfaceScratchTest::TearDown();
    }

    // A saved-game file with its modification time (seconds).
    void MakeSave(const std::string& name, long seconds, const std::string& bytes = "not a saved game")
    {
        const std::string path = HostPath("Saved Games/" + name + ".ot1");
        std::ofstream(path, std::ios::binary) << bytes;
        struct utimbuf times = {seconds, seconds};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }

    static Z_Screen* Top() { return InterfaceManager::GetTopScreen(); }

    // Frames of the interface over the milliseconds, 50 ms apart.
    static void Run(uint32_t milliseconds)
    {
        for (uint32_t t = 0; t <= milliseconds; t += 50) {
            const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());
            if (Z_Screen* s = Top())
                s->UpdateAndDraw(now);
            PlatTime_FakeAdvance(50);
        }
    }

    // Opens a panel and lets its slide end.
    static void Open(int32_t kind)
    {
        Console::OpenPanel(kind, 0);
        Run(400);
    }

    static void Click(uint32_t id)
    {
        Z_Screen* s = Top();
        ASSERT_NE(s, nullptr);
        Z_Control* c = s->FindControl(id);
        ASSERT_NE(c, nullptr) << id;
        s->m_Callbacks.clicked(c, s);
    }

    static void ClickAndSettle(uint32_t id)
    {
        Click(id);
        Run(800);
    }

    static Z_ListBox* List(SlidingPanel* panel, uint32_t id) { return static_cast<Z_ListBox*>(panel->Find(id)); }

    static std::vector<std::string> Rows(SlidingPanel* panel, uint32_t id)
    {
        std::vector<std::string> rows;
        Z_ListBox* l = List(panel, id);
        for (uint32_t i = 0; l != nullptr && i < l->GetRowCount(); ++i) {
            Z_String text;
            l->GetItemText(i, text);
            rows.push_back(text.GetUtf8());
        }
        return rows;
    }

    static bool IsEnabled(SlidingPanel* panel, uint32_t id)
    {
        Z_Control* c = panel->Find(id);
        return c != nullptr && !c->IsDisabled();
    }

    ConsoleTestGame m_Game;

    // The console asks the front end for its message box, as in the game.
    FrontEndMenuView m_MenuView;
    ScopedMenuView m_Menus{&m_MenuView};
};

TEST(SavedGameNameCleaning, RemovesTheForbiddenCharactersAndCutsTo49)
{
    struct Case
    {
        std::string typed, kept;
        int32_t removed;
    };
    const Case cases[] = {
        {"ab", "ab", 0},
        {"a:b", "ab", 1},
        {"My.Save/2 <b>?|*\"\\", "MySave2 b", 9},
        {std::string(60, 'x'), std::string(49, 'x'), 0},
    };
    for (const Case& c : cases) {
        Z_String name;
        name.AssignUtf8(c.typed.c_str());
        EXPECT_EQ(CleanSavedGameName(name), c.removed) << c.typed;
        EXPECT_EQ(name.GetUtf8(), c.kept) << c.typed;
    }
}

// The load panel lists the saved games newest first in all four lists with
// the first row selected; deleting the last of three selects the new last
// row, deleting the only one disables Load and Delete; a "no" deletes
// nothing.
TEST_F(SaveGamePanelsTest, LoadPanelListsNewestFirstAndDeletingTheLastRowSelectsTheNewLastRow)
{
    MakeSave("Oldest", 1000000000);
    MakeSave("Newest", 1300000000);
    MakeSave("Middle", 1200000000);
    LoadGamePanel* load = GetLoadGamePanel();
    Open(CONSOLE_PANEL_LOAD_GAME);
    ASSERT_EQ(Top(), load->GetScreen());
    const std::vector<std::string> order = {"Newest", "Middle", "Oldest"};
    EXPECT_EQ(Rows(load, LoadGamePanel::SELECTION), order);
    EXPECT_EQ(Rows(load, LoadGamePanel::NAMES), order);
    ASSERT_EQ(Rows(load, LoadGamePanel::DATES).size(), 3u);
    ASSERT_EQ(Rows(load, LoadGamePanel::TIMES).size(), 3u);
    EXPECT_NE(Rows(load, LoadGamePanel::DATES)[0].find("2011"), std::string::npos);  // March 2011
    EXPECT_NE(Rows(load, LoadGamePanel::TIMES)[0].find(':'), std::string::npos);
    EXPECT_EQ(List(load, LoadGamePanel::SELECTION)->GetSelection(), 0);
    EXPECT_TRUE(IsEnabled(load, LoadGamePanel::LOAD));

    List(load, LoadGamePanel::SELECTION)->SetSelection(2);
    Click(LoadGamePanel::DELETE);
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    MessageBoxScreen::Press(3);  // no
    EXPECT_TRUE(Exists("Saved Games/Oldest.ot1"));
    EXPECT_EQ(load->GetRowCount(), 3u);

    Click(LoadGamePanel::DELETE);
    MessageBoxScreen::Press(2);  // yes
    EXPECT_FALSE(Exists("Saved Games/Oldest.ot1"));
    EXPECT_EQ(Rows(load, LoadGamePanel::NAMES), (std::vector<std::string>{"Newest", "Middle"}));
    EXPECT_EQ(Rows(load, LoadGamePanel::TIMES).size(), 2u);
    EXPECT_EQ(List(load, LoadGamePanel::SELECTION)->GetSelection(), 1);

    List(load, LoadGamePanel::SELECTION)->SetSelection(0);
    Click(LoadGamePanel::DELETE);
    MessageBoxScreen::Press(2);
    Click(LoadGamePanel::DELETE);
    MessageBoxScreen::Press(2);
    EXPECT_EQ(load->GetRowCount(), 0u);
    EXPECT_FALSE(IsEnabled(load, LoadGamePanel::LOAD));
    EXPECT_FALSE(IsEnabled(load, LoadGamePanel::DELETE));
}

// A file that is no saved game: the "could not be loaded" box, the panel
// stays open and nothing is loading; Back returns to the game menu.
TEST_F(SaveGamePanelsTest, AFailedLoadShowsTheBoxAndBackReturnsToTheGameMenu)
{
    MakeSave("Broken", 1200000000);
    LoadGamePanel* load = GetLoadGamePanel();
    Open(CONSOLE_PANEL_LOAD_GAME);
    Click(LoadGamePanel::LOAD);
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_EQ(MessageBoxScreen::GetKind(), 0);
    MessageBoxScreen::Press(0);
    EXPECT_EQ(load->HasLoadStarted(), 0);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_IN_GAME);
    EXPECT_TRUE(gGameClock.IsPaused());
    EXPECT_EQ(Top(), load->GetScreen());

    ClickAndSettle(LoadGamePanel::BACK);
    EXPECT_EQ(Top(), GetConsolePanels()->menu.GetScreen());
}

// Typing into the name: a colon between two letters goes, the caret one
// place further left; a row's name is taken into the box.
TEST_F(SaveGamePanelsTest, TheTypedNameIsCleanedAndARowFillsIt)
{
    MakeSave("Riverside", 1200000000);
    SaveGamePanel* save = GetSaveGamePanel();
    Open(CONSOLE_PANEL_SAVE_GAME);
    Z_Screen* s = save->GetScreen();
    auto* box = static_cast<Z_EditBox*>(save->Find(SaveGamePanel::NAME));
    ASSERT_EQ(s->GetFocus(), box);
    box->SetText(Z_String(u"a:b"));  // the colon typed between the letters
    box->SetCaret(2);
    save->CleanTypedName(box);
    EXPECT_EQ(box->GetText().GetUtf8(), "ab");
    EXPECT_EQ(box->GetCaret(), 1u);
    box->SetText(Z_String(std::string(60, 'x').c_str()));
    save->CleanTypedName(box);
    EXPECT_EQ(box->GetText().GetLength(), SAVED_GAME_NAME_CHARS);

    EXPECT_EQ(List(save, SaveGamePanel::SELECTION)->GetSelection(), -1);
    List(save, SaveGamePanel::SELECTION)->SetSelection(0);
    save->OnListSelection(save->Find(SaveGamePanel::SELECTION));
    EXPECT_EQ(box->GetText().GetUtf8(), "Riverside");
}

// Saving under a new name writes the file and shows the notice; under an
// existing name it asks first: no returns to the save panel with the lists
// refilled, yes replaces the file and shows the notice at once.
TEST_F(SaveGamePanelsTest, SavingUnderAnExistingNameAsksBeforeOverwriting)
{
    SaveGamePanel* save = GetSaveGamePanel();
    ConsolePanels* panels = GetConsolePanels();
    Open(CONSOLE_PANEL_SAVE_GAME);
    auto* box = static_cast<Z_EditBox*>(save->Find(SaveGamePanel::NAME));
    box->SetText(Z_String(u"First"));
    ClickAndSettle(SaveGamePanel::SAVE);
    ASSERT_TRUE(Exists("Saved Games/First.ot1"));
    EXPECT_EQ(Top(), panels->saved.GetScreen());
    const std::string first = Contents("Saved Games/First.ot1");
    ASSERT_GT(first.size(), SAVE_HEAD_BYTES);  // a whole saved game of this program's version
    int32_t version = 0;
    std::memcpy(&version, first.data(), 4);
    EXPECT_EQ(version, SAVE_FILE_VERSION);
    ClickAndSettle(334);  // the notice's OK

    MakeSave("Other", 1000000000);
    Open(CONSOLE_PANEL_SAVE_GAME);
    EXPECT_EQ(Rows(save, SaveGamePanel::NAMES), (std::vector<std::string>{"First", "Other"}));
    MakeSave("First", 1000000001, "old bytes");
    box->SetText(Z_String(u"First"));
    ClickAndSettle(SaveGamePanel::SAVE);
    OverwriteSavePanel* overwrite = GetOverwriteSavePanel();
    ASSERT_EQ(Top(), overwrite->GetScreen());
    EXPECT_EQ(static_cast<Z_Label*>(overwrite->Find(OverwriteSavePanel::NAME_LABEL))->GetText().GetUtf8(), "First?");

    MakeSave("Third", 1300000000);
    ClickAndSettle(OverwriteSavePanel::NO);
    ASSERT_EQ(Top(), save->GetScreen()) << Top()->GetName().GetUtf8();
    EXPECT_EQ(Contents("Saved Games/First.ot1"), "old bytes");
    EXPECT_EQ(Rows(save, SaveGamePanel::NAMES), (std::vector<std::string>{"Third", "First", "Other"}));

    box->SetText(Z_String(u"First"));
    ClickAndSettle(SaveGamePanel::SAVE);
    ASSERT_EQ(Top(), overwrite->GetScreen());
    Click(OverwriteSavePanel::YES);
    EXPECT_EQ(Top(), panels->saved.GetScreen());
    EXPECT_FALSE(panels->saved.IsOpening());  // no slide
    EXPECT_NE(Contents("Saved Games/First.ot1"), "old bytes");
}

}  // namespace
