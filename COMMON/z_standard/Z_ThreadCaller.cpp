/*
 * Runs functions and registered callbacks on one owner thread, which is either a worker started
 * here or an existing thread that attaches itself. The owner pumps: it runs the registered items,
 * then sleeps alertably so that calls queued by other threads can run. Such a caller blocks until
 * its function has returned.
 */
#include "z_standard/Z_ThreadCaller.h"

namespace
{
// Lives on the waiting caller's stack until the owner has run it.
struct QueuedCall
{
    PlatEvent done; // auto-reset
    Z_ThreadCallProc function;
    void* user;
    void* data;
};

// Setting the event must come last: the waiting caller may then return, and its stack frame holds
// the call.
void RunQueuedCall(void* arg)
{
    auto* call = static_cast<QueuedCall*>(arg);
    call->function(call->user, call->data);
    call->done.Set();
}

// Does nothing itself; being queued is enough to end the worker's alertable sleep.
void WakeUp(void*) {}
} // namespace

Z_ThreadCaller::Z_ThreadCaller()
    : m_OwnerThreadId(0), m_OwnerThread(nullptr), m_Busy(0), m_OwnsWorker(false), m_StopWorker(false),
      m_PeriodMs(1)
{
}

Z_ThreadCaller::~Z_ThreadCaller()
{
    if (m_OwnsWorker)
        Stop();
    else
        Detach();
}

void Z_ThreadCaller::WorkerMain(void* arg)
{
    auto* self = static_cast<Z_ThreadCaller*>(arg);
    while (!self->m_StopWorker.load())
        self->Pump(self->m_PeriodMs);
}

// Period and stop flag are set before the thread starts because the worker reads them at once.
bool Z_ThreadCaller::Start(uint32_t periodMs)
{
    if (m_OwnerThread.load())
        return false;
    m_PeriodMs = periodMs;
    m_StopWorker.store(false);
    PlatThread* thread = PlatThread_Start(WorkerMain, this);
    if (!thread)
        return false;
    m_OwnsWorker = true;
    // The id is stored before the pointer, so whoever sees an owner also sees its id.
    m_OwnerThreadId.store(PlatThread_GetId(thread));
    m_OwnerThread.store(thread);
    return true;
}

// Ignored on the owner thread, which cannot join itself. The queued wake-up lets the worker notice
// the flag without sleeping out its period.
void Z_ThreadCaller::Stop()
{
    PlatThread* thread = m_OwnerThread.load();
    if (!m_OwnsWorker || !thread || IsOwnerThread())
        return;
    m_StopWorker.store(true);
    PlatThread_QueueCall(thread, WakeUp, nullptr);
    PlatThread_Join(thread);
    m_OwnerThread.store(nullptr);
    m_OwnerThreadId.store(0);
    m_OwnsWorker = false;
}

bool Z_ThreadCaller::AttachCurrentThread()
{
    if (m_OwnerThread.load())
        return false;
    PlatThread* thread = PlatThread_Current();
    m_OwnsWorker = false;
    m_OwnerThreadId.store(PlatThread_GetId(thread));
    m_OwnerThread.store(thread);
    return true;
}

void Z_ThreadCaller::Detach()
{
    if (m_OwnsWorker)
        return;
    m_OwnerThread.store(nullptr);
    m_OwnerThreadId.store(0);
}

bool Z_ThreadCaller::IsOwnerThread() const
{
    const uint32_t owner = m_OwnerThreadId.load();
    return owner != 0 && owner == PlatThread_GetCurrentId();
}

bool Z_ThreadCaller::CallOnOwnerThread(Z_ThreadCallProc function, void* user, void* data)
{
    PlatThread* owner = m_OwnerThread.load();
    if (!owner || !function)
        return false;
    // Queuing to itself would make the owner wait for a call that only it can run.
    if (IsOwnerThread())
    {
        function(user, data);
        return true;
    }
    QueuedCall call;
    call.function = function;
    call.user = user;
    call.data = data;
    if (!PlatThread_QueueCall(owner, RunQueuedCall, &call))
        return false;
    // No timeout, because the owner holds a pointer to this stack object; the owner must keep
    // pumping.
    call.done.Wait(PLAT_INFINITE);
    return true;
}

Z_ThreadItemHandle Z_ThreadCaller::AddItem(Z_ThreadItemProc callback, void* user, void* further)
{
    Z_AutoLock lock(m_Lock);
    Z_ThreadCallerItem item;
    item.callback = callback;
    item.user = user;
    item.further = further;
    return m_Registrations.AddTail(item);
}

// The handle is only compared with live nodes, so one no longer in the list is ignored without
// being dereferenced.
void Z_ThreadCaller::RemoveItem(Z_ThreadItemHandle item)
{
    if (!item)
        return;
    Z_AutoLock lock(m_Lock);
    for (Z_ThreadItemHandle node = m_Registrations.GetHead(); node; node = node->Next())
    {
        if (node == item)
        {
            m_Registrations.RemoveNode(node);
            return;
        }
    }
}

uint32_t Z_ThreadCaller::GetItemCount()
{
    Z_AutoLock lock(m_Lock);
    return m_Registrations.GetCount();
}

// Callbacks run with the lock held, so other threads adding or removing items wait until the pass
// ends.
void Z_ThreadCaller::RunItems()
{
    if (IsBusy())
        return;
    Z_AutoLock lock(m_Lock);
    Z_ThreadItemHandle node = nullptr;
    m_Registrations.First(&node);
    while (node)
    {
        // Checked under the lock: a registration added after SetBusy is never
        // seen with the flag clear.
        if (IsBusy())
            break;
        // A copy, since the callback may remove its own node.
        const Z_ThreadCallerItem item = node->Data();
        if (item.callback)
            item.callback(item.user, item.further);
        // A registration that removed itself has moved the cursor on already.
        if (m_Registrations.GetCursor() == node)
            m_Registrations.Next(&node);
        else
            node = m_Registrations.GetCursor();
    }
}

uint32_t Z_ThreadCaller::Pump(uint32_t waitMs)
{
    RunItems();
    return PlatThread_SleepAlertable(waitMs);
}
