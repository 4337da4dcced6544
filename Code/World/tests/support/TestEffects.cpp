/*
 * Supplies tests with a throwaway particle effect on disk. Start parses the built-in text, writes
 * it as one or more files into a fresh temporary folder, makes that folder current and starts the
 * effect manager. The destructor undoes this in reverse, so the object must outlive all use of the
 * effects.
 */
#include "TestEffects.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "Tools/ParticleWriter/ParticleWriter.h"
#include "World/EffectManager.h"
#include "z_standard/Z_File.h"

namespace {

// A puff of a few grey particles that fall back to the ground, for ever.
const char kTestPuff[] = "version 15\n"
                         "capacity 16\n"
                         "cull 0.5 0 0 0.3\n"
                         "emitter puff\n"
                         " type grey\n"
                         " mode 0\n"
                         " rate 8\n"
                         " speed 0.5\n"
                         " direction 0 90\n"
                         " limit 16\n"
                         "particletype grey\n"
                         " life 0.5\n"
                         " size 0.1 0.1 0.02 0.02\n"
                         " colour 0xFF808080 0x00808080\n"
                         " acceleration 0 0 -2\n";

// The rows and the default file written by Start share this name, so the two agree.
constexpr char kTestFile[] = "TestPuff.psys";

}  // namespace

// Kind 513 gives the line: row 513 C2="TestPuff.psys".
std::string TestEffectRows(std::initializer_list<int32_t> kinds)
{
    std::string rows;
    for (int32_t kind : kinds)
        rows += "row " + std::to_string(kind) + " C2=\"" + kTestFile + "\"\n";
    return rows;
}

TestEffects::~TestEffects()
{
    if (!m_Started)
        return;
    EffectManager::Shutdown();
    Z_SetCurrentDirectory(m_PreviousDirectory);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
}

bool TestEffects::Start(std::string* error, std::initializer_list<const char*> names)
{
    // Process id plus object address keeps folders apart between processes and between objects
    // alive together.
    m_Folder = std::filesystem::temp_directory_path().string() + "/ot_test_effects_" + std::to_string(getpid()) + "_" +
               std::to_string(reinterpret_cast<uintptr_t>(this));
    std::filesystem::create_directories(m_Folder + "/Effects");
    ParticleDescription d;
    std::string why;
    bool ok = ParticleParseText(kTestPuff, d, why);
    std::vector<const char*> files(names);
    if (files.empty())
        files.push_back(kTestFile);
    // After a failed parse or write, the remaining names are skipped.
    for (const char* name : files)
        ok = ok && ParticleWriteFile(d, m_Folder + "/Effects/" + name);
    if (!ok) {
        if (error != nullptr)
            *error = "cannot write the test effect: " + why;
        return false;
    }
    Z_GetCurrentDirectory(m_PreviousDirectory);
    Z_String folder;
    Z_HostPathToText(m_Folder, folder);
    Z_SetCurrentDirectory(folder);
    // Set before Init, so the destructor restores the directory and removes the folder even when
    // Init fails.
    m_Started = true;
    if (!EffectManager::Init()) {
        if (error != nullptr)
            *error = "the effect manager did not start";
        return false;
    }
    return true;
}
