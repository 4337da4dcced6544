#pragma once
// Hands out a stored displacement piece by piece as game time passes (camera
// moves, unit position corrections). Two channels, A and B, are set together
// and consumed separately, one per consumer.

#include <cstdint>

#include "z_standard/Z_Vector.h"

class PositionInterpolator
{
public:
    Z_Vector m_RemainingA;  // displacement still to hand out on channel A
    Z_Vector m_RemainingB;
    uint32_t m_TimeLeftA;  // ms over which the rest of A is spread; 0 = inactive
    uint32_t m_TimeLeftB;
    uint32_t m_DelayA;  // ms to wait before A starts
    uint32_t m_DelayB;
    uint32_t m_StampA;  // clock stamp of the last step of A
    uint32_t m_StampB;

    PositionInterpolator() { Reset(); }
    // All fields zero.
    void Reset();
    // Both channels get the displacement, the duration (ms), the delay (ms)
    // and the stamp.
    void Set(const Z_Vector& displacement, uint32_t stamp, uint32_t duration, uint32_t delay);
    // The part of channel A's remaining displacement that belongs to the time
    // since its last stamp. Returns the new stamp after handing out a piece,
    // the elapsed time while still waiting out the delay, and 0 otherwise
    // (inactive, or the channel just finished, which clears both channels).
    // A step copies channel A's remaining state into channel B.
    uint32_t StepA(Z_Vector& piece, uint32_t now);
    // The same on channel B alone; channel A is never touched.
    void StepB(Z_Vector& piece, uint32_t now);
};
