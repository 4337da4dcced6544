/*
 * Finds the static objects whose footprints contain a point, overlap a rectangle or lie nearest to
 * a point, comparing 16-bit keys instead of world coordinates. Begin allocates the arrays, Insert
 * queues the edges of one footprint, and Finish sorts them into the arrays and derives partner
 * keys and cover sums; until then queries give no answer. The sweeps start at LowerBound and
 * combine the two axes through the stamps in m_pState. Those stamps belong to the index, not to
 * the query, so a callback or filter must not start another query on the same index.
 */
#include "World/StaticObjectIndex.h"

#include <cmath>
#include <cstring>

#include "World/GameObject.h"
#include "z_standard/Z_Memory.h"

StaticObjectIndex gStaticObjectIndex;
uint32_t StaticObjectIndex::s_Builds = 0;

namespace {

// The negated test also catches NaN, which becomes 0 instead of reaching the integer cast in Key.
float Clamp(float v, float limit)
{
    if (!(v >= 0.0f))
        return 0.0f;
    return v > limit ? limit : v;
}

}  // namespace

StaticObjectIndex::~StaticObjectIndex()
{
    Clear();
}

void StaticObjectIndex::Clear()
{
    Z_Free(m_pX);
    Z_Free(m_pY);
    Z_Free(m_pPartnerX);
    Z_Free(m_pPartnerY);
    Z_Free(m_pState);
    Z_Free(m_pCoverSums);
    m_pCoverSums = nullptr;
    m_pX = m_pY = nullptr;
    m_pPartnerX = m_pPartnerY = nullptr;
    m_pState = nullptr;
    m_BuildX.RemoveAll();
    m_BuildY.RemoveAll();
    m_Building = false;
    m_Built = 0;
    m_BuildCount = 0;
    m_Capacity = m_Inserted = 0;
    m_WorldWidth = m_WorldHeight = 0.0f;
    m_LargestWidth = m_LargestHeight = 0.0f;
    m_LargestWidthKey = m_LargestHeightKey = 0;
    m_Unit = m_HalfUnit = m_InverseUnit = 0.0f;
    m_Size = 0;
    m_NearestResult = NONE;
    m_LargestExtentSquared = 0;
    m_EpochA = m_EpochB = m_EpochCounter = 0;
}

// Rounds to the nearest key by adding half a unit before the cast drops the fraction. With a unit
// of 0.5, 10.2 becomes 10.45 / 0.5 = 20.9 and key 20, while 10.3 becomes 21.1 and key 21.
// Coordinates off the map take the key of the border.
uint16_t StaticObjectIndex::Key(float v, float limit) const
{
    const float t = (Clamp(v, limit) + m_HalfUnit) * m_InverseUnit;
    if (!(t >= 0.0f))
        return 0;
    return t >= 65535.0f ? 65535 : static_cast<uint16_t>(t);
}

void StaticObjectIndex::Begin(float worldWidth, float worldHeight, uint32_t count)
{
    Clear();
    // The negated form replaces NaN as well as zero and negative sizes, so that m_Unit can be
    // inverted below.
    if (!(worldWidth > 0.0f))
        worldWidth = 1.0f;
    if (!(worldHeight > 0.0f))
        worldHeight = 1.0f;
    // Object indices and positions are 16-bit: 2n + 2 entries fit below 0xFFFF.
    if (count > 0x7FFE)
        count = 0x7FFE;
    m_WorldWidth = worldWidth;
    m_WorldHeight = worldHeight;
    m_Capacity = count;
    // Both axes share the unit of the longer side, so FindNearest can add squared key gaps of x
    // and y. On a 1000 by 500 map x keys run to 65535 and y keys to about 32768.
    m_Unit = (worldWidth > worldHeight ? worldWidth : worldHeight) / 65535.0f;
    m_HalfUnit = m_Unit * 0.5f;
    m_InverseUnit = 1.0f / m_Unit;
    m_Size = 2 * count + 2;
    m_pX = static_cast<Entry*>(Z_Alloc(m_Size * sizeof(Entry)));
    m_pY = static_cast<Entry*>(Z_Alloc(m_Size * sizeof(Entry)));
    // An entry of 0xFF bytes reads as object NONE with the top key, so unused positions stay
    // sorted at the end and are skipped. With a count of 10 and 7 inserts, 16 of the 22 entries
    // get written.
    std::memset(m_pX, 0xFF, m_Size * sizeof(Entry));
    std::memset(m_pY, 0xFF, m_Size * sizeof(Entry));
    m_pPartnerX = static_cast<uint16_t*>(Z_Calloc(m_Size, sizeof(uint16_t)));
    m_pPartnerY = static_cast<uint16_t*>(Z_Calloc(m_Size, sizeof(uint16_t)));
    m_pState = static_cast<ObjectState*>(Z_Calloc(count + 1, sizeof(ObjectState)));
    const uint32_t block = 2 * count + 2;
    m_BuildX.Init(block, 64);
    m_BuildY.Init(block, 64);
    for (Z_List<BuildEntry>* list : {&m_BuildX, &m_BuildY}) {
        // The two sentinels give LowerBound a first entry not above the searched key and a last
        // one not below it, even with no objects.
        list->AddTail(BuildEntry{Entry{NONE, 0}, nullptr});
        list->AddTail(BuildEntry{Entry{NONE, 0xFFFF}, nullptr});
    }
    m_Building = true;
}

