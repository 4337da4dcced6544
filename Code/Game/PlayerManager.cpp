#include "Game/PlayerManager.h"

#include <cmath>
#include <new>
#include <vector>

#include "Buildings/BuildingManager.h"
#include "Buildings/MagicObjectManager.h"
#include "Data/DatLoader.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Units/Path.h"
#include "Units/PathGenerator.h"
#include "Units/UnitManager.h"
#include "World/Level.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Random.h"

Player* PlayerManager::s_Players = nullptr;
int32_t* PlayerManager::s_Scores = nullptr;
int32_t PlayerManager::s_Active[PLAYER_COUNT] = {};
uint32_t PlayerManager::s_ActiveCount = 0;
int32_t PlayerManager::s_LocalPlayer = -1;
int32_t PlayerManager::s_BuildChecks = 1;
int32_t PlayerManager::s_Created = 0;
int32_t PlayerManager::s_YinYang = 1;
uint32_t PlayerManager::s_LastUpdateTime = 0;

namespace {

bool ValidIndex(int32_t n)
{
    return n >= 0 && n < PLAYER_COUNT;
}

Z_String PlayerName(int32_t index)
{
    char text[24];
    snprintf(text, sizeof text, "Player_%d", index);
    Z_String name;
    name.AssignUtf8(text);
    return name;
}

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
            std::vector<int32_t> free = m_Free;
            const Z_Vector centre = m_Positions[static_cast<size_t>(p)];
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
    std::vector<int32_t> m_Free;
};

}  // namespace

void PlayerManager::Add(int32_t player, uint32_t counter, uint32_t amount)
{
    if (s_Scores == nullptr || !ValidIndex(player) || counter >= SCORE_COUNTERS)
        return;
    int32_t& value = s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(counter)];
    value = static_cast<int32_t>(static_cast<uint32_t>(value) + amount);
}

int32_t PlayerManager::GetScore(int32_t player, uint32_t counter)
{
    if (s_Scores == nullptr || !ValidIndex(player) || counter >= SCORE_COUNTERS)
        return 0;
    return s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(counter)];
}

void PlayerManager::CountUnitKilled(int32_t killer, int32_t victim)
{
    Add(killer, SCORE_UNITS_KILLED, 1);
    if (ValidIndex(killer))
        Add(victim, SCORE_UNITS_LOST_TO + static_cast<uint32_t>(killer), 1);
}

void PlayerManager::CountBuildingDestroyed(int32_t destroyer, int32_t victim)
{
    Add(destroyer, SCORE_BUILDINGS_DESTROYED, 1);
    if (ValidIndex(destroyer))
        Add(victim, SCORE_BUILDINGS_LOST_TO + static_cast<uint32_t>(destroyer), 1);
}

void PlayerManager::CountHeroStarted(int32_t player, int32_t heroSlot)
{
    if (heroSlot >= 0 && heroSlot < static_cast<int32_t>(PLAYER_HERO_SCORE_SLOTS))
        Add(player, SCORE_HEROES_STARTED + static_cast<uint32_t>(heroSlot), 1);
}

int32_t PlayerManager::GetHeroesStarted(int32_t player)
{
    int32_t sum = 0;
    for (uint32_t i = 0; i < PLAYER_HERO_SCORE_SLOTS; ++i)
        sum += GetScore(player, SCORE_HEROES_STARTED + i);
    return sum;
}

int32_t PlayerManager::GetUnitsLostTo(int32_t player, int32_t killer)
{
    return ValidIndex(killer) ? GetScore(player, SCORE_UNITS_LOST_TO + static_cast<uint32_t>(killer)) : 0;
}

int32_t PlayerManager::GetBuildingsLostTo(int32_t player, int32_t destroyer)
{
    return ValidIndex(destroyer) ? GetScore(player, SCORE_BUILDINGS_LOST_TO + static_cast<uint32_t>(destroyer)) : 0;
}

void PlayerManager::ResetScores()
{
    if (s_Scores == nullptr)
        return;
    for (int32_t i = 0; i < PLAYER_COUNT * static_cast<int32_t>(SCORE_COUNTERS); ++i)
        s_Scores[i] = 0;
}

