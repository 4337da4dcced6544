// The motion state of a unit: its path and generator, the steering body, the
// goal marker that reserves its stopping spot, keeping a moved unit on the
// map and on passable ground, and the walk or run choice with the animation
// rate whose root motion covers the steering speed.
#include <bit>
#include <cmath>
#include <cstring>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/RegionMatrix.h"
#include "World/Terrain.h"
#include "z_standard/Z_BoundBox.h"

namespace {

// The terrain's world size as the path pools recorded it, else the loaded
// terrain's; 0 without either.
void MotionMapSize(float* w, float* h)
{
    *w = GetPathMapWidth();
    *h = GetPathMapHeight();
    // The recorded size counts only when both sides are positive; otherwise both are replaced by
    // the terrain's.
    if (*w > 0.0f && *h > 0.0f)
        return;
    if (const Terrain* t = gLevel.GetTerrain()) {
        *w = static_cast<float>(t->GetWorldWidth());
        *h = static_cast<float>(t->GetWorldHeight());
    }
}

int32_t MotionCellPassable(const RegionMatrix* m, float x, float y)
{
    // Negative coordinates are turned away before the conversion, whose results are unsigned.
    // Cells past either dimension of the matrix count as impassable too.
    if (x < 0.0f || y < 0.0f)
        return 0;
    uint32_t column = 0, row = 0;
    Terrain::WorldToCell(x, y, &column, &row);
    if (column >= m->GetStride() || row >= m->GetSecondDimension())
        return 0;
    return m->Test(column, row);
}

// A free spot for a unit pushed where it cannot stand: the nearest one
// within 500 (radius 1, no other unit, no reach test).
int32_t MotionFreeSpot(Unit* u, const Z_Vector& around, Z_Vector* out)
{
    // The search works on a local copy, so the caller's point is untouched when nothing is found.
    Z_Vector spot = around;
    if (!FindFreeSpot(around, 1.0f, &spot, u, 500.0f, nullptr, 0, 0))
        return 0;
    *out = spot;
    return 1;
}

// Moves a point off impassable ground for the unit onto the nearest passable
// cell (or a free spot); 0 when the point was on passable ground already.
int32_t MoveOntoPassableCell(Unit* u, Z_Vector& p)
{
    const RegionMatrix* matrix = u->GetPassabilityMatrix();
    // The matrix decides when there is one; the generator is asked only without it. With neither,
    // the point counts as passable and stays where it is.
    if (matrix != nullptr) {
        if (MotionCellPassable(matrix, p.x, p.y))
            return 0;
    } else if (u->m_pPathGenerator == nullptr || u->m_pPathGenerator->IsPassable(p)) {
        return 0;
    }
    Z_Vector found;
    if ((u->m_pPathGenerator != nullptr && u->m_pPathGenerator->FindNearestPassable(p, &found)) ||
        MotionFreeSpot(u, p, &found)) {
        // Only x and y move; the height is left to the caller. When both searches fail the point
        // stays put, yet the result is still 1, because it reports bad ground and not a successful
        // move.
        p.x = found.x;
        p.y = found.y;
    }
    return 1;
}

}  // namespace

const float UNIT_STEERING_PARAMETERS[8] = {2.0f, 0.5f, 2.5f, 0.75f, 2.0f, 1.5f, 0.25f, 0.5f};

// --- Life cycle ---------------------------------------------------------------------

void Unit::InitMotion()
{
    // A path is handed back only while the pools are live; otherwise the pointer is just dropped.
    if (m_pPath != nullptr && ArePathPoolsLive())
        Path::Free(m_pPath);
    m_pPath = nullptr;
    const int32_t category = GetPathingCategory();
    m_pPathGenerator = gPathGenerators[category];
    m_SteeringBody = UnitSteering();
    m_SteeringBody.SetParameters(UNIT_STEERING_PARAMETERS);
    m_SteeringBody.Stop();
    // Points at the body inside this unit. Code that moves units treats a null pointer as "cannot
    // steer", so it is set only after the body has its parameters and is stopped.
    m_pSteering = &m_SteeringBody;
    m_AnimSpeed = 0.0f;
    m_pPathingGroup = nullptr;
    m_FormationOffset = Z_Vector(0, 0, 0);
    // Cached heights and cleared areas belong to the unit's earlier place, so they start empty
    // again.
    m_GroundCache = GroundCache();
    m_ClearOfWorldObjects = m_ClearOfBuildings = m_ClearOfStaticObjects = ClearBox();
}

