#include "GameFlow/LevelStart.h"
#include "GameFlow/TeamStarts.h"

#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "UnitsAndBuildings/ToolScriptHandlers.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "Game/AppState.h"
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/ProgramLog.h"
#include "GameFlow/CommandExecutors.h"
#include "Models/TeamColors.h"
#include "Models/VertexBatch.h"
#include "NetGame/GameLog.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/LobbyView.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatFloat.h"
#include "SaveGame/SaveGameLoad.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/PlacementGrid.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/GameBeams.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/LightningManager.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Random.h"

namespace {

// A starting unit's body, and how much farther than the asked radius its
// spot may lie (a town's buildings take the middle of the start).
constexpr float kStartBodyRadius = 0.6f, kStartSpotReach = 20.0f;

LevelStateSetter sSetState = nullptr;
uint32_t sEnds = 0;

void SetState(int32_t state)
{
    if (sSetState != nullptr)
        sSetState(state);
    else
        SetAppState(state);
}

// The front end's text that a network game's level start adds to the
// general messages.
constexpr int32_t kNetworkGameText = 187;

bool IsNetworkGame()
{
    return gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER;
}

bool IsCampaignOrTutorial()
{
    const int32_t mode = gGameOptions.GetGameMode();
    return mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL;
}

// The presentation's part of a step of the level's start or end.
int32_t Step(enum GameFeedback::LevelStep step, int32_t arg = 0)
{
    return Feedback().LevelStep(step, arg);
}

void Progress(float fraction)
{
    Feedback().LoadingProgress(fraction);
}

// Why the level start refused its level this time (empty: it did not).
Z_String sLevelRefusal;

// The front end's text that says the game's level cannot be loaded here.
constexpr uint32_t kLevelRefusedText = 705;

void LeaveSessionOnFatalError(void*)
{
    gNetGameManager.LeaveSession();
    gNetGameManager.CloseSession();
}

// Registered once however often the level start asks.
void RegisterSessionCleanup()
{
    Z_RemoveFatalCleanup(LeaveSessionOnFatalError);
    Z_AddFatalCleanup(LeaveSessionOnFatalError, nullptr);
}

struct SavedSection
{
    int32_t (*read)();
    const char* failure;
};

// Read while the level is populated, in this order.
const SavedSection kPopulateSections[] = {
    {LoadMusic, "LOAD ERROR: LoadFOW() Failed"},
    {LoadFOW, "LOAD ERROR: LoadFOW() Failed"},
    {LoadGameTimer, "LOAD ERROR: LoadGameTimer() Failed"},
    {LoadPaths, "LOAD ERROR: LoadPaths() Failed"},
    {LoadPathingGroupManager, "LOAD ERROR: LoadPathingGroupManager() Failed"},
    {LoadUnits, "LOAD ERROR: LoadUnits() Failed"},
    {LoadBuildings, "LOAD ERROR: LoadBuildings() Failed"},
    {LoadVisualBuildings, "LOAD ERROR: LoadVisualBuildings() Failed"},
    {LoadObjects, "LOAD ERROR: LoadObjects() Failed"},
    {LoadStaticObjects, "LOAD ERROR: LoadStaticObjects() Failed"},
    {LoadVisualObjects, "LOAD ERROR: LoadVisualObjects() Failed"},
    {LoadPeasantManager, "LOAD ERROR: LoadPeasantManager() Failed"},
    {LoadPlayers, "LOAD ERROR: LoadPlayers() Failed"},
};

// Read after the docking manager has started, in this order.
const SavedSection kLateSections[] = {
    {LoadBattleScript, "LOAD ERROR: LoadBattleScript() Failed!"},
    {LoadWeather, "LOAD ERROR: LoadWeather() Failed!"},
    {LoadProjectiles, "LOAD ERROR: LoadProjectiles() Failed"},
    {LoadTurns, "LOAD ERROR: LoadTurns() Failed"},
    {LoadAIPlayerProfileManager, "LOAD ERROR: LoadAIPlayerProfileManager() Failed"},
    {LoadAI, "LOAD ERROR: LoadAI() Failed"},
    {LoadParticles, "LOAD ERROR: LoadParticles() Failed"},
    {LoadBattleGear, "LOAD ERROR: LoadBattleGear() Failed"},
    {LoadMagicAbilities, "LOAD ERROR: LoadMagicAbilities() Failed"},
    {LoadMagicObjects, "LOAD ERROR: LoadMagicObjects() Failed"},
    {LoadSerpentManager, "LOAD ERROR: LoadSerpentManager() Failed"},
    {LoadCrypManager, "LOAD ERROR: LoadCrypManager() Failed"},
    {LoadKeepManager, "LOAD ERROR: LoadKeepManager() Failed"},
    {LoadDockingManager, "LOAD ERROR: LoadDockingManager() Failed"},
};

// Each failing section ends the program with its own message; the lines of
// the messages run from firstLine to lastLine evenly.
template <size_t N>
void ReadSections(const SavedSection (&sections)[N], int32_t firstLine, int32_t lastLine)
{
    for (size_t i = 0; i < N; ++i)
        if (!sections[i].read())
            Z_FatalStop(Z_String(sections[i].failure), "GameInit",
                        firstLine + static_cast<int32_t>(i) * (lastLine - firstLine) / static_cast<int32_t>(N - 1));
}

// The level's own units and buildings (a new game that places level objects).
void CreateLevelForces()
{
    BuildingManager::LoadLevelBuildings();
    UnitManager::CreateLevelUnits();
}

// The level's ambient colour: that of its ambient light, white without one.
Z_Color LevelAmbientColour()
{
    for (const LevelLightRecord& light : gLevel.m_Lights)
        if (light.m_Type == 4)
            return Z_Color(light.m_Ambient);
    return Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

bool LocalPlayerHasAlly(int32_t local)
{
    for (int32_t i = 0; i < PLAYER_COUNT; ++i)
        if (i != local && i != NEUTRAL_PLAYER && PlayerManager::GetPlayer(i) != nullptr &&
            PlayerManager::AreAllies(local, i))
            return true;
    return false;
}

// Particle systems fade with the fog of war at their position: fully shown
// from visibility 1 down to 0.5, hidden below; shown when the fog is off.
void FadeParticleSystemWithFog(ParticleSystem* system)
{
    if (!FogOfWar::IsEnabled()) {
        system->SetAlpha(1.0f);
        return;
    }
    const float v = FogOfWar::GetVisibility(system->m_Position.x, system->m_Position.y);
    system->SetAlpha(v >= 0.5f ? (v - 0.5f) * 2.0f : 0.0f);
}

// Creates a building for the player near the point and completes it; the
// building is destroyed again when no free spot is found.
bool PlaceBuildingNear(int32_t player, int32_t kind, const Z_Vector& at, float extraRadius)
{
    Building* b = BuildingManager::CreateBuilding(kind, player);
    Player* p = PlayerManager::GetPlayer(player);
    if (b == nullptr || p == nullptr) {
        BuildingManager::DestroyBuilding(b);
        return false;
    }
    const float extent = b->m_FootprintHalfExtents.x > b->m_FootprintHalfExtents.y ? b->m_FootprintHalfExtents.x
                                                                                   : b->m_FootprintHalfExtents.y;
    Z_Vector spot;
    if (!PlacementGrid::OfPlayer(player).FindFreeSpotSimple(at, extent + extraRadius, &spot, player, nullptr, 600.0f)) {
        BuildingManager::DestroyBuilding(b);
        return false;
    }
    if (const Terrain* t = gLevel.GetTerrain())
        spot.z = t->GetHeight(spot.x, spot.y);
    BuildingManager::PlaceBuilding(b, spot, 0.0f);
    b->CompleteConstruction();
    return true;
}

void PlaceUnitNear(int32_t player, int32_t kind, const Z_Vector& at, float radius)
{
    // The nearest spot where a body fits, clear of the starting town's
    // buildings and of the units placed before.
    Z_Vector spot(at.x, at.y, at.z);
    if (!FindFreeSpot(at, kStartBodyRadius, &spot, nullptr, radius + kStartSpotReach, nullptr, 0, 0))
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
    PlayerManager::CreatePlayers();
    AssignTeamStarts();
    if (IsNetworkGame() || gGameOptions.GetGameMode() == GAME_MODE_SKIRMISH) {
        uint32_t count = gGameSetup.m_SyncedPlayers;
        for (uint32_t s = 0; s < GAME_SETUP_SLOTS; ++s)
            count += gGameSetup.m_Slots[s].m_SlotState == SLOT_STATE_COMPUTER ? 1u : 0u;
        if (levelPlayers != 0 && count > levelPlayers)
            return false;
        for (int32_t s = 0; s < static_cast<int32_t>(GAME_SETUP_SLOTS); ++s) {
            GameSetupSlot& slot = gGameSetup.m_Slots[s];
            const bool computer = slot.m_SlotState == SLOT_STATE_COMPUTER;
            if (computer)
                slot.m_bUsed = 1;
            if (!slot.m_bUsed)
                continue;
            KeepManager::SetClanGroup(s, static_cast<int32_t>(slot.m_bClanGroup));
            if (Player* p = PlayerManager::GetPlayer(s)) {
                p->SetColour(slot.m_Colour);
                p->SetClan(static_cast<int32_t>(slot.m_Clan));
                p->m_Computer = computer && s != NEUTRAL_PLAYER ? 1 : 0;
            }
        }
    }
    if (!IsCampaignOrTutorial())
        KeepManager::SetUpKeeps();
    Step(GameFeedback::LEVEL_SCORE_RECORDS);
    return true;
}

}  // namespace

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

int32_t LoadLevel()
{
    // 1-2. The music down, the effects muted for the load.
    const int32_t effectsMuted = Step(GameFeedback::LEVEL_LOAD_BEGIN);
    // 3.
    if (StartLevel()) {
        Step(GameFeedback::LEVEL_LOAD_DONE, effectsMuted);
        SetState(APP_STATE_IN_GAME);
        return 1;
    }
    EndLevel();
    if (!sLevelRefusal.IsEmpty()) {
        // The game is left (the level end left a network game's session)
        // and the player is back in the menus, told why.
        ShellLog(Z_String("Level refused: %s", sLevelRefusal.GetUtf8().c_str()));
        sLevelRefusal.Empty();
        SetState(APP_STATE_FRONT_END);
        Feedback().ReturnToMenus();
        LobbyView& lobby = GetLobbyView();
        if (lobby.MessageBoxUp())
            lobby.WithdrawMessageBox();
        if (lobby.SetMessageBoxKind(0, 0)) {
            Z_String text = LobbyText(kLevelRefusedText);
            text += u" ";
            text += gGameSetup.m_MapName;
            lobby.SetMessageBoxText(text);
            lobby.ShowMessageBox();
        }
        return 1;
    }
    SetState(APP_STATE_CLOSE);
    return 0;
}

void ApplyTeamAlliances()
{
    for (int32_t i = 0; i < NEUTRAL_PLAYER; ++i) {
        for (int32_t j = i + 1; j < NEUTRAL_PLAYER; ++j) {
            Player* a = PlayerManager::GetPlayer(i);
            Player* b = PlayerManager::GetPlayer(j);
            if (a == nullptr || b == nullptr)
                continue;
            const uint16_t ta = gGameSetup.m_Slots[i].m_Team, tb = gGameSetup.m_Slots[j].m_Team;
            // Team mates are allies; everyone else is an enemy, which ends
            // the truce a multiplayer level starts its players with.
            if (ta != 0 && ta == tb) {
                a->SetAlly(j);
                b->SetAlly(i);
                a->SetTruce(j);
                b->SetTruce(i);
            } else {
                a->ClearAlly(j);
                b->ClearAlly(i);
                a->ClearTruce(j);
                b->ClearTruce(i);
            }
        }
    }
}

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

void PlaceStartingTowns()
{
    for (int32_t s = 0; s < PLAYER_COUNT; ++s) {
        if (!gGameSetup.m_Slots[s].m_bUsed)
            continue;
        Player* p = PlayerManager::GetPlayer(s);
        if (p == nullptr)
            continue;
        if (gGameSetup.m_StartMode == 1) {
            gGameSetup.m_TownLevel = 1;
        } else {
            gGameSetup.m_TownLevel = 0;
            if (gGameSetup.m_StartMode == 2)
                PlaceKeep(s);
        }
        const int32_t k = ClanOrdinal(p->GetClan());
        if (k < 0)
            continue;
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
            const uint32_t wanted = p->GetStartValue() > 0 ? static_cast<uint32_t>(p->GetStartValue()) : 0;
            for (uint32_t tries = 0; hero >= 0 && UnitManager::CountUnitsOfKind(s, hero) < wanted && tries < wanted;
                 ++tries)
                PlaceUnitNear(s, hero, at, 2.0f);
        }
    }
}

