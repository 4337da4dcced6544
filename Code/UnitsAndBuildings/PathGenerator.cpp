#include "UnitsAndBuildings/PathGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "UnitsAndBuildings/Path.h"
#include "World/ObjectGridTree.h"
#include "World/PathingRegionMap.h"
#include "World/RegionMatrix.h"
#include "World/WalkGridLineWith.h"

PathGenerator* gPathGenerators[PATHING_CATEGORY_COUNT] = {};

namespace {

constexpr float kCellSize = 2.0f;
constexpr float kMapMargin = 0.01f;
constexpr float kZeroStepCost = 0.5f;
constexpr float kRegionNudge = 0.0001f;
constexpr float kComponentNudge = 0.00001f;

// Neighbour order per octant, nearest edges first.
constexpr int8_t kOctantNeighbours[8][8][2] = {
    {{-1, 0}, {0, 1}, {-1, 1}, {0, -1}, {-1, -1}, {1, 0}, {1, 1}, {1, -1}},
    {{0, 1}, {-1, 0}, {-1, 1}, {1, 0}, {1, 1}, {0, -1}, {-1, -1}, {1, -1}},
    {{0, 1}, {1, 0}, {1, 1}, {-1, 0}, {-1, 1}, {0, -1}, {1, -1}, {-1, -1}},
    {{1, 0}, {0, 1}, {1, 1}, {0, -1}, {1, -1}, {-1, 0}, {-1, 1}, {-1, -1}},
    {{1, 0}, {0, -1}, {1, -1}, {0, 1}, {1, 1}, {-1, 0}, {-1, -1}, {-1, 1}},
    {{0, -1}, {1, 0}, {1, -1}, {-1, 0}, {-1, -1}, {0, 1}, {1, 1}, {-1, 1}},
    {{0, -1}, {-1, 0}, {-1, -1}, {1, 0}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}},
    {{-1, 0}, {0, -1}, {-1, -1}, {0, 1}, {-1, 1}, {1, 0}, {1, -1}, {1, 1}},
};

// A whole number of cells from 0 (what fmod(v, kCellSize) == 0 tells for
// v > 0): below one cell fmod leaves v itself, and from one cell up the
// halving is exact.
static_assert(kCellSize == 2.0f);
bool OnCellBorder(float v)
{
    if (!(v >= kCellSize && v <= std::numeric_limits<float>::max()))
        return false;
    const float cells = v * 0.5f;
    return std::trunc(cells) == cells;
}

float StepLength(float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

struct GridWalkState
{
    const GridPathGenerator* generator;
    int32_t column = -1, row = -1;
    uint32_t component = 0;
    int32_t found = 0;
};

int32_t CellCentreInComponent(int32_t column, int32_t row, int32_t, void* user)
{
    auto* state = static_cast<GridWalkState*>(user);
    const PathingRegionMap* map = state->generator->GetRegionMap();
    const uint16_t region = map->GetRegionAt(2.0f * static_cast<float>(column) + 1.0f,
                                             2.0f * static_cast<float>(row) + 1.0f);
    if (region != REGION_NONE && map->GetRegionId(region) == state->component) {
        state->column = column;
        state->row = row;
        state->found = 1;
        return 0;
    }
    return 1;
}

}  // namespace

GridPathGenerator::GridPathGenerator(const Level& level, int32_t category)
    : m_Map(level.GetPathingCategoryGrid(category)), m_Matrix(level.GetPathingCategoryObject(category))
{
    m_Category = category;
    if (const Terrain* terrain = level.GetTerrain()) {
        m_Columns = terrain->GetCellsAcross();
        m_Rows = terrain->GetCellsDown();
    } else if (m_Map != nullptr) {
        m_Columns = m_Map->GetWidth();
        m_Rows = m_Map->GetHeight();
    }
    Setup();
}

GridPathGenerator::GridPathGenerator(const PathingRegionMap* map, const RegionMatrix* matrix, uint32_t columns,
                                     uint32_t rows, int32_t category)
    : m_Map(map), m_Matrix(matrix), m_Columns(columns), m_Rows(rows)
{
    m_Category = category;
    Setup();
}

void GridPathGenerator::Setup()
{
    const uint32_t count = m_Map ? m_Map->GetRegionCount() : 0;
    m_Records.assign(count, RegionSearchRecord());
    m_Touched.clear();
    m_Open.reserve(count);
    ComputeClearance();
}

uint32_t GridPathGenerator::RegionIndex(const PathingRegion* region) const
{
    return static_cast<uint32_t>(region - m_Map->GetRegion(0));
}

