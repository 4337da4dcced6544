/*
 * Keeps a smoothed round trip and its deviation, and derives the retransmission time-out and
 * acknowledgement delay from them with every sample. Backoff changes only the time-out, so
 * ClearBackoff can rebuild it from the untouched estimate.
 */
#include "Z_Network/PumpModRTT.h"

void PumpModRTT::Init(uint32_t initial, uint32_t weight, uint32_t maxTimeout, uint32_t minAckDelay)
{
    m_Weight = weight == 0 ? 1 : weight;
    m_Keep = m_Weight - 1;
    m_MaxTimeout = maxTimeout;
    m_MinAckDelay = minAckDelay;
    m_Deviation = 0;
    m_Smoothed = m_Timeout = initial;
    m_AckDelay = minAckDelay;
}

void PumpModRTT::AddSample(uint32_t sample)
{
    // With the constructor's values, a first sample of 170 gives smoothed 240, deviation 8,
    // time-out 272 and acknowledgement delay 16.
    m_Smoothed = (m_Keep * m_Smoothed + sample) / m_Weight;
    const uint32_t d = m_Smoothed > sample ? m_Smoothed - sample : sample - m_Smoothed;
    m_Deviation = (m_Keep * m_Deviation + d) / m_Weight;
    m_Timeout = m_Smoothed + 4 * m_Deviation;
    if (m_Timeout > m_MaxTimeout)
        m_Timeout = m_MaxTimeout;
    m_AckDelay = 2 * m_Deviation;
    if (m_AckDelay < m_MinAckDelay)
        m_AckDelay = m_MinAckDelay;
}

void PumpModRTT::Backoff()
{
    const uint32_t doubled = m_Timeout > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2 * m_Timeout;
    m_Timeout = doubled < m_MaxTimeout ? doubled : m_MaxTimeout;
}

void PumpModRTT::ClearBackoff()
{
    const uint32_t estimate = m_Smoothed + 4 * m_Deviation;
    m_Timeout = estimate < m_MaxTimeout ? estimate : m_MaxTimeout;
}
