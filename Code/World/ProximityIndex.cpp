#include "World/ProximityIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "World/GameObject.h"
#include "z_standard/Z_Memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr float kUnitGridCellSize = 2.0f;
}

ProximityIndex gUnitProximity;
ProximityIndex gBuildingProximity;
ProximityIndex gVisualBuildingProximity;
ProximityIndex gWorldObjectProximity;
ProximityIndex gMagicObjectProximity;
ProximityIndex gVisualObjectProximity;
ProximityIndex gGoalMarkerProximity;

void InitProximityIndices(float worldWidth, float worldHeight)
{
    // Units crowd: their nearest-first searches pass over more of a finer grid.
    gUnitProximity.Init(worldWidth, worldHeight, 5.0f, 2000, 2000, kUnitGridCellSize);
    gBuildingProximity.Init(worldWidth, worldHeight, 10.0f, 500, 500);
    gVisualBuildingProximity.Init(worldWidth, worldHeight, 10.0f, 500, 500);
    gWorldObjectProximity.Init(worldWidth, worldHeight, 5.0f, 4000, 2000);
    gMagicObjectProximity.Init(worldWidth, worldHeight, 5.0f, 4000, 1000);
    gVisualObjectProximity.Init(worldWidth, worldHeight, 5.0f, 4000, 1000);
    gGoalMarkerProximity.Init(worldWidth, worldHeight, 5.0f, 2000, 2000);
}

void FreeProximityIndices()
{
    gUnitProximity.Free();
    gBuildingProximity.Free();
    gVisualBuildingProximity.Free();
    gWorldObjectProximity.Free();
    gMagicObjectProximity.Free();
    gVisualObjectProximity.Free();
    gGoalMarkerProximity.Free();
}

namespace {

constexpr uint32_t kMaxBuckets = 4096;
// Walk-ordered queries in progress at once (a callback's own queries) that
// the scratch space holds before a nested one walks the lists.
constexpr uint32_t kWalkScratchDepth = 16;

// v clamped to 0..limit; a value that is no number counts as 0.
float Clamp(float v, float limit)
{
    if (!(v >= 0.0f))
        return 0.0f;
    return v > limit ? limit : v;
}

#if defined(__SSE2__)
// Four keys at once, each lane as QuantiseBelow(v, limit) makes it with
// the index's half quantum and inverse quantum: min(limit, v) keeps a lane
// that is no number, and the floor at 0 below takes it to key 0 as
// Quantise does; the same single-precision add and multiply, then the cap
// at 65,535 and truncation.
inline __m128i QuantiseBelow4(__m128 v, __m128 limit, __m128 half, __m128 inv)
{
    __m128 t = _mm_mul_ps(_mm_add_ps(_mm_min_ps(limit, v), half), inv);
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
    return _mm_cvttps_epi32(t);
}
#endif

uint32_t BucketCount(float world, float bucketSize)
{
    if (!(bucketSize > 0.0f))
        return kMaxBuckets;
    const float n = world / bucketSize;
    if (!(n < static_cast<float>(kMaxBuckets - 1)))
        return kMaxBuckets;
    const uint32_t b = static_cast<uint32_t>(n > 0.0f ? n : 0.0f) + 1;
    return b < 2 ? 2 : b;
}

}  // namespace

ProximityIndex::~ProximityIndex()
{
    Free();
}

void ProximityIndex::Free()
{
    // Emptied (and on Init refilled from nothing): nothing kept from before
    // holds.
    ++m_ChangeCount;
    m_WideChange = m_ChangeCount;
    Z_Free(m_pMarkersX);
    Z_Free(m_pMarkersY);
    Z_Free(m_pFreeSlots);
    Z_Free(m_pNodesX);
    Z_Free(m_pNodesY);
    Z_Free(m_pRunHeadsX);
    Z_Free(m_pRunHeadsY);
    Z_Free(m_pRunBitsX);
    Z_Free(m_pRunBitsY);
    m_pRunHeadsX = m_pRunHeadsY = nullptr;
    m_pRunBitsX = m_pRunBitsY = nullptr;
    Z_Free(m_pState);
    Z_Free(m_pGridHeads);
    Z_Free(m_pGridNext);
    Z_Free(m_pGridPrev);
    Z_Free(m_pGridCellOf);
    Z_Free(m_pCentreKeys);
    m_pCentreKeys = nullptr;
    Z_Free(m_pCellChanges);
    m_pCellChanges = nullptr;
    Z_Free(m_pGridBlockCounts);
    m_pGridBlockCounts = nullptr;
    m_GridBlockColumns = 0;
    Z_Free(m_pWalkScratch);
    m_pWalkScratch = nullptr;
    m_WalkScratchCapacity = m_WalkScratchUsed = 0;
    m_pGridHeads = m_pGridNext = m_pGridPrev = nullptr;
    m_pGridCellOf = nullptr;
    m_GridCellKeys = m_GridColumns = m_GridRows = 0;
    m_pMarkersX = m_pMarkersY = nullptr;
    m_pFreeSlots = nullptr;
    m_pNodesX = m_pNodesY = nullptr;
    m_pState = nullptr;
    m_IdCapacity = m_SlotCapacity = 0;
    m_WorldWidth = m_WorldHeight = 0.0f;
    m_LargestWidth = m_LargestHeight = 0.0f;
    m_Quantum = m_HalfQuantum = m_InvQuantum = 0.0f;
    NoteCentreReach();
    m_BucketWidthX = m_BucketWidthY = 0.0f;
    m_StepLimitX = m_StepLimitY = 0;
    m_BucketsX = m_BucketsY = 0;
    m_UsedSlots = 0;
    m_TailX = m_TailY = NONE;
    m_LargestFootprintSquared = 0;
    m_EpochX = m_EpochY = m_EpochCounter = 0;
}

// A distance in keys; one beyond the map saturates (no key gap exceeds it).
uint32_t ProximityIndex::QuantiseDistance(float d) const
{
    const float t = (d + m_HalfQuantum) * m_InvQuantum;
    if (!(t >= 0.0f))
        return 0;
    return t >= 65535.0f ? 65535u : static_cast<uint32_t>(t);
}

