/*
 * Loads texture-cell animations from files, shares them by use count and turns elapsed time into
 * corner texture coordinates. Load finds or parses a record and puts it in the cache's list, which
 * owns it until Remove deletes it. An animator holds only a cache pointer and a handle and looks
 * the record up on each use, so a handle no longer in the list counts as unbound; the cache itself
 * must outlive its animators. Start and Advance choose the frame, and SetCorners copies its
 * coordinates. The hooks and the resource tag are shared by all caches.
 */
#include "models/UVAnimation.h"

#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

Z_Random UVRandom;

namespace {

UVALoadHook sLoadHook = nullptr;
UVALoadedHook sLoadedHook = nullptr;
UVAReleaseHook sReleaseHook = nullptr;
int32_t sTag = 0;

uint32_t U32(const uint8_t* p)
{
    // Each byte is widened before its shift, so the result depends on neither the host's byte
    // order nor the alignment of p.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

float F32(const uint8_t* p)
{
    const uint32_t v = U32(p);
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// The whole texture in corner order, with v growing downwards: bottom-left is (0, 1) and top-right
// is (1, 0).
const float kStatic[8] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};

}  // namespace

// The cache.

UVAnimationCache::~UVAnimationCache()
{
    ReleaseAll();
    delete[] m_Scratch;
}

void UVAnimationCache::SetScratchSize(uint32_t bytes)
{
    // The old contents are not kept. With 0 bytes the pointer becomes null, and Load then uses a
    // buffer of its own and the UVA_MAX_FILE limit.
    delete[] m_Scratch;
    m_Scratch = bytes ? new uint8_t[bytes] : nullptr;
    m_ScratchSize = bytes;
}

UVAnimation* UVAnimationCache::Get(UVAnimationHandle handle) const
{
    // The handle is only compared with the listed pointers and never dereferenced, so a handle
    // whose record was deleted can be passed in.
    if (!handle)
        return nullptr;
    for (UVAnimation* r : m_Records)
        if (r == handle)
            return r;
    return nullptr;
}

// Ends a record whatever its use count. The release hook runs first, while the record can still be
// read; the texture is given back before the delete loses its handle.
void UVAnimationCache::Remove(UVAnimation* r)
{
    // The registry forgets the record once it is really gone.
    if (sReleaseHook)
        sReleaseHook(r);
    m_Records.remove(r);
    if (r->m_Texture)
        Z_TextureMgr::ReleaseTexture(r->m_Texture);
    delete r;
}

void UVAnimationCache::Release(UVAnimationHandle handle)
{
    UVAnimation* r = Get(handle);
    if (!r)
        return;
    if (r->m_Uses > 1) {
        --r->m_Uses;
        return;
    }
    Remove(r);
}

void UVAnimationCache::ReleaseTagged(int32_t tag)
{
    // Release may take a record out of m_Records, which would break a loop over that list, so the
    // matches are gathered first. A record with three uses stays, with two.
    std::vector<UVAnimation*> tagged;
    for (UVAnimation* r : m_Records)
        if (r->m_Tag == tag)
            tagged.push_back(r);
    for (UVAnimation* r : tagged)
        Release(r);
}

UVAnimationHandle UVAnimationCache::Add(const UVAnimation& record)
{
    UVAnimation* r = new UVAnimation(record);
    r->m_Uses = 1;
    // The copy does not own the source's texture; keeping the handle would make Remove release it
    // a second time.
    r->m_Texture = 0;
    m_Records.push_back(r);
    return r;
}

void UVAnimationCache::ReleaseAll()
{
    // Remove takes the front record off the list each time, so the loop ends; remaining uses are
    // ignored.
    while (!m_Records.empty())
        Remove(m_Records.front());
}

uint32_t UVAnimationCache::GetCount() const
{
    return static_cast<uint32_t>(m_Records.size());
}

void UVAnimationCache::SetHooks(UVALoadHook load, UVALoadedHook loaded, UVAReleaseHook release)
{
    sLoadHook = load;
    sLoadedHook = loaded;
    sReleaseHook = release;
}

int32_t UVAnimationCache::SetResourceTag(int32_t tag)
{
    const int32_t previous = sTag;
    sTag = tag;
    return previous;
}

int32_t UVAnimationCache::GetResourceTag()
{
    return sTag;
}

// The record.

int UVAnimation::Parse(const uint8_t* data, uint32_t size, UVAnimation& out, Z_String& textureName)
{
    textureName.Empty();
    // The fixed part is 52 bytes: its last word starts at offset 48.
    if (!data || size < 52)
        return 0;
    const uint32_t version = U32(data);
    out.m_Frames = U32(data + 4);
    out.m_Columns = U32(data + 8);
    out.m_GapU = F32(data + 12);
    out.m_GapV = F32(data + 16);
    out.m_PlayMode = data[20];
    out.m_Triangles = U32(data + 24);
    out.m_Duration = F32(data + 28);
    out.m_FirstU = F32(data + 32);
    out.m_FirstV = F32(data + 36);
    out.m_CellWidth = F32(data + 40);
    out.m_CellHeight = F32(data + 44);
    out.m_StartMode = U32(data + 48);
    out.m_Orientation = 0;
    uint32_t at = 52;
    if (version >= 2) {
        // The string record has no fixed size, so it is read through a memory file and the
        // position afterwards tells where the next field starts. If it takes 15 bytes, the
        // orientation word is at 52 + 15 = 67.
        Z_File file;
        if (!file.OpenBlock(data + at, size - at) || !textureName.Load(file))
            return 0;
        int64_t position = 0;
        file.Tell(position);
        at += (uint32_t)position;
    }
    if (version >= 3) {
        if (size - at < 4)
            return 0;
        out.m_Orientation = U32(data + at);
    }
    return 1;
}

UVAnimationHandle UVAnimation::Load(UVAnimationCache& cache, const Z_String& name)
{
    // With a load hook installed, the hook alone answers whether the name is loaded; this cache's
    // list is searched only without one. A null answer falls through to reading the file.
    if (sLoadHook) {
        if (UVAnimationHandle found = sLoadHook(name)) {
            // The caller becomes one more user, so its release leaves the
            // record to the others.
            if (UVAnimation* r = cache.Get(found))
                ++r->m_Uses;
            return found;
        }
    } else {
        for (UVAnimation* r : cache.m_Records)
            if (r->m_Name == name) {
                ++r->m_Uses;
                return r;
            }
    }
    Z_File file;
    if (!file.OpenRead(name))
        return nullptr;
    uint32_t size = 0;
    const uint32_t limit = cache.m_Scratch ? cache.m_ScratchSize : UVA_MAX_FILE;
    if (!file.GetSize(size) || size == 0 || size > limit)
        return nullptr;
    std::vector<uint8_t> own;
    uint8_t* data = cache.m_Scratch;
    if (!data) {
        own.resize(size);
        data = own.data();
    }
    if (!file.Read(data, size, 1))
        return nullptr;
    file.Close();
    UVAnimation* r = new UVAnimation;
    Z_String textureName;
    if (!Parse(data, size, *r, textureName)) {
        delete r;
        return nullptr;
    }
    r->m_Name = name;
    r->m_Uses = 1;
    r->m_Tag = sTag;
    if (!textureName.IsEmpty()) {
        Z_String path;
        name.GetDirectory(path, true);
        path += textureName;
        // Relative names are read from the current working folder.
        const Z_String previous = gTextureFolder;
        Z_GetCurrentDirectory(gTextureFolder);
        r->m_Texture = Z_TextureMgr::LoadTexture(path, TEXTURE_WRITEONCE);
        // The texture folder is a global, so it is put back for whatever loads textures next.
        gTextureFolder = previous;
    }
    // The record is complete and listed before the loaded hook runs, so the hook can already find
    // it through Get.
    cache.m_Records.push_back(r);
    if (sLoadedHook)
        sLoadedHook(name, r);
    return r;
}

void UVAnimation::GetFrameUVs(uint32_t f, float corners[8]) const
{
    const float w = m_CellWidth, h = m_CellHeight;
    // Frames step by the whole cell but show it without the gap. With width 0.25, gap 0.05 and 4
    // columns, frame 5 is column 1, row 1 and spans u from 0.25 to 0.45 past m_FirstU.
    const float iw = w - m_GapU, ih = h - m_GapV;
    const uint32_t c = m_Columns ? m_Columns : 1;
    if (m_Triangles) {
        // Two rows of frames per row of cells (in 64 bits: no wrap to 0).
        const uint64_t pair = 2ull * c;
        const float u = m_FirstU + w * (float)(f % c);
        const float v = m_FirstV + h * (float)(f / pair);
        // With 4 columns, frames 0-3 are the bottom-left, bottom-right, top-left halves of a row
        // of cells and frames 4-7 the opposite halves of the same cells. Only six floats are
        // written; the fourth corner keeps its old value.
        if (f % pair < c) {
            const float t[6] = {u, v + ih, u + iw, v + ih, u, v};
            std::copy(t, t + 6, corners);
        } else {
            const float t[6] = {u + iw, v, u, v, u + iw, v + ih};
            std::copy(t, t + 6, corners);
        }
        return;
    }
    const float u = m_FirstU + w * (float)(f % c);
    const float v = m_FirstV + h * (float)(f / c);
    const float bl[2] = {u, v + ih}, br[2] = {u + iw, v + ih}, tl[2] = {u, v}, tr[2] = {u + iw, v};
    // Each row names the cell corner that output corners 0 to 3 take, a quarter turn further per
    // row. The mask below keeps the index in the table: orientation 5 acts as 1.
    const float* order[4][4] = {{bl, br, tl, tr}, {br, tr, bl, tl}, {tr, tl, br, bl}, {tl, bl, tr, br}};
    const uint32_t o = m_Orientation & 3u;
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = order[o][i][0];
        corners[2 * i + 1] = order[o][i][1];
    }
}

