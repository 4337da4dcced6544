// The console around the minimap: binding the minimap picture to its
// control, the camera's view rectangle, the mouse on the minimap, the
// look-here and fight-here markers, the four kinds of blinking alerts, the
// recent event points that a key cycles through and the status line.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Audio/SoundManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "Interface/Console.h"
#include "Interface/ConsoleControls.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceColors.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Interface/MiniMap.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/TurnManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Picture.h"
#include "gui/Z_Screen.h"
#include "gui/Z_Tooltip.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Game events, mouse handlers, timers and drawing all work on one shared state, sArea. An event
// takes or renews an alert slot, places the marker control that belongs to it and pushes an event
// point; UpdateTimers later frees the slot and hides the marker. A press on the minimap becomes
// (u, v), then a world position, and ends as a camera move, a marker or a network command. Render
// binds the minimap texture to its control, while separate callbacks draw the view frame and the
// status line. ResetMinimapArea clears the whole state except the picture handle.
constexpr uint32_t kAlertSlots = 8;
constexpr uint32_t kJumpPoints = 5;
constexpr uint32_t kMinimapControl = 161;
constexpr uint32_t kLookHereMarker = 41;
constexpr uint32_t kFightHereMarker = 15;
constexpr uint32_t kMinimapAlertLife = 2000;
constexpr uint32_t kAttackAlertLife = 4000;
constexpr uint32_t kDisturbanceLife = 4000;
constexpr uint32_t kMarkerLife = 10000;
// Compared with Distance2D, which takes no square root: an event 12 units off in x and 16 in y
// gives 144 + 256 = 400 and still joins.
constexpr float kAttackJoin = 400.0f;  // squared: 20 world units
constexpr float kNearJoin = 100.0f;    // squared: 10 world units
constexpr float kMinimapDepth = 0.00009f;
// The view rectangle is a 26 x 26 world-unit square.
constexpr float kViewSide = 26.0f;

// The values index both the alerts and kMarkerBase, so a new kind goes before ALERT_KINDS and
// needs eight consecutive control ids of its own. Slot 3 of ALERT_ATTACK, for example, is control
// 16 + 3 = 19.
enum AlertKind : uint32_t { ALERT_MINIMAP, ALERT_ATTACK, ALERT_FIRE, ALERT_DISTURBANCE, ALERT_KINDS };
// The first marker control of each kind.
constexpr uint32_t kMarkerBase[ALERT_KINDS] = {7, 16, 24, 32};

// A timed alert holds its slot while inUse is set. A fire alert leaves inUse and start alone and
// holds its slot as long as its building list is not empty.
struct ConsoleAlert
{
    Z_Vector position{0, 0, 0};
    uint32_t start = 0;
    int32_t inUse = 0;
    // Borrowed pointers that UpdateTimers reads through, so a building has to leave by
    // RemoveFireAlert before it is deleted.
    std::vector<Building*> buildings;  // fire alerts
};

struct ConsoleMinimapArea
{
    ConsoleAlert alerts[ALERT_KINDS][kAlertSlots];
    std::vector<Z_Vector> jumpPoints;  // newest first
    // Index of the point the next key press visits; it may equal the size of the list, which
    // JumpToNextPoint turns back to 0.
    uint32_t jumpRead = 0;
    // The attack slot visited last; the next search begins one slot after it.
    uint32_t lastAttackJump = 0;
    int32_t lookHereShown = 0, fightHereShown = 0;
    // A start of 0 means that the marker's time has not begun yet.
    uint32_t lookHereStart = 0, fightHereStart = 0;
    // Set only by a press that moved the camera, so a press that placed a marker does not begin a
    // drag.
    int32_t drag = 0;
    UVAnimationHandle image = nullptr;  // the minimap control's picture record
};

ConsoleMinimapArea sArea;

Z_Control* Marker(uint32_t kind, uint32_t slot)
{
    return Console::FindControl(kMarkerBase[kind] + slot);
}

