#include "UnitsAndBuildings/FreeSpot.h"

#include <cfloat>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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
// How far from a spot's exact place its near place (NearSpot) may lie.
constexpr double kNearSpotSlack = 5.0e-4;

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

// IsIgnoredUnit for an id below 0xFFFF, the four ignored ids tested at once:
// a lane of ids ^ ignored is zero where they match.
[[gnu::always_inline]] inline bool IsIgnoredId(uint16_t id)
{
    constexpr uint64_t kLanes = 0x0001000100010001ull, kHighs = 0x8000800080008000ull;
    uint64_t ignored;
    static_assert(sizeof(ignored) == sizeof(sSpot.ignored));
    std::memcpy(&ignored, sSpot.ignored, sizeof(ignored));
    const uint64_t v = ignored ^ (id * kLanes);
    return ((v - kLanes) & ~v & kHighs) != 0;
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

// Whether the unit's body may stand in the way of a spot (whatever the
// spot): in use, colliding, not passing by (with ignoreMoving), alive.
[[gnu::always_inline]] inline bool BodyStands(const Unit* unit, int32_t ignoreMoving)
{
    if (!unit->IsInUse() || !unit->HasCollision())
        return false;
    // Without an order, or with a dying one, the unit counts as dead.
    const Order* order = unit->GetCurrentOrder();
    if (order == nullptr || (ignoreMoving && order->m_Kind == ORDER_MOVE))
        return false;
    return !IsDeathOrderKind(order->m_Kind) && order->m_Kind != -1;
}

// The unit with the id, when it may stand in the way of the spot under test
// (whatever the spot): not ignored, and its body stands.
Unit* SpotBodyOf(uint32_t id)
{
    if (IsIgnoredUnit(id))
        return nullptr;
    Unit* unit = SpotUnitAt(id);
    return unit != nullptr && BodyStands(unit, sSpot.ignoreMoving) ? unit : nullptr;
}

// The body that blocked the last spot a unit asked IsSpotFree about, by the
// asking unit's pool index (the last entry for spots asked without a unit):
// a unit asking again about a spot near the last one is most often blocked
// by the same body, which is tested on its own first.
uint16_t sBlockerHints[UNIT_POOL_CAPACITY + 1];
bool sBlockerHintsCleared = false;
uint16_t sLastUnitBlocker = kNoIgnoredUnit;

int32_t SpotUnitBlocks(uint32_t id, void*)
{
    if (sSpot.blocked)
        return 1;
    Unit* unit = SpotBodyOf(id);
    if (unit == nullptr)
        return 1;
    if (WithinBody(unit->m_Position, SpotBodyRadius(unit))) {
        sSpot.blocked = 1;
        sLastUnitBlocker = static_cast<uint16_t>(id);
    }
    return sSpot.blocked ? 0 : 1;  // one blocker settles it
}

// Whether the unit with the id blocks the spot under test as the unit
// index's query for the spot's rectangle would find it: filed in the index
// with a footprint that answers the rectangle, not ignored, its body
// standing and within reach of the spot. Any one blocker settles a spot, so
// such a body answers for the whole query.
bool HintedUnitBlocks(uint16_t id, const ProximityIndex::RectKeys& keys)
{
    if (id >= UNIT_POOL_CAPACITY)
        return false;
    const Unit* unit = SpotBodyOf(id);
    if (unit == nullptr)
        return false;
    const uint32_t slot = unit->m_ProximitySlot;
    if (slot == NO_PROXIMITY_SLOT || (slot & 1u) != 0 || slot + 1 >= gUnitProximity.GetNodeCount() ||
        gUnitProximity.GetNodes(0)[slot].m_Owner != id)
        return false;
    if (!WithinBody(unit->m_Position, SpotBodyRadius(unit)) ||
        !gUnitProximity.FootprintAnswers(keys, static_cast<uint16_t>(slot)))
        return false;
    sSpot.blocked = 1;
    return true;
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
// its spots are taken once, with the unit tests that do not depend on the
// spot (in use, colliding, not moving, alive): of the footprints the index
// may answer for the rectangle of all the spots (see
// ProximityIndex::VisitCandidates), those whose position lies within their
// body's reach of some spot, kept in a grid of their positions. Each spot
// then looks only at the bodies within reach of it and decides as
// IsSpotFree does: the distance test of the callbacks
// (Z_Vector::DistanceSquared2D in line), whether the search ignores the
// unit, and the index's test of the footprint. Any one blocker settles a
// spot, so the order of the tests does not change an answer.
struct SpotBlocker
{
    float x, y;
    float body;
    uint16_t id;
    uint16_t slot;
};

constexpr uint32_t kBlockerGridSide = 32;
constexpr uint16_t kNoBlocker = 0xFFFF;

// A distance in world units beyond every body's reach by more than the
// rounding of the distance tests.
float WithMargin(float reach)
{
    return reach * 1.0001f + 0.01f;
}

// Where a body surely stands in a spot of some radius r whose place is
// known to within kNearSpotSlack on each axis: within the square root of
// `reach` of the body, and on each axis within one of two ranges (the
// second may repeat the first; an empty one has its low end above its
// high end). The ranges hold the places of a spot whose rectangle's keys
// surely take in one of the footprint's edge keys on that axis, so that
// the footprint answers the rectangle.
struct SureShape
{
    double reach;
    double x[4], y[4];
};

// What the covers of a ring (DiscRingCover) leave between their discs' true
// edges and the edges they work with: far more than the rounding of their
// sums, and of the directions of a ring's spots that the spiral carries.
constexpr double kCoverMargin = 1.0e-5;

// The ranges of SureShape on one axis, from the footprint's two edge keys.
// A rectangle query quantises its low and high ends v (the spot's place
// p -+ r, in float) to trunc(fl(fl(v + q / 2) / q)) with the index's
// quantum q (dividing by multiplying with its reciprocal; a value beyond
// the map clamped to its edge, whose key is at least any edge's), and
// takes in key k when its low key is at most k and its high key at least
// k. Every float step rounds by at most 2^-24 of its value, which keeps
// the quotient within 3 * 2^-24 * 65536 (below 0.012) keys of
// (v + q / 2) / q, and p -+ r within 2^-24 * 65536 quanta of its exact
// value on the map: so a spot with p - r at most (k + 1/4) q and p + r at
// least (k - 1/4) q, the range of p reaching r + q / 4 either way from
// k q, takes in k; a near place narrows that by the slack.
// `half` is SureHalfRange of the radius and quantum.
double SureHalfRange(float radius, double quantum)
{
    const double half = static_cast<double>(radius) + 0.25 * quantum - kNearSpotSlack - 1.0e-6;
    return half > 0.0 && quantum > 0.0 ? half : -1.0;
}

[[gnu::always_inline]] inline void SureEdgeRanges(uint16_t k0, uint16_t k1, double quantum, double half, double* out)
{
    const double lo = k0 < k1 ? k0 : k1, hi = k0 < k1 ? k1 : k0;
    if (!(half > 0.0)) {
        out[0] = out[2] = 1.0;
        out[1] = out[3] = 0.0;
        return;
    }
    out[0] = lo * quantum - half;
    out[1] = lo * quantum + half;
    out[2] = hi * quantum - half;
    out[3] = hi * quantum + half;
    if (out[2] <= out[1]) {  // one range
        out[1] = out[3];
        out[2] = out[0];
    }
}

[[gnu::always_inline]] inline bool InSureRanges(const double* range, double p)
{
    return (p >= range[0] && p <= range[1]) || (p >= range[2] && p <= range[3]);
}

// The distance from p to the nearer end of whichever of the two ranges
// holds it; negative when neither does.
// Both depths of a range that holds p are numbers of at least zero, so the
// lesser is taken in line (a zero's sign matters to none of its readers).
[[gnu::always_inline]] inline double DepthInSureRanges(const double* range, double p)
{
    if (p >= range[0] && p <= range[1]) {
        const double low = p - range[0], high = range[1] - p;
        return low < high ? low : high;
    }
    if (p >= range[2] && p <= range[3]) {
        const double low = p - range[2], high = range[3] - p;
        return low < high ? low : high;
    }
    return -1.0;
}

// A ring's buckets: 64 stretches of its directions, each a sixteenth of a
// quarter turn in the pseudo-angle below (which grows with the angle; the
// directions of a bucket stay in one quarter). A mask of them has bucket j
// at bit j.
constexpr uint32_t kRingBuckets = 64;
constexpr double kBucketsPerQuarter = kRingBuckets / 4;
constexpr uint64_t kWholeRing = ~0ull;

// 0 <= pseudo-angle < 4 of the direction (x, y), not both zero: a quarter
// turn per unit, measured from the x axis counterclockwise as the angle is.
[[gnu::always_inline]] inline double PseudoAngle(double x, double y)
{
    if (y >= 0.0) {
        if (x > 0.0)
            return y / (x + y);
        return 1.0 - x / (y - x);
    }
    if (x < 0.0)
        return 2.0 + y / (x + y);
    return 3.0 + x / (x - y);
}

// The bucket of the direction (x, y), a unit vector to within about 1e-9.
[[gnu::always_inline]] inline uint32_t RingBucket(double x, double y)
{
    const uint32_t j = static_cast<uint32_t>(PseudoAngle(x, y) * kBucketsPerQuarter);
    return j < kRingBuckets ? j : kRingBuckets - 1;
}

// The buckets of the ring of radius `ring` round the centre whose every
// direction puts the ring's point within `disc` of (dx, dy), the body's
// place less the centre: the arc within the disc, of directions whose
// product with the body's direction is at least k, shrunk to the buckets
// it holds whole.
uint64_t DiscRingCover(double dx, double dy, double ring, double disc)
{
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d + ring <= disc)
        return kWholeRing;
    // A ring this small is covered whole or not at all.
    if (std::fabs(d - ring) >= disc || !(ring >= 0.1))
        return 0;
    const double k = (ring * ring + d * d - disc * disc) / (2.0 * ring * d);
    // Arcs this short hold no bucket; a ring this near the whole is not
    // worth telling from it. Nearer either end the ends of the arc are
    // worked out less well than the margin below (1e-8 of a quarter)
    // takes in.
    if (!(k < 1.0 - 1.0e-9 && k > -1.0 + 1.0e-9))
        return 0;
    const double wx = dx / d, wy = dy / d, s = std::sqrt(1.0 - k * k);
    // From the clockwise end of the arc counterclockwise to the other.
    const double from = PseudoAngle(k * wx + s * wy, k * wy - s * wx);
    double span = PseudoAngle(k * wx - s * wy, k * wy + s * wx) - from;
    if (span < 0.0)
        span += 4.0;
    const double lo = (from + 1.0e-8) * kBucketsPerQuarter, hi = (from + span - 1.0e-8) * kBucketsPerQuarter;
    const int64_t first = static_cast<int64_t>(std::ceil(lo)), end = static_cast<int64_t>(std::floor(hi));
    if (end <= first)
        return 0;
    const int64_t n = end - first;  // below 64: the arc is not whole
    const uint64_t run = (1ull << n) - 1ull;
    const uint32_t at = static_cast<uint32_t>(first % kRingBuckets);
    return at == 0 ? run : (run << at) | (run >> (kRingBuckets - at));
}

// The keys of one spot's rectangle in the last index that needed them (none
// yet: null).
struct SpotKeys
{
    const ProximityIndex* of = nullptr;
    ProximityIndex::RectKeys keys{};
};

// What a taking read of one footprint it met (see SpotBlockerSet::Take):
// the place and body of its unit or goal marker, whether that lay within
// reach, and for a unit within reach whether its body stands.
struct MetFootprint
{
    float x, y, body;
    uint16_t id;
    uint8_t within, stands;
};

struct SpotBlockerSet
{
    const ProximityIndex* index = nullptr;
    uint32_t count = 0;
    float bodyMin = 0.0f, bodyMax = 0.0f;
    // The grid: columns x rows cells of 1 / invCell world units from
    // (gridX, gridY), the entries sorted by cell (row by row), cell c holding
    // entries first[c] .. first[c + 1] - 1.
    float gridX = 0.0f, gridY = 0.0f, invCell = 1.0f;
    uint32_t columns = 1, rows = 1;
    // The bodies that blocked the last two spots tested: the spots of a
    // ring lie closer together than the bodies they test, and a search
    // tests them on either side of its start by turns, so the body that
    // blocked the spot before the last often blocks the next one too.
    uint16_t lastHits[2] = {kNoBlocker, kNoBlocker};
    uint16_t first[kBlockerGridSide * kBlockerGridSide + 1];
    uint16_t cellOf[UNIT_POOL_CAPACITY];
    SpotBlocker taken[UNIT_POOL_CAPACITY];
    SpotBlocker entries[UNIT_POOL_CAPACITY];
    // Per entry, where its body surely stands in a spot of sureRadius near a
    // place (see EntrySurelyBlocks), worked out when the entry is first
    // asked: valid while sureOf[e] equals sureStamp, which a new taking or
    // another radius moves on.
    float sureRadius = 0.0f;
    double sureQuantum = 0.0, sureHalf = -1.0;
    // How far round a spot of sureRadius the cells hold bodies that reach
    // it (see CellsSurelyBlock).
    float sureCellReach = 0.0f;
    uint32_t sureStamp = 1;
    uint32_t sureOf[UNIT_POOL_CAPACITY] = {};
    SureShape sure[UNIT_POOL_CAPACITY];

    // The largest distance at which a body of the set reaches a spot of the
    // radius (the distance test squares body + radius).
    float ReachFor(float radius) const
    {
        const float a = std::fabs(bodyMax + radius), b = std::fabs(bodyMin + radius);
        return a > b ? a : b;
    }
    uint32_t Column(float x) const
    {
        const float t = (x - gridX) * invCell;
        if (!(t > 0.0f))
            return 0;
        return t < static_cast<float>(columns - 1) ? static_cast<uint32_t>(t) : columns - 1;
    }
    uint32_t Row(float y) const
    {
        const float t = (y - gridY) * invCell;
        if (!(t > 0.0f))
            return 0;
        return t < static_cast<float>(rows - 1) ? static_cast<uint32_t>(t) : rows - 1;
    }

    // Takes the bodies of the index's footprints that may answer the
    // region. With a centre, only those whose position lies within reach +
    // their reach at the radius of it on each axis (the spots lie within
    // reach of the centre); without, all with a position.
    // With a centre and `met`, what it read of each footprint goes there
    // (*metCount of them), in the order it met them.
    void Take(const ProximityIndex* from, bool unitBodies, const ProximityRect& region, const Z_Vector* centre,
              float reach, float radius, MetFootprint* met = nullptr, uint32_t* metCount = nullptr)
    {
        index = from;
        count = 0;
        lastHits[0] = lastHits[1] = kNoBlocker;
        if (metCount != nullptr)
            *metCount = 0;
        Unit* const pool = UnitManager::GetUnit(0);
        if (pool == nullptr)
            return;
        if (unitBodies)
            count = centre != nullptr ? TakeFrom<true, true>(pool, region, centre, reach, radius, met, metCount)
                                      : TakeFrom<true, false>(pool, region, centre, reach, radius, met, metCount);
        else
            count = centre != nullptr ? TakeFrom<false, true>(pool, region, centre, reach, radius, met, metCount)
                                      : TakeFrom<false, false>(pool, region, centre, reach, radius, met, metCount);
        if (centre == nullptr) {
            Arrange(radius, nullptr);
            return;
        }
        // Every body taken lies within reach + its own reach of the centre
        // on each axis: the grid spans that square.
        const float half = WithMargin(std::fabs(reach) + ReachFor(radius));
        const ProximityRect square{centre->x - half, centre->y - half, centre->x + half, centre->y + half};
        Arrange(radius, &square);
    }

    // Take's visits, for unit bodies or goal markers, with or without a
    // centre: the count of the bodies taken.
    template <bool kUnitBodies, bool kCentred>
    uint32_t TakeFrom(Unit* pool, const ProximityRect& region, const Z_Vector* centre, float reach, float radius,
                      MetFootprint* met, uint32_t* metCount)
    {
        uint32_t n = 0, m = 0;
        if (!kCentred)
            met = nullptr;
        const float centreX = kCentred ? centre->x : 0.0f, centreY = kCentred ? centre->y : 0.0f;
        // The bodies of a crowd are mostly of one size: the reach of the
        // last one serves the next of its size. With a centre, the sizes
        // met (taken or not) bound the bodies taken.
        float lastBody = std::numeric_limits<float>::quiet_NaN(), lastWithin = 0.0f;
        if (kCentred) {
            bodyMin = std::numeric_limits<float>::infinity();
            bodyMax = -std::numeric_limits<float>::infinity();
        }
        index->VisitCandidates(region, [&](uint32_t id, uint16_t slot) {
            if (id >= UNIT_POOL_CAPACITY || n >= UNIT_POOL_CAPACITY)
                return true;
            const Unit* unit = pool + id;
            const Z_Vector& at = kUnitBodies ? unit->m_Position : unit->m_GoalMarker.m_Position;
            const float body = SpotBodyRadius(unit);
            if (kCentred) {
                if (body != lastBody) {
                    lastBody = body;
                    lastWithin = WithMargin(std::fabs(reach) + std::fabs(body + radius));
                    bodyMin = body < bodyMin ? body : bodyMin;
                    bodyMax = body > bodyMax ? body : bodyMax;
                }
                const float within = lastWithin;
                if (!(std::fabs(at.x - centreX) <= within && std::fabs(at.y - centreY) <= within)) {
                    if (met != nullptr)
                        met[m++] = MetFootprint{at.x, at.y, body, static_cast<uint16_t>(id), 0, 0};
                    return true;
                }
            } else if (!(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(body))) {
                return true;  // never within reach of a spot
            }
            const bool stands = !kUnitBodies || BodyStands(unit, 1);
            if (met != nullptr)
                met[m++] = MetFootprint{at.x, at.y, body, static_cast<uint16_t>(id), 1, stands ? uint8_t{1} : uint8_t{0}};
            if (!stands)
                return true;
            taken[n++] = SpotBlocker{at.x, at.y, body, static_cast<uint16_t>(id), slot};
            return true;
        });
        if (metCount != nullptr)
            *metCount = m;
        return n;
    }

    // Sorts the bodies taken into the grid, with cells as wide as the
    // largest reach at the radius where the span allows: a spot then looks
    // at three cells a side at most. The grid spans the square given, or
    // without one the positions taken (and their sizes bound the bodies); a
    // body beyond it goes into the nearest cell of its edge, where every
    // spot within its reach looks.
    void Arrange(float radius, const ProximityRect* square)
    {
        if (count == 0)
            return;
        float x0, x1, y0, y1;
        if (square != nullptr) {
            x0 = square->x0;
            x1 = square->x1;
            y0 = square->y0;
            y1 = square->y1;
        } else {
            x0 = x1 = taken[0].x;
            y0 = y1 = taken[0].y;
            bodyMin = bodyMax = taken[0].body;
            // Every position and body taken is a number (the tests above
            // pass over the others).
            for (uint32_t i = 1; i < count; ++i) {
                const SpotBlocker& b = taken[i];
                x0 = b.x < x0 ? b.x : x0;
                x1 = b.x > x1 ? b.x : x1;
                y0 = b.y < y0 ? b.y : y0;
                y1 = b.y > y1 ? b.y : y1;
                bodyMin = b.body < bodyMin ? b.body : bodyMin;
                bodyMax = b.body > bodyMax ? b.body : bodyMax;
            }
        }
        const float span = x1 - x0 > y1 - y0 ? x1 - x0 : y1 - y0;
        const float least = span / static_cast<float>(kBlockerGridSide);
        float cell = WithMargin(ReachFor(radius));
        cell = cell > least ? cell : least;
        if (!(cell > 0.0f && std::isfinite(cell)))
            cell = 1.0f;
        invCell = 1.0f / cell;
        gridX = x0;
        gridY = y0;
        columns = rows = kBlockerGridSide;
        const uint32_t wide = Column(x1) + 1, high = Row(y1) + 1;
        columns = wide;
        rows = high;
        const uint32_t cells = columns * rows;
        for (uint32_t c = 0; c <= cells; ++c)
            first[c] = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t c = static_cast<uint16_t>(Row(taken[i].y) * columns + Column(taken[i].x));
            cellOf[i] = c;
            ++first[c + 1];
        }
        for (uint32_t c = 0; c < cells; ++c)
            first[c + 1] = static_cast<uint16_t>(first[c + 1] + first[c]);
        // Placed from the back of each cell's stretch: first[c] ends at the
        // cell's start.
        for (uint32_t c = cells; c > 0; --c)
            first[c] = first[c - 1];
        first[0] = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t e = first[cellOf[i] + 1]++;
            entries[e] = taken[i];
        }
        // first[c + 1] now ends cell c, so first[c] starts it.
        ForgetSure(radius);
    }

    void ForgetSure(float radius)
    {
        sureRadius = radius;
        sureQuantum = index != nullptr ? index->GetQuantum() : 0.0;
        sureHalf = SureHalfRange(radius, sureQuantum);
        sureCellReach = WithMargin(ReachFor(radius));
        if (++sureStamp == 0) {
            for (uint32_t& stamp : sureOf)
                stamp = 0;
            sureStamp = 1;
        }
    }

    [[gnu::always_inline]] void WorkOutSure(uint16_t e)
    {
        const SpotBlocker& b = entries[e];
        const double reach = static_cast<double>(b.body + sureRadius) - 2.0 * kNearSpotSlack;
        SureShape& shape = sure[e];
        shape.reach = reach > 0.0 ? reach * reach : -1.0;
        const uint16_t s = b.slot & 0xFFFEu;
        const ProximityIndex::Node* nx = index->GetNodes(0);
        const ProximityIndex::Node* ny = index->GetNodes(1);
        SureEdgeRanges(nx[s].m_Key, nx[s + 1].m_Key, sureQuantum, sureHalf, shape.x);
        SureEdgeRanges(ny[s].m_Key, ny[s + 1].m_Key, sureQuantum, sureHalf, shape.y);
        sureOf[e] = sureStamp;
    }

    // The buckets of the ring of radius `ring` round (cx, cy) that the body
    // of the last hit of SurelyBlocks (its sure shape worked out) covers:
    // those of a disc round it that lies wholly in its shape (see
    // DiscRingCover).
    uint64_t LastHitCover(double cx, double cy, float ring) const
    {
        const uint16_t e = lastHits[0];
        const SpotBlocker& b = entries[e];
        const SureShape& shape = sure[e];
        // The disc round the body within its reach and within the ranges
        // that hold it on each axis, less the margin.
        const double reach = static_cast<double>(b.body + sureRadius) - 2.0 * kNearSpotSlack;
        const double depthX = DepthInSureRanges(shape.x, b.x), depthY = DepthInSureRanges(shape.y, b.y);
        if (!(reach > 0.0 && depthX >= 0.0 && depthY >= 0.0))
            return 0;
        // All three are numbers here (the test above), so the least is taken
        // in line.
        const double depth = depthX < depthY ? depthX : depthY;
        const double disc = (reach < depth ? reach : depth) - kCoverMargin;
        return disc > 0.0 ? DiscRingCover(b.x - cx, b.y - cy, ring, disc) : 0;
    }

    // Whether the body of entry e stands in the spot under test (sSpot);
    // the keys of the spot's rectangle are worked out at the first body
    // near enough to need them.
    [[gnu::always_inline]] bool EntryBlocks(uint16_t e, const ProximityRect& rect, SpotKeys* keys)
    {
        const SpotBlocker& b = entries[e];
        const double dx = sSpot.centre.x - b.x, dy = sSpot.centre.y - b.y;
        const float reach = b.body + sSpot.radius;
        if (!(static_cast<float>(dx * dx + dy * dy) <= reach * reach))
            return false;
        for (uint16_t i : sSpot.ignored)
            if (i == b.id)
                return false;
        if (keys->of != index) {
            keys->keys =
                keys->of == nullptr ? index->GetRectKeys(rect) : index->GetRectKeysLike(rect, *keys->of, keys->keys);
            keys->of = index;
        }
        return index->FootprintAnswers(keys->keys, b.slot);
    }

    // Whether the body of entry e stands in every spot of sureRadius
    // within kNearSpotSlack of (x, y) as the spot test decides it: not
    // ignored, well within its reach, and its footprint answering the
    // spot's rectangle wherever in that slack the spot lies (see
    // SureShape).
    [[gnu::always_inline]] bool EntrySurelyBlocks(uint16_t e, double x, double y)
    {
        if (sureOf[e] != sureStamp)
            WorkOutSure(e);
        const SureShape& shape = sure[e];
        const SpotBlocker& b = entries[e];
        const double dx = x - b.x, dy = y - b.y;
        return dx * dx + dy * dy <= shape.reach && InSureRanges(shape.x, x) && InSureRanges(shape.y, y) &&
               !IsIgnoredId(b.id);
    }

    // Whether a body of the grid cells from `from` to `to` (one stretch of
    // entries when they lie in one row) surely stands in the spot (see
    // EntrySurelyBlocks); the one that does becomes the last hit.
    [[gnu::always_inline]] bool StretchSurelyBlocks(uint32_t from, uint32_t to, double x, double y)
    {
        const uint32_t end = first[to + 1];
        for (uint32_t e = first[from]; e < end; ++e)
            if (EntrySurelyBlocks(static_cast<uint16_t>(e), x, y)) {
                lastHits[1] = lastHits[0];
                lastHits[0] = static_cast<uint16_t>(e);
                return true;
            }
        return false;
    }

    // Whether a body of the set surely stands in the spot of the radius
    // that lies within kNearSpotSlack of (x, y) (see EntrySurelyBlocks);
    // false also when that takes the exact place. One last hit is asked
    // before the cells. kOneSide: the spots come one after the other along
    // one side of a ring, and the body that blocked the last spot is asked.
    // Else they come from either side of the ring by turns, and the body
    // that blocked the spot before the last, on this spot's side, is asked
    // (the last one lies on the other side).
    template <bool kOneSide = false>
    [[gnu::always_inline]] bool SurelyBlocks(double x, double y, float radius)
    {
        if (count == 0)
            return false;
        if (radius != sureRadius)
            ForgetSure(radius);
        constexpr uint32_t i = kOneSide ? 0 : 1;
        if (lastHits[i] != kNoBlocker && EntrySurelyBlocks(lastHits[i], x, y)) {
            const uint16_t hit = lastHits[i];
            lastHits[i] = lastHits[0];
            lastHits[0] = hit;
            return true;
        }
        return CellsSurelyBlock(x, y);
    }

    // SurelyBlocks once the last hits have not: the bodies of the grid
    // cells within reach of the spot (of sureRadius, which SurelyBlocks
    // has set).
    [[gnu::noinline]] bool CellsSurelyBlock(double x, double y)
    {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // The spot's own cell first: a body that surely stands in a spot
        // lies well within the reach, most often in that cell.
        const uint32_t ownRow = Row(fy), ownColumn = Column(fx);
        const uint32_t own = ownRow * columns + ownColumn;
        if (StretchSurelyBlocks(own, own, x, y))
            return true;
        // Then the cells within reach, a row's cells as one stretch (the
        // own row's on either side of the own cell).
        const float reach = sureCellReach;
        const uint32_t cx0 = Column(fx - reach), cx1 = Column(fx + reach);
        const uint32_t cy0 = Row(fy - reach), cy1 = Row(fy + reach);
        for (uint32_t cy = cy0; cy <= cy1; ++cy) {
            const uint32_t row = cy * columns;
            if (cy != ownRow) {
                if (StretchSurelyBlocks(row + cx0, row + cx1, x, y))
                    return true;
            } else if ((cx0 < ownColumn && StretchSurelyBlocks(row + cx0, own - 1, x, y)) ||
                       (ownColumn < cx1 && StretchSurelyBlocks(own + 1, row + cx1, x, y))) {
                return true;
            }
        }
        return false;
    }

    // Whether a body in the set stands in the spot under test (sSpot, its
    // rectangle `rect`, whose keys the sets of one spot share).
    bool Blocks(const ProximityRect& rect, SpotKeys* keys)
    {
        if (count == 0)
            return false;
        for (uint32_t i = 0; i < 2; ++i)
            if (lastHits[i] != kNoBlocker && EntryBlocks(lastHits[i], rect, keys)) {
                const uint16_t hit = lastHits[i];
                lastHits[i] = lastHits[0];
                lastHits[0] = hit;
                return true;
            }
        const float reach = WithMargin(ReachFor(sSpot.radius));
        const uint32_t cx0 = Column(sSpot.centre.x - reach), cx1 = Column(sSpot.centre.x + reach);
        const uint32_t cy0 = Row(sSpot.centre.y - reach), cy1 = Row(sSpot.centre.y + reach);
        const auto rowBlocks = [&](uint32_t cy) __attribute__((always_inline)) {
            const uint32_t end = first[cy * columns + cx1 + 1];
            for (uint32_t e = first[cy * columns + cx0]; e < end; ++e)
                if (EntryBlocks(static_cast<uint16_t>(e), rect, keys)) {
                    lastHits[1] = lastHits[0];
                    lastHits[0] = static_cast<uint16_t>(e);
                    return true;
                }
            return false;
        };
        // The spot's own row first: its bodies are the likeliest to block.
        const uint32_t own = Row(sSpot.centre.y);
        if (rowBlocks(own))
            return true;
        for (uint32_t cy = cy0; cy <= cy1; ++cy)
            if (cy != own && rowBlocks(cy))
                return true;
        return false;
    }
};

