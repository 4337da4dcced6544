/*
 * Checks that Z_ThreadCaller runs functions on one owner thread: at once when the call comes from
 * that thread, otherwise queued while the calling thread waits. A test gets an owner either by
 * attaching its own thread, where registered items run when it calls RunItems, or by Start, where
 * a worker loop runs calls and items until Stop. Results travel through the user pointer into
 * probes and counters, which are atomic where the worker may write while the test reads.
 */
#include "z_standard/Z_ThreadCaller.h"

#include <gtest/gtest.h>

namespace
{
struct CallProbe
{
    std::atomic<int> calls{0};
    std::atomic<uint32_t> threadId{0};
    void* user = nullptr;
    void* data = nullptr;
};

void Probe(void* user, void* data)
{
    auto* p = static_cast<CallProbe*>(user);
    p->threadId = PlatThread_GetCurrentId();
    p->data = data;
    // The count goes up last, so a reader that sees the new count also sees the thread id and data
    // written before it.
    ++p->calls;
}

void CountItem(void* user, void*)
{
    ++*static_cast<std::atomic<int>*>(user);
}

// Reads a counter on the owner thread.
int ReadOnOwner(Z_ThreadCaller& caller, std::atomic<int>& counter)
{
    // The value stays -1 if the call is refused. The context can live on this stack because the
    // call does not return before the function has run.
    int value = -1;
    struct Ctx
    {
        std::atomic<int>* counter;
        int* value;
    } ctx{&counter, &value};
    EXPECT_TRUE(caller.CallOnOwnerThread(
        [](void* user, void*) {
            auto* c = static_cast<Ctx*>(user);
            *c->value = c->counter->load();
        },
        &ctx, nullptr));
    return value;
}
} // namespace

TEST(Z_ThreadCallerTest, WithoutAnOwnerNothingRuns)
{
    Z_ThreadCaller caller;
    CallProbe probe;
    EXPECT_FALSE(caller.IsOwnerThread());
    EXPECT_FALSE(caller.CallOnOwnerThread(Probe, &probe, nullptr));
    EXPECT_EQ(probe.calls.load(), 0);
}

TEST(Z_ThreadCallerTest, OnTheOwnerThreadTheFunctionRunsAtOnce)
{
    Z_ThreadCaller caller;
    ASSERT_TRUE(caller.AttachCurrentThread());
    // A second attach is refused even from the thread that is already the owner.
    EXPECT_FALSE(caller.AttachCurrentThread());
    EXPECT_TRUE(caller.IsOwnerThread());
    CallProbe probe;
    int data = 0;
    EXPECT_TRUE(caller.CallOnOwnerThread(Probe, &probe, &data));
    EXPECT_EQ(probe.calls.load(), 1); // ran before the call returned, nothing queued
    EXPECT_EQ(probe.threadId.load(), PlatThread_GetCurrentId());
    EXPECT_EQ(probe.data, &data);
    EXPECT_EQ(PlatThread_SleepAlertable(0), 0u);
    // A null function is refused even where it would have run directly.
    EXPECT_FALSE(caller.CallOnOwnerThread(nullptr, &probe, nullptr));
    caller.Detach();
    EXPECT_FALSE(caller.IsOwnerThread());
}

TEST(Z_ThreadCallerTest, FromAnotherThreadTheCallIsQueuedAndAwaited)
{
    Z_ThreadCaller caller;
    ASSERT_TRUE(caller.Start());
    EXPECT_FALSE(caller.IsOwnerThread());
    EXPECT_FALSE(caller.AttachCurrentThread());

    CallProbe probe;
    int data = 0;
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE(caller.CallOnOwnerThread(Probe, &probe, &data));
        // Reading the count without any further waiting is the point: it can match on each round
        // only if the call returned after the function had run.
        EXPECT_EQ(probe.calls.load(), i); // waited for the worker to run it
    }
    EXPECT_EQ(probe.threadId.load(), caller.GetOwnerThreadId());
    EXPECT_NE(probe.threadId.load(), PlatThread_GetCurrentId());

    // A registration on the worker calling back into the caller runs directly.
    struct Nested
    {
        Z_ThreadCaller* caller;
        CallProbe probe;
        std::atomic<bool> wasOwner{false};
    } nested;
    nested.caller = &caller;
    EXPECT_TRUE(caller.CallOnOwnerThread(
        [](void* user, void*) {
            auto* n = static_cast<Nested*>(user);
            n->wasOwner = n->caller->IsOwnerThread();
            // If this call were queued, the worker would wait for a function that only the worker
            // itself could run, and would hang.
            n->caller->CallOnOwnerThread(Probe, &n->probe, nullptr);
        },
        &nested, nullptr));
    EXPECT_TRUE(nested.wasOwner.load());
    EXPECT_EQ(nested.probe.calls.load(), 1);

    caller.Stop();
    EXPECT_FALSE(caller.CallOnOwnerThread(Probe, &probe, nullptr));
}

