// The key commands: what they do, and which of them act while the game is
// paused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Data/DatLoader.h"
#include "FrontEnd/FrontEndMenuView.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyCommands.h"
#include "Interface/TextMessageList.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "SaveGame/SaveGameLoad.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "support/SkirmishMapTest.h"

namespace {

// A skirmish on a 40 x 40 map with the camera over its centre, this machine
// player 0, the clock running on the fake clock.
class KeyCommandsTest : public SkirmishMapTest
{
protected:
    void SetUp() override
    {
        // The fake clock goes in before the map and the game clock start, and no test here moves
        // it on.
        PlatTime_InstallFakeClock(10000);
        ASSERT_TRUE(StartSkirmishMap(40));
        GameCamera::InitFromMap(gLevel.GetTerrain());
        GameCamera::Activate();
        gGameApp.SetState(APP_STATE_IN_GAME);
        gGameClock.Reset();
        InterfaceManager::SetInputEnabled(1);
        InterfaceMouse::Enable(1);
        gNetGameManager.SetInGameCommands(1);
        gNetCommandBuffer.Reset();
        Console::m_RosterOpen = 0;
        InputBindings::Setup();
    }
    void TearDown() override
    {
        // A test that stops early at a failed ASSERT can leave the shared game clock paused; it is
        // resumed here, before the state around it is taken down.
        if (gGameClock.IsPaused())
            gGameClock.Resume(Now());
        // A zero second argument disarms whatever order a test left armed.
        InterfaceManager::ArmOrder(0, 0);
        gNetGameManager.SetInGameCommands(0);
        gNetCommandBuffer.Reset();
        Console::ResetRoster();
        GameCamera::Reset();
        gGameApp.SetState(APP_STATE_NONE);
        StopSkirmishMap();
        PlatTime_RemoveFakeClock();
    }
    static uint32_t Now() { return static_cast<uint32_t>(gRealTimer.GetTime()); }
    static void LookAt(float* x, float* y)
    {
        float z = 0;
        GameCamera::GetLookAt(x, y, &z);
    }

    // The console asks the front end for its message box, as in the game.
    FrontEndMenuView m_MenuView;
    // Declared after m_MenuView because it takes that object's address; members are destroyed in
    // reverse, so the installed view is given up before the view itself goes.
    ScopedMenuView m_Menus{&m_MenuView};
};

TEST_F(KeyCommandsTest, WhilePausedOnlyThePauseProofCommandsAct)
{
    // Position 2 is neither (0, 0, 0), which counts as unset, nor the (40, 40) each pass starts
    // from, so arriving there shows that command 51 ran.
    PlayerManager::GetPlayer(0)->SetCameraBookmark(2, Z_Vector(10.0f, 12.0f, 0.0f));
    struct Case
    {
        const char* what;
        uint32_t command;
        bool whilePaused;
        std::function<bool()> acted;  // after one press from the start state
    };
    const Case cases[] = {
        {"camera to stored position 2", 51, false,
         [] {
             float x = 0, y = 0;
             LookAt(&x, &y);
             return x == 10.0f && y == 12.0f;
         }},
        {"dismount", 34, false, [] { return gNetCommandBuffer.GetWriteOffset() > 0; }},
        {"arm the look-here order", 63, false,
         [] { return InterfaceManager::IsOrderArmed() && InterfaceManager::GetArmedOrderKind() == 0; }},
        {"arm the fight-here order", 26, false,
         [] { return InterfaceManager::IsOrderArmed() && InterfaceManager::GetArmedOrderKind() == 1; }},
        {"the player roster", 24, true, [] { return Console::m_RosterOpen != 0; }},
    };
    for (const Case& c : cases) {
        // The paused pass comes first and the running pass second; the resets below undo what the
        // checks look at, so an effect from the pass before cannot count for this one.
        for (const bool paused : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (paused ? ", paused" : ", running"));
            GameCamera::SetLookAt(40.0f, 40.0f);
            gNetCommandBuffer.Reset();
            // The order is disarmed but its kind is kept, which is why the checks ask for
            // IsOrderArmed as well as the kind.
            InterfaceManager::ArmOrder(InterfaceManager::GetArmedOrderKind(), 0);
            Console::m_RosterOpen = 0;
            if (paused) {
                // TogglePause returns the state it leaves: 1 for paused, 0 for running or refused.
                ASSERT_EQ(KeyCommands::TogglePause(), 1);
            }
            KeyCommands::Run(c.command);
            // Running, each command must act; paused, just those marked whilePaused. Command 34
            // therefore expects false and then true, command 24 true both times.
            EXPECT_EQ(c.acted(), !paused || c.whilePaused);
            EXPECT_EQ(KeyCommands::WorksWhilePaused(c.command), c.whilePaused ? 1 : 0);
            if (paused) {
                // The running pass that follows relies on this press to restart the clock.
                KeyCommands::Run(77);  // the pause key itself works while paused
                EXPECT_EQ(gGameClock.IsPaused(), 0u);
            }
        }
    }
}

