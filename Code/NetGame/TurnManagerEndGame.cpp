// The end of a game: defeats, the victory test and the time limit, checked
// after every processed net turn so that every machine decides alike.
#include "NetGame/TurnManager.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/AppState.h"
#include "Game/FrontEndText.h"
#include "Game/GameFeedback.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_TextTable.h"

namespace {

constexpr int32_t kLastSlot = 8;  // slots 0..8 take part; 9 is neutral

Z_String Text(const Z_TextTable* table, uint32_t id)
{
    Z_String text;
    Z_GetText(table, text, id);
    return text;
}

// The slot's name, or "<text 197> <slot + 1>" when it has none.
Z_String SlotName(int32_t slot)
{
    const Z_String& name = gGameSetup.m_Slots[slot].m_Name;
    if (!name.IsEmpty())
        return name;
    Z_String label = Text(Z_GetTextTable(gFrontEndText), 197);
    label += " ";
    label += slot + 1;
    return label;
}

// The three kinds that don't count as units in KeepsByUnits, so a player whose living units are
// all of these kinds needs a training building or a docked unit to stay.
bool IsHorseKind(int32_t kind)
{
    return kind == UNIT_KIND_HORSE || kind == UNIT_KIND_WILD_HORSE || kind == UNIT_KIND_CREATURE;
}

// A living unit other than a horse, a building training or a unit docked.
bool KeepsByUnits(int32_t player)
{
    // The checks run from living units to training buildings to docked units, and the first hit
    // answers true. Entries of either list can be null and are passed over.
    const uint32_t units = UnitManager::GetPlayerUnitCount(player);
    for (uint32_t i = 0; i < units; ++i) {
        const Unit* u = UnitManager::GetPlayerUnit(player, i);
        if (u && !IsHorseKind(u->GetKindId()) && !IsObjectDead(u))
            return true;
    }
    const uint32_t buildings = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < buildings; ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b && b->HasTrainingOutput())
            return true;
    }
    return DockingManager::GetDockedCount(player) > 0;
}

// Decides by start mode whether a player stays. Mode 0 asks for a living building that is a
// complete peasant hut, trains or has a queue, and otherwise falls back to KeepsByUnits. Mode 1
// takes a building count above zero, without looking at the buildings' condition. Mode 2 asks for
// a living, complete keep, and mode 3 for units alone. Any other mode gives false, which
// CheckDefeats treats as a defeat.
bool KeepsPlace(int32_t player, uint32_t mode)
{
    const uint32_t buildings = BuildingManager::GetPlayerBuildingCount(player);
    switch (mode) {
    case 0:
        for (uint32_t i = 0; i < buildings; ++i) {
            Building* b = BuildingManager::GetPlayerBuilding(player, i);
            if (b == nullptr || b->IsDead())
                continue;
            if ((b->IsPeasantHut() && b->IsComplete()) || b->HasTrainingOutput() || b->GetQueueCount() != 0)
                return true;
        }
        return KeepsByUnits(player);
    case 1:
        return buildings != 0;
    case 2:
        for (uint32_t i = 0; i < buildings; ++i) {
            Building* b = BuildingManager::GetPlayerBuilding(player, i);
            if (b && !b->IsDead() && b->IsKeep() && b->IsComplete())
                return true;
        }
        return false;
    case 3:
        return KeepsByUnits(player);
    default:
        return false;
    }
}

// Whatever an observer still owns is destroyed.
void RemoveBelongings(int32_t player)
{
    // CheckDefeats calls this for an observer on each pass, so the tests for dead objects keep
    // what fell in an earlier pass from being struck again. A building gets damage equal to its
    // present strength.
    const uint32_t buildings = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < buildings; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b && !b->IsDead())
            b->TakeDamage(b->GetStrength());
    }
    const uint32_t units = UnitManager::GetPlayerUnitCount(player);
    for (uint32_t i = 0; i < units; ++i) {
        Unit* u = UnitManager::GetPlayerUnit(player, i);
        if (u && !IsObjectDead(u))
            UnitManager::KillUnit(u);
    }
}

}  // namespace

