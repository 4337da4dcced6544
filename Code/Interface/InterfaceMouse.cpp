// The mouse interface: buttons, drags, click and box selection, the hover
// cursor, context, guard and attack orders, and building placement.
#include "Interface/InterfaceMouse.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "Data/DatLoader.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceCommon.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SelectionManager.h"
#include "Audio/SoundManager.h"
#include "Models/MaterialManager.h"
#include "Models/TeamColors.h"
#include "NetGame/NetCommandBuffer.h"
#include "Platform/PlatTime.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/PlacementGrid.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/GameObject.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldModel.h"
#include "World/TerrainPatchMesh.h"
#include "World/WorldObject.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_TextElement.h"
#include "models/Model.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_Quaternion.h"

namespace {

constexpr int32_t kCursorNoPath = 25, kCursorArrow = 26, kCursorMove = 24, kCursorAttackNear = 1, kCursorRepair = 28,
                  kCursorRally = 17, kCursorPointOrder = 14, kCursorGuard = 42, kCursorTrain = 48, kCursorHint = 0,
                  kCursorGarrison = 11, kCursorPen = 18, kCursorDropWater = 30, kCursorDropRice = 31, kCursorMount = 33,
                  kCursorStableHorse = 45, kCursorManTower = 50, kCursorFetchWater = 51, kCursorGatherRice = 32,
                  kCursorLeadHorse = 47, kCursorAttackFar = 8, kCursorTransfer = 10, kCursorHeal = 19, kCursorUse = 20,
                  kCursorDeadUnit = 22, kCursorPush = 27, kCursorRiceOrder = 52;
// Unit categories (Units C6) and kinds with rules of their own: the raven
// heals by its crypt's count, kind 19 works the dead.
constexpr int32_t kCategoryHealer = 1, kCategoryGearTaker = 2, kGearTypeTransfer = 6, kRavenKind = 34,
                  kDeadUnitWorkerKind = 19;
// The console's tooltips of a unit over a building: one it may enter, one
// that makes units of its kind, one that has nothing for it.
constexpr int32_t kTooltipVisit = 20, kTooltipOffered = 21, kTooltipNothing = 22;
constexpr uint32_t kRightDragDelayMs = 150;
constexpr float kTwoPi = 6.28318531f;

struct MouseState
{
    int32_t enabled = 0;
    int32_t cursorX = 0, cursorY = 0;
    int32_t leftDragThreshold = 0, rightDragThreshold = 0;
    int32_t leftDown = 0, rightDown = 0;
    int32_t leftDoubleClicked = 0, rightDoubleClicked = 0;
    uint32_t leftDownTime = 0, rightDownTime = 0;
    int32_t leftDownX = 0, leftDownY = 0, rightDownX = 0, rightDownY = 0;
    int32_t leftPressOverConsole = 0;
    int32_t boxSelecting = 0, rightDragging = 0;
    int32_t dragStartX = 0, dragStartY = 0;
    int32_t hoverCursor = -1;
    int32_t minimapPress = 0;
    int32_t guardMode = 0, attackMode = 0;
};

struct Placement
{
    int32_t active = 0;
    int32_t valid = 0;
    int32_t kind = -1;
    int32_t cursor = -1;
    int32_t gridOriginX = 0, gridOriginY = 0;
    float footprintWidth = 0.0f, footprintDepth = 0.0f;
    float rotation = 0.0f;
    Z_Vector position;
    Z_Vector smoothed;
    // Two-sample running averages of the drawn position.
    Z_Vector samples[2];
    uint32_t sampleCount = 0;
    uint32_t blocked[4] = {};
    // The ghost's placement bone in model space (0 without one): the
    // building stands at the ground height under it.
    Z_Vector attachOffset;
    // The building's model drawn as the ghost; null without models (tools
    // and tests that start none): the ghost is then the building's box.
    Model* ghost = nullptr;
    // The ghost's team-coloured texture in the local player's colour (0:
    // the model's own skin alone).
    uint32_t ghostTeamTexture = 0;
};

MouseState sMouse;
Placement sPlacement;
int32_t sPlaceButton = 2, sCancelButton = 0;
uint32_t sMouseUpdates = 0;

uint32_t Now()
{
    return PlatTime_GetTickCount();
}

uint32_t KeyboardMods()
{
    return Z_Input::IsActive ? Z_Input::GetModifiers() : 0u;
}

// The game runs once the console was shown for it.
bool GameRunning()
{
    return InterfaceManager::IsConsoleShown() != 0;
}

bool OverConsole(int32_t x, int32_t y)
{
    return !InterfaceManager::IsConsoleFaded() && InterfaceManager::IsOverConsole(x, y);
}

bool ButtonHeld(int32_t button)
{
    return button == 2 ? sMouse.rightDown != 0 : sMouse.leftDown != 0;
}

Z_Vector GroundAt(int32_t x, int32_t y)
{
    Z_Vector origin, dir, hit;
    InterfaceMouse::MakePickRay(x, y, &origin, &dir);
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr || !t->PickRay(origin, dir, &hit, nullptr))
        return Z_Vector(0.0f, 0.0f, 0.0f);
    return hit;
}

bool CanReach(const Unit* u, const Z_Vector& to)
{
    return u->m_pPathGenerator == nullptr || u->m_pPathGenerator->CanReach(u->m_Position, to) != 0;
}

bool AnySelectedCanReach(const Z_Vector& to)
{
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i)
        if (CanReach(SelectionManager::GetSelectedUnit(i), to))
            return true;
    return false;
}

Unit* PickUnitAtCursor(int32_t livingOnly)
{
    Z_Vector origin, dir;
    InterfaceMouse::MakePickRay(sMouse.cursorX, sMouse.cursorY, &origin, &dir);
    return UnitManager::PickUnit(origin, dir, livingOnly);
}

// The pick ray through the cursor as a segment long enough to cross the map.
void CursorPickSegment(Z_Vector* from, Z_Vector* to)
{
    constexpr float kPickLength = 10000.0f;
    Z_Vector dir;
    InterfaceMouse::MakePickRay(sMouse.cursorX, sMouse.cursorY, from, &dir);
    *to = *from + dir * kPickLength;
}

Building* BuildingAt(const Z_Vector& g)
{
    if (g.x == 0.0f && g.y == 0.0f)
        return nullptr;
    return BuildingManager::FindAtPoint(g.x, g.y);
}

// The world object the cursor points at: the first one the pick ray hits
// among those in view, else the one lying at the ground point (a flat paddy
// the ray meets only through the ground).
WorldObject* WorldObjectAt(const Z_Vector& g)
{
    Z_Vector from, to;
    CursorPickSegment(&from, &to);
    if (WorldObject* o = ObjectManager::PickObject(from, to))
        return o;
    if (g.x == 0.0f && g.y == 0.0f)
        return nullptr;
    return ObjectManager::FindObjectAt(g.x, g.y);
}

// The water body under the ground point; false on dry land.
bool WaterBodyAt(const Z_Vector& g, uint32_t* body)
{
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr || (g.x == 0.0f && g.y == 0.0f) || !t->IsWaterAt(g.x, g.y, true))
        return false;
    return t->GetWaterBodyAt(g.x, g.y, body);
}

bool IsEnemyOfLocal(int32_t owner)
{
    const int32_t local = InterfaceLocalPlayer();
    return owner != local && owner >= 0 && owner != 9 && !PlayerManager::AreAllies(local, owner);
}

// --- Selections ------------------------------------------------------------------------

// The program log's line for what a click (or a box) selected: the first
// selected unit's owner, kind and where its middle shows, or the building.
void LogClickSelection(const char* how = "Click")
{
    if (Unit* u = SelectionManager::GetSelectedUnit(0)) {
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(Z_Vector(u->m_PrevPos.x, u->m_PrevPos.y, u->m_PrevPos.z + u->m_BoxHalfExtents.z), &x,
                                  &y);
        ShellLog(Z_String("%s selection: %u units; the first of player %d, kind %d, at %d,%d on the screen", how,
                          SelectionManager::GetSelectedCount(), u->GetOwner(), u->GetKindId(), x, y));
    } else if (Building* b = SelectionManager::GetSelectedBuilding()) {
        ShellLog(Z_String("%s selection: building of player %d, kind %d", how, b->GetOwner(), b->GetKind()));
    } else {
        ShellLog(Z_String("%s selection: nothing", how));
    }
}

void ClickSelect()
{
    if (InterfaceMouse::IsDragging())
        return;
    Z_Vector origin, dir;
    InterfaceMouse::MakePickRay(sMouse.cursorX, sMouse.cursorY, &origin, &dir);
    UnitManager::ClickSelect(origin, dir);
    SelectionManager::SyncFromUnitFlags();
    if (SelectionManager::GetSelectedCount() == 0) {
        Building* b = BuildingAt(GroundAt(sMouse.cursorX, sMouse.cursorY));
        if (b != nullptr && (KeyboardMods() & NETKEY_SHIFT_MASK) == 0)
            SelectionManager::SelectBuilding(b);
    }
    LogClickSelection();
}

// At most this many units (and buildings) in the line of the view at rest.
constexpr uint32_t kUnitsLoggedAtRest = 16;

// The first standing building (in the building manager's order) whose
// centre shows inside the screen rectangle.
Building* BuildingInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!RasterizerIsReady())
        return nullptr;
    const int32_t left = std::min(x0, x1), right = std::max(x0, x1);
    const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    for (uint32_t i = 0; i < BuildingManager::GetBuildingCount(); ++i) {
        Building* b = BuildingManager::GetBuilding(i);
        if (b == nullptr || b->IsDead())
            continue;
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(b->m_Position, &x, &y);
        if (x >= left && x <= right && y >= top && y <= bottom)
            return b;
    }
    return nullptr;
}

void BoxSelect()
{
    const int32_t y1 = InterfaceManager::ClampToConsoleTop(sMouse.cursorY);
    const int32_t shift = (KeyboardMods() & NETKEY_SHIFT_MASK) != 0 ? 1 : 0;
    // Without Shift the box replaces the whole selection, a building's too
    // (the unit manager clears only the units).
    if (!shift)
        SelectionManager::DeselectBuilding();
    UnitManager::SelectInRect(sMouse.dragStartX, sMouse.dragStartY, sMouse.cursorX, y1, 0, shift);
    SelectionManager::SyncFromUnitFlags();
    if (SelectionManager::GetSelectedCount() == 0 && !shift)
        if (Building* b = BuildingInRect(sMouse.dragStartX, sMouse.dragStartY, sMouse.cursorX, y1))
            SelectionManager::SelectBuilding(b);
    LogClickSelection("Box");
}

