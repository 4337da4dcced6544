// The shared pool of order nodes that every unit's order stack draws from
// (20,000 nodes for the whole game: every unit of a full unit pool can hold
// a whole stack of ten orders), and the table of the seven move-completion
// callbacks under which saved games store a move's callback.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"

constexpr uint32_t ORDER_POOL_SIZE = 20000;
constexpr int32_t ORDER_CALLBACK_COUNT = 7;

// Indices of the move-completion callbacks.
enum OrderCallbackIndex : int32_t {
    ORDER_CALLBACK_PLACE_BUILDING = 0,
    ORDER_CALLBACK_RICE_WALK = 1,
    ORDER_CALLBACK_WATERING_WALK = 2,
    ORDER_CALLBACK_BUILDING_DOOR = 3,
    ORDER_CALLBACK_PICK_UP = 4,
    ORDER_CALLBACK_CLAIM_HORSE = 5,
    ORDER_CALLBACK_HORSE_WALK = 6,
};

class OrderManager
{
public:
    // Shutdown, then one block of zeroed nodes, all free; 1 on success, 0
    // when the block cannot be allocated.
    static int32_t Init();
    // Frees the block; nothing when it is not running.
    static void Shutdown();
    // When a game ends: every used node back to the free list.
    static void FreeAll();
    static int32_t IsInitialised();

    // A free node, or null when the manager is not running or none is free.
    // The node most recently freed is handed out first.
    static OrderNode* AllocNode();
    // The node's order is zeroed and the node goes back to the free list; a
    // node that is not in use is left alone.
    static void FreeNode(OrderNode* node);
    static uint32_t GetFreeCount();
    static uint32_t GetUsedCount();

    static void SetCallback(int32_t index, OrderCallback callback);
    static OrderCallback GetCallback(int32_t index);
    // 0..6, or -1 when the callback is not in the table.
    static int32_t FindCallback(OrderCallback callback);
};
