// The sequences that the four drill plug-ins share: the narrator's lines, the
// hand-over of control between script and player, camera moves, the hidden
// start, the introduction and the step counter. Header only: each plug-in
// compiles its own copy and calls nothing but the exported script interface.
//
// A drill keeps no state of its own between calls: everything it must
// remember lives in its script globals, which the game saves. Global
// DRILL_GLOBAL_STEP holds the number of the last step the drill reached (the
// tutorial bot and the tests read it); the drills' own globals stay below it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ScriptHost/BSEvent.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "z_standard/Z_String.h"

#define DRILL_EXPORT extern "C" __attribute__((visibility("default")))

constexpr uint32_t DRILL_GLOBAL_STEP = 255;
// How often the drill opened its end-of-tutorial menu.
constexpr uint32_t DRILL_GLOBAL_COMPLETE = 254;
// Identifiers every drill uses.
constexpr uint32_t DRILL_NARRATOR = 10;  // the dialogue actor of every line
constexpr uint32_t DRILL_HERO = 92;      // unit kinds
constexpr uint32_t DRILL_GUIDE = 3;
constexpr uint32_t DRILL_PEASANT = 5;
constexpr uint32_t DRILL_START_TIMER = 1;
constexpr uint32_t DRILL_NONE = 0xFFFF;  // what a failed look-up or creation leaves
constexpr uint32_t DRILL_NO_TRACK = 0xFFFFFFFFu;

struct DrillLine
{
    uint32_t line;
    uint32_t extraMs;
};

// The narrator speaks each line in turn; the script holds for each voice plus
// its pause.
inline void DrillSay(BattleScriptInterface* s, std::initializer_list<DrillLine> lines)
{
    for (const DrillLine& l : lines)
        s->DialoguePlayLine(DRILL_NARRATOR, 0, l.line, l.extraMs, 1, -1, -1);
}

inline void DrillStep(BattleScriptInterface* s, uint32_t step)
{
    s->SetScriptGlobal(DRILL_GLOBAL_STEP, step);
}

inline void DrillTakeControl(BattleScriptInterface* s, bool scrolling = false)
{
    s->DisableUserControl();
    s->HideCursor();
    if (scrolling)
        s->GameCameraDisableScrolling();
}

inline void DrillGiveControl(BattleScriptInterface* s, bool scrolling = false)
{
    s->EnableUserControl();
    s->ShowCursor();
    if (scrolling)
        s->GameCameraEnableScrolling();
}

// The game camera glides to the point over 1.5 s, and the script holds that
// long when asked to.
inline void DrillCameraTo(BattleScriptInterface* s, float x, float y, bool wait, float seconds = 1.5f)
{
    s->GameCameraScrollToLocation(x, y, seconds);
    if (wait)
        s->WaitGameTime(seconds);
}

// A waypoint of the level by name into a global.
inline uint32_t DrillWaypoint(BattleScriptInterface* s, uint32_t global, const char* name)
{
    uint32_t index = 0;
    s->GetMapWaypointID(Z_String(name), index);
    s->SetScriptGlobal(global, index);
    return index;
}

// A named map object (a building, a boulder) into a global.
inline uint32_t DrillObject(BattleScriptInterface* s, uint32_t global, const char* name)
{
    uint32_t id = DRILL_NONE;
    s->GetObjectID(Z_String(name), id);
    s->SetScriptGlobal(global, id);
    return id;
}

// A unit created off the map, put on a waypoint, kept in a global.
inline uint32_t DrillCreate(BattleScriptInterface* s, uint32_t global, uint32_t kind, uint32_t player,
                            uint32_t waypoint)
{
    uint32_t unit = DRILL_NONE;
    s->UnitCreate(kind, player, unit, -1.0f, -1.0f);
    s->UnitSetWaypoint(unit, waypoint);
    s->SetScriptGlobal(global, unit);
    return unit;
}

