/*
 * Controls a clip's clock and finds the keys around its position. Setup binds the key times, Start
 * or PlayTo sets the clock running, and the inline Step in the header moves it. PeekPosition
 * repeats Step's arithmetic without storing the position, so a change to one must be matched in
 * the other. The key times are borrowed and must outlive their use here.
 */
#include "models/AnimationPlayback.h"

#include "z_standard/Z_Vector.h"

#include <cmath>

void AnimationPlayback::Clear()
{
    keyCount = 0;
    duration = 0.0f;
    inverseDuration = 0.0f;
    keyTimes = nullptr;
    playing = 0;
    paused = 0;
    loop = 0;
    targetMode = 0;
    target = 0.0f;
    position = 0.0f;
    speed = 0.0f;
    lastTime = 0;
    wraps = 0;
    keyBefore = 0;
    keyAfter = 0;
    keyFraction = 0.0f;
    positionDelta = 0.0f;
    scaledSeconds = 0.0f;
}

void AnimationPlayback::Setup(uint32_t count, float seconds, const float* times)
{
    const float keepSpeed = speed;
    Clear();
    speed = keepSpeed;
    // Without key times the count becomes 0, which keeps Advance from moving and LocateKeys from
    // reading a null pointer.
    keyCount = times ? count : 0;
    duration = seconds;
    inverseDuration = seconds > 0.0f ? 1.0f / seconds : 0.0f;
    keyTimes = times;
}

void AnimationPlayback::Reset()
{
    target = 0.0f;
    position = 0.0f;
    playing = 0;
    paused = 0;
    loop = 0;
    targetMode = 0;
    lastTime = 0;
    wraps = 0;
    keyBefore = 0;
    keyAfter = 0;
    keyFraction = 0.0f;
    positionDelta = 0.0f;
    scaledSeconds = 0.0f;
}

void AnimationPlayback::Start(uint32_t time, uint32_t loopFlag)
{
    if (position > 1.0f)
        position = 0.0f;
    target = 0.0f;
    loop = loopFlag;
    playing = 1;
    paused = 0;
    targetMode = 0;
    lastTime = time;
    wraps = 0;
    keyBefore = 0;
    keyAfter = 0;
    keyFraction = 0.0f;
    positionDelta = 0.0f;
    scaledSeconds = 0.0f;
}

void AnimationPlayback::PlayTo(uint32_t time, float x, uint32_t reset)
{
    x = Z_ClampUnit(x);
    target = x;
    playing = 1;
    targetMode = 1;
    paused = 0;
    loop = 0;
    lastTime = time;
    if (reset) {
        wraps = 0;
        keyBefore = 0;
        keyAfter = 0;
        keyFraction = 0.0f;
        positionDelta = 0.0f;
        scaledSeconds = 0.0f;
    }
    // From position 0.8 with speed 1, a target of 0.3 turns the speed to -1. A target equal to the
    // position gives a positive speed, and the next effective step stops there.
    const float magnitude = speed < 0.0f ? -speed : speed;
    speed = x >= position ? magnitude : -magnitude;
}

void AnimationPlayback::SetPosition(float x, uint32_t reset)
{
    x = Z_ClampUnit(x);
    if (reset)
        Reset();
    position = x;
    if (keyCount > 1)
        LocateKeys();
}

float AnimationPlayback::PeekPosition(uint32_t t)
{
    // Keeps the unsigned difference below from wrapping to a huge step when time runs backwards.
    if (t < lastTime)
        lastTime = t;
    if (!playing || paused || !(duration > 0.0f))
        return position;
    // Milliseconds become a share of the clip: 500 ms at speed 1 in a 2 second clip adds 0.25.
    float p = position + static_cast<float>(t - lastTime) * speed * 0.001f * inverseDuration;
    if (targetMode) {
        if ((speed >= 0.0f && p >= target) || (speed < 0.0f && p <= target))
            p = target;
    }
    if (p > 1.0f)
        p = loop ? p - std::trunc(p) : 1.0f;
    if (p < 0.0f)
        p = loop ? p - std::trunc(p - 1.0f) : 0.0f;
    if (!(p >= 0.0f && p <= 1.0f))
        p = 0.0f;
    return p;
}

void AnimationPlayback::LocateKeys()
{
    if (keyCount < 2 || !keyTimes)
        return;
    FindKeys(keyTimes, keyCount, position, keyBefore, keyAfter, keyFraction);
}

void AnimationPlayback::FindKeys(const float* times, uint32_t count, float x, uint32_t& before, uint32_t& after,
                                 float& fraction)
{
    // The first guess assumes evenly spaced keys, then a walk corrects it. For times 0, 0.1, 0.2,
    // 1 and x 0.5 the guess is key 1; walking up ends between keys 2 and 3 with fraction 0.3 / 0.8
    // = 0.375.
    const float guess = static_cast<float>(count - 1) * x;
    uint32_t i = guess > 0.0f ? static_cast<uint32_t>(guess) : 0;
    if (i > count - 1)
        i = count - 1;
    if (times[i] > x) {
        for (;;) {
            before = i;
            if (i == 0 || times[i] <= x)
                break;
            --i;
        }
        if (times[i] == x) {
            after = i;
            fraction = 0.0f;
            return;
        }
        after = i + 1;
    } else {
        for (;;) {
            after = i;
            if (i >= count - 1 || times[i] >= x)
                break;
            ++i;
        }
        // On an exact hit both indices name the same key, so no blending is needed.
        if (times[i] == x) {
            before = i;
            fraction = 0.0f;
            return;
        }
        before = i == 0 ? 0 : i - 1;
    }
    const float span = times[after] - times[before];
    // Two keys at one time (or a position before the first key) give the
    // earlier key rather than a division by zero.
    fraction = span > 0.0f ? (x - times[before]) / span : 0.0f;
}
