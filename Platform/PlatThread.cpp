/*
 * Runs threads on pthreads and gives each one a record whose queue of calls other threads can
 * fill. A poster appends under the record's mutex and signals its condition; the owning thread
 * takes the calls out again in its alertable sleep or, for what is left, as it ends. A
 * thread-local pointer leads a thread to its own record, which is made on first request if the
 * thread was not started here. Events use the same pairing of mutex and condition.
 */
#include "Platform/PlatThread.h"

#include <chrono>
#include <deque>
#include <pthread.h>
#include <sched.h>

struct PlatThread
{
    struct Call
    {
        PlatQueuedProc proc;
        void* arg;
    };

    uint32_t id = 0;
    pthread_t thread{};
    bool started = false; // started by PlatThread_Start (joined and freed there)
    PlatThreadProc proc = nullptr;
    void* arg = nullptr;

    std::mutex mutex;
    std::condition_variable cond;
    std::deque<Call> calls;
    // Set under the mutex before the last drain, so a post either gets into the queue in time to
    // run or is refused.
    bool ended = false;
};

namespace
{
std::atomic<uint32_t> g_NextThreadId{1};

// Marks the thread ended (no further calls are accepted) and runs the calls
// still queued, so that no caller waits for ever on a call that was dropped.
void RunLeftoverCalls(PlatThread* self)
{
    std::unique_lock<std::mutex> lock(self->mutex);
    self->ended = true;
    while (!self->calls.empty())
    {
        const PlatThread::Call call = self->calls.front();
        self->calls.pop_front();
        // The call runs unlocked because it may itself use this queue; holding the mutex would
        // deadlock it.
        lock.unlock();
        call.proc(call.arg);
        lock.lock();
    }
}

// The adopted handle of a thread not started here; freed when the thread ends.
struct AdoptedHandle
{
    PlatThread* handle = nullptr;
    ~AdoptedHandle()
    {
        if (handle)
        {
            RunLeftoverCalls(handle);
            delete handle;
        }
    }
};

thread_local PlatThread* t_Current = nullptr;
thread_local AdoptedHandle t_Adopted;

void* ThreadMain(void* param)
{
    auto* self = static_cast<PlatThread*>(param);
    t_Current = self;
    self->proc(self->arg);
    RunLeftoverCalls(self);
    return nullptr;
}
} // namespace

void PlatEvent::Set()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Set = true;
    if (m_ManualReset)
        m_Cond.notify_all();
    else
        m_Cond.notify_one();
}

void PlatEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Set = false;
}

bool PlatEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (milliseconds == PLAT_INFINITE)
        m_Cond.wait(lock, [this] { return m_Set; });
    else if (!m_Cond.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_Set; }))
        return false;
    // Still under the lock, so one waiter consumes the signal. Two Sets with no wait between them
    // release a single wait.
    if (!m_ManualReset)
        m_Set = false;
    return true;
}

PlatThread* PlatThread_Start(PlatThreadProc proc, void* arg)
{
    if (!proc)
        return nullptr;
    auto* t = new PlatThread;
    // Counting starts at 1, which leaves 0 free as the id of a null handle.
    t->id = g_NextThreadId.fetch_add(1);
    t->started = true;
    t->proc = proc;
    t->arg = arg;
    if (pthread_create(&t->thread, nullptr, ThreadMain, t) != 0)
    {
        delete t;
        return nullptr;
    }
    return t;
}

void PlatThread_Join(PlatThread* thread)
{
    // Adopted handles are skipped, since their own thread frees them on exit.
    if (!thread || !thread->started)
        return;
    pthread_join(thread->thread, nullptr);
    delete thread;
}

PlatThread* PlatThread_Current()
{
    if (!t_Current)
    {
        auto* t = new PlatThread;
        t->id = g_NextThreadId.fetch_add(1);
        t_Adopted.handle = t;
        t_Current = t;
    }
    return t_Current;
}

uint32_t PlatThread_GetId(const PlatThread* thread)
{
    return thread ? thread->id : 0;
}

uint32_t PlatThread_GetCurrentId()
{
    return PlatThread_Current()->id;
}

bool PlatThread_QueueCall(PlatThread* thread, PlatQueuedProc proc, void* arg)
{
    if (!thread || !proc)
        return false;
    {
        std::lock_guard<std::mutex> lock(thread->mutex);
        if (thread->ended)
            return false;
        thread->calls.push_back({proc, arg});
    }
    thread->cond.notify_all();
    return true;
}

uint32_t PlatThread_SleepAlertable(uint32_t milliseconds)
{
    PlatThread* self = PlatThread_Current();
    std::unique_lock<std::mutex> lock(self->mutex);
    auto ready = [self] { return !self->calls.empty(); };
    if (milliseconds == PLAT_INFINITE)
        self->cond.wait(lock, ready);
    else if (milliseconds > 0)
        self->cond.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    uint32_t ran = 0;
    // Runs until the queue is empty, so calls posted by a running call are also run and counted in
    // this pass. A timeout with nothing queued returns 0.
    while (!self->calls.empty())
    {
        const PlatThread::Call call = self->calls.front();
        self->calls.pop_front();
        lock.unlock();
        call.proc(call.arg);
        ++ran;
        lock.lock();
    }
    return ran;
}

void PlatThread_Yield()
{
    sched_yield();
}
