/*
 * Tests reading and writing of ini-style settings at three levels: the Settings_ functions on a
 * file, ReadIniSettings, which fills an IniSettings from one, and SettingsFile working on an image
 * in memory. The file tests write exact bytes into a temporary folder, call the functions with its
 * path and, after a write, compare the whole file. That way line ends, blank lines and the
 * spelling of names are checked as well as values.
 */
#include "Game/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/GameTestData.h"
#include "z_standard/Z_File.h"

namespace {

// The temporary folder belongs to the fixture object, so a test starts with no settings file until
// it writes one. m_Host and m_Path name the same file, one for the C library and one for the
// settings functions.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Host = m_Folder.Host() + "/" + kName;
        m_Path = m_Folder.PathOf(kName);
    }
    void WriteFile(const std::string& text)
    {
        m_Folder.Write(kName, text);
        // Read back because TempFolder::Write reports no failure.
        ASSERT_EQ(m_Folder.Read(kName), text);
    }
    std::string ReadFile() { return m_Folder.Read(kName); }
    // size counts the terminator, so 4 leaves room for three characters.
    std::string Get(const char* section, const char* key, const char* def, uint32_t size = 256)
    {
        Z_String out;
        Settings_GetString(Z_String(section), Z_String(key), Z_String(def), out, size, m_Path);
        return out.IsEmpty() ? std::string() : std::string(out.GetNarrow());
    }

    static constexpr const char* kName = "Orvane_Tessel.ini";
    TempFolder m_Folder;
    std::string m_Host;
    Z_String m_Path;
};

TEST_F(SettingsTest, ProfileRulesForNamesAndValues)
{
    // The text mixes line ends, blanks around names, differing case and a repeated [Language]
    // section, so that one file serves all the rules below.
    WriteFile(
        "\xEF\xBB\xBF; comment line\r\n"
        "junk without equals\n"
        "  [ language ]  \r\n"
        "  languagecharacter  =   E  \n"
        "LanguageCharacter=F\n"
        "Quoted=\"  spaced value \"\n"
        "Half=\"open\n"
        "Empty=\n"
        "[Language]\n"
        "Second=in the second section\n"
        "[Sound]\r\n"
        "NumSFXChannels = 12 channels\r\n"
        "Text=abc\r\n"
        "Huge=99999999999999999999\r\n"
        "Negative=-123456789012\r\n");
    EXPECT_EQ(Get("LANGUAGE", "LanguageCharacter", "0"), "E");  // first match wins
    // One enclosing pair of quotes is removed and the blanks inside it stay. A lone quote, as in
    // Half, is part of the value.
    EXPECT_EQ(Get("Language", "Quoted", ""), "  spaced value ");
    EXPECT_EQ(Get("Language", "Half", ""), "\"open");
    // A key with nothing after the equals sign counts as found, so the text default is not used.
    // Settings_GetInt differs and falls back to its default for the same key.
    EXPECT_EQ(Get("Language", "Empty", "dflt"), "");
    EXPECT_EQ(Get("Language", "Second", "dflt"), "dflt");  // only the first section is read
    EXPECT_EQ(Get("Language", "Missing", "dflt"), "dflt");
    EXPECT_EQ(Get("NoSection", "LanguageCharacter", "0"), "0");
    EXPECT_EQ(Get("Language", "LanguageCharacter", "0", 2), "E");
    // The cut comes after the quotes are removed, so the three characters are two blanks and the
    // s.
    EXPECT_EQ(Get("Language", "Quoted", "", 4), "  s");
    EXPECT_EQ(Get("Language", "Missing", "000", 3), "00");  // the default is cut too
    EXPECT_EQ(Get("Language", "Quoted", "", 0), "");

    const Z_String sound(u"sound");
    // Leading digits are enough and the rest is ignored. A value without any, like abc, gives 0
    // and not the default.
    EXPECT_EQ(Settings_GetInt(sound, Z_String("numsfxchannels"), 16, m_Path), 12);
    EXPECT_EQ(Settings_GetInt(sound, Z_String("Text"), 16, m_Path), 0);
    EXPECT_EQ(Settings_GetInt(sound, Z_String("Missing"), 16, m_Path), 16);
    EXPECT_EQ(Settings_GetInt(Z_String("Language"), Z_String("Empty"), 16, m_Path), 16);
    // Values beyond 32 bits are held at the nearest end of the range instead of wrapping.
    EXPECT_EQ(Settings_GetInt(sound, Z_String("Huge"), 16, m_Path), INT32_MAX);
    EXPECT_EQ(Settings_GetInt(sound, Z_String("Negative"), 16, m_Path), INT32_MIN);
}

TEST_F(SettingsTest, MissingOrOversizedFileGivesDefaults)
{
    EXPECT_EQ(Get("Sound", "Enabled", "7"), "7");
    // The x characters alone exceed the size limit by one. The key after them is valid, so getting
    // 1 and not 0 shows that the file was not read at all.
    WriteFile(std::string(SETTINGS_MAX_FILE_SIZE + 1, 'x') + "\n[Sound]\nEnabled=0\n");
    EXPECT_EQ(Settings_GetInt(Z_String("Sound"), Z_String("Enabled"), 1, m_Path), 1);
}

