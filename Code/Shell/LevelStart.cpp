/*
 * Builds a playable level from gGameSetup and takes it down again. LoadLevel runs StartLevel and
 * moves the application to the in-game state, or cleans up with EndLevel and asks for the close
 * state when the start fails. StartLevel depends on its order: random streams are seeded before
 * the level loads, players exist before anything is placed for them, and alliances come last
 * because they need both players of a pair. gGameSetup is input but is also written along the way,
 * for example the player count, game speed and town level.
 */
#include "Shell/LevelStart.h"

#include "AI/AIManager.h"
#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Buildings/CrypManager.h"
#include "Buildings/KeepManager.h"
#include "Buildings/SerpentManager.h"
#include "Data/DatLoader.h"
#include "FrontEnd/GameResult.h"
#include "FrontEnd/LoadingScreen.h"
#include "Units/DockingManager.h"
#include "FrontEnd/Lobby.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/TextMessageList.h"
#include "NetGame/GameLog.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatFloat.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Shell/GameApp.h"
#include "Shell/GameClock.h"
#include "Shell/GameOptions.h"
#include "Shell/GameSetup.h"
#include "Shell/GlobalObjects.h"
#include "Shell/MainLoop.h"
#include "Shell/PlayerManager.h"
#include "Shell/StartUp.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"
#include "World/Level.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Random.h"

// -1 while no level is up; StartLevel sets it to 0 before loading and EndLevel puts it back.
int32_t gLevelMarker = -1;

namespace {

// Null until Level_SetStateSetter is called; SetState then falls back to gGameApp.
LevelStateSetter sSetState = nullptr;
// Counts EndLevel calls, including the clean-up after a failed start, and is not reset between
// levels.
uint32_t sEnds = 0;

void SetState(int32_t state)
{
    if (sSetState != nullptr)
        sSetState(state);
    else
        gGameApp.SetState(state);
}

// Skirmishes against the computer count as single player here, so code that covers both has to
// test the game mode as well.
bool IsNetworkGame()
{
    return gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER;
}

bool IsCampaignOrTutorial()
{
    const int32_t mode = gGameOptions.GetGameMode();
    return mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL;
}

// Creates a building for the player near the point and completes it; the
// building is destroyed again when no free spot is found.
bool PlaceBuildingNear(int32_t player, int32_t kind, const Z_Vector& at, float extraRadius)
{
    // The building is created before a spot is known because the search needs its footprint, so
    // each failure path has to destroy it again.
    Building* b = BuildingManager::CreateBuilding(kind, player);
    Player* p = PlayerManager::GetPlayer(player);
    if (b == nullptr || p == nullptr) {
        BuildingManager::DestroyBuilding(b);
        return false;
    }
    // The larger half extent is used so that the distance suits the longer side: half extents 3
    // and 2 with an extra radius of 2 pass 3 + 2 = 5 to the search.
    const float extent = b->m_FootprintHalfExtents.x > b->m_FootprintHalfExtents.y ? b->m_FootprintHalfExtents.x
                                                                                   : b->m_FootprintHalfExtents.y;
    Z_Vector spot;
    if (!p->m_PlacementGrid.FindFreeSpot(at, extent + extraRadius, b->m_FootprintHalfExtents, 600, &spot)) {
        BuildingManager::DestroyBuilding(b);
        return false;
    }
    // The ground height replaces the spot's z; without a terrain the z from the search stays.
    if (const Terrain* t = gLevel.GetTerrain())
        spot.z = t->GetHeight(spot.x, spot.y);
    BuildingManager::PlaceBuilding(b, spot, 0.0f);
    b->CompleteConstruction();
    return true;
}

// Finding no free spot is not an error: the unit is left out and the player's statistics do not
// count it.
void PlaceUnitNear(int32_t player, int32_t kind, const Z_Vector& at, float radius)
{
    Z_Vector spot;
    if (!UnitManager::FindFreeSpot(at, radius, 35, &spot))
        return;
    if (const Terrain* t = gLevel.GetTerrain())
        spot.z = t->GetHeight(spot.x, spot.y);
    if (UnitManager::CreateUnit(kind, player, spot, 0.0f) != nullptr)
        if (Player* p = PlayerManager::GetPlayer(player))
            p->m_Statistics.CountUnit();
}

// Players from the game set-up; false when there are too many computer
// players for the level.
bool CreatePlayers(uint32_t levelPlayers)
{
    // Players must exist before the slot loop below, which writes colour, clan and computer flag
    // into them.
    PlayerManager::CreatePlayers();
    PlayerManager::AssignTeamStarts();
    if (IsNetworkGame() || gGameOptions.GetGameMode() == GAME_MODE_SKIRMISH) {
        // Synced players plus computer slots must fit the level: 2 synced and 3 computers make 5,
        // which a level for 4 refuses. A level that lists no player slots (0) sets no limit.
        uint32_t count = gGameSetup.m_SyncedPlayers;
        for (uint32_t s = 0; s < GAME_SETUP_SLOTS; ++s)
            count += gGameSetup.m_Slots[s].m_SlotState == SLOT_STATE_COMPUTER ? 1u : 0u;
        if (levelPlayers != 0 && count > levelPlayers)
            return false;
        for (int32_t s = 0; s < static_cast<int32_t>(GAME_SETUP_SLOTS); ++s) {
            GameSetupSlot& slot = gGameSetup.m_Slots[s];
            const bool computer = slot.m_SlotState == SLOT_STATE_COMPUTER;
            // Computer slots are marked used first, so that the test below lets them through and
            // PlaceStartingTowns serves them later.
            if (computer)
                slot.m_bUsed = 1;
            if (!slot.m_bUsed)
                continue;
            KeepManager::SetClanGroup(s, static_cast<int32_t>(slot.m_bClanGroup));
            if (Player* p = PlayerManager::GetPlayer(s)) {
                p->SetColour(slot.m_Colour);
                p->SetClan(static_cast<int32_t>(slot.m_Clan));
                // The neutral player is not flagged as a computer player, even when its slot says
                // so.
                p->m_Computer = computer && s != NEUTRAL_PLAYER ? 1 : 0;
            }
        }
    }
    // Keeps are set up after the loop because it assigns the clan groups; campaign and tutorial
    // levels skip this.
    if (!IsCampaignOrTutorial())
        KeepManager::SetUpKeeps();
    ResetScoreRecords();
    return true;
}

}  // namespace

