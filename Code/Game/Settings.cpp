// The settings file reader and writer.
#include "Game/Settings.h"

#include <climits>
#include <cstring>
#include <memory>

#include "z_standard/Z_Constants.h"
#include "z_standard/Z_File.h"

const Z_String INI_SECTION_LANGUAGE(u"Language");
const Z_String INI_KEY_LANGUAGE_CHARACTER(u"LanguageCharacter");
const Z_String INI_KEY_LANGUAGE_STRING(u"LanguageString");
const Z_String INI_SECTION_SOUND(u"Sound");
const Z_String INI_KEY_SOUND_ENABLED(u"Enabled");
const Z_String INI_KEY_NUM_SFX_CHANNELS(u"NumSFXChannels");
const Z_String INI_KEY_SOUND_TIMER_PERIOD(u"SoundTimerPeriod");
const Z_String INI_KEY_SOUND_TIMER_RES(u"SoundTimerResolution");
const Z_String INI_KEY_MAP_SOUNDS_ENABLED(u"MapSoundsEnabled");

namespace {

// Empty means no override; GetSettingsFilePath then builds the path from the start-up folder.
Z_String sPathOverride;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Folds only A-Z by hand, so the result does not depend on the locale; bytes above 127 must match
// exactly.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A null narrow text becomes an empty string, since std::string cannot be built from null.
std::string Narrow(const Z_String& s)
{
    const char* p = s.GetNarrow();
    return p ? std::string(p) : std::string();
}

}  // namespace

// Derives kind, name and value from the text and leaves the text untouched, so Serialize can write
// back a line exactly as it was read.
void SettingsFile::Classify(Line& line)
{
    line.kind = 0;
    line.name.clear();
    line.value.clear();
    const std::string t = Trim(line.text);
    if (t.empty() || t[0] == ';')
        return;
    if (t[0] == '[') {
        // A header without ']' takes the rest of the line as its name, and text after the ']' is
        // ignored: "[Sound] x" has close = 6, and the five characters from 1 give "Sound".
        const size_t close = t.find(']', 1);
        line.kind = 1;
        line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return;
    }
    // The first '=' splits the line, so "a=b=c" is the key "a" with the value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos)
        return;
    line.kind = 2;
    line.name = Trim(t.substr(0, eq));
    std::string v = Trim(t.substr(eq + 1));
    // Blanks were trimmed before this, so those inside the quotes survive. Only one pair goes, and
    // the length test keeps a lone quote as it is.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    line.value = v;
}

