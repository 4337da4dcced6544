// The start-up's reading of the settings file: the language goes to the
// application object and the sound set-up to the sound manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Audio/SoundManager.h"
#include "Game/Settings.h"
#include "Shell/SettingsStartup.h"
#include "Shell/GameApp.h"
#include "support/GameTestData.h"

namespace {

class SettingsStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Host = m_Folder.Host() + "/" + kName;
        m_Path = m_Folder.PathOf(kName);
    }
    // A failed ASSERT_EQ returns from this helper only, so the calling test would still run on.
    void WriteFile(const std::string& text)
    {
        m_Folder.Write(kName, text);
        ASSERT_EQ(m_Folder.Read(kName), text);
    }

    static constexpr const char* kName = "Orvane_Tessel.ini";
    TempFolder m_Folder;
    // The same file is kept as two paths: this one for std::remove, m_Path for the settings
    // override.
    std::string m_Host;
    Z_String m_Path;
};

TEST_F(SettingsStartupTest, ReadIniFileHandsTheLanguageAndSoundOn)
{
    SetSettingsFilePathOverride(m_Path);
    WriteFile("[Language]\nLanguageCharacter=G\nLanguageString=DEU\n[Sound]\nEnabled=0\nNumSFXChannels=12\n"
              "SoundTimerPeriod=50\nSoundTimerResolution=3\n");
    // The reader returns 1 when the file is there, and each value must then show up in its owner:
    // G and DEU in gGameApp, the four sound numbers in SoundManager.
    EXPECT_EQ(ReadIniFile(), 1);
    EXPECT_EQ(gGameApp.GetLanguageId(), 'G');
    EXPECT_STREQ(gGameApp.GetLanguageString().GetNarrow(), "DEU");
    EXPECT_EQ(SoundManager::GetEnabled(), 0);
    EXPECT_EQ(SoundManager::GetChannelCount(), 12);
    EXPECT_EQ(SoundManager::GetTimerPeriod(), 50);
    EXPECT_EQ(SoundManager::GetTimerResolution(), 3);
    std::remove(m_Host.c_str());
    // With the file removed but the override still set, the reader reports 0.
    EXPECT_EQ(ReadIniFile(), 0);
    // The override is global and outlives the fixture, so it is replaced before the test ends.
    SetSettingsFilePathOverride(Z_String());
}

}  // namespace
