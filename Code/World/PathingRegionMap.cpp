/*
 * Turns the stored region partition of a map into something that can be asked which region holds a
 * point or a cell, and works out where a path passes between two regions. Load reads regions first
 * and the run-length grid second, checking counts against the bytes left before it allocates;
 * Assign fills the same fields from memory without those checks. Both end in DecodeCells, which
 * spreads the runs into one flat array. Point look-ups that the inline fast path cannot answer go
 * through FindRegionAt, LookUp and GetRegionOfCell in turn. The world size that bounds the border
 * retries is set separately and survives Free.
 */
#include "World/PathingRegionMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "z_standard/Z_File.h"

namespace {

// Smallest file size of one region: marker, index, component, link count,
// point, block and five words.
constexpr uint64_t kMinRegionBytes = 4 + 12 + 12 + 20 + 20;
// Smallest file size of one link: neighbour, value and list count.
constexpr uint64_t kMinLinkBytes = 12;

}  // namespace

// LoadRegion calls this first, so a read that stops halfway leaves defaults, not values of an
// earlier region, in the fields it did not reach.
void PathingRegion::Reset()
{
    m_Index = REGION_NONE;
    m_Component = REGION_NONE;
    std::memset(m_Point, 0, sizeof m_Point);
    std::memset(m_Block, 0, sizeof m_Block);
    std::memset(m_Words, 0, sizeof m_Words);
    m_Links.clear();
    m_Portals.clear();
    m_NewLayout = false;
}

// Linear scan; the first match wins. The position also indexes m_Portals in the newer layout,
// since portals are stored in link order. It may be null when only the yes or no matters, and it
// stays untouched when nothing matches.
bool PathingRegion::FindLink(uint32_t neighbour, uint32_t* position) const
{
    for (uint32_t i = 0; i < m_Links.size(); ++i) {
        if (m_Links[i].m_Neighbour == neighbour) {
            if (position)
                *position = i;
            return true;
        }
    }
    return false;
}

// A region of the older layout has no portals, so this returns false for every i there and leaves
// x and y unset.
bool PathingRegion::GetPortalMidpoint(uint32_t i, float* x, float* y) const
{
    if (i >= m_Portals.size())
        return false;
    const PathingRegionPortal& p = m_Portals[i];
    if (p.m_X1 == p.m_X2 && p.m_Y1 == p.m_Y2) {
        *x = p.m_X1;
        *y = p.m_Y1;
    } else {
        *x = (p.m_X1 + p.m_X2) * 0.5f;
        *y = (p.m_Y1 + p.m_Y2) * 0.5f;
    }
    return true;
}

// Intersects the line through a and b with the portal's line. Where the crossing lies between a
// and b is not tested, so both points may be on the same side of the portal and still get an
// answer.
bool PathingRegion::CrossPortal(uint32_t i, float ax, float ay, float bx, float by, float* x, float* y) const
{
    if (i >= m_Portals.size())
        return false;
    const PathingRegionPortal& p = m_Portals[i];
    if (p.m_X1 == p.m_X2 && p.m_Y1 == p.m_Y2) {
        *x = p.m_X1;
        *y = p.m_Y1;
        return true;
    }
    const float dx = bx - ax, dy = by - ay;
    const float ex = p.m_X2 - p.m_X1, ey = p.m_Y2 - p.m_Y1;
    const float den = dy * ex - ey * dx;
    // Near zero means the two lines are parallel or a and b almost coincide; dividing would give a
    // wild or infinite t, so the midpoint stands in.
    if (den >= -0.001f && den <= 0.001f)
        return GetPortalMidpoint(i, x, y);
    // t is the position along the portal, 0 at its first end and 1 at its second. With a = (0,0),
    // b = (4,0) and a portal from (2,-1) to (2,3), den is -16 and t is -4 / -16 = 0.25, which
    // gives (2,0).
    const float t = (dx * (p.m_Y1 - ay) - dy * (p.m_X1 - ax)) / den;
    float cx = p.m_X1 + t * ex;
    float cy = p.m_Y1 + t * ey;
    const float loX = p.m_X1 < p.m_X2 ? p.m_X1 : p.m_X2, hiX = p.m_X1 < p.m_X2 ? p.m_X2 : p.m_X1;
    const float loY = p.m_Y1 < p.m_Y2 ? p.m_Y1 : p.m_Y2, hiY = p.m_Y1 < p.m_Y2 ? p.m_Y2 : p.m_Y1;
    // A t outside 0..1 lands beyond the portal; clamping both axes to its extent brings the point
    // back to the nearer end.
    cx = cx < loX ? loX : (cx > hiX ? hiX : cx);
    cy = cy < loY ? loY : (cy > hiY ? hiY : cy);
    *x = cx;
    *y = cy;
    return true;
}

