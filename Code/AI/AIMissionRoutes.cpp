/*
 * Finds the points and routes that missions send a war party along, judged by what the enemy
 * player sees, what the leader can reach and how much cover or height the ground offers. Most
 * searches cast rays from a centre, take a hidden point on each into the candidates array, score
 * or compare those points, and then plan or bend a path around the stretches in view. The
 * candidates array and the score list are scratch space shared by the methods, so a result must be
 * copied out before another search runs. Planners report failure with an empty list, an index of
 * -1 or a marker point, depending on the method. The last three methods apply the same distance
 * scoring to buildings and map markers.
 */
#include "AI/AIMissionRoutes.h"

#include <algorithm>
#include <cmath>

#include "AI/AI.h"
#include "AI/AIMissionUnits.h"
#include "AI/EconomyData.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/PathingRegionMap.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Random.h"

namespace {

// World units along one side of a grid cell. Every conversion between cells and positions in this
// code uses it, so cell (10, 4) has its corner at (20, 8).
constexpr float kRouteCell = 2.0f;
constexpr float kFreeSpotLimit = 35.0f;
// Hidden cells in a row, with no visible cell between them, that a walk must count before a spot
// is taken as out of sight.
constexpr int32_t kHiddenRun = 10;
// The two penalties are ordered: an unreachable point must rank below one that is merely visible,
// because the ambush and approach searches take the front of the sorted list even when no
// candidate is good.
constexpr float kScoreUnreachable = -100000.0f;
constexpr float kScoreVisible = -50000.0f;
constexpr float kAmbushMinCover = 20.0f;
// A squared distance, since it is compared with RouteDistance2: about 42.4 world units.
constexpr float kExploreNear2 = 1800.0f;
// Stands in for the squared distance to a tower or hut that was not found, as if it were 1000
// units away.
constexpr float kNoBuilding2 = 1000000.0f;
constexpr int32_t kHiddenPathPasses = 5;
constexpr int32_t kPushPasses = 20;
// A climb never takes more steps than this (each step moves one or two
// cells; the map is at most 256 cells on a side).
constexpr int32_t kMaxClimbSteps = 2048;

// Squared distance on the ground, with height ignored. Results may be compared with each other or
// with squared limits; take the root before adding a margin in world units.
float RouteDistance2(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Gives the low corner of the cell, not its middle, at height 0. CellCorner(-1, -1) gives (-2,
// -2), which lies off the map and serves as the "nothing found" value in the searches below.
Z_Vector CellCorner(int32_t column, int32_t row)
{
    return Z_Vector(static_cast<float>(column) * kRouteCell, static_cast<float>(row) * kRouteCell, 0.0f);
}

const PathingRegionMap* RouteRegionMap()
{
    return gLevel.GetPathingCategoryGrid(PATHING_CATEGORY_AI);
}

// The category-0 region of a cell; REGION_NONE outside the map.
uint32_t RegionOfCell(int32_t column, int32_t row)
{
    const PathingRegionMap* map = RouteRegionMap();
    // The sign is tested before the casts below; a negative column would otherwise turn into a
    // huge unsigned one.
    if (map == nullptr || column < 0 || row < 0)
        return REGION_NONE;
    return map->GetRegionOfCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

// A direction on the ground plane of length 1; (0, 1, 0) for a zero vector.
Z_Vector GroundUnit(const Z_Vector& v)
{
    Z_Vector d(v.x, v.y, 0.0f);
    const float len2 = d.x * d.x + d.y * d.y;
    // Written as a negated comparison so that a NaN length also takes the fixed direction instead
    // of being normalised.
    if (!(len2 > 0.0f))
        return Z_Vector(0.0f, 1.0f, 0.0f);
    d.Normalize();
    return d;
}

// Rotates about the vertical axis. The height is cleared afterwards so that the result can be used
// directly as a ground direction.
Z_Vector Turned(const Z_Vector& direction, float degrees)
{
    Z_Quaternion q;
    q.SetAxisAngleDegrees(0.0f, 0.0f, 1.0f, degrees);
    Z_Vector v = direction;
    q.Rotate(v);
    v.z = 0.0f;
    return v;
}

// Visits the 2 x 2 cells the segment crosses; f(column, row) returns 1 to go
// on, 0 to stop. Returns 0 when f stopped the walk.
template <class F>
int32_t WalkRouteCells(const Z_Vector& a, const Z_Vector& b, F& f)
{
    // The lambda captures nothing, so it converts to the plain callback type; the caller's functor
    // travels through the user pointer and is called from there.
    GridLineCallback callback = [](int32_t column, int32_t row, int32_t, void* user) -> int32_t {
        return (*static_cast<F*>(user))(column, row);
    };
    return WalkGridLine(a.x, a.y, b.x, b.y, kRouteCell, kRouteCell, callback, &f);
}

// Where the ray from the origin along the direction leaves the box.
Z_Vector RayExit(const Z_Vector& origin, const Z_Vector& direction, float x0, float x1, float y0, float y1)
{
    // For each axis the direction moves along, t is lowered to the distance at which the facing
    // wall is met, so the nearer wall wins. From (10, 10) along (1, 0.5) in a box of 0 to 100, x
    // gives 90 and y gives 180, so the exit is (100, 55).
    float t = 3.0e38f;
    bool any = false;
    if (direction.x > 0.0f) {
        t = std::min(t, (x1 - origin.x) / direction.x);
        any = true;
    } else if (direction.x < 0.0f) {
        t = std::min(t, (x0 - origin.x) / direction.x);
        any = true;
    }
    if (direction.y > 0.0f) {
        t = std::min(t, (y1 - origin.y) / direction.y);
        any = true;
    } else if (direction.y < 0.0f) {
        t = std::min(t, (y0 - origin.y) / direction.y);
        any = true;
    }
    // A zero direction meets no wall, and a negative t means the origin is already past the wall
    // it faces. Both give back the origin.
    if (!any || t < 0.0f)
        t = 0.0f;
    return Z_Vector(origin.x + direction.x * t, origin.y + direction.y * t, 0.0f);
}

// A player that does not exist gives -1, which the callers pass on as the clan.
int32_t OwnClan(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    return p != nullptr ? p->GetClan() : -1;
}

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The candidates array belongs to the caller and is only borrowed. It must hold at least eight
// points, because CastRing writes indices 0 to 7, and it must outlive this object. A null owner or
// leader is accepted and replaced by defaults.
AIMissionRoutes::AIMissionRoutes(AI* owner, Unit* leader, Z_Vector* candidates)
    : m_AI(owner), m_Leader(leader), m_Candidates(candidates)
{
    m_Observer = owner != nullptr ? owner->GetEnemyPlayer() : -1;
    m_Generator = nullptr;
    if (leader != nullptr) {
        const int32_t category = leader->GetPathingCategory();
        if (category >= 0 && category < PATHING_CATEGORY_COUNT)
            m_Generator = gPathGenerators[category];
    }
    // Reached with no leader, with a category out of range, or with a category that has no
    // generator. If this one is null too, IsReachable answers 0 and the planners give up.
    if (m_Generator == nullptr)
        m_Generator = gPathGenerators[PATHING_CATEGORY_AI];
    m_Step = leader != nullptr ? AIMemberSize(leader) : 1.0f;
    const Terrain* terrain = gLevel.GetTerrain();
    // Without terrain the map counts as 0 by 0.
    m_MapWidth = terrain != nullptr ? static_cast<float>(terrain->GetWorldWidth()) : 0.0f;
    m_MapHeight = terrain != nullptr ? static_cast<float>(terrain->GetWorldHeight()) : 0.0f;
}

// --- Helpers --------------------------------------------------------------------------------

int32_t AIMissionRoutes::IsVisible(const Z_Vector& p) const
{
    return FogOfWar::IsPointVisible(m_Observer, p.x, p.y);
}

int32_t AIMissionRoutes::IsReachable(const Z_Vector& from, const Z_Vector& to) const
{
    return m_Generator != nullptr ? m_Generator->CanReach(from, to) : 0;
}

uint32_t AIMissionRoutes::RegionAt(const Z_Vector& p)
{
    const PathingRegionMap* map = RouteRegionMap();
    return map != nullptr ? map->GetRegionAt(p.x, p.y) : REGION_NONE;
}

// Looks for room for a unit of the leader's size within 35 units. When none is found, the height
// is set to 0, like the other ground points here.
Z_Vector AIMissionRoutes::FreeSpotNear(const Z_Vector& centre) const
{
    Z_Vector out = centre;
    if (!FindFreeSpot(centre, m_Step, &out, m_Leader, kFreeSpotLimit, nullptr, 0, 0))
        out.z = 0.0f;
    return out;
}

// A failed search returns the point it was given, ignoring whatever was written to out, so a route
// keeps its waypoint.
Z_Vector AIMissionRoutes::Snap(const Z_Vector& p) const
{
    Z_Vector out = p;
    if (m_Generator != nullptr && m_Generator->FindNearestPassable(p, &out))
        return out;
    return p;
}

int32_t AIMissionRoutes::IsPassable(const Z_Vector& p) const
{
    return m_Generator != nullptr ? m_Generator->IsPassable(p) : 0;
}

// Walks the path cell by cell and writes the cell that completes a run of ten hidden ones, so the
// point lies at the far end of the run and not at its start. The count carries over from one
// segment to the next. When no run is long enough, the result is false and *cell is left
// untouched.
bool AIMissionRoutes::FindHiddenRun(const std::vector<Z_Vector>& path, int32_t observer, Z_Vector* cell) const
{
    int32_t run = 0;
    bool stopped = false;
    auto visit = [&](int32_t column, int32_t row) -> int32_t {
        // Cells without a region neither add to the run nor break it.
        if (RegionOfCell(column, row) == REGION_NONE)
            return 1;
        if (FogOfWar::IsCellVisible(observer, column, row)) {
            run = 0;
            return 1;
        }
        if (++run >= kHiddenRun) {
            *cell = CellCorner(column, row);
            stopped = true;
            return 0;
        }
        return 1;
    };
    // The walk only ends the current segment when the visitor returns 0; the stopped flag is what
    // ends the loop over the segments.
    for (size_t i = 0; i + 1 < path.size() && !stopped; ++i)
        WalkRouteCells(path[i], path[i + 1], visit);
    return stopped;
}

// Returns the (-2, -2) marker when the path has no long enough hidden run.
Z_Vector AIMissionRoutes::FindHiddenRunOnPath(const std::vector<Z_Vector>& path) const
{
    Z_Vector cell = CellCorner(-1, -1);
    FindHiddenRun(path, m_Observer, &cell);
    return cell;
}

// On success the list holds the start followed by the nodes of the path, so it is never empty; on
// failure it is empty. It is cleared before the path is created, so from and to must not refer to
// elements of the same list.
int32_t AIMissionRoutes::PlanPath(const Z_Vector& from, const Z_Vector& to, std::vector<Z_Vector>& list) const
{
    list.clear();
    if (m_Generator == nullptr)
        return 0;
    Path* path = Path::Create(from, to, m_Generator);
    if (path == nullptr)
        return 0;
    list.push_back(from);
    for (const PathNode* n = path->GetCurrentNode(); n != nullptr; n = n->m_Next)
        list.push_back(n->m_Position);
    // The nodes have been copied by value above, so nothing in the list points into the freed
    // path.
    Path::Free(path);
    return 1;
}

float AIMissionRoutes::CoverCount(uint32_t region) const
{
    return gLevel.CountRegionMarks(region);
}

// Sorts in place by falling score, moving each entry up in front of the first one that does not
// beat it. Ties may change order: scores 5, 3, 5 at indices 0, 1, 2 come out as indices 2, 0, 1.
// The stored index travels with the point, so callers can still find its source.
void AIMissionRoutes::SortScored(std::vector<AIRouteScore>& list)
{
    for (size_t i = 1; i < list.size(); ++i) {
        if (!(list[i].m_Score > list[i - 1].m_Score))
            continue;
        size_t j = 0;
        // Needs no bounds check: the entry before i has a lower score, so the scan stops there at
        // the latest.
        while (list[j].m_Score > list[i].m_Score)
            ++j;
        std::rotate(list.begin() + static_cast<std::ptrdiff_t>(j), list.begin() + static_cast<std::ptrdiff_t>(i),
                    list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

// Removes every detour that returns to an earlier point, comparing coordinates exactly. A, B, C,
// B, D keeps A, B, C, then falls back to A, B at the second B and ends as A, B, D. Repeated
// neighbours collapse to one. Writing in place works because kept never runs ahead of i.
void AIMissionRoutes::CutLoops(std::vector<Z_Vector>& list)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Z_Vector p = list[i];
        size_t k = 0;
        while (k < kept && !(list[k].x == p.x && list[k].y == p.y && list[k].z == p.z))
            ++k;
        if (k < kept)
            kept = k + 1;  // back where the loop began
        else
            list[kept++] = p;
    }
    list.resize(kept);
}

// Gives the first visible cell along the path, which is where a party walking it would come into
// view, or (-2, -2) when no cell of it is seen.
Z_Vector AIMissionRoutes::FindSightEdge(const std::vector<Z_Vector>& path) const
{
    Z_Vector edge = CellCorner(-1, -1);
    bool found = false;
    auto visit = [&](int32_t column, int32_t row) -> int32_t {
        if (RegionOfCell(column, row) == REGION_NONE)
            return 1;
        if (FogOfWar::IsCellVisible(m_Observer, column, row)) {
            edge = CellCorner(column, row);
            found = true;
            return 0;
        }
        return 1;
    };
    for (size_t i = 0; i + 1 < path.size() && !found; ++i)
        WalkRouteCells(path[i], path[i + 1], visit);
    return edge;
}

int32_t AIMissionRoutes::NearestHiddenCandidate(const Z_Vector& point, int32_t count,
                                                const Z_Vector* reachableFrom) const
{
    // The reachability condition holds only if at least one candidate is both hidden and
    // reachable. Otherwise it is dropped, and the nearest hidden candidate wins whether or not it
    // can be reached.
    if (reachableFrom != nullptr) {
        bool any = false;
        for (int32_t i = 0; i < count && !any; ++i)
            any = !IsVisible(m_Candidates[i]) && IsReachable(*reachableFrom, m_Candidates[i]);
        if (!any)
            reachableFrom = nullptr;
    }
    int32_t best = -1;
    float bestD = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (IsVisible(m_Candidates[i]) || (reachableFrom != nullptr && !IsReachable(*reachableFrom, m_Candidates[i])))
            continue;
        const float d = RouteDistance2(m_Candidates[i], point);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    // With every candidate visible the answer is index 0, so callers always get a usable index but
    // not always a hidden point. On equal distances the lower index wins.
    return best < 0 ? 0 : best;
}

// --- Rays and rings ---------------------------------------------------------------------------

Z_Vector AIMissionRoutes::FindHiddenPointOnRay(const Z_Vector& origin, const Z_Vector& direction, int32_t observer)
{
    const Z_Vector o(origin.x, origin.y, 0.0f);
    const Z_Vector d(direction.x, direction.y, 0.0f);
    // The box stops one unit short of the far edges, so the end of the ray still lies on the map.
    const std::vector<Z_Vector> ray = {o, RayExit(o, d, 0.0f, m_MapWidth - 1.0f, 0.0f, m_MapHeight - 1.0f)};
    Z_Vector result;
    if (FindHiddenRun(ray, observer, &result))
        return result;
    // No run of ten hidden cells on the way to the edge: the spot near the edge is used instead.
    // It may be in view, which is why callers test the candidates again.
    return FreeSpotNear(ray[1]);
}

// Overwrites candidates 0 to 7, one for each 45 degrees. Index 0 lies along the given direction
// and index 4 opposite to it.
void AIMissionRoutes::CastRing(const Z_Vector& origin, const Z_Vector& direction, int32_t observer)
{
    for (int32_t i = 0; i < 8; ++i)
        m_Candidates[i] = FindHiddenPointOnRay(origin, Turned(direction, 45.0f * static_cast<float>(i)), observer);
}

// --- Ambush and high ground -------------------------------------------------------------------

Z_Vector AIMissionRoutes::FindAmbushPoint(const Z_Vector& from, const Z_Vector& target)
{
    CastRing(target, Z_Vector(0.0f, 1.0f, 0.0f), m_Observer);
    m_Scored.clear();
    for (int32_t i = 0; i < 8; ++i) {
        const Z_Vector& p = m_Candidates[i];
        float score = 0.0f;
        // The order of the two tests matters: a point that is both visible and unreachable ends
        // with the lower score. Only a score still at 0 passed both tests and is rated by the
        // cover of its region.
        if (IsVisible(p))
            score = kScoreVisible;
        if (!IsReachable(from, p))
            score = kScoreUnreachable;
        if (score == 0.0f) {
            const uint32_t region = RegionAt(p);
            score = region == REGION_NONE ? kScoreUnreachable : CoverCount(region);
        }
        m_Scored.push_back({p, score, i});
    }
    SortScored(m_Scored);
    // All eight candidates were scored, so the list cannot be empty here.
    const Z_Vector best = m_Scored.front().m_Point;

    // Up through neighbours with more cover. A best point in no region has
    // no region to climb from: the climb starts and ends at the point.
    Z_Vector point;
    uint32_t region = RegionAt(best);
    const AIRegion* r = m_AI != nullptr ? m_AI->GetRegion(region) : nullptr;
    if (r == nullptr) {
        point = FreeSpotNear(best);
    } else {
        // Moves to the first neighbour with strictly more cover, not to the best one: from 12 with
        // neighbours 10, 15 and 30 it goes to 15 and looks again from there. Because the cover
        // must rise each time, the climb cannot circle and has to end.
        float cover = CoverCount(region);
        for (bool moved = true; moved;) {
            moved = false;
            for (uint32_t n : r->m_Neighbours) {
                const float c = CoverCount(n);
                if (c > cover) {
                    const AIRegion* next = m_AI->GetRegion(n);
                    if (next == nullptr)
                        continue;
                    region = n;
                    r = next;
                    cover = c;
                    moved = true;
                    // Leaves the neighbour loop at once, since r now names another region and the
                    // scan must restart with its neighbours.
                    break;
                }
            }
        }
        point = FreeSpotNear(r->m_Centre);
    }

    // Toward the target while the cells stay hidden and well covered.
    uint32_t current = REGION_NONE, previous = REGION_NONE, lowRegion = REGION_NONE;
    bool lowCover = false;
    auto visit = [&](int32_t column, int32_t row) -> int32_t {
        const uint32_t cellRegion = RegionOfCell(column, row);
        if (cellRegion == REGION_NONE)
            return 1;
        // Tested before visibility, so a cell that is both thinly covered and in view counts as
        // low cover. Only this case sets the flag; a visible cell just ends the walk and leaves
        // the climbed point as the answer.
        if (CoverCount(cellRegion) < kAmbushMinCover) {
            lowCover = true;
            lowRegion = cellRegion;
            return 0;
        }
        if (FogOfWar::IsCellVisible(m_Observer, column, row))
            return 0;
        if (cellRegion != current) {
            previous = current;
            current = cellRegion;
        }
        return 1;
    };
    WalkRouteCells(point, target, visit);
    (void)previous;
    if (lowCover) {
        // The last well covered region before the thin one is used. If the very first cell was
        // already thin there is no such region, and the thin region itself is taken.
        const AIRegion* before =
            m_AI != nullptr ? m_AI->GetRegion(current != REGION_NONE ? current : lowRegion) : nullptr;
        if (before != nullptr)
            return before->m_Centre;
    }
    return point;
}

Z_Vector AIMissionRoutes::FindHighGroundPoint(const Z_Vector& from, const Z_Vector& target)
{
    CastRing(target, Z_Vector(0.0f, 1.0f, 0.0f), m_Observer);
    m_Scored.clear();
    for (int32_t i = 0; i < 8; ++i) {
        const Z_Vector& p = m_Candidates[i];
        // Unlike in the ambush search, poor candidates are left out entirely, so the list may be
        // empty and the target itself is then returned.
        if (IsVisible(p) || !IsReachable(from, p))
            continue;
        const uint32_t region = RegionAt(p);
        m_Scored.push_back({p, region == REGION_NONE ? kScoreUnreachable : gLevel.GetRegionValue(region), i});
    }
    SortScored(m_Scored);
    if (m_Scored.empty())
        return target;
    const uint32_t region = RegionAt(m_Scored.front().m_Point);
    const AIRegion* r = m_AI != nullptr ? m_AI->GetRegion(region) : nullptr;
    const Terrain* terrain = gLevel.GetTerrain();
    if (region == REGION_NONE || r == nullptr || terrain == nullptr)
        return target;
    // Looks for the highest cell corner in the region's cell rectangle, with the upper bounds
    // excluded. The region's centre remains the start if the rectangle is empty.
    float bestHeight = -50000.0f;
    Z_Vector start = r->m_Centre;
    for (int32_t row = r->m_Cells[1]; row < r->m_Cells[3]; ++row)
        for (int32_t column = r->m_Cells[0]; column < r->m_Cells[2]; ++column) {
            const Z_Vector corner = CellCorner(column, row);
            const float h = terrain->GetHeight(corner.x, corner.y);
            if (h > bestHeight) {
                bestHeight = h;
                start = corner;
            }
        }
    return ClimbTerrain(start, target);
}

// Climbs from the start in single moves. Each round first tries for strictly higher ground and,
// failing that, a step toward the target that does not lose height. Height therefore never drops,
// and the visited cells stay hidden and reachable from the start.
Z_Vector AIMissionRoutes::ClimbTerrain(const Z_Vector& start, const Z_Vector& target)
{
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain == nullptr)
        return start;
    const int32_t across = static_cast<int32_t>(terrain->GetCellsAcross());
    const int32_t down = static_cast<int32_t>(terrain->GetCellsDown());
    int32_t column = static_cast<int32_t>(start.x / kRouteCell), row = static_cast<int32_t>(start.y / kRouteCell);
    float height = terrain->GetHeight(start.x, start.y);

    auto heightOf = [&](int32_t c, int32_t r) {
        const Z_Vector corner = CellCorner(c, r);
        return terrain->GetHeight(corner.x, corner.y);
    };
    auto acceptable = [&](int32_t c, int32_t r) {
        if (c < 0 || r < 0 || c >= across || r >= down)
            return false;
        const Z_Vector corner = CellCorner(c, r);
        // Reachability is measured from the start of the climb, not from the current cell, so a
        // move may not end on a ledge cut off from where the climb began.
        return !IsVisible(corner) && IsReachable(start, corner);
    };
    // Moves to (column + dc, row + dr) when acceptable and high enough.
    auto tryMove = [&](int32_t dc, int32_t dr, bool strictlyHigher) {
        const int32_t c = column + dc, r = row + dr;
        // The bounds must be checked before the height is read for the cell.
        if (c < 0 || r < 0 || c >= across || r >= down)
            return false;
        const float h = heightOf(c, r);
        if (strictlyHigher ? !(h > height) : !(h >= height))
            return false;
        if (!acceptable(c, r))
            return false;
        column = c;
        row = r;
        height = h;
        return true;
    };
    static const int32_t kUphill[12][2] = {{-1, 0}, {-2, 0}, {-1, 1}, {-1, -1}, {1, 0}, {2, 0},
                                           {1, 1},  {1, -1}, {0, -1}, {0, -2},  {0, 1}, {0, 2}};
    for (int32_t steps = 0; steps < kMaxClimbSteps; ++steps) {
        bool moved = false;
        // The first offset that leads higher is taken, not the steepest. The offsets of two cells
        // let the climb pass over a single lower or blocked cell.
        for (const auto& o : kUphill)
            if (tryMove(o[0], o[1], true)) {
                moved = true;
                break;
            }
        if (!moved) {
            const Z_Vector corner = CellCorner(column, row);
            const float dx = target.x - corner.x, dy = target.y - corner.y;
            // A step is one cell of 2 units, so only a larger gap is closed and the climb cannot
            // swing back and forth across the target. The y axis is tried only when x is already
            // close enough or its step was refused.
            if (dx > 2.0f)
                moved = tryMove(1, 0, false);
            else if (dx < -2.0f)
                moved = tryMove(-1, 0, false);
            if (!moved) {
                if (dy > 2.0f)
                    moved = tryMove(0, 1, false);
                else if (dy < -2.0f)
                    moved = tryMove(0, -1, false);
            }
        }
        if (!moved)
            break;
    }
    // Once the climb ends, the point is drawn back two cells (4 units) from the target on each
    // axis, provided that the ground there is no lower and the cell is acceptable. Both gaps are
    // measured before either move.
    const Z_Vector corner = CellCorner(column, row);
    const float dx = target.x - corner.x, dy = target.y - corner.y;
    if (dx > 2.0f)
        tryMove(-2, 0, false);
    else if (dx < -2.0f)
        tryMove(2, 0, false);
    if (dy > 2.0f)
        tryMove(0, -2, false);
    else if (dy < -2.0f)
        tryMove(0, 2, false);
    return FreeSpotNear(CellCorner(column, row));
}

// --- Assault and raid -------------------------------------------------------------------------

int32_t AIMissionRoutes::ChooseApproach(std::vector<Z_Vector>& list, const Z_Vector& from, const Z_Vector& target,
                                        bool raid)
{
    // Leaves the direct path to the target in the list and returns the index of a candidate, or
    // empties the list and returns -1. The index stays valid only until the candidates are
    // overwritten.
    if (!IsReachable(from, target) || !PlanPath(from, target, list)) {
        list.clear();
        return -1;
    }
    const Z_Vector& last = list.back();
    const Z_Vector before = list.size() >= 2 ? list[list.size() - 2] : from;
    // Ray 0 points back along the last leg of the direct path, so the ring is laid out relative to
    // the side the party would arrive from. A path of one point gives a zero vector, which
    // GroundUnit replaces.
    CastRing(last, GroundUnit(before - last), m_Observer);

    m_Scored.clear();
    const int32_t observer = m_Observer;
    for (int32_t i = 0; i < 8; ++i) {
        const Z_Vector& p = m_Candidates[i];
        float score;
        if (!IsReachable(from, p)) {
            score = kScoreUnreachable;
        } else if (IsVisible(p)) {
            score = kScoreVisible;
        } else if (!raid) {
            const Building* tower = m_AI != nullptr ? m_AI->FindNearestWatchtowerOf(observer, p) : nullptr;
            // The score falls with the squared distance to the enemy's nearest watchtower: 100
            // units away gives 40000. Without a tower it is the full 50000.
            score = tower != nullptr ? 50000.0f - RouteDistance2(p, tower->m_Position) : 50000.0f;
        } else {
            const Building* tower = m_AI != nullptr ? m_AI->FindNearestWatchtowerOf(observer, p) : nullptr;
            const Building* hut = AIFindNearestCompleteHut(observer, p);
            const float towerD = tower != nullptr ? RouteDistance2(p, tower->m_Position) : kNoBuilding2;
            const float hutD = hut != nullptr ? RouteDistance2(p, hut->m_Position) : kNoBuilding2;
            // Prefers points far from towers and near huts, with the hut counting double. A tower
            // 60 units away and a hut 20 away give 3600 - 800 = 2800.
            score = towerD - 2.0f * hutD;
        }
        m_Scored.push_back({p, score, i});
    }
    SortScored(m_Scored);
    const Z_Vector best = m_Scored.front().m_Point;
    std::vector<Z_Vector> approach;
    // The best point serves only to plan an approach. The returned candidate is the hidden one
    // nearest to where that approach comes into view, and it can differ from the best.
    if (!IsReachable(best, target) || !PlanPath(best, target, approach)) {
        list.clear();
        return -1;
    }
    // Only a point the party can walk to: the route to an unreachable one
    // would be empty, and the party, sent out again, would fail the same way
    // for ever.
    return NearestHiddenCandidate(FindSightEdge(approach), 8, &from);
}

void AIMissionRoutes::BuildAssaultRoute(std::vector<Z_Vector>& list, const Z_Vector& from, const Z_Vector& target,
                                        int32_t* targetRegion)
{
    const int32_t chosen = ChooseApproach(list, from, target, false);
    if (chosen < 0)
        return;
    // Must be a copy: BuildHiddenPath takes its goal by reference and overwrites candidates 0 to 3
    // while it works.
    const Z_Vector point = m_Candidates[chosen];
    BuildHiddenPath(list, from, point, targetRegion);
}

// Returns the origin (0, 0, 0) as the sign of failure, with an empty route. On success the route
// holds the direct path to the target, not a path to the returned point.
Z_Vector AIMissionRoutes::FindRaidApproachPoint(const Z_Vector& from, const Z_Vector& target,
                                                std::vector<Z_Vector>& route)
{
    const int32_t chosen = ChooseApproach(route, from, target, true);
    if (chosen < 0)
        return Z_Vector(0.0f, 0.0f, 0.0f);
    return m_Candidates[chosen];
}

// --- Hidden paths -----------------------------------------------------------------------------

void AIMissionRoutes::BuildHiddenPath(std::vector<Z_Vector>& list, const Z_Vector& from, const Z_Vector& to,
                                      int32_t* targetRegion)
{
    // Plans the way, finds the first stretch in view and puts two waypoints around it, then plans
    // again, for at most five passes. An unreachable goal or first waypoint leaves the list empty,
    // and targetRegion is then not written.
    list.clear();
    if (!IsReachable(from, to))
        return;
    list.push_back(from);
    list.push_back(to);
    std::vector<Z_Vector> leg;
    for (int32_t pass = 0; pass < kHiddenPathPasses; ++pass) {
        // After the first pass this may be a detour point from the ray search, which has not been
        // checked for reachability. Index 1 exists because the list starts with two points and
        // each later pass has just had two inserted.
        if (!IsReachable(from, list[1])) {
            list.clear();
            return;
        }
        // Plan through every waypoint after from.
        std::vector<Z_Vector> planned;
        planned.push_back(from);
        for (size_t i = 1; i < list.size(); ++i) {
            // Each leg begins with the point that ends the previous one, so its first entry is
            // skipped. A waypoint that cannot be planned to is still kept, joined by a straight
            // segment.
            if (PlanPath(planned.back(), list[i], leg))
                planned.insert(planned.end(), leg.begin() + 1, leg.end());
            else
                planned.push_back(list[i]);
        }
        list.swap(planned);

        // The first stretch the observer sees: its entry cell, the hidden
        // cell after it, the segment start before the entry (G) and the
        // segment end after the exit (M).
        bool inSight = false, exited = false;
        Z_Vector entry, exit;
        size_t g = 0, m = 0;
        for (size_t i = 0; i + 1 < list.size() && !exited; ++i) {
            auto visit = [&](int32_t column, int32_t row) -> int32_t {
                if (RegionOfCell(column, row) == REGION_NONE)
                    return 1;
                const bool visible = FogOfWar::IsCellVisible(m_Observer, column, row) != 0;
                if (!inSight && visible) {
                    inSight = true;
                    entry = CellCorner(column, row);
                    g = i;
                } else if (inSight && !visible) {
                    exited = true;
                    exit = CellCorner(column, row);
                    m = i + 1;
                    return 0;
                }
                return 1;
            };
            WalkRouteCells(list[i], list[i + 1], visit);
        }
        // Either nothing is in view, or the visible stretch runs to the end of the route. With no
        // hidden cell behind it there is nothing to go around, so the route stays as planned.
        if (!exited)
            break;

        // The detour rays start in the middle of the visible stretch and are turned from the
        // direction back to its entry, two to each side.
        const Z_Vector mid((entry.x + exit.x) * 0.5f, (entry.y + exit.y) * 0.5f, 0.0f);
        const Z_Vector toward = GroundUnit(entry - mid);
        static const float kSides[4] = {-90.0f, -45.0f, 45.0f, 90.0f};
        for (int32_t k = 0; k < 4; ++k)
            m_Candidates[k] = FindHiddenPointOnRay(mid, Turned(toward, kSides[k]), m_Observer);
        // Copied before the erase, which moves the elements. With g = 3 and m = 6, points 4 and 5
        // go, M slides to index 4, and the two new waypoints are later inserted in front of it.
        const Z_Vector G = list[g], M = list[m];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(g) + 1, list.begin() + static_cast<std::ptrdiff_t>(m));

        // On each side the 45 degree point comes first because it leans toward the entry, followed
        // by the 90 degree point beside the middle.
        const Z_Vector sideA[4] = {G, m_Candidates[1], m_Candidates[0], M};
        const Z_Vector sideB[4] = {G, m_Candidates[2], m_Candidates[3], M};
        auto seen = [&](const Z_Vector* side) {
            bool any = false;
            auto visit = [&](int32_t column, int32_t row) -> int32_t {
                if (RegionOfCell(column, row) == REGION_NONE)
                    return 1;
                if (FogOfWar::IsCellVisible(m_Observer, column, row)) {
                    any = true;
                    return 0;
                }
                return 1;
            };
            for (int32_t k = 0; k < 3 && !any; ++k)
                WalkRouteCells(side[k], side[k + 1], visit);
            return any;
        };
        // Adds squared leg lengths, so it favours evenly spaced legs over a small total: legs 3,
        // 3, 3 give 27, while 1, 1, 7 give 51 for the same distance.
        auto length = [](const Z_Vector* side) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 3; ++k)
                sum += RouteDistance2(side[k], side[k + 1]);
            return sum;
        };
        const bool seenA = seen(sideA), seenB = seen(sideB);
        bool takeA;
        // A side that stays out of view beats one that does not. Only when both are alike does the
        // length measure decide, with side A winning a tie.
        if (seenA != seenB)
            takeA = !seenA;
        else
            takeA = length(sideA) <= length(sideB);
        const Z_Vector* side = takeA ? sideA : sideB;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(g) + 1, {side[1], side[2]});
    }
    // Snapping comes before the loop cut because it can bring two waypoints onto the same spot,
    // and the cut recognises exact matches only.
    for (Z_Vector& p : list)
        p = Snap(p);
    CutLoops(list);
    // The region of the route's real end is reported; the requested goal is used only when that
    // end lies in no region.
    if (targetRegion != nullptr && !list.empty()) {
        uint32_t region = RegionAt(list.back());
        if (region == REGION_NONE)
            region = RegionAt(to);
        *targetRegion = static_cast<int32_t>(region);
    }
}

