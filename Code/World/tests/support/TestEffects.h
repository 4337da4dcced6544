// Effects for tests: one small particle-system file written to the Effects
// folder of a folder of this process's own, which becomes the logical current
// directory while the effect manager runs from it.
//
//     sources["Data_Effects"] = TestEffectRows({513, 516});
//     ... compile and load the game data ...
//     TestEffects effects;
//     ASSERT_TRUE(effects.Start(&error)) << error;
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "z_standard/Z_String.h"

// "Data_Effects" rows naming the test file for each kind.
std::string TestEffectRows(std::initializer_list<int32_t> kinds);

class TestEffects
{
public:
    TestEffects() = default;
    // Shuts the effect manager down and restores the current directory.
    ~TestEffects();
    TestEffects(const TestEffects&) = delete;
    TestEffects& operator=(const TestEffects&) = delete;

    // Writes the file (under each of the names, when names are given: the
    // names the game's own rows use), makes the folder current and starts the
    // effect manager. False with the reason.
    bool Start(std::string* error, std::initializer_list<const char*> names = {});
    const std::string& GetFolder() const { return m_Folder; }

private:
    std::string m_Folder;
    Z_String m_PreviousDirectory;
    bool m_Started = false;
};
