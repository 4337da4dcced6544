#include "UnitsAndBuildings/PlayerSelections.h"
#include "Tools/Headless/HeadlessFeedback.h"
#include "Tools/Headless/HeadlessSelection.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessPeasantActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <sstream>

#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/ToolScriptHandlers.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "Models/MaterialManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/GameLog.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "SaveGame/SavedGameFiles.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Game/AppState.h"
#include "GameFlow/CommandExecutors.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "GameFlow/LevelStart.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/DecalManager.h"
#include "World/Level.h"
#include "World/LightningManager.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_ViewProvider.h"

namespace {

// FNV-1a over the script state that the plug-ins can change.
uint32_t ScriptStateChecksum()
{
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    };
    for (uint32_t i = 0; i < CAMPAIGN_GLOBAL_COUNT; ++i)
        mix(BattleScriptManager::GetCampaignGlobal(i));
    mix(BattleScriptManager::GetLoadedCount());
    for (uint32_t s = 0; s < BattleScriptManager::GetLoadedCount(); ++s) {
        BattleScriptInterface* script = nullptr;
        BattleScriptManager::GetInterfaceByIndex(s, script);
        if (script == nullptr)
            continue;
        mix(static_cast<uint32_t>(script->GetScriptStatus()));
        mix(script->GetEventCount());
        for (uint32_t g = 0; g < SCRIPT_GLOBAL_COUNT; ++g)
            mix(script->GetScriptGlobal(g));
    }
    return h;
}

// Longest run of frames without a game turn before the harness calls the
// lockstep stalled (a net turn comes at most every 200 ms, a game turn at
// most every 399 ms).
constexpr uint32_t kStallFrames = 100000;

// How a named command's arguments become its record: each field takes an
// argument by its index, written as 16 bits ('u') or a 32-bit float ('f').
struct CommandSpec
{
    const char* name;
    uint16_t id;
    uint32_t arguments;
    const char* fields;  // pairs of type and argument index, e.g. "u0f1f2"
};

const CommandSpec kCommands[] = {
    {"select_unit", NETCMD_SELECT_UNIT, 1, "u0"},
    {"deselect_unit", NETCMD_DESELECT_UNIT, 1, "u0"},
    {"deselect_all", NETCMD_DESELECT_ALL_UNITS, 0, ""},
    {"select_building", NETCMD_SELECT_BUILDING, 1, "u0"},
    {"deselect_building", NETCMD_DESELECT_BUILDING, 0, ""},
    {"stop", NETCMD_STOP, 0, ""},
    {"stop_and_scan", NETCMD_STOP_AND_SCAN, 0, ""},
    {"hold", NETCMD_HOLD, 0, ""},
    {"buy_point", NETCMD_BUY_POINT, 0, ""},
    {"keep_unit", NETCMD_KEEP_UNIT, 0, "z"},
    {"move", NETCMD_MOVE, 3, "u0f1f2"},
    {"attack_position", NETCMD_ATTACK_POSITION, 3, "u0f1f2"},
    {"guard_position", NETCMD_GUARD_POSITION, 3, "u0f1f2"},
    {"target_unit", NETCMD_TARGET_UNIT, 4, "u0f2f3u1"},
    {"set_group", NETCMD_SET_GROUP, 1, "u0"},
    {"add_to_group", NETCMD_ADD_TO_GROUP, 1, "u0"},
    {"select_group", NETCMD_SELECT_GROUP, 1, "u0"},
    {"dismount", NETCMD_DISMOUNT, 1, "q0"},
    {"toggle_ability", NETCMD_TOGGLE_ABILITY, 1, "u0"},
    {"summon_crypt_unit", NETCMD_SUMMON_CRYPT_UNIT, 1, "u0"},
    {"look_here", NETCMD_LOOK_HERE, 2, "f0f1"},
    {"fight_here", NETCMD_FIGHT_HERE, 2, "f0f1"},
};

Z_Random* const kStreams[HEADLESS_STREAM_COUNT] = {
    &gInitRand, &gAIRand,      &gBuildingRand, &gMiscRand,  &gHorseRand,  &gObjectRand, &gProjectileRand,
    &gUnitRand, &gWeatherRand, &gMagicRand,    &gModelRand, &gModelRand2, &gRand,
};

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

bool Fail(std::string* error, uint32_t line, const std::string& message)
{
    if (error)
        *error = "records line " + std::to_string(line) + ": " + message;
    return false;
}

}  // namespace

namespace {

// Calls visit(line number, text before any '#') for each line that has a
// word before its comment.
template <typename Visit>
void ForEachRecordLine(const std::string& text, Visit visit)
{
    uint32_t line = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        ++line;
        std::string_view lineText(text.data() + at, end - at);
        lineText = lineText.substr(0, lineText.find('#'));
        if (lineText.find_first_not_of(" \t\r\v\f") != std::string_view::npos)
            visit(line, lineText);
        at = end + 1;
    }
}

// Most words of one line: a turn, a command and an argument for every unit
// slot, with room to spare. The word list is kept from line to line, so this
// bounds what the split of any line can allocate.
constexpr size_t kMaxRecordWords = UNIT_POOL_CAPACITY + 16;

// False for a line of more than kMaxRecordWords words.
bool SplitWords(std::string_view text, std::vector<std::string>* words)
{
    const char* kSpace = " \t\r\v\f";
    for (size_t at = text.find_first_not_of(kSpace); at != std::string_view::npos;
         at = text.find_first_not_of(kSpace, at)) {
        if (words->size() == kMaxRecordWords)
            return false;
        const size_t end = std::min(text.find_first_of(kSpace, at), text.size());
        words->emplace_back(text.substr(at, end - at));
        at = end;
    }
    return true;
}

bool ParseRecordLine(uint32_t line, const std::vector<std::string>& w, std::vector<HeadlessRecord>* records,
                     std::string* error);
bool ParseHeadlessRecordsText(const std::string& text, std::vector<HeadlessRecord>* records, std::string* error);

}  // namespace

bool ParseHeadlessRecords(const std::string& text, std::vector<HeadlessRecord>* records, std::string* error)
{
    records->clear();
    try {
        return ParseHeadlessRecordsText(text, records, error);
    } catch (const std::bad_alloc&) {
        records->clear();
        records->shrink_to_fit();
        if (error)
            *error = "not enough memory for the records";
        return false;
    }
}

