// The small flat meadow the skirmish process tests play on, compiled by the
// level writer into a game folder's Levels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tools/LevelWriter/LevelWriter.h"
#include "World/LevelFormat.h"

// A meadow of 32 by 24 for two players, one an army each, starting on its
// middle row at the two columns; further lines (objects, horses) follow.
// A name that sorts first puts it at the top of the set-up's map list.
inline std::string MeadowLevel(const std::string& name, const std::string& description, int start0, int start1,
                               const std::string& more = "")
{
    return "name \"" + name + "\"\ndescription \"" + description +
           "\"\n"
           "size 32 24\n"
           "players 2\n"
           "header 4 1\n"
           "textureset \"Meadow\" 2\n"
           "texture \"grass_a01.tga\"\n"
           "ground 0 0\n"
           "height flat 3\n"
           "pathing 0 1.2 pass\n"
           "pathing 2 1.2 pass\n"
           "pathing 3 1.2 pass\n"
           "player 0 0 0 1\n"
           "player 1 1 1 1\n"
           "start " +
           std::to_string(start0) + " 24\nstart " + std::to_string(start1) + " 24\n" + more;
}

// Compiles the level description into the folder's Levels under the file name.
inline void InstallLevel(const std::filesystem::path& game, const std::string& description, const std::string& file)
{
    Level level;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel(description, level, &error)) << error;
    ASSERT_TRUE(LevelWriter::WriteLevel(level, LEVEL_VERSION_CURRENT, bytes, &error)) << error;
    std::ofstream out(game / "Levels" / file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}