// --- Order acknowledgements ---------------------------------------------------------------

// The unit whose technique is armed, else the first selected unit, answers.
void PlayOrderAcknowledgement(int32_t hover, bool overObject)
{
    Unit* speaker = InterfaceManager::IsTechniqueArmed() ? GetObjectByHandle(InterfaceManager::GetTechniqueUnit(), 0)
                                                         : SelectionManager::GetFirstSelectedUnit();
    const int32_t soundClass = InterfaceMouse::AcknowledgementClass(hover, overObject ? 1 : 0);
    if (speaker != nullptr && soundClass >= 0)
        UnitData::PlayKindSound(soundClass, speaker);
}

// The local clan's move marker effect where a move order points, in the
// interface's own effect pool (only this machine shows it); the last one
// gives way to the next.
Effect* sMoveMarker = nullptr;

void PlaceMoveMarker(const Z_Vector& g)
{
    if (SelectionManager::GetSelectedCount() == 0 || (g.x == 0.0f && g.y == 0.0f))
        return;
    const Player* player = PlayerManager::GetPlayer(InterfaceLocalPlayer());
    const DatClansRow* clan = player != nullptr ? BuildingData::FindClan(player->GetClan()) : nullptr;
    const int32_t effect = clan != nullptr ? static_cast<int32_t>(clan->c43) : -1;
    if (effect <= 0)
        return;
    if (sMoveMarker != nullptr)
        EffectManager::RemoveInterfaceEffect(sMoveMarker);
    if (Effect* e = EffectManager::SpawnInterfaceEffect(effect, &sMoveMarker))
        e->SetPositionXYZ(g.x, g.y, g.z);
}

// --- Guard and attack orders ------------------------------------------------------------

void GuardOrder(uint32_t mods)
{
    const uint16_t keys = static_cast<uint16_t>(mods);
    const Z_Vector g = InterfaceMouse::GetGroundPoint();
    if (Unit* u = PickUnitAtCursor(1)) {
        gNetCommandBuffer.SendGuardObject(keys, u->GetHandle(), 0);
    } else if (Building* b = BuildingAt(g)) {
        gNetCommandBuffer.SendGuardObject(keys, b->GetHandle(), 1);
    } else if (g.x != 0.0f || g.y != 0.0f) {
        gNetCommandBuffer.SendGuardPosition(keys, g.x, g.y);
    }
    PlayOrderAcknowledgement(sMouse.hoverCursor, false);
    sMouse.guardMode = 0;
}

void AttackOrder(uint32_t mods)
{
    const Z_Vector g = InterfaceMouse::GetGroundPoint();
    if (PickUnitAtCursor(1) != nullptr || BuildingAt(g) != nullptr) {
        InterfaceMouse::IssueContextOrder(mods);
    } else if (g.x != 0.0f || g.y != 0.0f) {
        gNetCommandBuffer.SendAttackPosition(static_cast<uint16_t>(mods), g.x, g.y);
        PlayOrderAcknowledgement(sMouse.hoverCursor, false);
    }
    sMouse.attackMode = 0;
}

// --- Armed orders ------------------------------------------------------------------------

void ResolveArmedOrders()
{
    if (sMouse.leftPressOverConsole)
        return;
    const bool cancel = ButtonHeld(sCancelButton);
    if (InterfaceManager::IsOrderArmed()) {
        const int32_t kind = InterfaceManager::GetArmedOrderKind();
        if (cancel) {
            InterfaceManager::ArmOrder(kind, 0);
            return;
        }
        if ((kind == 0 || kind == 1) && ButtonHeld(sPlaceButton) && !OverConsole(sMouse.cursorX, sMouse.cursorY)) {
            const Z_Vector g = InterfaceMouse::GetGroundPoint();
            const Terrain* t = gLevel.GetTerrain();
            const float w = t != nullptr ? static_cast<float>(t->GetWorldWidth()) : 0.0f;
            const float h = t != nullptr ? static_cast<float>(t->GetWorldHeight()) : 0.0f;
            if (w > 0.0f && h > 0.0f) {
                if (kind == 0)
                    gNetCommandBuffer.SendLookHere(g.x / w, g.y / h);
                else
                    gNetCommandBuffer.SendFightHere(g.x / w, g.y / h);
            }
            InterfaceManager::ArmOrder(kind, 0);
            return;
        }
        if (kind == 4) {
            Building* b = SelectionManager::GetSelectedBuilding();
            if (b == nullptr || b->IsDestroyed())
                InterfaceManager::ArmOrder(kind, 0);
        }
    } else if (InterfaceManager::IsTechniqueArmed() && cancel) {
        InterfaceManager::ArmTechnique(0, 0xFFFF);
    }
}

// --- Placement -------------------------------------------------------------------------------

void ResetSmoothing()
{
    sPlacement.sampleCount = 0;
}

Z_Vector Smooth(const Z_Vector& v)
{
    sPlacement.samples[sPlacement.sampleCount % 2] = v;
    ++sPlacement.sampleCount;
    if (sPlacement.sampleCount < 2)
        return v;
    return (sPlacement.samples[0] + sPlacement.samples[1]) * 0.5f;
}

int32_t PlacementTest()
{
    Player* player = PlayerManager::GetPlayer(InterfaceLocalPlayer());
    const Terrain* t = gLevel.GetTerrain();
    if (player == nullptr || t == nullptr)
        return 0;
    PlacementGrid& grid = PlacementGrid::OfPlayer(InterfaceLocalPlayer());
    Z_Vector& p = sPlacement.position;
    const float w = sPlacement.footprintWidth, d = sPlacement.footprintDepth;
    int32_t allowed = grid.IsFootprintClear(p.x, p.y, p.z, w, d, InterfaceLocalPlayer());
    if (allowed) {
        sPlacement.smoothed = p;
        Smooth(p);
    } else {
        Z_Vector spot[2];
        if (grid.FindPlacement(p.x, p.y, p.z, w, d, InterfaceLocalPlayer(), spot)) {
            Z_Vector s = Smooth(Z_Vector(spot[1].x, spot[1].y, 0.0f));
            s.z = t->GetHeight(s.x, s.y);
            sPlacement.smoothed = s;
            p = Z_Vector(spot[1].x, spot[1].y, t->GetHeight(spot[1].x, spot[1].y));
            allowed = grid.IsFootprintClear(p.x, p.y, p.z, w, d, InterfaceLocalPlayer());
        } else {
            Z_Vector s = Smooth(p);
            s.z = t->GetHeight(s.x, s.y);
            sPlacement.smoothed = s;
        }
    }
    grid.MarkBlockedCells(p.x, p.y, p.z, w, d, InterfaceLocalPlayer());
    sPlacement.gridOriginX = grid.GetFirstColumn();
    sPlacement.gridOriginY = grid.GetFirstRow();
    for (int32_t bit = 0; bit < PlacementGrid::kWindowBits; ++bit) {
        if (grid.IsCellBlocked(bit))
            sPlacement.blocked[bit / 32] |= 1u << (bit % 32);
        else
            sPlacement.blocked[bit / 32] &= ~(1u << (bit % 32));
    }
    return allowed && sPlacement.cursor != kCursorNoPath ? 1 : 0;
}

void UpdatePlacement()
{
    if (!sPlacement.active)
        return;
    const bool held = ButtonHeld(sPlaceButton);
    const int32_t px = held ? (sPlaceButton == 2 ? sMouse.rightDownX : sMouse.leftDownX) : sMouse.cursorX;
    const int32_t py = held ? (sPlaceButton == 2 ? sMouse.rightDownY : sMouse.leftDownY) : sMouse.cursorY;
    sPlacement.position = GroundAt(px, py);

    sPlacement.cursor = kCursorNoPath;
    bool peasant = false;
    const int32_t local = InterfaceLocalPlayer();
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (u->GetOwner() != local || !IsPeasantKind(u->GetKindId()))
            continue;
        peasant = true;
        if (CanReach(u, sPlacement.position)) {
            sPlacement.cursor = kCursorArrow;
            break;
        }
    }
    if (!peasant) {
        InterfaceMouse::CancelPlacement();
        return;
    }
    sPlacement.valid = PlacementTest();
    if (held && sPlacement.valid) {
        uint32_t w, h;
        InterfaceScreenSize(&w, &h);
        const int32_t pressX = sPlaceButton == 2 ? sMouse.rightDownX : sMouse.leftDownX;
        if (w > 0)
            sPlacement.rotation = static_cast<float>(sMouse.cursorX - pressX) / static_cast<float>(w) * 3.0f * kTwoPi;
    }
    // A valid ghost stands with its placement bone on the ground.
    const Terrain* t = gLevel.GetTerrain();
    if (!sPlacement.valid || t == nullptr)
        return;
    Z_Vector offset = sPlacement.attachOffset;
    Z_Quaternion(0.0f, 0.0f, 1.0f, sPlacement.rotation).Rotate(offset);
    Z_Vector& p = sPlacement.position;
    p.z = t->GetHeight(p.x + offset.x, p.y + offset.y) - offset.z;
}

Z_Color PlacementColour(bool valid)
{
    return valid ? Z_Color(0.2f, 0.9f, 0.2f, 0.8f) : Z_Color(0.9f, 0.15f, 0.1f, 0.8f);
}

// The clan's placement marker: its material (Data_Clans C47, a row of the
// material table), or null for a clan without one.
Z_Material* MarkerMaterial()
{
    const Player* player = PlayerManager::GetPlayer(InterfaceLocalPlayer());
    const DatClansRow* clan = player != nullptr ? BuildingData::FindClan(player->GetClan()) : nullptr;
    const int32_t material = clan != nullptr ? static_cast<int32_t>(clan->c47) : 0;
    if (material <= 0 || !RasterizerIsReady())
        return nullptr;
    return gMaterialManager.GetMaterialData(static_cast<uint32_t>(material), 0);
}

