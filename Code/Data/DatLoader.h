#pragma once

// The game-data loader: reads the 62 tables of the game-data file once at
// start-up and serves their rows by id.
//
// Every table must stand at its fixed place in the file's directory under its
// own name; every row of it is kept, in file order, and an index maps each id
// below the table's bound to the first row with that id. Accessors check the
// id: an id outside the bound, or one that no row has, is a fatal error that
// names the table and the id.

#include <cstddef>
#include <cstdint>

#include "Data/DatRows.h"
#include "z_standard/Z_String.h"

class Z_DataCursor;

// One loaded table: its rows in file order and the id index (id bound
// entries, each a row position or -1).
template <class Row>
struct DatTableData
{
    uint32_t count = 0;
    Row* rows = nullptr;
    int32_t* index = nullptr;
};

// The tables in the loader's order.
enum DatTableNumber
{
#define DAT_TABLE(number, name, index, bound, accessor, layout) DAT_##name = number,
#include "Data/DatTableList.inc"
#undef DAT_TABLE
    DAT_TABLE_COUNT
};

// What the loader knows of each table in advance.
struct DatTableInfo
{
    const char* name;     // "Data_Units"
    int directoryIndex;   // its fixed place in the directory
    int idBound;          // ids 0..idBound-1 are indexed
    int hasAccessor;
    const char* layout;   // one letter per column: I int32, U uint32, F float,
                          // X 32-bit value, B uint8, S string record
};

// Fewest directory entries a game-data file can have (the highest fixed
// place is 78).
constexpr uint32_t DAT_MIN_DIRECTORY = 79;
// Most rows accepted in one table.
constexpr uint32_t DAT_MAX_ROWS = 1u << 22;

class DatLoader
{
public:
    DatLoader();
    ~DatLoader();
    DatLoader(const DatLoader&) = delete;
    DatLoader& operator=(const DatLoader&) = delete;

    // Reads the game-data file (disk first, then the mounted data archives).
    // Returns 1 when all 62 tables were read and indexed; 0 otherwise, with
    // the loader empty.
    int Load(const Z_String& path);
    // As Load, from a file image already in memory.
    int LoadMemory(const uint8_t* data, size_t size);
    // Releases every table; the loader is empty afterwards.
    void Free();

    int IsLoaded() const { return m_Loaded; }

    static const DatTableInfo& GetTableInfo(int number); // number in 0..61
    uint32_t GetRowCount(int number) const;               // 0 for a bad number

    // Per table: the row count, the rows in file order and, for the tables
    // that have one, the accessor by id.
#define DAT_ACCESSOR_1(name)                                     \
    const Dat##name##Row* Get##name(int32_t id) const            \
    {                                                            \
        return GetRowById(m_##name, id, DAT_##name);             \
    }
#define DAT_ACCESSOR_0(name)
#define DAT_TABLE(number, name, index, bound, accessor, layout)                 \
    DAT_ACCESSOR_##accessor(name)                                               \
    uint32_t Get##name##Count() const { return m_##name.count; }                \
    const Dat##name##Row* Get##name##Rows() const { return m_##name.rows; }     \
    const Dat##name##Row* Find##name(int32_t id) const { return FindById(m_##name, bound, id); }
#include "Data/DatTableList.inc"
#undef DAT_TABLE
#undef DAT_ACCESSOR_0
#undef DAT_ACCESSOR_1

    // The row with that id in any table by number, or null when the id is
    // outside the bound or no row has it (no fatal error), for code that
    // takes ids from outside and checks them first. Find<Table>(id) answers
    // the same for one table, inline, for callers that ask many times a turn.
    const void* FindRow(int number, int32_t id) const;

private:
    template <class Row>
    static const Row* FindById(const DatTableData<Row>& t, int bound, int32_t id)
    {
        if (id < 0 || id >= bound || !t.index || t.index[id] < 0)
            return nullptr;
        return &t.rows[t.index[id]];
    }
    template <class Row>
    const Row* GetRowById(const DatTableData<Row>& t, int32_t id, int number) const
    {
        const uint32_t bound = static_cast<uint32_t>(GetTableInfo(number).idBound);
        if (static_cast<uint32_t>(id) >= bound || !t.index || t.index[id] < 0)
            BadId(number, id);
        return &t.rows[t.index[id]];
    }
    [[noreturn]] static void BadId(int number, int32_t id);

    int Parse(Z_DataCursor& c);
    int ParseChecked(Z_DataCursor& c); // Parse, with running out of memory a refusal

#define DAT_TABLE(number, name, index, bound, accessor, layout) DatTableData<Dat##name##Row> m_##name;
#include "Data/DatTableList.inc"
#undef DAT_TABLE

    int m_Loaded = 0;
};
