/*
 * Decides whether a rectangular footprint may stand at a point and, when it may not, looks for a
 * spot nearby. Each test checks the ground first (map bounds, placement matrix, water) and then
 * queries the object indices, whose callbacks report into a shared PlacementQuery.
 * MarkBlockedCells keeps a bit for each blocked cell, while IsFootprintClear and IsAreaClear give
 * one answer for the whole rectangle. FindPlacement splits the footprint into nine parts, gathers
 * shifts that would clear the blocked ones and tries them on the whole footprint;
 * FindFreeSpotSimple walks rings around a point instead. There is one grid per player, and its
 * members carry the state between these steps, so a search overwrites what the previous one left.
 */
#include "World/PlacementGrid.h"
#include "World/WorldOccupants.h"
#include "z_standard/Z_FatalError.h"

#include <algorithm>
#include <cmath>

#include "Game/PlayerManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_MathFunc.h"

// --- Object rules ---------------------------------------------------------------------

// One query of the object indices: which rules apply, whether something
// blocked, and, while shifts are measured, the grid that collects them.
struct PlacementQuery {
    // Used by Box while measuring: the requested footprint is read from it and the shifts are
    // added to it.
    PlacementGrid* grid = nullptr;
    int32_t player = -1;
    // The local player, whose sight decides which units count when the query is not strict.
    int32_t local = -1;
    // Set by IsAreaClear alone. Boulders, water, rice, destroyed static objects and static objects
    // that are no obstacle then block as well.
    bool strict = false;
    // Set by ObjectShifts alone; the plain tests need only hit.
    bool measure = false;
    bool hit = false;

    // Records a hit and, when measuring, how far the requested footprint must move in each
    // direction to leave the box, plus a gap of 0.2. For a footprint from x 10 to 16 and a box
    // from 7 to 11, that is 11 - 10 + 0.2 = 1.2 towards plus X or 16 - 7 + 0.2 = 9.2 towards minus
    // X.
    void Box(float cx, float cy, float hx, float hy)
    {
        hit = true;
        if (!measure)
            return;
        PlacementGrid& g = *grid;
        const float x0 = g.m_RequestedX - g.m_Width * 0.5f, x1 = g.m_RequestedX + g.m_Width * 0.5f;
        const float y0 = g.m_RequestedY - g.m_Depth * 0.5f, y1 = g.m_RequestedY + g.m_Depth * 0.5f;
        // A box met in the middle part of a side (3, 5, 1 or 7) makes its shift a minimum for
        // moving away from that side: any smaller move would leave the footprint on the box.
        const int32_t part = g.m_CurrentPart;
        g.AddShift(PlacementGrid::kPlusX, std::fabs(cx + hx - x0) + 0.2f, part == 3);
        g.AddShift(PlacementGrid::kMinusX, std::fabs(x1 - (cx - hx)) + 0.2f, part == 5);
        g.AddShift(PlacementGrid::kMinusY, std::fabs(y1 - (cy - hy)) + 0.2f, part == 1);
        g.AddShift(PlacementGrid::kPlusY, std::fabs(cy + hy - y0) + 0.2f, part == 7);
    }
    void Object(const GameObject& o) { Box(o.m_Position.x, o.m_Position.y, o.m_FootprintHalfExtents.x, o.m_FootprintHalfExtents.y); }
};