// The marker's ground mesh, big enough for the largest footprint the
// placement grid marks (20 units on a side) turned by any angle.
TerrainPatchMesh sMarkerMesh;
int32_t sMarkerMeshReady = 0;
uint32_t sMarkerPasses = 0;

// The second pass of a refused placement: only the cells the grid marked
// blocked (every cell when it marked none; none outside its 11 x 11 window).
int32_t BlockedCellFilter(int32_t, int32_t column, int32_t row, void*)
{
    bool any = false;
    for (uint32_t w : sPlacement.blocked)
        any = any || w != 0;
    if (!any)
        return 1;
    const int32_t c = column - sPlacement.gridOriginX, r = row - sPlacement.gridOriginY;
    if (c < 0 || r < 0 || c >= PlacementGrid::kWindow || r >= PlacementGrid::kWindow)
        return 0;
    const int32_t bit = c + r * PlacementGrid::kWindow;
    return (sPlacement.blocked[bit / 32] >> (bit % 32)) & 1u ? 1 : 0;
}

// The footprint's outline on the ground and each refused cell crossed: the
// marker of a clan without a marker texture.
void DrawFootprintOutline(const Terrain* t)
{
    const Z_Vector& p = sPlacement.position;
    const float hw = sPlacement.footprintWidth * 0.5f, hd = sPlacement.footprintDepth * 0.5f;
    const Z_Color colour = PlacementColour(sPlacement.valid != 0);
    auto ground = [&](float x, float y) { return Z_Vector(x, y, t->GetHeight(x, y) + 0.1f); };
    Z_Vector corners[4] = {Z_Vector(-hw, -hd, 0.0f), Z_Vector(hw, -hd, 0.0f), Z_Vector(hw, hd, 0.0f),
                           Z_Vector(-hw, hd, 0.0f)};
    const Z_Quaternion turn(0.0f, 0.0f, 1.0f, sPlacement.rotation);
    for (Z_Vector& c : corners) {
        turn.Rotate(c);
        c = ground(p.x + c.x, p.y + c.y);
    }
    for (int i = 0; i < 4; ++i)
        Z_RUTLine::DrawLine(corners[i], corners[(i + 1) % 4], colour);
    if (sPlacement.valid)
        return;
    const Z_Color bad = PlacementColour(false);
    for (int32_t bit = 0; bit < PlacementGrid::kWindowBits; ++bit) {
        if ((sPlacement.blocked[bit / 32] & (1u << (bit % 32))) == 0)
            continue;
        const float x = 2.0f * static_cast<float>(sPlacement.gridOriginX + bit % PlacementGrid::kWindow);
        const float y = 2.0f * static_cast<float>(sPlacement.gridOriginY + bit / PlacementGrid::kWindow);
        Z_RUTLine::DrawLine(ground(x, y), ground(x + 2.0f, y + 2.0f), bad);
        Z_RUTLine::DrawLine(ground(x + 2.0f, y), ground(x, y + 2.0f), bad);
    }
}

// The footprint marker on the ground around the ghost, the size of the
// footprint and turned with the ghost: the clan's marker texture in the
// valid colour; when refused, in the refusing colour and once more over the
// cells that refuse it. It is drawn over whatever stands there (the ghost
// itself, a neighbour's walls, units), so that the player sees the whole
// footprint and every cell that refuses it.
void DrawFootprint()
{
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr)
        return;
    Z_Material* material = MarkerMaterial();
    if (material == nullptr) {
        DrawFootprintOutline(t);
        return;
    }
    if (!sMarkerMeshReady) {
        sMarkerMesh.Create(10.0f * 1.4142135f, 0);
        sMarkerMeshReady = 1;
    }
    const bool valid = sPlacement.valid != 0;
    const uint32_t zenable = RastSetZEnable(0);
    const uint32_t zwrite = RastSetZWrite(0);
    sMarkerMesh.SetMaterial(material);
    for (int pass = 0; pass < (valid ? 1 : 2); ++pass) {
        sMarkerMesh.SetCellFilter(pass == 0 ? nullptr : BlockedCellFilter, nullptr);
        sMarkerMesh.SetColor(PlacementColour(valid));
        sMarkerMesh.SetHeightOffset(0.08f);
        sMarkerMesh.Build(t, sPlacement.position, sPlacement.footprintWidth, sPlacement.footprintDepth,
                          sPlacement.rotation);
        sMarkerMesh.Draw();
        sMarkerPasses += sMarkerMesh.IsEmpty() ? 0u : 1u;
    }
    sMarkerMesh.SetCellFilter(nullptr, nullptr);
    RastSetZWrite(zwrite);
    RastSetZEnable(zenable);
}

// A release of the confirming button where the ghost may not stand: the
// placement goes on and nothing is sent.
void LogRefusedPlacement()
{
    const Z_Vector& p = sPlacement.position;
    ShellLog(Z_String("Placement refused here: kind %d at %.1f %.1f, footprint %.1f x %.1f", sPlacement.kind, p.x, p.y,
                      sPlacement.footprintWidth, sPlacement.footprintDepth));
}

// The first bone of the model flagged as its placement bone, in model
// space; 0 without one.
constexpr uint32_t kPlacementBoneFlag = 0x4000;

Z_Vector PlacementBoneOffset(const Model* m)
{
    Z_Vector offset(0.0f, 0.0f, 0.0f);
    const uint32_t count = WorldModel::GetBoneCount(m);
    for (uint32_t i = 0; i < count; ++i)
        if (m->GetBoneFlags(i) & kPlacementBoneFlag) {
            WorldModel::GetBonePosition(m, i, offset);
            break;
        }
    return offset;
}

}  // namespace

// --- Life ------------------------------------------------------------------------------------

void InterfaceMouse::Init()
{
    Reset();
    if (Z_Input::IsActive)
        Z_Input::GetMousePosition(&sMouse.cursorX, &sMouse.cursorY);
    sMouse.enabled = 1;
    uint32_t w, h;
    InterfaceScreenSize(&w, &h);
    sMouse.leftDragThreshold = sMouse.rightDragThreshold = static_cast<int32_t>(0.01f * static_cast<float>(w));
    // Drawn frames judge what shows by the screen rectangle of the boxes.
    if (RasterizerIsReady())
        SetBoxOnScreenTest(&InterfaceMouse::IsBoxOnScreen);
}

int32_t InterfaceMouse::IsBoxOnScreen(const Z_Vector& centre, const Z_Vector& halfExtents, const Z_Frustum& frustum,
                                      uint32_t width, uint32_t height)
{
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain != nullptr && terrain->GetHeight(centre.x, centre.y) > centre.z + halfExtents.z)
        return 0;
    const float largest =
        std::max(std::fabs(halfExtents.x), std::max(std::fabs(halfExtents.y), std::fabs(halfExtents.z)));
    int inside = 0;
    if (!frustum.TestSphere(centre, 1.41421356f * largest, inside))
        return 0;
    if (!RasterizerIsReady() || width == 0 || height == 0)
        return 1;
    int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (int corner = 0; corner < 8; ++corner) {
        const Z_Vector p(centre.x + ((corner & 1) ? halfExtents.x : -halfExtents.x),
                         centre.y + ((corner & 2) ? halfExtents.y : -halfExtents.y),
                         centre.z + ((corner & 4) ? halfExtents.z : -halfExtents.z));
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(p, &x, &y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return left <= static_cast<int32_t>(width) - 1 && right >= 0 && top <= static_cast<int32_t>(height) - 1 &&
                   bottom >= 0
               ? 1
               : 0;
}

void InterfaceMouse::Reset()
{
    const int32_t enabled = sMouse.enabled;
    const int32_t x = sMouse.cursorX, y = sMouse.cursorY;
    const int32_t lt = sMouse.leftDragThreshold, rt = sMouse.rightDragThreshold;
    sMouse = MouseState();
    sMouse.enabled = enabled;
    sMouse.cursorX = x;
    sMouse.cursorY = y;
    sMouse.leftDragThreshold = lt;
    sMouse.rightDragThreshold = rt;
    CancelPlacement();
}

void InterfaceMouse::Enable(int32_t on)
{
    if (on) {
        sMouse.enabled = 1;
        return;
    }
    CancelPlacement();
    sMouse.enabled = 0;
    sMouse.leftDown = sMouse.rightDown = 0;
    sMouse.boxSelecting = sMouse.rightDragging = 0;
}

int32_t InterfaceMouse::IsEnabled()
{
    return sMouse.enabled;
}
uint32_t InterfaceMouse::GetUpdateCount()
{
    return sMouseUpdates;
}

void InterfaceMouse::LogViewAtRest()
{
    uint32_t w = 0, h = 0, viewW = 0, viewH = 0;
    InterfaceScreenSize(&w, &h);
    if (!RasterizerIsReady() || w == 0 || h == 0 || !GameCamera::GetViewportSize(&viewW, &viewH))
        return;
    float lookX = 0.0f, lookY = 0.0f;
    GameCamera::GetLookAt(&lookX, &lookY, nullptr);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    Z_String line("View at rest at %.1f %.1f, its middle at %.3f %.3f on the screen; units in view:",
                  static_cast<double>(lookX), static_cast<double>(lookY),
                  static_cast<double>(static_cast<float>(viewW) / 2.0f / fw),
                  static_cast<double>(static_cast<float>(viewH) / 2.0f / fh));
    const int32_t local = InterfaceLocalPlayer();
    // A unit or building whose point shows inside the world view, as
    // "kind K of player P at X Y;", the first kUnitsLoggedAtRest of each
    // list named and the rest counted.
    uint32_t listed = 0, more = 0;
    const auto add = [&](int32_t kind, int32_t owner, const Z_Vector& at) {
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(at, &x, &y);
        if (x < 0 || y < 0 || x >= static_cast<int32_t>(viewW) || y >= static_cast<int32_t>(viewH))
            return;
        if (listed == kUnitsLoggedAtRest) {
            ++more;
            return;
        }
        ++listed;
        line += Z_String(" kind %d of player %d at %.3f %.3f;", kind, owner,
                         static_cast<double>(static_cast<float>(x) / fw), static_cast<double>(static_cast<float>(y) / fh));
    };
    const auto close = [&] {
        if (listed == 0)
            line += Z_String(" none");
        if (more != 0)
            line += Z_String(" and %u more", more);
        listed = more = 0;
    };
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor)) {
        if (u->IsDead() || u->m_InBuilding || u->IsHiddenFrom(local) || !FogOfWar::IsUnitVisible(local, u))
            continue;
        // Where the unit stands (the drawn place of a unit that was out of
        // view trails it for a few frames).
        add(u->GetKindId(), u->GetOwner(),
            Z_Vector(u->m_Position.x, u->m_Position.y, u->m_Position.z + u->m_BoxHalfExtents.z));
    }
    close();
    // The standing buildings on ground the player sees, where the middle of
    // each one's ground shows.
    line += Z_String("; buildings in view:");
    for (int32_t player = 0; player < PLAYER_COUNT; ++player) {
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
        for (uint32_t i = 0; i < n; ++i) {
            Building* b = BuildingManager::GetPlayerBuilding(player, i);
            if (b == nullptr || b->IsDead() || !FogOfWar::IsPointVisible(local, b->m_Position.x, b->m_Position.y))
                continue;
            add(b->GetKind(), player, b->m_Position);
        }
    }
    close();
    ShellLog(line);
}

