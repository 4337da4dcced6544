#include "UnitsAndBuildings/OrderManager.h"

#include <new>

namespace {

// The node block, a stack of free nodes (the most recently freed on top)
// and one in-use flag per node. Which node an order lands in is never
// visible to the simulation or in saved games, so the free and used lists
// need no order beyond reusing the latest freed node first.
OrderNode* sOrderNodes = nullptr;
OrderNode** sOrderFreeStack = nullptr;
uint8_t* sOrderInUse = nullptr;
uint32_t sOrderFreeCount = 0;
OrderCallback sOrderCallbackTable[ORDER_CALLBACK_COUNT] = {};

}  // namespace

int32_t OrderManager::Init()
{
    Shutdown();
    sOrderNodes = new (std::nothrow) OrderNode[ORDER_POOL_SIZE];
    sOrderFreeStack = new (std::nothrow) OrderNode*[ORDER_POOL_SIZE];
    sOrderInUse = new (std::nothrow) uint8_t[ORDER_POOL_SIZE];
    if (sOrderNodes == nullptr || sOrderFreeStack == nullptr || sOrderInUse == nullptr) {
        Shutdown();
        return 0;
    }
    FreeAll();
    return 1;
}

void OrderManager::Shutdown()
{
    delete[] sOrderNodes;
    delete[] sOrderFreeStack;
    delete[] sOrderInUse;
    sOrderNodes = nullptr;
    sOrderFreeStack = nullptr;
    sOrderInUse = nullptr;
    sOrderFreeCount = 0;
}

void OrderManager::FreeAll()
{
    if (sOrderNodes == nullptr)
        return;
    // The first node in address order is handed out first.
    for (uint32_t i = 0; i < ORDER_POOL_SIZE; ++i) {
        sOrderNodes[i] = OrderNode();
        sOrderInUse[i] = 0;
        sOrderFreeStack[i] = &sOrderNodes[ORDER_POOL_SIZE - 1 - i];
    }
    sOrderFreeCount = ORDER_POOL_SIZE;
}

int32_t OrderManager::IsInitialised() { return sOrderNodes != nullptr ? 1 : 0; }

OrderNode* OrderManager::AllocNode()
{
    if (sOrderNodes == nullptr || sOrderFreeCount == 0)
        return nullptr;
    OrderNode* node = sOrderFreeStack[--sOrderFreeCount];
    sOrderInUse[node - sOrderNodes] = 1;
    node->next = node->prev = nullptr;
    return node;
}

void OrderManager::FreeNode(OrderNode* node)
{
    if (sOrderNodes == nullptr || node < sOrderNodes || node >= sOrderNodes + ORDER_POOL_SIZE)
        return;
    const uint32_t i = static_cast<uint32_t>(node - sOrderNodes);
    if (!sOrderInUse[i])
        return;
    sOrderInUse[i] = 0;
    node->order = Order();
    node->next = node->prev = nullptr;
    sOrderFreeStack[sOrderFreeCount++] = node;
}

uint32_t OrderManager::GetFreeCount() { return sOrderFreeCount; }
uint32_t OrderManager::GetUsedCount() { return sOrderNodes ? ORDER_POOL_SIZE - sOrderFreeCount : 0; }

void OrderManager::SetCallback(int32_t index, OrderCallback callback)
{
    if (index >= 0 && index < ORDER_CALLBACK_COUNT) {
        sOrderCallbackTable[index] = callback;
        GetOrderCallbackToken(callback);
    }
}

OrderCallback OrderManager::GetCallback(int32_t index)
{
    return index >= 0 && index < ORDER_CALLBACK_COUNT ? sOrderCallbackTable[index] : nullptr;
}

int32_t OrderManager::FindCallback(OrderCallback callback)
{
    if (callback == nullptr)
        return -1;
    for (int32_t i = 0; i < ORDER_CALLBACK_COUNT; ++i)
        if (sOrderCallbackTable[i] == callback)
            return i;
    return -1;
}
