/*
 * Parks the calling script on event records, turns script seconds into milliseconds and looks up
 * ground height. A wait pushes its words into gScriptParamStream before Fill builds the record,
 * then hands the record to BattleScriptScheduler.
 */
#include "ScriptHost/BattleScriptImpl.h"

#include <cmath>

#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "World/Level.h"
#include "World/Terrain.h"

uint32_t ScriptSecondsToMilliseconds(float seconds)
{
    const double ms = static_cast<double>(seconds) * 1000.0;
    // NaN is the one value unequal to itself.
    if (!(ms == ms))
        return 0;
    // Negative times count back in unsigned arithmetic, as the deadlines do.
    if (ms >= 2147483647.0)
        return 0x7FFFFFFFu;
    // Both range checks must precede the cast below, which is undefined for values outside
    // int32_t.
    if (ms <= -2147483648.0)
        return 0x80000000u;
    // -1.5 seconds gives 0xFFFFFA24, and adding that to a time wraps to 1500 ms earlier.
    return static_cast<uint32_t>(static_cast<int32_t>(ms));
}

namespace {

void WaitForCountdown(uint32_t code, uint32_t now, float seconds)
{
    // The id goes first and the deadline second, as in RegisterCountdownGameTimer.
    gScriptParamStream.PushU32(0);
    gScriptParamStream.PushU32(now + ScriptSecondsToMilliseconds(seconds));
    ScriptEventRecord* record = new ScriptEventRecord;
    record->Fill(code);
    BattleScriptScheduler::WaitForEvent(record);
}

}  // namespace

void BattleScriptImpl::WaitSystemTime(float seconds)
{
    WaitForCountdown(BSE_COUNTDOWN_SYSTEM_TIMER, static_cast<uint32_t>(gRealTimer.GetTime()), seconds);
}

void BattleScriptImpl::WaitGameTime(float seconds)
{
    WaitForCountdown(BSE_COUNTDOWN_GAME_TIMER, gGameClock.GetGameTime(), seconds);
}

void ScriptWaitOnRecord(uint32_t code)
{
    ScriptEventRecord* record = new ScriptEventRecord;
    record->Fill(code);
    BattleScriptScheduler::WaitForEvent(record);
}

float ScriptGroundHeight(float x, float y)
{
    const Terrain* terrain = gLevel.GetTerrain();
    return terrain != nullptr ? terrain->GetHeight(x, y) : 0.0f;
}
