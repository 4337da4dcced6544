// BattleScriptInterface: the class through which a mission-script plug-in
// drives the game. The executable exports its methods (and nothing else of
// the game); the script manager creates one object per loaded plug-in and
// passes it to every call of the plug-in's Setup, Event, Skip and Abort.
//
// The object holds the plug-in's entry points and every piece of script state
// that a saved game keeps: the script globals (256 once created), a status
// word, ten mission parameters, the script's own waypoints and vectors (their
// indices are list positions: destroying one moves the later ones down), the
// paused flag and the one-shot event records. The game operations that
// scripts use forward to the implementation object (BattleScriptImpl).
//
// Plug-ins compile only the inline accessors below; they never free anything
// the object holds and keep no pointer into it across calls. Strings cross as
// constant references that the receiver copies.
//
// Out-of-range indices are harmless: getters give 0, setters and destroyers do
// nothing (script globals 256 and above or before CreateScriptGlobals,
// parameters 10 and above).
#pragma once

#include <cstdint>
#include <vector>

#include "ScriptHost/BSEvent.h"

class Z_String;
class Z_File;
class Z_Color;
class DatLoader;
class BattleScriptImpl;
struct ScriptEventRecord;

struct ScriptWaypoint
{
    float x;
    float y;
};

struct ScriptVector
{
    float x;
    float y;
    float z;
};

constexpr uint32_t SCRIPT_GLOBAL_COUNT = 256;
constexpr uint32_t SCRIPT_PARAM_COUNT = 10;

#define OT_SCRIPT_API __attribute__((visibility("default")))

class OT_SCRIPT_API BattleScriptInterface
{
public:
    typedef void (*SetupFunc)(BattleScriptInterface* script);
    typedef void (*EventFunc)(BattleScriptInterface* script, BSEvent code, unsigned int a, unsigned int b);
    typedef void (*SkipFunc)(BattleScriptInterface* script);
    typedef void (*AbortFunc)(BattleScriptInterface* script);

    BattleScriptInterface();
    ~BattleScriptInterface();
    // The object owns blocks and lists; a copy would free them twice.
    BattleScriptInterface(const BattleScriptInterface&) = delete;
    BattleScriptInterface& operator=(const BattleScriptInterface&) = delete;

    // Starts afresh: clears everything, then creates the implementation
    // object, the three lists and the ten parameters (all 0).
    void Init();

    void SetSetupFunction(SetupFunc f) { m_pSetup = f; }
    void SetEventFunction(EventFunc f) { m_pEvent = f; }
    void SetSkipFunction(SkipFunc f) { m_pSkip = f; }
    void SetAbortFunction(AbortFunc f) { m_pAbort = f; }
    SetupFunc GetSetupFunc() const { return m_pSetup; }
    EventFunc GetEventFunc() const { return m_pEvent; }
    SkipFunc GetSkipFunc() const { return m_pSkip; }
    AbortFunc GetAbortFunc() const { return m_pAbort; }

    // --- Host only (main thread) ---------------------------------------------
    // Once per game turn: the checking pass over the event records.
    void Update();
    // Each runs its entry on a script fiber when the entry is set.
    void CallSetup();
    void CallEvent(BSEvent code, uint32_t a, uint32_t b);
    void CallSkip();
    // Ends this object's parked calls (the code after their waits never
    // runs), then runs Abort, inside which waits return at once.
    void CallAbort();
    int32_t Save(Z_File& file);
    // A bad marker is fatal; a short read or a size above what the file holds
    // returns 0.
    int32_t Load(Z_File& file);

    // --- Script state ------------------------------------------------------------
    void SetupScriptParams(const uint32_t* params);
    uint32_t GetScriptParam(uint32_t index);
    DatLoader* GetGameData();
    // Always creates 256 globals, all 0, whatever count is given.
    void CreateScriptGlobals(uint32_t count);
    void SetScriptGlobal(uint32_t index, uint32_t value);
    uint32_t GetScriptGlobal(uint32_t index);
    uint32_t GetCampaignGlobal(uint32_t index);
    void SetCampaignGlobal(uint32_t index, uint32_t value);
    // Ignored while skip mode (skip and silent) is on.
    void SetScriptStatus(int32_t status);
    int32_t GetScriptStatus();
    // The first named map object of that name; id unchanged when none.
    void GetObjectID(const Z_String& name, uint32_t& id);
    // Appends a script waypoint at the level's map waypoint of that name (at
    // 0, 0 when the level has none of that name) and returns its index.
    void GetMapWaypointID(const Z_String& name, uint32_t& index);
    void WaypointCreate(float x, float y, uint32_t& index);
    void WaypointModify(uint32_t index, float x, float y);
    void WaypointDestroy(uint32_t index);
    void GetWaypoint(uint32_t index, float& x, float& y);
    void VectorCreate(float x, float y, float z, uint32_t& index);
    void VectorModify(uint32_t index, float x, float y, float z);
    void VectorDestroy(uint32_t index);
    void GetVector(uint32_t index, float& x, float& y, float& z);
    uint32_t GetWaypointCount() const;
    uint32_t GetVectorCount() const;

