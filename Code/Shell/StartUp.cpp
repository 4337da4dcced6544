/*
 * Brings the whole program up in a fixed order of steps and takes it down again from whatever
 * point start-up reached. InitGame runs the steps and hands groups of them to MountArchives,
 * InitGraphicsSystems and InitGameSystems; each system that needs stopping sets a flag or handle
 * once it is up. ShutdownGame reads those flags, stops what they name and clears them. Failures go
 * to the log, and some also queue a code, which ReportStartupErrors turns into a message box
 * before it shuts the game down.
 */
#include "Shell/StartUp.h"

#include "AI/AIPlayerProfileManager.h"
#include "Audio/AudioHooks.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "FrontEnd/FrontEndLobbyView.h"
#include "FrontEnd/FrontEndMenuView.h"
#include "FrontEnd/LoadingScreen.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/PresentationFeedback.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Interface/MeterGraphic.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "Models/MaterialManager.h"
#include "Models/ModelSystem.h"
#include "Models/ResourceRegistry.h"
#include "Models/VertexBatch.h"
#include "NetGame/GameLog.h"
#include "Platform/PlatInstance.h"
#include "Platform/PlatSystem.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/CinematicText.h"
#include "Shell/CommandLine.h"
#include "FrontEnd/FontSet.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "GameFlow/LevelStart.h"
#include "Interface/PlayerProfileManager.h"
#include "Game/Settings.h"
#include "Shell/SettingsStartup.h"
#include "Shell/ShellApplicationView.h"
#include "Shell/SplashSequences.h"
#include "Shell/VideoState.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/GameBeams.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "models/ParticleTemplateCache.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Registry.h"

// Borrowed from gDatLoader: InitGame sets it after the game data is loaded, and ShutdownGame nulls
// it before the data is freed. Nothing here deletes it.
const DatWorldVariablesRow* gWorldVariables = nullptr;

namespace {

// What the sound layers read of the game through their hooks.
uint32_t AudioGameTime()
{
    return gGameClock.GetGameTime();
}
int32_t AudioIsFrontEnd()
{
    // Entering the front end already counts as being in it, so the sounds see the change before
    // the state settles.
    const int32_t state = gGameApp.GetState();
    return state == APP_STATE_FRONT_END || state == APP_STATE_ENTER_FRONT_END ? 1 : 0;
}
int32_t AudioMapSoundsEnabled()
{
    return gGameOptions.GetMapSoundsEnabled();
}
// The loaded level's sound emitters, as the sound events play them.
void AudioForEachAmbientSound(AmbientSoundVisitor visit, void* user)
{
    // The marker is rebuilt on the stack for each emitter, so a visitor must copy what it wants to
    // keep after it returns.
    for (const SoundEmitterPlacement& e : gLevel.m_SoundEmitters) {
        AmbientSoundMarker m;
        m.event = e.m_SoundEvent;
        for (int k = 0; k < 3; ++k)
            m.position[k] = e.m_Position[k];
        m.volume = e.m_Volume;
        m.minDistance = e.m_Parameter1;
        m.maxDistance = e.m_Parameter2;
        visit(m, user);
    }
}

// InitGame calls this just before SoundManager::Init, so the hooks are in place when the sound
// manager starts.
void InstallAudioHooks()
{
    AudioGameHooks hooks;
    hooks.data = &gDatLoader;
    hooks.getGameTime = AudioGameTime;
    hooks.isFrontEnd = AudioIsFrontEnd;
    hooks.getMapSoundsEnabled = AudioMapSoundsEnabled;
    hooks.forEachAmbientSound = AudioForEachAmbientSound;
    hooks.showSubtitle = ShowCinematicSubtitle;
    Audio_SetGameHooks(hooks);
}

}  // namespace

