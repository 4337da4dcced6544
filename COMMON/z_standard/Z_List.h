// Z_List: the engine's general-purpose doubly linked list.
//
// Nodes come from a private pool that grows in blocks (the first block holds
// m_BlockSize nodes, every later one m_Growth) and is only released by
// RemoveAll, Destroy, Init and FreeNodes, so adding and removing never call
// the allocator once the pool is large enough. Releasing a list releases its
// nodes (running the payload's destructor), never the objects that pointer
// payloads point to. The list carries one iteration cursor and a quicksort
// whose tie order is fixed (lockstep code relies on it; it is not stable).
//
// A list is used by one thread at a time.
#pragma once

#include "z_standard/Z_Memory.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// Payload of lists sorted by SortByKey: an item and its sort key.
struct Z_KeyedItem {
    void* m_pItem = nullptr;
    float m_Key = 0.0f;
};

template <class T>
class Z_List {
public:
    struct Node {
        Node* m_pNext = nullptr;
        Node* m_pPrev = nullptr;
        T m_Data{};

        Node* Next() const { return m_pNext; }
        Node* Prev() const { return m_pPrev; }
        T& Data() { return m_Data; }
        const T& Data() const { return m_Data; }
    };

    constexpr Z_List() = default;
    Z_List(const Z_List&) = delete;
    Z_List& operator=(const Z_List&) = delete;
    ~Z_List() { Destroy(); }

    // Frees all blocks and starts again with the given block sizes. A block
    // size of 0 is taken as 1; a growth of 0 makes a list of fixed capacity.
    void Init(uint32_t blockSize, uint32_t growth) {
        FreeNodes();
        ClearLinks();
        m_BlockSize = blockSize != 0 ? blockSize : 1;
        m_Growth = growth;
    }

    // A node from the pool with cleared links (the payload is left as the pool
    // holds it). Never fails.
    Node* NewNode() {
        if (m_FreeHead == nullptr) {
            GrowPool();
        }
        Node* node = m_FreeHead;
        m_FreeHead = node->m_pNext;
        if (m_FreeHead == nullptr) {
            m_FreeTail = nullptr;
        }
        node->m_pNext = nullptr;
        node->m_pPrev = nullptr;
        return node;
    }

    Node* AddTail(const T& payload) {
        Node* node = NewNode();
        node->m_Data = payload;
        LinkTail(node);
        ++m_Count;
        return node;
    }

    Node* AddHead(const T& payload) {
        Node* node = NewNode();
        node->m_Data = payload;
        node->m_pPrev = nullptr;
        node->m_pNext = m_Head;
        if (m_Head != nullptr) {
            m_Head->m_pPrev = node;
        } else {
            m_Tail = node;
        }
        m_Head = node;
        ++m_Count;
        return node;
    }

    // Links a new node before the given one (a null node appends).
    Node* InsertBefore(const T& payload, Node* before) {
        if (before == nullptr) {
            return AddTail(payload);
        }
        Node* node = NewNode();
        node->m_Data = payload;
        node->m_pNext = before;
        node->m_pPrev = before->m_pPrev;
        if (before->m_pPrev != nullptr) {
            before->m_pPrev->m_pNext = node;
        } else {
            m_Head = node;
        }
        before->m_pPrev = node;
        ++m_Count;
        return node;
    }

    // Links an existing node at the tail (does not count it).
    void LinkTail(Node* node) {
        node->m_pNext = nullptr;
        node->m_pPrev = m_Tail;
        if (m_Tail != nullptr) {
            m_Tail->m_pNext = node;
        } else {
            m_Head = node;
        }
        m_Tail = node;
    }

    // Clears the node's payload and returns it to the pool.
    void FreeNode(Node* node) {
        node->m_Data = T{};
        ReturnToPool(node);
    }

    // Unlinks the node and returns it to the pool. When it is the cursor, the
    // cursor moves to the next node.
    void RemoveNode(Node* node) {
        if (node == nullptr) {
            return;
        }
        if (node == m_Cursor) {
            m_Cursor = node->m_pNext;
        }
        Unlink(node);
        ReturnToPool(node);
        --m_Count;
    }

    // The head's payload, removed from the list; a cleared payload when the
    // list is empty.
    T RemoveHead() {
        Node* node = m_Head;
        if (node == nullptr) {
            return T{};
        }
        if (node == m_Cursor) {
            m_Cursor = node->m_pNext;
        }
        Unlink(node);
        T payload = std::move(node->m_Data);
        node->m_Data = T{};
        ReturnToPool(node);
        --m_Count;
        return payload;
    }

