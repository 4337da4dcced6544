/*
 * Owns the array of player records and the flat score table beside it, and answers questions about
 * both by player number. CreatePlayers builds them for a new game from the start positions or the
 * level's slot records, and DestroyPlayers drops them. InitPlayer lists the players it sets up in
 * s_Active, which FirstActive and NextActive walk for Update. Relation questions read the masks of
 * both players, since an alliance or truce counts only when each side holds it. Score calls do
 * nothing or answer 0 while the table does not exist.
 */
#include "Game/PlayerManager.h"

#include <cmath>
#include <new>
#include <vector>

#include "Data/DatLoader.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerForces.h"
#include "Game/PlayerWorld.h"
#include "z_standard/Z_Random.h"

Player* PlayerManager::s_Players = nullptr;
int32_t* PlayerManager::s_Scores = nullptr;
// Player numbers in the order InitPlayer first saw them; the first s_ActiveCount entries count.
int32_t PlayerManager::s_Active[PLAYER_COUNT] = {};
uint32_t PlayerManager::s_ActiveCount = 0;
int32_t PlayerManager::s_LocalPlayer = -1;
// At 0, CanBuildKind skips the costs and the mission's bar, but still applies the technology
// level.
int32_t PlayerManager::s_BuildChecks = 1;
int32_t PlayerManager::s_Created = 0;
int32_t PlayerManager::s_YinYang = 1;
uint32_t PlayerManager::s_LastUpdateTime = 0;

namespace {

bool ValidIndex(int32_t n)
{
    return n >= 0 && n < PLAYER_COUNT;
}

// A side's relation masks up to `last` as they were worked out at that
// version of the relations.
struct RelationMaskMemo
{
    // Needed because a zeroed entry would otherwise pass for a valid answer at version 0 with last
    // 0.
    bool known;
    uint32_t version;
    int32_t last;
    uint32_t enemies, unallied;
};
RelationMaskMemo sRelationMasks[PLAYER_COUNT] = {};

Z_String PlayerName(int32_t index)
{
    char text[24];
    snprintf(text, sizeof text, "Player_%d", index);
    Z_String name;
    name.AssignUtf8(text);
    return name;
}

}  // namespace

// Each player has SCORE_COUNTERS values in a row, so counter 5 of player 2 lies at 2 *
// SCORE_COUNTERS + 5. A player or counter out of range is ignored.
void PlayerManager::Add(int32_t player, uint32_t counter, uint32_t amount)
{
    if (s_Scores == nullptr || !ValidIndex(player) || counter >= SCORE_COUNTERS)
        return;
    int32_t& value = s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(counter)];
    // Added as unsigned, where an overflow wraps; signed overflow would be undefined.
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
    // The victim's row has one loss counter per killer. The killer is checked here because Add
    // tests only the finished counter number: a killer of 10 could still fall inside the row and
    // raise an unrelated counter.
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

void PlayerManager::CountGearFitted(int32_t player)
{
    // Kept in the player's own statistics, not in the score table, so ResetScores leaves it alone.
    if (Player* p = GetPlayer(player))
        p->m_Statistics.CountGearFitted();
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
    // A player set up again keeps its one entry, so Update visits it once and the list cannot
    // outgrow its PLAYER_COUNT places.
    for (uint32_t i = 0; i < s_ActiveCount; ++i)
        if (s_Active[i] == index)
            return;
    s_Active[s_ActiveCount++] = index;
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
    // The neutral slot answers 0 whatever its m_Computer holds.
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
    // Comes after the level test, so switching the checks off does not lift the level. An unknown
    // player or kind passes here, but fails once the checks are on.
    if (!s_BuildChecks)
        return true;
    if (p == nullptr || row == nullptr)
        return false;
    // Holding exactly the cost is enough. Nothing is paid here.
    return p->GetRice() >= static_cast<uint32_t>(row->c25) && p->GetWater() >= static_cast<uint32_t>(row->c26) &&
           !Forces().IsKindBarred(player, kind);
}

float PlayerManager::GetSlotFactor(int32_t n)
{
    if (!gGameSetup.m_SlotLevels || GetPlayer(n) == nullptr || n >= static_cast<int32_t>(GAME_SETUP_SLOTS))
        return 1.0f;
    const DatWorldVariablesRow* wv = gDatLoader.GetWorldVariables(0);
    // Levels 0 to 2 and 4 read their factor from the world variables, level 3 is fixed at 1.25,
    // and any other level leaves the neutral factor 1.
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
    // Both masks must agree: if 1 has allied itself with 2 but 2 not with 1, they are not allies.
    return pb->IsAllyOf(a) && pa->IsAllyOf(b);
}