void InterfaceMouse::ArmOrder(int32_t order)
{
    if (order == 0) {
        if (InterfaceManager::IsOrderArmed())
            InterfaceManager::ArmOrder(InterfaceManager::GetArmedOrderKind(), 0);
        return;
    }
    InterfaceManager::ArmOrder(4, 1);
}

// --- Buttons ---------------------------------------------------------------------------------

void InterfaceMouse::OnLeftDown(int32_t x, int32_t y, uint32_t m)
{
    if (!sMouse.enabled && !InterfaceManager::IsOverConsole(x, y) && !InterfaceManager::IsModalPanelOpen())
        return;
    sMouse.leftDown = 1;
    sMouse.leftDownTime = Now();
    sMouse.leftDownX = x;
    sMouse.leftDownY = y;
    sMouse.leftPressOverConsole = OverConsole(x, y) ? 1 : 0;
    InterfaceManager::OnLeftDown(x, y, m);
}

void InterfaceMouse::OnLeftUp(int32_t x, int32_t y, uint32_t m)
{
    if (!sMouse.enabled && !InterfaceManager::IsOverConsole(x, y) && !InterfaceManager::IsModalPanelOpen())
        return;
    const int32_t pressX = sMouse.leftDownX, pressY = sMouse.leftDownY;
    sMouse.leftDown = 0;
    sMouse.leftDownTime = 0;
    sMouse.leftDownX = sMouse.leftDownY = 0;
    sMouse.guardMode = sMouse.attackMode = sMouse.minimapPress = 0;
    sMouse.cursorX = x;
    sMouse.cursorY = y;
    InterfaceManager::OnLeftUp(x, y, m);
    if (!GameRunning() || !sMouse.enabled)
        return;
    const bool pressOverConsole = OverConsole(pressX, pressY);
    const bool releaseOverConsole = OverConsole(x, y);
    sMouse.leftPressOverConsole = 0;
    if (sPlacement.active && sPlaceButton == 0) {
        if (sPlacement.valid)
            PlaceBuilding(m);
        else
            LogRefusedPlacement();
        return;
    }
    if (sMouse.leftDoubleClicked) {
        sMouse.leftDoubleClicked = 0;
        return;
    }
    if (sPlacement.active && sCancelButton == 0 && !releaseOverConsole) {
        CancelPlacement();
        return;
    }
    if (!sMouse.rightDragging && !sMouse.boxSelecting && !releaseOverConsole && !pressOverConsole)
        ClickSelect();
    if (sMouse.boxSelecting && !pressOverConsole) {
        BoxSelect();
        sMouse.boxSelecting = 0;
        sMouse.dragStartX = sMouse.dragStartY = 0;
    }
}

void InterfaceMouse::OnLeftDoubleClick(int32_t x, int32_t y, uint32_t m)
{
    InterfaceManager::OnLeftDoubleClick(x, y, m);
    if (!GameRunning() || !sMouse.enabled)
        return;
    sMouse.leftDoubleClicked = 1;
    if (sMouse.rightDragging || OverConsole(x, y))
        return;
    Z_Vector origin, dir;
    MakePickRay(x, y, &origin, &dir);
    UnitManager::SelectAllOfKind(origin, dir);
    SelectionManager::SyncFromUnitFlags();
    LogClickSelection("Double-click");
}

void InterfaceMouse::OnRightDown(int32_t x, int32_t y, uint32_t m)
{
    if (!sMouse.enabled && !InterfaceManager::IsOverConsole(x, y) && !InterfaceManager::IsModalPanelOpen())
        return;
    sMouse.rightDown = 1;
    sMouse.rightDownTime = Now();
    sMouse.rightDownX = x;
    sMouse.rightDownY = y;
    InterfaceManager::OnRightDown(x, y, m);
}

void InterfaceMouse::OnRightUp(int32_t x, int32_t y, uint32_t m)
{
    if (!sMouse.enabled && !InterfaceManager::IsOverConsole(x, y) && !InterfaceManager::IsModalPanelOpen())
        return;
    sMouse.rightDown = 0;
    sMouse.rightDownTime = 0;
    sMouse.rightDownX = sMouse.rightDownY = 0;
    sMouse.cursorX = x;
    sMouse.cursorY = y;
    InterfaceManager::OnRightUp(x, y, m);
    if (!GameRunning() || !sMouse.enabled)
        return;
    if (sMouse.rightDoubleClicked) {
        sMouse.rightDoubleClicked = 0;
        return;
    }
    const bool overConsole = OverConsole(x, y);
    if (sPlacement.active && sPlaceButton == 2) {
        if (sPlacement.valid)
            PlaceBuilding(m);
        else
            LogRefusedPlacement();
        sMouse.rightDragging = 0;
        return;
    }
    if (sPlacement.active && sCancelButton == 2 && !overConsole) {
        CancelPlacement();
        sMouse.rightDragging = 0;
        return;
    }
    if (!sMouse.boxSelecting && !sMouse.guardMode && !sMouse.attackMode && !overConsole)
        IssueContextOrder(KeyboardMods());
    if (sMouse.rightDragging) {
        sMouse.rightDragging = 0;
        sMouse.dragStartX = sMouse.dragStartY = 0;
    }
    if (sMouse.guardMode)
        GuardOrder(KeyboardMods());
    else if (sMouse.attackMode)
        AttackOrder(KeyboardMods());
}

void InterfaceMouse::OnRightDoubleClick(int32_t x, int32_t y, uint32_t m)
{
    InterfaceManager::OnRightDoubleClick(x, y, m);
    if (!GameRunning() || !sMouse.enabled)
        return;
    sMouse.rightDoubleClicked = 1;
    if (sMouse.boxSelecting || OverConsole(x, y))
        return;
    IssueContextOrder(KeyboardMods() | NETKEY_ALT_MASK);
}

// --- Frame -----------------------------------------------------------------------------------

void InterfaceMouse::Update()
{
    ++sMouseUpdates;
    if (!sMouse.enabled)
        return;
    uint32_t w, h;
    InterfaceScreenSize(&w, &h);
    const int32_t oldX = sMouse.cursorX, oldY = sMouse.cursorY;
    if (Z_Input::IsActive)
        Z_Input::GetMousePosition(&sMouse.cursorX, &sMouse.cursorY);
    if (w > 0 && h > 0) {
        sMouse.cursorX =
            sMouse.cursorX < 0 ? 0 : (sMouse.cursorX > static_cast<int32_t>(w) - 1 ? w - 1 : sMouse.cursorX);
        sMouse.cursorY =
            sMouse.cursorY < 0 ? 0 : (sMouse.cursorY > static_cast<int32_t>(h) - 1 ? h - 1 : sMouse.cursorY);
    }
    const bool overConsole = OverConsole(sMouse.cursorX, sMouse.cursorY);
    const uint32_t mods = KeyboardMods();
    sMouse.hoverCursor = ClassifyHover(mods, overConsole ? 1 : 0);
    if (sMouse.cursorX != oldX || sMouse.cursorY != oldY)
        InterfaceManager::OnPointerMove(sMouse.cursorX, sMouse.cursorY, mods);
    if (!GameRunning())
        return;
    if (!overConsole) {
        Z_Vector origin, dir;
        MakePickRay(sMouse.cursorX, sMouse.cursorY, &origin, &dir);
        UnitManager::HighlightUnderCursor(origin, dir);
        SelectionManager::SetHoverUnit(UnitManager::PickUnit(origin, dir, 1));
    }
    UpdatePlacement();
    ResolveArmedOrders();
    if (sPlacement.active)
        return;
    const uint32_t now = Now();
    if (sMouse.leftDown && !sMouse.rightDragging && !sMouse.boxSelecting && now - sMouse.leftDownTime > 0 &&
        !sMouse.leftPressOverConsole &&
        (std::abs(sMouse.cursorX - sMouse.leftDownX) > sMouse.leftDragThreshold ||
         std::abs(sMouse.cursorY - sMouse.leftDownY) > sMouse.leftDragThreshold)) {
        sMouse.boxSelecting = 1;
        sMouse.dragStartX = sMouse.leftDownX;
        sMouse.dragStartY = sMouse.leftDownY;
    }
    if (sMouse.rightDown && !sMouse.boxSelecting && !sMouse.rightDragging &&
        now - sMouse.rightDownTime > kRightDragDelayMs &&
        (std::abs(sMouse.cursorX - sMouse.rightDownX) > sMouse.rightDragThreshold ||
         std::abs(sMouse.cursorY - sMouse.rightDownY) > sMouse.rightDragThreshold)) {
        sMouse.rightDragging = 1;
        sMouse.dragStartX = sMouse.rightDownX;
        sMouse.dragStartY = sMouse.rightDownY;
    }
    if (sMouse.minimapPress) {
        sMouse.boxSelecting = sMouse.rightDragging = 0;
    }
    if (sMouse.boxSelecting)
        UnitManager::HighlightInRect(sMouse.dragStartX, sMouse.dragStartY, sMouse.cursorX,
                                     InterfaceManager::ClampToConsoleTop(sMouse.cursorY));
}