// The index has to be unique, which isn't tested here, because Finish pairs the entries by it. The
// object has to stay alive until Finish, which writes its slot through the stored pointer.
int32_t StaticObjectIndex::Insert(GameObject* object, uint32_t index)
{
    if (!m_Building || index >= m_Capacity || m_Inserted >= m_Capacity)
        return 0;
    ++m_Inserted;
    const float px = object->m_Position.x, py = object->m_Position.y;
    const float hx = object->m_FootprintHalfExtents.x, hy = object->m_FootprintHalfExtents.y;
    const uint16_t id = static_cast<uint16_t>(index);
    m_BuildX.AddTail(BuildEntry{Entry{id, Key(px - hx, m_WorldWidth)}, object});
    m_BuildX.AddTail(BuildEntry{Entry{id, Key(px + hx, m_WorldWidth)}, object});
    m_BuildY.AddTail(BuildEntry{Entry{id, Key(py - hy, m_WorldHeight)}, object});
    m_BuildY.AddTail(BuildEntry{Entry{id, Key(py + hy, m_WorldHeight)}, object});
    object->m_ProximitySlot = 0xFFFFFFFFu;

    const float w = 2.0f * hx, h = 2.0f * hy;
    // The largest footprint bounds how far the sweeps go. Its squared key fits 32 bits even at the
    // top: 65535 * 65535 = 4294836225.
    if (w > m_LargestWidth || h > m_LargestHeight) {
        if (w > m_LargestWidth)
            m_LargestWidth = w;
        if (h > m_LargestHeight)
            m_LargestHeight = h;
        m_LargestWidthKey = Key(m_LargestWidth, m_WorldWidth);
        m_LargestHeightKey = Key(m_LargestHeight, m_WorldHeight);
        const uint32_t kw = m_LargestWidthKey * m_LargestWidthKey;
        const uint32_t kh = m_LargestHeightKey * m_LargestHeightKey;
        m_LargestExtentSquared = kw > kh ? kw : kh;
    }
    return 1;
}

void StaticObjectIndex::Finish()
{
    if (!m_Building)
        return;
    for (uint32_t axis = 0; axis < 2; ++axis) {
        Z_List<BuildEntry>& list = axis == 0 ? m_BuildX : m_BuildY;
        Entry* entries = axis == 0 ? m_pX : m_pY;
        uint16_t* partner = axis == 0 ? m_pPartnerX : m_pPartnerY;
        list.SortBy([](const BuildEntry& b) { return b.entry.m_Key; });
        uint32_t i = 0;
        for (auto* node = list.GetHead(); node != nullptr && i < m_Size; node = node->Next(), ++i) {
            const BuildEntry& b = node->Data();
            entries[i] = b.entry;
            if (b.object == nullptr)
                continue;
            uint32_t& slot = b.object->m_ProximitySlot;
            // The first entry met in sorted order, the lower edge, gives the position; its half is
            // then no longer 0xFFFF, so the second entry leaves it alone. First positions 5 in x
            // and 9 in y make the slot 0x00050009.
            if (axis == 0 && (slot >> 16) == 0xFFFF)
                slot = (i << 16) | (slot & 0xFFFFu);
            else if (axis == 1 && (slot & 0xFFFF) == 0xFFFF)
                slot = (slot & 0xFFFF0000u) | i;
        }
        // Each entry's partner key: the key of the object's other entry on
        // this axis.
        uint16_t* first = static_cast<uint16_t*>(Z_Alloc((m_Capacity + 1) * sizeof(uint16_t)));
        std::memset(first, 0xFF, (m_Capacity + 1) * sizeof(uint16_t));
        for (uint32_t p = 0; p < m_Size; ++p) {
            // Sentinels and unused entries keep their own key as partner. When the second entry of
            // an object turns up, the two exchange keys: edges at 100 and 140 get partners 140 and
            // 100.
            partner[p] = entries[p].m_Key;
            const uint16_t o = entries[p].m_Object;
            if (o == NONE)
                continue;
            if (first[o] == NONE) {
                first[o] = static_cast<uint16_t>(p);
            } else {
                partner[p] = entries[first[o]].m_Key;
                partner[first[o]] = entries[p].m_Key;
            }
        }
        Z_Free(first);
    }
    m_BuildX.RemoveAll();
    m_BuildY.RemoveAll();
    m_Building = false;
    m_Built = 1;
    BuildCover();
    // Zero is skipped when the counter wraps, so a build count of 0 keeps meaning not built.
    if (++s_Builds == 0)
        s_Builds = 1;
    m_BuildCount = s_Builds;
}

