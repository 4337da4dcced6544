#include "World/FogOfWar.h"
#include "World/WorldOccupants.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Game/GameFeedback.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "World/Terrain.h"

SightOffsetTable gSightOffsetTable;
FogOfWar::State FogOfWar::s;

namespace {
// Set as the program ends, just before the fog's state (made before this
// marker) is destroyed: a terrain freed after that settles nothing.
bool sFogStateGone = false;
struct FogStateGoneMarker {
    ~FogStateGoneMarker() { sFogStateGone = true; }
} sFogStateGoneMarker;
}  // namespace

// --- Sight offset table ---------------------------------------------------------

namespace {

int32_t GridIndex(int32_t dx, int32_t dy)
{
    return (dy + SightOffsetTable::kMaxRadius) * SightOffsetTable::kSide + (dx + SightOffsetTable::kMaxRadius);
}

int32_t Sign(int32_t v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

inline void SetBit(uint32_t* map, uint32_t cell)
{
    map[cell >> 5] |= 1u << (cell & 31u);
}

inline bool TestBit(const uint32_t* map, uint32_t cell)
{
    return (map[cell >> 5] >> (cell & 31u)) & 1u;
}

// trunc((v + 1) * 0.5) of v clamped to [0, 2n].
uint32_t NearestVertex(float v, uint32_t cells)
{
    const float hi = static_cast<float>(2 * cells);
    if (!(v >= 0.0f))
        v = 0.0f;  // also a value that is no number
    else if (v > hi)
        v = hi;
    uint32_t i = static_cast<uint32_t>((v + 1.0f) * 0.5f);
    return i > cells ? cells : i;
}

}  // namespace

void SightOffsetTable::Build(uint32_t stride, uint32_t rows)
{
    struct Offset {
        int32_t dx, dy;
        float distance;
    };
    std::vector<Offset> offsets;
    offsets.reserve(kSide * kSide);
    for (int32_t dy = -kMaxRadius; dy <= kMaxRadius; ++dy)
        for (int32_t dx = -kMaxRadius; dx <= kMaxRadius; ++dx)
            offsets.push_back({dx, dy, std::sqrt(static_cast<float>(dx * dx + dy * dy))});
    // Parents always lie strictly closer, so the order among equal distances
    // does not change any result; a stable sort keeps the table the same on
    // every machine anyway.
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const Offset& a, const Offset& b) { return a.distance < b.distance; });

    m_Entries.clear();
    m_Entries.reserve(kEntries);
    for (uint32_t& r : m_RingEnds)
        r = static_cast<uint32_t>(kEntries);
    m_RingEnds[0] = 0;
    int32_t ring = 1;
    for (const Offset& o : offsets) {
        if (o.dx == 0 && o.dy == 0)
            continue;
        while (ring <= kMaxRadius && o.distance > static_cast<float>(ring))
            m_RingEnds[ring++] = static_cast<uint32_t>(m_Entries.size());
        const int32_t sx = -Sign(o.dx), sy = -Sign(o.dy);
        const int32_t ax = o.dx < 0 ? -o.dx : o.dx, ay = o.dy < 0 ? -o.dy : o.dy;
        Entry e;
        e.m_X = static_cast<float>(2 * o.dx);
        e.m_Y = static_cast<float>(2 * o.dy);
        e.m_Grid = GridIndex(o.dx, o.dy);
        if (ax == ay) {
            e.m_Parent1 = e.m_Parent2 = GridIndex(o.dx + sx, o.dy + sy);
        } else if (o.dx == 0 || o.dy == 0) {
            e.m_Parent1 = e.m_Parent2 = GridIndex(o.dx + sx, o.dy + sy);  // the zero axis has no step
        } else {
            e.m_Parent1 = GridIndex(o.dx + sx, o.dy + sy);
            e.m_Parent2 = ax > ay ? GridIndex(o.dx + sx, o.dy) : GridIndex(o.dx, o.dy + sy);
        }
        e.m_MapOffset = o.dx + o.dy * static_cast<int32_t>(stride);
        e.m_Row = o.dy + kMaxRadius;
        e.m_Column = o.dx + kMaxRadius;
        m_Entries.push_back(e);
    }
    for (float& f : m_Slopes)
        f = 0.0f;
    m_Slopes[GridIndex(0, 0)] = -FLT_MAX;
    m_Stride = stride;
    m_Rows = rows;
    m_Built = 1;
}

void SightOffsetTable::Free()
{
    std::vector<Entry>().swap(m_Entries);
    m_Built = 0;
    m_Stride = m_Rows = 0;
}

// --- Set-up -----------------------------------------------------------------------

