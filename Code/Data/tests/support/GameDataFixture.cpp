/*
 * Turns the fixture's fields into the bytes of a game-data file and saves such bytes where a test
 * can load them. Build starts with spare tables in every directory entry, puts the loader's tables
 * over them, applies the swaps and hands the result to the table writer. Columns and default cells
 * both come from the loader's layout strings, one letter per column.
 */
#include "support/GameDataFixture.h"

#include <cstdlib>
#include <string>

#include "Data/DatLoader.h"

std::vector<DatCell> GameDataFixture::DefaultRow(int number, int32_t id)
{
    const std::string layout = DatLoader::GetTableInfo(number).layout;
    std::vector<DatCell> row;
    for (size_t c = 0; c < layout.size(); ++c)
    {
        // Letters without a case of their own, such as the 'B' of a byte column, get an integer
        // zero.
        switch (layout[c])
        {
        case 'S': row.push_back(DatCell::Text("")); break;
        case 'F': row.push_back(DatCell::Real(0.0)); break;
        case 'X': row.push_back(DatCell::Bits(0)); break;
        default: row.push_back(DatCell::Int(0)); break;
        }
    }
    // The id replaces the first cell whatever its letter, so the layout needs at least one column.
    row[0] = DatCell::Int(id);
    return row;
}

std::vector<uint8_t> GameDataFixture::Build() const
{
    struct Entry
    {
        std::string name;
        std::vector<DatColumnDef> columns;
        std::vector<std::vector<DatCell>> rows;
        bool isRaw = false;
        uint32_t rawCount = 0;
        std::vector<uint8_t> rawBytes;
    };
    std::vector<Entry> entries(directorySize);
    // An entry that no loader table claims keeps this spare name, a single id column and no rows.
    for (int i = 0; i < directorySize; ++i)
        entries[i].name = "Data_Spare" + std::to_string(i), entries[i].columns = {{"Id", DAT_TYPE_INT32}};
    for (int n = 0; n < DAT_TABLE_COUNT; ++n)
    {
        const DatTableInfo& info = DatLoader::GetTableInfo(n);
        // A directory made smaller than usual leaves out the tables whose place lies beyond it.
        if (info.directoryIndex >= directorySize)
            continue;
        Entry& e = entries[info.directoryIndex];
        e.name = info.name;
        e.columns.clear();
        const std::string layout = info.layout;
        for (size_t c = 0; c < layout.size(); ++c)
        {
            uint32_t type = layout[c] == 'S' ? DAT_TYPE_STRING
                            : layout[c] == 'F' ? DAT_TYPE_FLOAT
                            : layout[c] == 'B' ? DAT_TYPE_UINT8
                                               : DAT_TYPE_INT32;
            e.columns.push_back({c == 0 ? "Id" : "C" + std::to_string(c), type});
        }
        auto r = raw.find(n);
        auto custom = rows.find(n);
        // Raw data wins over custom rows, and custom rows win over the defaults. A table with an
        // id bound of 3 and neither of the first two gets rows 0, 1 and 2.
        if (r != raw.end())
            e.isRaw = true, e.rawCount = r->second.first, e.rawBytes = r->second.second;
        else if (custom != rows.end())
            e.rows = custom->second;
        else
            for (int id = 0; id < info.idBound; ++id)
                e.rows.push_back(DefaultRow(n, id));
    }
    // Swaps run in order, so a later one acts on the places left by an earlier one.
    for (const auto& s : swaps)
        std::swap(entries[s.first], entries[s.second]);

    DatTableWriter w;
    w.SetVersion(version);
    w.SetReserved(reserved);
    w.SetDirectoryFirst(directoryFirst);
    for (const Entry& e : entries)
    {
        int t = w.AddTable(e.name, e.columns);
        if (e.isRaw)
            w.SetRawData(t, e.rawCount, e.rawBytes);
        // A raw entry has no rows here, so this loop adds nothing to it.
        for (const auto& r : e.rows)
            if (!w.AddRow(t, r))
                return std::vector<uint8_t>();
    }
    return w.Build();
}

std::string WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& name)
{
    std::string pattern = "/tmp/ot_data_test_XXXXXX";
    // mkdtemp writes the unique folder name into the string itself, so the pattern must be
    // writable and must outlive dir. The new folder lets tests reuse a file name without clashing.
    char* dir = mkdtemp(pattern.data());
    if (!dir)
        return std::string();
    std::string path = std::string(dir) + "/" + name;
    if (!DatTableWriter::SaveFile(path, bytes))
        return std::string();
    return path;
}