// --- Rings around the target ------------------------------------------------------------------

void AIMissionRoutes::BuildRingRoute(const Z_Vector& from, const Z_Vector& target, std::vector<Z_Vector>& list)
{
    list.clear();
    if (!IsReachable(from, target))
        return;
    // Slot 0 is the party's own position instead of a ray point. The other seven lie around the
    // target in 45 degree steps from the party's direction, so slot 4 is on the far side.
    m_Candidates[0] = from;
    const Z_Vector d = GroundUnit(from - target);
    for (int32_t k = 1; k < 8; ++k)
        m_Candidates[k] = FindHiddenPointOnRay(target, Turned(d, 45.0f * static_cast<float>(k)), m_Observer);

    const int32_t category = m_Leader != nullptr ? m_Leader->GetPathingCategory() : PATHING_CATEGORY_AI;
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(category);
    const PathingRegion* a = nullptr;
    const PathingRegion* b = nullptr;
    if (map != nullptr) {
        a = map->GetRegion(map->GetRegionAt(target.x, target.y));
        b = map->GetRegion(map->GetRegionAt(m_Candidates[4].x, m_Candidates[4].y));
    }
    // The far side must belong to the same connected component as the target for the leader's
    // category. If it does not, the route is the start point twice, so it is not empty but leads
    // nowhere.
    if (a == nullptr || b == nullptr || a->m_Component != b->m_Component) {
        list.push_back(from);
        list.push_back(from);
        return;
    }
    std::vector<Z_Vector> approach;
    Z_Vector edge = CellCorner(-1, -1);
    if (PlanPath(m_Candidates[4], target, approach))
        edge = FindSightEdge(approach);
    // Picks the hidden ring point nearest to where an approach from the far side would come into
    // view.
    const int32_t chosen = NearestHiddenCandidate(edge, 8);
    // Takes the shorter way round the ring: slot 3 gives 0, 1, 2, 3, while slot 6 gives 0, 7, 6.
    // Slot 4 is equally far both ways, so chance decides.
    bool backwards = chosen >= 5;
    if (chosen == 4)
        backwards = gAIRand.NextFloat(0.0f, 100.0f) < 50.0f;
    if (backwards) {
        list.push_back(m_Candidates[0]);
        for (int32_t k = 7; k >= chosen && k >= 1; --k)
            list.push_back(m_Candidates[k]);
    } else {
        for (int32_t k = 0; k <= chosen; ++k)
            list.push_back(m_Candidates[k]);
    }
    // Slot 0 as the choice leaves a route of one point, which has no segment to push.
    if (list.size() > 1)
        PushRouteOutOfSight(list, target);
}

