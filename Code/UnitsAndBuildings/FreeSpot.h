// Free spots: where a unit's body of a given radius fits on the map, and the
// ring searches that find the nearest such spot around a point (a unit
// leaving a building, a rider dismounting, a move onto an occupied point, an
// attacker taking position around its target, start units, spawned horses).
//
// A spot is taken by anything that covers ground: living units and the goal
// markers with which moving units reserve their stopping spots, buildings
// (their true rotated footprint), and world and static objects whose model is
// an obstacle. With a unit, the spot must also be passable for the unit's
// pathing and reachable from where it stands.
//
// The tests share one module-wide search state, so they must not nest; all
// callers run on the main thread. Results are 1 or 0; on success a search
// writes x and y of the spot to `out` (out->z is left as the caller set it,
// except in the band search, which writes 0).
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Unit;

// 0 <= x < world width and 0 <= y < world height of the loaded terrain (of
// the path pools' map size when no terrain is loaded).
int32_t IsInMap(const Z_Vector& p);

// 1 when a body of the radius fits at the spot. The unit (may be null), its
// mount or reserved horse, the other unit (may be null) and the other's mount
// or reserved horse never block. With ignoreMoving set, units running a move
// order do not block, but the stopping spots reserved by goal markers do.
// A unit standing on an impassable cell is not asked whether it can reach
// the spot.
int32_t IsSpotFree(const Z_Vector& spot, float radius, Unit* unit, Unit* other, int32_t ignoreMoving);
// The same against buildings, world objects and static objects only; with a
// unit the spot must be passable and reachable from its position in every
// case.
int32_t IsSpotFreeOfStructures(const Z_Vector& spot, float radius, Unit* unit);

// Rings around the centre from the inner to the outer distance (inward: from
// the outer to the inner), one radius apart, each with round(2 pi R / radius)
// candidates tested in the order a0, a0 + step, a0 - step, a0 + 2 step, ...,
// a0 facing the unit when there is one. With reach set and a unit, a spot
// must also lie in the centre's region or within two region links of it.
// `value` is not used by the search. On failure out holds the last candidate.
int32_t FindFreeSpotSpiral(const Z_Vector& centre, float radius, Z_Vector* out, float inner, float outer,
                           Unit* unit, int32_t inward, Unit* other, int32_t value, int32_t reach);
// Whether FindFreeSpotSpiral(centre, radius, &out, inner, outer, unit, 0,
// other, value, 1) finds a spot, for callers that need no spot: the same
// answer, the spots taken in whatever order settles them soonest.
int32_t HasRoomInRings(const Z_Vector& centre, float radius, float inner, float outer, Unit* unit, Unit* other);
// A scope for several ring searches between which nothing moves, appears,
// leaves or changes its orders: the searches it covers (Cover: the centre,
// body radius and rings of each) take the bodies that may block their spots
// once for all, instead of once each. Searches it does not cover, and every
// search while it is paused, run as usual. After anything has changed,
// Invalidate makes the next search take them again. Scopes do not nest (an
// inner one covers nothing).
class SpotSearchScope
{
public:
    SpotSearchScope();
    ~SpotSearchScope();
    SpotSearchScope(const SpotSearchScope&) = delete;
    SpotSearchScope& operator=(const SpotSearchScope&) = delete;
    void Cover(const Z_Vector& centre, float radius, float inner, float outer);
    void Invalidate();
    // Around code that may change the world or search in it itself.
    void Pause();
    void Resume();
};
// Outward from the centre itself up to maxDistance: the centre, then rings of
// 6, 13, 19, 25, ... candidates.
int32_t FindFreeSpot(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance,
                     Unit* other, int32_t value, int32_t reach);
// FindFreeSpot(centre, radius, out, unit, maxDistance, other, 0, 1) for a
// caller whose FindFreeSpotSpiral(centre, radius, out, inner, outer, unit, 0,
// other, 0, 1) has just found no spot, with nothing changed since: where the
// rings of that search are rings of this one (its inner ring one radius out,
// as this search's first ring after the centre), they hold no spot and are
// not tested again. The same answer and spot; on failure out holds a
// candidate.
int32_t FindFreeSpotPastRings(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance,
                              Unit* other, float inner, float outer);
// FindFreeSpot for callers that search many times around nearby centres
// between which few bodies move (units arriving in a crowd): the same
// answers, with the bodies that surely stand in spots kept from one search
// to the next where they are found unchanged. `taken`, when given, is a
// spot for which IsSpotFree(*taken, radius, unit, other, 1) has just
// answered 0 with nothing changed since: a candidate at exactly that place
// (x, y and z) is known taken instead of tested again.
int32_t FindFreeSpotInCrowd(const Z_Vector& centre, float radius, Z_Vector* out, Unit* unit, float maxDistance,
                            Unit* other, int32_t value, int32_t reach, const Z_Vector* taken = nullptr);
// The free spot at a distance between minDistance and maxDistance from the
// target that lies nearest to the start (rings inward from the maximum; a
// minimum equal to the maximum searches one ring at the maximum plus 0.1).
// With clearLine and a unit, the line from the spot to the target must not
// be blocked by terrain or buildings; with a unit, a spot whose route from
// the unit is longer than 50 is refused (see IsDetourTooLong). `value` and
// `unused` are not read.
int32_t FindSpotInBand(const Z_Vector& start, const Z_Vector& target, float radius, Z_Vector* out,
                       float minDistance, float maxDistance, Unit* unit, Unit* other, int32_t value, int32_t unused,
                       int32_t clearLine);

// On the walker regions: 1 when a and b lie in one region, or in one
// component with b's region a neighbour or a neighbour's neighbour of a's.
int32_t IsRegionNear(const Z_Vector& a, const Z_Vector& b);
// On the walker regions: 1 when the walk from the unit to (x, y) is too long
// (above 50) or either point has no region. A region found too long is kept
// in the unit's cache (up to 16) and refused at once until the unit stands in
// another region.
int32_t IsDetourTooLong(Unit* unit, float x, float y);

// Walk the 2 x 2 cells from `from` to `to` (cells off the terrain are passed
// over) and stop at the first whose corner the walker generator finds
// passable (blocked); 1 with that corner's x and y in out, else 0.
int32_t FindFirstPassableCellOnLine(const Z_Vector& from, const Z_Vector& to, Z_Vector* out);
int32_t FindFirstBlockedCellOnLine(const Z_Vector& from, const Z_Vector& to, Z_Vector* out);

// Copies whichever of a and b is nearer to the point in x and y (a on a tie).
void PickNearer(const Z_Vector& point, const Z_Vector& a, const Z_Vector& b, Z_Vector* out);