namespace {

bool ParseHeadlessRecordsText(const std::string& text, std::vector<HeadlessRecord>* records, std::string* error)
{
    // One record per line with a command: reserved at once, so that the
    // records take their own size and no more.
    size_t wanted = 0;
    ForEachRecordLine(text, [&wanted](uint32_t, std::string_view) { ++wanted; });
    records->reserve(wanted);
    std::vector<std::string> w;
    bool ok = true;
    ForEachRecordLine(text, [&](uint32_t line, std::string_view lineText) {
        if (!ok)
            return;
        w.clear();
        if (!SplitWords(lineText, &w)) {
            ok = Fail(error, line, "a record line has at most " + std::to_string(kMaxRecordWords) + " words");
            return;
        }
        ok = ParseRecordLine(line, w, records, error);
    });
    if (!ok)
        return false;
    // Files are mostly written in turn order: the sort (and its buffer of
    // as many records again) is only needed when they are not.
    const auto byTurn = [](const HeadlessRecord& a, const HeadlessRecord& b) { return a.gameTurn < b.gameTurn; };
    if (!std::is_sorted(records->begin(), records->end(), byTurn))
        std::stable_sort(records->begin(), records->end(), byTurn);
    return true;
}

bool ParseRecordLine(uint32_t line, const std::vector<std::string>& w, std::vector<HeadlessRecord>* records,
                     std::string* error)
{
    HeadlessRecord record;
    record.line = line;
    if (!HeadlessParseUnsigned(w[0], 0xFFFFFFFFu, &record.gameTurn))
        return Fail(error, line, "bad game turn '" + w[0] + "'");
    if (w.size() < 2)
        return Fail(error, line, "no command");
    const std::string& command = w[1];
    const std::span<const std::string> args(w.begin() + 2, w.end());
    // place_building KIND PLAYER X Y BUILT (1 complete, 0 a construction
    // site); train PLAYER BUILDING_SLOT (the player's first unit that the
    // building trains walks in); set_fire BUILDING_SLOT LEVEL (0..1).
    const bool building = command == "place_building" || command == "train" || command == "set_fire";
    if (command == "ignite" || command == "push" || command == "drop" || command == "create_unit" ||
        command == "damage" || building) {
        const size_t wanted = command == "place_building" ? 5
                              : (command == "train" || command == "set_fire")
                                  ? 2
                                  : ((command == "push" || command == "create_unit" || command == "damage") ? 4 : 3);
        if (args.size() != wanted)
            return Fail(error, line, command + " takes " + std::to_string(wanted) + " arguments");
        record.values.reserve(args.size());
        for (const std::string& a : args) {
            float v;
            if (!HeadlessParseFinite(a, &v))
                return Fail(error, line, "bad number '" + a + "'");
            record.values.push_back(v);
        }
        if (command == "damage" &&
            (record.values[0] < 0.0f || record.values[0] >= static_cast<float>(UNIT_POOL_CAPACITY) ||
             record.values[2] < 0.0f || record.values[2] > 5.0f || record.values[3] < -1.0f ||
             record.values[3] >= static_cast<float>(UNIT_POOL_CAPACITY) || record.values[1] < 0.0f ||
             record.values[1] > 10000.0f))
            return Fail(error, line,
                        "damage takes a unit slot, 0..10000 points, a type 0..5 and an attacker slot or -1");
        const std::vector<float>& v = record.values;
        const auto whole = [](float x, float below) { return x >= 0.0f && x < below && x == std::floor(x); };
        if (command == "place_building" && (!whole(v[0], 84.0f) || (v[4] != 0.0f && v[4] != 1.0f)))
            return Fail(error, line, "place_building takes a kind 0..83, a player, x, y and 0 or 1");
        if (command == "train" && !whole(v[1], 500.0f))
            return Fail(error, line, "train takes a player and a building slot 0..499");
        if (command == "set_fire" && (!whole(v[0], 500.0f) || v[1] < 0.0f || v[1] > 1.0f))
            return Fail(error, line, "set_fire takes a building slot 0..499 and a level 0..1");
        record.action = command;
    } else if (command == "fire" || command == "fire_at" || command == "volley" || command == "create_building") {
        // fire TYPE SLOT X Y Z: the unit in the slot shoots a projectile of
        // the type at the point; fire_at TYPE SLOT TARGET at the unit in the
        // target slot; volley TYPE PLAYER ENEMY: every unit of the player
        // shoots at the enemy's unit of the same rank (wrapping);
        // create_building KIND PLAYER X Y places a complete building.
        const size_t wanted = command == "fire" ? 5 : (command == "create_building" ? 4 : 3);
        if (args.size() != wanted)
            return Fail(error, line, command + " takes " + std::to_string(wanted) + " arguments");
        record.values.reserve(args.size());
        for (const std::string& a : args) {
            float v;
            if (!HeadlessParseFinite(a, &v))
                return Fail(error, line, "bad number '" + a + "'");
            record.values.push_back(v);
        }
        const std::vector<float>& v = record.values;
        const float slots = static_cast<float>(UNIT_POOL_CAPACITY - 1);
        const bool building = command == "create_building", volley = command == "volley";
        if (!HeadlessIsWhole(v[0], 0.0f, building ? 83.0f : static_cast<float>(PROJECTILE_TYPE_COUNT - 1)) ||
            !HeadlessIsWhole(v[1], 0.0f, (building || volley) ? 9.0f : slots) ||
            (command == "fire_at" && !HeadlessIsWhole(v[2], 0.0f, slots)) ||
            (volley && !HeadlessIsWhole(v[2], 0.0f, 9.0f)))
            return Fail(error, line,
                        command + (building ? " takes a building kind 0..83 and a player"
                                            : " takes a projectile type 0..111, a unit slot or player and a target"));
        record.action = command;
    } else if (command == "order_move" || command == "order_move_units") {
        // order_move PLAYER X Y: every unit of the player; order_move_units
        // X Y INDEX...: the units in those pool slots.
        const bool byPlayer = command == "order_move";
        if (byPlayer ? args.size() != 3 : args.size() < 3)
            return Fail(error, line, command + (byPlayer ? " takes 3 arguments" : " takes X, Y and unit slots"));
        record.values.reserve(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            float v;
            if (!HeadlessParseFinite(args[i], &v))
                return Fail(error, line, "bad number '" + args[i] + "'");
            const bool whole = byPlayer ? i == 0 : i >= 2;
            if (whole &&
                (v < 0.0f || v >= (byPlayer ? 10.0f : static_cast<float>(UNIT_POOL_CAPACITY)) || v != std::floor(v)))
                return Fail(error, line, byPlayer ? "bad player '" + args[i] + "'" : "bad unit slot '" + args[i] + "'");
            record.values.push_back(v);
        }
        record.action = command;
    } else if (command == "order_attack" || command == "order_attack_move" || command == "fight") {
        // order_attack PLAYER SLOT: the player's units attack the unit in the
        // slot; order_attack_move PLAYER X Y: they walk there and fight what
        // they meet; fight PLAYER PLAYER: the two players are enemies and
        // their units look for targets at once (their attack animations'
        // strikes and shots do the rest).
        const size_t wanted = command == "order_attack_move" ? 3 : 2;
        if (args.size() != wanted)
            return Fail(error, line, command + " takes " + std::to_string(wanted) + " arguments");
        record.values.reserve(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            float v;
            if (!HeadlessParseFinite(args[i], &v))
                return Fail(error, line, "bad number '" + args[i] + "'");
            const bool slot = command == "order_attack" && i == 1;
            const bool whole = i == 0 || command != "order_attack_move";
            if (whole &&
                (v < 0.0f || v >= (slot ? static_cast<float>(UNIT_POOL_CAPACITY) : 10.0f) || v != std::floor(v)))
                return Fail(error, line, (slot ? "bad unit slot '" : "bad player '") + args[i] + "'");
            record.values.push_back(v);
        }
        record.action = command;
    } else if (command == "raw") {
        for (const std::string& b : args) {
            uint32_t v;
            if (!HeadlessParseUnsigned("0x" + b, 0xFF, &v) || b.size() > 2)
                return Fail(error, line, "bad byte '" + b + "'");
            record.bytes.push_back(static_cast<uint8_t>(v));
        }
        if (record.bytes.size() < 2)
            return Fail(error, line, "a record needs its id word");
        const uint32_t id = (record.bytes[0] | (record.bytes[1] << 8)) & 0x7FFFu;
        const uint32_t size = NetCommandSize(id);
        if (size == 0)
            return Fail(error, line, "unknown record id " + std::to_string(id));
        if (size != record.bytes.size())
            return Fail(error, line,
                        "record id " + std::to_string(id) + " takes " + std::to_string(size) + " bytes, not " +
                            std::to_string(record.bytes.size()));
    } else if (const HeadlessActionSpec* action = FindHeadlessAction(command)) {
        if (args.size() < action->minArguments || args.size() > action->maxArguments)
            return Fail(error, line, command + " " + action->usage);
        record.values.reserve(args.size());
        for (const std::string& a : args) {
            float v;
            if (!HeadlessParseFinite(a, &v))
                return Fail(error, line, "bad number '" + a + "'");
            record.values.push_back(v);
        }
        if (action->checkArguments != nullptr && !action->checkArguments(record.values))
            return Fail(error, line, command + " " + action->usage);
        record.action = command;
    } else {
        const CommandSpec* spec = nullptr;
        for (const CommandSpec& c : kCommands)
            if (command == c.name)
                spec = &c;
        if (!spec)
            return Fail(error, line, "unknown command '" + command + "'");
        if (args.size() != spec->arguments)
            return Fail(error, line, command + " takes " + std::to_string(spec->arguments) + " arguments");
        Put16(record.bytes, spec->id);
        for (const char* f = spec->fields; *f; f += (*f == 'z' ? 1 : 2)) {
            if (*f == 'z') {
                Put16(record.bytes, 0);
                continue;
            }
            const std::string& a = args[static_cast<size_t>(f[1] - '0')];
            if (*f == 'f') {
                float v;
                if (!HeadlessParseFinite(a, &v))
                    return Fail(error, line, "bad number '" + a + "'");
                uint32_t bits;
                memcpy(&bits, &v, 4);
                Put16(record.bytes, bits & 0xFFFFu);
                Put16(record.bytes, bits >> 16);
            } else {
                uint32_t v;
                if (!HeadlessParseUnsigned(a, 0xFFFF, &v))
                    return Fail(error, line, "bad value '" + a + "'");
                if (*f == 'q') {
                    // The queue flag lives in the id word.
                    if (v)
                        record.bytes[1] |= 0x80;
                    continue;
                }
                Put16(record.bytes, v);
            }
        }
    }
    records->push_back(std::move(record));
    return true;
}

}  // namespace

