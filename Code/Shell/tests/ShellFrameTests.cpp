// The application states and frames, the window procedure's close and
// activation handling, the archive mounting and the start-up error report,
// run inside the test process without a window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "FrontEnd/EndGameScreens.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "GameFlow/LevelStart.h"
#include "Shell/MainLoop.h"
#include "Shell/RenderPasses.h"
#include "Shell/StartUp.h"
#include "Z_Input/Z_Input.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_File.h"

namespace fs = std::filesystem;

namespace {

void SetStateFromLevel(int32_t state)
{
    gGameApp.SetState(state);
}

class ShellFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        // The game data is loaded at start-up, before any level starts.
        if (!gDatLoader.IsLoaded()) {
            ASSERT_TRUE(gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")));
        }
        Level_SetStateSetter(SetStateFromLevel);
        PlatClearMessages();
        gMainLoop.ResetCloseSent();
        // No network session from a test before: the front end rests
        // differently while one is active.
        if (gNetGameManager.GetSession().IsActive())
            gNetGameManager.CloseSession();
        // Every test starts with a deactivated window that runs no frames,
        // whatever the test before left.
        gGameClock.Reset();
        gGameApp.SetState(APP_STATE_ENTER_FRONT_END);
        gGameApp.SetActive(1);
        gGameApp.SetActive(0);
        ASSERT_EQ(gGameApp.IsActive(), 0);
        gGameClock.Reset();
        gGameApp.SetState(APP_STATE_NONE);
    }

    void TearDown() override
    {
        gGameApp.SetActive(0);
        gGameApp.SetState(APP_STATE_NONE);
        PlatClearMessages();
    }

    static void Activate(int32_t on)
    {
        PlatMessage m;
        m.kind = PLAT_MSG_ACTIVATEAPP;
        m.param1 = on;
        MainWindowProc(nullptr, m);
    }
};

TEST_F(ShellFramesTest, StatesOutsideTheTableRunNoFrame)
{
    Activate(1);
    for (int32_t state : {int32_t(APP_STATE_NONE), int32_t(APP_STATE_EXIT), 12, 1000}) {
        gGameApp.SetState(state);
        gMainLoop.RunFrame();
        EXPECT_EQ(gGameApp.GetState(), state);
    }
    PlatMessage m;
    EXPECT_EQ(PlatPeekMessage(&m), 0);
}

TEST_F(ShellFramesTest, EnterFrontEndWaitsForAnActiveWindow)
{
    gGameApp.SetState(APP_STATE_ENTER_FRONT_END);
    ASSERT_EQ(gGameApp.IsActive(), 0);
    const uint32_t flows = InterfaceManager::GetStartFlowCount();
    gMainLoop.RunFrame();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_ENTER_FRONT_END);
    EXPECT_EQ(InterfaceManager::GetStartFlowCount(), flows);

    Activate(1);
    EXPECT_EQ(gGameApp.IsActive(), 1);
    gMainLoop.RunFrame();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END);
    EXPECT_EQ(InterfaceManager::GetStartFlowCount(), flows + 1);
}

TEST_F(ShellFramesTest, CloseStateSendsTheCloseOnce)
{
    Activate(1);
    const uint32_t ends = Level_GetEndCount();
    gGameApp.SetState(APP_STATE_CLOSE);
    gMainLoop.RunFrame();
    // No game to end; the close sequence leaves the loop's state at exit.
    EXPECT_EQ(Level_GetEndCount(), ends);
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_EXIT);
    EXPECT_EQ(gMainLoop.WasCloseSent(), 1);
    PlatMessage m;
    ASSERT_EQ(PlatPeekMessage(&m), 1);
    EXPECT_EQ(m.kind, static_cast<uint32_t>(PLAT_MSG_QUIT));
    EXPECT_EQ(m.param1, 0);

    // A second close frame sends nothing.
    gGameApp.SetState(APP_STATE_CLOSE);
    gMainLoop.RunFrame();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_CLOSE);
    EXPECT_EQ(PlatPeekMessage(&m), 0);
}

