// The lockstep's hot paths: processing a net turn whose packet carries a full
// command buffer, and the turn loop's own cost per game turn (the managers
// behind it doing no work).
#include <benchmark/benchmark.h>

#include "NetGame/GameLog.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "Game/AppState.h"
#include "Game/GameSetup.h"

namespace {

int32_t Accept(NetCommandBuffer&, const uint8_t*, uint32_t, uint32_t)
{
    return 1;
}

struct LocalGame {
    LocalGame()
    {
        PlatTime_InstallFakeClock(0);
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        SetAppState(APP_STATE_IN_GAME);
        gDesyncChecker.Reset();
        gNetGameManager.OpenSession(0);
        gNetGameManager.StartSession();
        gNetGameManager.SetSyncChecksArmed(true);
        gNetGameManager.ProcessTurns();  // the start's empty turn
    }
    ~LocalGame()
    {
        gNetGameManager.CloseSession();
        SetAppState(APP_STATE_NONE);
        PlatTime_RemoveFakeClock();
    }
};

// One net turn of a full 256-byte command buffer: 22 records written by the
// builders, sent as a turn packet through the local session, parsed and run
// through their executors.
void BM_SendAndProcessFullNetTurn(benchmark::State& state)
{
    LocalGame game;
    NetCommandBuffer::SetExecutor(NETCMD_MOVE, Accept);
    for (auto _ : state) {
        for (int i = 0; i < 21; ++i)
            gNetCommandBuffer.SendMove(0, 10.0f + i, 20.0f);
        gNetCommandBuffer.SendSelectUnit(7);
        gNetGameManager.SendTurn();
        benchmark::DoNotOptimize(gNetGameManager.ProcessTurns());
    }
    NetCommandBuffer::ClearExecutors();
}
BENCHMARK(BM_SendAndProcessFullNetTurn);

void BM_GameTurnOverhead(benchmark::State& state)
{
    LocalGame game;
    uint32_t now = 1000;
    for (auto _ : state) {
        now += 100;
        benchmark::DoNotOptimize(gTurnManager.DoGameTurn(now));
    }
}
BENCHMARK(BM_GameTurnOverhead);

}  // namespace