int32_t FogOfWar::Init(SightOffsetTable* table)
{
    Free();
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain == nullptr || table == nullptr || terrain->GetCellsAcross() == 0)
        return 0;
    s.m_pTerrain = terrain;
    s.m_CellsAcross = terrain->GetVerticesAcross();
    s.m_CellsDown = terrain->GetVerticesDown();
    s.m_CellCount = s.m_CellsAcross * s.m_CellsDown;
    s.m_Words = (s.m_CellCount + 31) / 32;
    for (int32_t p = 0; p < kPlayers; ++p) {
        s.m_BuildingDirty[p] = s.m_UnitDirty[p] = 0;
        s.m_BuildingSight[p].assign(s.m_Words, 0u);
        s.m_UnitSight[p].assign(s.m_Words, 0u);
        s.m_OwnSight[p].assign(s.m_Words, 0u);
        s.m_Visible[p].assign(s.m_Words, 0u);
        s.m_Recomputed[p] = 0;
    }
    s.m_RevealMemos.assign(kRevealMemos, RevealMemo());
    s.m_Current.assign(s.m_CellCount, 0);
    s.m_Work.assign(s.m_CellCount, 0);
    s.m_Heights.resize(s.m_CellCount);
    for (uint32_t c = 0; c < s.m_CellCount; ++c)
        s.m_Heights[c] = terrain->GetVertices()[c].m_Height;
    // Each square of a level is made of the four halves' squares of the
    // level below, cut short at the map's edge.
    const uint32_t across = s.m_CellsAcross, down = s.m_CellsDown, count = s.m_CellCount;
    bool finite = true;
    for (float h : s.m_Heights)
        finite = finite && std::isfinite(h);
    s.m_LowSquares.clear();
    s.m_HighSquares.clear();
    if (finite) {
        s.m_LowSquares.resize(static_cast<size_t>(count) * kHeightLevels);
        s.m_HighSquares.resize(static_cast<size_t>(count) * kHeightLevels);
        std::copy(s.m_Heights.begin(), s.m_Heights.end(), s.m_LowSquares.begin());
        std::copy(s.m_Heights.begin(), s.m_Heights.end(), s.m_HighSquares.begin());
        for (uint32_t k = 1; k < kHeightLevels; ++k) {
            const uint32_t half = 1u << (k - 1);
            const float* lowBelow = s.m_LowSquares.data() + static_cast<size_t>(k - 1) * count;
            const float* highBelow = s.m_HighSquares.data() + static_cast<size_t>(k - 1) * count;
            float* low = s.m_LowSquares.data() + static_cast<size_t>(k) * count;
            float* high = s.m_HighSquares.data() + static_cast<size_t>(k) * count;
            for (uint32_t j = 0; j < down; ++j) {
                const uint32_t j2 = j + half < down ? j + half : j;
                for (uint32_t i = 0; i < across; ++i) {
                    const uint32_t i2 = i + half < across ? i + half : i;
                    const uint32_t at[4] = {i + j * across, i2 + j * across, i + j2 * across, i2 + j2 * across};
                    float lo = lowBelow[at[0]], hi = highBelow[at[0]];
                    for (uint32_t c : at) {
                        lo = std::min(lo, lowBelow[c]);
                        hi = std::max(hi, highBelow[c]);
                    }
                    low[i + j * across] = lo;
                    high[i + j * across] = hi;
                }
            }
        }
    }
    // A table built for another map would send the map offsets astray.
    if (!table->IsBuilt() || table->GetStride() != s.m_CellsAcross || table->GetRows() != s.m_CellsDown)
        table->Build(s.m_CellsAcross, s.m_CellsDown);
    s.m_pTable = table;
    s.m_Colour[0] = s.m_Colour[1] = s.m_Colour[2] = 0.0f;
    s.m_MinBrightness = 0.3f;
    s.m_Range = 0.7f;
    s.m_NextPlayer = 0;
    SetEnabled(1);
    s.m_Viewers.clear();
    return 1;
}

void FogOfWar::Free()
{
    DropPending();
    s.m_Enabled = s.m_Locked = 0;
    for (auto& row : s.m_Sharing)
        for (int32_t& v : row)
            v = kShareByAlliance;
    for (int32_t p = 0; p < kPlayers; ++p) {
        std::vector<uint32_t>().swap(s.m_BuildingSight[p]);
        std::vector<uint32_t>().swap(s.m_UnitSight[p]);
        std::vector<uint32_t>().swap(s.m_OwnSight[p]);
        std::vector<uint32_t>().swap(s.m_Visible[p]);
        s.m_BuildingDirty[p] = s.m_UnitDirty[p] = 0;
    }
    std::vector<uint8_t>().swap(s.m_Current);
    std::vector<uint8_t>().swap(s.m_Work);
    std::vector<float>().swap(s.m_Heights);
    std::vector<float>().swap(s.m_LowSquares);
    std::vector<float>().swap(s.m_HighSquares);
    std::vector<RevealMemo>().swap(s.m_RevealMemos);
    s.m_Viewers.clear();
    s.m_pTable = nullptr;
    s.m_pTerrain = nullptr;
    s.m_CellsAcross = s.m_CellsDown = s.m_CellCount = s.m_Words = 0;
}

void FogOfWar::SetEnabled(int32_t flag)
{
    s.m_Enabled = flag;
    if (flag) {
        std::fill(s.m_Current.begin(), s.m_Current.end(), 0);
        Update();
        Update();
        Update();
    }
    // The terrain drawing reads IsEnabled each frame: with the fog off it
    // draws every vertex undarkened. The minimap shows the change at once.
    Feedback().MinimapChanged(1);
}

void FogOfWar::MarkBuildingSightDirty(int32_t player)
{
    if (player >= 0 && player < kPlayers)
        s.m_BuildingDirty[player] = 1;
}

void FogOfWar::MarkAllBuildingSightDirty()
{
    for (int32_t& d : s.m_BuildingDirty)
        d = 1;
}

void FogOfWar::MarkUnitSightDirty(int32_t player)
{
    if (player >= 0 && player < kPlayers)
        s.m_UnitDirty[player] = 1;
}

void FogOfWar::MarkAllUnitSightDirty()
{
    for (int32_t& d : s.m_UnitDirty)
        d = 1;
}

void FogOfWar::AddViewer(SightedObject* unit)
{
    if (unit != nullptr)
        s.m_Viewers.push_back({unit, unit->GetHandle()});
}

