// The mission-script manager: loads a mission's plug-in and binds its entry
// points, creates the script interface the plug-in drives the game through,
// and unloads it again. It keeps what outlives one plug-in or what the level
// gives the scripts: the twenty campaign globals (and their snapshot taken
// when a mission's Setup returns or first waits), the level's named objects,
// map waypoints and camera waypoints, the skip mode and the current script
// name. Once per game turn it steps the scheduler and then every loaded
// interface, and it writes and reads the whole script state in a saved game.
//
// Plug-in files. The script name "Drill 1.kdk" names the file
// "Scripts\Drill 1_Demo.DLL" of the start-up folder: the extension is removed
// and "_Demo.DLL" appended. The file keeps that name on every system (it is a
// shared object of the host's own format). A script name from outside must be
// a bare name: no '/', '\', ':', "..", no control characters, at most 128
// characters; the plug-in is loaded only from the "Scripts" folder and only
// when a file of that name exists there. A refused or failed load is written
// to the game's log with its reason (GetLastError) and the level runs on
// without a script.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Z_File;
class BattleScriptInterface;

constexpr uint32_t CAMPAIGN_GLOBAL_COUNT = 20;
constexpr uint32_t SCRIPT_NAME_MAX = 128;

class BattleScriptManager
{
public:
    // Shutdown, then 20 zeroed campaign globals, empty lists and no name.
    static int32_t Init();
    // Unloads every script and drops all state.
    static void Shutdown();
    // Level end: no name, every script unloaded, the level's lists emptied.
    static void Reset();

    // Loads the named script's plug-in and binds it. params (ten words) or
    // null; callSetup runs Setup (to its end or first wait) and then takes
    // the campaign snapshot. Returns the script's id (never 0), or 0 when
    // the plug-in was refused or could not be loaded.
    static uint32_t LoadScriptDll(const Z_String& name, const uint32_t* params, int32_t callSetup);
    // Runs Abort (after ending the script's parked calls), releases the
    // plug-in and frees its interface. An id of no loaded script does
    // nothing; script code cannot unload its own script.
    static void UnloadScript(uint32_t scriptId);
    static void UnloadAllScripts();
    // Once per game turn: the scheduler, then each loaded interface's event
    // pass. A script switch during the walk ends the walk.
    static void UpdateScripts();
    // Runs a parked event call to its end in skip mode (before a save).
    static int32_t FinishSuspendedScripts();
    // (1, 1): skip mode on, speech and subtitles off; (0, 0): all back on.
    static void SetSkipMode(int32_t on, int32_t silent);
    static int32_t IsSkipMode();
    static int32_t IsSilent();

    static void ClearCampaignGlobals();
    static void RestoreCampaignGlobals();
    static void SnapshotCampaignGlobals();
    // Indices 0 to 19; others read 0 and write nothing.
    static uint32_t GetCampaignGlobal(uint32_t index);
    static void SetCampaignGlobal(uint32_t index, uint32_t value);
    static uint32_t GetCampaignSnapshot(uint32_t index);

    // The level's named objects (registered by the world: NamedObjects).
    static void FindNamedObject(const Z_String& name, uint32_t& id);
    // From the level's marker and zone lists (entries without a name are
    // skipped); the level's lists are released afterwards.
    static void BuildMapWaypoints();
    static void BuildCameraWaypoints();
    static void AddMapWaypoint(const Z_String& name, float x, float y, float z);
    static void AddCameraWaypoint(const Z_String& name, const float eye[3], const float target[3]);
    static void FindMapWaypoint(const Z_String& name, float out[2]);
    static void FindCameraWaypoint(const Z_String& name, float eye[3], float target[3]);

    static int32_t GetInterfaceIndex(const BattleScriptInterface* script);
    // The interface at that position of the loaded scripts; null when none.
    static void GetInterfaceByIndex(uint32_t index, BattleScriptInterface*& script);
    static uint32_t GetLoadedCount();
    static const Z_String& GetScriptName();
    // Why the last load was refused or failed; empty after a good load.
    static const Z_String& GetLastError();

    // Section 16 of a saved game. SaveScripts refuses (0) while an event call
    // is parked. LoadScripts loads the named plug-in again without Setup and
    // reads the state back; a bad marker or campaign-global count is fatal
    // ("BAD SAVE!"), a short read returns 0.
    static int32_t SaveScripts(Z_File& file);
    static int32_t LoadScripts(Z_File& file);
    // The scripts' system countdowns run on real time, which a loaded game
    // does not share with the game that saved it. HoldSystemTimers (as a
    // game is loaded) takes savedAt, the real time of the saving game's last
    // turn; the loaded game's first turn calls ResumeSystemTimers with the
    // real time a turn before it, and the countdowns run on from there with
    // the time they had left (nothing while none is held).
    static void HoldSystemTimers(uint32_t savedAt);
    static void ResumeSystemTimers(uint32_t base);
    // What a save gives as savedAt: the last turn's real time, or while the
    // countdowns are held the one they were loaded with.
    static uint32_t GetSystemTimerEpoch(uint32_t lastTurnTime);

    // The per-player value that mission scripts set (0 for none).
    static int32_t GetScriptValue(int32_t player);
    static void SetScriptValue(int32_t player, int32_t value);
};
