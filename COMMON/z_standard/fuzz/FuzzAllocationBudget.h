// FuzzAllocationBudget: the total a reader may allocate for one input.
//
// A fuzz target makes one on the stack at the top of its entry point. From
// then until it goes out of scope every allocation of the calling thread
// (malloc, new, vector growth, anything the sanitizer's allocator serves) is
// added up, freed or not; when the sum exceeds factor * input size + constant
// the run stops with a message, so a reader that turns a small file into a
// great many small blocks is caught as surely as one that makes one huge
// block (which the fuzzer's own malloc limit sees).
//
// Only for the sanitizer build's fuzz targets: it counts through the
// sanitizer allocator's hooks. With OT_FUZZ_BUDGET_REPORT set in the
// environment the run ends by printing the largest total seen and the
// largest ratio of total to input among inputs of 4 KiB or more, which is
// how the factors were measured.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzAllocationBudget
{
public:
    FuzzAllocationBudget(size_t inputBytes, uint64_t factor, uint64_t constant)
        : m_Limit(static_cast<uint64_t>(inputBytes) * factor + constant), m_Input(inputBytes)
    {
        static const bool installed = (__sanitizer_install_malloc_and_free_hooks(&OnAlloc, &OnFree), true);
        (void)installed;
        State().total = 0;
        State().armed = true;
    }

    ~FuzzAllocationBudget()
    {
        State().armed = false;
        Report(State().total, m_Input);
        Check();
    }

    FuzzAllocationBudget(const FuzzAllocationBudget&) = delete;
    FuzzAllocationBudget& operator=(const FuzzAllocationBudget&) = delete;

    // Bytes allocated so far in this run.
    static uint64_t Total() { return State().total; }

    // Stops the run when the total is over the limit.
    void Check() const
    {
        const uint64_t total = State().total;
        if (total <= m_Limit)
            return;
        std::fprintf(stderr, "allocation budget: %llu bytes allocated for an input of %zu bytes (limit %llu)\n",
                     static_cast<unsigned long long>(total), m_Input, static_cast<unsigned long long>(m_Limit));
        __builtin_trap();
    }

private:
    struct Counter
    {
        uint64_t total = 0;
        bool armed = false;
    };

    static Counter& State()
    {
        static thread_local Counter sCounter;
        return sCounter;
    }

    static void OnAlloc(const volatile void*, size_t size)
    {
        Counter& c = State();
        if (c.armed)
            c.total += size;
    }
    static void OnFree(const volatile void*) {}

    static void Report(uint64_t total, size_t input)
    {
        static const bool wanted = std::getenv("OT_FUZZ_BUDGET_REPORT") != nullptr;
        static uint64_t sLargest = 0;
        static double sRatio = 0.0;
        if (!wanted)
            return;
        static const bool registered = (std::atexit([] {
                                            std::fprintf(stderr, "allocation budget: largest %llu bytes, ratio %.2f\n",
                                                         static_cast<unsigned long long>(sLargest), sRatio);
                                        }),
                                        true);
        (void)registered;
        sLargest = total > sLargest ? total : sLargest;
        if (input >= 4096 && static_cast<double>(total) / static_cast<double>(input) > sRatio)
            sRatio = static_cast<double>(total) / static_cast<double>(input);
    }

    uint64_t m_Limit;
    size_t m_Input;
};