void ProximityIndex::Init(float worldWidth, float worldHeight, float bucketSize, uint32_t idCapacity,
                          uint32_t slotCapacity, float gridCellSize)
{
    Free();
    if (!(worldWidth > 0.0f))
        worldWidth = 1.0f;
    if (!(worldHeight > 0.0f))
        worldHeight = 1.0f;
    m_WorldWidth = worldWidth;
    m_WorldHeight = worldHeight;
    m_BucketsX = BucketCount(worldWidth, bucketSize);
    m_BucketsY = BucketCount(worldHeight, bucketSize);
    // Node indices and ids are 16-bit, 0xFFFF meaning none.
    const uint32_t maxBuckets = m_BucketsX > m_BucketsY ? m_BucketsX : m_BucketsY;
    const uint32_t slotLimit = (0xFFFEu - maxBuckets) / 2;
    m_SlotCapacity = slotCapacity < slotLimit ? slotCapacity : slotLimit;
    m_IdCapacity = idCapacity < 0xFFFFu ? idCapacity : 0xFFFFu;

    m_Quantum = (worldWidth > worldHeight ? worldWidth : worldHeight) / 65535.0f;
    m_HalfQuantum = m_Quantum / 2.0f;
    m_InvQuantum = 1.0f / m_Quantum;
    NoteCentreReach();
    m_BucketWidthX = worldWidth / static_cast<float>(m_BucketsX - 1);
    m_BucketWidthY = worldHeight / static_cast<float>(m_BucketsY - 1);
    m_StepLimitX = Quantise(m_BucketWidthX);
    m_StepLimitY = Quantise(m_BucketWidthY);

    m_pFreeSlots = static_cast<uint16_t*>(Z_Alloc((m_SlotCapacity + 1) * sizeof(uint16_t)));
    for (uint32_t i = 0; i < m_SlotCapacity; ++i)
        m_pFreeSlots[i] = static_cast<uint16_t>(2 * i);
    m_UsedSlots = 0;

    for (uint32_t axis = 0; axis < 2; ++axis) {
        const uint32_t buckets = axis == 0 ? m_BucketsX : m_BucketsY;
        const float width = axis == 0 ? m_BucketWidthX : m_BucketWidthY;
        const uint32_t count = 2 * m_SlotCapacity + buckets;
        Node* nodes = static_cast<Node*>(Z_Alloc(count * sizeof(Node)));
        uint32_t* markers = static_cast<uint32_t*>(Z_Alloc(buckets * sizeof(uint32_t)));
        uint16_t* runHeads = static_cast<uint16_t*>(Z_Alloc(kRuns * sizeof(uint16_t)));
        uint64_t* runBits = static_cast<uint64_t*>(Z_Calloc(kRunWords, sizeof(uint64_t)));
        for (uint32_t r = 0; r < kRuns; ++r)
            runHeads[r] = NONE;
        for (uint32_t i = 0; i < 2 * m_SlotCapacity; ++i)
            nodes[i] = Node{MARKER, 0, NONE, NONE};
        const uint32_t first = 2 * m_SlotCapacity;
        for (uint32_t i = 0; i < buckets; ++i) {
            const uint32_t n = first + i;
            markers[i] = n;
            nodes[n].m_Owner = MARKER;
            nodes[n].m_Key = Quantise(static_cast<float>(i) * width);
            nodes[n].m_Prev = i == 0 ? NONE : static_cast<uint16_t>(n - 1);
            nodes[n].m_Next = i + 1 == buckets ? NONE : static_cast<uint16_t>(n + 1);
            // The markers are listed by rising key: the first of a run heads it.
            const uint32_t run = nodes[n].m_Key >> kRunShift;
            if (runHeads[run] == NONE) {
                runHeads[run] = static_cast<uint16_t>(n);
                runBits[run / 64] |= uint64_t{1} << (run % 64);
            }
        }
        if (axis == 0) {
            m_pNodesX = nodes;
            m_pMarkersX = markers;
            m_pRunHeadsX = runHeads;
            m_pRunBitsX = runBits;
            m_TailX = static_cast<uint16_t>(first + buckets - 1);
        } else {
            m_pNodesY = nodes;
            m_pMarkersY = markers;
            m_pRunHeadsY = runHeads;
            m_pRunBitsY = runBits;
            m_TailY = static_cast<uint16_t>(first + buckets - 1);
        }
    }

    m_pState = static_cast<IdState*>(Z_Calloc(m_IdCapacity + 1, sizeof(IdState)));
    m_EpochCounter = 0;
    m_EpochX = m_EpochY = 0;

    m_GridCellKeys = QuantiseDistance(gridCellSize);
    if (m_GridCellKeys == 0)
        m_GridCellKeys = 1;
    m_GridColumns = Quantise(worldWidth) / m_GridCellKeys + 1;
    m_GridRows = Quantise(worldHeight) / m_GridCellKeys + 1;
    const uint32_t cells = m_GridColumns * m_GridRows;
    m_pGridHeads = static_cast<uint16_t*>(Z_Alloc(cells * sizeof(uint16_t)));
    for (uint32_t i = 0; i < cells; ++i)
        m_pGridHeads[i] = NONE;
    m_pGridNext = static_cast<uint16_t*>(Z_Alloc((m_SlotCapacity + 1) * sizeof(uint16_t)));
    m_pGridPrev = static_cast<uint16_t*>(Z_Alloc((m_SlotCapacity + 1) * sizeof(uint16_t)));
    m_pGridCellOf = static_cast<uint32_t*>(Z_Alloc((m_SlotCapacity + 1) * sizeof(uint32_t)));
    m_pCentreKeys = static_cast<uint32_t*>(Z_Calloc(m_SlotCapacity + 1, sizeof(uint32_t)));
    m_pCellChanges = static_cast<uint32_t*>(Z_Alloc(cells * sizeof(uint32_t)));
    for (uint32_t i = 0; i < cells; ++i)
        m_pCellChanges[i] = m_ChangeCount;
    m_WideChange = m_ChangeCount;
    m_GridBlockColumns = (m_GridColumns >> kGridBlockShift) + 1;
    m_pGridBlockCounts = static_cast<uint32_t*>(
        Z_Calloc(m_GridBlockColumns * ((m_GridRows >> kGridBlockShift) + 1), sizeof(uint32_t)));
    m_WalkScratchCapacity = kWalkScratchDepth * m_SlotCapacity;
    m_pWalkScratch = static_cast<uint64_t*>(Z_Alloc((m_WalkScratchCapacity + 1) * sizeof(uint64_t)));
    m_WalkScratchUsed = 0;
}