// The result is squared and leaves out z, so compare it with squared limits only.
float Distance2D(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The marker centred on the minimap position (u, v), kept inside the
// minimap's rectangle; its animation restarts.
void PlaceMarker(Z_Control* marker, float u, float v)
{
    const Z_Control* map = Console::FindControl(kMinimapControl);
    if (marker == nullptr || map == nullptr)
        return;
    const float x = map->GetX(), y = map->GetY(), w = map->GetWidth(), h = map->GetHeight();
    const float mw = marker->GetWidth(), mh = marker->GetHeight();
    // With the map at x = 0.8, 0.2 wide, and a marker 0.02 wide, u = 1 gives 0.99, which the inner
    // min pulls back to 0.98. The outer max comes last, so a marker wider than the map lines up
    // with its left edge.
    const float left = std::max(x, std::min(x + w * u - mw / 2, x + w - mw));
    const float top = std::max(y, std::min(y + h * v - mh / 2, y + h - mh));
    marker->Reset(Console::GetNow());
    marker->SetPosition(left, top);
    ShowIf(marker, true);
}

void PlaceMarkerAtWorld(Z_Control* marker, float x, float y)
{
    float u = 0, v = 0;
    MiniMap::WorldToMap(x, y, &u, &v);
    PlaceMarker(marker, u, v);
}

bool OutOfView(const Z_Vector& p)
{
    uint32_t status = 0;
    return FrustumTestPoint(p, 0.0001f, &status) == 0;
}

// Takes the first free slot of a kind for a point: in use from now, its
// marker placed, the point added to the recent ones. False when all are in
// use. A slot whose marker the screen lacks (no console) still counts, so
// the alerts and event points are the same with or without a console.
bool TakeSlot(uint32_t kind, const Z_Vector& position)
{
    for (uint32_t i = 0; i < kAlertSlots; ++i) {
        ConsoleAlert& a = sArea.alerts[kind][i];
        if (a.inUse)
            continue;
        a.inUse = 1;
        a.position = position;
        a.start = Console::GetNow();
        PlaceMarkerAtWorld(Marker(kind, i), position.x, position.y);
        // Every alert that gets a slot also becomes an event point; a renewed one does not,
        // because RenewNear never comes here.
        Console::AddJumpPoint(position);
        return true;
    }
    // A ninth alert of a kind is dropped without a marker or an event point until a slot frees up.
    return false;
}

// An alert in use of the kind within the squared distance gets its time
// renewed.
bool RenewNear(uint32_t kind, const Z_Vector& position, float squared)
{
    // Only the time changes: the alert keeps its first position and its marker stays put, so a
    // moving fight gets a new alert once it is beyond the distance from where it began.
    for (ConsoleAlert& a : sArea.alerts[kind]) {
        if (a.inUse && Distance2D(a.position, position) <= squared) {
            a.start = Console::GetNow();
            return true;
        }
    }
    return false;
}

void ExpireTimed(uint32_t kind, uint32_t now, uint32_t life)
{
    for (uint32_t i = 0; i < kAlertSlots; ++i) {
        ConsoleAlert& a = sArea.alerts[kind][i];
        // An alert started at 10000 with a life of 2000 goes at the first update where now is
        // 12000 or more; a renewal moves that moment on.
        if (a.inUse && now >= a.start + life) {
            a.inUse = 0;
            ShowIf(Marker(kind, i), false);
        }
    }
}

bool Burning(Building* b)
{
    return b != nullptr && !b->IsDead() && b->GetFireLevel() > 0;
}

void ExpireMarker(Z_Control* marker, int32_t& shown, uint32_t& start, uint32_t now)
{
    if (!shown)
        return;
    if (start == 0)
        start = now;  // the first frame after the placement starts the time
    // A marker first seen here at 5000 is hidden at 15000. Placing it again sets start back to 0
    // and so gives it the full time once more.
    if (now >= start + kMarkerLife) {
        ShowIf(marker, false);
        shown = 0;
    }
}

// Common path of both markers. With send at 0 nothing goes to the network and only the local
// marker, event point and sound follow.
void PlaceOrderMarker(float u, float v, int32_t send, bool fight)
{
    // Limited before sending, so the command and the local marker use the same point.
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    if (send != 0) {
        if (fight)
            gNetCommandBuffer.SendFightHere(u, v);
        else
            gNetCommandBuffer.SendLookHere(u, v);
    }
    // The marker's state is kept even where the screen lacks its control
    // (no console), so that the event points stay the same everywhere.
    float x = 0, y = 0;
    if (!MiniMap::MapToWorld(u, v, &x, &y))
        return;
    PlaceMarker(Console::FindControl(fight ? kFightHereMarker : kLookHereMarker), u, v);
    Console::AddJumpPoint(Z_Vector(x, y, 0));
    (fight ? sArea.fightHereStart : sArea.lookHereStart) = 0;
    (fight ? sArea.fightHereShown : sArea.lookHereShown) = 1;
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), fight ? 15 : 14, 0);
}

