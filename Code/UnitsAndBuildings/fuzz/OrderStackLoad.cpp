// A saved order stack from any bytes: Load either takes a whole valid record
// (at most ten orders of known kinds, the size within the capacity) or
// refuses it and leaves the stack killed; either way every node it took
// goes back to the pool.
#include "UnitsAndBuildings/OrderHandler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "z_standard/Z_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t ready = OrderManager::Init();
    if (!ready)
        std::abort();
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    OrderHandler stack;
    if (stack.Load(file)) {
        if (stack.GetSize() > stack.GetMaxSize() || stack.GetMaxSize() > UNIT_ORDER_CAPACITY)
            std::abort();
        for (int32_t i = 0; i < stack.GetSize(); ++i) {
            const OrderNode* n = stack.GetOrderByIndex(i);
            if (n == nullptr || n->order.m_Kind < 0 || n->order.m_Kind >= ORDER_KIND_COUNT)
                std::abort();
        }
        if (OrderManager::GetUsedCount() != static_cast<uint32_t>(stack.GetSize()))
            std::abort();
    } else if (stack.GetSize() != 0 || OrderManager::GetUsedCount() != 0) {
        std::abort();
    }
    stack.Kill();
    if (OrderManager::GetUsedCount() != 0)
        std::abort();
    return 0;
}