bool ReadHeadlessRecordsFile(const std::string& path, std::vector<HeadlessRecord>* records, std::string* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = path + ": " + why;
        return false;
    };
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec)
        return fail("cannot read the records file (" + ec.message() + ")");
    if (!std::filesystem::is_regular_file(status))
        return fail("the records file is not a regular file");
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail("cannot read the records file (" + ec.message() + ")");
    if (size > HEADLESS_RECORDS_MAX_BYTES)
        return fail("the records file has " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(HEADLESS_RECORDS_MAX_BYTES) + " a records file may have");
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return fail(std::string("cannot read the records file (") + strerror(errno) + ")");
    std::string text;
    bool ok = true;
    try {
        // One byte more than the limit shows a file that grew since.
        text.resize(static_cast<size_t>(size) + 1);
        const size_t n = fread(text.data(), 1, text.size(), f);
        ok = !ferror(f) && n <= size;
        text.resize(n);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    fclose(f);
    if (!ok)
        return fail("cannot read the records file");
    std::string why;
    if (!ParseHeadlessRecords(text, records, &why))
        return fail(why);
    return true;
}

bool HeadlessCheckWorldAction(const HeadlessRecord& r, std::string* why)
{
    const std::vector<float>& v = r.values;
    if (r.action == "ignite" || r.action == "push")
        return HeadlessCheckPoint(v[0], v[1], why);
    if (r.action == "drop")
        return HeadlessCheckWorldKind(v[0], why) && HeadlessCheckPoint(v[1], v[2], why);
    if (r.action == "create_unit")
        return HeadlessCheckUnitKind(v[0], why) && HeadlessCheckPlayer(v[1], why) &&
               HeadlessCheckPoint(v[2], v[3], why);
    if (r.action == "order_move")
        return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPoint(v[1], v[2], why);
    if (r.action == "fire")
        return HeadlessCheckPoint(v[2], v[3], why);
    if (r.action == "volley")
        return HeadlessCheckPlayer(v[1], why) && HeadlessCheckPlayer(v[2], why);
    if (r.action == "create_building")
        return HeadlessCheckPlayer(v[1], why) && HeadlessCheckPoint(v[2], v[3], why);
    if (r.action == "order_move_units")
        return HeadlessCheckPoint(v[0], v[1], why);
    if (r.action == "order_attack")
        return HeadlessCheckPlayer(v[0], why);
    if (r.action == "order_attack_move")
        return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPoint(v[1], v[2], why);
    if (r.action == "fight")
        return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPlayer(v[1], why);
    if (r.action == "place_building")
        return HeadlessCheckPlayer(v[1], why) && HeadlessCheckPoint(v[2], v[3], why);
    if (r.action == "train")
        return HeadlessCheckPlayer(v[0], why);
    if (const HeadlessActionSpec* action = FindHeadlessAction(r.action))
        return action->checkWorld == nullptr || action->checkWorld(v, why);
    return true;
}

std::string FormatHeadlessReport(const HeadlessTurnReport& report)
{
    char text[16 * (HEADLESS_STREAM_COUNT + 3)];
    int n = snprintf(text, sizeof text, "%u %08x", report.gameTurn, report.checksum);
    for (uint32_t i = 0; i < HEADLESS_STREAM_COUNT; ++i)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " %u", report.draws[i]);
    uint32_t bits;
    memcpy(&bits, &report.humidity, 4);
    n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " %08x", bits);
    if (report.hasScript)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " s%08x", report.scriptChecksum);
    return std::string(text, static_cast<size_t>(n));
}

HeadlessGame::HeadlessGame()
    : m_Running(false), m_Started(false), m_InstalledClock(false), m_FrameStep(0), m_Now(0), m_Frames(0),
      m_NextRecord(0)
{}

HeadlessGame::~HeadlessGame()
{
    Stop();
}

namespace {

// Every two players of the game stay in truce, as a skirmish starts them
// before the level start makes everyone outside a team an enemy.
void KeepStartingTruce()
{
    for (int32_t a = 0; a < NEUTRAL_PLAYER; ++a)
        for (int32_t b = a + 1; b < NEUTRAL_PLAYER; ++b) {
            Player* pa = PlayerManager::GetPlayer(a);
            Player* pb = PlayerManager::GetPlayer(b);
            if (pa != nullptr && pb != nullptr)
                pa->SetTruce(b), pb->SetTruce(a);
        }
}

// A profile by its list index (digits) or its file name (not regarding
// case).
bool FindProfile(const std::string& wanted, uint32_t* index)
{
    const uint32_t count = AIPlayerProfileManager::GetCount();
    if (wanted.find_first_not_of("0123456789") == std::string::npos) {
        if (wanted.size() > 3)
            return false;
        *index = static_cast<uint32_t>(std::stoul(wanted));
        return *index < count;
    }
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    for (uint32_t i = 0; i < count; ++i)
        if (lower(AIPlayerProfileManager::GetProfile(i)->FileName.GetUtf8()) == lower(wanted)) {
            *index = i;
            return true;
        }
    return false;
}

}  // namespace

