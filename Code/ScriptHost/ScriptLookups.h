// Look-ups of the identifiers that mission scripts pass: units, buildings,
// world objects and effects by their full 16-bit handle, players by index.
// Every look-up yields null for an identifier above 16 bits, an index past
// its pool, a free slot or a handle whose generation differs from the
// slot's (a stale identifier never reaches a reused slot).
#pragma once

#include <cstdint>

class Building;
class Effect;
class Player;
class Unit;
class WorldObject;

Unit* ScriptFindUnit(uint32_t id);
// ScriptFindUnit, and null also for a dead or dying unit.
Unit* ScriptFindLiveUnit(uint32_t id);
Building* ScriptFindBuilding(uint32_t id);
WorldObject* ScriptFindWorldObject(uint32_t id);
// Null also when its particle system is missing or has ended.
Effect* ScriptFindEffect(uint32_t id);
// The player record of an index 0..9 while the player records exist.
Player* ScriptFindPlayer(uint32_t index);
// The same, and null for a slot that is not in the game.
Player* ScriptFindPlayerInGame(uint32_t index);

// One log line for an operation that a script called with an identifier or
// a value that names nothing: "script OPERATION: WHAT VALUE ignored".
void ScriptLogIgnored(const char* operation, const char* what, int64_t value);

// The same checks with the log line: the object, or null after logging.
Unit* ScriptUnitOrLog(const char* operation, uint32_t id);
Unit* ScriptLiveUnitOrLog(const char* operation, uint32_t id);
Building* ScriptBuildingOrLog(const char* operation, uint32_t id);
WorldObject* ScriptWorldObjectOrLog(const char* operation, uint32_t id);
Effect* ScriptEffectOrLog(const char* operation, uint32_t id);
Player* ScriptPlayerOrLog(const char* operation, uint32_t index);
