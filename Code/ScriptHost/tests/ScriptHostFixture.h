// Shared set-up of the script host's tests: the fake clock, a game clock
// advanced by 100 ms game turns, the game folder as the start-up folder (its
// Scripts folder holds the test plug-in), a fresh manager and scheduler and
// a recorder as the game's door, which hears what the scripts tell the player.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/FeedbackRecorder.h"
#include "Game/GameClock.h"
#include "Platform/PlatTime.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/SaveMarkers.h"
#include "Scripts/Test/TestScript.h"
#include "z_standard/Z_File.h"

class ScriptHostFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kTurnMs = 100;

    void SetUp() override
    {
        PlatTime_InstallFakeClock(5000);
        gGameClock.Reset();
        Z_String game;
        Z_HostPathToText(OT_GAME_DIR, game);
        ASSERT_TRUE(Z_SetCurrentDirectory(game));
        Z_RefreshStartupDirectory();
        BattleScriptManager::Init();
        BattleScriptScheduler::Init();
        Feedback().DialogueSpeech(1);
        Feedback().DialogueSubtitles(1);
        m_Turn = 0;
    }

    void TearDown() override
    {
        BattleScriptManager::Shutdown();
        BattleScriptScheduler::Teardown();
        PlatTime_RemoveFakeClock();
    }

    // One game turn: game time advances by 100 ms, then the scripts' step.
    void Turn()
    {
        PlatTime_FakeAdvance(kTurnMs);
        gGameClock.Tick(m_Turn * kTurnMs, kTurnMs);
        ++m_Turn;
        BattleScriptManager::UpdateScripts();
    }

    static uint32_t Load(uint32_t scenario, uint32_t param1 = 0)
    {
        const uint32_t params[SCRIPT_PARAM_COUNT] = {scenario, param1};
        return BattleScriptManager::LoadScriptDll(Z_String("Test.kdk"), params, 1);
    }

    static BattleScriptInterface* Script(uint32_t index = 0)
    {
        BattleScriptInterface* s = nullptr;
        BattleScriptManager::GetInterfaceByIndex(index, s);
        return s;
    }

    // The plug-in's log (see Scripts/Test/TestScript.h).
    static std::vector<uint32_t> Log(BattleScriptInterface* s)
    {
        std::vector<uint32_t> log;
        for (uint32_t i = 0; s != nullptr && i < s->GetScriptGlobal(TEST_GLOBAL_LOG_COUNT); ++i)
            log.push_back(s->GetScriptGlobal(TEST_GLOBAL_LOG + i));
        return log;
    }

    static uint32_t Timer(uint32_t id) { return (BSE_COUNTDOWN_GAME_TIMER << 16) | id; }

    // The newest line of the door's calls of that name ("" when none).
    std::string LastCall(const std::string& name) const
    {
        for (auto it = m_Door.Lines().rbegin(); it != m_Door.Lines().rend(); ++it)
            if (*it == name || it->rfind(name + " ", 0) == 0)
                return *it;
        return std::string();
    }

    FeedbackRecorder m_Door;
    ScopedFeedback m_UseDoor{&m_Door};
    uint32_t m_Turn = 0;
};
