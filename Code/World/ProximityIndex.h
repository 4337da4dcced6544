// Spatial index of ground rectangles under small integer ids (the owners'
// pool indices): which footprints overlap a rectangle, which contain a point,
// and which lies nearest to a point.
//
// Every object is its footprint (position +- the x and y of
// m_FootprintHalfExtents, clamped to the map). For each axis the index keeps
// all rectangle edges in one doubly linked list of 8-byte nodes sorted by a
// 16-bit quantised coordinate, with a fixed marker node every bucket. An
// object's slot s is an even node index: nodes s and s + 1 of each axis are
// its lower and upper edge. Beside each list a table of runs of
// 2^kRunShift keys holds the first node of every run that has one (and a
// bit per run whether it has), so that a place in the list is found from
// its key's run rather than by a walk from a marker or from where the node
// stood.
//
// The visiting order of the queries decides "first found wins" ties in the
// simulation, so the list order is part of the game's rules: a node inserted
// through its bucket goes in front of the nodes that already have its key
// (behind those of them listed before the bucket's marker when the marker
// itself has the key), a node moved a short way left lands behind the nodes
// of its new key and one moved right in front of them.
//
// All storage is allocated by Init; nothing allocates per move or per query.
// Queries must not run inside another query's callback on the same index.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

class GameObject;

struct ProximityRect {
    float x0, y0, x1, y1;  // either order on each axis
};

class ProximityIndex
{
public:
    // Query callback: (id, user); the result is ignored by the rectangle and
    // point queries. The nearest query's filter answers 0 to pass over an id.
    typedef int32_t (*Callback)(uint32_t id, void* user);

    struct Node {
        uint16_t m_Owner;  // id; 0xFFFF for a bucket marker
        uint16_t m_Key;
        uint16_t m_Prev;   // 0xFFFF none
        uint16_t m_Next;   // 0xFFFF none
    };

    static constexpr uint16_t NONE = 0xFFFF;
    static constexpr uint16_t MARKER = 0xFFFF;

    ProximityIndex() = default;
    ~ProximityIndex();
    ProximityIndex(const ProximityIndex&) = delete;
    ProximityIndex& operator=(const ProximityIndex&) = delete;

    // Frees, then builds an empty index over the map with a marker every
    // bucketSize world units; ids must be below idCapacity, at most
    // slotCapacity objects at once. The grid of footprint centres has cells
    // gridCellSize world units a side.
    void Init(float worldWidth, float worldHeight, float bucketSize, uint32_t idCapacity, uint32_t slotCapacity,
              float gridCellSize = 4.0f);
    // Releases everything and zeroes the fields.
    void Free();

    // Files the object's footprint under the id: 1, or 0 when every slot is
    // in use or the id is not below the id capacity (nothing changes then).
    // On success m_ProximitySlot holds the slot.
    int32_t AddObject(GameObject* object, uint32_t id);
    // Unlinks the object's edges, frees its slot (the next AddObject reuses
    // it) and sets m_ProximitySlot to 0xFFFF. Objects not in this index are
    // left alone.
    void RemoveObject(GameObject* object);
    // Re-keys the object's edges from its current position and footprint.
    void MoveObject(GameObject* object);

