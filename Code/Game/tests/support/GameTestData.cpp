/*
 * Support code for the game tests: a throwaway folder, sample level-of-detail rows, a data image
 * for gDatLoader and a registry kept in a test folder. LoadTestGameData builds its image from the
 * loader's own table descriptions, so names, column types and row counts follow those. The tables
 * and the registry are process-wide, so loading or opening again replaces what an earlier test
 * left.
 */
#include "support/GameTestData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_TableWriter.h"

TempFolder::TempFolder()
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char templ[] = "/tmp/ot_shell_XXXXXX";
    const char* d = mkdtemp(templ);
    m_Dir = d ? d : "/tmp";
}

TempFolder::~TempFolder()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    // When mkdtemp failed, m_Dir is the shared /tmp itself, which must not be deleted.
    if (m_Dir != "/tmp")
        std::filesystem::remove_all(m_Dir, ec);
}

Z_String TempFolder::PathOf(const std::string& name) const
{
    Z_String out;
    Z_HostPathToText(m_Dir + "/" + name, out);
    return out;
}

// Binary mode keeps line ends as given. If the file cannot be opened nothing is written and no
// error is returned.
void TempFolder::Write(const std::string& name, const std::string& bytes) const
{
    FILE* f = fopen((m_Dir + "/" + name).c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string TempFolder::Read(const std::string& name) const
{
    std::string out;
    FILE* f = fopen((m_Dir + "/" + name).c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

// Columns start from different bases so that a mixed-up column shows: row 2 holds 102, 12, 22, 32,
// 10 and 0.
std::vector<LodRow> TestLodRows()
{
    std::vector<LodRow> rows;
    for (int32_t r = 0; r < 5; ++r) {
        LodRow row{};
        row.id = r;
        row.c[2] = 100 + static_cast<uint32_t>(r);
        row.c[3] = 10 + static_cast<uint32_t>(r);
        row.c[4] = 20 + static_cast<uint32_t>(r);
        row.c[6] = 30 + static_cast<uint32_t>(r);
        row.c[9] = 6 + 2 * static_cast<uint32_t>(r);
        row.c[10] = static_cast<uint32_t>(r % 2);
        rows.push_back(row);
    }
    return rows;
}

bool LoadTestGameData(const std::vector<LodRow>& lodRows)
{
    const int directorySize = static_cast<int>(DAT_MIN_DIRECTORY);
    struct Entry {
        std::string name;
        std::vector<DatColumnDef> columns;
        std::vector<std::vector<DatCell>> rows;
    };
    std::vector<Entry> entries(directorySize);
    // Fills the whole directory with one-column spares first, so that indices not claimed by a
    // known table still hold a valid entry.
    for (int i = 0; i < directorySize; ++i) {
        entries[i].name = "Data_Spare" + std::to_string(i);
        entries[i].columns = {{"Id", DAT_TYPE_INT32}};
    }
    for (int n = 0; n < DAT_TABLE_COUNT; ++n) {
        const DatTableInfo& info = DatLoader::GetTableInfo(n);
        Entry& e = entries[info.directoryIndex];
        e.name = info.name;
        e.columns.clear();
        const std::string layout = info.layout;
        std::vector<DatCell> defaults;
        // The layout has one letter per column. X shares the 32-bit integer type with the
        // remaining letters, but its cells are written as raw bits.
        for (size_t c = 0; c < layout.size(); ++c) {
            const uint32_t type = layout[c] == 'S'   ? DAT_TYPE_STRING
                                  : layout[c] == 'F' ? DAT_TYPE_FLOAT
                                  : layout[c] == 'B' ? DAT_TYPE_UINT8
                                                     : DAT_TYPE_INT32;
            e.columns.push_back({c == 0 ? "Id" : "C" + std::to_string(c), type});
            defaults.push_back(layout[c] == 'S'   ? DatCell::Text("")
                               : layout[c] == 'F' ? DatCell::Real(0.0)
                               : layout[c] == 'X' ? DatCell::Bits(0)
                                                  : DatCell::Int(0));
        }
        if (n == DAT_GameLOD) {
            for (const LodRow& r : lodRows) {
                std::vector<DatCell> row = defaults;
                row[0] = DatCell::Int(r.id);
                // Column 1 keeps its default; r.c is indexed by column number, so no offset is
                // needed.
                for (int c = 2; c <= 10; ++c)
                    row[static_cast<size_t>(c)] = DatCell::Bits(r.c[c]);
                e.rows.push_back(row);
            }
        } else {
            // The other tables get a row for each id below idBound, zero or empty apart from the
            // id, so lookups in range find one.
            for (int id = 0; id < info.idBound; ++id) {
                std::vector<DatCell> row = defaults;
                row[0] = DatCell::Int(id);
                e.rows.push_back(row);
            }
        }
    }
    DatTableWriter w;
    // Added in directory order, which the directoryIndex used above depends on.
    for (const Entry& e : entries) {
        const int t = w.AddTable(e.name, e.columns);
        for (const auto& r : e.rows)
            if (!w.AddRow(t, r))
                return false;
    }
    const std::vector<uint8_t> image = w.Build();
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

void OpenTestRegistry(const TempFolder& folder, bool existed)
{
    // Closed first, so that the next open takes up the new folder.
    Z_RegClose();
    setenv("OT_REGISTRY_DIR", folder.Host().c_str(), 1);
    // Opening and closing once leaves a registry behind for the final open to find; otherwise that
    // open is the first in this folder.
    if (existed) {
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        Z_RegClose();
    }
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
}
