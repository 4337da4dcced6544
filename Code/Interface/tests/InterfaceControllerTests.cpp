// The interface controller's own rules and the binding sets of the input
// modes, with keys injected at the platform layer on the fake clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Shell/GameApp.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Input/Z_InputMap.h"

namespace {

TEST(InterfaceManagerTest, ConsoleRectanglesIncludeTheirEdges)
{
    // Points lie just inside and just outside an edge: at x = 0.1 the left block begins at y =
    // 0.7408, so 0.7408 is over the console and 0.74 is not. A point on a shared edge must not
    // fall between two blocks.
    const struct
    {
        float x, y;
        int32_t over;
    } cases[] = {
        {0.2255f, 0.7864f, 1},  // the shared edge of the left and middle blocks
        {0.5f, 0.78f, 0},       // above the middle block
        {0.1f, 0.7408f, 1},     // the left block's top edge
        {0.1f, 0.74f, 0},      {0.9f, 0.75f, 1}, {1.0f, 1.0f, 1}, {0.5f, 0.5f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceManager::IsPointOverConsole(c.x, c.y), c.over) << c.x << "," << c.y;
    // The side panel counts only while it is shown.
    EXPECT_EQ(InterfaceManager::IsPointOverConsole(0.1f, 0.6f), 0);
    // The same point, (0.1, 0.6), is asked for before, during and after the panel is shown, so
    // only the panel can change the answer. x = 0.21 lies beyond its right edge.
    InterfaceManager::SetSidePanel(1, 0.5f);
    EXPECT_EQ(InterfaceManager::IsPointOverConsole(0.1f, 0.6f), 1);
    EXPECT_EQ(InterfaceManager::IsPointOverConsole(0.21f, 0.6f), 0);
    // The interface state is static and outlives the test, so the panel is hidden again.
    InterfaceManager::SetSidePanel(0, 1.0f);
    EXPECT_EQ(InterfaceManager::IsPointOverConsole(0.1f, 0.6f), 0);
}

// The sound a unit answers an order with, by the cursor that showed what the
// order would be; the attack cursors answer only over a unit or building.
TEST(InterfaceMouseTest, OrderAcknowledgementsFollowTheHoverCursor)
{
    // An event of -1 means no answer. Cursors 1 and 8 give class 4 over an object, while cursor 5
    // over nothing gives -1; the order cursors further on answer with no object under them.
    const struct
    {
        int32_t hover, overObject, event;
    } cases[] = {{1, 1, 4},   {8, 1, 4},   {5, 0, -1},  {11, 0, 16}, {18, 0, 20}, {33, 0, 20}, {19, 0, 27}, {20, 0, 27},
                 {22, 0, 27}, {27, 0, 27}, {29, 0, 27}, {31, 0, 27}, {52, 0, 27}, {28, 0, 23}, {32, 0, 18}, {47, 0, 18},
                 {51, 0, 15}, {0, 1, -1},  {10, 0, -1}, {14, 0, -1}, {17, 0, -1}, {26, 0, -1}, {45, 0, -1}, {9, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceMouse::AcknowledgementClass(c.hover, c.overObject), c.event) << c.hover;
}

TEST(InterfaceManagerTest, TheWheelTiltsTheCameraBetweenThirtyAndFiftyDegrees)
{
    InterfaceManager::Reset();
    GameCamera::Reset();
    gGameApp.SetState(APP_STATE_IN_GAME);
    ASSERT_FLOAT_EQ(InterfaceManager::GetWheelElevation(), 90.0f - CAMERA_PITCH);
    struct Step
    {
        int32_t notches;
        float elevation;
    };
    // The steps add up, at 5 degrees off for a notch forward. From 45, five notches would give 20
    // and stop at 30; one back gives 35, so the surplus was not stored; nine back would give 80
    // and stop at 50.
    for (const Step& s : {Step{1, 45.0f}, Step{5, 30.0f}, Step{-1, 35.0f}, Step{-9, 50.0f}}) {
        InterfaceManager::OnWheel(s.notches);
        EXPECT_FLOAT_EQ(InterfaceManager::GetWheelElevation(), s.elevation) << s.notches;
    }
    // A modal panel, or being outside a game, takes the wheel away.
    InterfaceManager::SetModalPanelOpen(1);
    // If these notches were taken, the elevation would drop from 50 to 40.
    InterfaceManager::OnWheel(2);
    EXPECT_FLOAT_EQ(InterfaceManager::GetWheelElevation(), 50.0f);
    // The panel is cleared before the application state changes, so each of the two reasons to
    // refuse the wheel is tested alone.
    InterfaceManager::SetModalPanelOpen(0);
    gGameApp.SetState(APP_STATE_FRONT_END);
    InterfaceManager::OnWheel(2);
    EXPECT_FLOAT_EQ(InterfaceManager::GetWheelElevation(), 50.0f);
    InterfaceManager::Reset();
    GameCamera::Reset();
}

TEST(InterfaceManagerTest, WithInputDisabledNoScreenOpensClosesOrIsOnTop)
{
    InterfaceManager::Reset();
    InterfaceManager::SetInputEnabled(0);
    EXPECT_EQ(InterfaceManager::CloseScreen(), 0);
    EXPECT_EQ(InterfaceManager::GetTopScreen(), nullptr);
    // The switch is static, so input is turned on again for the tests that follow.
    InterfaceManager::SetInputEnabled(1);
    InterfaceManager::Reset();
}

TEST(InterfaceManagerTest, TheConsoleIsShownOncePerSkinAndTheGameEndClearsIt)
{
    InterfaceManager::Reset();
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 0);
    // Clan 3 has skin 2. The result is 1 when the console is newly shown; asking for skin 2 again
    // below finds it in place and gives 0.
    EXPECT_EQ(InterfaceManager::ShowConsole(InterfaceManager::SkinOfClan(3)), 1);
    EXPECT_EQ(InterfaceManager::GetConsoleSkin(), 2);
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 1);
    EXPECT_EQ(InterfaceManager::ShowConsole(2), 0);
    InterfaceManager::ResetForNextGame();
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 0);
    EXPECT_EQ(InterfaceManager::GetCursor(), 26);
    // Pairs of clan and skin. No single offset fits them: clan 0 has skin 1 while clan 1 has skin
    // 0.
    const int32_t skins[][2] = {{0, 1}, {3, 2}, {2, 3}, {5, 4}, {1, 0}};
    for (const auto& s : skins)
        EXPECT_EQ(InterfaceManager::SkinOfClan(s[0]), s[1]) << s[0];
}