    // Calls callback(id, user) once for every footprint that overlaps the
    // rectangle (edges touching count): first those with a y edge inside the
    // rectangle's y range in list order, then those spanning it, nearest
    // first.
    void QueryRect(Callback callback, void* user, const ProximityRect& rect);
    // The same visits in the same order, ending at the first callback that
    // answers 0 (for searches that only need one hit).
    void QueryRectUntil(Callback callback, void* user, const ProximityRect& rect);
    // The visits of QueryRect in the same order, the footprints found through
    // the grid of centres (as QueryRectAnyOrder finds them) and then put in
    // the walk's order: far cheaper for a small rectangle in a crowd, where
    // the walk passes every footprint of the rectangle's band of the map.
    // The callbacks run once the search is over, so a callback may run
    // queries of its own (sixteen deep; deeper ones walk the lists, which
    // do not nest); like QueryRect's, they must not file, move or remove
    // footprints.
    // With `keep`, the footprints it turns away (answering 0; it sees the
    // same `user`, runs during the search and must not query) are neither
    // ordered nor offered: the others come in the same order as without it.
    void QueryRectInWalkOrder(Callback callback, void* user, const ProximityRect& rect, Callback keep = nullptr);
    // The same with the keep test inlined: keep(id) answers whether the
    // footprint's owner is ordered and offered.
    template <typename Keep>
    void QueryRectInWalkOrderKept(Callback callback, void* user, const ProximityRect& rect, Keep keep)
    {
        if (!IsInitialised())
            return;
        if (m_WalkScratchUsed + m_UsedSlots > m_WalkScratchCapacity) {
            QueryRectIn(callback, user, rect, false);
            return;
        }
        const RectKeys k = KeysOf(rect);
        uint32_t x0, x1, y0, y1;
        GetCentreCellRange(k, &x0, &x1, &y0, &y1);
        uint64_t* found = m_pWalkScratch + m_WalkScratchUsed;
        uint32_t n = 0;
        // A footprint is filed in one cell, so each is met once. Each answer
        // is its visit key, its slot and the node the walk meets it at.
        for (uint32_t cy = y0; cy <= y1; ++cy)
            for (uint32_t cx = x0; cx <= x1; ++cx)
                for (uint16_t slot = m_pGridHeads[cy * m_GridColumns + cx]; slot != NONE;
                     slot = m_pGridNext[slot / 2u])
                    if (Answers(k, slot) && keep(static_cast<uint32_t>(m_pNodesX[slot].m_Owner))) {
                        bool up = false;
                        const uint16_t node = AnswerNodeY(k, slot, &up);
                        const uint32_t key = m_pNodesY[node].m_Key;
                        found[n++] = (static_cast<uint64_t>(up ? key : 0x10000u + (0xFFFFu - key)) << 32) |
                                     (static_cast<uint32_t>(slot) << 16) | node;
                    }
        std::sort(found, found + n);
        // Within a run of equal visit keys, the walk's order (as VisitsBefore
        // decides it: the keys of a run tell which way the walk met them).
        for (uint32_t i = 1; i < n; ++i) {
            const uint64_t v = found[i];
            const bool up = (v >> 32) < 0x10000u;
            uint32_t j = i;
            while (j > 0 && (found[j - 1] >> 32) == (v >> 32) &&
                   (up ? ListedBeforeY(static_cast<uint16_t>(v), static_cast<uint16_t>(found[j - 1]))
                       : ListedBeforeY(static_cast<uint16_t>(found[j - 1]), static_cast<uint16_t>(v)))) {
                found[j] = found[j - 1];
                --j;
            }
            found[j] = v;
        }
        m_WalkScratchUsed += n;
        for (uint32_t i = 0; i < n; ++i)
            callback(m_pNodesX[static_cast<uint16_t>(found[i] >> 16)].m_Owner, user);
        m_WalkScratchUsed -= n;
    }
    // The footprints of QueryRect, found through a coarse grid of their
    // centres and visited in no defined order, ending at the first callback
    // that answers 0: for questions whose answer does not depend on the order
    // ("is any of them in the way?"), far cheaper in crowds.
    void QueryRectAnyOrder(Callback callback, void* user, const ProximityRect& rect);
    // The same visits, each with the slot its footprint is filed in.
    typedef int32_t (*SlotCallback)(uint32_t id, uint16_t slot, void* user);
    void QueryRectSlotsAnyOrder(SlotCallback callback, void* user, const ProximityRect& rect);
    // The visits of QueryRectAnyOrder for a nearest-to-a-point search: the
    // cells of the grid nearest to (x, y) first, and none of the footprints
    // of a cell that lies, with every footprint centred in it, farther from
    // (x, y) than the square root of *reachSquared (read before each cell;
    // the search lowers it as it finds nearer answers). Every footprint
    // whose object stands within that reach is visited; others may be.
    // With `ahead` (a direction ahead[0], ahead[1]), objects that stand
    // behind (x, y) along it (ahead . (position - (x, y)) below 0) may be
    // passed over as well.
    void QueryRectNearFirst(Callback callback, void* user, const ProximityRect& rect, float x, float y,
                            const float* reachSquared, const float* ahead = nullptr);
    // For many small "is any of them in the way?" tests inside one region:
    // the key centre of the footprint filed in a slot, the range of key
    // centres of the footprints that may answer a rectangle (those
    // QueryRectAnyOrder looks at), and whether the slot's footprint answers
    // the rectangle, decided as the rectangle queries decide it.
    void GetFootprintCentreKeys(uint16_t slot, uint32_t* kx, uint32_t* ky) const;
    void GetCentreKeyRange(const ProximityRect& rect, uint32_t* x0, uint32_t* x1, uint32_t* y0, uint32_t* y1) const;
    bool FootprintAnswers(const ProximityRect& rect, uint16_t slot) const { return Answers(KeysOf(rect), slot); }
    // False when QueryRect surely answers nothing for the rectangle: no
    // footprint is filed in the blocks of grid cells its answers' centres
    // would lie in (see QueryRectAnyOrder), the rectangle widened by a cell.
    // Cheap where the index is sparse.
    bool MayAnswerRect(const ProximityRect& rect) const;