    // --- Events --------------------------------------------------------------------
    void ClearAllEvents();
    void PauseAllEvents();
    void UnpauseAllEvents();
    int32_t IsPaused() const { return m_Paused; }
    uint32_t GetEventCount() const;
    // The record at that position of the event list (tests and diagnostics).
    const ScriptEventRecord* GetEventRecord(uint32_t index) const;
    // Code 0: script global index equals value.
    void RegisterScriptGlobal(uint32_t index, uint32_t value);
    // Codes 1 and 2: the millisecond timer, or game time, reaches now plus
    // the seconds.
    void RegisterCountdownSystemTimer(uint32_t id, float seconds);
    void RegisterCountdownGameTimer(uint32_t id, float seconds);
    // The object, player and world events. Each appends one record; its
    // Event call comes with (a, b) as listed. Units, buildings and objects
    // are 16-bit handles (a stale handle never names a reused slot); players
    // 0..9; waypoints are indices of this object's list (one out of range
    // reads as 0, 0); op is a BSE_OPERATORS value; "kind" is a Buildings row,
    // "unitType" a Units row.
    // Code 3, (unit, distance x 1000): the unit's current order is no move.
    void RegisterUnitArrived(uint32_t unit, float x, float y, float z);
    // Codes 4 and 5, (unit, 0): in or out of the local selection.
    void RegisterUnitSelected(uint32_t unit);
    void RegisterUnitDeselected(uint32_t unit);
    // Code 6, (unit, 0): dead or dying; a unit that is gone removes the
    // record without an Event.
    void RegisterUnitKilled(uint32_t unit);
    // Codes 7 and 8, (unit, health): health strictly above or below.
    void RegisterUnitHealthAbove(uint32_t unit, uint32_t health);
    void RegisterUnitHealthBelow(uint32_t unit, uint32_t health);
    // Code 9, (unit, 0): free for a new task, or gone.
    void RegisterUnitIdle(uint32_t unit);
    // Codes 10 and 11, (building, 0).
    void RegisterBuildingSelected(uint32_t building);
    void RegisterBuildingDeselected(uint32_t building);
    // Code 12, (building, 0): destroyed or gone.
    void RegisterBuildingKilled(uint32_t building);
    // Codes 13 and 14, (building, hit points).
    void RegisterBuildingHealthAbove(uint32_t building, uint32_t hitPoints);
    void RegisterBuildingHealthBelow(uint32_t building, uint32_t hitPoints);
    // Code 15, (0, 0): the letterbox has stopped moving.
    void RegisterCinematicTransition();
    // Code 16, (0, 0): a province was chosen on the overmap.
    void RegisterOvermapSelection();
    // Code 17, (unitType, player) and code 18, (kind, player): the player's
    // replicated selection holds one.
    void RegisterUnitTypeSelected(uint32_t unitType, uint32_t player);
    void RegisterBuildingTypeSelected(uint32_t kind, uint32_t player);
    // Code 19, (building, 0): nobody inside.
    void RegisterBuildingDoneTraining(uint32_t building);
    // Codes 20, 21, 22, (player, 0).
    void RegisterAllBuildingsDead(uint32_t player);
    void RegisterAllUnitsDead(uint32_t player);
    void RegisterEverythingDead(uint32_t player);
    // Codes 23 and 24, (object, player): its point is visible to the player.
    void RegisterUnitInLOS(uint32_t unit, uint32_t player);
    void RegisterBuildingInLOS(uint32_t building, uint32_t player);
    // Code 25, (player, kind): at least count buildings (kind -1: any kind).
    void RegisterNumBuildingsBuilt(uint32_t player, uint32_t count, int32_t kind);
    // Code 26, (player, waypoint): a unit of the player in the square of
    // half-side radius around the waypoint.
    void RegisterPlayerNearWaypoint(uint32_t player, uint32_t waypoint, uint32_t radius);
    // Codes 27 to 30: "lost op count" of the player's units or buildings,
    // those destroyed by killer (0..9) or all (killer -1); b is count (27,
    // 29) or killer (28, 30).
    void RegisterNumUnitsLost(uint32_t player, uint32_t count, uint32_t op, int32_t killer);
    void RegisterNumUnitsLostAP(uint32_t player, uint32_t count, uint32_t op, int32_t killer);
    void RegisterNumBuildingsLost(uint32_t player, uint32_t count, uint32_t op, int32_t killer);
    void RegisterNumBuildingsLostAP(uint32_t player, uint32_t count, uint32_t op, int32_t killer);
    // Codes 31 and 32, (player, amount): stored at least amount.
    void RegisterTotalRiceStored(uint32_t player, uint32_t amount);
    void RegisterTotalWaterStored(uint32_t player, uint32_t amount);
    // Codes 33 and 34, (player, amount): collected since registration.
    void RegisterRiceCollected(uint32_t player, uint32_t amount);
    void RegisterWaterCollected(uint32_t player, uint32_t amount);
    // Code 35, (building, kind): a building of the player of that kind has a
    // unit in training.
    void RegisterUnitEnteredBuilding(uint32_t player, uint32_t kind);
    // Code 36, (building, 0): nothing in training; gone: removed, no Event.
    void RegisterBuildingIsEmpty(uint32_t building);
    // Code 37 (no Event): once the unit's animation ends it goes idle.
    void RegisterAnimationComplete(uint32_t unit);
    // Code 38, (unit, waypoint) and code 39, (unitType, waypoint): near the
    // waypoint's square (39: at least count units of any owner).
    void RegisterUnitNearWaypoint(uint32_t unit, uint32_t waypoint, uint32_t radius);
    void RegisterUnitTypeNearWaypoint(uint32_t unitType, uint32_t count, uint32_t waypoint, uint32_t radius);
    // Code 41, (player, id): kind 0 or more: "units of the kind op count";
    // else "population op count" with at least count living units.
    void RegisterNumUnitsOnSide(uint32_t player, uint32_t count, uint32_t id, uint32_t op, int32_t kind);
    // Code 42, (id, 0): the sphere on the ground at x, y meets the view.
    void RegisterLocationOnScreen(float x, float y, float radius, uint32_t id);
    // Code 43, (player, amount): rice watered at least amount.
    void RegisterRiceWatered(uint32_t player, uint32_t amount);
    // Code 45, (unitType, kind): such a unit inside such a building.
    void RegisterUnitTypeEnteredBuildingType(uint32_t player, uint32_t unitType, uint32_t kind);
    // Code 46, (player, gear): a unit of the player uses that battle gear.
    void RegisterBattleGearUsed(uint32_t player, uint32_t gear);
    // Code 47, (player, count).
    void RegisterNumHorsesCaptured(uint32_t player, uint32_t count);
    // Code 48, (object, 0): the boulder moved at least 1.0 from where it was
    // at registration; an object that does not exist gives a record that
    // never fires.
    void RegisterBoulderRolled(uint32_t object);
    // Codes 49 and 50, (building, fire percent): at least or at most.
    void RegisterBuildingFireAboveValue(uint32_t building, uint32_t percent);
    void RegisterBuildingFireBelowValue(uint32_t building, uint32_t percent);
    // Code 51, (player, 0): a peasant of the player leads a horse.
    void RegisterHorseBefriended(uint32_t player);
    // Codes 52 and 53, (player, technique): learned, or under research.
    void RegisterTechniqueLearned(uint32_t player, uint32_t technique);
    void RegisterTechniqueStarted(uint32_t player, uint32_t technique);
    // Code 54, (unit, 0): riding.
    void RegisterUnitMounted(uint32_t unit);
    // Codes 55 and 56, (unit, 0): stamina / maximum below or above.
    void RegisterUnitStaminaBelow(uint32_t unit, float fraction);
    void RegisterUnitStaminaAbove(uint32_t unit, float fraction);
    // Code 57, (player, unitType): such a unit on duty in a watchtower.
    void RegisterUnitTypeEnteredWatchTower(uint32_t player, uint32_t unitType);
    // Code 58, (player, kind): more buildings of the kind than at
    // registration. Code 59, (player, kind): one under construction.
    void RegisterBuildingPlacement(uint32_t player, uint32_t kind);
    void RegisterBuildingTypeIsConstructing(uint32_t player, uint32_t kind);
    // Code 60, (player, 0): nothing left that can produce or fight.
    void RegisterPlayerDisabled(uint32_t player);

