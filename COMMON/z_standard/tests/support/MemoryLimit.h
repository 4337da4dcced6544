// Runs a piece of a test in a child process whose address space may grow by
// no more than a given number of bytes beyond what it uses when the piece
// starts, so that a reader made to allocate far more than a file's size
// shows it (the child runs out of memory: an escaping std::bad_alloc aborts
// it, a fatal error exits it) instead of the test machine swapping.
// Header-only, so that the tests of every layer can use it.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>

// Sanitizer run-times reserve address space of their own and report an
// allocation failure instead of returning it, so the limit cannot be used
// there; the tests skip themselves.
#if defined(__SANITIZE_ADDRESS__)
#define OT_ADDRESS_LIMIT_USABLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define OT_ADDRESS_LIMIT_USABLE 0
#endif
#endif
#ifndef OT_ADDRESS_LIMIT_USABLE
#define OT_ADDRESS_LIMIT_USABLE 1
#endif

#define OT_SKIP_WITHOUT_ADDRESS_LIMIT()                                                   \
    do {                                                                                  \
        if (!OT_ADDRESS_LIMIT_USABLE)                                                     \
            GTEST_SKIP() << "address-space limits do not apply under a sanitizer";        \
    } while (0)

namespace ot_test {

inline uint64_t AddressSpaceInUse()
{
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Runs `body` in a child process limited to `extraBytes` of further address
// space and `seconds` of processor time; returns the child's exit status
// (the body's result), or 128 + the signal that ended it.
inline int RunWithMemoryLimit(uint64_t extraBytes, unsigned seconds, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const rlimit space{AddressSpaceInUse() + extraBytes, AddressSpaceInUse() + extraBytes};
        const rlimit cpu{seconds, seconds};
        if (setrlimit(RLIMIT_AS, &space) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0)
            _exit(125);
        const int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace ot_test
