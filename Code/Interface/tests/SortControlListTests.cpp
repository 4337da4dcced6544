/*
 * Checks that SortControlList orders controls by layer, largest first, and only moves the pointers
 * about. Listed builds controls from a plain list of layers and reads the layers back after the
 * sort, so a case is just two lists of numbers. The first test compares the order over lists of
 * many shapes and lengths; the second uses the ids to show that the same controls are still there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Interface/SortControlList.h"
#include "gui/Z_Control.h"

namespace {

// Controls with the given layers, listed in that order.
struct Listed
{
    // A deque leaves its elements in place as it grows at the back; in a vector the pointers held
    // in list would dangle after a reallocation.
    std::deque<Z_Control> controls;
    std::vector<Z_Control*> list;
    explicit Listed(const std::vector<int32_t>& layers)
    {
        for (int32_t layer : layers) {
            controls.emplace_back();
            // A layer of -1 is stored as 4294967295 and cast back in Layers, so the sort has to
            // compare the layers as signed numbers.
            controls.back().m_DrawGroup = static_cast<uint32_t>(layer);
            controls.back().m_Id = static_cast<uint32_t>(controls.size());
            list.push_back(&controls.back());
        }
    }
    std::vector<int32_t> Layers() const
    {
        std::vector<int32_t> out;
        for (const Z_Control* c : list)
            out.push_back(static_cast<int32_t>(c->m_DrawGroup));
        return out;
    }
};

std::vector<int32_t> Range(int32_t from, int32_t to, int32_t step)
{
    std::vector<int32_t> out;
    for (int32_t v = from; step > 0 ? v <= to : v >= to; v += step)
        out.push_back(v);
    return out;
}

TEST(SortControlListTest, ListsComeOutLargestLayerFirst)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> layers, sorted;
    };
    const std::vector<int32_t> pseudo = {7, -3, 12, 0, 7, 99, -40, 5, 5, 5, 31, 2, 18, -1, 64, 3, 9, 9, 27, 1, 0, 44};
    std::vector<int32_t> pseudoSorted = pseudo;
    std::sort(pseudoSorted.begin(), pseudoSorted.end(), std::greater<int32_t>());
    std::vector<int32_t> many;
    // Gives values from -30 to 30, each four or five times; i = 1 gives 7919 % 61 - 30 = 20.
    for (int32_t i = 0; i < 300; ++i)
        many.push_back((i * 7919) % 61 - 30);
    std::vector<int32_t> manySorted = many;
    std::sort(manySorted.begin(), manySorted.end(), std::greater<int32_t>());
    const Case cases[] = {
        {"empty", {}, {}},
        {"one", {4}, {4}},
        {"two in order", {9, 3}, {9, 3}},
        {"two reversed", {3, 9}, {9, 3}},
        {"sixteen ascending (insertion)", Range(1, 16, 1), Range(16, 1, -1)},
        {"seventeen ascending (partition)", Range(1, 17, 1), Range(17, 1, -1)},
        {"seventeen descending", Range(17, 1, -1), Range(17, 1, -1)},
        {"shown last with the largest layer", {5, 4, 3, 2, 1, 50}, {50, 5, 4, 3, 2, 1}},
        {"negative layers are below zero", {-1, 0, -5, 3}, {3, 0, -1, -5}},
        {"all equal", std::vector<int32_t>(40, 8), std::vector<int32_t>(40, 8)},
        {"mixed with repeats", pseudo, pseudoSorted},
        {"three hundred", many, manySorted},
    };
    for (const Case& c : cases) {
        Listed l(c.layers);
        SortControlList(l.list);
        EXPECT_EQ(l.Layers(), c.sorted) << c.name;
        EXPECT_EQ(l.list.size(), c.layers.size()) << c.name;
    }
}

TEST(SortControlListTest, SortingMovesControlsWithoutLosingOrRepeatingAny)
{
    Listed l({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4});
    const Z_Control* first = l.list.front();
    SortControlList(l.list);
    std::vector<uint32_t> ids;
    for (const Z_Control* c : l.list)
        ids.push_back(c->m_Id);
    std::sort(ids.begin(), ids.end());
    for (uint32_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], i + 1);
    // The list began with a layer 3, so another control must lead now; which of the three 9s it is
    // stays open.
    EXPECT_NE(l.list.front(), first);
    EXPECT_EQ(l.list.front()->m_DrawGroup, 9u);
}

}  // namespace
