#include "UnitsAndBuildings/FreeSpot.h"

#include <cfloat>
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/PathingRegionMap.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"

namespace {

constexpr uint16_t kNoIgnoredUnit = 0xFFFF;
constexpr float kDetourLimit = 50.0f;
constexpr float kRadiansToTenths = 57.29578f * 10.0f;
// Rings are spaced by the spot radius; a radius this small or smaller (a
// body without a footprint) spaces them by this instead, so a search always
// ends.
constexpr float kSmallestRingStep = 0.5f;

// The state of one spot test, read by the object callbacks.
struct SpotSearchState
{
    int32_t blocked = 0;
    Z_Vector centre;
    float radius = 0.0f;
    int32_t ignoreMoving = 0;
    uint16_t ignored[4] = {kNoIgnoredUnit, kNoIgnoredUnit, kNoIgnoredUnit, kNoIgnoredUnit};
};

SpotSearchState sSpot;

float SpotBodyRadius(const Unit* unit)
{
    return unit->GetFootprintRadius();
}

PathGenerator* SpotGenerator(const Unit* unit)
{
    return unit->m_pPathGenerator;
}

const PathingRegionMap* WalkerRegions()
{
    return gLevel.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
}

uint16_t SpotPoolIndex(const Unit* unit)
{
    return unit != nullptr ? static_cast<uint16_t>(unit->GetPoolIndex()) : kNoIgnoredUnit;
}

// The unit's mount, or its reserved horse when it has none.
uint16_t SpotHorseIndex(const Unit* unit)
{
    if (unit == nullptr)
        return kNoIgnoredUnit;
    if (unit->GetMount() != nullptr)
        return SpotPoolIndex(unit->GetMount());
    return SpotPoolIndex(unit->GetReservedHorse());
}

bool IsIgnoredUnit(uint32_t index)
{
    for (uint16_t i : sSpot.ignored)
        if (i != kNoIgnoredUnit && i == index)
            return true;
    return false;
}

Unit* SpotUnitAt(uint32_t index)
{
    return index < UNIT_POOL_CAPACITY ? UnitManager::GetUnit(index) : nullptr;
}

bool WithinBody(const Z_Vector& at, float bodyRadius)
{
    const float reach = bodyRadius + sSpot.radius;
    return sSpot.centre.DistanceSquared2D(at) <= reach * reach;
}

// The unit with the id, when it may stand in the way of the spot under test
// (whatever the spot): not ignored, in use, colliding, not passing by, alive.
Unit* SpotBodyOf(uint32_t id)
{
    if (IsIgnoredUnit(id))
        return nullptr;
    Unit* unit = SpotUnitAt(id);
    if (unit == nullptr || !unit->IsInUse() || !unit->HasCollision())
        return nullptr;
    if (sSpot.ignoreMoving && unit->GetCurrentOrderKind() == ORDER_MOVE)
        return nullptr;
    if (IsObjectDead(unit))
        return nullptr;
    return unit;
}

int32_t SpotUnitBlocks(uint32_t id, void*)
{
    if (sSpot.blocked)
        return 1;
    Unit* unit = SpotBodyOf(id);
    if (unit == nullptr)
        return 1;
    if (WithinBody(unit->m_Position, SpotBodyRadius(unit)))
        sSpot.blocked = 1;
    return sSpot.blocked ? 0 : 1;  // one blocker settles it
}

int32_t SpotBuildingBlocks(uint32_t id, void*)
{
    if (sSpot.blocked)
        return 1;
    Building* building = BuildingManager::GetBuilding(id);
    if (building == nullptr)
        return 1;
    Z_Vector closest;
    int32_t inside = 0;
    building->m_Footprint.ClosestPoint(sSpot.centre, &closest, &inside);
    closest.z = 0.0f;
    // The spot keeps its height here, so only a spot on the ground is
    // measured against the outline; inside the outline always blocks.
    if (inside || (closest - sSpot.centre).LengthSquared() <= sSpot.radius * sSpot.radius)
        sSpot.blocked = 1;
    return sSpot.blocked ? 0 : 1;  // one blocker settles it
}

int32_t SpotWorldObjectBlocks(uint32_t id, void*)
{
    if (sSpot.blocked)
        return 1;
    const WorldObject* object = ObjectManager::GetObject(id);
    if (object == nullptr || object->m_pKindRow == nullptr || object->m_pKindRow->c2 == -1)
        return 1;
    const auto* model = static_cast<const DatModelsRow*>(gDatLoader.FindRow(DAT_Models, object->m_pKindRow->c2));
    if (model != nullptr && model->c3 != 0)
        sSpot.blocked = 1;
    return sSpot.blocked ? 0 : 1;  // one blocker settles it
}

int32_t SpotStaticObjectBlocks(uint32_t index, void*)
{
    if (sSpot.blocked)
        return 1;
    const StaticObject* object = StaticObjectManager::GetObject(index);
    if (object != nullptr && object->IsObstacle())
        sSpot.blocked = 1;
    return 1;
}

int32_t SpotGoalMarkerBlocks(uint32_t id, void*)
{
    if (sSpot.blocked || IsIgnoredUnit(id))
        return 1;
    const Unit* unit = SpotUnitAt(id);
    if (unit != nullptr && WithinBody(unit->m_GoalMarker.m_Position, SpotBodyRadius(unit)))
        sSpot.blocked = 1;
    return sSpot.blocked ? 0 : 1;  // one blocker settles it
}

ProximityRect SpotRect()
{
    return ProximityRect{sSpot.centre.x - sSpot.radius, sSpot.centre.y - sSpot.radius,
                         sSpot.centre.x + sSpot.radius, sSpot.centre.y + sSpot.radius};
}

// Buildings, world objects and static objects, each only while nothing
// blocked yet.
void TestStructures(const ProximityRect& rect)
{
    if (!sSpot.blocked && gBuildingProximity.IsInitialised())
        gBuildingProximity.QueryRectUntil(SpotBuildingBlocks, nullptr, rect);
    if (!sSpot.blocked && gWorldObjectProximity.IsInitialised())
        gWorldObjectProximity.QueryRectUntil(SpotWorldObjectBlocks, nullptr, rect);
    if (!sSpot.blocked && gStaticObjectIndex.IsBuilt())
        gStaticObjectIndex.QueryRect(SpotStaticObjectBlocks, nullptr, rect.x0, rect.y0, rect.x1, rect.y1);
}

void BeginSpotTest(const Z_Vector& spot, float radius, int32_t ignoreMoving)
{
    sSpot.blocked = 0;
    sSpot.centre = spot;
    sSpot.radius = radius;
    sSpot.ignoreMoving = ignoreMoving;
    for (uint16_t& i : sSpot.ignored)
        i = kNoIgnoredUnit;
}

// The bodies that may block the spots of one spiral search. Nothing moves
// during a search, so the units and goal markers that could stand in any of
// its spots are taken once, through the index, with the answer of the
// callbacks' tests that do not depend on the spot (ignored, in use, moving,
// dead); each spot then looks only at those whose footprints' key centres
// lie near it, and decides with the index's own test and the callbacks'
// distance test. A footprint that answers a spot's rectangle answers the
// search region's too (the region reaches past every spot by more than the
// largest footprint), so the region's query meets every one of them.
struct SpotBlocker
{
    uint16_t id;
    uint16_t slot;
    uint16_t next;
    Z_Vector at;
    float body;
};

constexpr uint32_t kBlockerGridSide = 32;
constexpr uint16_t kNoBlocker = 0xFFFF;

struct SpotBlockerSet
{
    const ProximityIndex* index = nullptr;
    uint32_t count = 0;
    // A set shared by several searches holds the units each of them ignores
    // too: its tests pass over them.
    bool skipIgnored = false;
    uint32_t keyX0 = 0, keyY0 = 0, cellKeys = 1;
    // The body that blocked the last spot tested: the spots of a ring lie
    // closer together than the bodies they test, so it often blocks the
    // next one too, and any one body settles the answer.
    uint16_t lastHit = kNoBlocker;
    uint16_t heads[kBlockerGridSide * kBlockerGridSide];
    SpotBlocker entries[UNIT_POOL_CAPACITY];