namespace {

// The seven archives, in mount order.
enum ArchiveSlot {
    ARCHIVE_INTERFACE,
    ARCHIVE_MODELS,
    ARCHIVE_EFFECTS,
    ARCHIVE_LEVELS_SINGLE,
    ARCHIVE_LEVELS_MULTI,
    ARCHIVE_TEXTURES,
    ARCHIVE_INTERFACE_TEXT,
    ARCHIVE_COUNT
};

// Indexed by ArchiveSlot, so the paths must stand in the order of the enum; a swapped pair would
// compile and mount each archive in the other's slot.
const char16_t* const kArchivePaths[ARCHIVE_COUNT] = {
    u"interface\\Interface.KPX",      u"models\\Models.KPX",       u"effects\\Effects.KPX",
    u"levels\\Levels_Single.KPX",     u"levels\\Levels_Multi.KPX", u"textures\\Textures.KPX",
    u"interface\\Interface_Text.KPX",
};

// A null handle means not mounted. MountArchives fills only null slots and UnmountArchives sets
// them back to null, so neither handles an archive twice.
Z_MountHandle sArchives[ARCHIVE_COUNT] = {};

// What start-up brought up, so that shut-down stops only what runs.
bool sScriptsStarted = false;
bool sInputStarted = false;
bool sSoundStarted = false;
bool sModelsStarted = false;
bool sFontsLoaded = false;
bool sMouseCursorStarted = false;
bool sEffectsStarted = false;
// Belongs to GameBeams, despite its name: set after GameBeams::Init and cleared with
// GameBeams::Shutdown. The particle buffer and material have the next flag.
bool sParticlesStarted = false;
bool sParticleRenderingStarted = false;
bool sDecalsStarted = false;
bool sVertexBatchesStarted = false;
bool sMetersStarted = false;
bool sSelectionStarted = false;
bool sLoadingScreenShown = false;
bool sRegistryOpen = false;
bool sCursorHidden = false;

// Reports the text before opening the box, so the failure is on record while the box is still
// open.
void ShowErrorBox(const char* text)
{
    ReportStartupFailure(Z_String(text));
    Plat_MessageBox(text, "Error", PLAT_MB_OK);
}

void SetLoadingProgress(float fraction)
{
    LoadingScreen::SetProgress(fraction);
}

// The game-side managers that start-up brings up and shut-down takes down,
// each with its start and stop.
enum GameManagerId : int32_t {
    // The values index sGameManagersStarted and kGameManagers. They do not set the order of
    // starting or stopping; the lists in InitGameSystems and ShutdownGame and the single calls for
    // the order pool and the projectiles do.
    GAME_MANAGER_ORDER_POOL,
    GAME_MANAGER_UNITS,
    GAME_MANAGER_BUILDINGS,
    GAME_MANAGER_VISUAL_BUILDINGS,
    GAME_MANAGER_WORLD_OBJECTS,
    GAME_MANAGER_VISUAL_OBJECTS,
    GAME_MANAGER_MAGIC_OBJECTS,
    GAME_MANAGER_BATTLE_GEAR,
    GAME_MANAGER_MAGIC_ABILITIES,
    GAME_MANAGER_PROJECTILES,
    GAME_MANAGER_PLAYER_PROFILES,
    GAME_MANAGER_AI_PROFILES,
    GAME_MANAGER_COUNT
};

bool sGameManagersStarted[GAME_MANAGER_COUNT] = {};

// init returns 0 on failure; shutdown is called only after an init that succeeded.
struct GameManagerCalls
{
    int32_t (*init)();
    void (*shutdown)();
};

// One row per GameManagerId, in the order of the enum. A row left out at the end would still
// compile, but its two pointers would be null and StartGameManager would call through one of them.
constexpr GameManagerCalls kGameManagers[GAME_MANAGER_COUNT] = {
    {&OrderManager::Init, &OrderManager::Shutdown},
    {&UnitManager::Init, &UnitManager::Shutdown},
    {&BuildingManager::Init, &BuildingManager::Shutdown},
    {&VisualBuildingManager::Init, &VisualBuildingManager::Shutdown},
    {&ObjectManager::Init, &ObjectManager::Shutdown},
    {&VisualObjectManager::Init, &VisualObjectManager::Shutdown},
    {&MagicObjectManager::Init, &MagicObjectManager::Shutdown},
    {&BattleGearManager::Init, &BattleGearManager::Shutdown},
    {&MagicAbilityManager::Init, &MagicAbilityManager::Shutdown},
    {&ProjectileManager::Init, &ProjectileManager::Shutdown},
    {&PlayerProfileManager::Init, &PlayerProfileManager::Shutdown},
    {&AIPlayerProfileManager::Init, &AIPlayerProfileManager::Shutdown},
};

// The flag is set only after init succeeds, so a manager whose init failed gets no shutdown call
// and has to clean up after itself.
bool StartGameManager(GameManagerId id)
{
    if (!kGameManagers[id].init())
        return false;
    sGameManagersStarted[id] = true;
    return true;
}

// Does nothing for a manager that never started or is already stopped, which lets ShutdownGame
// name every manager however far start-up came.
void StopGameManager(GameManagerId id)
{
    if (!sGameManagersStarted[id])
        return;
    kGameManagers[id].shutdown();
    sGameManagersStarted[id] = false;
}

// Adds no separator, so the tail must bring its own leading backslash, as in "\\Models".
Z_String StartupPath(const char16_t* tail)
{
    Z_String path(Z_GetStartupDirectory());
    path += tail;
    return path;
}

// A start-up step failed: says what (log and standard error); returns 0.
int32_t Failed(const Z_String& what)
{
    // Only reports. The systems already up stay up, with their flags set, until ShutdownGame runs.
    ReportStartupFailure(what);
    return 0;
}

// Text-table files are named with the language letter as their extension's
// last character, so only a letter or a digit can name one.
bool UsableLanguageLetter(char16_t letter)
{
    return (letter >= u'a' && letter <= u'z') || (letter >= u'A' && letter <= u'Z') ||
           (letter >= u'0' && letter <= u'9');
}

}  // namespace

