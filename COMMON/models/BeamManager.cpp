/*
 * Keeps trails and beams as linked chains of pooled segments and turns the visible ones into
 * triangles. Create and Extend take segments from the free list, Update ages the tube and ribbon
 * chains and hands ended segments back through Release, Cull picks the visible segments, and Draw
 * batches whole chains by style and blending. Init must come first, because segments hold pointers
 * into the pool and into the copied kinds. Cull belongs after Update and before Draw, since the
 * visible list holds plain pointers that Release does not remove. All styles share one vertex
 * buffer, so each batch is flushed before the next kind of primitive is appended.
 */
#include "models/BeamManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"

namespace {

// ToArray and FromArray must agree on the order red, green, blue, alpha, width, so that KeyRule
// can blend all five in one loop.
constexpr int kValues = 5;

void ToArray(const BeamKey& key, float out[kValues])
{
    out[0] = key.red;
    out[1] = key.green;
    out[2] = key.blue;
    out[3] = key.alpha;
    out[4] = key.width;
}

BeamKey FromArray(const float v[kValues])
{
    BeamKey key;
    key.red = v[0];
    key.green = v[1];
    key.blue = v[2];
    key.alpha = v[3];
    key.width = v[4];
    return key;
}

// The values at age a and their change per step: they start at the first
// key of the matching row and move towards the second in the row's steps.
void KeyRule(const BeamKind& kind, int64_t a, float values[kValues], float delta[kValues])
{
    // Signed 64-bit values let the unsigned ages be compared with negative key ages, and k2 + 1
    // cannot overflow.
    const int64_t k1 = kind.k1, k2 = kind.k2;
    const BeamKey* from;
    const BeamKey* to;
    int64_t steps;
    // The two exact matches come first: they restart the blend at a key. With k1 = 3 and k2 = 6, a
    // = 7 starts at key2 and moves to key1 in 7 - 3 = 4 steps, and a = 4 starts at key1 and moves
    // to key0 in 4.
    if (k2 >= 0 && a == k2 + 1) {
        from = &kind.key2, to = &kind.key1, steps = a - k1;
    } else if (k1 >= 0 && a == k1 + 1) {
        from = &kind.key1, to = &kind.key0, steps = a;
    } else if (k2 >= 0 && a > k2 + 1) {
        // Otherwise a is the oldest segment's age plus one and falls between keys. With k1 = 3 and
        // k2 = 6, a = 10 goes from end towards key2 in 10 - 6 + 1 = 5 steps, and a = 5 from key2
        // towards key1 in 3.
        from = &kind.end, to = &kind.key2, steps = a - k2 + 1;
    } else if (k2 >= 0 && a > k1 + 1) {
        from = &kind.key2, to = &kind.key1, steps = a - k1 + 1;
    } else if (k2 >= 0) {
        from = &kind.key1, to = &kind.key0, steps = a;
    } else if (k1 < 0) {
        from = &kind.end, to = &kind.key0, steps = a;
    } else if (a > k1 + 1) {
        from = &kind.end, to = &kind.key1, steps = a - k1 + 1;
    } else {
        from = &kind.key1, to = &kind.key0, steps = a;
    }
    float first[kValues], second[kValues];
    ToArray(*from, first);
    ToArray(*to, second);
    for (int i = 0; i < kValues; ++i) {
        values[i] = first[i];
        // Steps can be zero or negative when k2 lies below k1: k1 = 6, k2 = 3 and a = 4 give -2.
        // The values then stay constant.
        delta[i] = steps > 0 ? (second[i] - first[i]) / static_cast<float>(steps) : 0.0f;
    }
}

}  // namespace