TEST(Z_ThreadCallerTest, RegistrationsRunOnTheWorkerUnlessBusy)
{
    struct Tick
    {
        std::atomic<int> count{0};
        std::atomic<uint32_t> threadId{0};
        PlatEvent ran;
    } tick;
    // Declared after tick and so destroyed before it; the registered item holds a pointer to tick.
    Z_ThreadCaller caller;
    ASSERT_TRUE(caller.Start(PLAT_INFINITE)); // a turn of the loop only when a call arrives
    // The flag also keeps the item from running before the checks below have looked at an
    // untouched count.
    caller.SetBusy(); // attach under the busy flag, as a component does
    Z_ThreadItemHandle item = caller.AddItem(
        [](void* user, void*) {
            auto* t = static_cast<Tick*>(user);
            t->threadId = PlatThread_GetCurrentId();
            ++t->count;
            t->ran.Set();
        },
        &tick, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(caller.GetItemCount(), 1u);

    // While busy, no turn of the loop runs the registration.
    ReadOnOwner(caller, tick.count);
    // The second call is needed because the first may return before the loop has finished its
    // turn; once this one is served, that turn is over.
    ReadOnOwner(caller, tick.count);
    EXPECT_EQ(tick.count.load(), 0);

    caller.ClearBusy();
    ReadOnOwner(caller, tick.count); // the turn after this call runs the list
    // The list runs after the call has returned, so the count may still be 0 here; the event tells
    // when the item has run.
    EXPECT_TRUE(tick.ran.Wait());
    EXPECT_GE(tick.count.load(), 1);
    EXPECT_EQ(tick.threadId.load(), caller.GetOwnerThreadId());

    caller.RemoveItem(item);
    caller.RemoveItem(item); // a second removal is ignored
    EXPECT_EQ(caller.GetItemCount(), 0u);
    // The first read settles the count and the second would show any run in the turn between them.
    const int before = ReadOnOwner(caller, tick.count);
    EXPECT_EQ(ReadOnOwner(caller, tick.count), before);
    caller.Stop();
}

TEST(Z_ThreadCallerTest, ARegistrationMayRemoveItselfWhileTheListRuns)
{
    Z_ThreadCaller caller;
    ASSERT_TRUE(caller.AttachCurrentThread());
    struct Self
    {
        Z_ThreadCaller* caller;
        Z_ThreadItemHandle handle;
        int runs;
    } once{&caller, nullptr, 0};
    std::atomic<int> first{0}, last{0};
    caller.AddItem(CountItem, &first, nullptr);
    // The handle is stored only once AddItem returns. That is early enough here, as this thread is
    // the owner and nothing runs before RunItems.
    once.handle = caller.AddItem(
        [](void* user, void*) {
            auto* s = static_cast<Self*>(user);
            ++s->runs;
            s->caller->RemoveItem(s->handle);
        },
        &once, nullptr);
    caller.AddItem(CountItem, &last, nullptr);

    // The first pass runs all three items, the second only the two that are left, hence the counts
    // 2, 1 and 2.
    caller.RunItems();
    caller.RunItems();
    EXPECT_EQ(first.load(), 2);
    EXPECT_EQ(once.runs, 1);
    EXPECT_EQ(last.load(), 2); // the item after the removed one still ran
    EXPECT_EQ(caller.GetItemCount(), 2u);
    caller.Detach();
}