// Whether every footprint a taking met (see SpotBlockerSet::Take) still
// reads as it did: its unit's (or its goal marker's) place and body to the
// bit, and for a unit within reach whether its body stands. Most takings
// asked still hold, so the differences are gathered over a run of
// footprints and looked at once per run.
template <bool kUnitBodies>
bool MetStillHolds(const MetFootprint* met, uint32_t count)
{
    const Unit* const pool = UnitManager::GetUnit(0);
    if (pool == nullptr)
        return false;
    constexpr uint32_t kRun = 16;
    for (uint32_t from = 0; from < count; from += kRun) {
        const uint32_t end = count - from > kRun ? from + kRun : count;
        uint64_t differ = 0;
        for (uint32_t i = from; i < end; ++i) {
            const MetFootprint& f = met[i];
            const Unit* unit = pool + f.id;
            const Z_Vector& at = kUnitBodies ? unit->m_Position : unit->m_GoalMarker.m_Position;
            // x and y to the bit, as one word each side.
            uint64_t now, then;
            static_assert(offsetof(Z_Vector, x) == 0 && offsetof(Z_Vector, y) == sizeof(float));
            static_assert(offsetof(MetFootprint, x) == 0 && offsetof(MetFootprint, y) == sizeof(float));
            std::memcpy(&now, &at, sizeof(now));
            std::memcpy(&then, &f, sizeof(then));
            differ |= (now ^ then) | (std::bit_cast<uint32_t>(SpotBodyRadius(unit)) ^ std::bit_cast<uint32_t>(f.body));
            if (kUnitBodies && f.within)
                differ |= static_cast<uint64_t>(BodyStands(unit, 1) != (f.stands != 0));
        }
        if (differ != 0)
            return false;
    }
    return true;
}

