// The planner's words that a saved game keeps.
#include "AI/EconomyManager.h"

#include <bit>

// A1..A5 the five words, A6 the buildings placed this step; C1, C2 the rice
// and water demand, C3 the no-water-income flag, C4 the requested count;
// B1, B2 the two floats, B3..B6 the rates and their copies; D the base
// complete flag; E0 the request depth; E1..E3 the three switches.
void EconomyManager::CaptureSavedRecord(EconomySavedRecord& out) const
{
    // The 21 words carry no tags, so their order is the format: five words, four counts and
    // demands, six floats, then six flags and numbers. RestoreSavedRecord reads by the same
    // positions, so a field added or moved here must change there too, or later values land in the
    // wrong members.
    int32_t* w = out.words;
    for (int32_t v : m_FiveWords)
        *w++ = v;
    *w++ = m_BuildingsPlaced;
    *w++ = m_RiceDemand;
    *w++ = m_WaterDemand;
    *w++ = m_RequestedCount;
    // The bit pattern goes into the word, so 0.5 comes back as exactly 0.5; a plain conversion to
    // int32_t would cut it to 0.
    for (float f : {m_TwoFloats[0], m_TwoFloats[1], m_RiceRate, m_WaterRate, m_RiceRateCopy, m_WaterRateCopy})
        *w++ = std::bit_cast<int32_t>(f);
    *w++ = m_NoWaterIncome;
    *w++ = m_BaseComplete;
    *w++ = m_RequestDepth;
    *w++ = m_HarvestingEnabled;
    *w++ = m_BuildingEnabled;
    *w++ = m_TrainingEnabled;
    out.base = m_RiceCentre;
    out.second = m_FrontPaddy;
    out.third = m_NearestEnemyStart;
}

// Reads the words with one cursor, in the order CaptureSavedRecord wrote them. The request queues
// are not in this record; RestoreCarriedState brings them back.
void EconomyManager::RestoreSavedRecord(const EconomySavedRecord& in)
{
    const int32_t* w = in.words;
    for (int32_t& v : m_FiveWords)
        v = *w++;
    m_BuildingsPlaced = *w++;
    m_RiceDemand = *w++;
    m_WaterDemand = *w++;
    m_RequestedCount = *w++;
    // Pointers are listed here because a list of floats would hold copies and leave the members
    // unchanged.
    for (float* f : {&m_TwoFloats[0], &m_TwoFloats[1], &m_RiceRate, &m_WaterRate, &m_RiceRateCopy, &m_WaterRateCopy})
        *f = std::bit_cast<float>(*w++);
    m_NoWaterIncome = *w++;
    m_BaseComplete = *w++;
    m_RequestDepth = *w++;
    m_HarvestingEnabled = *w++;
    m_BuildingEnabled = *w++;
    m_TrainingEnabled = *w++;
    m_RiceCentre = in.base;
    m_FrontPaddy = in.second;
    m_NearestEnemyStart = in.third;
}

// Accepts a state only if its three queues are well-formed doubly linked lists that account for
// every node marked as queued. It walks each list from its front, then scans the whole node array
// against what the walks saw.
bool EconomyCarriedState::IsConsistent() const
{
    constexpr int32_t n = ECONOMY_REQUEST_NODES;
    // -1 stands for no node, so legal indices run from -1 to n - 1.
    auto index = [](int32_t i) { return i >= -1 && i < n; };
    bool seen[n] = {};
    int32_t linked = 0;
    for (int32_t q = 0; q < 3; ++q) {
        if (!index(front[q]) || !index(back[q]) || (front[q] == -1) != (back[q] == -1))
            return false;
        int32_t previous = -1;
        for (int32_t i = front[q]; i != -1; i = nodes[i].next) {
            // The range test comes first because i then indexes seen and nodes. The seen test also
            // ends a looping chain: with links 0, 1, 0 the third step meets node 0 again and
            // fails.
            if (!index(i) || seen[i] || nodes[i].queue != q || nodes[i].prev != previous)
                return false;
            seen[i] = true;
            ++linked;
            previous = i;
        }
        // The walk must end on the stored back; an empty queue passes with both at -1.
        if (previous != back[q])
            return false;
    }
    int32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Node& node = nodes[i];
        if (node.queue < -1 || node.queue > 2 || !index(node.next) || !index(node.prev))
            return false;
        // A node that names a queue but was reached by no walk is refused. Free nodes, with queue
        // -1, need only links in range.
        if (node.queue != -1 && !seen[i])
            return false;
        // What the queues' servers index by: building kinds, unit kinds
        // and battle gear.
        const bool kinds = node.queue == ECONOMY_QUEUE_BUILD
                               ? node.kind >= 0 && node.kind < ECONOMY_BUILDING_KINDS
                               : node.kind >= -1 && node.kind < ECONOMY_UNIT_KINDS && node.building >= -1 &&
                                     node.building < ECONOMY_BUILDING_KINDS;
        if (node.queue != -1 && (!kinds || node.gear < -1 || node.gear > 0xFFFF))
            return false;
        used += node.queue != -1 ? 1 : 0;
    }
    for (uint8_t k : plannedUnitKinds)
        if (k > 1)
            return false;
    // The stored count must agree too: two nodes in one queue and one in another pass only with
    // nodesUsed at 3.
    return used == linked && nodesUsed == used;
}

void EconomyManager::CaptureCarriedState(EconomyCarriedState& out) const
{
    // Links are kept as positions in m_Nodes, which stay meaningful when the array lies at another
    // address. The subtraction holds only for pointers into that array.
    auto index = [this](const EconomyRequest* r) { return r != nullptr ? static_cast<int32_t>(r - m_Nodes) : -1; };
    for (int32_t i = 0; i < ECONOMY_REQUEST_NODES; ++i) {
        const EconomyRequest& r = m_Nodes[i];
        out.nodes[i] = {r.queue, r.rank, r.kind, r.building, r.gear, index(r.next), index(r.prev)};
    }
    for (int32_t q = 0; q < 3; ++q) {
        out.front[q] = index(m_Front[q]);
        out.back[q] = index(m_Back[q]);
    }
    out.nodesUsed = m_NodesUsed;
    for (int32_t k = 0; k < ECONOMY_UNIT_KINDS; ++k)
        out.plannedUnitKinds[k] = m_PlannedUnitKinds[static_cast<size_t>(k)] ? 1 : 0;
}

bool EconomyManager::RestoreCarriedState(const EconomyCarriedState& in)
{
    // The check runs before the first write, so a refused state leaves the planner as it was.
    if (!in.IsConsistent())
        return false;
    auto node = [this](int32_t i) { return i >= 0 ? &m_Nodes[i] : nullptr; };
    for (int32_t i = 0; i < ECONOMY_REQUEST_NODES; ++i) {
        const EconomyCarriedState::Node& s = in.nodes[i];
        EconomyRequest& r = m_Nodes[i];
        r.queue = s.queue;
        r.rank = s.rank;
        r.kind = s.kind;
        r.building = s.building;
        r.gear = s.gear;
        // A link may name a node not filled yet; only its address is taken, so one pass is enough.
        r.next = node(s.next);
        r.prev = node(s.prev);
    }
    for (int32_t q = 0; q < 3; ++q) {
        m_Front[q] = node(in.front[q]);
        m_Back[q] = node(in.back[q]);
    }
    m_NodesUsed = in.nodesUsed;
    for (int32_t k = 0; k < ECONOMY_UNIT_KINDS; ++k)
        m_PlannedUnitKinds[static_cast<size_t>(k)] = in.plannedUnitKinds[k];
    return true;
}