namespace {

// The ghost's skin, with the local player's team colours over it, on its
// material (building models share materials, and a drawn building leaves its
// textures on them).
void ApplyGhostSkin(Model* m)
{
    Z_Material* material = m->GetMaterial();
    if (material == nullptr || m->GetSkinTexture() == 0)
        return;
    if (sPlacement.ghostTeamTexture != 0) {
        material->SetTwoTextures(m->GetSkinTexture(), sPlacement.ghostTeamTexture);
    } else {
        material->SetStageTextureHandle(0, 1);
        material->SetTexture(m->GetSkinTexture());
    }
}

}  // namespace

void InterfaceMouse::Render()
{
    if (!sPlacement.active || (sPlacement.position.x == 0.0f && sPlacement.position.y == 0.0f))
        return;
    if (!RasterizerIsReady())
        return;
    // The ghost: the building's model (or, without models, its box) turned
    // with the placement, drawn where it will stand.
    if (sPlacement.valid) {
        const Z_Vector& p = sPlacement.smoothed;
        if (sPlacement.ghost != nullptr) {
            const Z_Matrix world(p, Z_Quaternion(0.0f, 0.0f, 1.0f, sPlacement.rotation));
            ApplyGhostSkin(sPlacement.ghost);
            WorldModel::Render(sPlacement.ghost, world, Now(), 1.0f);
        } else {
            Z_Matrix m;
            m.SetRotationZ(sPlacement.rotation);
            const float half = BUILDING_DEFAULT_HALF_EXTENT;
            m.SetTranslation(Z_Vector(p.x, p.y, p.z + half));
            RasterizerSetWorldMatrix(m);
            Z_RUTBox::Draw(sPlacement.footprintWidth, sPlacement.footprintDepth, 2.0f * half, PlacementColour(true));
            RasterizerSetWorldMatrix(Z_Matrix());
        }
    }
    DrawFootprint();
}

// --- Queries ---------------------------------------------------------------------------------

int32_t InterfaceMouse::IsBoxSelecting()
{
    return sMouse.boxSelecting && !sPlacement.active ? 1 : 0;
}
int32_t InterfaceMouse::IsRightDragging()
{
    return sMouse.rightDragging && !sPlacement.active ? 1 : 0;
}
int32_t InterfaceMouse::IsDragging()
{
    return IsBoxSelecting() || IsRightDragging() ? 1 : 0;
}
int32_t InterfaceMouse::IsBusy()
{
    return IsDragging() || IsPlacementHeldValid() ? 1 : 0;
}

void InterfaceMouse::GetDragStart(int32_t* x, int32_t* y)
{
    *x = sMouse.dragStartX;
    *y = sMouse.dragStartY;
}

void InterfaceMouse::GetCursor(int32_t* x, int32_t* y)
{
    *x = sMouse.cursorX;
    *y = sMouse.cursorY;
}

void InterfaceMouse::CancelDrags()
{
    sMouse.boxSelecting = sMouse.rightDragging = 0;
    CancelPlacement();
}

Z_Vector InterfaceMouse::GetGroundPoint()
{
    return GroundAt(sMouse.cursorX, sMouse.cursorY);
}

void InterfaceMouse::MakePickRay(int32_t x, int32_t y, Z_Vector* origin, Z_Vector* direction)
{
    // The ray spans the world view's viewport (above the console bar in play),
    // the rectangle its projection was built for, not the whole screen.
    uint32_t w = 0, h = 0;
    if (!GameCamera::GetViewportSize(&w, &h))
        InterfaceScreenSize(&w, &h);
    GameCamera::GetEyePositionOnly(*origin);
    *direction = Z_Vector(0.0f, 0.0f, -1.0f);
    if (w < 2 || h < 2)
        return;
    const int32_t rect[4] = {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    RasterizerScreenToWorldRay(static_cast<uint32_t>(x < 0 ? 0 : x), static_cast<uint32_t>(y < 0 ? 0 : y), rect,
                               direction);
}

int32_t InterfaceMouse::GetHoverCursor()
{
    return sMouse.hoverCursor;
}
const Effect* InterfaceMouse::GetMoveMarker()
{
    return sMoveMarker;
}
int32_t InterfaceMouse::IsGuardMode()
{
    return sMouse.guardMode;
}

int32_t InterfaceMouse::IsAttackMode()
{
    return sMouse.attackMode;
}

void InterfaceMouse::SetGuardMode(int32_t on)
{
    sMouse.guardMode = on ? 1 : 0;
}
void InterfaceMouse::SetAttackMode(int32_t on)
{
    sMouse.attackMode = on ? 1 : 0;
}
void InterfaceMouse::SetMinimapPress(int32_t on)
{
    sMouse.minimapPress = on ? 1 : 0;
}

int32_t InterfaceMouse::GetPlaceButton()
{
    return sPlaceButton;
}

void InterfaceMouse::SetButtons(int32_t placeButton, int32_t cancelButton)
{
    sPlaceButton = placeButton;
    sCancelButton = cancelButton;
}

// --- Hover and context orders ------------------------------------------------------------------

namespace {

bool PeasantDecides(const Z_Vector& g);
bool PeasantFindsWater(uint32_t body);
bool OwnLiving(const Unit* u);

// Whether a selected living unit of the local player passes the test.
template <typename Test>
bool SelectedUnitDoes(Test test)
{
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        const Unit* s = SelectionManager::GetSelectedUnit(i);
        if (OwnLiving(s) && test(s))
            return true;
    }
    return false;
}

// --- Attack classification -------------------------------------------------------------------

// What an attack at the ground point would hit: a unit, a building or a
// static object; none of them over open ground.
struct AttackTarget
{
    const Unit* unit = nullptr;
    const Building* building = nullptr;
    const StaticObject* object = nullptr;
};

// The effect of a weapon on a target.
enum WeaponEffect : int32_t { EFFECT_NONE, EFFECT_WEAK, EFFECT_NORMAL, EFFECT_STRONG };

// The effect of the selected unit's weapon (0 first, 1 second) on the target:
// the target's factor for the weapon's damage type, weak below 0.5, strong
// from 1.25. A building is hit strongly by a weapon that damages buildings
// and weakly by any other. An ally of the unit, a missing weapon or no
// target tell nothing.
WeaponEffect EffectOn(const Unit* s, int32_t selector, const AttackTarget& t)
{
    if (!s->HasWeapon(selector))
        return EFFECT_NONE;
    const int32_t type = s->GetWeaponDamageType(selector);
    float factor = 1.0f;
    if (t.unit != nullptr) {
        if (PlayerManager::AreAllies(s->GetOwner(), t.unit->GetOwner()))
            return EFFECT_NONE;
        factor = t.unit->GetDamageFactor(type);
    } else if (t.building != nullptr) {
        if (PlayerManager::AreAllies(s->GetOwner(), t.building->GetOwner()))
            return EFFECT_NONE;
        return s->GetWeaponFlag(selector) != 0 ? EFFECT_STRONG : EFFECT_WEAK;
    } else if (t.object != nullptr) {
        factor = t.object->GetDamageFactor(type);
    } else {
        return EFFECT_NONE;
    }
    return factor < 0.5f ? EFFECT_WEAK : (factor >= 1.25f ? EFFECT_STRONG : EFFECT_NORMAL);
}

// A unit that closes in to strike: its kind (or its battle gear in use)
// fights in melee and it holds a close weapon. Such a unit counts as near
// whatever the distance.
bool ClosesIn(const Unit* s)
{
    return s->CanMelee() != 0 && s->HasWeapon(0) != 0;
}

// The attack cursor over an enemy at the ground point g, from what the
// selected units would do there in selection order: near (a unit that closes
// in, or one within its first weapon's range of g, when it can walk to g) 1,
// refined by its first weapon to 4 weak, 2 normal, 3 strong; far (beyond the
// first weapon's range) 8, refined by its second weapon to 7 weak, 5 normal,
// 6 strong. A far unit outranks the near ones; refinements count only while
// the selection holds one unit kind, so a mixed selection ends at 1 or 8.
// Units without a weapon make it a move (24); none that can attack: 25.
int32_t AttackClassification(const Z_Vector& g, const AttackTarget& target)
{
    static const int32_t kNear[4] = {kCursorAttackNear, 4, 2, 3};
    static const int32_t kFar[4] = {kCursorAttackFar, 7, 5, 6};
    int32_t cursor = kCursorNoPath;
    int32_t firstKind = -1;
    bool oneKind = true;
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* s = SelectionManager::GetSelectedUnit(i);
        if (!OwnLiving(s))
            continue;
        if (firstKind < 0)
            firstKind = s->GetKindId();
        else if (s->GetKindId() != firstKind)
            oneKind = false;
        bool near = ClosesIn(s);
        if (!near) {
            if (!s->HasWeapon(0) && !s->HasWeapon(1)) {
                if (cursor == kCursorNoPath)
                    cursor = kCursorMove;
                continue;
            }
            const float r1 = s->GetWeaponMaxRange();
            const float dx = g.x - s->m_Position.x, dy = g.y - s->m_Position.y;
            near = !(r1 * r1 < dx * dx + dy * dy);
        }
        if (near) {
            if (!CanReach(s, g) || (cursor >= 5 && cursor <= kCursorAttackFar))
                continue;
            cursor = kNear[oneKind ? EffectOn(s, 0, target) : EFFECT_NONE];
        } else {
            cursor = kFar[oneKind ? EffectOn(s, 1, target) : EFFECT_NONE];
        }
    }
    if (!oneKind && cursor >= 2 && cursor <= 4)
        cursor = kCursorAttackNear;
    if (!oneKind && cursor >= 5 && cursor <= 7)
        cursor = kCursorAttackFar;
    return cursor;
}

// --- Hover over a unit ----------------------------------------------------------------------------

// The unit's category (Units C6): 1 healers, 2 fighters that take over the
// battle gear of the unit they absorb.
int32_t UnitCategory(const Unit* u)
{
    return u->m_pKindData != nullptr ? u->m_pKindData->c6 : 0;
}