    // --- Game flow -------------------------------------------------------------------
    // Parks the calling script until that much real or game time has passed
    // (at least until the next game turn).
    void WaitSystemTime(float seconds);
    void WaitGameTime(float seconds);
    // Replaces the running scripts by the named one at the end of the current
    // event call's hand-over. The second argument is not written.
    void LoadScript(const Z_String& name, uint32_t& unused, uint32_t* params);
    void UnloadScript(uint32_t scriptId);
    // Cinematic mode runs the game at speed index 4 and restores the speed
    // that was in force on leaving. Entering takes the player's control
    // (DisableUserControl), deselects every unit, stops the game camera's
    // following and brings the letterbox bars in over the seconds; leaving
    // gives control back and takes the bars out at once as the view returns
    // to the game camera's. With wait the script holds until the bars have
    // stopped moving.
    void CameraEnterCinematicMode(float seconds, int32_t wait);
    void CameraExitCinematicMode(float seconds, int32_t wait);
    int32_t IsCinematic() const { return m_Cinematic; }
    // The cinematic camera (times in seconds): it replaces the game camera
    // while enabled; lock, face, move, follow and restore blend its view.
    // A lock or face on an object tracks it; following keeps the eye at the
    // object plus an offset (the present one, or the one given); the ground
    // forms keep the tracked point the height above the terrain.
    void CameraEnable();
    void CameraDisable();
    void CameraLockUnit(uint32_t unit, float seconds);
    void CameraLockBuilding(uint32_t building, float seconds);
    void CameraLockObject(uint32_t object, float seconds);
    void CameraLockUnitGround(uint32_t unit, float seconds, float height);
    void CameraLockPosition(float x, float y, float z, float seconds);
    void CameraUnlock(float seconds);
    void CameraFaceUnit(uint32_t unit, float seconds);
    void CameraFaceBuilding(uint32_t building, float seconds);
    void CameraFaceObject(uint32_t object, float seconds);
    void CameraFacePosition(float x, float y, float z, float seconds);
    void CameraMoveTo(float x, float y, float z, float seconds);
    void CameraMoveRel(float dx, float dy, float dz, float seconds);
    void CameraFollowUnit(uint32_t unit, float seconds);
    void CameraFollowObject(uint32_t object, float seconds);
    void CameraFollowUnitGround(uint32_t unit, float seconds, float height);
    void CameraFollowUnitRel(uint32_t unit, float dx, float dy, float dz, float seconds);
    void CameraFollowObjectRel(uint32_t object, float dx, float dy, float dz, float seconds);
    void CameraUnfollow(float seconds);
    void CameraRestore(float seconds);
    // The level's camera waypoint of that name (any case): move the eye to
    // its eye point and/or face its target point; an unknown name gives the
    // origin for both.
    void CameraMoveToCamWaypoint(const Z_String& name, float seconds, int32_t move, int32_t face);
    // The player's game camera: look at a point or an object at once (the
    // camera stops following), scroll there over the seconds, and the
    // switch of the player's own scrolling (keys, edges, drags, following).
    void GameCameraSetTarget(float x, float y);
    void GameCameraMoveToUnit(uint32_t unit);
    void GameCameraMoveToBuilding(uint32_t building);
    void GameCameraDisableScrolling();
    void GameCameraEnableScrolling();
    void GameCameraScrollToLocation(float x, float y, float seconds);
    void DialogueInit() {}
    void DialogueKill() {}

