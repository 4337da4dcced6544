#include "AI/AIPlayerProfileManager.h"
#include "AI/AIComputerPlayers.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/FrontEndText.h"
#include "Game/Settings.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

const char kProfileSection[] = "AIPlayerSettings";
const char* const kTraitKeys[AIPlayerProfile::TRAIT_COUNT] = {
    "Aggressiveness",    "Cleverness", "Exploration", "Harassment", "Intelligence", "Attention_Span",
    "Battle_Gear_Usage", "Memory",     "Horse_Usage", "Hero_Usage", "Healer_Usage"};
constexpr uint32_t kNameLimit = 255;
constexpr uint32_t kTraitTextLimit = 31;
constexpr uint32_t kDefaultNameText = 276;

std::vector<AIPlayerProfile> sProfiles;
int32_t sDifficultyValue = 30;
// Set once a difficulty has been chosen: from then on every rebuilt default
// profile carries its Intelligence, so a reload of the profile folder (the
// set-up screens reload it each time they open) never hands a computer
// player the untouched 50, above the hardest setting.
bool sDifficultyChosen = false;

float ClampValue(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 100.0f ? 100.0f : v;
}

std::string Limited(const std::string& text, uint32_t limit)
{
    return text.size() > limit ? text.substr(0, limit) : text;
}

// The profile from a parsed file: missing keys take their defaults. False
// when the file has none of the keys.
bool ReadProfile(const SettingsFile& file, AIPlayerProfile* profile)
{
    bool any = false;
    std::string value;
    if (file.Find(kProfileSection, "Name", value))
        any = true;
    else
        value = "Bad Filename";
    profile->Name.AssignUtf8(Limited(value, kNameLimit).c_str());
    for (uint32_t i = 0; i < AIPlayerProfile::TRAIT_COUNT; ++i) {
        if (file.Find(kProfileSection, kTraitKeys[i], value))
            any = true;
        else
            value = "50";
        profile->traits[i] = AIPlayerProfileManager::ClampTrait(Limited(value, kTraitTextLimit).c_str());
    }
    return any;
}

int AddProfileFile(const Z_String& path, void*, uint32_t attributes)
{
    if ((attributes & Z_FILE_ATTRIBUTE_DIRECTORY) != 0 || sProfiles.size() >= AIPlayerProfileManager::MAX_PROFILES)
        return 0;
    AIPlayerProfile profile;
    AIPlayerProfileManager::ReadProfileFile(path, &profile);
    const std::string full = path.GetUtf8();
    const size_t slash = full.find_last_of("\\/");
    profile.FileName.AssignUtf8(slash == std::string::npos ? full.c_str() : full.c_str() + slash + 1);
    sProfiles.push_back(profile);
    return 0;
}

AIPlayerProfile DefaultProfile()
{
    AIPlayerProfile profile;
    profile.FileName.AssignUtf8("No FileName");
    Z_String name;
    if (gFrontEndText == nullptr || !Z_GetText(Z_GetTextTable(gFrontEndText), name, kDefaultNameText))
        name.AssignUtf8("Default");
    profile.Name = name;
    if (sDifficultyChosen)
        profile.traits[AI_TRAIT_INTELLIGENCE - 1] = static_cast<float>(sDifficultyValue);
    return profile;
}

}  // namespace

float AIPlayerProfileManager::ClampTrait(const char* text)
{
    // Text that is no number converts to 0, which the clamp keeps.
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || std::isnan(v))
        return 0.0f;
    return v > 100.0 ? 100.0f : ClampValue(static_cast<float>(v));
}

bool AIPlayerProfileManager::ReadProfileFile(const Z_String& path, AIPlayerProfile* profile)
{
    SettingsFile file;
    file.Load(path);
    return ReadProfile(file, profile);
}

bool AIPlayerProfileManager::ReadProfileText(const char* data, size_t size, AIPlayerProfile* profile)
{
    // A profile file is small: a larger image reads as an empty file.
    SettingsFile file;
    if (size <= SETTINGS_MAX_FILE_SIZE)
        file.Parse(data, size);
    return ReadProfile(file, profile);
}

