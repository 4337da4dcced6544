#pragma once

// Builds game-data file images for tests, from the loader's own table list,
// with the typed-table writer.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "z_standard/Z_TableWriter.h"

struct GameDataFixture
{
    // Rows of a table by number (0..61) that replace its default rows (one
    // row per id below the bound, every value 0 or empty).
    std::map<int, std::vector<std::vector<DatCell>>> rows;
    // Directory places swapped after the tables are laid out.
    std::vector<std::pair<int, int>> swaps;
    // Entries in the directory (at least 79 for a loadable file).
    int directorySize = 79;
    // Tables by number whose data block is a row count and raw bytes.
    std::map<int, std::pair<uint32_t, std::vector<uint8_t>>> raw;
    // The directory right after the header, so the last table ends the file.
    bool directoryFirst = false;
    uint32_t version = 2;
    // The header's eight reserved bytes.
    uint64_t reserved = 0;

    // A row of the table with every value at its default and the given id.
    static std::vector<DatCell> DefaultRow(int number, int32_t id);

    // The file image; empty when a row does not fit its table.
    std::vector<uint8_t> Build() const;
};

// Writes the bytes to a fresh file under a new temporary folder; returns its path.
std::string WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& name);