    // Cinematic text and titles. The text operations act on the cinematic
    // text list (drawn while the cinematic camera is active) and on the
    // console's subtitle list alike; the title operations on the title list,
    // drawn either way. A line shows for its milliseconds in the list's
    // colour and fade times; with auto-clear on, adding a line first removes
    // the shown lines and shortens the new one by its fade-out time plus
    // 100 ms. Colours are clamped to 0..1. Nothing is added to a list that
    // is not laid out (before the level starts).
    void CinematicTextClear();
    void CinematicTextAddLine(const Z_String& text, uint32_t ms);
    void CinematicTextSetAutoClear(int32_t on);
    void CinematicTextSetColor(float red, float green, float blue, float alpha);
    void CinematicTextSetFade(uint32_t fadeInMs, uint32_t fadeOutMs);
    void CinematicTitleClear();
    void CinematicTitleAddLine(const Z_String& text, uint32_t ms);
    void CinematicTitleSetAutoClear(int32_t on);
    void CinematicTitleSetColor(float red, float green, float blue, float alpha);
    void CinematicTitleSetFade(uint32_t fadeInMs, uint32_t fadeOutMs);

    // --- Script operations ----------------------------------------------------------
    // Common rules. Units, buildings, world objects and effects are 16-bit
    // handles resolved through their pools; an identifier that names no live
    // object (above 16 bits, past the pool, a free slot, a stale generation)
    // makes the operation do nothing: out-arguments stay untouched, creating
    // operations return 0xFFFF, queries 0. Operations that order a unit or
    // change its body also do nothing for a dead or dying unit. Players are
    // 0..9 (9 neutral); an index past 9, a count that is negative as a
    // signed number, an unknown kind or a missing waypoint or vector are
    // ignored the same way. Each such refusal writes one line to the game's
    // log ("script OPERATION: WHAT VALUE ignored"). Times in seconds become
    // whole milliseconds (x 1000, truncated). Operations with a wait flag act
    // first, then park the script until the named condition holds; in skip
    // mode those waits end at once (a move wait puts the unit at its goal).

    // Game flow and user control.
    // The game ends four game turns after this one.
    void EndGame();
    void EnableCheckForEndGame(int32_t on);
    void DisableCheckForEndGame();
    // Health meters drawn (the interface switch).
    void EnableInterface();
    void DisableInterface();
    // Cinematic input mode on (never stacked twice) and the mouse interface
    // off; and back.
    void DisableUserControl();
    void EnableUserControl();
    // A full-screen fade from the colour shown now to this one over the
    // seconds (0: at once); alpha 1 covers the screen.
    void FadeScreen(float red, float green, float blue, float alpha, float seconds);
    void FadeScreen(const Z_Color& colour, float seconds);