// --- The grid of footprint centres -------------------------------------------------------

uint32_t ProximityIndex::NoteCentreCell(uint16_t slot)
{
    const uint32_t kx = (static_cast<uint32_t>(m_pNodesX[slot].m_Key) + m_pNodesX[slot + 1].m_Key) / 2;
    const uint32_t ky = (static_cast<uint32_t>(m_pNodesY[slot].m_Key) + m_pNodesY[slot + 1].m_Key) / 2;
    m_pCentreKeys[slot / 2u] = kx | (ky << 16);
    uint32_t cx = kx / m_GridCellKeys, cy = ky / m_GridCellKeys;
    if (cx >= m_GridColumns)
        cx = m_GridColumns - 1;
    if (cy >= m_GridRows)
        cy = m_GridRows - 1;
    return cy * m_GridColumns + cx;
}

void ProximityIndex::GridInsert(uint16_t slot)
{
    const uint32_t j = slot / 2u, cell = NoteCentreCell(slot);
    const uint16_t head = m_pGridHeads[cell];
    m_pGridCellOf[j] = cell;
    ++m_pGridBlockCounts[GridBlockOf(cell)];
    m_pGridPrev[j] = NONE;
    m_pGridNext[j] = head;
    if (head != NONE)
        m_pGridPrev[head / 2u] = slot;
    m_pGridHeads[cell] = slot;
}

void ProximityIndex::GridUnlink(uint16_t slot)
{
    const uint32_t j = slot / 2u;
    const uint16_t prev = m_pGridPrev[j], next = m_pGridNext[j];
    --m_pGridBlockCounts[GridBlockOf(m_pGridCellOf[j])];
    if (prev != NONE)
        m_pGridNext[prev / 2u] = next;
    else
        m_pGridHeads[m_pGridCellOf[j]] = next;
    if (next != NONE)
        m_pGridPrev[next / 2u] = prev;
}

uint16_t ProximityIndex::GetHead(uint32_t axis) const
{
    if (!IsInitialised())
        return NONE;
    return static_cast<uint16_t>(axis == 0 ? m_pMarkersX[0] : m_pMarkersY[0]);
}

ProximityIndex::Axis ProximityIndex::GetAxis(uint32_t axis)
{
    if (axis == 0)
        return Axis{m_pNodesX, m_pMarkersX, m_BucketsX, m_StepLimitX, &m_TailX, m_pRunHeadsX, m_pRunBitsX};
    return Axis{m_pNodesY, m_pMarkersY, m_BucketsY, m_StepLimitY, &m_TailY, m_pRunHeadsY, m_pRunBitsY};
}

void ProximityIndex::ClearSet(uint32_t& epoch)
{
    if (++m_EpochCounter == 0) {
        // The stamps wrapped: start them again from nothing.
        std::memset(m_pState, 0, (m_IdCapacity + 1) * sizeof(IdState));
        m_EpochX = m_EpochY = 0;
        m_EpochCounter = 1;
    }
    epoch = m_EpochCounter;
}

// Links n, its key set, between after and before (either may be NONE).
void ProximityIndex::Link(Axis& a, uint16_t n, uint16_t after, uint16_t before)
{
    Node* nodes = a.nodes;
    nodes[n].m_Prev = after;
    nodes[n].m_Next = before;
    if (after != NONE)
        nodes[after].m_Next = n;
    if (before != NONE)
        nodes[before].m_Prev = n;
    else
        *a.tail = n;
    // Behind a node of another run (or first of all), n heads its own.
    const uint32_t run = nodes[n].m_Key >> kRunShift;
    if (after == NONE || (nodes[after].m_Key >> kRunShift) != run) {
        a.runHeads[run] = n;
        a.runBits[run / 64] |= uint64_t{1} << (run % 64);
    }
}

void ProximityIndex::LeaveRun(Axis& a, uint16_t n, uint16_t next, uint32_t run)
{
    if (a.runHeads[run] != n)
        return;
    if (next != NONE && (a.nodes[next].m_Key >> kRunShift) == run) {
        a.runHeads[run] = next;
    } else {
        a.runHeads[run] = NONE;
        a.runBits[run / 64] &= ~(uint64_t{1} << (run % 64));
    }
}

void ProximityIndex::Unlink(Axis& a, uint16_t n)
{
    Node* nodes = a.nodes;
    const uint16_t p = nodes[n].m_Prev;
    const uint16_t x = nodes[n].m_Next;
    if (p != NONE)
        nodes[p].m_Next = x;
    if (x != NONE)
        nodes[x].m_Prev = p;
    else
        *a.tail = p;
    nodes[n].m_Prev = nodes[n].m_Next = NONE;
    LeaveRun(a, n, x, nodes[n].m_Key >> kRunShift);
}

void ProximityIndex::KeyInPlace(Axis& a, uint16_t n, uint16_t key)
{
    Node* nodes = a.nodes;
    const uint32_t from = nodes[n].m_Key >> kRunShift, to = static_cast<uint32_t>(key) >> kRunShift;
    nodes[n].m_Key = key;
    if (from == to)
        return;
    const uint16_t p = nodes[n].m_Prev, x = nodes[n].m_Next;
    LeaveRun(a, n, x, from);
    if (p == NONE || (nodes[p].m_Key >> kRunShift) != to) {
        a.runHeads[to] = n;
        a.runBits[to / 64] |= uint64_t{1} << (to % 64);
    }
}

