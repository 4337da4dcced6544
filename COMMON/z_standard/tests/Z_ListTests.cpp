/*
 * Pins down the behaviour of a doubly linked list whose nodes come from pooled blocks: when blocks
 * are added and released, how nodes are linked, how the iteration cursor survives removals, and
 * the exact order its sorts leave. Tests that look at the whole order read it back through one
 * helper that also verifies the links, so a sort or removal that damages the chain fails there
 * too. The sort tests run a second copy of the algorithm on an array and compare ids, because the
 * position of equal keys is part of the expected result. Allocation checks compare snapshots of a
 * counter and not absolute values.
 */
#include "z_standard/Z_List.h"

#include "z_standard/Z_String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using IntList = Z_List<intptr_t>;

// Checks links, head, tail and count, and returns the payloads in order.
template <class T>
std::vector<T> Contents(const Z_List<T>& list) {
    std::vector<T> out;
    const typename Z_List<T>::Node* prev = nullptr;
    for (auto* node = list.GetHead(); node != nullptr; node = node->Next()) {
        EXPECT_EQ(node->Prev(), prev);
        out.push_back(node->Data());
        prev = node;
    }
    // After the walk prev is the last node reached, or null for an empty list, so this one check
    // covers both cases.
    EXPECT_EQ(list.GetTail(), prev);
    EXPECT_EQ(out.size(), list.GetCount());
    return out;
}

TEST(Z_ListTest, PoolGrowsAtTheBlockBoundary) {
    IntList list;
    EXPECT_EQ(list.GetBlockCount(), 0u);
    uint64_t before = Z_GetAllocationCount();
    auto* first = list.AddTail(0);
    EXPECT_EQ(list.GetBlockCount(), 1u);
    auto* second = list.AddTail(1);
    // The nodes of a new block are handed out from its last node backwards.
    EXPECT_EQ(second + 1, first);
    // Two nodes are in use already; these 126 bring the total to 128, exactly one default block.
    for (intptr_t i = 2; i < 128; ++i) {
        list.AddTail(i);
    }
    EXPECT_EQ(list.GetBlockCount(), 1u);
    uint64_t afterFirstBlock = Z_GetAllocationCount();
    list.AddTail(128);
    EXPECT_EQ(list.GetBlockCount(), 2u);
    EXPECT_GT(Z_GetAllocationCount(), afterFirstBlock);
    EXPECT_GT(afterFirstBlock, before);
    EXPECT_EQ(list.GetCount(), 129u);

    // Removing and adding again reuses the pool.
    uint64_t warm = Z_GetAllocationCount();
    // The first round drains 129 nodes, and every round then adds 256, which is exactly 2 x 128.
    // The two existing blocks suffice, so the allocation count must not move.
    for (int round = 0; round < 10; ++round) {
        while (!list.IsEmpty()) {
            list.RemoveHead();
        }
        for (intptr_t i = 0; i < 256; ++i) {
            list.AddHead(i);
        }
    }
    EXPECT_EQ(Z_GetAllocationCount(), warm);
    EXPECT_EQ(list.GetBlockCount(), 2u);

    // RemoveAll gives the blocks back but keeps the configured block size; Destroy clears that as
    // well.
    list.RemoveAll();
    EXPECT_EQ(list.GetBlockCount(), 0u);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetBlockSize(), 128u);
    list.Destroy();
    EXPECT_EQ(list.GetBlockSize(), 0u);
}

TEST(Z_ListTest, InitSetsBlockSizes) {
    IntList list;
    // A first block size of 0 is raised to 1, while later blocks hold 5 nodes. Value 1 fills the
    // first block, 2 to 6 fill the second, and 7 needs a third.
    list.Init(0, 5);
    EXPECT_EQ(list.GetBlockSize(), 1u);
    EXPECT_EQ(list.GetGrowth(), 5u);
    list.AddTail(1);
    EXPECT_EQ(list.GetBlockCount(), 1u);
    list.AddTail(2);
    EXPECT_EQ(list.GetBlockCount(), 2u);
    for (intptr_t i = 3; i <= 6; ++i) {
        list.AddTail(i);
    }
    EXPECT_EQ(list.GetBlockCount(), 2u);
    list.AddTail(7);
    EXPECT_EQ(list.GetBlockCount(), 3u);

    // A fixed-capacity list keeps its one block.
    IntList fixed;
    fixed.Init(64, 0);
    for (intptr_t i = 0; i < 64; ++i) {
        fixed.AddTail(i);
    }
    EXPECT_EQ(fixed.GetBlockCount(), 1u);
    // Removing before adding keeps the count at 64 or below, so the freed node is there to be
    // reused.
    for (int i = 0; i < 1000; ++i) {
        fixed.RemoveHead();
        fixed.AddTail(i);
    }
    EXPECT_EQ(fixed.GetBlockCount(), 1u);
    // Past its capacity it still never fails.
    fixed.AddTail(99);
    EXPECT_EQ(fixed.GetCount(), 65u);
}

