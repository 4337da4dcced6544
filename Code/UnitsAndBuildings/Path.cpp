/*
 * Keeps the walking routes of units as lists of nodes drawn from two fixed pools, and saves and
 * restores them. A path starts with its destination as the only node; Refine then asks the path's
 * generator whether the front node can be reached in a straight line, and if not has it plan a way
 * and smooths the result. Walkers test the front node with HasPassedNode and drop it with PopNode.
 * The pools must be set up before a path is created, and they keep their size while in use because
 * the free lists hold raw pointers into them.
 */
#include "UnitsAndBuildings/Path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/SavedIdRuns.h"
#include "z_standard/Z_File.h"

namespace {

// Free lists are stacks: the back is the front of the list, so the most
// recently released record is taken first.
std::vector<Path> sPathPool;
std::vector<Path*> sFreePaths;
std::vector<PathNode> sNodePool;
PathNode* sFreeNodes = nullptr;  // singly linked through m_Next
// Counted by hand next to the list, so the two may change only in TakeNode, ReleaseNode and the
// pool setup. Loading relies on it to reject a node count that the pool cannot serve.
uint32_t sFreeNodeCount = 0;
float sPathMapWidth = 0;
float sPathMapHeight = 0;
int32_t sPathPoolsLive = 0;

// Height is left out, so slopes never affect a direction or the tests built on it.
Z_Vector GroundDirection(float x, float y)
{
    Z_Vector v(x, y, 0.0f);
    v.Normalize();
    return v;
}

float GroundDistance(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

PathNode* TakeNode()
{
    PathNode* node = sFreeNodes;
    if (node == nullptr)
        return nullptr;
    // The head has to move on before the node is reset, because the reset wipes the link to the
    // next free node.
    sFreeNodes = node->m_Next;
    --sFreeNodeCount;
    *node = PathNode();
    return node;
}

// The node must already be out of its path, as both links are overwritten here.
void ReleaseNode(PathNode* node)
{
    node->m_Prev = nullptr;
    node->m_Next = sFreeNodes;
    sFreeNodes = node;
    ++sFreeNodeCount;
}

// Used whenever a node's predecessor changes. It also clears the detour and corner flags, which
// belonged to the old approach.
void SetDirections(PathNode* node, const Z_Vector& d)
{
    node->m_Heading = d;
    node->m_TravelDirection = d;
    node->m_Detour = 0;
    node->m_CornerBlocked = 0;
}

}  // namespace

void InitPathPools(float worldWidth, float worldHeight)
{
    FreePathPools();
    sPathPool.clear();
    sPathPool.resize(PATH_POOL_SIZE);
    sFreePaths.clear();
    sFreePaths.reserve(PATH_POOL_SIZE);
    // A path's id is its index in the pool; FindUsedPath, TakeFreePath and the saved games look
    // paths up that way.
    for (uint32_t i = 0; i < PATH_POOL_SIZE; ++i)
        sPathPool[i].m_Id = i;
    // Filled backwards, so that path 0 ends up on top of the stack and is taken first. The node
    // loop below does the same for node 0.
    for (uint32_t i = PATH_POOL_SIZE; i-- > 0;)
        sFreePaths.push_back(&sPathPool[i]);
    sNodePool.clear();
    sNodePool.resize(PATH_NODE_POOL_SIZE);
    sFreeNodes = nullptr;
    sFreeNodeCount = 0;
    for (uint32_t i = PATH_NODE_POOL_SIZE; i-- > 0;)
        ReleaseNode(&sNodePool[i]);
    sPathMapWidth = worldWidth;
    sPathMapHeight = worldHeight;
    sPathPoolsLive = 1;
}

void InitPathPools()
{
    // Without a terrain the pools are still built, with a map size of 0 by 0.
    const Terrain* terrain = gLevel.GetTerrain();
    InitPathPools(terrain ? static_cast<float>(terrain->GetWorldWidth()) : 0.0f,
                  terrain ? static_cast<float>(terrain->GetWorldHeight()) : 0.0f);
}

void FreePathPools()
{
    if (!sPathPoolsLive)
        return;
    sFreePaths.clear();
    sPathPool.clear();
    sNodePool.clear();
    sFreeNodes = nullptr;
    sFreeNodeCount = 0;
    sPathPoolsLive = 0;
}

int32_t ArePathPoolsLive() { return sPathPoolsLive; }
uint32_t CountFreePaths() { return static_cast<uint32_t>(sFreePaths.size()); }
uint32_t CountFreePathNodes() { return sFreeNodeCount; }
float GetPathMapWidth() { return sPathMapWidth; }
float GetPathMapHeight() { return sPathMapHeight; }

Path* FindUsedPath(uint32_t id)
{
    if (id >= sPathPool.size() || !sPathPool[id].m_Used)
        return nullptr;
    return &sPathPool[id];
}

// Claims one particular path, as loading needs it, and keeps the order of the remaining free ones.
// The linear search is the price for that. The fields are not reset here; the caller must do it.
Path* TakeFreePath(uint32_t id)
{
    if (id >= sPathPool.size() || sPathPool[id].m_Used)
        return nullptr;
    Path* path = &sPathPool[id];
    for (size_t i = 0; i < sFreePaths.size(); ++i) {
        if (sFreePaths[i] == path) {
            sFreePaths.erase(sFreePaths.begin() + static_cast<std::ptrdiff_t>(i));
            path->m_Used = true;
            return path;
        }
    }
    return nullptr;
}

Path* Path::Allocate()
{
    if (sFreePaths.empty())
        return nullptr;
    Path* path = sFreePaths.back();
    sFreePaths.pop_back();
    // The nodes were given back when the path was freed, so the list can simply be set empty.
    // Dropping m_ClearKnown keeps an earlier owner's clear line from being believed.
    path->m_Used = true;
    path->m_Front = path->m_Back = nullptr;
    path->m_Count = 0;
    path->m_Generator = nullptr;
    path->m_ClearKnown = false;
    return path;
}

void Path::Free(Path* path)
{
    // The used flag makes a second Free harmless; without it the path would stand on the free
    // stack twice and be handed to two owners.
    if (path == nullptr || !path->m_Used)
        return;
    while (path->m_Front != nullptr)
        path->PopNode();
    path->m_Generator = nullptr;
    path->m_Used = false;
    sFreePaths.push_back(path);
}

Path* Path::CreateWith(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator, int32_t skipReachCheck,
                       bool setDirections)
{
    if (generator == nullptr)
        return nullptr;
    // The reach check comes before anything is taken from the pools, so a refusal has nothing to
    // give back.
    if (!skipReachCheck && !generator->CanReach(from, to))
        return nullptr;
    Path* path = Allocate();
    if (path == nullptr)
        return nullptr;
    // Without a free node the path goes straight back to the pool; a path handed to a caller has
    // at least its destination.
    PathNode* node = path->PushBack(to);
    if (node == nullptr) {
        Free(path);
        return nullptr;
    }
    path->m_Generator = generator;
    // PushBack gives no direction to the first node of an empty path, so the line from the start
    // is set here, or left out for CreatePlain.
    if (setDirections)
        SetDirections(node, GroundDirection(to.x - from.x, to.y - from.y));
    path->Refine(from);
    return path;
}

Path* Path::Create(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator, int32_t skipReachCheck)
{
    return CreateWith(from, to, generator, skipReachCheck, true);
}

Path* Path::CreatePlain(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator, int32_t skipReachCheck)
{
    return CreateWith(from, to, generator, skipReachCheck, false);
}

void Path::Unlink(PathNode* node)
{
    if (node->m_Prev != nullptr)
        node->m_Prev->m_Next = node->m_Next;
    else
        m_Front = node->m_Next;
    if (node->m_Next != nullptr)
        node->m_Next->m_Prev = node->m_Prev;
    else
        m_Back = node->m_Prev;
    --m_Count;
    // Must come last: releasing the node overwrites the links that the lines above still read.
    ReleaseNode(node);
}

// Returns the new front, or null once the path is empty; the dropped node is already back in the
// pool.
PathNode* Path::PopNode()
{
    if (m_Front != nullptr)
        Unlink(m_Front);
    return m_Front;
}

PathNode* Path::PushFront(const Z_Vector& point)
{
    PathNode* node = TakeNode();
    if (node == nullptr)
        return nullptr;
    // The old front is now approached from the new point, so its directions are recomputed. The
    // new node gets none, since the path does not know where the walker stands; Refine sets them
    // afterwards.
    if (m_Front != nullptr)
        SetDirections(m_Front, GroundDirection(m_Front->m_Position.x - point.x, m_Front->m_Position.y - point.y));
    node->m_Position = point;
    node->m_Next = m_Front;
    if (m_Front != nullptr)
        m_Front->m_Prev = node;
    else
        m_Back = node;
    m_Front = node;
    ++m_Count;
    return node;
}

PathNode* Path::PushBack(const Z_Vector& point)
{
    PathNode* node = TakeNode();
    if (node == nullptr)
        return nullptr;
    node->m_Position = point;
    if (m_Back != nullptr)
        SetDirections(node, GroundDirection(point.x - m_Back->m_Position.x, point.y - m_Back->m_Position.y));
    node->m_Prev = m_Back;
    if (m_Back != nullptr)
        m_Back->m_Next = node;
    else
        m_Front = node;
    m_Back = node;
    ++m_Count;
    return node;
}

// A node counts as passed when the walker lies beyond it, that is when the direction from node to
// walker has a positive dot product with the direction of travel. With the node at (10, 0) and
// travel along (1, 0), a walker at (11, 3) has passed it and one at (9, 3) has not. With a steer
// target the node's heading is rewritten at each call, while the travel direction keeps the
// original approach.
int32_t Path::HasPassedNode(const Z_Vector& position, const Z_Vector& steerTarget, int32_t useSteerTarget)
{
    PathNode* n = m_Front;
    if (n == nullptr)
        return 0;
    const Z_Vector r = GroundDirection(position.x - n->m_Position.x, position.y - n->m_Position.y);
    if (useSteerTarget)
        n->m_Heading = GroundDirection(steerTarget.x - position.x, steerTarget.y - position.y);
    // A detour node ignores the steering heading and is judged by its travel direction alone.
    if (!n->m_Detour && useSteerTarget && r.x * n->m_Heading.x + r.y * n->m_Heading.y + r.z * n->m_Heading.z > 0)
        return 1;
    const Z_Vector& t = n->m_TravelDirection;
    return r.x * t.x + r.y * t.y + r.z * t.z > 0 ? 1 : 0;
}

int32_t Path::IsNodeDirectlyReachable(const Z_Vector& position) const
{
    if (m_Front == nullptr || m_Generator == nullptr)
        return 0;
    return m_Generator->IsDirectWalkable(position, m_Front->m_Position);
}

int32_t Path::Refine(const Z_Vector& position)
{
    if (m_Front == nullptr || m_Generator == nullptr)
        return 1;
    // A walking unit asks for the same node turn after turn from nearby: a
    // line from within the reach of the last cone's start needs no asking.
    constexpr float kClearReach = 0.75f;
    const Z_Vector& node = m_Front->m_Position;
    // Compared by bit pattern, so only exactly the same node position matches. As the remembered
    // line is tied to position and generator, a new front node misses by itself and needs no
    // reset.
    const uint32_t nodeX = std::bit_cast<uint32_t>(node.x), nodeY = std::bit_cast<uint32_t>(node.y);
    if (m_ClearKnown && m_ClearGenerator == m_Generator && m_ClearTo[0] == nodeX && m_ClearTo[1] == nodeY &&
        std::fabs(static_cast<double>(position.x) - m_ClearFrom[0]) <= kClearReach &&
        std::fabs(static_cast<double>(position.y) - m_ClearFrom[1]) <= kClearReach)
        return 1;
    // The cone starts most of its reach ahead, toward the node, where the
    // unit is heading, as long as the unit stays within its reach.
    Z_Vector start = position;
    const double dx = static_cast<double>(node.x) - position.x, dy = static_cast<double>(node.y) - position.y;
    const double span = std::max(std::fabs(dx), std::fabs(dy));
    if (span > 4.0 * kClearReach) {
        // The start is moved 0.875 * 0.75 = 0.65625 along the longer axis. For a unit at (10, 10)
        // and a node at (20, 10) it lies at x = 10.65625, so the answer holds until the unit
        // passes x = 11.40625, instead of 10.75 with the cone at its own position.
        const double ahead = 0.875 * kClearReach / span;
        start.x = static_cast<float>(position.x + dx * ahead);
        start.y = static_cast<float>(position.y + dy * ahead);
        // At large coordinates rounding to float can push the start out of reach of the unit, and
        // the cone's answer would then not cover it. The negated form also sends a NaN back to the
        // plain position.
        if (!(std::fabs(static_cast<double>(start.x) - position.x) <= kClearReach &&
              std::fabs(static_cast<double>(start.y) - position.y) <= kClearReach))
            start = position;
    }
    if (m_Generator->IsConeWalkable(start, kClearReach, node)) {
        m_ClearKnown = true;
        m_ClearGenerator = m_Generator;
        m_ClearTo[0] = nodeX;
        m_ClearTo[1] = nodeY;
        m_ClearFrom[0] = start.x;
        m_ClearFrom[1] = start.y;
        return 1;
    }
    // The cone is wider than the line the unit walks, so it can fail beside an obstacle while the
    // line itself is free. That result is not remembered, as it holds for this position only.
    if (m_Generator->IsDirectWalkable(position, node))
        return 1;
    if (!m_Generator->Plan(position, this))
        return 0;
    Smooth(position);
    // Planning and smoothing can both change the front node, so it is read afresh here and given
    // its direction from the unit's position.
    SetDirections(m_Front,
                  GroundDirection(m_Front->m_Position.x - position.x, m_Front->m_Position.y - position.y));
    return 1;
}

// Drops each node that can be skipped. k is the last point kept, r the node on trial and s the one
// after it: if k sees s directly, r goes and k stays, otherwise r is kept and becomes k. With
// nodes A, B, C, a free line from the position to B removes A, and the next test runs from the
// position to C. The last node is never on trial, so the destination survives.
void Path::Smooth(const Z_Vector& position)
{
    if (m_Count < 2 || m_Generator == nullptr)
        return;
    Z_Vector k = position;
    PathNode* r = m_Front;
    PathNode* s = r->m_Next;
    while (r != nullptr && s != nullptr) {
        if (m_Generator->IsDirectWalkable(k, s->m_Position)) {
            // r is released here, so the loop goes on from s, which was fetched beforehand.
            Unlink(r);
            SetDirections(s, GroundDirection(s->m_Position.x - k.x, s->m_Position.y - k.y));
        } else {
            k = r->m_Position;
        }
        r = s;
        s = s->m_Next;
    }
}

// Sums the legs on the ground, starting at from: with nodes at (3, 4) and (3, 10) and a start at
// (0, 0) the result is 5 + 6 = 11. An empty path gives 0.
float Path::GetLength(const Z_Vector& from) const
{
    float length = 0;
    Z_Vector previous = from;
    for (const PathNode* n = m_Front; n != nullptr; n = n->m_Next) {
        length += GroundDistance(previous, n->m_Position);
        previous = n->m_Position;
    }
    return length;
}

// --- Saved games ---------------------------------------------------------------

namespace {

constexpr uint32_t kPathSectionVersion = 100;

void FreeEveryPath()
{
    for (Path& path : sPathPool)
        Path::Free(&path);
}

// Loading refuses NaN and infinity, which would otherwise spread through the distance and
// direction sums.
bool PathNodeFinite(const PathNode& n)
{
    const float v[9] = {n.m_Position.x, n.m_Position.y, n.m_Position.z, n.m_Heading.x, n.m_Heading.y,
                        n.m_Heading.z, n.m_TravelDirection.x, n.m_TravelDirection.y, n.m_TravelDirection.z};
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}

}  // namespace

// Writes the version and the number of used paths, then each used path with its nodes from front
// to back, and last the ids of the free paths. Any failed write ends it with 0.
int32_t SavePathSection(Z_File& file)
{
    uint32_t used = 0;
    for (const Path& path : sPathPool)
        used += path.m_Used ? 1 : 0;
    const uint32_t head[2] = {kPathSectionVersion, used};
    if (!file.Write(head, 4, 2))
        return 0;
    for (const Path& path : sPathPool) {
        if (!path.m_Used)
            continue;
        // A generator pointer means nothing in another run, so its index in gPathGenerators is
        // stored, and -1 for a path without one.
        int32_t generator = -1;
        for (int32_t i = 0; i < PATHING_CATEGORY_COUNT; ++i)
            if (path.m_Generator != nullptr && gPathGenerators[i] == path.m_Generator)
                generator = i;
        const int32_t words[3] = {static_cast<int32_t>(path.m_Id), generator, static_cast<int32_t>(path.m_Count)};
        if (!file.Write(words, 4, 3))
            return 0;
        for (const PathNode* n = path.m_Front; n != nullptr; n = n->m_Next) {
            const float v[9] = {n->m_Position.x, n->m_Position.y, n->m_Position.z, n->m_Heading.x, n->m_Heading.y,
                                n->m_Heading.z, n->m_TravelDirection.x, n->m_TravelDirection.y,
                                n->m_TravelDirection.z};
            const uint32_t flags[2] = {n->m_Detour, n->m_CornerBlocked};
            if (!file.Write(v, 4, 9) || !file.Write(flags, 4, 2))
                return 0;
        }
    }
    std::vector<uint32_t> free;
    free.reserve(sFreePaths.size());
    // Written from the bottom of the stack to the top, so that after loading Allocate hands out
    // the same ids in the same order.
    for (const Path* path : sFreePaths)
        free.push_back(path->m_Id);
    return WriteIdRuns(file, free.data(), static_cast<uint32_t>(free.size()));
}

// Rebuilds the state that SavePathSection wrote. The present paths are freed before anything is
// read, so a failed load leaves no path in use, neither old nor half read.
int32_t LoadPathSection(Z_File& file)
{
    if (!sPathPoolsLive)
        return 0;
    FreeEveryPath();
    uint32_t head[2];
    bool ok = file.Read(head, 4, 2) && head[0] == kPathSectionVersion && head[1] <= PATH_POOL_SIZE;
    for (uint32_t i = 0; ok && i < head[1]; ++i) {
        int32_t words[3];
        Path* path = nullptr;
        // Everything is checked before use: the generator index may be -1, the node count must fit
        // the free nodes, and TakeFreePath refuses an id that is out of range or already loaded.
        ok = file.Read(words, 4, 3) && words[0] >= 0 && words[1] >= -1 && words[1] < PATHING_CATEGORY_COUNT &&
             words[2] >= 0 && static_cast<uint32_t>(words[2]) <= sFreeNodeCount &&
             (path = TakeFreePath(static_cast<uint32_t>(words[0]))) != nullptr;
        if (!ok)
            break;
        path->m_Front = path->m_Back = nullptr;
        path->m_Count = 0;
        path->m_Generator = words[1] >= 0 ? gPathGenerators[words[1]] : nullptr;
        path->m_ClearKnown = false;
        for (int32_t k = 0; ok && k < words[2]; ++k) {
            PathNode n;
            float v[9];
            uint32_t flags[2];
            ok = file.Read(v, 4, 9) && file.Read(flags, 4, 2);
            n.m_Position = Z_Vector(v[0], v[1], v[2]);
            n.m_Heading = Z_Vector(v[3], v[4], v[5]);
            n.m_TravelDirection = Z_Vector(v[6], v[7], v[8]);
            ok = ok && PathNodeFinite(n);
            PathNode* node = ok ? path->PushBack(n.m_Position) : nullptr;
            ok = node != nullptr;
            if (ok) {
                // PushBack derives directions from the neighbouring nodes, but HasPassedNode may
                // have turned the heading since, so the saved values replace them.
                node->m_Heading = n.m_Heading;
                node->m_TravelDirection = n.m_TravelDirection;
                node->m_Detour = flags[0];
                node->m_CornerBlocked = flags[1];
            }
        }
    }
    // The free paths in the order they will be taken: exactly those free.
    uint32_t free = 0;
    std::vector<uint32_t> ids(PATH_POOL_SIZE);
    // The list must be as long as the present free stack. With the checks below for used and
    // repeated ids, this proves that it names each free path exactly once.
    ok = ok && ReadIdRuns(file, ids.data(), PATH_POOL_SIZE, PATH_POOL_SIZE, &free) && free == sFreePaths.size();
    std::vector<Path*> order;
    std::vector<uint8_t> listed(PATH_POOL_SIZE, 0);
    for (uint32_t i = 0; ok && i < free; ++i) {
        const uint32_t id = ids[i];
        ok = !sPathPool[id].m_Used && !listed[id];
        listed[id] = 1;
        order.push_back(&sPathPool[id]);
    }
    if (!ok) {
        FreeEveryPath();
        return 0;
    }
    // Replaced only once the whole list has passed; until then the stack built by freeing stays
    // valid for the failure branch.
    sFreePaths = order;
    return 1;
}
