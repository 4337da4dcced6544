// The conditions of the object, player and world events (every code but the
// script-global and countdown events, which the records test themselves).
#pragma once

#include <cstdint>

class ScriptParamStream;
class BattleScriptInterface;

// Reads the record's words from the stream and tests the condition of the
// code. Returns 1 when the record is finished; callEvent then says whether
// the plug-in's Event runs, with a and b.
int32_t TestScriptEventCondition(uint32_t code, ScriptParamStream& words, BattleScriptInterface* script, uint32_t& a,
                                 uint32_t& b, int32_t& callEvent);

// Skip mode's end of a unit-arrived wait: the unit, when it exists, is placed
// at x, y on the ground.
void PlaceUnitAtScriptDestination(uint32_t unit, float x, float y);