void StaticObjectIndex::BuildCover()
{
    // Each object's key box from its two entries on each axis.
    const uint32_t n = m_Capacity + 1;
    uint16_t* box = static_cast<uint16_t*>(Z_Alloc(4 * n * sizeof(uint16_t)));
    for (uint32_t o = 0; o < n; ++o) {
        // The range starts inverted, low above high, so the first key becomes both ends. An index
        // without entries stays inverted and is left out below.
        box[4 * o] = box[4 * o + 2] = 0xFFFF;
        box[4 * o + 1] = box[4 * o + 3] = 0;
    }
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const Entry* entries = axis == 0 ? m_pX : m_pY;
        for (uint32_t p = 0; p < m_Size; ++p) {
            const uint16_t o = entries[p].m_Object;
            if (o == NONE || o >= n)
                continue;
            uint16_t* range = box + 4 * o + 2 * axis;
            if (entries[p].m_Key < range[0])
                range[0] = entries[p].m_Key;
            if (entries[p].m_Key > range[1])
                range[1] = entries[p].m_Key;
        }
    }
    const uint32_t side = kCoverSide + 1;
    Z_Free(m_pCoverSums);
    m_pCoverSums = static_cast<uint32_t*>(Z_Calloc(side * side, sizeof(uint32_t)));
    for (uint32_t o = 0; o < n; ++o) {
        const uint16_t* b = box + 4 * o;
        if (b[0] > b[1] || b[2] > b[3])
            continue;  // not in the index
        // Keys 300 to 700 count in squares 1 and 2, as 300 >> 8 is 1 and 700 >> 8 is 2. The + 1
        // offsets leave row and column 0 at zero for the summing.
        for (uint32_t y = (b[2] >> kCoverShift); y <= (b[3] >> kCoverShift); ++y)
            for (uint32_t x = (b[0] >> kCoverShift); x <= (b[1] >> kCoverShift); ++x)
                ++m_pCoverSums[(y + 1) * side + x + 1];
    }
    Z_Free(box);
    // Goes upward because each sum needs its finished neighbours: above plus left, minus the
    // corner that both contain.
    for (uint32_t y = 1; y < side; ++y)
        for (uint32_t x = 1; x < side; ++x)
            m_pCoverSums[y * side + x] += m_pCoverSums[(y - 1) * side + x] + m_pCoverSums[y * side + x - 1] -
                                          m_pCoverSums[(y - 1) * side + x - 1];
}

bool StaticObjectIndex::MayCover(uint16_t x0, uint16_t x1, uint16_t y0, uint16_t y1) const
{
    if (m_pCoverSums == nullptr)
        return true;
    const uint32_t side = kCoverSide + 1;
    const uint32_t a = x0 >> kCoverShift, b = (x1 >> kCoverShift) + 1;
    const uint32_t c = y0 >> kCoverShift, d = (y1 >> kCoverShift) + 1;
    const uint32_t* s = m_pCoverSums;
    // Totals squares a to b - 1 by c to d - 1 from four corner sums; keys 300 to 700 give a = 1
    // and b = 3. Whole squares are coarser than keys, so a non-zero total means possible, not
    // certain.
    return s[d * side + b] - s[c * side + b] - s[d * side + a] + s[c * side + a] != 0;
}