TEST_F(KeyCommandsTest, PauseFreezesTheClockAndTheMouseAndIsRefusedWhereNotAllowed)
{
    EXPECT_EQ(KeyCommands::TogglePause(), 1);
    EXPECT_NE(gGameClock.IsPaused(), 0u);
    EXPECT_EQ(InterfaceMouse::IsEnabled(), 0);
    EXPECT_EQ(KeyCommands::TogglePause(), 0);
    EXPECT_EQ(gGameClock.IsPaused(), 0u);
    EXPECT_EQ(InterfaceMouse::IsEnabled(), 1);

    // Each row sets the state, the mode and the number of people. Two people refuse the pause in
    // an internet game, while one person alone in a LAN game may pause.
    const struct
    {
        int32_t state, mode, humans;
        int32_t allowed;
    } cases[] = {
        {APP_STATE_IN_GAME, GAME_MODE_CAMPAIGN, 1, 1},
        {APP_STATE_IN_GAME_MENU, GAME_MODE_SKIRMISH, 1, 1},
        {APP_STATE_FRONT_END, GAME_MODE_SKIRMISH, 1, 0},
        {APP_STATE_LOAD_LEVEL, GAME_MODE_CAMPAIGN, 1, 0},
        {APP_STATE_GAME_OVER_MENU, GAME_MODE_CAMPAIGN, 1, 0},
        {APP_STATE_IN_GAME, GAME_MODE_LAN, 1, 1},
        {APP_STATE_IN_GAME, GAME_MODE_INTERNET, 2, 0},
        {APP_STATE_IN_GAME, GAME_MODE_TUTORIAL, 3, 1},  // people count only in network games
    };
    for (const auto& c : cases) {
        gGameApp.SetState(c.state);
        gGameOptions.SetGameMode(c.mode);
        // Slots below the row's count become human and the rest open, which also wipes the row
        // before: humans = 2 gives slots 0 and 1.
        for (uint32_t i = 0; i < 8; ++i)
            gGameSetup.m_Slots[i].m_SlotState = static_cast<int32_t>(i) < c.humans ? SLOT_STATE_HUMAN : SLOT_STATE_OPEN;
        EXPECT_EQ(KeyCommands::CanPause(), c.allowed) << c.state << " " << c.mode << " " << c.humans;
        EXPECT_EQ(KeyCommands::TogglePause(), c.allowed);
        // Where the pause was allowed it is taken back while the row's state still allows the
        // toggle; a clock left paused would make the next TogglePause resume and return 0.
        if (gGameClock.IsPaused())
            KeyCommands::TogglePause();
    }
}

TEST_F(KeyCommandsTest, ArmedOrderKeysToggleAndTheLookHereKeyTakesOverTheFightHereOrder)
{
    KeyCommands::Run(26);
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), 1);
    // The other order's key switches the kind and stays armed; pressing the key of the order
    // already armed drops it.
    KeyCommands::Run(63);
    EXPECT_TRUE(InterfaceManager::IsOrderArmed());
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), 0);
    KeyCommands::Run(63);
    EXPECT_FALSE(InterfaceManager::IsOrderArmed());
    // A player out of the game arms nothing.
    PlayerManager::SetPlayerInGame(0, 0);
    KeyCommands::Run(63);
    EXPECT_FALSE(InterfaceManager::IsOrderArmed());
}

