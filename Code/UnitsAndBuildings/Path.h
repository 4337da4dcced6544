// Path: the route one unit follows, an ordered list of nodes from its next
// waypoint (front) to its destination (back). Paths and nodes come from two
// fixed pools filled at level start (InitPathPools); creating, refining and
// freeing paths only moves records between free and used lists, and every
// operation answers none when its pool is empty.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class PathGenerator;
class Z_File;

constexpr uint32_t PATH_POOL_SIZE = 2000;
constexpr uint32_t PATH_NODE_POOL_SIZE = 40000;

struct PathNode
{
    Z_Vector m_Position;         // crossing nodes have z = 0
    Z_Vector m_Heading;          // ground-plane unit vector
    Z_Vector m_TravelDirection;  // from the previous waypoint to this node
    uint32_t m_Detour = 0;       // inserted to walk around a building corner
    uint32_t m_CornerBlocked = 0;

    PathNode* m_Prev = nullptr;  // within the path, or the free list (next only)
    PathNode* m_Next = nullptr;
};

class Path
{
public:
    virtual ~Path() = default;

    // First free path moved to the used list; null when none is free.
    static Path* Allocate();
    // Plans a path; null when the goal cannot be reached from the start (the
    // check is skipped on request) or a pool is empty. A failed plan still
    // gives a path that leads straight to its goal.
    static Path* Create(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator,
                        int32_t skipReachCheck = 0);
    // Create without setting the goal node's directions before refining.
    static Path* CreatePlain(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator,
                             int32_t skipReachCheck = 0);
    // Releases every node, then the path (most recently freed is reused first).
    static void Free(Path* path);

    PathNode* GetCurrentNode() const { return m_Front; }
    PathNode* GetLastNode() const { return m_Back; }
    uint32_t GetNodeCount() const { return m_Count; }
    uint32_t GetId() const { return m_Id; }
    PathGenerator* GetGenerator() const { return m_Generator; }

    // Releases the front node; the new front node or null.
    PathNode* PopNode();
    PathNode* PushFront(const Z_Vector& point);
    PathNode* PushBack(const Z_Vector& point);

    // 1 once a unit at position is past the current node.
    int32_t HasPassedNode(const Z_Vector& position, const Z_Vector& steerTarget, int32_t useSteerTarget);
    int32_t IsNodeDirectlyReachable(const Z_Vector& position) const;
    // Plans waypoints from position to the current node when the straight
    // segment is not walkable; 0 when planning failed.
    int32_t Refine(const Z_Vector& position);
    // Drops waypoints that can be skipped in a straight line.
    void Smooth(const Z_Vector& position);
    // Length in x and y from `from` through every node.
    float GetLength(const Z_Vector& from) const;

private:
    friend void InitPathPools(float worldWidth, float worldHeight);
    friend void FreePathPools();
    friend Path* FindUsedPath(uint32_t id);
    friend Path* TakeFreePath(uint32_t id);
    friend int32_t SavePathSection(Z_File& file);
    friend int32_t LoadPathSection(Z_File& file);

    PathNode* m_Front = nullptr;
    PathNode* m_Back = nullptr;
    uint32_t m_Count = 0;
    PathGenerator* m_Generator = nullptr;
    uint32_t m_Id = 0;
    bool m_Used = false;
    // Refine's last cone: every straight line to the node at m_ClearTo (x
    // and y bits) from a point within kClearReach of m_ClearFrom is known
    // walkable for m_ClearGenerator. Kept only while the path lives (not
    // saved): what it answers, the generator answers too.
    bool m_ClearKnown = false;
    uint32_t m_ClearTo[2] = {0, 0};
    double m_ClearFrom[2] = {0.0, 0.0};
    const PathGenerator* m_ClearGenerator = nullptr;

    static Path* CreateWith(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator,
                            int32_t skipReachCheck, bool setDirections);
    void Unlink(PathNode* node);
};

// The path with that id on the used list, or null.
Path* FindUsedPath(uint32_t id);
// Moves the path with that id from the free list to the used list (restoring
// a saved game); null when it is not free.
Path* TakeFreePath(uint32_t id);
// The paths section of a saved game: version 100, the paths in use in id
// order (id, generator as pathing category or -1, the nodes with every
// field), then the free paths in the order they will be taken. Loading
// frees every path first, so no unit may hold one (the units section is
// read afterwards); 0 on a short or bad section (ids out of the pool or
// named twice, more nodes than the pool has, numbers that are not finite),
// every path free then.
int32_t SavePathSection(Z_File& file);
int32_t LoadPathSection(Z_File& file);
// Paths and nodes currently free (for tests and the debug display).
uint32_t CountFreePaths();
uint32_t CountFreePathNodes();
// The terrain's world size recorded when the pools were filled.
float GetPathMapWidth();
float GetPathMapHeight();