bool BeamManager::Init(const std::vector<BeamKind>& kinds)
{
    try {
        // Segments still active are dropped here without their end callbacks, unlike in
        // ReleaseAll.
        m_Active.clear();
        m_Pool.assign(kPoolSize, BeamSegment());
        m_Free.clear();
        // Filled backwards because Create takes from the back, so the first segment handed out is
        // m_Pool[0].
        for (uint32_t i = kPoolSize; i > 0; --i)
            m_Free.push_back(&m_Pool[i - 1]);
        m_Active.reserve(kPoolSize);
        // Live segments point into m_Kinds, and Extend recovers the kind index from that pointer,
        // so this vector must not change while segments are in use.
        m_Kinds = kinds;
        m_Visible.reserve(kPoolSize);
        // The buffers keep this size; the limits in the Append methods and in DrawPass are written
        // against 2000 vertices and 4000 indices.
        m_Vertices.assign(2000, BeamVertex{});
        m_Indices.assign(4000, 0);
        m_VertexCount = m_IndexCount = 0;
        return true;
    } catch (const std::bad_alloc&) {
        // With the pool and the free list empty, Create returns null after a failed Init.
        m_Pool.clear();
        m_Free.clear();
        m_Kinds.clear();
        return false;
    }
}

BeamSegment* BeamManager::Create(uint32_t kindIndex, const Z_Vector& point, BeamEndCallback callback,
                                 uint32_t userValue, uint32_t callerValue, float lifeSeconds)
{
    if (m_Free.empty() || kindIndex >= m_Kinds.size())
        return nullptr;
    const BeamKind& kind = m_Kinds[kindIndex];
    BeamSegment* s = m_Free.back();
    m_Free.pop_back();
    *s = BeamSegment();
    s->style = kind.style;
    s->alive = 2;
    s->kind = &kind;
    s->callerValue = callerValue;
    // Both points coincide at first; Extend takes a zero-length segment as one that still has to
    // be stretched.
    s->newerPoint = s->olderPoint = point;
    s->newerEnd = kind.key0;
    s->olderEnd = kind.end;
    // A new segment has the same width at both ends. For style 0 the first ProcessChain overwrites
    // both ends.
    s->olderEnd.width = kind.key0.width;
    const float life = lifeSeconds < 0.0f ? kind.defaultLife : lifeSeconds;
    // The lower bound of 0 matters when the kind's own default is negative, as a negative float
    // must not be cast to unsigned. A life of 1.5 gives 1500.
    s->lifeMs = static_cast<uint32_t>(std::max(0.0f, life) * 1000.0f);
    s->callback = callback;
    s->userValue = userValue;
    m_Active.push_back(s);
    return s;
}

BeamSegment* BeamManager::Extend(BeamSegment* segment, const Z_Vector& point, uint32_t callerValue)
{
    if (!segment)
        return nullptr;
    const uint32_t kindIndex = static_cast<uint32_t>(segment->kind - m_Kinds.data());
    // An ended segment cannot grow, so a new chain of the same kind starts at the point. The life
    // passed is 0, which is not negative and so does not select the kind's default.
    if (segment->alive == 0)
        return Create(kindIndex, point, segment->callback, segment->userValue, callerValue, 0.0f);
    const Z_Vector d = segment->newerPoint - segment->olderPoint;
    // The first Extend after Create only stretches the segment. Create at A, then Extend to B,
    // gives one segment A-B; a further Extend to C adds a second one, B-C.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        segment->newerPoint = point;
        segment->callerValue = callerValue;
        return segment;
    }
    BeamSegment* head = segment;
    while (head->newer)
        head = head->newer;
    BeamSegment* fresh =
        Create(kindIndex, segment->newerPoint, segment->callback, segment->userValue, callerValue, 0.0f);
    // When the pool is empty the current segment is stretched to the point instead, so the trail
    // still reaches it.
    if (!fresh) {
        segment->newerPoint = point;
        return segment;
    }
    fresh->older = head;
    head->newer = fresh;
    fresh->newerPoint = point;
    return fresh;
}

