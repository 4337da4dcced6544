// Threads, locks, events and interlocked counters.
//
// Threads started here (and threads adopted with PlatThread_Current) carry a
// queue of calls that other threads post to them. A thread runs its queued
// calls only while it waits alertably (PlatThread_SleepAlertable), which is
// how calls are marshalled onto a worker thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr uint32_t PLAT_INFINITE = 0xFFFFFFFFu;

// --- Interlocked counters -------------------------------------------------------
// Each returns the new value, like the Win32 calls.
inline int32_t PlatInterlockedIncrement(std::atomic<int32_t>& value)
{
    return value.fetch_add(1, std::memory_order_acq_rel) + 1;
}
inline int32_t PlatInterlockedDecrement(std::atomic<int32_t>& value)
{
    return value.fetch_sub(1, std::memory_order_acq_rel) - 1;
}
// Returns the previous value.
inline int32_t PlatInterlockedExchange(std::atomic<int32_t>& value, int32_t newValue)
{
    return value.exchange(newValue, std::memory_order_acq_rel);
}
// Stores newValue when the value equals comparand; returns the previous value.
inline int32_t PlatInterlockedCompareExchange(std::atomic<int32_t>& value, int32_t newValue, int32_t comparand)
{
    value.compare_exchange_strong(comparand, newValue, std::memory_order_acq_rel);
    return comparand;
}

// --- Recursive lock -------------------------------------------------------------
// May be entered again by the thread that holds it; each Enter needs a Leave.
class PlatRecursiveLock
{
public:
    PlatRecursiveLock() = default;
    PlatRecursiveLock(const PlatRecursiveLock&) = delete;
    PlatRecursiveLock& operator=(const PlatRecursiveLock&) = delete;

    void Enter() { m_Mutex.lock(); }
    bool TryEnter() { return m_Mutex.try_lock(); }
    void Leave() { m_Mutex.unlock(); }

private:
    std::recursive_mutex m_Mutex;
};

// --- Events -----------------------------------------------------------------------
// A Win32-style event: an auto-reset event releases one waiter per Set and
// clears itself; a manual-reset event stays set until Reset.
class PlatEvent
{
public:
    explicit PlatEvent(bool manualReset = false, bool initiallySet = false)
        : m_ManualReset(manualReset), m_Set(initiallySet)
    {
    }
    PlatEvent(const PlatEvent&) = delete;
    PlatEvent& operator=(const PlatEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was set within the time (PLAT_INFINITE waits for ever;
    // 0 only tests). The time limit is real time: it guards against hangs and is
    // not a clock of the program.
    bool Wait(uint32_t milliseconds = PLAT_INFINITE);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_ManualReset;
    bool m_Set;
};

// --- Threads ------------------------------------------------------------------------
struct PlatThread; // opaque

typedef void (*PlatThreadProc)(void* arg);
typedef void (*PlatQueuedProc)(void* arg);

// Starts a thread running proc(arg). Returns null when the thread cannot be started.
PlatThread* PlatThread_Start(PlatThreadProc proc, void* arg);
// Waits for a started thread to end and frees its handle.
void PlatThread_Join(PlatThread* thread);
// The calling thread's handle (created on first use for threads not started
// here; it lives as long as the thread).
PlatThread* PlatThread_Current();
// A small number that names the thread for the life of the process (never 0).
uint32_t PlatThread_GetId(const PlatThread* thread);
uint32_t PlatThread_GetCurrentId();
// Posts proc(arg) to the thread's queue; it runs the next time that thread waits
// alertably, or when the thread ends (calls are never dropped). False when the
// thread has ended or the handle is null.
bool PlatThread_QueueCall(PlatThread* thread, PlatQueuedProc proc, void* arg);
// Waits up to the given time (PLAT_INFINITE: until a call arrives) running the
// calls queued to this thread; returns as soon as at least one call ran, or when
// the time is up. 0 runs what is queued and returns at once. Returns the number
// of calls run.
uint32_t PlatThread_SleepAlertable(uint32_t milliseconds);
// Yields the processor.
void PlatThread_Yield();