// The pointer over the minimap as (u, v); false outside it or without it.
bool MinimapPoint(float x, float y, float* u, float* v)
{
    const Z_Control* map = Console::FindControl(kMinimapControl);
    // The size test must come before the divisions below, which would otherwise divide by zero.
    if (map == nullptr || map->GetWidth() <= 0 || map->GetHeight() <= 0 || !map->HitTest(x, y))
        return false;
    *u = (x - map->GetX()) / map->GetWidth();
    *v = (y - map->GetY()) / map->GetHeight();
    return true;
}

bool ClockPaused()
{
    return gGameClock.IsPaused() != 0;
}

// The look-here (0) or fight-here (1) order is armed.
bool MarkerOrderArmed(int32_t* fight)
{
    // The output is written only on success, so callers keep their own initial value when this
    // returns false.
    if (!InterfaceManager::IsOrderArmed())
        return false;
    const int32_t kind = InterfaceManager::GetArmedOrderKind();
    if (kind != 0 && kind != 1)
        return false;
    *fight = kind;
    return true;
}

// Gives an order at a minimap point: an armed technique uses up the click as a cast on the ground,
// otherwise the selection is sent to move there.
void MoveOrder(float u, float v, uint32_t mods, int32_t soundClass)
{
    float x = 0, y = 0;
    if (!MiniMap::MapToWorld(u, v, &x, &y))
        return;
    if (InterfaceManager::IsTechniqueArmed()) {
        gNetCommandBuffer.SendCastAbility(InterfaceManager::GetTechniqueUnit(), NO_OBJECT_HANDLE, 3, NO_OBJECT_HANDLE,
                                          NO_OBJECT_HANDLE, x, y);
        // Disarmed right after the cast, so the next click is an ordinary move again.
        InterfaceManager::ArmTechnique(0, NO_OBJECT_HANDLE);
        return;
    }
    if (!InterfaceManager::IsInputEnabled())
        mods = 0;
    // The selection's owner decides only about the spoken reply; the move command is sent either
    // way.
    Unit* first = SelectionManager::GetFirstSelectedUnit();
    if (first != nullptr && first->GetOwner() == PlayerManager::GetLocalPlayer())
        UnitData::PlayKindSound(soundClass, first);
    gNetCommandBuffer.SendMove(static_cast<uint16_t>(mods), x, y);
}

// Handed to the rasterizer as raw vertices already in screen pixels, so the order and types of the
// fields must stay as they are.
struct ConsoleLineVertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
};

// Takes its edges as fractions of the screen and scales them to pixels. Four sides need five
// points, the last repeating the first to close the outline.
void DrawFrame(float left, float top, float right, float bottom, float depth, uint32_t colour)
{
    // The rasterizer entries are function pointers and may be unset, in which case no frame is
    // drawn.
    if (RastDrawLineStrip == nullptr)
        return;
    uint32_t sw = 0, sh = 0;
    Z_GetScreenSize(&sw, &sh);
    const float W = static_cast<float>(sw), H = static_cast<float>(sh);
    const float xs[5] = {left, right, right, left, left};
    const float ys[5] = {top, top, bottom, bottom, top};
    ConsoleLineVertex v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = {xs[i] * W, ys[i] * H, depth, 1.000001f, colour};
    // Lines take the vertex colour alone: the material drawn last (a font's,
    // the minimap's) would lay its texture over them.
    if (RastSetDefaultMaterial != nullptr)
        RastSetDefaultMaterial();
    RastDrawLineStrip(v, 5, 0x44);
}

}  // namespace

// --- The minimap picture ----------------------------------------------------------------------

