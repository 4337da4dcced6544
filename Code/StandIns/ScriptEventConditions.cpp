// Stand-in for the object, player and world conditions of script events:
// none of them holds yet, so such records stay registered and such waits
// end only in skip mode.
#include "ScriptHost/ScriptEventConditions.h"

int32_t TestScriptEventCondition(uint32_t, ScriptParamStream&, BattleScriptInterface*, uint32_t&, uint32_t&,
                                 int32_t& callEvent)
{
    callEvent = 0;
    return 0;
}

void PlaceUnitAtScriptDestination(uint32_t, float, float) {}