int32_t StartLevel()
{
    const bool restoring = !gGameSetup.m_SavedGamePath.IsEmpty();
    // 1. The floating-point mode of a game turn.
    PlatFloat_ControlFP(PLAT_MCW_EM | PLAT_PC_53 | PLAT_RC_NEAR, 0xFFFFFu);
    PlatFloat_ControlFP(PLAT_DN_SAVE, PLAT_MCW_DN);
    // 2. (The buildings' kind switches of an earlier game go too.)
    UnitManager::Reset();
    BuildingManager::Reset();
    Step(GameFeedback::LEVEL_RESET_CAMERA);
    SetSaveGameEnabled(1);
    gTurnManager.SetCheckForEndGame(1);
    // 3.
    if (IsCampaignOrTutorial())
        gGameSetup.m_GameSpeed = 4;
    gGameOptions.SetMaturity(gGameOptions.GetMaturity());
    if (!IsCampaignOrTutorial())
        BattleScriptManager::ClearCampaignGlobals();
    // 4.
    gGameSetup.m_PlayerCount = gGameSetup.CountPlayers();
    // 5.
    Step(GameFeedback::LEVEL_CLOSE_SCREENS);
    gFirstTurnPending = 1;
    // 6.
    if (!restoring)
        gGameSetup.m_FreshStart = 1;
    // 7. A fatal error in a network game leaves the session first.
    if (IsNetworkGame())
        RegisterSessionCleanup();
    // 8.
    Step(GameFeedback::LEVEL_SHOW_LOADING);
    Progress(0.03f);
    // 9. The level marker, then every stream from the game seed.
    gLevelMarker = 0;
    Z_SeedRandomStreams(gGameSetup.m_GameSeed);
    Progress(0.05f);
    // 10.
    if (!InitToolScriptExecutor(gDatLoader))
        Z_FatalStop(Z_String("ToolScript Executor could not be initialized."), "GameInit", 257);
    RegisterToolScriptHandlers();
    // 11.
    Z_TextureMgr::SetTextureFolder(Z_String("TEXTURES"));
    gMaterialFolder = Z_String("MATERIALS");
    // The players' colours, and a fresh cache of team-coloured textures.
    gTeamColors.Init(gDatLoader);
    Progress(0.08f);
    // 12.
    Step(GameFeedback::LEVEL_POINTER);
    Progress(0.15f);
    // 13. The level, its terrain detail and the ambient light.
    // A level that does not load (a damaged file that a network game's host
    // named, say) is refused: the caller ends the start and goes back to
    // the menus with a message.
    if (!gLevel.Load(gGameSetup.m_MapName)) {
        sLevelRefusal = gLevel.GetLastError();
        if (sLevelRefusal.IsEmpty())
            sLevelRefusal = Z_String("BAD LEVEL!");
        return 0;
    }
    if (Terrain* t = gLevel.GetTerrain())
        t->SetDetailSwitch(gGameOptions.GetGlobalLOD() > 1 ? 1 : 0);
    Z_LightMgr::SetAmbient(0.45f, LevelAmbientColour());
    Progress(0.2f);
    // 14. Pathing: generators, path pools and pathing groups.
    CreatePathGenerators(gLevel);
    Progress(0.25f);
    InitPathPools();
    PathingGroupManager::Init();
    Progress(0.27f);
    const uint32_t levelPlayers = static_cast<uint32_t>(gLevel.m_PlayerSlots.size());
    gNetGameManager.SetLevelPlayerCount(levelPlayers);
    // 15. The players.
    PlayerManager::SetYinYangEnabled(1);
    if (!CreatePlayers(levelPlayers))
        return 0;
    Progress(0.3f);
    // 16. The computer players.
    AIManager::Init();
    for (int32_t s = 0; s < NEUTRAL_PLAYER; ++s)
        if (PlayerManager::IsPlayerInGame(s) && PlayerManager::IsComputerPlayer(s)) {
            const uint32_t index = gGameSetup.m_Slots[s].m_AiProfileIndex;
            AIManager::SetPlayerProfile(s, index);
            if (const AIPlayerProfile* profile = AIPlayerProfileManager::GetProfile(index))
                ShellLog(Z_String("Computer player %d: profile %u \"%s\", Intelligence %d", s, index,
                                  profile->Name.GetUtf8().c_str(),
                                  static_cast<int32_t>(profile->GetTrait(AI_TRAIT_INTELLIGENCE))));
        }
    Progress(0.35f);
    // 17.
    Step(GameFeedback::LEVEL_CAMERA_ON_TERRAIN);
    Progress(0.4f);
    // 18. The spatial indices over the terrain's extent.
    if (const Terrain* t = gLevel.GetTerrain()) {
        gObjectGridTree.Build(t->GetWorldWidth(), t->GetWorldHeight(), 5);
        InitProximityIndices(t->GetWorldWidth(), t->GetWorldHeight());
    }
    Progress(0.45f);
    // 19.
    PeasantManager::Init();
    Progress(0.5f);
    // 20.
    gDesyncChecker.Reset();
    // 21. The local session (a network game runs in the lobby's, unless it restores).
    if (!IsNetworkGame() || restoring) {
        if (!gNetGameManager.OpenSession(0))
            return 0;
        RegisterSessionCleanup();
        if (!gNetGameManager.StartSession())
            return 0;
    }
    // 22.
    const int32_t local = gNetGameManager.GetLocalPlayerId();
    PlayerManager::SetLocalPlayer(local);
    Step(GameFeedback::LEVEL_BOOKMARKS, local);
    SetState(APP_STATE_IN_GAME);
    PlayerManager::DisableReveal();
    Progress(0.52f);
    // 23. The fog of war over this level's terrain.
    if (const Terrain* t = gLevel.GetTerrain())
        gSightOffsetTable.Build(t->GetVerticesAcross(), t->GetVerticesDown());
    FogOfWar::Init(&gSightOffsetTable);
    ParticleSystem::SetSystemCallback(FadeParticleSystemWithFog);
    Progress(0.56f);
    // 24. Populating the level: the static objects of the five lists first.
    StaticObjectManager::Init(gLevel.GetStaticObjectCount());
    if (restoring) {
        if (!BeginLoadGame(gGameSetup.m_SavedGamePath))
            Z_FatalStop(Z_String("ERROR IN LOAD GAME!"), "GameInit", 546);
        ReadSections(kPopulateSections, 1390, 1468);
    } else {
        if (gGameSetup.m_PlaceLevelObjects)
            CreateLevelForces();
        // The level's world objects (pairs only outside start mode 3).
        ObjectManager::LoadPlacements();
        if (gGameSetup.m_StartMode != 3)
            ObjectManager::LoadPairs();
        ObjectManager::LoadForestAlerts();
    }
    gLevel.FreeUnitPlacements();
    gLevel.FreeBuildingPlacements();
    // The mission scripts take the level's marker and zone lists.
    BattleScriptManager::BuildMapWaypoints();
    BattleScriptManager::BuildCameraWaypoints();
    EffectManager::SpawnLevelEffects();
    if (!restoring)
        HorseSpawner::Populate();
    LightManager::Reset();
    LightManager::CreateLevelLights(gLevel);
    if (Terrain* t = gLevel.GetTerrain()) {
        t->ResizeMarks();
        t->MarkStaticObjects();
    }
    Step(GameFeedback::LEVEL_AMBIENT_SOUNDS);
    Progress(0.6f);
    // 25.
    if (!restoring && gGameSetup.m_PlaceLevelObjects == 0) {
        Progress(0.62f);
        PlaceStartingTowns();
    }
    // 26. A new game shows every visual object but the boulders; a restored
    // one keeps what its saved visual objects showed (a boulder the player
    // never saw stays hidden, and so cannot be clicked).
    if (!restoring)
        VisualObjectManager::SetFreshGame(1);
    Progress(0.65f);
    // 27. The console of the local player's clan; a campaign or tutorial
    // game starts with it faded out.
    Step(GameFeedback::LEVEL_CONSOLE, local);
    if (restoring && GetLoadGameVersion() >= 8 && !LoadInterface2D())
        Z_FatalStop(Z_String("SaveGame Load Failed: Interface2D!\r\n"), "GameInit", 1807);
    if (IsCampaignOrTutorial() && !restoring)
        Step(GameFeedback::LEVEL_CONSOLE_FADED);
    // A mission's script opens the techniques its lessons allow; a skirmish
    // or a network game has none, and its players may research every
    // technique their buildings offer. (A restored game keeps what it saved.)
    if (!IsCampaignOrTutorial() && !restoring)
        for (uint32_t i = 0; i < gDatLoader.GetTechniquesCount(); ++i)
            Feedback().TechniqueAllowed(gDatLoader.GetTechniquesRows()[i].id, 1);
    Progress(0.7f);
    // 28. The weather from the level's humidity values.
    Weather::Init(4);
    if (const Terrain* t = gLevel.GetTerrain())
        Weather::ApplyLevel(*t);
    Progress(0.72f);
    // 29.
    Step(GameFeedback::LEVEL_MESSAGE_LISTS);
    // 30. Commands, alliances from the teams and the console's diplomacy.
    gCommandExecutorsEnabled = 1;
    InstallCommandExecutors();
    if (IsNetworkGame()) {
        ApplyTeamAlliances();
        int32_t humans = 0;
        for (int32_t s = 0; s < PLAYER_COUNT; ++s)
            humans += gGameSetup.m_Slots[s].m_bUsed && gGameSetup.m_Slots[s].m_SlotState != SLOT_STATE_COMPUTER ? 1 : 0;
        Step(GameFeedback::LEVEL_DIPLOMACY, humans > 1 || LocalPlayerHasAlly(local) ? 1 : 0);
        Step(GameFeedback::LEVEL_NETWORK_FLAG, 1);
    } else {
        if (gGameOptions.GetGameMode() == GAME_MODE_SKIRMISH) {
            if (!restoring)
                ApplyTeamAlliances();
            Step(GameFeedback::LEVEL_DIPLOMACY, LocalPlayerHasAlly(local) ? 1 : 0);
        } else {
            Step(GameFeedback::LEVEL_DIPLOMACY, 0);
        }
        Step(GameFeedback::LEVEL_NETWORK_FLAG, 0);
    }
    // 32.
    if (IsNetworkGame())
        Step(GameFeedback::LEVEL_NETWORK_MESSAGE, kNetworkGameText);
    // 33.
    if (restoring)
        PeasantManager::RestoreLinks();
    Progress(0.75f);
    // 34.
    Step(GameFeedback::LEVEL_CAMERA_AT_START, local);
    // 35.
    if (restoring && !LoadGameMain())
        Z_FatalStop(Z_String("ERROR IN LOAD GAME!"), "GameInit", 546);
    // 36.
    if (!restoring)
        Step(GameFeedback::LEVEL_PLAYER_NAME);
    // 37.
    Step(GameFeedback::LEVEL_KEYS);
    // 38. The music (a mission script's level starts with an empty playlist).
    if (!gGameSetup.m_ScriptName.IsEmpty() && gGameSetup.m_FreshStart) {
        Step(GameFeedback::LEVEL_SCRIPT_PLAYLIST);
        Progress(0.8f);
        // The mission script of a fresh start (a restored game brings its
        // script back with the saved state).
        BattleScriptManager::LoadScriptDll(gGameSetup.m_ScriptName, nullptr, 1);
    } else {
        Progress(0.8f);
        Step(GameFeedback::LEVEL_CLAN_PLAYLIST, local);
    }
    // A restored game keeps the playlist its saved game brought back.
    if (!restoring)
        Step(GameFeedback::LEVEL_NEW_PLAYLIST);
    // 39.
    Progress(0.82f);
    DockingManager::Start();
    Progress(0.84f);
    // 40. The remaining sections of a saved game.
    if (restoring) {
        Progress(0.86f);
        ReadSections(kLateSections, 728, 780);
    }
    // 41.
    if (restoring)
        FinishLoadGame();
    gGameSetup.m_SavedGamePath.Empty();
    gGameClock.Resume(static_cast<uint32_t>(gRealTimer.GetTime()));
    Progress(0.88f);
    // 42. Sight, the minimap and one frame of the buildings.
    FogOfWar::MarkAllBuildingSightDirty();
    FogOfWar::MarkAllUnitSightDirty();
    Step(GameFeedback::LEVEL_MINIMAP);
    FogOfWar::Update();
    FogOfWar::Update();
    FogOfWar::Update();
    if (restoring)
        FinishLoadedFog();
    // A loaded game keeps the opacities it was saved with (each frame sets
    // those of the units on screen).
    if (!restoring)
        UnitManager::RefreshVisibility();
    BuildingManager::UpdateFrame(gGameClock.GetLastReported());
    VisualBuildingManager::UpdateFrame(gGameClock.GetLastReported());
    Progress(1.0f);
    // 43.
    gTurnManager.SetSpeed(gGameSetup.m_GameSpeed);
    Step(GameFeedback::LEVEL_RUNNING);
    return 1;
}