void Unit::FreeSteering()
{
    // The body is a member, so there is nothing to delete. With the pointer null, the speed and
    // animation functions below skip this unit.
    m_pSteering = nullptr;
}

void Unit::ResetMotion()
{
    // A path still held goes back to its pool rather than being lost.
    if (m_pPath != nullptr && ArePathPoolsLive())
        Path::Free(m_pPath);
    // Has to run before the marker's position and extents are cleared further down, so that the
    // marker is out of the proximity index while its fields change.
    RemoveGoalMarkers();
    m_pPath = nullptr;
    m_pPathGenerator = nullptr;
    m_pSteering = nullptr;
    m_SteeringBody = UnitSteering();
    m_AnimSpeed = 0.0f;
    m_pPathingGroup = nullptr;
    m_FormationOffset = m_GroupPos = m_SteerTarget = Z_Vector(0, 0, 0);
    m_LineCheckPos = m_ObstacleCheckPos = Z_Vector(0, 0, 0);
    m_GroupHeading = 0.0f;
    m_GroupArrived = 0;
    // These three flags start at 1, unlike the rest: the line is taken as clear until a check says
    // otherwise.
    m_LineClear = 1;
    m_FollowSteer = 1;
    m_AvoidBuildings = 1;
    m_Avoiding = 0;
    m_FootprintRadius = 0.0f;
    m_StepStartPos = m_StepSteerPos = m_StepEndPos = Z_Vector(0, 0, 0);
    m_SpecialAnimState = 0;
    m_GoalMarker.m_Position = Z_Vector(0, 0, 0);
    m_GoalMarker.m_FootprintHalfExtents = Z_Vector(0, 0, 0);
    m_GroundCache = GroundCache();
    m_ClearOfWorldObjects = m_ClearOfBuildings = m_ClearOfStaticObjects = ClearBox();
}

void Unit::UpdateFootprintRadius()
{
    const float hx = m_FootprintHalfExtents.x, hy = m_FootprintHalfExtents.y;
    // Half the diagonal of the footprint, so the circle reaches its corners: half extents of 0.3
    // and 0.4 give 0.5. To be called again whenever the extents change.
    m_FootprintRadius = std::sqrt(hx * hx + hy * hy);
}

int32_t Unit::GetPathingCategory() const
{
    // A unit with a mount is planned for as its mount, whether or not the riding flag is set.
    const Unit* u = m_pMount != nullptr ? m_pMount : this;
    return UnitKindData::GetPathingCategory(u->m_pKindData);
}

const RegionMatrix* Unit::GetPassabilityMatrix() const
{
    const Unit* u = (m_pMount != nullptr && m_Riding) ? m_pMount : this;
    const int32_t category = u->GetPathingCategory();
    return gLevel.GetPathingCategoryObject(category);
}

// --- Path -----------------------------------------------------------------------------

Path* Unit::Replan(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator, int32_t skipReachCheck)
{
    // The old path goes first, so a null generator or a failed plan leaves the unit with no path
    // instead of its former route. Neither point may refer into the old path.
    if (m_pPath != nullptr && ArePathPoolsLive())
        Path::Free(m_pPath);
    m_pPath = generator != nullptr ? Path::Create(from, to, generator, skipReachCheck) : nullptr;
    // Runs only for a path that was really made; callers learn of failure from the null result.
    if (m_pPath != nullptr)
        AfterPathChange();
    return m_pPath;
}