TEST_F(ShellFramesTest, CloseMessageDuringAGameEndsItBeforeTheExitState)
{
    for (int32_t state : {APP_STATE_IN_GAME, APP_STATE_IN_GAME_MENU}) {
        gGameApp.SetState(state);
        const uint32_t ends = Level_GetEndCount();
        PlatMessage close;
        close.kind = PLAT_MSG_CLOSE;
        MainWindowProc(nullptr, close);
        EXPECT_EQ(Level_GetEndCount(), ends + 1);
        EXPECT_EQ(gGameApp.GetState(), APP_STATE_EXIT);
        // A second close for the same window does nothing more.
        PlatClearMessages();
        MainWindowProc(nullptr, close);
        PlatMessage m;
        EXPECT_EQ(PlatPeekMessage(&m), 0);
    }
}

TEST_F(ShellFramesTest, DeactivationPausesOutsideTheGameStatesAndStopsFrames)
{
    for (int32_t state : {APP_STATE_ENTER_FRONT_END, APP_STATE_RELOAD, APP_STATE_GAME_OVER, APP_STATE_ROLL_CREDITS,
                          APP_STATE_CLOSE}) {
        gGameApp.SetState(state);
        Activate(1);
        Activate(0);
        EXPECT_NE(gGameClock.IsPaused(), 0u) << state;
        EXPECT_EQ(gGameApp.IsActive(), 0) << state;
        // Returning resumes the clock, the script interface and the mouse.
        BattleScriptInterface::SetInterfaceEnabled(0);
        InterfaceMouse::Enable(0);
        Activate(1);
        EXPECT_EQ(gGameClock.IsPaused(), 0u) << state;
        EXPECT_EQ(gGameApp.IsActive(), 1) << state;
        EXPECT_EQ(BattleScriptInterface::IsInterfaceEnabled(), 1) << state;
        EXPECT_EQ(InterfaceMouse::IsEnabled(), 1) << state;
    }
}

TEST_F(ShellFramesTest, DeactivationInStatesWithThePauseToggleKeepsUnpausedFramesRunning)
{
    // The front end, and a game that the pause toggle does not pause (a
    // network game with two people in it), keep running frames in the
    // background.
    gGameOptions.SetGameMode(GAME_MODE_LAN);
    gGameSetup.m_Slots[0].m_SlotState = SLOT_STATE_HUMAN;
    gGameSetup.m_Slots[1].m_SlotState = SLOT_STATE_HUMAN;
    for (int32_t state : {APP_STATE_FRONT_END, APP_STATE_IN_GAME, APP_STATE_IN_GAME_MENU, APP_STATE_LOAD_LEVEL,
                          APP_STATE_GAME_OVER_MENU}) {
        gGameApp.SetState(state);
        Activate(1);
        Activate(0);
        EXPECT_EQ(gGameClock.IsPaused(), 0u) << state;
        EXPECT_EQ(gGameApp.IsActive(), 1) << state;
        EXPECT_EQ(gGameApp.HasFocus(), 0) << state;
    }
    gGameSetup.Reset();
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
}

TEST_F(ShellFramesTest, DeactivationPausesAGameThatThePauseToggleMayPause)
{
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    gGameApp.SetState(APP_STATE_IN_GAME);
    Activate(1);
    Activate(0);
    EXPECT_NE(gGameClock.IsPaused(), 0u);
    EXPECT_EQ(gGameApp.IsActive(), 0);
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
}

TEST_F(ShellFramesTest, ClockPausedBeforeDeactivationStaysPausedOnReturn)
{
    gGameApp.SetState(APP_STATE_FRONT_END);
    Activate(1);
    gGameClock.Pause(GetRealTime());
    Activate(0);
    EXPECT_EQ(gGameApp.IsActive(), 0);
    InterfaceMouse::Enable(0);
    Activate(1);
    EXPECT_NE(gGameClock.IsPaused(), 0u);
    EXPECT_EQ(gGameApp.IsActive(), 1);
    EXPECT_EQ(InterfaceMouse::IsEnabled(), 0);
}

TEST_F(ShellFramesTest, GameOverReachesTheMenusAndEndsTheGame)
{
    for (int32_t state : {APP_STATE_GAME_OVER, APP_STATE_GAME_OVER_MENU, APP_STATE_ROLL_CREDITS}) {
        Activate(1);
        gGameApp.SetState(state);
        const uint32_t ends = Level_GetEndCount();
        gMainLoop.RunFrame();
        EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END) << state;
        EXPECT_EQ(Level_GetEndCount(), ends + 1) << state;
    }
}

// The four-start test level of the game folder.
Z_String TestLevel()
{
    return Z_String(OT_GAME_DIR "/Levels/Test Crossing (4).kdk");
}