TEST_F(SettingsTest, WriteKeepsOtherLinesAndReplacesInPlace)
{
    WriteFile("; keep me\n[Sound]\nEnabled=1\n\n[VideoState]\nWidth=640\n");
    // A new key goes after the last key of its section, before the blank line, and the section
    // header keeps its spelling.
    EXPECT_TRUE(Settings_WriteString(Z_String("SOUND"), Z_String("mapsoundsenabled"), Z_String("0"), m_Path));
    // A replaced line takes the spelling of the caller, so Width becomes WIDTH.
    EXPECT_TRUE(Settings_WriteString(Z_String("VideoState"), Z_String("WIDTH"), Z_String("800"), m_Path));
    EXPECT_TRUE(Settings_WriteString(Z_String("New"), Z_String("Key"), Z_String("v"), m_Path));
    // The whole file is written back with CRLF ends, and a new section gets a blank line before
    // it.
    EXPECT_EQ(ReadFile(),
              "; keep me\r\n[Sound]\r\nEnabled=1\r\nmapsoundsenabled=0\r\n\r\n[VideoState]\r\nWIDTH=800\r\n"
              "\r\n[New]\r\nKey=v\r\n");
    EXPECT_EQ(Get("VideoState", "Width", ""), "800");
    // A value with a line break would forge a key of its own.
    EXPECT_FALSE(Settings_WriteString(Z_String("Sound"), Z_String("Enabled"), Z_String("1\n[X]"), m_Path));
    EXPECT_EQ(Get("Sound", "Enabled", ""), "1");
}

TEST_F(SettingsTest, WriteCreatesMissingFile)
{
    EXPECT_TRUE(Settings_WriteString(Z_String("Sound"), Z_String("NumSFXChannels"), Z_String("12"), m_Path));
    // In a new file no blank line precedes the first section.
    EXPECT_EQ(ReadFile(), "[Sound]\r\nNumSFXChannels=12\r\n");
}

// One settings text and what must come of it. The id and language are compared only where result
// is 1.
struct LanguageCase {
    const char* text;
    int result;
    int16_t id;
    const char* language;
};

TEST_F(SettingsTest, ReadIniSettingsNeedsARealLanguage)
{
    // The id is the first character of its value, and the string is cut to three, so English gives
    // E and Eng. The byte 0xE9 is taken as signed, 233 - 256 = -23. Values of 0 or 000 fail just
    // as missing keys do.
    const LanguageCase cases[] = {
        {"[Language]\nLanguageCharacter=E\nLanguageString=ENG\n", 1, 'E', "ENG"},
        {"[Language]\nLanguageCharacter=English\nLanguageString=English\n", 1, 'E', "Eng"},
        {"[Language]\nLanguageCharacter=\xE9\nLanguageString=FRA\n", 1, -23, "FRA"},
        {"[Language]\nLanguageCharacter=0\nLanguageString=ENG\n", 0, 0, ""},
        {"[Language]\nLanguageCharacter=E\nLanguageString=000\n", 0, 0, ""},
        {"[Language]\nLanguageCharacter=E\n", 0, 0, ""},
        {"[Language]\nLanguageString=ENG\n", 0, 0, ""},
        {"garbage \x01\x02\xff\n=\n[\n]]]\n", 0, 0, ""},
        {"", 0, 0, ""},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(c.text);
        IniSettings s;
        EXPECT_EQ(ReadIniSettings(m_Path, s), c.result);
        if (c.result) {
            EXPECT_EQ(s.languageId, c.id);
            EXPECT_STREQ(s.languageString.GetNarrow(), c.language);
        }
    }
    // A missing file must fail in the same way as an empty one.
    std::remove(m_Host.c_str());
    IniSettings s;
    EXPECT_EQ(ReadIniSettings(m_Path, s), 0);
}

TEST_F(SettingsTest, SoundKeysDefaultsAndValues)
{
    WriteFile("[Language]\nLanguageCharacter=E\nLanguageString=ENG\n");
    IniSettings s;
    ASSERT_EQ(ReadIniSettings(m_Path, s), 1);
    // Without a [Sound] section these are the defaults.
    EXPECT_EQ(s.soundEnabled, 1);
    EXPECT_EQ(s.numSfxChannels, 16);
    EXPECT_EQ(s.soundTimerPeriod, 40);
    EXPECT_EQ(s.soundTimerResolution, 5);
    WriteFile(
        "[Language]\nLanguageCharacter=E\nLanguageString=ENG\n[Sound]\nEnabled=0\nNumSFXChannels=8\n"
        "SoundTimerPeriod=junk\nSoundTimerResolution=4294967296\n");
    // s still holds the earlier values, so this also shows that they are overwritten: junk turns
    // the period from 40 into 0.
    ASSERT_EQ(ReadIniSettings(m_Path, s), 1);
    EXPECT_EQ(s.soundEnabled, 0);
    EXPECT_EQ(s.numSfxChannels, 8);
    EXPECT_EQ(s.soundTimerPeriod, 0);
    // 4294967296 is 2 to the power 32; it is held at the maximum and does not wrap to 0.
    EXPECT_EQ(s.soundTimerResolution, INT32_MAX);
}

TEST(SettingsFileImageTest, RewriteKeepsTheByteOrderMark)
{
    // A second mark stays part of the first line, which is thus no header.
    const std::string image = "\xEF\xBB\xBF\xEF\xBB\xBF[Sound]\nEnabled=0\n";
    SettingsFile file;
    file.Parse(image.data(), image.size());
    std::string value;
    EXPECT_FALSE(file.Find("Sound", "Enabled", value));
    // As no section named Sound was recognised, Set appends one at the end.
    file.Set("Sound", "MapSoundsEnabled", "1");
    const std::string out = file.Serialize();
    EXPECT_EQ(out, "\xEF\xBB\xBF\xEF\xBB\xBF[Sound]\r\nEnabled=0\r\n\r\n[Sound]\r\nMapSoundsEnabled=1\r\n");
    SettingsFile again;
    // Parsing the output again shows that the appended section can be found even though the marked
    // line still is no header.
    again.Parse(out.data(), out.size());
    ASSERT_TRUE(again.Find("Sound", "MapSoundsEnabled", value));
    EXPECT_EQ(value, "1");
}

}  // namespace
