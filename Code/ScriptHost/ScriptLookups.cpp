/*
 * Turns the raw numbers that scripts pass into game objects, or null, in two layers. The Find
 * functions check the range, and for pools that may not exist yet also their manager, before they
 * resolve the number, and they stay silent. The OrLog functions call them and report a failure
 * through ScriptLogIgnored, so an operation only has to test the pointer it gets back.
 */
#include "ScriptHost/ScriptLookups.h"

#include <string>

#include "UnitsAndBuildings/Building.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/EffectManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

Unit* ScriptFindUnit(uint32_t id)
{
    // The range is checked before the cast. Otherwise 0x10005 would be cut to 5 and find an
    // unrelated unit.
    if (id > 0xFFFFu)
        return nullptr;
    return GetObjectByHandle(static_cast<uint16_t>(id), 0);
}

Unit* ScriptFindLiveUnit(uint32_t id)
{
    Unit* u = ScriptFindUnit(id);
    return u != nullptr && !IsObjectDead(u) ? u : nullptr;
}

Building* ScriptFindBuilding(uint32_t id)
{
    if (id > 0xFFFFu)
        return nullptr;
    return GetBuildingFromHandle(static_cast<uint16_t>(id), 0);
}

WorldObject* ScriptFindWorldObject(uint32_t id)
{
    if (id > 0xFFFFu || !ObjectManager::IsInitialised())
        return nullptr;
    // The last function tells LookUpHandle which slots count as empty: those marked free and those
    // with a negative kind.
    return LookUpHandle<WorldObject>(
        static_cast<uint16_t>(id), 0, WORLD_OBJECT_POOL_SIZE, [](uint32_t i) { return ObjectManager::GetObject(i); },
        [](WorldObject* o) { return o->IsFree() != 0 || o->m_Kind < 0; });
}

Effect* ScriptFindEffect(uint32_t id)
{
    if (id > 0xFFFFu || !EffectManager::IsInitialised())
        return nullptr;
    return LookUpHandle<Effect>(
        static_cast<uint16_t>(id), 0, EFFECT_POOL_SIZE, [](uint32_t i) { return EffectManager::GetEffect(i); },
        [](Effect* e) { return e->IsFree() != 0 || e->GetInstance() == nullptr || e->IsEnded() != 0; });
}

Player* ScriptFindPlayer(uint32_t index)
{
    if (index >= 10 || !PlayerManager::IsCreated())
        return nullptr;
    return PlayerManager::GetPlayer(static_cast<int32_t>(index));
}

Player* ScriptFindPlayerInGame(uint32_t index)
{
    Player* p = ScriptFindPlayer(index);
    return p != nullptr && PlayerManager::IsPlayerInGame(static_cast<int32_t>(index)) ? p : nullptr;
}

void ScriptLogIgnored(const char* operation, const char* what, int64_t value)
{
    // For the operation CameraLockUnit, the word unit and the value 70000 the line reads "script
    // CameraLockUnit: unit 70000 ignored". The 64-bit value has room for both a full unsigned
    // identifier and a negative number.
    const std::string line =
        std::string("script ") + operation + ": " + what + " " + std::to_string(value) + " ignored";
    Z_String text;
    text.AssignUtf8(line.c_str());
    ShellLog(text);
}

Unit* ScriptUnitOrLog(const char* operation, uint32_t id)
{
    Unit* u = ScriptFindUnit(id);
    if (u == nullptr)
        ScriptLogIgnored(operation, "unit", id);
    return u;
}

Unit* ScriptLiveUnitOrLog(const char* operation, uint32_t id)
{
    // ScriptFindLiveUnit would not do here: it gives null for unknown and dead units alike, and
    // only the unknown ones are to be logged.
    Unit* u = ScriptFindUnit(id);
    if (u == nullptr)
        ScriptLogIgnored(operation, "unit", id);
    else if (IsObjectDead(u))
        return nullptr;  // dead units are a normal state, not a fault of the script
    return u;
}

Building* ScriptBuildingOrLog(const char* operation, uint32_t id)
{
    Building* b = ScriptFindBuilding(id);
    if (b == nullptr)
        ScriptLogIgnored(operation, "building", id);
    return b;
}

WorldObject* ScriptWorldObjectOrLog(const char* operation, uint32_t id)
{
    WorldObject* o = ScriptFindWorldObject(id);
    if (o == nullptr)
        ScriptLogIgnored(operation, "object", id);
    return o;
}

Effect* ScriptEffectOrLog(const char* operation, uint32_t id)
{
    Effect* e = ScriptFindEffect(id);
    if (e == nullptr)
        ScriptLogIgnored(operation, "effect", id);
    return e;
}

Player* ScriptPlayerOrLog(const char* operation, uint32_t index)
{
    Player* p = ScriptFindPlayer(index);
    // The cast makes a script's -1 appear in the log as -1 and not as 4294967295.
    if (p == nullptr)
        ScriptLogIgnored(operation, "player", static_cast<int32_t>(index));
    return p;
}