bool HeadlessGame::Start(const HeadlessOptions& options, const std::vector<HeadlessRecord>& records, std::string* error)
{
    Stop();
    // What the game tells the player goes to the caller's door, or else to
    // the harness's own (a recorder that keeps the harness's clicks).
    static HeadlessFeedback sFeedback;
    HeadlessSelection::Reset();
    sFeedback.Clear();
    InstallFeedback(options.feedback != nullptr ? options.feedback : &sFeedback);
    // The harness stands in for the start-up that builds the tenth-degree
    // trigonometric table: the game's turns read it (the spot searches'
    // rings, a projectile's bobbing in water), and unbuilt it reads zeros.
    Z_InitTrigTables();
    // The harness stands in for the start-up that brings the world-object
    // pool up.
    if (!ObjectManager::IsInitialised() && !ObjectManager::Init()) {
        if (error)
            *error = "cannot allocate the world objects";
        return false;
    }
    // What the local player sees of the world's objects, as the game keeps it.
    if (!VisualObjectManager::Init()) {
        if (error)
            *error = "cannot allocate the visual objects";
        return false;
    }
    if (!options.dataPath.empty() && !gDatLoader.Load(Z_String(options.dataPath.c_str()))) {
        if (error)
            *error = "cannot load the game data " + options.dataPath;
        return false;
    }
    // The game's models lie in the Models folder beside its game data, as
    // the start-up finds them; without that folder objects go without.
    if (!options.dataPath.empty() && !GameModels::IsStarted()) {
        std::error_code ec;
        const std::filesystem::path models = std::filesystem::absolute(options.dataPath, ec).parent_path() / "Models";
        if (!ec && std::filesystem::is_directory(models, ec))
            m_StartedModels = GameModels::Start(Z_String(models.string().c_str())) != 0;
    }
    // The computer players' profiles lie in the AIProfiles folder beside the
    // game data, as the start-up loads them (the default profile comes first
    // even without the folder): without a profile a computer player plans no
    // attack.
    if (!options.dataPath.empty() && AIPlayerProfileManager::GetCount() == 0) {
        std::error_code ec;
        const std::filesystem::path profiles =
            std::filesystem::absolute(options.dataPath, ec).parent_path() / "AIProfiles";
        AIPlayerProfileManager::LoadFolder(Z_String(profiles.string().c_str()));
    }
    std::string levelPath;
    if (!options.levelPath.empty()) {
        // The level loader takes absolute paths (bare names are looked up
        // under the game's Levels folder).
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(options.levelPath, ec);
        levelPath = ec ? options.levelPath : absolute.string();
        Level probe;
        if (!probe.Load(Z_String(levelPath.c_str()))) {
            if (error)
                *error = "cannot load the level " + options.levelPath + ": " + probe.GetLastError().GetUtf8();
            return false;
        }
        const size_t room = probe.m_PlayerSlots.size();
        if (room != 0 && options.players > room) {
            if (error)
                *error = "the level " + options.levelPath + " has room for " + std::to_string(room) + " players, not " +
                         std::to_string(options.players);
            return false;
        }
    }
    // The unit pools, as the game's start-up makes them.
    if (!OrderManager::IsInitialised() && !OrderManager::Init()) {
        if (error)
            *error = "cannot allocate the order pool";
        return false;
    }
    if (!UnitManager::IsInitialised() && !UnitManager::Init()) {
        if (error)
            *error = "cannot allocate the unit pool";
        return false;
    }
    // The projectile pool checks the game data's projectile rows as it starts.
    if (!ProjectileManager::Init()) {
        if (error)
            *error = "cannot allocate the projectile pool";
        return false;
    }
    // The magic objects' pool (summoned creatures, wards), as the start-up
    // makes it.
    if (!MagicObjectManager::Init()) {
        if (error)
            *error = "cannot allocate the magic objects";
        return false;
    }
    // The materials the game data names (sprites, decals), as the start-up
    // hands them the game data.
    gMaterialManager.SetGameData(&gDatLoader);
    // Drawn runs give buildings their visuals (as the game does).
    if ((options.hasView || options.detail > 0) && !VisualBuildingManager::Init()) {
        if (error)
            *error = "cannot allocate the visual building pool";
        return false;
    }
    if (!PlatTime_IsFakeClockInstalled()) {
        PlatTime_InstallFakeClock(0);
        m_InstalledClock = true;
    }
    m_FrameStep = options.frameStepMs;
    m_Options = options;
    m_FramesWithUnitsInView = 0;
    m_FramesWithBuildingsDrawn = 0;
    m_ProjectilesDrawn = 0;
    m_HasScript = !options.scriptName.empty();
    m_Records = records;
    m_NextRecord = 0;
    m_Frames = 0;
    m_Ended = false;

    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_MapName.AssignUtf8(levelPath.c_str());
    gGameSetup.m_GameSeed = options.seed;
    gGameSetup.m_GameSpeed = options.speed;
    gGameSetup.m_StartNetTurn = 0;
    gGameSetup.m_Slots[0].m_bUsed = 1;
    gGameSetup.m_Slots[0].m_SlotState = SLOT_STATE_HUMAN;

    bool started;
    std::string refusal;
    // A saved game brings its own set-up (game mode, players, script); it is
    // read and checked whole before the level start builds anything.
    auto stageSavedGame = [&]() {
        std::string why;
        Z_String path;
        path.AssignUtf8(options.savedGamePath.c_str());
        Z_String level;
        level.AssignUtf8(levelPath.c_str());
        if (StageSavedGameFile(path, path, &why, &level) == 0) {
            refusal = "the saved game " + options.savedGamePath + " is refused: " + why;
            return false;
        }
        gGameSetup.m_MapName.AssignUtf8(levelPath.c_str());
        return true;
    };
    if (!levelPath.empty() && options.tutorial) {
        // As the tutorial menu starts one: the level's players and objects.
        gGameOptions.SetGameMode(GAME_MODE_TUTORIAL);
        gGameSetup.m_PlaceLevelObjects = 1;
        gGameSetup.m_ScriptName.AssignUtf8(options.scriptName.c_str());
        started = options.savedGamePath.empty() || stageSavedGame();
        // A saved game goes on only on its own drill's level.
        if (started && !options.savedGamePath.empty()) {
            std::string saved = gGameSetup.m_ScriptName.GetUtf8();
            if (const size_t dot = saved.rfind('.'); dot != std::string::npos)
                saved.resize(dot);
            if (saved != options.scriptName) {
                refusal = "the saved game " + options.savedGamePath + " is of \"" + saved + "\", not \"" +
                          options.scriptName + "\"";
                started = false;
            }
        }
        started = started && StartLevel() != 0;
    } else if (!levelPath.empty()) {
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        gGameSetup.m_PlaceLevelObjects = 0;
        gGameSetup.m_StartMode = options.startMode;
        gGameSetup.m_StartResources = options.startResources;
        gGameSetup.m_ArmyLevel = options.armyLevel;
        gGameSetup.m_TimeLimit = options.timeLimit;
        gGameSetup.m_OptionCE = options.horseSetting;
        gGameSetup.m_TeamStarts = options.teamStarts;
        gGameSetup.m_SavedGamePath.AssignUtf8(options.savedGamePath.c_str());
        for (uint32_t s = 0; s < options.players && s < 8; ++s) {
            GameSetupSlot& slot = gGameSetup.m_Slots[s];
            slot.m_bUsed = 1;
            const bool computer = options.computerSlots != 0 ? ((options.computerSlots >> s) & 1u) != 0 : s != 0;
            slot.m_SlotState = computer ? SLOT_STATE_COMPUTER : SLOT_STATE_HUMAN;
            slot.m_Team = s < options.teams.size() ? options.teams[s] : 0;
            slot.m_Clan = s < options.clans.size() ? options.clans[s] : 0;
            // Each player wears a colour of his own, as the skirmish set-up
            // hands them out (the lowest no other slot has).
            slot.m_Colour = static_cast<uint16_t>(s);
            if (s < options.profiles.size() && !options.profiles[s].empty()) {
                uint32_t index = 0;
                if (!FindProfile(options.profiles[s], &index)) {
                    if (error)
                        *error = "no computer-player profile \"" + options.profiles[s] + "\" (an index below " +
                                 std::to_string(AIPlayerProfileManager::GetCount()) +
                                 " or a file name in the AIProfiles folder)";
                    return false;
                }
                slot.m_AiProfileIndex = index;
            }
        }
        gGameSetup.m_ScriptName.AssignUtf8(options.scriptName.c_str());
        started = options.savedGamePath.empty() || stageSavedGame();
        started = started && StartLevel() != 0;
        if (started && options.keepTruce && options.savedGamePath.empty())
            KeepStartingTruce();
    } else {
        // Without a level: the local player and the neutral player.
        gGameSetup.m_PlayerCount = gGameSetup.CountPlayers();
        Z_SeedRandomStreams(options.seed);
        gLevel.Clear();
        LevelPlayerSlot slot{};
        slot.m_Player = 0;
        gLevel.m_PlayerSlots.push_back(slot);
        PlayerManager::CreatePlayers();
        PlayerManager::SetLocalPlayer(0);
        gDesyncChecker.Reset();
        gNetGameManager.SetLevelPlayerCount(0);
        Weather::Init(4);  // every game starts its weather afresh
        // The level start installs the command executors; so does this start
        // when it is given game data (without it there is nothing to command).
        if (!options.dataPath.empty()) {
            InstallCommandExecutors();
            // The animations' commands (strikes, shots) as the level start
            // registers them.
            if (InitToolScriptExecutor(gDatLoader))
                RegisterToolScriptHandlers();
        }
        started = gNetGameManager.OpenSession(0) && gNetGameManager.StartSession();
    }
    // A loaded game has seen the records before its turn already.
    if (started && !options.savedGamePath.empty())
        while (m_NextRecord < m_Records.size() && m_Records[m_NextRecord].gameTurn < gTurnManager.GetGameTurn())
            ++m_NextRecord;
    SetAppState(APP_STATE_IN_GAME);
    gFirstTurnPending = 1;
    // A mission script that was asked for and did not load stops the run.
    std::string scriptError = refusal;
    if (started && m_HasScript && BattleScriptManager::GetLoadedCount() == 0) {
        scriptError = BattleScriptManager::GetLastError().GetUtf8();
        if (scriptError.empty())
            scriptError = "the mission script " + options.scriptName + " did not start";
        started = false;
    }
    // So does a world action naming what this game does not have.
    for (size_t i = 0; started && i < records.size(); ++i) {
        std::string why;
        if (!records[i].action.empty() && !HeadlessCheckWorldAction(records[i], &why)) {
            scriptError = "records line " + std::to_string(records[i].line) + ": " + why;
            started = false;
        }
    }
    if (!started) {
        EndLevel();
        InstallFeedback(nullptr);
        SetAppState(APP_STATE_NONE);
        if (m_InstalledClock)
            PlatTime_RemoveFakeClock();
        m_InstalledClock = false;
        StopModels();
        if (error)
            *error = scriptError.empty() ? "the game did not start: the level start or the local session failed"
                                         : scriptError;
        return false;
    }
    // The harness checks its own turns as a multiplayer game would.
    m_Checksums = options.checksums;
    gNetGameManager.SetSyncChecksArmed(m_Checksums);
    m_Now = static_cast<uint32_t>(gRealTimer.GetTime());
    m_Running = true;
    m_Started = true;
    return true;
}