int32_t GridPathGenerator::IsCellPassable(int32_t column, int32_t row) const
{
    if (m_Matrix == nullptr || column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_Columns ||
        static_cast<uint32_t>(row) >= m_Rows)
        return 0;
    return m_Matrix->Test(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

int32_t GridPathGenerator::IsPointInRegion(float x, float y, uint32_t region) const
{
    if (m_Map == nullptr)
        return 0;
    if (m_Map->GetRegionAt(x, y) == region)
        return 1;
    const bool xBorder = OnCellBorder(x);
    if (xBorder && m_Map->GetRegionAt(x - kRegionNudge, y) == region)
        return 1;
    if (OnCellBorder(y)) {
        if (m_Map->GetRegionAt(x, y - kRegionNudge) == region)
            return 1;
        if (xBorder && m_Map->GetRegionAt(x - kRegionNudge, y - kRegionNudge) == region)
            return 1;
    }
    return 0;
}

int32_t GridPathGenerator::IsPointInComponent(float x, float y, uint32_t component) const
{
    if (m_Map == nullptr)
        return 0;
    auto in = [&](float px, float py) {
        const uint16_t r = m_Map->GetRegionAt(px, py);
        return r != REGION_NONE && m_Map->GetRegionId(r) == component;
    };
    if (in(x, y))
        return 1;
    const bool xBorder = OnCellBorder(x);
    if (xBorder && in(x - kComponentNudge, y))
        return 1;
    if (OnCellBorder(y)) {
        if (in(x, y - kComponentNudge))
            return 1;
        if (xBorder && in(x - kComponentNudge, y - kComponentNudge))
            return 1;
    }
    return 0;
}

void GridPathGenerator::ComputeClearance()
{
    m_Clearance.clear();
    if (m_Matrix == nullptr || m_Columns == 0 || m_Rows == 0)
        return;
    const int32_t columns = static_cast<int32_t>(m_Columns), rows = static_cast<int32_t>(m_Rows);
    m_Clearance.assign(static_cast<size_t>(m_Columns) * m_Rows, 0);
    // Two sweeps of the 8-neighbour distance; cells off the grid count 0.
    auto at = [&](int32_t c, int32_t r) -> uint32_t {
        return c < 0 || r < 0 || c >= columns || r >= rows ? 0u : m_Clearance[static_cast<size_t>(r) * m_Columns + c];
    };
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            uint32_t d = 0;
            if (IsCellPassable(c, r)) {
                d = std::min({at(c - 1, r), at(c - 1, r - 1), at(c, r - 1), at(c + 1, r - 1)}) + 1;
                d = std::min(d, 255u);
            }
            m_Clearance[static_cast<size_t>(r) * m_Columns + c] = static_cast<uint8_t>(d);
        }
    for (int32_t r = rows - 1; r >= 0; --r)
        for (int32_t c = columns - 1; c >= 0; --c) {
            uint8_t& d = m_Clearance[static_cast<size_t>(r) * m_Columns + c];
            if (d == 0)
                continue;
            const uint32_t back = std::min({at(c + 1, r), at(c + 1, r + 1), at(c, r + 1), at(c - 1, r + 1)}) + 1;
            if (back < d)
                d = static_cast<uint8_t>(back);
        }
}

int32_t GridPathGenerator::IsLineInClearance(float x0f, float y0f, float x1f, float y1f, float reachF) const
{
    // Every cell the line walk visits comes within a hair of the segment:
    // the walk follows the segment from its start along the float
    // difference of its ends (off the true end by half a unit in the last
    // place of that difference, under 1/4096 on a map under 8192 units),
    // visits each cell the followed line passes through or touches at a
    // corner (its double sums drift by far less), and stops by the end of
    // the line at the latest. Every cell that comes within kSlack of the
    // segment being passable, the walk answers 1.
    //
    // With a reach r, the same holds for every segment from a point within
    // r (along either axis) of (x0, y0) to (x1, y1): such a point Q = P + e
    // gives the points F + t (Q - F), each within t r of the point
    // F + t (P - F) of the segment (t = 0 at the end F, 1 at P). Along the
    // axis of the larger span L, such a point lies at least t (L - r) from
    // F, so a point at distance d from F along it is within
    // min(r, d r / (L - r)) of the segment: the allowance widens from 0 at
    // F to r at P.
    constexpr double kSlack = 1.0 / 64.0;
    constexpr double kLimit = 8192.0;
    if (m_Clearance.empty())
        return 0;
    const double r = reachF;
    const double x0 = x0f, y0 = y0f, x1 = x1f, y1 = y1f;
    if (!(r >= 0.0 && x0 >= kSlack + r && x0 < kLimit - r && y0 >= kSlack + r && y0 < kLimit - r &&
          x1 >= kSlack && x1 < kLimit && y1 >= kSlack && y1 < kLimit))
        return 0;
    // Columns along the axis of the larger span (a), rows across it (b): a
    // row range moves by at most one row per column.
    const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    const double pa = xMajor ? x0 : y0, pb = xMajor ? y0 : x0, fa = xMajor ? x1 : y1, fb = xMajor ? y1 : x1;
    const double span = std::fabs(fa - pa);
    if (r > 0.0 && !(span > 2.0 * r))
        return 0;
    const double taper = r > 0.0 ? r / (span - r) : 0.0;
    const double slope = span > 0.0 ? (fb - pb) / (fa - pa) : 0.0;
    const double segLo = std::min(pa, fa), segHi = std::max(pa, fa);
    const int32_t columns = static_cast<int32_t>(xMajor ? m_Columns : m_Rows);
    const int32_t rows = static_cast<int32_t>(xMajor ? m_Rows : m_Columns);
    const size_t columnStride = xMajor ? 1 : m_Columns, rowStride = xMajor ? m_Columns : 1;
    const uint8_t* clearance = m_Clearance.data();
    constexpr double kPerCell = 1.0 / kCellSize;
    const double cell = kCellSize;
    // Coordinates are positive from here on: a truncation is a floor. The
    // columns are taken from P's end to F's, where the allowance shrinks.
    const int32_t step = fa >= pa ? 1 : -1;
    const int32_t first = static_cast<int32_t>(((step > 0 ? pa - r : fa) - kSlack) * kPerCell);
    const int32_t last = static_cast<int32_t>(((step > 0 ? fa : pa + r) + kSlack) * kPerCell);
    if (last >= columns)
        return 0;
    const int32_t apex = static_cast<int32_t>(fa * kPerCell);
    int32_t c = step > 0 ? first : last;
    const int32_t end = step > 0 ? last : first;
    for (;;) {
        // The segment's points within kSlack and the allowance of column c
        // along a, and the rows within as much of them.
        const double left = c * cell;
        const double w0 = left - kSlack, w1 = left + (cell + kSlack);
        const double allowance = std::min(r, std::max(std::fabs(w0 - fa), std::fabs(w1 - fa)) * taper);
        const double s0 = std::max(segLo, w0 - allowance), s1 = std::min(segHi, w1 + allowance);
        if (!(s0 <= s1))
            return 0;
        const double bs0 = pb + (s0 - pa) * slope, bs1 = pb + (s1 - pa) * slope;
        const double lo = std::min(bs0, bs1) - (kSlack + allowance), hi = std::max(bs0, bs1) + (kSlack + allowance);
        if (!(lo >= 0.0))
            return 0;
        const int32_t rowLo = static_cast<int32_t>(lo * kPerCell), rowHi = static_cast<int32_t>(hi * kPerCell);
        if (rowHi >= rows)
            return 0;
        // Every cell within k - 1 of a cell of clearance k is passable. Up
        // to F's column, the rows of the column j further on lie within j of
        // column c's, so with a middle row's clearance k the k - reach
        // columns from c are passable.
        const int32_t spanRows = rowHi - rowLo;
        const int32_t middle = rowLo + spanRows / 2, reach = spanRows - spanRows / 2;
        const uint8_t* column = clearance + static_cast<size_t>(c) * columnStride;
        const int32_t toApex = (apex - c) * step;
        int32_t advance = 1;
        const int32_t k = column[static_cast<size_t>(middle) * rowStride];
        if (k > reach && toApex >= 0) {
            advance = std::min(k - reach, toApex + 1);
        } else {
            for (int32_t row = rowLo; row <= rowHi; ++row)
                if (column[static_cast<size_t>(row) * rowStride] == 0)
                    return 0;
        }
        if ((end - c) * step < advance)
            return 1;
        c += advance * step;
    }
}

int32_t GridPathGenerator::IsConeWalkable(const Z_Vector& from, float reach, const Z_Vector& to)
{
    return IsLineInClearance(from.x, from.y, to.x, to.y, reach);
}

int32_t GridPathGenerator::IsDirectWalkable(const Z_Vector& from, const Z_Vector& to)
{
    // Either shortcut answers 1 alone; the clearance, which answers most
    // lines a unit walks, is asked first.
    if (IsLineInClearance(from.x, from.y, to.x, to.y, 0.0f))
        return 1;
    if (m_Map != nullptr) {
        const uint16_t region = m_Map->GetRegionAt(from.x, from.y);
        if (region != REGION_NONE && IsPointInRegion(to.x, to.y, region))
            return 1;
    }
    if (m_Clearance.empty())
        return WalkGridLineWith(from.x, from.y, to.x, to.y, kCellSize, kCellSize,
                                [this](int32_t column, int32_t row) { return IsCellPassable(column, row); })
                   ? 1
                   : 0;
    // A cell's clearance is above 0 exactly when the cell lies on the grid
    // and its matrix bit is set: the walk reads it in place of the matrix.
    // Each cell the walk visits touches the one before it (by a side or a
    // corner), and every cell within k - 1 of a cell of clearance k is
    // passable: the k - 1 cells visited after it need no reading.
    const uint8_t* clearance = m_Clearance.data();
    const uint32_t columns = m_Columns, rows = m_Rows;
    uint32_t knownClear = 0;
    return WalkGridLineWith(from.x, from.y, to.x, to.y, kCellSize, kCellSize,
                            [clearance, columns, rows, &knownClear](int32_t column, int32_t row) -> int32_t {
                                if (knownClear != 0) {
                                    --knownClear;
                                    return 1;
                                }
                                const uint32_t c = static_cast<uint32_t>(column), r = static_cast<uint32_t>(row);
                                if (c >= columns || r >= rows)
                                    return 0;
                                const uint32_t k = clearance[static_cast<size_t>(r) * columns + c];
                                if (k == 0)
                                    return 0;
                                knownClear = k - 1;
                                return 1;
                            })
               ? 1
               : 0;
}

int32_t GridPathGenerator::CanReach(const Z_Vector& from, const Z_Vector& to)
{
    if (m_Map == nullptr)
        return 0;
    const uint16_t region = m_Map->GetRegionAt(from.x, from.y);
    if (region == REGION_NONE)
        return 0;
    return IsPointInComponent(to.x, to.y, m_Map->GetRegionId(region));
}

float GridPathGenerator::GetPathLength(const Z_Vector& from, const Z_Vector& to)
{
    // A line walkable whole is the plain path's one leg: its length is that
    // leg's, as the path would add it, and the path and node it would take
    // and give back are left in their pools (a path and a node must be free,
    // else the plain path is none).
    if (CountFreePaths() > 0 && CountFreePathNodes() > 0 && IsDirectWalkable(from, to)) {
        const float dx = to.x - from.x, dy = to.y - from.y;
        return 0.0f + std::sqrt(dx * dx + dy * dy);
    }
    Path* path = Path::CreatePlain(from, to, this, 1);
    if (path == nullptr)
        return 0.0f;
    const float length = path->GetLength(from);
    Path::Free(path);
    return length;
}

int32_t GridPathGenerator::IsPassable(const Z_Vector& point)
{
    const float w = static_cast<float>(m_Columns) * kCellSize, h = static_cast<float>(m_Rows) * kCellSize;
    if (!(point.x >= 0 && point.x < w && point.y >= 0 && point.y < h))
        return 0;
    uint32_t column = 0, row = 0;
    Terrain::WorldToCell(point.x, point.y, &column, &row);
    return IsCellPassable(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

int32_t GridPathGenerator::FindNearestPassable(const Z_Vector& point, Z_Vector* out)
{
    const float x = point.x, y = point.y;
    const float cx = std::floor(0.5f * x), cy = std::floor(0.5f * y);
    if (!std::isfinite(cx) || !std::isfinite(cy) || std::fabs(cx) > 1e6f || std::fabs(cy) > 1e6f)
        return 0;
    const int32_t c = static_cast<int32_t>(cx), r = static_cast<int32_t>(cy);
    if (IsCellPassable(c, r)) {
        *out = point;
        return 1;
    }
    const float fx = x / 2 - std::floor(x / 2), fy = y / 2 - std::floor(y / 2);
    int32_t octant;
    if (fy > 0.5f)
        octant = fx > 0.5f ? (fy > fx ? 2 : 3) : (fy > 1 - fx ? 1 : 0);
    else
        octant = fx > 0.5f ? (fy <= 1 - fx ? 5 : 4) : (fy > fx ? 7 : 6);
    for (const auto& offset : kOctantNeighbours[octant]) {
        const int32_t dx = offset[0], dy = offset[1];
        if (!IsCellPassable(c + dx, r + dy))
            continue;
        out->x = x + static_cast<float>(dx) * (2 * (dx > 0 ? 1 - fx : fx) + kMapMargin);
        out->y = y + static_cast<float>(dy) * (2 * (dy > 0 ? 1 - fy : fy) + kMapMargin);
        out->z = point.z;
        return 1;
    }
    return 0;
}

int32_t GridPathGenerator::Plan(const Z_Vector& start, Path* path)
{
    m_LastExpansions = 0;
    PathNode* goalNode = path ? path->GetCurrentNode() : nullptr;
    if (m_Map == nullptr || goalNode == nullptr || m_Records.empty())
        return 0;
    const float w = static_cast<float>(m_Columns) * kCellSize, h = static_cast<float>(m_Rows) * kCellSize;
    auto clampX = [&](float v) { return v < 0 ? 0.0f : (v > w - kMapMargin ? w - kMapMargin : v); };
    auto clampY = [&](float v) { return v < 0 ? 0.0f : (v > h - kMapMargin ? h - kMapMargin : v); };
    float sx = clampX(start.x), sy = clampY(start.y);
    float gx = clampX(goalNode->m_Position.x), gy = clampY(goalNode->m_Position.y);

    // 1. A start on a blocked cell moves just across its nearest border.
    if (!IsCellPassable(static_cast<int32_t>(std::trunc(sx / 2)), static_cast<int32_t>(std::trunc(sy / 2)))) {
        Z_Vector moved;
        if (!FindNearestPassable(start, &moved))
            return 0;
        sx = moved.x;
        sy = moved.y;
    }
    const uint16_t s = m_Map->GetRegionAt(sx, sy);
    if (s == REGION_NONE || s >= m_Records.size())
        return 0;
    const uint32_t component = m_Map->GetRegionId(s);

    // 2. A goal in another component moves to the first cell of the start's
    // component on the line back to the start (unchanged when there is none).
    if (!IsPointInComponent(gx, gy, component)) {
        GridWalkState state{this};
        state.component = component;
        WalkGridLine(gx, gy, sx, sy, kCellSize, kCellSize, CellCentreInComponent, &state);
        if (state.found) {
            gx = 2.0f * static_cast<float>(state.column) + 1.0f;
            gy = 2.0f * static_cast<float>(state.row) + 1.0f;
            goalNode->m_Position.x = gx;
            goalNode->m_Position.y = gy;
        }
    }
    if (IsPointInRegion(gx, gy, s))
        return 1;

    // 3. Cheapest chain of regions through the portals' midpoints.
    // Only the records the last search reached need clearing.
    for (uint32_t touched : m_Touched)
        m_Records[touched] = RegionSearchRecord();
    m_Touched.clear();
    // The goal's regions: the one under it and, on a cell border, those
    // just below and to the left (the border-tolerant region test).
    uint32_t goalRegions[4] = {REGION_NONE, REGION_NONE, REGION_NONE, REGION_NONE};
    {
        const bool xBorder = OnCellBorder(gx), yBorder = OnCellBorder(gy);
        goalRegions[0] = m_Map->GetRegionAt(gx, gy);
        if (xBorder)
            goalRegions[1] = m_Map->GetRegionAt(gx - kRegionNudge, gy);
        if (yBorder) {
            goalRegions[2] = m_Map->GetRegionAt(gx, gy - kRegionNudge);
            if (xBorder)
                goalRegions[3] = m_Map->GetRegionAt(gx - kRegionNudge, gy - kRegionNudge);
        }
    }
    auto holdsGoal = [&goalRegions](uint32_t region) {
        return region == goalRegions[0] || region == goalRegions[1] || region == goalRegions[2] ||
               region == goalRegions[3];
    };
    m_Open.clear();
    RegionSearchRecord& first = m_Records[s];
    first.m_Region = m_Map->GetRegion(s);
    m_Touched.push_back(s);
    first.m_EntryX = sx;
    first.m_EntryY = sy;
    m_Open.push_back(s);
    uint32_t goalRegion = REGION_NONE;
    while (!m_Open.empty()) {
        const uint32_t n = m_Open.front();
        m_Open.erase(m_Open.begin());
        ++m_LastExpansions;
        if (holdsGoal(n)) {
            goalRegion = n;
            break;
        }
        const RegionSearchRecord current = m_Records[n];
        const PathingRegion* region = current.m_Region;
        bool changed = false;
        for (uint32_t i = 0; i < region->GetLinkCount(); ++i) {
            const uint32_t m = region->m_Links[i].m_Neighbour;
            if (m == s || m >= m_Records.size())
                continue;
            float px = 0, py = 0;
            if (!region->GetPortalMidpoint(i, &px, &py))
                continue;
            float step = StepLength(current.m_EntryX, current.m_EntryY, px, py);
            if (step == 0.0f)
                step = kZeroStepCost;
            float cost = current.m_Cost + step;
            if (holdsGoal(m))
                cost += StepLength(px, py, gx, gy);
            RegionSearchRecord& next = m_Records[m];
            if (next.m_Parent != nullptr) {
                if (next.m_Cost > cost) {
                    next.m_Parent = region;
                    next.m_Cost = cost;
                    next.m_Depth = current.m_Depth + 1;
                    next.m_EntryX = px;
                    next.m_EntryY = py;
                    changed = true;
                }
            } else {
                next.m_Region = m_Map->GetRegion(m);
                m_Touched.push_back(m);
                next.m_Parent = region;
                next.m_Cost = cost;
                next.m_Depth = current.m_Depth + 1;
                next.m_EntryX = px;
                next.m_EntryY = py;
                // Before the first record of strictly greater cost; while
                // the list is still in order that is found by bisection.
                size_t at = 0;
                if (changed) {
                    while (at < m_Open.size() && !(m_Records[m_Open[at]].m_Cost > cost))
                        ++at;
                } else {
                    at = static_cast<size_t>(
                        std::upper_bound(m_Open.begin(), m_Open.end(), cost,
                                         [this](float c, uint32_t r) { return c < m_Records[r].m_Cost; }) -
                        m_Open.begin());
                }
                m_Open.insert(m_Open.begin() + static_cast<std::ptrdiff_t>(at), m);
            }
        }
        if (changed && m_Open.size() >= 2) {
            // Insertion sort: each record moves before the first earlier
            // record whose cost is not smaller than its own. The records
            // before it are in order already, so one that is not below its
            // predecessor stays, and the place of one that is is bisected.
            for (size_t i = 1; i < m_Open.size(); ++i) {
                const uint32_t record = m_Open[i];
                const float cost = m_Records[record].m_Cost;
                if (m_Records[m_Open[i - 1]].m_Cost < cost)
                    continue;
                const size_t at = static_cast<size_t>(
                    std::lower_bound(m_Open.begin(), m_Open.begin() + static_cast<std::ptrdiff_t>(i), cost,
                                     [this](uint32_t r, float c) { return m_Records[r].m_Cost < c; }) -
                    m_Open.begin());
                if (at < i) {
                    m_Open.erase(m_Open.begin() + static_cast<std::ptrdiff_t>(i));
                    m_Open.insert(m_Open.begin() + static_cast<std::ptrdiff_t>(at), record);
                }
            }
        }
    }
    if (goalRegion == REGION_NONE)
        return 0;

    // 4. One waypoint per portal crossed, from the goal back to the start.
    float nextX = gx, nextY = gy;
    uint32_t q = goalRegion;
    const PathingRegion* parent = m_Records[q].m_Parent;
    uint32_t guard = 0;
    while (parent != nullptr && guard++ <= m_Records.size()) {
        const uint32_t p = RegionIndex(parent);
        float prevX = sx, prevY = sy;
        const PathingRegion* grand = m_Records[p].m_Parent;
        uint32_t link = 0;
        if (grand != nullptr && parent->FindLink(RegionIndex(grand), &link))
            parent->GetPortalMidpoint(link, &prevX, &prevY);
        const PathingRegion* qRegion = m_Map->GetRegion(q);
        float x = nextX, y = nextY;
        if (qRegion->FindLink(p, &link))
            qRegion->CrossPortal(link, nextX, nextY, prevX, prevY, &x, &y);
        if (path->PushFront(Z_Vector(x, y, 0.0f)) == nullptr)
            return 0;
        nextX = x;
        nextY = y;
        q = p;
        parent = grand;
    }
    return 1;
}

void DestroyPathGenerators()
{
    for (PathGenerator*& g : gPathGenerators) {
        delete g;
        g = nullptr;
    }
}

void CreatePathGenerators(const Level& level)
{
    DestroyPathGenerators();
    for (int32_t c = 0; c < PATHING_CATEGORY_COUNT; ++c) {
        if (c != PATHING_CATEGORY_BUILDING_PLACEMENT)
            gPathGenerators[c] = new GridPathGenerator(level, c);
    }
}
