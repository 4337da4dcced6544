// Steering: the per-turn velocity of a moving unit. It seeks the current
// path node (or the formation point of a grouped unit), avoids the nearest
// unit or object ahead, and walks around buildings that lie across its way
// by inserting corner waypoints into the path. Everything is in the ground
// plane unless said otherwise; the look-ahead queries use small boxes, and
// nothing here allocates.
#include "UnitsAndBuildings/UnitSteering.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_MathFunc.h"

namespace {

// The small helpers are inlined by hand: the searches below call them per
// unit met.
[[gnu::always_inline]] inline Z_Vector Flat(const Z_Vector& v) { return Z_Vector(v.x, v.y, 0.0f); }
[[gnu::always_inline]] inline float FlatDot(const Z_Vector& a, const Z_Vector& b) { return a.x * b.x + a.y * b.y; }
[[gnu::always_inline]] inline float FlatLengthSquared(const Z_Vector& v) { return v.x * v.x + v.y * v.y; }
[[gnu::always_inline]] inline float FlatDistanceSquared(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The ground-plane unit vector of v; zero for a zero vector.
Z_Vector FlatUnit(const Z_Vector& v)
{
    const float l = std::sqrt(FlatLengthSquared(v));
    return l > 0.0f ? Z_Vector(v.x / l, v.y / l, 0.0f) : Z_Vector(0, 0, 0);
}

// Whether the angle of the cosine c is above the limit, whose cosine lies
// between lo and hi: the arc cosine (correctly rounded, so never farther
// than a hair from the true angle) is asked only between them, where the
// comparison of the cosines could not tell; below lo the angle is surely
// larger, above hi surely not. A c that is not a number is asked too.
[[gnu::always_inline]] inline bool AngleAbove(float c, float limit, float lo, float hi)
{
    if (c < lo)
        return true;
    if (c > hi)
        return false;
    return Z_AcosF(c) > limit;
}

Z_Vector Unit3(const Z_Vector& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Z_Vector(v.x / l, v.y / l, v.z / l) : Z_Vector(0, 0, 0);
}

// A building's collision box in the ground plane: centre, its two axes and
// half-extents along them.
struct SteerBox
{
    float cx = 0, cy = 0;
    float ux = 1, uy = 0;  // box x axis
    float vx = 0, vy = 1;  // box y axis
    float hx = 0, hy = 0;
};

int32_t SteerBoxOf(Building* b, SteerBox* out)
{
    Z_OrientedBox box;
    if (b == nullptr || !b->GetAttachmentTransform(6, 0, box))
        return 0;
    const Z_Quaternion& q = box.m_Rotation;
    out->cx = box.m_Centre.x;
    out->cy = box.m_Centre.y;
    out->ux = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    out->uy = 2.0f * (q.x * q.y + q.w * q.z);
    out->vx = 2.0f * (q.x * q.y - q.w * q.z);
    out->vy = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    const float lu = std::sqrt(out->ux * out->ux + out->uy * out->uy);
    const float lv = std::sqrt(out->vx * out->vx + out->vy * out->vy);
    if (lu <= 0.0f || lv <= 0.0f)
        return 0;
    out->ux /= lu, out->uy /= lu, out->vx /= lv, out->vy /= lv;
    out->hx = box.m_HalfExtents.x;
    out->hy = box.m_HalfExtents.y;
    return 1;
}

// The segment a -> b against the box: 1 and the entry parameter (0..1)
// when it crosses or touches it.
int32_t SteerSegmentCrossesBox(const SteerBox& box, const Z_Vector& a, const Z_Vector& b, float* entry)
{
    const float ax = a.x - box.cx, ay = a.y - box.cy;
    const float bx = b.x - box.cx, by = b.y - box.cy;
    const float p0[2] = {ax * box.ux + ay * box.uy, ax * box.vx + ay * box.vy};
    const float p1[2] = {bx * box.ux + by * box.uy, bx * box.vx + by * box.vy};
    const float h[2] = {box.hx, box.hy};
    float t0 = 0.0f, t1 = 1.0f;
    for (int32_t i = 0; i < 2; ++i) {
        const float d = p1[i] - p0[i];
        if (d == 0.0f) {
            if (p0[i] < -h[i] || p0[i] > h[i])
                return 0;
            continue;
        }
        float ta = (-h[i] - p0[i]) / d, tb = (h[i] - p0[i]) / d;
        if (ta > tb) {
            const float s = ta;
            ta = tb;
            tb = s;
        }
        if (ta > t0)
            t0 = ta;
        if (tb < t1)
            t1 = tb;
        if (t0 > t1)
            return 0;
    }
    if (entry != nullptr)
        *entry = t0;
    return 1;
}

// Distance from a point to the box (0 inside).
float SteerBoxDistance(const SteerBox& box, const Z_Vector& p)
{
    const float dx = p.x - box.cx, dy = p.y - box.cy;
    float lx = std::fabs(dx * box.ux + dy * box.uy) - box.hx;
    float ly = std::fabs(dx * box.vx + dy * box.vy) - box.hy;
    lx = lx > 0.0f ? lx : 0.0f;
    ly = ly > 0.0f ? ly : 0.0f;
    return std::sqrt(lx * lx + ly * ly);
}

// The corner k (0 (-,-), 1 (+,-), 2 (+,+), 3 (-,+)) grown by the margin.
Z_Vector SteerBoxCorner(const SteerBox& box, int32_t k, float margin)
{
    const float sx = (k == 1 || k == 2) ? 1.0f : -1.0f;
    const float sy = (k >= 2) ? 1.0f : -1.0f;
    const float a = sx * (box.hx + margin), b = sy * (box.hy + margin);
    return Z_Vector(box.cx + a * box.ux + b * box.vx, box.cy + a * box.uy + b * box.vy, 0.0f);
}

Building* SteerBuildingAt(uint32_t id)
{
    Building* b = BuildingManager::GetBuilding(id);
    return (b != nullptr && !b->IsFree()) ? b : nullptr;
}

// Whether the index may answer the rectangle (MayAnswerRect), told by the
// unit's clear box where the rectangle lies inside it and nothing was filed,
// moved or removed since: the blocks MayAnswerRect looks at for a rectangle
// lie among those it looks at for any rectangle that holds it. A clear
// rectangle has a wider box round it asked once, to tell the next ones.
bool SteerMayAnswerRect(const ProximityIndex& index, Unit::ClearBox& clear, const ProximityRect& r)
{
    const uint32_t changes = index.GetChangeCount();
    const bool ordered = r.x0 <= r.x1 && r.y0 <= r.y1;
    if (ordered && changes == clear.changes && r.x0 >= clear.x0 && r.x1 <= clear.x1 && r.y0 >= clear.y0 &&
        r.y1 <= clear.y1)
        return false;
    if (index.MayAnswerRect(r))
        return true;
    if (ordered) {
        const ProximityRect wide{r.x0 - 8.0f, r.y0 - 8.0f, r.x1 + 8.0f, r.y1 + 8.0f};
        if (!index.MayAnswerRect(wide))
            clear = Unit::ClearBox{wide.x0, wide.y0, wide.x1, wide.y1, changes};
    }
    return false;
}

// Whether the static objects' index may answer the rectangle, told by the
// unit's clear box where the rectangle lies inside it and the index was not
// built again since: objects are only ever taken out of a built index, so a
// box none reached stays clear.
bool SteerStaticMayAnswerRect(Unit::ClearBox& clear, const ProximityRect& r)
{
    const uint32_t builds = gStaticObjectIndex.GetBuildCount();
    if (!(r.x0 <= r.x1 && r.y0 <= r.y1))
        return true;
    if (builds == clear.changes && r.x0 >= clear.x0 && r.x1 <= clear.x1 && r.y0 >= clear.y0 && r.y1 <= clear.y1)
        return false;
    if (gStaticObjectIndex.MayAnswerRect(r.x0, r.y0, r.x1, r.y1))
        return true;
    // The map is dotted with trees: where the wide box meets some, a
    // narrower one still spares the next few turns' asks.
    for (const float margin : {8.0f, 2.0f}) {
        const ProximityRect wide{r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
        if (!gStaticObjectIndex.MayAnswerRect(wide.x0, wide.y0, wide.x1, wide.y1)) {
            clear = Unit::ClearBox{wide.x0, wide.y0, wide.x1, wide.y1, builds};
            break;
        }
    }
    return false;
}

// --- The nearest unit of a box ------------------------------------------------

// The units' pass of a nearest-unit search in no defined order: a unique
// nearest candidate is what the ordered visits keep too; of two tied for the
// nearest the one the ordered visits meet first is kept, as they would keep
// it. A NaN distance sets tied, and the ordered query decides. The search
// says which units it may take and their distance (MayTake), whether it has
// a nearest yet (HasNearest, its distance in best) and takes one (Take).
template <class Search>
struct NearestTally
{
    Search* search;
    bool tied;
    ProximityIndex::RectKeys keys;
    uint16_t nearestSlot;
    // The squared distance of the nearest so far: farther units cannot be
    // taken (see QueryRectNearFirst).
    float reachSquared = std::numeric_limits<float>::infinity();
};

// One unit of the units' pass (pool: the unit pool, null when there is
// none): 0 ends the pass (a NaN distance: the ordered query decides).
template <class Search>
[[gnu::always_inline]] inline int32_t NearestTallyUnit(NearestTally<Search>* t, Unit* pool, uint32_t id)
{
    Search* s = t->search;
    Unit* x = pool != nullptr ? pool + id : nullptr;
    float d2 = 0.0f;
    if (x == nullptr || !x->IsInUse() || !s->MayTake(x, &d2))
        return 1;
    if (!(d2 == d2)) {
        t->tied = true;
        return 0;
    }
    const uint16_t slot = static_cast<uint16_t>(x->m_ProximitySlot);
    if (s->HasNearest() && d2 == s->best && !gUnitProximity.VisitsBefore(t->keys, slot, t->nearestSlot))
        return 1;
    s->Take(x, d2);
    t->nearestSlot = slot;
    t->reachSquared = d2;
    return 1;
}

// The nearest unit in the rectangle as the ordered visits of `ordered` find
// it.
template <class Search>
void NearestUnitInRect(Search* s, const ProximityRect& rect, ProximityIndex::Callback ordered)
{
    const Search start = *s;
    NearestTally<Search> tally{s, false, gUnitProximity.GetRectKeys(rect), 0};
    Unit* const pool = UnitManager::GetUnit(0);
    gUnitProximity.VisitRectAnyOrderPassing(
        tally.keys,
        [&](uint16_t id) __attribute__((always_inline)) { return pool == nullptr || s->MightTake(pool + id); },
        [&](uint16_t id, uint16_t) __attribute__((always_inline)) { return NearestTallyUnit(&tally, pool, id); });
    if (!tally.tied)
        return;
    *s = start;
    gUnitProximity.QueryRect(ordered, s, rect);
}

// The same for a search that takes no unit farther from `from` than the
// nearest so far (from the first one it takes): the units nearest to it are
// looked at first, and cells of the index farther than the nearest found are
// passed over.
// With `ahead`, the search takes no unit behind `from` along that direction
// either (see QueryRectNearFirst).
// The search's MightTake(unit) is the first of MayTake's tests, by what
// reads least of the unit: a unit it turns away is passed over before its
// footprint is tested against the rectangle.
template <class Search>
void NearestUnitInRectFrom(Search* s, const ProximityRect& rect, const Z_Vector& from, ProximityIndex::Callback ordered,
                           const float* ahead = nullptr)
{
    const Search start = *s;
    NearestTally<Search> tally{s, false, gUnitProximity.GetRectKeys(rect), 0};
    Unit* const pool = UnitManager::GetUnit(0);
    gUnitProximity.VisitRectNearFirstPassing(
        tally.keys, from.x, from.y, &tally.reachSquared, ahead,
        [&](uint16_t id) __attribute__((always_inline)) { return pool == nullptr || s->MightTake(pool + id); },
        [&](uint16_t id, uint16_t) __attribute__((always_inline)) { return NearestTallyUnit(&tally, pool, id); });
    if (!tally.tied)
        return;
    *s = start;
    gUnitProximity.QueryRect(ordered, s, rect);
}

// --- Avoidance candidates ----------------------------------------------------

struct AvoidSearch
{
    Unit* mover;
    Z_Vector position;  // the body's
    Z_Vector toNode;    // N - body position
    float best;
    int32_t kind;       // 0 none, 1 unit, 2 world object, 3 static object
    Z_Vector found;
    float radius;
    GameObject* object;
    // What the tests of every unit met read of the mover, which the search
    // does not change: its place and its pathing group (null: none).
    float moverX, moverY;
    const PathingGroup* group;
    // The farthest a unit may stand and still be taken: the nearest's
    // distance, without end while there is none.
    float bound = std::numeric_limits<float>::infinity();

    [[gnu::always_inline]] inline bool MayTake(const Unit* x, float* d2) const;
    [[gnu::always_inline]] inline bool MightTake(const Unit* x) const;
    bool HasNearest() const { return kind != 0; }
    void Take(Unit* x, float d2)
    {
        best = d2;
        bound = d2;
        kind = 1;
        found = Z_Vector(x->m_Position.x, x->m_Position.y, 0.0f);
        radius = x->GetFootprintRadius();
        object = x;
    }
};

[[gnu::always_inline]] inline bool AvoidSkipsUnit(const Unit* m, const Unit* x)
{
    if (x == m || x == m->m_pRider || x == m->m_pMount)
        return true;
    if (!m->HasCollision() || !x->HasCollision())
        return true;
    if (x->m_pMount == m || x->m_pRider == m)
        return true;
    return m->m_pPathingGroup != nullptr && x->m_pPathingGroup == m->m_pPathingGroup;
}

void AvoidConsider(AvoidSearch* s, GameObject* o, int32_t kind, float radius)
{
    const Z_Vector rel(o->m_Position.x - s->position.x, o->m_Position.y - s->position.y, 0.0f);
    if (FlatDot(s->toNode, rel) <= 0.0f)
        return;
    const float d2 = FlatDistanceSquared(o->m_Position, s->mover->m_Position);
    if (s->kind != 0 && d2 >= s->best)
        return;
    s->best = d2;
    s->bound = d2;
    s->kind = kind;
    s->found = Z_Vector(o->m_Position.x, o->m_Position.y, 0.0f);
    s->radius = radius;
    s->object = o;
}

// Whether a unit met in the units' pass may still become the nearest: ahead
// of the body and not farther than the nearest so far (ties and NaN
// distances are left to the callers). Tested before AvoidSkipsUnit, which
// reads more of the unit and does not change the answer for a unit that
// cannot be taken anyway.
[[gnu::always_inline]] inline bool AvoidMayTake(const AvoidSearch* s, const Unit* x, float* d2)
{
    const Z_Vector rel(x->m_Position.x - s->position.x, x->m_Position.y - s->position.y, 0.0f);
    if (FlatDot(s->toNode, rel) <= 0.0f)
        return false;
    const float dx = x->m_Position.x - s->moverX, dy = x->m_Position.y - s->moverY;
    *d2 = dx * dx + dy * dy;
    // Without a nearest every distance passes, as one that is not a number
    // always does.
    return !(*d2 > s->bound);
}

[[gnu::always_inline]] inline bool AvoidSearch::MayTake(const Unit* x, float* d2) const
{
    return AvoidMayTake(this, x, d2) && !AvoidSkipsUnit(mover, x);
}

// A member of the mover's own pathing group is never taken (AvoidSkipsUnit):
// a group walking together meets its own members most, and they are passed
// over before their place is measured or their footprint tested.
[[gnu::always_inline]] inline bool AvoidSearch::MightTake(const Unit* x) const
{
    if (group != nullptr && x->m_pPathingGroup == group)
        return false;
    float d2 = 0.0f;
    return AvoidMayTake(this, x, &d2);
}

int32_t AvoidVisitUnit(uint32_t id, void* user)
{
    auto* s = static_cast<AvoidSearch*>(user);
    Unit* x = UnitManager::GetUnit(id);
    float d2 = 0.0f;
    if (x == nullptr || !x->IsInUse() || !s->MayTake(x, &d2))
        return 1;
    AvoidConsider(s, x, 1, x->GetFootprintRadius());
    return 1;
}

int32_t WorldObjectIsObstacle(const WorldObject* o)
{
    if (o->m_pKindRow == nullptr)
        return 0;
    const int32_t model = static_cast<int32_t>(o->m_pKindRow->c2);
    const void* row = model >= 0 ? gDatLoader.FindRow(DAT_Models, model) : nullptr;
    return (row != nullptr && static_cast<const DatModelsRow*>(row)->c3 != 0) ? 1 : 0;
}

int32_t AvoidVisitWorldObject(uint32_t id, void* user)
{
    auto* s = static_cast<AvoidSearch*>(user);
    WorldObject* o = ObjectManager::GetObject(id);
    if (o == nullptr || !WorldObjectIsObstacle(o))
        return 1;
    const float r = o->m_FootprintHalfExtents.x > o->m_FootprintHalfExtents.y ? o->m_FootprintHalfExtents.x
                                                                                : o->m_FootprintHalfExtents.y;
    AvoidConsider(s, o, 2, r);
    return 1;
}

int32_t AvoidVisitStaticObject(uint32_t id, void* user)
{
    auto* s = static_cast<AvoidSearch*>(user);
    StaticObject* o = StaticObjectManager::GetObject(id);
    if (o == nullptr || !o->IsObstacle())
        return 1;
    const float r = o->m_FootprintHalfExtents.x > o->m_FootprintHalfExtents.y ? o->m_FootprintHalfExtents.x
                                                                                : o->m_FootprintHalfExtents.y;
    AvoidConsider(s, o, 3, r);
    return 1;
}

// The nearest unit or building in the second box, other than the obstacle
// and the mover with its rider or mount.
struct BesideSearch
{
    Unit* mover;
    GameObject* obstacle;
    float best;
    GameObject* found;

    // Not farther than the nearest so far (tested first: it reads least of
    // the unit), and neither the obstacle nor the mover with its rider or
    // mount.
    [[gnu::always_inline]] bool MayTake(const Unit* x, float* d2) const
    {
        *d2 = FlatDistanceSquared(x->m_Position, mover->m_Position);
        if (found != nullptr && *d2 > best)
            return false;
        return !(x == obstacle || !x->HasCollision() || x == mover || x == mover->m_pRider || x == mover->m_pMount);
    }
    [[gnu::always_inline]] bool MightTake(const Unit* x) const
    {
        return !(found != nullptr && FlatDistanceSquared(x->m_Position, mover->m_Position) > best);
    }
    bool HasNearest() const { return found != nullptr; }
    void Take(Unit* x, float d2)
    {
        best = d2;
        found = x;
    }
};

void BesideConsider(BesideSearch* s, GameObject* o)
{
    const float d2 = FlatDistanceSquared(o->m_Position, s->mover->m_Position);
    if (s->found != nullptr && d2 >= s->best)
        return;
    s->best = d2;
    s->found = o;
}

int32_t BesideVisitUnit(uint32_t id, void* user)
{
    auto* s = static_cast<BesideSearch*>(user);
    Unit* x = UnitManager::GetUnit(id);
    if (x == nullptr || !x->IsInUse() || x == s->obstacle || !x->HasCollision())
        return 1;
    const Unit* m = s->mover;
    if (x == m || x == m->m_pRider || x == m->m_pMount)
        return 1;
    BesideConsider(s, x);
    return 1;
}

int32_t BesideVisitBuilding(uint32_t id, void* user)
{
    auto* s = static_cast<BesideSearch*>(user);
    Building* b = SteerBuildingAt(id);
    if (b == nullptr || b == s->obstacle)
        return 1;
    BesideConsider(s, b);
    return 1;
}

// --- Building look-ahead -------------------------------------------------------

struct CrossSearch
{
    Z_Vector from, to;
    float limit;  // crossings must lie nearer (squared) than this
    Building* exclude;
    Building* found;
    float best;
};

int32_t CrossVisitBuilding(uint32_t id, void* user)
{
    auto* s = static_cast<CrossSearch*>(user);
    Building* b = SteerBuildingAt(id);
    SteerBox box;
    if (b == nullptr || b == s->exclude || !SteerBoxOf(b, &box))
        return 1;
    float t = 0.0f;
    if (!SteerSegmentCrossesBox(box, s->from, s->to, &t))
        return 1;
    const Z_Vector hit(s->from.x + (s->to.x - s->from.x) * t, s->from.y + (s->to.y - s->from.y) * t, 0.0f);
    const float d2 = FlatDistanceSquared(hit, s->from);
    if (d2 >= s->limit || (s->found != nullptr && d2 >= s->best))
        return 1;
    s->best = d2;
    s->found = b;
    return 1;
}

Building* SteerFindCrossedBuilding(const Z_Vector& position, const Z_Vector& to, float limit, Building* exclude)
{
    if (!gBuildingProximity.IsInitialised())
        return nullptr;
    CrossSearch s{Flat(position), Flat(to), limit, exclude, nullptr, 0.0f};
    const ProximityRect rect{position.x - 12.0f, position.y - 12.0f, position.x + 12.0f, position.y + 12.0f};
    gBuildingProximity.QueryRect(CrossVisitBuilding, &s, rect);
    return s.found;
}

struct CornerSearch
{
    SteerBox* unused;
    Z_Vector node;
    float radius;
    int32_t count;
};

int32_t CornerVisitBuilding(uint32_t id, void* user)
{
    auto* s = static_cast<CornerSearch*>(user);
    if (s->count >= 2)
        return 1;
    SteerBox box;
    Building* b = SteerBuildingAt(id);
    if (b == nullptr || !SteerBoxOf(b, &box))
        return 1;
    if (SteerBoxDistance(box, s->node) <= s->radius)
        ++s->count;
    return 1;
}

// --- Clear lines -------------------------------------------------------------------

struct ClearLineSearch
{
    Z_Vector from, to;
    int32_t ranged;
    int32_t blocked;
};

int32_t ClearLineVisitBuilding(uint32_t id, void* user)
{
    auto* s = static_cast<ClearLineSearch*>(user);
    if (s->blocked)
        return 1;
    SteerBox box;
    Building* b = SteerBuildingAt(id);
    if (b == nullptr || !SteerBoxOf(b, &box) || !SteerSegmentCrossesBox(box, s->from, s->to, nullptr))
        return 1;
    // The target building itself does not hide a ranged target.
    if (s->ranged && SteerBoxDistance(box, s->to) <= 0.1f)
        return 1;
    s->blocked = 1;
    return 1;
}

// --- The line check --------------------------------------------------------------

struct LineWalk
{
    PathGenerator* generator;
    Z_Vector from;
    float w, h;
    int32_t answer;
};

int32_t LineVisitCell(int32_t column, int32_t row, int32_t, void* user)
{
    auto* s = static_cast<LineWalk*>(user);
    float x = 2.0f * static_cast<float>(column), y = 2.0f * static_cast<float>(row);
    x = x < 0.1f ? 0.1f : (x > s->w - 0.1f ? s->w - 0.1f : x);
    y = y < 0.1f ? 0.1f : (y > s->h - 0.1f ? s->h - 0.1f : y);
    s->answer = s->generator->CanReach(s->from, Z_Vector(x, y, 0.0f));
    return s->answer;
}

// The node a detour pushes or moves: position, directions and flags.
void SteerSetDetourNode(PathNode* n, const Z_Vector& at, const Z_Vector& direction, uint32_t blocked)
{
    n->m_Position = Z_Vector(at.x, at.y, 0.0f);
    n->m_Heading = direction;
    n->m_TravelDirection = direction;
    n->m_Detour = 1;
    n->m_CornerBlocked = blocked;
}

// Pushes a detour corner in front of the path. The path re-aims the node
// it pushes in front of; that node keeps its own detour flags.
void SteerPushCorner(Path* path, const Z_Vector& at, const Z_Vector& direction, uint32_t blocked)
{
    PathNode* front = path->GetCurrentNode();
    const uint32_t detour = front != nullptr ? front->m_Detour : 0;
    const uint32_t frontBlocked = front != nullptr ? front->m_CornerBlocked : 0;
    PathNode* pushed = path->PushFront(at);
    if (pushed == nullptr)
        return;
    if (front != nullptr) {
        front->m_Detour = detour;
        front->m_CornerBlocked = frontBlocked;
    }
    SteerSetDetourNode(pushed, at, direction, blocked);
}

}  // namespace

// --- The body -----------------------------------------------------------------------

UnitSteering::UnitSteering()
{
    static const float kDefaults[8] = {1.0f, 0.2f, 0.5f, 0.2f, 0.2f, 0.2f, 0.2f, 0.5f};
    SetParameters(kDefaults);
}

void UnitSteering::SetParameters(const float values[8])
{
    for (int32_t i = 0; i < 8; ++i)
        m_Params[i] = values[i];
}

void UnitSteering::Stop()
{
    m_Velocity = Z_Vector(0, 0, 0);
    m_Speed = 0.0f;
}

Z_Vector SteerSeek(const UnitSteering& body, const Z_Vector& point)
{
    const Z_Vector d = FlatUnit(Z_Vector(point.x - body.m_Position.x, point.y - body.m_Position.y, 0.0f));
    return d * body.GetMaxSpeed();
}

Z_Vector SteerAvoid(Unit* m, const PathNode* node, const Z_Vector& destination)
{
    const Z_Vector none(0, 0, 0);
    m->m_Avoiding = 0;
    if (m->m_pRider != nullptr)
        m->m_pRider->m_Avoiding = 0;
    if (m->m_pSteering == nullptr || node == nullptr)
        return none;
    UnitSteering& b = *m->m_pSteering;
    const Z_Vector bodyPos = Flat(b.m_Position);

    // The look-ahead box around the point the velocity reaches.
    const float cx = m->m_Position.x + b.m_Velocity.x, cy = m->m_Position.y + b.m_Velocity.y;
    const float half = 2.0f * b.m_Speed;
    AvoidSearch s{m,    bodyPos, Z_Vector(node->m_Position.x - bodyPos.x, node->m_Position.y - bodyPos.y, 0.0f),
                  0.0f, 0,       none,
                  0.0f, nullptr, m->m_Position.x,
                  m->m_Position.y, m->m_pPathingGroup};
    const ProximityRect rect{cx - half, cy - half, cx + half, cy + half};
    // Units behind the body are never taken (AvoidMayTake); the search
    // passes them over when it measures from the body's own place.
    const float ahead[2] = {s.toNode.x, s.toNode.y};
    const bool fromBody = bodyPos.x == m->m_Position.x && bodyPos.y == m->m_Position.y;
    if (gUnitProximity.IsInitialised())
        NearestUnitInRectFrom(&s, rect, m->m_Position, AvoidVisitUnit, fromBody ? ahead : nullptr);
    // The world objects and the buildings are few: most boxes hold none.
    if (SteerMayAnswerRect(gWorldObjectProximity, m->m_ClearOfWorldObjects, rect))
        gWorldObjectProximity.QueryRect(AvoidVisitWorldObject, &s, rect);
    if (gStaticObjectIndex.IsBuilt() && SteerStaticMayAnswerRect(m->m_ClearOfStaticObjects, rect))
        gStaticObjectIndex.QueryRect(AvoidVisitStaticObject, &s, cx - half, cy - half, cx + half, cy + half);
    if (s.kind == 0)
        return none;

    const Z_Vector o = s.found;
    const Z_Vector rel = o - bodyPos;
    const Z_Vector to = Z_Vector(node->m_Position.x, node->m_Position.y, 0.0f) - bodyPos;
    if (FlatLengthSquared(rel) == 0.0f || FlatLengthSquared(to) == 0.0f)
        return none;
    // The point of the line to the node nearest to the obstacle.
    const float toLength = std::sqrt(FlatLengthSquared(to));
    const float p = FlatDot(rel, to) / toLength;
    const Z_Vector nearest = to * (p / toLength);
    Z_Vector off = nearest - rel;
    const float r = m->GetFootprintRadius() + s.radius;
    if (off.x == 0.0f && off.y == 0.0f) {
        // Right on the line: pass on the left of the way (always in the way).
        off = Z_Vector(-to.y / toLength, to.x / toLength, 0.0f);
    } else if (FlatLengthSquared(off) > r * r) {
        return none;
    }
    off = FlatUnit(off) * r;

    // A neighbour beside the obstacle: aim between the two.
    const Z_Vector side = o + off;
    BesideSearch beside{m, s.object, 0.0f, nullptr};
    const ProximityRect box2{side.x - s.radius, side.y - s.radius, side.x + s.radius, side.y + s.radius};
    if (gUnitProximity.IsInitialised())
        NearestUnitInRect(&beside, box2, BesideVisitUnit);
    if (SteerMayAnswerRect(gBuildingProximity, m->m_ClearOfBuildings, box2))
        gBuildingProximity.QueryRect(BesideVisitBuilding, &beside, box2);
    if (beside.found != nullptr) {
        const Z_Vector y = Flat(beside.found->m_Position);
        const float d2 = FlatDot(to, y - Flat(m->m_Position));
        if (d2 > 0.0f)
            off = (y - o) * 0.5f;
    }

    Z_Vector steer = rel + off;
    steer.z = 0.0f;
    if (FlatLengthSquared(steer) > FlatDistanceSquared(destination, bodyPos))
        steer = Flat(destination) - bodyPos;
    const float maxSpeed = b.GetMaxSpeed();
    if (FlatLengthSquared(steer) > maxSpeed * maxSpeed)
        steer = FlatUnit(steer) * maxSpeed;
    m->m_Avoiding = 1;
    if (m->m_pRider != nullptr)
        m->m_pRider->m_Avoiding = 1;
    return Z_Vector(steer.x - b.m_Velocity.x, steer.y - b.m_Velocity.y, 0.0f);
}

void SteerKeepFormation(Unit* u, const PathNode* node, Z_Vector& seekPoint)
{
    if (u->m_pSteering == nullptr || node == nullptr)
        return;
    const Z_Vector& p = u->m_pSteering->m_Position;
    const Z_Vector a = Unit3(node->m_Position - p);
    const Z_Vector b = Unit3(u->m_SteerTarget - p);
    const float c = a.x * b.x + a.y * b.y + a.z * b.z;
    if (c >= 1.0f || c <= -1.0f)
        return;
    // 75 degrees or more (the cosine of 75 degrees is 0.2588): the arc
    // cosine is asked only near it, as in AngleAbove.
    if (c < 0.25f || (c <= 0.27f && Z_AcosF(c) >= 1.3089969f)) {
        u->m_FollowSteer = 0;
        return;
    }
    seekPoint = u->m_SteerTarget;
    u->m_FollowSteer = 1;
}

// --- Per-turn steering ---------------------------------------------------------------

void Unit::Steer(Unit* mover)
{
    if (m_pPath == nullptr || mover == nullptr || mover->m_pSteering == nullptr)
        return;
    UnitSteering& b = *mover->m_pSteering;
    b.m_Position = mover->m_Position;
    if (m_pSteering != nullptr)
        m_pSteering->m_Position = Z_Vector(mover->m_Position.x, mover->m_Position.y, 0.0f);
    const PathNode* n = m_pPath->GetCurrentNode();
    const PathNode* e = m_pPath->GetLastNode();
    if (n == nullptr || e == nullptr)
        return;
    const bool detour = n->m_Detour != 0;

    Z_Vector force(0, 0, 0);
    bool avoided = false;
    if (!((m_Avoiding == 0 && m_CheckCounter != 0) || detour)) {
        force = SteerAvoid(mover, n, e->m_Position);
        avoided = true;
    }
    Z_Vector seekPoint = n->m_Position;
    if ((!avoided || (force.x == 0.0f && force.y == 0.0f)) && m_pPathingGroup != nullptr && m_GroupArrived == 0 &&
        m_LineClear == 1 && !detour)
        SteerKeepFormation(this, n, seekPoint);

    Z_Vector sum = SteerSeek(b, seekPoint) + force;
    sum.z = 0.0f;
    // Sharp turns accelerate slowly.
    Z_Vector facing;
    GetForward(facing);
    const Z_Vector u = FlatUnit(sum);
    const float c = FlatDot(facing, u);
    // Above 45 degrees (its cosine 0.7071).
    if (c > -1.0f && c < 1.0f && AngleAbove(c, 0.7853982f, 0.70f, 0.72f))
        sum = sum * (detour ? 0.9f : 0.4f);

    b.m_Velocity += sum;
    b.m_Velocity.z = 0.0f;
    b.m_Speed = std::sqrt(FlatLengthSquared(b.m_Velocity));
    float limit = b.GetMaxSpeed();
    if (m_pPathingGroup != nullptr && m_pPathingGroup->m_Speed < limit)
        limit = m_pPathingGroup->m_Speed;
    if (b.m_Speed > limit) {
        b.m_Velocity = b.m_Speed > 0.0f ? b.m_Velocity * (limit / b.m_Speed) : Z_Vector(0, 0, 0);
        b.m_Speed = limit;
    }
    // Any velocity turns the unit (a velocity along an axis as well, or a
    // unit facing across it would walk on the wrong way).
    if (b.m_Velocity.x != 0.0f || b.m_Velocity.y != 0.0f)
        FacePoint(m_Position.x + b.m_Velocity.x, m_Position.y + b.m_Velocity.y, 0);
}

void Unit::UpdateSteerTarget()
{
    if (m_pPath == nullptr || m_pPath->GetCurrentNode() == nullptr || m_pPathingGroup == nullptr ||
        m_GroupArrived != 0)
        return;
    const PathNode* n = m_pPath->GetCurrentNode();
    Z_Vector o(m_FormationOffset.x, m_FormationOffset.y, 0.0f);
    const Z_Vector base(m_Position.x - o.x, m_Position.y - o.y, 0.0f);
    const Z_Vector d = Unit3(n->m_Position - m_Position);
    const bool zero = d.x == 0.0f && d.y == 0.0f && d.z == 0.0f;
    const bool north = d.x >= -0.01f && d.x <= 0.01f && d.y >= 0.99f && d.y <= 1.01f;
    if (!zero && !north) {
        const float s = Z_AcosF(d.y < -1.0f ? -1.0f : (d.y > 1.0f ? 1.0f : d.y));
        // z of (0, 1, 0) x d is -d.x.
        const float angle = -d.x >= 0.0f ? s : -s;
        if (m_GroupHeading == 0.0f)
            m_GroupHeading = angle;
        const float turn = angle - m_GroupHeading;
        const float c = Z_CosF(turn), sn = Z_SinF(turn);
        o = Z_Vector(o.x * c - o.y * sn, o.x * sn + o.y * c, 0.0f);
    }
    const Z_Vector ahead = FlatUnit(Z_Vector(n->m_Position.x - base.x, n->m_Position.y - base.y, 0.0f));
    Z_Vector t(n->m_Position.x + o.x + 10.0f * ahead.x, n->m_Position.y + o.y + 10.0f * ahead.y, 0.0f);

    // At least the footprint radius + 2.01 inside the map, on the line from
    // the unit's position.
    const float w = GetPathMapWidth(), h = GetPathMapHeight();
    if (w > 0.0f && h > 0.0f) {
        const float g = GetFootprintRadius() + 2.01f;
        const Z_Vector p(m_Position.x, m_Position.y, 0.0f);
        bool clamped = false;
        auto clampAxis = [&](int32_t axis, float bound) {
            const float from = axis == 0 ? p.x : p.y, to = axis == 0 ? t.x : t.y;
            if (to != from) {
                const float k = (bound - from) / (to - from);
                t = Z_Vector(p.x + (t.x - p.x) * k, p.y + (t.y - p.y) * k, 0.0f);
            }
            if (axis == 0)
                t.x = bound;
            else
                t.y = bound;
            clamped = true;
        };
        if (t.x < g)
            clampAxis(0, g);
        else if (t.x > w - g)
            clampAxis(0, w - g);
        if (t.y < g)
            clampAxis(1, g);
        else if (t.y > h - g)
            clampAxis(1, h - g);
        // A clamp can push the other coordinate out again; keep it inside.
        t.x = t.x < g ? g : (t.x > w - g ? w - g : t.x);
        t.y = t.y < g ? g : (t.y > h - g ? h - g : t.y);
        if (clamped && m_pPath->GetNodeCount() == 1 && FlatDistanceSquared(t, n->m_Position) > 400.0f)
            t = Z_Vector(n->m_Position.x, n->m_Position.y, 0.0f);
    }
    m_SteerTarget = t;
    CheckLine(1);
}

void Unit::CheckLine(int32_t forced)
{
    if (!forced && FlatDistanceSquared(m_Position, m_LineCheckPos) < 25.0f)
        return;
    PathGenerator* walker = gPathGenerators[PATHING_CATEGORY_WALKER];
    const float w = GetPathMapWidth(), h = GetPathMapHeight();
    int32_t answer = 1;
    if (walker != nullptr && w > 0.0f && h > 0.0f) {
        const Z_Vector p(m_Position.x, m_Position.y, 0.0f);
        const Z_Vector d = FlatUnit(Z_Vector(m_SteerTarget.x - p.x, m_SteerTarget.y - p.y, 0.0f));
        const Z_Vector a = p + d * 10.0f;
        LineWalk walk{walker, p, w, h, 1};
        WalkGridLine(p.x, p.y, a.x, a.y, 2.0f, 2.0f, LineVisitCell, &walk);
        answer = walk.answer;
    }
    m_LineClear = answer;
    m_LineCheckPos = m_Position;
    if (m_pRider != nullptr)
        m_pRider->m_LineClear = answer;
}

void Unit::CheckObstacles()
{
    if (FlatDistanceSquared(m_Position, m_ObstacleCheckPos) < 25.0f)
        return;
    AvoidBuildings();
    m_ObstacleCheckPos = m_Position;
}

void Unit::AvoidBuildings()
{
    if (!m_AvoidBuildings || m_pPath == nullptr)
        return;
    const PathNode* n = m_pPath->GetCurrentNode();
    if (n == nullptr || n->m_Detour)
        return;
    const Z_Vector p(m_Position.x, m_Position.y, 0.0f);
    const Z_Vector aim = m_pPathingGroup != nullptr ? m_SteerTarget : n->m_Position;
    const Z_Vector a = p + FlatUnit(Z_Vector(aim.x - p.x, aim.y - p.y, 0.0f)) * 12.0f;
    Building* first = SteerFindCrossedBuilding(p, a, FlatDistanceSquared(n->m_Position, p), nullptr);
    if (first == nullptr)
        return;
    DetourAroundBuilding(first);
    const PathNode* now = m_pPath != nullptr ? m_pPath->GetCurrentNode() : nullptr;
    if (now == nullptr)
        return;
    Building* second = SteerFindCrossedBuilding(p, Flat(now->m_Position), FlatDistanceSquared(now->m_Position, p),
                                                first);
    if (second != nullptr)
        DetourAroundBuilding(second);
}

void Unit::DetourAroundBuilding(Building* building)
{
    SteerBox box;
    if (m_pPath == nullptr || m_pPath->GetCurrentNode() == nullptr || !SteerBoxOf(building, &box))
        return;
    PathNode* nc = m_pPath->GetCurrentNode();
    Unit* mover = m_pMount != nullptr ? m_pMount : this;
    PathGenerator* generator = mover->m_pPathGenerator;
    const Z_Vector centre(box.cx, box.cy, 0.0f);
    const float w = std::sqrt(box.hx * box.hx + box.hy * box.hy) + 0.1f;
    const Z_Vector q = Flat(nc->m_Position);
    const Z_Vector self(m_Position.x, m_Position.y, 0.0f);
    Z_Vector ref = self;
    if (!SteerSegmentCrossesBox(box, ref, q, nullptr)) {
        nc->m_Detour = 1;
        return;
    }
    Z_Vector corner[4];
    int32_t visible[4], sees[4];
    auto walkable = [generator](const Z_Vector& from, const Z_Vector& to) {
        return generator == nullptr || generator->IsDirectWalkable(from, to);
    };
    auto computeVisible = [&]() {
        int32_t any = 0;
        for (int32_t k = 0; k < 4; ++k) {
            visible[k] = (!SteerSegmentCrossesBox(box, ref, corner[k], nullptr) && walkable(ref, corner[k])) ? 1 : 0;
            any |= visible[k];
        }
        return any;
    };
    int32_t anySees = 0;
    for (int32_t k = 0; k < 4; ++k) {
        corner[k] = SteerBoxCorner(box, k, 0.5f * 1.4142135f);
        sees[k] = (!SteerSegmentCrossesBox(box, corner[k], q, nullptr) && walkable(corner[k], q)) ? 1 : 0;
        anySees |= sees[k];
    }
    if (!computeVisible()) {
        ref = centre + FlatUnit(ref - centre) * w;
        computeVisible();
    }
    const auto far = [](const Z_Vector& a, const Z_Vector& b) { return FlatDistanceSquared(a, b) > 0.25f; };
    const auto blocked = [this](const Z_Vector& at) { return static_cast<uint32_t>(IsCornerBlocked(at)); };

    if (anySees) {
        int32_t single = -1;
        for (int32_t k = 0; k < 4 && single < 0; ++k)
            if (visible[k] && sees[k])
                single = k;
        if (single >= 0) {
            const Z_Vector& c = corner[single];
            if (far(c, q) && far(c, self)) {
                SteerPushCorner(m_pPath, c, FlatUnit(c - ref), blocked(c));
            }
            return;
        }
        int32_t bestI = -1, bestJ = -1;
        float bestCost = 0.0f;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t neighbours[2] = {(i + 3) % 4, (i + 1) % 4};
            for (int32_t j : neighbours) {
                if (!visible[i] || !sees[j])
                    continue;
                const Z_Vector v = (corner[i] - ref) + (q - corner[j]);
                const float cost = FlatLengthSquared(v);
                if (bestI < 0 || cost < bestCost) {
                    bestI = i, bestJ = j, bestCost = cost;
                }
            }
        }
        if (bestI < 0)
            return;
        const Z_Vector& ci = corner[bestI];
        const Z_Vector& cj = corner[bestJ];
        SteerPushCorner(m_pPath, cj, FlatUnit(cj - ci), blocked(cj));
        if (far(ci, self))
            SteerPushCorner(m_pPath, ci, FlatUnit(ci - ref), blocked(ci));
        return;
    }

    // No corner sees the node: go for the corner nearest to it.
    int32_t b = 0;
    for (int32_t k = 1; k < 4; ++k)
        if (FlatDistanceSquared(corner[k], q) < FlatDistanceSquared(corner[b], q))
            b = k;
    if (!visible[b]) {
        const int32_t prev = (b + 3) % 4, next = (b + 1) % 4;
        const int32_t via = visible[prev] ? prev : (visible[next] ? next : -1);
        if (via < 0)
            return;
        SteerSetDetourNode(nc, corner[b], FlatUnit(corner[b] - corner[via]), blocked(corner[b]));
        if (far(corner[via], self))
            SteerPushCorner(m_pPath, corner[via], FlatUnit(corner[via] - ref), blocked(corner[via]));
    } else if (far(corner[b], self)) {
        SteerSetDetourNode(nc, corner[b], FlatUnit(corner[b] - ref), blocked(corner[b]));
    }
}

int32_t Unit::IsCornerBlocked(const Z_Vector& node)
{
    if (!gBuildingProximity.IsInitialised())
        return 0;
    const Unit* body = m_pMount != nullptr ? m_pMount : this;
    CornerSearch s{nullptr, Flat(node), GetFootprintRadius(), 0};
    const float hx = body->m_FootprintHalfExtents.x, hy = body->m_FootprintHalfExtents.y;
    const ProximityRect rect{node.x - hx, node.y - hy, node.x + hx, node.y + hy};
    gBuildingProximity.QueryRect(CornerVisitBuilding, &s, rect);
    return s.count > 0 ? 1 : 0;
}

int32_t Unit::HasClearLine(const Z_Vector& from, const Z_Vector& to, int32_t ranged)
{
    if (const Terrain* t = gLevel.GetTerrain()) {
        float eye = 0.0f;
        if (m_pKindData != nullptr)
            std::memcpy(&eye, &m_pKindData->c37, 4);
        const Z_Vector a(from.x, from.y, t->GetHeight(from.x, from.y) + eye);
        const Z_Vector b(to.x, to.y, t->GetHeight(to.x, to.y) + 1.0f);
        Z_Vector hit, normal;
        if (t->IntersectRay(a, b, &hit, &normal))
            return 0;
    }
    if (!gBuildingProximity.IsInitialised())
        return 1;
    ClearLineSearch s{Flat(from), Flat(to), ranged, 0};
    const ProximityRect rect{from.x, from.y, to.x, to.y};
    gBuildingProximity.QueryRect(ClearLineVisitBuilding, &s, rect);
    return s.blocked ? 0 : 1;
}

int32_t Unit::HasLineOfSight(const Z_Vector& point, int32_t ranged)
{
    // The anchor only holds while the unit is engaged; a unit on its way
    // looks from where it stands.
    return HasClearLine(IsEngaged() ? m_AnchorPos : m_Position, point, ranged);
}

int32_t Unit::IsOnDetourNode() const
{
    if (m_pPath == nullptr || m_pPath->GetCurrentNode() == nullptr)
        return 0;
    return m_pPath->GetCurrentNode()->m_Detour != 0 ? 1 : 0;
}

void Unit::AfterPathChange()
{
    UpdateSteerTarget();
    AvoidBuildings();
}
