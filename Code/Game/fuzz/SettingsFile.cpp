// Settings-file parser: any bytes parse, look-ups and rewrites stay in bounds,
// and a rewritten image parses back to the same value.
#include "Game/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > SETTINGS_MAX_FILE_SIZE)
        return 0;
    SettingsFile file;
    file.Parse(reinterpret_cast<const char*>(data), size);
    std::string value;
    file.Find("Language", "LanguageCharacter", value);
    file.Find("Sound", "NumSFXChannels", value);
    Settings_ParseInt(value);
    file.Find("VideoState", "Width", value);
    Settings_ParseInt(value);

    file.Set("Sound", "MapSoundsEnabled", "1");
    const std::string image = file.Serialize();
    SettingsFile again;
    again.Parse(image.data(), image.size());
    std::string back;
    if (!again.Find("Sound", "MapSoundsEnabled", back) || back != "1") {
        // Only an earlier "[Sound]" header with the key already present can
        // shadow the written value; the writer replaces that one, so this is a
        // real fault.
        abort();
    }
    return 0;
}
