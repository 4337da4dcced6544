#include "Units/OrderManager.h"

#include <new>

namespace {

// The node block, a stack of free nodes (the most recently freed on top)
// and one in-use flag per node. Which node an order lands in is never
// visible to the simulation or in saved games, so the free and used lists
// need no order beyond reusing the latest freed node first.
OrderNode* sNodes = nullptr;
OrderNode** sFree = nullptr;
uint8_t* sInUse = nullptr;
uint32_t sFreeCount = 0;
OrderCallback sTable[ORDER_CALLBACK_COUNT] = {};

}  // namespace

int32_t OrderManager::Init()
{
    Shutdown();
    sNodes = new (std::nothrow) OrderNode[ORDER_POOL_SIZE];
    sFree = new (std::nothrow) OrderNode*[ORDER_POOL_SIZE];
    sInUse = new (std::nothrow) uint8_t[ORDER_POOL_SIZE];
    if (sNodes == nullptr || sFree == nullptr || sInUse == nullptr) {
        Shutdown();
        return 0;
    }
    FreeAll();
    return 1;
}

void OrderManager::Shutdown()
{
    delete[] sNodes;
    delete[] sFree;
    delete[] sInUse;
    sNodes = nullptr;
    sFree = nullptr;
    sInUse = nullptr;
    sFreeCount = 0;
}

void OrderManager::FreeAll()
{
    if (sNodes == nullptr)
        return;
    // The first node in address order is handed out first.
    for (uint32_t i = 0; i < ORDER_POOL_SIZE; ++i) {
        sNodes[i] = OrderNode();
        sInUse[i] = 0;
        sFree[i] = &sNodes[ORDER_POOL_SIZE - 1 - i];
    }
    sFreeCount = ORDER_POOL_SIZE;
}

int32_t OrderManager::IsInitialised() { return sNodes != nullptr ? 1 : 0; }

OrderNode* OrderManager::AllocNode()
{
    if (sNodes == nullptr || sFreeCount == 0)
        return nullptr;
    OrderNode* node = sFree[--sFreeCount];
    sInUse[node - sNodes] = 1;
    node->next = node->prev = nullptr;
    return node;
}

void OrderManager::FreeNode(OrderNode* node)
{
    if (sNodes == nullptr || node < sNodes || node >= sNodes + ORDER_POOL_SIZE)
        return;
    const uint32_t i = static_cast<uint32_t>(node - sNodes);
    if (!sInUse[i])
        return;
    sInUse[i] = 0;
    node->order = Order();
    node->next = node->prev = nullptr;
    sFree[sFreeCount++] = node;
}

uint32_t OrderManager::GetFreeCount() { return sFreeCount; }
uint32_t OrderManager::GetUsedCount() { return sNodes ? ORDER_POOL_SIZE - sFreeCount : 0; }

void OrderManager::SetCallback(int32_t index, OrderCallback callback)
{
    if (index >= 0 && index < ORDER_CALLBACK_COUNT) {
        sTable[index] = callback;
        GetOrderCallbackToken(callback);
    }
}

OrderCallback OrderManager::GetCallback(int32_t index)
{
    return index >= 0 && index < ORDER_CALLBACK_COUNT ? sTable[index] : nullptr;
}

int32_t OrderManager::FindCallback(OrderCallback callback)
{
    if (callback == nullptr)
        return -1;
    for (int32_t i = 0; i < ORDER_CALLBACK_COUNT; ++i)
        if (sTable[i] == callback)
            return i;
    return -1;
}