    void Begin(const ProximityIndex* from, const ProximityRect& region)
    {
        index = from;
        count = 0;
        uint32_t x1 = 0, y1 = 0;
        from->GetCentreKeyRange(region, &keyX0, &x1, &keyY0, &y1);
        const uint32_t span = (x1 - keyX0 > y1 - keyY0 ? x1 - keyX0 : y1 - keyY0) + 1;
        cellKeys = (span + kBlockerGridSide - 1) / kBlockerGridSide;
        lastHit = kNoBlocker;
        for (uint16_t& h : heads)
            h = kNoBlocker;
    }
    uint32_t CellOf(uint32_t key, uint32_t key0) const
    {
        const uint32_t c = key > key0 ? (key - key0) / cellKeys : 0;
        return c < kBlockerGridSide ? c : kBlockerGridSide - 1;
    }
    void Add(uint32_t id, uint32_t slot, const Z_Vector& at, float body)
    {
        if (count >= UNIT_POOL_CAPACITY || slot == NO_PROXIMITY_SLOT)
            return;
        uint32_t kx = 0, ky = 0;
        index->GetFootprintCentreKeys(static_cast<uint16_t>(slot), &kx, &ky);
        const uint32_t cell = CellOf(ky, keyY0) * kBlockerGridSide + CellOf(kx, keyX0);
        entries[count] = SpotBlocker{static_cast<uint16_t>(id), static_cast<uint16_t>(slot), heads[cell], at, body};
        heads[cell] = static_cast<uint16_t>(count++);
    }
    // Whether the body of entry e stands in the spot under test (sSpot):
    // WithinBody's distance test (Z_Vector::DistanceSquared2D in line)
    // first, the cheaper and the more selective, then whether the search
    // ignores the unit, then the footprint's.
    [[gnu::always_inline]] bool EntryBlocks(uint16_t e, const ProximityIndex::RectKeys& keys) const
    {
        const SpotBlocker& b = entries[e];
        const double dx = sSpot.centre.x - b.at.x, dy = sSpot.centre.y - b.at.y;
        const float reach = b.body + sSpot.radius;
        return static_cast<float>(dx * dx + dy * dy) <= reach * reach && !(skipIgnored && IsIgnoredUnit(b.id)) &&
               index->FootprintAnswers(keys, b.slot);
    }
    // Whether a body in the set stands in the spot under test.
    bool Blocks(const ProximityRect& rect)
    {
        if (count == 0)
            return false;
        const ProximityIndex::RectKeys keys = index->GetRectKeys(rect);
        if (lastHit != kNoBlocker && EntryBlocks(lastHit, keys))
            return true;
        uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        index->GetCentreKeyRange(keys, &x0, &x1, &y0, &y1);
        const uint32_t cx0 = CellOf(x0, keyX0), cx1 = CellOf(x1, keyX0);
        const uint32_t cy0 = CellOf(y0, keyY0), cy1 = CellOf(y1, keyY0);
        for (uint32_t cy = cy0; cy <= cy1; ++cy)
            for (uint32_t cx = cx0; cx <= cx1; ++cx)
                for (uint16_t e = heads[cy * kBlockerGridSide + cx]; e != kNoBlocker; e = entries[e].next)
                    if (EntryBlocks(e, keys)) {
                        lastHit = e;
                        return true;
                    }
        return false;
    }
};

SpotBlockerSet sUnitBlockers, sMarkerBlockers;

int32_t GatherUnitBlocker(uint32_t id, void* set)
{
    if (Unit* unit = SpotBodyOf(id))
        static_cast<SpotBlockerSet*>(set)->Add(id, unit->m_ProximitySlot, unit->m_Position, SpotBodyRadius(unit));
    return 1;
}

int32_t GatherMarkerBlocker(uint32_t id, void* set)
{
    if (IsIgnoredUnit(id))
        return 1;
    const Unit* unit = SpotUnitAt(id);
    if (unit != nullptr)
        static_cast<SpotBlockerSet*>(set)->Add(id, unit->m_GoalMarker.m_ProximitySlot, unit->m_GoalMarker.m_Position,
                                               SpotBodyRadius(unit));
    return 1;
}

// The bodies of a search scope (see SpotSearchScope): taken once, over the
// scope's region, by the first search that needs them, with no unit
// ignored; each search passes over the units it ignores.
struct SharedSpotBlockers
{
    int32_t depth = 0;
    bool paused = false;
    bool hasRegion = false;
    bool taken = false;
    ProximityRect region{};
    SpotBlockerSet units, markers;

