#include "Interface/SortControlList.h"

#include <utility>

#include "gui/Z_Control.h"
#include "gui/Z_Screen.h"

namespace {

// Ranges of at most this many controls are sorted by insertion.
constexpr size_t kInsertionRange = 16;

int32_t LayerOf(const Z_Control* c)
{
    return static_cast<int32_t>(c->m_DrawGroup);
}

// Insertion: every control moves in front of the first earlier one whose
// layer is not larger than its own.
void InsertionSort(Z_Control** first, size_t count)
{
    for (size_t i = 1; i < count; ++i) {
        Z_Control* moving = first[i];
        const int32_t key = LayerOf(moving);
        size_t j = i;
        while (j > 0 && LayerOf(first[j - 1]) < key) {
            first[j] = first[j - 1];
            --j;
        }
        first[j] = moving;
    }
}

void SortRange(Z_Control** first, size_t count)
{
    while (count > kInsertionRange) {
        Z_Control** last = first + count - 1;
        // The first, second and last payloads in order among themselves
        // (largest first); their median is the pivot, parked before the last.
        Z_Control** second = first + 1;
        if (LayerOf(*first) < LayerOf(*second))
            std::swap(*first, *second);
        if (LayerOf(*first) < LayerOf(*last))
            std::swap(*first, *last);
        if (LayerOf(*second) < LayerOf(*last))
            std::swap(*second, *last);
        Z_Control** park = last - 1;
        std::swap(*second, *park);
        const int32_t pivot = LayerOf(*park);
        Z_Control** left = first;
        Z_Control** right = park;
        for (;;) {
            do
                ++left;
            while (LayerOf(*left) > pivot);
            do
                --right;
            while (LayerOf(*right) < pivot);
            if (left >= right)
                break;
            std::swap(*left, *right);
        }
        std::swap(*left, *park);
        // The part before the pivot recursively, the part after it here.
        SortRange(first, static_cast<size_t>(left - first));
        count -= static_cast<size_t>(left - first) + 1;
        first = left + 1;
    }
    InsertionSort(first, count);
}

}  // namespace

void SortControlList(std::vector<Z_Control*>& list)
{
    if (list.size() < 2)
        return;
    SortRange(list.data(), list.size());
}

void SortScreenDrawLists(Z_Screen& screen)
{
    SortControlList(screen.EditDrawList2D());
    SortControlList(screen.EditDrawList3D());
}
