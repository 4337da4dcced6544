/*
 * Packs the local player's commands into one byte buffer and runs received in-game records through
 * a table of function pointers. A builder asks BeginInGame for room, fills the zeroed bytes at
 * fixed offsets and calls Commit, which moves the write position on; AppendRecord does the same
 * for records assembled elsewhere. When room is short, both call gNetGameManager.SendTurn and then
 * test the space again. The size tables tie the two directions together: builders reserve by them
 * and ExecuteInGameRecord measures by them, so an id's size, its builder's offsets and its
 * executor have to change together.
 */
#include "NetGame/NetCommandBuffer.h"

#include <cmath>
#include <cstring>

#include "NetGame/NetGameManager.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Memory.h"

namespace {

// Record sizes of the in-game ids, id word included; 0 = no such record.
constexpr uint8_t kInGameSizes[NETCMD_IN_GAME_COUNT] = {
    4, 4, 2, 4, 2, 8, 42, 14, 18, 2,       // 0-9
    18, 8, 12, 2, 2, 18, 6, 4, 6, 6,       // 10-19
    6, 4, 4, 4, 4, 4, 6, 4, 4, 2,          // 20-29
    14, 12, 4, 0, 4, 22, 12, 14, 16, 16,   // 30-39
    14, 14, 14, 12, 2, 10, 10,             // 40-46
};

// Pre-game sizes; 0 marks the variable-length records.
constexpr uint8_t kLobbySizes[LOBBYCMD_COUNT] = {
    0, 0, 6, 10, 0, 10, 8, 6, 8, 6,   // 0-9
    4, 0, 4, 4, 4, 4, 4, 4, 4, 4,     // 10-19
    4, 6, 6, 4, 6, 4, 0, 4,           // 20-27
};

// One table for the whole program, not one per buffer. A null entry still lets ExecuteInGameRecord
// accept the record, so a subsystem that has not installed its executor does not make a packet
// look malformed.
NetCommandExecutor sExecutors[NETCMD_IN_GAME_COUNT] = {};
LobbyCommandExecutor sLobbyExecutors[LOBBYCMD_COUNT] = {};

void PutU16(uint8_t* p, uint16_t v)
{
    Z_WriteLE16(p, v);
}

void PutU32(uint8_t* p, uint32_t v)
{
    Z_WriteLE32(p, v);
}

// Goes through the same little-endian write as the integers, so p needs no float alignment;
// several records hold floats at offsets such as 2, 6 or 14.
void PutF32(uint8_t* p, float f)
{
    Z_WriteLE32(p, Z_FloatBits(f));
}

}  // namespace

// The range test matters because a received id word can name ids up to 0x7FFF, far past the
// table's 47 entries. Callers take 0 as "no such record", which covers id 33 as well.
uint32_t NetCommandSize(uint32_t id)
{
    return id < NETCMD_IN_GAME_COUNT ? kInGameSizes[id] : 0;
}

uint32_t LobbyCommandSize(uint32_t id)
{
    return id < LOBBYCMD_COUNT ? kLobbySizes[id] : 0;
}