// In front of the nodes that already have the key (a key of 0 right after
// the first marker) at or after the key's bucket marker: in front of the
// marker itself when it has the key, as nodes listed before it may too.
void ProximityIndex::InsertThroughBucket(Axis& a, uint16_t n, uint16_t key)
{
    a.nodes[n].m_Key = key;
    if (key == 0) {
        const uint16_t first = static_cast<uint16_t>(a.markers[0]);
        Link(a, n, first, a.nodes[first].m_Next);
        return;
    }
    const uint32_t bucket = static_cast<uint32_t>(key) * (a.buckets - 1) / 65535u;
    const uint16_t marker = static_cast<uint16_t>(a.markers[bucket]);
    const uint16_t cur = a.nodes[marker].m_Key >= key ? marker : FindStart(a, key);
    Link(a, n, cur != NONE ? a.nodes[cur].m_Prev : *a.tail, cur);
}

void ProximityIndex::Rekey(Axis& a, uint16_t n, uint16_t key)
{
    Node* nodes = a.nodes;
    const uint16_t old = nodes[n].m_Key;
    const uint16_t p = nodes[n].m_Prev;
    const uint16_t x = nodes[n].m_Next;
    // The list stays sorted, so a short move's walk from where the node
    // stood ends where the search from the new key's run does: a short way
    // left behind the nodes of the new key (in front of the first node of a
    // higher key), a short way right in front of them. A key that does not
    // rise still lies at or below the next node's, one that rises at or
    // above the previous node's: one neighbour tells whether the node keeps
    // its place.
    uint16_t cur;
    if (key <= old) {
        if (p == NONE || key >= nodes[p].m_Key) {
            KeyInPlace(a, n, key);
            return;
        }
        Unlink(a, n);
        if (static_cast<uint32_t>(old - key) > a.stepLimit) {
            InsertThroughBucket(a, n, key);
            return;
        }
        cur = FindStart(a, static_cast<uint16_t>(key + 1));
    } else {
        if (x == NONE || nodes[x].m_Key >= key) {
            KeyInPlace(a, n, key);
            return;
        }
        Unlink(a, n);
        if (static_cast<uint32_t>(key - old) > a.stepLimit) {
            InsertThroughBucket(a, n, key);
            return;
        }
        cur = FindStart(a, key);
    }
    nodes[n].m_Key = key;
    Link(a, n, cur != NONE ? nodes[cur].m_Prev : *a.tail, cur);
}

// The list is sorted: the first node not below the key is the first such of
// the key's run, or else the head of the next run that has a node.
uint16_t ProximityIndex::FindStart(const Axis& a, uint16_t key)
{
    const Node* nodes = a.nodes;
    uint32_t run = static_cast<uint32_t>(key) >> kRunShift;
    uint16_t m = a.runHeads[run];
    if (m != NONE) {
        while (m != NONE && nodes[m].m_Key < key)
            m = nodes[m].m_Next;
        return m;
    }
    uint32_t word = run / 64;
    uint64_t bits = a.runBits[word] & (~uint64_t{1} << (run % 64));
    while (bits == 0) {
        if (++word == kRunWords)
            return NONE;
        bits = a.runBits[word];
    }
    run = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
    return a.runHeads[run];
}

// The node before a start node; the list's last node when the start is NONE.
uint16_t ProximityIndex::Before(const Axis& a, uint16_t start) const
{
    return start != NONE ? a.nodes[start].m_Prev : *a.tail;
}

void ProximityIndex::Footprint(const GameObject* o, uint16_t keys[4]) const
{
    const float hx = o->m_FootprintHalfExtents.x, hy = o->m_FootprintHalfExtents.y;
#if defined(__SSE2__)
    // p - h is p + (-h) to the bit; the floor at 0 then the cap at the
    // map's side is Clamp (a lane that is no number, or -0, gives the key
    // of 0).
    const __m128 edges = _mm_add_ps(_mm_setr_ps(o->m_Position.x, o->m_Position.x, o->m_Position.y, o->m_Position.y),
                                    _mm_setr_ps(-hx, hx, -hy, hy));
    alignas(16) int32_t q[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(q),
                    QuantiseBelow4(_mm_max_ps(edges, _mm_setzero_ps()),
                                   _mm_setr_ps(m_WorldWidth, m_WorldWidth, m_WorldHeight, m_WorldHeight),
                                   _mm_set1_ps(m_HalfQuantum), _mm_set1_ps(m_InvQuantum)));
    for (uint32_t i = 0; i < 4; ++i)
        keys[i] = static_cast<uint16_t>(q[i]);
#else
    keys[0] = Quantise(Clamp(o->m_Position.x - hx, m_WorldWidth));
    keys[1] = Quantise(Clamp(o->m_Position.x + hx, m_WorldWidth));
    keys[2] = Quantise(Clamp(o->m_Position.y - hy, m_WorldHeight));
    keys[3] = Quantise(Clamp(o->m_Position.y + hy, m_WorldHeight));
#endif
}

bool ProximityIndex::NoteFootprintSize(const GameObject* o)
{
    const float w = 2.0f * o->m_FootprintHalfExtents.x;
    const float h = 2.0f * o->m_FootprintHalfExtents.y;
    if (w > m_LargestWidth || h > m_LargestHeight) {
        if (w > m_LargestWidth)
            m_LargestWidth = w;
        if (h > m_LargestHeight)
            m_LargestHeight = h;
        const uint32_t kw = QuantiseDistance(m_LargestWidth);
        const uint32_t kh = QuantiseDistance(m_LargestHeight);
        m_LargestFootprintSquared = kw > kh ? kw * kw : kh * kh;
        NoteCentreReach();
        return true;
    }
    return false;
}

bool ProximityIndex::ValidSlot(const GameObject* o) const
{
    const uint32_t s = o->m_ProximitySlot;
    return IsInitialised() && s < 2 * m_SlotCapacity && (s & 1) == 0 && m_pNodesX[s].m_Owner != MARKER;
}