void Console::Render()
{
    Z_Screen* screen = GetScreen();
    Z_Control* map = FindControl(kMinimapControl);
    if (screen == nullptr || map == nullptr)
        return;
    screen->ActivateControl(map);
    screen->ShowControl(map);
    map->SetDepth(kMinimapDepth);
    uint32_t sw = 0, sh = 0;
    Z_GetScreenSize(&sw, &sh);
    const Level& level = gLevel;
    // The control's width is a fraction of the screen: 0.2 of a screen 1024 pixels wide asks for a
    // map of 204 pixels, the rest being cut off. The short name is preferred and the full name is
    // used when it is empty.
    MiniMap::Build(level.m_ShortName.IsEmpty() ? level.m_Name : level.m_ShortName,
                   static_cast<uint32_t>(static_cast<float>(sw) * map->GetWidth()), level.GetTerrain());
    if (map->GetType() != ZCT_PICTURE)
        return;
    // The picture takes the minimap texture through a record of its own.
    UVAnimationCache& cache = Z_Screen::GetAnimationCache();
    // The handle outlives a reset of the area, but the cache may no longer know it; then a new
    // record is added rather than using a dead handle.
    if (sArea.image == nullptr || cache.Get(sArea.image) == nullptr) {
        UVAnimation record;
        record.m_Name = "Minimap";
        sArea.image = cache.Add(record);
    }
    // The texture is fetched again on each call, so the record follows the minimap if Build has
    // replaced its texture.
    if (UVAnimation* r = cache.Get(sArea.image))
        r->m_Texture = MiniMap::GetTexture();
    Z_Picture* picture = static_cast<Z_Picture*>(map);
    picture->SetImage(&cache, sArea.image);
    // The picture and the minimap number their corners differently: picture corner 0 takes view
    // corner 2, 1 takes 3, 2 takes 0 and 3 takes 1.
    static const int32_t kCornerOf[4] = {2, 3, 0, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        float u = 0, v = 0;
        MiniMap::GetViewCorner(kCornerOf[i], &u, &v);
        picture->GetImage().GetAnimator().SetCornerUV(i, u, v);
    }
}

// --- Markers and alerts --------------------------------------------------------------------

void Console::PlaceLookHere(float u, float v, int32_t send)
{
    PlaceOrderMarker(u, v, send, false);
}

void Console::PlaceFightHere(float u, float v, int32_t send)
{
    PlaceOrderMarker(u, v, send, true);
}

// Never joins an earlier alert: two calls for the same point take two slots and add two event
// points.
void Console::ShowMinimapAlert(float x, float y)
{
    if (IsHudHidden())
        return;
    TakeSlot(ALERT_MINIMAP, Z_Vector(x, y, 0));
}

void Console::AddAttackAlert(const Z_Vector& position)
{
    if (IsHudHidden())
        return;
    // The warning comes before the join test, so an attack out of view is heard even when it only
    // renews an existing alert.
    if (OutOfView(position))
        SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), 18, 0);
    if (!RenewNear(ALERT_ATTACK, position, kAttackJoin))
        TakeSlot(ALERT_ATTACK, position);
}

// Groups burning buildings by place: one within 10 units of a fire alert joins its list, and only
// a building that opens a new slot places a marker and adds an event point.
void Console::AddFireAlert(Building* building)
{
    if (building == nullptr || IsHudHidden())
        return;
    const Z_Vector at = building->m_Position;
    if (OutOfView(at))
        SoundManager::PlayUISound(building->GetOwner(), 16, 0);
    for (ConsoleAlert& a : sArea.alerts[ALERT_FIRE]) {
        // Measured from the building that opened the alert, whose position stays the reference
        // even after it has left the list. The find keeps a repeated report from listing a
        // building twice in the same alert.
        if (!a.buildings.empty() && Distance2D(a.position, at) <= kNearJoin) {
            if (std::find(a.buildings.begin(), a.buildings.end(), building) == a.buildings.end())
                a.buildings.push_back(building);
            return;
        }
    }
    // When all eight slots hold buildings the loop runs out and the new fire gets no alert.
    for (uint32_t i = 0; i < kAlertSlots; ++i) {
        ConsoleAlert& a = sArea.alerts[ALERT_FIRE][i];
        if (!a.buildings.empty())
            continue;
        a.position = at;
        a.buildings.push_back(building);
        PlaceMarkerAtWorld(Marker(ALERT_FIRE, i), at.x, at.y);
        AddJumpPoint(at);
        return;
    }
}