// GameMain installs its setter before the main loop; passing null returns to the direct call on
// gGameApp.
void Level_SetStateSetter(LevelStateSetter setter)
{
    sSetState = setter;
}
uint32_t Level_GetEndCount()
{
    return sEnds;
}

void EnterFrontEnd()
{
    SetState(APP_STATE_ENTER_FRONT_END);
}

// A failed start may leave players, computer players or a loaded level behind, so EndLevel runs
// before the state changes. A level that cannot be loaded does not come back here as a 0:
// StartLevel calls Z_FatalStop for it.
int32_t LoadLevel()
{
    if (StartLevel()) {
        SetState(APP_STATE_IN_GAME);
        return 1;
    }
    EndLevel();
    SetState(APP_STATE_CLOSE);
    return 0;
}

// Visits each pair of non-neutral players once and writes both sides, so an alliance is mutual.
// Team 0 means no team: with teams 1, 1, 0, 0 players 0 and 1 become allies, while 2 and 3 do not,
// although their numbers match. Pairs without a common team have any earlier alliance cleared.
void ApplyTeamAlliances()
{
    for (int32_t i = 0; i < NEUTRAL_PLAYER; ++i) {
        for (int32_t j = i + 1; j < NEUTRAL_PLAYER; ++j) {
            Player* a = PlayerManager::GetPlayer(i);
            Player* b = PlayerManager::GetPlayer(j);
            if (a == nullptr || b == nullptr)
                continue;
            const uint16_t ta = gGameSetup.m_Slots[i].m_Team, tb = gGameSetup.m_Slots[j].m_Team;
            if (ta != 0 && ta == tb) {
                a->SetAlly(j);
                b->SetAlly(i);
            } else {
                a->ClearAlly(j);
                b->ClearAlly(i);
            }
        }
    }
}