int32_t ProximityIndex::AddObject(GameObject* object, uint32_t id)
{
    if (!IsInitialised() || m_UsedSlots >= m_SlotCapacity || id >= m_IdCapacity)
        return 0;
    const uint16_t s = m_pFreeSlots[m_UsedSlots++];
    ++m_ChangeCount;
    uint16_t keys[4];
    Footprint(object, keys);
    Axis ax = GetAxis(0), ay = GetAxis(1);
    const uint16_t owner = static_cast<uint16_t>(id);
    ax.nodes[s].m_Owner = ax.nodes[s + 1].m_Owner = owner;
    ay.nodes[s].m_Owner = ay.nodes[s + 1].m_Owner = owner;
    InsertThroughBucket(ax, s, keys[0]);
    InsertThroughBucket(ax, static_cast<uint16_t>(s + 1), keys[1]);
    InsertThroughBucket(ay, s, keys[2]);
    InsertThroughBucket(ay, static_cast<uint16_t>(s + 1), keys[3]);
    object->m_ProximitySlot = s;
    const bool widened = NoteFootprintSize(object);
    GridInsert(s);
    const uint32_t cell = widened ? kAnyCell : m_pGridCellOf[s / 2u];
    LogChange(cell, cell);
    return 1;
}

void ProximityIndex::RemoveObject(GameObject* object)
{
    if (!ValidSlot(object))
        return;
    const uint16_t s = static_cast<uint16_t>(object->m_ProximitySlot);
    ++m_ChangeCount;
    LogChange(m_pGridCellOf[s / 2u], m_pGridCellOf[s / 2u]);
    GridUnlink(s);
    Axis ax = GetAxis(0), ay = GetAxis(1);
    for (Axis* a : {&ax, &ay})
        for (uint16_t n : {s, static_cast<uint16_t>(s + 1)}) {
            Unlink(*a, n);
            a->nodes[n].m_Owner = MARKER;
            a->nodes[n].m_Key = 0;
        }
    m_pFreeSlots[--m_UsedSlots] = s;
    object->m_ProximitySlot = NO_PROXIMITY_SLOT;
}

void ProximityIndex::MoveObject(GameObject* object)
{
    if (!ValidSlot(object))
        return;
    const uint16_t s = static_cast<uint16_t>(object->m_ProximitySlot);
    ++m_ChangeCount;
    const uint32_t before = m_pGridCellOf[s / 2u];
    uint16_t keys[4];
    Footprint(object, keys);
    Axis ax = GetAxis(0), ay = GetAxis(1);
    Rekey(ax, s, keys[0]);
    Rekey(ax, static_cast<uint16_t>(s + 1), keys[1]);
    Rekey(ay, s, keys[2]);
    Rekey(ay, static_cast<uint16_t>(s + 1), keys[3]);
    if (NoteCentreCell(s) != m_pGridCellOf[s / 2u]) {
        GridUnlink(s);
        GridInsert(s);
    }
    // A footprint that grew on the move widens later searches as one added
    // at that size would, so that no query misses it.
    if (NoteFootprintSize(object))
        LogChange(kAnyCell, kAnyCell);
    else
        LogChange(before, m_pGridCellOf[s / 2u]);
}

bool ProximityIndex::ChangedOnlyAway(uint32_t since, const ProximityRect& rect) const
{
    const uint32_t changes = m_ChangeCount - since;
    if (changes == 0)
        return true;
    if (!IsInitialised() || changes >= 0x80000000u)
        return false;
    // Whether the change counted `at` came after `since`.
    const auto after = [&](uint32_t at) { return at - since - 1u < changes; };
    if (after(m_WideChange))
        return false;
    uint32_t x0, x1, y0, y1;
    GetCentreCellRange(KeysOf(rect), &x0, &x1, &y0, &y1);
    for (uint32_t cy = y0; cy <= y1; ++cy)
        for (uint32_t cx = x0; cx <= x1; ++cx)
            if (after(m_pCellChanges[cy * m_GridColumns + cx]))
                return false;
    return true;
}

void ProximityIndex::QueryRect(Callback callback, void* user, const ProximityRect& rect)
{
    QueryRectIn(callback, user, rect, false);
}

void ProximityIndex::QueryRectInWalkOrder(Callback callback, void* user, const ProximityRect& rect, Callback keep)
{
    QueryRectInWalkOrderKept(callback, user, rect,
                             [keep, user](uint32_t id) { return keep == nullptr || keep(id, user) != 0; });
}

void ProximityIndex::QueryRectUntil(Callback callback, void* user, const ProximityRect& rect)
{
    QueryRectIn(callback, user, rect, true);
}

ProximityIndex::RectKeys ProximityIndex::KeysOf(const ProximityRect& rect) const
{
    RectKeys k;
    const float minY = rect.y0 < rect.y1 ? rect.y0 : rect.y1;
    k.minY = Clamp(minY, m_WorldHeight);
#if defined(__SSE2__)
    // Lanes x, y, x reach, y reach: the low ends are min(p, q) (p < q ? p :
    // q), the high ends max(q, p) (q > p ? q : p), as the scalar picks and
    // swaps below make them.
    const __m128 p = _mm_setr_ps(rect.x0, rect.y0, rect.x0 + m_LargestWidth, rect.y0 + m_LargestHeight);
    const __m128 q = _mm_setr_ps(rect.x1, rect.y1, rect.x1 - m_LargestWidth, rect.y1 - m_LargestHeight);
    const __m128 limit = _mm_setr_ps(m_WorldWidth, m_WorldHeight, m_WorldWidth, m_WorldHeight);
    const __m128 half = _mm_set1_ps(m_HalfQuantum), inv = _mm_set1_ps(m_InvQuantum);
    alignas(16) int32_t lo[4], hi[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), QuantiseBelow4(_mm_min_ps(p, q), limit, half, inv));
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), QuantiseBelow4(_mm_max_ps(q, p), limit, half, inv));
    k.minX = static_cast<uint16_t>(lo[0]);
    k.maxX = static_cast<uint16_t>(hi[0]);
    k.minYKey = static_cast<uint16_t>(lo[1]);
    k.maxY = static_cast<uint16_t>(hi[1]);
    k.u = static_cast<uint16_t>(lo[2]);
    k.v = static_cast<uint16_t>(hi[2]);
    k.w = static_cast<uint16_t>(lo[3]);
    k.a = static_cast<uint16_t>(hi[3]);
    return k;