    // The keys of a rectangle query: its range on each axis and the reach of
    // footprints that span it (see QueryRectIn). Many tests of one rectangle
    // take them once (GetRectKeys) and pass them to the overloads below.
    struct RectKeys
    {
        float minY;
        uint16_t minX, maxX, u, v;
        uint16_t minYKey, maxY, w, a;
    };
    RectKeys GetRectKeys(const ProximityRect& rect) const { return KeysOf(rect); }
    // The same, given the keys of the rectangle in another index: over the
    // same map the ranges are alike, and only the reach of spanning
    // footprints (each index's largest footprint) is worked out again.
    RectKeys GetRectKeysLike(const ProximityRect& rect, const ProximityIndex& other, const RectKeys& otherKeys) const;
    void GetCentreKeyRange(const RectKeys& keys, uint32_t* x0, uint32_t* x1, uint32_t* y0, uint32_t* y1) const;
    void GetCentreCellRange(const RectKeys& keys, uint32_t* x0, uint32_t* x1, uint32_t* y0, uint32_t* y1) const;
    // The centre key range as its low ends and widths (centres: x0, width,
    // y0, height; for the footprints' tests) and GetCentreCellRange's cells.
    void GetCentreRanges(const RectKeys& k, uint32_t centres[4], uint32_t* x0, uint32_t* x1, uint32_t* y0,
                         uint32_t* y1) const
    {
        GetCentreKeyRange(k, x0, x1, y0, y1);
        centres[0] = *x0;
        centres[1] = *x1 - *x0;
        centres[2] = *y0;
        centres[3] = *y1 - *y0;
        *x0 /= m_GridCellKeys;
        *x1 = *x1 / m_GridCellKeys < m_GridColumns ? *x1 / m_GridCellKeys : m_GridColumns - 1;
        *y0 /= m_GridCellKeys;
        *y1 = *y1 / m_GridCellKeys < m_GridRows ? *y1 / m_GridCellKeys : m_GridRows - 1;
    }
    bool FootprintAnswers(const RectKeys& keys, uint16_t slot) const { return Answers(keys, slot); }
    // QueryRectNearFirst's visits, visit(id, slot) inlined: until it answers 0.
    // The rectangle is given by its keys (GetRectKeys).
    template <typename Visit>
    void VisitRectNearFirst(const RectKeys& k, float x, float y, const float* reachSquared, const float* ahead,
                            Visit visit)
    {
        VisitRectNearFirstPassing(k, x, y, reachSquared, ahead, [](uint16_t) __attribute__((always_inline)) {
            return true;
        }, visit);
    }
    // The same visits, but a footprint whose owner pass(id) turns away is
    // neither tested against the rectangle nor visited (pass runs before the
    // rectangle's test, sees the search as it stands, and must not change
    // it): for searches that turn most footprints away by a test cheaper
    // than the rectangle's, such as one by the owner's place.
    template <typename Pass, typename Visit>
    void VisitRectNearFirstPassing(const RectKeys& k, float x, float y, const float* reachSquared, const float* ahead,
                                   Pass pass, Visit visit)
    {
        if (!IsInitialised())
            return;
        uint32_t x0, x1, y0, y1;
        GetCentreCellRange(k, &x0, &x1, &y0, &y1);
        if (x0 > x1 || y0 > y1)
            return;
        // A footprint's centre key lies within a few keys of its object's
        // position, or within half the footprint of it where the map's edge
        // clips the footprint (a unit placed inside a building keeps the keys
        // of where it was filed: its footprint is judged by its cell only, never
        // by its own keys); a cell's box widened by that much holds the
        // positions of the objects filed in it (the last column and row hold
        // every centre beyond them too). Objects without a position (not a
        // number) are filed at the map's corner: cell 0 is always visited.
        const float cellWorld = static_cast<float>(m_GridCellKeys) * m_Quantum;
        const float margin = 0.5f * (m_LargestWidth > m_LargestHeight ? m_LargestWidth : m_LargestHeight) +
                             4.0f * m_Quantum + 0.05f;
        // An object off the map is filed at its edge: nearer to a point on the
        // map than it stands, but not to a point off it, where no cell is passed
        // over.
        const bool onMap = x >= 0.0f && x <= m_WorldWidth && y >= 0.0f && y <= m_WorldHeight;
        const float far = std::numeric_limits<float>::infinity();
        const float ax = ahead != nullptr ? ahead[0] : 0.0f, ay = ahead != nullptr ? ahead[1] : 0.0f;
        const auto beyondReach = [&](uint32_t cx, uint32_t cy) __attribute__((always_inline)) {
            if (!onMap || (cx == 0 && cy == 0))
                return false;
            const float bx0 = static_cast<float>(cx) * cellWorld - margin;
            const float by0 = static_cast<float>(cy) * cellWorld - margin;
            const float bx1 = cx + 1 >= m_GridColumns ? far : bx0 + cellWorld + 2.0f * margin;
            const float by1 = cy + 1 >= m_GridRows ? far : by0 + cellWorld + 2.0f * margin;
            const float dx = x < bx0 ? bx0 - x : (x > bx1 ? x - bx1 : 0.0f);
            const float dy = y < by0 ? by0 - y : (y > by1 ? y - by1 : 0.0f);
            if (dx * dx + dy * dy > *reachSquared)
                return true;
            // Objects off the map lie beyond the cells of its edges.
            if (ahead == nullptr || cx == 0 || cy == 0 || bx1 == far || by1 == far)
                return false;
            // The farthest ahead any position in the box lies.
            const float fx = (ax > 0.0f ? bx1 : bx0) - x, fy = (ay > 0.0f ? by1 : by0) - y;
            return ax * fx + ay * fy + 1.0e-5f * (std::fabs(ax * fx) + std::fabs(ay * fy)) < 0.0f;
        };
        uint32_t px = Quantise(ClampTo(x, m_WorldWidth)) / m_GridCellKeys;
        uint32_t py = Quantise(ClampTo(y, m_WorldHeight)) / m_GridCellKeys;
        // A point on the map in its own cell lies within half a key of that
        // cell: every cell of ring r round it lies at least (r - 1) cells less
        // the margin away, and once that is beyond the reach so is every
        // later ring (but for cell 0, always visited).
        const bool ownCell = onMap && px >= x0 && px <= x1 && py >= y0 && py <= y1;
        const auto ringsBeyondReach = [&](int32_t r) {
            const float gap = static_cast<float>(r - 1) * cellWorld - margin - m_Quantum;
            return ownCell && gap > 0.0f && gap * gap > *reachSquared;
        };
        px = px < x0 ? x0 : (px > x1 ? x1 : px);
        py = py < y0 ? y0 : (py > y1 ? y1 : py);
        // The point's own cell is never beyond reach nor behind it: its
        // widened box holds the point (mayPass false).
        const auto visitCell = [&](int32_t cx, int32_t cy, bool mayPass = true) __attribute__((always_inline)) {
            const uint16_t head = m_pGridHeads[static_cast<uint32_t>(cy) * m_GridColumns + static_cast<uint32_t>(cx)];
            if (head == NONE || (mayPass && beyondReach(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy))))
                return true;
            return VisitCellFootprintsPassing(head, k, pass, visit);
        };
        // Square rings of cells round (px, py), clipped to the range.
        const int32_t ix0 = static_cast<int32_t>(x0), ix1 = static_cast<int32_t>(x1);
        const int32_t iy0 = static_cast<int32_t>(y0), iy1 = static_cast<int32_t>(y1);
        const int32_t ipx = static_cast<int32_t>(px), ipy = static_cast<int32_t>(py);
        const int32_t rings = std::max(std::max(ipx - ix0, ix1 - ipx), std::max(ipy - iy0, iy1 - ipy));
        ClearSet(m_EpochX);
        if (!visitCell(ipx, ipy, !ownCell))
            return;
        for (int32_t r = 1; r <= rings; ++r) {
            if (ringsBeyondReach(r)) {
                if (ix0 == 0 && iy0 == 0 && std::max(ipx, ipy) >= r)
                    visitCell(0, 0);
                return;
            }
            const int32_t left = ipx - r, right = ipx + r;
            const int32_t cx0 = std::max(left, ix0), cx1 = std::min(right, ix1);
            for (int32_t cy = std::max(ipy - r, iy0); cy <= std::min(ipy + r, iy1); ++cy) {
                if (cy == ipy - r || cy == ipy + r) {
                    for (int32_t cx = cx0; cx <= cx1; ++cx)
                        if (!visitCell(cx, cy))
                            return;
                } else {
                    if (left >= ix0 && !visitCell(left, cy))
                        return;
                    if (right <= ix1 && !visitCell(right, cy))
                        return;
                }
            }
        }
    }

    // QueryRectAnyOrder's visits, visit(id, slot) inlined: until it answers 0.
    // The rectangle is given by its keys (GetRectKeys).
    template <typename Visit>
    void VisitRectAnyOrder(const RectKeys& k, Visit visit)
    {
        if (!IsInitialised())
            return;
        uint32_t centres[4], x0, x1, y0, y1;
        GetCentreRanges(k, centres, &x0, &x1, &y0, &y1);
        ClearSet(m_EpochX);
        for (uint32_t cy = y0; cy <= y1; ++cy)
            for (uint32_t cx = x0; cx <= x1; ++cx)
                if (!VisitCellFootprints(m_pGridHeads[cy * m_GridColumns + cx], k, visit, centres))
                    return;
    }
    // The same visits but for the footprints whose owner pass(id) turns away,
    // asked before the rectangle's test (as VisitRectNearFirstPassing).
    template <typename Pass, typename Visit>
    void VisitRectAnyOrderPassing(const RectKeys& k, Pass pass, Visit visit)
    {
        if (!IsInitialised())
            return;
        uint32_t centres[4], x0, x1, y0, y1;
        GetCentreRanges(k, centres, &x0, &x1, &y0, &y1);
        ClearSet(m_EpochX);
        for (uint32_t cy = y0; cy <= y1; ++cy)
            for (uint32_t cx = x0; cx <= x1; ++cx)
                if (!VisitCellFootprintsPassing(m_pGridHeads[cy * m_GridColumns + cx], k, pass, visit, centres))
                    return;
    }
    // Every footprint filed in the cells of the grid of centres that
    // QueryRectAnyOrder looks at for the rectangle, answering or not (a
    // superset of its answers, for callers that decide with FootprintAnswers
    // themselves), each once and in no defined order: visit(id, slot) until
    // it answers false.
    template <typename Visit>
    void VisitCandidates(const ProximityRect& rect, Visit visit) const
    {
        if (!IsInitialised())
            return;
        uint32_t x0, x1, y0, y1;
        GetCentreCellRange(KeysOf(rect), &x0, &x1, &y0, &y1);
        for (uint32_t cy = y0; cy <= y1; ++cy)
            for (uint32_t cx = x0; cx <= x1; ++cx)
                for (uint16_t slot = m_pGridHeads[cy * m_GridColumns + cx]; slot != NONE;
                     slot = m_pGridNext[slot / 2u])
                    if (!visit(m_pNodesX[slot].m_Owner, slot))
                        return;
    }
    // Every footprint filed, each once, in the order of its slot:
    // visit(id, slot). Far cheaper than the whole map's candidates, which
    // pass every cell of the grid of centres.
    template <typename Visit>
    void VisitFiled(Visit visit) const
    {
        for (uint32_t s = 0; s < 2 * m_SlotCapacity; s += 2)
            if (m_pNodesX[s].m_Owner != MARKER)
                visit(static_cast<uint32_t>(m_pNodesX[s].m_Owner), static_cast<uint16_t>(s));
    }
    // Of two footprints that both answer the rectangle, whether QueryRect
    // visits the first before the second: settles ties between answers of
    // QueryRectAnyOrder where the ordered visits would keep the first met.
    bool VisitsBefore(const RectKeys& keys, uint16_t slotA, uint16_t slotB) const;
    // A number that orders the answers of the rectangle as QueryRect visits
    // them wherever two numbers differ; answers with equal numbers are
    // settled by VisitsBefore. Sorting many answers by it first is far
    // cheaper than by VisitsBefore alone.
    uint32_t VisitOrderKey(const RectKeys& keys, uint16_t slot) const;
    // Calls callback(id, user) once for every footprint that contains the
    // point: on each axis one edge key below the point's key, the other at or
    // above it. A point off the map reports nothing.
    void QueryPoint(Callback callback, void* user, float x, float y);
    // The id of the nearest footprint (gap between point and rectangle, in
    // keys, 0 along an axis the point lies inside) that the filter accepts
    // (null: all), or 0xFFFF. maxDistance > 0 bounds each axis separately
    // until the first object is found; afterwards the search runs as far as
    // the best distance or the largest footprint. Ties keep the object met
    // first.
    uint32_t QueryRadius(Callback filter, void* user, float x, float y, float maxDistance = 0.0f);

    // The 16-bit key of a coordinate: trunc((v + quantum / 2) / quantum).
    uint16_t Quantise(float v) const
    {
        const float t = (v + m_HalfQuantum) * m_InvQuantum;
        if (!(t >= 0.0f))
            return 0;
        return t >= 65535.0f ? 65535 : static_cast<uint16_t>(t);
    }

    // Counts every filing, move and removal, and every Init and Free: a
    // caller that keeps answers of the index across its own work sees by it
    // whether they still hold.
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    // Whether the changes since the count `since` left every footprint
    // VisitCandidates may visit for the rectangle as it was: none of them
    // filed, moved or removed a footprint whose centre cell lies, before or
    // after, in the rectangle's centre cells, nor widened the searches (see
    // NoteFootprintSize) or emptied the index.
    bool ChangedOnlyAway(uint32_t since, const ProximityRect& rect) const;

    // --- Read access (tests, debugging) ---------------------------------------
    int32_t IsInitialised() const { return m_pNodesX != nullptr ? 1 : 0; }
    const Node* GetNodes(uint32_t axis) const { return axis == 0 ? m_pNodesX : m_pNodesY; }
    uint32_t GetNodeCount() const { return 2 * m_SlotCapacity + m_BucketsX; }
    uint32_t GetNodeCountY() const { return 2 * m_SlotCapacity + m_BucketsY; }
    uint32_t GetBuckets(uint32_t axis) const { return axis == 0 ? m_BucketsX : m_BucketsY; }
    uint32_t GetSlotCapacity() const { return m_SlotCapacity; }
    uint32_t GetIdCapacity() const { return m_IdCapacity; }
    uint32_t GetUsedSlots() const { return m_UsedSlots; }
    float GetLargestWidth() const { return m_LargestWidth; }
    float GetLargestHeight() const { return m_LargestHeight; }
    float GetBucketWidth(uint32_t axis) const { return axis == 0 ? m_BucketWidthX : m_BucketWidthY; }
    // The world units of one key: key k stands for the coordinates from
    // (k - 1/2) to (k + 1/2) quanta, up to the rounding of Quantise.
    float GetQuantum() const { return m_Quantum; }
    uint32_t GetStepLimit(uint32_t axis) const { return axis == 0 ? m_StepLimitX : m_StepLimitY; }
    // The first node of an axis list (always bucket 0's marker).
    uint16_t GetHead(uint32_t axis) const;

