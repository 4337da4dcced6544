#include "z_standard/Z_Memory.h"

#include "z_standard/Z_FatalError.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<uint64_t> gAllocationCount{0};

[[noreturn]] void OutOfMemory() {
    Z_FatalOutOfMemory(__FILE__, __LINE__);
}

}  // namespace

void* Z_Alloc(size_t bytes) {
    // malloc(0) may legitimately give an empty pointer; a block of one byte
    // keeps the promise that the result is never empty.
    void* block = std::malloc(bytes != 0 ? bytes : 1);
    if (block == nullptr) {
        OutOfMemory();
    }
    gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* Z_AllocBuffer(size_t bytes) {
    return Z_Alloc(bytes);
}

void* Z_Calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        OutOfMemory();
    }
    size_t bytes = count * size;
    void* block = std::calloc(bytes != 0 ? bytes : 1, 1);
    if (block == nullptr) {
        OutOfMemory();
    }
    gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void Z_Free(void* block) {
    std::free(block);
}

uint64_t Z_GetAllocationCount() {
    return gAllocationCount.load(std::memory_order_relaxed);
}