namespace {

// An id whose unit is gone, free or dead is passed over.
int32_t OnUnit(uint32_t id, void* user)
{
    PlacementQuery& q = *static_cast<PlacementQuery*>(user);
    SightedObject* u = Occupants().GetUnit(id);
    if (u == nullptr || u->IsFree() || u->IsDead())
        return 1;
    // Units of the testing player that make way, riders, ambient creatures
    // and (unless strict) horses and units the local player cannot see do
    // not stand in the way.
    if (!Occupants().BlocksPlacement(u, q.player, q.strict ? 1 : 0, q.local))
        return 1;
    q.Object(*u);
    return 1;
}

// Unlike units, buildings block whoever owns them and whether or not the query is strict.
int32_t OnBuilding(uint32_t id, void* user)
{
    PlacementQuery& q = *static_cast<PlacementQuery*>(user);
    if (SightedObject* b = Occupants().GetBuilding(id))
        q.Object(*b);
    return 1;
}

// Visual buildings and visual objects are what the local player last saw;
// every one reported blocks.
int32_t OnRemembered(uint32_t, void* user)
{
    // Sets hit without calling Box, so a remembered object blocks a footprint but adds no shift of
    // its own to the search.
    static_cast<PlacementQuery*>(user)->hit = true;
    return 1;
}

// Boulders count where the local player last saw them (their visual
// objects); dropped water and rice never stand in the way of the cursor.
int32_t OnWorldObject(uint32_t id, void* user)
{
    PlacementQuery& q = *static_cast<PlacementQuery*>(user);
    const WorldObject* o = ObjectManager::GetObject(id);
    if (o == nullptr || o->IsFree() || o->m_Removed)
        return 1;
    if (!q.strict) {
        const int32_t k = o->m_Kind;
        if (k == WORLD_KIND_BOULDER || k == WORLD_KIND_BOULDER_EDGE || k == WORLD_KIND_BOULDER_SMALL ||
            k == WORLD_KIND_WATER || k == WORLD_KIND_RICE)
            return 1;
    }
    // The shifts are measured from what the box holds after GetBoundingBox. Only its centre and
    // half extents in x and y are passed on, so any rotation of the box plays no part.
    Z_OrientedBox box;
    box.Clear();
    box.m_Centre = o->m_Position;
    box.m_HalfExtents = o->m_FootprintHalfExtents;
    o->GetBoundingBox(box);
    q.Box(box.m_Centre.x, box.m_Centre.y, box.m_HalfExtents.x, box.m_HalfExtents.y);
    return 1;
}

// In a strict query each static object that the pool still returns blocks; otherwise destroyed
// ones and those that are no obstacle are ignored.
int32_t OnStaticObject(uint32_t id, void* user)
{
    PlacementQuery& q = *static_cast<PlacementQuery*>(user);
    const StaticObject* s = GetPooledStaticObject(id);
    if (s == nullptr)
        return 1;
    if (!q.strict && (s->IsDestroyed() || !s->IsObstacle()))
        return 1;
    q.Object(*s);
    return 1;
}

// Gives the six indices names, so that each test can list the ones it wants, in its own order.
enum ObjectIndex { kBuildings, kVisualBuildings, kWorldObjects, kVisualObjects, kStaticObjects, kUnits };

// Queries one index over the rectangle; true when something blocked.
bool Query(ObjectIndex index, PlacementQuery& q, float x0, float y0, float x1, float y1)
{
    // One PlacementQuery serves several indices in a row; without this a hit in one would be
    // reported for the next.
    q.hit = false;
    const ProximityRect r{x0, y0, x1, y1};
    // An index that is not set up is skipped and so counts as holding nothing.
    switch (index) {
    case kBuildings:
        if (gBuildingProximity.IsInitialised())
            gBuildingProximity.QueryRect(OnBuilding, &q, r);
        break;
    case kVisualBuildings:
        if (gVisualBuildingProximity.IsInitialised())
            gVisualBuildingProximity.QueryRect(OnRemembered, &q, r);
        break;
    case kWorldObjects:
        if (gWorldObjectProximity.IsInitialised())
            gWorldObjectProximity.QueryRect(OnWorldObject, &q, r);
        break;
    case kVisualObjects:
        if (gVisualObjectProximity.IsInitialised())
            gVisualObjectProximity.QueryRect(OnRemembered, &q, r);
        break;
    case kStaticObjects:
        if (gStaticObjectIndex.IsBuilt())
            gStaticObjectIndex.QueryRect(OnStaticObject, &q, x0, y0, x1, y1);
        break;
    case kUnits:
        if (gUnitProximity.IsInitialised())
            gUnitProximity.QueryRect(OnUnit, &q, r);
        break;
    }
    return q.hit;
}

// May be null. MapTest checks for that, so it has to succeed before CellsClear or CellBlocked is
// used.
const RegionMatrix* PlacementMatrix()
{
    return gLevel.GetPathingCategoryObject(PATHING_CATEGORY_BUILDING_PLACEMENT);
}

bool CellBlocked(const RegionMatrix& matrix, const Terrain& terrain, int32_t column, int32_t row)
{
    // The sign is tested before the casts, which would turn -1 into a huge column number.
    if (column < 0 || row < 0 || !matrix.Test(static_cast<uint32_t>(column), static_cast<uint32_t>(row)))
        return true;
    float depth = 0.0f;
    // Depth is sampled once, at the middle of the 2 x 2 cell: column 3 is sampled at x = 7. Any
    // depth above 0 blocks.
    return terrain.GetWaterDepth(2.0f * static_cast<float>(column) + 1.0f, 2.0f * static_cast<float>(row) + 1.0f,
                                 &depth) &&
           depth > 0.0f;
}

// Packs 32 cells to a word: bit 40 is bit 8 of word 1. Bits outside the window are ignored here
// and read as clear by TestBit.
void SetBit(uint32_t* bits, int32_t bit)
{
    if (bit >= 0 && bit < PlacementGrid::kWindowBits)
        bits[bit >> 5] |= 1u << (bit & 31);
}

bool TestBit(const uint32_t* bits, int32_t bit)
{
    return bit >= 0 && bit < PlacementGrid::kWindowBits && ((bits[bit >> 5] >> (bit & 31)) & 1u);
}

constexpr float kTwoPi = 6.2831855f;

}  // namespace

