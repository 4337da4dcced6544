// Stand-in for the mission-script host as the game shell calls it: the script
// manager and scheduler lifecycles, the campaign globals and the
// interface-enabled flag of the script interface.
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "StandIns/TurnStepStamp.h"

namespace {
// Starts enabled, so the interface counts as on until a caller turns it off.
int32_t sInterfaceEnabled = 1;
}

int32_t BattleScriptManager::Init() { return 1; }
void BattleScriptManager::Shutdown() {}
void BattleScriptManager::Reset() {}
void BattleScriptManager::ClearCampaignGlobals() {}

namespace {
uint32_t sScriptStepStamp = 0;
}

void BattleScriptManager::UpdateScripts()
{
    // Takes the next stamp from the counter shared with the other per-turn steps, so comparing
    // stamps shows the order in which the steps ran.
    sScriptStepStamp = NextTurnStepStamp();
}

uint32_t BattleScriptManager::GetStepStamp() { return sScriptStepStamp; }
int32_t BattleScriptScheduler::Init() { return 1; }
void BattleScriptScheduler::Shutdown() {}
// Any nonzero argument is stored as 1, so readers get exactly 0 or 1.
void BattleScriptInterface::SetInterfaceEnabled(int32_t on) { sInterfaceEnabled = on != 0 ? 1 : 0; }
int32_t BattleScriptInterface::IsInterfaceEnabled() { return sInterfaceEnabled; }

namespace {
int32_t sUserSkip = 0;
}  // namespace

void BattleScriptInterface::EnableUserSkip() { sUserSkip = 1; }
void BattleScriptInterface::DisableUserSkip() { sUserSkip = 0; }
int32_t BattleScriptInterface::IsUserSkipEnabled() { return sUserSkip; }

namespace {
int32_t sScriptValues[10] = {};
}

// One value per player slot, 0 to 9. Any other player reads 0, which looks the same as a slot
// still at its initial value.
int32_t BattleScriptManager::GetScriptValue(int32_t player)
{
    return player >= 0 && player < 10 ? sScriptValues[player] : 0;
}

void BattleScriptManager::SetScriptValue(int32_t player, int32_t value)
{
    // An out-of-range player is dropped silently, which keeps the write inside the ten slots.
    if (player >= 0 && player < 10)
        sScriptValues[player] = value;
}