bool StaticObjectIndex::MayAnswerRect(float x0, float y0, float x1, float y1) const
{
    if (!m_Built)
        return false;
    const uint16_t kx0 = Key(x0, m_WorldWidth), kx1 = Key(x1, m_WorldWidth);
    const uint16_t ky0 = Key(y0, m_WorldHeight), ky1 = Key(y1, m_WorldHeight);
    // Ends in reverse order break MayCover's precondition, so they get the cautious answer;
    // QueryRect puts them in order itself.
    return !(kx0 <= kx1 && ky0 <= ky1) || MayCover(kx0, kx1, ky0, ky1);
}

void StaticObjectIndex::Remove(GameObject* object)
{
    if (!m_Built || object->m_ProximitySlot == NO_PROXIMITY_SLOT || object->m_ProximitySlot == 0xFFFFFFFFu)
        return;
    const uint32_t xs = object->m_ProximitySlot >> 16;
    const uint32_t ys = object->m_ProximitySlot & 0xFFFFu;
    if (xs >= m_Size || ys >= m_Size || m_pX[xs].m_Object == NONE || m_pX[xs].m_Object != m_pY[ys].m_Object)
        return;
    for (uint32_t axis = 0; axis < 2; ++axis) {
        Entry* entries = axis == 0 ? m_pX : m_pY;
        const uint32_t at = axis == 0 ? xs : ys;
        const uint16_t o = entries[at].m_Object;
        // The partner: the next entry above with the same object index.
        for (uint32_t p = at + 1; p < m_Size; ++p)
            if (entries[p].m_Object == o) {
                // The key stays in place, so the array remains sorted for LowerBound and the slots
                // of other objects stay valid.
                entries[p].m_Object = NONE;
                break;
            }
        entries[at].m_Object = NONE;
    }
    object->m_ProximitySlot = NO_PROXIMITY_SLOT;
}

// Empties a set without visiting the objects, as stamps from earlier epochs don't match the new
// one. Epochs are handed out from 1 upward, so a stamp of 0 takes an object out.
void StaticObjectIndex::ClearSet(uint32_t& epoch)
{
    if (++m_EpochCounter == 0) {
        std::memset(m_pState, 0, (m_Capacity + 1) * sizeof(ObjectState));
        m_EpochA = m_EpochB = 0;
        m_EpochCounter = 1;
    }
    epoch = m_EpochCounter;
}

// Returns the first entry whose key is not below the given one. In keys 0, 40, 40, 40, 90, 65535 a
// search for 40 hits position 2 and walks back to 1, while a search for 50 narrows to 3 and 4 and
// returns 4.
uint32_t StaticObjectIndex::LowerBound(const Entry* e, uint16_t key) const
{
    uint32_t lo = 0, hi = m_Size - 1, result;
    bool found = false;
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (e[mid].m_Key == key) {
            result = mid;
            found = true;
            break;
        }
        if (e[mid].m_Key > key)
            hi = mid;
        else
            lo = mid;
    }
    if (!found)
        result = e[lo].m_Key == key ? lo : hi;
    if (e[result].m_Key == key)
        while (result > 0 && e[result - 1].m_Key == key)
            --result;
    return result;
}