TEST(InterfaceManagerTest, ArmedOrdersAndTechniques)
{
    InterfaceManager::Reset();
    InterfaceManager::ArmOrder(1, 1);
    EXPECT_EQ(InterfaceManager::IsOrderArmed(), 1);
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), 1);
    // The second argument switches the order on or off. Switched off, its kind is forgotten too
    // and reads -1.
    InterfaceManager::ArmOrder(1, 0);
    EXPECT_EQ(InterfaceManager::IsOrderArmed(), 0);
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), -1);
    // A technique of a unit that does not exist is disarmed when asked.
    InterfaceManager::ArmTechnique(1, 123);
    EXPECT_EQ(InterfaceManager::IsTechniqueArmed(), 0);
    // Read after IsTechniqueArmed, since that question is what drops the missing unit. 0xFFFF
    // stands for no unit.
    EXPECT_EQ(InterfaceManager::GetTechniqueUnit(), 0xFFFF);
}

// The binding sets on a started input module.
class InputBindingsTest : public ::testing::Test
{
protected:
    // Old messages and key states are cleared before the input module starts, so a key left over
    // from an earlier test cannot reach this one. The caught lists are static and need emptying as
    // well.
    void SetUp() override
    {
        PlatTime_InstallFakeClock(10000);
        PlatClearMessages();
        Z_Input::ResetForTests();
        PlatInputReset();
        ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
        sCaught.clear();
        sCommands.clear();
    }
    void TearDown() override
    {
        // The handlers are kept outside the fixture and would go on being called in later tests
        // unless they are removed.
        InputBindings::SetKeyCaptureHandler(nullptr);
        InputBindings::SetKeyCommandHandler(kCommand, nullptr);
        Z_Input::ResetForTests();
        PlatInputReset();
        PlatClearMessages();
        PlatTime_RemoveFakeClock();
    }
    // Sends one key change the whole way: into the platform queue, from there to the input module,
    // then one 16 ms update. When it returns, a bound handler has already run, so tests can look
    // at the caught lists straight away.
    static void Key(SDL_Scancode key, bool down)
    {
        PlatInjectKey(key, down ? 1 : 0);
        PlatMessage m;
        // Drained until empty, because one injected key may put more than one message in the
        // queue.
        while (PlatPeekMessage(&m))
            Z_Input::HandleWindowMessage(m);
        PlatTime_FakeAdvance(16);
        Z_Input::Update();
    }
    // The handlers are plain functions without an object, so what they catch goes into static
    // lists. This one keeps the modifiers as well as the key.
    static void Capture(uint32_t key, uint32_t, uint32_t mods, void*) { sCaught.push_back({key, mods}); }
    static void Command(uint32_t key, uint32_t, uint32_t, void*) { sCommands.push_back(key); }

    // The key map slot that the command test binds and TearDown frees.
    static constexpr uint32_t kCommand = 119;
    static inline std::vector<std::pair<uint32_t, uint32_t>> sCaught;
    static inline std::vector<uint32_t> sCommands;
};