    bool Covers(const ProximityRect& r) const
    {
        return depth > 0 && !paused && hasRegion && r.x0 >= region.x0 && r.y0 >= region.y0 && r.x1 <= region.x1 &&
               r.y1 <= region.y1;
    }
};

SharedSpotBlockers sShared;

// Every spot of the rings out to `reach` from the centre lies within reach +
// radius of it; the region reaches past them by more than the largest
// footprint, so a footprint that answers a spot's rectangle answers it too.
ProximityRect BlockerRegion(const Z_Vector& centre, float reach, float radius)
{
    const float span = reach + radius + 1.0f +
                       std::fmax(std::fmax(gUnitProximity.GetLargestWidth(), gUnitProximity.GetLargestHeight()),
                                 std::fmax(gGoalMarkerProximity.GetLargestWidth(), gGoalMarkerProximity.GetLargestHeight()));
    return ProximityRect{centre.x - span, centre.y - span, centre.x + span, centre.y + span};
}

// Takes the blockers of the region into the two sets (the spot state's
// ignored units left out).
void TakeBlockers(SpotBlockerSet* units, SpotBlockerSet* markers, const ProximityRect& region)
{
    units->Begin(&gUnitProximity, region);
    gUnitProximity.QueryRectAnyOrder(GatherUnitBlocker, units, region);
    markers->Begin(&gGoalMarkerProximity, region);
    gGoalMarkerProximity.QueryRectAnyOrder(GatherMarkerBlocker, markers, region);
}

void TakeSharedBlockers()
{
    BeginSpotTest(Z_Vector(), 0.0f, 1);
    TakeBlockers(&sShared.units, &sShared.markers, sShared.region);
    sShared.units.skipIgnored = sShared.markers.skipIgnored = true;
    sShared.taken = true;
}

int32_t RingCount(float ringRadius, float step)
{
    return static_cast<int32_t>(TWO_PI * ringRadius / step + 0.5f);
}

float RingStep(float radius)
{
    return radius > kSmallestRingStep ? radius : kSmallestRingStep;
}

// Angle of the unit vector (x, y) from the x axis, 0..2 pi.
float AngleOfDirection(float x, float y)
{
    const float c = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    float a = Z_AcosF(c);
    if (y < 0.0f)
        a = TWO_PI - a;
    return a;
}

struct CellLineWalk
{
    PathGenerator* generator;
    int32_t wantPassable;
    uint32_t columns, rows;
    float x = 0.0f, y = 0.0f;
    int32_t found = 0;
};

int32_t TestCellOnLine(int32_t column, int32_t row, int32_t, void* user)
{
    auto* walk = static_cast<CellLineWalk*>(user);
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= walk->columns ||
        static_cast<uint32_t>(row) >= walk->rows)
        return 1;
    float x = 0.0f, y = 0.0f;
    Terrain::CellToWorld(static_cast<uint32_t>(column), static_cast<uint32_t>(row), &x, &y);
    if ((walk->generator->IsPassable(Z_Vector(x, y, 0.0f)) != 0) != (walk->wantPassable != 0))
        return 1;
    walk->x = x;
    walk->y = y;
    walk->found = 1;
    return 0;
}