// The animator.

UVAnimator::UVAnimator()
    : m_Cache(nullptr), m_Handle(nullptr), m_StartTime(0), m_Frame(0), m_Position(0.0f), m_GivenFrame(0),
      m_Backward(0)
{
    std::copy(kStatic, kStatic + 8, m_Corners);
}

void UVAnimator::SetAnimation(UVAnimationCache* cache, UVAnimationHandle handle)
{
    m_Cache = cache;
    m_Handle = cache != nullptr && cache->Get(handle) != nullptr ? handle : nullptr;
    Restart();
}

const UVAnimation* UVAnimator::GetRecord() const
{
    return m_Cache != nullptr ? m_Cache->Get(m_Handle) : nullptr;
}

void UVAnimator::SetCorners()
{
    if (const UVAnimation* r = GetRecord())
        r->GetFrameUVs(m_Frame, m_Corners);
}

void UVAnimator::Start(uint32_t timeMs)
{
    const UVAnimation* r = GetRecord();
    // Unbound, nothing is touched: frame, position and corners stay as they were.
    if (!r)
        return;
    m_StartTime = timeMs;
    switch (r->m_StartMode) {
    case UVA_START_RANDOM:
        m_Frame = UVRandom.NextMod(r->m_Frames);
        m_Position = (float)m_Frame * r->m_Duration;
        break;
    case UVA_START_GIVEN:
        m_Frame = m_GivenFrame;
        m_Position = (float)m_Frame * r->m_Duration;
        break;
    case UVA_START_LAST:
        // The test keeps a record with 0 frames from wrapping to a huge index.
        m_Frame = r->m_Frames ? r->m_Frames - 1 : 0;
        m_Position = 0.0f;
        break;
    default:
        m_Frame = 0;
        m_Position = 0.0f;
        break;
    }
    m_Backward = 0;
    // Advance refreshes the corners only when the frame changes, so the first frame's corners must
    // be set here.
    SetCorners();
}

