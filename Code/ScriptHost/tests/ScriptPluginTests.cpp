#include "ScriptHostFixture.h"

namespace {
using ScriptPluginTest = ScriptHostFixture;
}

TEST_F(ScriptPluginTest, SetupParksOnAGameTimeWaitAndResumesOnTheTurnItEnds)
{
    const uint32_t id = Load(TEST_SCENARIO_SETUP_WAIT);
    ASSERT_NE(id, 0u) << BattleScriptManager::GetLastError().GetUtf8();
    EXPECT_TRUE(BattleScriptManager::GetLastError().IsEmpty());
    EXPECT_EQ(BattleScriptManager::GetScriptName(), Z_String("Test.kdk"));
    BattleScriptInterface* s = Script();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetScriptGlobal(TEST_GLOBAL_STAGE), 1u);
    EXPECT_EQ(BattleScriptScheduler::GetParkedCount(), 1u);
    // A parked Setup is not an event call: it neither blocks saving nor
    // holds back events.
    EXPECT_EQ(BattleScriptScheduler::HasSuspendedEventCall(), 0);
    // 2.5 s of game time at 100 ms per turn: the 25th turn resumes it.
    for (int t = 1; t < 25; ++t) {
        Turn();
        ASSERT_EQ(s->GetScriptGlobal(TEST_GLOBAL_STAGE), 1u) << "turn " << t;
    }
    Turn();
    EXPECT_EQ(s->GetScriptGlobal(TEST_GLOBAL_STAGE), 2u);
    EXPECT_EQ(BattleScriptScheduler::GetParkedCount(), 0u);
}

TEST_F(ScriptPluginTest, NamesWithAPathOrOfNoPlugInAreRefusedWithAReason)
{
    const struct {
        const char16_t* name;
        const char* reason;
    } cases[] = {
        {u"..\\Scripts\\Test.kdk", "\"..\""},
        {u"../Test.kdk", "\"..\""},
        {u"..Test.kdk", "\"..\""},
        {u"Scripts\\Test.kdk", "path"},
        {u"/tmp/Test.kdk", "path"},
        {u"C:Test.kdk", "path"},
        {u"Te\nst.kdk", "control character"},
        {u"", "empty"},
        {u"Missing.kdk", "does not exist"},
    };
    for (const auto& c : cases) {
        const Z_String name(c.name);
        EXPECT_EQ(BattleScriptManager::LoadScriptDll(name, nullptr, 1), 0u) << name.GetUtf8();
        const std::string error = BattleScriptManager::GetLastError().GetUtf8();
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << name.GetUtf8() << ": " << error;
    }
    EXPECT_EQ(BattleScriptManager::GetLoadedCount(), 0u);
    // The plug-in's file name is matched without case; a name without an
    // extension takes "_Demo.DLL" directly.
    EXPECT_NE(BattleScriptManager::LoadScriptDll(Z_String("TEST"), nullptr, 0), 0u);
    EXPECT_EQ(BattleScriptManager::GetLoadedCount(), 1u);
}

TEST_F(ScriptPluginTest, EventsFiredWhileAnEventCallIsParkedRunOnePerUpdateInOrder)
{
    ASSERT_NE(Load(TEST_SCENARIO_QUEUE), 0u);
    BattleScriptInterface* s = Script();
    // Timer 1 fires at turn 5 and its call waits 1 s (to turn 15); timers 2
    // and 3 fire together at turn 8 and are queued behind it.
    std::vector<std::vector<uint32_t>> logs;
    for (int t = 1; t <= 18; ++t) {
        Turn();
        logs.push_back(Log(s));
    }
    const std::vector<uint32_t> first = {Timer(1)};
    EXPECT_EQ(logs[3], std::vector<uint32_t>{}) << "turn 4";
    EXPECT_EQ(logs[4], first) << "turn 5";
    EXPECT_EQ(logs[13], first) << "turn 14";
    // The update in which the waiting call ends releases no queued call.
    const std::vector<uint32_t> resumed = {Timer(1), TEST_LOG_RESUMED | 1};
    EXPECT_EQ(logs[14], resumed) << "turn 15";
    std::vector<uint32_t> then = resumed;
    then.push_back(Timer(2));
    EXPECT_EQ(logs[15], then) << "turn 16";
    then.push_back(Timer(3));
    EXPECT_EQ(logs[16], then) << "turn 17";
    EXPECT_EQ(logs[17], then) << "turn 18";
    EXPECT_EQ(BattleScriptScheduler::GetPendingCount(), 0u);
}