std::string HeadlessGame::DescribeEnd() const
{
    std::string line = "game over after " + std::to_string(m_EndTurn) + " turns: ";
    switch (m_EndReason) {
    case GAME_END_VICTORY:
        if (m_EndTeam != 0)
            return line + "victory of team " + std::to_string(m_EndTeam) + " (player " + std::to_string(m_EndWinner) +
                   ")";
        return line + "victory of player " + std::to_string(m_EndWinner);
    case GAME_END_TIME_LIMIT:
        return line + "the time limit ran out";
    case GAME_END_ALL_DEFEATED:
        return line + "every player was defeated";
    default:
        return line + "the game was ended";
    }
}

void HeadlessGame::Stop()
{
    // A game that ended by itself still has its level to end.
    if (m_Running || m_Started) {
        EndLevel();
        SetAppState(APP_STATE_NONE);
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        m_Running = false;
        m_Started = false;
    }
    if (m_InstalledClock) {
        PlatTime_RemoveFakeClock();
        m_InstalledClock = false;
    }
    VisualBuildingManager::Shutdown();
    VisualObjectManager::Shutdown();
    StopModels();
    // The caller's door may not outlive the game.
    InstallFeedback(nullptr);
}

void HeadlessGame::StopModels()
{
    if (!m_StartedModels)
        return;
    // The models the object managers keep go before their system does.
    StaticObjectManager::Destroy();
    MagicObjectManager::Shutdown();
    ProjectileManager::Shutdown();
    gMaterialManager.ReleaseAll();
    gMaterialManager.SetGameData(nullptr);
    ObjectManager::Shutdown();
    GameModels::Shutdown();
    m_StartedModels = false;
}

// The harness's orders are the commands a player sends: they are written by
// the command buffer's own builders into a buffer of the harness and run at
// once through the executors as that player's records, the way the turn
// packet's parser runs them.
static NetCommandBuffer sHeadlessCommands;

static void HeadlessRunCommandsAs(int32_t player)
{
    uint32_t size = 0;
    const uint8_t* bytes = sHeadlessCommands.GetData(&size);
    const int32_t sender = gNetCommandBuffer.GetSender();
    gNetCommandBuffer.SetSender(player);
    for (uint32_t at = 0, used = 0; at < size && NetCommandBuffer::ExecuteInGameRecord(bytes + at, size - at, &used);)
        at += used;
    gNetCommandBuffer.SetSender(sender);
    sHeadlessCommands.Reset();
}