void UVAnimator::Resync()
{
    // A position outside the 32-bit millisecond range counts as none.
    const double ms = (double)m_Position * 1000.0;
    // The range is tested before the cast because converting a double that does not fit is
    // undefined; a NaN fails both comparisons and gives 0.
    Start(m_StartTime + (ms >= 0.0 && ms < 4294967296.0 ? (uint32_t)ms : 0u));
}

void UVAnimator::Update(uint32_t timeMs)
{
    // Unsigned subtraction survives a wrap of the millisecond clock: from 4294967290 to 10 is 16
    // ms.
    Advance((float)(timeMs - m_StartTime) / 1000.0f);
    m_StartTime = timeMs;
}

void UVAnimator::Advance(float dt)
{
    const UVAnimation* r = GetRecord();
    const uint32_t n = r ? r->m_Frames : 1;
    const float d = r ? r->m_Duration : 0.0f;
    // A missing record gives n = 1 and leaves here, so r is not null below. The last test catches
    // a NaN duration.
    if (n < 2 || d == 0.0f || !(d == d))
        return;
    m_Position += m_Backward ? -dt : dt;
    const float total = d * (float)n;
    const uint8_t mode = r->m_PlayMode;
    if (mode == UVA_LOOP || mode == UVA_LOOP_BACKWARDS) {
        if (m_Position >= total)
            m_Position = std::fmod(m_Position, total);
    } else if (mode == UVA_PINGPONG) {
        if (m_Position >= total) {
            m_Backward = 1;
            // The overshoot is reflected: with 4 frames of 0.5 s the total is 2.0, and 2.25
            // becomes 1.75, still frame 3 but now running back.
            m_Position = total - std::fmod(m_Position, total);
        } else if (m_Position <= 0.0f) {
            m_Backward = 0;
            m_Position = -m_Position;
        }
    } else if (m_Frame == (mode == UVA_ONCE_BACKWARDS ? 0u : n - 1)) {
        // A play-once mode rests on its final frame, although the position has already moved on.
        return;
    }
    const float steps = std::floor(m_Position / d);
    // Positions outside any frame (negative, huge or not a number) hold the last frame.
    int64_t k = steps >= 0.0f && steps < 4294967296.0f ? (int64_t)steps : -1;
    // Backward modes count from the end: with 4 frames, step 2 shows frame 1. A k of -1 wraps here
    // and is caught by the k < 0 test below.
    uint32_t frame = (uint32_t)k;
    if (mode == UVA_ONCE_BACKWARDS || mode == UVA_LOOP_BACKWARDS)
        frame = n - 1 - frame;
    if (k < 0 || frame > n - 1)
        frame = n - 1;
    if (frame != m_Frame) {
        m_Frame = frame;
        SetCorners();
    }
}

void UVAnimator::GetCornerUV(uint32_t i, float* u, float* v) const
{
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
    // The override lasts until SetCorners next runs, on a frame change or a start.
    m_Corners[2 * i] = u;
    m_Corners[2 * i + 1] = v;
}

uint32_t UVAnimator::GetTexture() const
{
    const UVAnimation* r = GetRecord();
    return r ? r->GetTexture() : 0;
}