int32_t AIPlayerProfileManager::Init()
{
    return Load();
}

void AIPlayerProfileManager::Shutdown()
{
    Clear();
}

int32_t AIPlayerProfileManager::Load()
{
    Z_String folder(Z_GetStartupDirectory());
    folder += u"\\AIProfiles";
    return LoadFolder(folder);
}

int32_t AIPlayerProfileManager::LoadFolder(const Z_String& folder)
{
    Clear();
    sProfiles.push_back(DefaultProfile());
    Z_String pattern(folder);
    pattern += u"\\*";
    Z_EnumFolder(pattern, &AddProfileFile, nullptr, Z_ENUM_FILES);
    return 1;
}

void AIPlayerProfileManager::Clear()
{
    sProfiles.clear();
}

uint32_t AIPlayerProfileManager::GetCount()
{
    return static_cast<uint32_t>(sProfiles.size());
}

const AIPlayerProfile* AIPlayerProfileManager::GetProfile(uint32_t index)
{
    return index < sProfiles.size() ? &sProfiles[index] : nullptr;
}

bool AIPlayerProfileManager::GetProfile(uint32_t index, Z_String* name, float* traits)
{
    const AIPlayerProfile* p = GetProfile(index);
    if (p == nullptr)
        return false;
    *name = p->Name;
    for (uint32_t i = 0; i < TRAIT_COUNT; ++i)
        traits[i] = p->traits[i];
    return true;
}

void AIPlayerProfileManager::GetProfileName(uint32_t index, Z_String* name)
{
    name->AssignUtf8("No Name");
    if (const AIPlayerProfile* p = GetProfile(index))
        *name = p->Name;
}

void AIPlayerProfileManager::SetTrait(uint32_t index, uint32_t trait, float value)
{
    if (index >= sProfiles.size() || trait < 1 || trait > TRAIT_COUNT)
        return;
    sProfiles[index].traits[trait - 1] = ClampValue(value);
}

void AIPlayerProfileManager::SetDefaultTrait(uint32_t trait, float value)
{
    SetTrait(0, trait, value);
}

void AIPlayerProfileManager::SetDifficulty(int32_t difficulty)
{
    if (difficulty < 0 || difficulty > 2)
        return;
    sDifficultyValue = 15 * (difficulty + 1);
    sDifficultyChosen = true;
    SetDefaultTrait(AI_TRAIT_INTELLIGENCE, static_cast<float>(sDifficultyValue));
}

int32_t AIPlayerProfileManager::GetDifficultyValue()
{
    return sDifficultyValue;
}

uint32_t AIPlayerProfileManager::AddProfile(const Z_String& name, const float* traits)
{
    if (sProfiles.size() >= MAX_PROFILES)
        return 0;
    // Index 0 is the default profile even before the first load.
    if (sProfiles.empty())
        sProfiles.push_back(DefaultProfile());
    AIPlayerProfile profile;
    profile.Name = name;
    for (uint32_t i = 0; i < TRAIT_COUNT; ++i)
        profile.traits[i] = traits[i];
    sProfiles.push_back(profile);
    return static_cast<uint32_t>(sProfiles.size() - 1);
}

float AIPlayerProfileManager::GetIntelligence(uint32_t index)
{
    const AIPlayerProfile* p = GetProfile(index);
    return p ? p->GetTrait(AI_TRAIT_INTELLIGENCE) : 0.0f;
}

// --- Saved games ---------------------------------------------------------------------------

void AIPlayerProfileManager::RestoreProfiles(const std::vector<AIPlayerProfile>& profiles)
{
    sProfiles.assign(profiles.begin(),
                     profiles.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(profiles.size(), MAX_PROFILES)));
}

namespace {

// The rules of units and buildings and the options reach the computer
// players through their door from the start. It is installed here, in the
// file of the profiles that every computer player reads (and where the
// difficulty lands), so that any program with computer players has it.
AIComputerPlayers sComputerPlayersDoor;
const bool sComputerPlayersDoorInstalled = [] {
    InstallComputerPlayers(&sComputerPlayersDoor);
    return true;
}();

}  // namespace
