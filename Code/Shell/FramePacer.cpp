#include "Shell/FramePacer.h"

namespace {

uint64_t PeriodMicro(uint32_t rate)
{
    return 1000000u / rate;
}

}  // namespace

void FramePacer::SetRate(uint32_t framesPerSecond)
{
    m_Rate = framesPerSecond == 0 ? FRAME_PACER_DEFAULT_RATE : (framesPerSecond > 1000 ? 1000 : framesPerSecond);
}

bool FramePacer::TakeFrame(uint32_t now)
{
    const uint64_t nowMicro = static_cast<uint64_t>(now) * 1000u;
    const uint64_t period = PeriodMicro(m_Rate);
    if (m_Started && m_DueMicro > nowMicro && m_DueMicro - nowMicro <= period)
        return false;
    // The first frame, a caller more than a period behind, or a clock that
    // went back (real time is cut to 32 bits and wraps): count from now.
    if (!m_Started || m_DueMicro > nowMicro || m_DueMicro + period <= nowMicro)
        m_DueMicro = nowMicro + period;
    else
        m_DueMicro += period;
    m_Started = true;
    return true;
}

uint32_t FramePacer::GetWait(uint32_t now) const
{
    const uint64_t nowMicro = static_cast<uint64_t>(now) * 1000u;
    if (!m_Started || m_DueMicro <= nowMicro || m_DueMicro - nowMicro > PeriodMicro(m_Rate))
        return 0;
    return static_cast<uint32_t>((m_DueMicro - nowMicro + 999u) / 1000u);
}