// Drops the next node and tells whether any remain: a path of three nodes gives 1, 1 and then 0.
// The emptied path stays with the unit until ClearPath, Replan or a reset gives it back.
int32_t Unit::AdvancePathNode()
{
    if (m_pPath == nullptr || m_pPath->GetNodeCount() == 0)
        return 0;
    m_pPath->PopNode();
    AfterPathChange();
    return m_pPath->GetNodeCount() != 0 ? 1 : 0;
}

void Unit::ClearPath()
{
    // Also ends the group arrival and the reservation of the stopping spot, so that others are not
    // kept away from a goal this unit has given up.
    if (m_pPath != nullptr && ArePathPoolsLive())
        Path::Free(m_pPath);
    m_pPath = nullptr;
    m_GroupArrived = 0;
    RemoveGoalMarkers();
}

void Unit::SetGoalMarker(const Z_Vector& point)
{
    if (!gGoalMarkerProximity.IsInitialised())
        return;
    // A marker already filed is taken out before its position changes, so the unit has at most one
    // entry in the index.
    if (m_GoalMarker.IsInProximityIndex())
        gGoalMarkerProximity.RemoveObject(&m_GoalMarker);
    // The marker is a point on the ground plane: no height and no extents. It is filed under the
    // unit's pool index.
    m_GoalMarker.m_Position = Z_Vector(point.x, point.y, 0.0f);
    m_GoalMarker.m_FootprintHalfExtents = Z_Vector(0, 0, 0);
    gGoalMarkerProximity.AddObject(&m_GoalMarker, GetPoolIndex());
}

void Unit::RemoveGoalMarkers()
{
    if (!gGoalMarkerProximity.IsInitialised())
        return;
    if (m_GoalMarker.IsInProximityIndex())
        gGoalMarkerProximity.RemoveObject(&m_GoalMarker);
    // The mount has a marker of its own; taking it out as well keeps a rider's old goal from
    // staying reserved through the horse.
    if (m_pMount != nullptr && m_pMount->m_GoalMarker.IsInProximityIndex())
        gGoalMarkerProximity.RemoveObject(&m_pMount->m_GoalMarker);
}

// --- Staying on the map ------------------------------------------------------------

void Unit::KeepOnMap(Z_Vector& p)
{
    // Without a loaded map (no path pools) there is nothing to keep to.
    if (!ArePathPoolsLive())
        return;
    float w = 0.0f, h = 0.0f;
    MotionMapSize(&w, &h);
    if (w <= 0.0f || h <= 0.0f)
        return;
    // The band ends 0.1 short of the far edges. On a map 100 wide, x = 99.95 is already outside
    // and, if no spot is found, is clamped to 99.9.
    if (p.x >= 0.0f && p.x <= w - 0.1f && p.y >= 0.0f && p.y <= h - 0.1f)
        return;
    Z_Vector found;
    // The generator's nearest passable point is preferred; the free-spot search runs only without
    // a generator or when that fails.
    if ((m_pPathGenerator != nullptr && m_pPathGenerator->FindNearestPassable(p, &found)) ||
        MotionFreeSpot(this, p, &found)) {
        p.x = found.x;
        p.y = found.y;
        // The position has just jumped, so a unit that follows a path or carries a rider has its
        // line checked again from the new place.
        if (m_pPath != nullptr || m_pRider != nullptr)
            CheckLine(1);
    }
    // Whatever was found, the position ends inside the map band.
    p.x = p.x < 0.0f ? 0.0f : (p.x > w - 0.1f ? w - 0.1f : p.x);
    p.y = p.y < 0.0f ? 0.0f : (p.y > h - 0.1f ? h - 0.1f : p.y);
}

