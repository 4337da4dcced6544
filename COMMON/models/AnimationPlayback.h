// AnimationPlayback: the clock of one playing clip.
//
// Turns game time in milliseconds into a normalised position 0..1 of a clip,
// with speed (negative plays backwards), looping, pausing and playing to a
// target position, and finds the two key frames around the position with the
// fraction between them. A plain value: layers copy it whole. All arithmetic
// is in 32-bit floats, so every machine computes the same positions.
#pragma once

#include <cmath>
#include <cstdint>

class AnimationPlayback
{
public:
    AnimationPlayback() { Clear(); }

    // Every field 0, the speed too.
    void Clear();
    // Clear except the speed, then the clip: key count, duration and key
    // times (not owned; keyCount ascending positions 0..1).
    void Setup(uint32_t keyCount, float duration, const float* keyTimes);
    // Back to position 0, stopped; keeps the keys, the duration and the speed.
    void Reset();
    // Starts playing from the current position (0 when it is above 1).
    void Start(uint32_t time, uint32_t loop);
    // Plays towards the target position x (clamped to 0..1) and stops on it;
    // the sign of the speed is turned towards the target.
    void PlayTo(uint32_t time, float x, uint32_t reset);
    // x clamped to 0..1; with reset, Reset first; key lookup with 2 or more keys.
    void SetPosition(float x, uint32_t reset);
    void Pause()
    {
        if (playing)
            paused = 1;
    }
    void SetLoop(uint32_t flag) { loop = flag; }
    void SetSpeed(float s) { speed = s; }
    // Advances to the game time t and looks up the keys (nothing moves with
    // fewer than 2 keys). Inlined where models step, every turn.
    __attribute__((always_inline)) inline void Advance(uint32_t t);
    // The same without the key count test and without key lookup.
    __attribute__((always_inline)) inline void AdvanceNoLookup(uint32_t t);
    // The position an advance to t would give; changes only lastTime, which
    // is lowered to t when t is earlier.
    float PeekPosition(uint32_t t);
    // Finds keyBefore, keyAfter and keyFraction for the position.
    void LocateKeys();
    // The keys around a position 0..1 among count (2 or more) ascending key
    // times, as LocateKeys finds them, for a caller that keeps no playback.
    static void FindKeys(const float* times, uint32_t count, float x, uint32_t& before, uint32_t& after,
                         float& fraction);

    float GetPosition() const { return position; }
    float GetSpeed() const { return speed; }
    bool IsPlaying() const { return playing != 0; }

    uint32_t keyCount;
    float duration;
    float inverseDuration;
    const float* keyTimes;
    uint32_t playing;
    uint32_t paused;
    uint32_t loop;
    uint32_t targetMode;
    float target;
    float position;
    float speed;
    uint32_t lastTime;
    int32_t wraps;
    uint32_t keyBefore;
    uint32_t keyAfter;
    float keyFraction;
    float positionDelta;
    float scaledSeconds;

private:
    // The whole part of a float as an int32, saturated (a cast of a value
    // beyond the int32 range is undefined).
    static int32_t WholePart(float v)
    {
        const float t = std::trunc(v);
        if (!(t > -2147483648.0f))
            return INT32_MIN;
        if (!(t < 2147483648.0f))
            return INT32_MAX;
        return static_cast<int32_t>(t);
    }
    // Inlined into Advance and AdvanceNoLookup, a model step or two each turn.
    __attribute__((always_inline)) inline void Step(uint32_t t, bool lookup);
};

inline void AnimationPlayback::Advance(uint32_t t)
{
    Step(t, true);
}

inline void AnimationPlayback::AdvanceNoLookup(uint32_t t)
{
    Step(t, false);
}

inline void AnimationPlayback::Step(uint32_t t, bool lookup)
{
    if (t < lastTime)
        lastTime = t;
    positionDelta = 0.0f;
    wraps = 0;
    scaledSeconds = static_cast<float>(t - lastTime) * speed * 0.001f;
    lastTime = t;
    if (!playing || paused || !(duration > 0.0f) || (lookup && keyCount <= 1))
        return;
    positionDelta = scaledSeconds * inverseDuration;
    position += positionDelta;
    if (targetMode) {
        if ((speed >= 0.0f && position >= target) || (speed < 0.0f && position <= target)) {
            playing = 0;
            position = target;
        }
    }
    if (position > 1.0f) {
        if (loop) {
            wraps = WholePart(position);
            position -= std::trunc(position);
        } else {
            playing = 0;
            position = 1.0f;
        }
    }
    if (position < 0.0f) {
        if (loop) {
            wraps = WholePart(position - 1.0f);
            position -= std::trunc(position - 1.0f);
        } else {
            playing = 0;
            position = 0.0f;
        }
    }
    // A position that no arithmetic can bring back (an infinite or NaN step
    // from a hostile speed) stops at the start instead of poisoning lookups.
    if (!(position >= 0.0f && position <= 1.0f)) {
        position = 0.0f;
        playing = 0;
    }
    if (lookup)
        LocateKeys();
}

