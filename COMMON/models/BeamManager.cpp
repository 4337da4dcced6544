#include "models/BeamManager.h"

#include <algorithm>
#include <new>

#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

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
    const int64_t k1 = kind.k1, k2 = kind.k2;
    const BeamKey* from;
    const BeamKey* to;
    int64_t steps;
    if (k2 >= 0 && a == k2 + 1) {
        from = &kind.key2, to = &kind.key1, steps = a - k1;
    } else if (k1 >= 0 && a == k1 + 1) {
        from = &kind.key1, to = &kind.key0, steps = a;
    } else if (k2 >= 0 && a > k2 + 1) {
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
        delta[i] = steps > 0 ? (second[i] - first[i]) / static_cast<float>(steps) : 0.0f;
    }
}

}  // namespace

bool BeamManager::Init(const std::vector<BeamKind>& kinds)
{
    try {
        m_Active.clear();
        m_Pool.assign(kPoolSize, BeamSegment());
        m_Free.clear();
        for (uint32_t i = kPoolSize; i > 0; --i)
            m_Free.push_back(&m_Pool[i - 1]);
        m_Active.reserve(kPoolSize);
        m_Kinds = kinds;
        m_Visible.reserve(kPoolSize);
        m_Vertices.assign(2000, BeamVertex{});
        m_Indices.assign(4000, 0);
        m_VertexCount = m_IndexCount = 0;
        return true;
    } catch (const std::bad_alloc&) {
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
    s->newerPoint = s->olderPoint = point;
    s->newerEnd = kind.key0;
    s->olderEnd = kind.end;
    s->olderEnd.width = kind.key0.width;
    const float life = lifeSeconds < 0.0f ? kind.defaultLife : lifeSeconds;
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
    if (segment->alive == 0)
        return Create(kindIndex, point, segment->callback, segment->userValue, callerValue, 0.0f);
    const Z_Vector d = segment->newerPoint - segment->olderPoint;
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
    auto it = std::find(m_Active.begin(), m_Active.end(), segment);
    if (it == m_Active.end())
        return;
    m_Active.erase(it);
    if (segment->newer)
        segment->newer->older = segment->older;
    if (segment->older)
        segment->older->newer = segment->newer;
    segment->newer = segment->older = nullptr;
    segment->alive = 0;
    if (segment->callback)
        segment->callback(segment->userValue, segment);
    m_Free.push_back(segment);
}

void BeamManager::ReleaseAll()
{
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
    if (n > kind.maxSegments && oldest != head) {
        BeamSegment* gone = oldest;
        oldest = gone->newer;
        oldest->older = nullptr;
        gone->newer = nullptr;
        gone->alive = 0;
    }
    float values[kValues], delta[kValues];
    KeyRule(kind, static_cast<int64_t>(oldest->age) + 1, values, delta);
    for (BeamSegment* s = oldest; s; s = s->newer) {
        s->olderEnd = FromArray(values);
        if (static_cast<int64_t>(s->age) == kind.k1 || static_cast<int64_t>(s->age) == kind.k2) {
            KeyRule(kind, static_cast<int64_t>(s->age) + 1, values, delta);
        } else {
            for (int i = 0; i < kValues; ++i)
                values[i] += delta[i];
        }
        s->newerEnd = FromArray(values);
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
    const std::vector<BeamSegment*> order = m_Active;
    for (BeamSegment* s : order) {
        if (std::find(m_Active.begin(), m_Active.end(), s) == m_Active.end())
            continue;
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
    segment.alphaMultiplier = visibility >= 0.5f ? (visibility - 0.5f) * 2.0f : 0.0f;
}

namespace {

uint32_t PackColor(const BeamKey& key, float alphaMultiplier)
{
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return channel(key.alpha * alphaMultiplier) << 24 | channel(key.red) << 16 | channel(key.green) << 8 |
           channel(key.blue);
}

}  // namespace

void BeamManager::AppendRibbon(BeamSegment* head, const Z_Vector& eye)
{
    if (!head || m_Vertices.empty())
        return;
    auto put = [&](const Z_Vector& p, const Z_Vector& side, const BeamKey& key, float multiplier) {
        const uint32_t diffuse = PackColor(key, multiplier);
        const Z_Vector half = side * (key.width * 0.5f);
        const Z_Vector a = p + half, b = p - half;
        m_Vertices[m_VertexCount++] = BeamVertex{a.x, a.y, a.z, diffuse, diffuse & 0x00FFFFFFu};
        m_Vertices[m_VertexCount++] = BeamVertex{b.x, b.y, b.z, diffuse, diffuse & 0x00FFFFFFu};
    };
    auto sideOf = [&](const BeamSegment* s) {
        Z_Vector direction = s->newerPoint - s->olderPoint;
        direction.Normalize();
        Z_Vector toEye = eye - (s->newerPoint + s->olderPoint) * 0.5f;
        Z_Vector side;
        side.Cross(direction, toEye);
        side.Normalize();
        return side;
    };
    if (m_VertexCount + 2 > 1998)
        return;
    put(head->newerPoint, sideOf(head), head->newerEnd, head->alphaMultiplier);
    if (head->alphaMultiplier == 0.0f)
        return;
    for (BeamSegment* s = head; s; s = s->older) {
        if (m_VertexCount + 2 > 1998 || m_IndexCount + 6 > 3988)
            break;
        const uint16_t n = static_cast<uint16_t>(m_VertexCount - 2);
        put(s->olderPoint, sideOf(s), s->olderEnd, s->alphaMultiplier);
        // Two triangles between the previous pair and this one; the pairs
        // are built from a side that faces the camera, so one winding serves.
        const uint16_t tri[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                 static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 3),
                                 static_cast<uint16_t>(n + 2)};
        for (uint16_t i : tri)
            m_Indices[m_IndexCount++] = i;
    }
}