TEST_F(ShellFramesTest, LoadAndReloadStartTheGame)
{
    gGameSetup.Reset();
    gGameSetup.m_MapName = TestLevel();
    for (int32_t state : {APP_STATE_LOAD_LEVEL, APP_STATE_RELOAD, APP_STATE_RELOAD_RESET_SCRIPT}) {
        gGameApp.SetState(state);
        gMainLoop.RunFrame();  // these run also while the window is inactive
        EXPECT_EQ(gGameApp.GetState(), APP_STATE_IN_GAME) << state;
    }
}

TEST_F(ShellFramesTest, FailedLevelLoadClosesTheProgram)
{
    // A skirmish with more computer players than the level has places.
    gGameSetup.Reset();
    gGameSetup.m_MapName = TestLevel();
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    for (uint32_t s = 0; s < 6; ++s)
        gGameSetup.m_Slots[s].m_SlotState = SLOT_STATE_COMPUTER;
    for (int32_t state : {APP_STATE_LOAD_LEVEL, APP_STATE_RELOAD, APP_STATE_RELOAD_RESET_SCRIPT}) {
        gMainLoop.ResetCloseSent();
        PlatClearMessages();
        gGameApp.SetState(state);
        gMainLoop.RunFrame();
        EXPECT_EQ(gGameApp.GetState(), APP_STATE_CLOSE) << state;
        // The close frame waits for an active window, then closes.
        Activate(1);
        gMainLoop.RunFrame();
        EXPECT_EQ(gGameApp.GetState(), APP_STATE_EXIT) << state;
        PlatMessage m;
        ASSERT_EQ(PlatPeekMessage(&m), 1) << state;
        EXPECT_EQ(m.kind, static_cast<uint32_t>(PLAT_MSG_QUIT));
        gGameApp.SetState(APP_STATE_ENTER_FRONT_END);
        Activate(0);
    }
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    gGameSetup.Reset();
}

void RunKeyAction(uint32_t, uint32_t, uint32_t, void* user)
{
    reinterpret_cast<void (*)()>(user)();
}

TEST_F(ShellFramesTest, InputThatChangesTheStateEndsTheFrameBeforeTheNetworkStep)
{
    if (!Z_Input::IsInitialised()) {
        ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
    }
    Activate(1);
    ASSERT_EQ(Z_Input::IsActive, 1);
    struct Case {
        int32_t state;
        void (*input)();
    };
    const Case cases[] = {
        {APP_STATE_IN_GAME, [] { gGameApp.SetState(APP_STATE_GAME_OVER); }},
        {APP_STATE_IN_GAME_MENU, [] { gGameApp.SetState(APP_STATE_RELOAD); }},
        {APP_STATE_FRONT_END, [] { gGameApp.SetState(APP_STATE_LOAD_LEVEL); }},
    };
    // A single-player session on the fake clock: each network step 200 ms or
    // more after the last processes the next net turn.
    PlatTime_InstallFakeClock(1000);
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_StartNetTurn = 0;
    ASSERT_TRUE(gNetGameManager.OpenSession(0));
    ASSERT_TRUE(gNetGameManager.StartSession());
    for (const Case& c : cases) {
        PlatTime_FakeAdvance(250);
        gGameApp.SetState(c.state);
        const uint32_t netTurn = gNetGameManager.GetNetTurn();
        // A key press, through the window procedure, whose binding changes the state.
        Z_Input::BindKey(0x43, 1, 0, RunKeyAction, reinterpret_cast<void*>(c.input));
        PlatInjectKey(SDL_SCANCODE_F9, 1);
        PlatInjectKey(SDL_SCANCODE_F9, 0);
        PlatMessage m;
        while (PlatPeekMessage(&m))
            MainWindowProc(nullptr, m);
        gMainLoop.RunFrame();
        Z_Input::BindKey(0x43, 1, 0, nullptr, nullptr);
        EXPECT_EQ(gNetGameManager.GetNetTurn(), netTurn) << c.state;
        // Without such input the frame goes on to the network step.
        gGameApp.SetState(c.state);
        gMainLoop.RunFrame();
        EXPECT_EQ(gNetGameManager.GetNetTurn(), netTurn + 1) << c.state;
    }
    gNetGameManager.CloseSession();
    PlatTime_RemoveFakeClock();
}

