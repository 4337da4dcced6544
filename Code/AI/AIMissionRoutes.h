// The route and position finders of the war-party missions: hidden points
// where the enemy's sight ends, covered and high places near a target,
// routes that keep out of the enemy's sight, rings around a target, short
// random walks toward the front, and the own buildings or level markers a
// defending party holds. They give no orders: they read the map, the fog of
// war as the owner's enemy sees it and the leader's path planner, and fill
// points and lists.
//
// Terrain cells are 2 world units square; a cell stands for its corner.
// Cells outside the map and cells that lie in no region are passed over by
// every walk without effect. Distances are on the ground plane.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class AI;
class Building;
class PathGenerator;
class StaticObject;
class Unit;

constexpr uint32_t AI_ROUTE_NO_REGION = 0xFFFF;
// The candidate points a finder may use as scratch (the ring uses 8).
constexpr int32_t AI_ROUTE_CANDIDATES = 9;

// A point with its score (the finders' scored lists).
struct AIRouteScore
{
    Z_Vector m_Point;
    float m_Score = 0.0f;
    int32_t m_Index = 0;
};

class AIMissionRoutes
{
public:
    // The owner's enemy player is the observer. candidates points at the
    // party's nine candidate points (the ring's results stay there).
    AIMissionRoutes(AI* owner, Unit* leader, Z_Vector* candidates);

    // The first cell on the ray from the origin after ten hidden cells in a
    // row (its corner); without one, a free spot near where the ray leaves
    // the map.
    Z_Vector FindHiddenPointOnRay(const Z_Vector& origin, const Z_Vector& direction, int32_t observer);
    // Eight hidden points on rays from the origin, the first along the
    // direction, each next turned by 45 degrees, into candidates 0..7.
    void CastRing(const Z_Vector& origin, const Z_Vector& direction, int32_t observer);

    // A covered, hidden place near the target (Ambush).
    Z_Vector FindAmbushPoint(const Z_Vector& from, const Z_Vector& target);
    // A high, hidden place near the target (HighGround); the target itself
    // when no ring point qualifies.
    Z_Vector FindHighGroundPoint(const Z_Vector& from, const Z_Vector& target);
    // A walk uphill over hidden, reachable cells from start, leaning toward
    // the target.
    Z_Vector ClimbTerrain(const Z_Vector& start, const Z_Vector& target);
    // A hidden route to the point where the enemy's sight around the target
    // begins (Assault); empty when the target cannot be reached.
    void BuildAssaultRoute(std::vector<Z_Vector>& list, const Z_Vector& from, const Z_Vector& target,
                           int32_t* targetRegion);
    // A hidden point near the enemy's peasant huts and away from its
    // watchtowers (Raid); (0, 0, 0) when none. The planned path toward the
    // target is left in route.
    Z_Vector FindRaidApproachPoint(const Z_Vector& from, const Z_Vector& target, std::vector<Z_Vector>& route);
    // A path that detours around stretches the observer sees; targetRegion
    // becomes the region of its end.
    void BuildHiddenPath(std::vector<Z_Vector>& list, const Z_Vector& from, const Z_Vector& to, int32_t* targetRegion);
    // A route around the target to its hidden side (Diversion, Flank).
    void BuildRingRoute(const Z_Vector& from, const Z_Vector& target, std::vector<Z_Vector>& list);
    void PushRouteOutOfSight(std::vector<Z_Vector>& list, const Z_Vector& target);
    // A short random walk toward a region near the target (Explore).
    // nearTarget is set when the walk goes straight to the target (the
    // caller then lets the party use its battle gear).
    void BuildExploreRoute(const Z_Vector& from, const Z_Vector& target, std::vector<Z_Vector>& list,
                           int32_t* nearTarget);

    // An own building to guard near the point: a watchtower unless a
    // building is more than 5 nearer. busyRegions: the target regions of the
    // owner's other active, launched parties.
    Building* FindGuardTarget(const Z_Vector& point, const std::vector<int32_t>& busyRegions);
    // The own watchtower or building that faces the staging point from the
    // region's edge; null without a watchtower.
    Building* FindDefencePost(uint32_t region, const Z_Vector& stagingCentre);
    // The best level marker between home and the staging point; regions of
    // the owner's active, launched parties (one entry per party) cost 20 each.
    StaticObject* FindBestMarker(const Z_Vector& home, const Z_Vector& staging,
                                 const std::vector<int32_t>& partyRegions);

    // --- Shared helpers (missions use them too) -----------------------------------------
    int32_t IsVisible(const Z_Vector& p) const;
    int32_t IsReachable(const Z_Vector& from, const Z_Vector& to) const;
    // The region of the category-0 region map at the point, or 0xFFFF.
    static uint32_t RegionAt(const Z_Vector& p);
    // A free spot around the centre with the leader's size as step and a
    // limit of 35; the last position tried (height 0) when none is free.
    Z_Vector FreeSpotNear(const Z_Vector& centre) const;
    // Plans a path; the list becomes from followed by the path's nodes. 0
    // when the path cannot be planned.
    int32_t PlanPath(const Z_Vector& from, const Z_Vector& to, std::vector<Z_Vector>& list) const;
    Z_Vector Snap(const Z_Vector& p) const;
    // The leader's path planner accepts the point as passable.
    int32_t IsPassable(const Z_Vector& p) const;
    // Along the path's segments, the first cell after ten hidden cells in a
    // row (the corner of cell (-1, -1) when there is none).
    Z_Vector FindHiddenRunOnPath(const std::vector<Z_Vector>& path) const;
    int32_t GetObserver() const { return m_Observer; }

    // The scored list's sort: highest score first; an entry out of order
    // moves in front of the first entry whose score is not greater.
    static void SortScored(std::vector<AIRouteScore>& list);
    // Cuts every loop out of a route: where a point comes again, the points
    // from its first visit up to its return are dropped. A party finds its
    // next waypoint by its first match in the route, so a route that passes
    // one point twice would send it back and forth for ever.
    static void CutLoops(std::vector<Z_Vector>& list);

private:
    float CoverCount(uint32_t region) const;
    // Along the path's segments, the corner of the first cell after ten
    // hidden cells in a row; false when there is none.
    bool FindHiddenRun(const std::vector<Z_Vector>& path, int32_t observer, Z_Vector* cell) const;
    // The corner of the first visible cell on the path's segments (the
    // corner of cell (-1, -1) when none is visible).
    Z_Vector FindSightEdge(const std::vector<Z_Vector>& path) const;
    // The ring point that is hidden and nearest to the point (first in ring
    // order among equals; the first ring point when none is hidden). With
    // reachableFrom, only points reachable from there count while there is
    // one.
    int32_t NearestHiddenCandidate(const Z_Vector& point, int32_t count, const Z_Vector* reachableFrom = nullptr) const;
    // The shared part of the assault route and the raid approach: the chosen
    // ring point, or -1 (and the list emptied) when it fails.
    int32_t ChooseApproach(std::vector<Z_Vector>& list, const Z_Vector& from, const Z_Vector& target, bool raid);

    AI* m_AI;
    Unit* m_Leader;
    Z_Vector* m_Candidates;
    std::vector<AIRouteScore> m_Scored;
    int32_t m_Observer;
    PathGenerator* m_Generator;
    float m_Step;
    float m_MapWidth;
    float m_MapHeight;
};
