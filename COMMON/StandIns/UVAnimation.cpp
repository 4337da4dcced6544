// Stand-in for the UV animations until they exist: records cached by name
// for files that exist, each one frame covering its whole (absent) texture;
// animators bind records and report that frame's corners.
#include "models/UVAnimation.h"

#include <algorithm>

#include "z_standard/Z_File.h"

UVAnimationCache::~UVAnimationCache()
{
    ReleaseAll();
}

UVAnimation* UVAnimationCache::Get(UVAnimationHandle handle) const
{
    // The handle is only compared with the listed records, not dereferenced, so null or a handle
    // no longer listed gives null.
    for (UVAnimation* r : m_Records)
        if (r == handle)
            return r;
    return nullptr;
}

void UVAnimationCache::Release(UVAnimationHandle handle)
{
    UVAnimation* r = Get(handle);
    if (r == nullptr)
        return;
    // Each successful Load counts as one use. After two loads of a name, the first release lowers
    // the count to 1 and the second deletes the record.
    if (r->m_Uses > 1) {
        --r->m_Uses;
        return;
    }
    m_Records.remove(r);
    delete r;
}

void UVAnimationCache::ReleaseAll()
{
    for (UVAnimation* r : m_Records)
        delete r;
    m_Records.clear();
}

uint32_t UVAnimationCache::GetCount() const
{
    return static_cast<uint32_t>(m_Records.size());
}

UVAnimationHandle UVAnimation::Load(UVAnimationCache& cache, const Z_String& name)
{
    // A name already cached shares its record, and the file is not looked at again.
    for (UVAnimation* r : cache.m_Records)
        if (r->m_Name == name) {
            ++r->m_Uses;
            return r;
        }
    uint32_t size = 0;
    // A missing or empty file leaves no record behind, so a later Load of that name checks the
    // file again.
    if (!Z_GetFileSize(name, size) || size == 0)
        return nullptr;
    UVAnimation* r = new UVAnimation;
    r->m_Name = name;
    r->m_Uses = 1;
    cache.m_Records.push_back(r);
    return r;
}

void UVAnimation::GetFrameUVs(uint32_t, float corners[8]) const
{
    // Bottom-left, bottom-right, top-left, top-right of the whole texture.
    const float uv[8] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    std::copy(uv, uv + 8, corners);
}

UVAnimator::UVAnimator() : m_Cache(nullptr), m_Handle(nullptr), m_StartTime(0), m_Time(0), m_Frame(0), m_Corners{}
{
}

void UVAnimator::SetAnimation(UVAnimationCache* cache, UVAnimationHandle handle)
{
    m_Cache = cache;
    // A handle the cache does not know is stored as null.
    m_Handle = cache != nullptr && cache->Get(handle) != nullptr ? handle : nullptr;
    Restart();
}

const UVAnimation* UVAnimator::GetRecord() const
{
    // The record is looked up afresh on each call because the cache may have released it since
    // SetAnimation.
    return m_Cache != nullptr ? m_Cache->Get(m_Handle) : nullptr;
}

void UVAnimator::SetCorners()
{
    // Without a record the corners keep their last values.
    if (const UVAnimation* r = GetRecord())
        r->GetFrameUVs(m_Frame, m_Corners);
}

void UVAnimator::Start(uint32_t timeMs)
{
    if (GetRecord() == nullptr)
        return;
    m_StartTime = timeMs;
    m_Time = timeMs;
    m_Frame = 0;
    SetCorners();
}

void UVAnimator::Update(uint32_t timeMs)
{
    m_Time = timeMs;
}

void UVAnimator::Advance(float)
{
}

void UVAnimator::GetCornerUV(uint32_t i, float* u, float* v) const
{
    // Corners are stored as u, v pairs, so corner 2 is at 4 and 5. An index above 3 reads as 0, 0.
    const float cu = i < 4 ? m_Corners[2 * i] : 0.0f;
    const float cv = i < 4 ? m_Corners[2 * i + 1] : 0.0f;
    if (u)
        *u = cu;
    if (v)
        *v = cv;
}

void UVAnimator::SetCornerUV(uint32_t i, float u, float v)
{
    if (i >= 4)
        return;
    m_Corners[2 * i] = u;
    m_Corners[2 * i + 1] = v;
}

uint32_t UVAnimator::GetTexture() const
{
    const UVAnimation* r = GetRecord();
    return r ? r->GetTexture() : 0;
}
