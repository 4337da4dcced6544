/*
 * Checks the allocation routines, the list of fatal clean-ups and the fatal stop itself. The
 * clean-up tests run in the test process and record calls in a shared trace string, so order and
 * repetition show up as text. The stop tests run as googletest exit tests: a child process
 * performs the stop, and the parent judges its exit code and what it wrote to standard error.
 */
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The out-of-memory test asks for an impossible block: the address sanitizer
// must hand back an empty pointer as the C library does, not abort.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

std::string gTrace;

void TraceA(void* argument) {
    gTrace += "A";
    gTrace += static_cast<const char*>(argument);
}

void TraceB(void* argument) {
    gTrace += "B";
    gTrace += static_cast<const char*>(argument);
}

void TraceC(void*) {
    gTrace += "C";
}

TEST(Z_MemoryTest, AllocationRoutines) {
    Z_Free(nullptr);
    // Read after the free of a null pointer, so the difference of 3 further down covers the zeroed
    // block, the zero-size block and the buffer.
    uint64_t before = Z_GetAllocationCount();
    auto* zeros = static_cast<uint8_t*>(Z_Calloc(100, 3));
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(zeros[i], 0);
    }
    void* empty = Z_Alloc(0);
    EXPECT_NE(empty, nullptr);
    void* buffer = Z_AllocBuffer(4096);
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(Z_GetAllocationCount(), before + 3);
    Z_Free(zeros);
    Z_Free(empty);
    Z_Free(buffer);
}

TEST(Z_FatalCleanupTest, RunsLatestFirstAndOnce) {
    gTrace.clear();
    Z_AddFatalCleanup(TraceA, const_cast<char*>("1"));
    Z_AddFatalCleanup(TraceB, const_cast<char*>("2"));
    Z_AddFatalCleanup(TraceA, const_cast<char*>("x"));  // already registered: kept once
    Z_AddFatalCleanup(TraceC, nullptr);
    Z_RemoveFatalCleanup(TraceC);
    Z_RemoveFatalCleanup(TraceC);  // no record: nothing happens
    Z_RunFatalCleanup();
    // The list held A with "1", then B with "2". The repeated A neither moved to the end nor took
    // over the argument "x", hence B2 before A1.
    EXPECT_EQ(gTrace, "B2A1");
    Z_RunFatalCleanup();  // the list is empty now
    EXPECT_EQ(gTrace, "B2A1");
}

void RegisterDuringRun(void*) {
    // The counter is busy while clean-ups run: this registration is dropped.
    Z_AddFatalCleanup(TraceC, nullptr);
    gTrace += "R";
}

TEST(Z_FatalCleanupTest, RegistrationDuringTheRunIsDropped) {
    gTrace.clear();
    Z_AddFatalCleanup(RegisterDuringRun, nullptr);
    Z_RunFatalCleanup();
    // Had the registration made during the first run been kept, this run would add a "C" to the
    // trace.
    Z_RunFatalCleanup();
    EXPECT_EQ(gTrace, "R");
}

// Fatal stops end the process, so they run in a child process. Message boxes
// go to standard error there.
class Z_FatalStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("OT_HEADLESS", "1", 1);
        // In this style the child starts the test program afresh and runs up to the exit
        // statement, instead of going on from a bare fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

void Say(void* text) {
    std::fputs(static_cast<const char*>(text), stderr);
}

void AtExitHandler() {
    std::fputs("[exit handlers ran]", stderr);
}

void StopWithCleanups() {
    // Its output proves that the stop leaves through the normal exit path, which runs atexit
    // handlers.
    std::atexit(AtExitHandler);
    Z_AddFatalCleanup(Say, const_cast<char*>("[cleanup ran]"));
    Z_String name("model.mdl");
    Z_FATAL("Model Initialization Failed : (%s)", name);
}

TEST_F(Z_FatalStopTest, CleansUpShowsTheBoxAndExitsWithOne) {
    EXPECT_EXIT(StopWithCleanups(), ::testing::ExitedWithCode(1),
                AllOf(HasSubstr("[cleanup ran]"), HasSubstr("Zorvan Fatal"),
                      HasSubstr("Model Initialization Failed : (model.mdl)"),
                      HasSubstr("[exit handlers ran]"), Not(HasSubstr("Z_FatalErrorTests"))));
}

void FatalFromCleanup(void*) {
    Z_FATAL("second stop");
}

void SecondStopDuringTheFirst() {
    Z_AddFatalCleanup(Say, const_cast<char*>("[earlier cleanup ran]"));
    // Registered last, so it runs first: the second stop comes before the earlier clean-up has had
    // its turn, and that one's text must be missing.
    Z_AddFatalCleanup(FatalFromCleanup, nullptr);
    Z_FATAL("first stop");
}

TEST_F(Z_FatalStopTest, SecondStopShowsNothingAndExitsWithOne) {
    EXPECT_EXIT(SecondStopDuringTheFirst(), ::testing::ExitedWithCode(1),
                AllOf(Not(HasSubstr("Zorvan Fatal")), Not(HasSubstr("first stop")),
                      Not(HasSubstr("second stop")), Not(HasSubstr("[earlier cleanup ran]"))));
}

TEST_F(Z_FatalStopTest, FatalErrorAloneReturns) {
    EXPECT_EXIT(
        {
            Z_FatalError(u"shown \u00E9", Z_String("file.cpp"), Z_String("12"));
            std::fputs("[returned]", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), AllOf(HasSubstr("Zorvan Fatal"), HasSubstr("[returned]")));
}

TEST_F(Z_FatalStopTest, HeapExhaustionIsOutOfMemory) {
    // The first request is too large to be met. In the second the product overflows: with a 64-bit
    // size_t, (2^63 - 1) * 4 wraps to 2^64 - 4.
    EXPECT_EXIT(Z_Alloc(SIZE_MAX - 64), ::testing::ExitedWithCode(1), HasSubstr("Out of memory."));
    EXPECT_EXIT(Z_Calloc(SIZE_MAX / 2, 4), ::testing::ExitedWithCode(1), HasSubstr("Out of memory."));
}

}  // namespace