// Takes the building out of the first list that holds it; the marker stays until the last building
// of that alert is gone. A building in no list changes nothing.
void Console::RemoveFireAlert(Building* building)
{
    for (uint32_t i = 0; i < kAlertSlots; ++i) {
        std::vector<Building*>& list = sArea.alerts[ALERT_FIRE][i].buildings;
        const auto it = std::find(list.begin(), list.end(), building);
        if (it == list.end())
            continue;
        list.erase(it);
        if (list.empty())
            ShowIf(Marker(ALERT_FIRE, i), false);
        return;
    }
}

void Console::AddDisturbanceAlert(const Z_Vector& position)
{
    if (IsHudHidden())
        return;
    if (!RenewNear(ALERT_DISTURBANCE, position, kNearJoin))
        TakeSlot(ALERT_DISTURBANCE, position);
}

int32_t Console::HasActiveAttackAlert()
{
    for (const ConsoleAlert& a : sArea.alerts[ALERT_ATTACK])
        if (a.inUse)
            return 1;
    return 0;
}

int32_t Console::CountAlerts(uint32_t kind)
{
    if (kind >= ALERT_KINDS)
        return 0;
    int32_t n = 0;
    // Fire slots are counted by their lists because their inUse stays 0; for the other kinds inUse
    // is 0 or 1 and can be added directly.
    for (const ConsoleAlert& a : sArea.alerts[kind])
        n += kind == ALERT_FIRE ? (a.buildings.empty() ? 0 : 1) : a.inUse;
    return n;
}

void Console::UpdateTimers(uint32_t now)
{
    // Nothing expires while the HUD is hidden or the clock is paused; overdue alerts go at the
    // first update afterwards.
    if (IsHudHidden() || ClockPaused())
        return;
    ExpireTimed(ALERT_MINIMAP, now, kMinimapAlertLife);
    ExpireTimed(ALERT_ATTACK, now, kAttackAlertLife);
    // Fire: every building that died or stopped burning leaves its list.
    for (bool removed = true; removed;) {
        removed = false;
        for (const ConsoleAlert& a : sArea.alerts[ALERT_FIRE]) {
            for (Building* b : a.buildings) {
                if (!Burning(b)) {
                    // This erases from the very list being walked, which invalidates the
                    // iterators. Both loops are therefore left at once and the scan starts over,
                    // until a full pass removes nothing.
                    RemoveFireAlert(b);
                    removed = true;
                    break;
                }
            }
            if (removed)
                break;
        }
    }
    ExpireTimed(ALERT_DISTURBANCE, now, kDisturbanceLife);
    ExpireMarker(FindControl(kLookHereMarker), sArea.lookHereShown, sArea.lookHereStart, now);
    ExpireMarker(FindControl(kFightHereMarker), sArea.fightHereShown, sArea.fightHereStart, now);
}

// Keeps the picture handle so that Render goes on using its cached record instead of adding
// another one.
void Console::ResetMinimapArea()
{
    UVAnimationHandle image = sArea.image;
    sArea = ConsoleMinimapArea();
    sArea.image = image;
}

// --- Event points --------------------------------------------------------------------------

void Console::AddJumpPoint(const Z_Vector& position)
{
    // The newest point goes to the front and a sixth pushes out the oldest. Resetting jumpRead
    // makes the next key press go to the new event, even in the middle of a cycle.
    sArea.jumpPoints.insert(sArea.jumpPoints.begin(), position);
    if (sArea.jumpPoints.size() > kJumpPoints)
        sArea.jumpPoints.pop_back();
    sArea.jumpRead = 0;
}

// Each press goes one point further back in time. With three points the visits run 0, 1, 2 and
// then 0 again.
void Console::JumpToNextPoint()
{
    if (sArea.jumpRead >= sArea.jumpPoints.size())
        sArea.jumpRead = 0;
    if (sArea.jumpPoints.empty())
        return;
    const Z_Vector& p = sArea.jumpPoints[sArea.jumpRead];
    // Following ends before the camera is moved, as the jump is meant to replace it.
    GameCamera::StopFollowing();
    GameCamera::SetLookAt(p.x, p.y);
    ++sArea.jumpRead;
}

