/*
 * Keeps one unit's orders as a doubly linked stack: a new order goes on top, goes in just above
 * the base or replaces what is there, and popping resumes the order below. SetBaseOrder or Load
 * has to fill the stack before other orders can be placed. Where a start or resume callback runs,
 * it is asked before the stack changes, and the follow-up it fills is pushed afterwards. The
 * transition flag keeps such nested steps from running the callbacks again. CopyOrder, LinkAbove
 * and Unlink leave the size and the current pointer to their callers.
 */
#include "UnitsAndBuildings/OrderHandler.h"

#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_File.h"

int32_t OrderHandler::SetBaseOrder(int32_t capacity, const Order& order)
{
    Kill();
    // The capacity goes in after Kill, which zeroes it, and before CopyOrder, which checks it.
    m_MaxSize = capacity;
    OrderNode* node = CopyOrder(order);
    if (node == nullptr)
        return 0;
    m_Size = 1;
    m_pBase = m_pCurrent = node;
    return 1;
}

void OrderHandler::SetStartCallback(OrderStartCallback callback, void* user)
{
    m_pfnStart = callback;
    m_pStartUser = user;
}

void OrderHandler::ClearStartCallback() { SetStartCallback(nullptr, nullptr); }

void OrderHandler::SetResumeCallback(OrderResumeCallback callback, void* user)
{
    m_pfnResume = callback;
    m_pResumeUser = user;
}

void OrderHandler::ClearResumeCallback() { SetResumeCallback(nullptr, nullptr); }

OrderNode* OrderHandler::CopyOrder(const Order& order)
{
    if (!OrderManager::IsInitialised() || m_Size + 1 > m_MaxSize)
        return nullptr;
    OrderNode* node = OrderManager::AllocNode();
    if (node == nullptr)
        return nullptr;
    node->order = order;
    node->next = node->prev = nullptr;
    return node;
}

void OrderHandler::LinkAbove(OrderNode* node, OrderNode* below)
{
    node->prev = below;
    node->next = below->next;
    if (below->next != nullptr)
        below->next->prev = node;
    below->next = node;
}

void OrderHandler::Unlink(OrderNode* node)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void OrderHandler::PushFollowUp(const Order& followUp)
{
    m_bInTransition = 1;
    PushOrder(followUp, 0);
    m_bInTransition = 0;
}

int32_t OrderHandler::PushOrder(const Order& order, int32_t suppress)
{
    if (m_Size == 0 || m_pCurrent == nullptr)
        return 0;
    if (order.m_Kind == ORDER_IDLE || order.m_Kind == ORDER_HORSE || order.m_Kind == ORDER_FOLLOWER)
        return 0;
    if (IsBlocking(m_pCurrent) && !IsForcedOrderKind(order.m_Kind))
        return 0;
    Order followUp;
    int32_t answer = 0;
    if (m_pfnStart != nullptr && !m_bInTransition && !suppress)
        answer = m_pfnStart(m_pCurrent, order.m_Kind, &followUp, m_pStartUser, &order);
    OrderNode* node = CopyOrder(order);
    if (node == nullptr)
        return 0;
    LinkAbove(node, m_pCurrent);
    m_pCurrent = node;
    ++m_Size;
    // The follow-up lands above the new order and so runs first: with base and A on the stack,
    // pushing B with follow-up F gives base, A, B, F.
    if (answer)
        PushFollowUp(followUp);
    return 1;
}