void PlayerManager::InitPlayer(int32_t index, const Z_String& name, int32_t clan)
{
    if (s_Players == nullptr || !ValidIndex(index))
        return;
    s_Players[index].Init(index, name, clan);
    for (uint32_t i = 0; i < s_ActiveCount; ++i)
        if (s_Active[i] == index)
            return;
    s_Active[s_ActiveCount++] = index;
}

Player* PlayerManager::GetPlayer(int32_t n)
{
    if (s_Players == nullptr || !ValidIndex(n) || s_Players[n].m_Index == -1)
        return nullptr;
    return &s_Players[n];
}

int32_t PlayerManager::IsPlayerInGame(int32_t n)
{
    const Player* p = GetPlayer(n);
    return p != nullptr ? p->m_InGame : 0;
}

void PlayerManager::SetPlayerInGame(int32_t n, int32_t inGame)
{
    if (Player* p = GetPlayer(n))
        p->m_InGame = inGame;
}

int32_t PlayerManager::IsComputerPlayer(int32_t n)
{
    if (n == NEUTRAL_PLAYER)
        return 0;
    const Player* p = GetPlayer(n);
    return p != nullptr ? p->m_Computer : 0;
}

bool PlayerManager::CanBuildKind(int32_t player, int32_t kind)
{
    const Player* p = GetPlayer(player);
    const DatBuildingsRow* row =
        kind >= 0 ? static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, kind)) : nullptr;
    // A kind above the player's technology level (a mission's script sets
    // it) is not built, whatever the costs.
    if (p != nullptr && row != nullptr && static_cast<int32_t>(row->c62) > p->GetTechLevel())
        return false;
    if (!s_BuildChecks)
        return true;
    if (p == nullptr || row == nullptr)
        return false;
    return p->GetRice() >= static_cast<uint32_t>(row->c25) && p->GetWater() >= static_cast<uint32_t>(row->c26) &&
           !BuildingManager::IsKindBarred(player, kind);
}

float PlayerManager::GetSlotFactor(int32_t n)
{
    if (!gGameSetup.m_SlotLevels || GetPlayer(n) == nullptr || n >= static_cast<int32_t>(GAME_SETUP_SLOTS))
        return 1.0f;
    const DatWorldVariablesRow* wv = gDatLoader.GetWorldVariables(0);
    switch (gGameSetup.m_Slots[n].m_EffectiveLevel) {
    case 0:
        return wv->c27;
    case 1:
        return wv->c26;
    case 2:
        return wv->c25;
    case 3:
        return 1.25f;
    case 4:
        return wv->c23;
    default:
        return 1.0f;
    }
}

bool PlayerManager::AreAllies(int32_t a, int32_t b)
{
    if (a == b)
        return true;
    const Player* pa = GetPlayer(a);
    const Player* pb = GetPlayer(b);
    if (pa == nullptr || pb == nullptr)
        return false;
    return pb->IsAllyOf(a) && pa->IsAllyOf(b);
}

bool PlayerManager::AreEnemies(int32_t a, int32_t b)
{
    if (a == b || a == NEUTRAL_PLAYER || b == NEUTRAL_PLAYER)
        return false;
    const Player* pa = GetPlayer(a);
    const Player* pb = GetPlayer(b);
    if (pa == nullptr || pb == nullptr)
        return false;
    const bool allied = pa->IsAllyOf(b) && pb->IsAllyOf(a);
    const bool truce = pa->HasTruce(b) && pb->HasTruce(a);
    return !allied && !truce;
}

bool PlayerManager::SharesVision(int32_t a, int32_t b)
{
    if (a == b)
        return true;
    const Player* pa = GetPlayer(a);
    const Player* pb = GetPlayer(b);
    if (pa == nullptr || pb == nullptr || pa->m_Observer)
        return false;
    return AreAllies(a, b);
}

int32_t PlayerManager::HadBuilding(int32_t n)
{
    const Player* p = GetPlayer(n);
    return p ? p->m_HadBuilding : 0;
}

