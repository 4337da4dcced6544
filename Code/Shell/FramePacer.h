// Paces drawn frames to a rate: a frame is due once per period of the
// display's refresh (60 per second where the display gives no rate), and the
// caller rests until then. On a display without vertical sync a loop that
// draws whenever it can would keep a core busy to show the same picture.
#pragma once

#include <cstdint>

constexpr uint32_t FRAME_PACER_DEFAULT_RATE = 60;

class FramePacer
{
public:
    // Frames per second; 0 (no rate known) takes the default, and rates
    // above 1000 are taken as 1000.
    void SetRate(uint32_t framesPerSecond);
    uint32_t GetRate() const { return m_Rate; }
    // True when a frame is due at `now` (real milliseconds), and then counts
    // it: the next is due one period after this one's due time, or one
    // period after `now` when the caller fell more than a period behind, so
    // that a stall is not followed by a burst of frames.
    bool TakeFrame(uint32_t now);
    // Milliseconds from `now` until the next frame is due (0: due now).
    uint32_t GetWait(uint32_t now) const;

private:
    uint32_t m_Rate = FRAME_PACER_DEFAULT_RATE;
    // The due time in 1/1000 ms, so that periods such as 1000/60 ms add up
    // without drift.
    uint64_t m_DueMicro = 0;
    bool m_Started = false;
};