int32_t FindCellOnLine(const Z_Vector& from, const Z_Vector& to, Z_Vector* out, int32_t wantPassable)
{
    const Terrain* terrain = gLevel.GetTerrain();
    PathGenerator* generator = gPathGenerators[PATHING_CATEGORY_WALKER];
    if (terrain == nullptr || generator == nullptr)
        return 0;
    CellLineWalk walk{generator, wantPassable, terrain->GetCellsAcross(), terrain->GetCellsDown()};
    WalkGridLine(from.x, from.y, to.x, to.y, 2.0f, 2.0f, TestCellOnLine, &walk);
    if (!walk.found)
        return 0;
    out->x = walk.x;
    out->y = walk.y;
    return 1;
}

}  // namespace

int32_t IsInMap(const Z_Vector& p)
{
    float w = GetPathMapWidth(), h = GetPathMapHeight();
    if (const Terrain* terrain = gLevel.GetTerrain()) {
        w = static_cast<float>(terrain->GetWorldWidth());
        h = static_cast<float>(terrain->GetWorldHeight());
    }
    return p.x >= 0.0f && p.x < w && p.y >= 0.0f && p.y < h ? 1 : 0;
}

namespace {

// The spot's own tests: on the map, passable for the unit and reachable from
// where it stands.
bool SpotIsOpen(const Z_Vector& spot, Unit* unit)
{
    if (!IsInMap(spot))
        return false;
    if (unit != nullptr) {
        if (PathGenerator* generator = SpotGenerator(unit)) {
            if (!generator->IsPassable(spot))
                return false;
            if (generator->IsPassable(unit->m_Position) && !generator->CanReach(unit->m_Position, spot))
                return false;
        }
    }
    return true;
}

void BeginSpotTestIgnoring(const Z_Vector& spot, float radius, int32_t ignoreMoving, Unit* unit, Unit* other)
{
    BeginSpotTest(spot, radius, ignoreMoving);
    sSpot.ignored[0] = SpotPoolIndex(unit);
    sSpot.ignored[1] = SpotHorseIndex(unit);
    sSpot.ignored[2] = SpotPoolIndex(other);
    sSpot.ignored[3] = SpotHorseIndex(other);
}

// The spiral's test of a spot once its blockers are taken: the same answer
// as IsSpotFree(spot, radius, unit, other, 1), the bodies first.
bool SpiralSpotIsFree(const Z_Vector& spot, float radius, Unit* unit, SpotBlockerSet* units, SpotBlockerSet* markers)
{
    sSpot.blocked = 0;
    sSpot.centre = spot;
    sSpot.radius = radius;
    const ProximityRect rect = SpotRect();
    if (units->Blocks(rect) || markers->Blocks(rect))
        return false;
    if (!SpotIsOpen(spot, unit))
        return false;
    sSpot.centre = spot;
    sSpot.radius = radius;
    TestStructures(rect);
    return !sSpot.blocked;
}

// Spots a spiral tests before it takes its blockers: most searches end
// within these.
constexpr int32_t kSpotsBeforeBlockers = 8;

}  // namespace

