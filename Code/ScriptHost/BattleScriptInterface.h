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
class DatLoader;
class BattleScriptImpl;
struct ScriptEventRecord;

struct ScriptWaypoint {
    float x;
    float y;
};

struct ScriptVector {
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
    // that was in force on leaving; the letterbox bars come in over the
    // seconds, and go out at once on leaving as the view returns to the
    // game camera's.
    void CameraEnterCinematicMode(float seconds, int32_t flag);
    void CameraExitCinematicMode(float seconds, int32_t flag);
    int32_t IsCinematic() const { return m_Cinematic; }
    // The cinematic camera (times in seconds): it replaces the game camera
    // while enabled; lock, face, move and restore blend its view.
    void CameraEnable();
    void CameraDisable();
    void CameraLockPosition(float x, float y, float z, float seconds);
    void CameraUnlock(float seconds);
    void CameraFacePosition(float x, float y, float z, float seconds);
    void CameraMoveTo(float x, float y, float z, float seconds);
    void CameraMoveRel(float dx, float dy, float dz, float seconds);
    void CameraUnfollow(float seconds);
    void CameraRestore(float seconds);
    void DialogueInit() {}
    void DialogueKill() {}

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