// --- The grid ----------------------------------------------------------------------------

namespace {

// Separate grids keep a test for one player from overwriting the cell marks of another.
PlacementGrid sPlayerGrids[PLAYER_COUNT];

}  // namespace

// An index out of range stops the program, so callers must check the player first, as
// TestPlacementAt does.
PlacementGrid& PlacementGrid::OfPlayer(int32_t player)
{
    if (player < 0 || player >= PLAYER_COUNT)
        Z_FatalStop(Z_String("A placement grid is asked for a player that does not exist."), "PlacementGrid", 0);
    return sPlayerGrids[player];
}

// Assigns over the grids in place, so references handed out by OfPlayer stay valid, but their
// marks and search state are gone.
void PlacementGrid::ResetAll()
{
    for (PlacementGrid& grid : sPlayerGrids)
        grid = PlacementGrid();
}

PlacementGrid::PlacementGrid()
    : m_CurrentColumn(0), m_CurrentRow(0), m_Blocked{}, m_BlockedFlag(0), m_Player(-1), m_SavedBlocked{},
      m_SavedColumn(0), m_SavedRow(0), m_SavedFlag(0), m_Parts{}, m_BlockedParts(0), m_Failed(0), m_PlusXSide(0),
      m_MinusXSide(0), m_MinusYSide(0), m_PlusYSide(0), m_SearchPlayer(-1), m_LargestShiftY(0), m_LargestShiftX(0),
      m_CurrentPart(-1), m_RequestedX(0), m_RequestedY(0), m_RequestedZ(0), m_Depth(0), m_Width(0)
{
    // Room for 30 shifts in each list up front; a list still grows when a search collects more.
    for (auto& l : m_Candidates)
        l.reserve(30);
    for (auto& l : m_Minimums)
        l.reserve(30);
}

// The bit is row * 11 + column, counted from the window's lowest cell: row 2, column 3 is bit 25.
// The answer describes the last MarkBlockedCells call on this grid.
int32_t PlacementGrid::IsCellBlocked(int32_t bit) const
{
    return TestBit(m_Blocked, bit) ? 1 : 0;
}

// Also false without a terrain or a placement matrix, which spares the ground tests their null
// checks. The upper edges are exclusive because a footprint ending exactly at the world's width
// would reach into the column after the last one.
bool PlacementGrid::MapTest(float x0, float y0, float x1, float y1) const
{
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr || PlacementMatrix() == nullptr)
        return false;
    return x0 >= 0.0f && x1 < static_cast<float>(t->GetWorldWidth()) && y0 >= 0.0f &&
           y1 < static_cast<float>(t->GetWorldHeight());
}

// Both ends are included, so a cell counts as soon as the footprint's edge touches it: x from 10
// to 16 covers columns 5 to 8. MapTest must have passed for the same rectangle.
bool PlacementGrid::CellsClear(float x0, float y0, float x1, float y1) const
{
    const RegionMatrix* matrix = PlacementMatrix();
    const Terrain* t = gLevel.GetTerrain();
    const int32_t c0 = static_cast<int32_t>(0.5f * x0), c1 = static_cast<int32_t>(0.5f * x1);
    const int32_t r0 = static_cast<int32_t>(0.5f * y0), r1 = static_cast<int32_t>(0.5f * y1);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            if (CellBlocked(*matrix, *t, c, r))
                return false;
    return true;
}