    // Interface: the credits (quit to the menus), saving allowed (and the
    // console's save and load buttons), the end-of-tutorial menu, the cursor,
    // the console's fades (0 seconds: at once) and panels, the game view in
    // the top four fifths or the whole screen, the black band of the
    // zoomed-out view, on-screen messages, the goals panel, clicks on the
    // minimap, and its look-here and fight-here markers (not sent to allies).
    // Ends this game at the next frame and starts the level file (a name
    // below the game folder) with the script; text1 -1 shows the logo
    // loading screen, else the two texts. A level that does not exist
    // changes nothing.
    void LoadMap(const Z_String& level, const Z_String& script, int32_t text1, int32_t text2);
    // The model level of detail one step up (1 to 2, 2 to 0), or back to the
    // detail setting's own.
    void IncreaseModelLOD();
    void RestoreModelLOD();
    void RollCredits();
    void EnableSaveLoad(int32_t allowed, int32_t consoleToo);
    void ShowTutorialCompleteMenu();
    void HideCursor();
    void ShowCursor();
    void FadeConsoleIn(float seconds);
    void FadeConsoleOut(float seconds);
    void EnableGameViewPort(int32_t on);
    void EnableZOutInterface(int32_t on);
    void SetConsole(uint32_t panel);
    void InitFirstMissionConsole();
    void TextMessage(const Z_String& text);
    void ShowGoals();
    // The goals panel shows three empty lines and then the goal's text from
    // the goals table (a missing id shows the empty lines only and is not
    // remembered); ClearGoal forgets the goal and empties the panel's list.
    void SetGoal(uint32_t textId);
    void ClearGoal();
    void EnableMiniMapInput(int32_t on);
    void PlaceLookHere(float x, float y);
    void PlaceFightHere(float x, float y);
    // The players may demolish their buildings; a technique's console button.
    void EnableDemolish(int32_t on);
    void EnableTechnique(int32_t technique, int32_t enabled);
    // Drawing: the local player forgets the buildings it cannot see now;
    // unit silhouettes through occluders; boulders hidden.
    void HideFOWBuildings();
    void EnableSilhouettes();
    void DisableSilhouettes();
    void HideBoulders();
    // Trees that hide units fade while on (off at program start).
    void SetTreeFade(int32_t on);

    // Computer players: each switch acts on the player's AI (none without
    // one; the queries then give 0) and is remembered for RestoreAlliances.
    void EnableAIBuilding(uint32_t player);
    void DisableAIBuilding(uint32_t player);
    void EnableAITraining(uint32_t player);
    void DisableAITraining(uint32_t player);
    void EnableAIHarvesting(uint32_t player);
    void DisableAIHarvesting(uint32_t player);
    void EnableAIFighting(uint32_t player);
    void DisableAIFighting(uint32_t player);
    void EnableAIPeasantFighting(uint32_t player, int32_t value);
    int32_t IsAIBuildingEnabled(uint32_t player);
    int32_t IsAITrainingEnabled(uint32_t player);
    int32_t IsAIHarvestingEnabled(uint32_t player);
    int32_t IsAIFightingEnabled(uint32_t player);
    int32_t IsAIPeasantFightingEnabled(uint32_t player);
    // The computer player's limit of buildings of the kind (0..83).
    void LimitAIBuildings(uint32_t player, uint32_t kind, uint32_t count);
    void ResetAIBuildingsDefault(uint32_t player);

    // Alliances (player a towards b). Turning an alliance off also ends the
    // cease-fire.
    void SetAllianceOn(uint32_t a, uint32_t b);
    void SetAllianceOff(uint32_t a, uint32_t b);
    void SetCeaseFireOn(uint32_t a, uint32_t b);
    void SetCeaseFireOff(uint32_t a, uint32_t b);
    // Everyone in the game (players 0..8) allied and at cease-fire, every
    // fight broken off and every computer player idle; RestoreAlliances
    // returns alliances, cease-fires and computer-player switches as they
    // were (with the alliance changes made in between). Restore without a
    // preceding neutral state changes nothing.
    void MakeEveryoneNeutral();
    void RestoreAlliances();
    int32_t IsNeutralInForce() const;
    // Every unit and building of `from` passes to `to`.
    void ConvertPlayer(uint32_t from, uint32_t to);
    void KillAllUnitsForPlayer(uint32_t player);
    // Destroys the player's buildings, kills its units and marks it dead.
    void KillPlayer(uint32_t player);
    // Out of the game (the local player loses its base controls) or back.
    void SetPlayerDead(uint32_t player, int32_t dead);
    // The player's technology level and unit limit, kept on its record.
    void SetPlayerTechLevel(uint32_t player, uint32_t level);
    void SetMaxUnits(uint32_t player, uint32_t count);
    // Score and resources.
    void EnableYinYang(int32_t on);
    void AddYinToScore(uint32_t player, float amount);
    void AddYangToScore(uint32_t player, float amount);
    void AddToYinPoints(uint32_t player, uint32_t points);
    void AddToYangPoints(uint32_t player, uint32_t points);
    // 0 for a player that is not in the game.
    uint32_t GetPlayerRice(uint32_t player);
    uint32_t GetPlayerWater(uint32_t player);
    uint32_t GetPlayerNumUnitsKilled(uint32_t player);
    // Set (up to the storage limit), read, or add as gathering does without
    // counting it as collected.
    void ResourceSetRice(uint32_t player, uint32_t amount);
    void ResourceSetWater(uint32_t player, uint32_t amount);
    void ResourceGetRice(uint32_t player, uint32_t& amount);
    void ResourceGetWater(uint32_t player, uint32_t& amount);
    void ResourceAddRice(uint32_t player, uint32_t amount);
    void ResourceAddWater(uint32_t player, uint32_t amount);