// Puts a line break before each queued code's text, even when the table has no text for the code.
// Two codes of which only the first has a text give a break, the text and another break. The
// result is therefore false only for a null table or an empty queue; a missing caption does not
// change it.
bool BuildStartupErrorReport(const Z_TextTable* table, Z_String& text, Z_String& caption)
{
    text.Empty();
    caption.Empty();
    if (table == nullptr)
        return false;
    for (uint32_t i = 0; i < GetStartupErrorCount(); ++i) {
        Z_String line;
        text += u"\n";
        if (Z_GetText(table, line, GetStartupError(i)))
            text += line;
    }
    Z_GetText(table, caption, STARTUP_ERROR_CAPTION_TEXT);
    return !text.IsEmpty();
}

// Logs the queued codes first, so they are on record even when the ErrorMessages table cannot be
// loaded and no box appears.
void ReportStartupErrors()
{
    const bool any = GetStartupErrorCount() != 0;
    for (uint32_t i = 0; i < GetStartupErrorCount(); ++i)
        ShellLog(Z_String("Start-up error %u", GetStartupError(i)));
    if (Z_TextTableHandle table = Z_LoadTextTable(Z_String(u"ErrorMessages"))) {
        Z_String text, caption;
        if (BuildStartupErrorReport(Z_GetTextTable(table), text, caption)) {
            ShellLog(Z_String("Start-up errors reported:%s", text.GetNarrow()));
            const std::string utf8Text = text.GetUtf8();
            const std::string utf8Caption = caption.GetUtf8();
            Plat_MessageBoxUtf8(utf8Text.c_str(), utf8Caption.c_str(), PLAT_MB_OK);
        }
        Z_ReleaseTextTable(table);
    }
    // The teardown comes last, after the table is loaded, shown and released, because it also
    // unmounts the archives. With an empty queue the game is left running.
    if (any)
        ShutdownGame();
}

// Tries all seven archives before judging any, so after a failure the others may be mounted. Slots
// still mounted from an earlier call are kept. The two interface archives end the game at once
// with a fixed message; the other five queue a code instead.
int32_t MountArchives(PlatWindow*)
{
    for (int i = 0; i < ARCHIVE_COUNT; ++i) {
        if (sArchives[i] == nullptr)
            sArchives[i] = Z_MountArchive(Z_String(kArchivePaths[i]));
    }
    if (sArchives[ARCHIVE_INTERFACE_TEXT] == nullptr) {
        // The teardown runs before the box opens, so the hidden mouse cursor is given back by the
        // time the player has to answer it. No code is queued on this path.
        ShutdownGame();
        ShowErrorBox("Could not load Interface_Text.KPX");
        return 0;
    }
    if (sArchives[ARCHIVE_INTERFACE] == nullptr) {
        ShutdownGame();
        ShowErrorBox("Could not load Interface.KPX");
        return 0;
    }
    static const struct
    {
        ArchiveSlot slot;
        uint32_t code;
    } kCoded[] = {
        {ARCHIVE_MODELS, STARTUP_ERROR_MODELS_ARCHIVE},
        {ARCHIVE_EFFECTS, STARTUP_ERROR_EFFECTS_ARCHIVE},
        {ARCHIVE_LEVELS_SINGLE, STARTUP_ERROR_SINGLE_LEVELS_ARCHIVE},
        {ARCHIVE_LEVELS_MULTI, STARTUP_ERROR_MULTI_LEVELS_ARCHIVE},
        {ARCHIVE_TEXTURES, STARTUP_ERROR_TEXTURES_ARCHIVE},
    };
    // Stops at the first missing archive in table order: with effects and textures both missing,
    // only the effects code is queued. The mounted archives stay so until ShutdownGame.
    for (const auto& c : kCoded) {
        if (sArchives[c.slot] == nullptr) {
            QueueStartupError(c.code);
            ReportStartupFailure(Z_String(kArchivePaths[c.slot]) + Z_String(u" could not be mounted"));
            return 0;
        }
    }
    return 1;
}

