/*
 * Runs procedures on separately mapped stacks with ucontext, one fiber at a time per thread. A
 * switch saves the thread's own context in a thread-local slot and enters the fiber; a yield saves
 * the fiber's context and swaps back to that slot, so the two calls alternate. The thread-local
 * current fiber links them: a switch sets it, a yield finds its fiber through it, and it is
 * cleared once control is back on the thread's stack.
 */
#include "Platform/PlatFiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define OT_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OT_FIBER_ASAN 1
#endif
#endif

#ifdef OT_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

struct PlatFiber {
    ucontext_t context;
    // Set anew by each switch, so a yield goes back to the latest caller.
    ucontext_t* returnTo;
    void* mapping;
    size_t mappingBytes;
    void* stack;  // usable stack (above the guard page)
    size_t stackBytes;
    PlatFiberProc proc;
    void* arg;
#ifdef OT_FIBER_ASAN
    // Saved when the fiber yields and handed back to AddressSanitizer when it resumes.
    void* fakeStack;
    const void* callerBottom;
    size_t callerSize;
#endif
};

namespace {

thread_local PlatFiber* tCurrent = nullptr;
thread_local ucontext_t tThreadContext;

constexpr size_t kDefaultStack = 1024 * 1024;

void FiberEntry(unsigned int high, unsigned int low)
{
    // makecontext passes int arguments, so the pointer arrives as two 32-bit halves and is joined
    // here.
    PlatFiber* fiber =
        reinterpret_cast<PlatFiber*>((static_cast<uintptr_t>(high) << 32) | static_cast<uintptr_t>(low));
#ifdef OT_FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &fiber->callerBottom, &fiber->callerSize);
#endif
    fiber->proc(fiber->arg);
    // A fiber procedure must not return; there is nothing to return to.
    std::abort();
}

}  // namespace

PlatFiber* PlatFiber_Create(PlatFiberProc proc, void* arg, size_t stackBytes)
{
    if (proc == nullptr)
        return nullptr;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t bytes = stackBytes != 0 ? stackBytes : kDefaultStack;
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192, and the mapping takes
    // 12288 with the guard page.
    bytes = (bytes + page - 1) / page * page;
    void* mapping = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // The lowest page stays inaccessible: an overflow faults instead of
    // writing over other memory.
    mprotect(mapping, page, PROT_NONE);
    PlatFiber* fiber = new (std::nothrow) PlatFiber{};
    if (fiber == nullptr) {
        munmap(mapping, bytes + page);
        return nullptr;
    }
    fiber->mapping = mapping;
    fiber->mappingBytes = bytes + page;
    fiber->stack = static_cast<char*>(mapping) + page;
    fiber->stackBytes = bytes;
    fiber->proc = proc;
    fiber->arg = arg;
    // makecontext needs a context that getcontext has filled in; the stack and link must be set
    // between the two calls.
    if (getcontext(&fiber->context) != 0) {
        munmap(mapping, bytes + page);
        delete fiber;
        return nullptr;
    }
    fiber->context.uc_stack.ss_sp = fiber->stack;
    fiber->context.uc_stack.ss_size = fiber->stackBytes;
    fiber->context.uc_link = nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(fiber);
    makecontext(&fiber->context, reinterpret_cast<void (*)()>(FiberEntry), 2, static_cast<unsigned int>(p >> 32),
                static_cast<unsigned int>(p & 0xFFFFFFFFu));
    return fiber;
}

void PlatFiber_Switch(PlatFiber* fiber)
{
    // A call from inside a fiber does nothing, since nesting would overwrite the saved thread
    // context.
    if (fiber == nullptr || tCurrent != nullptr)
        return;
    tCurrent = fiber;
    fiber->returnTo = &tThreadContext;
#ifdef OT_FIBER_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, fiber->stack, fiber->stackBytes);
#endif
    swapcontext(&tThreadContext, &fiber->context);
#ifdef OT_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    tCurrent = nullptr;
}

void PlatFiber_Yield()
{
    PlatFiber* fiber = tCurrent;
    if (fiber == nullptr)
        return;
#ifdef OT_FIBER_ASAN
    // The bounds of the caller's stack were recorded when the fiber was last entered.
    __sanitizer_start_switch_fiber(&fiber->fakeStack, fiber->callerBottom, fiber->callerSize);
#endif
    swapcontext(&fiber->context, fiber->returnTo);
#ifdef OT_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fiber->fakeStack, &fiber->callerBottom, &fiber->callerSize);
#endif
}

PlatFiber* PlatFiber_Current()
{
    return tCurrent;
}

void PlatFiber_Delete(PlatFiber* fiber)
{
    // The running fiber is left alone, because unmapping would remove the stack in use.
    if (fiber == nullptr || fiber == tCurrent)
        return;
#ifdef OT_FIBER_ASAN
    // Frames left on the dropped stack keep their poisoned red zones; clear
    // them so the pages can be reused.
    __asan_unpoison_memory_region(fiber->stack, fiber->stackBytes);
#endif
    munmap(fiber->mapping, fiber->mappingBytes);
    delete fiber;
}