// Each owner's units, at most a selection's worth at a time and in the order
// given, become that owner's replicated selection (its deselect and select
// commands), and command() then writes the order for them.
template <typename Command>
static void HeadlessSelectAndCommand(const std::vector<Unit*>& units, Command command)
{
    std::vector<int32_t> owners;
    for (const Unit* u : units)
        if (std::find(owners.begin(), owners.end(), u->m_Owner) == owners.end())
            owners.push_back(u->m_Owner);
    for (int32_t owner : owners) {
        std::vector<Unit*> own;
        for (Unit* u : units)
            if (u->m_Owner == owner)
                own.push_back(u);
        for (size_t at = 0; at < own.size(); at += SELECTION_CAPACITY) {
            sHeadlessCommands.SendDeselectAllUnits();
            for (size_t i = at; i < own.size() && i < at + SELECTION_CAPACITY; ++i)
                sHeadlessCommands.SendSelectUnit(own[i]->GetHandle());
            command();
            HeadlessRunCommandsAs(owner);
        }
    }
}

void HeadlessCommandAs(int32_t player, const std::vector<Unit*>& select,
                       const std::function<void(NetCommandBuffer&)>& write)
{
    if (!select.empty()) {
        sHeadlessCommands.SendDeselectAllUnits();
        for (size_t i = 0; i < select.size() && i < SELECTION_CAPACITY; ++i)
            sHeadlessCommands.SendSelectUnit(select[i]->GetHandle());
    }
    write(sHeadlessCommands);
    HeadlessRunCommandsAs(player);
}

// A move: with Ctrl a commanded move, without it one that takes up the
// enemies met on the way.
static void HeadlessSelectAndMove(const std::vector<Unit*>& units, float x, float y, int32_t direct = 1)
{
    HeadlessSelectAndCommand(units, [&]() { sHeadlessCommands.SendMove(direct ? NETKEY_LCTRL : 0, x, y); });
}

// A living unit shoots a projectile of the type from above its head at the
// target unit (leading it) or, without one, at the point.
static void HeadlessShoot(int32_t type, Unit* shooter, Unit* target, const Z_Vector& point)
{
    if (shooter == nullptr || !shooter->IsInUse() || IsObjectDead(shooter))
        return;
    const float height = target != nullptr ? target->m_Position.z : point.z;
    Projectile* p =
        ProjectileManager::CreateProjectile(type, shooter->GetOwner(), shooter->GetHandle(), OBJECT_CLASS_UNIT, height);
    if (p == nullptr)
        return;
    if (target != nullptr)
        p->SetTarget(target, target->m_Position);
    else
        p->SetTargetPoint(point);
    p->Launch(shooter->m_Position + Z_Vector(0.0f, 0.0f, 1.5f));
}

void HeadlessGame::ApplyWorldAction(const HeadlessRecord& r)
{
    const std::vector<float>& v = r.values;
    if (r.action == "ignite") {
        if (StaticObject* s = StaticObjectManager::FindAt(v[0], v[1]))
            s->AddFire(static_cast<int32_t>(v[2] * 65536.0f));
    } else if (r.action == "push") {
        if (WorldObject* o = ObjectManager::FindObjectAt(v[0], v[1]))
            o->Push(Z_Vector(v[2], v[3], 0.0f));
    } else if (r.action == "drop") {
        const int32_t kind = static_cast<int32_t>(v[0]);
        if (kind >= 0 && kind < WORLD_KIND_COUNT)
            ObjectManager::CreateObject(kind, -1, Z_Matrix(Z_Vector(v[1], v[2], 0.0f), Z_Quaternion()), -1);
    } else if (r.action == "damage") {
        // The unit in the slot takes the points of damage of the type from
        // the attacker in its slot (its owner the attacking player), or from
        // nobody.
        Unit* victim = UnitManager::GetUnit(static_cast<uint32_t>(v[0]));
        if (victim == nullptr || !victim->IsInUse())
            return;
        Unit* attacker = v[3] >= 0.0f ? UnitManager::GetUnit(static_cast<uint32_t>(v[3])) : nullptr;
        if (attacker != nullptr && !attacker->IsInUse())
            attacker = nullptr;
        Z_Vector dir(1.0f, 0.0f, 0.0f);
        if (attacker != nullptr) {
            const Z_Vector d = victim->m_Position - attacker->m_Position;
            const float length = d.Length();
            if (length > 0.0f)
                dir = Z_Vector(d.x / length, d.y / length, 0.0f);
        }
        victim->ApplyDamage(attacker != nullptr ? attacker->GetOwner() : -1, attacker,
                            static_cast<int32_t>(v[1] * 65536.0f), 0, static_cast<int32_t>(v[2]), victim->m_Position,
                            dir, 0, 0, 1);
    } else if (r.action == "fire" || r.action == "fire_at") {
        Unit* shooter = UnitManager::GetUnit(static_cast<uint32_t>(v[1]));
        Unit* target = r.action == "fire_at" ? UnitManager::GetUnit(static_cast<uint32_t>(v[2])) : nullptr;
        if (target != nullptr && !target->IsInUse())
            return;
        HeadlessShoot(static_cast<int32_t>(v[0]), shooter, target, Z_Vector(v[2], v[3], v[4]));
    } else if (r.action == "volley") {
        std::vector<Unit*> enemies;
        uint32_t cursor = 0;
        const int32_t enemy = static_cast<int32_t>(v[2]);
        for (Unit* u = UnitManager::FirstPlayerUnit(enemy, &cursor); u != nullptr;
             u = UnitManager::NextPlayerUnit(enemy, &cursor))
            if (!IsObjectDead(u))
                enemies.push_back(u);
        if (enemies.empty())
            return;
        cursor = 0;
        size_t rank = 0;
        const int32_t player = static_cast<int32_t>(v[1]);
        for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
             u = UnitManager::NextPlayerUnit(player, &cursor))
            if (!IsObjectDead(u))
                HeadlessShoot(static_cast<int32_t>(v[0]), u, enemies[rank++ % enemies.size()], Z_Vector());
    } else if (r.action == "create_building") {
        if (Building* b =
                BuildingManager::CreateBuilding(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), -1, 1)) {
            const Terrain* t = gLevel.GetTerrain();
            BuildingManager::PlaceBuilding(b, Z_Vector(v[2], v[3], t != nullptr ? t->GetHeight(v[2], v[3]) : 0.0f),
                                           0.0f);
            b->SetHealthPct(100 << 16);
        }
    } else if (r.action == "create_unit") {
        UnitManager::CreateUnit(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), Z_Vector(v[2], v[3], 0.0f),
                                0.0f);
    } else if (r.action == "order_attack") {
        // As the lockstep executor gives a player's attack: deferred while
        // the first swings of a melee run.
        Unit* target = UnitManager::GetUnit(static_cast<uint32_t>(v[1]));
        if (target == nullptr || !target->IsInUse())
            return;
        HeadlessSelectAndCommand(HeadlessPlayerUnits(static_cast<int32_t>(v[0])), [&]() {
            sHeadlessCommands.SendTargetUnit(0, target->GetHandle(), target->m_Position.x, target->m_Position.y);
        });
    } else if (r.action == "order_attack_move") {
        // A move that is not a direct command: the units take up the
        // enemies they meet on the way and walk on afterwards.
        HeadlessSelectAndMove(HeadlessPlayerUnits(static_cast<int32_t>(v[0])), v[1], v[2], 0);
    } else if (r.action == "fight") {
        const int32_t a = static_cast<int32_t>(v[0]), b = static_cast<int32_t>(v[1]);
        Player* pa = PlayerManager::GetPlayer(a);
        Player* pb = PlayerManager::GetPlayer(b);
        if (pa != nullptr && pb != nullptr && a != b) {
            pa->ClearAlly(b), pa->ClearTruce(b);
            pb->ClearAlly(a), pb->ClearTruce(a);
        }
        for (int32_t player : {a, b})
            for (Unit* u : HeadlessPlayerUnits(player))
                u->AcquireTarget(1);
    } else if (r.action == "place_building") {
        // Only a kind of the player's clan is built.
        const int32_t kind = static_cast<int32_t>(v[0]), player = static_cast<int32_t>(v[1]);
        if (!BuildingManager::IsKindOfPlayersClan(player, kind)) {
            std::fprintf(stderr, "records line %u: player %d cannot build kind %d; ignored\n", r.line, player, kind);
            return;
        }
        if (v[4] == 0.0f) {
            // A construction site: the player's peasants are sent to place
            // it, as the player's placement command does.
            std::vector<Unit*> peasants;
            for (Unit* u : HeadlessPlayerUnits(player))
                if (!u->IsDead() && IsPeasantKind(u->GetKindId()))
                    peasants.push_back(u);
            if (peasants.empty()) {
                std::fprintf(stderr, "records line %u: player %d has no peasant to place kind %d; ignored\n", r.line,
                             player, kind);
                return;
            }
            const Terrain* t = gLevel.GetTerrain();
            const float z = t != nullptr ? t->GetHeight(v[2], v[3]) : 0.0f;
            HeadlessSelectAndCommand(peasants, [&]() {
                sHeadlessCommands.SendPlaceBuilding(static_cast<uint16_t>(kind), v[2], v[3], z, Z_Quaternion(),
                                                    BUILDING_DEFAULT_HALF_EXTENT, BUILDING_DEFAULT_HALF_EXTENT, 0,
                                                    NETKEY_LCTRL);
            });
            return;
        }
        // A finished building stands at once, as a level's buildings do (no
        // player's command makes one).
        Building* b = BuildingManager::CreateBuilding(kind, player, -1, 1);
        if (b == nullptr)
            return;
        BuildingManager::PlaceBuilding(b, Z_Vector(v[2], v[3], 0.0f), 0.0f);
        b->SetHealthPct(100 << 16);
    } else if (r.action == "train") {
        // The player's first unit that the building trains is sent in, as
        // the player's command on the building does: it walks to the door.
        const int32_t player = static_cast<int32_t>(v[0]);
        Building* b = BuildingManager::GetBuilding(static_cast<uint32_t>(v[1]));
        if (b == nullptr)
            return;
        if (b->GetOwner() != player) {
            std::fprintf(stderr, "records line %u: player %d does not own building %u; ignored\n", r.line, player,
                         static_cast<uint32_t>(v[1]));
            return;
        }
        for (Unit* u : HeadlessPlayerUnits(player))
            if (!u->IsDead() && b->GetTrainingResult(u->GetKindId()) != -1 &&
                u->GetCurrentOrderKind() != ORDER_TRAIN_AT_BUILDING) {
                HeadlessSelectAndCommand({u}, [&]() {
                    sHeadlessCommands.SendDeselectBuilding();
                    sHeadlessCommands.SendTargetBuilding(0, b->GetHandle(), b->m_Position.x, b->m_Position.y, 0);
                });
                return;
            }
    } else if (r.action == "set_fire") {
        if (Building* b = BuildingManager::GetBuilding(static_cast<uint32_t>(v[0])))
            b->SetFireLevel(v[1]);
    } else if (r.action == "order_move" || r.action == "order_move_units") {
        std::vector<Unit*> units;
        float x, y;
        if (r.action == "order_move") {
            x = v[1], y = v[2];
            uint32_t cursor = 0;
            for (Unit* u = UnitManager::FirstPlayerUnit(static_cast<int32_t>(v[0]), &cursor); u != nullptr;
                 u = UnitManager::NextPlayerUnit(static_cast<int32_t>(v[0]), &cursor))
                units.push_back(u);
        } else {
            x = v[0], y = v[1];
            for (size_t i = 2; i < v.size(); ++i)
                if (Unit* u = UnitManager::GetUnit(static_cast<uint32_t>(v[i])); u != nullptr && u->IsInUse())
                    units.push_back(u);
        }
        HeadlessSelectAndMove(units, x, y);
    } else if (const HeadlessActionSpec* action = FindHeadlessAction(r.action)) {
        action->apply(*this, r.values, r.line);
    }
}