inline uint32_t DrillGlobal(BattleScriptInterface* s, uint32_t global)
{
    return s->GetScriptGlobal(global);
}

// Walks a unit to a waypoint (flags 1 and 1), holding the script until it
// arrives when asked to.
inline void DrillWalk(BattleScriptInterface* s, uint32_t unit, uint32_t waypoint, bool wait = false,
                      bool queued = false)
{
    s->UnitMoveWaypoint(unit, waypoint, 1, wait ? 1 : 0, queued ? 1 : 0, 1);
}

// The hidden start of every drill: its globals, the console and cursor
// away, no saving, a black screen, the player without control and the end
// of the game left to the script; then half a second of game time passes
// before the drill sets its restrictions.
inline void DrillHideGame(BattleScriptInterface* s, uint32_t globals, bool disableSkip)
{
    s->CreateScriptGlobals(globals);
    s->FadeConsoleOut(0.0f);
    s->HideCursor();
    s->EnableSaveLoad(0, 0);
    s->FadeScreen(0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    s->DisableUserControl();
    s->DisableCheckForEndGame();
    if (disableSkip)
        BattleScriptInterface::DisableUserSkip();
    s->WaitGameTime(0.5f);
}

// The playlist of one track, started.
inline void DrillMusic(BattleScriptInterface* s, uint32_t track)
{
    s->SetMusicPlayList(0, track, DRILL_NO_TRACK, DRILL_NO_TRACK, DRILL_NO_TRACK, DRILL_NO_TRACK, DRILL_NO_TRACK,
                        DRILL_NO_TRACK, DRILL_NO_TRACK, DRILL_NO_TRACK, DRILL_NO_TRACK);
    s->MusicStartMusic();
}

// The introduction at the first game turn: the narrator, the camera on the
// start point and the screen faded in.
inline void DrillIntroduction(BattleScriptInterface* s, float x, float y)
{
    s->DialogueEnableSpeech();
    s->DialogueEnableSubtitles();
    s->DialogueLoadActor(DRILL_NARRATOR);
    s->CinematicTextSetAutoClear(1);
    s->GameCameraSetTarget(x, y);
    s->FadeConsoleIn(0.0f);
    s->HideCursor();
    s->FadeScreen(0.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    s->WaitGameTime(2.5f);
}

// What every drill lifts at its end before the end-of-tutorial menu.
inline void DrillLiftLocks(BattleScriptInterface* s)
{
    s->EnableDemolish(1);
    s->UnitGlobalUnlockIdle();
    s->UnitGlobalUnlockReady();
}

// The end-of-tutorial menu, counted.
inline void DrillComplete(BattleScriptInterface* s)
{
    s->ShowTutorialCompleteMenu();
    s->SetScriptGlobal(DRILL_GLOBAL_COMPLETE, s->GetScriptGlobal(DRILL_GLOBAL_COMPLETE) + 1);
}

// Abort: the model detail back, the unit locks released and demolishing
// allowed again.
inline void DrillAbort(BattleScriptInterface* s)
{
    s->RestoreModelLOD();
    s->UnitGlobalUnlockIdle();
    s->UnitGlobalUnlockReady();
    s->EnableDemolish(1);
}

// The Skip and Abort every drill exports. Skip only asks the script status
// (no step of a drill can be hurried); Abort releases what every drill holds
// (DrillAbort) and then calls the drill's own function given, if any.
#define DRILL_SKIP_AND_ABORT(...)                                                                                      \
    DRILL_EXPORT void Skip(BattleScriptInterface* s)                                                                   \
    {                                                                                                                  \
        s->GetScriptStatus();                                                                                          \
    }                                                                                                                  \
    DRILL_EXPORT void Abort(BattleScriptInterface* s)                                                                  \
    {                                                                                                                  \
        DrillAbort(s);                                                                                                 \
        __VA_OPT__(__VA_ARGS__(s);)                                                                                    \
    }
