// Orders: the fixed 76-byte record of everything a unit does, its kinds and
// the node that carries it on a unit's order stack.
//
// Offsets of the record are a format (saved games write it whole, the sync
// image copies parts of it): kind 0, priority 4, direct flag 8, modifier 12,
// reserved word 16, then fourteen payload words at 20..72 whose meaning each
// kind defines. A kind aimed at one object keeps the object's handle at 20.
// Move orders keep their completion callback at 48 (a 32-bit token of the
// callback registry below, 0 none), its argument at 52, and at 56 the
// callback's index in the order manager's table, written only when the
// order is saved.
#pragma once

#include <cstdint>
#include <cstring>

class SyncChecksumSums;
class Unit;

enum OrderKind : int32_t {
    ORDER_NONE = 0,
    ORDER_IDLE = 1,
    ORDER_MOVE = 2,
    ORDER_ATTACK = 3,
    ORDER_GUARD = 4,
    ORDER_HOLD = 5,
    ORDER_MOUNT = 6,
    ORDER_DISMOUNT = 7,
    ORDER_FORCED_DISMOUNT = 8,
    ORDER_EXTINGUISH_FIRE = 9,
    ORDER_DIE = 10,
    ORDER_GATHER_RICE = 11,
    ORDER_GATHER_WATER = 12,
    ORDER_CATCH_HORSE = 13,
    ORDER_REPAIR = 17,
    ORDER_PLACE_BUILDING = 18,
    ORDER_BUILD = 19,
    ORDER_HORSE = 20,
    ORDER_RETURN_RICE = 21,
    ORDER_RETURN_WATER = 22,
    ORDER_FETCH_HORSE = 23,
    ORDER_WATER_RICE = 24,
    ORDER_PUSH_BOULDER = 25,
    ORDER_FINISH_SWING = 26,
    ORDER_TRAIN_AT_BUILDING = 27,
    ORDER_ACQUIRE_AT_BUILDING = 28,
    ORDER_USE_ABILITY = 29,
    ORDER_PICK_UP = 30,
    ORDER_CAST_SPELL = 31,
    ORDER_CLEAR_ALL = 32,
    ORDER_INVALID_33 = 33,
    ORDER_ENTER_WATCHTOWER = 34,
    ORDER_LEAVE_WATCHTOWER = 35,
    ORDER_STAY_IN_BUILDING = 36,
    ORDER_TOWER_TELEPORT = 37,
    ORDER_FALL_FROM_TOWER = 38,
    ORDER_DIE_IN_TOWER = 39,
    ORDER_REAR_UP = 40,
    ORDER_FOLLOWER = 41,
    ORDER_ROAM = 42,
    ORDER_CONSUME_UNIT = 43,
    ORDER_SACRIFICE_UNIT = 44,
    ORDER_DOCK = 45,
    ORDER_FACE = 46,
    ORDER_DIE_RIDING = 47,
};

constexpr int32_t ORDER_KIND_COUNT = 48;
constexpr uint32_t ORDER_BYTES = 76;

// The move-completion callback: (unit, distance to the move's goal,
// argument); non-zero finishes the move.
typedef int32_t (*OrderCallback)(Unit* unit, float distance, int32_t argument);

// Every callback that an order in memory can carry gets a 32-bit token
// (1, 2, ...), as a pointer does not fit in the record's word. Registering
// the same function again gives the same token; 0 is no callback.
uint32_t GetOrderCallbackToken(OrderCallback callback);
OrderCallback GetOrderCallbackFromToken(uint32_t token);

struct Order {
    int32_t m_Kind = ORDER_NONE;
    int32_t m_Priority = 0;
    int32_t m_bDirect = 0;
    int32_t m_Modifier = 0;
    int32_t m_Reserved = 0;
    uint32_t m_Payload[14] = {};

    // Payload word at a byte offset of the record (20..72).
    int32_t GetInt(uint32_t offset) const { return static_cast<int32_t>(m_Payload[(offset - 20) / 4]); }
    void SetInt(uint32_t offset, int32_t v) { m_Payload[(offset - 20) / 4] = static_cast<uint32_t>(v); }
    float GetFloat(uint32_t offset) const
    {
        float f;
        std::memcpy(&f, &m_Payload[(offset - 20) / 4], 4);
        return f;
    }
    void SetFloat(uint32_t offset, float v) { std::memcpy(&m_Payload[(offset - 20) / 4], &v, 4); }

    // The target handle word (20) of kinds aimed at one object.
    uint16_t GetTargetHandle() const { return static_cast<uint16_t>(GetInt(20)); }

    // Move orders: the completion callback and its argument.
    void SetDoneCallback(OrderCallback callback, int32_t argument)
    {
        SetInt(48, static_cast<int32_t>(GetOrderCallbackToken(callback)));
        SetInt(52, argument);
    }
    OrderCallback GetDoneCallback() const { return GetOrderCallbackFromToken(static_cast<uint32_t>(GetInt(48))); }
    int32_t GetDoneArgument() const { return GetInt(52); }

    // The raw 76 bytes.
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
};
static_assert(sizeof(Order) == ORDER_BYTES, "an order is a 76-byte record");

// One node of an order stack: the order, the node above (towards the top)
// and the node below (towards the base).
struct OrderNode {
    Order order;
    OrderNode* next = nullptr;
    OrderNode* prev = nullptr;
};

// --- The kind table -------------------------------------------------------
// Base-level kinds (what a unit does when it has nothing else to do).
bool IsBaseOrderKind(int32_t kind);
// The unit counts as dead while an order of the kind is current.
inline bool IsDeathOrderKind(int32_t kind)
{
    constexpr uint64_t kDeathKinds =
        1ull << ORDER_DIE | 1ull << ORDER_CLEAR_ALL | 1ull << ORDER_DIE_IN_TOWER | 1ull << ORDER_DIE_RIDING;
    static_assert(ORDER_DIE_RIDING < 64 && ORDER_CLEAR_ALL < 64 && ORDER_DIE_IN_TOWER < 64 && ORDER_DIE < 64);
    return static_cast<uint32_t>(kind) < 64u && ((kDeathKinds >> kind) & 1u) != 0;
}
// Pushed even over a blocking current order: 8, 10, 32, 39 and 47.
bool IsForcedOrderKind(int32_t kind);
// Hard current orders for QueueOrder: 6, 7, 8, 29, 37 and 40.
bool IsHardOrderKind(int32_t kind);
// Allowed while the unit is docked inside a building: 3, 26, 31 and 34..39.
bool IsInBuildingOrderKind(int32_t kind);

// The image of one order that the sync checksum and the desync log read:
// the five header words and only the payload words its kind uses.
class OrderSyncImage
{
public:
    OrderSyncImage() = default;
    void Fill(const Order& order);
    // Folds the 76 bytes into the running checksum and returns the new one.
    uint32_t AddToChecksum(uint32_t checksum) const;
    // Adds the 76 bytes to sums kept open over many records.
    void AddTo(SyncChecksumSums& sums) const;
    // Writes the 76 bytes to the game log as an order record.
    void WriteToLog() const;
    const Order& GetImage() const { return m_Image; }

private:
    Order m_Image;
};
