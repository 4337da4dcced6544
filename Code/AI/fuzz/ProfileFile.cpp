// Reads the input as a computer-player profile file and checks that every
// trait came out clamped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "AI/AIPlayerProfileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AIPlayerProfile profile;
    AIPlayerProfileManager::ReadProfileText(reinterpret_cast<const char*>(data), size, &profile);
    for (float t : profile.traits)
        if (!(t >= 0.0f && t <= 100.0f))
            std::abort();
    return 0;
}