TEST_F(InputBindingsTest, ModesStackAndSetupLeavesTheFrontEndMode)
{
    InputBindings::Setup();
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_FRONT_END);
    InputBindings::SetMode(INPUT_MODE_GAME);
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_GAME);
    // Pushing covers the game mode instead of replacing it, so the pop below finds it again.
    InputBindings::PushMode(INPUT_MODE_PANEL);
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_PANEL);
    InputBindings::PopMode();
    EXPECT_EQ(InputBindings::GetMode(), INPUT_MODE_GAME);
    EXPECT_EQ(InputBindings::AreClanKeysEnabled(), 0);
}

TEST_F(InputBindingsTest, KeyCaptureTakesKeysWithAnyModifiersButNotAModifierAlone)
{
    InputBindings::SetKeyCaptureHandler(Capture);
    InputBindings::Setup();
    InputBindings::SetMode(INPUT_MODE_KEY_CAPTURE);
    // A modifier pressed and released by itself must not count as the chosen key.
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_LCTRL, false);
    EXPECT_TRUE(sCaught.empty());
    // The modifiers go down before K and come up after it, so they are held when K is caught. Only
    // K may be recorded, which makes one entry for eight key changes.
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_K, true);
    Key(SDL_SCANCODE_K, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_LCTRL, false);
    ASSERT_EQ(sCaught.size(), 1u);
    EXPECT_EQ(sCaught[0].first, static_cast<uint32_t>(DIK_K));
    // 21 is 16 + 4 + 1, one bit for each of the three held modifiers. The mask keeps other bits
    // from deciding the result.
    EXPECT_EQ(sCaught[0].second & 21u, 21u);  // left Ctrl, Shift and Alt
}

// At start-up the modes are bound before the key configuration screen
// installs its handler: the handler takes keys from then on, without a new
// Setup, and a second handler replaces the first.
TEST_F(InputBindingsTest, AKeyCaptureHandlerInstalledAfterSetupTakesKeysAtOnce)
{
    // Setup runs with no handler here, so the mode is bound before there is anything to call.
    InputBindings::SetKeyCaptureHandler(nullptr);
    InputBindings::Setup();
    InputBindings::SetKeyCaptureHandler(Capture);
    InputBindings::PushMode(INPUT_MODE_KEY_CAPTURE);
    Key(SDL_SCANCODE_J, true);
    Key(SDL_SCANCODE_J, false);
    // Escape is caught like another key in this mode and does not leave it.
    Key(SDL_SCANCODE_ESCAPE, true);
    Key(SDL_SCANCODE_ESCAPE, false);
    ASSERT_EQ(sCaught.size(), 2u);
    EXPECT_EQ(sCaught[0].first, static_cast<uint32_t>(DIK_J));
    EXPECT_EQ(sCaught[1].first, static_cast<uint32_t>(DIK_ESCAPE));
    InputBindings::PopMode();
    // Uninstalled, the mode takes no key any more.
    InputBindings::SetKeyCaptureHandler(nullptr);
    InputBindings::PushMode(INPUT_MODE_KEY_CAPTURE);
    Key(SDL_SCANCODE_J, true);
    Key(SDL_SCANCODE_J, false);
    EXPECT_EQ(sCaught.size(), 2u);
}

TEST_F(InputBindingsTest, AKeyCommandRunsByItsKeyMapBindingAndNotWhenUnbound)
{
    KeyBinding keys[KEY_MAP_BINDINGS];
    // Every slot is emptied first, so no other binding can answer to G.
    for (KeyBinding& k : keys)
        k = KeyBinding{-1, 0, 0};
    keys[kCommand] = KeyBinding{DIK_G, 12, 1};  // Shift+G
    // The bindings go into the key map before Setup, which binds the modes from it; a later change
    // to the map is followed by a new Setup.
    KeyMap::SetBindings(keys);
    InputBindings::SetKeyCommandHandler(kCommand, Command);
    InputBindings::Setup();
    InputBindings::SetMode(INPUT_MODE_GAME);
    // G without Shift must not match the binding.
    Key(SDL_SCANCODE_G, true);
    Key(SDL_SCANCODE_G, false);
    EXPECT_TRUE(sCommands.empty());
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_G, true);
    Key(SDL_SCANCODE_G, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    // One entry for a press and a release: the command runs once per stroke and is given the key
    // that ran it.
    EXPECT_EQ(sCommands, (std::vector<uint32_t>{DIK_G}));
    // Cleared, the key does nothing in mode 0.
    keys[kCommand] = KeyBinding{-1, 0, 0};
    KeyMap::SetBindings(keys);
    // The handler is still installed, so if Shift+G ran it again the count would go to 2; only the
    // emptied slot keeps it at 1.
    InputBindings::Setup();
    InputBindings::SetMode(INPUT_MODE_GAME);
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_G, true);
    Key(SDL_SCANCODE_G, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(sCommands.size(), 1u);
}

}  // namespace