// Each upper limit is the id word, the fixed head and the longest text with its terminator, at two
// bytes a character: chat gives 2 + 2 * (99 + 1) = 202, a slot name 2 + 2 + 2 * (19 + 1) = 44, a
// map 2 + 8 + 2 * (39 + 1) = 90. A new text maximum or a longer head in the lobby builders must be
// carried over here by hand. Either output pointer may be null, and neither target is written for
// other ids.
bool LobbyCommandVariableLimits(uint32_t id, uint32_t* minimum, uint32_t* maximum)
{
    uint32_t lo, hi;
    switch (id) {
    case 0: lo = 4; hi = 202; break;
    case 1: lo = 4; hi = 44; break;
    case 4: lo = 4; hi = 90; break;
    case 11: lo = 4; hi = 82; break;
    case 26: lo = 50; hi = 132; break;
    default: return false;
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    return true;
}

// From here until destruction m_WriteOffset and m_SpaceLeft add up to NET_COMMAND_RECORD_SPACE
// (234), not to the 256 bytes allocated; the 22 bytes between are what the packet's header and
// checksum need.
NetCommandBuffer::NetCommandBuffer()
    : m_Sender(-1), m_WriteOffset(0), m_SpaceLeft(NET_COMMAND_RECORD_SPACE),
      m_Data(static_cast<uint8_t*>(Z_Calloc(NET_COMMAND_BUFFER_SIZE, 1))), m_PingSequence(0)
{
}

NetCommandBuffer::~NetCommandBuffer()
{
    Z_Free(m_Data);
    m_Data = nullptr;
    m_Sender = -1;
    m_WriteOffset = 0;
    m_SpaceLeft = 0;
}

// Only the two counters go back; the old bytes stay in m_Data, which is why BeginInGame clears the
// room it hands out.
void NetCommandBuffer::Reset()
{
    m_WriteOffset = 0;
    m_SpaceLeft = NET_COMMAND_RECORD_SPACE;
}

// Returns the live buffer, not a copy: its content counts only up to *size, and the next record
// after a Reset overwrites it.
const uint8_t* NetCommandBuffer::GetData(uint32_t* size) const
{
    if (size)
        *size = m_WriteOffset;
    return m_Data;
}

void NetCommandBuffer::SetExecutor(uint32_t id, NetCommandExecutor executor)
{
    if (id < NETCMD_IN_GAME_COUNT)
        sExecutors[id] = executor;
}

// Takes the id word apart and checks the length before the executor sees the record, so an
// executor can read its whole fixed size without testing. For example, the word 0x8006 is id 6
// with queue 1 and needs 42 bytes; with 41 left the result is 0 and *size stays 0. A record that
// its executor refuses also gives 0, but with *size already set, which tells the two cases apart.
int32_t NetCommandBuffer::ExecuteInGameRecord(const uint8_t* record, uint32_t left, uint32_t* size)
{
    *size = 0;
    if (left < 2)
        return 0;
    const uint16_t word = Z_ReadLE16(record);
    const uint32_t id = word & 0x7FFFu;
    const uint32_t need = NetCommandSize(id);
    if (need == 0 || need > left)
        return 0;
    *size = need;
    // Only these records pass on the queue flag of their id word.
    const uint32_t queue =
        (id == NETCMD_PLACE_BUILDING || id == NETCMD_DISMOUNT || id == NETCMD_REPAIR) ? (word >> 15) : 0u;
    NetCommandExecutor executor = GetExecutor(id);
    return executor == nullptr || executor(gNetCommandBuffer, record, need, queue) != 0 ? 1 : 0;
}

NetCommandExecutor NetCommandBuffer::GetExecutor(uint32_t id)
{
    return id < NETCMD_IN_GAME_COUNT ? sExecutors[id] : nullptr;
}

void NetCommandBuffer::SetLobbyExecutor(uint32_t id, LobbyCommandExecutor executor)
{
    if (id < LOBBYCMD_COUNT)
        sLobbyExecutors[id] = executor;
}

LobbyCommandExecutor NetCommandBuffer::GetLobbyExecutor(uint32_t id)
{
    return id < LOBBYCMD_COUNT ? sLobbyExecutors[id] : nullptr;
}

void NetCommandBuffer::ClearExecutors()
{
    for (auto& e : sExecutors)
        e = nullptr;
    for (auto& e : sLobbyExecutors)
        e = nullptr;
}

// A record larger than the whole record space is refused at once, since sending the buffer could
// not make room for it.
bool NetCommandBuffer::AppendRecord(const uint8_t* record, uint32_t size)
{
    if (!m_Data || !record || size == 0 || size > NET_COMMAND_RECORD_SPACE)
        return false;
    // With 200 bytes written, 34 are left: a 42-byte record sends those 200 first and then starts
    // at offset 0, leaving 192.
    if (m_SpaceLeft < size)
        gNetGameManager.SendTurn();
    // A send that could not reset the buffer leaves no room: keep what is there.
    if (m_SpaceLeft < size)
        return false;
    memcpy(m_Data + m_WriteOffset, record, size);
    Commit(size);
    return true;
}

// Reserves nothing by itself: the write position stays put until Commit, so a builder must commit
// the same size before another record is begun. Null means that the builder has to drop its
// command.
uint8_t* NetCommandBuffer::BeginInGame(uint32_t size)
{
    if (!m_Data || !gNetGameManager.IsInGameCommandMode())
        return nullptr;
    if (m_SpaceLeft < size)
        gNetGameManager.SendTurn();
    if (m_SpaceLeft < size)
        return nullptr;
    // Taken only after the possible SendTurn, which moves the write position back to the start.
    // The clearing makes a body field that a builder leaves out go as 0 instead of as bytes of an
    // earlier turn.
    uint8_t* p = m_Data + m_WriteOffset;
    memset(p, 0, size);
    return p;
}

// Does no check of its own: size must already have been found to fit, or the unsigned m_SpaceLeft
// would wrap to a huge value and later records would run past the buffer.
void NetCommandBuffer::Commit(uint32_t size)
{
    m_WriteOffset += size;
    m_SpaceLeft -= size;
}

// --- Builders ------------------------------------------------------------------

#define BEGIN_RECORD(id)                          \
    const uint32_t size = kInGameSizes[id];       \
    uint8_t* p = BeginInGame(size);               \
    if (!p)                                       \
        return;                                   \
    PutU16(p, static_cast<uint16_t>(id))

// Relies on the size and p that BEGIN_RECORD declares in the builder's own scope, so the two come
// as a pair, once per function. BEGIN_RECORD can also return from the builder, so nothing that
// must happen in every case may follow it.
#define END_RECORD() Commit(size)

void NetCommandBuffer::SendSelectUnit(uint16_t unit)
{
    BEGIN_RECORD(NETCMD_SELECT_UNIT);
    PutU16(p + 2, unit);
    END_RECORD();
}

void NetCommandBuffer::SendDeselectUnit(uint16_t unit)
{
    BEGIN_RECORD(NETCMD_DESELECT_UNIT);
    PutU16(p + 2, unit);
    END_RECORD();
}

void NetCommandBuffer::SendDeselectAllUnits()
{
    BEGIN_RECORD(NETCMD_DESELECT_ALL_UNITS);
    END_RECORD();
}

void NetCommandBuffer::SendSelectBuilding(uint16_t building)
{
    BEGIN_RECORD(NETCMD_SELECT_BUILDING);
    PutU16(p + 2, building);
    END_RECORD();
}

void NetCommandBuffer::SendDeselectBuilding()
{
    BEGIN_RECORD(NETCMD_DESELECT_BUILDING);
    END_RECORD();
}

void NetCommandBuffer::SendDestroyBuilding(uint16_t building, uint32_t cancel)
{
    BEGIN_RECORD(NETCMD_DESTROY_BUILDING);
    PutU16(p + 2, building);
    PutU32(p + 4, cancel);
    END_RECORD();
}

// Written out without BEGIN_RECORD because the id word also carries the queue flag: any non-zero
// queue turns 6 into 0x8006.
void NetCommandBuffer::SendPlaceBuilding(uint16_t kind, float x, float y, float z, const Z_Quaternion& orientation,
                                         float halfWidth, float halfDepth, int32_t queue, uint16_t keys)
{
    const uint32_t size = kInGameSizes[NETCMD_PLACE_BUILDING];
    uint8_t* p = BeginInGame(size);
    if (!p)
        return;
    PutU16(p, static_cast<uint16_t>(NETCMD_PLACE_BUILDING | (queue ? NETCMD_QUEUE_FLAG : 0)));
    PutU16(p + 2, kind);
    // The corners go as minimum x, minimum y, maximum x, maximum y: x = 100 with halfWidth 8 gives
    // 92 here and 108 at offset 12. The centre itself is not sent, so a reader has to take it as
    // the middle of the two.
    PutF32(p + 4, x - halfWidth);
    PutF32(p + 8, y - halfDepth);
    PutF32(p + 12, x + halfWidth);
    PutF32(p + 16, y + halfDepth);
    PutF32(p + 20, z);
    PutF32(p + 24, orientation.w);
    PutF32(p + 28, orientation.x);
    PutF32(p + 32, orientation.y);
    PutF32(p + 36, orientation.z);
    PutU16(p + 40, keys);
    Commit(size);
}

void NetCommandBuffer::SendDismount(int32_t queue)
{
    const uint32_t size = kInGameSizes[NETCMD_DISMOUNT];
    uint8_t* p = BeginInGame(size);
    if (!p)
        return;
    PutU16(p, static_cast<uint16_t>(NETCMD_DISMOUNT | (queue ? NETCMD_QUEUE_FLAG : 0)));
    Commit(size);
}

void NetCommandBuffer::SendGuardObject(uint16_t keys, uint16_t object, uint16_t category)
{
    BEGIN_RECORD(NETCMD_GUARD_OBJECT);
    PutU16(p + 2, keys);
    PutU16(p + 4, object);
    PutU16(p + 6, category);
    END_RECORD();
}

void NetCommandBuffer::SendGuardPosition(uint16_t keys, float x, float y)
{
    BEGIN_RECORD(NETCMD_GUARD_POSITION);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    END_RECORD();
}

void NetCommandBuffer::SendStop()
{
    BEGIN_RECORD(NETCMD_STOP);
    END_RECORD();
}

void NetCommandBuffer::SendStopAndScan()
{
    BEGIN_RECORD(NETCMD_STOP_AND_SCAN);
    END_RECORD();
}

// The handle is tested ahead of BEGIN_RECORD, as in the other builders with this test, so a
// command for a missing building cannot cause an early SendTurn.
void NetCommandBuffer::SendStartTechnique(uint16_t technique, uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_START_TECHNIQUE);
    PutU16(p + 2, technique);
    PutU16(p + 4, building);
    END_RECORD();
}

