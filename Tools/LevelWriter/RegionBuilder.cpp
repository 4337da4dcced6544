// Region maps from passability: rectangles of passable cells, their links and
// portals, and the components of the region graph.

#include <algorithm>
#include <map>
#include <numeric>

#include "Tools/LevelWriter/LevelWriter.h"

namespace LevelWriter {

namespace {

// Cuts the passable cells of a matrix into rectangles and turns those into a region graph. An
// owner array with one entry per cell carries the cutting into the later steps: neighbours are
// found from it and the run grid is written from it. Components come from a union-find over the
// neighbour lists, while links and portals come from the borders that neighbouring rectangles
// share. The steps depend on their order, since a region can be filled in only when the neighbour
// lists and the components are complete.
struct Rect
{
    uint32_t c0, c1, r0, r1;  // ends excluded
};

// The shared border of two rectangles that touch along an edge: the segment
// in world units and the side of a it lies on (0 west, 1 east, 2 south,
// 3 north). False when they do not share a stretch of border.
bool SharedBorder(const Rect& a, const Rect& b, float seg[4], uint32_t* side, uint32_t* length)
{
    // Ends are excluded, so the strict comparison drops rectangles that meet at a corner: rows
    // 0..4 and 4..8 give lo 4 and hi 4, which is no border.
    auto overlap = [](uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1, uint32_t* lo, uint32_t* hi) {
        *lo = std::max(a0, b0);
        *hi = std::min(a1, b1);
        return *lo < *hi;
    };
    uint32_t lo, hi;
    if ((a.c1 == b.c0 || b.c1 == a.c0) && overlap(a.r0, a.r1, b.r0, b.r1, &lo, &hi)) {
        // If a ends where b starts, the border is a's east edge, else its west edge. With a over
        // columns 0..3 and b over 3..5, x is 3 and the segment lies at world x 6.
        const uint32_t x = a.c1 == b.c0 ? a.c1 : a.c0;
        *side = a.c1 == b.c0 ? 1 : 0;
        seg[0] = seg[2] = 2.0f * x;
        seg[1] = 2.0f * lo;
        seg[3] = 2.0f * hi;
        *length = hi - lo;
        return true;
    }
    if ((a.r1 == b.r0 || b.r1 == a.r0) && overlap(a.c0, a.c1, b.c0, b.c1, &lo, &hi)) {
        const uint32_t y = a.r1 == b.r0 ? a.r1 : a.r0;
        *side = a.r1 == b.r0 ? 3 : 2;
        seg[1] = seg[3] = 2.0f * y;
        seg[0] = 2.0f * lo;
        seg[2] = 2.0f * hi;
        *length = hi - lo;
        return true;
    }
    return false;
}

}  // namespace

void ComputeRegionMap(const RegionMatrix& matrix, uint32_t columns, uint32_t rows, const Terrain* terrain,
                      PathingRegionMap& map, uint32_t maxSide)
{
    // REGION_NONE stands both for blocked cells and for cells no rectangle has taken yet; after
    // the cutting it means that the cell has no region.
    std::vector<uint32_t> owner(static_cast<size_t>(columns) * rows, REGION_NONE);
    std::vector<Rect> rects;
    auto free = [&](uint32_t c, uint32_t r) {
        return matrix.Test(c, r) && owner[static_cast<size_t>(r) * columns + c] == REGION_NONE;
    };
    // Greedy rectangles, row by row: as wide as possible, then as tall.
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            // Indexes stay below REGION_NONE, so that a region cannot be mistaken for an empty
            // cell. Once the limit is reached, the remaining cells keep no region.
            if (!free(c, r) || rects.size() >= REGION_NONE - 1)
                continue;
            uint32_t c1 = c + 1;
            // The width stops at maxSide: with 16, a free row of 40 cells is cut into 16, 16 and
            // 8.
            while (c1 < columns && c1 - c < maxSide && free(c1, r))
                ++c1;
            uint32_t r1 = r + 1;
            // A row is added only when it is free over the whole width, which keeps the region a
            // full rectangle.
            for (; r1 < rows && r1 - r < maxSide; ++r1) {
                bool all = true;
                for (uint32_t x = c; x < c1 && all; ++x)
                    all = free(x, r1);
                if (!all)
                    break;
            }
            const uint32_t index = static_cast<uint32_t>(rects.size());
            rects.push_back({c, c1, r, r1});
            for (uint32_t y = r; y < r1; ++y)
                for (uint32_t x = c; x < c1; ++x)
                    owner[static_cast<size_t>(y) * columns + x] = index;
        }
    }

    // Neighbours: regions on the two sides of every cell border.
    std::vector<std::vector<uint32_t>> neighbours(rects.size());
    auto connect = [&](uint32_t a, uint32_t b) {
        if (a == REGION_NONE || b == REGION_NONE || a == b)
            return;
        // Both lists are always extended together, so looking in a's list is enough to rule out a
        // duplicate.
        if (std::find(neighbours[a].begin(), neighbours[a].end(), b) == neighbours[a].end()) {
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }
    };
    // Looking only east and south visits each border between two cells once.
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t here = owner[static_cast<size_t>(r) * columns + c];
            if (c + 1 < columns)
                connect(here, owner[static_cast<size_t>(r) * columns + c + 1]);
            if (r + 1 < rows)
                connect(here, owner[static_cast<size_t>(r + 1) * columns + c]);
        }
    }

    // Components: union of linked regions, numbered by their first region.
    std::vector<uint32_t> parent(rects.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](uint32_t x) {
        // Each step points x at its grandparent, which shortens the path for later calls.
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    for (uint32_t a = 0; a < rects.size(); ++a)
        for (uint32_t b : neighbours[a])
            parent[find(a)] = find(b);
    std::map<uint32_t, uint32_t> number;
    std::vector<PathingRegion> regions(rects.size());
    for (uint32_t a = 0; a < rects.size(); ++a) {
        const uint32_t root = find(a);
        auto it = number.find(root);
        // The size is read before the insertion, so components count from 0. If regions 0 and 2
        // are linked and 1 stands alone, they get 0, 1 and 0.
        if (it == number.end())
            it = number.emplace(root, static_cast<uint32_t>(number.size())).first;
        PathingRegion& region = regions[a];
        const Rect& rc = rects[a];
        region.m_Index = a;
        region.m_Component = it->second;
        region.m_NewLayout = true;
        // The centre in world units: half of c0 + c1, times 2 units per cell. Columns 4..10 give
        // 14.
        region.m_Point[0] = static_cast<float>(rc.c0 + rc.c1);
        region.m_Point[1] = static_cast<float>(rc.r0 + rc.r1);
        region.m_Point[2] = terrain ? terrain->GetHeight(region.m_Point[0], region.m_Point[1]) : 0.0f;
        region.m_Words[0] = (rc.c1 - rc.c0) * (rc.r1 - rc.r0);
        region.m_Words[1] = rc.c0;
        region.m_Words[2] = rc.c1;
        region.m_Words[3] = rc.r0;
        region.m_Words[4] = rc.r1;
        // Sorting makes the link order independent of the scan. Links and portals are pushed in
        // pairs, so the same position in both means the same neighbour.
        std::vector<uint32_t> sorted = neighbours[a];
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t b : sorted) {
            float seg[4] = {0, 0, 0, 0};
            uint32_t side = 0, length = 0;
            SharedBorder(rc, rects[b], seg, &side, &length);
            PathingRegionLink link;
            link.m_Neighbour = b;
            link.m_Value = length;
            region.m_Links.push_back(link);
            PathingRegionPortal portal;
            portal.m_Value = side;
            portal.m_X1 = seg[0];
            portal.m_Y1 = seg[1];
            portal.m_X2 = seg[2];
            portal.m_Y2 = seg[3];
            region.m_Portals.push_back(portal);
        }
    }

    // The run grid: per row, runs of one region (or none) of up to 256 cells.
    std::vector<std::vector<uint8_t>> runRows(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        std::vector<uint8_t>& out = runRows[r];
        uint32_t c = 0;
        while (c < columns) {
            const uint32_t id = owner[static_cast<size_t>(r) * columns + c];
            uint32_t n = 1;
            // A run holds 1 to 256 cells and is stored as n - 1 to fit a byte: 256 becomes 255.
            while (c + n < columns && n < 256 && owner[static_cast<size_t>(r) * columns + c + n] == id)
                ++n;
            out.push_back(static_cast<uint8_t>(id & 0xFF));
            out.push_back(static_cast<uint8_t>((id >> 8) & 0xFF));
            out.push_back(static_cast<uint8_t>(n - 1));
            c += n;
        }
    }
    map.Assign(columns, rows, std::move(regions), runRows);
}

}  // namespace LevelWriter