TEST(Z_ListTest, LinkingOperations) {
    IntList list;
    // On an empty list the result is a zero payload, which for integers looks the same as a stored
    // 0.
    EXPECT_EQ(list.RemoveHead(), 0);
    auto* b = list.AddTail(2);
    list.AddHead(1);
    list.AddTail(4);
    list.InsertBefore(3, list.GetTail());
    list.InsertBefore(0, list.GetHead());
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{0, 1, 2, 3, 4}));
    // The node pointer taken at the first insertion must still be valid here: later insertions
    // relink nodes but don't move them.
    list.RemoveNode(b);
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{0, 1, 3, 4}));
    // This 0 is the stored head value, not the empty-list result; the contents checked below
    // confirm that a node went away.
    EXPECT_EQ(list.RemoveHead(), 0);
    list.RemoveNode(list.GetTail());
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1, 3}));
    EXPECT_EQ(list.GetItem(nullptr), 0);
    EXPECT_EQ(list.GetItem(list.GetHead()), 1);
}

TEST(Z_ListTest, RemovingTheCursorDuringIteration) {
    IntList list;
    for (intptr_t i = 1; i <= 6; ++i) {
        list.AddTail(i);
    }
    // Remove the even values while iterating.
    std::vector<intptr_t> seen;
    IntList::Node* node = nullptr;
    intptr_t value = list.First(&node);
    while (node != nullptr) {
        seen.push_back(value);
        if (value % 2 == 0) {
            // Removing the cursor's node moves the cursor to its successor, so the loop picks it
            // up from there. Calling Next as well would skip an element: after removing 2 the
            // cursor is already on 3. Removing the tail 6 leaves a null cursor, which ends the
            // loop.
            list.RemoveNode(node);
            node = list.GetCursor();
            value = list.GetItem(node);
        } else {
            value = list.Next(&node);
        }
    }
    EXPECT_EQ(seen, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1, 3, 5}));

    // RemoveHead of the cursor moves it on as well.
    list.First(&node);
    list.RemoveHead();
    EXPECT_EQ(list.GetCursor(), list.GetHead());
    EXPECT_EQ(list.GetItem(list.GetCursor()), 3);
}

TEST(Z_ListTest, StringPayloadsAreDestroyed) {
    Z_List<Z_String> list;
    list.Init(2, 2);
    for (int i = 0; i < 7; ++i) {
        list.AddTail(Z_String("item %d", i));
    }
    EXPECT_EQ(list.RemoveHead().GetUtf8(), "item 0");
    list.RemoveNode(list.GetHead());
    // These are copies of the strings, independent of the nodes. Two of the seven were removed,
    // which leaves five for RemoveAll to destroy.
    auto values = Contents(list);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].GetUtf8(), "item 2");
    list.RemoveAll();  // the sanitizer build checks that nothing leaks
}

// --- Sorting -------------------------------------------------------------

// The same quicksort on an array: median of three over the first, second and
// last elements, payload swaps, and the insertion sort for ranges of at most
// 16 that puts an element before the first one whose key is not below it.
struct Item {
    float key;
    // The input position, which tells items with equal keys apart after sorting.
    int id;
};

void ReferenceSort(std::vector<Item>& a, int lo, int hi, bool ascending) {
    // Both comparisons are strict, so equal keys count as neither before nor after. The partition
    // scans therefore stop on them.
    auto after = [ascending](float x, float y) { return ascending ? x > y : x < y; };
    auto before = [ascending](float x, float y) { return ascending ? x < y : x > y; };
    while (hi - lo + 1 > 16) {
        if (after(a[lo].key, a[lo + 1].key)) std::swap(a[lo], a[lo + 1]);
        if (after(a[lo].key, a[hi].key)) std::swap(a[lo], a[hi]);
        if (after(a[lo + 1].key, a[hi].key)) std::swap(a[lo + 1], a[hi]);
        // The three swaps above leave the median at lo + 1; it is parked at hi - 1 as the pivot.
        // The scans need no bounds checks: i stops at the pivot at the latest, and j at a[lo],
        // which is not after it.
        std::swap(a[lo + 1], a[hi - 1]);
        float pivot = a[hi - 1].key;
        int i = lo;
        int j = hi - 1;
        for (;;) {
            while (before(a[++i].key, pivot)) {
            }
            while (after(a[--j].key, pivot)) {
            }
            if (i >= j) break;
            std::swap(a[i], a[j]);
        }
        std::swap(a[i], a[hi - 1]);
        // The pivot is now in its final place at i. The left part recurses and the right part
        // continues in the loop; the ranges are disjoint, so their order doesn't affect the
        // result.
        ReferenceSort(a, lo, i - 1, ascending);
        lo = i + 1;
    }
    int q = lo;
    while (q < hi) {
        if (after(a[q].key, a[q + 1].key)) {
            Item x = a[q + 1];
            a.erase(a.begin() + q + 1);
            // The scan ends by q at the latest, since a[q] is after x. With keys 3, 2, 2 and ids
            // 0, 1, 2, the ids go 0 1 2, then 1 0 2, then 2 1 0.
            int t = lo;
            while (before(a[t].key, x.key)) ++t;
            a.insert(a.begin() + t, x);
            ++q;  // the same element, shifted by the insertion
        } else {
            ++q;
        }
    }
}