void EndLevel()
{
    ++sEnds;
    // 1.
    gLevelMarker = -1;
    // 2.
    EffectManager::Reset();
    BattleScriptManager::Reset();
    BattleScriptScheduler::Reset();
    VertexBatch::Reset();
    Step(GameFeedback::LEVEL_END_INTERFACE);
    // 3.
    KeepManager::Reset();
    CrypManager::Reset();
    SerpentManager::Reset();
    HorseSpawner::Reset();
    Step(GameFeedback::LEVEL_END_DIALOGUE);
    // 4.
    gNetGameManager.LeaveSession();
    gNetGameManager.CloseSession();
    gNetGameManager.SetLevelPlayerCount(0);
    Z_RemoveFatalCleanup(LeaveSessionOnFatalError);
    // 5.
    LightManager::Destroy();
    AIManager::Shutdown();
    // 6.
    Step(GameFeedback::LEVEL_END_MUSIC);
    // 7.
    UnitManager::Reset();
    BuildingManager::Reset();
    VisualBuildingManager::Reset();
    ObjectManager::Reset();
    MagicObjectManager::Reset();
    ProjectileManager::Reset();
    DecalManager::Reset();
    StaticObjectManager::Shutdown();
    VisualObjectManager::Reset();
    Step(GameFeedback::LEVEL_END_METERS);
    GameBeams::Reset();
    ParticleSystem::SetSystemCallback(nullptr);
    LightningManager::Clear();
    BattleGearManager::Reset();
    MagicAbilityManager::Reset();
    Step(GameFeedback::LEVEL_END_SELECTION);
    PlayerSelections::Reset();
    PeasantManager::Shutdown();
    OrderManager::FreeAll();
    PlayerManager::DestroyPlayers();
    DockingManager::Reset();
    // 8.
    DestroyPathGenerators();
    FreePathPools();
    PathingGroupManager::Reset();
    // 9.
    Step(GameFeedback::LEVEL_END_SOUND);
    // 10.
    gObjectGridTree.Free();
    FreeProximityIndices();
    Step(GameFeedback::LEVEL_END_VIEW);
    FogOfWar::Free();
    gLevel.Clear();
    // 11.
    gGameClock.Start(static_cast<uint32_t>(gRealTimer.GetTime()), 0);
    // 12.
    ShutdownToolScriptExecutor();
    Step(GameFeedback::LEVEL_END_INPUT);
}