// What the searches of one ring round a taking's centre learnt of it: the
// bodies found surely standing in a spot of the ring, each with the
// buckets of the ring it covers (see SpotBlockerSet::LastHitCover): a spot
// whose direction lies in such a bucket is taken by that body.
constexpr uint32_t kRingHits = 32;
struct RingHits
{
    float ring = 0.0f;
    uint32_t count = 0;
    uint16_t id[kRingHits];
    uint16_t entry[kRingHits];  // its entry, kMarkerEntry added for a goal marker
    uint64_t mask[kRingHits];

    static constexpr uint16_t kMarkerEntry = 0x8000;

    // The buckets covered by the bodies that the spot test under way does
    // not ignore.
    uint64_t Cover() const
    {
        uint64_t cover = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (!IsIgnoredId(id[i]))
                cover |= mask[i];
        return cover;
    }
    // Notes the body of the set's last hit; the buckets it covers.
    uint64_t Note(const SpotBlockerSet& set, bool markers, double cx, double cy)
    {
        const uint16_t e = set.lastHits[0];
        const uint16_t key = static_cast<uint16_t>(e | (markers ? kMarkerEntry : 0));
        for (uint32_t i = 0; i < count; ++i)
            if (entry[i] == key)
                return mask[i];
        const uint64_t covered = set.LastHitCover(cx, cy, ring);
        if (covered != 0 && count < kRingHits) {
            id[count] = set.entries[e].id;
            entry[count] = key;
            mask[count++] = covered;
        }
        return covered;
    }
};

// The bodies round one centre that a search took, kept for the searches
// after it: most searches in a crowd look round a target that others looked
// round before them in the same turn. A taking again with the same centre,
// reach and radius would take the same bodies while neither index filed,
// moved or removed a footprint and every footprint the taking met still
// reads as it did: then the kept taking serves as it is, with what the
// searches before learnt of its rings.
constexpr uint32_t kCoveredRings = 8;
struct CentredTaking
{
    bool valid = false;
    uint32_t centreX = 0, centreY = 0, reach = 0, radius = 0;  // their bits
    uint32_t unitChanges = 0, markerChanges = 0;
    uint32_t lastUse = 0;
    uint32_t unitsMet = 0, markersMet = 0;
    MetFootprint unitMet[UNIT_POOL_CAPACITY];
    MetFootprint markerMet[UNIT_POOL_CAPACITY];
    SpotBlockerSet units, markers;
    // Whether it keeps what the searches learn of its rings.
    bool learns = true;
    uint32_t rings = 0;
    RingHits ring[kCoveredRings];

    // What the searches learnt of the ring, or null when no more rings are
    // kept.
    RingHits* HitsOf(float r)
    {
        if (!learns)
            return nullptr;
        for (uint32_t i = 0; i < rings; ++i)
            if (std::bit_cast<uint32_t>(ring[i].ring) == std::bit_cast<uint32_t>(r))
                return &ring[i];
        if (rings == kCoveredRings)
            return nullptr;
        ring[rings].ring = r;
        ring[rings].count = 0;
        return &ring[rings++];
    }
};

