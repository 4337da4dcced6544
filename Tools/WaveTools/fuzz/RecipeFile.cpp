// Sound recipes: any text is parsed or refused with its line, and the short
// sounds it describes are synthesised, within the allocation budget. Long
// sounds (up to the recipe limit of 4 Mi samples) are left out only to keep
// each run fast; their size is bounded by that limit, not by the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/WaveTools/WaveRecipe.h"
#include "z_standard/fuzz/FuzzAllocationBudget.h"

namespace {

constexpr double kMaxFuzzSamples = 16384.0;
constexpr uint32_t kMaxFuzzSounds = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parsed recipes keep their text; each synthesised sound is a wave
    // image of at most 16 Ki 16-bit samples plus its working buffers.
    FuzzAllocationBudget budget(size, 8, 2u << 20);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<WaveRecipe> recipes;
    std::string error;
    if (!WaveRecipe_Parse(text, &recipes, &error))
        return 0;
    uint32_t built = 0;
    for (const WaveRecipe& r : recipes) {
        if (built == kMaxFuzzSounds)
            break;
        if (r.seconds * r.rate * r.channels > kMaxFuzzSamples)
            continue;
        std::vector<uint8_t> image;
        WaveRecipe_Build(r, &image, &error);
        ++built;
    }
    return 0;
}