// Leaves the state in which every look-up gives REGION_NONE. clear keeps a vector's capacity, so
// shrink_to_fit follows each one to ask for the memory back.
void PathingRegionMap::Free()
{
    m_Width = m_Height = 0;
    m_Regions.clear();
    m_Regions.shrink_to_fit();
    m_RunWord = 0;
    m_Runs.clear();
    m_Runs.shrink_to_fit();
    m_RowStart.clear();
    m_RowStart.shrink_to_fit();
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_CellColumns = 0;
    m_QuickRows = 0;
}

// Reads one region in file order: four header words, point, block, words, then all links, then all
// portals. On false the region is left half filled and the caller has to discard it. Neighbours
// are not checked here, as the region count is known only to Load.
bool PathingRegionMap::LoadRegion(Z_File& file, PathingRegion& region)
{
    region.Reset();
    uint32_t head[4];
    if (!file.Read(head, 4, 4))
        return false;
    region.m_NewLayout = head[0] == REGION_PORTAL_MARKER;
    region.m_Index = head[1];
    region.m_Component = head[2];
    const uint32_t links = head[3];
    if (!file.Read(region.m_Point, 4, 3) || !file.Read(region.m_Block, 1, 20) || !file.Read(region.m_Words, 4, 5))
        return false;
    // A portal adds 20 bytes, its value and four floats, so 3 links in the newer layout need at
    // least 3 * 32 = 96 bytes. The test comes before resize so that a damaged count cannot ask for
    // a huge allocation, and is done in 64 bits so that it cannot wrap.
    const uint64_t perLink = kMinLinkBytes + (region.m_NewLayout ? 20 : 0);
    if (static_cast<uint64_t>(links) * perLink > Z_FileBytesLeft(file))
        return false;
    region.m_Links.resize(links);
    for (PathingRegionLink& link : region.m_Links) {
        uint32_t l[3];
        if (!file.Read(l, 4, 3))
            return false;
        link.m_Neighbour = l[0];
        link.m_Value = l[1];
        if (static_cast<uint64_t>(l[2]) * 2 > Z_FileBytesLeft(file))
            return false;
        link.m_List.resize(l[2]);
        if (!file.Read(link.m_List.data(), 2, l[2]))
            return false;
    }
    if (region.m_NewLayout) {
        region.m_Portals.resize(links);
        for (PathingRegionPortal& portal : region.m_Portals) {
            float f[4];
            if (!Z_FileReadLE32(file, portal.m_Value) || !file.Read(f, 4, 4))
                return false;
            portal.m_X1 = f[0];
            portal.m_Y1 = f[1];
            portal.m_X2 = f[2];
            portal.m_Y2 = f[3];
        }
    }
    return true;
}