int32_t IsSpotFree(const Z_Vector& spot, float radius, Unit* unit, Unit* other, int32_t ignoreMoving)
{
    if (!SpotIsOpen(spot, unit))
        return 0;
    BeginSpotTestIgnoring(spot, radius, ignoreMoving, unit, other);

    // Any one blocker settles the answer, so the order of the visits does
    // not matter.
    const ProximityRect rect = SpotRect();
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRectAnyOrder(SpotUnitBlocks, nullptr, rect);
    TestStructures(rect);
    if (!sSpot.blocked && ignoreMoving && gGoalMarkerProximity.IsInitialised())
        gGoalMarkerProximity.QueryRectAnyOrder(SpotGoalMarkerBlocks, nullptr, rect);
    return sSpot.blocked ? 0 : 1;
}

int32_t IsSpotFreeOfStructures(const Z_Vector& spot, float radius, Unit* unit)
{
    if (!IsInMap(spot))
        return 0;
    if (unit != nullptr) {
        if (PathGenerator* generator = SpotGenerator(unit)) {
            if (!generator->IsPassable(spot) || !generator->CanReach(unit->m_Position, spot))
                return 0;
        }
    }
    BeginSpotTest(spot, radius, 0);
    TestStructures(SpotRect());
    return sSpot.blocked ? 0 : 1;
}