void UnmountArchives()
{
    // Not the mount order: the interface texts go last. A slot added to ArchiveSlot must be added
    // here as well; the entry left out would be 0, which is ARCHIVE_INTERFACE, and the new archive
    // would stay mounted.
    static const ArchiveSlot kOrder[ARCHIVE_COUNT] = {
        ARCHIVE_MODELS,    ARCHIVE_EFFECTS,  ARCHIVE_LEVELS_SINGLE,  ARCHIVE_LEVELS_MULTI,
        ARCHIVE_INTERFACE, ARCHIVE_TEXTURES, ARCHIVE_INTERFACE_TEXT,
    };
    for (ArchiveSlot slot : kOrder) {
        if (sArchives[slot] != nullptr) {
            Z_UnmountArchive(sArchives[slot]);
            sArchives[slot] = nullptr;
        }
    }
}

// Looks the archive up from its slot on each call, so the answer follows mounting and unmounting;
// callers should not hold the pointer across UnmountArchives.
Z_Archive* GetMultiplayerLevelsArchive()
{
    return Z_GetArchive(sArchives[ARCHIVE_LEVELS_MULTI]);
}

// Starts the managers one after another and stops at the first failure without undoing the earlier
// ones. Each flag is set directly after its own step, so ShutdownGame later takes down just the
// part that came up.
int32_t InitGraphicsSystems(PlatWindow*)
{
    GameModels::StartScratch();
    // The particle buffer and material (without a device the particles are
    // updated but not drawn).
    InitParticleRendering();
    sParticleRenderingStarted = true;
    if (!VertexBatch::Start())
        return 0;
    sVertexBatchesStarted = true;
    if (!MouseCursor::Init())
        return 0;
    sMouseCursorStarted = true;
    if (!EffectManager::Init())
        return 0;
    sEffectsStarted = true;
    if (!MeterGraphic::Init())
        return 0;
    sMetersStarted = true;
    // The projectiles start here and not with the other game-side managers, so they are missing
    // from the list in InitGameSystems. ShutdownGame likewise stops them among the graphics-side
    // managers.
    if (!StartGameManager(GAME_MANAGER_PROJECTILES))
        return 0;
    if (!GameBeams::Init())
        return 0;
    sParticlesStarted = true;
    if (!DecalManager::Init())
        return 0;
    sDecalsStarted = true;
    return 1;
}

// Starts the order pool, then the selection, then the remaining managers in list order. As in
// InitGraphicsSystems, a failure returns 0 and leaves the stopping to ShutdownGame.
int32_t InitGameSystems(PlatWindow*)
{
    if (!StartGameManager(GAME_MANAGER_ORDER_POOL))
        return 0;
    if (!SelectionManager::Init())
        return 0;
    sSelectionStarted = true;
    // Ten of the twelve managers; the order pool has started above and the projectiles in
    // InitGraphicsSystems. A new manager has to be added here to start at all, and to one of the
    // lists in ShutdownGame to be stopped.
    static const GameManagerId kRest[] = {
        GAME_MANAGER_UNITS,         GAME_MANAGER_BUILDINGS,       GAME_MANAGER_VISUAL_BUILDINGS,
        GAME_MANAGER_WORLD_OBJECTS, GAME_MANAGER_VISUAL_OBJECTS,  GAME_MANAGER_MAGIC_OBJECTS,
        GAME_MANAGER_BATTLE_GEAR,   GAME_MANAGER_MAGIC_ABILITIES, GAME_MANAGER_PLAYER_PROFILES,
        GAME_MANAGER_AI_PROFILES,
    };
    for (GameManagerId id : kRest) {
        if (StartGameManager(id))
            continue;
        // The detailed message is reported in addition to the general one that InitGame gives when
        // this function returns 0. The other managers get only the general one.
        if (id == GAME_MANAGER_BUILDINGS) {
            // Bad building rows in the game data: name the row and column.
            Z_String what;
            what.AssignUtf8(BuildingManager::GetLastError());
            return Failed(what);
        }
        return 0;
    }
    return 1;
}

