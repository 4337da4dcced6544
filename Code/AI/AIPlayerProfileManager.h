// The computer players' profiles: a name and eleven traits (0 to 100) each.
// Index 0 is the built-in default profile, then one profile per file of the
// folder "AIProfiles" beside the program, then the profiles added by value
// (sent by a session's host). The difficulty sets the default profile's
// Intelligence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

// Trait numbers (1..11) in their order.
enum AITrait : uint32_t {
    AI_TRAIT_AGGRESSIVENESS = 1,
    AI_TRAIT_CLEVERNESS,
    AI_TRAIT_EXPLORATION,
    AI_TRAIT_HARASSMENT,
    AI_TRAIT_INTELLIGENCE,
    AI_TRAIT_ATTENTION_SPAN,
    AI_TRAIT_BATTLE_GEAR_USAGE,
    AI_TRAIT_MEMORY,
    AI_TRAIT_HORSE_USAGE,
    AI_TRAIT_HERO_USAGE,
    AI_TRAIT_HEALER_USAGE,
};

struct AIPlayerProfile
{
    static constexpr uint32_t TRAIT_COUNT = 11;
    Z_String FileName;
    Z_String Name;
    float traits[TRAIT_COUNT] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};

    // Trait number 1..11; 0 for any other number.
    float GetTrait(uint32_t trait) const { return trait >= 1 && trait <= TRAIT_COUNT ? traits[trait - 1] : 0.0f; }
};

class AIPlayerProfileManager
{
public:
    static constexpr uint32_t TRAIT_COUNT = AIPlayerProfile::TRAIT_COUNT;
    // Most profiles kept: the default, the files and the ones added by value.
    static constexpr uint32_t MAX_PROFILES = 256;

    // Start-up and shut-down of the game systems: Load, then Clear.
    static int32_t Init();
    static void Shutdown();

    // Rebuilds the list: the default profile, then the folder "AIProfiles" of
    // the start-up folder; 1.
    static int32_t Load();
    // As Load, from another folder (tests, tools).
    static int32_t LoadFolder(const Z_String& folder);
    static void Clear();
    // Reads one profile file into the profile (missing keys take their
    // defaults: a file without the section "AIPlayerSettings" gives a profile
    // named "Bad Filename" with every trait 50); false when no key was found.
    static bool ReadProfileFile(const Z_String& path, AIPlayerProfile* profile);
    // As ReadProfileFile, from a file image.
    static bool ReadProfileText(const char* data, size_t size, AIPlayerProfile* profile);
    // A trait's text as the files give it: a number clamped to 0..100; text
    // that is no number gives 0.
    static float ClampTrait(const char* text);

    static uint32_t GetCount();
    // The profile, or null when the index is not below the count.
    static const AIPlayerProfile* GetProfile(uint32_t index);
    // Name and traits of a profile; false for an unknown index.
    static bool GetProfile(uint32_t index, Z_String* name, float* traits);
    // "No Name", then the profile's name when the index is valid.
    static void GetProfileName(uint32_t index, Z_String* name);
    // Trait number 1..11, the value clamped; nothing for a missing profile or
    // another trait number.
    static void SetTrait(uint32_t index, uint32_t trait, float value);
    static void SetDefaultTrait(uint32_t trait, float value);
    // Difficulty 0, 1 or 2 sets the default profile's Intelligence to 15, 30
    // or 45; any other value changes nothing. The chosen value holds for the
    // default profile of every later load too.
    static void SetDifficulty(int32_t difficulty);
    // The difficulty value last set (30 until one is set).
    static int32_t GetDifficultyValue();
    // Appends a profile with the name and the traits as given (a session
    // host's profile); its index, 0 when the list is full. A list that was
    // never loaded gets the default profile first.
    static uint32_t AddProfile(const Z_String& name, const float* traits);
    static uint32_t RegisterProfile(const Z_String& name, const float* traits) { return AddProfile(name, traits); }

    // The Intelligence trait of a profile (0 for an unknown index).
    static float GetIntelligence(uint32_t index);

    // --- Saved games ---------------------------------------------------------------
    // The list as a saved game gives it, in its order (at most MAX_PROFILES).
    static void RestoreProfiles(const std::vector<AIPlayerProfile>& profiles);
};
