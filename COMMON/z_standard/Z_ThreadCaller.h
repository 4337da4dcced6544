// Running work on a worker thread.
//
// A Z_ThreadCaller owns (or is attached to) one thread. CallOnOwnerThread runs
// a function on that thread: directly when the caller already is that thread,
// otherwise as a queued call that the caller waits for. Queued calls run while
// the owner thread waits alertably (PlatThread_SleepAlertable). The caller also
// keeps a list of registered periodic callbacks that the owner thread runs,
// except while the busy flag is set (a component being attached sets it so its
// registration does not run half-built).
#pragma once

#include "Platform/PlatThread.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Lock.h"

#include <atomic>
#include <cstdint>

typedef void (*Z_ThreadCallProc)(void* user, void* data);
typedef void (*Z_ThreadItemProc)(void* user, void* further);

struct Z_ThreadCallerItem
{
    Z_ThreadItemProc callback = nullptr;
    void* user = nullptr;
    void* further = nullptr;
};

typedef Z_List<Z_ThreadCallerItem>::Node* Z_ThreadItemHandle;

class Z_ThreadCaller
{
public:
    Z_ThreadCaller();
    // Stops a worker this caller started.
    ~Z_ThreadCaller();
    Z_ThreadCaller(const Z_ThreadCaller&) = delete;
    Z_ThreadCaller& operator=(const Z_ThreadCaller&) = delete;

    // Starts a worker thread that runs the registrations, then waits alertably
    // for up to periodMs, over and over until Stop. False when a thread is
    // already attached or cannot be started.
    bool Start(uint32_t periodMs = 1);
    // Ends the worker started by Start (calls already queued still run) and
    // waits for it. Does nothing on the worker itself.
    void Stop();
    // Makes the calling thread the owner instead of a worker of our own; it
    // then calls Pump (or waits alertably) to serve queued calls. False when a
    // thread is already attached.
    bool AttachCurrentThread();
    // Forgets an attached thread (not a worker started by Start).
    void Detach();

    // The calling thread is the owner thread.
    bool IsOwnerThread() const;
    // False when there is no owner thread or no function. On the owner thread
    // the function runs at once; otherwise it is queued to the owner and this
    // thread waits until it has run. False when the call cannot be queued.
    bool CallOnOwnerThread(Z_ThreadCallProc function, void* user, void* data);

    // Appends a registration under the lock and returns its handle.
    Z_ThreadItemHandle AddItem(Z_ThreadItemProc callback, void* user, void* further);
    // Removes a registration under the lock; a handle that is not registered
    // (already removed, or empty) is ignored.
    void RemoveItem(Z_ThreadItemHandle item);
    uint32_t GetItemCount();

    void SetBusy() { m_Busy.store(1); }
    void ClearBusy() { m_Busy.store(0); }
    bool IsBusy() const { return m_Busy.load() != 0; }

    // Runs every registration once, in registration order, unless busy. A
    // registration may remove itself or others while it runs.
    void RunItems();
    // One turn of the owner's loop: RunItems, then an alertable wait of up to
    // waitMs that runs the queued calls. Returns the number of calls run.
    uint32_t Pump(uint32_t waitMs);

    uint32_t GetOwnerThreadId() const { return m_OwnerThreadId.load(); }

private:
    static void WorkerMain(void* self);

    std::atomic<uint32_t> m_OwnerThreadId;
    std::atomic<PlatThread*> m_OwnerThread;
    Z_CriticalSection m_Lock;
    std::atomic<int32_t> m_Busy;
    Z_List<Z_ThreadCallerItem> m_Registrations;

    bool m_OwnsWorker;
    std::atomic<bool> m_StopWorker;
    uint32_t m_PeriodMs;
};