void NetCommandBuffer::SendToggleAbility(uint16_t unit)
{
    BEGIN_RECORD(NETCMD_TOGGLE_ABILITY);
    PutU16(p + 2, unit);
    END_RECORD();
}

void NetCommandBuffer::SendCancelTraining(uint16_t value, uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_CANCEL_TRAINING);
    PutU16(p + 2, value);
    PutU16(p + 4, building);
    END_RECORD();
}

void NetCommandBuffer::SendCancelTechnique(uint16_t value, uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_CANCEL_TECHNIQUE);
    PutU16(p + 2, value);
    PutU16(p + 4, building);
    END_RECORD();
}

void NetCommandBuffer::SendSetGroup(uint16_t group)
{
    BEGIN_RECORD(NETCMD_SET_GROUP);
    PutU16(p + 2, group);
    END_RECORD();
}

void NetCommandBuffer::SendAddToGroup(uint16_t group)
{
    BEGIN_RECORD(NETCMD_ADD_TO_GROUP);
    PutU16(p + 2, group);
    END_RECORD();
}

void NetCommandBuffer::SendSelectGroup(uint16_t group)
{
    BEGIN_RECORD(NETCMD_SELECT_GROUP);
    PutU16(p + 2, group);
    END_RECORD();
}

void NetCommandBuffer::SendEjectWatchtower(uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_EJECT_WATCHTOWER);
    PutU16(p + 2, building);
    END_RECORD();
}