constexpr uint32_t kKeptTakings = 4;
CentredTaking sTakings[kKeptTakings];
uint32_t sTakingClock = 0;
// Searches whose rings reach farther than this take their bodies afresh
// each time, into a taking of their own that is never kept: few of them
// share a centre and a reach, and their takings are large.
constexpr float kFarthestKept = 4.0f;
CentredTaking sFarTaking;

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

// The bodies that surely stand in the spots of one radius over a patch of
// the map, kept from one ring search to the next for callers that search
// many times in one crowd (FindFreeSpotInCrowd). The patch is a grid of
// square cells. A cell names a body (unit or goal marker) that surely
// stands in a spot of the radius whose near place (see NearSpot) lies
// anywhere in the cell, as EntrySurelyBlocks decides it for the body as it
// was when the patch was made: within its reach of every corner, and the
// cell within one of its sure ranges on each axis. A cell that names none
// lists a few bodies whose sure shape meets it, which the near place is
// tested against as EntrySurelyBlocks tests it. Bodies move, leave and
// change their orders between searches, so a search takes a body only once
// it finds it as it was (standing, at the same place, of the same size,
// filed in the same slot under the same keys) and not one the search
// ignores; every other spot is tested as usual. A patch is made by a
// search that has tested many spots, and made again once many of its
// bodies were found changed or many spots tested with it were not settled
// by it.
constexpr uint32_t kSureRasterSide = 128;
constexpr double kSureRasterCell = 0.5;
constexpr uint32_t kSureRasters = 4;
constexpr uint32_t kSureRasterEntries = 2 * UNIT_POOL_CAPACITY;
constexpr uint32_t kSureRasterListed = 4;
// A search without a patch makes one after testing this many spots, most
// of them settled by bodies that surely stand in them, when another such
// search lay near it a short while before, and seven before that, each
// near the one after it (searches alone in a place, a few together, or
// among structures, seldom repay a patch).
constexpr int32_t kSpotsBeforeRaster = 32;
constexpr float kRasterHotDistance = 16.0f;
constexpr uint32_t kRasterHotSearches = 64;
constexpr uint32_t kRasterHotRepeats = 8;
// A patch is made again once this many of its bodies were found changed,
// or this many spots tested with it not settled by it.
constexpr uint32_t kRasterChangesBeforeRemake = 32;
constexpr uint32_t kRasterMissesBeforeRemake = 4096;
// With a patch, the spots it does not settle that a search tests each on
// its own before it takes its blockers: this many, and one more for every
// eight it settled.
constexpr int32_t kMissesBeforeBlockers = 4;
// How far beyond a cell's edges its corners are taken, against the
// rounding of the cell a near place falls in.
constexpr double kRasterCellSlack = 1.0e-6;

struct SureRasterEntry
{
    float x, y, body;
    uint16_t id, slot;
    uint16_t keys[4];
    bool marker;
    // Where the body surely stands (see SureShape): within the square root
    // of reach of it and in one of the ranges on each axis.
    double reach;
    double rx[4], ry[4];
};

struct SpotSureRaster
{
    bool made = false;
    float radius = 0.0f;
    // The quanta of the unit index and of the goal markers' index.
    float quantum = 0.0f, markerQuantum = 0.0f;
    double x0 = 0.0, y0 = 0.0;  // the patch's low corner
    const Unit* pool = nullptr;
    uint32_t count = 0;
    uint32_t changes = 0, misses = 0;
    uint32_t lastUse = 0;
    // Per entry, the search that last checked it (checkedOf) and whether it
    // serves that search (found as it was and not ignored); a body found
    // changed stays so (changed) and is not checked again.
    uint32_t checkedOf[kSureRasterEntries];
    bool checkedGood[kSureRasterEntries];
    bool changed[kSureRasterEntries];
    // Per unit, the entries of its body and of its goal marker.
    uint16_t entryOfBody[UNIT_POOL_CAPACITY];
    uint16_t entryOfMarker[UNIT_POOL_CAPACITY];
    uint16_t cells[kSureRasterSide * kSureRasterSide];
    uint16_t listed[kSureRasterSide * kSureRasterSide][kSureRasterListed];
    SureRasterEntry entries[kSureRasterEntries];

    // Whether a search around the centre out to `outer` tests its spots
    // within the patch.
    bool Holds(const Z_Vector& centre, float outer, float r) const
    {
        if (!made || r != radius || quantum != gUnitProximity.GetQuantum() ||
            markerQuantum != gGoalMarkerProximity.GetQuantum() || pool == nullptr || pool != UnitManager::GetUnit(0))
            return false;
        const double side = kSureRasterSide * kSureRasterCell;
        const double span = std::fabs(static_cast<double>(outer)) + 1.0;
        return centre.x - span >= x0 && centre.x + span < x0 + side && centre.y - span >= y0 &&
               centre.y + span < y0 + side;
    }

    // Whether a patch made around a centre holds the searches around it
    // out to `outer`.
    static bool Fits(float outer)
    {
        return std::fabs(static_cast<double>(outer)) + 1.0 < 0.5 * kSureRasterSide * kSureRasterCell - kSureRasterCell;
    }

    // `half` is SureHalfRange of the radius and the index's quantum.
    void Add(const GameObject& body, const Unit& unit, uint32_t id, uint16_t slot, const ProximityIndex& index,
             bool marker, double half)
    {
        if (count >= kSureRasterEntries || id >= UNIT_POOL_CAPACITY)
            return;
        const uint16_t s = slot & 0xFFFEu;
        const ProximityIndex::Node* nx = index.GetNodes(0);
        const ProximityIndex::Node* ny = index.GetNodes(1);
        SureRasterEntry& e = entries[count];
        e.x = body.m_Position.x;
        e.y = body.m_Position.y;
        e.body = SpotBodyRadius(&unit);
        e.id = static_cast<uint16_t>(id);
        e.slot = s;
        e.keys[0] = nx[s].m_Key;
        e.keys[1] = nx[s + 1].m_Key;
        e.keys[2] = ny[s].m_Key;
        e.keys[3] = ny[s + 1].m_Key;
        e.marker = marker;
        const double reach = static_cast<double>(e.body + radius) - 2.0 * kNearSpotSlack;
        e.reach = reach > 0.0 ? reach * reach : -1.0;
        const double q = index.GetQuantum();
        SureEdgeRanges(e.keys[0], e.keys[1], q, half, e.rx);
        SureEdgeRanges(e.keys[2], e.keys[3], q, half, e.ry);
        checkedOf[count] = 0;
        changed[count] = false;
        (marker ? entryOfMarker : entryOfBody)[id] = static_cast<uint16_t>(count);
        ++count;
    }

    // Names entry e in every cell wholly within where its body surely
    // stands and no other is named yet, and lists it in the cells its sure
    // shape meets otherwise.
    void Stamp(uint16_t e)
    {
        const SureRasterEntry& b = entries[e];
        if (!(b.reach > 0.0) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return;
        const double reach = std::sqrt(b.reach);
        const double c0 = std::floor((b.x - reach - x0) / kSureRasterCell);
        const double c1 = std::floor((b.x + reach - x0) / kSureRasterCell);
        const double r0 = std::floor((b.y - reach - y0) / kSureRasterCell);
        const double r1 = std::floor((b.y + reach - y0) / kSureRasterCell);
        const double last = kSureRasterSide - 1;
        if (c1 < 0.0 || r1 < 0.0 || c0 > last || r0 > last)
            return;
        const uint32_t cx0 = static_cast<uint32_t>(c0 > 0.0 ? c0 : 0.0);
        const uint32_t cx1 = static_cast<uint32_t>(c1 < last ? c1 : last);
        const uint32_t cy0 = static_cast<uint32_t>(r0 > 0.0 ? r0 : 0.0);
        const uint32_t cy1 = static_cast<uint32_t>(r1 < last ? r1 : last);
        const auto within = [](const double* range, double lo, double hi) {
            return (lo >= range[0] && hi <= range[1]) || (lo >= range[2] && hi <= range[3]);
        };
        const auto meets = [](const double* range, double lo, double hi) {
            return (hi >= range[0] && lo <= range[1]) || (hi >= range[2] && lo <= range[3]);
        };
        // The squares of the nearest and farthest distance from the body of
        // the points of [lo, hi] on one axis.
        const auto spread = [](double lo, double hi, double at, double* nearest, double* farthest) {
            const double d0 = lo - at, d1 = hi - at;
            const double s0 = d0 * d0, s1 = d1 * d1;
            *farthest = s0 > s1 ? s0 : s1;
            *nearest = lo <= at && at <= hi ? 0.0 : (s0 < s1 ? s0 : s1);
        };
        for (uint32_t cy = cy0; cy <= cy1; ++cy) {
            const double lowY = y0 + cy * kSureRasterCell - kRasterCellSlack;
            const double highY = y0 + (cy + 1) * kSureRasterCell + kRasterCellSlack;
            if (!meets(b.ry, lowY, highY))
                continue;
            const bool wholeY = within(b.ry, lowY, highY);
            double nearY, farY;
            spread(lowY, highY, b.y, &nearY, &farY);
            for (uint32_t cx = cx0; cx <= cx1; ++cx) {
                const uint32_t c = cy * kSureRasterSide + cx;
                if (cells[c] != kNoBlocker)
                    continue;
                const double lowX = x0 + cx * kSureRasterCell - kRasterCellSlack;
                const double highX = x0 + (cx + 1) * kSureRasterCell + kRasterCellSlack;
                double nearX, farX;
                spread(lowX, highX, b.x, &nearX, &farX);
                if (nearX + nearY > b.reach || !meets(b.rx, lowX, highX))
                    continue;
                if (wholeY && farX + farY <= b.reach && within(b.rx, lowX, highX)) {
                    cells[c] = e;
                    continue;
                }
                for (uint16_t& l : listed[c])
                    if (l == kNoBlocker) {
                        l = e;
                        break;
                    }
            }
        }
    }

    // Takes the bodies that stand now over the patch around the centre.
    void Make(const Z_Vector& centre, float r)
    {
        made = true;
        radius = r;
        quantum = gUnitProximity.GetQuantum();
        markerQuantum = gGoalMarkerProximity.GetQuantum();
        count = 0;
        changes = misses = 0;
        const double side = kSureRasterSide * kSureRasterCell;
        x0 = std::floor(centre.x / kSureRasterCell) * kSureRasterCell - 0.5 * side;
        y0 = std::floor(centre.y / kSureRasterCell) * kSureRasterCell - 0.5 * side;
        for (uint16_t& cell : cells)
            cell = kNoBlocker;
        for (auto& list : listed)
            for (uint16_t& l : list)
                l = kNoBlocker;
        for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i)
            entryOfBody[i] = entryOfMarker[i] = kNoBlocker;
        pool = UnitManager::GetUnit(0);
        if (pool == nullptr)
            return;
        const double half = SureHalfRange(r, quantum), markerHalf = SureHalfRange(r, markerQuantum);
        // Bodies whose reach at the radius is larger than this are not
        // taken: their spots are tested as usual.
        const float margin = 4.0f * std::fabs(r) + 4.0f;
        const ProximityRect region{static_cast<float>(x0) - margin, static_cast<float>(y0) - margin,
                                   static_cast<float>(x0 + side) + margin, static_cast<float>(y0 + side) + margin};
        gUnitProximity.VisitCandidates(region, [&](uint32_t id, uint16_t slot) {
            if (id < UNIT_POOL_CAPACITY && BodyStands(pool + id, 1))
                Add(pool[id], pool[id], id, slot, gUnitProximity, false, half);
            return true;
        });
        gGoalMarkerProximity.VisitCandidates(region, [&](uint32_t id, uint16_t slot) {
            if (id < UNIT_POOL_CAPACITY)
                Add(pool[id].m_GoalMarker, pool[id], id, slot, gGoalMarkerProximity, true, markerHalf);
            return true;
        });
        for (uint32_t e = 0; e < count; ++e)
            Stamp(static_cast<uint16_t>(e));
    }