// Returns 1 only when no cell of the window is blocked. Besides the marks it stores the window's
// lowest cell, which CellShifts needs to turn a bit back into map coordinates.
int32_t PlacementGrid::MarkBlockedCells(float x, float y, float, float width, float depth, int32_t player)
{
    m_Player = player;
    m_Blocked[0] = m_Blocked[1] = m_Blocked[2] = m_Blocked[3] = 0;
    const float x0 = x - width * 0.5f, x1 = x + width * 0.5f, y0 = y - depth * 0.5f, y1 = y + depth * 0.5f;
    const int32_t c0 = static_cast<int32_t>(0.5f * x0), c1 = static_cast<int32_t>(0.5f * x1);
    const int32_t r0 = static_cast<int32_t>(0.5f * y0), r1 = static_cast<int32_t>(0.5f * y1);
    m_CurrentColumn = c0;
    m_CurrentRow = r0;
    // A footprint that leaves the map gets every cell marked, and no ground or object is looked
    // at.
    if (!MapTest(x0, y0, x1, y1)) {
        for (int32_t b = 0; b < kWindowBits; ++b)
            SetBit(m_Blocked, b);
        return 0;
    }
    const RegionMatrix* matrix = PlacementMatrix();
    const Terrain* t = gLevel.GetTerrain();
    // Cells beyond the 11 x 11 window (footprints over 20 units) are not
    // marked; their ground is still tested by the whole-footprint tests.
    const int32_t cEnd = std::min(c1, c0 + kWindow - 1), rEnd = std::min(r1, r0 + kWindow - 1);
    // Ground comes first because a cell it blocks needs no object query at all.
    for (int32_t r = r0; r <= rEnd; ++r)
        for (int32_t c = c0; c <= cEnd; ++c)
            if (CellBlocked(*matrix, *t, c, r))
                SetBit(m_Blocked, (r - r0) * kWindow + (c - c0));

    PlacementQuery q;
    q.grid = this;
    q.player = player;
    q.local = PlayerManager::GetLocalPlayer();
    static const ObjectIndex kOrder[] = {kBuildings, kVisualBuildings, kWorldObjects, kVisualObjects, kStaticObjects,
                                         kUnits};
    for (int32_t r = r0; r <= rEnd; ++r) {
        for (int32_t c = c0; c <= cEnd; ++c) {
            const int32_t bit = (r - r0) * kWindow + (c - c0);
            // The cell is cut to the footprint, so an object that shares only the outer part of a
            // border cell does not mark it. With x0 = 11, column 5 is queried from 11 to 12, not
            // from 10.
            const float cx0 = std::max(x0, 2.0f * static_cast<float>(c)), cx1 = std::min(x1, 2.0f * static_cast<float>(c) + 2.0f);
            const float cy0 = std::max(y0, 2.0f * static_cast<float>(r)), cy1 = std::min(y1, 2.0f * static_cast<float>(r) + 2.0f);
            for (ObjectIndex index : kOrder) {
                // One blocker is enough; the remaining indices are skipped for this cell.
                if (TestBit(m_Blocked, bit))
                    break;
                if (Query(index, q, cx0, cy0, cx1, cy1))
                    SetBit(m_Blocked, bit);
            }
        }
    }
    return (m_Blocked[0] | m_Blocked[1] | m_Blocked[2] | m_Blocked[3]) == 0 ? 1 : 0;
}

// Applies the local player's view: hidden units are ignored and remembered buildings and objects
// block. It changes none of the grid's members, so FindPlacement can call it repeatedly in the
// middle of a search.
int32_t PlacementGrid::IsFootprintClear(float x, float y, float, float width, float depth, int32_t player)
{
    const float x0 = x - width * 0.5f, x1 = x + width * 0.5f, y0 = y - depth * 0.5f, y1 = y + depth * 0.5f;
    if (!MapTest(x0, y0, x1, y1) || !CellsClear(x0, y0, x1, y1))
        return 0;
    PlacementQuery q;
    q.grid = this;
    q.player = player;
    q.local = PlayerManager::GetLocalPlayer();
    static const ObjectIndex kOrder[] = {kWorldObjects, kStaticObjects, kUnits, kBuildings, kVisualBuildings,
                                         kVisualObjects};
    for (ObjectIndex index : kOrder)
        if (Query(index, q, x0, y0, x1, y1))
            return 0;
    return 1;
}

// Tests what is really there: the query is strict and the indices of remembered objects are left
// out.
int32_t PlacementGrid::IsAreaClear(float x, float y, float, float width, float depth, int32_t player)
{
    m_Player = player;
    // Becomes 1 only when an object blocks. A result of 0 with this flag still 0 therefore means
    // that the ground or the map's edge was the reason.
    m_BlockedFlag = 0;
    const float x0 = x - width * 0.5f, x1 = x + width * 0.5f, y0 = y - depth * 0.5f, y1 = y + depth * 0.5f;
    if (!MapTest(x0, y0, x1, y1) || !CellsClear(x0, y0, x1, y1))
        return 0;
    PlacementQuery q;
    q.grid = this;
    q.player = player;
    q.local = PlayerManager::GetLocalPlayer();
    q.strict = true;
    static const ObjectIndex kOrder[] = {kBuildings, kWorldObjects, kStaticObjects, kUnits};
    for (ObjectIndex index : kOrder) {
        if (Query(index, q, x0, y0, x1, y1)) {
            m_BlockedFlag = 1;
            return 0;
        }
    }
    return 1;
}