int32_t FindFreeSpotSpiral(const Z_Vector& centre, float radius, Z_Vector* out, float inner, float outer,
                           Unit* unit, int32_t inward, Unit* other, int32_t, int32_t reach)
{
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(inner) || !std::isfinite(outer) ||
        !std::isfinite(radius))
        return 0;
    float a0 = 0.0f;
    if (unit != nullptr) {
        Z_Vector d(unit->m_Position.x - centre.x, unit->m_Position.y - centre.y, -centre.z);
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
            d.Normalize();
            a0 = AngleOfDirection(d.x, d.y);
        }
    }
    const float ringStep = RingStep(radius);
    float ring = inward ? outer : inner;
    int32_t left = RingCount(ring, ringStep);
    float step = left != 0 ? TWO_PI / static_cast<float>(left) : 0.0f;
    float plus = a0, minus = a0;
    int32_t tested = 0;  // candidates of this ring so far
    int32_t failed = 0;
    // The rings the blockers were taken for (outward, up to that radius; a
    // search ends near its centre far more often than at its outer ring, so
    // the first taking covers a few rings past the current one and each
    // later one twice as far). Negative until the blockers are taken.
    const float farthest = outer > inner ? outer : inner;
    float blockersReach = -1.0f;
    SpotBlockerSet* units = &sUnitBlockers;
    SpotBlockerSet* markers = &sMarkerBlockers;
    // Inside a scope that covers every ring, the scope's bodies serve: from
    // the first spot once they are taken.
    const bool shared = gUnitProximity.IsInitialised() && gGoalMarkerProximity.IsInitialised() &&
                        sShared.Covers(BlockerRegion(centre, farthest, radius));
    if (shared) {
        units = &sShared.units;
        markers = &sShared.markers;
        if (sShared.taken) {
            blockersReach = farthest;
            BeginSpotTestIgnoring(centre, radius, 1, unit, other);
        }
    }
    while (inward ? ring >= inner : ring <= outer) {
        // a0, then a0 + step, a0 - step, a0 + 2 step, ...
        float angle = a0;
        if (tested > 0) {
            if (tested % 2 == 1) {
                plus += step;
                angle = plus;
            } else {
                minus -= step;
                angle = minus;
            }
        }
        ++tested;
        float sine = 0.0f, cosine = 0.0f;
        Z_SinCosF(angle, &sine, &cosine);
        out->x = cosine * ring + centre.x;
        out->y = sine * ring + centre.y;
        if ((blockersReach < 0.0f ? failed >= kSpotsBeforeBlockers : ring > blockersReach) &&
            gUnitProximity.IsInitialised() && gGoalMarkerProximity.IsInitialised()) {
            if (shared) {
                blockersReach = farthest;
                TakeSharedBlockers();
                BeginSpotTestIgnoring(centre, radius, 1, unit, other);
            } else {
                blockersReach = inward ? farthest : std::fmin(farthest, 2.0f * ring + 4.0f * ringStep);
                BeginSpotTestIgnoring(centre, radius, 1, unit, other);
                TakeBlockers(units, markers, BlockerRegion(centre, blockersReach, radius));
            }
        }
        const bool free = blockersReach >= 0.0f ? SpiralSpotIsFree(*out, radius, unit, units, markers)
                                                : IsSpotFree(*out, radius, unit, other, 1);
        if (free && (unit == nullptr || !reach || IsRegionNear(*out, centre)))
            return 1;
        ++failed;
        if (--left < 1) {
            plus = minus = a0;
            tested = 0;
            ring = inward ? ring - ringStep : ring + ringStep;
            left = RingCount(ring, ringStep);
            step = left != 0 ? TWO_PI / static_cast<float>(left) : 0.0f;
        }
    }
    return 0;
}

