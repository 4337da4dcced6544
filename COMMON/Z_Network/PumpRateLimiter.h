// Send limiter of a transport connection: a credit in bytes refilled at a rate
// up to a burst. While it is off (as the transport leaves it) every request is
// granted.
#pragma once

#include <cstdint>

class PumpRateLimiter
{
public:
    void Enable(uint32_t now, uint32_t bytesPerSecond, uint32_t burst);
    void Disable() { m_Enabled = 0; }
    void Clear() { *this = PumpRateLimiter(); }
    // Adds the credit earned since the last refill.
    void Refill(uint32_t now);
    // Takes n bytes of credit; false (nothing taken) when there is not enough.
    bool Request(uint32_t n);

private:
    uint32_t m_Enabled = 0;
    uint32_t m_Rate = 0;
    uint32_t m_Burst = 0;
    uint32_t m_Credit = 0;
    uint32_t m_Last = 0;
};