// --- Shift search --------------------------------------------------------------------------

void PlacementGrid::ComputeParts()
{
    // Cuts the footprint into a 3 x 3 pattern, numbered row by row from low x and high y, with 4
    // in the centre. For a 6 x 6 footprint at (10, 10), part 0 spans x 7 to 9 and y 11 to 13. The
    // part numbers used in the rest of the search rely on this layout.
    const float x0 = m_RequestedX - m_Width * 0.5f, x1 = m_RequestedX + m_Width * 0.5f;
    const float y0 = m_RequestedY - m_Depth * 0.5f, y1 = m_RequestedY + m_Depth * 0.5f;
    const float xs[4] = {x0, x0 + m_Width / 3.0f, x0 + 2.0f * m_Width / 3.0f, x1};
    const float ys[4] = {y1, y0 + 2.0f * m_Depth / 3.0f, y0 + m_Depth / 3.0f, y0};  // row 0 highest
    for (int32_t i = 0; i < 9; ++i) {
        const int32_t col = i % 3, row = i / 3;
        // ys falls from row to row, so the second value is the part's upper y and the fourth its
        // lower one.
        m_Parts[i] = {xs[col], ys[row], xs[col + 1], ys[row + 1]};
    }
}

// Keeps each list ascending and free of duplicates, which the early exits of the searches depend
// on. A minimum also goes into the candidates, so it is there to be tried.
void PlacementGrid::AddShift(int32_t direction, float shift, bool minimum)
{
    // Both limits must be exceeded, so the larger one decides, whatever the direction. A footprint
    // 6 wide and 12 deep has limits 4 and 6: a shift of 5 is kept, one of 6.5 dropped.
    if (shift > m_LargestShiftX && shift > m_LargestShiftY)
        return;
    for (std::vector<float>* list : {&m_Candidates[direction], minimum ? &m_Minimums[direction] : nullptr}) {
        if (list == nullptr)
            continue;
        auto at = std::lower_bound(list->begin(), list->end(), shift);
        if (at == list->end() || *at != shift)
            list->insert(at, shift);
    }
}

// Derives shifts from blocked cells. For each blocked side its three parts are marked anew, and
// each row or column of cells gives the move that takes the footprint's edge past them. This
// overwrites the grid's marks, which is why FindPlacement saves them.
void PlacementGrid::CellShifts()
{
    struct Side {
        int32_t set;
        int32_t parts[3];
        int32_t direction;
    };
    // Each side is paired with the direction leading away from it: something blocked at low x
    // pushes the footprint towards plus X.
    const Side sides[4] = {{m_MinusXSide, {0, 3, 6}, kPlusX},
                           {m_PlusXSide, {2, 5, 8}, kMinusX},
                           {m_MinusYSide, {6, 7, 8}, kPlusY},
                           {m_PlusYSide, {0, 1, 2}, kMinusY}};
    for (const Side& side : sides) {
        if (!side.set)
            continue;
        for (int32_t part : side.parts) {
            const Rect& p = m_Parts[part];
            const float w = p.xHigh - p.xLow, d = p.yHigh - p.yLow;
            // Off the map MarkBlockedCells would mark every cell and yield shifts that stand for
            // no real obstacle.
            if (!MapTest(p.xLow, p.yLow, p.xHigh, p.yHigh))
                continue;
            MarkBlockedCells((p.xLow + p.xHigh) * 0.5f, (p.yLow + p.yHigh) * 0.5f, m_RequestedZ, w, d, m_SearchPlayer);
            const int32_t c0 = m_CurrentColumn, r0 = m_CurrentRow;
            const int32_t cols = std::min(static_cast<int32_t>(0.5f * p.xHigh) - c0 + 1, kWindow);
            const int32_t rows = std::min(static_cast<int32_t>(0.5f * p.yHigh) - r0 + 1, kWindow);
            if (side.direction == kPlusX || side.direction == kMinusX) {
                for (int32_t r = 0; r < rows; ++r) {
                    int32_t found = -1;
                    // Moving towards plus X has to clear the furthest blocked column, so the loop
                    // runs on and keeps the last one. Towards minus X the first is the furthest,
                    // so it stops there.
                    for (int32_t c = 0; c < cols; ++c) {
                        if (TestBit(m_Blocked, r * kWindow + c)) {
                            found = c;
                            if (side.direction == kMinusX)
                                break;  // the first blocked column
                        }
                    }
                    if (found < 0)
                        continue;
                    // Goes to the far edge of the blocked cell plus 0.2. With the part's low edge
                    // at 10 and column 5 blocked (10 to 12), the shift is 2.2 and the edge ends at
                    // 12.2, inside the next cell.
                    const float column = static_cast<float>(c0 + found);
                    if (side.direction == kPlusX)
                        AddShift(kPlusX, std::fabs(2.0f * column + 2.0f - p.xLow) + 0.2f, false);
                    else
                        AddShift(kMinusX, std::fabs(p.xHigh - 2.0f * column) + 0.2f, false);
                }
            } else {
                // The same for the Y sides, column by column: the last blocked row counts towards
                // plus Y, the first towards minus Y.
                for (int32_t c = 0; c < cols; ++c) {
                    int32_t found = -1;
                    for (int32_t r = 0; r < rows; ++r) {
                        if (TestBit(m_Blocked, r * kWindow + c)) {
                            found = r;
                            if (side.direction == kMinusY)
                                break;  // the first blocked row
                        }
                    }
                    if (found < 0)
                        continue;
                    const float row = static_cast<float>(r0 + found);
                    if (side.direction == kPlusY)
                        AddShift(kPlusY, std::fabs(2.0f * row + 2.0f - p.yLow) + 0.2f, false);
                    else
                        AddShift(kMinusY, std::fabs(p.yHigh - 2.0f * row) + 0.2f, false);
                }
            }
        }
    }
}

