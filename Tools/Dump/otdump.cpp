// otdump: prints the tables of a typed-table file (such as the game-data
// file) or the directory of a data archive, for debugging.
//
//     otdump [-t table] [-n rows] [-s] file
//
// An archive is listed entry by entry: its path, its unpacked size, and
// whether it can be read (a compressed entry whose data or CRC is damaged
// cannot).
//   -t table   only the table of that name (compared without regard to case)
//   -n rows    at most that many rows per table (default: all)
//   -s         only the directory and the schemas, no rows
//
// Every count and length is checked against the bytes that remain; a
// damaged file is reported where it breaks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/ToolArgs/ToolArgs.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_String.h"

const char kToolUsage[] = "usage: otdump [-t table] [-n rows] [-s] file\n";

namespace {

// A bounds-checked reader over the file's bytes, which it does not own. pos never exceeds size, so
// size - pos cannot wrap; each read that returns false means the bytes ran out.
struct Cursor
{
    const uint8_t* data;
    size_t size;
    size_t pos;

    bool Seek(uint64_t p)
    {
        // Compared in 64 bits before narrowing, since offsets in the file are 64-bit. The end
        // itself is allowed; the next read there fails.
        if (p > size)
            return false;
        pos = static_cast<size_t>(p);
        return true;
    }
    bool Bytes(void* out, size_t n)
    {
        // Tested against what remains, because pos + n could overflow. A failed read leaves the
        // position alone.
        if (n > size - pos)
            return false;
        std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool U16(uint16_t& v)
    {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        // Put together byte by byte, low byte first, so the result does not depend on the host's
        // byte order.
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint32_t lo, hi;
        if (!U32(lo) || !U32(hi))
            return false;
        v = uint64_t(lo) | uint64_t(hi) << 32;
        return true;
    }
    // A string record as UTF-8.
    bool Str(std::string& out)
    {
        // A flag byte and a 32-bit length come first. A nonzero flag means that many single bytes,
        // zero means that many 16-bit units; in both the text ends at the first zero.
        uint8_t flag;
        uint32_t len;
        out.clear();
        if (!U8(flag) || !U32(len))
            return false;
        if (flag != 0)
        {
            if (len > size - pos)
                return false;
            for (uint32_t i = 0; i < len && data[pos + i]; ++i)
                out += static_cast<char>(data[pos + i]);
            // Skips the full length even when the text ended early at a zero, so the next record
            // is found.
            pos += len;
            return true;
        }
        // Halving what remains avoids doubling the length, which would wrap: 0x80000000 * 2 is 0
        // in 32 bits.
        if (len > (size - pos) / 2)
            return false;
        std::u16string w;
        for (uint32_t i = 0; i < len; ++i)
        {
            uint16_t c = 0;
            // Cannot fail, as the length was checked above.
            U16(c);
            w += static_cast<char16_t>(c);
        }
        size_t z = w.find(u'\0');
        if (z != std::u16string::npos)
            w.resize(z);
        for (size_t i = 0; i < w.size(); ++i)
        {
            uint32_t c = w[i];
            // A high and a low surrogate make one character: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600. A half without its partner becomes U+FFFD.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
                ++i;
            }
            else if (c >= 0xD800 && c < 0xE000)
                c = 0xFFFD;
            // Encodes as one to four UTF-8 bytes, six bits in each trailing byte: U+00E9 becomes
            // C3 A9.
            if (c < 0x80)
                out += static_cast<char>(c);
            else if (c < 0x800)
            {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            else if (c < 0x10000)
            {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            else
            {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return true;
    }
};

// Indexed by the type code in the schema, so the order must match the cases in Value.
const char* TypeName(uint32_t t)
{
    static const char* names[] = {"u8", "char16", "byte", "s16", "s32", "f32", "f64", "string"};
    return t < 8 ? names[t] : "?";
}

// Escapes quotes, backslashes, newlines and tabs so that a string cell can be told from its
// neighbours and a newline does not split the row; other bytes pass unchanged.
std::string Quote(const std::string& s)
{
    std::string q = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            q += '\\', q += c;
        else if (c == '\n')
            q += "\\n";
        else if (c == '\t')
            q += "\\t";
        else
            q += c;
    }
    return q + "\"";
}

// Reads one cell and leaves the cursor at the next. False means the bytes ran out or the type is
// unknown; an unknown type has no known width, so the cells after it cannot be found either.
bool Value(Cursor& c, uint32_t type, std::string& text)
{
    char buf[64];
    switch (type)
    {
    case 0:
    case 2: {
        uint8_t v;
        if (!c.U8(v))
            return false;
        std::snprintf(buf, sizeof buf, "%u", v);
        break;
    }
    case 1: {
        uint16_t v;
        if (!c.U16(v))
            return false;
        // Printable ASCII is shown as a character, the rest as a code: 0x41 prints 'A' and 0x00E9
        // prints U+00E9.
        if (v >= 0x20 && v < 0x7F)
            std::snprintf(buf, sizeof buf, "'%c'", static_cast<char>(v));
        else
            std::snprintf(buf, sizeof buf, "U+%04X", v);
        break;
    }
    case 3: {
        uint16_t v;
        if (!c.U16(v))
            return false;
        // Read unsigned and reinterpreted, so 0xFFFF prints as -1.
        std::snprintf(buf, sizeof buf, "%d", static_cast<int16_t>(v));
        break;
    }
    case 4: {
        uint32_t v;
        if (!c.U32(v))
            return false;
        std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
        break;
    }
    case 5: {
        uint32_t v;
        if (!c.U32(v))
            return false;
        float f;
        std::memcpy(&f, &v, 4);
        // Nine significant digits are enough to tell any two floats apart; the f64 case needs
        // seventeen.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
        break;
    }
    case 6: {
        uint64_t v;
        if (!c.U64(v))
            return false;
        double d;
        std::memcpy(&d, &v, 8);
        std::snprintf(buf, sizeof buf, "%.17g", d);
        break;
    }
    case 7: {
        std::string s;
        if (!c.Str(s))
            return false;
        // Set directly, since a string can be longer than the 64-byte buffer.
        text = Quote(s);
        return true;
    }
    default:
        return false;
    }
    text = buf;
    return true;
}

// Folds only A to Z, by adding 32 to reach the lower-case letter; bytes of other UTF-8 characters
// must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Callback for EnumerateEntries; user must be the vector of paths that DumpArchive passes along.
void CollectPath(const Z_String& path, void* user)
{
    static_cast<std::vector<Z_String>*>(user)->push_back(path);
}

// Lists the archive's entries; false when the bytes are not an archive.
bool DumpArchive(const std::vector<uint8_t>& bytes)
{
    // OpenBlock takes a 32-bit size, so a larger file would be cut by the cast. Returning false
    // makes main go on to read the bytes as a typed-table file.
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu)
        return false;
    Z_Archive archive;
    if (!archive.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    std::vector<Z_String> paths;
    archive.EnumerateEntries(CollectPath, &paths, true);
    std::printf("data archive, %u entries\n", archive.GetEntryCount());
    for (const Z_String& path : paths)
    {
        Z_EntryHandle entry = archive.OpenEntry(path);
        uint32_t size = 0;
        if (entry && archive.GetEntrySize(entry, &size))
            std::printf("  %10u  %s\n", size, path.GetUtf8().c_str());
        else
            std::printf("  %10s  %s\n", "unreadable", path.GetUtf8().c_str());
        // An entry that opened but gave no size is listed as unreadable and still has to be
        // closed.
        if (entry)
            archive.CloseEntry(entry);
    }
    archive.Close();
    return true;
}

int Usage()
{
    std::fputs(kToolUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    std::string only;
    // A negative limit means all rows.
    long maxRows = -1;
    bool schemaOnly = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        // An option that lacks its value fails this test and falls through to the usage message,
        // as does a second file name.
        if (!std::strcmp(argv[i], "-t") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "-n") && i + 1 < argc)
            maxRows = std::strtol(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "-s"))
            schemaOnly = true;
        else if (argv[i][0] == '-' || path)
            return Usage();
        else
            path = argv[i];
    }
    if (!path)
        return Usage();

    FILE* f = std::fopen(path, "rb");
    if (!f)
    {
        std::fprintf(stderr, "otdump: cannot open %s\n", path);
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);

    // The archive is tried first; it prints nothing when it declines, so the typed-table output
    // below starts clean.
    if (DumpArchive(bytes))
        return 0;

    Cursor c{bytes.data(), bytes.size(), 0};
    uint32_t version;
    uint64_t reserved, dirOffset;
    if (!c.U32(version) || !c.U64(reserved) || !c.U64(dirOffset))
    {
        std::fprintf(stderr, "otdump: %s: short header\n", path);
        return 1;
    }
    uint32_t n;
    // Each table needs two 8-byte offsets in the directory, so 160 remaining bytes allow at most
    // 10 tables. This bounds the vectors below before a damaged count can size them.
    if (!c.Seek(dirOffset) || !c.U32(n) || n > (c.size - c.pos) / 16)
    {
        std::fprintf(stderr, "otdump: %s: bad table directory\n", path);
        return 1;
    }
    std::printf("typed-table file, version %u, %u tables, directory at %llu\n", version, n,
                static_cast<unsigned long long>(dirOffset));
    // The directory is three lists one after the other, not one record per table: all schema
    // offsets, all data offsets, then all names.
    std::vector<uint64_t> schema(n), data(n);
    std::vector<std::string> names(n);
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i)
        ok = c.U64(schema[i]);
    for (uint32_t i = 0; i < n && ok; ++i)
        ok = c.U64(data[i]);
    for (uint32_t i = 0; i < n && ok; ++i)
        ok = c.Str(names[i]);
    if (!ok)
    {
        std::fprintf(stderr, "otdump: %s: directory cut short\n", path);
        return 1;
    }