void BeamManager::Release(BeamSegment* segment)
{
    if (!segment)
        return;
    // The search makes a second Release of the same segment do nothing; otherwise its slot would
    // enter the free list twice and be handed out to two chains.
    auto it = std::find(m_Active.begin(), m_Active.end(), segment);
    if (it == m_Active.end())
        return;
    m_Active.erase(it);
    // The neighbours are joined to each other, so removing a middle segment keeps the chain in one
    // piece.
    if (segment->newer)
        segment->newer->older = segment->older;
    if (segment->older)
        segment->older->newer = segment->newer;
    segment->newer = segment->older = nullptr;
    segment->alive = 0;
    // The callback runs after unlinking but before the slot is free again, so a Create made inside
    // it cannot reuse the segment it is being told about.
    if (segment->callback)
        segment->callback(segment->userValue, segment);
    m_Free.push_back(segment);
}

void BeamManager::ReleaseAll()
{
    // Release erases the front entry each time, so the loop tests for emptiness and holds no
    // iterator.
    while (!m_Active.empty())
        Release(m_Active.front());
}

void BeamManager::ProcessChain(BeamSegment* head, BeamSegment* starter)
{
    const BeamKind& kind = *head->kind;
    uint32_t n = 1;
    BeamSegment* oldest = head;
    while (oldest->older) {
        oldest = oldest->older;
        ++n;
    }
    // At most one segment is cut per call. It is unlinked and marked as ended here, and Update
    // releases it later in the same pass.
    if (n > kind.maxSegments && oldest != head) {
        BeamSegment* gone = oldest;
        oldest = gone->newer;
        oldest->older = nullptr;
        gone->newer = nullptr;
        gone->alive = 0;
    }
    float values[kValues], delta[kValues];
    KeyRule(kind, static_cast<int64_t>(oldest->age) + 1, values, delta);
    // Walking from the oldest to the newest, each segment's older end takes the values its
    // neighbour's newer end has just reached, so colour and width meet at the joints. Without keys
    // and with ages 9 down to 0, a = 10 gives ten steps, and the head's newer end arrives at key0.
    for (BeamSegment* s = oldest; s; s = s->newer) {
        s->olderEnd = FromArray(values);
        // A key age restarts the rule, so the newer end lands exactly on the key: with k1 = 3 the
        // segment of age 3 calls it with a = 4 and gets key1.
        if (static_cast<int64_t>(s->age) == kind.k1 || static_cast<int64_t>(s->age) == kind.k2) {
            KeyRule(kind, static_cast<int64_t>(s->age) + 1, values, delta);
        } else {
            for (int i = 0; i < kValues; ++i)
                values[i] += delta[i];
        }
        s->newerEnd = FromArray(values);
        // What ends is the segment Update started from, not s. The active list keeps creation
        // order and Extend links at the head, so that is the oldest of the chain. With maxSegments
        // 10 a lone segment ends on its twelfth update, at age 11.
        if (s->age > kind.maxSegments)
            starter->alive = 0;
        ++s->age;
        s->updated = true;
    }
}

void BeamManager::Update()
{
    for (BeamSegment* s : m_Active)
        s->updated = false;
    // Release erases from m_Active and callbacks may add to it, so the loop runs over a copy.
    const std::vector<BeamSegment*> order = m_Active;
    for (BeamSegment* s : order) {
        // A callback may already have released this segment during the pass.
        if (std::find(m_Active.begin(), m_Active.end(), s) == m_Active.end())
            continue;
        // The updated flag lets a chain age once per pass although each of its segments is met
        // here. Strips are not aged by this method.
        if (s->style == 0 && !s->updated && s->alive != 0) {
            BeamSegment* head = s;
            while (head->newer)
                head = head->newer;
            ProcessChain(head, s);
        }
        if (s->alive == 0)
            Release(s);
    }
}

void BeamManager::GetBounds(const BeamSegment& s, Z_Vector& centre, float& radius)
{
    if (s.style == 0) {
        centre = (s.newerPoint + s.olderPoint) * 0.5f;
        radius = (s.newerPoint - centre).Length();
        return;
    }
    // A strip's centre is the mean of its four points, and the radius reaches the farthest of
    // them.
    const Z_Vector points[4] = {s.newerPoint, s.newerEdge, s.olderPoint, s.olderEdge};
    centre = (points[0] + points[1] + points[2] + points[3]) * 0.25f;
    radius = 0.0f;
    for (const Z_Vector& p : points)
        radius = std::max(radius, (p - centre).Length());
}