// Runs all six indices over one part for the shifts that Box adds; the query results themselves
// are not needed.
void PlacementGrid::ObjectShifts(int32_t part)
{
    // Box reads this to tell whether a shift is a minimum, so it has to be set before the queries.
    m_CurrentPart = part;
    PlacementQuery q;
    q.grid = this;
    q.player = m_SearchPlayer;
    q.local = PlayerManager::GetLocalPlayer();
    q.measure = true;
    const Rect& p = m_Parts[part];
    static const ObjectIndex kOrder[] = {kBuildings, kVisualBuildings, kWorldObjects, kVisualObjects, kStaticObjects,
                                         kUnits};
    for (ObjectIndex index : kOrder)
        Query(index, q, p.xLow, p.yLow, p.xHigh, p.yHigh);
    m_CurrentPart = -1;
}

// Writes only the axis of the given direction, so two calls combine an X and a Y move. The caller
// must set both values to 0 beforehand.
void PlacementGrid::Signed(int32_t direction, float amount, float* dx, float* dy)
{
    switch (direction) {
    case kPlusX:
        *dx = amount;
        break;
    case kMinusX:
        *dx = -amount;
        break;
    case kPlusY:
        *dy = amount;
        break;
    default:
        *dy = -amount;
        break;
    }
}

// A shift is derived from single parts, but the whole footprint has to fit at the new place, so
// that is what is tested.
bool PlacementGrid::Clear(float dx, float dy)
{
    return IsFootprintClear(m_RequestedX + dx, m_RequestedY + dy, m_RequestedZ, m_Width, m_Depth, m_SearchPlayer) != 0;
}

// Tries diagonal moves, with the sum of both shifts as the cost. limit holds the best cost so far
// and is shared by all the searches, so a later one replaces the result only when it is strictly
// cheaper. dx and dy are written only on success.
int32_t PlacementGrid::SearchPairs(int32_t outer, int32_t inner, float* limit, float* dx, float* dy)
{
    int32_t found = 0;
    for (float a : m_Candidates[outer]) {
        for (float b : m_Candidates[inner]) {
            // The inner list ascends, so no later b can be cheaper. The outer loop goes on, since
            // another a may still give a smaller sum.
            if (a + b >= *limit)
                break;
            float tx = 0.0f, ty = 0.0f;
            Signed(outer, a, &tx, &ty);
            Signed(inner, b, &tx, &ty);
            if (Clear(tx, ty)) {
                *limit = a + b;
                *dx = tx;
                *dy = ty;
                found = 1;
                break;
            }
        }
    }
    return found;
}

// The list ascends, so the first shift that fits is the smallest for this direction and the search
// can stop.
int32_t PlacementGrid::SearchSingles(int32_t direction, float* limit, float* dx, float* dy)
{
    for (float a : m_Candidates[direction]) {
        if (a >= *limit)
            break;
        float tx = 0.0f, ty = 0.0f;
        Signed(direction, a, &tx, &ty);
        if (Clear(tx, ty)) {
            *limit = a;
            *dx = tx;
            *dy = ty;
            return 1;
        }
    }
    return 0;
}

