// A started input module on the fake clock, fed through injected events.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Z_Input/Z_Input.h"

// Restarts the input module around each test and drives it in two steps: Key or Pump hands events
// over, and Frame delivers them to the callbacks.
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(10000);
        PlatClearMessages();
        // Init succeeds once per run, even after Shutdown, so the module has to be reset before
        // each start.
        Z_Input::ResetForTests();
        PlatInputReset();
        ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
        ASSERT_EQ(Z_Input::IsActive, 1);
        // The log is static and would otherwise carry lines over from the previous test.
        sLog.clear();
    }

    void TearDown() override
    {
        Z_Input::ResetForTests();
        PlatInputReset();
        PlatClearMessages();
        PlatTime_RemoveFakeClock();
    }

    // Hands every waiting message to the input module, as the window
    // procedure does.
    static void Pump()
    {
        PlatMessage m;
        while (PlatPeekMessage(&m))
            Z_Input::HandleWindowMessage(m);
    }

    static void Key(uint32_t sdlScancode, bool down)
    {
        PlatInjectKey(sdlScancode, down ? 1 : 0);
        Pump();
    }

    // The clock moves before the update, so callbacks and Now see the new time. With 0, an update
    // runs without time passing.
    static void Frame(uint64_t advanceMs = 0)
    {
        PlatTime_FakeAdvance(advanceMs);
        Z_Input::Update();
    }

    static uint32_t Now() { return PlatTime_GetTickCount(); }

    // Callbacks that write what they saw into the log.
    static void LogKey(uint32_t key, uint32_t isDown, uint32_t mask, void* user)
    {
        sLog.push_back("key " + std::to_string(key) + (isDown ? " down " : " up ") + std::to_string(mask) + " " +
                       std::to_string(reinterpret_cast<intptr_t>(user)));
    }
    static void LogChar(uint32_t unit, void*) { sLog.push_back("char " + std::to_string(unit)); }
    static void LogButton(int32_t button, int32_t action, int32_t x, int32_t y, uint32_t mask, void*)
    {
        sLog.push_back("button " + std::to_string(button) + " " + std::to_string(action) + " " + std::to_string(x) +
                       "," + std::to_string(y) + " " + std::to_string(mask));
    }
    // The three button values are joined without a separator: 1, 16 and 2 print as 1162, and 1, 0
    // and 0 as 100.
    static void LogMove(int32_t x, int32_t y, int32_t wheel, uint32_t l, uint32_t m, uint32_t r, uint32_t mask, void*)
    {
        sLog.push_back("move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(wheel) + " " +
                       std::to_string(l) + std::to_string(m) + std::to_string(r) + " " + std::to_string(mask));
    }

    // Inline, so the header can define it and the test sources that include it share one log.
    static inline std::vector<std::string> sLog;
};