void BeamManager::Cull()
{
    m_Visible.clear();
    for (BeamSegment* s : m_Active) {
        if (s->alive == 0)
            continue;
        Z_Vector centre;
        float radius = 0.0f;
        GetBounds(*s, centre, radius);
        uint32_t flag = 0;
        if (FrustumTestSphere(centre, radius, &flag))
            m_Visible.push_back(s);
    }
}

void BeamManager::ApplyFog(BeamSegment& segment, float visibility)
{
    // A visibility of 0.75 gives 0.5, and 1 gives 1.
    segment.alphaMultiplier = visibility >= 0.5f ? (visibility - 0.5f) * 2.0f : 0.0f;
}

namespace {

uint32_t PackColor(const BeamKey& key, float alphaMultiplier)
{
    // Clamping comes before the cast, so a value above 1 cannot spill into the next channel.
    // Fractions are cut off: 0.5 becomes 127.
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return channel(key.alpha * alphaMultiplier) << 24 | channel(key.red) << 16 | channel(key.green) << 8 |
           channel(key.blue);
}

}  // namespace

namespace {

// Segments whose unit directions are this close to parallel are drawn as one
// piece.
constexpr float kStraight = 0.9992f;

Z_Vector DirectionOf(const BeamSegment* s)
{
    Z_Vector d = s->newerPoint - s->olderPoint;
    d.Normalize();
    return d;
}

// The last segment of the run that starts at s (towards the oldest end):
// the run goes on while the directions stay nearly parallel and, for
// ribbons, stops after a segment whose age is a key age.
BeamSegment* RunEnd(BeamSegment* s, bool breakAtKeys)
{
    // Each segment is compared with the first direction of the run, not with its neighbour, so a
    // slow bend still breaks the run once it has turned by about 2.3 degrees, whose cosine is
    // 0.9992.
    const Z_Vector d = DirectionOf(s);
    BeamSegment* last = s;
    while (last->older) {
        // Once Update has aged the chain, the segment whose age equals k1 has key1 at its older
        // end. Ending the piece there puts the key's colour on a vertex pair instead of blending
        // past it.
        if (breakAtKeys && last->kind &&
            (static_cast<int64_t>(last->age) == last->kind->k1 || static_cast<int64_t>(last->age) == last->kind->k2))
            break;
        if (DirectionOf(last->older).Dot(d) < kStraight)
            break;
        last = last->older;
    }
    return last;
}

Z_Vector BeamCross(const Z_Vector& a, const Z_Vector& b)
{
    Z_Vector c;
    c.Cross(a, b);
    return c;
}

}  // namespace