int32_t PlayerManager::HasBuilding(int32_t n)
{
    const Player* p = GetPlayer(n);
    return p ? p->m_HasBuilding : 0;
}

void PlayerManager::MarkHadBuilding(int32_t n)
{
    if (Player* p = GetPlayer(n))
        p->m_HadBuilding = 1;
}

void PlayerManager::MarkHasBuilding(int32_t n)
{
    if (Player* p = GetPlayer(n))
        p->m_HasBuilding = 1;
}

void PlayerManager::ClearHasBuilding()
{
    for (int32_t i = 0; i < PLAYER_COUNT; ++i)
        if (Player* p = GetPlayer(i))
            p->m_HasBuilding = 0;
}

int32_t PlayerManager::HasUnit(int32_t n)
{
    const Player* p = GetPlayer(n);
    return p ? p->m_HasUnit : 0;
}

void PlayerManager::MarkHasUnit(int32_t n)
{
    if (Player* p = GetPlayer(n))
        p->m_HasUnit = 1;
}

void PlayerManager::ClearHasUnit()
{
    for (int32_t i = 0; i < PLAYER_COUNT; ++i)
        if (Player* p = GetPlayer(i))
            p->m_HasUnit = 0;
}

void PlayerManager::DisableReveal()
{
    uint32_t cursor = 0;
    for (Player* p = FirstActive(&cursor); p; p = NextActive(&cursor))
        p->SetRevealState(REVEAL_OFF);
}

void PlayerManager::Update(uint32_t now)
{
    s_LastUpdateTime = now;
    uint32_t cursor = 0;
    for (Player* p = FirstActive(&cursor); p; p = NextActive(&cursor))
        p->UpdateReveal(now);
}

Player* PlayerManager::FirstActive(uint32_t* cursor)
{
    *cursor = 0;
    return NextActive(cursor);
}

Player* PlayerManager::NextActive(uint32_t* cursor)
{
    while (*cursor < s_ActiveCount) {
        Player* p = GetPlayer(s_Active[(*cursor)++]);
        if (p)
            return p;
    }
    return nullptr;
}

void PlayerManager::RemovePlayer(int32_t n, void (*afterForcesGone)())
{
    Player* removed = GetPlayer(n);
    if (removed == nullptr)
        return;
    UnitManager::RemovePlayerUnits(n);
    BuildingManager::RemovePlayerBuildings(n);
    MagicObjectManager::RemovePlayerObjects(n);
    removed->SetObserver(1);
    if (afterForcesGone != nullptr)
        afterForcesGone();
    for (int32_t i = 0; i < NEUTRAL_PLAYER; ++i) {
        Player* other = GetPlayer(i);
        if (other == nullptr || i == n)
            continue;
        other->SetAlly(n);
        other->SetTruce(n);
        removed->SetAlly(i);
        removed->SetTruce(i);
    }
}

void PlayerManager::DestroyPlayers()
{
    delete[] s_Players;
    s_Players = nullptr;
    delete[] s_Scores;
    s_Scores = nullptr;
    s_ActiveCount = 0;
    s_Created = 0;
}

