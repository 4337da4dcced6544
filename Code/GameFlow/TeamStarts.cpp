/*
 * Gives the players of a team start positions close to each other. AssignTeamStarts groups the
 * used slots into teams, sorts these by size and hands them to a TeamPlacer, which strikes off
 * each position it gives away. A team's first member gets the chosen centre, the others the free
 * positions nearest to it by path. How the centre is chosen depends on how many positions are
 * spare. The draws from gInitRand must keep their number and order, or the same seed gives other
 * starts.
 */
#include "GameFlow/TeamStarts.h"

#include <cmath>
#include <vector>

#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "World/Level.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Random.h"

namespace {

float Distance2D(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Sum of the 2-D segment lengths of a path planned from a to b; 0 when no
// path is found.
float PathLength(const Z_Vector& a, const Z_Vector& b)
{
    // Without pathing (no level loaded) the straight distance stands in.
    PathGenerator* generator = gPathGenerators[PATHING_CATEGORY_WALKER];
    if (generator == nullptr || !ArePathPoolsLive())
        return Distance2D(a, b);
    Path* path = Path::Create(a, b, generator);
    if (path == nullptr)
        return 0.0f;
    const float length = path->GetLength(a);
    Path::Free(path);
    return length;
}

struct Team
{
    // Sort key of AssignTeamStarts and the number of valid entries in m_Members; the first member,
    // the one with the lowest slot, gets the team's centre.
    int32_t m_Count = 0;
    uint32_t m_Number = 0;
    int32_t m_Members[GAME_SETUP_SLOTS] = {};
};

// Places team members on the level's start positions; F holds the free ones.
class TeamPlacer
{
public:
    TeamPlacer()
    {
        for (uint32_t i = 0; i < gLevel.m_StartPositions.size(); ++i) {
            const float* p = gLevel.m_StartPositions[i].m_Position;
            m_Positions.emplace_back(p[0], p[1], p[2]);
            m_Free.push_back(static_cast<int32_t>(i));
        }
    }

    size_t FreeCount() const { return m_Free.size(); }

    // The free position nearest to `from` by path length, excluding `skip`
    // (the key sort of the list fixes the order among equal lengths); -1
    // when there is none.
    int32_t NearestByPath(const Z_Vector& from, int32_t skip, const std::vector<int32_t>& free) const
    {
        Z_List<Z_KeyedItem> list;
        list.Init(16, 16);
        // The list keeps pointers into this copy, so it must not be resized while the list is in
        // use.
        std::vector<int32_t> items(free.begin(), free.end());
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == skip)
                continue;
            Z_KeyedItem item;
            item.m_pItem = &items[i];
            item.m_Key = PathLength(from, m_Positions[static_cast<size_t>(items[i])]);
            list.AddTail(item);
        }
        if (list.GetCount() == 0)
            return -1;
        list.SortByKey(true);
        typename Z_List<Z_KeyedItem>::Node* node = nullptr;
        const Z_KeyedItem first = list.First(&node);
        return *static_cast<int32_t*>(first.m_pItem);
    }

