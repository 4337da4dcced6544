// The game camera: its frame step, its smoothed height grid and the view it
// gives the renderer.
#include "Interface/GameCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "Interface/ApplicationView.h"
#include "Interface/KeyMap.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
// The step of one frame before scaling. ScrollBy multiplies it by scroll speed over frame rate, so
// at speed 1 and 60 frames a second it is 0.5 a frame, or 30 units a second.
constexpr float kScrollStep = 30.0f;
// The share of the screen's height kept for the bar at the bottom.
constexpr float kBarShare = 0.2f;
constexpr uint32_t kAverageSamples = 5;

// A running average of the last five samples.
struct RunningAverage
{
    float samples[kAverageSamples] = {};
    uint32_t next = 0, count = 0;
    // The old samples stay in the array, but with a count of 0 they no longer enter the sum.
    void Reset() { next = count = 0; }
    float Add(float v)
    {
        samples[next] = v;
        next = (next + 1) % kAverageSamples;
        // Until five samples are in, the mean is over those present: 10 and then 20 after a reset
        // gives 15.
        if (count < kAverageSamples)
            ++count;
        float sum = 0.0f;
        for (uint32_t i = 0; i < count; ++i)
            sum += samples[i];
        return sum / static_cast<float>(count);
    }
};

struct PathPoint
{
    // The seconds are the time to travel to this point from wherever the view is; 0 or less means
    // arriving at once.
    float x, y, seconds;
};

// Everything the camera remembers between frames. Setters mostly leave pending values here and
// Update turns them into the view. Angles are in degrees, positions in world units.
struct CameraState
{
    int32_t exists = 0;
    int32_t active = 0;
    int32_t enabled = 1;
    int32_t changedOnce = 0;
    float lookAtX = 0.0f, lookAtY = 0.0f;
    float distance = CAMERA_DISTANCE;
    float viewWidth = CAMERA_VIEW_WIDTH;
    float pitch = CAMERA_PITCH;
    float yaw = 0.0f;
    float nearPlane = CAMERA_NEAR, farPlane = CAMERA_FAR;
    // Cleared at the start of each Update and set by whatever moves the view; ConsumeChanged
    // reports it.
    int32_t dirty = 0;
    const Terrain* terrain = nullptr;
    float mapWidth = 0.0f, mapHeight = 0.0f;
    int32_t barViewport = 1;
    // Whether the viewport now in force leaves out the bar, as against barViewport, which is the
    // setting asked for.
    int32_t barApplied = 0;
    int32_t drawBand = 1;
    // Smoothed height grid.
    uint32_t gridWidth = 0, gridHeight = 0;
    // World units between grid points: 2 for the full grid and 4 once it has been halved.
    float cellSize = 2.0f;
    std::vector<float> grid;
    // Pending values.
    float pendingX = 0.0f, pendingY = 0.0f, pendingPitch = CAMERA_PITCH, pendingYaw = 0.0f;
    int32_t hasPendingLookAt = 0, hasPendingPitch = 0, hasPendingYaw = 0;
    // In the order forward, back, left, right.
    int32_t edgeFlags[4] = {};
    int32_t dragging = 0;
    int32_t dragStartX = 0, dragStartY = 0;
    float dragLookAtX = 0.0f, dragLookAtY = 0.0f;
    // A handle and not a pointer, so that a slot since given to another unit can be told apart.
    uint16_t followHandle = NO_HANDLE;
    int32_t following = 0;
    int32_t pathRunning = 0;
    // Points still to be travelled, the next one at the front. The leg under way has already been
    // taken off.
    std::vector<PathPoint> path;
    // The current leg: from (start) to (end) over duration ms of game time.
    int32_t motionRunning = 0;
    float motionFromX = 0.0f, motionFromY = 0.0f, motionToX = 0.0f, motionToY = 0.0f;
    uint32_t motionStart = 0, motionDuration = 0;
    RunningAverage smoothX, smoothY, smoothZ;
    // Outside state read by the frame step.
    int32_t mouseBusy = 0, boxSelecting = 0, rightDragging = 0, minimapPress = 0;
    int32_t cinematic = 0;
    int32_t consoleShown = 1;
    // While set, the view is reported as changed after every Update. Scrolling by keys clears it.
    int32_t viewRestored = 0;
    // The player moved the view this frame (keys, edges, a drag, the
    // minimap), and how; the move is logged once it comes to rest.
    const char* playerMove = nullptr;
    const char* unreportedMove = nullptr;
    // A viewport size set by a tool.
    uint32_t overrideWidth = 0, overrideHeight = 0;
    // The view given to the renderer last.
    float lastView[6] = {};
};