void AIMissionRoutes::PushRouteOutOfSight(std::vector<Z_Vector>& list, const Z_Vector& target)
{
    if (list.size() < 3)
        return;
    for (int32_t pass = 0; pass < kPushPasses; ++pass) {
        // Only a visible cell that follows a hidden one counts, so a party that starts in view is
        // not pushed about before it first reaches cover.
        bool hiddenSeen = false, found = false;
        size_t f = 0;
        // The last segment is left out, so the final leg may run in view.
        for (size_t i = 0; i + 2 < list.size() && !found; ++i) {
            auto visit = [&](int32_t column, int32_t row) -> int32_t {
                if (RegionOfCell(column, row) == REGION_NONE)
                    return 1;
                if (!FogOfWar::IsCellVisible(m_Observer, column, row)) {
                    hiddenSeen = true;
                } else if (hiddenSeen) {
                    found = true;
                    f = i;
                    return 0;
                }
                return 1;
            };
            WalkRouteCells(list[i], list[i + 1], visit);
        }
        if (!found)
            return;
        const Z_Vector F = list[f], M = list[f + 1];
        // The segment ends at the map border, where there is no room to go further out. The route
        // is cut after the segment's start instead.
        if (M.x <= 2.0f || M.x >= m_MapWidth - 4.0f || M.y <= 2.0f || M.y >= m_MapHeight - 4.0f) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(f) + 1, list.end());
            return;
        }
        const Z_Vector mid((F.x + M.x) * 0.5f, (F.y + M.y) * 0.5f, 0.0f);
        // The middle of the segment is moved outward from the target to a hidden spot and becomes
        // a new waypoint, bending the route around the visible part. The next pass starts again
        // from the front of the list.
        const Z_Vector p = FindHiddenPointOnRay(target, GroundUnit(mid - target), m_Observer);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(f) + 1, p);
    }
}