#else
    k.minX = QuantiseBelow(rect.x0 < rect.x1 ? rect.x0 : rect.x1, m_WorldWidth);
    k.maxX = QuantiseBelow(rect.x0 < rect.x1 ? rect.x1 : rect.x0, m_WorldWidth);
    k.minYKey = QuantiseBelow(minY, m_WorldHeight);
    k.maxY = QuantiseBelow(rect.y0 < rect.y1 ? rect.y1 : rect.y0, m_WorldHeight);
    KeyReach(rect, &k);
    return k;
#endif
}

void ProximityIndex::KeyReach(const ProximityRect& rect, RectKeys* k) const
{
    // The reach of footprints that span a range without an edge inside it,
    // from the rectangle in its own order.
#if defined(__SSE2__)
    // Lanes x, y: u = min(x0 + width, x1 - width) (the swap below), v the max.
    const __m128 p = _mm_setr_ps(rect.x0 + m_LargestWidth, rect.y0 + m_LargestHeight, 0.0f, 0.0f);
    const __m128 q = _mm_setr_ps(rect.x1 - m_LargestWidth, rect.y1 - m_LargestHeight, 0.0f, 0.0f);
    const __m128 limit = _mm_setr_ps(m_WorldWidth, m_WorldHeight, m_WorldWidth, m_WorldHeight);
    const __m128 half = _mm_set1_ps(m_HalfQuantum), inv = _mm_set1_ps(m_InvQuantum);
    alignas(16) int32_t lo[4], hi[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), QuantiseBelow4(_mm_min_ps(p, q), limit, half, inv));
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), QuantiseBelow4(_mm_max_ps(q, p), limit, half, inv));
    k->u = static_cast<uint16_t>(lo[0]);
    k->v = static_cast<uint16_t>(hi[0]);
    k->w = static_cast<uint16_t>(lo[1]);
    k->a = static_cast<uint16_t>(hi[1]);
#else
    float u = rect.x1 - m_LargestWidth, v = rect.x0 + m_LargestWidth;
    if (u > v) {
        const float t = u;
        u = v;
        v = t;
    }
    float w = rect.y1 - m_LargestHeight, a = rect.y0 + m_LargestHeight;
    if (w > a) {
        const float t = w;
        w = a;
        a = t;
    }
    k->u = QuantiseBelow(u, m_WorldWidth);
    k->v = QuantiseBelow(v, m_WorldWidth);
    k->w = QuantiseBelow(w, m_WorldHeight);
    k->a = QuantiseBelow(a, m_WorldHeight);
#endif
}

ProximityIndex::RectKeys ProximityIndex::GetRectKeysLike(const ProximityRect& rect, const ProximityIndex& other,
                                                         const RectKeys& otherKeys) const
{
    if (other.m_WorldWidth != m_WorldWidth || other.m_WorldHeight != m_WorldHeight || other.m_Quantum != m_Quantum ||
        other.m_HalfQuantum != m_HalfQuantum || other.m_InvQuantum != m_InvQuantum)
        return KeysOf(rect);
    RectKeys k = otherKeys;
    KeyReach(rect, &k);
    return k;
}

void ProximityIndex::QueryRectIn(Callback callback, void* user, const ProximityRect& rect, bool untilZero)
{
    if (!IsInitialised())
        return;
    const Axis ay = GetAxis(1);
    const RectKeys k = KeysOf(rect);
    // The x test of Answers; the y walk below gives the order of the answers.
    const Node* nx = m_pNodesX;
    auto inXRange = [&](uint16_t node) {
        return InKeyRange(nx[node & ~1u].m_Key, nx[node | 1u].m_Key, k.minX, k.maxX, k.u, k.v);
    };

    // The x set now marks the ids already answered.
    ClearSet(m_EpochX);
    ClearSet(m_EpochY);
    const Node* ny = ay.nodes;
    const uint16_t t = FindStart(ay, k.minYKey);
    uint16_t n;
    for (n = t; n != NONE && ny[n].m_Key <= k.maxY; n = ny[n].m_Next) {
        const uint16_t id = ny[n].m_Owner;
        if (id != MARKER && !InX(id) && inXRange(n)) {
            SetX(id);
            if (callback(id, user) == 0 && untilZero)
                return;
        }
    }
    for (; n != NONE && ny[n].m_Key <= k.a; n = ny[n].m_Next)
        if (ny[n].m_Owner != MARKER)
            SetY(ny[n].m_Owner);
    for (n = Before(ay, t); n != NONE && ny[n].m_Key >= k.w; n = ny[n].m_Prev) {
        const uint16_t id = ny[n].m_Owner;
        if (id != MARKER && InY(id) && !InX(id) && inXRange(n)) {
            SetX(id);
            if (callback(id, user) == 0 && untilZero)
                return;
        }
    }
}

bool ProximityIndex::ListedBeforeY(uint16_t a, uint16_t b) const
{
    const Node* ny = m_pNodesY;
    if (ny[a].m_Key != ny[b].m_Key)
        return ny[a].m_Key < ny[b].m_Key;
    // Equal keys keep the order they were filed in: walk the run.
    for (uint16_t n = ny[a].m_Next; n != NONE && ny[n].m_Key == ny[a].m_Key; n = ny[n].m_Next)
        if (n == b)
            return true;
    return false;
}

uint16_t ProximityIndex::AnswerNodeY(const RectKeys& k, uint16_t slot, bool* upward) const
{
    const uint16_t s = slot & 0xFFFEu;
    const Node* ny = m_pNodesY;
    const bool in0 = ny[s].m_Key >= k.minYKey && ny[s].m_Key <= k.maxY;
    const bool in1 = ny[s + 1].m_Key >= k.minYKey && ny[s + 1].m_Key <= k.maxY;
    *upward = in0 || in1;
    if (in0 && in1)
        return ListedBeforeY(s, s + 1) ? s : static_cast<uint16_t>(s + 1);
    if (in0 || in1)
        return in0 ? s : static_cast<uint16_t>(s + 1);
    // Spanning the range: met walking back from below it.
    return ny[s].m_Key < k.minYKey ? s : static_cast<uint16_t>(s + 1);
}

