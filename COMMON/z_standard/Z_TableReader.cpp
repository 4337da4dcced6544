/*
 * Loads a binary file of named, typed tables into memory and delivers its rows as strings. A
 * cursor over that copy decodes numbers and string records; opening parses the table names,
 * columns and row counts at once, while row values are decoded one row at a time. Callers open,
 * select a table, bind output strings to columns and then read rows until 0 comes back. All tables
 * share the one cursor, so selecting a table moves it to that table's first row and discards the
 * earlier bindings.
 */
#include "z_standard/Z_TableReader.h"

#include <new>
#include <string>

#include "z_standard/Z_File.h"
#include "z_standard/Z_ByteOrder.h"

// ---------------------------------------------------------------------------
// Z_DataCursor

int64_t Z_DataCursor::StringHeader(uint8_t& flag, uint32_t& length) const
{
    // The flag byte and the four length bytes must be there first; this also keeps Left() - 5
    // below from wrapping. The position is not changed here, so a refused record leaves the cursor
    // at its start.
    if (Left() < 5)
        return -1;
    flag = m_Data[m_Pos];
    length = Z_ReadLE32(m_Data + m_Pos + 1);
    if (length > Z_MAX_RECORD_CHARS)
        return -1;
    // Flag 0 means two bytes per character, other flags one: length 6 takes 12 or 6 bytes.
    const uint64_t bytes = flag == 0 ? uint64_t(length) * 2 : uint64_t(length);
    if (bytes > Left() - 5)
        return -1;
    return static_cast<int64_t>(bytes);
}

int Z_DataCursor::SkipString()
{
    uint8_t flag;
    uint32_t length;
    const int64_t bytes = StringHeader(flag, length);
    if (bytes < 0)
        return 0;
    m_Pos += 5 + static_cast<size_t>(bytes);
    return 1;
}

int Z_DataCursor::Get(Z_String& s)
{
    uint8_t flag;
    uint32_t length;
    const int64_t bytes = StringHeader(flag, length);
    if (bytes < 0)
        return 0;
    const uint8_t* chars = m_Data + m_Pos + 5;
    // The cursor moves past the whole record, even if an 8-bit text ends early at a zero byte; the
    // next field starts after the stored length.
    m_Pos += 5 + static_cast<size_t>(bytes);
    // Must come before length - 1 below, which would wrap for an empty record.
    if (length == 0)
    {
        s.Empty();
        return 1;
    }
    // The characters are copied out first: in the file they need not be
    // aligned for 16-bit access.
    char16_t local[256];
    std::u16string large;
    char16_t* text = local;
    // Texts of up to 256 characters use the stack; longer ones get a heap buffer.
    if (length > 256)
    {
        large.resize(length);
        text = large.data();
    }
    uint32_t count = length - 1; // the last character is the terminator
    if (flag == 0)
    {
        std::memcpy(text, chars, size_t(count) * 2);
    }
    else
    {
        // 8-bit characters in the ANSI code page, up to the first zero.
        uint32_t n = 0;
        // The stored length includes the terminator, but here a zero byte decides: "ab" plus zero
        // has length 3 and gives 2 characters. Without a zero the whole length is used.
        while (n < length && chars[n])
        {
            text[n] = Z_AnsiToWide(chars[n]);
            ++n;
        }
        count = n;
    }
    s.Assign(text, count);
    return 1;
}

