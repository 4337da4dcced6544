// Timers and counters.
//
// Every reading goes through the platform time source (Platform/PlatTime.h),
// so a test that installs the fake clock drives these by hand.
#pragma once

#include <cstdint>

// A millisecond clock with a 64-bit running total.
class Z_Timer
{
public:
    Z_Timer();
    ~Z_Timer();
    Z_Timer(const Z_Timer&) = default;
    Z_Timer& operator=(const Z_Timer&) = default;

    // Chooses the clock source (the performance counter when there is one,
    // otherwise the 1 ms clock), then Restart.
    void Reset();
    // The total starts again from 0 at the clock's current reading.
    void Restart();
    // Adds the time since the last reading to the total and returns the total
    // in milliseconds.
    uint64_t GetTime();
    uint64_t Update() { return GetTime(); }
    // GetTime, then the milliseconds from a stamp taken earlier from GetTime
    // (cut to 32 bits) to the new total.
    uint32_t GetElapsed(uint32_t stamp);
    // Milliseconds from reading a to reading b. When b < a: the wrap of the
    // 1 ms clock, (0xFFFFFFFF - a) + b; with the performance counter, b itself.
    uint64_t Diff(uint64_t a, uint64_t b) const;

    bool UsesPerformanceCounter() const { return m_UsePerfCounter != 0; }

private:
    uint64_t ReadClock() const;

    int32_t m_UsePerfCounter;
    uint64_t m_Frequency;
    uint64_t m_LastReading;
    uint64_t m_Total;
};

// Events per second over a sliding window (frame rate, network rates).
class Z_RateCounter
{
public:
    explicit Z_RateCounter(float windowSeconds = 0.0f);
    ~Z_RateCounter();

    void Start();
    void Reset();
    void SetWindow(float seconds) { m_Window = seconds; }
    // Adds count events and returns the rate per second.
    float Update(float count);
    float GetRate() const { return m_Rate; }

private:
    int32_t m_Started;
    float m_Window;
    float m_Seconds;
    float m_Count;
    float m_Rate;
    uint32_t m_LastStamp;
    Z_Timer m_Timer;
};

// Performance-counter stopwatch; the two further words are its owner's.
struct Z_PerfStopwatch
{
    uint64_t m_Frequency;
    uint64_t m_Start;
    uint32_t m_Word0;
    uint32_t m_Word1;

    // Clears the start reading and the two further words.
    void Clear();
    // Stores the frequency; true when a performance counter exists.
    bool QueryFrequency();
    // Stores the current raw reading as the start.
    void Start();
};

// The 32-bit millisecond tick count.
uint32_t Z_GetTickCount();
// Milliseconds from tick a to tick b: b - a when b >= a, else (0xFFFFFFFF - a) + b.
uint32_t Z_TickDiff(uint32_t a, uint32_t b);
// Milliseconds elapsed from a stamp to now; 0 when the stamp was taken after
// the reading of now (a clock read earlier in the same update), never a wrap.
uint32_t Z_TickElapsed(uint32_t stamp, uint32_t now);
// The raw 64-bit performance counter.
uint64_t Z_ReadPerformanceCounter();
// (b - a) / frequency for two raw readings; 0 without a performance counter.
float Z_SecondsBetween(uint64_t a, uint64_t b);
// Z_SecondsBetween from a raw reading to now.
float Z_SecondsSince(uint64_t a);
