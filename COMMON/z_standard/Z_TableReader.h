#pragma once

// Reading of the typed-table file format.
//
// Z_DataCursor walks a block of bytes that is already in memory: every read
// is checked against the bytes that remain and fails without moving when
// they do not suffice. Loaders read a whole file once (Z_ReadWholeFile) and
// then parse it through a cursor, so no value costs a system call.
//
// DatTableReader discovers a typed-table file's tables and columns from the
// file itself and delivers the values of a selected table row by row as text.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "z_standard/Z_String.h"
#include "z_standard/Z_ByteOrder.h"

// Fixed maxima for counts and lengths read from data files.
constexpr uint32_t Z_MAX_RECORD_CHARS = 1u << 20;  // characters of one string record
constexpr uint64_t Z_MAX_DATA_FILE_BYTES = 1ull << 30;
constexpr uint32_t Z_MAX_TABLES = 1u << 16;
constexpr uint32_t Z_MAX_COLUMNS = 1u << 16;

static_assert(std::endian::native == std::endian::little, "the data formats are little-endian");

class Z_DataCursor
{
public:
    Z_DataCursor() = default;
    Z_DataCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Pos(0) {}

    size_t Tell() const { return m_Pos; }
    size_t GetSize() const { return m_Size; }
    size_t Left() const { return m_Size - m_Pos; }
    const uint8_t* Here() const { return m_Data + m_Pos; }

    // The position must not exceed the size.
    int Seek(uint64_t pos)
    {
        if (pos > m_Size)
            return 0;
        m_Pos = static_cast<size_t>(pos);
        return 1;
    }
    int Skip(uint64_t n)
    {
        if (n > Left())
            return 0;
        m_Pos += static_cast<size_t>(n);
        return 1;
    }
    // Steps over n bytes when that many are left; 0 (not moved) otherwise.
    int Take(size_t n)
    {
        if (n > Left())
            return 0;
        m_Pos += n;
        return 1;
    }
    int Read(void* out, size_t n)
    {
        if (n > Left())
            return 0;
        if (n)
            std::memcpy(out, m_Data + m_Pos, n);
        m_Pos += n;
        return 1;
    }

    int Get(uint8_t& v) { return Read(&v, 1); }
    int Get(uint16_t& v) { return Take(2) ? (v = Z_ReadLE16(m_Data + m_Pos - 2), 1) : 0; }
    int Get(int16_t& v) { return Take(2) ? (v = static_cast<int16_t>(Z_ReadLE16(m_Data + m_Pos - 2)), 1) : 0; }
    int Get(uint32_t& v) { return Take(4) ? (v = Z_ReadLE32(m_Data + m_Pos - 4), 1) : 0; }
    int Get(int32_t& v) { return Take(4) ? (v = static_cast<int32_t>(Z_ReadLE32(m_Data + m_Pos - 4)), 1) : 0; }
    int Get(float& v) { return Take(4) ? (v = Z_ReadLEFloat(m_Data + m_Pos - 4), 1) : 0; }
    int Get(uint64_t& v) { return Take(8) ? (v = Z_ReadLE64(m_Data + m_Pos - 8), 1) : 0; }
    int Get(double& v) { return Take(8) ? (v = Z_ReadLEDouble(m_Data + m_Pos - 8), 1) : 0; }

    // One string record into a string. The length is checked against the
    // bytes left and Z_MAX_RECORD_CHARS before anything is allocated; on
    // failure the cursor does not move (the string may be changed).
    int Get(Z_String& s);
    // Steps over one string record with the same checks.
    int SkipString();

private:
    // Reads a record's header and checks its length; returns the bytes of
    // characters that follow, or -1.
    int64_t StringHeader(uint8_t& flag, uint32_t& length) const;

    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
};

// Reads a whole file, found as Z_File::OpenRead finds it (disk first, then
// the mounted data archives), into the buffer with one read. Fails for a
// missing file or one larger than maxBytes.
int Z_ReadWholeFile(const Z_String& path, std::vector<uint8_t>& out,
                    uint64_t maxBytes = Z_MAX_DATA_FILE_BYTES);

class DatTableReader
{
public:
    DatTableReader();
    ~DatTableReader();
    DatTableReader(const DatTableReader&) = delete;
    DatTableReader& operator=(const DatTableReader&) = delete;

    int Open(const Z_String& path);
    // As Open, on a copy of bytes already in memory.
    int OpenMemory(const uint8_t* data, size_t size);
    void Close();

    int FindTable(const Z_String& name) const;
    uint32_t GetRowCount(uint32_t table) const;
    int SelectTable(uint32_t table);
    int BindColumn(uint32_t column, Z_String* output);
    int ReadRow();

    // What the directory and the schema blocks hold.
    uint32_t GetTableCount() const { return static_cast<uint32_t>(m_Tables.size()); }
    const Z_String* GetTableName(uint32_t table) const;
    uint32_t GetColumnCount(uint32_t table) const;
    const Z_String* GetColumnName(uint32_t table, uint32_t column) const;
    uint32_t GetColumnType(uint32_t table, uint32_t column) const; // 0xFFFFFFFF when out of range
    int32_t GetSelectedTable() const { return m_Selected; }
    int32_t GetCurrentRow() const { return m_CurrentRow; }

private:
    struct Column
    {
        Z_String name;
        uint32_t type = 0;
    };
    struct Table
    {
        uint64_t schemaOffset = 0;
        uint64_t dataOffset = 0;
        uint32_t columnCount = 0;
        uint32_t rowCount = 0;
        Z_String name;
        std::vector<Column> columns;
    };

    int ReadDirectory();
    int ReadDirectoryChecked(); // ReadDirectory, with running out of memory a refusal
    void DropSelection();

    std::vector<uint8_t> m_Buffer;
    Z_DataCursor m_Cursor;
    std::vector<Table> m_Tables;
    int32_t m_Selected = -1;
    int32_t m_CurrentRow = -1;
    std::vector<Z_String*> m_Bindings;
    Z_String m_Temp;
};