    // Iteration with the built-in cursor. First sets the cursor and *node to
    // the head; Next advances *node to its next node and sets the cursor to
    // it. Both return the node's payload, or a cleared payload at the end.
    // A loop that removes the current node continues from GetCursor().
    T First(Node** node) {
        m_Cursor = m_Head;
        if (node != nullptr) {
            *node = m_Head;
        }
        return m_Head != nullptr ? m_Head->m_Data : T{};
    }

    T Next(Node** node) {
        if (node == nullptr || *node == nullptr) {
            return T{};
        }
        *node = (*node)->m_pNext;
        m_Cursor = *node;
        return *node != nullptr ? (*node)->m_Data : T{};
    }

    T GetItem(const Node* node) const { return node != nullptr ? node->m_Data : T{}; }

    Node* GetHead() const { return m_Head; }
    Node* GetTail() const { return m_Tail; }
    Node* GetCursor() const { return m_Cursor; }
    void SetCursor(Node* node) { m_Cursor = node; }
    uint32_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    uint32_t GetBlockCount() const { return m_BlockCount; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetGrowth() const { return m_Growth; }

    // Releases every node block, running the payload's destructor on every
    // node of every block. Callers reset the other fields.
    void FreeNodes() {
        while (m_Blocks != nullptr) {
            Block* block = m_Blocks;
            m_Blocks = block->m_pNext;
            for (uint32_t i = 0; i < block->m_NodeCount; ++i) {
                block->m_pNodes[i].~Node();
            }
            Z_Free(block->m_pNodes);
            Z_Free(block);
        }
        m_BlockCount = 0;
    }

    // The form for pointer payloads: releases the blocks, never what the
    // payloads point to.
    void DeleteAll() { FreeNodes(); }

    // Empties the list and releases the pool; keeps the block sizes.
    void RemoveAll() {
        FreeNodes();
        ClearLinks();
    }

    // Empties the list and releases the pool; block sizes become 0.
    void Destroy() {
        FreeNodes();
        ClearLinks();
        m_BlockSize = 0;
        m_Growth = 0;
    }

    // Sorts (item, float key) payloads by key; nothing for an empty list.
    void SortByKey(bool ascending = true)
        requires std::is_same_v<T, Z_KeyedItem>
    {
        if (m_Head == nullptr) {
            return;
        }
        SortBy([](const T& a) { return a.m_Key; }, ascending);
    }

    // Sorts pointer payloads by a signed 32-bit member of the pointed record;
    // nothing for fewer than two nodes. A null payload sorts as the lowest key.
    template <class R>
    void SortByMember(int32_t R::*member, bool ascending = true)
        requires std::is_pointer_v<T>
    {
        if (m_Count < 2) {
            return;
        }
        SortBy(
            [member](const T& p) -> int32_t {
                return p != nullptr ? static_cast<const R*>(p)->*member : INT32_MIN;
            },
            ascending);
    }

    // The sort with any key; the key type needs < and >.
    template <class KeyOf>
    void SortBy(KeyOf keyOf, bool ascending = true) {
        if (m_Count < 2) {
            return;
        }
        Sorter<KeyOf> sorter{this, keyOf, ascending};
        sorter.Sort(&m_Head, m_Tail, 0, static_cast<int64_t>(m_Count) - 1);
    }

private:
    struct Block {
        Block* m_pNext;
        uint32_t m_NodeCount;
        Node* m_pNodes;
    };

    static constexpr int64_t kInsertionSortLimit = 16;

    void ClearLinks() {
        m_Head = nullptr;
        m_Tail = nullptr;
        m_FreeHead = nullptr;
        m_FreeTail = nullptr;
        m_Blocks = nullptr;
        m_Cursor = nullptr;
        m_Count = 0;
        m_BlockCount = 0;
    }

    void GrowPool() {
        uint32_t n = m_BlockCount == 0 ? m_BlockSize : m_Growth;
        if (n == 0) {
            // A full list of fixed capacity: its owner promised never to get
            // here; growing by one first block keeps the add from failing.
            n = m_BlockSize != 0 ? m_BlockSize : 1;
        }
        Block* block = static_cast<Block*>(Z_Alloc(sizeof(Block)));
        Node* nodes = static_cast<Node*>(Z_Calloc(n, sizeof(Node)));
        for (uint32_t i = 0; i < n; ++i) {
            new (&nodes[i]) Node();
        }
        block->m_pNext = m_Blocks;
        block->m_NodeCount = n;
        block->m_pNodes = nodes;
        m_Blocks = block;
        ++m_BlockCount;
        // Pushed in order onto the front of the free pool, so the new block's
        // nodes are handed out from its last node backwards.
        for (uint32_t i = 0; i < n; ++i) {
            nodes[i].m_pPrev = nullptr;
            nodes[i].m_pNext = m_FreeHead;
            if (m_FreeHead == nullptr) {
                m_FreeTail = &nodes[i];
            }
            m_FreeHead = &nodes[i];
        }
    }

    void ReturnToPool(Node* node) {
        node->m_pPrev = nullptr;
        node->m_pNext = m_FreeHead;
        if (m_FreeHead == nullptr) {
            m_FreeTail = node;
        }
        m_FreeHead = node;
    }

    void Unlink(Node* node) {
        if (node->m_pPrev != nullptr) {
            node->m_pPrev->m_pNext = node->m_pNext;
        } else {
            m_Head = node->m_pNext;
        }
        if (node->m_pNext != nullptr) {
            node->m_pNext->m_pPrev = node->m_pPrev;
        } else {
            m_Tail = node->m_pPrev;
        }
    }

    template <class KeyOf>
    struct Sorter {
        Z_List* list;
        KeyOf keyOf;
        bool ascending;

        // a before b in the sort order: a < b ascending, a > b descending.
        template <class K>
        bool Before(const K& a, const K& b) const {
            return ascending ? a < b : a > b;
        }
        template <class K>
        bool After(const K& a, const K& b) const {
            return ascending ? a > b : a < b;
        }

        static void SwapPayloads(Node* a, Node* b) {
            using std::swap;
            swap(a->m_Data, b->m_Data);
        }

        // Sorts the nodes lo..hi; *firstLink holds the range's first node
        // (the list's head link or the next link of the node before the
        // range) and last is the range's last node (kept up to date).
        void Sort(Node** firstLink, Node*& last, int64_t lo, int64_t hi) {
            while (hi - lo + 1 > kInsertionSortLimit) {
                Node* first = *firstLink;
                Node* second = first->m_pNext;
                // Median of three over the first, second and last nodes.
                if (After(keyOf(first->m_Data), keyOf(second->m_Data))) {
                    SwapPayloads(first, second);
                }
                if (After(keyOf(first->m_Data), keyOf(last->m_Data))) {
                    SwapPayloads(first, last);
                }
                if (After(keyOf(second->m_Data), keyOf(last->m_Data))) {
                    SwapPayloads(second, last);
                }
                Node* pivotNode = last->m_pPrev;
                SwapPayloads(second, pivotNode);
                const auto pivot = keyOf(pivotNode->m_Data);

                // Partition by payload swaps; the first node and the pivot
                // node stop the scans.
                Node* i = first;
                int64_t ii = lo;
                Node* j = pivotNode;
                int64_t jj = hi - 1;
                for (;;) {
                    do {
                        i = i->m_pNext;
                        ++ii;
                    } while (ii < hi - 1 && Before(keyOf(i->m_Data), pivot));
                    do {
                        j = j->m_pPrev;
                        --jj;
                    } while (jj > lo && After(keyOf(j->m_Data), pivot));
                    if (ii >= jj) {
                        break;
                    }
                    SwapPayloads(i, j);
                }
                SwapPayloads(i, pivotNode);

                // Left part recursively, then go on with the right part.
                Node* leftLast = i->m_pPrev;
                Sort(firstLink, leftLast, lo, ii - 1);
                firstLink = &i->m_pNext;
                lo = ii + 1;
            }
            if (hi > lo) {
                InsertionSort(firstLink, last);
            }
        }

        // Relinking insertion sort of a short range.
        void InsertionSort(Node** firstLink, Node*& last) {
            Node* q = *firstLink;
            while (q != last) {
                Node* p = q->m_pNext;
                if (!After(keyOf(q->m_Data), keyOf(p->m_Data))) {
                    q = p;
                    continue;
                }
                // Unlink p.
                Node* after = p->m_pNext;
                q->m_pNext = after;
                if (after != nullptr) {
                    after->m_pPrev = q;
                } else {
                    list->m_Tail = q;
                }
                if (p == last) {
                    last = q;
                }
                // Insert it before the first node whose key is not before p's
                // (q at the latest).
                Node* t = *firstLink;
                while (Before(keyOf(t->m_Data), keyOf(p->m_Data))) {
                    t = t->m_pNext;
                }
                p->m_pNext = t;
                p->m_pPrev = t->m_pPrev;
                if (t == *firstLink) {
                    *firstLink = p;
                } else {
                    t->m_pPrev->m_pNext = p;
                }
                t->m_pPrev = p;
                // Go on from q, which is now followed by p's old successor.
            }
        }
    };

    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
    Node* m_FreeHead = nullptr;
    Node* m_FreeTail = nullptr;
    Block* m_Blocks = nullptr;
    Node* m_Cursor = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_BlockCount = 0;
    uint32_t m_BlockSize = 128;
    uint32_t m_Growth = 128;
};
