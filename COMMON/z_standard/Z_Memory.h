// Memory of the base library.
//
// Every allocation of the engine and the game goes through these routines.
// They never return an empty pointer: when the heap is exhausted the program
// stops with the fatal error "Out of memory.", so callers never test results.
// Memory is freed by the module that allocated it.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of at least the given number of bytes.
void* Z_Alloc(size_t bytes);

// The same as Z_Alloc; the resource loaders use it for whole-file buffers.
void* Z_AllocBuffer(size_t bytes);

// A zero-filled block of count * size bytes. A product that does not fit in
// a size_t is treated as heap exhaustion.
void* Z_Calloc(size_t count, size_t size);

// Returns a block from any of the three routines; an empty pointer is ignored.
void Z_Free(void* block);

// Number of blocks handed out since the program started (all threads). Tests
// and benchmarks use it to check that a warm path does not allocate.
uint64_t Z_GetAllocationCount();