// Returns 1 with the requested position in out[0] and the shifted one in out[1], z unchanged; on
// 0, out is not written. When none of the nine parts is blocked the result is 0 too: no side is
// set, so no shift is tried.
int32_t PlacementGrid::FindPlacement(float x, float y, float z, float width, float depth, int32_t player,
                                     Z_Vector out[2])
{
    // CellShifts reuses the grid's marks and window position as working space; the caller's are
    // put aside here and put back at the end.
    std::copy(m_Blocked, m_Blocked + 4, m_SavedBlocked);
    m_SavedColumn = m_CurrentColumn;
    m_SavedRow = m_CurrentRow;
    m_SavedFlag = m_BlockedFlag;
    m_RequestedX = x;
    m_RequestedY = y;
    m_RequestedZ = z;
    m_Width = width;
    m_Depth = depth;
    m_SearchPlayer = player;
    for (int32_t d = 0; d < 4; ++d) {
        m_Candidates[d].clear();
        m_Minimums[d].clear();
    }
    m_CurrentPart = -1;
    // Limits a shift to about one part plus one cell: a width of 6 gives 6 / 3 + 2 = 4.
    m_LargestShiftY = depth / 3.0f + 2.0f;
    m_LargestShiftX = width / 3.0f + 2.0f;
    ComputeParts();

    m_BlockedParts = 0;
    for (int32_t i = 0; i < 9; ++i) {
        const Rect& p = m_Parts[i];
        if (!IsFootprintClear((p.xLow + p.xHigh) * 0.5f, (p.yLow + p.yHigh) * 0.5f, z, p.xHigh - p.xLow,
                              p.yHigh - p.yLow, player))
            m_BlockedParts |= 1u << i;
    }
    const auto b = [this](int32_t i) { return (m_BlockedParts >> i) & 1u; };
    // Gives up without a search when the centre or one of the listed combinations is blocked.
    // Parts 3 and 5, for example, are the middles of opposite sides, so moving off one leads
    // towards the other.
    m_Failed = (b(4) || (b(3) && b(5)) || (b(3) && b(2) && b(7)) || (b(3) && b(1) && b(8)) ||
                (b(3) && b(2) && b(8)) || (b(1) && b(7)) || (b(1) && b(6) && b(8)) || (b(1) && b(6) && b(5)) ||
                (b(0) && b(2) && b(6) && b(8)) || (b(0) && b(5) && b(7)) || (b(0) && b(5) && b(6)) ||
                (b(0) && b(2) && b(7)))
                   ? 1
                   : 0;
    int32_t result = 0;
    float dx = 0.0f, dy = 0.0f;
    if (!m_Failed) {
        // A corner part belongs to two sides: part 0 sets both the minus X and the plus Y side,
        // which opens the diagonal search as well.
        m_MinusXSide = (b(0) || b(3) || b(6)) ? 1 : 0;
        m_PlusXSide = (b(2) || b(5) || b(8)) ? 1 : 0;
        m_PlusYSide = (b(0) || b(1) || b(2)) ? 1 : 0;
        m_MinusYSide = (b(6) || b(7) || b(8)) ? 1 : 0;

        CellShifts();
        // Each part is measured once; parts named by two sides give the same
        // shifts twice, which the lists keep once anyway.
        bool measure[9] = {};
        if (m_MinusXSide)
            measure[0] = measure[3] = measure[6] = true;
        if (m_PlusXSide)
            measure[2] = measure[5] = measure[8] = true;
        if (m_PlusYSide) {
            measure[1] = true;
            measure[0] = measure[0] || !m_MinusXSide;
            measure[2] = measure[2] || !m_PlusXSide;
        }
        if (m_MinusYSide) {
            measure[7] = true;
            measure[6] = measure[6] || !m_MinusXSide;
            measure[8] = measure[8] || !m_PlusXSide;
        }
        for (int32_t part = 0; part < 9; ++part)
            if (measure[part])
                ObjectShifts(part);
        // Drops each candidate below the largest minimum, since it would leave the footprint on an
        // object. Minimums of 1.2 and 2.2 turn candidates 1.2, 2.2, 3.7 into 2.2, 3.7. All shifts
        // must have been collected by then.
        for (int32_t d = 0; d < 4; ++d) {
            if (m_Minimums[d].empty())
                continue;
            const float least = m_Minimums[d].back();
            auto& c = m_Candidates[d];
            c.erase(c.begin(), std::lower_bound(c.begin(), c.end(), least));
        }

        // A total move must be shorter than the footprint's width, even along Y. Each success
        // lowers the limit for the searches after it, so the cheapest move found is the one that
        // remains.
        float limit = width;
        if (m_MinusXSide) {
            if (m_PlusYSide)
                result |= SearchPairs(kPlusX, kMinusY, &limit, &dx, &dy);
            if (m_MinusYSide)
                result |= SearchPairs(kPlusX, kPlusY, &limit, &dx, &dy);
            result |= SearchSingles(kPlusX, &limit, &dx, &dy);
        }
        if (m_PlusXSide) {
            if (m_PlusYSide)
                result |= SearchPairs(kMinusX, kMinusY, &limit, &dx, &dy);
            if (m_MinusYSide)
                result |= SearchPairs(kMinusX, kPlusY, &limit, &dx, &dy);
            result |= SearchSingles(kMinusX, &limit, &dx, &dy);
        }
        if (m_MinusYSide)
            result |= SearchSingles(kPlusY, &limit, &dx, &dy);
        if (m_PlusYSide)
            result |= SearchSingles(kMinusY, &limit, &dx, &dy);
    }
    // out may be null when the caller only wants to know whether a shift exists.
    if (result && out != nullptr) {
        out[0] = Z_Vector(x, y, z);
        out[1] = Z_Vector(x + dx, y + dy, z);
    }
    std::copy(m_SavedBlocked, m_SavedBlocked + 4, m_Blocked);
    m_CurrentColumn = m_SavedColumn;
    m_CurrentRow = m_SavedRow;
    m_BlockedFlag = m_SavedFlag;
    return result ? 1 : 0;
}