TEST_F(ShellFramesTest, NoGameFrameIsDrawnBeforeTheFirstTurnNorWhileInactive)
{
    gGameApp.SetState(APP_STATE_IN_GAME_MENU);  // drawn by the interface pass
    const int32_t saved = gFirstTurnPending;
    gFirstTurnPending = 1;
    uint32_t passes = RenderPasses::GetInterfacePasses();
    gMainLoop.RunFrame();  // inactive: no in-game frame
    Activate(1);
    gMainLoop.RunFrame();  // first turn pending: nothing drawn
    EXPECT_EQ(RenderPasses::GetInterfacePasses(), passes);
    gFirstTurnPending = 0;
    gMainLoop.RunFrame();
    EXPECT_EQ(RenderPasses::GetInterfacePasses(), passes + 1);
    gFirstTurnPending = saved;
}

TEST_F(ShellFramesTest, InGameFramesRunGameTurnsThroughTheLocalSession)
{
    PlatFakeClockScope clock(1000);
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_GameSpeed = 4;  // 110 ms turns
    gGameApp.SetState(APP_STATE_IN_GAME);
    gFirstTurnPending = 1;
    ASSERT_TRUE(gNetGameManager.OpenSession(0));
    ASSERT_TRUE(gNetGameManager.StartSession());
    Activate(1);
    for (int i = 0; i < 200; ++i) {  // about 3.2 s of 16 ms frames
        gMainLoop.RunFrame();
        PlatTime_FakeAdvance(16);
    }
    const uint32_t turns = gTurnManager.GetGameTurn();
    // The first net turns grant nothing; afterwards about one turn per 100 ms.
    EXPECT_GE(turns, 20u);
    EXPECT_LE(turns, 32u);
    EXPECT_EQ(gGameClock.GetGameTime(), turns * 110u);
    EXPECT_EQ(gFirstTurnPending, 0);
    gNetGameManager.CloseSession();
}

TEST_F(ShellFramesTest, TheFrontEndDrawsAtSixtyFramesASecondWhileMessagesComeAndOnceASecondWhenIdle)
{
    PlatFakeClockScope clock(1000);
    Activate(1);
    gGameApp.SetState(APP_STATE_FRONT_END);
    // Messages before every step: a step that draws nothing rests until the
    // next frame is due, so every other step draws; the window here has no
    // display rate, so frames come 60 times a second.
    uint32_t start = PlatTime_GetTickCount();
    uint32_t passes = RenderPasses::GetInterfacePasses();
    for (int i = 0; i < 320; ++i) {
        gMainLoop.NoteMessage();
        gMainLoop.RunFrame();
    }
    uint32_t waited = PlatTime_GetTickCount() - start;
    uint32_t drawn = RenderPasses::GetInterfacePasses() - passes;
    EXPECT_EQ(drawn, 160u);
    EXPECT_NEAR(drawn * 1000.0 / waited, 60.0, 0.5) << drawn << " frames in " << waited << " ms";

    // Nothing happening: each step rests until a message or the repaint, at
    // most FRONT_END_IDLE_WAIT_MS, and one frame a second is drawn.
    start = PlatTime_GetTickCount();
    passes = RenderPasses::GetInterfacePasses();
    for (int i = 0; i < 320; ++i)
        gMainLoop.RunFrame();
    waited = PlatTime_GetTickCount() - start;
    drawn = RenderPasses::GetInterfacePasses() - passes;
    EXPECT_GE(waited, 20000u);
    EXPECT_NEAR(drawn, waited / 1000.0, 1.0) << waited;
    // A message ends the rest at once, and a frame follows within a frame's
    // time.
    PlatPostMessage(nullptr, PLAT_MSG_USER, 0, 0);
    start = PlatTime_GetTickCount();
    EXPECT_EQ(PlatWaitMessage(FRONT_END_IDLE_WAIT_MS), 1);
    EXPECT_EQ(PlatTime_GetTickCount(), start);
    PlatMessage m;
    ASSERT_EQ(PlatPeekMessage(&m), 1);
    EXPECT_EQ(m.kind, PLAT_MSG_USER);
    gMainLoop.NoteMessage();
    passes = RenderPasses::GetInterfacePasses();
    start = PlatTime_GetTickCount();
    for (int i = 0; i < 2 && RenderPasses::GetInterfacePasses() == passes; ++i)
        gMainLoop.RunFrame();
    EXPECT_EQ(RenderPasses::GetInterfacePasses(), passes + 1);
    EXPECT_LE(PlatTime_GetTickCount() - start, 17u);
}

