/*
 * Sorts order kinds into the groups the order stack tests, turns completion callbacks into 32-bit
 * tokens and back, and builds the image of an order that the sync checksum and the log read. Fill
 * has to run first on an image; the methods after it then read the same 76 bytes, so the checksum
 * and the log describe the same data. The callback registry is shared by all orders and only
 * grows, so a token stays valid once given.
 */
#include "UnitsAndBuildings/Order.h"

#include "Game/SyncRecords.h"
#include "z_standard/Z_FatalError.h"

namespace {

// The callback registry behind the tokens; small and fixed, as the game
// has only a handful of completion callbacks.
constexpr uint32_t kMaxCallbacks = 64;
OrderCallback sCallbacks[kMaxCallbacks] = {};
uint32_t sCallbackCount = 0;

}  // namespace

// The token is the table index plus one, which keeps 0 free for no callback: the first function
// registered gets 1, the second 2. Tokens follow the order of registration, so they can differ
// between runs and belong neither in a saved game nor in a checksum.
uint32_t GetOrderCallbackToken(OrderCallback callback)
{
    if (callback == nullptr)
        return 0;
    for (uint32_t i = 0; i < sCallbackCount; ++i)
        if (sCallbacks[i] == callback)
            return i + 1;
    if (sCallbackCount == kMaxCallbacks)
        Z_FATAL("Too many order callbacks.");
    sCallbacks[sCallbackCount++] = callback;
    return sCallbackCount;
}

OrderCallback GetOrderCallbackFromToken(uint32_t token)
{
    return token >= 1 && token <= sCallbackCount ? sCallbacks[token - 1] : nullptr;
}

bool IsBaseOrderKind(int32_t kind)
{
    return kind == ORDER_IDLE || kind == ORDER_HORSE || kind == ORDER_FOLLOWER || kind == ORDER_ROAM;
}

bool IsForcedOrderKind(int32_t kind)
{
    return kind == ORDER_FORCED_DISMOUNT || IsDeathOrderKind(kind);
}

bool IsHardOrderKind(int32_t kind)
{
    switch (kind) {
    case ORDER_MOUNT: case ORDER_DISMOUNT: case ORDER_FORCED_DISMOUNT: case ORDER_USE_ABILITY:
    case ORDER_TOWER_TELEPORT: case ORDER_REAR_UP:
        return true;
    default:
        return false;
    }
}

bool IsInBuildingOrderKind(int32_t kind)
{
    return kind == ORDER_ATTACK || kind == ORDER_FINISH_SWING || kind == ORDER_CAST_SPELL ||
           (kind >= ORDER_ENTER_WATCHTOWER && kind <= ORDER_DIE_IN_TOWER);
}

void OrderSyncImage::Fill(const Order& order)
{
    // Starting from a blank order clears what an earlier Fill left, so words the kind does not use
    // count as zero.
    m_Image = Order();
    m_Image.m_Kind = order.m_Kind;
    m_Image.m_Priority = order.m_Priority;
    m_Image.m_bDirect = order.m_bDirect;
    m_Image.m_Modifier = order.m_Modifier;
    m_Image.m_Reserved = order.m_Reserved;
    // Both ends are included: copy(20, 20) takes one word, copy(20, 44) seven.
    auto copy = [&](uint32_t from, uint32_t to) {
        for (uint32_t offset = from; offset <= to; offset += 4)
            m_Image.SetInt(offset, order.GetInt(offset));
    };
    switch (order.m_Kind) {
    case ORDER_MOVE:
        copy(20, 44);  // 48 and 52 (the callback) stay zero
        break;
    case ORDER_ATTACK:
        copy(20, 40);
        break;
    case ORDER_GUARD:
        copy(20, 32);
        break;
    case ORDER_MOUNT: case ORDER_EXTINGUISH_FIRE: case ORDER_REPAIR: case ORDER_BUILD:
    case ORDER_PUSH_BOULDER: case ORDER_ACQUIRE_AT_BUILDING:
        copy(20, 20);
        break;
    case ORDER_GATHER_RICE: case ORDER_GATHER_WATER: case ORDER_CATCH_HORSE: case ORDER_WATER_RICE:
    case ORDER_TOWER_TELEPORT:
        copy(20, 28);
        break;
    case ORDER_PLACE_BUILDING:
        copy(20, 72);
        break;
    case ORDER_HORSE: case ORDER_RETURN_RICE: case ORDER_RETURN_WATER: case ORDER_FETCH_HORSE:
    case ORDER_TRAIN_AT_BUILDING: case ORDER_USE_ABILITY: case ORDER_PICK_UP: case ORDER_ENTER_WATCHTOWER:
    case ORDER_LEAVE_WATCHTOWER: case ORDER_FOLLOWER: case ORDER_ROAM:
        copy(20, 24);
        break;
    case ORDER_CAST_SPELL:
        copy(20, 40);
        break;
    // The remaining kinds contribute their header words alone.
    default:
        break;
    }
}

uint32_t OrderSyncImage::AddToChecksum(uint32_t checksum) const
{
    return ComputeSyncChecksum(m_Image.Bytes(), ORDER_BYTES, checksum);
}

void OrderSyncImage::AddTo(SyncChecksumSums& sums) const
{
    sums.Add(m_Image.Bytes(), ORDER_BYTES);
}

void OrderSyncImage::WriteToLog() const
{
    WriteSyncRecord(GAMELOG_ORDER, m_Image.Bytes(), ORDER_BYTES);
}
