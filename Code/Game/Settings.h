// The settings file: a profile file of "[Section]" headers and "Key=Value"
// lines, read and written with the classic profile-string rules:
//   - section and key names compare without regard to ASCII case;
//   - the first matching section, and in it the first matching key, wins;
//   - blanks around names and values are dropped, and a value wrapped in a
//     matching pair of quotes (" or ') loses them;
//   - a missing file, section or key gives the caller's default;
//   - lines that are neither a header nor hold '=' (comments, junk) are kept
//     when the file is rewritten but never match.
// A file larger than SETTINGS_MAX_FILE_SIZE is treated as unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_String.h"

constexpr uint32_t SETTINGS_MAX_FILE_SIZE = 1u << 20;

// A parsed settings file that keeps every line, so that a rewrite changes only
// the line of the key written.
class SettingsFile
{
public:
    // Reads the file at the path; false (and an empty file) when it is missing,
    // unreadable or too large.
    bool Load(const Z_String& path);
    // Parses a file image (any bytes; NUL ends a line like a line break).
    void Parse(const char* data, size_t size);
    void Clear()
    {
        m_Lines.clear();
        m_Bom = false;
    }

    // True and the value (trimmed, quotes removed) when the key exists.
    bool Find(const std::string& section, const std::string& key, std::string& value) const;
    // Replaces the key's value, adds the key at the end of its section, or
    // adds the section at the end of the file.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // The file image, lines ended with CR LF (after the byte-order mark when
    // the file began with one).
    std::string Serialize() const;
    // Writes the image to a temporary file renamed over the path.
    bool Save(const Z_String& path) const;

    size_t GetLineCount() const { return m_Lines.size(); }

private:
    struct Line {
        std::string text;     // as read (without the line break)
        int kind = 0;         // 0 other, 1 section header, 2 key line
        std::string name;     // section or key name, trimmed
        std::string value;    // key lines: the value, trimmed and unquoted
    };
    static void Classify(Line& line);
    // The index of the first header of the section, or -1.
    int FindSection(const std::string& section) const;

    std::vector<Line> m_Lines;
    bool m_Bom = false;
};

// The profile-string functions on a file path.
//
// Copies the key's value, or the default when the key is missing, keeping at
// most size - 1 characters (size counts the terminator, as a character buffer
// of that size would); returns the number of characters kept. Size 0 keeps
// nothing.
uint32_t Settings_GetString(const Z_String& section, const Z_String& key, const Z_String& defaultValue,
                            Z_String& out, uint32_t size, const Z_String& path);
// The key's value read as a decimal integer (optional sign, leading blanks,
// digits up to the first other character; text that is not a number gives 0;
// values beyond 32 bits saturate), or the default when the key is missing or
// has an empty value.
int32_t Settings_GetInt(const Z_String& section, const Z_String& key, int32_t defaultValue, const Z_String& path);
// Stores the value under the key (creating the file or section when needed);
// true when the file was written.
bool Settings_WriteString(const Z_String& section, const Z_String& key, const Z_String& value,
                          const Z_String& path);

// The profile-integer reading of a text.
int32_t Settings_ParseInt(const std::string& text);

// The settings file's path: the start-up folder, a backslash, the file name.
void GetSettingsFilePath(Z_String& out);
// Tests and tools may point the game at another settings file; an empty path
// goes back to the one in the start-up folder.
void SetSettingsFilePathOverride(const Z_String& path);

// The section and key names of the settings file.
extern const Z_String INI_SECTION_LANGUAGE;       // "Language"
extern const Z_String INI_KEY_LANGUAGE_CHARACTER; // "LanguageCharacter"
extern const Z_String INI_KEY_LANGUAGE_STRING;    // "LanguageString"
extern const Z_String INI_SECTION_SOUND;          // "Sound"
extern const Z_String INI_KEY_SOUND_ENABLED;      // "Enabled"
extern const Z_String INI_KEY_NUM_SFX_CHANNELS;   // "NumSFXChannels"
extern const Z_String INI_KEY_SOUND_TIMER_PERIOD; // "SoundTimerPeriod"
extern const Z_String INI_KEY_SOUND_TIMER_RES;    // "SoundTimerResolution"
extern const Z_String INI_KEY_MAP_SOUNDS_ENABLED; // "MapSoundsEnabled"

// What ReadIniFile found: the language and the sound set-up.
struct IniSettings {
    int16_t languageId = 0;
    Z_String languageString;
    int32_t soundEnabled = 1;
    int32_t numSfxChannels = 16;
    int32_t soundTimerPeriod = 40;
    int32_t soundTimerResolution = 5;
};

// Reads the language and sound keys of the settings file at the path into
// the record; 0 when the file cannot be read or the language character or
// string is missing or a placeholder ("0", "000"), with the reason in why.
int ReadIniSettings(const Z_String& path, IniSettings& out, std::string* why = nullptr);