// While a network session is active (a staging room, say), an idle step of
// the front end rests only a moment: a player's message waits for the next
// step, and resting up to 100 ms on each side made local pings read 120 to
// 250 ms. Without a session the idle rest stays long.
TEST_F(ShellFramesTest, AnIdleFrontEndStepRestsOnlyAMomentWhileANetworkSessionIsActive)
{
    PlatFakeClockScope clock(1000);
    Activate(1);
    gGameApp.SetState(APP_STATE_FRONT_END);
    auto longestRest = [] {
        uint32_t longest = 0;
        for (int i = 0; i < 40; ++i) {
            const uint32_t start = PlatTime_GetTickCount();
            gMainLoop.RunFrame();
            longest = std::max(longest, PlatTime_GetTickCount() - start);
        }
        return longest;
    };
    EXPECT_EQ(longestRest(), FRONT_END_IDLE_WAIT_MS);
    ASSERT_TRUE(gNetGameManager.OpenSession(0));
    ASSERT_TRUE(gNetGameManager.HostSession());
    ASSERT_TRUE(gNetGameManager.GetSession().IsActive());
    EXPECT_LE(longestRest(), FRONT_END_NETWORK_WAIT_MS);
    gNetGameManager.CloseSession();
    EXPECT_EQ(longestRest(), FRONT_END_IDLE_WAIT_MS);
}

TEST_F(ShellFramesTest, ScreenSaverAndMonitorPowerCommandsAreSwallowed)
{
    PlatMessage m;
    m.kind = PLAT_MSG_SYSCOMMAND;
    for (int64_t command : {0xF140, 0xF170, 0xF142}) {
        m.param1 = command;
        EXPECT_EQ(MainWindowProc(nullptr, m), 1) << command;
    }
    // Without a full-screen renderer, moving and sizing go to default processing.
    for (int64_t command : {0xF000, 0xF010, 0xF030, 0xF060}) {
        m.param1 = command;
        EXPECT_EQ(MainWindowProc(nullptr, m), 0) << command;
    }
}

TEST_F(ShellFramesTest, GameOverShowsTheEndScreensByStateAndGameMode)
{
    struct Case {
        int32_t state;
        int32_t mode;
        uint32_t screens;
    };
    const int32_t savedMode = gGameOptions.GetGameMode();
    for (const Case& c : {Case{APP_STATE_GAME_OVER, 0, 0}, Case{APP_STATE_GAME_OVER, 1, 0},
                          Case{APP_STATE_GAME_OVER_MENU, 0, 1}, Case{APP_STATE_GAME_OVER_MENU, 1, 1},
                          Case{APP_STATE_GAME_OVER, 2, 1}, Case{APP_STATE_GAME_OVER, 5, 1},
                          Case{APP_STATE_GAME_OVER_MENU, 3, 1}}) {
        gGameOptions.SetGameMode(c.mode);
        gGameApp.SetState(c.state);
        const uint32_t before = GetEndGameScreenCount();
        gMainLoop.RunFrame();  // game-over frames run also while inactive
        EXPECT_EQ(GetEndGameScreenCount() - before, c.screens) << c.state << " mode " << c.mode;
        EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END);
    }
    gGameOptions.SetGameMode(savedMode);
}

TEST_F(ShellFramesTest, PumpStepHandlesOneMessageOrRunsOneFrame)
{
    // Running frames: a waiting message is handled instead of a frame.
    Activate(1);
    gGameApp.SetState(APP_STATE_ENTER_FRONT_END);
    PlatPostMessage(nullptr, PLAT_MSG_USER, 0, 0);
    PlatPostMessage(nullptr, PLAT_MSG_USER, 0, 0);
    RunMessagePump();
    RunMessagePump();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_ENTER_FRONT_END);
    RunMessagePump();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_FRONT_END);

    // Waiting for messages (the clock paused on deactivation): the quit
    // message ends the wait with a frame, here a level load.
    gGameApp.SetState(APP_STATE_ENTER_FRONT_END);
    Activate(0);
    ASSERT_EQ(gGameApp.IsActive(), 0);
    gGameSetup.Reset();
    gGameSetup.m_MapName = TestLevel();
    gGameApp.SetState(APP_STATE_LOAD_LEVEL);
    PlatPostMessage(nullptr, PLAT_MSG_USER, 0, 0);
    RunMessagePump();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_LOAD_LEVEL);
    PlatPostQuitMessage(0);
    RunMessagePump();
    EXPECT_EQ(gGameApp.GetState(), APP_STATE_IN_GAME);
}

class ShellStartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        char pattern[] = "/tmp/ot_shell_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        for (const char* dir : {"Interface", "Models", "Effects", "Levels", "Textures"}) {
            fs::create_directories(m_Root / dir);
            for (const auto& e : fs::directory_iterator(fs::path(OT_GAME_DIR) / dir)) {
                if (e.path().extension() == ".KPX")
                    fs::copy_file(e.path(), m_Root / dir / e.path().filename());
            }
        }
        Z_String dir;
        dir.AssignUtf8(m_Root.string().c_str());
        Z_GetCurrentDirectory(m_Previous);
        ASSERT_TRUE(Z_SetCurrentDirectory(dir));
        ClearStartupErrors();
    }

    void TearDown() override
    {
        ShutdownGame();
        ClearStartupErrors();
        Z_SetCurrentDirectory(m_Previous);
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }

    fs::path m_Root;
    Z_String m_Previous;
};

TEST_F(ShellStartUpTest, AllSevenArchivesMountAndShutdownTwiceIsSafe)
{
    ASSERT_EQ(MountArchives(nullptr), 1);
    EXPECT_EQ(GetStartupErrorCount(), 0u);
    EXPECT_NE(GetMultiplayerLevelsArchive(), nullptr);
    EXPECT_NE(Z_GetFirstMountedArchive(), nullptr);
    const uint32_t releases = ToolScriptExecutor_GetShutdownCount();
    ShutdownGame();
    EXPECT_EQ(Z_GetFirstMountedArchive(), nullptr);
    EXPECT_EQ(GetMultiplayerLevelsArchive(), nullptr);
    ShutdownGame();
    EXPECT_EQ(Z_GetFirstMountedArchive(), nullptr);
    // Each shut-down releases the ToolScript executor, which is safe when empty.
    EXPECT_EQ(ToolScriptExecutor_GetShutdownCount(), releases + 2);
}

TEST_F(ShellStartUpTest, TheGameSystemsBringUpTheMagicObjectsSoAWardStoneCanBeMade)
{
    // Ward stones are magic objects (ability 25 makes kind 1): without the
    // pool the game's start-up brings up, none could ever be made.
    ASSERT_TRUE(gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")));
    ASSERT_EQ(MagicObjectManager::CanCreate(0, 1), 0);
    ASSERT_EQ(InitGameSystems(nullptr), 1);
    EXPECT_EQ(MagicObjectManager::CanCreate(0, 1), 1);
    ASSERT_NE(MagicObjectManager::CreateMagicObject(1, 0, Z_Matrix(Z_Vector(10.0f, 10.0f, 0.0f)), -1), nullptr);
    EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(0), 1u);
    ShutdownGame();
    EXPECT_EQ(MagicObjectManager::CanCreate(0, 1), 0);
    gDatLoader.Free();
}

TEST_F(ShellStartUpTest, FirstMissingArchiveQueuesItsCode)
{
    struct Case {
        const char* file;
        uint32_t code;
    };
    for (const Case& c : {Case{"Models/Models.KPX", 0}, Case{"Effects/Effects.KPX", 1},
                          Case{"Levels/Levels_Single.KPX", 2}, Case{"Levels/Levels_Multi.KPX", 3},
                          Case{"Textures/Textures.KPX", 5}}) {
        fs::rename(m_Root / c.file, m_Root / "moved.KPX");
        ClearStartupErrors();
        EXPECT_EQ(MountArchives(nullptr), 0) << c.file;
        ASSERT_EQ(GetStartupErrorCount(), 1u) << c.file;
        EXPECT_EQ(GetStartupError(0), c.code);
        ShutdownGame();
        fs::rename(m_Root / "moved.KPX", m_Root / c.file);
    }
    // Two missing: only the first in the order is reported.
    fs::remove(m_Root / "Effects/Effects.KPX");
    fs::remove(m_Root / "Textures/Textures.KPX");
    ClearStartupErrors();
    EXPECT_EQ(MountArchives(nullptr), 0);
    ASSERT_EQ(GetStartupErrorCount(), 1u);
    EXPECT_EQ(GetStartupError(0), 1u);
}