    // What may be made. A negative player sets every player's switch.
    void EnablePeasantCreation(int32_t player);
    void DisablePeasantCreation(int32_t player);
    void EnableRiceGrowth(int32_t on);
    void EnableBuildingType(int32_t kind, int32_t allowed);
    void EnableBuildingTypeTraining(uint32_t kind, int32_t allowed);
    // The player learns the technique (Techniques row) at once.
    void GainTechnique(uint32_t player, uint32_t technique);
    void ActivateHero(uint32_t player, uint32_t heroKind);
    void DeactivateHero(uint32_t player, uint32_t heroKind);
    void SetHeroAsAlreadyActive(uint32_t player, uint32_t heroKind);
    void SetMonkNinja(uint32_t player, int32_t value);
    void SetMonkNinjaActive(uint32_t player, int32_t value);

    // Fog of war, sky and weather.
    void EnableFogOfWar();
    void DisableFogOfWar();
    // While locked the fog is updated even when switched off.
    void LockFogOfWarData();
    void UnlockFogOfWarData();
    // a shares its sight with b always (share non-zero) or never.
    void ShareLOS(uint32_t a, uint32_t b, int32_t share);
    // The unit as an extra sight source, or not.
    void UnitEnableLOS(uint32_t unit);
    void UnitDisableLOS(uint32_t unit);
    void EnableSky();
    void DisableSky();
    void SetSkyTexture(const Z_String& name);
    void SetSkyColor(float red, float green, float blue);
    void WeatherSetHumidity(uint32_t humidity);
    void WeatherGetHumidity(uint32_t& humidity);
    void WeatherSetMinHumidity(uint32_t humidity);
    // Raised to the lower bound when below it.
    void WeatherSetMaxHumidity(uint32_t humidity);
    void WeatherSetDesiredHumidity(uint32_t humidity, float seconds);
    void WeatherFlashLightning();
    // A bolt, its strike on the ground (the neutral player's lightning
    // ability) and a flash at the point.
    void WeatherLightningStrike(float x, float y);

    // Effects: EffectPlay writes the new effect's handle (0xFFFF: none).
    void EffectPlay(uint32_t kind, uint32_t& effect);
    void EffectSetPositionVector(uint32_t effect, uint32_t vector);
    // At the waypoint on the ground.
    void EffectSetPositionWaypoint(uint32_t effect, uint32_t waypoint);
    void EffectSetRotation(uint32_t effect, float degrees);
    void EffectFollowUnit(uint32_t effect, uint32_t unit);
    // From one script vector to another over the seconds.
    void EffectMove(uint32_t effect, uint32_t fromVector, uint32_t toVector, float seconds);
    void EffectKillEffect(uint32_t effect);