    // Whether entry e's body is found as it was when the patch was made.
    bool StillStands(uint16_t e) const
    {
        const SureRasterEntry& b = entries[e];
        const Unit* unit = pool + b.id;
        const GameObject& body = b.marker ? unit->m_GoalMarker : *static_cast<const GameObject*>(unit);
        if (!b.marker && !BodyStands(unit, 1))
            return false;
        if (!(body.m_Position.x == b.x && body.m_Position.y == b.y && SpotBodyRadius(unit) == b.body &&
              body.m_ProximitySlot == b.slot))
            return false;
        const ProximityIndex& index = b.marker ? gGoalMarkerProximity : gUnitProximity;
        const ProximityIndex::Node* nx = index.GetNodes(0);
        const ProximityIndex::Node* ny = index.GetNodes(1);
        return nx[b.slot].m_Key == b.keys[0] && nx[b.slot + 1].m_Key == b.keys[1] &&
               ny[b.slot].m_Key == b.keys[2] && ny[b.slot + 1].m_Key == b.keys[3];
    }

    // The start of search `search`, which ignores the units `ignored`
    // (their bodies and goal markers).
    void BeginSearch(uint32_t search, const uint16_t* ignored)
    {
        for (uint32_t i = 0; i < 4; ++i) {
            if (ignored[i] >= UNIT_POOL_CAPACITY)
                continue;
            for (uint16_t e : {entryOfBody[ignored[i]], entryOfMarker[ignored[i]]})
                if (e != kNoBlocker) {
                    checkedOf[e] = search;
                    checkedGood[e] = false;
                }
        }
    }

    // Whether entry e's body serves the search and stands in the spot of
    // the near place (x, y) (tested: `whole` when its cell is named).
    [[gnu::always_inline]] bool EntryBlocks(uint16_t e, double x, double y, bool whole, uint32_t search)
    {
        if (!whole) {
            const SureRasterEntry& b = entries[e];
            const double dx = x - b.x, dy = y - b.y;
            if (!(dx * dx + dy * dy <= b.reach && InSureRanges(b.rx, x) && InSureRanges(b.ry, y)))
                return false;
        }
        return Serves(e, search);
    }

    // Whether entry e's body serves the search `search`: found as it was
    // when the patch was made, and not ignored by the search.
    [[gnu::always_inline]] bool Serves(uint16_t e, uint32_t search)
    {
        if (checkedOf[e] != search) {
            if (changed[e])
                return false;
            checkedOf[e] = search;
            checkedGood[e] = StillStands(e);
            if (!checkedGood[e]) {
                changed[e] = true;
                ++changes;
            }
        }
        return checkedGood[e];
    }

    // Whether a body of the cell of the near place (x, y) surely stands in
    // the spot, for the search `search`; `inside` when the place surely
    // lies within the patch.
    [[gnu::always_inline]] bool SurelyBlocks(double x, double y, bool inside, uint32_t search)
    {
        const double fx = (x - x0) * (1.0 / kSureRasterCell), fy = (y - y0) * (1.0 / kSureRasterCell);
        if (!inside && !(fx >= 0.0 && fy >= 0.0 && fx < kSureRasterSide && fy < kSureRasterSide))
            return false;
        const uint32_t c = static_cast<uint32_t>(fy) * kSureRasterSide + static_cast<uint32_t>(fx);
        if (cells[c] != kNoBlocker && EntryBlocks(cells[c], x, y, true, search))
            return true;
        for (uint16_t e : listed[c]) {
            if (e == kNoBlocker)
                return false;
            if (EntryBlocks(e, x, y, false, search))
                return true;
        }
        return false;
    }
};

// The patches, and a count of the crowd searches (never 0) that tells a
// patch's checks of one search from those of another.
struct SpotSureRasters
{
    uint32_t searches = 0;
    SpotSureRaster patches[kSureRasters];
    // The centre of the last search that went far without a patch.
    bool hot = false;
    float hotX = 0.0f, hotY = 0.0f;
    uint32_t hotSearch = 0;
    uint32_t hotRun = 0;  // such searches in a row, each near the last

    // Whether the search around the centre, gone far without a patch,
    // should make one.
    bool Repays(const Z_Vector& centre)
    {
        const bool near = hot && searches - hotSearch <= kRasterHotSearches &&
                          std::fabs(centre.x - hotX) <= kRasterHotDistance &&
                          std::fabs(centre.y - hotY) <= kRasterHotDistance;
        hotRun = near ? hotRun + 1 : 0;
        const bool repays = hotRun >= kRasterHotRepeats;
        if (repays)
            hotRun = 0;
        hot = !repays;
        hotX = centre.x;
        hotY = centre.y;
        hotSearch = searches;
        return repays;
    }

    uint32_t NextSearch()
    {
        if (++searches == 0) {
            for (SpotSureRaster& p : patches)
                for (uint32_t& c : p.checkedOf)
                    c = 0;
            searches = 1;
        }
        return searches;
    }
    SpotSureRaster* Find(const Z_Vector& centre, float outer, float radius)
    {
        for (SpotSureRaster& p : patches)
            if (p.Holds(centre, outer, radius)) {
                p.lastUse = searches;
                if (p.changes > kRasterChangesBeforeRemake || p.misses > kRasterMissesBeforeRemake)
                    p.Make(centre, radius);
                return &p;
            }
        return nullptr;
    }
    SpotSureRaster* Make(const Z_Vector& centre, float radius)
    {
        SpotSureRaster* oldest = &patches[0];
        for (SpotSureRaster& p : patches) {
            if (!p.made) {
                oldest = &p;
                break;
            }
            if (p.lastUse < oldest->lastUse)
                oldest = &p;
        }
        oldest->lastUse = searches;
        oldest->Make(centre, radius);
        return oldest;
    }
};

SpotSureRasters sSureRasters;

// The rectangle of every spot of the rings out to `reach` from the centre,
// each spot's own rectangle (its radius a side) included: the index's
// candidates for it hold those of each spot's rectangle.
ProximityRect BlockerRegion(const Z_Vector& centre, float reach, float radius)
{
    const float span = WithMargin(std::fabs(reach) + std::fabs(radius));
    return ProximityRect{centre.x - span, centre.y - span, centre.x + span, centre.y + span};
}

// Takes the bodies that may block the spots of the rings out to `reach`
// around the centre into the two sets.
// The bodies that may block the spots of the rings out to `reach` around
// the centre: a kept taking that still holds, or a new one in place of the
// one least recently used. A kept taking out to a greater reach serves as
// well (the bodies it takes beyond reach stand in none of the spots); its
// reach goes to *reach.
CentredTaking* TakeBlockers(const Z_Vector& centre, float* reach, float radius, float farthest)
{
    if (!(farthest <= kFarthestKept)) {
        const ProximityRect region = BlockerRegion(centre, *reach, radius);
        sFarTaking.valid = false;
        sFarTaking.learns = false;
        sFarTaking.units.Take(&gUnitProximity, true, region, &centre, *reach, radius);
        sFarTaking.markers.Take(&gGoalMarkerProximity, false, region, &centre, *reach, radius);
        return &sFarTaking;
    }
    const uint32_t x = std::bit_cast<uint32_t>(centre.x), y = std::bit_cast<uint32_t>(centre.y);
    const uint32_t r = std::bit_cast<uint32_t>(*reach), body = std::bit_cast<uint32_t>(radius);
    const uint32_t unitChanges = gUnitProximity.GetChangeCount();
    const uint32_t markerChanges = gGoalMarkerProximity.GetChangeCount();
    ++sTakingClock;
    CentredTaking* taking = nullptr;
    for (CentredTaking& t : sTakings)
        if (t.valid && t.centreX == x && t.centreY == y && t.radius == body &&
            (t.reach == r || std::bit_cast<float>(t.reach) > *reach)) {
            taking = &t;
            if (t.unitChanges == unitChanges && t.markerChanges == markerChanges)
                break;
        }
    // Changes to the indexes since the taking that touched none of the
    // footprints it may have met leave it as it is.
    const auto stillHolds = [&](const CentredTaking& t) {
        if (t.unitChanges == unitChanges && t.markerChanges == markerChanges)
            return true;
        const ProximityRect region = BlockerRegion(centre, std::bit_cast<float>(t.reach), radius);
        return gUnitProximity.ChangedOnlyAway(t.unitChanges, region) &&
               gGoalMarkerProximity.ChangedOnlyAway(t.markerChanges, region);
    };
    if (taking != nullptr && stillHolds(*taking) && MetStillHolds<true>(taking->unitMet, taking->unitsMet) &&
        MetStillHolds<false>(taking->markerMet, taking->markersMet)) {
        taking->unitChanges = unitChanges;
        taking->markerChanges = markerChanges;
        *reach = std::bit_cast<float>(taking->reach);
        taking->lastUse = sTakingClock;
        taking->units.lastHits[0] = taking->units.lastHits[1] = kNoBlocker;
        taking->markers.lastHits[0] = taking->markers.lastHits[1] = kNoBlocker;
        return taking;
    }
    if (taking == nullptr) {
        taking = &sTakings[0];
        for (CentredTaking& t : sTakings)
            if (t.lastUse < taking->lastUse)
                taking = &t;
    }
    const ProximityRect region = BlockerRegion(centre, *reach, radius);
    taking->units.Take(&gUnitProximity, true, region, &centre, *reach, radius, taking->unitMet, &taking->unitsMet);
    taking->markers.Take(&gGoalMarkerProximity, false, region, &centre, *reach, radius, taking->markerMet,
                         &taking->markersMet);
    taking->valid = UnitManager::GetUnit(0) != nullptr;
    taking->centreX = x;
    taking->centreY = y;
    taking->reach = r;
    taking->radius = body;
    taking->unitChanges = unitChanges;
    taking->markerChanges = markerChanges;
    taking->lastUse = sTakingClock;
    taking->rings = 0;
    return taking;
}

void TakeSharedBlockers(float radius)
{
    sShared.units.Take(&gUnitProximity, true, sShared.region, nullptr, 0.0f, radius);
    sShared.markers.Take(&gGoalMarkerProximity, false, sShared.region, nullptr, 0.0f, radius);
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

// The float sine and cosine of angles met lately, by the angle's bits: a
// unit that cannot settle searches from the same start angle turn after
// turn, and its spots' angles come back with them. An entry holds what
// Z_SinCosF gave for exactly those bits, so a hit answers as the call would.
struct RingSineMemo {
    static constexpr uint32_t kBits = 13;
    struct Entry {
        uint32_t angleBits = 0;
        bool known = false;
        float sine = 0.0f;
        float cosine = 0.0f;
    };
    std::array<Entry, 1u << kBits> entries{};

    void SinCos(float angle, float* sine, float* cosine)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(angle);
        Entry& e = entries[(bits * 2654435761u) >> (32 - kBits)];
        if (!e.known || e.angleBits != bits) {
            Z_SinCosF(angle, &e.sine, &e.cosine);
            e.angleBits = bits;
            e.known = true;
        }
        *sine = e.sine;
        *cosine = e.cosine;
    }
};
RingSineMemo sRingSines;

