// Feeds arbitrary bytes to the turn-packet parser as player 0's packet of a
// single-player game. The first byte chooses the command table (bit 0: the
// pre-game table) and whether sync checks are armed (bit 1); the rest is the
// packet. Every record id has an executor that reads its whole record, so a
// size the parser got wrong shows up as an out-of-bounds read.
#include <cstddef>
#include <cstdint>

#include "Game/AppState.h"
#include "Game/GameSetup.h"
#include "NetGame/GameLog.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"

namespace {

volatile uint32_t sSink;

int32_t ReadAll(NetCommandBuffer&, const uint8_t* record, uint32_t size, uint32_t queue)
{
    uint32_t sum = queue;
    for (uint32_t i = 0; i < size; ++i)
        sum += record[i];
    sSink = sum;
    return 1;
}

uint32_t ReadAllLobby(NetCommandBuffer&, const uint8_t* record, uint32_t size)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        sum += record[i];
    sSink = sum;
    // Variable records: consume an even length within what was given.
    return size >= 2 ? size - (size & 1) : 1;
}

void StartLocalGame()
{
    gNetGameManager.CloseSession();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gNetGameManager.OpenSession(0);
    gNetGameManager.StartSession();
}

bool Setup()
{
    PlatTime_InstallFakeClock(0);
    SetAppState(APP_STATE_IN_GAME);
    for (uint32_t id = 0; id < NETCMD_IN_GAME_COUNT; ++id)
        NetCommandBuffer::SetExecutor(id, ReadAll);
    for (uint32_t id = 0; id < LOBBYCMD_COUNT; ++id)
        NetCommandBuffer::SetLobbyExecutor(id, ReadAllLobby);
    gDesyncChecker.Reset();
    gDesyncChecker.AddChecksum(0x1234, 7);
    StartLocalGame();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    if (size == 0 || size > 4096)
        return 0;
    if (!gNetGameManager.IsPlayerPresent(0))
        StartLocalGame();
    gNetGameManager.SetInGameCommands((data[0] & 1) ? 0 : 1);
    gNetGameManager.SetSyncChecksArmed((data[0] & 2) != 0);
    gNetCommandBuffer.SetSender(0);
    gNetGameManager.ParseTurnPacket(size > 1 ? data + 1 : nullptr, static_cast<uint32_t>(size - 1));
    gNetCommandBuffer.SetSender(-1);
    gNetGameManager.Update();
    return 0;
}