TEST_F(ScriptPluginTest, SkipModeEndsATimerWaitRestoresSpeechAndRunsSkip)
{
    ASSERT_NE(Load(TEST_SCENARIO_SKIP), 0u);
    BattleScriptInterface* s = Script();
    Turn();  // the event fires and waits an hour of real time
    ASSERT_EQ(BattleScriptScheduler::HasSuspendedEventCall(), 1);
    EXPECT_EQ(s->GetScriptStatus(), 5);
    // The skip key: skip mode with speech and subtitles off.
    BattleScriptManager::SetSkipMode(1, 1);
    EXPECT_EQ(LastCall("DialogueSpeech"), "DialogueSpeech 0");
    EXPECT_EQ(LastCall("DialogueSubtitles"), "DialogueSubtitles 0");
    BattleScriptScheduler::Update();
    EXPECT_EQ(Log(s), (std::vector<uint32_t>{(BSE_COUNTDOWN_GAME_TIMER << 16) | 1, TEST_LOG_RESUMED | 1,
                                              TEST_LOG_SKIP}));
    EXPECT_EQ(s->GetScriptStatus(), 5);  // set while skipping: ignored
    EXPECT_EQ(BattleScriptManager::IsSkipMode(), 0);
    EXPECT_EQ(LastCall("DialogueSpeech"), "DialogueSpeech 1");
    EXPECT_EQ(LastCall("DialogueSubtitles"), "DialogueSubtitles 1");
    EXPECT_EQ(BattleScriptScheduler::HasSuspendedEventCall(), 0);
}

TEST_F(ScriptPluginTest, AScriptSwitchHappensAtTheEndOfTheHandOverAndTheOldCallNeverGoesOn)
{
    ASSERT_NE(Load(TEST_SCENARIO_SWITCH), 0u);
    BattleScriptInterface* old = Script();
    Turn();
    // Inside the requesting call the new script had not run yet.
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_SEEN_IN_CALL), 1u);
    // At the end of that hand-over: the old script's parked call was ended,
    // its Abort ran, and the new script was loaded with its parameters and
    // its Setup ran.
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_ABORT), 1u);
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_SWITCHED), 1u);
    ASSERT_EQ(BattleScriptManager::GetLoadedCount(), 1u);
    BattleScriptInterface* now = Script();
    EXPECT_NE(now, nullptr);
    EXPECT_EQ(now->GetScriptParam(0), static_cast<uint32_t>(TEST_SCENARIO_SWITCHED_TO));
    EXPECT_EQ(now->GetScriptParam(1), 42u);
    (void)old;
    EXPECT_EQ(BattleScriptScheduler::GetParkedCount(), 0u);
    EXPECT_EQ(BattleScriptScheduler::HasLoadRequest(), 0);
    for (int t = 0; t < 10; ++t)
        Turn();
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_AFTER_WAIT), 0u);
}

TEST_F(ScriptPluginTest, UnloadingEndsAParkedCallWithoutItsRestAndWaitsInAbortReturnAtOnce)
{
    const uint32_t id = Load(TEST_SCENARIO_PARKED_ABORT);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(BattleScriptScheduler::GetParkedCount(), 1u);
    BattleScriptManager::UnloadScript(id);
    EXPECT_EQ(BattleScriptManager::GetLoadedCount(), 0u);
    EXPECT_EQ(BattleScriptScheduler::GetParkedCount(), 0u);
    // Abort waited 5 s and still ran to its end in the same call.
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_ABORT), 1u);
    for (int t = 0; t < 20; ++t)
        Turn();
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_AFTER_WAIT), 0u);
    // An id of no loaded script does nothing.
    BattleScriptManager::UnloadScript(id);
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_ABORT), 1u);
    // Fibers are kept for reuse: loading again needs no new one.
    const uint32_t fibers = BattleScriptScheduler::GetFiberCount();
    ASSERT_NE(Load(TEST_SCENARIO_PARKED_ABORT), 0u);
    EXPECT_EQ(BattleScriptScheduler::GetFiberCount(), fibers);
    BattleScriptManager::Reset();
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_ABORT), 2u);
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(TEST_CAMPAIGN_AFTER_WAIT), 0u);
}
