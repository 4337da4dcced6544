/*
 * Measures elapsed time on top of the platform clock. Z_Timer picks a source in Reset, and each
 * GetTime adds the gap since the previous reading to a running total. Z_RateCounter takes
 * differences of its own timer's total and turns them into events per second. The stopwatch and
 * the free functions work on raw readings and keep no total.
 */
#include "z_standard/Z_Timer.h"

#include "Platform/PlatTime.h"

#include <cfloat>

Z_Timer::Z_Timer() : m_UsePerfCounter(0), m_Frequency(0), m_LastReading(0), m_Total(0)
{
    Reset();
}

Z_Timer::~Z_Timer()
{
    m_UsePerfCounter = 0;
    m_Frequency = 0;
    m_LastReading = 0;
    m_Total = 0;
    PlatTime_EndPeriod(1);
}

void Z_Timer::Reset()
{
    uint64_t frequency = 0;
    if (PlatTime_QueryPerformanceFrequency(&frequency) && frequency != 0)
    {
        m_UsePerfCounter = 1;
        m_Frequency = frequency;
    }
    else
    {
        m_UsePerfCounter = 0;
        m_Frequency = 0;
        PlatTime_BeginPeriod(1);
    }
    // Must come after the source is chosen: Restart reads through ReadClock, and a start reading
    // from the other source would spoil the first difference.
    Restart();
}

uint64_t Z_Timer::ReadClock() const
{
    // The absolute counter is converted, not each gap, so fractions cut off here do not add up
    // over many calls. At 10,000,000 ticks per second, a counter of 25,000,000 reads as 2500 ms.
    if (m_UsePerfCounter)
        return PlatTime_QueryPerformanceCounter() * 1000ull / m_Frequency;
    return PlatTime_TimeGetTime();
}

void Z_Timer::Restart()
{
    m_LastReading = ReadClock();
    m_Total = 0;
}

uint64_t Z_Timer::Diff(uint64_t a, uint64_t b) const
{
    if (b >= a)
        return b - a;
    if (!m_UsePerfCounter)
        return (0xFFFFFFFFull - a) + b;
    return b;
}

uint64_t Z_Timer::GetTime()
{
    const uint64_t now = ReadClock();
    m_Total += Diff(m_LastReading, now);
    m_LastReading = now;
    return m_Total;
}

uint32_t Z_Timer::GetElapsed(uint32_t stamp)
{
    // Modular 32-bit difference: exact also after the total passes 2^32 ms.
    return uint32_t(GetTime()) - stamp;
}

Z_RateCounter::Z_RateCounter(float windowSeconds)
    : m_Started(0), m_Window(windowSeconds), m_Seconds(0.0f), m_Count(0.0f), m_Rate(0.0f), m_LastStamp(0)
{
}

Z_RateCounter::~Z_RateCounter()
{
    m_Started = 0;
    m_Window = 0.0f;
    m_Seconds = 0.0f;
    m_Count = 0.0f;
    m_Rate = 0.0f;
    m_LastStamp = 0;
}

void Z_RateCounter::Start()
{
    m_Started = 1;
    m_Seconds = 0.0f;
    m_Count = 0.0f;
    m_LastStamp = uint32_t(m_Timer.GetTime());
}

// Leaves m_Rate as it was, so GetRate still returns the last rate. The next Update calls Start
// again, which keeps the idle time out of the sum.
void Z_RateCounter::Reset()
{
    m_Started = 0;
    m_Seconds = 0.0f;
    m_Count = 0.0f;
}

float Z_RateCounter::Update(float count)
{
    if (!m_Started)
        Start();

    const uint32_t now = uint32_t(m_Timer.GetTime());
    // The stamp is the total cut to 32 bits: a modular difference stays exact
    // when the total passes 2^32 ms.
    const uint32_t dt = now - m_LastStamp;
    m_LastStamp = now;
    const float seconds = float(dt) / 1000.0f;

    float rate;
    if (m_Window != 0.0f)
    {
        m_Seconds += seconds;
        m_Count += count;
        if (m_Seconds != 0.0f)
        {
            // Past the window, the count shrinks in proportion, before m_Seconds is overwritten.
            // With a 1 s window, 50 events in 1.25 s become 40 events in 1 s, so older events fade
            // gradually.
            if (m_Seconds > m_Window)
            {
                m_Count *= m_Window / m_Seconds;
                m_Seconds = m_Window;
            }
            rate = m_Count / m_Seconds;
        }
        else
        {
            // No whole millisecond has passed yet, as is likely on the first Update. The events
            // stay in m_Count and count towards later rates.
            rate = m_Count == 0.0f ? 0.0f : FLT_MAX;
        }
    }
    else if (seconds != 0.0f)
    {
        rate = count / seconds;
    }
    else
    {
        rate = count == 0.0f ? 0.0f : FLT_MAX;
    }
    m_Rate = rate;
    return rate;
}

void Z_PerfStopwatch::Clear()
{
    m_Start = 0;
    m_Word0 = 0;
    m_Word1 = 0;
}

bool Z_PerfStopwatch::QueryFrequency()
{
    uint64_t frequency = 0;
    const bool ok = PlatTime_QueryPerformanceFrequency(&frequency);
    m_Frequency = frequency;
    return ok;
}

void Z_PerfStopwatch::Start()
{
    m_Start = PlatTime_QueryPerformanceCounter();
}

uint32_t Z_GetTickCount()
{
    return PlatTime_GetTickCount();
}

uint32_t Z_TickDiff(uint32_t a, uint32_t b)
{
    if (b >= a)
        return b - a;
    return (0xFFFFFFFFu - a) + b;
}

uint32_t Z_TickElapsed(uint32_t stamp, uint32_t now)
{
    const uint32_t d = now - stamp;
    // A difference in the upper half of the range means the stamp is later than now: stamp 1005
    // and now 1000 give 0xFFFFFFFB, hence 0. A real wrap still works: 0xFFFFFFF0 to 0x10 gives 32.
    return d >= 0x80000000u ? 0u : d;
}

uint64_t Z_ReadPerformanceCounter()
{
    return PlatTime_QueryPerformanceCounter();
}

float Z_SecondsBetween(uint64_t a, uint64_t b)
{
    uint64_t frequency = 0;
    if (!PlatTime_QueryPerformanceFrequency(&frequency) || frequency == 0)
        return 0.0f;
    // The signed cast makes the result negative when b was read before a.
    return float(double(int64_t(b - a)) / double(frequency));
}

float Z_SecondsSince(uint64_t a)
{
    return Z_SecondsBetween(a, Z_ReadPerformanceCounter());
}
