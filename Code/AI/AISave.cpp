// What a saved game needs of a computer player beyond its public record: the
// order of its region groups.
#include <algorithm>

#include "AI/AI.h"

std::vector<std::vector<uint32_t>> AI::GetGroupOrder() const
{
    std::vector<std::vector<uint32_t>> order(m_GroupCount);
    for (uint32_t g = 0; g < m_GroupCount; ++g)
        for (const Z_List<AIRegion*>::Node* n = m_Groups[g].GetHead(); n != nullptr; n = n->Next())
            order[g].push_back(n->Data()->m_Id);
    return order;
}

bool AI::SetGroupOrder(const std::vector<std::vector<uint32_t>>& order)
{
    if (order.size() != m_GroupCount)
        return false;
    // Sorted copies are compared, so only a reordering of each group's present regions passes: for
    // a group holding 4 and 7, the order 7, 4 is accepted and 7, 7 is refused.
    std::vector<std::vector<uint32_t>> now = GetGroupOrder();
    for (uint32_t g = 0; g < m_GroupCount; ++g) {
        std::vector<uint32_t> a = now[g], b = order[g];
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b)
            return false;
    }
    // Starts only after every group has matched, so a refused order leaves all lists untouched.
    // The ids index m_Regions directly.
    for (uint32_t g = 0; g < m_GroupCount; ++g) {
        m_Groups[g].RemoveAll();
        for (uint32_t id : order[g])
            m_Groups[g].AddTail(&m_Regions[id]);
    }
    return true;
}