int32_t OrderHandler::QueueOrder(const Order& order)
{
    if (m_Size == 0)
        return 0;
    if (m_Size == 1)
        return PushOrder(order, 0);
    // Hard and blocking are different tests: ORDER_USE_ABILITY is hard, so an order queued here
    // waits behind it, yet PushOrder may interrupt it.
    if (IsHardOrderKind(m_pCurrent->order.m_Kind) && !IsForcedOrderKind(order.m_Kind)) {
        // The hard order goes on; the new order runs after it.
        if (order.m_Kind == ORDER_MOUNT && m_pCurrent->order.m_Kind == ORDER_MOUNT &&
            order.GetInt(20) == m_pCurrent->order.GetInt(20)) {
            // A repeated mount of the same horse overwrites the running order in its node, so no
            // second mount waits behind it.
            m_pCurrent->order = order;
            return 1;
        }
        // The copy comes first so that a refusal leaves the stack untouched. It needs a spare
        // place even when the node only replaces the base, so a stack holding 10 of 10 refuses.
        OrderNode* node = CopyOrder(order);
        if (node == nullptr)
            return 0;
        if (IsBaseOrderKind(order.m_Kind)) {
            OrderNode* old = m_pBase;
            OrderNode* above = old->next;
            Unlink(old);
            OrderManager::FreeNode(old);
            node->next = above;
            node->prev = nullptr;
            above->prev = node;
            m_pBase = node;
        } else {
            // Everything between the base and the hard order is dropped: base, A, B, H with a new
            // order N becomes base, N, H, which is why the size is then 3.
            for (OrderNode* n = m_pBase->next; n != m_pCurrent;) {
                OrderNode* up = n->next;
                Unlink(n);
                OrderManager::FreeNode(n);
                n = up;
            }
            LinkAbove(node, m_pBase);
            m_Size = 3;
        }
        return 1;
    }
    Order followUp;
    int32_t answer = 0;
    // The callback is asked while the interrupted order is still on the stack. The flag set below
    // then keeps ClearOrders and PushOrder from asking it again for the same change.
    if (m_pfnStart != nullptr && !m_bInTransition)
        answer = m_pfnStart(m_pCurrent, order.m_Kind, &followUp, m_pStartUser, &order);
    m_bInTransition = 1;
    ClearOrders();
    const int32_t result = PushOrder(order, 0);
    m_bInTransition = 0;
    if (answer)
        PushFollowUp(followUp);
    return result;
}

int32_t OrderHandler::QueueBehind(const Order& order)
{
    if (m_Size == 0)
        return 0;
    if (m_Size == 1)
        return PushOrder(order, 0);
    if (IsBaseOrderKind(order.m_Kind))
        return 0;
    OrderNode* node = CopyOrder(order);
    if (node == nullptr)
        return 0;
    // Each call inserts right above the base, so orders queued this way run in the sequence given:
    // B and then C under a current order A makes base, C, B, A.
    LinkAbove(node, m_pBase);
    ++m_Size;
    return 1;
}

void OrderHandler::PopCurrent()
{
    // The base has nothing below it to resume, and the code further down reads the node below
    // without a null check.
    if (m_pCurrent == nullptr || m_pCurrent == m_pBase)
        return;
    OrderNode* finishing = m_pCurrent;
    OrderNode* below = finishing->prev;
    Order followUp;
    int32_t answer = 0;
    if (m_pfnResume != nullptr && !m_bInTransition)
        answer = m_pfnResume(finishing, below->order.m_Kind, &followUp, m_pResumeUser, below);
    // The callback may have changed the stack; the finishing node is still
    // the one to go.
    if (m_pCurrent == finishing) {
        m_pCurrent = finishing->prev;
        Unlink(finishing);
        OrderManager::FreeNode(finishing);
        --m_Size;
    }
    if (answer)
        PushFollowUp(followUp);
}

void OrderHandler::ClearOrders()
{
    if (m_pBase == nullptr)
        return;
    Order followUp;
    int32_t answer = 0;
    if (m_Size > 1) {
        if (m_pfnStart != nullptr && !m_bInTransition)
            answer = m_pfnStart(m_pCurrent, -1, &followUp, m_pStartUser, nullptr);
        // The next node is read before this one returns to the pool. The size counts down to 1,
        // which leaves the base.
        for (OrderNode* n = m_pBase->next; n != nullptr;) {
            OrderNode* up = n->next;
            OrderManager::FreeNode(n);
            --m_Size;
            n = up;
        }
        m_pBase->next = nullptr;
    }
    m_pCurrent = m_pBase;
    m_pBase->order.m_Priority = 1;
    if (answer)
        PushFollowUp(followUp);
}

