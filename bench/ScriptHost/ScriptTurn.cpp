// The script host's hot paths: one hand-over of a plug-in call to its fiber
// and back, a park and resume through the scheduler, and the per-turn pass
// over an interface's event records when none fires.
#include <benchmark/benchmark.h>

#include "Platform/PlatTime.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "Game/GameClock.h"

namespace {

void Empty(BattleScriptInterface*) {}

void WaitForever(BattleScriptInterface* s)
{
    for (;;)
        s->WaitGameTime(0.0f);
}

void BM_HandOverAReturningCall(benchmark::State& state)
{
    BattleScriptScheduler::Init();
    BattleScriptInterface script;
    script.Init();
    for (auto _ : state)
        BattleScriptScheduler::RunCall(Empty, &script);
    BattleScriptScheduler::Teardown();
}
BENCHMARK(BM_HandOverAReturningCall);

void BM_ResumeAParkedCallEachTurn(benchmark::State& state)
{
    PlatTime_InstallFakeClock(0);
    gGameClock.Reset();
    BattleScriptScheduler::Init();
    BattleScriptInterface script;
    script.Init();
    BattleScriptScheduler::RunCall(WaitForever, &script);
    uint32_t now = 0;
    for (auto _ : state) {
        gGameClock.Tick(now += 100, 100);
        BattleScriptScheduler::Update();
    }
    BattleScriptScheduler::Teardown();
    PlatTime_RemoveFakeClock();
}
BENCHMARK(BM_ResumeAParkedCallEachTurn);

void BM_EventPassOverRecords(benchmark::State& state)
{
    PlatTime_InstallFakeClock(0);
    gGameClock.Reset();
    BattleScriptInterface script;
    script.Init();
    script.CreateScriptGlobals(0);
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (i % 2 == 0)
            script.RegisterCountdownGameTimer(static_cast<uint32_t>(i), 3600.0f);
        else
            script.RegisterScriptGlobal(static_cast<uint32_t>(i % 256), 1);
    }
    for (auto _ : state)
        script.Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    PlatTime_RemoveFakeClock();
}
BENCHMARK(BM_EventPassOverRecords)->Arg(100)->Arg(1000);

}  // namespace