TEST_F(KeyCommandsTest, CameraPositionsAreStoredWhereTheViewMeetsTheGroundAndVisitedAgain)
{
    GameCamera::SetLookAt(20.0f, 30.0f);
    // The camera is updated to the new look-at first, since the store key takes the point where
    // the current view meets the ground.
    GameCamera::Update(0);
    // Store is command 119 + n and go-to is 49 + n, so position 4 uses 123 and 53.
    KeyCommands::Run(119 + 4);  // store position 4
    const Z_Vector stored = PlayerManager::GetPlayer(0)->GetCameraBookmark(4);
    EXPECT_NEAR(stored.x, 20.0f, 0.01f);
    EXPECT_NEAR(stored.y, 30.0f, 0.01f);
    GameCamera::SetLookAt(60.0f, 60.0f);
    KeyCommands::Run(49 + 4);
    float x = 0, y = 0;
    LookAt(&x, &y);
    EXPECT_NEAR(x, 20.0f, 0.01f);
    EXPECT_NEAR(y, 30.0f, 0.01f);
    // An unset position (0, 0, 0) is ignored.
    PlayerManager::GetPlayer(0)->SetCameraBookmark(5, Z_Vector(0, 0, 0));
    // The camera still stands at x = 20; taking the unset position as real would carry it to x =
    // 0.
    KeyCommands::Run(49 + 5);
    LookAt(&x, &y);
    EXPECT_NEAR(x, 20.0f, 0.01f);
}

TEST_F(KeyCommandsTest, FollowNeedsACtrlKeyEvenWhenRebound)
{
    GameCamera::SetLookAt(20.0f, 20.0f);
    // The second argument holds the modifier bits that are down. 4 is a Shift bit; Ctrl is 1 or 2.
    KeyCommands::Run(21, 4);  // Shift only: nothing
    EXPECT_EQ(GameCamera::IsFollowing(), 0);
    float x = 0, y = 0;
    LookAt(&x, &y);
    EXPECT_EQ(x, 20.0f);
}

}  // namespace

// Quick load with no quick save to open: the game pauses behind the "could
// not be loaded" box with the console hidden and the panel input mode; the
// box's close gives everything back. Where saving is off, paused or in a
// network game the keys do nothing.
TEST_F(KeyCommandsTest, AFailedQuickLoadPausesBehindABoxUntilItCloses)
{
    // Game options are global and outlive the fixture, so the mode is kept and put back at the
    // end.
    const int32_t savedMode = gGameOptions.GetGameMode();
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    SetSaveGameEnabled(1);
    gQuickSaveName = Z_String(u"Quick Save missing in this test");
    const int32_t inputMode = InputBindings::GetMode();

    struct Refusal
    {
        const char* what;
        std::function<void()> set, undo;
    };
    const Refusal refusals[] = {
        {"saving off", [] { SetSaveGameEnabled(0); }, [] { SetSaveGameEnabled(1); }},
        {"paused", [] { KeyCommands::TogglePause(); }, [] { KeyCommands::TogglePause(); }},
        {"network game", [] { gGameOptions.SetGameMode(GAME_MODE_LAN); },
         [] { gGameOptions.SetGameMode(GAME_MODE_SKIRMISH); }},
    };
    for (const Refusal& r : refusals) {
        r.set();
        // Read after set, because the paused row starts with the clock stopped and must end that
        // way too.
        const uint32_t paused = gGameClock.IsPaused();
        const uint32_t messages = TextMessageList::GetMessageCount(MESSAGE_LIST_GENERAL);
        KeyCommands::Run(80);
        KeyCommands::Run(81);
        EXPECT_FALSE(MessageBoxScreen::IsUp()) << r.what;
        EXPECT_EQ(gGameClock.IsPaused(), paused) << r.what;
        EXPECT_EQ(TextMessageList::GetMessageCount(MESSAGE_LIST_GENERAL), messages) << r.what;
        r.undo();
    }

    KeyCommands::Run(80);
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    EXPECT_NE(gGameClock.IsPaused(), 0u);
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_PANEL);
    // Close alone has to resume the clock and bring back the earlier input mode; the test does
    // neither itself.
    MessageBoxScreen::Close();
    EXPECT_FALSE(MessageBoxScreen::IsUp());
    EXPECT_EQ(gGameClock.IsPaused(), 0u);
    EXPECT_EQ(InputBindings::GetMode(), inputMode);

    SetSaveGameEnabled(0);
    gGameOptions.SetGameMode(savedMode);
}