// Both checks share this gate: the end-of-game flag must be on, the application in a game or in
// its menu, and gLevelMarker zero.
bool TurnManager::EndGameChecksApply() const
{
    if (!m_bCheckForEndGame)
        return false;
    const int32_t state = GetAppState();
    if (state != APP_STATE_IN_GAME && state != APP_STATE_IN_GAME_MENU)
        return false;
    return gLevelMarker == 0;
}

void TurnManager::LoadIngameMessages()
{
    // A table that is already there is kept. After a load that gave null, the next call tries
    // again.
    if (m_pIngameMessages != nullptr)
        return;
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Interface\\Text\\Ingame_Messages";
    m_pIngameMessages = Z_GetTextTable(Z_LoadTextTable(path));
}

// Goes through slots 0 to 8. Observers lose their belongings and are never announced, and slots no
// longer in the game are passed over, so a defeat is handled once. The others must satisfy
// KeepsPlace or are removed.
void TurnManager::CheckDefeats()
{
    if (!EndGameChecksApply())
        return;
    LoadIngameMessages();
    for (int32_t i = 0; i <= kLastSlot; ++i) {
        Player* player = PlayerManager::GetPlayer(i);
        if (player == nullptr)
            continue;
        if (player->IsObserver()) {
            RemoveBelongings(i);
            continue;
        }
        if (!PlayerManager::IsPlayerInGame(i))
            continue;
        if (KeepsPlace(i, gGameSetup.m_StartMode))
            continue;
        ShellLog(Z_String("Player %d defeated at game turn %u", i, m_GameTurn));
        // The winner test travels with the removal as its callback. It goes through the global
        // gTurnManager because the lambda captures nothing.
        PlayerManager::RemovePlayer(i, [] { gTurnManager.CheckVictory(); });

        const bool local = i == PlayerManager::GetLocalPlayer();
        // One number is drawn on every machine, whoever is local there, so gRand advances alike.
        // The local player only shifts the choice of text: a draw of 3 shows text 3 to the others
        // and text 8 to the defeated player. Moving the draw under the turn test or into the local
        // branch would change the sequence.
        const uint32_t k = gRand.NextMod(5) + (local ? 5u : 0u);
        if (m_GameTurn > 10) {
            Z_String text = Text(m_pIngameMessages, k);
            text.Replace(Z_String("<PlayerName>"), SlotName(i));
            // Players are numbered from 1 in texts, so slot 0 appears as player 1.
            text.Replace(Z_String("<PlayerNumber>"), Z_String(i + 1));
            if (local)
                Feedback().AnnouncementMessage(text);
            else
                Feedback().GeneralMessage(text);
        }
    }
}

