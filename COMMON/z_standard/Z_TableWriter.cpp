/*
 * Encodes typed tables into the bytes of a file, in memory. Rows become little-endian bytes as
 * soon as they are added and collect in their table, so building only lays out header, blocks and
 * directory and fills in the offsets. Building leaves the writer unchanged and can be repeated
 * after more rows. Saving is a separate step that takes whatever bytes it is given.
 */
#include "z_standard/Z_TableWriter.h"
#include "z_standard/Z_ByteOrder.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

} // namespace

// The lead byte gives the sequence length and the first payload bits; each continuation byte adds
// six more. A bad lead, a bad continuation byte or a sequence cut off by the end yields one U+FFFD
// and advances a single byte, so decoding resumes at the very next byte.
std::u16string Z_Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n)
    {
        uint32_t c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        else
            len = 0;
        if (len == 0)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
        {
            uint32_t cc = static_cast<uint8_t>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else if (cp < 0x10000)
            out.push_back(static_cast<char16_t>(cp));
        else
            out.push_back(0xFFFD);
    }
    return out;
}

// The length field counts characters including the terminator, not bytes: "abc" has length 4 and
// takes 9 bytes narrow, 13 wide. A surrogate pair counts as two.
void DatTableWriter::AppendString(std::vector<uint8_t>& out, const std::string& utf8, bool narrow)
{
    if (narrow)
    {
        // 8-bit characters: the bytes as they are, then the terminator.
        Z_PutLE8(out, 1);
        Z_PutLE32(out, static_cast<uint32_t>(utf8.size() + 1));
        out.insert(out.end(), utf8.begin(), utf8.end());
        Z_PutLE8(out, 0);
        return;
    }
    const std::u16string wide = Z_Utf8ToUtf16(utf8);
    Z_PutLE8(out, 0);
    Z_PutLE32(out, static_cast<uint32_t>(wide.size() + 1));
    for (char16_t ch : wide)
        Z_PutLE16(out, ch);
    Z_PutLE16(out, 0);
}

// Length 0 and no terminator, unlike the empty string from AppendString, which has length 1.
void DatTableWriter::AppendUnassignedString(std::vector<uint8_t>& out)
{
    Z_PutLE8(out, 0);
    Z_PutLE32(out, 0);
}

int DatTableWriter::AddTable(const std::string& name, const std::vector<DatColumnDef>& columns)
{
    Table t;
    t.name = name;
    t.columns = columns;
    m_Tables.push_back(std::move(t));
    return static_cast<int>(m_Tables.size()) - 1;
}

uint32_t DatTableWriter::GetRowCount(int table) const
{
    if (table < 0 || table >= GetTableCount())
        return 0;
    return m_Tables[table].rowCount;
}

// Each case checks the cell before writing, so a refusal leaves the output as it was. The comma in
// the returns sets the error text, then yields false.
bool DatTableWriter::AppendCell(std::vector<uint8_t>& out, uint32_t type, const DatCell& cell)
{
    switch (type)
    {
    case DAT_TYPE_UINT8:
    case DAT_TYPE_BYTE:
        if (cell.kind != DatCell::INT || cell.i < 0 || cell.i > 255)
            return m_Error = "expected an integer 0..255", false;
        Z_PutLE8(out, static_cast<uint32_t>(cell.i));
        return true;
    case DAT_TYPE_CHAR16:
        if (cell.kind == DatCell::TEXT)
        {
            const std::u16string w = Z_Utf8ToUtf16(cell.text);
            // A character above U+FFFF becomes two units and is refused.
            if (w.size() != 1)
                return m_Error = "expected one character", false;
            Z_PutLE16(out, w[0]);
            return true;
        }
        if (cell.kind != DatCell::INT || cell.i < 0 || cell.i > 0xFFFF)
            return m_Error = "expected a character", false;
        Z_PutLE16(out, static_cast<uint32_t>(cell.i));
        return true;
    case DAT_TYPE_INT16:
        // The range covers signed and unsigned spellings: -1 and 65535 both store FF FF.
        if (cell.kind != DatCell::INT || cell.i < -32768 || cell.i > 65535)
            return m_Error = "expected a 16-bit integer", false;
        Z_PutLE16(out, static_cast<uint32_t>(cell.i));
        return true;
    case DAT_TYPE_INT32:
        if (cell.kind == DatCell::BITS)
        {
            Z_PutLE32(out, cell.bits);
            return true;
        }
        if (cell.kind != DatCell::INT || cell.i < std::numeric_limits<int32_t>::min() ||
            cell.i > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
            return m_Error = "expected a 32-bit integer", false;
        Z_PutLE32(out, static_cast<uint32_t>(cell.i));
        return true;
    case DAT_TYPE_FLOAT:
        if (cell.kind == DatCell::BITS)
            Z_PutLE32(out, cell.bits);
        else if (cell.kind == DatCell::REAL)
            Z_PutLE32(out, Z_FloatBits(static_cast<float>(cell.d)));
        else if (cell.kind == DatCell::INT)
            Z_PutLE32(out, Z_FloatBits(static_cast<float>(cell.i)));
        else
            return m_Error = "expected a number", false;
        return true;
    case DAT_TYPE_DOUBLE:
        if (cell.kind == DatCell::REAL)
            Z_PutLE64(out, Z_DoubleBits(cell.d));
        else if (cell.kind == DatCell::INT)
            Z_PutLE64(out, Z_DoubleBits(static_cast<double>(cell.i)));
        else
            return m_Error = "expected a number", false;
        return true;
    case DAT_TYPE_STRING:
        if (cell.kind != DatCell::TEXT)
            return m_Error = "expected a text", false;
        AppendString(out, cell.text, cell.narrow);
        return true;
    default:
        return m_Error = "column type cannot be written", false;
    }
}

bool DatTableWriter::AddRow(int table, const std::vector<DatCell>& cells)
{
    if (table < 0 || table >= GetTableCount())
        return m_Error = "no such table", false;
    Table& t = m_Tables[table];
    if (cells.size() != t.columns.size())
        return m_Error = "wrong number of values", false;
    // Cells are encoded into a scratch row, so a refused cell leaves the table's bytes and row
    // count untouched.
    std::vector<uint8_t> row;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (!AppendCell(row, t.columns[i].type, cells[i]))
        {
            m_Error = "column " + t.columns[i].name + ": " + m_Error;
            return false;
        }
    }
    t.data.insert(t.data.end(), row.begin(), row.end());
    ++t.rowCount;
    return true;
}

