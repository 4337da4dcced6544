/*
 * Checks that fibers switch in and out on stacks of their own. A test creates fibers on a worker
 * that never returns, and each switch runs it until it yields back. The worker logs into the Trace
 * passed as its argument, which must outlive the fiber.
 */
#include "Platform/PlatFiber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Trace {
    std::vector<std::string> steps;
    // Counts returns from the yield, not switches, so it is still 0 after the first switch.
    int resumes = 0;
};

// Records a step, yields, records another, forever.
void Worker(void* arg)
{
    auto* t = static_cast<Trace*>(arg);
    for (;;) {
        EXPECT_NE(PlatFiber_Current(), nullptr);
        t->steps.push_back("run " + std::to_string(t->resumes));
        // Deep enough to need real stack frames on the fiber.
        char buffer[4096];
        buffer[0] = static_cast<char>(t->resumes);
        buffer[sizeof buffer - 1] = buffer[0];
        t->steps.push_back(std::string("parked ") + std::to_string(buffer[sizeof buffer - 1]));
        PlatFiber_Yield();
        ++t->resumes;
    }
}

}  // namespace

TEST(PlatFiberTest, SwitchRunsTheFiberUntilItYieldsAndResumesAfterTheYield)
{
    Trace trace;
    PlatFiber* f = PlatFiber_Create(Worker, &trace);
    ASSERT_NE(f, nullptr);
    // Null means the caller is on the thread's own stack, both before and after a switch.
    EXPECT_EQ(PlatFiber_Current(), nullptr);
    PlatFiber_Switch(f);
    EXPECT_EQ(PlatFiber_Current(), nullptr);
    PlatFiber_Switch(f);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"run 0", "parked 0", "run 1", "parked 1"}));
    // Yield on the thread's own stack does nothing.
    PlatFiber_Yield();
    PlatFiber_Delete(f);
}

TEST(PlatFiberTest, ADiscardedParkedFiberNeverRunsOnAndManyFibersCoexist)
{
    std::vector<Trace> traces(16);
    std::vector<PlatFiber*> fibers;
    for (Trace& t : traces) {
        fibers.push_back(PlatFiber_Create(Worker, &t, 64 * 1024));
        ASSERT_NE(fibers.back(), nullptr);
        PlatFiber_Switch(fibers.back());
    }
    // Interleaved resumes keep each fiber's own stack.
    for (size_t i = 0; i < fibers.size(); i += 2)
        PlatFiber_Switch(fibers[i]);
    for (size_t i = 0; i < fibers.size(); ++i) {
        EXPECT_EQ(traces[i].resumes, i % 2 == 0 ? 1 : 0) << i;
        PlatFiber_Delete(fibers[i]);
    }
    // Fiber 1 was switched to once and then deleted while parked, so it logged one pass only.
    EXPECT_EQ(traces[1].steps.size(), 2u);
    EXPECT_EQ(PlatFiber_Create(nullptr, nullptr), nullptr);
}