private:
    struct Axis {
        Node* nodes;
        uint32_t* markers;  // per bucket, its marker's node index
        uint32_t buckets;
        uint32_t stepLimit;
        uint16_t* tail;
        // Per run of keys its first node in list order, or NONE; per run a
        // bit, set while the run has a node.
        uint16_t* runHeads;
        uint64_t* runBits;
    };
    // Runs of 2^kRunShift keys: a crowd puts a handful of edges in each.
    static constexpr uint32_t kRunShift = 3;
    static constexpr uint32_t kRuns = (0xFFFFu >> kRunShift) + 1;
    static constexpr uint32_t kRunWords = (kRuns + 63) / 64;

    // The footprints of one grid cell's list that answer the rectangle and
    // were not met before, each marked met and visited; false once a visit
    // answers 0. Most footprints of a cell do not answer: that is tested
    // first, from the slot's own nodes.
    template <typename Visit>
    __attribute__((always_inline)) bool VisitCellFootprints(uint16_t head, const RectKeys& k, Visit& visit,
                                                            const uint32_t* centres)
    {
        for (uint16_t slot = head; slot != NONE; slot = m_pGridNext[slot / 2u]) {
            const uint32_t c = m_pCentreKeys[slot / 2u];
            if ((c & 0xFFFFu) - centres[0] > centres[1] || (c >> 16) - centres[2] > centres[3] || !Answers(k, slot))
                continue;
            const uint16_t id = m_pNodesX[slot].m_Owner;
            if (InX(id))
                continue;
            SetX(id);
            if (visit(id, slot) == 0)
                return false;
        }
        return true;
    }
    // The same for the footprints whose owner pass(id) lets through, asked
    // before the rectangle's test.
    // With a centre range (x0..x1, y0..y1: GetCentreKeyRange's), a footprint
    // whose centre keys lie outside it is passed over first: it cannot
    // answer.
    template <typename Pass, typename Visit>
    __attribute__((always_inline)) bool VisitCellFootprintsPassing(uint16_t head, const RectKeys& k, Pass& pass,
                                                                   Visit& visit, const uint32_t* centres = nullptr)
    {
        for (uint16_t slot = head; slot != NONE; slot = m_pGridNext[slot / 2u]) {
            if (centres != nullptr) {
                const uint32_t c = m_pCentreKeys[slot / 2u];
                if ((c & 0xFFFFu) - centres[0] > centres[1] || (c >> 16) - centres[2] > centres[3])
                    continue;
            }
            const uint16_t id = m_pNodesX[slot].m_Owner;
            if (!pass(id) || !Answers(k, slot) || InX(id))
                continue;
            SetX(id);
            if (visit(id, slot) == 0)
                return false;
        }
        return true;
    }

    RectKeys KeysOf(const ProximityRect& rect) const;
    void KeyReach(const ProximityRect& rect, RectKeys* keys) const;
    // Quantise of the coordinate clamped to 0..limit: below 0 (and a value
    // that is not a number) Quantise answers 0 as it does for 0 itself.
    uint16_t QuantiseBelow(float v, float limit) const { return Quantise(v > limit ? limit : v); }
    // The slot's footprint answers the rectangle: on each axis one of its
    // edges lies inside the range, or it spans the range: its low edge at or
    // above the reach (u, w) and below the range, its high edge beyond the
    // range up to the far reach (v, a). The edges are read from the slot's
    // nodes (a node and its partner n ^ 1).
    bool Answers(const RectKeys& k, uint16_t slot) const
    {
        const uint16_t s = slot & 0xFFFEu;
        return InKeyRange(m_pNodesX[s].m_Key, m_pNodesX[s + 1].m_Key, k.minX, k.maxX, k.u, k.v) &&
               InKeyRange(m_pNodesY[s].m_Key, m_pNodesY[s + 1].m_Key, k.minYKey, k.maxY, k.w, k.a);
    }
    static bool InKeyRange(uint16_t e0, uint16_t e1, uint16_t kMin, uint16_t kMax, uint16_t kU, uint16_t kV)
    {
        const uint16_t lo = e0 < e1 ? e0 : e1, hi = e0 < e1 ? e1 : e0;
        if ((lo >= kMin && lo <= kMax) || (hi >= kMin && hi <= kMax))
            return true;
        return lo >= kU && lo < kMin && hi > kMax && hi <= kV;
    }
    void QueryRectIn(Callback callback, void* user, const ProximityRect& rect, bool untilZero);
    // v clamped to 0..limit; a value that is not a number counts as 0.
    static float ClampTo(float v, float limit)
    {
        if (!(v >= 0.0f))
            return 0.0f;
        return v > limit ? limit : v;
    }
    // The grid of footprint centres (cells of m_GridCellKeys keys a side):
    // per cell the head of a list of slots, per slot (by slot / 2) its cell
    // and list links.
    // NoteCentreCell notes the slot's centre keys and answers their cell.
    uint32_t NoteCentreCell(uint16_t slot);
    void GridInsert(uint16_t slot);
    void GridUnlink(uint16_t slot);

    Axis GetAxis(uint32_t axis);
    // Inlined into the re-keying of a move, the index's busiest path.
    __attribute__((always_inline)) static inline void Link(Axis& a, uint16_t n, uint16_t after, uint16_t before);
    __attribute__((always_inline)) static inline void Unlink(Axis& a, uint16_t n);
    // Node n leaves run `run`: if it headed the run, the next node takes
    // the run on when it is of the run, else the run is left empty.
    __attribute__((always_inline)) static inline void LeaveRun(Axis& a, uint16_t n, uint16_t next, uint32_t run);
    void InsertThroughBucket(Axis& a, uint16_t n, uint16_t key);
    __attribute__((always_inline)) inline void Rekey(Axis& a, uint16_t n, uint16_t key);
    // The first node in list order whose key is not below the key (NONE
    // when there is none).
    __attribute__((always_inline)) static inline uint16_t FindStart(const Axis& a, uint16_t key);
    // Puts linked node n's key to `key` where it stands: its neighbours'
    // keys already bound the new key.
    static void KeyInPlace(Axis& a, uint16_t n, uint16_t key);
    uint16_t Before(const Axis& a, uint16_t start) const;
    // The y node at which QueryRect answers a slot's footprint, and whether
    // it does so walking up the rectangle's range (else walking back below
    // it, for a footprint that spans the range).
    uint16_t AnswerNodeY(const RectKeys& k, uint16_t slot, bool* upward) const;
    // Whether y node a lies before y node b in the sorted list.
    bool ListedBeforeY(uint16_t a, uint16_t b) const;
    void Footprint(const GameObject* object, uint16_t keys[4]) const;
    // Whether the object's footprint widened later searches.
    bool NoteFootprintSize(const GameObject* object);
    // Works out the reach of footprint centres (m_CentreReachX and Y) from
    // the largest footprint; see GetCentreKeyRange.
    void NoteCentreReach();
    // Notes the centre cells the latest change touched (kAnyCell: it may
    // touch any).
    void LogChange(uint32_t before, uint32_t after)
    {
        if (before == kAnyCell || after == kAnyCell) {
            m_WideChange = m_ChangeCount;
            return;
        }
        m_pCellChanges[before] = m_ChangeCount;
        m_pCellChanges[after] = m_ChangeCount;
    }
    bool ValidSlot(const GameObject* object) const;
    uint32_t QuantiseDistance(float d) const;

    // The id sets: an id is in a set while its stamp equals the set's epoch,
    // so clearing a set costs one counter step.
    void ClearSet(uint32_t& epoch);
    bool InX(uint32_t id) const { return m_pState[id].x == m_EpochX; }
    bool InY(uint32_t id) const { return m_pState[id].y == m_EpochY; }
    void SetX(uint32_t id) { m_pState[id].x = m_EpochX; }
    void SetY(uint32_t id) { m_pState[id].y = m_EpochY; }

    uint32_t m_IdCapacity = 0;
    uint32_t m_SlotCapacity = 0;
    float m_WorldWidth = 0.0f, m_WorldHeight = 0.0f;
    float m_LargestWidth = 0.0f, m_LargestHeight = 0.0f;
    float m_Quantum = 0.0f, m_HalfQuantum = 0.0f, m_InvQuantum = 0.0f;
    float m_BucketWidthX = 0.0f, m_BucketWidthY = 0.0f;
    uint32_t m_StepLimitX = 0, m_StepLimitY = 0;
    uint32_t m_BucketsX = 0, m_BucketsY = 0;
    uint32_t* m_pMarkersX = nullptr;
    uint32_t* m_pMarkersY = nullptr;
    uint32_t m_UsedSlots = 0;
    uint32_t m_ChangeCount = 0;
    // Per centre cell, the count of the latest change that touched it; the
    // count of the latest that may have touched any.
    static constexpr uint32_t kAnyCell = 0xFFFFFFFFu;
    uint32_t* m_pCellChanges = nullptr;
    uint32_t m_WideChange = 0;
    uint16_t* m_pFreeSlots = nullptr;
    Node* m_pNodesX = nullptr;
    Node* m_pNodesY = nullptr;
    uint16_t m_TailX = NONE, m_TailY = NONE;
    uint16_t* m_pRunHeadsX = nullptr;
    uint16_t* m_pRunHeadsY = nullptr;
    uint64_t* m_pRunBitsX = nullptr;
    uint64_t* m_pRunBitsY = nullptr;
    uint32_t m_LargestFootprintSquared = 0;
    // How far in keys the centre of a footprint that answers a range may lie
    // outside it, on each axis.
    uint32_t m_CentreReachX = 1, m_CentreReachY = 1;
    // Per id: its stamps in the seen-on-x and seen-on-y sets and its one-axis
    // distance, side by side.
    struct IdState {
        uint32_t x, y;
        uint32_t distance;
    };
    IdState* m_pState = nullptr;
    uint32_t m_EpochX = 0, m_EpochY = 0, m_EpochCounter = 0;
    uint32_t m_GridCellKeys = 0, m_GridColumns = 0, m_GridRows = 0;
    uint16_t* m_pGridHeads = nullptr;
    uint16_t* m_pGridNext = nullptr;
    uint16_t* m_pGridPrev = nullptr;
    uint32_t* m_pGridCellOf = nullptr;
    // Per slot (by slot / 2) its footprint's centre keys, x below y, as its
    // cell was last worked out (at every filing and move).
    uint32_t* m_pCentreKeys = nullptr;
    // The footprints filed in each block of kGridBlockSide by kGridBlockSide
    // grid cells (m_GridBlockColumns blocks a row).
    static constexpr uint32_t kGridBlockShift = 3;
    uint32_t* m_pGridBlockCounts = nullptr;
    uint32_t m_GridBlockColumns = 0;
    uint32_t GridBlockOf(uint32_t cell) const
    {
        return ((cell / m_GridColumns) >> kGridBlockShift) * m_GridBlockColumns +
               ((cell % m_GridColumns) >> kGridBlockShift);
    }
    // The answers of the walk-ordered queries in progress (visit key above
    // slot), one stretch per query; a query nested past its room walks.
    uint64_t* m_pWalkScratch = nullptr;
    uint32_t m_WalkScratchCapacity = 0, m_WalkScratchUsed = 0;
};

// The seven indices of the game, initialised at level start with the map's
// extent (InitProximityIndices) and freed at level end.
extern ProximityIndex gUnitProximity;
extern ProximityIndex gBuildingProximity;
extern ProximityIndex gVisualBuildingProximity;
extern ProximityIndex gWorldObjectProximity;
extern ProximityIndex gMagicObjectProximity;
extern ProximityIndex gVisualObjectProximity;
extern ProximityIndex gGoalMarkerProximity;
void InitProximityIndices(float worldWidth, float worldHeight);
void FreeProximityIndices();
