// Start-up reading of the settings file: the language for the application
// object and the sound set-up for the sound manager.
#include "Shell/GameApp.h"
#include "Game/Settings.h"
#include "Shell/SettingsStartup.h"
#include "Audio/SoundManager.h"

int ReadIniFile(std::string* why)
{
    Z_String path;
    GetSettingsFilePath(path);
    IniSettings settings;
    std::string reason;
    if (!ReadIniSettings(path, settings, &reason)) {
        if (why != nullptr)
            *why = path.GetUtf8() + ": " + reason;
        return 0;
    }
    gGameApp.SetLanguageId(static_cast<uint16_t>(settings.languageId));
    gGameApp.SetLanguageString(settings.languageString);
    SoundManager::SetEnabled(settings.soundEnabled);
    SoundManager::SetChannelCount(settings.numSfxChannels);
    SoundManager::SetTimerPeriod(settings.soundTimerPeriod);
    SoundManager::SetTimerResolution(settings.soundTimerResolution);
    return 1;
}