    int status = 0;
    for (uint32_t t = 0; t < n; ++t)
    {
        if (!only.empty() && !EqualNoCase(only, names[t]))
            continue;
        std::printf("\n[%u] %s\n", t, names[t].c_str());
        uint32_t k;
        // A column takes at least 9 bytes: a 4-byte type and a name record of a flag byte and a
        // 4-byte length.
        if (!c.Seek(schema[t]) || !c.U32(k) || k > (c.size - c.pos) / 9)
        {
            std::printf("  bad schema block at %llu\n", static_cast<unsigned long long>(schema[t]));
            status = 1;
            // Tables are found by their own offsets, so the rest can still be printed; the status
            // keeps the failure for the exit code.
            continue;
        }
        std::vector<uint32_t> types(k);
        std::vector<std::string> cols(k);
        // All column types come before all column names.
        for (uint32_t i = 0; i < k && ok; ++i)
            ok = c.U32(types[i]);
        for (uint32_t i = 0; i < k && ok; ++i)
            ok = c.Str(cols[i]);
        uint32_t rows = 0;
        if (!ok || !c.Seek(data[t]) || !c.U32(rows))
        {
            std::printf("  schema or data block cut short\n");
            status = 1;
            // The flag is shared by every table, so it is set again or the next one would skip its
            // schema loops.
            ok = true;
            continue;
        }
        std::printf("  %u columns, %u rows\n  columns:", k, rows);
        for (uint32_t i = 0; i < k; ++i)
            std::printf(" %s:%s", cols[i].c_str(), TypeName(types[i]));
        std::printf("\n");
        // Rows without columns hold nothing to print, however many are claimed.
        if (schemaOnly || k == 0)
            continue;
        uint32_t shown = rows;
        if (maxRows >= 0 && static_cast<unsigned long>(maxRows) < rows)
            shown = static_cast<uint32_t>(maxRows);
        // A damaged row ends the table: the rest cannot be found. (Stopping by
        // setting the row number to the count would wrap to 0 when the file
        // claims 2^32 - 1 rows.)
        bool damaged = false;
        for (uint32_t r = 0; r < shown && !damaged; ++r)
        {
            std::string line = "  ";
            for (uint32_t i = 0; i < k; ++i)
            {
                std::string v;
                if (!Value(c, types[i], v))
                {
                    // The cells already read are printed in front of the mark, which shows how far
                    // the row got.
                    std::printf("%s <row %u column %u unreadable>\n", line.c_str(), r, i);
                    status = 1;
                    damaged = true;
                    break;
                }
                line += (i ? " " : "") + v;
                if (i + 1 == k)
                    std::printf("%s\n", line.c_str());
            }
        }
        // Counts the rows held back by -n, not those lost to damage: 10 rows with -n 3 print "7
        // more rows".
        if (shown < rows)
            std::printf("  ... %u more rows\n", rows - shown);
    }
    return status;
}