// The single state behind the static methods, created on first use.
CameraState& C()
{
    static CameraState state;
    return state;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Without a map both sizes are 0, so every position becomes 0, 0.
void ClampToMap(float& x, float& y)
{
    const CameraState& c = C();
    x = Clamp(x, 0.0f, c.mapWidth);
    y = Clamp(y, 0.0f, c.mapHeight);
}

// The renderer's screen size, else the size set for tools and tests.
bool ScreenSize(uint32_t& w, uint32_t& h)
{
    const CameraState& c = C();
    w = h = 0;
    if (RastGetScreenSize != nullptr && RasterizerIsReady())
        RastGetScreenSize(&w, &h);
    // The size set by hand counts only when the renderer gives none, so it cannot override a real
    // screen.
    if ((w == 0 || h == 0) && c.overrideWidth != 0 && c.overrideHeight != 0) {
        w = c.overrideWidth;
        h = c.overrideHeight;
    }
    return w != 0 && h != 0;
}

// The height left above the bar, not that of the bar itself, rounded down: 600 gives 480 and 768
// gives 614.
uint32_t BarHeight(uint32_t h)
{
    return static_cast<uint32_t>(static_cast<float>(h) - kBarShare * static_cast<float>(h));
}

void BuildProjection()
{
    if (!RasterizerIsReady())
        return;
    CameraState& c = C();
    uint32_t w = 0, h = 0;
    if (!ScreenSize(w, h))
        return;
    // The aspect must be that of the viewport in force, or the picture would be stretched.
    // Viewport changes therefore set barApplied first and call this afterwards.
    if (c.barApplied)
        h = BarHeight(h);
    const float aspect = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    // The view width is the visible width at the look-at distance.
    Z_Matrix m;
    // A width of 24 seen from a distance of 24 gives 2 * atan(0.5), about 53 degrees.
    RasterizerSetPerspective(m, 2.0f * std::atan2(c.viewWidth / 2.0f, c.distance), aspect, c.nearPlane, c.farPlane);
}

void BuildView()
{
    if (!RasterizerIsReady())
        return;
    Z_Vector eye, target;
    GameCamera::GetEyePosition(eye, target);
    const Z_Vector up(0.0f, 0.0f, 1.0f);
    Z_Matrix m;
    RasterizerSetView(m, &eye, &target, &up);
}

// A step (dx, dy) in view axes, turned by the yaw and scaled by the scroll
// rate over the frame rate, added to the look-at and clamped.
void ScrollBy(float dx, float dy)
{
    CameraState& c = C();
    const float rate = Application().FrameRate();
    // With a frame rate of 0 there is nothing to divide by, and the step is added unscaled.
    if (rate != 0.0f) {
        const float scale = gGameOptions.GetScrollSpeed() / rate;
        dx *= scale;
        dy *= scale;
    }
    // Turns the step from view axes to map axes. At a yaw of 90 a forward step (0, 30) becomes
    // (-30, 0), which agrees with GetAxes.
    const float s = std::sin(c.yaw * kDegrees), co = std::cos(c.yaw * kDegrees);
    c.lookAtX += dx * co - dy * s;
    c.lookAtY += dx * s + dy * co;
    ClampToMap(c.lookAtX, c.lookAtY);
    c.dirty = 1;
}

bool KeyHeld(int32_t command)
{
    const int32_t key = KeyMap::GetKey(command);
    // A command may have no usable key; the range check keeps such a number away from the input
    // layer.
    if (key < 0 || key >= 256)
        return false;
    uint32_t down = 0, mods = 0;
    // Bit 0x80 of the state marks a key that is down.
    return Z_Input::GetKeyState(static_cast<uint32_t>(key), &down, &mods) != 0 && (down & 0x80) != 0;
}

bool ShiftHeld()
{
    uint32_t down = 0, mods = 0;
    if (Z_Input::GetKeyState(DIK_LSHIFT, &down, &mods) != 0 && (down & 0x80) != 0)
        return true;
    return Z_Input::GetKeyState(DIK_RSHIFT, &down, &mods) != 0 && (down & 0x80) != 0;
}

bool AltHeld()
{
    uint32_t down = 0, mods = 0;
    if (Z_Input::GetKeyState(DIK_LMENU, &down, &mods) != 0 && (down & 0x80) != 0)
        return true;
    return Z_Input::GetKeyState(DIK_RMENU, &down, &mods) != 0 && (down & 0x80) != 0;
}

void KeyScroll()
{
    CameraState& c = C();
    if (!c.enabled || c.cinematic || c.pathRunning || c.mouseBusy || c.boxSelecting || c.rightDragging ||
        !c.consoleShown)
        return;
    const bool forward = KeyHeld(CAMERA_KEY_FORWARD), back = KeyHeld(CAMERA_KEY_BACK);
    const bool left = KeyHeld(CAMERA_KEY_LEFT), right = KeyHeld(CAMERA_KEY_RIGHT);
    if (!forward && !back && !left && !right)
        return;
    c.viewRestored = 0;
    // Comes after the check for a held key, so the followed unit is lost only when the player
    // really scrolls. Opposite keys cancel to no movement but still end the following.
    GameCamera::StopFollowing();
    float dx = 0.0f, dy = 0.0f;
    if (forward)
        dy += kScrollStep;
    if (back)
        dy -= kScrollStep;
    if (left)
        dx -= kScrollStep;
    if (right)
        dx += kScrollStep;
    // Shift scrolls at a tenth of the step.
    if (ShiftHeld()) {
        dx /= 10.0f;
        dy /= 10.0f;
    }
    ScrollBy(dx, dy);
    c.playerMove = "keys";
}

void EdgeScroll()
{
    CameraState& c = C();
    // Following blocks the edges but not the keys, so resting the mouse at the edge does not let
    // go of the unit.
    if (!c.enabled || c.pathRunning || c.following || c.cinematic)
        return;
    int32_t left = 0, middle = 0, right = 0;
    Z_Input::GetMouseButtons(&left, &middle, &right);
    int32_t* f = c.edgeFlags;
    // The middle button drags the map, so requests made meanwhile are dropped, not kept for later.
    if (c.mouseBusy || middle != 0) {
        f[0] = f[1] = f[2] = f[3] = 0;
        return;
    }
    if (!f[0] && !f[1] && !f[2] && !f[3])
        return;
    float dx = 0.0f, dy = 0.0f;
    if (f[0])
        dy += kScrollStep;
    if (f[1])
        dy -= kScrollStep;
    if (f[2])
        dx -= kScrollStep;
    if (f[3])
        dx += kScrollStep;
    // Used up here, so a request moves the view for one frame and must be made again to go on.
    f[0] = f[1] = f[2] = f[3] = 0;
    ScrollBy(dx, dy);
    c.playerMove = "screen edge";
}

void MapDrag()
{
    CameraState& c = C();
    if (!c.enabled || c.pathRunning || c.following)
        return;
    int32_t left = 0, middle = 0, right = 0;
    Z_Input::GetMouseButtons(&left, &middle, &right);
    // A drag is the middle button, or the left one with Alt, and does not begin or go on while the
    // mouse is busy elsewhere or pressing the minimap.
    const bool held = ((left != 0 && AltHeld()) || middle != 0) && !c.mouseBusy && !c.minimapPress;
    if (!held) {
        c.dragging = 0;
        return;
    }
    int32_t x = 0, y = 0;
    if (!Z_Input::GetMousePosition(&x, &y))
        return;
    // The first frame of a drag only records where the mouse and the view were; movement begins
    // with the next.
    if (!c.dragging) {
        c.dragging = 1;
        c.dragStartX = x;
        c.dragStartY = y;
        c.dragLookAtX = c.lookAtX;
        c.dragLookAtY = c.lookAtY;
        return;
    }
    // Half a unit for each pixel, measured from the start of the drag and not from the last frame.
    // The vertical sign is turned because screen rows count downwards.
    float dx = 0.5f * static_cast<float>(x - c.dragStartX), dy = -0.5f * static_cast<float>(y - c.dragStartY);
    const float rate = Application().FrameRate();
    if (rate != 0.0f) {
        const float scale = gGameOptions.GetScrollSpeed() / rate;
        dx *= scale;
        dy *= scale;
    }
    const float s = std::sin(c.yaw * kDegrees), co = std::cos(c.yaw * kDegrees);
    float px = c.dragLookAtX + dx * co - dy * s, py = c.dragLookAtY + dx * s + dy * co;
    ClampToMap(px, py);
    // Left pending, so a drag shows at the next Update, which takes the pending values first.
    c.pendingX = px;
    c.pendingY = py;
    c.hasPendingLookAt = 1;
    c.playerMove = "drag";
}

// One log line for each move of the player's once it comes to rest: the
// program's own account of where the view went.
void ReportPlayerMove()
{
    CameraState& c = C();
    // While moves keep coming, the latest kind is only remembered. The first frame without one
    // falls through and logs, so a long scroll gives one line.
    if (c.playerMove != nullptr) {
        c.unreportedMove = c.playerMove;
        c.playerMove = nullptr;
        return;
    }
    if (c.unreportedMove == nullptr)
        return;
    Z_String line;
    line.Format(u"View moved by the player (%s) to %.1f %.1f", c.unreportedMove, static_cast<double>(c.lookAtX),
                static_cast<double>(c.lookAtY));
    ShellLog(line);
    c.unreportedMove = nullptr;
}

// The followed unit while it is still a live unit of the local player's side
// that the local player sees; null otherwise.
Unit* FollowedUnit()
{
    const CameraState& c = C();
    if (c.followHandle == NO_HANDLE)
        return nullptr;
    // The low 14 bits of the handle are the unit's slot: 0x4005 looks in slot 5. The whole handle
    // is compared below, since the slot may by now hold another unit.
    Unit* u = UnitManager::GetUnit(c.followHandle & 0x3FFFu);
    if (u == nullptr || u->IsFree() || u->GetHandle() != c.followHandle)
        return nullptr;
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (u->IsDead() || !u->IsAlliedWith(local) || u->IsHiddenFrom(local))
        return nullptr;
    return u;
}

void FollowStep()
{
    CameraState& c = C();
    if (!c.following)
        return;
    Unit* u = FollowedUnit();
    // A unit that dies, changes side or goes out of sight ends the following, and the view stays
    // where it is.
    if (u == nullptr) {
        GameCamera::StopFollowing();
        return;
    }
    Z_Vector p;
    u->GetPosition(p);
    // The mean of the last five positions smooths the unit's steps. It is applied at the next
    // Update.
    c.pendingX = c.smoothX.Add(p.x);
    c.pendingY = c.smoothY.Add(p.y);
    c.smoothZ.Add(p.z);
    ClampToMap(c.pendingX, c.pendingY);
    c.hasPendingLookAt = 1;
    c.dirty = 1;
}

void PathStep(uint32_t now)
{
    CameraState& c = C();
    // The running flag falls one step after the last leg ends, so callers see the path as running
    // until the view has arrived.
    if (c.path.empty() && !c.motionRunning) {
        c.pathRunning = 0;
        return;
    }
    // The path waits while a unit is followed, but the clock of the current leg goes on.
    if (c.following)
        return;
    if (c.motionRunning) {
        // Unsigned subtraction keeps the elapsed time right when the clock wraps round.
        const uint32_t elapsed = now - c.motionStart;
        // The share of the leg done: 500 ms into a leg of 2000 gives 0.25. A leg without duration
        // counts as finished, which also avoids dividing by 0.
        const float f = c.motionDuration == 0 || elapsed >= c.motionDuration
                            ? 1.0f
                            : static_cast<float>(elapsed) / static_cast<float>(c.motionDuration);
        c.lookAtX = c.motionFromX + (c.motionToX - c.motionFromX) * f;
        c.lookAtY = c.motionFromY + (c.motionToY - c.motionFromY) * f;
        ClampToMap(c.lookAtX, c.lookAtY);
        c.dirty = 1;
        if (f >= 1.0f)
            c.motionRunning = 0;
        return;
    }
    // Starting a leg moves nothing yet. It begins from the present look-at, and the next step
    // makes the first movement.
    const PathPoint next = c.path.front();
    c.path.erase(c.path.begin());
    c.pathRunning = 1;
    c.motionRunning = 1;
    c.motionFromX = c.lookAtX;
    c.motionFromY = c.lookAtY;
    c.motionToX = next.x;
    c.motionToY = next.y;
    c.motionStart = now;
    c.motionDuration = next.seconds > 0.0f ? static_cast<uint32_t>(next.seconds * 1000.0f) : 0;
}

// The smoothed grid: each cell the mean of the ground (water at its surface)
// over the 13 x 13 cells around it that lie on the map, then halved once.
void BuildGrid(const Terrain* terrain)
{
    CameraState& c = C();
    c.grid.clear();
    c.gridWidth = c.gridHeight = 0;
    c.cellSize = 2.0f;
    if (terrain == nullptr || terrain->GetCellsAcross() == 0 || terrain->GetCellsDown() == 0)
        return;
    const uint32_t w = terrain->GetCellsAcross(), h = terrain->GetCellsDown();
    // A table of running sums with an extra row and column of zeros, so that the first cells need
    // no special case. Doubles keep the small differences of large sums on a big map.
    std::vector<double> sums(static_cast<size_t>(w + 1) * (h + 1), 0.0);
    auto at = [&](uint32_t i, uint32_t j) -> double& { return sums[static_cast<size_t>(j) * (w + 1) + i]; };
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            // Cells are 2 units wide and are sampled at their middle: cell 3 is read at 7.
            const float x = 2.0f * static_cast<float>(i) + 1.0f, y = 2.0f * static_cast<float>(j) + 1.0f;
            float ground = terrain->GetHeight(x, y), depth = 0.0f;
            if (terrain->GetWaterDepth(x, y, &depth) && depth > 0.0f)
                ground += depth;
            // Entry (i + 1, j + 1) becomes the sum of all cells up to and including (i, j). The
            // corner is subtracted because both neighbours contain it.
            at(i + 1, j + 1) = ground + at(i, j + 1) + at(i + 1, j) - at(i, j);
        }
    std::vector<float> fine(static_cast<size_t>(w) * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            // Six cells to each side, cut off at the map's edge. Cell 0 averages cells 0 to 6
            // along that axis; the test before subtracting keeps the unsigned index from wrapping.
            const uint32_t i0 = i >= 6 ? i - 6 : 0, j0 = j >= 6 ? j - 6 : 0;
            const uint32_t i1 = std::min(w, i + 7), j1 = std::min(h, j + 7);
            // The sum of any rectangle from four entries, so the cost does not grow with the
            // window.
            const double sum = at(i1, j1) - at(i0, j1) - at(i1, j0) + at(i0, j0);
            fine[static_cast<size_t>(j) * w + i] = static_cast<float>(sum / static_cast<double>((i1 - i0) * (j1 - j0)));
        }
    // Too small to halve, so the full grid is kept with its cell size of 2.
    if (w < 3 || h < 3) {
        c.grid.swap(fine);
        c.gridWidth = w;
        c.gridHeight = h;
        return;
    }
    // Every second cell and one more to close the far edge: 100 cells give 51 points.
    const uint32_t hw = w / 2 + 1, hh = h / 2 + 1;
    c.grid.assign(static_cast<size_t>(hw) * hh, 0.0f);
    for (uint32_t j = 0; j < hh; ++j)
        for (uint32_t i = 0; i < hw; ++i) {
            float sum = 0.0f;
            uint32_t n = 0;
            for (int32_t dj = -1; dj <= 1; ++dj)
                for (int32_t di = -1; di <= 1; ++di) {
                    // Each point averages the 3 x 3 cells around cell 2i, 2j. On a width of 100
                    // the last point is centred on cell 100, off the map, and uses column 99
                    // alone.
                    const int32_t x = 2 * static_cast<int32_t>(i) + di, y = 2 * static_cast<int32_t>(j) + dj;
                    if (x < 0 || y < 0 || x >= static_cast<int32_t>(w) || y >= static_cast<int32_t>(h))
                        continue;
                    sum += fine[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
                    ++n;
                }
            c.grid[static_cast<size_t>(j) * hw + i] = n > 0 ? sum / static_cast<float>(n) : 0.0f;
        }
    c.gridWidth = hw;
    c.gridHeight = hh;
    c.cellSize = 4.0f;
}

void ClearPath()
{
    CameraState& c = C();
    c.path.clear();
    // AddPathPoint stops at this capacity, so the list does not have to grow while it is being
    // filled.
    c.path.reserve(CAMERA_PATH_CAPACITY);
    c.pathRunning = 0;
    c.motionRunning = 0;
}

// Leaves the look-at alone. Waiting pitch and yaw are dropped as well, otherwise the next Update
// would undo the starting view.
void StartingView()
{
    CameraState& c = C();
    c.distance = CAMERA_DISTANCE;
    c.viewWidth = CAMERA_VIEW_WIDTH;
    c.pitch = CAMERA_PITCH;
    c.yaw = 0.0f;
    c.nearPlane = CAMERA_NEAR;
    c.farPlane = CAMERA_FAR;
    c.pendingPitch = CAMERA_PITCH;
    c.pendingYaw = 0.0f;
    c.hasPendingPitch = c.hasPendingYaw = 0;
    ClearPath();
}

}  // namespace