// The spot at the angle on the ring around the centre (x and y).
void SpotOnRing(float angle, float ring, const Z_Vector& centre, Z_Vector* out)
{
    float sine = 0.0f, cosine = 0.0f;
    sRingSines.SinCos(angle, &sine, &cosine);
    out->x = cosine * ring + centre.x;
    out->y = sine * ring + centre.y;
}

// The sine and cosine of a float angle in double, to within about 1e-13;
// false for an angle beyond 1e4.
bool NearSineCosine(float angle, double* sineOut, double* cosineOut)
{
    if (!(std::fabs(angle) <= 1.0e4f))
        return false;
    const double a = angle;
    const double n = std::floor(a * 0.63661977236758134308 + 0.5);
    const double r = (a - n * 1.57079632679489655800e+00) - n * 6.12323399573676603587e-17;
    const double z = r * r;
    // Their series in r, to below 1e-13 for |r| <= pi / 4 (written out: the
    // loop of a table costs as much again).
    const double s7 =
        1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0 + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0))));
    const double sr = r * (1.0 + z * (-1.0 / 6.0 + z * s7));
    const double c8 = 1.0 / 40320.0 + z * (-1.0 / 3628800.0 + z * (1.0 / 479001600.0 - z * (1.0 / 87178291200.0)));
    const double cr = 1.0 + z * (-0.5 + z * (1.0 / 24.0 + z * (-1.0 / 720.0 + z * c8)));
    double sine = sr, cosine = cr;
    switch (static_cast<int64_t>(n) & 3) {
    case 1:
        sine = cr;
        cosine = -sr;
        break;
    case 2:
        sine = -sr;
        cosine = -cr;
        break;
    case 3:
        sine = -cr;
        cosine = sr;
        break;
    default:
        break;
    }
    *sineOut = sine;
    *cosineOut = cosine;
    return true;
}

// The sines and cosines of a spiral's angles in double, carried from one
// angle of a side of a ring to the next rather than worked out anew: each
// float angle lies a float rounding d from the last one plus the step, and
// turning by the step and then by d to first order leaves d * d / 2 (below
// 1.2e-13 for angles below 16) and the rounding of the products (about
// 1e-16) per turn; a side of a ring of at most 500 spaced by at least 0.5
// takes at most about 3,200 turns, so the values stay within 1e-9 of those
// NearSineCosine works out.
struct SpiralSines
{
    static constexpr float kLargestAngle = 16.0f;
    double sine0 = 0.0, cosine0 = 0.0;      // of the start angle
    double sineStep = 0.0, cosineStep = 0.0;  // of the ring's step
    double sinePlus = 0.0, cosinePlus = 0.0, sineMinus = 0.0, cosineMinus = 0.0;
    float step = 0.0f;
    bool startKnown = false, stepKnown = false;

    void Start(float a0)
    {
        startKnown = std::fabs(a0) <= kLargestAngle && NearSineCosine(a0, &sine0, &cosine0);
    }
    // A ring with this step begins at the start angle on either side.
    void BeginRing(float ringStep)
    {
        step = ringStep;
        stepKnown = std::fabs(ringStep) <= kLargestAngle && NearSineCosine(ringStep, &sineStep, &cosineStep);
        sinePlus = sineMinus = sine0;
        cosinePlus = cosineMinus = cosine0;
    }
    // The side's angle went from `before` to `after` (after - before near
    // the step upward, near minus the step downward).
    void Turn(float before, float after, bool upward)
    {
        const double turned = upward ? static_cast<double>(after) - before : static_cast<double>(before) - after;
        const double d = turned - static_cast<double>(step);
        const double s = sineStep + d * cosineStep, c = cosineStep - d * sineStep;
        if (upward) {
            const double sn = sinePlus * c + cosinePlus * s;
            cosinePlus = cosinePlus * c - sinePlus * s;
            sinePlus = sn;
        } else {
            const double sn = sineMinus * c - cosineMinus * s;
            cosineMinus = cosineMinus * c + sineMinus * s;
            sineMinus = sn;
        }
    }
};

// The angles of the spots of a crowd search's rings, outward from the
// centre, with their sines and cosines as SpiralSines carries them, for one
// start angle and ring step: the same for every search with that start
// angle and step, whatever its centre. A unit that cannot settle searches
// each turn round where it stands, from another centre but mostly from the
// same direction, so a table kept for it serves the runs of spots its
// patch settles with the values those runs would carry. A ring's spots
// after its first (a0) are kept in the order the search tests them: a0 +
// step, a0 - step, a0 + 2 step, ...
struct SpiralTable
{
    // Enough for a search out to a unit's sight; rings past it are worked
    // out spot by spot. A table takes at most 10 KB, so the pool's take at
    // most 20 MB between them.
    static constexpr uint32_t kMostRings = 64;
    static constexpr uint32_t kMostSpots = 512;
    struct Ring
    {
        float ring = 0.0f, step = 0.0f;
        // Its sines were known and its angles lie within
        // SpiralSines::kLargestAngle.
        bool usable = false;
        uint32_t first = 0;  // the entry of its second spot
    };
    struct Sines
    {
        double sine, cosine;
    };
    uint32_t a0 = 0, ringStep = 0;  // their bits
    float nextRing = 0.0f;
    std::vector<Ring> ring;
    std::vector<float> angle;
    std::vector<Sines> sines;

    void Begin(float start, float step)
    {
        a0 = std::bit_cast<uint32_t>(start);
        ringStep = std::bit_cast<uint32_t>(step);
        nextRing = 0.0f;
        ring.clear();
        angle.clear();
        sines.clear();
    }

    // Ring i (0 at the centre), worked out up to it when first asked, as
    // the search steps through the rings and their sides; null past what
    // the table holds.
    const Ring* RingAt(uint32_t i)
    {
        const float start = std::bit_cast<float>(a0), step = std::bit_cast<float>(ringStep);
        while (ring.size() <= i) {
            if (ring.size() == kMostRings)
                return nullptr;
            Ring r;
            r.ring = nextRing;
            const int32_t count = RingCount(r.ring, step);
            r.step = count != 0 ? TWO_PI / static_cast<float>(count) : 0.0f;
            const uint32_t spots = count > 1 ? static_cast<uint32_t>(count - 1) : 0u;
            r.first = static_cast<uint32_t>(angle.size());
            if (spots > kMostSpots - r.first)
                return nullptr;
            SpiralSines carried;
            carried.Start(start);
            carried.BeginRing(r.step);
            r.usable = carried.startKnown && carried.stepKnown;
            angle.resize(r.first + spots);
            sines.resize(r.first + spots);
            float plus = start, minus = start;
            for (uint32_t t = 1; t <= spots; ++t) {
                const uint32_t at = r.first + t - 1;
                if (t % 2 == 1) {
                    const float before = plus;
                    plus += r.step;
                    carried.Turn(before, plus, true);
                    angle[at] = plus;
                    sines[at] = Sines{carried.sinePlus, carried.cosinePlus};
                } else {
                    const float before = minus;
                    minus -= r.step;
                    carried.Turn(before, minus, false);
                    angle[at] = minus;
                    sines[at] = Sines{carried.sineMinus, carried.cosineMinus};
                }
                r.usable = r.usable && std::fabs(angle[at]) <= SpiralSines::kLargestAngle;
            }
            nextRing = r.ring + step;
            ring.push_back(r);
        }
        return &ring[i];
    }
};

// A table per unit, made once two of the unit's crowd searches in a row
// ask for the same start angle and step (a unit moving on searches from
// ever new directions, and makes none).
struct SpiralTables
{
    struct OfUnit
    {
        bool asked = false;
        uint32_t a0 = 0, ringStep = 0;  // the last search's, their bits
        std::unique_ptr<SpiralTable> table;
    };
    OfUnit of[UNIT_POOL_CAPACITY];

    SpiralTable* Find(const Unit* unit, float a0, float ringStep)
    {
        if (unit == nullptr || unit->GetPoolIndex() >= UNIT_POOL_CAPACITY)
            return nullptr;
        OfUnit& u = of[unit->GetPoolIndex()];
        const uint32_t a = std::bit_cast<uint32_t>(a0), st = std::bit_cast<uint32_t>(ringStep);
        if (u.table != nullptr && u.table->a0 == a && u.table->ringStep == st)
            return u.table.get();
        const bool again = u.asked && u.a0 == a && u.ringStep == st;
        u.asked = true;
        u.a0 = a;
        u.ringStep = st;
        if (!again)
            return nullptr;
        if (u.table == nullptr)
            u.table = std::make_unique<SpiralTable>();
        u.table->Begin(a0, ringStep);
        return u.table.get();
    }
};

SpiralTables sSpiralTables;

// Whether NearSpot may place spots of the ring around the centre.
bool NearSpotBounds(float ring, const Z_Vector& centre)
{
    return std::fabs(ring) <= 500.0f && std::fabs(centre.x) <= 2048.0f && std::fabs(centre.y) <= 2048.0f;
}

// Where SpotOnRing puts the spot at the angle, to within kNearSpotSlack on
// each axis, from the angle's sine and cosine in double (within 1e-9): for
// rings and centres within NearSpotBounds (`bounded`) and angles within the
// bound below (SpotOnRing's float sine and cosine lie within half a float
// step of the exact values, its products and sums within half a step of
// theirs: 1.5e-4 at the most); false outside them.
[[gnu::always_inline]] inline bool NearSpot(float angle, double sine, double cosine, bool known, bool bounded,
                                            float ring, const Z_Vector& centre, double* x, double* y)
{
    if (!(known && bounded && std::fabs(angle) <= SpiralSines::kLargestAngle))
        return false;
    *x = cosine * ring + centre.x;
    *y = sine * ring + centre.y;
    return true;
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
    SpotKeys keys;
    if (units->Blocks(rect, &keys) || markers->Blocks(rect, &keys))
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
constexpr int32_t kSpotsBeforeBlockers = 1;

}  // namespace