std::vector<int> SortedIds(const std::vector<Item>& items, bool ascending) {
    Z_List<Z_KeyedItem> list;
    for (const Item& item : items) {
        // The id travels in the pointer field as a plain number and must never be dereferenced.
        list.AddTail(Z_KeyedItem{reinterpret_cast<void*>(static_cast<intptr_t>(item.id)), item.key});
    }
    list.SortByKey(ascending);
    std::vector<int> ids;
    for (const Z_KeyedItem& k : Contents(list)) {
        ids.push_back(static_cast<int>(reinterpret_cast<intptr_t>(k.m_pItem)));
    }
    return ids;
}

TEST(Z_ListTest, SortSmallListsAndTies) {
    EXPECT_EQ(SortedIds({{3, 0}, {1, 1}, {2, 2}}, true), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(SortedIds({{3, 0}, {1, 1}, {2, 2}}, false), (std::vector<int>{0, 2, 1}));
    // Equal keys: the later one is put before the earlier one (not stable).
    EXPECT_EQ(SortedIds({{3, 0}, {2, 1}, {2, 2}}, true), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(SortedIds({}, true), std::vector<int>{});
    EXPECT_EQ(SortedIds({{1, 7}}, true), std::vector<int>{7});
}

TEST(Z_ListTest, SortMatchesTheReferenceOrder) {
    // Sizes around the insertion-sort limit and larger ones, keys with many
    // ties, so that the exact order of equal keys is checked.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // Values lie between 0 and 32767, so the key range 100000 leaves them unchanged, while 3
        // and 50 force many ties.
        return (seed >> 16) & 0x7FFF;
    };
    for (int size : {2, 15, 16, 17, 18, 33, 100, 1000}) {
        for (int keyRange : {3, 50, 100000}) {
            for (bool ascending : {true, false}) {
                std::vector<Item> items;
                for (int i = 0; i < size; ++i) {
                    items.push_back({static_cast<float>(next() % keyRange), i});
                }
                std::vector<Item> reference = items;
                ReferenceSort(reference, 0, size - 1, ascending);
                std::vector<int> expected;
                for (const Item& item : reference) {
                    expected.push_back(item.id);
                }
                ASSERT_EQ(SortedIds(items, ascending), expected)
                    << "size " << size << " keys " << keyRange << (ascending ? " up" : " down");
            }
        }
    }
}

TEST(Z_ListTest, SortedInputAndEqualKeysAtSize17) {
    // Seventeen equal keys: one partition, then insertion sorts.
    std::vector<Item> items;
    for (int i = 0; i < 17; ++i) {
        items.push_back({1.0f, i});
    }
    std::vector<Item> reference = items;
    // The scans stop on every equal key and swap pairs (1, 14), (2, 13) up to (7, 8), then cross
    // with i = 8. That leaves two ranges of eight, where the insertion sort finds nothing to move.
    ReferenceSort(reference, 0, 16, true);
    std::vector<int> expected;
    for (const Item& item : reference) {
        expected.push_back(item.id);
    }
    EXPECT_EQ(SortedIds(items, true), expected);
    // The partition moved payloads: the order is not the input order.
    std::vector<int> identity;
    for (int i = 0; i < 17; ++i) {
        identity.push_back(i);
    }
    EXPECT_NE(expected, identity);
}

struct Unit {
    int32_t priority;
    int id;
};

TEST(Z_ListTest, SortByMember) {
    Unit units[5] = {{5, 0}, {-1, 1}, {3, 2}, {3, 3}, {0, 4}};
    Z_List<Unit*> list;
    for (Unit& u : units) {
        list.AddTail(&u);
    }
    // Only the pointers are reordered. Ids 2 and 3 share priority 3, and the later one comes out
    // first.
    list.SortByMember(&Unit::priority);
    std::vector<int> ids;
    for (Unit* u : Contents(list)) {
        ids.push_back(u->id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 3, 2, 0}));

    list.SortByMember(&Unit::priority, false);
    ids.clear();
    for (Unit* u : Contents(list)) {
        ids.push_back(u->id);
    }
    // Only the ends are checked: priorities 5 and -1 are unique, so the order of the tied pair
    // can't affect them.
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 1);

    Z_List<Unit*> one;
    one.AddTail(&units[0]);
    one.SortByMember(&Unit::priority);
    EXPECT_EQ(one.GetHead()->Data(), &units[0]);
}

}  // namespace
