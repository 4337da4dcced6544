/*
 * Reads event and marker records and tests whether an event's time falls within a playback step.
 * Both readers reset the object first and return at the first failed read, which can leave some
 * fields filled, so only a result of 1 vouches for the record.
 */
#include "models/AnimationEvent.h"

#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Vector.h"

using namespace ModelFormat;

int AnimationEvent::Read(Z_File& file)
{
    Reset();
    uint32_t v = 0;
    if (!ModelReadU32(file, v) || (v != kAnimationEventVersion100 && v != kAnimationEventVersion101))
        return 0;
    version = v;
    if (!ModelReadU32s(file, values, 4) || !ModelReadF32(file, time) || !ModelReadU32(file, commandSize) ||
        !ModelReadU32(file, commandOffset))
        return 0;
    if (v == kAnimationEventVersion101 && !ModelReadU32(file, reportFlag))
        return 0;
    return 1;
}

int AnimationEvent::IsInWindow(float a, float b, float speed, uint32_t wrapAllowed) const
{
    a = Z_ClampUnit(a);
    b = Z_ClampUnit(b);
    const float t = time;
    if (speed >= 0.0f) {
        if (a >= b)
            return b <= t && t <= a;
        // Moving forward with a below b means the step wrapped: from b 0.9 to a 0.1, times 0.95
        // and 0.05 fire but 0.5 does not.
        if (!wrapAllowed)
            return 0;
        return t >= b || t <= a;
    }
    if (a <= b)
        return a <= t && t <= b;
    // The mirror case, running backwards from b 0.1 past 0 to a 0.9.
    if (!wrapAllowed)
        return 0;
    return t >= a || t <= b;
}

int AnimationMarker::Read(Z_File& file)
{
    Reset();
    uint32_t v = 0;
    if (!ModelReadU32(file, v) || v != kAnimationMarkerVersion)
        return 0;
    version = v;
    return ModelReadU32s(file, values, 3) && ModelReadString(file, name) && ModelReadU32(file, id) &&
           ModelReadF32(file, time);
}