// --- Explore ----------------------------------------------------------------------------------

void AIMissionRoutes::BuildExploreRoute(const Z_Vector& from, const Z_Vector& target, std::vector<Z_Vector>& list,
                                        int32_t* nearTarget)
{
    // Cleared first, so the early return also leaves a defined value.
    if (nearTarget != nullptr)
        *nearTarget = 0;
    if (!IsReachable(from, target)) {
        list.clear();
        return;
    }
    const uint32_t t = RegionAt(target);
    const AIRegion* T = m_AI != nullptr ? m_AI->GetRegion(t) : nullptr;
    // The goal falls back step by step: a random region two steps from the target, then the
    // neighbour chosen on the way there, then the centre of the target's region, and at last the
    // target point itself.
    Z_Vector goal = T != nullptr ? T->m_Centre : target;
    if (T != nullptr && !T->m_Neighbours.empty()) {
        const int32_t count = static_cast<int32_t>(T->m_Neighbours.size());
        const uint32_t n = T->m_Neighbours[static_cast<size_t>(gAIRand.NextRange(0, count - 1))];
        const AIRegion* N = m_AI->GetRegion(n);
        if (N != nullptr) {
            std::vector<uint32_t> beyond;
            // Keeps only regions that neither are the target's region nor touch it, so the goal
            // lies beyond the ring of direct neighbours.
            for (uint32_t k : N->m_Neighbours)
                if (k != t && std::find(T->m_Neighbours.begin(), T->m_Neighbours.end(), k) == T->m_Neighbours.end())
                    beyond.push_back(k);
            const AIRegion* G = N;
            if (!beyond.empty()) {
                const int32_t pick = gAIRand.NextRange(0, static_cast<int32_t>(beyond.size()) - 1);
                const AIRegion* far = m_AI->GetRegion(beyond[static_cast<size_t>(pick)]);
                if (far != nullptr)
                    G = far;
            }
            goal = G->m_Centre;
        }
    }
    // Close to the target the random goal is dropped and the party goes straight to it. The random
    // draws above have already happened, so the generator advances in this case as well. The flag
    // stays set even if planning then fails.
    if (RouteDistance2(from, target) < kExploreNear2) {
        goal = target;
        if (nearTarget != nullptr)
            *nearTarget = 1;
    }
    if (!PlanPath(from, goal, list)) {
        list.clear();
        return;
    }
    for (Z_Vector& p : list)
        p = Snap(p);
    CutLoops(list);
}