int32_t FindFreeSpot(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance, Unit* other,
                     int32_t value, int32_t reach)
{
    return FindFreeSpotSpiral(centre, radius, out, 0.0f, maxDistance, unit, 0, other, value, reach);
}

int32_t FindSpotInBand(const Z_Vector& start, const Z_Vector& target, float radius, Z_Vector* out,
                       float minDistance, float maxDistance, Unit* unit, Unit* other, int32_t, int32_t,
                       int32_t clearLine)
{
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || !std::isfinite(radius) ||
        !std::isfinite(target.x) || !std::isfinite(target.y))
        return 0;
    if (minDistance > maxDistance) {
        const float t = minDistance;
        minDistance = maxDistance;
        maxDistance = t;
    } else if (minDistance == maxDistance) {
        maxDistance += 0.1f;
    }
    float a0 = 0.0f;
    const float startDistance = start.Distance2D(target);
    if (start.x != target.x || start.y != target.y) {
        Z_Vector d(start.x - target.x, start.y - target.y, 0.0f);
        d.Normalize();
        a0 = AngleOfDirection(d.x, d.y);
    }
    const float innerEdge = minDistance - radius > 0.0f ? minDistance - radius : 0.0f;
    const float innerSquared = innerEdge * innerEdge;
    const float outerSquared = (radius + maxDistance) * (radius + maxDistance);
    const float ringStep = RingStep(radius);
    float best = FLT_MAX;
    int32_t found = 0;
    for (float ring = maxDistance; ring >= minDistance;) {
        int32_t left = RingCount(ring, ringStep);
        const float step = left != 0 ? TWO_PI / static_cast<float>(left) : 0.0f;
        float plus = a0, minus = a0;
        for (int32_t tested = 0;; ++tested) {
            float angle = a0;
            if (tested > 0) {
                if (tested % 2 == 1) {
                    plus += step;
                    angle = plus;
                } else {
                    minus -= step;
                    angle = minus;
                }
            }
            const int32_t tenths = static_cast<int32_t>(std::lround(angle * kRadiansToTenths));
            const Z_Vector spot(target.x + ring * Z_CosTenths(tenths), target.y + ring * Z_SinTenths(tenths), 0.0f);
            const float fromTarget = spot.DistanceSquared2D(target);
            if (fromTarget < innerSquared)
                break;  // this ring's candidates lie inside the band
            if (fromTarget <= outerSquared && IsSpotFree(spot, radius, unit, other, 1) &&
                (!clearLine || unit == nullptr || unit->HasClearLine(spot, target, 1)) &&
                (unit == nullptr || !IsDetourTooLong(unit, spot.x, spot.y))) {
                found = 1;
                const float fromStart = spot.DistanceSquared2D(start);
                if (fromStart < best) {
                    *out = spot;
                    best = fromStart;
                }
                break;
            }
            if (--left < 1)
                break;
        }
        ring -= ringStep;
        const float gap = startDistance - ring;
        if (found && gap * gap >= best)
            return 1;
    }
    return found;
}

