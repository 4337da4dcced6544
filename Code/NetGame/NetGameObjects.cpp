// The network game's global objects, defined here in their construction
// order (their constructors only clear); each of the game's doors into the
// network game is installed as soon as its object exists.
#include "Game/LockstepOutbox.h"
#include "Game/SyncRecords.h"
#include "Game/TurnClock.h"
#include "NetGame/GameLog.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"

TurnManager gTurnManager;
NetGameManager gNetGameManager;
NetCommandBuffer gNetCommandBuffer;
GameLog gGameLog;
DesyncChecker gDesyncChecker;

namespace {

// The rules read the game turn from the turn loop, send their requests
// through the command buffer and write their sync records to the game log.
const bool sDoorsInstalled = [] {
    InstallTurnClock(&gTurnManager);
    InstallLockstepOutbox(&gNetCommandBuffer);
    InstallSyncRecordWriter(&gGameLog);
    return true;
}();

}  // namespace