void PlayerManager::CreatePlayers()
{
    DestroyPlayers();
    s_Players = new Player[PLAYER_COUNT];
    s_Scores = new int32_t[PLAYER_COUNT * SCORE_COUNTERS]();
    s_ActiveCount = 0;

    const int32_t mode = gGameOptions.GetGameMode();
    const bool multi = gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER || mode == GAME_MODE_SKIRMISH;
    const size_t starts = gLevel.m_StartPositions.size();
    const int32_t n = multi ? static_cast<int32_t>(starts) + 1 : static_cast<int32_t>(gLevel.m_PlayerSlots.size());

    // The order in which start positions are handed out.
    std::vector<int32_t> order;
    if (mode != GAME_MODE_CAMPAIGN && mode != GAME_MODE_TUTORIAL) {
        for (int32_t i = 0; i + 1 < n; ++i) {
            uint32_t k = 0;
            if (!gGameSetup.m_TeamStarts && i > 0)
                k = gInitRand.NextMod(static_cast<uint32_t>(i) + 1u);
            if (k != 0) {
                for (size_t e = 0; e < order.size(); ++e) {
                    if (order[e] == static_cast<int32_t>(k) - 1) {
                        order.insert(order.begin() + static_cast<std::ptrdiff_t>(e) + 1, i);
                        break;
                    }
                }
            } else {
                order.insert(order.begin(), i);
            }
        }
    } else {
        for (int32_t i = 0; i + 1 < n; ++i)
            order.push_back(i);
    }

    // A start position by index; the level may have fewer than asked for.
    const auto startAt = [&](int32_t index, int32_t j) {
        if (index >= 0 && static_cast<size_t>(index) < starts) {
            const float* p = gLevel.m_StartPositions[static_cast<size_t>(index)].m_Position;
            return Z_Vector(p[0], p[1], p[2]);
        }
        return Z_Vector(2.0f * static_cast<float>(j), 2.0f * static_cast<float>(j), 0.0f);
    };

    size_t next = 0;
    for (int32_t j = 0; j < n; ++j) {
        const bool last = j == n - 1;
        int32_t index, clan;
        const LevelPlayerSlot* record = nullptr;
        if (multi) {
            index = last ? NEUTRAL_PLAYER : j;
            clan = CLAN_0;
        } else {
            record = &gLevel.m_PlayerSlots[static_cast<size_t>(j)];
            index = record->m_Player;
            clan = record->m_Clan;
        }
        if (!ValidIndex(index))
            continue;  // a level record naming no player slot
        InitPlayer(index, PlayerName(index), clan);
        Player& p = s_Players[index];
        p.m_InGame = 1;
        if (multi) {
            p.m_Colour = 0;
            p.m_Computer = 0;
            for (int32_t q = 0; q < PLAYER_COUNT; ++q)
                p.SetTruce(q);
        } else {
            p.m_Colour = record->m_Team;
            p.m_Computer = record->m_Computer != 0 ? 1 : 0;
            for (int32_t q = 0; q < PLAYER_COUNT; ++q) {
                if (record->m_Relations[q] == 0) {
                    p.SetAlly(q);
                    p.SetTruce(q);
                } else if (record->m_Relations[q] == 2) {
                    p.SetTruce(q);
                }
            }
        }
        if (!multi && starts == 0)
            p.m_StartPosition = Z_Vector(2.0f * static_cast<float>(j), 2.0f * static_cast<float>(j), 0.0f);
        else if (last)
            p.m_StartPosition = startAt(n - 1, j);
        else
            p.m_StartPosition = startAt(next < order.size() ? order[next++] : -1, j);
    }

    for (int32_t i = 0; i < PLAYER_COUNT; ++i)
        s_Players[i].m_HadBuilding = 0;
    if (s_Players[NEUTRAL_PLAYER].m_Index == -1)
        InitPlayer(NEUTRAL_PLAYER, PlayerName(NEUTRAL_PLAYER), CLAN_0);
    s_Players[NEUTRAL_PLAYER].m_InGame = 1;
    s_Players[NEUTRAL_PLAYER].m_Colour = 0;
    ResetScores();
    gLevel.FreePlayerSlots();
    s_Created = 1;
}

void PlayerManager::AssignTeamStarts()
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
        if (!s.m_bUsed || GetPlayer(slot) == nullptr)
            continue;
        ++usedSlots;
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

// --- Saved games ---------------------------------------------------------------------------

Player* PlayerManager::GetPlayerRecord(int32_t n)
{
    return s_Players != nullptr && ValidIndex(n) ? &s_Players[n] : nullptr;
}

void PlayerManager::GetScoreRow(int32_t player, int32_t* out)
{
    for (uint32_t i = 0; i < SCORE_COUNTERS; ++i)
        out[i] = s_Scores != nullptr ? s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(i)]
                                     : 0;
}

void PlayerManager::SetScoreRow(int32_t player, const int32_t* in)
{
    if (s_Scores == nullptr)
        return;
    for (uint32_t i = 0; i < SCORE_COUNTERS; ++i)
        s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(i)] = in[i];
}