int32_t IsSpotFree(const Z_Vector& spot, float radius, Unit* unit, Unit* other, int32_t ignoreMoving)
{
    BeginSpotTestIgnoring(spot, radius, ignoreMoving, unit, other);

    // Any one blocker settles the answer, so the order of the visits does
    // not matter; the bodies and the goal markers come first, as most
    // spots tested in a crowd are taken, and the spot's own tests (which
    // read the pathing maps) and the structures only for a spot that none
    // of them takes. The rectangle's keys are taken once for both indexes,
    // and the body that blocked the asker's last spot is tested first.
    const ProximityRect rect = SpotRect();
    if (gUnitProximity.IsInitialised()) {
        const ProximityIndex::RectKeys keys = gUnitProximity.GetRectKeys(rect);
        if (!sBlockerHintsCleared) {
            for (uint16_t& hint : sBlockerHints)
                hint = kNoIgnoredUnit;
            sBlockerHintsCleared = true;
        }
        const uint32_t asker = unit != nullptr ? unit->GetPoolIndex() : UNIT_POOL_CAPACITY;
        uint16_t& hint = sBlockerHints[asker < UNIT_POOL_CAPACITY ? asker : UNIT_POOL_CAPACITY];
        if (HintedUnitBlocks(hint, keys))
            return 0;
        sLastUnitBlocker = kNoIgnoredUnit;
        gUnitProximity.VisitRectAnyOrder(keys, [](uint16_t id, uint16_t) { return SpotUnitBlocks(id, nullptr) != 0; });
        if (sSpot.blocked)
            hint = sLastUnitBlocker;
        else if (ignoreMoving && gGoalMarkerProximity.IsInitialised())
            gGoalMarkerProximity.VisitRectAnyOrder(
                gGoalMarkerProximity.GetRectKeysLike(rect, gUnitProximity, keys),
                [](uint16_t id, uint16_t) { return SpotGoalMarkerBlocks(id, nullptr) != 0; });
    } else if (ignoreMoving && gGoalMarkerProximity.IsInitialised()) {
        gGoalMarkerProximity.QueryRectAnyOrder(SpotGoalMarkerBlocks, nullptr, rect);
    }
    if (sSpot.blocked || !SpotIsOpen(spot, unit))
        return 0;
    TestStructures(rect);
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

namespace {

// FindFreeSpotSpiral; kCrowd for FindFreeSpotInCrowd.
// The angle a ring search starts each ring at: towards the unit searching,
// or 0 without one (or from its very place).
float SearchStartAngle(const Z_Vector& centre, const Unit* unit)
{
    if (unit == nullptr)
        return 0.0f;
    Z_Vector d(unit->m_Position.x - centre.x, unit->m_Position.y - centre.y, -centre.z);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return 0.0f;
    d.Normalize();
    return AngleOfDirection(d.x, d.y);
}

// Whether two spots lie at exactly the same place.
bool SameSpot(const Z_Vector& a, const Z_Vector& b)
{
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// `taken`: see FindFreeSpotInCrowd.
template <bool kCrowd>
int32_t SpiralSearch(const Z_Vector& centre, float radius, Z_Vector* out, float inner, float outer, Unit* unit,
                     int32_t inward, Unit* other, int32_t reach, const Z_Vector* taken = nullptr)
{
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(inner) || !std::isfinite(outer) ||
        !std::isfinite(radius))
        return 0;
    const float a0 = SearchStartAngle(centre, unit);
    const float ringStep = RingStep(radius);
    float ring = inward ? outer : inner;
    int32_t left = RingCount(ring, ringStep);
    float step = left != 0 ? TWO_PI / static_cast<float>(left) : 0.0f;
    float plus = a0, minus = a0;
    SpiralSines sines;
    sines.Start(a0);
    sines.BeginRing(step);
    bool bounded = NearSpotBounds(ring, centre);
    int32_t tested = 0;  // candidates of this ring so far
    int32_t failed = 0;
    // The rings the blockers were taken for (outward, up to that radius; a
    // search ends near its centre far more often than at its outer ring, so
    // the first taking covers a few rings past the current one and each
    // later one twice as far). Negative until the blockers are taken. A
    // search past the kept takings' reach takes its bodies afresh each
    // time, most often to end a ring or two on: each of its takings covers
    // four rings past the current one.
    const float farthest = outer > inner ? outer : inner;
    float blockersReach = -1.0f;
    SpotBlockerSet* units = nullptr;
    SpotBlockerSet* markers = nullptr;
    // The kept taking the search works with, and what it learnt of the
    // current ring.
    CentredTaking* taking = nullptr;
    RingHits* hits = nullptr;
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
    // A crowd search settles spots from a patch of bodies kept between
    // searches where it can (see SpotSureRaster); every spot but the first,
    // which is tested as usual.
    SpotSureRaster* patch = nullptr;
    uint32_t search = 0;
    int32_t unpatched = 0;  // spots tested with the patch that it did not settle
    int32_t settled = 0;    // spots that a body surely stands in
    uint16_t ignored[4] = {kNoIgnoredUnit, kNoIgnoredUnit, kNoIgnoredUnit, kNoIgnoredUnit};
    const bool crowd = kCrowd && !shared && gUnitProximity.IsInitialised() &&
                       gGoalMarkerProximity.IsInitialised() && UnitManager::GetUnit(0) != nullptr;
    if (crowd) {
        search = sSureRasters.NextSearch();
        patch = sSureRasters.Find(centre, farthest, radius);
        ignored[0] = SpotPoolIndex(unit);
        ignored[1] = SpotHorseIndex(unit);
        ignored[2] = SpotPoolIndex(other);
        ignored[3] = SpotHorseIndex(other);
        if (patch != nullptr)
            patch->BeginSearch(search, ignored);
    }
    // The table of the rings' angles and sines for the start angle and
    // step, for the runs of spots a patch settles (see SpiralTable); the
    // index of the current ring.
    SpiralTable* table =
        crowd && !inward && std::bit_cast<uint32_t>(inner) == 0u ? sSpiralTables.Find(unit, a0, ringStep) : nullptr;
    uint32_t ringIndex = 0;
    float lastAngle = 0.0f, lastRing = 0.0f;
    bool outOwed = false;
    // The buckets of the current ring that the bodies taken surely block
    // (see RingHits), once worked out. It is emptied with each new ring and
    // each new taking: a spot that the patch settles before the next spot
    // tested against the bodies works it out again must not find another
    // ring's buckets there, or a wholly covered ring would pass its whole
    // cover on to the next one and settle that ring's free spots untested.
    uint64_t cover = 0;
    bool coverKnown = false;
    while (inward ? ring >= inner : ring <= outer) {
        // a0, then a0 + step, a0 - step, a0 + 2 step, ...
        float angle = a0;
        double sine = sines.sine0, cosine = sines.cosine0;
        if (tested > 0) {
            if (tested % 2 == 1) {
                const float before = plus;
                plus += step;
                angle = plus;
                sines.Turn(before, plus, true);
                sine = sines.sinePlus;
                cosine = sines.cosinePlus;
            } else {
                const float before = minus;
                minus -= step;
                angle = minus;
                sines.Turn(before, minus, false);
                sine = sines.sineMinus;
                cosine = sines.cosineMinus;
            }
        }
        ++tested;
        double nearX = 0.0, nearY = 0.0;
        const bool near = NearSpot(angle, sine, cosine, sines.startKnown && (tested == 1 || sines.stepKnown), bounded,
                                   ring, centre, &nearX, &nearY);
        if (crowd && patch == nullptr && failed == kSpotsBeforeRaster && settled >= kSpotsBeforeRaster * 3 / 4 &&
            SpotSureRaster::Fits(farthest) && sSureRasters.Repays(centre)) {
            patch = sSureRasters.Make(centre, radius);
            if (patch->Holds(centre, farthest, radius))
                patch->BeginSearch(search, ignored);
            else
                patch = nullptr;
        }
        // The patch holds every spot of the search.
        const bool patched = patch != nullptr && failed > 0 && near && patch->SurelyBlocks(nearX, nearY, true, search);
        if (patch != nullptr && !patched)
            ++unpatched;
        if (!patched &&
            (blockersReach < 0.0f
                 ? (patch != nullptr ? unpatched > kMissesBeforeBlockers + (failed - unpatched) / 8
                                     : failed >= kSpotsBeforeBlockers)
                 : ring > blockersReach) &&
            gUnitProximity.IsInitialised() && gGoalMarkerProximity.IsInitialised()) {
            if (shared) {
                blockersReach = farthest;
                TakeSharedBlockers(radius);
                BeginSpotTestIgnoring(centre, radius, 1, unit, other);
            } else {
                blockersReach = inward                         ? farthest
                                : !(farthest <= kFarthestKept) ? std::fmin(farthest, ring + 4.0f * ringStep)
                                                               : std::fmin(farthest, 2.0f * ring + 4.0f * ringStep);
                BeginSpotTestIgnoring(centre, radius, 1, unit, other);
                taking = TakeBlockers(centre, &blockersReach, radius, farthest);
                units = &taking->units;
                markers = &taking->markers;
            }
            cover = 0;
            coverKnown = false;
        }
        // Most spots of a crowd are taken: a body that stands well inside
        // the spot near where it lies settles that without the spot's exact
        // place, which is worked out for the others (and for the last one
        // tested, left in out). A spot in a bucket of the ring that a body
        // found before covers is settled by its direction alone, as is one
        // the crowd's patch settles.
        bool sure = patched;
        if (!sure && blockersReach >= 0.0f && near) {
            if (!coverKnown) {
                hits = taking != nullptr ? taking->HitsOf(ring) : nullptr;
                cover = hits != nullptr ? hits->Cover() : 0;
                coverKnown = true;
            }
            if (cover != 0 && ((cover >> RingBucket(cosine, sine)) & 1u) != 0) {
                sure = true;
            } else if (units->SurelyBlocks(nearX, nearY, radius)) {
                sure = true;
                if (hits != nullptr)
                    cover |= hits->Note(*units, false, centre.x, centre.y);
            } else if (markers->SurelyBlocks(nearX, nearY, radius)) {
                sure = true;
                if (hits != nullptr)
                    cover |= hits->Note(*markers, true, centre.x, centre.y);
            }
        }
        if (sure) {
            lastAngle = angle;
            lastRing = ring;
            outOwed = true;
            ++settled;
            // Bodies that cover the whole ring settle its other spots too,
            // wherever the angles put them (once they are near places that
            // their sines place).
            if (cover == kWholeRing && left > 1 && sines.stepKnown) {
                float up = plus, down = minus, last = angle;
                bool placed = true;
                for (int32_t next = tested; placed && next < tested + left - 1; ++next) {
                    if (next % 2 == 1) {
                        up += step;
                        last = up;
                    } else {
                        down -= step;
                        last = down;
                    }
                    placed = std::fabs(last) <= SpiralSines::kLargestAngle;
                }
                if (placed) {
                    lastAngle = last;
                    failed += left - 1;
                    left = 1;
                }
            }
        } else {
            outOwed = false;
            SpotOnRing(angle, ring, centre, out);
            // The caller's own test of this very spot, just before the
            // search, answered for the first candidate (and left the tests'
            // state as this one would).
            const bool known = failed == 0 && blockersReach < 0.0f && taken != nullptr && SameSpot(*out, *taken);
            const bool free = !known && (blockersReach >= 0.0f ? SpiralSpotIsFree(*out, radius, unit, units, markers)
                                                               : IsSpotFree(*out, radius, unit, other, 1));
            if (free && (unit == nullptr || !reach || IsRegionNear(*out, centre)))
                return 1;
        }
        if (patch != nullptr && !patched)
            ++patch->misses;
        ++failed;
        // Most spots of a crowd search with a patch are settled by it, most
        // of them by the body their cell names; most spots of a search
        // through a crowd without one are settled by the ring's cover. A run
        // of such spots, short of the ring's last spot, steps on here with
        // only what such a spot changes (see the tests above), up to the
        // first spot that needs more.
        const bool patchRun = patch != nullptr;
        const bool coverRun = patch == nullptr && !crowd && coverKnown && cover != 0 && blockersReach >= 0.0f;
        if ((patchRun || coverRun) && tested > 0 && left > 2 && cover != kWholeRing && bounded &&
            sines.startKnown && sines.stepKnown) {
            // In locals: the patch's stores do not touch them. The sines
            // carried as SpiralSines::Turn carries them, the near place as
            // NearSpot places it and its cell as SurelyBlocks finds it.
            const double ringAt = ring, centreX = centre.x, centreY = centre.y, stepAt = step;
            const double sineStep = sines.sineStep, cosineStep = sines.cosineStep;
            const double patchX = patchRun ? patch->x0 : 0.0, patchY = patchRun ? patch->y0 : 0.0;
            const uint16_t* const named = patchRun ? patch->cells : nullptr;
            const uint64_t covered = cover;
            double sinePlus = sines.sinePlus, cosinePlus = sines.cosinePlus;
            double sineMinus = sines.sineMinus, cosineMinus = sines.cosineMinus;
            float up = plus, down = minus, last = lastAngle;
            int32_t run = 0;
            // With the table of this ring, its spots' angles and carried
            // sines are read rather than worked out: the values the loop
            // below carries to.
            const SpiralTable::Ring* rowOf = patchRun && table != nullptr ? table->RingAt(ringIndex) : nullptr;
            if (rowOf != nullptr &&
                !(rowOf->usable && std::bit_cast<uint32_t>(rowOf->ring) == std::bit_cast<uint32_t>(ring) &&
                  std::bit_cast<uint32_t>(rowOf->step) == std::bit_cast<uint32_t>(step)))
                rowOf = nullptr;
            if (rowOf != nullptr) {
                // Spot t of the ring (t > 0) is entry `base` + t; `tested`
                // are done. Every spot after them has an entry (the run
                // stops short of the ring's last two).
                const float* const angles = table->angle.data();
                const SpiralTable::Sines* const sinesOf = table->sines.data();
                const uint32_t from = static_cast<uint32_t>(tested), base = rowOf->first - 1;
                const int32_t most = left - 2;
                while (run < most) {
                    const SpiralTable::Sines& at = sinesOf[base + from + static_cast<uint32_t>(run)];
                    const double x = at.cosine * ringAt + centreX, y = at.sine * ringAt + centreY;
                    const double fx = (x - patchX) * (1.0 / kSureRasterCell),
                                 fy = (y - patchY) * (1.0 / kSureRasterCell);
                    const uint16_t e = named[static_cast<uint32_t>(fy) * kSureRasterSide + static_cast<uint32_t>(fx)];
                    if ((e == kNoBlocker || !patch->Serves(e, search)) && !patch->SurelyBlocks(x, y, true, search))
                        break;
                    ++run;
                }
                if (run > 0) {
                    // The last spot settled, and the last of each side.
                    const uint32_t end = from + static_cast<uint32_t>(run);
                    last = angles[base + end - 1];
                    const uint32_t odd = (end - 1) % 2 == 1 ? end - 1 : end - 2;
                    const uint32_t even = (end - 1) % 2 == 0 ? end - 1 : end - 2;
                    if (odd >= from) {
                        up = angles[base + odd];
                        sinePlus = sinesOf[base + odd].sine;
                        cosinePlus = sinesOf[base + odd].cosine;
                    }
                    if (even >= from) {
                        down = angles[base + even];
                        sineMinus = sinesOf[base + even].sine;
                        cosineMinus = sinesOf[base + even].cosine;
                    }
                }
            }
            while (rowOf == nullptr && left - run > 2) {
                const bool upward = (tested + run) % 2 == 1;
                const float next = upward ? up + step : down - step;
                if (!(std::fabs(next) <= SpiralSines::kLargestAngle))
                    break;
                const double turned = upward ? static_cast<double>(next) - up : static_cast<double>(down) - next;
                const double d = turned - stepAt;
                const double s = sineStep + d * cosineStep, c = cosineStep - d * sineStep;
                double sine, cosine;
                if (upward) {
                    sine = sinePlus * c + cosinePlus * s;
                    cosine = cosinePlus * c - sinePlus * s;
                } else {
                    sine = sineMinus * c - cosineMinus * s;
                    cosine = cosineMinus * c + sineMinus * s;
                }
                if (patchRun) {
                    const double x = cosine * ringAt + centreX, y = sine * ringAt + centreY;
                    const double fx = (x - patchX) * (1.0 / kSureRasterCell),
                                 fy = (y - patchY) * (1.0 / kSureRasterCell);
                    const uint16_t e = named[static_cast<uint32_t>(fy) * kSureRasterSide + static_cast<uint32_t>(fx)];
                    if ((e == kNoBlocker || !patch->Serves(e, search)) && !patch->SurelyBlocks(x, y, true, search))
                        break;
                } else if (((covered >> RingBucket(cosine, sine)) & 1u) == 0) {
                    break;
                }
                if (upward) {
                    up = next;
                    sinePlus = sine;
                    cosinePlus = cosine;
                } else {
                    down = next;
                    sineMinus = sine;
                    cosineMinus = cosine;
                }
                last = next;
                ++run;
            }
            if (run > 0) {
                plus = up;
                minus = down;
                sines.sinePlus = sinePlus;
                sines.cosinePlus = cosinePlus;
                sines.sineMinus = sineMinus;
                sines.cosineMinus = cosineMinus;
                tested += run;
                left -= run;
                lastAngle = last;
                lastRing = ring;
                outOwed = true;
                settled += run;
                failed += run;
            }
        }
        if (--left < 1) {
            plus = minus = a0;
            tested = 0;
            ring = inward ? ring - ringStep : ring + ringStep;
            ++ringIndex;
            cover = 0;
            coverKnown = false;
            left = RingCount(ring, ringStep);
            step = left != 0 ? TWO_PI / static_cast<float>(left) : 0.0f;
            sines.BeginRing(step);
            bounded = NearSpotBounds(ring, centre);
        }
    }
    if (outOwed)
        SpotOnRing(lastAngle, lastRing, centre, out);
    return 0;
}

}  // namespace

// FindFreeSpotSpiral's answer for a unit outward from the inner ring with
// its reach rule, where only whether there is a spot matters: any spot that
// is free answers, so the spots are taken in any order. Each ring's spots
// are those of the spiral (its angles and their near places worked out as
// it works them out); a spot that a body near the ring surely stands in is
// settled by that body, the others are tested as the spiral tests them.
// Walking a side of a ring, the body that settled the last spot is asked
// first, then the ring's other bodies in the order of their directions.
int32_t HasRoomInRings(const Z_Vector& centre, float radius, float inner, float outer, Unit* unit, Unit* other)
{
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(inner) || !std::isfinite(outer) ||
        !std::isfinite(radius))
        return 0;
    if (!(inner <= outer))
        return 0;
    if (!gUnitProximity.IsInitialised() || !gGoalMarkerProximity.IsInitialised() || UnitManager::GetUnit(0) == nullptr) {
        Z_Vector spot;
        return SpiralSearch<false>(centre, radius, &spot, inner, outer, unit, 0, other, 1);
    }
    const float a0 = SearchStartAngle(centre, unit);
    const float ringStep = RingStep(radius);
    // The bodies: the scope's when it covers every ring, else a taking of
    // its own (kept for searches after it).
    SpotBlockerSet* units;
    SpotBlockerSet* markers;
    if (sShared.Covers(BlockerRegion(centre, outer, radius))) {
        if (!sShared.taken)
            TakeSharedBlockers(radius);
        units = &sShared.units;
        markers = &sShared.markers;
    } else {
        float reach = outer;
        CentredTaking* taking = TakeBlockers(centre, &reach, radius, outer);
        units = &taking->units;
        markers = &taking->markers;
    }
    BeginSpotTestIgnoring(centre, radius, 1, unit, other);
    SpiralSines sines;
    sines.Start(a0);
    Z_Vector spot;
    // Whether a body surely stands in the spot of the near place (x, y):
    // the bodies that settled the last spots of this side are asked first.
    const auto settled = [units, markers, radius](double x, double y) __attribute__((always_inline)) {
        return units->SurelyBlocks<true>(x, y, radius) || markers->SurelyBlocks<true>(x, y, radius);
    };
    // The first spot of a ring lies one ring out from the first spot of the
    // ring before: the body that blocked that one is asked first.
    uint16_t startUnit = kNoBlocker, startMarker = kNoBlocker;
    for (float ring = inner; ring <= outer; ring += ringStep) {
        const int32_t left = RingCount(ring, ringStep);
        const float step = left != 0 ? TWO_PI / static_cast<float>(left) : 0.0f;
        sines.BeginRing(step);
        const bool bounded = NearSpotBounds(ring, centre);
        // The spot at the angle, when no body settles it: free, and near
        // the centre's region.
        const auto room = [&](float angle) {
            SpotOnRing(angle, ring, centre, &spot);
            return SpiralSpotIsFree(spot, radius, unit, units, markers) &&
                   (unit == nullptr || IsRegionNear(spot, centre));
        };
        double x = 0.0, y = 0.0;
        units->lastHits[0] = startUnit;
        markers->lastHits[0] = startMarker;
        units->lastHits[1] = markers->lastHits[1] = kNoBlocker;
        if (!(NearSpot(a0, sines.sine0, sines.cosine0, sines.startKnown, bounded, ring, centre, &x, &y) &&
              settled(x, y)) &&
            room(a0))
            return 1;
        const uint16_t firstUnits[2] = {units->lastHits[0], units->lastHits[1]};
        const uint16_t firstMarkers[2] = {markers->lastHits[0], markers->lastHits[1]};
        startUnit = firstUnits[0];
        startMarker = firstMarkers[0];
        // Then each side, a0 + step, a0 + 2 step, ... and a0 - step, ...:
        // the spiral tests the spots of a ring by turns from either side.
        const bool known = sines.startKnown && sines.stepKnown;
        const int32_t spots = left > 1 ? left : 1;
        const int32_t upSpots = spots / 2, downSpots = (spots - 1) / 2;
        float plus = a0, minus = a0;
        for (int32_t k = 0; k < upSpots; ++k) {
            const float before = plus;
            plus += step;
            sines.Turn(before, plus, true);
            if (!(NearSpot(plus, sines.sinePlus, sines.cosinePlus, known, bounded, ring, centre, &x, &y) &&
                  settled(x, y)) &&
                room(plus))
                return 1;
        }
        units->lastHits[0] = firstUnits[0];
        units->lastHits[1] = firstUnits[1];
        markers->lastHits[0] = firstMarkers[0];
        markers->lastHits[1] = firstMarkers[1];
        for (int32_t k = 0; k < downSpots; ++k) {
            const float before = minus;
            minus -= step;
            sines.Turn(before, minus, false);
            if (!(NearSpot(minus, sines.sineMinus, sines.cosineMinus, known, bounded, ring, centre, &x, &y) &&
                  settled(x, y)) &&
                room(minus))
                return 1;
        }
    }
    return 0;
}