    // Units. UnitCreate writes the new unit's handle (0xFFFF: none); x or y
    // below 0 creates it at the origin.
    void UnitCreate(uint32_t kind, uint32_t player, uint32_t& unit, float x, float y);
    void UnitKill(uint32_t unit);
    // Removes at once, without dying, every unit of the player of the kind
    // (0xFFFFFFFF: every unit of the player).
    void UnitKillAll(uint32_t player, uint32_t kind);
    void UnitDelete(uint32_t unit);
    // Empties the buildings' queues and occupants, removes every unit and
    // every player's magic objects.
    void DeleteAllUnits();
    // Puts the unit at the point on the ground and clears its orders.
    void UnitSetPosition(uint32_t& unit, float x, float y);
    void UnitSetWaypoint(uint32_t unit, uint32_t waypoint);
    // A move (queued behind the present orders when queue is non-zero);
    // wait: until the unit has arrived (its current order is no move).
    void UnitMovePosition(uint32_t unit, float x, float y, int32_t second, int32_t wait, int32_t queue, int32_t first);
    void UnitMoveWaypoint(uint32_t unit, uint32_t waypoint, int32_t second, int32_t wait, int32_t queue, int32_t first);
    // Turns at once (asOrder 0) or through a face order.
    void UnitFacePosition(uint32_t unit, float x, float y, int32_t asOrder);
    void UnitFaceWaypoint(uint32_t unit, uint32_t waypoint, int32_t asOrder);
    void UnitFaceUnit(uint32_t unit, uint32_t other, int32_t asOrder);
    void UnitSetIdle(uint32_t unit);
    void UnitSetReadyMelee(uint32_t unit);
    void UnitPlayAnimation(uint32_t unit, uint32_t animation, int32_t parameter);
    void UnitStandGuard(uint32_t unit);
    // Attacks; wait: until the attacker is free again (or gone).
    void UnitAttackUnit(uint32_t unit, uint32_t target, int32_t wait);
    void UnitAdvAttackUnit(uint32_t unit, uint32_t target, int32_t first, int32_t second, int32_t wait);
    void UnitAttackBuilding(uint32_t unit, uint32_t building, int32_t wait);
    void UnitAdvAttackBuilding(uint32_t unit, uint32_t building, int32_t first, int32_t second, int32_t wait);
    // The nearest unit of the player.
    void UnitAttackPlayerUnit(uint32_t unit, uint32_t player);
    void UnitAdvAttackPlayerUnit(uint32_t unit, uint32_t player, int32_t first, int32_t second);
    void UnitMountUnit(uint32_t rider, uint32_t horse, int32_t wait, int32_t atOnce);
    void UnitDismountUnit(uint32_t unit, int32_t wait);
    void UnitPushBoulder(uint32_t unit, uint32_t boulder, int32_t queue, int32_t first);
    void UnitClearTarget(uint32_t unit);
    // Nothing selected or highlighted anywhere.
    void UnitDeselectAll();
    void DisengageAllUnits();
    void ClearAllUnitOrders();
    // Health or stamina as a percentage of the maximum (0 health kills).
    void UnitSetHealth(uint32_t unit, uint32_t percent);
    void UnitSetStamina(uint32_t unit, uint32_t percent);
    void UnitSetInvincible(uint32_t unit, int32_t on);
    // Off: the unit walks through other units and they through it.
    void UnitSetCollision(uint32_t unit, int32_t on);
    void UnitMorphUnit(uint32_t unit, uint32_t kind, int32_t player);
    void UnitGetType(uint32_t unit, uint32_t& kind);
    // Guards where it stands; a peasant puts out the building's fire (or
    // the first burning building of its owner when that one is gone); into a
    // watchtower (at once or walking); to the building's gather point.
    void UnitGuardLocation(uint32_t unit);
    void UnitExtinguishFire(uint32_t unit, uint32_t building);
    void UnitEnterWatchtower(uint32_t unit, uint32_t tower, int32_t atOnce);
    void UnitMoveToGatherpoint(uint32_t unit, uint32_t building);
    // Becomes a horse of kind 79 with the special coat; gets battle gear.
    void UnitChangeToShadowSteed(uint32_t unit);
    // The wolf, when it follows nobody and the master leads fewer than its
    // kind's herd size, becomes a herd creature (kind 82) of the master's
    // player that follows the master.
    void UnitGiveWolfToUnit(uint32_t master, uint32_t wolf);
    void UnitGrantBattleGear(uint32_t unit, uint32_t gear);
    // While locked, units play their idle (or ready) animations in the
    // first variant only (no fidgets).
    void UnitGlobalLockIdle();
    void UnitGlobalUnlockIdle();
    void UnitGlobalLockReady();
    void UnitGlobalUnlockReady();

    // Buildings and world objects (angles in radians).
    // A complete building, or 0xFFFF.
    uint32_t BuildingCreateBuilding(uint32_t kind, uint32_t player, float x, float y, float angle);
    void BuildingMorphBuilding(uint32_t& building, uint32_t kind, int32_t owner);
    void BuildingSetHealthPct(uint32_t building, uint32_t percent);
    void BuildingSetFirePct(uint32_t building, uint32_t percent);
    void BuildingSetTowerPowerPct(uint32_t building, uint32_t percent);
    uint32_t BuildingGetTowerPowerPct(uint32_t building);
    void BuildingSetInvincible(uint32_t building, int32_t on);
    void BuildingSetRevealed(uint32_t building, int32_t on);
    void BuildingDeleteBuilding(uint32_t building);
    uint32_t ObjectCreateObject(uint32_t kind, uint32_t owner, float x, float y, float angle);
    void ObjectDeleteObject(uint32_t object);
    // Whether pushes roll the boulder (on for every new object).
    void ObjectEnableBoulder(uint32_t object, int32_t on);

