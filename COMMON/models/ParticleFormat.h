// The particle-system file: versions, record sizes and the fixed blocks of
// the emitter and particle-type records. The reader in this module and the
// particle writer in Tools/ both include this header.
//
// Layout: u32 version, u32 magic (4); the header (versions below 14: a
// 16-byte orientation block of angle and axis, then the 36-byte body);
// primary emitters, secondary emitters and particle types, each a u32 count
// and the records; from version 9 the event-data block (u32 n, n bytes).
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace ParticleFormat {

constexpr uint32_t kMagic = 4;
constexpr uint32_t kMinVersion = 7;
// The highest version that changes the layout; newer ones read as it.
constexpr uint32_t kLayoutVersion = 15;
// Versions below this one carry the orientation block.
constexpr uint32_t kNoOrientationVersion = 14;
constexpr uint32_t kEventsVersion = 9;       // event lists and the event-data block
constexpr uint32_t kStopOnChangeVersion = 8;
constexpr uint32_t kDelayVersion = 10;       // emitter start delay, sequential placement; type block 2
constexpr uint32_t kOldLinksLastVersion = 10;
constexpr uint32_t kLinkListsVersion = 11;
constexpr uint32_t kDiscardedNameLastVersion = 12;
constexpr uint32_t kDirectionModeVersion = 12;
constexpr uint32_t kFlatShapeVersion = 15;

// Every particle file is read from one scratch block of this size; a larger
// file is refused.
constexpr uint32_t kScratchBytes = 10000;

constexpr uint32_t kOrientationBytes = 16;
constexpr uint32_t kHeaderBodyBytes = 36;
constexpr uint32_t kEmitterBlockBytes = 160;
constexpr uint32_t kTypeBlockBytes = 116;
constexpr uint32_t kTypeBlock2Bytes = 32;
constexpr uint32_t kPointBytes = 12;
constexpr uint32_t kMinStringBytes = 5;
// The least an emitter or type record can take (for the record counts).
constexpr uint32_t kEmitterMinBytes = kEmitterBlockBytes + 12;
constexpr uint32_t kTypeMinBytes = kTypeBlockBytes + 8;
constexpr uint32_t kEventMinBytes = 12 + kMinStringBytes;
constexpr uint32_t kLinkMinBytes = 4 + kMinStringBytes;

// The largest particle pool a file may ask for; a larger one is refused, so
// a small file cannot make the loader size a huge pool.
constexpr uint32_t kMaxCapacity = 10000;

// Clamps applied on load.
constexpr float kMinRate = 0.001f;
constexpr float kMaxRate = 500.0f;
constexpr int32_t kMaxCollisionMode = 4;
constexpr int32_t kMaxFacingMode = 12;
constexpr int32_t kMaxEndAction = 4;
// Every other float of a file is made finite (a NaN becomes 0) and kept
// within this magnitude: no angle, speed, time or size of an effect comes
// near it, and the update's arithmetic stays finite with it.
constexpr float kMaxMagnitude = 1.0e6f;

// A float from a file made safe to compute with, as above.
inline float Sanitized(float v)
{
    if (!(v == v))
        return 0.0f;
    return v < -kMaxMagnitude ? -kMaxMagnitude : (v > kMaxMagnitude ? kMaxMagnitude : v);
}
inline void Sanitize(std::initializer_list<float*> values)
{
    for (float* v : values)
        *v = Sanitized(*v);
}

// The emitter's fixed block as stored (all fields 4 bytes, little-endian),
// with the defaults an emitter has before it is read.
struct EmitterBlock {
    uint32_t shape = 0;         // 0 point, 1 line, 2 box, 3 cylinder, 4 sphere, 5 rectangle, 6 disc
    uint32_t emissionMode = 0;  // 0 continuous, 1 timed, 2 pulsed, 3 burst, 4 keep full
    uint32_t pathMode = 0;      // 0 stop, 1 run on, 2 loop, 3 ping-pong
    float baseAngle = 0.0f;
    float baseAxis[3] = {0.0f, 0.0f, 1.0f};
    float spinSpeed = 0.0f;
    float spinAxis[3] = {0.0f, 0.0f, 1.0f};
    uint32_t unused44 = 0;
    uint32_t followRotation = 1;
    uint32_t surfaceOnly = 0;
    uint32_t orbitOn = 0;
    uint32_t limit = 20;        // the burst size in burst mode
    float rate = 1.0f;
    float duration = 2.0f;
    float speed = 3.0f;
    float interval = 0.0f;      // replaced on load by 1 / rate
    float yaw = 0.0f;
    float pitch = 0.0f;
    float pause = 0.0f;
    float accumulatorLimit = 10.0f;
    float speedVariation = 0.0f;
    float yawVariation = 0.0f;
    float pitchVariation = 0.0f;
    float pauseVariation = 0.0f;
    float size[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    float pathSpeed = 1.0f;
    float orbitRadius = 0.0f;
    float orbitSpeed = 0.0f;
    float orbitAxis[3] = {0.0f, 0.0f, 1.0f};
    uint32_t unused156 = 0;
};

// The particle type's first fixed block.
struct TypeBlock {
    float startWidth = 1.0f;
    float startHeight = 1.0f;
    float endWidth = 1.0f;
    float endHeight = 1.0f;
    float life = 3.0f;
    float startWidthVariation = 0.0f;
    float startHeightVariation = 0.0f;
    float endWidthVariation = 0.0f;
    float endHeightVariation = 0.0f;
    float lifeVariation = 0.0f;
    uint32_t gravity = 0;
    uint32_t wind = 0;
    uint32_t localSpace = 0;
    uint32_t inheritVelocity = 0;
    float acceleration[3] = {0.0f, 0.0f, 0.0f};
    uint32_t sourceBlend = 5;
    uint32_t destBlend = 6;
    uint32_t startColor = 0xFFFFFFFFu;
    uint32_t endColor = 0xFFFFFFFFu;
    float alphaHold = 0.0f;
    uint32_t randomSpinDirection = 0;
    float bounce = 1.0f;
    float spin = 0.0f;
    float spinVariation = 0.0f;
    int32_t collisionMode = 0;
    int32_t facingMode = 0;
    int32_t endAction = 0;
};

// The particle type's second block (version 10 and later).
struct TypeBlock2 {
    uint32_t separateEndSize = 1;
    uint32_t flip = 0;
    uint32_t keepSurfaceNormal = 0;
    float attractionStart = 0.0f;
    float attractionEnd = 0.0f;
    float attractionStartVariation = 0.0f;
    float attractionEndVariation = 0.0f;
    float attractionHold = 0.0f;
};

static_assert(std::endian::native == std::endian::little, "particle blocks are read as stored");
static_assert(sizeof(EmitterBlock) == kEmitterBlockBytes);
static_assert(sizeof(TypeBlock) == kTypeBlockBytes);
static_assert(sizeof(TypeBlock2) == kTypeBlock2Bytes);

}  // namespace ParticleFormat