void Unit::KeepPrevPosOnMap()
{
    // Without a loaded map (no path pools) there is nothing to keep to.
    if (!ArePathPoolsLive())
        return;
    float w = 0.0f, h = 0.0f;
    MotionMapSize(&w, &h);
    // A reference, so the corrections below go straight into the member. Unlike KeepOnMap, this
    // asks for no line check, as the current position has not moved.
    Z_Vector& p = m_PrevPos;
    if (w <= 0.0f || h <= 0.0f || (p.x >= 0.0f && p.x <= w - 0.1f && p.y >= 0.0f && p.y <= h - 0.1f))
        return;
    Z_Vector found;
    if ((m_pPathGenerator != nullptr && m_pPathGenerator->FindNearestPassable(p, &found)) ||
        MotionFreeSpot(this, p, &found)) {
        p.x = found.x;
        p.y = found.y;
    }
    // Applied even when both searches failed: x = -3 ends at 0.
    p.x = p.x < 0.0f ? 0.0f : (p.x > w - 0.1f ? w - 0.1f : p.x);
    p.y = p.y < 0.0f ? 0.0f : (p.y > h - 0.1f ? h - 0.1f : p.y);
}

void Unit::KeepOnPassableCell(Z_Vector& p)
{
    // Without a loaded map (no path pools) there is nothing to keep to.
    if (!ArePathPoolsLive() || !MoveOntoPassableCell(this, p))
        return;
    // The straight line held for the old position, so it no longer counts as clear, for the unit
    // or for its rider. This also happens when no better spot was found.
    m_LineClear = 0;
    if (m_pRider != nullptr)
        m_pRider->m_LineClear = 0;
}

void Unit::KeepPrevPosOnPassableCell()
{
    // Without a loaded map (no path pools) there is nothing to keep to.
    if (ArePathPoolsLive())
        MoveOntoPassableCell(this, m_PrevPos);
}

// --- Walk and run -------------------------------------------------------------------

void Unit::SelectMoveSpeed(Unit* mover, Order* order, GameObject* target, int32_t near, float distance)
{
    if (order == nullptr || order->m_Kind != ORDER_MOVE || mover == nullptr || mover->m_pSteering == nullptr)
        return;
    (void)target;
    int32_t run = 0;
    // A modifier, or being near with a priority other than 2, asks for a run. It is granted if the
    // low 16 bits of the value at 32 are not 0xFFFF, or else if the distance is above 3: with
    // 0xFFFF, 2.5 walks and 4 runs.
    if (order->m_Modifier != 0 || (near && order->m_Priority != 2))
        run = (static_cast<uint16_t>(order->GetInt(32)) != 0xFFFF || distance > 3.0f) ? 1 : 0;
    const Order* below = GetOrderBelow();
    // A move order underneath can turn a walk into a run through its modifier, but does not take a
    // run away.
    if (below != nullptr && below->m_Kind == ORDER_MOVE)
        run = (below->m_Modifier != 0 || run) ? 1 : 0;
    // Decided last, so a peasant carrying water or rice walks whatever the orders ask.
    if (IsPeasantKind(m_Kind) && (m_Water > 0 || m_Rice > 0))
        run = 0;
    // The load and the orders are this unit's, while the speeds and the steering body are the
    // mover's.
    mover->m_pSteering->SetMaxSpeed(run ? UnitManager::GetRunSpeed(mover) : UnitManager::GetWalkSpeed(mover));
}

