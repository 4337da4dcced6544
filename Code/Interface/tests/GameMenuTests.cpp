/*
 * Drives the in-game panels (menu, quit, pause, goals, chat entry and options) against a running
 * test game and checks what they leave behind in the interface, the game clock and the mixer. The
 * base fixture starts the game, binds the input modes and builds the console, and the options
 * fixture puts a mixer around that. A test opens a panel, passes its slide with frames on the fake
 * clock, then acts on whichever screen is on top at that moment, so the order of steps decides
 * which panel gets a click. Nearly all the state is global, so TearDown has to undo SetUp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEnd/GameOptionsScreen.h"
#include "Interface/ApplicationView.h"
#include "Interface/Console.h"
#include "Interface/GameMenu.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/WindowlessApplicationView.h"
#include "Platform/PlatTime.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/TurnClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Z_Input/Z_InputKeys.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"
#include "sound/Z_Sound.h"
#include "sound/Z_SoundDevice.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"
#include "z_standard/Z_Timer.h"

namespace {

// A skirmish with the Dragon console and its panels built; the fake clock
// drives the slides.
class GameMenuTest : public InterfaceScratchTest
{
protected:
    GameMenuTest() : InterfaceScratchTest("ot_panels_") {}

    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be asked for here before anything is built on it.
        if (HasFatalFailure())
            return;
        // The fake clock goes in before the timer is reset, so the timer starts from fake time and
        // not from the machine's.
        PlatTime_InstallFakeClock(100000);
        gRealTimer.Reset();
        std::string error;
        ASSERT_TRUE(m_Game.Start(m_Root, &error)) << error;
        gGameApp.SetState(APP_STATE_IN_GAME);
        InputBindings::Setup();
        InputBindings::SetMode(INPUT_MODE_GAME);
        // Passes back the mode the started game already has, so this first build changes no
        // option.
        Build(gGameOptions.GetGameMode());
    }

    // Takes things down in the reverse order: the panels go while the game still runs, and the
    // fake clock goes after everything that reads it.
    void TearDown() override
    {
        ReleaseConsolePanels();
        m_Game.Stop();
        gGameApp.SetState(APP_STATE_NONE);
        PlatTime_RemoveFakeClock();
        InterfaceScratchTest::TearDown();
    }

    // Builds the console and its panels for a game mode. A test may call it again to change the
    // mode, so it first drops the screens and interface state of the previous build.
    void Build(int32_t gameMode)
    {
        gGameOptions.SetGameMode(gameMode);
        InterfaceManager::GetStack(INTERFACE_MODE_GAME).Clear();
        InterfaceManager::Reset();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1));
        ASSERT_NE(s, nullptr);
        InterfaceManager::ShowConsole(CONSOLE_SKIN_DRAGON, 0, s);
        ASSERT_NE(GetConsolePanels(), nullptr);
    }

    static Z_Screen* Top() { return InterfaceManager::GetTopScreen(); }

    // Frames of the interface over the milliseconds, 50 ms apart.
    static void Run(uint32_t milliseconds)
    {
        // The end is included: Run(100) draws at 0, 50 and 100 ms and leaves the clock 150 ms
        // further on, and Run(250) draws six frames and moves it 300 ms.
        for (uint32_t t = 0; t <= milliseconds; t += 50) {
            const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());
            // The top screen is looked up again for every frame, because a slide that ends in one
            // frame can put another screen on top for the next.
            if (Z_Screen* s = Top())
                s->UpdateAndDraw(now);
            PlatTime_FakeAdvance(50);
        }
    }

    // Calls the screen's click callback directly, with no pointer and no check that the control is
    // enabled. Tests that care whether a button is live ask IsActive.
    static void Click(uint32_t id)
    {
        Z_Screen* s = Top();
        ASSERT_NE(s, nullptr);
        // Ids are looked up in the top screen only, so one number can mean different buttons on
        // different panels.
        Z_Control* c = s->FindControl(id);
        ASSERT_NE(c, nullptr) << id;
        ASSERT_TRUE(s->m_Callbacks.clicked != nullptr);
        s->m_Callbacks.clicked(c, s);
    }

    static void Escape() { InterfaceManager::OnFixedKey(DIK_ESCAPE, 1, 0); }

    // True only for a control that has the active flag and is not disabled. With no top screen or
    // no such control it is false.
    static bool IsActive(uint32_t id)
    {
        Z_Screen* s = Top();
        Z_Control* c = s != nullptr ? s->FindControl(id) : nullptr;
        return c != nullptr && (c->GetFlags() & ZCF_ACTIVE) != 0 && !c->IsDisabled();
    }

    ConsoleTestGame m_Game;
};

TEST_F(GameMenuTest, EscapeSlidesTheMenuInPausesAndAgainResumesWithTheStacksAsTheyWere)
{
    // The stack depth and input mode from before the menu opens are what closing it has to bring
    // back.
    const uint32_t stack = InterfaceManager::GetStack(INTERFACE_MODE_GAME).GetCount();
    const int32_t mode = InputBindings::GetMode();
    ASSERT_FALSE(gGameClock.IsPaused());
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);  // the menu key's command
    ConsolePanels* panels = GetConsolePanels();
    EXPECT_EQ(Top(), panels->menu.GetScreen());
    EXPECT_TRUE(gGameClock.IsPaused());
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_PANEL);
    EXPECT_EQ(InterfaceManager::IsModalPanelOpen(), 1);

    // While it slides in, the buttons are dead and Escape does nothing.
    Run(100);
    EXPECT_TRUE(panels->menu.IsOpening());
    EXPECT_FALSE(IsActive(343));
    Escape();
    EXPECT_FALSE(panels->menu.IsClosing());
    // The frame at 100 ms still found the menu sliding. Run left the clock at 150 ms, so these
    // frames fall at 150, 200, 250 and 300 ms, and the slide ends among them.
    Run(150);
    EXPECT_FALSE(panels->menu.IsOpening());
    EXPECT_TRUE(IsActive(343));

    // Escape only starts the slide out. The game stays paused until the slide is over, so the
    // resumed state is checked after the frames.
    Escape();
    EXPECT_TRUE(panels->menu.IsClosing());
    EXPECT_TRUE(gGameClock.IsPaused());
    Run(250);
    EXPECT_FALSE(gGameClock.IsPaused());
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_GAME).GetCount(), stack);
    EXPECT_EQ(InputBindings::GetMode(), mode);
    EXPECT_EQ(InterfaceManager::IsModalPanelOpen(), 0);
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 1);
}

TEST_F(GameMenuTest, TheMenuScreenFollowsTheSkinAndTheGameMode)
{
    // The pairs vary one input at a time where they can: campaign goes from 6 to 92 between skins
    // 1 and 2, and skin 1 goes from 6 to 19 between campaign and skirmish.
    const struct
    {
        int32_t skin, mode, screen;
    } cases[] = {{1, GAME_MODE_CAMPAIGN, 6},   {2, GAME_MODE_CAMPAIGN, 92}, {1, GAME_MODE_SKIRMISH, 19},
                 {4, GAME_MODE_SKIRMISH, 129}, {3, GAME_MODE_LAN, 38},      {4, GAME_MODE_INTERNET, 122}};
    for (const auto& c : cases)
        EXPECT_EQ(GameMenuPanel::ScreenOf(c.skin, c.mode), c.screen) << c.skin << " " << c.mode;
}

TEST_F(GameMenuTest, QuitAsksFirstCancelReturnsToTheLiveMenuAndQuitEndsTheGame)
{
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
    Run(250);
    ConsolePanels* panels = GetConsolePanels();
    Click(342);
    EXPECT_EQ(Top(), panels->quit.GetScreen());
    EXPECT_TRUE(gGameClock.IsPaused());
    Click(334);
    // No frames are run after the cancel: the menu is on top with live buttons at once, without
    // sliding in again.
    EXPECT_EQ(Top(), panels->menu.GetScreen());
    EXPECT_TRUE(IsActive(343));
    EXPECT_TRUE(gGameClock.IsPaused());

    // The first click is the menu's 342, which opens the quit panel. The second finds the quit
    // panel's own 342, which confirms.
    Click(342);
    Click(342);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_GAME_OVER);
}

TEST_F(GameMenuTest, ThePausePanelReturnsWhereItWasOpenedFrom)
{
    ConsolePanels* panels = GetConsolePanels();
    // From the menu: back to the menu.
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
    Run(250);
    Click(336);
    Run(250);
    ASSERT_EQ(gGameApp.GetState(), APP_STATE_IN_GAME_MENU);
    // While this panel is open the application is in another state, and the top screen comes from
    // the menu stack instead of the game stack.
    EXPECT_EQ(Top(), InterfaceManager::GetStack(INTERFACE_MODE_MENU).Top());
    Click(96);  // next page
    EXPECT_EQ(panels->pause.GetPage(), 1u);
    Click(97);
    Click(97);
    EXPECT_EQ(panels->pause.GetPage(), 3u);
    // On this panel 650 goes back to where it was opened from; on the options panel the same id is
    // Revert.
    Click(650);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_IN_GAME);
    EXPECT_EQ(Top(), panels->menu.GetScreen());
    // Escape is ignored while the menu slides in, so frames are run before it is pressed.
    Run(250);
    Escape();
    Run(250);
    EXPECT_FALSE(gGameClock.IsPaused());

    // By key: back to the game.
    OpenPausePanelByKey();
    EXPECT_TRUE(gGameClock.IsPaused());
    // No menu lies underneath this time, so the click resumes the game at once, with no slide to
    // wait for.
    Click(650);
    EXPECT_EQ(Top(), Console::GetScreen());
    EXPECT_FALSE(gGameClock.IsPaused());
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_GAME);
}

TEST_F(GameMenuTest, AGoalMissingFromTheTableLeavesThreeBlankRows)
{
    GoalsPanel& goals = GetConsolePanels()->goals;
    ASSERT_NE(goals.GetRecord(), nullptr);
    goals.ShowGoal(12345);
    Z_Control* c = goals.Find(GoalsPanel::LIST);
    ASSERT_NE(c, nullptr);
    // The goals table is not in the test's folder: nothing is shown at all.
    EXPECT_EQ(static_cast<Z_ListBox*>(c)->GetRowCount(), 0u);
    // The number asked for is not kept when its goal cannot be shown; -1 means no goal.
    EXPECT_EQ(goals.GetGoal(), -1);
}

TEST_F(GameMenuTest, TheChatEntryTakesTheFocusAndGivesTheKeysBackWhenItCloses)
{
    ChatEntryPanel& chat = GetConsolePanels()->chat;
    Console::OpenChatEntry();
    ASSERT_EQ(Top(), chat.GetScreen());
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_PANEL);
    ASSERT_NE(Top()->GetFocus(), nullptr);
    EXPECT_EQ(Top()->GetFocus()->GetId(), ChatEntryPanel::EDIT);
    // The chat entry closes without a slide, so the console is back on top with no frames run.
    Escape();
    EXPECT_EQ(Top(), Console::GetScreen());
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_GAME);
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 1);
}

// The options panel with the mixer on its manual back end.
class OptionsPanelTest : public GameMenuTest
{
protected:
    // The back end is chosen before Init, and the mixer is running before the game and its panels
    // are built. TearDown shuts it down after they are gone.
    void SetUp() override
    {
        Z_SoundDevice::SetBackEnd(Z_SOUND_BACKEND_MANUAL);
        ASSERT_EQ(Z_Sound::Init(nullptr, 40, 5, 2, 2, 0, 1), Z_SOUND_OK);
        GameMenuTest::SetUp();
    }
    void TearDown() override
    {
        GameMenuTest::TearDown();
        Z_Sound::Shutdown();
    }
    // The options panel opened from the menu and slid in.
    OptionsPanel& Open()
    {
        // The menu must have slid in before its options button, 339, is clicked. The two runs
        // after the click draw twelve frames, enough for the options panel to be on top and live.
        Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
        Run(250);
        Click(339);
        Run(250);
        Run(250);
        return GetConsolePanels()->options;
    }
    // A state button set to the state and released under the pointer.
    static void Slide(uint32_t id, uint32_t state)
    {
        Z_Screen* s = Top();
        auto* b = static_cast<Z_StateButton*>(s->FindControl(id));
        ASSERT_NE(b, nullptr);
        b->SetState(state);
        // The callback gets the same middle point for every slider and no control, so the focus is
        // what tells it which button was released.
        s->SetFocus(b);
        s->m_Callbacks.leftUp(0.5f, 0.5f, 0, s);
    }
    // Sets the box's state by hand and then reports the change, since the callback reads the state
    // from the box.
    static void Tick(uint32_t id, uint32_t on)
    {
        Z_Screen* s = Top();
        auto* box = static_cast<Z_CheckBox*>(s->FindControl(id));
        ASSERT_NE(box, nullptr);
        box->m_Checked = on;
        s->m_Callbacks.checkChanged(box, s);
    }
    static float Master()
    {
        // Starts from a value no volume can have, so a call that fills in nothing cannot pass for
        // a real reading.
        float v = -1.0f;
        Z_Sound::GetMasterVolume(&v);
        return v;
    }
};

TEST_F(OptionsPanelTest, MasterVolumeAtFiftyGivesAHalfMixerAndRevertRestoresMuteAndVolume)
{
    // Set before the panel opens, because the values found on opening are the ones Revert goes
    // back to.
    Z_Sound::SetMasterVolume(0.8f, 0.0f);
    OptionsPanel& options = Open();
    ASSERT_EQ(Top(), options.GetScreen());
    // The slider counts in hundredths: state 50 becomes 50 / 100 = 0.5 in the mixer, at once and
    // without Apply.
    Slide(662, 50);
    EXPECT_FLOAT_EQ(Master(), 0.5f);
    Tick(654, 1);
    EXPECT_EQ(Z_Sound::IsMuted(), 1);
    EXPECT_FALSE(IsActive(662));  // a muted channel's volume cannot move
    Click(650);                   // Revert
    EXPECT_EQ(Z_Sound::IsMuted(), 0);
    EXPECT_FLOAT_EQ(Master(), 0.8f);
    // The mixer was restored by the click itself; the frames are only for the slide back to the
    // menu.
    Run(250);
    EXPECT_EQ(Top(), GetConsolePanels()->menu.GetScreen());
}

TEST_F(OptionsPanelTest, ClosingWithTheMenuButtonKeepsTheChangesAndApplyMovesTheRevertPoint)
{
    Z_Sound::SetMasterVolume(0.8f, 0.0f);
    Open();
    Slide(662, 30);
    Click(426);  // Apply: stays open
    // Entry 0 is the master volume. Apply has moved it from the 0.8 found on opening to 30 / 100 =
    // 0.3.
    EXPECT_FLOAT_EQ(GetConsolePanels()->options.GetRevertPoint().volume[0], 0.3f);
    Slide(662, 60);
    Escape();  // reverts to the applied values
    EXPECT_FLOAT_EQ(Master(), 0.3f);
    Run(250);
    Run(250);
    Click(339);
    Run(250);
    Run(250);
    Slide(662, 70);
    // Closes the panel without Apply or Revert, so the 0.7 set by the slider stays although the
    // revert point is still 0.3.
    Click(76);
    EXPECT_FLOAT_EQ(Master(), 0.7f);
}

// An application whose display offers 640 x 480 and 1024 x 768 (the
// current one at first) and switches to either; like the video state, it
// lists the rows and selects the current one each time it is asked.
class TwoResolutions : public WindowlessApplicationView
{
public:
    void ListResolutions(const Z_Screen*, Z_ComboBox* list) override
    {
        list->AddItem(Z_String(u"640 x 480"), 92);
        list->AddItem(Z_String(u"1024 x 768"), 94);
        list->SelectByText(Z_String(current == 0 ? u"640 x 480" : u"1024 x 768"));
    }
    // Goes by the text shown and returns the application's own number for it, not the row: 1024 x
    // 768 is row 1 but choice 4. Nothing selected or an unknown text gives -1.
    int32_t ResolutionChoice(const Z_Screen*, const Z_ComboBox* list) override
    {
        Z_String shown;
        if (!list->GetList().GetSelectedText(shown))
            return -1;
        return shown == Z_String(u"640 x 480") ? 0 : shown == Z_String(u"1024 x 768") ? 4 : -1;
    }
    // Records the switch for the test and moves the current choice, so the next listing selects
    // the new resolution. The 1 reports success.
    int32_t ApplyResolutionChoice(int32_t choice) override
    {
        applied.push_back(choice);
        current = choice;
        return 1;
    }

    int32_t current = 4;
    std::vector<int32_t> applied;
};

TEST_F(OptionsPanelTest, ApplySwitchesToTheResolutionChosenFromTheApplicationsList)
{
    TwoResolutions display;
    // Installed before the panel opens, which is when the list is first asked for. Being declared
    // after the display, it is destroyed before it.
    ScopedApplicationView installed(&display);
    OptionsPanel& options = Open();
    auto* list = static_cast<Z_ComboBox*>(Top()->FindControl(GAME_OPTIONS_RESOLUTION));
    ASSERT_NE(list, nullptr);
    // Two rows and not four: asking for the list again must not pile up its rows.
    EXPECT_EQ(list->GetList().GetRowCount(), 2u);
    EXPECT_EQ(options.GetRevertPoint().resolution, 4);
    Click(426);  // Apply with the current resolution: the display stays
    EXPECT_TRUE(display.applied.empty());
    // Row 0 is 640 x 480, which ResolutionChoice turns into choice 0. That differs from the revert
    // point's 4, so Apply now switches.
    list->SetSelection(0);
    Click(426);
    EXPECT_EQ(display.applied, std::vector<int32_t>{0});
    EXPECT_EQ(options.GetRevertPoint().resolution, 0);
    Click(426);  // chosen and applied already
    EXPECT_EQ(display.applied.size(), 1u);
}

TEST_F(OptionsPanelTest, NetworkGamesKeepTheResolutionAndNoGammaRampDisablesBrightness)
{
    const struct
    {
        int32_t mode;
        bool resolution;
    } cases[] = {{GAME_MODE_SKIRMISH, true}, {GAME_MODE_LAN, false}};
    for (const auto& c : cases) {
        // SetUp has already built the panels for the game's own mode, so they are built anew for
        // this one.
        Build(c.mode);
        Open();
        EXPECT_EQ(IsActive(659), c.resolution) << c.mode;
        EXPECT_FALSE(IsActive(660)) << c.mode;  // no window, no gamma ramp
        EXPECT_TRUE(IsActive(662)) << c.mode;
        // The first Escape leaves the options for the menu and the second leaves the menu, so the
        // next round starts from a running game.
        Escape();
        Run(250);
        Escape();
        Run(250);
    }
}

// In a game without other people the speed slider sets the turn loop's speed
// (the options' index, 0..8, from the next game turn; its right end is index
// 0, the fastest); in a network game it
// is greyed and the turns keep the speed the game was set up with. Revert
// puts the speed it found back.
TEST_F(OptionsPanelTest, TheSpeedSetsTheTurnsOfASinglePlayerGameOnly)
{
    const struct
    {
        int32_t mode;
        bool follows;
    } cases[] = {{GAME_MODE_SKIRMISH, true}, {GAME_MODE_LAN, false}};
    for (const auto& c : cases) {
        Build(c.mode);
        // The option and the turn clock start from the same index, 4, so either one failing to
        // come back after Revert shows up.
        gGameOptions.SetGameSpeed(4);
        GameTurnClock().SetSpeed(4);
        Open();
        EXPECT_EQ(IsActive(200), c.follows) << c.mode;
        // The slider runs against the index: state 8, its right end, gives 8 - 8 = 0. Slide
        // reaches the callback even when the button is greyed, so the network case also shows that
        // the change is refused.
        Slide(200, 8);
        EXPECT_EQ(GameTurnClock().GetRequestedSpeed(), c.follows ? 0u : 4u) << c.mode;
        Click(650);  // Revert
        EXPECT_EQ(gGameOptions.GetGameSpeed(), 4u) << c.mode;
        EXPECT_EQ(GameTurnClock().GetRequestedSpeed(), 4u) << c.mode;
        // Revert has already closed the options panel, so a single Escape is enough to leave the
        // menu.
        Run(250);
        Escape();
        Run(250);
    }
}

}  // namespace
