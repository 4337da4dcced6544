// A unit's order stack. The bottom node is the base order (what the unit
// does when it has nothing else to do), the top node the current order.
// Nodes come from the shared pool of the order manager; a stack holds at
// most m_MaxSize nodes (10 for every unit). Operations answer 1 when the
// order was placed and 0 when it was refused (a full stack or pool, a killed
// stack, a kind the rules refuse or a blocking current order); a refused
// operation leaves the stack as it was, except that PushOrder may already
// have run the start callback and QueueOrder's normal path has already
// cleared the stack.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/Order.h"

class Z_File;

// Run before an order is pushed or given, and when the stack is cleared
// (incoming kind -1, no incoming order): (current node, incoming kind,
// follow-up to fill, user value, incoming order or null). A non-zero answer
// pushes the filled follow-up on top once the operation is done.
typedef int32_t (*OrderStartCallback)(OrderNode* current, int32_t kind, Order* followUp, void* user,
                                      const Order* incoming);
// Run when the current order is popped: (finishing node, kind of the order
// that resumes, follow-up to fill, user value, node that resumes).
typedef int32_t (*OrderResumeCallback)(OrderNode* finishing, int32_t kind, Order* followUp, void* user,
                                       OrderNode* resuming);

constexpr int32_t ORDER_HANDLER_VERSION = 100;
constexpr int32_t UNIT_ORDER_CAPACITY = 10;

class OrderHandler
{
public:
    OrderHandler() = default;
    ~OrderHandler() { Kill(); }
    OrderHandler(const OrderHandler&) = delete;
    OrderHandler& operator=(const OrderHandler&) = delete;

    // Kill, then the order becomes the only node (base and current) of a
    // stack of the capacity. 0 when no node could be had.
    int32_t SetBaseOrder(int32_t capacity, const Order& order);
    void SetStartCallback(OrderStartCallback callback, void* user);
    void ClearStartCallback();
    void SetResumeCallback(OrderResumeCallback callback, void* user);
    void ClearResumeCallback();

    // The order runs now; the interrupted one resumes after it. With
    // suppress set the start callback is not run.
    int32_t PushOrder(const Order& order, int32_t suppress);
    // The normal way to give an order: replaces what the unit is doing.
    int32_t QueueOrder(const Order& order);
    // The order runs after every order now on the stack, before the base.
    int32_t QueueBehind(const Order& order);
    // Finishes the current order (never the base).
    void PopCurrent();
    // Drops everything above the base; the base's priority becomes 1.
    void ClearOrders();
    // Frees every node; no order can be added until SetBaseOrder.
    void Kill();

    // A node holding a copy of the order (not linked), or null when the
    // stack is full or the pool has no node.
    OrderNode* CopyOrder(const Order& order);
    bool IsBlocking(const OrderNode* node) const;
    // i = 0 is the current order, m_Size - 1 the base; i below m_Size.
    OrderNode* GetOrderByIndex(int32_t i) const;
    OrderNode* GetNodeBelowCurrent() const { return m_pCurrent ? m_pCurrent->prev : nullptr; }

    int32_t GetSize() const { return m_Size; }
    int32_t GetMaxSize() const { return m_MaxSize; }
    OrderNode* GetBase() const { return m_pBase; }
    OrderNode* GetCurrent() const { return m_pCurrent; }
    int32_t IsInTransition() const { return m_bInTransition; }

    // The saved record: version, capacity, size, the orders from the base up
    // (move callbacks as table indices, -1 for one not in the table) and the
    // transition flag. Load refuses (0, stack killed) a short record, another
    // version, a size above the capacity or a capacity above 10, and an order
    // kind outside the table.
    int32_t Save(Z_File& file) const;
    int32_t Load(Z_File& file);

private:
    void LinkAbove(OrderNode* node, OrderNode* below);
    void Unlink(OrderNode* node);
    void PushFollowUp(const Order& followUp);

    int32_t m_MaxSize = 0;
    int32_t m_Size = 0;
    OrderNode* m_pBase = nullptr;
    OrderNode* m_pCurrent = nullptr;
    int32_t m_bInTransition = 0;
    OrderStartCallback m_pfnStart = nullptr;
    void* m_pStartUser = nullptr;
    OrderResumeCallback m_pfnResume = nullptr;
    void* m_pResumeUser = nullptr;
    int32_t m_Version = ORDER_HANDLER_VERSION;
};
