// Levels for tests, built by the level writer from a description.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Tools/LevelWriter/LevelWriter.h"

// Named: the test programs are built as unity sources.
namespace test_level {

// Writes the level of the description to "<temp>/<folder>_<pid>/<name>.kdk"
// and returns its path (empty, with a test failure, when it cannot).
inline std::string WriteTestLevel(const char* text, const std::string& folder, const std::string& name)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (folder + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".kdk")).string();
    std::string error;
    if (!LevelWriter::WriteLevelFile(text, path, &error)) {
        ADD_FAILURE() << error;
        return std::string();
    }
    return path;
}

}  // namespace test_level
