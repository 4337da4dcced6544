// The game camera: the player's view of the map. It looks down at a look-at
// point on the terrain from a distance, a pitch (degrees from the vertical)
// and a yaw (heading, degrees), with a view width that sets the field of
// view; it scrolls with the camera keys, the console's screen edges and map
// drags, follows a unit, replays scripted paths and sets the renderer's
// viewport, projection and view. The look-at point's height comes from a
// smoothed height grid, so the view rides over hills.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Terrain;
class Unit;

// Limits and starting values of the camera.
constexpr float CAMERA_DISTANCE = 60.0f, CAMERA_MIN_DISTANCE = 5.0f, CAMERA_MAX_DISTANCE = 200.0f;
constexpr float CAMERA_VIEW_WIDTH = 26.0f, CAMERA_MIN_VIEW_WIDTH = 5.0f, CAMERA_MAX_VIEW_WIDTH = 100.0f;
constexpr float CAMERA_PITCH = 40.0f, CAMERA_NEAR = 8.0f, CAMERA_FAR = 200.0f;
constexpr uint32_t CAMERA_PATH_CAPACITY = 10;
// The key commands that scroll: forward, back, left, right.
constexpr int32_t CAMERA_KEY_FORWARD = 86, CAMERA_KEY_BACK = 83, CAMERA_KEY_LEFT = 84, CAMERA_KEY_RIGHT = 85;

class GameCamera
{
public:
    // The screen size the camera works with while the renderer gives none
    // (tools, tests); 0 x 0 forgets it.
    static void SetViewportSize(uint32_t width, uint32_t height);
    // The viewport the world is drawn into: the screen, less the console bar
    // (the lower 20%) while the bar viewport is on. False when there is no
    // screen size to say.
    static bool GetViewportSize(uint32_t* width, uint32_t* height);

    // Level start: the camera built from the level's terrain and activated;
    // it exists until Reset.
    static void InitFromTerrain();
    // The same from a given terrain (null: a flat map without a grid).
    static void InitFromMap(const Terrain* terrain);
    static int32_t Exists();
    // Level end: the grid released, the camera deactivated.
    static void Reset();
    static void Activate();
    static void Deactivate();
    static int32_t IsActive();
    // Distance, view width, pitch, yaw and planes to their starting values,
    // scrolling enabled, pending values and the path cleared.
    static void ResetView();
    // The local player's nine bookmarks: a 3 x 3 grid over the map.
    static void InitPlayerBookmarks(int32_t player);
    // Player scrolling (keys, edges, drags, follow) allowed.
    static void Enable(int32_t on);
    static int32_t IsEnabled();

    // The pending look-at (clamped to the map), applied at the next frame
    // step. The height is the smoothed ground's.
    static void SetLookAt(float x, float y);
    static void SetLookAt(float x, float y, float z);
    static void SetPitch(float degrees);
    static void SetYaw(float degrees);
    // Clamped to 5..200 and 5..100; the view is rebuilt at once.
    static void SetDistance(float distance);
    static void SetViewWidth(float width);
    // The eye's orbit around the look-at point: distance, angle from the
    // vertical and heading about it (radians; a heading h looks along
    // (sin h, cos h)).
    static void SetOrbit(float distance, float pitch, float heading);
    static float GetDistance();
    static float GetViewWidth();
    static float GetPitch();
    // The pitch the camera turns to at its next update (the current one when
    // nothing is pending).
    static float GetTargetPitch();
    static float GetYaw();

    static void Follow(Unit* unit);
    static void StopFollowing();
    static int32_t IsFollowing();
    // The local player's first building of replicated group n gives the
    // look-at; without one, the player's unit of the group that ranks
    // highest as a target does (Unit::ComparePriority) and following stops.
    static void CentreOnGroup(int32_t group);
    static void AddPathPoint(float x, float y, float seconds);
    // The interface controller's wheel tilt: elevation (90 - pitch) lowered
    // by 5 degrees a notch within 30..50, the pending pitch set from it and
    // the view width from 24 at 30 degrees to 26 at 50 degrees.
    static void TiltByWheel(int32_t notches);
    static int32_t IsPathRunning();
    // SetLookAt on the player's request (how: "minimap"...): logged with the
    // player's other moves once the view comes to rest.
    static void SetLookAtByPlayer(float x, float y, const char* how);
    // The console's screen edges ask to scroll this frame.
    static void RequestEdgeScroll(int32_t forward, int32_t back, int32_t left, int32_t right);

    // What the mouse interface is doing this frame: busy (a press it owns), a
    // box selection, a right drag, a press on the minimap. Key, edge and drag
    // scrolling wait while it is busy.
    static void SetMouseActivity(int32_t busy, int32_t boxSelecting, int32_t rightDragging, int32_t minimapPress);
    // A cinematic camera of the script host drives the view.
    static void SetCinematic(int32_t on);
    // The console is shown (key scrolling needs it).
    static void SetConsoleShown(int32_t on);
    // The view was restored from a saved game: rebuilt every frame until the
    // keys scroll.
    static void SetViewRestored(int32_t on);
    // 1: the view covers the upper 80% of the screen (the console bar);
    // 0: the whole screen.
    static void SetBarViewport(int32_t on);
    static int32_t GetBarViewport();
    // Full-screen view: draw the lower band (set by scripts, restored with a
    // saved game).
    static void SetDrawBand(int32_t on);

    // The frame step: pending values, key, edge and drag scrolling, follow,
    // scripted path, then the view when it changed. `now` is the game time in
    // milliseconds (scripted paths run on it).
    static void Update(uint32_t now);
    // Per drawn frame: the viewport, the frame step, and the rasterizer's
    // projection and view; 1 when the view differs from the last frame's.
    static int32_t UpdateFrame(uint32_t now);
    // The viewport (bar or full screen) with the projection and view.
    static void ApplyViewport();
    static void ApplyFullScreenViewport();
    // 1 once after Activate, otherwise whether the view changed this frame.
    static int32_t ConsumeChanged();
    // Fills the lower band of a full-screen view.
    static void DrawBand();

    // The look-at point; z is the smoothed ground height there. A pending
    // look-at counts as the current one.
    static void GetLookAt(float* x, float* y, float* z);
    // target = (look-at, ground height), eye = target + the spherical offset.
    static void GetEyePosition(Z_Vector& eye, Z_Vector& target);
    // The eye of the view last given to the renderer (the camera's, or a
    // cinematic camera's), for drawing that looks along the line of sight.
    static void GetEyePositionOnly(Z_Vector& out);
    // forward = (0, 1, 0) turned by the yaw; up = (0, 0, 1).
    static void GetAxes(Z_Vector& forward, Z_Vector& up);
    // The smoothed ground height (0 without a terrain).
    static float GetGroundHeight(float x, float y);
};