// --- Guard posts and markers ------------------------------------------------------------------

Building* AIMissionRoutes::FindGuardTarget(const Z_Vector& point, const std::vector<int32_t>& busyRegions)
{
    if (m_AI == nullptr)
        return nullptr;
    const int32_t player = m_AI->GetPlayer();
    const int32_t towerKind = EconomyData::ClanWatchtower(OwnClan(player));
    Building* tower = nullptr;
    Building* building = nullptr;
    float towerD = 0.0f, buildingD = 0.0f;
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(player, &cursor); b != nullptr;
         b = BuildingManager::GetNextOfPlayer(player, &cursor)) {
        if (b->IsDestroyed())
            continue;
        if (Contains(busyRegions, static_cast<int32_t>(RegionAt(b->m_Position))))
            continue;
        // The true distance is needed here because the comparison after the loop adds a margin in
        // world units.
        const float d = std::sqrt(RouteDistance2(b->m_Position, point));
        if (b->GetKind() == towerKind && (tower == nullptr || d < towerD)) {
            tower = b;
            towerD = d;
        }
        if (building == nullptr || d < buildingD) {
            building = b;
            buildingD = d;
        }
    }
    // A tower wins if it is less than 5 units farther away than the nearest building of any kind.
    // With the building at 20, a tower at 23 is chosen and one at 26 is not.
    if (tower != nullptr && towerD < buildingD + 5.0f)
        return tower;
    if (building != nullptr)
        return building;
    // Reached when each standing building lies in a busy region, or none stands. The search is
    // then repeated without regard to busy regions.
    return m_AI->FindNearestBuildingOf(player, point);
}