int32_t FindFreeSpotSpiral(const Z_Vector& centre, float radius, Z_Vector* out, float inner, float outer,
                           Unit* unit, int32_t inward, Unit* other, int32_t, int32_t reach)
{
    return SpiralSearch<false>(centre, radius, out, inner, outer, unit, inward, other, reach);
}

int32_t FindFreeSpot(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance, Unit* other,
                     int32_t value, int32_t reach)
{
    return FindFreeSpotSpiral(centre, radius, out, 0.0f, maxDistance, unit, 0, other, value, reach);
}

int32_t FindFreeSpotPastRings(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance,
                              Unit* other, float inner, float outer)
{
    // FindFreeSpot's rings: the centre, then 0 + step, step + step, ...: the
    // searched rings from its second on when the search began at step.
    const float step = RingStep(radius);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius) ||
        !std::isfinite(maxDistance) || !std::isfinite(outer) ||
        std::bit_cast<uint32_t>(inner) != std::bit_cast<uint32_t>(step))
        return SpiralSearch<false>(centre, radius, out, 0.0f, maxDistance, unit, 0, other, 1);
    if (!(0.0f <= maxDistance))
        return 0;
    // The centre alone, then the rings past the searched ones (the searched
    // ones went on while ring <= outer).
    if (SpiralSearch<false>(centre, radius, out, 0.0f, 0.0f, unit, 0, other, 1))
        return 1;
    float ring = step;
    while (ring <= outer && ring <= maxDistance)
        ring += step;
    if (!(ring <= maxDistance))
        return 0;
    return SpiralSearch<false>(centre, radius, out, ring, maxDistance, unit, 0, other, 1);
}

int32_t FindFreeSpotInCrowd(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance,
                            Unit* other, int32_t, int32_t reach, const Z_Vector* taken)
{
    return SpiralSearch<true>(centre, radius, out, 0.0f, maxDistance, unit, 0, other, reach, taken);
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
