/*
 * Keeps a byte count over at most one window and blends each resulting rate into the estimate with
 * weight one eighth.
 */
#include "Z_Network/PumpSysBandwidth.h"

#include "z_standard/Z_Timer.h"

void PumpSysBandwidth::Start(uint32_t now, uint32_t windowMs)
{
    m_StartTime = m_Last = now;
    m_Window = windowMs;
    m_Bytes = 0;
    m_Elapsed = 0;
    m_Estimate = 0;
}

void PumpSysBandwidth::Record(uint32_t now, uint32_t n)
{
    if (m_Window == 0)
        return;
    m_Elapsed += Z_TickDiff(m_Last, now);
    m_Last = now;
    m_Bytes += n;
    if (m_Elapsed > m_Window) {
        // Scales the count back to one window: 3000 bytes in 1500 ms become 2000 in 1000.
        m_Bytes = static_cast<uint32_t>(static_cast<uint64_t>(m_Window) * m_Bytes / m_Elapsed);
        m_Elapsed = m_Window;
    }
    if (m_Elapsed == 0)
        return;
    const uint64_t rate = static_cast<uint64_t>(m_Bytes) * 1000u / m_Elapsed;
    m_Estimate = static_cast<uint32_t>((rate + 7u * static_cast<uint64_t>(m_Estimate)) / 8u);
}