// The old map is dropped before anything is read, so a failed load does not bring it back. Each
// failure after the sizes are stored calls Free, and running out of memory is reported as false
// too.
bool PathingRegionMap::Load(Z_File& file)
{
    Free();
    try {
        uint32_t head[3];
        if (!file.Read(head, 4, 3))
            return false;
        const uint32_t width = head[0], height = head[1], count = head[2];
        // Region indices are 16-bit, 0xFFFF meaning none.
        if (width == 0 || width > kMaxSide || height == 0 || height > kMaxSide || count >= REGION_NONE ||
            count * kMinRegionBytes > Z_FileBytesLeft(file)) {
            return false;
        }
        m_Width = width;
        m_Height = height;
        m_Regions.resize(count);
        for (PathingRegion& region : m_Regions) {
            if (!LoadRegion(file, region)) {
                Free();
                return false;
            }
            // Whoever follows a link may use its neighbour as an index into the regions; this
            // check is what makes that hold.
            for (const PathingRegionLink& link : region.m_Links) {
                if (link.m_Neighbour >= count) {
                    Free();
                    return false;
                }
            }
        }

        uint32_t grid[2];
        if (!file.Read(grid, 4, 2) || grid[1] > kMaxSide || static_cast<uint64_t>(grid[1]) * 4 > Z_FileBytesLeft(file)) {
            Free();
            return false;
        }
        m_RunWord = grid[0];
        const uint32_t rows = grid[1];
        std::vector<uint32_t> sizes(rows);
        if (!file.Read(sizes.data(), 4, rows)) {
            Free();
            return false;
        }
        // With at most 256 rows of at most 768 bytes the total cannot pass 196608, so the 32-bit
        // row offsets below are wide enough.
        uint64_t total = 0;
        for (uint32_t s : sizes) {
            // A row holds whole runs, at most one per cell.
            if (s % 3 != 0 || s > 3 * kMaxSide) {
                Free();
                return false;
            }
            total += s;
        }
        if (total > Z_FileBytesLeft(file)) {
            Free();
            return false;
        }
        m_Runs.resize(static_cast<size_t>(total));
        m_RowStart.resize(rows + 1);
        uint32_t at = 0;
        for (uint32_t r = 0; r < rows; ++r) {
            m_RowStart[r] = at;
            if (!file.Read(m_Runs.data() + at, 1, sizes[r])) {
                Free();
                return false;
            }
            at += sizes[r];
        }
        // The extra last offset lets row r be read as the bytes from m_RowStart[r] up to
        // m_RowStart[r + 1], with no special case for the final row.
        m_RowStart[rows] = at;
        // Every run names a region of the map or none.
        for (size_t i = 0; i + 2 < m_Runs.size(); i += 3) {
            const uint16_t r = static_cast<uint16_t>(m_Runs[i] | (m_Runs[i + 1] << 8));
            if (r != REGION_NONE && r >= count) {
                Free();
                return false;
            }
        }
        // Comes last because it needs the checked runs as well as the regions, whose presence
        // decides m_QuickRows.
        DecodeCells();
        return true;
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
}

// The pointer leads into m_Runs and holds only until the next Load, Free or Assign.
const uint8_t* PathingRegionMap::GetRow(uint32_t row, uint32_t* bytes) const
{
    if (row + 1 >= m_RowStart.size()) {
        *bytes = 0;
        return nullptr;
    }
    *bytes = m_RowStart[row + 1] - m_RowStart[row];
    return m_Runs.data() + m_RowStart[row];
}

void PathingRegionMap::DecodeCells()
{
    m_Cells.clear();
    m_CellColumns = 0;
    m_QuickRows = 0;
    const uint32_t rows = GetRowCount();
    uint32_t widest = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t columns = 0;
        // The length byte holds the run length minus 1, so two runs with bytes 4 and 2 cover 5 + 3
        // = 8 columns.
        for (uint32_t at = m_RowStart[row]; at + 2 < m_RowStart[row + 1]; at += 3)
            columns += static_cast<uint32_t>(m_Runs[at + 2]) + 1;
        widest = std::max(widest, columns);
    }
    // Rows that run far past any map side keep to the run scan.
    if (rows == 0 || widest == 0 || widest > kMaxDecodedColumns)
        return;
    // Rows may differ in width; filling with REGION_NONE first makes the cells past a short row's
    // last run read as no region.
    m_Cells.assign(static_cast<size_t>(rows) * widest, REGION_NONE);
    for (uint32_t row = 0; row < rows; ++row) {
        uint16_t* out = m_Cells.data() + static_cast<size_t>(row) * widest;
        uint32_t column = 0;
        for (uint32_t at = m_RowStart[row]; at + 2 < m_RowStart[row + 1]; at += 3) {
            const uint16_t region = static_cast<uint16_t>(m_Runs[at] | (m_Runs[at + 1] << 8));
            const uint32_t length = static_cast<uint32_t>(m_Runs[at + 2]) + 1;
            // Cannot run past the row's share of the array: widest was taken over all rows with
            // the same loop.
            std::fill(out + column, out + column + length, region);
            column += length;
        }
    }
    m_CellColumns = widest;
    m_QuickRows = m_Regions.empty() ? 0 : rows;
}