namespace {

uint32_t RowWord(const uint8_t* row, uint32_t offset)
{
    // Assembled byte by byte, so the row needs no alignment and the host's byte order does not
    // matter.
    return static_cast<uint32_t>(row[offset]) | static_cast<uint32_t>(row[offset + 1]) << 8 |
           static_cast<uint32_t>(row[offset + 2]) << 16 | static_cast<uint32_t>(row[offset + 3]) << 24;
}

float RowFloat(const uint8_t* row, uint32_t offset)
{
    const uint32_t bits = RowWord(row, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Red, green, blue and alpha at the offsets given, then the width.
BeamKey RowKey(const uint8_t* row, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t width)
{
    BeamKey key;
    key.red = RowFloat(row, red);
    key.green = RowFloat(row, green);
    key.blue = RowFloat(row, blue);
    key.alpha = RowFloat(row, alpha);
    key.width = RowFloat(row, width);
    return key;
}

}  // namespace

bool BeamKindFromRow(const uint8_t* row, uint32_t size, BeamKind& out)
{
    if (!row || size < BEAM_ROW_BYTES)
        return false;
    BeamKind kind;
    kind.id = RowWord(row, 0);
    kind.style = RowWord(row, 4) == 0 ? 1 : 0;
    // The widths are stored apart from the colours: key0 has its colour at 68 to 80 and its width
    // at 52.
    kind.key0 = RowKey(row, 68, 72, 76, 80, 52);
    // The cast restores the sign: a stored 0xFFFFFFFF becomes -1, meaning no key.
    kind.k1 = static_cast<int32_t>(RowWord(row, 44));
    kind.key1 = RowKey(row, 84, 88, 92, 96, 56);
    kind.k2 = static_cast<int32_t>(RowWord(row, 48));
    kind.key2 = RowKey(row, 100, 104, 108, 112, 60);
    kind.end = RowKey(row, 116, 120, 124, 128, 64);
    kind.sides = RowWord(row, 132);
    kind.maxSegments = RowWord(row, 136);
    kind.additive = RowWord(row, 140) == 0 ? 1 : 0;
    kind.defaultLife = RowFloat(row, 144);
    out = kind;
    return true;
}

void BeamManager::PutVertex(const Z_Vector& p, uint32_t diffuse, uint32_t specular)
{
    // There is no bounds check here; callers make sure of the room first.
    m_Vertices[m_VertexCount++] = BeamVertex{p.x, p.y, p.z, diffuse, specular};
}

void BeamManager::AppendRibbon(BeamSegment* head, const Z_Vector& eye)
{
    if (!head || m_Vertices.empty())
        return;
    auto pair = [&](const Z_Vector& p, const Z_Vector& side, const BeamKey& key, float multiplier) {
        const uint32_t diffuse = PackColor(key, multiplier);
        const Z_Vector half = side * (key.width * 0.5f);
        PutVertex(p + half, diffuse, diffuse & 0x00FFFFFFu);
        PutVertex(p - half, diffuse, diffuse & 0x00FFFFFFu);
    };
    auto sideOf = [&](const Z_Vector& newer, const Z_Vector& older) {
        Z_Vector direction = newer - older;
        direction.Normalize();
        // The side is perpendicular to both the beam and the line to the eye, which turns the
        // ribbon's flat face to the camera.
        Z_Vector side = BeamCross(direction, eye - (newer + older) * 0.5f);
        side.Normalize();
        return side;
    };
    if (m_VertexCount + 2 > 1998)
        return;
    // The first pair uses the direction of the whole first run, because the piece drawn from it
    // spans that run.
    BeamSegment* last = RunEnd(head, true);
    pair(head->newerPoint, sideOf(head->newerPoint, last->olderPoint), head->newerEnd, head->alphaMultiplier);
    if (head->alphaMultiplier == 0.0f)
        return;
    for (BeamSegment* s = head; s; s = s->older) {
        if (m_VertexCount + 2 > 1998 || m_IndexCount + 6 > 3988)
            break;
        last = RunEnd(s, true);
        // The previous pair is always the last two vertices written. For the first chain in a
        // batch the head pair is 0 and 1, the first piece adds 2 and 3, and the triangles are 0 1
        // 2 and 1 3 2 before winding.
        const uint16_t n = static_cast<uint16_t>(m_VertexCount - 2);
        pair(last->olderPoint, sideOf(s->newerPoint, last->olderPoint), last->olderEnd, last->alphaMultiplier);
        // Each triangle is wound to face the camera (the two pairs of a piece
        // can be turned against each other where the trail bends).
        const uint16_t n1 = static_cast<uint16_t>(n + 1), n2 = static_cast<uint16_t>(n + 2),
                       n3 = static_cast<uint16_t>(n + 3);
        const uint16_t triangles[2][3] = {{n, n1, n2}, {n1, n3, n2}};
        for (const auto& t : triangles) {
            const BeamVertex& va = m_Vertices[t[0]];
            const BeamVertex& vb = m_Vertices[t[1]];
            const BeamVertex& vc = m_Vertices[t[2]];
            const Z_Vector a(va.x, va.y, va.z), b(vb.x, vb.y, vb.z), c(vc.x, vc.y, vc.z);
            // The triangle's normal is tested against the direction from its centre to the eye; a
            // negative result swaps the last two indices, which reverses the winding.
            const bool facing = BeamCross(b - a, c - a).Dot(eye - (a + b + c) * (1.0f / 3.0f)) >= 0.0f;
            m_Indices[m_IndexCount++] = t[0];
            m_Indices[m_IndexCount++] = facing ? t[1] : t[2];
            m_Indices[m_IndexCount++] = facing ? t[2] : t[1];
        }
        // The loop step then moves to the segment after the run, skipping those merged into this
        // piece.
        s = last;
    }
}

void BeamManager::AppendTube(BeamSegment* head)
{
    if (!head || m_Vertices.empty() || !head->kind)
        return;
    const uint32_t sides = head->kind->sides;
    // The upper limit matches the ring array and also keeps the unsigned subtractions below from
    // wrapping.
    if (sides < 3 || sides > 64)
        return;
    Z_Vector ring[64];
    auto putRing = [&](const Z_Vector& centre, const Z_Vector& direction, const BeamKey& key, float multiplier) {
        Z_Vector first = BeamCross(direction, Z_Vector(0.0f, 0.0f, 1.0f));
        // A beam along the z axis gives a cross product near zero, so the x axis is used to find a
        // first radius.
        if (first.LengthSquared() < 1e-12f)
            first = BeamCross(direction, Z_Vector(1.0f, 0.0f, 0.0f));
        first.Normalize();
        const uint32_t colour = PackColor(key, multiplier);
        for (uint32_t i = 0; i < sides; ++i) {
            Z_Quaternion turn;
            turn.SetAxisAngleDegrees(direction, 360.0f * static_cast<float>(i) / static_cast<float>(sides));
            ring[i] = first * (key.width * 0.5f);
            turn.Rotate(ring[i]);
            PutVertex(centre + ring[i], colour, colour);
        }
    };
    // Room for two rings is required, the head ring and one more. With 8 sides this refuses once
    // more than 1984 vertices are in use.
    if (m_VertexCount + sides > 2000 - sides || m_IndexCount + 6 * sides > 4000 - 6 * sides)
        return;
    putRing(head->newerPoint, DirectionOf(head), head->newerEnd, head->alphaMultiplier);
    for (BeamSegment* s = head; s; s = s->older) {
        if (m_VertexCount + sides > 2000 - sides || m_IndexCount + 6 * sides > 4000 - 6 * sides)
            break;
        BeamSegment* last = RunEnd(s, false);
        const uint32_t previous = m_VertexCount - sides;
        putRing(last->olderPoint, DirectionOf(s), last->olderEnd, last->alphaMultiplier);
        const uint32_t current = previous + sides;
        for (uint32_t i = 0; i < sides; ++i) {
            // The modulo closes the tube. With 4 sides, previous = 0 and i = 3, j is 0 and the
            // triangles are 3 7 0 and 0 7 4.
            const uint32_t j = (i + 1) % sides;
            const uint32_t tri[6] = {previous + i, current + i, previous + j, previous + j, current + i, current + j};
            for (uint32_t k : tri)
                m_Indices[m_IndexCount++] = static_cast<uint16_t>(k);
        }
        s = last;
    }
}

void BeamManager::AppendStrip(BeamSegment* head)
{
    // From 1996 vertices the three opening ones and the closing one just fill the buffer of 2000.
    if (!head || m_Vertices.empty() || m_VertexCount > 1996)
        return;
    const uint32_t colour = PackColor(head->newerEnd, head->alphaMultiplier);
    // The doubled first vertex here and the doubled last one below form triangles without area,
    // which join separate chains in one strip.
    PutVertex(head->newerPoint, colour, colour);
    PutVertex(head->newerPoint, colour, colour);
    PutVertex(head->newerEdge, colour, colour);
    for (BeamSegment* s = head; s && m_VertexCount <= 1996; s = s->older) {
        const uint32_t c = PackColor(s->olderEnd, s->alphaMultiplier);
        PutVertex(s->olderPoint, c, c);
        PutVertex(s->olderEdge, c, c);
    }
    const BeamVertex lastVertex = m_Vertices[m_VertexCount - 1];
    m_Vertices[m_VertexCount++] = lastVertex;
}

uint32_t BeamManager::ChainLength(const BeamSegment* head)
{
    uint32_t n = 0;
    for (const BeamSegment* s = head; s; s = s->older)
        ++n;
    return n;
}

void BeamManager::FlushTriangles()
{
    // The batch is reset even when nothing is drawn, since lists and strips share the vertex
    // buffer.
    if (m_IndexCount > 0 && RastDrawIndexedTriList)
        RastDrawIndexedTriList(m_Vertices.data(), m_VertexCount, BEAM_VERTEX_FORMAT, m_Indices.data(), m_IndexCount);
    ResetBatch();
}

void BeamManager::FlushStrip()
{
    if (m_VertexCount > 2 && RastDrawTriStrip)
        RastDrawTriStrip(m_Vertices.data(), m_VertexCount, BEAM_VERTEX_FORMAT);
    ResetBatch();
}

void BeamManager::DrawPass(bool additive, uint32_t style, const Z_Vector& eye)
{
    for (BeamSegment* visible : m_Visible) {
        // A chain may have several visible segments; the drawn flag lets it be appended only once,
        // whole and from its head, even if just one segment passed the cull.
        if (visible->drawn || visible->style != style || !visible->kind ||
            (visible->kind->additive != 0) != additive)
            continue;
        BeamSegment* head = visible;
        while (head->newer)
            head = head->newer;
        const BeamKind& kind = *head->kind;
        if (style == 0) {
            // In 64 bits: a kind from a data row can ask for any counts.
            const uint64_t sides = kind.sides, most = kind.maxSegments;
            // An upper estimate from the kind, not from the real chain: 8 sides and 10 segments
            // reserve 160 vertices and 480 indices. If it exceeds the whole buffer, the flush only
            // empties the batch and the Append method stops at its own limit.
            const uint64_t vertices = kind.sides > 2 ? sides * most * 2 : most * 4;
            const uint64_t indices = kind.sides > 2 ? sides * most * 6 : most * 6;
            if (m_VertexCount + vertices > 1999 || m_IndexCount + indices > 3999)
                FlushTriangles();
            if (kind.sides > 2)
                AppendTube(head);
            else
                AppendRibbon(head, eye);
        } else {
            // A strip of n segments takes 3 + 2n + 1 vertices, so two segments need 8.
            if (m_VertexCount + 2ull * ChainLength(head) + 4 > 1999)
                FlushStrip();
            AppendStrip(head);
        }
        for (BeamSegment* s = head; s; s = s->older)
            s->drawn = true;
    }
    // Flushing at the end of the pass keeps these triangles under the render states set for them,
    // before Draw changes any.
    if (style == 0)
        FlushTriangles();
    else
        FlushStrip();
}

void BeamManager::Draw()
{
    if (m_Vertices.empty() || !RastSetLighting)
        return;
    // Clearing only the visible segments is enough, because DrawPass tests the flag on these
    // alone.
    for (BeamSegment* s : m_Visible)
        s->drawn = false;
    ResetBatch();
    // The old states are kept so that the end of the method can put them back.
    const uint32_t cull = RastGetCullMode();
    const uint32_t lighting = RastSetLighting(0, 0);
    uint32_t oldSource = 0, oldDest = 0;
    const uint32_t blend = RastSetBlendMode(1, &oldSource, &oldDest, 5, 6);
    const uint32_t colourVertex = RastSetColorVertex(1);
    const uint32_t specular = RastSetSpecular(0);
    RasterizerSetWorldMatrix(Z_Matrix());
    const Z_Vector eye = gRastView.eye;

    DrawPass(false, 0, eye);
    RastSetAlphaBlend(1, 2, 2);
    DrawPass(true, 0, eye);
    RastSetCullMode(1);
    DrawPass(true, 1, eye);

    RastSetCullMode(cull);
    RastSetSpecular(specular);
    RastSetColorVertex(colourVertex);
    RastSetBlendMode(blend, nullptr, nullptr, oldSource, oldDest);
    RastSetLighting(lighting, 0);
}