void StaticObjectIndex::QueryPoint(Callback callback, void* user, float x, float y)
{
    if (!m_Built)
        return;
    // Points off the map, and NaN, are turned away here, since Key would move them onto the
    // border.
    if (!(x >= 0.0f && x <= m_WorldWidth && y >= 0.0f && y <= m_WorldHeight))
        return;
    ClearSet(m_EpochA);
    ClearSet(m_EpochB);
    const uint16_t kx = Key(x, m_WorldWidth);
    const uint16_t kxHi = Key(x + m_LargestWidth, m_WorldWidth), kxLo = Key(x - m_LargestWidth, m_WorldWidth);
    const uint32_t s = LowerBound(m_pX, kx);
    // An entry at or above the point puts its object in B, and an entry below moves it on to A.
    // With edges at 100 and 140 around a point at 120, 140 sets B and 100 then sets A.
    for (uint32_t p = s; p < m_Size && m_pX[p].m_Key <= kxHi; ++p)
        if (m_pX[p].m_Object != NONE)
            SetB(m_pX[p].m_Object);
    // The decrement inside the condition starts at s - 1 and ends the unsigned loop after position
    // 0.
    for (uint32_t p = s; p-- > 0 && m_pX[p].m_Key >= kxLo;)
        if (m_pX[p].m_Object != NONE && InB(m_pX[p].m_Object))
            SetA(m_pX[p].m_Object);

    // B is reused for the y edges, while A still holds the objects that passed on x.
    ClearSet(m_EpochB);
    const uint16_t ky = Key(y, m_WorldHeight);
    const uint16_t kyHi = Key(y + m_LargestHeight, m_WorldHeight), kyLo = Key(y - m_LargestHeight, m_WorldHeight);
    const uint32_t t = LowerBound(m_pY, ky);
    for (uint32_t p = t; p < m_Size && m_pY[p].m_Key <= kyHi; ++p)
        if (m_pY[p].m_Object != NONE)
            SetB(m_pY[p].m_Object);
    for (uint32_t p = t; p-- > 0 && m_pY[p].m_Key >= kyLo;) {
        const uint16_t o = m_pY[p].m_Object;
        if (o != NONE && InB(o) && InA(o)) {
            m_pState[o].a = 0;
            callback(o, user);
        }
    }
}

void StaticObjectIndex::QueryRect(Callback callback, void* user, float x0, float y0, float x1, float y1)
{
    if (!m_Built)
        return;
    const float xlo = Clamp(x0 < x1 ? x0 : x1, m_WorldWidth), xhi = Clamp(x0 < x1 ? x1 : x0, m_WorldWidth);
    const float ylo = Clamp(y0 < y1 ? y0 : y1, m_WorldHeight), yhi = Clamp(y0 < y1 ? y1 : y0, m_WorldHeight);
    // An object spanning the rectangle has its high edge at most one largest width above x0 and
    // its low edge at most one below x1. With a largest width of 10, x from 100 to 104 gives u =
    // 94 and v = 110. From 100 to 130 it gives u = 110 and v = 120, and both outer sweeps end at
    // once, as nothing is wide enough to span it.
    const float ua = x1 - m_LargestWidth, ub = x0 + m_LargestWidth;
    const float wa = y1 - m_LargestHeight, wb = y0 + m_LargestHeight;
    const float u = ua < ub ? ua : ub, v = ua < ub ? ub : ua;
    const float w = wa < wb ? wa : wb, z = wa < wb ? wb : wa;
    // Every object answered has its key box reach the rectangle's: it has an
    // edge inside on each axis, or spans it. Where no object's box reaches
    // that far, nothing answers.
    {
        const uint16_t kx0 = Key(xlo, m_WorldWidth), kx1 = Key(xhi, m_WorldWidth);
        const uint16_t ky0 = Key(ylo, m_WorldHeight), ky1 = Key(yhi, m_WorldHeight);
        if (kx0 <= kx1 && ky0 <= ky1 && !MayCover(kx0, kx1, ky0, ky1))
            return;
    }

    ClearSet(m_EpochA);
    ClearSet(m_EpochB);
    const uint16_t kxHi = Key(xhi, m_WorldWidth), kV = Key(v, m_WorldWidth), kU = Key(u, m_WorldWidth);
    const uint32_t s = LowerBound(m_pX, Key(xlo, m_WorldWidth));
    uint32_t p = s;
    for (; p < m_Size && m_pX[p].m_Key <= kxHi; ++p)
        if (m_pX[p].m_Object != NONE)
            SetA(m_pX[p].m_Object);
    // Edges above the rectangle count just when the downward sweep finds the object's other edge
    // below it.
    for (; p < m_Size && m_pX[p].m_Key <= kV; ++p)
        if (m_pX[p].m_Object != NONE)
            SetB(m_pX[p].m_Object);
    for (p = s; p-- > 0 && m_pX[p].m_Key >= kU;)
        if (m_pX[p].m_Object != NONE && InB(m_pX[p].m_Object))
            SetA(m_pX[p].m_Object);

    ClearSet(m_EpochB);
    const uint16_t kyHi = Key(yhi, m_WorldHeight), kZ = Key(z, m_WorldHeight), kW = Key(w, m_WorldHeight);
    const uint32_t t = LowerBound(m_pY, Key(ylo, m_WorldHeight));
    // An edge inside on y completes the match for objects that x put in A. Both y edges may lie
    // inside, so clearing the stamp prevents a second report.
    for (p = t; p < m_Size && m_pY[p].m_Key <= kyHi; ++p) {
        const uint16_t o = m_pY[p].m_Object;
        if (o != NONE && InA(o)) {
            m_pState[o].a = 0;
            callback(o, user);
        }
    }
    for (; p < m_Size && m_pY[p].m_Key <= kZ; ++p)
        if (m_pY[p].m_Object != NONE)
            SetB(m_pY[p].m_Object);
    for (p = t; p-- > 0 && m_pY[p].m_Key >= kW;) {
        const uint16_t o = m_pY[p].m_Object;
        if (o != NONE && InB(o) && InA(o)) {
            m_pState[o].a = 0;
            callback(o, user);
        }
    }
}