void GameCamera::SetViewportSize(uint32_t width, uint32_t height)
{
    C().overrideWidth = width;
    C().overrideHeight = height;
}

// Goes by the bar setting and not by the viewport in force, so the height stays the same through a
// cinematic.
bool GameCamera::GetViewportSize(uint32_t* width, uint32_t* height)
{
    uint32_t w = 0, h = 0;
    if (!ScreenSize(w, h))
        return false;
    if (C().barViewport)
        h = BarHeight(h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

void GameCamera::InitFromTerrain()
{
    InitFromMap(gLevel.GetTerrain());
    // Update does nothing until the camera is active, and InitFromMap alone does not make it so.
    Activate();
}

void GameCamera::InitFromMap(const Terrain* terrain)
{
    CameraState& c = C();
    c.terrain = terrain;
    c.mapWidth = terrain != nullptr ? static_cast<float>(terrain->GetWorldWidth()) : 0.0f;
    c.mapHeight = terrain != nullptr ? static_cast<float>(terrain->GetWorldHeight()) : 0.0f;
    // Must come before BuildView below, which takes the height of the look-at from this grid.
    BuildGrid(terrain);
    c.lookAtX = c.mapWidth / 2.0f;
    c.lookAtY = c.mapHeight / 2.0f;
    StartingView();
    c.pendingX = c.lookAtX;
    c.pendingY = c.lookAtY;
    // A look-at asked for on the previous map would otherwise pull the view away from the centre.
    c.hasPendingLookAt = 0;
    c.following = 0;
    c.followHandle = NO_HANDLE;
    c.dragging = 0;
    for (int32_t& f : c.edgeFlags)
        f = 0;
    c.exists = 1;
    BuildProjection();
    BuildView();
}

int32_t GameCamera::Exists()
{
    return C().exists;
}

void GameCamera::Reset()
{
    CameraState& c = C();
    c.exists = 0;
    c.active = 0;
    c.enabled = 1;
    // The terrain is not owned here. Dropping the pointer and the grid makes GetGroundHeight
    // answer 0 until the next map.
    c.terrain = nullptr;
    c.grid.clear();
    c.grid.shrink_to_fit();
    c.gridWidth = c.gridHeight = 0;
    c.following = 0;
    c.followHandle = NO_HANDLE;
    c.viewRestored = 0;
    ClearPath();
}

void GameCamera::Activate()
{
    C().active = 1;
    // Makes the next ConsumeChanged report a change even if the view has not moved.
    C().changedOnce = 1;
}

void GameCamera::Deactivate()
{
    C().active = 0;
}
int32_t GameCamera::IsActive()
{
    return C().active;
}

void GameCamera::ResetView()
{
    CameraState& c = C();
    StartingView();
    c.enabled = 1;
    // A look-at still waiting now leads to the present position, so it can no longer move the
    // view.
    c.pendingX = c.lookAtX;
    c.pendingY = c.lookAtY;
    BuildProjection();
    BuildView();
}

void GameCamera::InitPlayerBookmarks(int32_t player)
{
    Player* p = PlayerManager::GetPlayer(player);
    if (p == nullptr)
        return;
    const CameraState& c = C();
    // The middles of three equal strips: a width of 600 gives 100, 300 and 500. Bookmarks run row
    // by row, so number 4 is the centre of the map.
    const float f[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t col = 0; col < 3; ++col)
            p->SetCameraBookmark(row * 3 + col, Z_Vector(c.mapWidth * f[col], c.mapHeight * f[row], 0.0f));
}

void GameCamera::Enable(int32_t on)
{
    C().enabled = on != 0 ? 1 : 0;
}
int32_t GameCamera::IsEnabled()
{
    return C().enabled;
}

void GameCamera::SetLookAt(float x, float y)
{
    CameraState& c = C();
    // NaN fails both comparisons in Clamp and would pass through unchanged, so it has to be
    // refused here.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    ClampToMap(x, y);
    c.pendingX = x;
    c.pendingY = y;
    c.hasPendingLookAt = 1;
}

void GameCamera::SetLookAt(float x, float y, float)
{
    // The third value is ignored; the height of the look-at comes from the smoothed grid.
    SetLookAt(x, y);
}

void GameCamera::SetPitch(float degrees)
{
    C().pendingPitch = degrees;
    C().hasPendingPitch = 1;
}

void GameCamera::SetYaw(float degrees)
{
    C().pendingYaw = degrees;
    C().hasPendingYaw = 1;
}

void GameCamera::SetDistance(float distance)
{
    CameraState& c = C();
    c.distance = Clamp(std::isfinite(distance) ? distance : CAMERA_DISTANCE, CAMERA_MIN_DISTANCE, CAMERA_MAX_DISTANCE);
    c.dirty = 1;
    BuildProjection();
    BuildView();
    // Runs a whole step if the camera is active, so a waiting look-at, pitch and yaw take effect
    // now and not in the next frame.
    Update(gGameClock.GetGameTime());
}

void GameCamera::SetViewWidth(float width)
{
    CameraState& c = C();
    c.viewWidth = Clamp(std::isfinite(width) ? width : CAMERA_VIEW_WIDTH, CAMERA_MIN_VIEW_WIDTH, CAMERA_MAX_VIEW_WIDTH);
    c.dirty = 1;
    BuildProjection();
    BuildView();
    Update(gGameClock.GetGameTime());
}

void GameCamera::SetOrbit(float distance, float pitch, float heading)
{
    // A heading h looks along (sin h, cos h): the eye stands behind at a yaw
    // of -h degrees.
    SetPitch(pitch / kDegrees);
    // Angle and yaw only wait as pending values; SetDistance comes last because its Update applies
    // them together with the distance.
    SetYaw(-heading / kDegrees);
    SetDistance(distance);
}

float GameCamera::GetDistance()
{
    return C().distance;
}
float GameCamera::GetViewWidth()
{
    return C().viewWidth;
}
float GameCamera::GetPitch()
{
    return C().pitch;
}
// The pitch the view is about to have, for callers that must count a change made since the last
// step.
float GameCamera::GetTargetPitch()
{
    return C().hasPendingPitch ? C().pendingPitch : C().pitch;
}
float GameCamera::GetYaw()
{
    return C().yaw;
}

void GameCamera::Follow(Unit* unit)
{
    CameraState& c = C();
    if (unit == nullptr || unit->IsFree())
        return;
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (unit->IsDead() || !unit->IsAlliedWith(local))
        return;
    c.smoothX.Reset();
    c.smoothY.Reset();
    c.smoothZ.Reset();
    const float ground = GetGroundHeight(c.lookAtX, c.lookAtY);
    // Fills the averages with the present look-at, so they approach the unit over five samples.
    // From 0 to a unit standing at 100 they give 20, 40, 60, 80 and 100.
    for (uint32_t i = 0; i < kAverageSamples; ++i) {
        c.smoothX.Add(c.lookAtX);
        c.smoothY.Add(c.lookAtY);
        c.smoothZ.Add(ground);
    }
    Z_Vector p;
    unit->GetPosition(p);
    SetLookAt(p.x, p.y);
    c.followHandle = unit->GetHandle();
    c.following = 1;
}

void GameCamera::StopFollowing()
{
    C().following = 0;
    C().followHandle = NO_HANDLE;
}

int32_t GameCamera::IsFollowing()
{
    return C().following;
}

void GameCamera::CentreOnGroup(int32_t group)
{
    // The replicated groups: what every machine agrees the group holds.
    const int32_t local = PlayerManager::GetLocalPlayer();
    const uint32_t buildings = BuildingManager::GetPlayerBuildingCount(local);
    for (uint32_t i = 0; i < buildings; ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(local, i);
        // The first standing building of the group ends the search, so units are considered only
        // when there is none.
        if (b == nullptr || b->m_Group2 != group || b->IsDestroyed())
            continue;
        SetLookAt(b->m_Position.x, b->m_Position.y);
        return;
    }
    // Else the unit of the group that ranks highest as a target (the first
    // of equals).
    Unit* best = nullptr;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(local, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(local, &cursor)) {
        if (u->m_GroupLabel2 != group || u->IsDead())
            continue;
        if (best == nullptr || Unit::ComparePriority(u, best) > 0)
            best = u;
    }
    if (best == nullptr)
        return;
    Z_Vector p;
    best->GetPosition(p);
    SetLookAt(p.x, p.y);
    // Otherwise FollowStep would go on asking for the followed unit's position and take the view
    // back.
    StopFollowing();
}

void GameCamera::AddPathPoint(float x, float y, float seconds)
{
    CameraState& c = C();
    // Points past the capacity are dropped without notice, and so are ones that are not finite.
    // Nothing else starts the path: PathStep takes the point up by itself.
    if (c.path.size() >= CAMERA_PATH_CAPACITY || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(seconds))
        return;
    ClampToMap(x, y);
    c.path.push_back(PathPoint{x, y, seconds});
}

void GameCamera::TiltByWheel(int32_t notches)
{
    CameraState& c = C();
    // Notches of one frame add up: a pending pitch counts as the current one.
    const float pitch = c.hasPendingPitch ? c.pendingPitch : c.pitch;
    // Works in elevation above the ground, 90 less the pitch, at 5 degrees a notch and held
    // between 30 and 50. From a pitch of 50, one notch gives an elevation of 35 and a pitch of 55.
    const float elevation = Clamp(90.0f - pitch - 5.0f * static_cast<float>(notches), 30.0f, 50.0f);
    SetPitch(90.0f - elevation);
    // Runs from 24 at an elevation of 30 to 26 at 50; an elevation of 35 gives 24.5. The Update
    // inside SetViewWidth also applies the pitch set just before.
    SetViewWidth((elevation - 30.0f) / 20.0f * 2.0f + 24.0f);
}

int32_t GameCamera::IsPathRunning()
{
    return C().pathRunning;
}

void GameCamera::RequestEdgeScroll(int32_t forward, int32_t back, int32_t left, int32_t right)
{
    int32_t* f = C().edgeFlags;
    // Requests of several callers in one frame add up; none can withdraw another's. Update clears
    // them at its end.
    f[0] |= forward != 0;
    f[1] |= back != 0;
    f[2] |= left != 0;
    f[3] |= right != 0;
}

void GameCamera::SetLookAtByPlayer(float x, float y, const char* how)
{
    SetLookAt(x, y);
    // The pointer is kept until the move is logged in a later frame, so the text must live that
    // long, as a string literal does.
    C().playerMove = how;
}

void GameCamera::SetMouseActivity(int32_t busy, int32_t boxSelecting, int32_t rightDragging, int32_t minimapPress)
{
    CameraState& c = C();
    c.mouseBusy = busy;
    c.boxSelecting = boxSelecting;
    c.rightDragging = rightDragging;
    c.minimapPress = minimapPress;
}

void GameCamera::SetCinematic(int32_t on)
{
    // While on, key and edge scrolling stop, the viewport is the full screen without the band, and
    // ApplyFullScreenViewport does not set the view.
    C().cinematic = on;
}
void GameCamera::SetConsoleShown(int32_t on)
{
    C().consoleShown = on;
}
void GameCamera::SetViewRestored(int32_t on)
{
    C().viewRestored = on;
}
void GameCamera::SetBarViewport(int32_t on)
{
    C().barViewport = on != 0 ? 1 : 0;
}
int32_t GameCamera::GetBarViewport()
{
    return C().barViewport;
}
void GameCamera::SetDrawBand(int32_t on)
{
    C().drawBand = on != 0 ? 1 : 0;
}

void GameCamera::Update(uint32_t now)
{
    CameraState& c = C();
    if (!c.active)
        return;
    // Cleared here and not when read, so ConsumeChanged can be asked more than once between two
    // steps.
    c.dirty = 0;
    // Pending values go first, so the scrolling below adds to the new position and does not get
    // overwritten by it.
    if (c.hasPendingLookAt) {
        c.lookAtX = c.pendingX;
        c.lookAtY = c.pendingY;
        c.hasPendingLookAt = 0;
        c.dirty = 1;
    }
    if (c.hasPendingPitch) {
        c.pitch = c.pendingPitch;
        c.hasPendingPitch = 0;
        c.dirty = 1;
    }
    if (c.hasPendingYaw) {
        c.yaw = c.pendingYaw;
        c.hasPendingYaw = 0;
        c.dirty = 1;
    }
    // The keys come first because they may end the following, which lets the edges and a drag work
    // in the same step.
    KeyScroll();
    EdgeScroll();
    MapDrag();
    FollowStep();
    PathStep(now);
    ReportPlayerMove();
    // The edges ask for this frame only: a request made while scrolling was
    // off must not move the view once it is back on.
    c.edgeFlags[0] = c.edgeFlags[1] = c.edgeFlags[2] = c.edgeFlags[3] = 0;
    if (c.dirty)
        BuildView();
    // After the test above, so a restored view is reported as changed without being built again.
    if (c.viewRestored)
        c.dirty = 1;
}

void GameCamera::ApplyViewport()
{
    CameraState& c = C();
    uint32_t w = 0, h = 0;
    if (!c.barViewport || c.cinematic || !RasterizerIsReady() || !ScreenSize(w, h)) {
        ApplyFullScreenViewport();
        return;
    }
    Z_RastViewport v{};
    v.width = w;
    v.height = BarHeight(h);
    v.minZ = 0.0f;
    v.maxZ = 1.0f;
    RasterizerSetViewport(&v);
    // Set before BuildProjection, which reads it to choose the height for the aspect.
    c.barApplied = 1;
    BuildProjection();
    BuildView();
}

void GameCamera::ApplyFullScreenViewport()
{
    CameraState& c = C();
    // Cleared even when the renderer is not ready, so the flag never claims a bar viewport that
    // was not set.
    c.barApplied = 0;
    uint32_t w = 0, h = 0;
    if (!RasterizerIsReady() || !ScreenSize(w, h))
        return;
    Z_RastViewport v{};
    v.width = w;
    v.height = h;
    v.maxZ = 1.0f;
    RasterizerSetViewport(&v);
    BuildProjection();
    // A cinematic camera sets the renderer's view itself, and building this one would replace it.
    if (!c.cinematic)
        BuildView();
}

int32_t GameCamera::UpdateFrame(uint32_t now)
{
    CameraState& c = C();
    if (!RasterizerIsReady())
        return 0;
    ApplyViewport();
    // Turned into game time, the clock on which the legs of a path are measured.
    Update(gGameClock.GetTime(now));
    Z_Vector eye, target;
    GetEyePosition(eye, target);
    const float view[6] = {eye.x, eye.y, eye.z, target.x, target.y, target.z};
    int32_t moved = 0;
    // Exact comparison is enough: without a move the same inputs give the same numbers.
    for (int k = 0; k < 6; ++k)
        if (view[k] != c.lastView[k]) {
            moved = 1;
            c.lastView[k] = view[k];
        }
    return moved;
}

// The mark left by Activate is used up by the first call, while dirty stays until the next Update.
int32_t GameCamera::ConsumeChanged()
{
    CameraState& c = C();
    if (c.changedOnce) {
        c.changedOnce = 0;
        return 1;
    }
    return c.dirty;
}

void GameCamera::DrawBand()
{
    CameraState& c = C();
    uint32_t w = 0, h = 0;
    // Needed only when the scene had the full screen; with the bar viewport in force this strip
    // was left out already.
    if (c.barApplied || c.cinematic || !c.drawBand || !RasterizerIsReady() || !ScreenSize(w, h))
        return;
    struct BandVertex
    {
        float x, y, z, rhw;
        uint32_t colour;
    };
    const float top = static_cast<float>(h) - kBarShare * static_cast<float>(h), bottom = static_cast<float>(h);
    const float right = static_cast<float>(w);
    const uint32_t black = 0xFF000000u;
    // Wound counter-clockwise on the screen, as every screen quad is: the
    // renderer's back-face culling drops clockwise triangles.
    const BandVertex quad[6] = {{0, top, 0, 1, black},     {0, bottom, 0, 1, black},     {right, top, 0, 1, black},
                                {right, top, 0, 1, black}, {0, bottom, 0, 1, black}, {right, bottom, 0, 1, black}};
    // The vertices are in screen pixels already, so the camera's matrices do not touch them.
    RastDrawTriList(quad, 2, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE);
}

void GameCamera::GetLookAt(float* x, float* y, float* z)
{
    const CameraState& c = C();
    // Answers with a waiting look-at as if it were in force, so a caller reads back what it has
    // just set. GetEyePosition uses the applied one.
    const float lx = c.hasPendingLookAt ? c.pendingX : c.lookAtX;
    const float ly = c.hasPendingLookAt ? c.pendingY : c.lookAtY;
    if (x)
        *x = lx;
    if (y)
        *y = ly;
    if (z)
        *z = GetGroundHeight(lx, ly);
}

void GameCamera::GetEyePosition(Z_Vector& eye, Z_Vector& target)
{
    const CameraState& c = C();
    target = Z_Vector(c.lookAtX, c.lookAtY, GetGroundHeight(c.lookAtX, c.lookAtY));
    // Pitch is measured from straight above, so 0 looks down and 90 lies level with the target. At
    // yaw 0 the eye stands on the negative y side: pitch 90 and distance 24 put it at (0, -24, 0)
    // from the target.
    const float theta = c.pitch * kDegrees, phi = (c.yaw - 90.0f) * kDegrees;
    eye = Z_Vector(target.x + c.distance * std::sin(theta) * std::cos(phi),
                   target.y + c.distance * std::sin(theta) * std::sin(phi), target.z + c.distance * std::cos(theta));
}

// The eye of the view in force: the camera's own, or a cinematic camera's
// that set the renderer's view itself.
void GameCamera::GetEyePositionOnly(Z_Vector& out)
{
    out = gRastView.eye;
}

void GameCamera::GetAxes(Z_Vector& forward, Z_Vector& up)
{
    const float yaw = C().yaw * kDegrees;
    // The way the view faces along the ground, whatever the pitch: yaw 0 gives (0, 1) and 90 gives
    // (-1, 0).
    forward = Z_Vector(-std::sin(yaw), std::cos(yaw), 0.0f);
    up = Z_Vector(0.0f, 0.0f, 1.0f);
}

float GameCamera::GetGroundHeight(float x, float y)
{
    const CameraState& c = C();
    if (c.terrain == nullptr || c.grid.empty())
        return 0.0f;
    // Kept just inside the far edge so that the position falls into a cell of the map.
    x = Clamp(x, 0.0f, c.mapWidth - 0.1f);
    y = Clamp(y, 0.0f, c.mapHeight - 0.1f);
    const float s = c.cellSize;
    const int32_t maxI = static_cast<int32_t>(c.gridWidth) - 1, maxJ = static_cast<int32_t>(c.gridHeight) - 1;
    // With a cell size of 4, x = 10 lies in cell 2, and fx below is 0.5.
    const int32_t i = std::min(static_cast<int32_t>(x / s), maxI), j = std::min(static_cast<int32_t>(y / s), maxJ);
    const float fx = std::fmod(x, s) / s, fy = std::fmod(y, s) / s;
    // Corners beyond the grid's last row or column take its edge.
    const int32_t i1 = std::min(i + 1, maxI), j1 = std::min(j + 1, maxJ);
    auto g = [&](int32_t a, int32_t b) {
        return c.grid[static_cast<size_t>(b) * c.gridWidth + static_cast<size_t>(a)];
    };
    const float h00 = g(i, j), h10 = g(i1, j), h01 = g(i, j1), h11 = g(i1, j1);
    // The cell is split into two triangles along the diagonal from h10 to h01, and the height lies
    // on the plane of the one that holds the point. On the diagonal both formulas give fx * h10 +
    // fy * h01, so there is no step between them.
    if (fx + fy <= 1.0f)
        return h00 + fx * (h10 - h00) + fy * (h01 - h00);
    return h10 + h01 - h11 + fx * (h11 - h01) + fy * (h11 - h10);
}
