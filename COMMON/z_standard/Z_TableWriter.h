#pragma once

// Writer of the typed-table file format (the format that DatTableReader and
// the game-data loader read): a 20-byte header, per table a schema block and
// a data block, and the table directory at the end.
//
// Used by the game-data compiler and by tests that build their own files.
// Everything is assembled in memory; Build() returns the file's bytes.

#include <cstdint>
#include <string>
#include <vector>

// Column type codes of the format.
enum DatColumnType : uint32_t
{
    DAT_TYPE_UINT8 = 0,
    DAT_TYPE_CHAR16 = 1,
    DAT_TYPE_BYTE = 2,
    DAT_TYPE_INT16 = 3,
    DAT_TYPE_INT32 = 4,
    DAT_TYPE_FLOAT = 5,
    DAT_TYPE_DOUBLE = 6,
    DAT_TYPE_STRING = 7,
};

// One value of a row. An integer cell may go into any integer column and into
// a float or double column; a real cell into a float or double column; a bits
// cell stores its four bytes unchanged in a 4-byte column; a text cell (UTF-8)
// into a string column, written with 16-bit characters unless narrow is set.
struct DatCell
{
    enum Kind { INT, REAL, BITS, TEXT };
    Kind kind = INT;
    int64_t i = 0;
    double d = 0.0;
    uint32_t bits = 0;
    std::string text;
    bool narrow = false;

    static DatCell Int(int64_t v) { DatCell c; c.kind = INT; c.i = v; return c; }
    static DatCell Real(double v) { DatCell c; c.kind = REAL; c.d = v; return c; }
    static DatCell Bits(uint32_t v) { DatCell c; c.kind = BITS; c.bits = v; return c; }
    static DatCell Text(const std::string& v, bool narrowChars = false)
    {
        DatCell c; c.kind = TEXT; c.text = v; c.narrow = narrowChars; return c;
    }
};

struct DatColumnDef
{
    std::string name;
    uint32_t type = DAT_TYPE_INT32;
};

class DatTableWriter
{
public:
    // Adds a table at the end of the directory; returns its directory index.
    int AddTable(const std::string& name, const std::vector<DatColumnDef>& columns);

    // Appends a row. Returns false (adding nothing) when the cell count or a
    // cell's kind does not fit the table's columns; Error() then says why.
    bool AddRow(int table, const std::vector<DatCell>& cells);

    // Replaces a table's rows by raw bytes that follow the row count as they
    // are, for files that must be malformed on purpose.
    void SetRawData(int table, uint32_t rowCount, const std::vector<uint8_t>& bytes);

    // The header's version word and its 8 reserved bytes.
    void SetVersion(uint32_t version) { m_Version = version; }
    void SetReserved(uint64_t reserved) { m_Reserved = reserved; }
    // Places the directory right after the header instead of at the end, so
    // that the last table's last row ends the file.
    void SetDirectoryFirst(bool first) { m_DirectoryFirst = first; }

    int GetTableCount() const { return static_cast<int>(m_Tables.size()); }
    uint32_t GetRowCount(int table) const;

    std::vector<uint8_t> Build() const;

    // Writes the bytes to a temporary file beside the path and renames it
    // over the path. Returns false when any step fails.
    static bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);

    const std::string& Error() const { return m_Error; }

    // Appends one string record (16-bit characters, or 8-bit when narrow).
    static void AppendString(std::vector<uint8_t>& out, const std::string& utf8, bool narrow = false);
    // Appends the string record of an empty string that was never assigned
    // (five zero bytes).
    static void AppendUnassignedString(std::vector<uint8_t>& out);

private:
    struct Table
    {
        std::string name;
        std::vector<DatColumnDef> columns;
        uint32_t rowCount = 0;
        std::vector<uint8_t> data;
    };

    bool AppendCell(std::vector<uint8_t>& out, uint32_t type, const DatCell& cell);

    std::vector<Table> m_Tables;
    uint32_t m_Version = 2;
    uint64_t m_Reserved = 0;
    bool m_DirectoryFirst = false;
    std::string m_Error;
};

// UTF-8 to 16-bit characters (invalid sequences become U+FFFD).
std::u16string Z_Utf8ToUtf16(const std::string& utf8);
