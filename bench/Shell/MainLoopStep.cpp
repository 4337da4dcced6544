// The shell's own cost per main-loop step: one message peek and one frame
// of the front-end state (the subsystems behind it do no work here).
#include <benchmark/benchmark.h>

#include "Platform/PlatMessage.h"
#include "Shell/GameApp.h"
#include "Shell/MainLoop.h"

namespace {

void BM_MainLoopStepFrontEnd(benchmark::State& state)
{
    PlatMessage activate;
    activate.kind = PLAT_MSG_ACTIVATEAPP;
    activate.param1 = 1;
    MainWindowProc(nullptr, activate);
    gGameApp.SetState(APP_STATE_FRONT_END);
    for (auto _ : state)
        RunMessagePump();
    gGameApp.SetState(APP_STATE_NONE);
}
BENCHMARK(BM_MainLoopStepFrontEnd);

void BM_PostAndPeekMessage(benchmark::State& state)
{
    PlatMessage m;
    for (auto _ : state) {
        PlatPostMessage(nullptr, PLAT_MSG_USER, 1, 2);
        benchmark::DoNotOptimize(PlatPeekMessage(&m));
    }
}
BENCHMARK(BM_PostAndPeekMessage);

}  // namespace