void GetSplashCamera(Z_Vector& eye, Z_Vector& target, Z_Vector& up)
{
    // Sixty units up (the engine's up is +z), looking straight down at the
    // origin, with +y towards the top of the picture.
    eye = Z_Vector(0.0f, 0.0f, 60.0f);
    target = Z_Vector(0.0f, 0.0f, 0.0f);
    // Up cannot be +z here: it would be parallel to the line of sight and leave the picture's
    // rotation undefined.
    up = Z_Vector(0.0f, 1.0f, 0.0f);
}

// Sets up one camera and one light for all four sequences. Without a ready renderer both are left
// out, but the sequences still run with their timing and sounds.
void PlaySplashSequences()
{
    ShellLog("Introductory sequences");
    Z_RastHandle light = 0;
    if (RasterizerIsReady()) {
        uint32_t width = 0, height = 0;
        gVideoState.GetScreenSize(&width, &height);
        // A height of 0 would divide by zero, so 4:3 stands in for it; 1920 by 1080 gives about
        // 1.78.
        const float aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 4.0f / 3.0f;
        Z_Matrix projection, view;
        // The angle is twice atan(13 / 60), about 24.4 degrees, which from 60 units up takes in 13
        // units to either side of the origin.
        RasterizerSetPerspective(projection, 2.0f * static_cast<float>(Z_Atan2(13.0, 60.0)), aspect, 1.0f, 1000.0f);
        Z_Vector eye, target, up;
        GetSplashCamera(eye, target, up);
        RasterizerSetView(view, &eye, &target, &up);
        light = Z_LightMgr::CreateLight();
        // White, shining straight down the camera's view onto the models.
        if (Z_Light* l = static_cast<Z_Light*>(RastHandleToObject(light)))
            l->SetDirectional(Z_Color(1.0f, 1.0f, 1.0f, 1.0f), Z_Vector(0.0f, 0.0f, -1.0f));
        if (light != 0)
            Z_LightMgr::EnableLight(light, 1);
    }
    for (int32_t sequence = 1; sequence <= 4; ++sequence) {
        const int32_t skipped = PlaySplashSequence(sequence);
        // Comes before the test for a skip, so the sounds of a skipped sequence are stopped too
        // and do not run on into the next step.
        SfxPlayer::StopAll(1.0f);
        if (skipped)
            break;
    }
    // A skip leaves the loop with break and not return, so it also gets here and the light does
    // not stay on for the menus. The handle is 0 when no light was made.
    if (light != 0) {
        Z_LightMgr::EnableLight(light, 0);
        Z_LightMgr::DestroyLight(light);
    }
}

