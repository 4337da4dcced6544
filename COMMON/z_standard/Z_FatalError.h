// Fatal errors: the clean-up list, the fatal message box and the fatal stop.
//
// Every unrecoverable state of the engine and the game ends in Z_FATAL: the
// registered clean-up callbacks run (the most recently registered first), one
// message box "Zorvan Fatal" shows the message, and the process ends with
// exit code 1 (a breakpoint trap first when a debugger is attached).
//
// One interlocked counter guards everything: it is -1 when idle. Clean-up
// registration, removal and the clean-up run exclude one another through it,
// and an operation that finds it busy does nothing. So a fatal stop raised
// while another is under way (from a clean-up callback, another thread, or a
// message handled while the box is open) shows nothing and exits at once.
#pragma once

#include "z_standard/Z_String.h"

// A clean-up callback and the pointer-sized argument it is registered with.
typedef void (*Z_FatalCleanupFn)(void* argument);

// Appends a clean-up record unless the callback is registered already.
void Z_AddFatalCleanup(Z_FatalCleanupFn callback, void* argument);

// Removes the record of the callback, if any.
void Z_RemoveFatalCleanup(Z_FatalCleanupFn callback);

// Calls every registered callback once, the most recently registered first,
// removing each record before its callback runs.
void Z_RunFatalCleanup();

// Shows the fatal message box (caption "Zorvan Fatal", the message unchanged)
// when no other fatal error is being shown or cleaned up; otherwise shows
// nothing. Returns to the caller, which then ends the process. The source file
// and line are not shown.
void Z_FatalError(const char16_t* message, Z_String file, Z_String line);

// True when a debugger is attached to the process.
bool Z_IsDebuggerPresent();

// The fatal stop: clean-up, the box, then exit code 1 (normal process exit, so
// static destructors and exit handlers run). Never returns.
[[noreturn]] void Z_FatalStop(const Z_String& message, const char* file, int line);

// The fatal stop of an allocation routine ("Out of memory."); safe to enter
// again when making the message itself runs out of memory.
[[noreturn]] void Z_FatalOutOfMemory(const char* file, int line);

// Z_FATAL("text") stops with a plain text (or a Z_String); with more
// arguments the message is formatted first: Z_FATAL("Model failed (%s)", name).
#define Z_FATAL(...) Z_FatalStop(Z_String(__VA_ARGS__), __FILE__, __LINE__)
