// The hosted game's answer to a status query (the four replies of the game
// set-up, cut into datagrams), and one frame step of the responder under a
// flood: the step answers at most QUERY_MAX_PER_PROCESS queries, so its cost
// stays that of a few answers however many wait.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/QueryResponder.h"
#include "Game/GameSetup.h"

namespace {

QueryResponder* MakeResponder()
{
    gGameSetup.Reset();
    gGameSetup.m_GameName = "Bench Room";
    gGameSetup.m_MapName = "Test Crossing (4).kdk";
    for (int i = 0; i < 8; ++i) {
        gGameSetup.m_Slots[i].m_bUsed = 1;
        gGameSetup.m_Slots[i].m_Name = "Player";
    }
    QueryResponder* r = nullptr;
    QueryResponder::Start(&r, nullptr, 0, "orvanetessel", "Ab3dE6", ReportBasic, ReportInfo, ReportRules, ReportPlayers,
                          0);
    return r;
}

void BM_StatusAnswer(benchmark::State& state)
{
    QueryResponder* r = MakeResponder();
    std::vector<std::string> sent;
    r->SetCapture(&sent);
    const uint8_t ip[4] = {127, 0, 0, 1};
    for (auto _ : state) {
        sent.clear();
        r->Answer("\\status\\\\secure\\ABCDEF", 22, ip, 9);
        benchmark::DoNotOptimize(sent.data());
    }
    r->Shutdown();
}
BENCHMARK(BM_StatusAnswer);

void BM_FloodedFrameStep(benchmark::State& state)
{
    QueryResponder* r = MakeResponder();
    std::vector<std::string> sent;
    r->SetCapture(&sent);
    const PlatSocketHandle flood = PlatSocket_Open(PLAT_AF_INET);
    const uint8_t ip[4] = {127, 0, 0, 1};
    for (auto _ : state) {
        state.PauseTiming();
        sent.clear();
        for (int i = 0; i < 64; ++i)
            PlatSocket_SendTo(flood, "\\status\\", 8, ip, static_cast<uint16_t>(r->GetQueryPort()));
        state.ResumeTiming();
        r->Process();
    }
    state.counters["answers_per_step"] = static_cast<double>(QUERY_MAX_PER_PROCESS);
    PlatSocket_Close(flood);
    r->Shutdown();
}
BENCHMARK(BM_FloodedFrameStep);

}  // namespace
