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

// The walk of the general case along its major axis. "Major" names the axis
// of the larger span (x for an x-major walk); cells are passed to the
// visitor as (column, row) whichever axis is major.
template <class Visitor>
struct MajorWalk {
    const Visitor& visit;
    bool xMajor;
    int32_t endMajor, endMinor;

    // Visits (major, minor); 0 when the visitor stopped the walk, 1 when it
    // was the end cell, -1 to go on.
    int32_t Visit(int32_t major, int32_t minor) const
    {
        const int32_t r = xMajor ? visit(major, minor) : visit(minor, major);
        if (r == 0)
            return 0;
        if (major == endMajor && minor == endMinor)
            return 1;
        return -1;
    }
};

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

    // The general case, written for an x-major walk; a y-major walk runs the
    // same with the axes exchanged.
    // Carried out in double precision so that a segment through a corner is
    // seen as one as often as the inputs allow.
    const double a0 = xMajor ? x0 : y0;  // major-axis start
    const double b0 = xMajor ? y0 : x0;  // minor-axis start
    const double da = xMajor ? dx : dy;
    const double db = xMajor ? dy : dx;
    const double sizeA = xMajor ? cellWidth : cellHeight;
    const double sizeB = xMajor ? cellHeight : cellWidth;
    int32_t major = xMajor ? c0 : r0;
    int32_t minor = xMajor ? r0 : c0;
    const int32_t stepA = da > 0.0f ? 1 : -1;
    const int32_t stepB = db > 0.0f ? 1 : -1;
    const walk_grid_line_detail::MajorWalk<Visitor> walk = {visit, xMajor, xMajor ? c1 : r1, xMajor ? r1 : c1};

    const double firstSpan = stepA > 0 ? (major + 1) * sizeA - a0 : a0 - major * sizeA;
    double progress = stepB > 0 ? b0 - minor * sizeB : (minor + 1) * sizeB - b0;
    const double rise = std::fabs(db);
    const double slope = rise / std::fabs(da);
    double t = 0.0;
    bool first = true;
    // A walk never needs more steps than the cells between its ends (plus a
    // few for rounding); the bound keeps values that no grid can hold from
    // walking on for ever.
    int64_t steps = static_cast<int64_t>(std::llabs(static_cast<int64_t>(walk.endMajor) - major)) + 4;
    while (t < rise && steps-- > 0) {
        const double add = first ? slope * firstSpan : slope * sizeA;
        first = false;
        t += add;
        progress += add;
        if (t > rise) {
            progress -= t - rise;
            t = rise;
        }
        int32_t r;
        if (progress == sizeB) {
            // Through the corner: a diagonal step.
            if ((r = walk.Visit(major, minor)) >= 0)
                return r;
            major += stepA;
            minor += stepB;
            progress -= sizeB;
        } else if (progress > sizeB) {
            if ((r = walk.Visit(major, minor)) >= 0)
                return r;
            minor += stepB;
            if ((r = walk.Visit(major, minor)) >= 0)
                return r;
            major += stepA;
            progress -= sizeB;
        } else {
            if ((r = walk.Visit(major, minor)) >= 0)
                return r;
            major += stepA;
        }
    }
    return 1;
}