void Unit::SelectMoveAnimation(Unit* mover, Order* order)
{
    if (order == nullptr || order->m_Kind != ORDER_MOVE || mover == nullptr || mover->m_pSteering == nullptr)
        return;
    // Changes the order itself, so later speed choices for it no longer see the modifier.
    if (m_Kind == 3 && !m_Riding && m_Stamina == 0)
        order->m_Modifier = 0;
    // -1 means not tested yet. The first call that needs the answer stores it here and the second
    // reuses it.
    int32_t wounded = -1;
    const int32_t walk = mover->ChooseAnimation(28, &wounded);
    const int32_t run = mover->ChooseAnimation(20, &wounded);
    const int32_t current = GetAnimation();
    const float s = mover->m_pSteering->m_Speed;
    const float v = UnitManager::GetWalkSpeed(mover);
    bool running;
    // Two thresholds keep the gait from flickering. With a walk speed of 2, a walking unit starts
    // to run at 2.8 and a running one falls back at 2.2; at 2.5 either keeps what it plays.
    if (current == walk && walk >= 0) {
        running = s >= 1.4f * v;
    } else if (current == run && run >= 0) {
        // A move order underneath with its modifier set keeps the run going at any speed.
        const Order* below = GetOrderBelow();
        running = (below != nullptr && below->m_Kind == ORDER_MOVE && below->m_Modifier != 0) || s > 1.1f * v;
    } else {
        running = s >= 1.4f * v;
    }
    if (mover->m_Riding && mover->m_pRider != nullptr) {
        Unit* rider = mover->m_pRider;
        const int32_t wanted = running ? 48 : 53;
        // Compared with the resolved state, not with 48 or 53 directly: a rider showing a
        // substitute such as 54 would otherwise be given a new request on every call.
        if (rider->GetAnimation() != rider->ChooseAnimation(wanted)) {
            AnimRequest r;
            r.State = wanted;
            rider->SetAnimation(r);
        }
    }
    const int32_t choice = running ? run : walk;
    if (current != choice || choice < 0) {
        AnimRequest r;
        r.State = running ? 20 : 28;
        // The mover is compared separately, because current was read from this unit, which need
        // not be the mover.
        if (mover->GetAnimation() != choice)
            mover->SetAnimation(r);
    }
}

float Unit::GetGroundHeightAt(const Terrain* terrain, float x, float y) const
{
    if (terrain == nullptr)
        return 0.0f;
    GroundCache& c = m_GroundCache;
    // The key is the exact bit pattern, so 0.0 and -0.0 differ, which costs no more than a fresh
    // look-up. The height is reused until the terrain pointer or the coordinates change or the
    // cache is reset, so it relies on the ground under a standing unit keeping its height.
    const uint32_t bx = std::bit_cast<uint32_t>(x), by = std::bit_cast<uint32_t>(y);
    if (c.terrain != terrain || c.x != bx || c.y != by) {
        c.height = terrain->GetHeight(x, y);
        c.terrain = terrain;
        c.x = bx;
        c.y = by;
    }
    return c.height;
}

float Unit::GetTerrainSpeedFactor(Unit* mover)
{
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr || mover == nullptr)
        return 1.0f;
    // Both sample points are held 0.01 inside the far edges so that the terrain look-ups stay on
    // the map.
    const float w = static_cast<float>(t->GetWorldWidth()) - 0.01f;
    const float h = static_cast<float>(t->GetWorldHeight()) - 0.01f;
    auto clampX = [w](float x) { return x < 0.0f ? 0.0f : (x > w ? w : x); };
    auto clampY = [h](float y) { return y < 0.0f ? 0.0f : (y > h ? h : y); };
    Z_Vector forward;
    mover->GetForward(forward);
    const float px = clampX(mover->m_Position.x), py = clampY(mover->m_Position.y);
    const float ax = clampX(mover->m_Position.x + forward.x), ay = clampY(mover->m_Position.y + forward.y);
    const float ground = mover->GetGroundHeightAt(t, px, py);
    // Only the unit's own spot goes through the cache, which holds a single entry; the point ahead
    // would push it out each time.
    const float dh = t->GetHeight(ax, ay) - ground;
    const float up = mover->GetUphillFactor(), down = mover->GetDownhillFactor();
    constexpr float kTan30 = 0.57735f;
    // The height difference one forward step ahead is scaled so that 0.57735, a 30 degree slope
    // for a step of length 1, gives the full factor. With up = 0.5, a rise of 0.57735 gives 0.5
    // and half of it 0.75. With down = 1.2, a drop of 0.57735 gives 1.2.
    float f = dh >= 0.0f ? dh * (up - 1.0f) / kTan30 + 1.0f : 1.0f - dh * (down - 1.0f) / kTan30;
    // Steeper slopes have no further effect. The uphill factor is the floor and the downhill
    // factor the ceiling, so the first must not exceed the second.
    if (f < up)
        f = up;
    if (f > down)
        f = down;
    float depth = 0.0f;
    // The water's effect grows with depth: a factor of 0.6 gives 0.8 at depth 0.5 and 0.6 at depth
    // 1.
    if (t->GetWaterDepthOver(px, py, ground, &depth) && depth > 0.0f)
        f *= (mover->GetWaterFactor() - 1.0f) * depth + 1.0f;
    f *= mover->GetTerrainTypeFactor(t->GetTerrainTypeAt(px, py));
    // Deep water can push the product below zero (factor 0.6 at depth 3 gives -0.2), which ends as
    // 0 here.
    return f < 0.0f ? 0.0f : (f > 10.0f ? 10.0f : f);
}