// Returns 1 with the whole file in out, or 0 with out empty. The size is checked against maxBytes
// before memory is requested.
int Z_ReadWholeFile(const Z_String& path, std::vector<uint8_t>& out, uint64_t maxBytes)
{
    out.clear();
    Z_File file;
    if (!file.OpenRead(path))
        return 0;
    uint64_t size = 0;
    if (!file.GetSize64(size) || size > maxBytes)
    {
        file.Close();
        return 0;
    }
    try
    {
        out.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        file.Close();
        return 0;
    }
    // An empty file succeeds without a read.
    const int ok = size == 0 || file.Read(out.data(), static_cast<uint32_t>(size), 1);
    file.Close();
    if (!ok)
    {
        out.clear();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// DatTableReader

DatTableReader::DatTableReader() = default;

DatTableReader::~DatTableReader()
{
    Close();
}

// Bindings point to strings of the caller, so they are forgotten, not deleted. The -1 in
// m_Selected makes BindColumn and ReadRow refuse.
void DatTableReader::DropSelection()
{
    m_Bindings.clear();
    m_Selected = -1;
    m_CurrentRow = -1;
}

void DatTableReader::Close()
{
    DropSelection();
    m_Tables.clear();
    m_Buffer.clear();
    m_Buffer.shrink_to_fit();
    // The cursor points into m_Buffer and must not outlive its contents.
    m_Cursor = Z_DataCursor();
}

int DatTableReader::Open(const Z_String& path)
{
    Close();
    if (!Z_ReadWholeFile(path, m_Buffer))
        return 0;
    m_Cursor = Z_DataCursor(m_Buffer.data(), m_Buffer.size());
    if (!ReadDirectoryChecked())
    {
        Close();
        return 0;
    }
    return 1;
}

// Works on a copy, so the caller may release the data after the call. As in Open, a failure leaves
// the reader closed.
int DatTableReader::OpenMemory(const uint8_t* data, size_t size)
{
    Close();
    if (size > Z_MAX_DATA_FILE_BYTES || (!data && size))
        return 0;
    try
    {
        m_Buffer.assign(data, data + size);
    }
    catch (const std::bad_alloc&)
    {
        Close();
        return 0;
    }
    m_Cursor = Z_DataCursor(m_Buffer.data(), m_Buffer.size());
    if (!ReadDirectoryChecked())
    {
        Close();
        return 0;
    }
    return 1;
}

// Turns a failed allocation into a 0 result; the callers then clear the partly filled tables
// through Close.
int DatTableReader::ReadDirectoryChecked()
{
    try
    {
        return ReadDirectory();
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

int DatTableReader::ReadDirectory()
{
    Z_DataCursor& c = m_Cursor;
    uint32_t version = 0;
    uint64_t directory = 0;
    // The 20 bytes are the version, eight skipped bytes and the 64-bit directory offset.
    if (c.Left() < 20 || !c.Get(version) || version != 2 || !c.Skip(8) || !c.Get(directory))
        return 0;

    uint32_t n = 0;
    if (!c.Seek(directory) || !c.Get(n))
        return 0;
    // Each directory entry takes two offsets and a string record's header.
    if (n > Z_MAX_TABLES || n > c.Left() / 21)
        return 0;
    m_Tables.resize(n);
    // The directory is stored field by field: schema offsets of all tables, then data offsets,
    // then names. These loops cannot be merged.
    for (Table& t : m_Tables)
        if (!c.Get(t.schemaOffset))
            return 0;
    for (Table& t : m_Tables)
        if (!c.Get(t.dataOffset))
            return 0;
    for (Table& t : m_Tables)
        if (!c.Get(t.name))
            return 0;

    // Tables may share a schema block, but each use of it is paid for: the
    // columns of all tables together take no more bytes than the file has,
    // so a small file cannot make us allocate much.
    uint64_t budget = c.GetSize();
    for (Table& t : m_Tables)
    {
        uint32_t k = 0;
        if (!c.Seek(t.schemaOffset) || !c.Get(k))
            return 0;
        // Each column takes a type code and a string record's header.
        if (k > Z_MAX_COLUMNS || k > c.Left() / 9 || uint64_t(k) * 9 > budget)
            return 0;
        const size_t start = c.Tell();
        t.columnCount = k;
        t.columns.resize(k);
        for (Column& col : t.columns)
            if (!c.Get(col.type))
                return 0;
        for (Column& col : t.columns)
            if (!c.Get(col.name))
                return 0;
        const uint64_t used = c.Tell() - start;
        // With 1000 bytes and a shared schema using 300, three tables leave 700, 400 and 100; a
        // fourth with 20 columns needs at least 180 and is refused. Stopping at 0 keeps the
        // unsigned budget from wrapping.
        budget -= used < budget ? used : budget;
    }
    for (Table& t : m_Tables)
        if (!c.Seek(t.dataOffset) || !c.Get(t.rowCount))
            return 0;
    return 1;
}

// Returns the first match if names repeat. A -1 passed on to SelectTable becomes a huge index and
// is refused there.
int DatTableReader::FindTable(const Z_String& name) const
{
    for (size_t i = 0; i < m_Tables.size(); ++i)
        if (m_Tables[i].name == name)
            return static_cast<int>(i);
    return -1;
}

uint32_t DatTableReader::GetRowCount(uint32_t table) const
{
    return table < m_Tables.size() ? m_Tables[table].rowCount : 0;
}

const Z_String* DatTableReader::GetTableName(uint32_t table) const
{
    return table < m_Tables.size() ? &m_Tables[table].name : nullptr;
}

uint32_t DatTableReader::GetColumnCount(uint32_t table) const
{
    return table < m_Tables.size() ? m_Tables[table].columnCount : 0;
}

const Z_String* DatTableReader::GetColumnName(uint32_t table, uint32_t column) const
{
    if (table >= m_Tables.size() || column >= m_Tables[table].columnCount)
        return nullptr;
    return &m_Tables[table].columns[column].name;
}

uint32_t DatTableReader::GetColumnType(uint32_t table, uint32_t column) const
{
    if (table >= m_Tables.size() || column >= m_Tables[table].columnCount)
        return 0xFFFFFFFFu;
    return m_Tables[table].columns[column].type;
}

// The old selection goes first, so a failed call leaves no table selected. Selecting the same
// table again rewinds it. Skip(4) passes the row count, which was read on opening.
int DatTableReader::SelectTable(uint32_t table)
{
    DropSelection();
    if (table >= m_Tables.size())
        return 0;
    const Table& t = m_Tables[table];
    if (!m_Cursor.Seek(t.dataOffset) || !m_Cursor.Skip(4))
        return 0;
    m_Selected = static_cast<int32_t>(table);
    m_Bindings.assign(t.columnCount, nullptr);
    m_CurrentRow = 0;
    return 1;
}

// The string is borrowed and must live as long as rows are read into it. Null unbinds the column.
int DatTableReader::BindColumn(uint32_t column, Z_String* output)
{
    if (m_Selected < 0 || column >= m_Bindings.size())
        return 0;
    m_Bindings[column] = output;
    return 1;
}

// Returns 0 both at the end of the table and on damaged data. A failure inside a row may leave
// earlier columns already assigned and the cursor in mid-row; SelectTable starts over.
int DatTableReader::ReadRow()
{
    if (m_Selected < 0)
        return 0;
    const Table& t = m_Tables[m_Selected];
    // A table without columns has nothing to deliver; refusing its rows
    // keeps a damaged row count from turning into an endless loop.
    if (static_cast<uint32_t>(m_CurrentRow) >= t.rowCount || t.columnCount == 0)
        return 0;
    Z_DataCursor& c = m_Cursor;
    for (uint32_t i = 0; i < t.columnCount; ++i)
    {
        // Unbound columns are still decoded or skipped, since the next column starts where this
        // one ends.
        Z_String* out = m_Bindings[i];
        switch (t.columns[i].type)
        {
        case 0:
        case 2: {
            uint8_t v;
            if (!c.Get(v))
                return 0;
            if (out)
                out->AssignInt(static_cast<int32_t>(v));
            break;
        }
        // Assigned as a character, not as a number: 65 gives "A", while types 0 and 2 would give
        // "65".
        case 1: {
            uint16_t v;
            if (!c.Get(v))
                return 0;
            if (out)
                out->Assign(static_cast<char16_t>(v));
            break;
        }
        case 3: {
            int16_t v;
            if (!c.Get(v))
                return 0;
            if (out)
                out->AssignInt(static_cast<int32_t>(v));
            break;
        }
        case 4: {
            int32_t v;
            if (!c.Get(v))
                return 0;
            if (out)
                out->AssignInt(v);
            break;
        }
        case 5: {
            float v;
            if (!c.Get(v))
                return 0;
            if (out)
                out->AssignFloat(v);
            break;
        }
        case 6: {
            double v;
            if (!c.Get(v))
                return 0;
            if (out)
                out->AssignDouble(v);
            break;
        }
        case 7:
            if (out)
            {
                // Reads into m_Temp first, so a bad record leaves the bound string unchanged.
                if (!c.Get(m_Temp))
                    return 0;
                out->Assign(m_Temp);
            }
            else if (!c.SkipString())
            {
                return 0;
            }
            break;
        // The size of an unknown type is unknown too, so nothing after it in the row could be
        // located.
        default:
            return 0;
        }
    }
    ++m_CurrentRow;
    return 1;
}
