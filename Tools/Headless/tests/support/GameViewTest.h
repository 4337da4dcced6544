// The game view in one process, for tests: a two-player game run by the
// harness on a level built from text, seen by a top-down camera on the
// recording renderer, with mouse input injected at the platform layer and
// delivered through the engine's input module on the fake clock.
//
//     class MyTest : public game_view_test::GameViewTest {
//         void SetUp() override {
//             static const std::string level = test_level::WriteTestLevel(kLevel, "ot_my_test", "My Test");
//             StartView(level, "0 create_unit 7 0 4 60\n");
//         }
//     };
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Interface/GameCamera.h"
#include "FrontEnd/PresentationFeedback.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "NetGame/NetCommandBuffer.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_ByteOrder.h"
#include "TestLevel.h"

// Named: the test programs are built as unity sources.
namespace game_view_test {

// One record of the command buffer.
struct Record
{
    uint16_t id;
    std::vector<uint8_t> bytes;
};

// The records waiting in the command buffer, in order.
inline std::vector<Record> BufferedRecords()
{
    uint32_t size = 0;
    const uint8_t* data = gNetCommandBuffer.GetData(&size);
    std::vector<Record> out;
    for (uint32_t at = 0; at + 2 <= size;) {
        const uint16_t id = Z_ReadLE16(data + at) & 0x7FFF;
        const uint32_t n = NetCommandSize(id);
        if (n == 0 || at + n > size)
            break;
        out.push_back({id, std::vector<uint8_t>(data + at, data + at + n)});
        at += n;
    }
    return out;
}

inline constexpr int32_t kWidth = 800, kHeight = 600;

class GameViewTest : public ::testing::Test
{
protected:
    // The window and the input, then the game on the level (two players of
    // teams 1 and 2, no start army, the records given as harness text), three
    // turns of it, and the game's input bindings over the whole screen.
    // Check HasFatalFailure() after it.
    void StartView(const std::string& levelPath, const std::string& records)
    {
        setenv("OT_HEADLESS", "1", 1);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&m_Recorder);
        m_Window = PlatWindow{};
        m_Window.width = kWidth;
        m_Window.height = kHeight;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &m_Window), 0);
        Z_Input::ResetForTests();
        PlatInputReset();
        PlatClearMessages();

        std::vector<HeadlessRecord> parsed;
        std::string error;
        ASSERT_TRUE(ParseHeadlessRecords(records, &parsed, &error)) << error;
        HeadlessOptions o;
        o.levelPath = levelPath;
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.players = 2;
        o.armyLevel = 0;
        o.teams = {1, 2};
        // The records decide who fights.
        o.keepTruce = true;
        o.hasView = 1;
        // The view shows the interface: the game's door goes to it.
        o.feedback = &m_InterfaceDoor;
        o.viewX = o.viewY = o.viewHalf = 32.0f;
        ASSERT_TRUE(m_Game.Start(o, parsed, &error)) << error;
        RunTurns(3);
        ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
        InputBindings::Setup();
        InputBindings::SetMode(INPUT_MODE_GAME);
        ASSERT_EQ(InterfaceManager::IsConsoleShown(), 1);
        ASSERT_EQ(InterfaceMouse::IsEnabled(), 1);
        // Look() projects over the whole screen: the pick ray must span it too.
        GameCamera::SetBarViewport(0);
    }

    void TearDown() override
    {
        GameCamera::SetBarViewport(1);
        m_Game.Stop();
        for (uint32_t id : m_Installed)
            NetCommandBuffer::SetExecutor(id, nullptr);
        m_Installed.clear();
        Z_Input::ResetForTests();
        PlatInputReset();
        PlatClearMessages();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
    }

    // Executes the record with the executor given while the test runs, where
    // the game has none of its own.
    void InstallMissingExecutor(uint32_t id, NetCommandExecutor executor)
    {
        if (NetCommandBuffer::GetExecutor(id) != nullptr)
            return;
        NetCommandBuffer::SetExecutor(id, executor);
        m_Installed.push_back(id);
    }

    // The camera looks straight down on the middle of the map.
    static void Look()
    {
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.5707964f, static_cast<float>(kWidth) / kHeight, 1.0f, 200.0f);
        const Z_Vector eye(32, 32, 60), target(32, 32, 0), up(0, 1, 0);
        RasterizerSetView(m, &eye, &target, &up);
    }

    static void Screen(const Z_Vector& p, int32_t* x, int32_t* y)
    {
        Look();
        RasterizerProjectToScreen(p, x, y);
    }

    // One frame of input: the waiting window events go to the input module,
    // which calls the bound callbacks; then the mouse interface's frame.
    static void Frame(uint32_t advanceMs = 16)
    {
        PlatTime_FakeAdvance(advanceMs);
        Look();
        PlatMessage m;
        while (PlatPeekMessage(&m))
            Z_Input::HandleWindowMessage(m);
        Z_Input::Update();
        InterfaceMouse::Update();
    }

    static void Move(int32_t x, int32_t y, uint32_t buttons = 0)
    {
        PlatInjectMouseMove(x, y, buttons);
        Frame();
    }

    static void Button(uint32_t sdlButton, bool down, int32_t x, int32_t y)
    {
        PlatInjectMouseButton(sdlButton, down ? 1 : 0, 1, x, y);
        Frame();
    }

    // Rests the cursor on the point, a pixel aside first so that the hover
    // is classified anew there; the point's screen position when asked.
    static void Hover(const Z_Vector& p, int32_t* screenX = nullptr, int32_t* screenY = nullptr)
    {
        int32_t x, y;
        Screen(p, &x, &y);
        Move(x + 1, y);
        Move(x, y);
        if (screenX != nullptr)
            *screenX = x;
        if (screenY != nullptr)
            *screenY = y;
    }

    // Runs game turns (a record buffered now is sent and its turn executed
    // within six).
    void RunTurns(int n)
    {
        HeadlessTurnReport report;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(m_Game.RunTurn(&report));
    }

    PlatDeviceRecorder m_Recorder;
    PlatWindow m_Window;
    PresentationFeedback m_InterfaceDoor;
    HeadlessGame m_Game;
    std::vector<uint32_t> m_Installed;
};

}  // namespace game_view_test