// Cycles through the attack slots in slot order, not by age. After slot 2 it tries 3 to 7 and then
// 0 to 2, so a single active alert is found again at each press.
void Console::JumpToNextAttack()
{
    uint32_t start = sArea.lastAttackJump + 1;
    const bool wrapped = start >= kAlertSlots;
    if (wrapped)
        start = 0;
    auto visit = [](uint32_t i) {
        const ConsoleAlert& a = sArea.alerts[ALERT_ATTACK][i];
        if (!a.inUse)
            return false;
        sArea.lastAttackJump = i;
        GameCamera::StopFollowing();
        GameCamera::SetLookAt(a.position.x, a.position.y);
        return true;
    };
    for (uint32_t i = start; i < kAlertSlots; ++i)
        if (visit(i))
            return;
    // A search that began at slot 0 has already seen all eight, so there is no second part to run.
    if (wrapped || start == 0)
        return;
    for (uint32_t i = 0; i < start; ++i)
        if (visit(i))
            return;
}

uint32_t Console::GetJumpPointCount()
{
    return static_cast<uint32_t>(sArea.jumpPoints.size());
}

Z_Vector Console::GetJumpPoint(uint32_t i)
{
    // An index past the end gives the origin, so check GetJumpPointCount to tell it from a real
    // point.
    return i < sArea.jumpPoints.size() ? sArea.jumpPoints[i] : Z_Vector(0, 0, 0);
}

// --- The mouse on the minimap ------------------------------------------------------------------

int Console::OnMinimapMouseDown(float x, float y, uint32_t, Z_Screen*)
{
    // While hidden or paused the result is 1 wherever the pointer is; otherwise a press outside
    // the minimap gives 0.
    if (IsHudHidden() || ClockPaused())
        return 1;
    float u = 0, v = 0;
    if (!IsMiniMapInputEnabled() || !MinimapPoint(x, y, &u, &v))
        return 0;
    InterfaceMouse::SetMinimapPress(1);
    int32_t fight = 0;
    if (MarkerOrderArmed(&fight)) {
        // With the right button as the place button the marker waits for the
        // right press; the left press moves the camera.
        if (InterfaceMouse::GetPlaceButton() != 2) {
            // Placed first and disarmed afterwards; returning here leaves drag at 0, so moving the
            // mouse after placing a marker does not pull the camera along.
            fight ? PlaceFightHere(u, v, 1) : PlaceLookHere(u, v, 1);
            InterfaceManager::ArmOrder(fight, 0);
            return 1;
        }
    }
    float wx = 0, wy = 0;
    if (MiniMap::MapToWorld(u, v, &wx, &wy)) {
        GameCamera::StopFollowing();
        GameCamera::SetLookAtByPlayer(wx, wy, "minimap");
        sArea.drag = 1;
    }
    return 1;
}

int Console::OnMouseUp(float, float, uint32_t, Z_Screen*)
{
    // Ends the drag wherever the button is released, as the pointer may have left the minimap by
    // then.
    sArea.drag = 0;
    return 0;
}

int32_t Console::IsMinimapDragging()
{
    return sArea.drag;
}

int Console::OnMinimapDrag(float x, float y, uint32_t, Z_Screen*)
{
    const Z_Control* map = FindControl(kMinimapControl);
    if (!sArea.drag || map == nullptr || map->GetWidth() <= 0 || map->GetHeight() <= 0)
        return 0;
    // A drag that leaves the minimap goes on along its edge: with the map starting at x = 0.8, a
    // pointer at 0.7 counts as 0.8 and gives u = 0.
    x = std::clamp(x, map->GetX(), map->GetX() + map->GetWidth());
    y = std::clamp(y, map->GetY(), map->GetY() + map->GetHeight());
    // The second limit catches rounding in the division, which could put u or v just outside 0 to
    // 1.
    const float u = std::clamp((x - map->GetX()) / map->GetWidth(), 0.0f, 1.0f);
    const float v = std::clamp((y - map->GetY()) / map->GetHeight(), 0.0f, 1.0f);
    float wx = 0, wy = 0;
    if (MiniMap::MapToWorld(u, v, &wx, &wy))
        GameCamera::SetLookAtByPlayer(wx, wy, "minimap");
    return 1;
}