// Returns 1 with everything up, or 0 at the first step that fails. The order matters, as later
// steps use what earlier ones set. Most failures leave the started systems up for ShutdownGame;
// the settings file, the language letter and the two interface archives shut down on the spot.
int32_t InitGame(AppInstance instance, PlatWindow* window)
{
    ShellLog("Start-up begins");
    // What the game tells the player goes to the interface, sounds and music.
    static PresentationFeedback sFeedback;
    // This object and the three views below are function statics because they are installed by
    // address and must outlive this call.
    InstallFeedback(&sFeedback);
    // What the network game tells the lobby goes to the front end's screens;
    // the start record loads its level as the application does.
    static FrontEndLobbyView sLobbyView(&LoadLevel);
    InstallLobbyView(&sLobbyView);
    // What the presentation asks of the application: the window, the
    // display's resolutions, the frames and the mounted archives.
    static ShellApplicationView sApplicationView;
    InstallApplicationView(&sApplicationView);
    // What the in-game interface asks of the menus: the message box.
    static FrontEndMenuView sMenuView;
    InstallMenuView(&sMenuView);
    // 1. One hide count of the mouse cursor.
    if (!sCursorHidden) {
        PlatShowCursor(0);
        sCursorHidden = true;
    }

    // 2. The registry key and the last profile's name.
    Z_RegOpen(TITLE_TEXT, 1.0f);
    sRegistryOpen = true;
    std::string setAside;
    // An empty setAside means no copy was kept, and the message then names the store itself.
    // Neither this nor the damaged lines below stop start-up.
    if (Z_RegStoreWasUnreadable(&setAside)) {
        if (setAside.empty())
            ShellLog(Z_String("The settings store %s could not be read; it is left untouched and this run's "
                              "settings are not saved",
                              Z_RegGetStorePath().c_str()));
        else
            ShellLog(Z_String("The settings store could not be read; it was kept as %s and the defaults are used",
                              setAside.c_str()));
    }
    std::string damagedCopy;
    if (const size_t damaged = Z_RegDamagedLines(&damagedCopy)) {
        if (damagedCopy.empty())
            ShellLog(Z_String("The settings store %s has %u lines that could not be read; their settings take "
                              "their defaults, and this run's settings are not saved over it",
                              Z_RegGetStorePath().c_str(), static_cast<uint32_t>(damaged)));
        else
            ShellLog(Z_String("The settings store %s has %u lines that could not be read; their settings take "
                              "their defaults, and the store as it was is kept as %s",
                              Z_RegGetStorePath().c_str(), static_cast<uint32_t>(damaged), damagedCopy.c_str()));
    }
    Z_String lastProfile;
    // Runs well before InitGameSystems calls PlayerProfileManager::Init, so the setter must not
    // rely on anything Init sets up. Without a stored name it is not called.
    if (Z_RegReadString(REG_LAST_PROFILE_NAME, &lastProfile))
        PlayerProfileManager::SetPlayerName(lastProfile);

    // 3. The settings file.
    std::string iniProblem;
    // Must come before step 4, which takes the language letter from gGameApp, and before step 19,
    // because the sound manager gets its settings here. On failure iniProblem holds the path, a
    // colon and the reason.
    if (!ReadIniFile(&iniProblem)) {
        const std::string text = "Could not read INI file " + iniProblem;
        ShowErrorBox(text.c_str());
        ShutdownGame();
        return 0;
    }

    // 4. The text tables' language.
    const char16_t letter = static_cast<char16_t>(gGameApp.GetLanguageId() & 0xFF);
    // Tested before any text table is loaded, since the letter becomes part of their file names.
    // Only the low byte of the language id counts: 0x65 is the letter e and passes, while 0 or a
    // space (0x20) fails.
    if (!UsableLanguageLetter(letter)) {
        ShutdownGame();
        return Failed(Z_String("the language letter in the settings file ([Language] LanguageCharacter, "
                               "character %d) is not a letter or a digit",
                               static_cast<int>(letter)));
    }
    Z_SetLanguageLetter(gGameApp.GetLanguageId());

    // 5.-7. Archives, command line, handles.
    if (!MountArchives(window))
        return 0;
    // Has to come before step 20, which looks for the skipsplash switch.
    if (!ParseCommandLine())
        return Failed(Z_String("the command line could not be read"));
    // The message loop of the introductory sequences asks gGameApp for the window, so it is handed
    // over before they play.
    gGameApp.SetHandles(instance, window);

    // 8. The display mode and the renderer.
    if (!gVideoState.Init(window))
        return Failed(Z_String("no display mode could be set up for the renderer"));

    // 9.-10. The game data.
    Z_SetCurrentDirectory(Z_String(Z_GetStartupDirectory()));
    // A relative name, found through the directory set just above.
    if (!gDatLoader.Load(Z_String(u"Orvane Tessel.Dat"))) {
        // The queued code is what ReportStartupErrors shows the player; the text given to Failed
        // goes to the log. Steps that call Failed alone queue nothing.
        QueueStartupError(STARTUP_ERROR_GAME_DATA);
        return Failed(Z_String("the game data file \"Orvane Tessel.Dat\" could not be loaded"));
    }

    // 11.-13. Shared resources, the interface's models, the world variables.
    InitResourceRegistry(gDatLoader);
    // The material manager gets the address of the loader, so ShutdownGame sets it back to null
    // before the data is freed.
    gMaterialManager.SetGameData(&gDatLoader);
    if (!InterfaceManager::SetModelFolder(StartupPath(u"\\Interface\\Models\\")))
        return Failed(Z_String("the interface's model folder could not be set"));
    gWorldVariables = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    // Ending start-up here means that gWorldVariables is set whenever InitGame returns 1.
    if (gWorldVariables == nullptr)
        return Failed(Z_String("the game data has no world variables"));

    // 14.-15. The front end's texts and the quick-save name.
    gFrontEndText = Z_LoadTextTable(StartupPath(u"\\Interface\\Text\\Front_End"));
    if (gFrontEndText == nullptr)
        return Failed(
            Z_String("the text table Interface\\Text\\Front_End.zt%c could not be loaded", static_cast<int>(letter)));
    // Unlike the front end's table this one may be missing: gQuickSaveName then keeps the value it
    // had, and start-up goes on.
    if (Z_TextTableHandle menu = Z_LoadTextTable(StartupPath(u"\\Interface\\Text\\Ingame_Menu"))) {
        Z_GetText(Z_GetTextTable(menu), gQuickSaveName, 1);
        Z_ReleaseTextTable(menu);
    }

    // 16.-17. Input, key map and binding sets.
    if (!Z_Input::Init(instance, window, 50)) {
        QueueStartupError(STARTUP_ERROR_INPUT);
        return Failed(Z_String("input could not be started"));
    }
    sInputStarted = true;
    KeyMap::SetDefaultBindings();
    InputBindings::Setup();

    // 18. Fonts.
    if (!gFontSet.Load())
        return Failed(Z_String("the fonts could not be loaded"));
    sFontsLoaded = true;

    // 19. Sound. Without an audio device the game runs silent.
    InstallAudioHooks();
    const int32_t sound = SoundManager::Init();
    // Here 0 means success, the reverse of the other Init calls. A nonzero code with the sound
    // manager now disabled is only logged; a nonzero code with it still enabled ends start-up.
    if (sound != 0 && SoundManager::GetEnabled() == 0) {
        ShellLog(
            Z_String("Sound: no audio device (code %d: %s); the game runs silent", sound, Z_Sound::GetDeviceError()));
    } else if (sound != 0) {
        QueueStartupError(STARTUP_ERROR_SOUND);
        return Failed(Z_String("sound could not be started"));
    }
    // Set in the silent case too, so SoundManager::Shutdown runs there as well.
    sSoundStarted = true;

    // 20.-21. Introductory sequences and music.
    Z_String unused;
    if (!gCommandLine.GetSwitch(Z_String(u"skipsplash"), unused) && !gLaunchedFromCommandLine)
        PlaySplashSequences();
    if (MusicPlayer::IsMusicOn())
        MusicPlayer::ClearPlaylist();
    MusicPlayer::Update();
    // What follows is the time from the splash to the main menu.
    ShellLog("Start-up past the splash");

    // 22.-25. Model work buffers, loading screen, options, progress texts.
    GameModels::SetWorkBufferSize(6000);
    // A loading screen that cannot be shown is no failure: the flag stays false, and the progress
    // calls below are made either way.
    sLoadingScreenShown = LoadingScreen::Show(Z_String(u"\\Interface\\OT_Logo.zsr")) != 0;
    SetLoadingProgress(0.05f);
    SetLoadingProgress(0.1f);
    gGameOptions.Load();
    SetLoadingProgress(0.15f);
    LoadingScreen::PrepareTexts();
    // Set again so that the steps below start from the start-up folder, whatever the steps since
    // the game data did with the current directory.
    Z_SetCurrentDirectory(Z_String(Z_GetStartupDirectory()));
    SetLoadingProgress(0.2f);

    // 26.-27. Models and the graphics-side managers. Model descriptors load
    // the particle templates of their effects through the particle cache.
    InstallParticleEffectLoader();
    // A failed start does not end start-up. The flag stays false, and ShutdownGame then skips both
    // the static objects' models and GameModels::Shutdown.
    sModelsStarted = GameModels::Start(StartupPath(u"\\Models")) != 0;
    SetLoadingProgress(0.4f);
    if (!InitGraphicsSystems(window)) {
        QueueStartupError(STARTUP_ERROR_GRAPHICS_MANAGERS);
        return Failed(Z_String("the graphics systems could not be started"));
    }

    // 28.-30. Message box, scripts, game-side managers.
    CreateMessageBox();
    SetLoadingProgress(0.5f);
    BattleScriptManager::Init();
    BattleScriptScheduler::Init();
    // One flag covers the manager and the scheduler, which ShutdownGame stops together.
    sScriptsStarted = true;
    SetLoadingProgress(0.6f);
    if (!InitGameSystems(window)) {
        QueueStartupError(STARTUP_ERROR_GAME_MANAGERS);
        return Failed(Z_String("the game systems could not be started"));
    }
    SetLoadingProgress(0.7f);

    // 31.-33. Lobby pages, trigonometric tables, input devices.
    Lobby::Enter();
    SetLoadingProgress(0.75f);
    Z_InitTrigTables();
    SetLoadingProgress(0.8f);
    // Taking the input devices and enabling the interface's mouse come last; a start-up that fails
    // returns before it gets here.
    Z_Input::SetAcquired(1);
    InterfaceMouse::Enable(1);
    return 1;
}

