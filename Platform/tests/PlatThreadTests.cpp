/*
 * Checks atomic helpers, a re-enterable lock, events, and calls queued to a chosen thread. A
 * queued call runs on its target when that thread waits alertably, or at the latest when it ends.
 * Worker threads get a pointer to a context on the test's stack, so they must be joined before the
 * test returns. Where calls are queued to a worker, events rather than sleeps fix the order of the
 * steps.
 */
#include "Platform/PlatThread.h"

#include <gtest/gtest.h>

TEST(PlatThreadTest, InterlockedCountersReturnTheNewValue)
{
    std::atomic<int32_t> v{-1};
    EXPECT_EQ(PlatInterlockedIncrement(v), 0);
    EXPECT_EQ(PlatInterlockedIncrement(v), 1);
    EXPECT_EQ(PlatInterlockedDecrement(v), 0);
    // Unlike increment and decrement, exchange and compare-exchange return the value from before
    // the call.
    EXPECT_EQ(PlatInterlockedExchange(v, 7), 0);
    // The new value comes before the expected one: 9 is stored only if v holds 3, and it holds 7.
    EXPECT_EQ(PlatInterlockedCompareExchange(v, 9, 3), 7); // no match: unchanged
    EXPECT_EQ(v.load(), 7);
    EXPECT_EQ(PlatInterlockedCompareExchange(v, 9, 7), 7);
    EXPECT_EQ(v.load(), 9);
}

TEST(PlatThreadTest, RecursiveLockCanBeEnteredAgainByItsOwner)
{
    PlatRecursiveLock lock;
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    lock.Leave();

    struct Ctx
    {
        PlatRecursiveLock* lock;
        // Starts as true, so the check after the join passes only if the thread really ran and was
        // refused.
        bool got;
    } ctx{&lock, true};
    PlatThread* t = PlatThread_Start(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->got = c->lock->TryEnter();
            if (c->got)
                c->lock->Leave();
        },
        &ctx);
    ASSERT_NE(t, nullptr);
    PlatThread_Join(t);
    EXPECT_FALSE(ctx.got); // still held once by this thread
    lock.Leave();
}

TEST(PlatThreadTest, AutoResetEventReleasesOneWait)
{
    PlatEvent ev;
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(0)); // reset itself

    // This event is set from the start and resets only by hand, so a successful wait leaves it set
    // for the next one.
    PlatEvent manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(PlatThreadTest, QueuedCallsRunOnTheTargetThreadWhenItWaitsAlertably)
{
    struct Ctx
    {
        PlatEvent ready;
        PlatEvent done;
        std::atomic<uint32_t> ranOn{0};
        std::atomic<bool> stop{false};
        // Needs no atomic: the worker writes it before ready.Set(), and the test reads it only
        // after ready.Wait().
        uint32_t workerId = 0;
    } ctx;
    PlatThread* worker = PlatThread_Start(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->workerId = PlatThread_GetCurrentId();
            c->ready.Set();
            while (!c->stop.load())
                PlatThread_SleepAlertable(PLAT_INFINITE);
        },
        &ctx);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(ctx.ready.Wait());
    EXPECT_EQ(PlatThread_GetId(worker), ctx.workerId);
    EXPECT_NE(ctx.workerId, PlatThread_GetCurrentId());

    ASSERT_TRUE(PlatThread_QueueCall(
        worker,
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->ranOn = PlatThread_GetCurrentId();
            c->done.Set();
        },
        &ctx));
    ASSERT_TRUE(ctx.done.Wait());
    EXPECT_EQ(ctx.ranOn.load(), ctx.workerId);

    // The worker sleeps without a time limit, so storing stop from this thread would not wake it.
    // A queued call ends the wait and sets the flag on the worker itself, after which the loop
    // condition fails.
    ASSERT_TRUE(PlatThread_QueueCall(
        worker, [](void* p) { static_cast<Ctx*>(p)->stop = true; }, &ctx));
    PlatThread_Join(worker);
}

TEST(PlatThreadTest, AdoptedThreadRunsItsOwnQueueAtAZeroWait)
{
    int hits = 0;
    // This thread was not begun by PlatThread_Start, yet it gets a handle of its own, and repeated
    // calls return the same one.
    PlatThread* self = PlatThread_Current();
    EXPECT_EQ(self, PlatThread_Current());
    EXPECT_NE(PlatThread_GetId(self), 0u);
    EXPECT_EQ(PlatThread_SleepAlertable(0), 0u);
    ASSERT_TRUE(PlatThread_QueueCall(self, [](void* p) { ++*static_cast<int*>(p); }, &hits));
    ASSERT_TRUE(PlatThread_QueueCall(self, [](void* p) { ++*static_cast<int*>(p); }, &hits));
    EXPECT_EQ(hits, 0);
    // Queueing to oneself runs nothing by itself. A zero wait drains the queue without blocking
    // and returns the number of calls run, here 2.
    EXPECT_EQ(PlatThread_SleepAlertable(0), 2u);
    EXPECT_EQ(hits, 2);
    EXPECT_FALSE(PlatThread_QueueCall(nullptr, [](void*) {}, nullptr));
}

TEST(PlatThreadTest, CallsStillQueuedWhenAThreadEndsAreRunNotDropped)
{
    struct Ctx
    {
        PlatEvent queued;
        PlatEvent ran;
        PlatThread* self = nullptr;
        PlatEvent started;
    } ctx;
    PlatThread* t = PlatThread_Start(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->started.Set();
            c->queued.Wait(); // ends without ever waiting alertably
        },
        &ctx);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(ctx.started.Wait());
    ASSERT_TRUE(PlatThread_QueueCall(t, [](void* p) { static_cast<Ctx*>(p)->ran.Set(); }, &ctx));
    // Set only after the call is in the queue, so the thread cannot end before there is something
    // left to run.
    ctx.queued.Set();
    EXPECT_TRUE(ctx.ran.Wait());
    PlatThread_Join(t);
}