int Console::OnMinimapCommand(float x, float y, uint32_t mods, Z_Screen*)
{
    float u = 0, v = 0;
    if (ClockPaused() || !IsMiniMapInputEnabled() || !MinimapPoint(x, y, &u, &v))
        return 0;
    int32_t fight = 0;
    // Only when the right button is the place button does this press place the marker; otherwise
    // the order stays armed and the press is an ordinary move.
    if (MarkerOrderArmed(&fight) && InterfaceMouse::GetPlaceButton() == 2) {
        fight ? PlaceFightHere(u, v, 1) : PlaceLookHere(u, v, 1);
        InterfaceManager::ArmOrder(fight, 0);
        return 1;
    }
    MoveOrder(u, v, mods, 27);
    return 1;
}

int Console::OnMinimapAttackCommand(float x, float y, uint32_t mods, Z_Screen*)
{
    float u = 0, v = 0, wx = 0, wy = 0;
    if (ClockPaused() || !IsMiniMapInputEnabled() || !MinimapPoint(x, y, &u, &v) ||
        !MiniMap::MapToWorld(u, v, &wx, &wy))
        return 0;
    if (!InterfaceManager::IsInputEnabled())
        mods = 0;
    Unit* first = SelectionManager::GetFirstSelectedUnit();
    if (first != nullptr && first->GetOwner() == PlayerManager::GetLocalPlayer())
        UnitData::PlayKindSound(24, first);
    // The two bits are added after mods may have been cleared, so they go out even with input
    // disabled: mods 1 is sent as 0x31, cleared mods as 0x30.
    gNetCommandBuffer.SendMove(static_cast<uint16_t>(mods | 0x30u), wx, wy);
    return 1;
}

// --- Drawing -------------------------------------------------------------------------------

int Console::OnPostDraw(uint32_t, Z_Screen*)
{
    // The view frame over the minimap picture, once the controls are drawn.
    DrawMinimapView();
    if (!InterfaceMouse::IsBoxSelecting())
        return 0;
    int32_t sx = 0, sy = 0, px = 0, py = 0;
    InterfaceMouse::GetDragStart(&sx, &sy);
    InterfaceMouse::GetCursor(&px, &py);
    uint32_t sw = 0, sh = 0;
    Z_GetScreenSize(&sw, &sh);
    // Both sizes divide the pixel positions below.
    if (sw == 0 || sh == 0)
        return 0;
    const float W = static_cast<float>(sw), H = static_cast<float>(sh);
    // The mouse gives pixels and DrawFrame wants fractions. The corners need no sorting, since an
    // outline looks the same whichever way the box was dragged.
    DrawFrame(static_cast<float>(sx) / W, static_cast<float>(sy) / H, static_cast<float>(px) / W,
              static_cast<float>(py) / H, 0.0002f, COLOR_HIGHLIGHT.packed);
    return 0;
}

void Console::DrawMinimapView()
{
    const Z_Control* map = FindControl(kMinimapControl);
    if (IsHudHidden() || map == nullptr || InterfaceManager::IsModalPanelOpen() || (map->GetFlags() & ZCF_VISIBLE) == 0)
        return;
    float lx = 0, ly = 0, lz = 0;
    GameCamera::GetLookAt(&lx, &ly, &lz);
    float u = 0, v = 0, ua = 0, va = 0, ub = 0, vb = 0;
    MiniMap::WorldToMap(lx, ly, &u, &v);
    // The frame's size is measured by mapping two world points 26 units apart, so it follows the
    // scale of the current map.
    MiniMap::WorldToMap(0, 0, &ua, &va);
    MiniMap::WorldToMap(kViewSide, kViewSide, &ub, &vb);
    const float x = map->GetX(), y = map->GetY(), w = map->GetWidth(), h = map->GetHeight();
    // The v difference is taken the other way round because v falls as world y grows; vb - va
    // would make the height negative.
    const float rw = w * (ub - ua), rh = h * (va - vb);
    // Near the map's border the frame is pushed back inside whole, not cut, so there its centre no
    // longer matches the look-at point.
    const float left = std::max(x, std::min(x + w * u - rw / 2, x + w - rw));
    const float top = std::max(y, std::min(y + h * v - rh / 2, y + h - rh));
    // Nearer than the minimap picture itself, which lies at kMinimapDepth.
    DrawFrame(left, top, left + rw, top + rh, kMinimapDepth * 0.5f, 0xFFFFFFFFu);
}