// --- Ring search ------------------------------------------------------------------------------

int32_t PlacementGrid::FindFreeSpotSimple(const Z_Vector& c, float radius, Z_Vector* out, int32_t player,
                                          const GameObject* object, float maxDistance)
{
    // The first angle tried on each ring. It points from c towards the object, so spots on that
    // side come first; without an object it stays 0.
    float a0 = 0.0f;
    if (object != nullptr) {
        Z_Vector d(object->m_Position.x - c.x, object->m_Position.y - c.y, -c.z);
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len > 0.0f) {
            const float nx = d.x / len;
            // Rounding can push the ratio just past 1 or -1, where the arc cosine has no value.
            a0 = Z_AcosF(nx < -1.0f ? -1.0f : nx > 1.0f ? 1.0f : nx);
            // The arc cosine covers only the upper half circle, so a direction with negative y is
            // mirrored: straight down, with c.z at 0, gives a quarter turn and becomes three
            // quarters.
            if (d.y < 0.0f)
                a0 = kTwoPi - a0;
        }
    }
    Z_Vector spot = c;
    float R = 0.0f;
    while (R <= maxDistance) {
        // Spaces the spots about 2 units apart along the ring: radius 0 gives n = 0, radius 2
        // gives 6 and radius 4 gives 13. For n = 0 the loop below still runs once, for the centre
        // itself.
        int32_t n = static_cast<int32_t>(kTwoPi * R / 2.0f + 0.5f);
        const float step = n > 0 ? kTwoPi / static_cast<float>(n) : 0.0f;
        float plus = a0, minus = a0;
        // a0, a0 + step, a0 - step, a0 + 2 step, ...; the centre ring is one
        // point.
        for (int32_t k = 0; k == 0 || k < n; ++k) {
            float angle;
            if (k == 0) {
                angle = a0;
            } else if (k & 1) {
                // Odd steps go one way round and even steps the other, so the search spreads
                // evenly from the first angle. With n = 6 the offsets are 0, 1, -1, 2, -2 and 3
                // steps.
                plus += step;
                angle = plus;
            } else {
                minus -= step;
                angle = minus;
            }
            spot.x = Z_CosF(angle) * R + c.x;
            spot.y = Z_SinF(angle) * R + c.y;
            // The first spot that fits ends the search, so nearer rings win over farther ones.
            if (TestPlacementAt(spot, radius, player)) {
                if (out != nullptr)
                    *out = spot;
                return 1;
            }
        }
        R += 2.0f;
    }
    // On failure out receives the last spot tried, or c when maxDistance is negative and no ring
    // ran; callers must go by the return value.
    if (out != nullptr)
        *out = spot;
    return 0;
}

// Tests a square of side 2 * radius around the position under the strict rules. It overwrites the
// player and the blocked flag in that player's grid, but not the cell marks.
int32_t TestPlacementAt(const Z_Vector& position, float radius, int32_t player)
{
    Player* p = PlayerManager::GetPlayer(player);
    // Answers 0 for a missing player before OfPlayer is reached, so a ring search for one simply
    // finds nothing.
    if (p == nullptr)
        return 0;
    return PlacementGrid::OfPlayer(player).IsAreaClear(position.x, position.y, position.z, 2.0f * radius, 2.0f * radius, player);
}
