// Texture-cell (UV) animations: definitions cached by file name with use
// counts (UVAnimationCache), and the per-user playback state (UVAnimator)
// that gives the texture and the four corner texture coordinates of the
// current frame.
//
// Corner order: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right (for
// the normal orientation).
#pragma once

#include <cstdint>
#include <list>

#include "z_standard/Z_String.h"

class UVAnimation;
typedef void* UVAnimationHandle;

class UVAnimationCache
{
public:
    UVAnimationCache() = default;
    ~UVAnimationCache();
    UVAnimationCache(const UVAnimationCache&) = delete;
    UVAnimationCache& operator=(const UVAnimationCache&) = delete;

    // The record of a handle, or null when the handle is not in this cache.
    UVAnimation* Get(UVAnimationHandle handle) const;
    // Drops one use; the record goes at 0.
    void Release(UVAnimationHandle handle);
    void ReleaseAll();
    uint32_t GetCount() const;

private:
    friend class UVAnimation;
    std::list<UVAnimation*> m_Records;
};

class UVAnimation
{
public:
    // The cached record of the name (its use count raised), else the file is
    // read; null for a missing or empty file.
    static UVAnimationHandle Load(UVAnimationCache& cache, const Z_String& name);

    const Z_String& GetName() const { return m_Name; }
    uint32_t GetUseCount() const { return m_Uses; }
    uint32_t GetTexture() const { return m_Texture; }
    uint32_t GetFrameCount() const { return m_Frames; }
    // The four corner coordinates of a frame.
    void GetFrameUVs(uint32_t frame, float corners[8]) const;

private:
    friend class UVAnimationCache;
    Z_String m_Name;
    uint32_t m_Uses = 0;
    uint32_t m_Texture = 0;
    uint32_t m_Frames = 1;
};

class UVAnimator
{
public:
    UVAnimator();
    // Binds the record of the handle in the cache (null: unbound) and
    // restarts it from its first frame.
    void SetAnimation(UVAnimationCache* cache, UVAnimationHandle handle);
    UVAnimationHandle GetAnimation() const { return m_Handle; }
    UVAnimationCache* GetCache() const { return m_Cache; }
    const UVAnimation* GetRecord() const;
    void Start(uint32_t timeMs);
    void Restart() { Start(0); }
    // Advances to the time.
    void Update(uint32_t timeMs);
    void Advance(float seconds);
    uint32_t GetFrame() const { return m_Frame; }
    // Corner i (0-3) of the current frame; other i give (0, 0).
    void GetCornerUV(uint32_t i, float* u, float* v) const;
    void SetCornerUV(uint32_t i, float u, float v);
    // The texture of the current frame; 0 when unbound.
    uint32_t GetTexture() const;

private:
    void SetCorners();

    UVAnimationCache* m_Cache;
    UVAnimationHandle m_Handle;
    uint32_t m_StartTime;
    uint32_t m_Time;
    uint32_t m_Frame;
    float m_Corners[8];
};
