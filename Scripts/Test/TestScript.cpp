// Test_Demo: the project's test mission plug-in. It exports only Setup,
// Event, Skip and Abort and reaches the game only through the script
// interface; its state lives in script and campaign globals.
#include "Scripts/Test/TestScript.h"

#include "ScriptHost/BattleScriptInterface.h"
#include "z_standard/Z_String.h"

// C linkage keeps the exported names unmangled, so they can be looked up by plain name.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Appends to a list kept in script globals: entry n goes to slot TEST_GLOBAL_LOG + n, then the
// count is raised. Once the list is full, new entries are dropped and the old ones stay.
void Log(BattleScriptInterface* s, uint32_t entry)
{
    const uint32_t n = s->GetScriptGlobal(TEST_GLOBAL_LOG_COUNT);
    if (n >= TEST_LOG_CAPACITY)
        return;
    s->SetScriptGlobal(TEST_GLOBAL_LOG + n, entry);
    s->SetScriptGlobal(TEST_GLOBAL_LOG_COUNT, n + 1);
}

// Read afresh by Setup and Event, so the choice of scenario needs no variable in the plug-in.
uint32_t Scenario(BattleScriptInterface* s)
{
    return s->GetScriptParam(0);
}

}  // namespace

TEST_EXPORT void Setup(BattleScriptInterface* s)
{
    s->CreateScriptGlobals(24);
    switch (Scenario(s)) {
    case TEST_SCENARIO_DEMO:
        s->SetCampaignGlobal(TEST_CAMPAIGN_SETUPS, s->GetCampaignGlobal(TEST_CAMPAIGN_SETUPS) + 1);
        // Both timers, at 1.0 s and 1.7 s, run out within the 2.5 s wait below, while the stage is
        // still 1.
        s->RegisterCountdownGameTimer(1, 1.0f);
        s->RegisterCountdownGameTimer(2, 1.7f);
        s->SetScriptGlobal(TEST_GLOBAL_STAGE, 1);
        s->WaitGameTime(2.5f);
        s->SetScriptGlobal(TEST_GLOBAL_STAGE, 2);
        break;
    case TEST_SCENARIO_SETUP_WAIT:
        s->SetScriptGlobal(TEST_GLOBAL_STAGE, 1);
        s->WaitGameTime(2.5f);
        s->SetScriptGlobal(TEST_GLOBAL_STAGE, 2);
        break;
    case TEST_SCENARIO_QUEUE:
        // Timer 1 makes Event wait from about 0.5 s to 1.5 s. Timers 2 and 3 run out together at
        // 0.8 s, inside that wait.
        s->RegisterCountdownGameTimer(1, 0.5f);
        s->RegisterCountdownGameTimer(2, 0.8f);
        s->RegisterCountdownGameTimer(3, 0.8f);
        break;
    case TEST_SCENARIO_SKIP:
        s->RegisterCountdownGameTimer(1, 0.1f);
        break;
    case TEST_SCENARIO_SWITCH:
        s->RegisterCountdownGameTimer(1, 0.1f);
        break;
    case TEST_SCENARIO_SWITCHED_TO:
        s->SetCampaignGlobal(TEST_CAMPAIGN_SWITCHED, 1);
        break;
    case TEST_SCENARIO_PARKED_ABORT:
        s->SetScriptGlobal(TEST_GLOBAL_STAGE, 1);
        s->WaitGameTime(1000.0f);
        // The value 99 appears only if execution goes on past the long wait.
        s->SetCampaignGlobal(TEST_CAMPAIGN_AFTER_WAIT, 99);
        break;
    case TEST_SCENARIO_SAVE: {
        // Event waits 1 s on timer 1, from about 0.3 s to 1.3 s. Timers 2 and 3 fall inside that
        // wait and timer 4, at 1.9 s, after it.
        s->RegisterCountdownGameTimer(1, 0.3f);
        s->RegisterCountdownGameTimer(2, 0.5f);
        s->RegisterCountdownGameTimer(3, 0.5f);
        s->RegisterCountdownGameTimer(4, 1.9f);
        s->RegisterScriptGlobal(TEST_GLOBAL_STAGE, 5);
        uint32_t w = 0;
        s->WaypointCreate(1.5f, -2.0f, w);
        s->VectorCreate(1.0f, 2.0f, 3.0f, w);
        s->SetScriptStatus(3);
        break;
    }
    default:
        break;
    }
}

TEST_EXPORT void Event(BattleScriptInterface* s, BSEvent code, unsigned int a, unsigned int b)
{
    (void)b;
    // The event code sits above bit 15 and a below it: code 5 with a = 2 gives 5 * 65536 + 2 =
    // 327682. A value of a above 65535 would run into the code.
    Log(s, (static_cast<uint32_t>(code) << 16) | a);
    switch (Scenario(s)) {
    case TEST_SCENARIO_DEMO:
        // Each timer comes back after its own period.
        if (code == BSE_COUNTDOWN_GAME_TIMER)
            s->RegisterCountdownGameTimer(a, a == 1 ? 1.0f : 1.7f);
        // The timer was registered again above, before this wait, so the 0.6 s does not lengthen
        // its 1.7 s period.
        if (code == BSE_COUNTDOWN_GAME_TIMER && a == 2) {
            s->WaitGameTime(0.6f);
            Log(s, TEST_LOG_RESUMED | a);
        }
        break;
    case TEST_SCENARIO_QUEUE:
    case TEST_SCENARIO_SAVE:
        // Only timer 1 waits. The others are just logged, so the log shows their order relative to
        // the resumed entry.
        if (code == BSE_COUNTDOWN_GAME_TIMER && a == 1) {
            s->WaitGameTime(1.0f);
            Log(s, TEST_LOG_RESUMED | a);
        }
        if (code == BSE_SCRIPT_GLOBAL)
            s->SetScriptGlobal(TEST_GLOBAL_STAGE, 6);
        break;
    case TEST_SCENARIO_SKIP:
        s->SetScriptStatus(5);
        s->WaitSystemTime(3600.0f);
        s->SetScriptStatus(6);  // ignored: skip mode is still on
        Log(s, TEST_LOG_RESUMED | a);
        break;
    case TEST_SCENARIO_SWITCH: {
        uint32_t unused = 0;
        uint32_t params[SCRIPT_PARAM_COUNT] = {TEST_SCENARIO_SWITCHED_TO, 42};
        s->LoadScript(Z_String("Test.kdk"), unused, params);
        // Shows when the new script's Setup ran. If the switched flag started at 0, this stores 1
        // when that Setup has not run yet and 2 when it ran inside LoadScript.
        s->SetCampaignGlobal(TEST_CAMPAIGN_SEEN_IN_CALL, s->GetCampaignGlobal(TEST_CAMPAIGN_SWITCHED) + 1);
        s->WaitGameTime(0.5f);
        // Reached only if this call is resumed after the switch and the wait.
        s->SetCampaignGlobal(TEST_CAMPAIGN_AFTER_WAIT, 99);
        break;
    }
    default:
        break;
    }
}

TEST_EXPORT void Skip(BattleScriptInterface* s)
{
    Log(s, TEST_LOG_SKIP);
}

TEST_EXPORT void Abort(BattleScriptInterface* s)
{
    // Waits inside Abort return at once.
    s->WaitGameTime(5.0f);
    // Counted after the wait, so a raised count also shows that the wait returned.
    s->SetCampaignGlobal(TEST_CAMPAIGN_ABORT, s->GetCampaignGlobal(TEST_CAMPAIGN_ABORT) + 1);
}
