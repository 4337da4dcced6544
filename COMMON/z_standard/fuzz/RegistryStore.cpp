/*
 * Passes the raw input and its length to the registry parser.
 */
#include "z_standard/Z_Registry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z_RegParseStore(reinterpret_cast<const char*>(data), size);
    return 0;
}
