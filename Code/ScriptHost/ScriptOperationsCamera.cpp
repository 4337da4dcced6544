// Script operations on the two cameras: cinematic mode, the cinematic
// camera's blends on positions, units, buildings, world objects and the
// level's camera waypoints, and the player's game camera.
#include "UnitsAndBuildings/Building.h"
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/TurnClock.h"
#include "ScriptHost/BattleScriptImpl.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/CinematicCamera.h"
#include "ScriptHost/ScriptLookups.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/WorldObject.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

namespace {

// The game camera looks at the point at once (clamped to the map) and no
// longer follows a unit.
void GameCameraLookAt(float x, float y)
{
    Feedback().CameraLookAt(x, y, gGameClock.GetGameTime());
}

// Serves units and buildings alike through GameObject. Only x and y are passed on; the object's
// height is dropped.
void GameCameraLookAtObject(GameObject* object)
{
    Z_Vector p;
    object->GetPosition(p);
    GameCameraLookAt(p.x, p.y);
}

}  // namespace

// --- Cinematic mode ------------------------------------------------------------------------------

void BattleScriptInterface::CameraEnterCinematicMode(float seconds, int32_t wait)
{
    m_Cinematic = 1;
    // The speed has to be saved before SetSpeed replaces it. If 3 was requested and the cinematic
    // speed is 1, then 3 is kept, the game runs at 1, and CameraExitCinematicMode sets 3 again.
    m_SavedGameSpeed = static_cast<int32_t>(GameTurnClock().GetRequestedSpeed());
    GameTurnClock().SetSpeed(static_cast<uint32_t>(m_CinematicGameSpeed));
    DisableUserControl();
    UnitDeselectAll();
    Feedback().CameraStopFollowing();
    gCinematicCamera.EnterLetterbox(seconds);
    // The wait comes last, so the letterbox has already been started when the script is parked on
    // the record. In skip mode CheckScriptEvent ends such a wait at once.
    if (wait)
        ScriptWaitOnRecord(BSE_CINEMATIC_TRANSITION);
}

void BattleScriptInterface::CameraExitCinematicMode(float seconds, int32_t wait)
{
    // Undoes the entry: the saved speed comes back and the user regains control. This relies on an
    // earlier CameraEnterCinematicMode having stored the speed.
    GameTurnClock().SetSpeed(static_cast<uint32_t>(m_SavedGameSpeed));
    m_Cinematic = 0;
    EnableUserControl();
    Feedback().CameraStopFollowing();
    gCinematicCamera.ExitLetterbox(seconds);
    // The script's seconds apply to the letterbox only; the cinematic camera is restored with a
    // time of 0.
    gCinematicCamera.Restore(0.0f);
    if (wait)
        ScriptWaitOnRecord(BSE_CINEMATIC_TRANSITION);
}

// --- The cinematic camera -----------------------------------------------------------------------

// The game camera yields the view (its scrolling switch stays as the script
// set it).
void BattleScriptInterface::CameraEnable()
{
    Feedback().CameraCinematic(1);
    gCinematicCamera.Activate();
}

void BattleScriptInterface::CameraDisable()
{
    // Takes back just what CameraEnable did. Game speed, user control and letterbox belong to
    // cinematic mode and are not touched here.
    Feedback().CameraCinematic(0);
    gCinematicCamera.Deactivate();
}

void BattleScriptInterface::CameraLockUnit(uint32_t unit, float seconds)
{
    // An unknown unit is logged under the operation's name and the camera is not called, so
    // whatever it was doing goes on. A dead unit that is still found is accepted, because
    // ScriptUnitOrLog does not test for death.
    if (Unit* u = ScriptUnitOrLog("CameraLockUnit", unit))
        gCinematicCamera.Lock(u, seconds);
}

void BattleScriptInterface::CameraLockBuilding(uint32_t building, float seconds)
{
    if (Building* b = ScriptBuildingOrLog("CameraLockBuilding", building))
        gCinematicCamera.Lock(b, seconds);
}

void BattleScriptInterface::CameraLockObject(uint32_t object, float seconds)
{
    if (WorldObject* o = ScriptWorldObjectOrLog("CameraLockObject", object))
        gCinematicCamera.Lock(o, seconds);
}

void BattleScriptInterface::CameraLockUnitGround(uint32_t unit, float seconds, float height)
{
    if (Unit* u = ScriptUnitOrLog("CameraLockUnitGround", unit))
        gCinematicCamera.LockGround(u, seconds, height);
}

void BattleScriptInterface::CameraLockPosition(float x, float y, float z, float seconds)
{
    // A position needs no look-up, so nothing can be refused or logged here; the coordinates and
    // the time go on as given.
    gCinematicCamera.LockPosition(x, y, z, seconds);
}

void BattleScriptInterface::CameraUnlock(float seconds)
{
    // A null object is the signal to release the lock. That is why the lock operations above must
    // not pass on a failed look-up: a wrong identifier would then unlock the camera instead of
    // being ignored.
    gCinematicCamera.Lock(nullptr, seconds);
}

void BattleScriptInterface::CameraFaceUnit(uint32_t unit, float seconds)
{
    if (Unit* u = ScriptUnitOrLog("CameraFaceUnit", unit))
        gCinematicCamera.Face(u, seconds);
}

