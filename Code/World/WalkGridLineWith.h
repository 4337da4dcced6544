#pragma once

// WalkGridLine with the cell visitor inlined: visit(column, row) is called per
// cell, in order, until it returns 0, with the same cells and result as
// WalkGridLine (which runs this walk).

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace walk_grid_line_detail {

// A cell coordinate: trunc(v / size), as an integer.
inline int32_t CellOf(float v, float size)
{
    const float c = v / size;
    if (!(c > -2147483520.0f && c < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(c);
}

// The walk of the general case, written for an x-major walk; with XMajor
// false the same runs with the axes exchanged ("major" names the axis of the
// larger span). Cells are passed to the visitor as (column, row) whichever
// axis is major. Carried out in double precision so that a segment through a
// corner is seen as one as often as the inputs allow.
template <bool XMajor, class Visitor>
int32_t MajorWalk(double a0, double b0, double da, double db, double sizeA, double sizeB, int32_t major,
                  int32_t minor, int32_t endMajor, int32_t endMinor, const Visitor& visit)
{
    // 0 when the visitor stopped the walk, 1 when (major, minor) was the end
    // cell, -1 to go on.
    auto step = [&](int32_t a, int32_t b) -> int32_t {
        const int32_t r = XMajor ? visit(a, b) : visit(b, a);
        if (r == 0)
            return 0;
        if (a == endMajor && b == endMinor)
            return 1;
        return -1;
    };
    const int32_t stepA = da > 0.0f ? 1 : -1;
    const int32_t stepB = db > 0.0f ? 1 : -1;
    const double firstSpan = stepA > 0 ? (major + 1) * sizeA - a0 : a0 - major * sizeA;
    double progress = stepB > 0 ? b0 - minor * sizeB : (minor + 1) * sizeB - b0;
    const double rise = std::fabs(db);
    const double slope = rise / std::fabs(da);
    double t = 0.0;
    // The first step runs to the first cell border, every later one a whole
    // cell.
    double add = slope * firstSpan;
    const double whole = slope * sizeA;
    // A walk never needs more steps than the cells between its ends (plus a
    // few for rounding); the bound keeps values that no grid can hold from
    // walking on for ever.
    int64_t steps = static_cast<int64_t>(std::llabs(static_cast<int64_t>(endMajor) - major)) + 4;
    while (t < rise && steps-- > 0) {
        t += add;
        progress += add;
        if (t > rise) {
            progress -= t - rise;
            t = rise;
        }
        int32_t r;
        if (progress == sizeB) {
            // Through the corner: a diagonal step.
            if ((r = step(major, minor)) >= 0)
                return r;
            major += stepA;
            minor += stepB;
            progress -= sizeB;
        } else if (progress > sizeB) {
            if ((r = step(major, minor)) >= 0)
                return r;
            minor += stepB;
            if ((r = step(major, minor)) >= 0)
                return r;
            major += stepA;
            progress -= sizeB;
        } else {
            if ((r = step(major, minor)) >= 0)
                return r;
            major += stepA;
        }
        add = whole;
    }
    return 1;
}

}  // namespace walk_grid_line_detail

template <class Visitor>
int32_t WalkGridLineWith(float x0, float y0, float x1, float y1, float cellWidth, float cellHeight,
                         const Visitor& visit)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // The major axis is the one the segment crosses more cells of (for
    // square cells, the one of the larger span): so a step along it never
    // crosses more than one row or column of the other.
    const bool xMajor = std::fabs(static_cast<double>(dx)) * cellHeight > std::fabs(static_cast<double>(dy)) * cellWidth;
    const int32_t c0 = walk_grid_line_detail::CellOf(x0, cellWidth), r0 = walk_grid_line_detail::CellOf(y0, cellHeight);
    const int32_t c1 = walk_grid_line_detail::CellOf(x1, cellWidth), r1 = walk_grid_line_detail::CellOf(y1, cellHeight);

    // Along one row (x-major) or one column (y-major).
    if (xMajor ? r0 == r1 : c0 == c1) {
        int32_t result = 1;
        if (xMajor) {
            const int32_t step = c1 >= c0 ? 1 : -1;
            for (int32_t c = c0;; c += step) {
                result = visit(c, r0);
                if (result == 0 || c == c1)
                    return result;
            }
        }
        const int32_t step = r1 >= r0 ? 1 : -1;
        for (int32_t r = r0;; r += step) {
            result = visit(c0, r);
            if (result == 0 || r == r1)
                return result;
        }
    }

    // The general case.
    if (xMajor)
        return walk_grid_line_detail::MajorWalk<true>(x0, y0, dx, dy, cellWidth, cellHeight, c0, r0, c1, r1, visit);
    return walk_grid_line_detail::MajorWalk<false>(y0, x0, dy, dx, cellHeight, cellWidth, r0, c0, r1, c1, visit);
}