// The selected unit may absorb the other unit of its owner and take over its
// ability: its kind consumes, the other's may be consumed, and a fighter of
// category 2 needs the battle gear of its ability of type 6.
bool MayTransferAbility(const Unit* s, const Unit* u)
{
    return s != u && s->GetOwner() == u->GetOwner() && u->CanBeConsumed() != 0 && s->CanConsume() != 0 &&
           (UnitCategory(s) != kCategoryGearTaker || s->FindAbilityOfType(kGearTypeTransfer) != nullptr);
}

// The healing spell a unit holds in its command slots (4 heal, 11 cure, 16
// revive), the first found; -1 when none.
int32_t HealingSpell(const Unit* u)
{
    for (int32_t slot = 0; slot < 5; ++slot) {
        const int32_t c = u->GetCommand(slot);
        if (c == 4 || c == 11 || c == 16)
            return c;
    }
    return -1;
}

// The healer can pay for its spell now: the whole points of its stamina
// cover the spell's cost; the raven asks the crypt for its tracked value
// besides.
bool HealerCanCast(const Unit* h, int32_t spell)
{
    const auto* row = static_cast<const DatSpellsRow*>(gDatLoader.FindRow(DAT_Spells, spell));
    const int32_t cost = row != nullptr ? row->c2 : 0;
    if ((h->GetStamina() >> 16) < cost)
        return false;
    return h->GetKindId() != kRavenKind || CrypManager::FindTrackedValue(h) != 0;
}

// Over a hurt ally the selected healers offer a heal (19); the cursor is
// valid when one of them, in selection order, can pay for its spell. -1
// when no healer is selected.
int32_t HealCursor()
{
    bool healer = false;
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* h = SelectionManager::GetSelectedUnit(i);
        if (!OwnLiving(h) || UnitCategory(h) != kCategoryHealer || !h->CanBeOrdered())
            continue;
        const int32_t spell = HealingSpell(h);
        if (spell < 0)
            continue;
        healer = true;
        if (HealerCanCast(h, spell)) {
            InterfaceManager::SetCursorValid(1);
            return kCursorHeal;
        }
    }
    if (!healer)
        return -1;
    InterfaceManager::SetCursorValid(0);
    return kCursorHeal;
}

bool IsHurt(const Unit* u)
{
    return u->GetHealth() < ((u->GetMaxHealth() - 2) << 16);
}

// The cursor over a living unit the local player sees; -1 when the unit
// offers nothing and the ground below decides.
int32_t HoverOverUnit(Unit* u, const Z_Vector& g)
{
    if (SelectedUnitDoes([u](const Unit* s) { return MayTransferAbility(s, u); }))
        return kCursorTransfer;
    if (u->GetKindId() == KIND_WARHORSE)
        return SelectedUnitDoes([u](const Unit* s) { return s->CanMount(u) != 0; }) ? kCursorMount : kCursorArrow;
    if (u->GetKindId() == KIND_WILD_HORSE)
        return SelectedUnitDoes([u](const Unit* s) { return s->CanLead(u) != 0 || s->GetReservedHorse() == u; })
                   ? kCursorLeadHorse
                   : kCursorArrow;
    const bool enemy = IsEnemyOfLocal(u->GetOwner());
    // Creatures and riders take no orders from the cursor, unless they are
    // an enemy's: those are attacked like any other unit.
    if (!enemy && (u->IsMountedType() || u->GetCarried() != nullptr))
        return kCursorArrow;
    if (enemy && !u->m_InBuilding && u->m_pBuilding == nullptr) {
        AttackTarget target;
        target.unit = u;
        return AttackClassification(g, target);
    }
    if (IsHurt(u) && MagicRules::MayBeHealed(u) && PlayerManager::AreAllies(InterfaceLocalPlayer(), u->GetOwner()))
        return HealCursor();
    return -1;
}

// A body under the cursor that a selected unit of the kind that works the
// dead (19) can take: seen, neither a creature nor a horse.
bool OffersDeadUnitWork(const Z_Vector& g)
{
    Unit* d = PickUnitAtCursor(0);
    if (d == nullptr || !d->IsDead() || d->IsMountedType() || d->IsHorseKind() ||
        !FogOfWar::IsPointVisible(InterfaceLocalPlayer(), g.x, g.y))
        return false;
    return SelectedUnitDoes([](const Unit* s) { return s->GetKindId() == kDeadUnitWorkerKind; });
}

// The static object under the cursor: the first one the pick ray crosses,
// else the one standing at the ground point.
StaticObject* StaticObjectAt(const Z_Vector& g)
{
    Z_Vector from, to;
    CursorPickSegment(&from, &to);
    if (StaticObject* o = StaticObjectManager::PickBySegment(from, to, 1))
        return o;
    if (g.x == 0.0f && g.y == 0.0f)
        return nullptr;
    return StaticObjectManager::FindAt(g.x, g.y);
}

// A boulder a unit can walk up to and push (its kind row's use flag), while
// the mission lets it be pushed.
bool IsPushable(const WorldObject* w)
{
    return w->IsKind41Group() && w->m_pKindRow != nullptr && w->m_pKindRow->c27 != 0 && w->IsPushable();
}

int32_t HoverWithUnits(const Z_Vector& g)
{
    Unit* first = SelectionManager::GetSelectedUnit(0);
    if (first == nullptr || first->GetOwner() != InterfaceLocalPlayer())
        return kCursorArrow;
    const int32_t armed = InterfaceManager::GetArmedOrderKind();
    if (armed == 2) {
        Building* b = BuildingAt(g);
        if (b != nullptr && !IsEnemyOfLocal(b->GetOwner()) &&
            (b->GetStrength() < b->GetMaxHitPoints() || !b->IsComplete()))
            return kCursorRepair;
        return kCursorArrow;
    }
    if (armed == 3) {
        const WorldObject* w = WorldObjectAt(g);
        return w != nullptr && w->IsRicePaddy() && gGameSetup.m_RiceWatering != 0 ? kCursorRiceOrder : kCursorArrow;
    }
    if (sMouse.guardMode)
        return kCursorGuard;
    Unit* u = PickUnitAtCursor(1);
    if (u != nullptr && FogOfWar::IsPointVisible(InterfaceLocalPlayer(), g.x, g.y)) {
        const int32_t cursor = HoverOverUnit(u, g);
        if (cursor >= 0)
            return cursor;
    }
    if (Building* b = BuildingAt(g)) {
        if (IsEnemyOfLocal(b->GetOwner())) {
            AttackTarget target;
            target.building = b;
            return AttackClassification(g, target);
        }
        const int32_t cursor = InterfaceMouse::HoverOverBuilding(b, g);
        if (cursor >= 0)
            return cursor;
    }
    const WorldObject* w = WorldObjectAt(g);
    if (!sMouse.attackMode && w != nullptr) {
        if (IsPushable(w) && SelectedUnitDoes([w](const Unit* s) { return CanReach(s, w->m_Position); }))
            return kCursorPush;
        if ((w->IsKind55() || w->IsKind50()) && PeasantDecides(g))
            return kCursorUse;
    }
    if (sMouse.attackMode) {
        const StaticObject* o = StaticObjectAt(g);
        if (o != nullptr && o->IsDamageable() && !o->IsDestroyed()) {
            AttackTarget target;
            target.object = o;
            return AttackClassification(g, target);
        }
    }
    if (w != nullptr && w->HasRice() && PeasantDecides(g))
        return kCursorGatherRice;
    if (OffersDeadUnitWork(g))
        return kCursorDeadUnit;
    uint32_t body = 0;
    if (WaterBodyAt(g, &body) && PeasantFindsWater(body))
        return kCursorFetchWater;
    return AnySelectedCanReach(g) ? kCursorMove : kCursorNoPath;
}

Z_Vector EntryPoint(const Building* b);

// The towers whose garrison moves from one to another (clan 2's).
constexpr int32_t kLinkedTowerKind = 53;
// The console's tooltips of a selected building over the map: its garrison
// would move to the tower under the cursor; the building's own name and
// description.
constexpr int32_t kTooltipTowerTransfer = 51, kTooltipBuildingKind = 27;

// The garrison of the selected tower moves to the local player's tower
// under the cursor: both complete towers of the linked kind, the selected
// one holding a garrison that is not already on its way, the other one
// empty.
bool GarrisonMoves(const Building* from, const Building* to)
{
    if (to == nullptr || to == from || from->GetKind() != kLinkedTowerKind || to->GetKind() != kLinkedTowerKind ||
        !from->IsComplete() || !to->IsComplete() || to->GetOwner() != InterfaceLocalPlayer() ||
        to->GetGarrison() != nullptr)
        return false;
    const Unit* garrison = from->GetGarrison();
    return garrison != nullptr && garrison->GetCurrentOrderKind() != ORDER_TOWER_TELEPORT;
}

// Units that leave the building walk from its door to the point.
bool ReachableFrom(const Building* b, const Z_Vector& g)
{
    PathGenerator* walker = gPathGenerators[PATHING_CATEGORY_WALKER];
    return walker == nullptr || walker->CanReach(EntryPoint(b), g) != 0;
}

// Where the selected building sends what it makes or holds: its hut's
// peasants to a paddy or water, its units on to another own building that
// takes them, else its gathering point.
int32_t BuildingTarget(Building* own, const Z_Vector& g)
{
    if (own->IsPeasantHut()) {
        const WorldObject* w = WorldObjectAt(g);
        if (w != nullptr && w->IsRicePaddy())
            return kCursorGatherRice;
        uint32_t body = 0;
        if (WaterBodyAt(g, &body))
            return kCursorFetchWater;
    }
    const Building* b = BuildingAt(g);
    if (b != nullptr && b != own && b->GetOwner() == InterfaceLocalPlayer() && b->IsComplete() &&
        BuildingData::TakesUnitsTrainedBy(b->GetKind(), own->GetKind()))
        return kCursorTrain;
    return ReachableFrom(own, g) ? kCursorRally : kCursorNoPath;
}