bool ProximityIndex::VisitsBefore(const RectKeys& keys, uint16_t slotA, uint16_t slotB) const
{
    // QueryRectIn answers each footprint at its first node in the range on
    // the walk up, then those spanning the range walking back below it.
    bool upA = false, upB = false;
    const uint16_t a = AnswerNodeY(keys, slotA, &upA), b = AnswerNodeY(keys, slotB, &upB);
    if (upA != upB)
        return upA;
    return upA ? ListedBeforeY(a, b) : ListedBeforeY(b, a);
}

uint32_t ProximityIndex::VisitOrderKey(const RectKeys& keys, uint16_t slot) const
{
    // The walk up meets its answers by rising key, the walk back below the
    // range meets the spanning ones by falling key.
    bool up = false;
    const uint32_t key = m_pNodesY[AnswerNodeY(keys, slot, &up)].m_Key;
    return up ? key : 0x10000u + (0xFFFFu - key);
}

void ProximityIndex::GetFootprintCentreKeys(uint16_t slot, uint32_t* kx, uint32_t* ky) const
{
    const uint16_t s = slot & 0xFFFEu;
    *kx = (static_cast<uint32_t>(m_pNodesX[s].m_Key) + m_pNodesX[s + 1].m_Key) / 2;
    *ky = (static_cast<uint32_t>(m_pNodesY[s].m_Key) + m_pNodesY[s + 1].m_Key) / 2;
}

void ProximityIndex::GetCentreKeyRange(const ProximityRect& rect, uint32_t* x0, uint32_t* x1, uint32_t* y0,
                                       uint32_t* y1) const
{
    GetCentreKeyRange(KeysOf(rect), x0, x1, y0, y1);
}

void ProximityIndex::NoteCentreReach()
{
    // A footprint that answers reaches into the range: its low edge key lo
    // is at most the range's high key, its high edge key hi at least the
    // range's low key, so its centre key (lo + hi) / 2 lies within
    // ceil((hi - lo) / 2) of the range. Its keys lie at most the largest
    // footprint's distance in keys + 2 apart (each edge rounds on its own),
    // so half of that distance + 2 reaches every centre; the widening by the
    // whole distance + 1 kept before reaches them too, and the smaller of
    // the two is taken.
    const auto reach = [](uint32_t largest) { return std::min(largest + 1, largest / 2 + 2); };
    m_CentreReachX = reach(QuantiseDistance(m_LargestWidth));
    m_CentreReachY = reach(QuantiseDistance(m_LargestHeight));
}

void ProximityIndex::GetCentreKeyRange(const RectKeys& k, uint32_t* x0, uint32_t* x1, uint32_t* y0, uint32_t* y1) const
{
    const uint32_t reachX = m_CentreReachX, reachY = m_CentreReachY;
    *x0 = k.minX > reachX ? k.minX - reachX : 0;
    *x1 = k.maxX + reachX;
    *y0 = k.minYKey > reachY ? k.minYKey - reachY : 0;
    *y1 = k.maxY + reachY;
}

// The grid cells that file the footprints whose centres may answer the
// keys, clamped to the grid.
void ProximityIndex::GetCentreCellRange(const RectKeys& k, uint32_t* x0, uint32_t* x1, uint32_t* y0, uint32_t* y1) const
{
    uint32_t centres[4];
    GetCentreRanges(k, centres, x0, x1, y0, y1);
}

bool ProximityIndex::MayAnswerRect(const ProximityRect& rect) const
{
    if (!IsInitialised())
        return false;
    // The cells of QueryRectAnyOrder (GetCentreCellRange), taken wider in
    // world units: the rectangle clamped to the map as its keys are, widened
    // by the largest footprint, a few keys of rounding and a whole cell.
    const float cellWorld = static_cast<float>(m_GridCellKeys) * m_Quantum;
    const float mx = m_LargestWidth + 4.0f * m_Quantum + cellWorld;
    const float my = m_LargestHeight + 4.0f * m_Quantum + cellWorld;
    if (!(rect.x0 == rect.x0 && rect.x1 == rect.x1 && rect.y0 == rect.y0 && rect.y1 == rect.y1))
        return true;  // not a number: left to the query itself
    const float xl = rect.x0 < rect.x1 ? rect.x0 : rect.x1, xh = rect.x0 < rect.x1 ? rect.x1 : rect.x0;
    const float yl = rect.y0 < rect.y1 ? rect.y0 : rect.y1, yh = rect.y0 < rect.y1 ? rect.y1 : rect.y0;
    const float x0 = ClampTo(xl, m_WorldWidth) - mx, x1 = ClampTo(xh, m_WorldWidth) + mx;
    const float y0 = ClampTo(yl, m_WorldHeight) - my, y1 = ClampTo(yh, m_WorldHeight) + my;
    const auto cellOf = [cellWorld](float v, uint32_t count) {
        const float c = v / cellWorld;
        return c <= 0.0f ? 0u : (c >= static_cast<float>(count - 1) ? count - 1 : static_cast<uint32_t>(c));
    };
    const uint32_t bx0 = cellOf(x0, m_GridColumns) >> kGridBlockShift;
    const uint32_t bx1 = cellOf(x1, m_GridColumns) >> kGridBlockShift;
    const uint32_t by0 = cellOf(y0, m_GridRows) >> kGridBlockShift;
    const uint32_t by1 = cellOf(y1, m_GridRows) >> kGridBlockShift;
    for (uint32_t by = by0; by <= by1; ++by)
        for (uint32_t bx = bx0; bx <= bx1; ++bx)
            if (m_pGridBlockCounts[by * m_GridBlockColumns + bx] != 0)
                return true;
    return false;
}

