// AnimationPlayback: the clock of one playing clip.
//
// Turns game time in milliseconds into a normalised position 0..1 of a clip,
// with speed (negative plays backwards), looping, pausing and playing to a
// target position, and finds the two key frames around the position with the
// fraction between them. A plain value: layers copy it whole. All arithmetic
// is in 32-bit floats, so every machine computes the same positions.
#pragma once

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
    // fewer than 2 keys).
    void Advance(uint32_t t);
    // The same without the key count test and without key lookup.
    void AdvanceNoLookup(uint32_t t);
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
    // Inlined into Advance and AdvanceNoLookup, a model step or two each turn.
    __attribute__((always_inline)) inline void Step(uint32_t t, bool lookup);
};