// May be called after any step of start-up, and again later: each flag is cleared as its system
// stops, so nothing flagged is stopped twice. The calls without a flag, such as those on gGameLog,
// gDatLoader and gVideoState, run each time, even when a bad settings file ends start-up before
// they were used, so they must put up with that.
void ShutdownGame()
{
    // 1.-4. Scripts, game log, input, sound.
    if (sScriptsStarted) {
        // Scripts stop first, while the units, buildings and objects of the game still exist.
        BattleScriptManager::Shutdown();
        BattleScriptScheduler::Teardown();
        sScriptsStarted = false;
    }
    gGameLog.Close();
    if (sInputStarted) {
        Z_Input::Shutdown();
        sInputStarted = false;
    }
    if (sSoundStarted) {
        SoundManager::Shutdown();
        sSoundStarted = false;
    }

    // 5. Archives.
    UnmountArchives();

    // 6. Game-side managers.
    if (sSelectionStarted) {
        SelectionManager::Shutdown();
        sSelectionStarted = false;
    }
    // These six, the five of kSecond and the projectiles further down make up the twelve of
    // GameManagerId. A new manager belongs in one of the lists, before or after the models'
    // shutdown between them.
    static const GameManagerId kFirst[] = {
        GAME_MANAGER_UNITS,         GAME_MANAGER_BUILDINGS,      GAME_MANAGER_VISUAL_BUILDINGS,
        GAME_MANAGER_WORLD_OBJECTS, GAME_MANAGER_VISUAL_OBJECTS, GAME_MANAGER_MAGIC_OBJECTS,
    };
    for (GameManagerId id : kFirst)
        StopGameManager(id);
    if (sModelsStarted) {
        // The static objects' shared models go before their system.
        StaticObjectManager::Destroy();
        GameModels::Shutdown();
        sModelsStarted = false;
    }
    // The order pool was the first of the game-side managers to start and goes only after the
    // units and buildings have stopped.
    static const GameManagerId kSecond[] = {
        GAME_MANAGER_BATTLE_GEAR,     GAME_MANAGER_MAGIC_ABILITIES, GAME_MANAGER_ORDER_POOL,
        GAME_MANAGER_PLAYER_PROFILES, GAME_MANAGER_AI_PROFILES,
    };
    for (GameManagerId id : kSecond)
        StopGameManager(id);

    // 7. Graphics-side managers.
    if (sFontsLoaded) {
        gFontSet.Release();
        sFontsLoaded = false;
    }
    if (sMouseCursorStarted) {
        MouseCursor::Shutdown();
        sMouseCursorStarted = false;
    }
    if (sMetersStarted) {
        MeterGraphic::Shutdown();
        sMetersStarted = false;
    }
    if (sEffectsStarted) {
        EffectManager::Shutdown();
        sEffectsStarted = false;
    }
    StopGameManager(GAME_MANAGER_PROJECTILES);
    if (sParticlesStarted) {
        GameBeams::Shutdown();
        sParticlesStarted = false;
    }
    if (sDecalsStarted) {
        DecalManager::Shutdown();
        sDecalsStarted = false;
    }
    if (sVertexBatchesStarted) {
        VertexBatch::Shutdown();
        sVertexBatchesStarted = false;
    }
    if (sParticleRenderingStarted) {
        ShutdownParticleRendering();
        sParticleRenderingStarted = false;
    }

    // 8. Game data, loading screen, video state, application, registry.
    if (gFrontEndText != nullptr) {
        Z_ReleaseTextTable(gFrontEndText);
        // Nulled so that a second call does not release the table again.
        gFrontEndText = nullptr;
    }
    // From here to Free, whatever refers to the game data lets go of it first: the world
    // variables, then the materials, then the resource registry. Freeing earlier would leave them
    // pointing at released rows.
    gWorldVariables = nullptr;
    gMaterialManager.ReleaseAll();
    gMaterialManager.SetGameData(nullptr);
    ShutdownResourceRegistry();
    gDatLoader.Free();
    if (sLoadingScreenShown) {
        LoadingScreen::Release();
        sLoadingScreenShown = false;
    }
    // Comes after the fonts, the materials and the graphics-side managers, so the video state
    // outlasts them.
    gVideoState.Shutdown();
    gGameApp.Clear();
    ShutdownToolScriptExecutor();
    if (sRegistryOpen) {
        Z_RegClose();
        sRegistryOpen = false;
    }
    if (sCursorHidden) {
        // Gives back the one hide count taken in step 1 of InitGame; the flag keeps hiding and
        // showing in pairs.
        PlatShowCursor(1);
        sCursorHidden = false;
    }
}