void TurnManager::CheckVictory()
{
    // An end turn at or after the present game turn counts as pending: with an end at 500 nothing
    // happens at turn 480. With no end set, 0 < 0 also fails at game turn 0, so the test begins at
    // turn 1.
    if (!EndGameChecksApply() || !(m_EndTurn < m_GameTurn))
        return;
    // The product is cut to whole turns: 2.5 game turns per net turn would give 62.5 and so a
    // delay of 62.
    const uint32_t endDelay = static_cast<uint32_t>(25.0f * m_TurnsPerNetTurn[m_Speed]);

    // The limit counts units of 600000 ms, ten minutes each. The comparison is strict: with turns
    // of 100 ms, a limit of 1 is not yet passed at turn 6000 but is at 6001.
    if (gGameSetup.m_TimeLimit != 0 &&
        m_TurnLengthMs[m_Speed] * m_GameTurn > static_cast<uint32_t>(gGameSetup.m_TimeLimit) * 600000u) {
        const Z_TextTable* frontEnd = Z_GetTextTable(gFrontEndText);
        Feedback().GeneralMessage(Text(frontEnd, 195));
        Feedback().GeneralMessage(Text(frontEnd, 196));
        // There is no return after this block. If the players left are all allied in the same
        // call, the code below replaces the reason with a victory, while the end turn comes out
        // the same.
        m_EndTurn = m_GameTurn + endDelay;
        m_EndReason = GAME_END_TIME_LIMIT;
        ShellLog(Z_String("Time limit reached at game turn %u", m_GameTurn));
    }

    LoadIngameMessages();
    // Each pair is looked at once, since j starts above i. The first pair that is not allied
    // leaves the game running; a single player left has no pair and passes.
    for (int32_t i = 0; i <= kLastSlot; ++i) {
        const Player* pi = PlayerManager::GetPlayer(i);
        if (!PlayerManager::IsPlayerInGame(i) || pi == nullptr || pi->IsObserver())
            continue;
        for (int32_t j = i + 1; j <= kLastSlot; ++j)
            if (PlayerManager::IsPlayerInGame(j) && !PlayerManager::AreAllies(i, j))
                return;
    }

    // Everybody left is allied: the lowest slot still playing has won.
    int32_t winner = -1;
    for (int32_t i = 0; i <= kLastSlot && winner < 0; ++i) {
        const Player* p = PlayerManager::GetPlayer(i);
        if (p && !p->IsObserver())
            winner = i;
    }
    if (winner < 0) {
        // Every player was removed in one pass: nobody is named, but the
        // game still ends.
        m_EndTurn = m_GameTurn + endDelay;
        m_EndReason = GAME_END_ALL_DEFEATED;
        ShellLog(Z_String("Every player defeated at game turn %u", m_GameTurn));
        // Leaving here keeps m_bGameWon and m_Winner as they were and skips the random draw and
        // the winner's message.
        return;
    }

    m_bGameWon = 1;
    m_EndReason = GAME_END_VICTORY;
    m_Winner = winner;
    const int32_t localIndex = PlayerManager::GetLocalPlayer();
    const Player* local = PlayerManager::GetPlayer(localIndex);
    const bool localPlaying = local != nullptr && !local->IsObserver();
    // The draw starts at 10, above the texts 0 to 9 that CheckDefeats uses. An observer sees the
    // drawn text, a local player still playing the one 5 higher, whether it won or lost. As with
    // defeats, the number of draws does not depend on who is local.
    const uint32_t k = static_cast<uint32_t>(gRand.NextRange(10, 14)) + (localPlaying ? 5u : 0u);
    Z_String text = Text(m_pIngameMessages, k);

    // Team 0 means no team. A team is named when another used slot of the set-up shares it: a
    // winner in slot 2 of team 3, with slot 5 also in team 3, gives text 51 followed by 3. A
    // winner alone in its team is named as a player.
    const uint32_t team = gGameSetup.m_Slots[winner].m_Team;
    bool teamWin = false;
    if (team != 0) {
        for (int32_t s = 0; s < 8; ++s)
            if (s != winner && gGameSetup.m_Slots[s].m_bUsed && gGameSetup.m_Slots[s].m_Team == team)
                teamWin = true;
    }
    m_WinningTeam = teamWin ? team : 0;
    Z_String name;
    if (teamWin) {
        name = Text(Z_GetTextTable(gFrontEndText), 51);
        name += " ";
        name += static_cast<int32_t>(team);
    } else {
        name = SlotName(winner);
    }
    text.Replace(Z_String("<PlayerName>"), name);

    // In a team win the local index is checked against the slot count before it is used to read
    // the slot's team, and an observer of that team does not count as a winner.
    bool localWon;
    if (teamWin)
        localWon = localIndex >= 0 && localIndex < static_cast<int32_t>(GAME_SETUP_SLOTS) &&
                   gGameSetup.m_Slots[localIndex].m_Team == team && localPlaying;
    else
        localWon = localIndex == winner;
    if (localWon) {
        Feedback().PlayInterfaceSound(localIndex, 22, 0);
        Feedback().AnnouncementMessage(text);
    } else {
        Feedback().GeneralMessage(text);
    }
    Feedback().GameWinners(static_cast<int32_t>(team), winner);
    // Setting the end turn also makes it pending, so later calls return at the top and the victory
    // is announced once.
    m_EndTurn = m_GameTurn + endDelay;
    ShellLog(Z_String("Victory of player %d (%s) at game turn %u; the local player %s", winner, name, m_GameTurn,
                      localWon ? "won" : "lost"));
}