// Sweeps outward in four directions, one entry each per round. The axis that meets an object first
// stores its gap and the other axis completes the distance, so here A means met on x and B met on
// y.
uint32_t StaticObjectIndex::FindNearest(Callback filter, void* user, float x, float y, float* distance)
{
    m_NearestResult = NONE;
    if (!m_Built)
        return NONE;
    const uint16_t qx = Key(x, m_WorldWidth), qy = Key(y, m_WorldHeight);
    const uint32_t sx = LowerBound(m_pX, qx), sy = LowerBound(m_pY, qy);
    // Cursors in stepping order: x downward, x upward, y downward, y upward;
    // -1 or the size mark a sweep that has ended.
    int64_t cursor[4] = {static_cast<int64_t>(sx) - 1, sx, static_cast<int64_t>(sy) - 1, sy};
    // Squared distances in 64 bits: two full-map gaps add up past 32.
    uint64_t best = ~0ull;
    uint64_t limit = 0xFFFFFFFFull;
    ClearSet(m_EpochA);
    ClearSet(m_EpochB);
    const int64_t size = m_Size;

    bool stepped = true;
    while (stepped) {
        stepped = false;
        for (int c = 0; c < 4; ++c) {
            const int64_t at = cursor[c];
            if (at < 0 || at >= size)
                continue;
            const bool onX = c < 2;
            const bool down = (c & 1) == 0;
            const Entry* entries = onX ? m_pX : m_pY;
            const Entry& e = entries[at];
            const int64_t next = down ? at - 1 : at + 1;
            const uint16_t o = e.m_Object;
            if (o == NONE || (filter != nullptr && filter(o, user) == 0)) {
                cursor[c] = next;
                stepped = true;
                continue;
            }
            const uint16_t q = onX ? qx : qy;
            uint32_t d = down ? static_cast<uint32_t>(q - e.m_Key) : static_cast<uint32_t>(e.m_Key - q);
            if (static_cast<uint64_t>(d) * d > limit) {
                // The size ends a sweep in either direction; entries further that way are at least
                // as far, the keys being sorted.
                cursor[c] = size;
                continue;
            }
            const uint16_t pk = (onX ? m_pPartnerX : m_pPartnerY)[at];
            // With the partner across the point, the footprint spans it on this axis: from 120,
            // edge 100 with partner 140 gives a gap of 0, not 20.
            if (down ? pk >= q : pk <= q)
                d = 0;
            const bool metOther = onX ? InB(o) : InA(o);
            if (metOther) {
                const uint64_t other = m_pState[o].distance;
                const uint64_t total = static_cast<uint64_t>(d) * d + other * other;
                if (total < best) {
                    m_NearestResult = o;
                    best = total;
                    // The limit stays at or above the largest extent, because an object spanning
                    // the point has a gap of 0 while its edges may lie that far off.
                    limit = total > m_LargestExtentSquared ? total : m_LargestExtentSquared;
                }
            } else {
                const bool metHere = onX ? InA(o) : InB(o);
                if (!metHere || d < m_pState[o].distance) {
                    m_pState[o].distance = d;
                    if (onX)
                        SetA(o);
                    else
                        SetB(o);
                }
            }
            cursor[c] = next;
            stepped = true;
        }
    }
    // Turns keys back into world units: gaps of 3 and 4 keys give a best of 25 and a distance of 5
    // * m_Unit.
    if (m_NearestResult != NONE && distance != nullptr)
        *distance = static_cast<float>(std::sqrt(static_cast<double>(best)) * m_Unit);
    return m_NearestResult;
}
