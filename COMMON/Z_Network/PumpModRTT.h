// Round-trip time estimator of one transport connection: smooths the measured
// time from a reliable packet's first send to its acknowledgement, and from it
// derives the retransmission time-out, the delay after which pending
// acknowledgements leave in a packet of their own, and the reported latency.
// All arithmetic is unsigned 32-bit with truncating division. (No trace log:
// nothing here ever opened one.)
#pragma once

#include <cstdint>

class PumpModRTT
{
public:
    PumpModRTT() { Init(250, 8, 5000, 0); }
    // weight 0 is taken as 1.
    void Init(uint32_t initial, uint32_t weight, uint32_t maxTimeout, uint32_t minAckDelay);
    void AddSample(uint32_t sample);
    // timeout = min(2 * timeout, maxTimeout); before each retransmission.
    void Backoff();
    // timeout = min(smoothed + 4 * deviation, maxTimeout): the estimate
    // again once a packet is acknowledged.
    void ClearBackoff();

    uint32_t Timeout() const { return m_Timeout; }
    uint32_t AckDelay() const { return m_AckDelay; }
    uint32_t Smoothed() const { return m_Smoothed; }
    uint32_t Deviation() const { return m_Deviation; }
    // The latency reported to the owner: half the smoothed round trip.
    uint32_t Latency() const { return m_Smoothed >> 1; }

private:
    uint32_t m_Keep = 0;
    uint32_t m_Weight = 1;
    uint32_t m_MaxTimeout = 0;
    uint32_t m_MinAckDelay = 0;
    uint32_t m_Smoothed = 0;
    uint32_t m_Deviation = 0;
    uint32_t m_Timeout = 0;
    uint32_t m_AckDelay = 0;
};