// The count is not compared with the bytes; Build writes both as given. A table index out of range
// is ignored without setting the error.
void DatTableWriter::SetRawData(int table, uint32_t rowCount, const std::vector<uint8_t>& bytes)
{
    if (table < 0 || table >= GetTableCount())
        return;
    m_Tables[table].rowCount = rowCount;
    m_Tables[table].data = bytes;
}

std::vector<uint8_t> DatTableWriter::Build() const
{
    // The directory: N, the schema offsets, the data offsets, the names.
    std::vector<uint8_t> names;
    // The names are encoded first because block offsets depend on the directory's size when the
    // directory leads.
    for (const Table& t : m_Tables)
        AppendString(names, t.name);
    // A count word, two 8-byte offsets per table, then the names. One table named "T" gives 4 + 16
    // + 9 = 29, so its blocks start at 49 with the directory first.
    const uint64_t directorySize = 4 + 16 * uint64_t(m_Tables.size()) + names.size();

    // The blocks, placed after the header (and the directory when it comes
    // first).
    const uint64_t blocksStart = 20 + (m_DirectoryFirst ? directorySize : 0);
    std::vector<uint8_t> blocks;
    std::vector<uint64_t> schemaOffsets, dataOffsets;
    for (const Table& t : m_Tables)
    {
        schemaOffsets.push_back(blocksStart + blocks.size());
        Z_PutLE32(blocks, static_cast<uint32_t>(t.columns.size()));
        for (const DatColumnDef& c : t.columns)
            Z_PutLE32(blocks, c.type);
        for (const DatColumnDef& c : t.columns)
            AppendString(blocks, c.name);
        // Offsets count from the start of the file; this one points at the row count, not at the
        // first row.
        dataOffsets.push_back(blocksStart + blocks.size());
        Z_PutLE32(blocks, t.rowCount);
        blocks.insert(blocks.end(), t.data.begin(), t.data.end());
    }
    std::vector<uint8_t> directory;
    Z_PutLE32(directory, static_cast<uint32_t>(m_Tables.size()));
    for (uint64_t o : schemaOffsets)
        Z_PutLE64(directory, o);
    for (uint64_t o : dataOffsets)
        Z_PutLE64(directory, o);
    directory.insert(directory.end(), names.begin(), names.end());

    std::vector<uint8_t> out;
    Z_PutLE32(out, m_Version);
    Z_PutLE64(out, m_Reserved);
    // Where the directory begins; 20 is the header itself: 4 version, 8 reserved and 8 for this
    // field.
    Z_PutLE64(out, m_DirectoryFirst ? 20 : 20 + blocks.size());
    if (m_DirectoryFirst)
        out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), blocks.begin(), blocks.end());
    if (!m_DirectoryFirst)
        out.insert(out.end(), directory.begin(), directory.end());
    return out;
}

// The target is touched only by the rename, after a complete write and close, so an earlier
// failure leaves an existing file as it was.
bool DatTableWriter::SaveFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close runs even after a short write, and its result counts because buffered bytes may
    // fail to be written only here.
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}