Building* AIMissionRoutes::FindDefencePost(uint32_t region, const Z_Vector& stagingCentre)
{
    const AIRegion* r = m_AI != nullptr ? m_AI->GetRegion(region) : nullptr;
    if (r == nullptr)
        return nullptr;
    // The point where the line from the region's centre toward the staging centre crosses the
    // region's cell rectangle, converted to world units. Tower and building are both picked by
    // their distance to it.
    const Z_Vector exit =
        RayExit(r->m_Centre, GroundUnit(stagingCentre - r->m_Centre), static_cast<float>(r->m_Cells[0]) * kRouteCell,
                static_cast<float>(r->m_Cells[2]) * kRouteCell, static_cast<float>(r->m_Cells[1]) * kRouteCell,
                static_cast<float>(r->m_Cells[3]) * kRouteCell);
    const int32_t player = m_AI->GetPlayer();
    const int32_t towerKind = EconomyData::ClanWatchtower(OwnClan(player));
    Building* tower = nullptr;
    Building* building = nullptr;
    float towerD = 0.0f, buildingD = 0.0f;
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(player, &cursor); b != nullptr;
         b = BuildingManager::GetNextOfPlayer(player, &cursor)) {
        if (b->IsDestroyed())
            continue;
        const float d = RouteDistance2(b->m_Position, exit);
        if (b->GetKind() == towerKind && (tower == nullptr || d < towerD)) {
            tower = b;
            towerD = d;
        }
        if (building == nullptr || d < buildingD) {
            building = b;
            buildingD = d;
        }
    }
    // Without a tower there is no post, even if other buildings stand. With one, building is set
    // too, because the tower itself passed the second test.
    if (tower == nullptr)
        return nullptr;
    const float t2 = RouteDistance2(tower->m_Position, stagingCentre);
    const float b2 = RouteDistance2(building->m_Position, stagingCentre);
    // Now compares distances to the staging centre. The 25 is added to a squared distance, so the
    // tower's advantage shrinks as distances grow: tower at 10 against building at 9 is 106 > 100
    // and keeps the tower, but 50 against 49 is 2426 < 2500 and takes the building.
    return b2 + 25.0f > t2 ? tower : building;
}

