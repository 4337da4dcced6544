// The start-up error queue.
#include "Shell/StartupErrors.h"

namespace {
uint32_t sCodes[STARTUP_ERROR_MAX] = {};
uint32_t sCount = 0;
}  // namespace

void QueueStartupError(uint32_t code)
{
    if (sCount < STARTUP_ERROR_MAX)
        sCodes[sCount++] = code;
}

uint32_t GetStartupErrorCount()
{
    return sCount;
}

uint32_t GetStartupError(uint32_t index)
{
    return index < sCount ? sCodes[index] : 0;
}

void ClearStartupErrors()
{
    // The stored codes stay in the array; with the count at 0, GetStartupError answers 0 for them
    // and the next code overwrites the first.
    sCount = 0;
}