// The clan picks the keep, so the player's clan must be set first. Returns 0 when the player is
// absent, the clan has no keep kind or no free spot is found near the start position.
int32_t PlaceKeep(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    if (p == nullptr)
        return 0;
    const int32_t kind = ClanKeepKind(p->GetClan());
    if (kind < 0)
        return 0;
    return PlaceBuildingNear(player, kind, p->m_StartPosition, 2.0f) ? 1 : 0;
}

// Gives each used slot its starting buildings and units around the player's start position. Start
// mode 1 selects a town, mode 2 a keep, and mode 3 adds heroes; the army follows m_ArmyLevel in
// each mode.
void PlaceStartingTowns()
{
    for (int32_t s = 0; s < PLAYER_COUNT; ++s) {
        if (!gGameSetup.m_Slots[s].m_bUsed)
            continue;
        Player* p = PlayerManager::GetPlayer(s);
        if (p == nullptr)
            continue;
        if (gGameSetup.m_StartMode == 1) {
            // The town level is derived from the start mode on every pass, so a value set earlier
            // in gGameSetup does not survive.
            gGameSetup.m_TownLevel = 1;
        } else {
            gGameSetup.m_TownLevel = 0;
            if (gGameSetup.m_StartMode == 2)
                PlaceKeep(s);
        }
        // A clan without an ordinal has no table rows; the player gets no town, army or heroes,
        // but a keep from mode 2 is already placed by now.
        const int32_t k = ClanOrdinal(p->GetClan());
        if (k < 0)
            continue;
        // Each clan owns three consecutive rows, and -1 means no row. For ordinal 2 the rows are 6
        // to 8: town level 1 takes row 8, and army levels 1, 2 and 3 take rows 8, 7 and 6.
        int32_t townRow = -1, armyRow = -1;
        switch (gGameSetup.m_TownLevel) {
        case 1:
            townRow = 3 * k + 2;
            break;
        case 2:
        case 3:
            townRow = 3 * k + 1;
            break;
        default:
            break;
        }
        switch (gGameSetup.m_ArmyLevel) {
        case 1:
            armyRow = 3 * k + 2;
            break;
        case 2:
            armyRow = 3 * k + 1;
            break;
        case 3:
            armyRow = 3 * k;
            break;
        default:
            break;
        }
        const Z_Vector at = p->m_StartPosition;
        const auto* town = static_cast<const DatStartingTownsRow*>(
            townRow >= 0 ? gDatLoader.FindRow(DAT_StartingTowns, townRow) : nullptr);
        const auto* army = static_cast<const DatStartingArmiesRow*>(
            armyRow >= 0 ? gDatLoader.FindRow(DAT_StartingArmies, armyRow) : nullptr);
        if (town != nullptr) {
            // The columns are unsigned, so an empty entry is stored as 0xFFFFFFFF and is
            // recognised as -1 after the cast.
            const uint32_t kinds[5] = {town->c1, town->c2, town->c3, town->c4, town->c5};
            for (uint32_t kind : kinds)
                if (static_cast<int32_t>(kind) != -1)
                    PlaceBuildingNear(s, static_cast<int32_t>(kind), at, 3.0f);
        }
        if (army != nullptr) {
            const uint32_t kinds[8] = {army->c1, army->c2, army->c3, army->c4, army->c5, army->c6, army->c7, army->c8};
            for (uint32_t kind : kinds)
                if (static_cast<int32_t>(kind) != -1)
                    PlaceUnitNear(s, static_cast<int32_t>(kind), at, 4.0f);
        }
        if (gGameSetup.m_StartMode == 3) {
            const int32_t hero = ClanHeroKind(p->GetClan());
            // In this mode the player's start value is the number of heroes wanted; a negative
            // value counts as 0.
            const uint32_t wanted = p->GetStartValue() > 0 ? static_cast<uint32_t>(p->GetStartValue()) : 0;
            // The try limit ends the loop when units cannot be placed. With 3 wanted and 1 already
            // there, two successful placements finish it; with no free spot at all it gives up
            // after 3 tries.
            for (uint32_t tries = 0; hero >= 0 && UnitManager::CountUnitsOfKind(s, hero) < wanted && tries < wanted;
                 ++tries)
                PlaceUnitNear(s, hero, at, 2.0f);
        }
    }
}