void Unit::UpdateMoveAnimationRate(Unit* mover)
{
    if (mover == nullptr || mover->m_pSteering == nullptr)
        return;
    // Scales the playback so the root motion matches the ground covered: terrain factor 0.8,
    // steering speed 3 and animation speed 2 give 1.2. An animation speed of 0 gives 0 instead of
    // a division by zero.
    const float rate = mover->m_AnimSpeed != 0.0f
                           ? GetTerrainSpeedFactor(mover) * mover->m_pSteering->m_Speed / mover->m_AnimSpeed
                           : 0.0f;
    mover->SetPlaybackFactor(rate);
}

int32_t Unit::ChooseAnimation(int32_t a)
{
    int32_t wounded = -1;
    return ChooseAnimation(a, &wounded);
}

// Turns a requested state into one the model can play. The substitutions run in a fixed order,
// each on the result of the one before: mount, load, wounds, stamina, special state, fallbacks. A
// peasant with rice asking for 20 gets 64, which the wound and stamina steps then leave alone. The
// result is -1 without a model or when no playable state is found.
int32_t Unit::ChooseAnimation(int32_t a, int32_t* wounded)
{
    if (m_pModel == nullptr || a < 0)
        return -1;
    if (m_Riding && m_pMount != nullptr) {
        const void* row = gDatLoader.FindRow(DAT_UnitAnimStates, a);
        const int32_t mounted =
            row != nullptr ? static_cast<int32_t>(static_cast<const DatUnitAnimStatesRow*>(row)->c6) : -1;
        // Rows without a variant hold 0 (tables written with defaults).
        if (mounted > 0 && mounted < 72)
            a = mounted;
    }
    if (IsPeasantKind(m_Kind)) {
        // Rice is looked at before water, so a peasant with both shows the rice state.
        if (a == 28 || a == 20)
            a = m_Rice > 0 ? 64 : (m_Water > 0 ? 70 : a);
        else if (a == 10)
            a = m_Rice > 0 ? 61 : (m_Water > 0 ? 65 : a);
    }
    // Only these states have a wounded variant: the test is asked for them
    // alone.
    if ((a == 10 || a == 39 || a == 28 || a == 20 || a == 53) &&
        (*wounded >= 0 ? *wounded : (*wounded = IsBadlyWounded())) != 0) {
        if (a == 10)
            a = 11;
        else if (a == 39)
            a = 40;
        else if (a == 28 || a == 20)
            a = 29;
        else if (a == 53)
            a = 54;
    }
    // Without stamina the running states become their walking ones. This follows the wound step,
    // so a 48 turned into 53 here is not changed to 54.
    if (m_Stamina == 0) {
        if (a == 20)
            a = 28;
        else if (a == 48)
            a = 53;
    }
    // A special state (a rider's fall) overrides every request, the
    // mounted variant included.
    if (m_SpecialAnimState == 36 || m_SpecialAnimState == 38)
        a = m_SpecialAnimState;
    // The fallback chain; a chain that loops ends like a missing one.
    const int32_t count = GetAnimationStateCount();
    // The range is tested before the model is asked, so HasState sees valid indices only. A chain
    // in which two states name each other stops after 72 steps.
    for (int32_t steps = 0; a >= 0 && (a >= count || !UnitModel::HasState(m_pModel, a)); ++steps) {
        if (steps >= 72)
            return -1;
        a = GetAnimationFallback(a);
    }
    return a;
}

