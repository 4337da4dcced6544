// The weather's saved record from any bytes: Load takes a whole record of
// version 100 with finite values or refuses it and leaves the weather as it
// was; whatever it takes lies inside the weather's ranges.
#include "World/Weather.h"
#include "z_standard/Z_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (Weather::Init(4), true);
    (void)once;
    Weather::SetHumidity(42.0f);
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    if (!Weather::Load(file)) {
        if (Weather::GetActualHumidity() != 42.0f)
            std::abort();
        return 0;
    }
    const float h = Weather::GetActualHumidity(), d = Weather::GetDesiredHumidity();
    if (size < 24 || !(h >= 0.0f && h <= 100.0f) || !(d >= 0.0f && d <= 100.0f) || Weather::GetWetness() > 1.0f ||
        Weather::GetLightningCount() < 0)
        std::abort();
    return 0;
}