void NetCommandBuffer::SendToggleDesignated(uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_TOGGLE_DESIGNATED);
    PutU16(p + 2, building);
    END_RECORD();
}

// The test for -1 must come before the cast to 16 bits, which would turn it into 0xFFFF.
void NetCommandBuffer::SendStartHero(int32_t slot, uint16_t keep)
{
    if (slot == -1 || keep == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_START_HERO);
    PutU16(p + 2, static_cast<uint16_t>(slot));
    PutU16(p + 4, keep);
    END_RECORD();
}

void NetCommandBuffer::SendSummonCryptUnit(uint16_t kind)
{
    BEGIN_RECORD(NETCMD_SUMMON_CRYPT_UNIT);
    PutU16(p + 2, kind);
    END_RECORD();
}

// The record has a two-byte body in the size table, so a zero word fills it although there is
// nothing to tell.
void NetCommandBuffer::SendKeepUnit()
{
    BEGIN_RECORD(NETCMD_KEEP_UNIT);
    PutU16(p + 2, 0);
    END_RECORD();
}

void NetCommandBuffer::SendBuyPoint()
{
    BEGIN_RECORD(NETCMD_BUY_POINT);
    END_RECORD();
}

void NetCommandBuffer::SendBuildingPower(uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_BUILDING_POWER);
    PutU16(p + 2, building);
    END_RECORD();
}

void NetCommandBuffer::SendLaunchAt(uint16_t building, float x, float y)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_LAUNCH_AT);
    PutU16(p + 2, building);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    END_RECORD();
}

void NetCommandBuffer::SendTowerPower(uint16_t building)
{
    if (building == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_TOWER_POWER);
    PutU16(p + 2, building);
    END_RECORD();
}

void NetCommandBuffer::SendUndock(uint16_t slot)
{
    BEGIN_RECORD(NETCMD_UNDOCK);
    PutU16(p + 2, slot);
    END_RECORD();
}