void FogOfWar::RemoveViewer(SightedObject* unit)
{
    for (size_t i = 0; i < s.m_Viewers.size(); ++i) {
        if (s.m_Viewers[i].m_pUnit == unit) {
            s.m_Viewers.erase(s.m_Viewers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void FogOfWar::SetVisionShare(int32_t giver, int32_t receiver, int32_t flag)
{
    if (giver < 0 || giver >= kPlayers || receiver < 0 || receiver >= kPlayers)
        return;
    s.m_Sharing[giver][receiver] = flag ? kShareAlways : kShareNever;
}

int32_t FogOfWar::GetVisionShare(int32_t giver, int32_t receiver)
{
    if (giver < 0 || giver >= kPlayers || receiver < 0 || receiver >= kPlayers)
        return kShareByAlliance;
    return s.m_Sharing[giver][receiver];
}

// --- Reveal -------------------------------------------------------------------------

namespace {

// What one viewer's sweep over the offset table reads and writes; the
// viewer's place is copied in, so that the writes to the slopes and the
// bitmap do not make the loop read it again for every entry.
struct RevealSweep
{
    const SightOffsetTable::Entry* entries;
    uint32_t end;
    float* slopes;
    const float* heights;
    const uint32_t* marks;
    uint32_t markBits;
    uint64_t* rows;
    uint32_t* bitmap;
    uint32_t v;
    float vx, vy, maxX, maxY;
    float px, py, r2, eye;
};

// The entries of the table up to the sweep's end, nearest first: each takes
// the greater of its parents' slopes and its own, and is seen when its top
// clears the lesser of its parents' slopes within the radius. Inside: the
// whole square of the reach lies on the map (no entry needs the edge test)
// and, with RaiseMarked, the marks cover every vertex of the map.
// RaiseMarked: marked vertices stand 10 higher.
// IntoRows: the bits go to the window's rows, else straight to the bitmap.
template <bool Inside, bool RaiseMarked, bool IntoRows>
void SweepReveal(const RevealSweep& w)
{
    const SightOffsetTable::Entry* const entries = w.entries;
    float* const slopes = w.slopes;
    const float* const heights = w.heights;
    const uint32_t* const marks = w.marks;
    uint64_t* const rows = w.rows;
    uint32_t* const bitmap = w.bitmap;
    const uint32_t end = w.end, markBits = w.markBits, v = w.v;
    const float vx = w.vx, vy = w.vy, maxX = w.maxX, maxY = w.maxY;
    const float px = w.px, py = w.py, r2 = w.r2, eye = w.eye;
    for (uint32_t k = 0; k < end; ++k) {
        const SightOffsetTable::Entry& e = entries[k];
        const float tx = vx + e.m_X, ty = vy + e.m_Y;
        if (!Inside && (tx < 0.0f || tx > maxX || ty < 0.0f || ty > maxY))
            continue;
        const uint32_t cell = static_cast<uint32_t>(static_cast<int32_t>(v) + e.m_MapOffset);
        float h = heights[cell];
        if (RaiseMarked && (Inside || cell < markBits) && ((marks[cell >> 5] >> (cell & 31u)) & 1u))
            h += 10.0f;
        const float ddx = tx - px, ddy = ty - py;
        float d2 = ddx * ddx + ddy * ddy;
        const float s1 = slopes[e.m_Parent1], s2 = slopes[e.m_Parent2];
        if (!(d2 > 0.0f))
            d2 = FLT_MIN;
        const float dh = h - eye;
        const float dt = dh + 1.0f;
        const float low = dh * std::fabs(dh) / d2;
        const float top = dt * std::fabs(dt) / d2;
        float slope = s1 > s2 ? s1 : s2;
        if (low > slope)
            slope = low;
        slopes[e.m_Grid] = slope;
        // An entry beyond the radius still passes its slope on, so that what
        // lies behind it never reads a slope left by an earlier viewer. The
        // target is seen when its top clears either parent's slope; the bit
        // is set without a branch (the outcome changes from cell to cell).
        const float least = s1 < s2 ? s1 : s2;
        const uint32_t seen = static_cast<uint32_t>(d2 <= r2) & static_cast<uint32_t>(top >= least);
        if constexpr (IntoRows)
            rows[e.m_Row] |= static_cast<uint64_t>(seen) << e.m_Column;
        else
            bitmap[cell >> 5] |= seen << (cell & 31u);
    }
}

// Sets in the bitmap the cells of a reveal's window rows (bit c of row r is
// the cell c - 20 columns and r - 20 rows from the vertex v). A set bit is
// always a cell on the map: a row's bits left of the map's first cell are
// clear, and no word past the map is written.
void FlushRevealRows(const uint64_t* rows, int32_t reach, uint32_t v, uint32_t stride, uint32_t* bitmap)
{
    constexpr int32_t kMid = SightOffsetTable::kMaxRadius;
    for (int32_t r = kMid - reach; r <= kMid + reach; ++r) {
        uint64_t b = rows[r];
        if (b == 0)
            continue;
        int64_t base = static_cast<int64_t>(v) + static_cast<int64_t>(r - kMid) * stride - kMid;
        if (base < 0) {
            b = -base >= 64 ? 0 : b >> -base;
            base = 0;
        }
        const uint32_t off = static_cast<uint32_t>(base) & 31u;
        const size_t word = static_cast<size_t>(base) >> 5;
        const uint64_t low = b << off;
        const uint64_t high = off != 0 ? b >> (64 - off) : 0;
        if (static_cast<uint32_t>(low) != 0)
            bitmap[word] |= static_cast<uint32_t>(low);
        if ((low >> 32) != 0)
            bitmap[word + 1] |= static_cast<uint32_t>(low >> 32);
        if (high != 0)
            bitmap[word + 2] |= static_cast<uint32_t>(high);
    }
}

// Calls visit with the index of every mark word holding a cell of the
// square of the reach around v (on the map), row by row.
template <class Visit>
void VisitMarkWords(uint32_t v, int32_t reach, uint32_t stride, uint32_t markBits, Visit visit)
{
    for (int32_t dy = -reach; dy <= reach; ++dy) {
        const int64_t centre = static_cast<int64_t>(v) + static_cast<int64_t>(dy) * stride;
        const int64_t lo = centre - reach < 0 ? 0 : centre - reach;
        const int64_t hi = centre + reach >= static_cast<int64_t>(markBits) ? static_cast<int64_t>(markBits) - 1
                                                                             : centre + reach;
        for (int64_t w = lo >> 5; lo <= hi && w <= (hi >> 5); ++w)
            visit(static_cast<uint32_t>(w));
    }
}

// Whether any bit from lo to hi (both included) is set.
bool AnyBitSet(const uint32_t* words, uint32_t lo, uint32_t hi)
{
    const uint32_t w0 = lo >> 5, w1 = hi >> 5;
    const uint32_t first = ~0u << (lo & 31u), last = ~0u >> (31u - (hi & 31u));
    if (w0 == w1)
        return (words[w0] & first & last) != 0;
    if ((words[w0] & first) != 0)
        return true;
    for (uint32_t w = w0 + 1; w < w1; ++w)
        if (words[w] != 0)
            return true;
    return (words[w1] & last) != 0;
}

// kHalfRows[r][dy]: the greatest dx with dx^2 + dy^2 at most r^2 (dy <= r).
constexpr auto kHalfRows = [] {
    constexpr int32_t n = SightOffsetTable::kMaxRadius + 1;
    std::array<std::array<int8_t, n>, n> t{};
    for (int32_t r = 0; r < n; ++r)
        for (int32_t dy = 0; dy <= r; ++dy) {
            int32_t dx = 0;
            while ((dx + 1) * (dx + 1) + dy * dy <= r * r)
                ++dx;
            t[r][dy] = static_cast<int8_t>(dx);
        }
    return t;
}();

// The window's rows of a reveal over level ground, set as the sweep sets
// them. Level: no vertex of the square of the reach is raised, they stand
// within 0.9 of one another, the eye 1 to 3 above the viewer's vertex, and
// the viewer's point lies within a unit of that vertex on either axis.
// Every vertex then lies at g = eye - h, from 0.1 to 3.9, below the eye, g
// of any two within 0.9. An entry's parents lie nearer to the point than the
// entry (its step away from the vertex never points back toward the
// point: d2 grows by 4 at least), and so does every entry their slopes
// came from, each slope being -g^2 / d2 of one of them. An entry with a
// top at or above the eye (dt >= 0) clears any of those slopes; any other
// has a top of -(g - 1)^2 / d2 with g - 1 well below the g of every nearer
// entry, so it clears them too. Every entry is seen exactly when it lies
// within the radius, and along a row those make one run of columns (the
// distance falls and then rises), found from both ends of the row.
void LevelRevealRows(const RevealSweep& w, int32_t cells, uint64_t* rows)
{
    constexpr int32_t kMid = SightOffsetTable::kMaxRadius;
    for (int32_t dy = -cells; dy <= cells; ++dy) {
        // The table's entries of the row: those within `cells` of the vertex.
        const int32_t half = kHalfRows[cells][dy < 0 ? -dy : dy];
        const float ddy = (w.vy + static_cast<float>(2 * dy)) - w.py;
        const float ddy2 = ddy * ddy;
        const auto within = [&](int32_t dx) {
            const float ddx = (w.vx + static_cast<float>(2 * dx)) - w.px;
            return ddx * ddx + ddy2 <= w.r2;
        };
        int32_t lo = -half, hi = half;
        while (lo <= hi && !within(lo))
            ++lo;
        while (hi > lo && !within(hi))
            --hi;
        uint64_t bits = 0;
        if (lo <= hi)
            bits = (~0ull >> (63 - (hi - lo))) << (lo + kMid);
        if (dy == 0)
            bits &= ~(1ull << kMid);  // the vertex itself is no entry
        rows[dy + kMid] = bits;
    }
}

uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

FogOfWar::SightInputs FogOfWar::TakeSight(SightedObject* viewer, int32_t forced)
{
    SightInputs in;
    in.px = viewer->m_SightPosition.x;
    in.py = viewer->m_SightPosition.y;
    in.radius = viewer->m_SightRadius;
    in.cells = viewer->m_SightCells;
    in.classId = viewer->GetClassId();
    in.handle = static_cast<uint32_t>(viewer->GetHandle());
    in.ignores = in.classId == OBJECT_CLASS_UNIT && Occupants().IgnoresSightObstacles(viewer) != 0;
    in.scale = viewer->GetSightScale();
    in.forced = forced != 0;
    return in;
}

void FogOfWar::AskReveal(SightedObject* viewer, int32_t forced, std::vector<SightInputs>& into)
{
    if (viewer != nullptr)
        into.push_back(TakeSight(viewer, forced));
}

void FogOfWar::Reveal(SightedObject* viewer, uint32_t* bitmap, int32_t forced)
{
    if (viewer == nullptr || bitmap == nullptr || s.m_pTerrain == nullptr || s.m_pTable == nullptr)
        return;
    RevealFrom(TakeSight(viewer, forced), bitmap);
}

void FogOfWar::RevealFrom(const SightInputs& in, uint32_t* bitmap)
{
    const Terrain* t = s.m_pTerrain;
    SightOffsetTable* table = s.m_pTable;
    if (bitmap == nullptr || t == nullptr || table == nullptr)
        return;
    const uint32_t W = t->GetCellsAcross(), H = t->GetCellsDown();
    const uint32_t stride = W + 1;
    const Z_Vector p(in.px, in.py, 0.0f);
    const uint32_t vi = NearestVertex(p.x, W), vj = NearestVertex(p.y, H);
    const uint32_t v = vi + vj * stride;
    SetBit(bitmap, v);

    const int32_t forced = in.forced ? 1 : 0;
    float r2 = in.radius * in.radius;
    int32_t cells = in.cells;
    if (forced) {
        r2 = 9.0f;
        cells = 3;
    }
    if (cells > SightOffsetTable::kMaxRadius)
        cells = SightOffsetTable::kMaxRadius;
    const uint32_t classId = in.classId;
    const bool ignores = in.ignores;
    const bool blocked = t->IsVertexMarked(v);
    if (blocked) {
        float scale = in.scale;
        if (ignores && scale < 0.0f)
            scale = 1.0f;
        r2 *= scale * scale;
    }
    float eye = t->GetHeight(p.x, p.y) + 2.0f;
    if (classId == OBJECT_CLASS_BUILDING)
        eye += 3.0f;
    const bool raiseMarked = !blocked && !ignores;

    const float vx = static_cast<float>(2 * vi), vy = static_cast<float>(2 * vj);
    const float maxX = static_cast<float>(2 * W), maxY = static_cast<float>(2 * H);
    const SightOffsetTable::Entry* entries = table->GetEntries();
    const uint32_t end = table->GetRingEnd(cells);
    float* slopes = table->GetSlopes();
    const float* heights = s.m_Heights.data();
    const Z_BitArray& markArray = t->GetMarks();
    const uint32_t* marks = markArray.GetWords();
    const uint32_t markBits = marks != nullptr ? markArray.GetBitCount() : 0u;
    // When the whole square of the reach lies on the map no entry needs the
    // edge test, nor the bound of the marks where they cover the map.
    const int32_t reach = cells < 0 ? 0 : cells;
    const bool inside = static_cast<int32_t>(vi) >= reach && static_cast<int32_t>(vj) >= reach &&
                        vi + static_cast<uint32_t>(reach) <= W && vj + static_cast<uint32_t>(reach) <= H &&
                        (!raiseMarked || markBits >= s.m_CellCount);

    // The same values as the viewer's last reveal (and, where marked
    // vertices stand higher, the same marks around it) set the same bits.
    RevealMemo* memo = nullptr;
    if (!s.m_RevealMemos.empty()) {
        const uint32_t key = (in.handle | (classId & 0x7FFFu) << 16 |
                              (forced ? 0x80000000u : 0u)) *
                             2654435761u;
        memo = &s.m_RevealMemos[key >> 22];
    }
    static_assert(kRevealMemos == 1024u, "the memo slot is the key's top ten bits");
    const uint32_t pxBits = FloatBits(p.x), pyBits = FloatBits(p.y), r2Bits = FloatBits(r2), eyeBits = FloatBits(eye);
    const bool sameValues = memo != nullptr && memo->known && memo->vertex == v && memo->end == end &&
                            memo->reach == reach && memo->raiseMarked == raiseMarked && memo->markBits == markBits &&
                            memo->px == pxBits && memo->py == pyBits && memo->r2 == r2Bits && memo->eye == eyeBits;
    if (sameValues && memo->rowsKnown) {
        bool same = true;
        if (raiseMarked) {
            uint32_t i = 0;
            VisitMarkWords(v, reach, stride, markBits, [&](uint32_t w) { same = same && memo->marks[i++] == marks[w]; });
        }
        if (same) {
            FlushRevealRows(memo->rows, reach, v, stride, bitmap);
            return;
        }
    }

    RevealSweep sweep{entries, end, slopes, heights, marks, markBits, nullptr, bitmap, v, vx, vy, maxX, maxY,
                      p.x, p.y, r2, eye};
    // Over level ground the reveal is the entries within the radius (see
    // LevelRevealRows).
    const auto level = [&]() {
        if (!inside || reach == 0 || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(r2) ||
            !(std::fabs(p.x - vx) <= 1.0f && std::fabs(p.y - vy) <= 1.0f))
            return false;
        const float dh = heights[v] - eye;
        float low = 0.0f, high = 0.0f;
        if (!(dh >= -3.0f && dh <= -1.0f) || !HeightsAround(vi, vj, reach, &low, &high) || !(high - low <= 0.9f))
            return false;
        if (raiseMarked)
            for (int32_t dy = -reach; dy <= reach; ++dy) {
                const uint32_t centre = static_cast<uint32_t>(static_cast<int64_t>(v) + static_cast<int64_t>(dy) * stride);
                if (AnyBitSet(marks, centre - static_cast<uint32_t>(reach), centre + static_cast<uint32_t>(reach)))
                    return false;
            }
        return true;
    };
    if (!sameValues) {
        // A viewer seen elsewhere last time (most often one on the move):
        // its values are kept, its bits go straight to the bitmap.
        if (level()) {
            uint64_t rows[SightOffsetTable::kSide];
            LevelRevealRows(sweep, reach, rows);
            FlushRevealRows(rows, reach, v, stride, bitmap);
        } else if (inside)
            raiseMarked ? SweepReveal<true, true, false>(sweep) : SweepReveal<true, false, false>(sweep);
        else
            raiseMarked ? SweepReveal<false, true, false>(sweep) : SweepReveal<false, false, false>(sweep);
        if (memo == nullptr)
            return;
        memo->known = true;
        memo->rowsKnown = false;
        memo->vertex = v;
        memo->end = end;
        memo->reach = reach;
        memo->raiseMarked = raiseMarked;
        memo->markBits = markBits;
        memo->px = pxBits;
        memo->py = pyBits;
        memo->r2 = r2Bits;
        memo->eye = eyeBits;
        return;
    }

    // A viewer revealing again from the same values: its rows and the marks
    // they were made with are kept for the reveals to come.
    uint64_t* rows = memo->rows;
    for (int32_t r = SightOffsetTable::kMaxRadius - reach; r <= SightOffsetTable::kMaxRadius + reach; ++r)
        rows[r] = 0;
    sweep.rows = rows;
    if (level())
        LevelRevealRows(sweep, reach, rows);
    else if (inside)
        raiseMarked ? SweepReveal<true, true, true>(sweep) : SweepReveal<true, false, true>(sweep);
    else
        raiseMarked ? SweepReveal<false, true, true>(sweep) : SweepReveal<false, false, true>(sweep);
    FlushRevealRows(rows, reach, v, stride, bitmap);
    memo->rowsKnown = true;
    uint32_t count = 0;
    if (raiseMarked)
        VisitMarkWords(v, reach, stride, markBits, [&](uint32_t w) { memo->marks[count++] = marks[w]; });
}

bool FogOfWar::HeightsAround(uint32_t i, uint32_t j, int32_t reach, float* low, float* high)
{
    if (s.m_LowSquares.empty() || reach < 0 || 2 * reach + 1 >= (1 << kHeightLevels))
        return false;
    // Four squares of the largest level that fits, one in each corner.
    const uint32_t r = static_cast<uint32_t>(reach), side = 2 * r + 1;
    uint32_t k = 0;
    while ((2u << k) <= side)
        ++k;
    const uint32_t far = side - (1u << k), across = s.m_CellsAcross;
    const size_t base = static_cast<size_t>(k) * s.m_CellCount + (i - r) + static_cast<size_t>(j - r) * across;
    const size_t at[4] = {base, base + far, base + static_cast<size_t>(far) * across,
                          base + far + static_cast<size_t>(far) * across};
    float lo = s.m_LowSquares[at[0]], hi = s.m_HighSquares[at[0]];
    for (size_t c : at) {
        lo = std::min(lo, s.m_LowSquares[c]);
        hi = std::max(hi, s.m_HighSquares[c]);
    }
    *low = lo;
    *high = hi;
    return true;
}

// --- Per turn ------------------------------------------------------------------------

void FogOfWar::RecomputeBuildingSight(int32_t player)
{
    if (!s.m_BuildingDirty[player])
        return;
    s.m_BuildingDirty[player] = 0;
    std::vector<SightInputs>& reveals = s.m_BuildingReveals[player];
    reveals.clear();
    const uint32_t n = Occupants().GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i)
        AskReveal(Occupants().GetPlayerBuilding(player, i), 0, reveals);
    s.m_BuildingPending[player] = true;
}

void FogOfWar::RecomputeUnitSight(int32_t player)
{
    if (!s.m_UnitDirty[player])
        return;
    s.m_UnitDirty[player] = 0;
    std::vector<SightInputs>& reveals = s.m_UnitReveals[player];
    reveals.clear();
    const uint32_t n = Occupants().GetPlayerUnitCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        SightedObject* u = Occupants().GetPlayerUnit(player, i);
        if (u != nullptr && u->m_SightCached)
            AskReveal(u, 0, reveals);
    }
    s.m_UnitPending[player] = true;
}

void FogOfWar::RecomputePlayer(int32_t p)
{
    ++s.m_Recomputed[p];
    RecomputeBuildingSight(p);
    RecomputeUnitSight(p);
    std::vector<SightInputs>& reveals = s.m_OwnReveals[p];
    reveals.clear();
    const uint32_t units = Occupants().GetPlayerUnitCount(p);
    for (uint32_t i = 0; i < units; ++i) {
        SightedObject* unit = Occupants().GetPlayerUnit(p, i);
        if (unit != nullptr && !unit->m_SightCached)
            AskReveal(unit, 0, reveals);
    }
    const uint32_t magic = Occupants().GetPlayerMagicObjectCount(p);
    for (uint32_t i = 0; i < magic; ++i)
        AskReveal(Occupants().GetPlayerMagicObject(p, i), 0, reveals);
    for (size_t i = 0; i < s.m_Viewers.size();) {
        SightedObject* unit = s.m_Viewers[i].m_pUnit;
        if (unit->IsFree() || unit->GetHandle() != s.m_Viewers[i].m_Handle || unit->IsDead()) {
            s.m_Viewers.erase(s.m_Viewers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        AskReveal(unit, 0, reveals);
        ++i;
    }
    for (int32_t q = 0; q < NEUTRAL_PLAYER; ++q) {
        if (q == p)
            continue;
        const Player* other = PlayerManager::GetPlayer(q);
        if (other == nullptr || other->GetRevealState() != REVEAL_REVEALED)
            continue;
        const uint32_t n = Occupants().GetPlayerUnitCount(q);
        for (uint32_t i = 0; i < n; ++i)
            AskReveal(Occupants().GetPlayerUnit(q, i), 1, reveals);
    }
    s.m_OwnPending[p] = true;
}

void FogOfWar::SettleMap(bool& pending, std::vector<uint32_t>& map, const std::vector<SightInputs>& reveals)
{
    if (!pending)
        return;
    pending = false;
    std::fill(map.begin(), map.end(), 0u);
    for (const SightInputs& in : reveals)
        RevealFrom(in, map.data());
}

void FogOfWar::SettleBuildingSight(int32_t p)
{
    SettleMap(s.m_BuildingPending[p], s.m_BuildingSight[p], s.m_BuildingReveals[p]);
}

void FogOfWar::SettleUnitSight(int32_t p)
{
    SettleMap(s.m_UnitPending[p], s.m_UnitSight[p], s.m_UnitReveals[p]);
}

void FogOfWar::SettleOwnSight(int32_t p)
{
    if (!s.m_OwnPending[p])
        return;
    s.m_OwnPending[p] = false;
    SettleBuildingSight(p);
    SettleUnitSight(p);
    uint32_t* own = s.m_OwnSight[p].data();
    const uint32_t* b = s.m_BuildingSight[p].data();
    const uint32_t* u = s.m_UnitSight[p].data();
    for (uint32_t w = 0; w < s.m_Words; ++w)
        own[w] = b[w] | u[w];
    for (const SightInputs& in : s.m_OwnReveals[p])
        RevealFrom(in, own);
}

void FogOfWar::SettleVisible(int32_t i)
{
    if (!s.m_VisiblePending[i])
        return;
    s.m_VisiblePending[i] = false;
    const uint32_t from = s.m_SharedFrom[i];
    for (int32_t j = 0; j < kPlayers; ++j)
        if (from & (1u << j))
            SettleOwnSight(j);
    uint32_t* vis = s.m_Visible[i].data();
    std::copy(s.m_OwnSight[i].begin(), s.m_OwnSight[i].end(), vis);
    for (int32_t j = 0; j < kPlayers; ++j) {
        if (j == i || !(from & (1u << j)))
            continue;
        const uint32_t* own = s.m_OwnSight[j].data();
        for (uint32_t w = 0; w < s.m_Words; ++w)
            vis[w] |= own[w];
    }
}

void FogOfWar::Settle()
{
    for (int32_t p = 0; p < kPlayers; ++p) {
        SettleVisible(p);
        SettleOwnSight(p);
        SettleBuildingSight(p);
        SettleUnitSight(p);
    }
}

void FogOfWar::SettleFor(const Terrain* terrain)
{
    if (!sFogStateGone && terrain != nullptr && terrain == s.m_pTerrain)
        Settle();
}

void FogOfWar::DropPending()
{
    for (int32_t p = 0; p < kPlayers; ++p) {
        s.m_BuildingPending[p] = s.m_UnitPending[p] = s.m_OwnPending[p] = s.m_VisiblePending[p] = false;
        s.m_BuildingReveals[p].clear();
        s.m_UnitReveals[p].clear();
        s.m_OwnReveals[p].clear();
    }
}

void FogOfWar::ShareVision()
{
    for (int32_t i = 0; i < kPlayers; ++i) {
        if (!PlayerManager::IsPlayerInGame(i))
            continue;
        uint32_t from = 1u << i;
        for (int32_t j = 0; j < kPlayers; ++j) {
            if (j == i || s.m_Sharing[j][i] == kShareNever)
                continue;
            if (s.m_Sharing[j][i] == kShareAlways || PlayerManager::SharesVision(j, i))
                from |= 1u << j;
        }
        s.m_SharedFrom[i] = from;
        s.m_VisiblePending[i] = true;
    }
}

void FogOfWar::Update(uint32_t)
{
    if (!s.m_Enabled && !s.m_Locked)
        return;
    if (s.m_Words == 0)
        return;
    // A player out of the game keeps the visible map of the last turn it
    // was in: worked out now, from the own sight that turn left.
    for (int32_t i = 0; i < kPlayers; ++i)
        if (s.m_VisiblePending[i] && !PlayerManager::IsPlayerInGame(i))
            SettleVisible(i);
    const int32_t start = s.m_NextPlayer;
    int32_t b = start, made = 0, emptyRun = 0;
    do {
        if (b > 9)
            b = 0;
        if (PlayerManager::IsPlayerInGame(b)) {
            RecomputePlayer(b);
            ++made;
            emptyRun = 0;
        } else if (++emptyRun >= kPlayers) {
            break;  // nobody is in the game
        }
        ++b;
    } while (made < 2 || b == start);
    s.m_NextPlayer = b;
    ShareVision();
}

// --- Saved games ------------------------------------------------------------------------

void FogOfWar::CaptureTurnState(TurnState& out)
{
    Settle();
    out = TurnState();
    out.nextPlayer = s.m_NextPlayer;
    out.locked = s.m_Locked;
    for (int32_t p = 0; p < kPlayers; ++p) {
        out.buildingDirty[p] = s.m_BuildingDirty[p];
        out.unitDirty[p] = s.m_UnitDirty[p];
        out.buildingSight[p] = s.m_BuildingSight[p];
        out.unitSight[p] = s.m_UnitSight[p];
        out.ownSight[p] = s.m_OwnSight[p];
        out.visible[p] = s.m_Visible[p];
    }
    for (const State::Viewer& v : s.m_Viewers)
        out.viewers.push_back(v.m_pUnit);
}

bool FogOfWar::RestoreTurnState(const TurnState& in)
{
    if (in.nextPlayer < 0 || in.nextPlayer > kPlayers)
        return false;
    for (int32_t p = 0; p < kPlayers; ++p)
        for (const std::vector<uint32_t>* map : {&in.buildingSight[p], &in.unitSight[p], &in.ownSight[p], &in.visible[p]})
            if (map->size() != s.m_Words)
                return false;
    for (SightedObject* u : in.viewers)
        if (u == nullptr)
            return false;
    DropPending();
    s.m_NextPlayer = in.nextPlayer;
    s.m_Locked = in.locked != 0 ? 1 : 0;
    for (int32_t p = 0; p < kPlayers; ++p) {
        s.m_BuildingDirty[p] = in.buildingDirty[p] != 0 ? 1 : 0;
        s.m_UnitDirty[p] = in.unitDirty[p] != 0 ? 1 : 0;
        s.m_BuildingSight[p] = in.buildingSight[p];
        s.m_UnitSight[p] = in.unitSight[p];
        s.m_OwnSight[p] = in.ownSight[p];
        s.m_Visible[p] = in.visible[p];
    }
    s.m_Viewers.clear();
    for (SightedObject* u : in.viewers)
        s.m_Viewers.push_back({u, u->GetHandle()});
    return true;
}

// --- Drawn fog ------------------------------------------------------------------------

int32_t FogOfWar::FogByte(uint32_t cell, const uint32_t* map)
{
    const int32_t across = static_cast<int32_t>(s.m_CellsAcross), down = static_cast<int32_t>(s.m_CellsDown);
    const int32_t ci = static_cast<int32_t>(cell) % across, cj = static_cast<int32_t>(cell) / across;
    int32_t count = 0;
    for (int32_t dj = -1; dj <= 1; ++dj) {
        for (int32_t di = -1; di <= 1; ++di) {
            const int32_t i = ci + di, j = cj + dj;
            if (i < 0 || j < 0 || i >= across || j >= down)
                ++count;
            else if (map != nullptr && TestBit(map, static_cast<uint32_t>(i + j * across)))
                ++count;
        }
    }
    return count * 254 / 9;
}

int32_t FogOfWar::SmoothStep(int32_t stored, int32_t target, int32_t rate)
{
    if (stored == 0)
        return target;
    const int32_t previous = stored - 1;
    const int32_t b = target - previous;
    if (b >= -4 && b <= 4)
        return target;
    int32_t step;
    if (b >= 5) {
        step = rate < b ? (b / rate) * 4 : 1;
        if (step > b)
            step = b;
    } else {
        step = b < -rate ? (b / rate) * 4 : -1;
        if (step < b)
            step = b;
    }
    return previous + step;
}

int32_t FogOfWar::SmoothedFogByte(uint32_t cell, int32_t player, int32_t rate)
{
    if (cell >= s.m_CellCount)
        return 0;
    rate = rate < 1 ? 1 : rate > 254 ? 254 : rate;
    const uint32_t* map = GetVisibleMap(player);
    return SmoothStep(s.m_Current[cell], FogByte(cell, map), rate);
}

void FogOfWar::UpdateDisplay(const uint32_t* vertices, uint32_t count, int32_t frameRate, float* alphaOut)
{
    if (!s.m_Enabled || s.m_Locked || s.m_CellCount == 0)
        return;
    std::fill(s.m_Work.begin(), s.m_Work.end(), 0);
    const int32_t rate = frameRate < 1 ? 1 : frameRate > 254 ? 254 : frameRate;
    const int32_t p = PlayerManager::GetLocalPlayer();
    const uint32_t lastI = s.m_CellsAcross - 1, lastJ = s.m_CellsDown - 1;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t v = vertices[k];
        if (v >= s.m_CellCount)
            continue;
        const int32_t d = SmoothedFogByte(v, p, rate);
        s.m_Work[v] = static_cast<uint8_t>(d + 1);
        if (alphaOut != nullptr) {
            const uint32_t i = v % s.m_CellsAcross, j = v / s.m_CellsAcross;
            const bool border = i == 0 || j == 0 || i == lastI || j == lastJ;
            alphaOut[k] = border ? 1.0f : static_cast<float>(d) / 254.0f * 0.7f + 0.3f;
        }
    }
    s.m_Current.swap(s.m_Work);
}

void FogOfWar::GetFogColour(Z_Color& out)
{
    out = Z_Color(s.m_Colour[0], s.m_Colour[1], s.m_Colour[2], 1.0f);
}

const uint32_t* FogOfWar::GetVisibleMap(int32_t player)
{
    if (player < 0 || player >= kPlayers || s.m_Visible[player].empty())
        return nullptr;
    SettleVisible(player);
    return s.m_Visible[player].data();
}

const uint32_t* FogOfWar::GetOwnSightMap(int32_t player)
{
    if (player < 0 || player >= kPlayers || s.m_OwnSight[player].empty())
        return nullptr;
    SettleOwnSight(player);
    return s.m_OwnSight[player].data();
}

uint32_t FogOfWar::GetRecomputeCount(int32_t player)
{
    return player >= 0 && player < kPlayers ? s.m_Recomputed[player] : 0u;
}

// --- Queries ----------------------------------------------------------------------------

int32_t FogOfWar::CornerVisible(const uint32_t* map, uint32_t c, uint32_t r)
{
    const uint32_t a = s.m_CellsAcross;
    return TestBit(map, c + r * a) || TestBit(map, c + 1 + r * a) || TestBit(map, c + (r + 1) * a) ||
           TestBit(map, c + 1 + (r + 1) * a);
}

int32_t FogOfWar::IsPointVisible(int32_t player, float x, float y)
{
    if (!s.m_Enabled && !s.m_Locked)
        return 1;
    const uint32_t* map = GetVisibleMap(player);
    if (map == nullptr)
        return 0;
    const float w = static_cast<float>(2 * (s.m_CellsAcross - 1)), h = static_cast<float>(2 * (s.m_CellsDown - 1));
    if (!(x >= 0.0f && x < w && y >= 0.0f && y < h))
        return 0;
    const uint32_t c = static_cast<uint32_t>(x * 0.5f), r = static_cast<uint32_t>(y * 0.5f);
    return CornerVisible(map, c, r);
}

int32_t FogOfWar::IsCellVisible(int32_t player, int32_t column, int32_t row)
{
    if (!s.m_Enabled && !s.m_Locked)
        return 1;
    const uint32_t* map = GetVisibleMap(player);
    if (map == nullptr || column < 0 || row < 0 || static_cast<uint32_t>(column) + 1 >= s.m_CellsAcross ||
        static_cast<uint32_t>(row) + 1 >= s.m_CellsDown)
        return 0;
    return CornerVisible(map, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

int32_t FogOfWar::IsUnitVisible(int32_t player, SightedObject* unit)
{
    if (!s.m_Enabled && !s.m_Locked)
        return 1;
    if (unit == nullptr)
        return 0;
    const int32_t unitOwner = Occupants().GetOwner(unit);
    if (unitOwner == player)
        return 1;
    if (const Player* owner = PlayerManager::GetPlayer(unitOwner))
        if (owner->GetRevealState() == REVEAL_REVEALED)
            return 1;
    Z_Vector at;
    unit->GetPosition(at);
    return IsPointVisible(player, at.x, at.y);
}

int32_t FogOfWar::IsBuildingVisible(int32_t player, SightedObject* building)
{
    if (!s.m_Enabled && !s.m_Locked)
        return 1;
    if (building == nullptr)
        return 0;
    if (Occupants().GetOwner(building) == player)
        return 1;
    return IsPointVisible(player, building->m_Position.x, building->m_Position.y);
}

int32_t FogOfWar::IsPositionVisible(int32_t player, const GameObject* object)
{
    if (object == nullptr)
        return (!s.m_Enabled && !s.m_Locked) ? 1 : 0;
    return IsPointVisible(player, object->m_Position.x, object->m_Position.y);
}

int32_t FogOfWar::IsVisibleToLocalPlayer(int32_t owner, const GameObject* object)
{
    if (!s.m_Enabled && !s.m_Locked)
        return 1;
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (owner == local)
        return 1;
    return IsPositionVisible(local, object);
}

int32_t FogOfWar::IsPointVisibleToLocal(const GameObject* object)
{
    return IsPositionVisible(PlayerManager::GetLocalPlayer(), object);
}

float FogOfWar::Bilinear(float, float, const float q[4], float fx, float fy)
{
    // q: lower-left, upper-left (row + 1), lower-right (column + 1), upper-right.
    const float left = q[0] + fy * (q[1] - q[0]);
    const float right = q[2] + fy * (q[3] - q[2]);
    return (left + fx * (right - left)) / 254.0f;
}

float FogOfWar::GetVisibility(float x, float y)
{
    if (s.m_CellCount == 0)
        return 1.0f;
    const uint32_t W = s.m_CellsAcross - 1, H = s.m_CellsDown - 1;
    const float maxX = static_cast<float>(2 * W), maxY = static_cast<float>(2 * H);
    x = !(x >= 0.0f) ? 0.0f : x > maxX ? maxX : x;
    y = !(y >= 0.0f) ? 0.0f : y > maxY ? maxY : y;
    uint32_t c = static_cast<uint32_t>(x / 2.0f), r = static_cast<uint32_t>(y / 2.0f);
    // On the far edge the cell is the last one, so no corner lies past the grid.
    if (c >= W)
        c = W - 1;
    if (r >= H)
        r = H - 1;
    const float fx = (x - static_cast<float>(2 * c)) / 2.0f, fy = (y - static_cast<float>(2 * r)) / 2.0f;
    const uint32_t a = s.m_CellsAcross;
    const uint32_t idx[4] = {c + r * a, c + (r + 1) * a, c + 1 + r * a, c + 1 + (r + 1) * a};
    float q[4];
    for (int k = 0; k < 4; ++k) {
        const uint8_t stored = s.m_Current[idx[k]];
        q[k] = stored == 0 ? 0.0f : static_cast<float>(stored - 1);
    }
    return Bilinear(x, y, q, fx, fy);
}

float FogOfWar::GetVisibilityNow(float x, float y, int32_t frameRate)
{
    if (s.m_CellCount == 0)
        return 1.0f;
    const uint32_t W = s.m_CellsAcross - 1, H = s.m_CellsDown - 1;
    const float hiX = static_cast<float>(2 * W) - 0.01f, hiY = static_cast<float>(2 * H) - 0.01f;
    x = !(x >= 0.01f) ? 0.01f : x > hiX ? hiX : x;
    y = !(y >= 0.01f) ? 0.01f : y > hiY ? hiY : y;
    uint32_t c = static_cast<uint32_t>(x / 2.0f), r = static_cast<uint32_t>(y / 2.0f);
    if (c >= W)
        c = W - 1;
    if (r >= H)
        r = H - 1;
    const float fx = (x - static_cast<float>(2 * c)) / 2.0f, fy = (y - static_cast<float>(2 * r)) / 2.0f;
    const uint32_t a = s.m_CellsAcross;
    const uint32_t idx[4] = {c + r * a, c + (r + 1) * a, c + 1 + r * a, c + 1 + (r + 1) * a};
    const int32_t p = PlayerManager::GetLocalPlayer();
    float q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = static_cast<float>(SmoothedFogByte(idx[k], p, frameRate));
    return Bilinear(x, y, q, fx, fy);
}

// --- Saved games ---------------------------------------------------------------------------

void FogOfWar::RestoreVisionShare(int32_t giver, int32_t receiver, int32_t word)
{
    if (giver >= 0 && giver < kPlayers && receiver >= 0 && receiver < kPlayers && word >= 0 && word <= 2)
        s.m_Sharing[giver][receiver] = word;
}