// Not the opposite of AreAllies: a truce, the neutral player or a missing player makes two players
// neither allies nor enemies. As with alliances, a truce held by one side alone does not count.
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

// Bit b of each mask stands for player b, from 0 to last. If player 1 is allied with 2, has a
// truce with 3 and nothing with 0, then last = 3 gives enemies 1 (bit 0) and unallied 9 (bits 0
// and 3). The results must match AreEnemies and AreAllies, so a rule changed there has to change
// here too.
void PlayerManager::RelationMasks(int32_t a, int32_t last, uint32_t* enemies, uint32_t* unallied)
{
    // Every unit's scans ask for their side's masks: each side's are kept
    // while no relation changes.
    RelationMaskMemo* memo = a >= 0 && a < PLAYER_COUNT ? &sRelationMasks[a] : nullptr;
    const uint32_t version = Player::GetRelationsVersion();
    // One answer is kept per side, so callers that alternate between values of last make it be
    // worked out again each time.
    if (memo != nullptr && memo->known && memo->version == version && memo->last == last) {
        *enemies = memo->enemies;
        *unallied = memo->unallied;
        return;
    }
    uint32_t e = 0, u = 0;
    const Player* pa = GetPlayer(a);
    for (int32_t b = 0; b <= last; ++b) {
        // last must stay below 32, the width of the mask.
        const uint32_t bit = 1u << b;
        if (b == a)
            continue;  // neither an enemy nor unallied
        const Player* pb = GetPlayer(b);
        // A missing player counts as unallied but not as an enemy.
        if (pa == nullptr || pb == nullptr) {
            u |= bit;
            continue;
        }
        const bool allied = pa->IsAllyOf(b) && pb->IsAllyOf(a);
        if (!allied)
            u |= bit;
        const bool truce = pa->HasTruce(b) && pb->HasTruce(a);
        if (a != NEUTRAL_PLAYER && b != NEUTRAL_PLAYER && !allied && !truce)
            e |= bit;
    }
    *enemies = e;
    *unallied = u;
    // A side outside 0 to 9 has no memo and is worked out on every call.
    if (memo != nullptr)
        *memo = RelationMaskMemo{true, version, last, e, u};
}

bool PlayerManager::SharesVision(int32_t a, int32_t b)
{
    if (a == b)
        return true;
    const Player* pa = GetPlayer(a);
    const Player* pb = GetPlayer(b);
    // Only a is tested for being an observer, so the order of the arguments matters: an observer
    // shares no one else's vision as a, yet can still be b for an ally.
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

// Clears only the present state. m_HadBuilding stays, which tells a player who lost every building
// from one who never had any.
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
    // The walk includes the neutral player, since CreatePlayers always sets it up. Its order is
    // that of s_Active and so the same on each machine that set the players up in the same order.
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
        // The cursor moves on before the record is tested, so an entry without a player is skipped
        // and not met again.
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
    // The forces go while the old relations still hold; the observer flag, the callback and the
    // new relations follow in that order.
    Forces().RemoveForces(n);
    removed->SetObserver(1);
    if (afterForcesGone != nullptr)
        afterForcesGone();
    // Alliance and truce are set on both sides because one side alone has no effect. The neutral
    // player is left out, being no one's enemy anyway. The removed player stays in s_Active.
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
    // Makes the memos in sRelationMasks stale, which would otherwise go on answering for the
    // deleted records.
    Player::NoteRelationsChanged();
    delete[] s_Scores;
    s_Scores = nullptr;
    s_ActiveCount = 0;
    s_Created = 0;
}