// Reads the decoded array when there is one, otherwise adds up run lengths until they pass the
// column. With runs of 5 and 3 cells, column 5 is not below 5 but is below 8, so it belongs to the
// second run.
uint16_t PathingRegionMap::GetRegionOfCell(uint32_t column, uint32_t row) const
{
    if (row + 1 >= m_RowStart.size())
        return REGION_NONE;
    if (m_CellColumns != 0)
        return column < m_CellColumns ? m_Cells[static_cast<size_t>(row) * m_CellColumns + column] : REGION_NONE;
    const uint8_t* p = m_Runs.data() + m_RowStart[row];
    const uint8_t* end = m_Runs.data() + m_RowStart[row + 1];
    uint32_t cumulative = 0;
    for (; p < end; p += 3) {
        cumulative += static_cast<uint32_t>(p[2]) + 1;
        if (cumulative > column)
            return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    return REGION_NONE;
}

uint16_t PathingRegionMap::LookUp(float x, float y) const
{
    // Cells are 2 units wide, so halving gives the cell number. The condition below is written as
    // a negation so that NaN, which fails every comparison, is turned away as well.
    const float hx = 0.5f * x, hy = 0.5f * y;
    // Points west or south of the map, and ones no integer can hold, lie
    // outside the grid.
    if (!(hx > -1.0f && hy > -1.0f && hx < 65536.0f && hy < 65536.0f))
        return REGION_NONE;
    return GetRegionOfCell(static_cast<uint32_t>(static_cast<int32_t>(hx)),
                           static_cast<uint32_t>(static_cast<int32_t>(hy)));
}

namespace {

bool IsWhole(float v)
{
    // The range test must come first: converting a float that an int32 cannot hold is undefined.
    return std::fabs(v) < 2147483648.0f && static_cast<float>(static_cast<int32_t>(v)) == v;
}
// Cell borders lie on even whole coordinates: 6 is a border, while 7 is the middle of the cell
// from 6 to 8.
bool OnBorder(float v)
{
    return IsWhole(v) && (static_cast<int32_t>(v) % 2) == 0;
}

}  // namespace

// The cell under the point is tried first. Only when it has no region and the point lies exactly
// on a border are adjoining cells tried, one unit away, which is their middle: x = 6 tries 5 and
// then 7.
uint16_t PathingRegionMap::FindRegionAt(float x, float y) const
{
    if (m_Regions.empty())
        return REGION_NONE;
    uint16_t r = LookUp(x, y);
    if (r != REGION_NONE)
        return r;
    // While the world size is 0 the retries towards higher x or y are off, since no x above 1 is
    // below W - 1.
    const float W = m_WorldWidth, H = m_WorldHeight;
    const bool bx = OnBorder(x), by = OnBorder(y);
    if (bx && by) {
        // On a corner the four diagonal cells are tried in a fixed order and the first with a
        // region wins, so changing the order can change the answer.
        if (x > 1 && y > 1 && (r = GetRegionAt(x - 1, y - 1)) != REGION_NONE)
            return r;
        if (x > 1 && y < H - 1 && (r = GetRegionAt(x - 1, y + 1)) != REGION_NONE)
            return r;
        if (x < W - 1 && y > 1 && (r = GetRegionAt(x + 1, y - 1)) != REGION_NONE)
            return r;
        if (x < W - 1 && y < H - 1 && (r = GetRegionAt(x + 1, y + 1)) != REGION_NONE)
            return r;
    } else if (bx) {
        if (x > 1 && (r = GetRegionAt(x - 1, y)) != REGION_NONE)
            return r;
        if (x < W - 1 && (r = GetRegionAt(x + 1, y)) != REGION_NONE)
            return r;
    } else if (by) {
        if (y > 1 && (r = GetRegionAt(x, y - 1)) != REGION_NONE)
            return r;
        if (y < H - 1 && (r = GetRegionAt(x, y + 1)) != REGION_NONE)
            return r;
    }
    return REGION_NONE;
}

// Nothing in the regions or rows is checked, so the caller must supply whole 3-byte runs and valid
// region indices.
void PathingRegionMap::Assign(uint32_t width, uint32_t height, std::vector<PathingRegion> regions,
                              const std::vector<std::vector<uint8_t>>& rows)
{
    Free();
    m_Width = width;
    m_Height = height;
    m_Regions = std::move(regions);
    m_RowStart.push_back(0);
    for (const std::vector<uint8_t>& row : rows) {
        m_Runs.insert(m_Runs.end(), row.begin(), row.end());
        m_RowStart.push_back(static_cast<uint32_t>(m_Runs.size()));
    }
    DecodeCells();
}
