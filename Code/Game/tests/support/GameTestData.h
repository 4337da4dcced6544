// Shared helpers of the tests of the game state, the presentation and the shell: a fresh temporary
// folder, a game-data image with chosen detail rows, and a registry store in a temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_String.h"

// A fresh folder under /tmp, removed with its files when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& Host() const { return m_Dir; }
    // The text form of a file in the folder, as the game's path functions take it.
    Z_String PathOf(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string m_Dir;
};

// One "Data_GameLOD" row: id, then columns 2 to 10.
struct LodRow {
    int32_t id;
    uint32_t c[11];  // c[2] .. c[10] used
};

// The detail rows the tests use: row r has decal limit 10 + r, particle limit
// 20 + r, object detail 30 + r, channels 6 + 2r, map sounds r % 2.
std::vector<LodRow> TestLodRows();

// Loads gDatLoader from an image whose "Data_GameLOD" holds the rows (every
// other table at its defaults); true on success.
bool LoadTestGameData(const std::vector<LodRow>& rows);

// Opens the registry store in the folder; with existed set, the store is
// created and closed first, so values written before count as stored ones.
void OpenTestRegistry(const TempFolder& folder, bool existed);