// Returns 1 when the level is ready, and 0 when there are too many players or the local session
// fails; the caller then has to run EndLevel. The saved game path is tested in several steps and
// emptied only near the end, so code that depends on it belongs before that point. Campaign and
// tutorial games have their speed forced to 4, which the last step hands to the turn manager.
int32_t StartLevel()
{
    // 1. The floating-point mode of a game turn.
    PlatFloat_ControlFP(PLAT_MCW_EM | PLAT_PC_53 | PLAT_RC_NEAR, 0xFFFFFu);
    PlatFloat_ControlFP(PLAT_DN_SAVE, PLAT_MCW_DN);
    // 2.
    UnitManager::Reset();
    GameCamera::Reset();
    gTurnManager.SetCheckForEndGame(1);
    // 3.
    if (IsCampaignOrTutorial())
        gGameSetup.m_GameSpeed = 4;
    else
        BattleScriptManager::ClearCampaignGlobals();
    // 4.
    gGameSetup.m_PlayerCount = gGameSetup.CountPlayers();
    // 5.
    gFirstTurnPending = 1;
    // 6.
    if (gGameSetup.m_SavedGamePath.IsEmpty())
        gGameSetup.m_FreshStart = 1;
    // 8. The loading screen.
    LoadingScreen::Show(Z_String(gGameSetup.m_LoadingText1 == -1 ? u"\\Interface\\OT_Logo.zsr"
                                                                  : u"\\Interface\\Loading_Screen.zsr"));
    LoadingScreen::SetProgress(0.03f);
    // 9. The level marker, then every stream from the game seed.
    gLevelMarker = 0;
    // Must come before the level loads and anything is placed, so that random draws in those steps
    // start from the game's seed and not from the state an earlier game left.
    Z_SeedRandomStreams(gGameSetup.m_GameSeed);
    LoadingScreen::SetProgress(0.05f);
    // 13. The level.
    if (!gLevel.Load(gGameSetup.m_MapName))
        Z_FatalStop(Z_String("BAD LEVEL!"), "GameInit", 279);
    LoadingScreen::SetProgress(0.2f);
    // The number of player slots in the level file is the limit CreatePlayers checks, so the level
    // has to be loaded first.
    const uint32_t levelPlayers = static_cast<uint32_t>(gLevel.m_PlayerSlots.size());
    gNetGameManager.SetLevelPlayerCount(levelPlayers);
    // 15. The players.
    PlayerManager::SetYinYangEnabled(1);
    if (!CreatePlayers(levelPlayers))
        return 0;
    LoadingScreen::SetProgress(0.3f);
    // 16. The computer players.
    AIManager::Start();
    // Slot and player numbers are the same here, so a player's profile is read straight from the
    // slot with its index.
    for (int32_t s = 0; s < NEUTRAL_PLAYER; ++s)
        if (PlayerManager::IsPlayerInGame(s) && PlayerManager::IsComputerPlayer(s))
            AIManager::SetPlayerProfile(s, gGameSetup.m_Slots[s].m_AiProfileIndex);
    LoadingScreen::SetProgress(0.35f);
    // 17.
    GameCamera::InitFromTerrain();
    LoadingScreen::SetProgress(0.4f);
    // 20.
    gDesyncChecker.Reset();
    // 21. The local session (a network game runs in the lobby's).
    if (!IsNetworkGame()) {
        // The session has to be running before the next step asks it for the local player's id.
        if (!gNetGameManager.OpenSession(0) || !gNetGameManager.StartSession())
            return 0;
    }
    // 22.
    PlayerManager::SetLocalPlayer(gNetGameManager.GetLocalPlayerId());
    // The in-game state is set before the level is populated. From here on no step returns 0, so
    // it is not taken back by a failed start.
    SetState(APP_STATE_IN_GAME);
    PlayerManager::DisableReveal();
    LoadingScreen::SetProgress(0.52f);
    // 24. Populating the level: the level's own units and buildings.
    if (gGameSetup.m_PlaceLevelObjects) {
        // Entries with a negative kind or an owner that is not in this game are skipped, so a
        // level made for four players can be started with two. Buildings appear finished.
        for (const BuildingPlacement& b : gLevel.m_BuildingPlacements) {
            if (b.m_Kind < 0 || PlayerManager::GetPlayer(b.m_Owner) == nullptr)
                continue;
            Building* building = BuildingManager::CreateBuilding(b.m_Kind, b.m_Owner);
            if (building == nullptr)
                continue;
            BuildingManager::PlaceBuilding(building, Z_Vector(b.m_Position[0], b.m_Position[1], b.m_Position[2]), 0.0f);
            building->CompleteConstruction();
        }
        for (const UnitPlacement& u : gLevel.m_UnitPlacements) {
            if (u.m_Kind < 0 || PlayerManager::GetPlayer(u.m_Owner) == nullptr)
                continue;
            // Horses, tame or wild, are created for their owner but left out of the unit
            // statistics.
            if (UnitManager::CreateUnit(u.m_Kind, u.m_Owner,
                                        Z_Vector(u.m_Position[0], u.m_Position[1], u.m_Position[2]), 0.0f) != nullptr &&
                u.m_Kind != UNIT_KIND_HORSE && u.m_Kind != UNIT_KIND_WILD_HORSE)
                PlayerManager::GetPlayer(u.m_Owner)->m_Statistics.CountUnit();
        }
    }
    // Freed whether or not the level's objects were placed; nothing may read the placement lists
    // after this.
    gLevel.FreeUnitPlacements();
    gLevel.FreeBuildingPlacements();
    // 25.
    if (gGameSetup.m_SavedGamePath.IsEmpty() && gGameSetup.m_PlaceLevelObjects == 0)
        PlaceStartingTowns();
    LoadingScreen::SetProgress(0.65f);
    // 29.
    TextMessageList::LayOut();
    // 30. Alliances from the teams.
    if (IsNetworkGame() || (gGameOptions.GetGameMode() == GAME_MODE_SKIRMISH && gGameSetup.m_SavedGamePath.IsEmpty()))
        ApplyTeamAlliances();
    // 32.
    if (IsNetworkGame())
        if (const Z_TextTable* t = Z_GetTextTable(gFrontEndText)) {
            // The network game's opening message is optional: a missing text table or entry just
            // leaves it out.
            Z_String text;
            if (Z_GetText(t, text, 187))
                TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, text);
        }
    // 36.
    if (gGameSetup.m_SavedGamePath.IsEmpty())
        Lobby::SetPlayerName(gGameSetup.m_Slots[0].m_Name);
    // 39.
    LoadingScreen::SetProgress(0.82f);
    DockingManager::Start();
    LoadingScreen::SetProgress(0.84f);
    // 41.
    gGameSetup.m_SavedGamePath.Empty();
    LoadingScreen::SetProgress(1.0f);
    // 43.
    gTurnManager.SetSpeed(gGameSetup.m_GameSpeed);
    return 1;
}

// Serves both the end of a played level and a start that failed halfway, so every step here must
// cope with parts that were never set up. It does not change the application state; the callers do
// that.
void EndLevel()
{
    ++sEnds;
    // 1.
    gLevelMarker = -1;
    // 2.
    BattleScriptManager::Reset();
    // Undoes a mouse lock that a script or a deactivated window may have left, so the front end
    // can be used.
    InterfaceMouse::Enable(1);
    TextMessageList::Clear();
    // 3.
    KeepManager::Reset();
    CrypManager::Reset();
    SerpentManager::Reset();
    // 4.
    gNetGameManager.LeaveSession();
    // The session is left and closed while the players still exist; they are destroyed further
    // down.
    gNetGameManager.CloseSession();
    gNetGameManager.SetLevelPlayerCount(0);
    // 5.
    AIManager::DestroyAIs();
    // 7.
    UnitManager::Reset();
    // Units and buildings go before the players who own them, and the level itself is cleared
    // last.
    BuildingManager::Reset();
    PlayerManager::DestroyPlayers();
    DockingManager::Reset();
    // 10.
    GameCamera::Reset();
    gLevel.Clear();
    // 11.
    gGameClock.Start(static_cast<uint32_t>(gRealTimer.GetTime()), 0);
}
