// Texture-cell (UV) animations. A ".uva" file describes a sheet of equal cells
// on one texture and how to step through them: cell size and gaps, columns,
// frame count and duration, play mode, start mode, corner orientation and,
// optionally, two triangular frames per cell. UVAnimation is the shared,
// read-only record that a UVAnimationCache keeps with a use count; a
// UVAnimator is the small playback state each user owns, giving the four
// corner texture coordinates of the current frame.
//
// Corner order: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right (for
// orientation 0). Corner arrays hold u, v pairs: corners[2 * i], corners[2 * i + 1].
#pragma once

#include <cstdint>
#include <list>

#include "z_standard/Z_Random.h"
#include "z_standard/Z_String.h"

class UVAnimation;
typedef void* UVAnimationHandle;

// Play modes and start modes.
enum : uint8_t { UVA_ONCE = 0, UVA_LOOP = 1, UVA_PINGPONG = 2, UVA_ONCE_BACKWARDS = 3, UVA_LOOP_BACKWARDS = 4 };
enum : uint32_t { UVA_START_FIRST = 0, UVA_START_RANDOM = 1, UVA_START_GIVEN = 2, UVA_START_LAST = 3 };

// The registry's hooks, shared by every cache: find a loaded animation by
// name, record a new one, forget one that is gone.
typedef UVAnimationHandle (*UVALoadHook)(const Z_String& name);
typedef void (*UVALoadedHook)(const Z_String& name, UVAnimationHandle handle);
typedef void (*UVAReleaseHook)(UVAnimationHandle handle);

// The largest ".uva" file a cache without a scratch buffer reads.
constexpr uint32_t UVA_MAX_FILE = 1u << 16;

class UVAnimationCache
{
public:
    UVAnimationCache() = default;
    ~UVAnimationCache();
    UVAnimationCache(const UVAnimationCache&) = delete;
    UVAnimationCache& operator=(const UVAnimationCache&) = delete;

    // A scratch buffer of n bytes that files are read into; larger files
    // are refused.
    void SetScratchSize(uint32_t bytes);
    // The record of a handle, or null when the handle is not in this cache.
    UVAnimation* Get(UVAnimationHandle handle) const;
    // Drops one use; the record goes at 0.
    void Release(UVAnimationHandle handle);
    // Releases every record of the tag (once each).
    void ReleaseTagged(int32_t tag);
    void ReleaseAll();
    uint32_t GetCount() const;
    // Adds a copy of a record read elsewhere (use count 1, no texture).
    UVAnimationHandle Add(const UVAnimation& record);

    static void SetHooks(UVALoadHook load, UVALoadedHook loaded, UVAReleaseHook release);
    // The tag new records take; returns the previous one.
    static int32_t SetResourceTag(int32_t tag);
    static int32_t GetResourceTag();

private:
    friend class UVAnimation;
    void Remove(UVAnimation* record);
    std::list<UVAnimation*> m_Records;
    uint8_t* m_Scratch = nullptr;
    uint32_t m_ScratchSize = 0;
};

class UVAnimation
{
public:
    // The record of the name (its use count raised), else the file is read;
    // null for a missing, empty, too large or cut-short file.
    static UVAnimationHandle Load(UVAnimationCache& cache, const Z_String& name);
    // Reads a ".uva" image into a record (no texture is loaded): 1, or 0 for
    // a file too short for its version. The texture name goes to textureName.
    static int Parse(const uint8_t* data, uint32_t size, UVAnimation& out, Z_String& textureName);

    const Z_String& GetName() const { return m_Name; }
    uint32_t GetUseCount() const { return m_Uses; }
    uint32_t GetTexture() const { return m_Texture; }
    uint32_t GetFrameCount() const { return m_Frames; }
    // The corners of a frame (three with the triangle layout).
    void GetFrameUVs(uint32_t frame, float corners[8]) const;

    Z_String m_Name;
    uint32_t m_Frames = 1;
    uint32_t m_Columns = 1;
    float m_GapU = 0.0f, m_GapV = 0.0f;
    uint8_t m_PlayMode = 0;
    uint32_t m_Triangles = 0;
    float m_Duration = 0.0f;
    float m_FirstU = 0.0f, m_FirstV = 0.0f;
    float m_CellWidth = 1.0f, m_CellHeight = 1.0f;
    uint32_t m_Uses = 0;
    int32_t m_Tag = -1;
    uint32_t m_StartMode = 0;
    uint32_t m_Orientation = 0;
    uint32_t m_Texture = 0;  // texture-manager handle
};

// The animators' own random stream (random start frames), never reseeded
// and never read by the simulation.
extern Z_Random UVRandom;

class UVAnimator
{
public:
    UVAnimator();
    // Binds the record of the handle in the cache (null: unbound) and
    // restarts it.
    void SetAnimation(UVAnimationCache* cache, UVAnimationHandle handle);
    UVAnimationHandle GetAnimation() const { return m_Handle; }
    UVAnimationCache* GetCache() const { return m_Cache; }
    const UVAnimation* GetRecord() const;
    void Start(uint32_t timeMs);
    void Restart() { Start(0); }
    // Start again from the time the current position began.
    void Resync();
    // Advances by the time since the last update (or start).
    void Update(uint32_t timeMs);
    void Advance(float seconds);
    uint32_t GetFrame() const { return m_Frame; }
    float GetPosition() const { return m_Position; }
    bool IsBackward() const { return m_Backward != 0; }
    void SetStartFrame(uint32_t frame) { m_GivenFrame = frame; }
    // Corner i (0-3) of the current frame; other i give (0, 0).
    void GetCornerUV(uint32_t i, float* u, float* v) const;
    void SetCornerUV(uint32_t i, float u, float v);
    // The texture of the animation; 0 when unbound.
    uint32_t GetTexture() const;

private:
    void SetCorners();

    UVAnimationCache* m_Cache;
    UVAnimationHandle m_Handle;
    uint32_t m_StartTime;
    uint32_t m_Frame;
    float m_Position;
    uint32_t m_GivenFrame;
    uint32_t m_Backward;
    float m_Corners[8];
};