    void Take(int32_t slot, int32_t position)
    {
        Player* player = PlayerManager::GetPlayer(slot);
        if (player != nullptr)
            player->m_StartPosition = m_Positions[static_cast<size_t>(position)];
        for (size_t i = 0; i < m_Free.size(); ++i) {
            if (m_Free[i] == position) {
                m_Free.erase(m_Free.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }

    void Cluster(const Team& team, int32_t at)
    {
        // Further members are measured from this centre, not from the member placed before. When
        // the positions run out, the remaining members keep the start they already had.
        const Z_Vector centre = m_Positions[static_cast<size_t>(at)];
        Take(team.m_Members[0], at);
        for (int32_t m = 1; m < team.m_Count; ++m) {
            const int32_t p = NearestByPath(centre, -1, m_Free);
            if (p < 0)
                return;
            Take(team.m_Members[m], p);
        }
    }

    void Random(const Team& team)
    {
        if (m_Free.empty())
            return;
        const size_t n = m_Free.size();
        // With five positions left the draw is among indexes 0 to 3; the test of the team starts
        // relies on the last being left out. A single position is taken without a draw, which also
        // keeps zero out of NextMod.
        const int32_t at = n > 1 ? m_Free[gInitRand.NextMod(static_cast<uint32_t>(n - 1))] : m_Free[0];
        Cluster(team, at);
    }

    // The free position p of the closest pair (p, q) of distinct free
    // positions; the only one when one is left; -1 when none is.
    int32_t ClosestPair() const
    {
        if (m_Free.empty())
            return -1;
        if (m_Free.size() == 1)
            return m_Free[0];
        int32_t best = -1;
        float bestDistance = 0.0f;
        for (int32_t p : m_Free) {
            for (int32_t q : m_Free) {
                if (p == q)
                    continue;
                const float d = Distance2D(m_Positions[static_cast<size_t>(p)], m_Positions[static_cast<size_t>(q)]);
                // Strictly smaller, so the first of equal pairs wins. With positions at x = 0, 10
                // and 13 the smallest distance is 3, and the result is the one at 10, whose turn
                // as p comes first.
                if (best < 0 || d < bestDistance) {
                    best = p;
                    bestDistance = d;
                }
            }
        }
        return best;
    }

    void Compact(const Team& team)
    {
        if (m_Free.empty())
            return;
        std::vector<float> sums;
        for (int32_t p : m_Free) {
            // A trial run of Cluster on a copy of the free list: the nearest are found by path,
            // but the sum adds up straight distances.
            std::vector<int32_t> free = m_Free;
            const Z_Vector centre = m_Positions[static_cast<size_t>(p)];
            // After an erase at index 0, i-- wraps to the largest size_t and ++i brings it back to
            // 0.
            for (size_t i = 0; i < free.size(); ++i)
                if (free[i] == p)
                    free.erase(free.begin() + static_cast<std::ptrdiff_t>(i--));
            float sum = 0.0f;
            for (int32_t m = 1; m < team.m_Count; ++m) {
                const int32_t q = NearestByPath(centre, -1, free);
                if (q < 0)
                    break;
                sum += Distance2D(centre, m_Positions[static_cast<size_t>(q)]);
                for (size_t i = 0; i < free.size(); ++i)
                    if (free[i] == q)
                        free.erase(free.begin() + static_cast<std::ptrdiff_t>(i--));
            }
            sums.push_back(sum);
        }
        float smallest = sums[0];
        for (float s : sums)
            if (s < smallest)
                smallest = s;
        std::vector<int32_t> ties;
        for (size_t i = 0; i < sums.size(); ++i)
            if (sums[i] == smallest)
                ties.push_back(m_Free[i]);
        const int32_t pick = gInitRand.NextRange(0, static_cast<int32_t>(ties.size()) - 1);
        Cluster(team, ties[static_cast<size_t>(pick)]);
    }

private:
    std::vector<Z_Vector> m_Positions;
    // Indexes into m_Positions, which never shrinks, so they stay valid as positions are taken.
    std::vector<int32_t> m_Free;
};

}  // namespace

void AssignTeamStarts()
{
    if (!gGameSetup.m_TeamStarts)
        return;
    // Teams in the order in which they were created or last joined.
    Team teams[GAME_SETUP_SLOTS];
    uint32_t teamCount = 0;
    Z_List<Team*> list;
    list.Init(10, 10);
    uint32_t ownTeam = 69;
    uint32_t usedSlots = 0;
    for (int32_t slot = 0; slot < NEUTRAL_PLAYER; ++slot) {
        const GameSetupSlot& s = gGameSetup.m_Slots[slot];
        if (!s.m_bUsed || PlayerManager::GetPlayer(slot) == nullptr)
            continue;
        ++usedSlots;
        // A slot without a team becomes a team of its own: two such slots get 69 and 70.
        const uint32_t number = s.m_Team != 0 ? s.m_Team : ownTeam++;
        Team* team = nullptr;
        for (uint32_t t = 0; t < teamCount; ++t)
            if (teams[t].m_Number == number)
                team = &teams[t];
        if (team == nullptr) {
            team = &teams[teamCount++];
            team->m_Number = number;
        } else {
            for (Z_List<Team*>::Node* node = list.GetHead(); node; node = node->Next()) {
                if (node->Data() == team) {
                    list.RemoveNode(node);
                    break;
                }
            }
        }
        team->m_Members[team->m_Count++] = slot;
        list.AddTail(team);
    }
    if (teamCount == 0)
        return;
    list.SortByMember(&Team::m_Count, false);
    std::vector<Team*> sorted;
    for (Z_List<Team*>::Node* node = list.GetHead(); node; node = node->Next())
        sorted.push_back(node->Data());

    TeamPlacer placer;
    // With 4 used slots, 5 positions count as tight and 6 as roomy. When tight, the largest team
    // draws its centre and the others start from the closest pair left. Otherwise all but the last
    // team draw, and the last, or an only team, takes the most compact group.
    if (placer.FreeCount() < usedSlots + 2) {
        placer.Random(*sorted[0]);
        for (size_t t = 1; t < sorted.size(); ++t) {
            const int32_t at = placer.ClosestPair();
            if (at >= 0)
                placer.Cluster(*sorted[t], at);
        }
    } else {
        for (size_t t = 0; t + 1 < sorted.size(); ++t)
            placer.Random(*sorted[t]);
        placer.Compact(*sorted.back());
    }
}
