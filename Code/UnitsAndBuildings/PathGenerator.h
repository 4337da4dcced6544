// The path generators of the loaded level, one per pathing category (none
// for category 1, building placement), and the pools that paths are taken
// from.
//
// A generator answers every movement question of its category: straight-line
// walkability, reachability, route planning over the category's regions and
// portals, route length, passability and the nearest passable point. Planning
// is deterministic: the open list keeps records of equal cost in arrival
// order, improved records stay where they are until the insertion re-sort.
#pragma once

#include <cstdint>
#include <vector>

#include "World/Level.h"
#include "z_standard/Z_Vector.h"

class Path;
class PathingRegionMap;
class RegionMatrix;
struct PathingRegion;

class PathGenerator
{
public:
    virtual ~PathGenerator() = default;
    int32_t GetCategory() const { return m_Category; }

    // 1 when a unit can walk the straight segment.
    virtual int32_t IsDirectWalkable(const Z_Vector& from, const Z_Vector& to) = 0;
    // 1 when IsDirectWalkable(q, to) answers 1 for every q within reach of
    // from along x and along y; 0 when that is not known.
    virtual int32_t IsConeWalkable(const Z_Vector& from, float reach, const Z_Vector& to)
    {
        (void)from;
        (void)reach;
        (void)to;
        return 0;
    }
    // Places waypoints in front of the path's current node (the goal); 1 on
    // success.
    virtual int32_t Plan(const Z_Vector& start, Path* path) = 0;
    // 1 when the goal lies in the start's connected component.
    virtual int32_t CanReach(const Z_Vector& from, const Z_Vector& to) = 0;
    // Length in x and y of the planned route.
    virtual float GetPathLength(const Z_Vector& from, const Z_Vector& to) = 0;
    // 1 when the point's terrain cell is passable.
    virtual int32_t IsPassable(const Z_Vector& point) = 0;
    // 1 and a passable point in out: the point itself, or just across the
    // border of the first passable neighbour cell.
    virtual int32_t FindNearestPassable(const Z_Vector& point, Z_Vector* out) = 0;

protected:
    int32_t m_Category = -1;
};

// The search state of one region during planning.
struct RegionSearchRecord
{
    const PathingRegion* m_Region = nullptr;
    const PathingRegion* m_Parent = nullptr;  // null: not reached yet
    int32_t m_Depth = 0;
    float m_Cost = 0;
    float m_EntryX = 0, m_EntryY = 0;
};

// The grid generator over a category's region map and matrix.
class GridPathGenerator : public PathGenerator
{
public:
    GridPathGenerator(const Level& level, int32_t category);
    // A generator over a map and matrix of columns x rows cells (2 x 2 world
    // units each); neither is owned.
    GridPathGenerator(const PathingRegionMap* map, const RegionMatrix* matrix, uint32_t columns, uint32_t rows,
                      int32_t category = -1);

    int32_t IsDirectWalkable(const Z_Vector& from, const Z_Vector& to) override;
    int32_t IsConeWalkable(const Z_Vector& from, float reach, const Z_Vector& to) override;
    int32_t Plan(const Z_Vector& start, Path* path) override;
    int32_t CanReach(const Z_Vector& from, const Z_Vector& to) override;
    float GetPathLength(const Z_Vector& from, const Z_Vector& to) override;
    int32_t IsPassable(const Z_Vector& point) override;
    int32_t FindNearestPassable(const Z_Vector& point, Z_Vector* out) override;

    // The border-tolerant region and component tests.
    int32_t IsPointInRegion(float x, float y, uint32_t region) const;
    int32_t IsPointInComponent(float x, float y, uint32_t component) const;

    const PathingRegionMap* GetRegionMap() const { return m_Map; }
    const RegionMatrix* GetMatrix() const { return m_Matrix; }
    // 1 for a cell inside the grid whose matrix bit is set.
    int32_t IsCellPassable(int32_t column, int32_t row) const;
    // Regions expanded by the last plan (for the determinism checksum).
    uint32_t GetLastExpansions() const { return m_LastExpansions; }

private:
    const PathingRegionMap* m_Map = nullptr;
    const RegionMatrix* m_Matrix = nullptr;
    uint32_t m_Columns = 0;
    uint32_t m_Rows = 0;
    std::vector<RegionSearchRecord> m_Records;
    std::vector<uint32_t> m_Open;  // record indices in ascending cost
    std::vector<uint32_t> m_Touched;  // records the last search reached
    uint32_t m_LastExpansions = 0;
    // Per cell (column + row * columns): the distance, in whole cells along
    // either axis, to the nearest cell that is not passable or lies off the
    // grid (0 for such a cell; at most 255). The matrix never changes while
    // the level runs, so it is worked out once: a straight line through
    // open ground is then known clear from a few of its cells.
    std::vector<uint8_t> m_Clearance;

    void Setup();
    void ComputeClearance();
    // 1 when every cell that comes within a sixty-fourth of a unit of a
    // segment to (x1, y1) from a point within reach of (x0, y0) along either
    // axis, and so every cell a line walk along one visits, is passable,
    // told from the clearance of a few cells along it; 0 when that takes
    // walking the line.
    int32_t IsLineInClearance(float x0, float y0, float x1, float y1, float reach) const;
    uint32_t RegionIndex(const PathingRegion* region) const;
};

extern PathGenerator* gPathGenerators[PATHING_CATEGORY_COUNT];

// Destroys the previous generators and creates one for categories 0, 2 and 3.
void CreatePathGenerators(const Level& level);
void DestroyPathGenerators();
// Level start: fills both pools and records the terrain's world size (of
// gLevel); level end: empties them.
void InitPathPools();
void InitPathPools(float worldWidth, float worldHeight);
void FreePathPools();
int32_t ArePathPoolsLive();
