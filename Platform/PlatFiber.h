// Fibers: separate stacks of execution that run on the thread that created
// them, one at a time, switched explicitly (the cooperative counterpart of
// threads that hand control to each other and never run at once).
//
// A fiber is entered from its owner thread's own stack with PlatFiber_Switch
// and gives control back with PlatFiber_Yield; no fiber ever switches to
// another fiber directly. A fiber that is parked (yielded and not resumed) can
// be discarded with PlatFiber_Delete: the code after its yield never runs and
// the objects on its stack are not destroyed. Sanitizer builds tell
// AddressSanitizer about every switch.
#pragma once

#include <cstddef>

struct PlatFiber;  // opaque

typedef void (*PlatFiberProc)(void* arg);

// A fiber that runs proc(arg) the first time it is switched to. proc must
// never return (it yields instead). stackBytes 0 takes the default of 1 MB.
// Null when the stack cannot be allocated.
PlatFiber* PlatFiber_Create(PlatFiberProc proc, void* arg, size_t stackBytes = 0);
// From the thread's own stack: runs the fiber until it yields.
void PlatFiber_Switch(PlatFiber* fiber);
// From inside a fiber: returns control to the PlatFiber_Switch that entered
// it; returns when the fiber is switched to again.
void PlatFiber_Yield();
// The running fiber; null on the thread's own stack.
PlatFiber* PlatFiber_Current();
// Frees a fiber that is not running; its parked code is dropped.
void PlatFiber_Delete(PlatFiber* fiber);