void PlayerManager::CreatePlayers()
{
    DestroyPlayers();
    s_Players = new Player[PLAYER_COUNT];
    Player::NoteRelationsChanged();
    ThePlayerWorld().ResetPlacementGrids();
    s_Scores = new int32_t[PLAYER_COUNT * SCORE_COUNTERS]();
    s_ActiveCount = 0;

    const int32_t mode = gGameOptions.GetGameMode();
    const bool multi = gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER || mode == GAME_MODE_SKIRMISH;
    PlayerWorld& level = ThePlayerWorld();
    const size_t starts = level.GetStartCount();
    // With 4 start positions this gives n = 5: players 0 to 3 and, as the last, the neutral
    // player. Otherwise the level's slot records set the number.
    const int32_t n = multi ? static_cast<int32_t>(starts) + 1 : static_cast<int32_t>(level.GetPlayerSlotCount());

    // The order in which start positions are handed out.
    std::vector<int32_t> order;
    if (mode != GAME_MODE_CAMPAIGN && mode != GAME_MODE_TUTORIAL) {
        // Shuffles by insertion: k = 0 puts i at the front, any other k puts it right behind the
        // value k - 1. For example [0], then i = 1 with k = 1 gives [0, 1], and i = 2 with k = 1
        // gives [0, 2, 1]. With m_TeamStarts k stays 0 and the order is simply reversed, [2, 1,
        // 0]. The last player is not part of it.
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
        if (index >= 0 && static_cast<size_t>(index) < starts)
            return level.GetStart(static_cast<size_t>(index));
        // Spreads players without a start position along a diagonal: j = 3 stands at (6, 6).
        return Z_Vector(2.0f * static_cast<float>(j), 2.0f * static_cast<float>(j), 0.0f);
    };

    size_t next = 0;
    for (int32_t j = 0; j < n; ++j) {
        const bool last = j == n - 1;
        int32_t index, clan;
        PlayerSlotRecord record;
        if (multi) {
            index = last ? NEUTRAL_PLAYER : j;
            clan = CLAN_0;
        } else {
            record = level.GetPlayerSlot(static_cast<size_t>(j));
            index = record.player;
            clan = record.clan;
        }
        if (!ValidIndex(index))
            continue;  // a level record naming no player slot
        InitPlayer(index, PlayerName(index), clan);
        Player& p = s_Players[index];
        p.m_InGame = 1;
        if (multi) {
            p.m_Colour = 0;
            p.m_Computer = 0;
            // With everyone in truce with everyone, no two players are enemies until a truce is
            // cleared.
            for (int32_t q = 0; q < PLAYER_COUNT; ++q)
                p.SetTruce(q);
        } else {
            p.m_Colour = record.team;
            p.m_Computer = record.computer != 0 ? 1 : 0;
            for (int32_t q = 0; q < PLAYER_COUNT; ++q) {
                // 0 means alliance with truce, 2 truce alone, and any other value sets nothing.
                // This fills only this player's side; it takes effect where the other player's
                // record agrees.
                if (record.relations[q] == 0) {
                    p.SetAlly(q);
                    p.SetTruce(q);
                } else if (record.relations[q] == 2) {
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
    // A level whose records do not name the neutral slot still gets a neutral player, listed last
    // in s_Active.
    if (s_Players[NEUTRAL_PLAYER].m_Index == -1)
        InitPlayer(NEUTRAL_PLAYER, PlayerName(NEUTRAL_PLAYER), CLAN_0);
    s_Players[NEUTRAL_PLAYER].m_InGame = 1;
    s_Players[NEUTRAL_PLAYER].m_Colour = 0;
    ResetScores();
    // Only now, since the loop above reads the slot records.
    level.FreePlayerSlots();
    s_Created = 1;
}

// --- Saved games ---------------------------------------------------------------------------

Player* PlayerManager::GetPlayerRecord(int32_t n)
{
    // Tests only the range, so a slot that was not set up, with m_Index still -1, is returned too.
    return s_Players != nullptr && ValidIndex(n) ? &s_Players[n] : nullptr;
}

// Unlike GetScore this does not check the player, who must be 0 to 9; out must have room for
// SCORE_COUNTERS values. Without a table the row reads as zeros.
void PlayerManager::GetScoreRow(int32_t player, int32_t* out)
{
    for (uint32_t i = 0; i < SCORE_COUNTERS; ++i)
        out[i] = s_Scores != nullptr ? s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(i)]
                                     : 0;
}

// Overwrites the whole row, with the same demands on player and array as GetScoreRow. The table
// must exist first, or the values are dropped.
void PlayerManager::SetScoreRow(int32_t player, const int32_t* in)
{
    if (s_Scores == nullptr)
        return;
    for (uint32_t i = 0; i < SCORE_COUNTERS; ++i)
        s_Scores[player * static_cast<int32_t>(SCORE_COUNTERS) + static_cast<int32_t>(i)] = in[i];
}