uint32_t HeadlessStaticObjectChecksum()
{
    uint32_t checksum = 0;
    Z_List<StaticObject*>::Node* node = nullptr;
    for (StaticObject* s = StaticObjectManager::GetFirst(&node); s != nullptr;
         s = StaticObjectManager::GetNext(&node)) {
        const uint32_t words[4] = {s->GetHandle(), static_cast<uint32_t>(s->GetKind()),
                                   static_cast<uint32_t>(s->m_HitPoints), static_cast<uint32_t>(s->m_Fire)};
        checksum = ComputeSyncChecksum(words, sizeof words, checksum);
    }
    return checksum;
}

void HeadlessGame::AddRecords(const std::vector<HeadlessRecord>& records)
{
    // The due records that are left come first, then these, then the rest.
    const uint32_t turn = gTurnManager.GetGameTurn();
    size_t at = m_NextRecord;
    while (at < m_Records.size() && m_Records[at].gameTurn <= turn)
        ++at;
    std::vector<HeadlessRecord> due = records;
    for (HeadlessRecord& r : due)
        r.gameTurn = turn;
    m_Records.insert(m_Records.begin() + static_cast<std::ptrdiff_t>(at), due.begin(), due.end());
}

void HeadlessGame::LookAt(float x, float y)
{
    m_Options.viewX = x;
    m_Options.viewY = y;
}

void HeadlessGame::IssueDueRecords()
{
    const uint32_t turn = gTurnManager.GetGameTurn();
    while (m_NextRecord < m_Records.size() && m_Records[m_NextRecord].gameTurn <= turn) {
        const HeadlessRecord& r = m_Records[m_NextRecord++];
        if (!r.action.empty())
            ApplyWorldAction(r);
        else
            gNetCommandBuffer.AppendRecord(r.bytes.data(), static_cast<uint32_t>(r.bytes.size()));
    }
}

uint32_t HeadlessGame::NextDueTime() const
{
    uint32_t next = m_Now + 1000;
    if (gTurnManager.GetCredit() >= 1.0f) {
        const uint32_t due = gTurnManager.GetLastTurnTime() + gTurnManager.GetTurnInterval();
        if (static_cast<int32_t>(due - m_Now) > 0 && static_cast<int32_t>(due - next) < 0)
            next = due;
    } else {
        const uint32_t due = gTurnManager.GetNetTurnBase() + NET_TURN_INTERVAL_MS;
        if (static_cast<int32_t>(due - m_Now) > 0 && static_cast<int32_t>(due - next) < 0)
            next = due;
    }
    return static_cast<int32_t>(next - m_Now) > 0 ? next : m_Now + 1;
}

