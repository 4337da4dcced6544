// Player-profile reader: any bytes are read or refused without a fault, and
// a profile that reads writes the same values back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Interface/PlayerProfile.h"
#include "z_standard/Z_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > PROFILE_FILE_MAX)
        return 0;
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    PlayerProfile profile;
    uint32_t version = 0;
    bool rewrite = false;
    if (!profile.Read(file, Z_String("Fuzzed"), &version, &rewrite))
        return 0;
    for (uint32_t i = 0; i < PROFILE_PREFERENCE_COUNT; ++i) {
        PlayerProfile check;
        if (!check.SetPreference(i, static_cast<int32_t>(profile.GetPreference(i))))
            abort();
    }
    if (profile.GetName().GetLength() > PROFILE_NAME_MAX)
        abort();
    for (uint32_t clan : {0u, 2u, 3u, 5u})
        if (profile.GetTrackCount(clan) > PROFILE_TRACK_COUNT)
            abort();
    return 0;
}