// Drops the start callback but keeps the resume callback. SetBaseOrder and Load both begin with
// Kill, so SetStartCallback has to be called after them.
void OrderHandler::Kill()
{
    for (OrderNode* n = m_pBase; n != nullptr;) {
        OrderNode* up = n->next;
        OrderManager::FreeNode(n);
        --m_Size;
        n = up;
    }
    m_Size = 0;
    m_MaxSize = 0;
    m_pBase = m_pCurrent = nullptr;
    m_bInTransition = 0;
    m_pfnStart = nullptr;
    m_pStartUser = nullptr;
}

bool OrderHandler::IsBlocking(const OrderNode* node) const
{
    if (node == nullptr)
        return false;
    switch (node->order.m_Kind) {
    case ORDER_DISMOUNT: case ORDER_FORCED_DISMOUNT: case ORDER_DIE: case ORDER_CLEAR_ALL:
    case ORDER_TOWER_TELEPORT: case ORDER_DIE_IN_TOWER: case ORDER_REAR_UP: case ORDER_DIE_RIDING:
        return true;
    // A mount blocks only while the horse's rider, m_pClaimingRider ahead of m_pRider, is in
    // animation 30, 31 or 32. With no horse or no rider it can be interrupted.
    case ORDER_MOUNT: {
        const Unit* horse = GetObjectByHandle(node->order.GetTargetHandle(), 0);
        if (horse == nullptr)
            return false;
        const Unit* rider = horse->m_pClaimingRider != nullptr ? horse->m_pClaimingRider : horse->m_pRider;
        if (rider == nullptr)
            return false;
        const int32_t state = rider->GetAnimation();
        return state == 30 || state == 31 || state == 32;
    }
    default:
        return false;
    }
}

OrderNode* OrderHandler::GetOrderByIndex(int32_t i) const
{
    OrderNode* n = m_pCurrent;
    for (; n != nullptr && i > 0; --i)
        n = n->prev;
    return n;
}

int32_t OrderHandler::Save(Z_File& file) const
{
    // A stack of three orders takes 12 + 3 * 76 + 4 = 244 bytes.
    const int32_t head[3] = {m_Version, m_MaxSize, m_Size};
    if (!file.Write(head, 4, 3))
        return 0;
    for (const OrderNode* n = m_pBase; n != nullptr; n = n->next) {
        // The edit is made on a copy, so the live order keeps its token. A token holds only for
        // this run, so the file gets the callback's table index instead.
        Order saved = n->order;
        if (saved.m_Kind == ORDER_MOVE) {
            saved.SetInt(56, OrderManager::FindCallback(n->order.GetDoneCallback()));
            saved.SetInt(48, 0);
        }
        if (!file.Write(saved.Bytes(), ORDER_BYTES, 1))
            return 0;
    }
    return file.Write(&m_bInTransition, 4, 1) ? 1 : 0;
}

int32_t OrderHandler::Load(Z_File& file)
{
    Kill();
    int32_t head[3];
    if (!file.Read(head, 4, 3) || head[0] != ORDER_HANDLER_VERSION || head[1] < 0 ||
        head[1] > UNIT_ORDER_CAPACITY || head[2] < 0 || head[2] > head[1])
        return 0;
    m_MaxSize = head[1];
    const int32_t size = head[2];
    // Each node is linked as soon as it is made, so Kill can free those already read when a later
    // record fails.
    for (int32_t i = 0; i < size; ++i) {
        Order order;
        if (!file.Read(order.Bytes(), ORDER_BYTES, 1) || order.m_Kind < 0 || order.m_Kind >= ORDER_KIND_COUNT) {
            Kill();
            return 0;
        }
        if (order.m_Kind == ORDER_MOVE) {
            order.SetInt(48, 0);
            order.SetDoneCallback(OrderManager::GetCallback(order.GetInt(56)), order.GetInt(52));
            order.SetInt(56, 0);  // the table index lives only in the file
        }
        OrderNode* node = CopyOrder(order);
        if (node == nullptr) {
            Kill();
            return 0;
        }
        if (m_pCurrent == nullptr)
            m_pBase = node;
        else
            LinkAbove(node, m_pCurrent);
        m_pCurrent = node;
        ++m_Size;
    }
    int32_t transition = 0;
    if (!file.Read(&transition, 4, 1)) {
        Kill();
        return 0;
    }
    m_bInTransition = transition != 0 ? 1 : 0;
    return 1;
}