namespace {

// The harness's camera: straight down on a square of the map.
struct HeadlessView
{
    float x, y, half;
};
HeadlessView sView;

int GetHeadlessView(void*, Z_RenderView* out)
{
    const float height = 200.0f;
    out->view.SetIdentity();
    float* m = out->view.m;
    m[0] = 1.0f, m[4] = 0.0f, m[8] = 0.0f;    // right: +x
    m[1] = 0.0f, m[5] = 1.0f, m[9] = 0.0f;    // up: +y
    m[2] = 0.0f, m[6] = 0.0f, m[10] = -1.0f;  // forward: down
    out->eye.Set(sView.x, sView.y, height);
    out->nearDist = 1.0f;
    out->farDist = 1000.0f;
    out->halfWidth = sView.half / height;
    out->halfHeight = sView.half / height;
    return 1;
}

void GetHeadlessScreenSize(void*, int* width, int* height)
{
    *width = 640;
    *height = 640;
}

const Z_ViewProvider kHeadlessViewProvider = {nullptr, GetHeadlessView, GetHeadlessScreenSize, nullptr, nullptr};

// The renderer's culling planes (which the grid tree's walk reads) for the
// same camera.
void SetHeadlessCullingPlanes()
{
    Z_RenderView v;
    GetHeadlessView(nullptr, &v);
    const Z_Vector S(1, 0, 0), U(0, 1, 0), F(0, 0, -1);
    const float n = v.nearDist, f = v.farDist;
    static const float kSigns[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, 0}};
    Z_Vector d[5];
    for (int k = 0; k < 5; ++k) {
        d[k] = F * n + S * (v.halfWidth * kSigns[k][0]) + U * (v.halfHeight * kSigns[k][1]);
        d[k].Normalize();
    }
    auto side = [&](int plane, int a, int b) {
        Z_Vector normal;
        normal.Cross(d[a], d[b]);
        normal.Normalize();
        gRastFrustumPlanes[plane].Set(normal, v.eye);
    };
    side(0, 1, 0);
    side(1, 3, 2);
    gRastFrustumPlanes[2].Set(-d[4], v.eye - d[4] * n);
    gRastFrustumPlanes[3].Set(d[4], v.eye + d[4] * f);
    side(4, 2, 1);
    side(5, 0, 3);
}

}  // namespace

void HeadlessGame::DrawFrame()
{
    if (m_Options.hasView && gObjectGridTree.IsBuilt()) {
        sView = {m_Options.viewX, m_Options.viewY, m_Options.viewHalf};
        const Z_ViewProvider* previous = Z_GetViewProvider();
        Z_SetViewProvider(&kHeadlessViewProvider);
        SetHeadlessCullingPlanes();
        gObjectGridTree.UpdateBounds();
        gObjectGridTree.CollectVisible(640, 640);
        Z_SetViewProvider(previous);
        // The terrain's frame: culling, the drawn fog and the water's frame
        // (nothing is drawn without a renderer); the decals' and bolts'
        // frame steps.
        if (Terrain* terrain = gLevel.GetTerrain()) {
            terrain->PrepareFrame();
            terrain->UpdateFogDisplay(30);
            terrain->AnimateWater(m_Now, 2);
        }
        DecalManager::Update(m_Now);
        LightningManager::UpdateFrame(m_Now);
        const Z_List<GameObject*>* units = gObjectGridTree.GetInViewList(OBJECT_CLASS_UNIT);
        if (units != nullptr && units->GetCount() > 0)
            ++m_FramesWithUnitsInView;
    }
    if (m_Options.detail > 0 || m_Options.hasView) {
        UnitManager::SetObjectDetail(static_cast<int32_t>(m_Options.detail));
        UnitManager::UpdateFrame(m_Now);
        UnitManager::DrawUnits();
        UnitManager::DrawTranslucentUnits();
        UnitManager::DrawShadows();
        UnitManager::DrawMarkers();
        UnitManager::DrawMeters();
        // Buildings' visuals and the projectiles in their passes.
        VisualBuildingManager::UpdateFrame(m_Now);
        VisualBuildingManager::RenderOpaque();
        VisualBuildingManager::RenderDeferred();
        VisualBuildingManager::RenderOverlays();
        if (VisualBuildingManager::GetDrawnOpaque() + VisualBuildingManager::GetDrawnDeferred() > 0)
            ++m_FramesWithBuildingsDrawn;
        ProjectileManager::UpdateFrame(m_Now);
        ProjectileManager::Draw();
        m_ProjectilesDrawn += ProjectileManager::GetDrawnCount();
        // The world's objects in their passes: static objects, the visual
        // objects of world objects, the rice quads, then the late and
        // blended static objects.
        StaticObjectManager::UpdateFrame(m_Now);
        StaticObjectManager::Draw(m_Now);
        VisualObjectManager::Draw(m_Now);
        ObjectManager::Render();
        StaticObjectManager::DrawLate(m_Now);
        VisualObjectManager::DrawBlended(m_Now);
        StaticObjectManager::DrawBlended(m_Now);
    }
}

void HeadlessGame::Frame()
{
    ++m_Frames;
    IssueDueRecords();
    m_Now = static_cast<uint32_t>(gRealTimer.GetTime());
    gTurnManager.SyncNetwork(m_Now);
    if (gTurnManager.IsTurnDue(m_Now)) {
        if (!gTurnManager.DoGameTurn(m_Now)) {
            m_Running = false;
            m_Ended = true;
            m_EndTurn = gTurnManager.GetGameTurn();
            m_EndReason = gTurnManager.GetEndReason();
            m_EndWinner = gTurnManager.GetWinner();
            m_EndTeam = gTurnManager.GetWinningTeam();
        }
        return;  // the next frame looks again at once
    }
    DrawFrame();
    const uint32_t step = m_FrameStep ? m_FrameStep : NextDueTime() - m_Now;
    PlatTime_FakeAdvance(step);
}

bool HeadlessGame::RunTurn(HeadlessTurnReport* report)
{
    if (!m_Running)
        return false;
    const uint32_t turn = gTurnManager.GetGameTurn();
    for (uint32_t frames = 0; frames < kStallFrames && gTurnManager.GetGameTurn() == turn; ++frames) {
        Frame();
        if (gTurnManager.GetGameTurn() != turn)
            break;
        if (!m_Running)
            return false;
    }
    if (gTurnManager.GetGameTurn() == turn)
        return false;
    if (report) {
        report->gameTurn = gTurnManager.GetGameTurn();
        report->checksum = 0;
        if (m_Checksums) {
            const uint32_t parts[8] = {gTurnManager.GetLastSyncChecksum(),   ObjectManager::Sync(0),
                                       HeadlessStaticObjectChecksum(),       ProjectileManager::LogSyncData(0),
                                       BuildingManager::LogSyncData(0),      HeadlessPeasantChecksum(),
                                       AIManager::ComputeSnapshotChecksum(), DockingManager::AddToChecksum(0)};
            report->checksum = ComputeSyncChecksum(parts, sizeof parts, 0);
        }
        for (uint32_t i = 0; i < HEADLESS_STREAM_COUNT; ++i)
            report->draws[i] = static_cast<uint32_t>(kStreams[i]->m_Count);
        report->humidity = Weather::GetActualHumidity();
        report->hasScript = m_HasScript;
        report->scriptChecksum = m_HasScript ? ScriptStateChecksum() : 0;
    }
    return true;
}