int32_t Unit::GetAnimationFallback(int32_t state)
{
    const void* row = gDatLoader.FindRow(DAT_UnitAnimStates, state);
    if (row == nullptr)
        return -1;
    // Rows without a fallback hold -1, or 0 when written with defaults.
    const int32_t fallback = static_cast<int32_t>(static_cast<const DatUnitAnimStatesRow*>(row)->c7);
    // State 0 can therefore not serve as a fallback.
    return fallback > 0 ? fallback : -1;
}

// --- Tests of the unit's situation --------------------------------------------------

int32_t Unit::IsBadlyWounded() const
{
    const DatWorldVariablesRow* wv =
        static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    const int32_t maxHealth = GetMaxHealth();
    if (wv == nullptr || maxHealth <= 0)
        return 0;
    // health / (max x 65536) in 16.16 against round(p x 65536) x 655.
    const int64_t ratio = (static_cast<int64_t>(m_Health) << 16) / (static_cast<int64_t>(maxHealth) << 16);
    // The limit of the last share asked for, by its bits (the share is a
    // constant of the game's data).
    static uint32_t sShareBits = 0;
    static int64_t sLimit = 0;
    static bool sLimitKnown = false;
    const float p = wv->c8;
    // The limit is shared by all units and worked out again only when the share changes. The
    // separate flag is needed for the first call, since a share of 0.0 has the same bits as the
    // initial value.
    if (!sLimitKnown || std::bit_cast<uint32_t>(p) != sShareBits) {
        // A share of 0.25 becomes 16384, and 16384 x 655 / 65536 is cut to 163: a ratio of 162
        // counts as badly wounded, 163 does not.
        sLimit = static_cast<int64_t>(std::floor(static_cast<double>(p) * 65536.0 + 0.5)) * 655 / 65536;
        sShareBits = std::bit_cast<uint32_t>(p);
        sLimitKnown = true;
    }
    return ratio < sLimit ? 1 : 0;
}

// Tells whether the order beneath the current one is a task that the move serves. Some kinds
// qualify by themselves; others depend on their target still being valid.
int32_t Unit::IsMoveForTask()
{
    const Order* below = GetOrderBelow();
    if (below == nullptr)
        return 0;
    switch (below->m_Kind) {
    case 6: case 9: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
    case 21: case 22: case 24: case 25: case 30: case 35: case 43: case 44:
        return 1;
    case ORDER_ATTACK: {
        if (below->GetInt(28) != OBJECT_CLASS_BUILDING)
            return 0;
        const uint16_t handle = static_cast<uint16_t>(below->GetInt(32));
        Building* b = BuildingManager::GetBuilding(HandleToIndex(handle));
        // Building slots are found by index, so the full handle is compared to notice that another
        // building now has the slot.
        if (b == nullptr || b->GetHandle() != handle || b->IsDead())
            return 0;
        // Only a melee fighter walks into the building's slot.
        return IsMeleeFighter();
    }
    case ORDER_HORSE: {
        const int32_t mode = below->GetInt(24);
        if (mode == 21 || mode == 22)
            return 1;
        // This mode counts only while the partner still holds its own order to catch the horse.
        if (mode == 19)
            return (m_pPartner != nullptr && m_pPartner->HasOrder(ORDER_CATCH_HORSE)) ? 1 : 0;
        return 0;
    }
    case 23: case 27: case 28: case 34: case 45: {
        // These orders keep the building's handle at 20, not at 32 as the attack order does. The
        // building must also accept this unit as a visitor.
        const uint16_t handle = static_cast<uint16_t>(below->GetInt(20));
        Building* b = BuildingManager::GetBuilding(HandleToIndex(handle));
        return (b != nullptr && b->GetHandle() == handle && !b->IsDead() && b->AcceptsVisitor(this)) ? 1 : 0;
    }
    default:
        return 0;
    }
}
