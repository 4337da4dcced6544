// Traffic meter of one direction of a transport connection: an estimate of
// bytes per second over a sliding window. A meter records nothing until it is
// switched on with a window; the transport's connections leave theirs off.
#pragma once

#include <cstdint>

class PumpSysBandwidth
{
public:
    // Switches the meter on (window > 0) or off (0), starting at time now.
    void Start(uint32_t now, uint32_t windowMs);
    // Counts n bytes at time now.
    void Record(uint32_t now, uint32_t n);
    bool IsOn() const { return m_Window != 0; }
    uint32_t Estimate() const { return m_Estimate; }

private:
    uint32_t m_StartTime = 0;
    uint32_t m_Window = 0;
    uint32_t m_Bytes = 0;
    uint32_t m_Elapsed = 0;
    uint32_t m_Last = 0;
    uint32_t m_Estimate = 0;
};