int32_t HoverWithBuilding(const Z_Vector& g)
{
    Building* b = SelectionManager::GetSelectedBuilding();
    if (b == nullptr || b->GetOwner() != InterfaceLocalPlayer())
        return kCursorArrow;
    if (InterfaceManager::GetArmedOrderKind() == 4)
        return FogOfWar::IsPointVisible(InterfaceLocalPlayer(), g.x, g.y) ? kCursorPointOrder : kCursorArrow;
    Building* target = BuildingAt(g);
    if (GarrisonMoves(b, target)) {
        Console::SetObjectTooltip(kTooltipTowerTransfer, b, target);
        return kCursorTrain;
    }
    const int32_t cursor = BuildingTarget(b, g);
    Console::SetObjectTooltip(kTooltipBuildingKind, b, nullptr);
    return cursor;
}

// The team texture the standing building of the kind shows, in the local
// player's colour: the kind's own beside the model's skin; the layered
// clan's first layer. 0 for the clanless kinds and before the players'
// colours are known.
uint32_t LoadGhostTeamTexture(const DatBuildingsRow& row, const Model& m)
{
    const Player* player = PlayerManager::GetPlayer(InterfaceLocalPlayer());
    if (player == nullptr || row.clan == 4 || !gTeamColors.HasColors())
        return 0;
    Z_String folder;
    m.GetModelFolder(folder);
    const Z_String path = row.clan == BUILDING_LAYERED_CLAN ? BuildingData::LayerTexturePath(0, folder)
                                                            : BuildingData::TeamTexturePath(&row, 0, folder);
    return gTeamColors.LoadTeamTexture(path, player->GetColour());
}

// Loads the model of the building kind as the placement ghost. Without a
// model system, or for a row that names no model, the ghost stays a box; a
// named model that does not load is a broken installation.
void LoadGhost(int32_t kind)
{
    const DatBuildingsRow* row = BuildingData::FindRow(kind);
    if (row == nullptr || row->modelId < 0 || !WorldModel::IsAvailable())
        return;
    const Z_String name = WorldModel::GetFileName(row->modelId);
    if (name.IsEmpty())
        return;
    sPlacement.ghost = WorldModel::Load(row->modelId);
    if (sPlacement.ghost == nullptr)
        Z_FATAL("Model Initialization Failed : (%s)", name.GetNarrow());
    // The standing building: the complete state's animation, undamaged.
    Model* m = sPlacement.ghost;
    if (m->GetAnimationEntryCount(BUILDING_STATE_COMPLETE) != 0) {
        m->SetAnimation(BUILDING_STATE_COMPLETE, 0, Now(), 0, 0, 0, 0, 0);
        m->SetAnimationPosition(0.0f, 1, 0, 0);
    }
    sPlacement.ghostTeamTexture = LoadGhostTeamTexture(*row, *m);
}

// The creature pen: a stable that keeps a count of creatures, not horses.
constexpr int32_t kPenKind = 68;

bool OwnLiving(const Unit* u)
{
    return u != nullptr && !const_cast<Unit*>(u)->IsDead() && u->GetOwner() == InterfaceLocalPlayer();
}

// Where a unit goes in: a watchtower's entrance foot, else the door, else
// the building's middle (a building drawn without a model).
Z_Vector EntryPoint(const Building* b)
{
    Z_Vector p;
    if (b->IsWatchtower(0) && b->GetHardpointPosition(7, p))
        return p;
    if (b->GetHardpointPosition(15, p))
        return p;
    return b->m_Position;
}

// The first selected unit of the local player that can walk to g: the
// rules only peasants answer hold when it is a peasant.
Unit* FirstReaching(const Z_Vector& g)
{
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (OwnLiving(u) && CanReach(u, g))
            return u;
    }
    return nullptr;
}

bool PeasantDecides(const Z_Vector& g)
{
    const Unit* u = FirstReaching(g);
    return u != nullptr && IsPeasantType(u) != 0;
}

bool MayGarrison(const Unit* u)
{
    return u->m_pKindData != nullptr && u->m_pKindData->c97 != 0;
}

// A watchtower with its one garrison place free.
bool GarrisonFree(const Building* b)
{
    return b->IsWatchtower(1) && b->GetGarrison() == nullptr;
}

// Peasants garrison a free watchtower when the first unit that reaches it
// is a peasant able to.
bool PeasantsGarrison(const Building* b, const Z_Vector& g)
{
    if (!GarrisonFree(b))
        return false;
    const Unit* u = FirstReaching(g);
    return u != nullptr && IsPeasantType(u) && MayGarrison(u);
}

// The stable's answer for one unit that reaches it, -1 for none: what the
// building order does with the unit there.
int32_t StableCursor(Building* b, Unit* u)
{
    const DatUnitsRow* row = u->m_pKindData;
    if (IsPeasantType(u)) {
        Unit* horse = u->GetReservedHorse();
        if (horse != nullptr)
            return !b->IsStableFull() && (horse->GetKindId() == KIND_WARHORSE || horse->m_Led) ? kCursorStableHorse
                                                                                               : -1;
        if (u->GetClan() == 5) {
            Console::SetObjectTooltip(kTooltipVisit, u, b);
            return kCursorTrain;
        }
        return b->IsStableEmpty() ? -1 : kCursorMount;
    }
    if (b->IsStableEmpty() || row == nullptr)
        return -1;
    if (b->GetKind() == kPenKind)
        return row->c91 != 0 ? kCursorPen : -1;
    const bool rides = row->mountKind == KIND_WARHORSE;
    return rides && u->GetMount() == nullptr && u->GetReservedHorse() == nullptr ? kCursorMount : -1;
}

int32_t StableRules(Building* b)
{
    const Z_Vector entry = EntryPoint(b);
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (!OwnLiving(u) || !CanReach(u, entry))
            continue;
        const int32_t cursor = StableCursor(b, u);
        if (cursor >= 0)
            return cursor;
    }
    return -1;
}

// The unit kinds the building makes: its training outputs and its batch.
bool MakesKind(const Building* b, int32_t kind)
{
    const DatBuildingsRow* row = b->GetRow();
    if (row == nullptr || kind < 0)
        return false;
    for (int32_t pair = 0; pair < 6; ++pair)
        if (BuildingData::TrainingOutput(row, pair) == kind)
            return true;
    return row->batchOutput == kind;
}

// A visit: training, conversion, battle gear or docking.
bool Visits(const Building* b, const Unit* u)
{
    const DatBuildingsRow* row = b->GetRow();
    return b->GetTrainingResult(u->GetKindId()) != -1 || u->CanAcquireGearAt(b->GetKind()) != 0 ||
           (row != nullptr && row->dockUnitKind != -1 && row->dockUnitKind == u->GetKindId());
}

int32_t TrainingRules(Building* b)
{
    const Z_Vector entry = EntryPoint(b);
    const uint32_t n = SelectionManager::GetSelectedCount();
    if (GarrisonFree(b)) {
        for (uint32_t i = 0; i < n; ++i) {
            Unit* u = SelectionManager::GetSelectedUnit(i);
            if (OwnLiving(u) && MayGarrison(u) && CanReach(u, entry))
                return kCursorManTower;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (OwnLiving(u) && Visits(b, u) && CanReach(u, entry)) {
            Console::SetObjectTooltip(kTooltipVisit, u, b);
            return kCursorTrain;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (OwnLiving(u) && u->GetKindId() != 50 && MakesKind(b, u->GetKindId())) {
            Console::SetObjectTooltip(kTooltipOffered, u, b);
            return kCursorHint;
        }
    }
    return -1;
}

// A hut takes what the first peasant that reaches it carries.
int32_t DropOff(const Z_Vector& g)
{
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (!OwnLiving(u) || !IsPeasantType(u) || !CanReach(u, g))
            continue;
        if (u->GetRice() > 0)
            return kCursorDropRice;
        if (u->GetWater() > 0)
            return kCursorDropWater;
    }
    return -1;
}

// A selected peasant of the local player can walk to a water point of the
// body.
bool PeasantFindsWater(uint32_t body)
{
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (OwnLiving(u) && IsPeasantType(u) &&
            PeasantManager::FindWaterPointForUnit(u->m_Position.x, u->m_Position.y, static_cast<int32_t>(body),
                                                  u->m_pKindData) != nullptr)
            return true;
    }
    return false;
}

bool WantsRepair(const Building* b)
{
    return b->IsUnderConstruction() || b->IsDamaged();
}

// What peasants do at any friendly building: fetch water at a well, bring
// what they carry to a hut, repair or finish it.
int32_t PeasantWork(Building* b, const Z_Vector& g)
{
    if (b->IsWell(1) && PeasantDecides(g))
        return kCursorFetchWater;
    if (b->IsPeasantHut(1)) {
        const int32_t drop = DropOff(g);
        if (drop >= 0)
            return drop;
    }
    if (WantsRepair(b) && PeasantDecides(g))
        return kCursorRepair;
    return -1;
}

}  // namespace

int32_t InterfaceMouse::HoverOverBuilding(Building* b, const Z_Vector& g)
{
    if (b == nullptr || b->IsDead() || IsEnemyOfLocal(b->GetOwner()) || SelectionManager::GetSelectedCount() == 0)
        return -1;
    if (PeasantsGarrison(b, g))
        return kCursorGarrison;
    // An ally's building offers only the peasants' work.
    const bool own = b->GetOwner() == InterfaceLocalPlayer();
    if (own && b->IsStable(1)) {
        const int32_t cursor = StableRules(b);
        if (cursor >= 0)
            return cursor;
    }
    if (own && b->IsComplete()) {
        const int32_t cursor = TrainingRules(b);
        if (cursor >= 0)
            return cursor;
    }
    const int32_t work = PeasantWork(b, g);
    if (work >= 0 || !own || b->IsPeasantHut(1))
        return work;
    Console::SetObjectTooltip(kTooltipNothing, SelectionManager::GetSelectedUnit(0), b);
    return kCursorHint;
}

int32_t InterfaceMouse::ClassifyHover(uint32_t, int32_t overConsole)
{
    if (!sMouse.enabled)
        return sMouse.hoverCursor;
    if (overConsole)
        return kCursorArrow;
    if (sPlacement.active)
        return sPlacement.cursor;
    if (!GameRunning())
        return kCursorArrow;
    const Z_Vector g = GetGroundPoint();
    if (SelectionManager::GetSelectedCount() > 0)
        return HoverWithUnits(g);
    if (SelectionManager::HasSelectedBuilding())
        return HoverWithBuilding(g);
    return kCursorArrow;
}