// All four kinds of target share one 22-byte layout, so the fields that the type does not use get
// fixed values. For type 2 only offset 12 holds a real handle, and the position is 0, 0. A type
// above 3 would go out with no target at all.
void NetCommandBuffer::SendCastAbility(uint16_t caster, uint16_t unit, uint32_t type, uint16_t building,
                                       uint16_t worldObject, float x, float y)
{
    if (caster == NO_OBJECT_HANDLE)
        return;
    BEGIN_RECORD(NETCMD_CAST_ABILITY);
    PutU16(p + 2, caster);
    PutU32(p + 4, type);
    PutU16(p + 8, type == 0 ? unit : NO_OBJECT_HANDLE);
    PutU16(p + 10, type == 1 ? worldObject : NO_OBJECT_HANDLE);
    PutU16(p + 12, type == 2 ? building : NO_OBJECT_HANDLE);
    PutF32(p + 14, type == 3 ? x : 0.0f);
    PutF32(p + 18, type == 3 ? y : 0.0f);
    END_RECORD();
}

// A coordinate of exactly 0 drops the order even when the other one is good: (0, 512) sends
// nothing, (0.5, 512) is sent.
void NetCommandBuffer::SendMove(uint16_t keys, float x, float y)
{
    if (x == 0.0f || y == 0.0f || std::isnan(x) || std::isnan(y))
        return;
    BEGIN_RECORD(NETCMD_MOVE);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    END_RECORD();
}

void NetCommandBuffer::SendTargetUnit(uint16_t keys, uint16_t unit, float x, float y)
{
    BEGIN_RECORD(NETCMD_TARGET_UNIT);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    PutU16(p + 12, unit);
    END_RECORD();
}

// The repair word sits before the position, so x and y start at 6 and 10 here, not at 4 and 8 as
// in SendTargetUnit. SendTargetWorldObject shares this layout, with water in the place of repair.
void NetCommandBuffer::SendTargetBuilding(uint16_t keys, uint16_t building, float x, float y, uint16_t repair)
{
    BEGIN_RECORD(NETCMD_TARGET_BUILDING);
    PutU16(p + 2, keys);
    PutU16(p + 4, repair);
    PutF32(p + 6, x);
    PutF32(p + 10, y);
    PutU16(p + 14, building);
    END_RECORD();
}

void NetCommandBuffer::SendTargetWorldObject(uint16_t keys, uint16_t object, float x, float y, uint16_t water)
{
    BEGIN_RECORD(NETCMD_TARGET_WORLD_OBJECT);
    PutU16(p + 2, keys);
    PutU16(p + 4, water);
    PutF32(p + 6, x);
    PutF32(p + 10, y);
    PutU16(p + 14, object);
    END_RECORD();
}

void NetCommandBuffer::SendGatherWaterAt(uint16_t keys, uint16_t waterBody, float x, float y)
{
    BEGIN_RECORD(NETCMD_GATHER_WATER_AT);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    PutU16(p + 12, waterBody);
    END_RECORD();
}

void NetCommandBuffer::SendAttackWorldObject(uint16_t keys, uint16_t object, float x, float y)
{
    BEGIN_RECORD(NETCMD_ATTACK_WORLD_OBJECT);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    PutU16(p + 12, object);
    END_RECORD();
}

void NetCommandBuffer::SendAttackStaticObject(uint16_t keys, uint16_t object, float x, float y)
{
    BEGIN_RECORD(NETCMD_ATTACK_STATIC_OBJECT);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    PutU16(p + 12, object);
    END_RECORD();
}

void NetCommandBuffer::SendAttackPosition(uint16_t keys, float x, float y)
{
    BEGIN_RECORD(NETCMD_ATTACK_POSITION);
    PutU16(p + 2, keys);
    PutF32(p + 4, x);
    PutF32(p + 8, y);
    END_RECORD();
}

void NetCommandBuffer::SendHold()
{
    BEGIN_RECORD(NETCMD_HOLD);
    END_RECORD();
}

// Has no modifier word, so the position follows the id word directly, at offset 2.
void NetCommandBuffer::SendLookHere(float x, float y)
{
    BEGIN_RECORD(NETCMD_LOOK_HERE);
    PutF32(p + 2, x);
    PutF32(p + 6, y);
    END_RECORD();
}

void NetCommandBuffer::SendFightHere(float x, float y)
{
    BEGIN_RECORD(NETCMD_FIGHT_HERE);
    PutF32(p + 2, x);
    PutF32(p + 6, y);
    END_RECORD();
}