int Console::OnDrawTooltip(uint32_t now, Z_Screen* screen)
{
    // The minimap lies nearest of all the console's controls: under a modal
    // panel it is not drawn at all.
    if (Z_Control* map = FindControl(kMinimapControl); map != nullptr && screen != nullptr && !IsHudHidden()) {
        if (InterfaceManager::IsModalPanelOpen())
            screen->HideControl(map);
        else
            screen->ShowControl(map);
    }
    const bool clear = IsShown() && !IsMessageBoxOpen();
    if (!clear) {
        // Going back to 0 makes the tooltip wait again once the console is clear.
        m_TooltipReady = 0;
        ShowTooltipFrames(false);
    } else if (m_TooltipReady == 0) {
        // The first clear frame only notes that it is clear; the tooltip is built and drawn from
        // the next one on.
        m_TooltipReady = 1;
    } else if (m_TooltipKind != 0 && m_TooltipFrame[0] != nullptr && m_TooltipFrameState[0] != 0) {
        // Built anew for each frame drawn, and before the elements are shown, so that they appear
        // with current text.
        BuildTooltip();
        ShowTooltipFrames(true);
        m_TooltipFrame[0]->Draw(now);
        // The first box is drawn even with the HUD hidden; the other three need the HUD.
        for (uint32_t i = 1; i < 4 && !IsHudHidden(); ++i)
            if (m_TooltipFrame[i] != nullptr && m_TooltipFrameState[i] != 0)
                m_TooltipFrame[i]->Draw(now);
    }
    else {
        ShowTooltipFrames(false);
    }
    (void)screen;
    DrawStatusLine();
    return 0;
}

// The elements follow the boxes' states: a box that is to be shown starts
// its element's own delay and fade-in once, a box that is not hides it.
void Console::ShowTooltipFrames(bool shown)
{
    for (uint32_t i = 0; i < 4; ++i) {
        Z_Tooltip* t = m_TooltipFrame[i];
        if (t == nullptr)
            continue;
        const uint32_t state = t->GetState();
        if (shown && m_TooltipFrameState[i] != 0) {
            // Called every frame, so Show is limited to hidden or fading elements; calling it on
            // one already appearing would start its delay over each time.
            if (state == Z_Tooltip::HIDDEN || state == Z_Tooltip::FADING_OUT)
                t->Show();
        } else if (state != Z_Tooltip::HIDDEN) {
            t->Hide();
        }
    }
}

// At most one text is shown, in this order: observer, reveal countdown, camera following. The line
// is hidden first and shown again only if a text was found, so an old text cannot linger.
void Console::DrawStatusLine()
{
    if (m_StatusFrame != nullptr)
        m_StatusFrame->Hide();
    if (gTurnManager.IsGameWon())
        return;
    const bool clear = IsShown() && !IsMessageBoxOpen();
    const Player* local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    Z_String text;
    if (local != nullptr && local->IsObserver()) {
        if (clear)
            text = ConsoleTipText(423);
    } else if (local != nullptr && local->GetRevealState() == REVEAL_COUNTING) {
        const uint32_t limit = static_cast<uint32_t>(BuildingData::WorldVariables()->c31);
        const uint32_t elapsed = gGameClock.GetGameTime() - local->m_RevealSince;
        // The limit test also protects the unsigned subtraction below, which would wrap to a huge
        // time once elapsed passed the limit.
        if (clear && elapsed <= limit) {
            // With a limit of 60000 and 14500 elapsed, 45500 / 1000 gives 45 and the text ends in
            // 0:45.
            const uint32_t left = (limit - elapsed) / 1000;
            char clock[32];
            std::snprintf(clock, sizeof clock, " %u:%02u", left / 60, left % 60);
            text = ConsoleTipText(94);
            text += clock;
        }
    } else if (GameCamera::IsFollowing() && clear) {
        Z_String key;
        KeyMap::GetBindingText(key, 21);
        text = ConsoleTipText(270);
        text += key;
    }
    if (!text.IsEmpty() && m_StatusFrame != nullptr) {
        m_StatusFrame->ClearLines();
        m_StatusFrame->AddLine(text, 1);
        m_StatusFrame->Show();
    }
    // Runs whether or not there was a status text, but not once the game is won, because of the
    // early return above.
    StrikeDefeatedPlayers();
}
