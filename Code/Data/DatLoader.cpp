#include "Data/DatLoader.h"

#include <new>
#include <vector>

#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_TableReader.h"

#include "Data/DatRowReaders.inc"

namespace {

const DatTableInfo kTables[DAT_TABLE_COUNT] = {
#define DAT_TABLE(number, name, index, bound, accessor, layout) \
    {"Data_" #name, index, bound, accessor, layout},
#include "Data/DatTableList.inc"
#undef DAT_TABLE
};

// Fewest bytes a row of the layout can take in the file.
uint32_t MinRowBytes(const char* layout)
{
    uint32_t n = 0;
    for (const char* p = layout; *p; ++p)
        n += *p == 'B' ? 1 : *p == 'S' ? 5 : 4;
    return n;
}

template <class Row>
void FreeTable(DatTableData<Row>& t)
{
    delete[] t.rows;
    t.rows = nullptr;
    t.count = 0;
}

template <class Row>
void FreeIndex(DatTableData<Row>& t)
{
    delete[] t.index;
    t.index = nullptr;
}

// Null when memory runs out: the file is then refused, not the program ended.
template <class T>
T* AllocArray(size_t n)
{
    return new (std::nothrow) T[n];
}

// Reads a table's row count and rows at its data offset. `budget` is what is
// left of the file's bytes for rows: tables may point at one block, but each
// use of it is paid for, so the rows of all tables together never take more
// bytes than the file has and a small file cannot make us allocate much.
template <class Row>
int ReadTable(DatTableData<Row>& t, Z_DataCursor& c, uint64_t dataOffset, const DatTableInfo& info,
              int (*reader)(Row&, Z_DataCursor&), uint64_t& budget)
{
    uint32_t count = 0;
    if (!c.Seek(dataOffset) || !c.Get(count))
        return 0;
    // Refuse counts that the bytes left cannot hold before allocating.
    const uint32_t minRow = MinRowBytes(info.layout);
    if (count > DAT_MAX_ROWS || count > c.Left() / minRow || uint64_t(count) * minRow > budget)
        return 0;
    if (count == 0)
        return 1;
    const size_t start = c.Tell();
    t.rows = AllocArray<Row>(count);
    if (!t.rows)
        return 0;
    t.count = count;
    for (uint32_t i = 0; i < count; ++i)
        if (!reader(t.rows[i], c))
            return 0;
    const uint64_t used = c.Tell() - start;
    budget -= used < budget ? used : budget;
    return 1;
}

// The first row with a given id wins; ids outside the bound are not indexed.
template <class Row>
int BuildIndex(DatTableData<Row>& t, int bound)
{
    t.index = AllocArray<int32_t>(static_cast<size_t>(bound));
    if (!t.index)
        return 0;
    for (int id = 0; id < bound; ++id)
        t.index[id] = -1;
    for (uint32_t p = 0; p < t.count; ++p)
    {
        const int32_t id = t.rows[p].id;
        if (id >= 0 && id < bound && t.index[id] < 0)
            t.index[id] = static_cast<int32_t>(p);
    }
    return 1;
}

} // namespace

DatLoader::DatLoader() = default;

DatLoader::~DatLoader()
{
    Free();
}

const DatTableInfo& DatLoader::GetTableInfo(int number)
{
    if (number < 0 || number >= DAT_TABLE_COUNT)
        number = 0;
    return kTables[number];
}

uint32_t DatLoader::GetRowCount(int number) const
{
    switch (number)
    {
#define DAT_TABLE(number, name, index, bound, accessor, layout) \
    case number:                                                \
        return m_##name.count;
#include "Data/DatTableList.inc"
#undef DAT_TABLE
    default:
        return 0;
    }
}

const void* DatLoader::FindRow(int number, int32_t id) const
{
    switch (number)
    {
#define DAT_TABLE(number, name, index, bound, accessor, layout) \
    case number:                                                \
        return FindById(m_##name, bound, id);
#include "Data/DatTableList.inc"
#undef DAT_TABLE
    default:
        return nullptr;
    }
}

void DatLoader::BadId(int number, int32_t id)
{
    const char* table = number >= 0 && number < DAT_TABLE_COUNT ? kTables[number].name : "?";
    Z_String message("Game data: table %s has no row with id %d.", table, static_cast<int>(id));
    Z_FATAL(message);
}

void DatLoader::Free()
{
#define DAT_TABLE(number, name, index, bound, accessor, layout) FreeTable(m_##name);
#include "Data/DatTableList.inc"
#undef DAT_TABLE
#define DAT_TABLE(number, name, index, bound, accessor, layout) FreeIndex(m_##name);
#include "Data/DatTableList.inc"
#undef DAT_TABLE
    m_Loaded = 0;
}

int DatLoader::Load(const Z_String& path)
{
    Free();
    std::vector<uint8_t> buffer;
    if (!Z_ReadWholeFile(path, buffer))
        return 0;
    Z_DataCursor c(buffer.data(), buffer.size());
    return ParseChecked(c);
}

int DatLoader::LoadMemory(const uint8_t* data, size_t size)
{
    Free();
    if (!data && size)
        return 0;
    Z_DataCursor c(data, size);
    return ParseChecked(c);
}

int DatLoader::ParseChecked(Z_DataCursor& c)
{
    try
    {
        return Parse(c);
    }
    catch (const std::bad_alloc&)
    {
        Free();
        return 0;
    }
}

int DatLoader::Parse(Z_DataCursor& c)
{
    uint32_t version = 0;
    uint64_t directory = 0;
    uint32_t n = 0;
    // The version and the reserved bytes are not looked at.
    if (!c.Get(version) || !c.Skip(8) || !c.Get(directory) || !c.Seek(directory) || !c.Get(n))
        return 0;
    // Each entry takes two offsets and at least a string record's header.
    if (n < DAT_MIN_DIRECTORY || n > Z_MAX_TABLES || n > c.Left() / 21)
        return 0;

    std::vector<uint64_t> dataOffsets(n);
    if (!c.Skip(uint64_t(n) * 8)) // the schema offsets serve no purpose here
        return 0;
    for (uint32_t i = 0; i < n; ++i)
        if (!c.Get(dataOffsets[i]))
            return 0;
    std::vector<Z_String> names(n);
    for (uint32_t i = 0; i < n; ++i)
        if (!c.Get(names[i]))
            return 0;

    int ok = 1;
    uint64_t budget = c.GetSize();
#define DAT_TABLE(number, name, index, bound, accessor, layout)                                        \
    if (ok)                                                                                            \
    {                                                                                                  \
        const Z_String expected("Data_" #name);                                                        \
        ok = names[index] == expected &&                                                   \
             ReadTable(m_##name, c, dataOffsets[index], kTables[number], DatReadRow_##name, budget);   \
    }
#include "Data/DatTableList.inc"
#undef DAT_TABLE
#define DAT_TABLE(number, name, index, bound, accessor, layout) ok = ok && BuildIndex(m_##name, bound);
#include "Data/DatTableList.inc"
#undef DAT_TABLE
    if (!ok)
    {
        Free();
        return 0;
    }
    m_Loaded = 1;
    return 1;
}