int32_t IsRegionNear(const Z_Vector& a, const Z_Vector& b)
{
    const PathingRegionMap* map = WalkerRegions();
    if (map == nullptr)
        return 0;
    const uint16_t ra = map->GetRegionAt(a.x, a.y), rb = map->GetRegionAt(b.x, b.y);
    if (ra == rb)
        return 1;
    if (map->GetRegionId(ra) != map->GetRegionId(rb))
        return 0;
    const PathingRegion* near = map->GetRegion(rb);
    if (near == nullptr)
        return 0;
    for (const PathingRegionLink& link : near->m_Links) {
        if (link.m_Neighbour == ra)
            return 1;
        const PathingRegion* second = map->GetRegion(link.m_Neighbour);
        if (second == nullptr)
            continue;
        for (const PathingRegionLink& far : second->m_Links)
            if (far.m_Neighbour == ra)
                return 1;
    }
    return 0;
}

int32_t IsDetourTooLong(Unit* unit, float x, float y)
{
    const PathingRegionMap* map = WalkerRegions();
    if (map == nullptr || unit == nullptr)
        return 1;
    const uint16_t from = map->GetRegionAt(unit->m_Position.x, unit->m_Position.y);
    const uint16_t to = map->GetRegionAt(x, y);
    if (from == REGION_NONE || to == REGION_NONE)
        return 1;
    BadRegionCache& cache = unit->m_BadRegions;
    if (cache.m_Region != from) {
        cache.m_Count = 0;
        cache.m_Region = from;
    }
    for (uint32_t i = 0; i < cache.m_Count; ++i)
        if (cache.m_Regions[i] == to)
            return 1;
    PathGenerator* generator = gPathGenerators[PATHING_CATEGORY_WALKER];
    if (generator == nullptr)
        return 1;
    if (!(generator->GetPathLength(unit->m_Position, Z_Vector(x, y, 0.0f)) > kDetourLimit))
        return 0;
    if (cache.m_Count < BAD_REGION_CACHE_SIZE)
        cache.m_Regions[cache.m_Count++] = to;
    return 1;
}

int32_t FindFirstPassableCellOnLine(const Z_Vector& from, const Z_Vector& to, Z_Vector* out)
{
    return FindCellOnLine(from, to, out, 1);
}

int32_t FindFirstBlockedCellOnLine(const Z_Vector& from, const Z_Vector& to, Z_Vector* out)
{
    return FindCellOnLine(from, to, out, 0);
}

void PickNearer(const Z_Vector& point, const Z_Vector& a, const Z_Vector& b, Z_Vector* out)
{
    *out = b.DistanceSquared2D(point) < a.DistanceSquared2D(point) ? b : a;
}

SpotSearchScope::SpotSearchScope()
{
    if (sShared.depth++ == 0) {
        sShared.paused = false;
        sShared.hasRegion = false;
        sShared.taken = false;
    }
}

SpotSearchScope::~SpotSearchScope()
{
    if (--sShared.depth == 0)
        sShared.taken = false;
}

void SpotSearchScope::Cover(const Z_Vector& centre, float radius, float inner, float outer)
{
    if (sShared.depth != 1 || !gUnitProximity.IsInitialised() || !gGoalMarkerProximity.IsInitialised())
        return;
    const ProximityRect r = BlockerRegion(centre, outer > inner ? outer : inner, radius);
    if (!(std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1)))
        return;
    if (!sShared.hasRegion) {
        sShared.region = r;
        sShared.hasRegion = true;
    } else {
        sShared.region = ProximityRect{std::fmin(sShared.region.x0, r.x0), std::fmin(sShared.region.y0, r.y0),
                                       std::fmax(sShared.region.x1, r.x1), std::fmax(sShared.region.y1, r.y1)};
    }
    sShared.taken = false;
}

void SpotSearchScope::Invalidate() { sShared.taken = false; }

void SpotSearchScope::Pause()
{
    if (sShared.depth == 1)
        sShared.paused = true;
}

void SpotSearchScope::Resume()
{
    if (sShared.depth == 1)
        sShared.paused = false;
}
