#include "models/BeamManager.h"

#include <algorithm>
#include <new>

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