TEST_F(ShellStartUpTest, MissingInterfaceTextArchiveShowsItsBoxEvenWithoutTheInterfaceArchive)
{
    fs::remove(m_Root / "Interface/Interface_Text.KPX");
    fs::remove(m_Root / "Interface/Interface.KPX");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MountArchives(nullptr), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Could not load Interface_Text.KPX"), std::string::npos) << err;
    EXPECT_EQ(err.find("Interface.KPX\n"), std::string::npos) << err;
    EXPECT_EQ(GetStartupErrorCount(), 0u);
    // Everything mounted so far was taken down again.
    EXPECT_EQ(Z_GetFirstMountedArchive(), nullptr);
}

TEST_F(ShellStartUpTest, MissingInterfaceArchiveShowsItsBox)
{
    fs::remove(m_Root / "Interface/Interface.KPX");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MountArchives(nullptr), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Could not load Interface.KPX"), std::string::npos) << err;
    EXPECT_EQ(GetStartupErrorCount(), 0u);
}

TEST_F(ShellStartUpTest, ReportListsTheQueuedTextsAfterLineFeedsUnderCaption16)
{
    Z_TextTable table;
    for (uint32_t id : {0u, 11u, 16u}) {
        Z_TextTableEntry e;
        e.m_Id = id;
        e.m_Text = Z_String("text %u", id);
        table.m_Entries.push_back(e);
    }
    Z_String text, caption;
    EXPECT_FALSE(BuildStartupErrorReport(&table, text, caption));
    QueueStartupError(0);
    QueueStartupError(11);
    ASSERT_TRUE(BuildStartupErrorReport(&table, text, caption));
    EXPECT_STREQ(text.GetNarrow(), "\ntext 0\ntext 11");
    EXPECT_STREQ(caption.GetNarrow(), "text 16");
    EXPECT_FALSE(BuildStartupErrorReport(nullptr, text, caption));
}

TEST_F(ShellStartUpTest, QueueKeepsTheFirstFiveCodes)
{
    Z_TextTable table;
    for (uint32_t id = 0; id <= 16; ++id) {
        Z_TextTableEntry e;
        e.m_Id = id;
        e.m_Text = Z_String("text %u", id);
        table.m_Entries.push_back(e);
    }
    for (uint32_t code : {13u, 0u, 1u, 2u, 3u, 5u, 12u})
        QueueStartupError(code);
    ASSERT_EQ(GetStartupErrorCount(), 5u);
    Z_String text, caption;
    ASSERT_TRUE(BuildStartupErrorReport(&table, text, caption));
    EXPECT_STREQ(text.GetNarrow(), "\ntext 13\ntext 0\ntext 1\ntext 2\ntext 3");
}

TEST_F(ShellStartUpTest, ReportShowsTheQueuedTextsAndShutsDown)
{
    fs::copy_file(fs::path(OT_GAME_DIR) / "ErrorMessages.zte", m_Root / "ErrorMessages.zte");
    fs::remove(m_Root / "Models/Models.KPX");
    ASSERT_EQ(MountArchives(nullptr), 0);
    ASSERT_NE(Z_GetFirstMountedArchive(), nullptr);
    testing::internal::CaptureStderr();
    ReportStartupErrors();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Orvane Tessel could not start"), std::string::npos) << err;
    EXPECT_NE(err.find("\nThe models archive"), std::string::npos) << err;
    // With a code queued the report shuts the game down itself.
    EXPECT_EQ(Z_GetFirstMountedArchive(), nullptr);

    // Without the table nothing is shown.
    fs::remove(m_Root / "ErrorMessages.zte");
    testing::internal::CaptureStderr();
    ReportStartupErrors();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("could not start"), std::string::npos);
}

}  // namespace

TEST(SplashCameraTest, SixtyUnitsUpLookingStraightDown)
{
    // The engine's up is +z.
    Z_Vector eye, target, up;
    GetSplashCamera(eye, target, up);
    EXPECT_EQ(eye.x, 0.0f);
    EXPECT_EQ(eye.y, 0.0f);
    EXPECT_EQ(eye.z, 60.0f);
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.y, 0.0f);
    EXPECT_EQ(target.z, 0.0f);
    // The up direction is across the line of sight.
    EXPECT_EQ(up.x * (target.x - eye.x) + up.y * (target.y - eye.y) + up.z * (target.z - eye.z), 0.0f);
    EXPECT_GT(up.x * up.x + up.y * up.y, 0.0f);
}