    // The campaign overmap screen: 36 provinces owned by clans 0..4, each
    // clan with a colour and a highlight colour (other clans and provinces
    // are ignored; getters give -1, or leave the colour alone). Entering
    // shows the screen with the menus' input mode; leaving gives the game
    // its input back.
    void OvermapEnter(int32_t variant);
    void OvermapExit();
    void OvermapUpdateProvinces();
    void OvermapSetProvinceOwner(int32_t province, int32_t clan);
    int32_t OvermapGetProvinceOwner(int32_t province);
    void OvermapSetProvinceTooltip(int32_t province, int32_t textId);
    int32_t OvermapGetProvinceTooltip(int32_t province);
    void OvermapEnableProvince(int32_t province);
    void OvermapDisableProvince(int32_t province);
    int32_t OvermapIsProvinceEnabled(int32_t province);
    void OvermapEnableAllProvinces();
    void OvermapDisableAllProvinces();
    void OvermapHighlightProvince(int32_t province);
    void OvermapUnhighlightProvince(int32_t province);
    void OvermapSetClanColor(int32_t clan, Z_Color& colour);
    void OvermapSetClanHighlightColor(int32_t clan, Z_Color& colour);
    void OvermapGetClanColor(int32_t clan, Z_Color& colour);
    void OvermapGetClanHighlightColor(int32_t clan, Z_Color& colour);
    // wait non-zero: opens the selection and waits until a province is
    // chosen; 0 does nothing.
    void OvermapStartSelection(int32_t wait);
    int32_t OvermapGetSelection();

    // Dialogue: actors 0..36, loaded by reference count.
    void DialogueLoadActor(uint32_t actor);
    void DialogueUnloadActor(uint32_t actor);
    void DialogueEnableSpeech();
    void DialogueDisableSpeech();
    void DialogueEnableSubtitles();
    void DialogueDisableSubtitles();
    // Shows the line's subtitle and plays its voice; the line lasts the
    // voice plus extraMs (returned, in ms), and with wait the script holds
    // that long in real time. animation 0 or more: the speaker plays it and
    // goes idle when it ends. In skip mode the call returns 0 at once.
    uint32_t DialoguePlayLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs, int32_t wait,
                              int32_t animation, int32_t parameter);
    // The same, not skipped, with the cinematic camera locking on the
    // speaker over cameraSeconds when cameraUnit exists.
    uint32_t DialoguePlayLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs, uint32_t cameraUnit,
                              float cameraSeconds, int32_t wait, int32_t animation, int32_t parameter);

    // Music: tracks 0..22, themes 0..2. The playlist holds each track once;
    // SetMusicPlayList takes the first track always and each further one
    // that is not 0xFFFFFFFF (-1).
    void SetMusicPlayList(int32_t shuffle, uint32_t t1, uint32_t t2, uint32_t t3, uint32_t t4, uint32_t t5, uint32_t t6,
                          uint32_t t7, uint32_t t8, uint32_t t9, uint32_t t10);
    void MusicClearPlaylist();
    void MusicAddToPlaylist(int32_t track);
    void MusicStartMusic();
    void MusicStopMusic();
    void MusicChangeTheme(int32_t theme, int32_t value);
    // The music's own theme changes (by the fighting) on or off.
    void MusicEnableAutoThemeSwitching();
    void MusicDisableAutoThemeSwitching();
    void MusicPauseMusic(float fade);
    void MusicUnpauseMusic(float fade);
    void MusicSetVolume(float volume, float fade);
    // Clamped to 0..1 (not a number: 0).
    void MusicSetThemeVolume(int32_t theme, float volume);
    void MusicPlayMusic(int32_t track, int32_t theme, float fadeIn, float fadeOut);

    // Sound effects: the voice of the played event (0 in silent skip mode).
    uint32_t SoundPlaySound(int32_t event, float volume, float fadeIn);
    void SoundStopSound(uint32_t voice, float fade);
    void SoundStopAllSounds(float fade);

    // --- Global switches -------------------------------------------------------------
    // The interface switch (health meters drawn) and the user-skip switch.
    static void SetInterfaceEnabled(int32_t on);
    static int32_t IsInterfaceEnabled();
    static void EnableUserSkip();
    static void DisableUserSkip();
    static int32_t IsUserSkipEnabled();

    // The implementation object (host side).
    BattleScriptImpl* GetImpl() const { return m_pImpl; }

private:
    void Clear();
    void UpdateEvents();
    void AppendEvent(uint32_t code);
    uint32_t SpeakLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs, int32_t wait,
                       int32_t animation, int32_t parameter);

    // The order of these fields is shared with the plug-ins' inline code.
    SetupFunc m_pSetup;
    EventFunc m_pEvent;
    SkipFunc m_pSkip;
    AbortFunc m_pAbort;
    int32_t m_Paused;
    uint32_t m_GlobalCount;
    uint32_t* m_pGlobals;
    int32_t m_Status;
    uint32_t* m_pParams;
    std::vector<ScriptWaypoint>* m_pWaypoints;
    std::vector<ScriptVector>* m_pVectors;
    std::vector<ScriptEventRecord*>* m_pEvents;
    BattleScriptImpl* m_pImpl;
    int32_t m_SavedGameSpeed;
    int32_t m_CinematicGameSpeed;
    int32_t m_Cinematic;
    // Host bookkeeping: a checking pass in progress learns through these that
    // the list was cleared or the object destroyed under it.
    uint32_t m_EventGeneration;
    bool* m_pPassAlive;
};
