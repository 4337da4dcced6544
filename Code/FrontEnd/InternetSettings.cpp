/*
 * Keeps one shared copy of the network settings, filled from the settings file at the first Get or
 * replaced by Set. Get returns a reference to that copy, so a later Reload or Set changes what its
 * holder sees.
 */
#include "FrontEnd/InternetSettings.h"

#include "Game/Settings.h"

namespace {

bool sInternetLoaded = false;
InternetSettings sInternet;

uint16_t PortValue(const SettingsFile& file, const char* key, uint16_t fallback)
{
    std::string text;
    if (!file.Find("Internet", key, text))
        return fallback;
    // Values outside 1 to 65535 give the fallback; without the check 70000 would wrap to 4464 in
    // the cast.
    const int32_t n = Settings_ParseInt(text);
    return n > 0 && n < 65536 ? static_cast<uint16_t>(n) : fallback;
}

}  // namespace

const InternetSettings& InternetSettings::Get()
{
    if (!sInternetLoaded)
        Reload();
    return sInternet;
}

void InternetSettings::Reload()
{
    Z_String path;
    GetSettingsFilePath(path);
    SettingsFile file;
    file.Load(path);
    // Starting from the struct's defaults keeps values of an earlier load from surviving.
    InternetSettings s;
    file.Find("Internet", "MasterServer", s.masterServer);
    s.masterListPort = PortValue(file, "MasterListPort", s.masterListPort);
    s.masterHeartbeatPort = PortValue(file, "MasterHeartbeatPort", s.masterHeartbeatPort);
    file.Find("Internet", "GameKey", s.gameKey);
    if (s.gameKey.size() > 31)
        s.gameKey.resize(31);
    file.Find("Internet", "VersionServer", s.versionServer);
    s.versionPort = PortValue(file, "VersionPort", s.versionPort);
    file.Find("Internet", "LanSearchAddress", s.lanTarget);
    s.queryPortBase = PortValue(file, "QueryPort", static_cast<uint16_t>(s.queryPortBase));
    sInternet = s;
    sInternetLoaded = true;
}

void InternetSettings::Set(const InternetSettings& settings)
{
    sInternet = settings;
    // Without this the next Get would read the file over these settings.
    sInternetLoaded = true;
}