int32_t InterfaceMouse::AcknowledgementClass(int32_t hover, int32_t overObject)
{
    if (hover >= 1 && hover <= 8)
        return overObject != 0 ? 4 : -1;
    switch (hover) {
    case 11:
        return 16;
    case 18:
    case 33:
        return 20;
    case 19:
    case 20:
    case 22:
    case 24:
    case 25:
    case 27:
    case 29:
    case 30:
    case 31:
    case 42:
    case 48:
    case 50:
    case 52:
        return 27;
    case 28:
        return 23;
    case 32:
    case 47:
        return 18;
    case 51:
        return 15;
    default:
        return -1;
    }
}

void InterfaceMouse::IssueContextOrder(uint32_t mods)
{
    const uint16_t keys = static_cast<uint16_t>(mods);
    const Z_Vector g = GetGroundPoint();
    Unit* u = PickUnitAtCursor(0);
    Building* b = BuildingAt(g);
    const int32_t hover = sMouse.hoverCursor >= 0 ? sMouse.hoverCursor : ClassifyHover(mods, 0);
    PlayOrderAcknowledgement(hover, u != nullptr || b != nullptr);
    if (InterfaceManager::IsTechniqueArmed()) {
        const uint16_t caster = InterfaceManager::GetTechniqueUnit();
        if (u != nullptr)
            gNetCommandBuffer.SendCastAbility(caster, u->GetHandle(), 0, NO_OBJECT_HANDLE, NO_OBJECT_HANDLE, 0, 0);
        else if (b != nullptr)
            gNetCommandBuffer.SendCastAbility(caster, NO_OBJECT_HANDLE, 2, b->GetHandle(), NO_OBJECT_HANDLE, 0, 0);
        else if (WorldObject* w = WorldObjectAt(g))
            gNetCommandBuffer.SendCastAbility(caster, NO_OBJECT_HANDLE, 1, NO_OBJECT_HANDLE, w->GetHandle(), 0, 0);
        else if (g.x != 0.0f || g.y != 0.0f)
            gNetCommandBuffer.SendCastAbility(caster, NO_OBJECT_HANDLE, 3, NO_OBJECT_HANDLE, NO_OBJECT_HANDLE, g.x,
                                              g.y);
        else
            return;  // the technique stays armed
        InterfaceManager::ArmTechnique(0, 0xFFFF);
        return;
    }
    if (hover >= 1 && hover <= 8) {
        if (u != nullptr)
            gNetCommandBuffer.SendTargetUnit(keys, u->GetHandle(), u->m_Position.x, u->m_Position.y);
        else if (b != nullptr)
            gNetCommandBuffer.SendTargetBuilding(keys, b->GetHandle(), g.x, g.y, 0);
        else if (const WorldObject* w = WorldObjectAt(g))
            gNetCommandBuffer.SendTargetWorldObject(keys, w->GetHandle(), w->m_Position.x, w->m_Position.y, 0);
        else
            gNetCommandBuffer.SendMove(keys, g.x, g.y);
        return;
    }
    switch (hover) {
    case kCursorMove:
        PlaceMoveMarker(g);
        gNetCommandBuffer.SendMove(keys, g.x, g.y);
        return;
    case kCursorPointOrder: {
        Building* own = SelectionManager::GetSelectedBuilding();
        if (own != nullptr && !own->IsDestroyed() && (g.x != 0.0f || g.y != 0.0f))
            gNetCommandBuffer.SendLaunchAt(own->GetHandle(), g.x, g.y);
        InterfaceManager::ArmOrder(4, 0);
        return;
    }
    case kCursorRepair:
        if (b != nullptr) {
            const uint16_t repair = InterfaceManager::GetArmedOrderKind() == 2 ? 1 : 0;
            gNetCommandBuffer.SendTargetBuilding(keys, b->GetHandle(), g.x, g.y, repair);
            InterfaceManager::ArmOrder(2, 0);
        }
        return;
    case kCursorGarrison:
    case kCursorPen:
    case 29:
    case kCursorDropWater:
    case kCursorDropRice:
    case kCursorStableHorse:
    case kCursorTrain:
    case kCursorManTower:
        if (b != nullptr)
            gNetCommandBuffer.SendTargetBuilding(keys, b->GetHandle(), g.x, g.y, 0);
        return;
    case kCursorFetchWater: {
        uint32_t body = 0;
        if (b != nullptr)
            gNetCommandBuffer.SendTargetBuilding(keys, b->GetHandle(), g.x, g.y, 0);
        else if (WaterBodyAt(g, &body))
            gNetCommandBuffer.SendGatherWaterAt(keys, static_cast<uint16_t>(body), g.x, g.y);
        else
            gNetCommandBuffer.SendMove(keys, g.x, g.y);
        return;
    }
    case kCursorUse:
    case kCursorPush:
    case kCursorGatherRice:
    case kCursorRiceOrder:
        if (const WorldObject* w = WorldObjectAt(g)) {
            const bool riceOrder = InterfaceManager::GetArmedOrderKind() == 3;
            gNetCommandBuffer.SendTargetWorldObject(keys, w->GetHandle(), w->m_Position.x, w->m_Position.y,
                                                    riceOrder ? 1 : 0);
            if (riceOrder)
                InterfaceManager::ArmOrder(3, 0);
        } else {
            gNetCommandBuffer.SendMove(keys, g.x, g.y);
        }
        return;
    case kCursorMount:
        if (b != nullptr && b->IsStable(1) && !b->IsStableEmpty())
            gNetCommandBuffer.SendTargetBuilding(keys, b->GetHandle(), g.x, g.y, 0);
        else if (u != nullptr)
            gNetCommandBuffer.SendTargetUnit(keys, u->GetHandle(), u->m_Position.x, u->m_Position.y);
        return;
    case kCursorTransfer:
    case kCursorHeal:
    case kCursorDeadUnit:
    case kCursorLeadHorse:
        if (u != nullptr)
            gNetCommandBuffer.SendTargetUnit(keys, u->GetHandle(), u->m_Position.x, u->m_Position.y);
        return;
    case kCursorRally:
    case kCursorGuard:
        if (hover == kCursorGuard && u != nullptr)
            gNetCommandBuffer.SendTargetUnit(keys, u->GetHandle(), u->m_Position.x, u->m_Position.y);
        else if (b != nullptr)
            gNetCommandBuffer.SendTargetBuilding(keys, b->GetHandle(), g.x, g.y, 0);
        else
            gNetCommandBuffer.SendMove(keys, g.x, g.y);
        return;
    default:
        gNetCommandBuffer.SendMove(keys, g.x, g.y);
        return;
    }
}

// --- Building placement --------------------------------------------------------------------------

void InterfaceMouse::BeginPlacement(int32_t kind)
{
    if (!sMouse.enabled)
        return;
    CancelPlacement();
    if (BuildingData::FindRow(kind) == nullptr)
        return;
    sPlacement.kind = kind;
    sPlacement.active = 1;
    sPlacement.valid = 0;
    sPlacement.cursor = kCursorNoPath;
    LoadGhost(kind);
    // The footprint the building will be made with: its model's footprint
    // box (its drawing box without one; the default box without a model).
    Z_Vector box, footprint;
    BuildingGeometry::GetModelExtents(sPlacement.ghost, &box, &footprint);
    sPlacement.footprintWidth = 2.0f * footprint.x;
    sPlacement.footprintDepth = 2.0f * footprint.y;
    if (sPlacement.ghost != nullptr)
        sPlacement.attachOffset = PlacementBoneOffset(sPlacement.ghost);
    if (sMouse.boxSelecting) {
        BoxSelect();
        sMouse.boxSelecting = 0;
    }
    sMouse.rightDragging = 0;
}

void InterfaceMouse::CancelPlacement()
{
    WorldModel::Free(sPlacement.ghost);
    sPlacement = Placement();
    ResetSmoothing();
}

int32_t InterfaceMouse::IsPlacing()
{
    return sPlacement.active;
}
int32_t InterfaceMouse::IsPlacementValid()
{
    return sPlacement.valid;
}
int32_t InterfaceMouse::IsPlacementHeldValid()
{
    return sPlacement.active && sPlacement.valid && ButtonHeld(sPlaceButton) ? 1 : 0;
}
int32_t InterfaceMouse::GetPlacementKind()
{
    return sPlacement.kind;
}
int32_t InterfaceMouse::GetPlacementCursor()
{
    return sPlacement.cursor;
}
Z_Vector InterfaceMouse::GetPlacementPosition()
{
    return sPlacement.position;
}
float InterfaceMouse::GetPlacementRotation()
{
    return sPlacement.rotation;
}
void InterfaceMouse::GetPlacementFootprint(float* width, float* depth)
{
    *width = sPlacement.footprintWidth;
    *depth = sPlacement.footprintDepth;
}
uint32_t InterfaceMouse::GetMarkerPassCount()
{
    return sMarkerPasses;
}

void InterfaceMouse::PlaceBuilding(uint32_t mods)
{
    const int32_t local = InterfaceLocalPlayer();
    const int32_t kind = sPlacement.kind;
    if (!sPlacement.active || !BuildingManager::IsKindOfPlayersClan(local, kind) ||
        BuildingManager::IsKindBarred(local, kind)) {
        if (sPlacement.active)
            ShellLog(Z_String("Placement ended: player %d may not build kind %d now", local, kind));
        CancelPlacement();
        return;
    }
    SoundManager::PlayUISound(local, 10, 0);
    const Z_Vector& p = sPlacement.position;
    const Z_Quaternion turn(0.0f, 0.0f, 1.0f, sPlacement.rotation);
    ShellLog(Z_String("Placement sent: kind %d at %.1f %.1f, footprint %.1f x %.1f, turned %.2f", kind, p.x, p.y,
                      sPlacement.footprintWidth, sPlacement.footprintDepth, sPlacement.rotation));
    gNetCommandBuffer.SendPlaceBuilding(static_cast<uint16_t>(kind), p.x, p.y, p.z, turn,
                                        sPlacement.footprintWidth * 0.5f, sPlacement.footprintDepth * 0.5f,
                                        static_cast<int32_t>(mods & NETKEY_SHIFT_MASK), static_cast<uint16_t>(mods));
    CancelPlacement();
}