void SettingsFile::Parse(const char* data, size_t size)
{
    Clear();
    size_t at = 0;
    // A UTF-8 byte-order mark is not part of the first line.
    if (size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        at = 3;
        m_Bom = true;
    }
    // Each pass takes one line and steps over its break. A break at the very end of the data adds
    // no empty line, because the loop stops when at reaches size.
    while (at < size) {
        size_t end = at;
        while (end < size && data[end] != '\r' && data[end] != '\n' && data[end] != '\0')
            ++end;
        Line line;
        line.text.assign(data + at, end - at);
        Classify(line);
        m_Lines.push_back(std::move(line));
        // CR LF counts as one break; otherwise each line would be followed by an empty one and the
        // file would grow on a rewrite.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
}

bool SettingsFile::Load(const Z_String& path)
{
    Clear();
    uint32_t size = 0;
    // The size is checked before the buffer is allocated, which bounds the memory a wrong file can
    // claim.
    if (!Z_GetFileSize(path, size) || size > SETTINGS_MAX_FILE_SIZE)
        return false;
    if (size == 0) {
        // An empty file exists but holds nothing.
        Z_File f;
        return f.OpenRead(path);
    }
    std::unique_ptr<char[]> buffer(new char[size]);
    // A short read counts as a failure; the object stays empty from the Clear above rather than
    // holding half a file.
    const uint32_t got = Z_LoadFile(path, buffer.get(), size);
    if (got != size)
        return false;
    Parse(buffer.get(), got);
    return true;
}

int SettingsFile::FindSection(const std::string& section) const
{
    for (size_t i = 0; i < m_Lines.size(); ++i)
        if (m_Lines[i].kind == 1 && SameName(m_Lines[i].name, section))
            return static_cast<int>(i);
    return -1;
}

bool SettingsFile::Find(const std::string& section, const std::string& key, std::string& value) const
{
    const int s = FindSection(Trim(section));
    if (s < 0)
        return false;
    const std::string k = Trim(key);
    // Stops at the next header, so keys under a second section of the same name are not found. On
    // failure value is left untouched.
    for (size_t i = static_cast<size_t>(s) + 1; i < m_Lines.size() && m_Lines[i].kind != 1; ++i)
        if (m_Lines[i].kind == 2 && SameName(m_Lines[i].name, k)) {
            value = m_Lines[i].value;
            return true;
        }
    return false;
}

void SettingsFile::Set(const std::string& sectionIn, const std::string& keyIn, const std::string& value)
{
    const std::string section = Trim(sectionIn), key = Trim(keyIn);
    // Classifying the new text like a read line makes Find return at once what a reload would:
    // trimmed and unquoted, while the text keeps its quotes.
    Line line;
    line.text = key + "=" + value;
    Classify(line);
    const int s = FindSection(section);
    if (s < 0) {
        // An empty line separates the new section from what precedes it, unless the file is empty
        // or already ends in a blank line.
        if (!m_Lines.empty() && !Trim(m_Lines.back().text).empty()) {
            Line blank;
            m_Lines.push_back(blank);
        }
        Line header;
        header.text = "[" + section + "]";
        Classify(header);
        m_Lines.push_back(std::move(header));
        m_Lines.push_back(std::move(line));
        return;
    }
    // Starts at the header, so a section without keys gets its first one directly below it. With
    // the header at 3, keys at 4 and 5 and a blank line at 6, the new key is inserted at 6 and the
    // blank line moves down.
    size_t lastKey = static_cast<size_t>(s);
    size_t i = static_cast<size_t>(s) + 1;
    for (; i < m_Lines.size() && m_Lines[i].kind != 1; ++i) {
        if (m_Lines[i].kind == 2 && SameName(m_Lines[i].name, key)) {
            m_Lines[i] = std::move(line);
            return;
        }
        if (m_Lines[i].kind == 2)
            lastKey = i;
    }
    m_Lines.insert(m_Lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::move(line));
}

std::string SettingsFile::Serialize() const
{
    std::string out = m_Bom ? "\xEF\xBB\xBF" : "";
    // Every line gets CR LF, whatever ended it when it was read, including a last line that had no
    // break.
    for (const Line& line : m_Lines) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

bool SettingsFile::Save(const Z_String& path) const
{
    const std::string image = Serialize();
    // The same limit as in Load, so a file that was saved can be loaded again.
    if (image.size() > SETTINGS_MAX_FILE_SIZE)
        return false;
    return Z_SaveFileSafely(path, image.data(), static_cast<uint32_t>(image.size()));
}

int32_t Settings_ParseInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping to 2147483648 after each digit keeps the 64-bit value from overflowing on long
        // input. That is one above INT32_MAX, so "-2147483648" still comes out exactly; a positive
        // value is cut to INT32_MAX below.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Reads the file anew on each call, so a change on disk is seen by the next one. The default is
// cut to size like a value that was found.
uint32_t Settings_GetString(const Z_String& section, const Z_String& key, const Z_String& defaultValue,
                            Z_String& out, uint32_t size, const Z_String& path)
{
    SettingsFile file;
    std::string value;
    if (!file.Load(path) || !file.Find(Narrow(section), Narrow(key), value))
        value = Narrow(defaultValue);
    if (size == 0) {
        out.Empty();
        return 0;
    }
    // Counts narrow characters: size 4 keeps three of them, leaving room for the terminator.
    if (value.size() > size - 1)
        value.resize(size - 1);
    out.Assign(value.c_str());
    return static_cast<uint32_t>(value.size());
}

int32_t Settings_GetInt(const Z_String& section, const Z_String& key, int32_t defaultValue, const Z_String& path)
{
    SettingsFile file;
    std::string value;
    // A key without a value reads like a missing one, as the profile-integer
    // function has it.
    if (!file.Load(path) || !file.Find(Narrow(section), Narrow(key), value) || value.empty())
        return defaultValue;
    return Settings_ParseInt(value);
}

bool Settings_WriteString(const Z_String& section, const Z_String& key, const Z_String& value,
                          const Z_String& path)
{
    const std::string s = Narrow(section), k = Narrow(key), v = Narrow(value);
    // This test must come before the next one, which looks at the first character of the trimmed
    // key.
    if (Trim(s).empty() || Trim(k).empty())
        return false;
    // Line breaks in a value would split it into lines of their own.
    if (v.find_first_of("\r\n") != std::string::npos || s.find_first_of("\r\n]") != std::string::npos ||
        k.find_first_of("\r\n=[") != std::string::npos || Trim(k)[0] == ';')
        return false;
    // The whole file is loaded, changed in one line and saved, so other settings and comments
    // survive. When no size can be had for the path, the object stays empty and a new file is
    // begun.
    SettingsFile file;
    uint32_t existing = 0;
    if (Z_GetFileSize(path, existing) && !file.Load(path))
        return false;  // a file that is there but cannot be read is not replaced
    file.Set(s, k, v);
    return file.Save(path);
}

void GetSettingsFilePath(Z_String& out)
{
    if (!sPathOverride.IsEmpty()) {
        out = sPathOverride;
        return;
    }
    out.AssignStartupDirectory();
    out.AddBackslash();
    out += INI_FILE_NAME;
}

void SetSettingsFilePathOverride(const Z_String& path)
{
    sPathOverride = path;
}

// Returns 1 only after both language keys are accepted. A refusal at the string comes after
// languageId was stored, so out should be used only on 1.
int ReadIniSettings(const Z_String& path, IniSettings& out, std::string* why)
{
    auto refuse = [why](const char* reason) {
        if (why != nullptr)
            *why = reason;
        return 0;
    };
    if (!Z_FileExists(path))
        return refuse("the file is missing or cannot be opened");
    Z_String text;
    // Size 2 keeps a single character, so "05" is read as "0" and refused. The default equals the
    // placeholder, which lets one test cover both a missing key and an unset one.
    Settings_GetString(INI_SECTION_LANGUAGE, INI_KEY_LANGUAGE_CHARACTER, Z_String(u"0"), text, 2, path);
    if (text.IsEmpty() || text == "0")
        return refuse("it has no [Language] LanguageCharacter");
    // Stores the character's code, not its digit value: "1" gives 49. Passing through int8_t makes
    // codes above 127 negative.
    out.languageId = static_cast<int16_t>(static_cast<int8_t>(Z_WideToAnsi(text[0])));
    // Size 4 keeps three characters, so "0001" is cut to "000" and refused as well.
    Settings_GetString(INI_SECTION_LANGUAGE, INI_KEY_LANGUAGE_STRING, Z_String(u"000"), text, 4, path);
    if (text.IsEmpty() || text == "000")
        return refuse("it has no [Language] LanguageString");
    out.languageString = text;
    // Missing sound keys do not refuse the file; the defaults here match the initial values in
    // IniSettings and should be changed together with them.
    out.soundEnabled = Settings_GetInt(INI_SECTION_SOUND, INI_KEY_SOUND_ENABLED, 1, path);
    out.numSfxChannels = Settings_GetInt(INI_SECTION_SOUND, INI_KEY_NUM_SFX_CHANNELS, 16, path);
    out.soundTimerPeriod = Settings_GetInt(INI_SECTION_SOUND, INI_KEY_SOUND_TIMER_PERIOD, 40, path);
    out.soundTimerResolution = Settings_GetInt(INI_SECTION_SOUND, INI_KEY_SOUND_TIMER_RES, 5, path);
    return 1;
}