StaticObject* AIMissionRoutes::FindBestMarker(const Z_Vector& home, const Z_Vector& staging,
                                              const std::vector<int32_t>& partyRegions)
{
    // Markers are judged by their distance from the middle between home and staging.
    const Z_Vector reference((home.x + staging.x) * 0.5f, (home.y + staging.y) * 0.5f, 0.0f);
    std::vector<StaticObject*> markers;
    m_Scored.clear();
    Z_List<StaticObject*>::Node* node = nullptr;
    for (StaticObject* o = StaticObjectManager::GetFirst(&node); o != nullptr;
         o = StaticObjectManager::GetNext(&node)) {
        if (o->GetKind() != STATIC_KIND_AI_MARKER)
            continue;
        const uint32_t region = RegionAt(o->m_Position);
        if (region == REGION_NONE)
            continue;
        // The bits of the marker value above the low 16 are its base score, and the squared
        // distance over 100 is taken off. A base of 100 at 50 units gives 100 - 25 = 75.
        float score = static_cast<float>(o->m_MarkerValue >> 16) - RouteDistance2(o->m_Position, reference) / 100.0f;
        const AIRegion* r = m_AI != nullptr ? m_AI->GetRegion(region) : nullptr;
        if (r != nullptr && r->m_CombinedScore > 200)
            score -= 50.0f;
        // Each matching entry costs 20, so a region listed twice loses 40. A listed region is only
        // less attractive, not ruled out.
        for (int32_t busy : partyRegions)
            if (busy == static_cast<int32_t>(region))
                score -= 20.0f;
        // Stores the marker's position in the markers list, so it must run before the push_back
        // below. After sorting, this index leads back to the object.
        m_Scored.push_back({o->m_Position, score, static_cast<int32_t>(markers.size())});
        markers.push_back(o);
    }
    if (markers.empty())
        return nullptr;
    SortScored(m_Scored);
    return markers[static_cast<size_t>(m_Scored.front().m_Index)];
}