void ProximityIndex::QueryRectAnyOrder(Callback callback, void* user, const ProximityRect& rect)
{
    if (!IsInitialised())
        return;
    VisitRectAnyOrder(KeysOf(rect), [&](uint16_t id, uint16_t) { return callback(id, user); });
}

void ProximityIndex::QueryRectNearFirst(Callback callback, void* user, const ProximityRect& rect, float x, float y,
                                        const float* reachSquared, const float* ahead)
{
    if (!IsInitialised())
        return;
    VisitRectNearFirst(KeysOf(rect), x, y, reachSquared, ahead,
                       [&](uint16_t id, uint16_t) { return callback(id, user); });
}

void ProximityIndex::QueryRectSlotsAnyOrder(SlotCallback callback, void* user, const ProximityRect& rect)
{
    if (!IsInitialised())
        return;
    VisitRectAnyOrder(KeysOf(rect), [&](uint16_t id, uint16_t slot) { return callback(id, slot, user); });
}

void ProximityIndex::QueryPoint(Callback callback, void* user, float x, float y)
{
    if (!IsInitialised())
        return;
    if (!(x >= 0.0f && x <= m_WorldWidth && y >= 0.0f && y <= m_WorldHeight))
        return;
    const Axis ax = GetAxis(0), ay = GetAxis(1);
    ClearSet(m_EpochX);
    ClearSet(m_EpochY);
    const Node* nx = ax.nodes;
    const uint16_t s = FindStart(ax, Quantise(x));
    const uint16_t kHi = Quantise(Clamp(x + m_LargestWidth, m_WorldWidth));
    const uint16_t kLo = Quantise(Clamp(x - m_LargestWidth, m_WorldWidth));
    uint16_t n;
    for (n = s; n != NONE && nx[n].m_Key <= kHi; n = nx[n].m_Next)
        if (nx[n].m_Owner != MARKER)
            SetY(nx[n].m_Owner);
    for (n = Before(ax, s); n != NONE && nx[n].m_Key >= kLo; n = nx[n].m_Prev)
        if (nx[n].m_Owner != MARKER && InY(nx[n].m_Owner))
            SetX(nx[n].m_Owner);

    ClearSet(m_EpochY);
    const Node* ny = ay.nodes;
    const uint16_t t = FindStart(ay, Quantise(y));
    const uint16_t kHiY = Quantise(Clamp(y + m_LargestHeight, m_WorldHeight));
    const uint16_t kLoY = Quantise(Clamp(y - m_LargestHeight, m_WorldHeight));
    for (n = t; n != NONE && ny[n].m_Key <= kHiY; n = ny[n].m_Next)
        if (ny[n].m_Owner != MARKER)
            SetY(ny[n].m_Owner);
    for (n = Before(ay, t); n != NONE && ny[n].m_Key >= kLoY; n = ny[n].m_Prev) {
        const uint16_t id = ny[n].m_Owner;
        if (id != MARKER && InX(id) && InY(id)) {
            m_pState[id].x = 0;
            callback(id, user);
        }
    }
}

uint32_t ProximityIndex::QueryRadius(Callback filter, void* user, float x, float y, float maxDistance)
{
    if (!IsInitialised())
        return NONE;
    const Axis ax = GetAxis(0), ay = GetAxis(1);
    x = Clamp(x, m_WorldWidth);
    y = Clamp(y, m_WorldHeight);
    const uint16_t kx = Quantise(x), ky = Quantise(y);
    const uint16_t sx = FindStart(ax, kx), sy = FindStart(ay, ky);
    // Cursors in stepping order: left x, right x, down y, up y.
    uint16_t cursor[4] = {Before(ax, sx), sx, Before(ay, sy), sy};
    uint32_t bestId = NONE;
    uint64_t limit = 0xFFFFFFFFull;
    if (maxDistance > 0.0f) {
        const uint64_t d = QuantiseDistance(maxDistance);
        limit = d * d;
    }
    // Two full-map gaps add up past 32 bits: the best starts above any total.
    uint64_t best = ~0ull;
    ClearSet(m_EpochX);
    ClearSet(m_EpochY);

    bool moved = true;
    while (moved) {
        moved = false;
        for (int c = 0; c < 4; ++c) {
            uint16_t n = cursor[c];
            if (n == NONE)
                continue;
            const bool onX = c < 2;
            const bool down = (c & 1) == 0;
            const Node* nodes = onX ? ax.nodes : ay.nodes;
            const Node& node = nodes[n];
            const uint16_t next = down ? node.m_Prev : node.m_Next;
            const uint16_t id = node.m_Owner;
            if (id == MARKER || (filter != nullptr && filter(id, user) == 0)) {
                cursor[c] = next;
                moved = true;
                continue;
            }
            const uint16_t q = onX ? kx : ky;
            uint32_t d = down ? static_cast<uint32_t>(q - node.m_Key) : static_cast<uint32_t>(node.m_Key - q);
            if (static_cast<uint64_t>(d) * d > limit) {
                cursor[c] = NONE;
                continue;
            }
            const uint16_t partnerKey = nodes[n ^ 1].m_Key;
            const uint16_t lo = node.m_Key < partnerKey ? node.m_Key : partnerKey;
            const uint16_t hi = node.m_Key < partnerKey ? partnerKey : node.m_Key;
            if (lo <= q && q <= hi)
                d = 0;
            const bool seenOther = onX ? InY(id) : InX(id);
            if (seenOther) {
                const uint64_t other = m_pState[id].distance;
                const uint64_t total = static_cast<uint64_t>(d) * d + other * other;
                if (total < best) {
                    best = total;
                    bestId = id;
                    limit = total > m_LargestFootprintSquared ? total : m_LargestFootprintSquared;
                }
            } else {
                const bool seenHere = onX ? InX(id) : InY(id);
                if (!seenHere || d < m_pState[id].distance) {
                    m_pState[id].distance = d;
                    if (onX)
                        SetX(id);
                    else
                        SetY(id);
                }
            }
            cursor[c] = next;
            moved = true;
        }
    }
    return bestId;
}