void BattleScriptInterface::CameraFaceBuilding(uint32_t building, float seconds)
{
    if (Building* b = ScriptBuildingOrLog("CameraFaceBuilding", building))
        gCinematicCamera.Face(b, seconds);
}

void BattleScriptInterface::CameraFaceObject(uint32_t object, float seconds)
{
    if (WorldObject* o = ScriptWorldObjectOrLog("CameraFaceObject", object))
        gCinematicCamera.Face(o, seconds);
}

void BattleScriptInterface::CameraFacePosition(float x, float y, float z, float seconds)
{
    gCinematicCamera.FacePosition(x, y, z, seconds);
}

void BattleScriptInterface::CameraMoveTo(float x, float y, float z, float seconds)
{
    gCinematicCamera.MoveTo(x, y, z, seconds);
}

void BattleScriptInterface::CameraMoveRel(float dx, float dy, float dz, float seconds)
{
    gCinematicCamera.MoveRel(dx, dy, dz, seconds);
}

void BattleScriptInterface::CameraFollowUnit(uint32_t unit, float seconds)
{
    // The test for null matters here too, since Follow with null means to stop following.
    if (Unit* u = ScriptUnitOrLog("CameraFollowUnit", unit))
        gCinematicCamera.Follow(u, seconds);
}

void BattleScriptInterface::CameraFollowObject(uint32_t object, float seconds)
{
    if (WorldObject* o = ScriptWorldObjectOrLog("CameraFollowObject", object))
        gCinematicCamera.Follow(o, seconds);
}

void BattleScriptInterface::CameraFollowUnitGround(uint32_t unit, float seconds, float height)
{
    if (Unit* u = ScriptUnitOrLog("CameraFollowUnitGround", unit))
        gCinematicCamera.FollowGround(u, seconds, height);
}

void BattleScriptInterface::CameraFollowUnitRel(uint32_t unit, float dx, float dy, float dz, float seconds)
{
    // dx, dy and dz are an offset handed over with the unit, not a point on the map.
    if (Unit* u = ScriptUnitOrLog("CameraFollowUnitRel", unit))
        gCinematicCamera.FollowRel(u, dx, dy, dz, seconds);
}

void BattleScriptInterface::CameraFollowObjectRel(uint32_t object, float dx, float dy, float dz, float seconds)
{
    if (WorldObject* o = ScriptWorldObjectOrLog("CameraFollowObjectRel", object))
        gCinematicCamera.FollowRel(o, dx, dy, dz, seconds);
}

void BattleScriptInterface::CameraUnfollow(float seconds)
{
    // Ends the following of units and objects alike, as both start through the same Follow call.
    gCinematicCamera.Follow(nullptr, seconds);
}

void BattleScriptInterface::CameraRestore(float seconds)
{
    // Here the script chooses the time, whereas the exit from cinematic mode always restores with
    // 0.
    gCinematicCamera.Restore(seconds);
}

void BattleScriptInterface::CameraMoveToCamWaypoint(const Z_String& name, float seconds, int32_t move, int32_t face)
{
    // FindCameraWaypoint fills both points through these arrays: eye is where the camera goes,
    // target is what it faces.
    float eye[3] = {0.0f, 0.0f, 0.0f}, target[3] = {0.0f, 0.0f, 0.0f};
    BattleScriptManager::FindCameraWaypoint(name, eye, target);
    // The two flags are independent. With both set, the move and the turn get the same seconds and
    // start in the same call; with only face set, the camera turns without being sent to eye; with
    // neither, nothing happens.
    if (move)
        gCinematicCamera.MoveTo(eye[0], eye[1], eye[2], seconds);
    if (face)
        gCinematicCamera.FacePosition(target[0], target[1], target[2], seconds);
}

// --- The game camera -----------------------------------------------------------------------------

void BattleScriptInterface::GameCameraSetTarget(float x, float y)
{
    GameCameraLookAt(x, y);
}

void BattleScriptInterface::GameCameraMoveToUnit(uint32_t unit)
{
    // Unlike the cinematic operations this reads the unit's position once, so the view does not
    // keep up if the unit walks on.
    if (Unit* u = ScriptUnitOrLog("GameCameraMoveToUnit", unit))
        GameCameraLookAtObject(u);
}

void BattleScriptInterface::GameCameraMoveToBuilding(uint32_t building)
{
    if (Building* b = ScriptBuildingOrLog("GameCameraMoveToBuilding", building))
        GameCameraLookAtObject(b);
}

void BattleScriptInterface::GameCameraDisableScrolling()
{
    // This switch is separate from CameraEnable and CameraDisable, which leave it alone, so a
    // script that turns scrolling off has to turn it on again itself.
    Feedback().CameraScrolling(0);
}

void BattleScriptInterface::GameCameraEnableScrolling()
{
    Feedback().CameraScrolling(1);
}

void BattleScriptInterface::GameCameraScrollToLocation(float x, float y, float seconds)
{
    // Takes a time for the way there, where GameCameraSetTarget passes only the point and the
    // current game time.
    Feedback().CameraScrollTo(x, y, seconds);
}
