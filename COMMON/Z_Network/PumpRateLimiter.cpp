/*
 * Meters sending by a byte credit that Refill earns from elapsed time and Request spends, all or
 * nothing.
 */
#include "Z_Network/PumpRateLimiter.h"

#include "z_standard/Z_Timer.h"

void PumpRateLimiter::Enable(uint32_t now, uint32_t bytesPerSecond, uint32_t burst)
{
    m_Enabled = 1;
    m_Rate = bytesPerSecond;
    m_Burst = burst;
    m_Credit = burst;
    m_Last = now;
}

void PumpRateLimiter::Refill(uint32_t now)
{
    if (!m_Enabled)
        return;
    // The product needs 64 bits: 5000 ms at 1000000 bytes per second already exceeds 32.
    const uint64_t earned = static_cast<uint64_t>(Z_TickDiff(m_Last, now)) * m_Rate / 1000u;
    m_Last = now;
    const uint64_t credit = m_Credit + earned;
    m_Credit = credit > m_Burst ? m_Burst : static_cast<uint32_t>(credit);
}

bool PumpRateLimiter::Request(uint32_t n)
{
    if (!m_Enabled)
        return true;
    if (m_Credit < n)
        return false;
    m_Credit -= n;
    return true;
}
