/*
 * Turns text sources, one per game-data table, into the bytes of a single table file.
 * GdcCompileFolder reads the ".txt" files of a folder into a map keyed by table name and passes it
 * to GdcCompile, which visits the directory places in order. For each table it has ParseSource
 * split the text into statements, tokens and typed cells, lays the written values over the
 * defaults for every id, and hands the rows to a DatTableWriter. The first error stops the work,
 * and its message gains the column, line and table name on the way up.
 */
#include "Tools/GameDataCompiler/GameDataCompiler.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "Platform/PlatFile.h"
#include "z_standard/Z_TableWriter.h"

namespace {

// Includes the table list with DAT_TABLE defined so that each entry becomes a push_back. The #
// operator turns the bare table name into a string, which is why callers add the "Data_" prefix
// themselves.
std::vector<GdcTableSpec> BuildTableList()
{
    std::vector<GdcTableSpec> list;
#define DAT_TABLE(number, name, index, bound, accessor, layout) \
    list.push_back(GdcTableSpec{number, #name, index, bound, accessor, layout});
#include "Data/DatTableList.inc"
#undef DAT_TABLE
    return list;
}

// One piece of a statement. TEXT holds the content of a quoted text with its escapes already
// resolved, so kind is the one thing that tells the text "5" from the number 5.
struct Token
{
    enum Kind { WORD, TEXT, EQUALS } kind;
    std::string text;
};

// Splits a statement into words, quoted texts and '='.
bool Tokenize(const std::string& s, std::vector<Token>& out, std::string& error)
{
    size_t i = 0;
    while (i < s.size())
    {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            ++i;
        }
        else if (c == '=')
        {
            out.push_back({Token::EQUALS, "="});
            ++i;
        }
        else if (c == '"')
        {
            std::string text;
            ++i;
            bool closed = false;
            while (i < s.size())
            {
                char d = s[i++];
                if (d == '"')
                {
                    closed = true;
                    break;
                }
                if (d == '\\')
                {
                    // A backslash as the last character leaves the loop with closed still false,
                    // so it is reported as a missing quote.
                    if (i >= s.size())
                        break;
                    char e = s[i++];
                    switch (e)
                    {
                    case 'n': text += '\n'; break;
                    case 't': text += '\t'; break;
                    case '\\': text += '\\'; break;
                    case '"': text += '"'; break;
                    default: error = std::string("unknown escape \\") + e; return false;
                    }
                }
                else
                {
                    text += d;
                }
            }
            if (!closed)
            {
                error = "text without its closing quote";
                return false;
            }
            out.push_back({Token::TEXT, text});
        }
        else
        {
            // The character at i is no separator here, so the word is at least one character long
            // and the outer loop advances. Stopping at '=' and '"' lets C3=5 and C3 = 5 give the
            // same three tokens.
            size_t j = i;
            while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '=' && s[j] != '"' &&
                   s[j] != '\r' && s[j] != '\n')
                ++j;
            out.push_back({Token::WORD, s.substr(i, j - i)});
            i = j;
        }
    }
    return true;
}

// Reads an optional sign, then decimal or 0x digits, with a magnitude of at most 0xFFFFFFFF; v is
// written only on success. The range is wider than 32 signed bits so that MakeCell can apply the
// limits of each column type.
bool ParseInteger(const std::string& w, int64_t& v)
{
    if (w.empty() || w.size() > 24)
        return false;
    const char* p = w.c_str();
    bool neg = false;
    if (*p == '-' || *p == '+')
        neg = (*p++ == '-');
    // The base is chosen here and not by strtoull, so a leading zero does not mean octal: 010 is
    // ten.
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        base = 16;
        p += 2;
    }
    if (!*p)
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long u = std::strtoull(p, &end, base);
    // strtoull accepts a sign of its own, so a second one must be refused here; otherwise -+5
    // would pass as -5.
    if (errno || *end || (*p == '-' || *p == '+') || u > 0xFFFFFFFFull)
        return false;
    v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
    return true;
}

// The whole word must be consumed. strtod also accepts inf and nan, and sets errno for a value
// beyond a double such as 1e999, which is refused.
bool ParseReal(const std::string& w, double& v)
{
    if (w.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtod(w.c_str(), &end);
    return !errno && !*end;
}

// Accepts the id names, C12 or plain 12, and returns -1 for anything else or for a column past the
// layout. The limit of four digits keeps atoi within range. C0 also gives 0, which ParseSource
// refuses like the id.
int ColumnFromName(const std::string& name, int columnCount)
{
    std::string digits;
    if (name == "Id" || name == "id" || name == "ID")
        return 0;
    if (!name.empty() && (name[0] == 'C' || name[0] == 'c'))
        digits = name.substr(1);
    else
        digits = name;
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int col = std::atoi(digits.c_str());
    return col < columnCount ? col : -1;
}

// Makes the cell for one value written in the source.
bool MakeCell(char letter, const Token& value, DatCell& cell, std::string& error)
{
    if (letter == 'S')
    {
        // The comma form used for failures here and below assigns the message, then returns false.
        if (value.kind != Token::TEXT)
            return error = "expected a quoted text", false;
        cell = DatCell::Text(value.text);
        return true;
    }
    if (value.kind != Token::WORD)
        return error = "expected a number", false;
    int64_t i = 0;
    double d = 0.0;
    // The integer reading goes first and the real one is tried only when it fails. Digits beyond
    // 0xFFFFFFFF therefore count as a real, which the I, U and B columns refuse.
    bool isInt = ParseInteger(value.text, i);
    bool isReal = !isInt && ParseReal(value.text, d);
    if (!isInt && !isReal)
        return error = "not a number: " + value.text, false;
    // A real stored as a float must fit one (no silent change to infinity).
    if (isReal && (letter == 'F' || letter == 'X') && std::isfinite(d) &&
        std::fabs(d) > static_cast<double>(FLT_MAX))
        return error = "outside the range of a float: " + value.text, false;
    switch (letter)
    {
    case 'I':
        if (!isInt || i < INT32_MIN || i > INT32_MAX)
        {
            // Hex text names the bit pattern, so 0xFFFFFFFF is -1.
            if (isInt && value.text.find_first_of("xX") != std::string::npos && i >= 0)
            {
                cell = DatCell::Bits(static_cast<uint32_t>(i));
                return true;
            }
            return error = "expected a signed 32-bit integer: " + value.text, false;
        }
        cell = DatCell::Int(i);
        return true;
    case 'U':
        if (!isInt || i < 0 || i > static_cast<int64_t>(UINT32_MAX))
            return error = "expected an unsigned 32-bit integer: " + value.text, false;
        cell = DatCell::Int(i);
        return true;
    // An X cell keeps 32 raw bits, and the way the number is written decides which: 1 stores the
    // integer 0x00000001, while 1.0 stores the float pattern 0x3F800000.
    case 'X':
        if (isReal)
        {
            float f = static_cast<float>(d);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            cell = DatCell::Bits(bits);
            return true;
        }
        // Both signed and unsigned spellings are allowed, so -1 and 0xFFFFFFFF store the same
        // bits.
        if (i < INT32_MIN || i > static_cast<int64_t>(UINT32_MAX))
            return error = "expected a 32-bit value: " + value.text, false;
        cell = DatCell::Bits(static_cast<uint32_t>(i));
        return true;
    case 'F':
        cell = isInt ? DatCell::Real(static_cast<double>(i)) : DatCell::Real(d);
        return true;
    case 'B':
        if (!isInt || i < 0 || i > 255)
            return error = "expected an integer 0..255: " + value.text, false;
        cell = DatCell::Int(i);
        return true;
    default:
        return error = "bad layout", false;
    }
}

// The value of a column that neither a default nor a row statement sets. The cell kinds agree with
// those MakeCell produces; I, U and B share the integer zero.
DatCell DefaultCell(char letter)
{
    switch (letter)
    {
    case 'S': return DatCell::Text("");
    case 'F': return DatCell::Real(0.0);
    case 'X': return DatCell::Bits(0);
    default: return DatCell::Int(0);
    }
}

// Ordering of the loader's string comparison: 16-bit code units with A-Z
// folded to a-z.
bool FoldedLess(const std::u16string& a, const std::u16string& b)
{
    // Folding to lower case matters for characters between the two alphabets: '_' (0x5F) comes
    // before 'B' because B is compared as 'b' (0x62). If one text is the start of the other, the
    // shorter comes first.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// What one source says, not yet merged. defaults has one cell per layout column, including a slot
// for the id. Row values stay apart as written, so a default statement also reaches rows placed
// above it, and a column given twice in a row takes the later value.
struct SourceRows
{
    std::vector<DatCell> defaults;
    std::map<int, std::vector<std::pair<int, DatCell>>> rows; // id -> (column, value)
};

// Works in two passes: lines are first joined into statements, then each statement is tokenized
// and stored. An empty text is valid and leaves only the type defaults.
bool ParseSource(const GdcTableSpec& spec, const std::string& text, SourceRows& out,
                 std::string& error)
{
    const std::string layout = spec.layout;
    const int columns = static_cast<int>(layout.size());
    out.defaults.clear();
    for (char letter : layout)
        out.defaults.push_back(DefaultCell(letter));

    // Gather statements with their first line numbers.
    std::vector<std::pair<int, std::string>> statements;
    size_t pos = 0;
    int lineNo = 0;
    // The bound includes text.size() so that an empty text or one ending in a newline still makes
    // a last pass, which ends at one of the two breaks.
    while (pos <= text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        size_t first = line.find_first_not_of(" \t\r");
        // Blank and '#' lines are dropped without ending the statement, so indented lines after
        // them still continue it. A '#' later in a line is ordinary text.
        if (first == std::string::npos || line[first] == '#')
        {
            if (end == text.size())
                break;
            continue;
        }
        // An indented line continues the statement before it; the added space keeps the last word
        // of one line from running into the next. Indentation on the very first statement has
        // nothing to continue and is ignored.
        if (first > 0 && !statements.empty())
            statements.back().second += " " + line;
        else
            statements.push_back({lineNo, line});
        if (end == text.size())
            break;
    }

    for (const auto& st : statements)
    {
        const std::string where = "line " + std::to_string(st.first) + ": ";
        std::vector<Token> tokens;
        std::string terr;
        if (!Tokenize(st.second, tokens, terr))
            return error = where + terr, false;
        size_t t = 0;
        bool isDefault = false;
        int64_t id = 0;
        // tokens[0] exists because each gathered statement holds a non-blank character, from which
        // Tokenize makes a token or fails.
        if (tokens[0].kind == Token::WORD && tokens[0].text == "default")
        {
            isDefault = true;
            t = 1;
        }
        else if (tokens[0].kind == Token::WORD && tokens[0].text == "row")
        {
            if (tokens.size() < 2 || tokens[1].kind != Token::WORD || !ParseInteger(tokens[1].text, id))
                return error = where + "expected: row <id>", false;
            if (id < 0 || id >= spec.idBound)
                return error = where + "id " + std::to_string(id) + " outside 0.." +
                               std::to_string(spec.idBound - 1),
                       false;
            if (out.rows.count(static_cast<int>(id)))
                return error = where + "row " + std::to_string(id) + " given twice", false;
            // Creates the entry even when no columns follow, so that a bare "row 5" is also caught
            // if row 5 is given again.
            out.rows[static_cast<int>(id)];
            t = 2;
        }
        else
        {
            return error = where + "expected 'row' or 'default'", false;
        }
        // Each assignment is three tokens: column, '=' and value. The kind of the value is left to
        // MakeCell, since it depends on the column's layout letter.
        for (; t < tokens.size(); t += 3)
        {
            if (t + 2 >= tokens.size())
                return error = where + "expected: column=value", false;
            if (tokens[t].kind != Token::WORD || tokens[t + 1].kind != Token::EQUALS)
                return error = where + "expected: column=value", false;
            int col = ColumnFromName(tokens[t].text, columns);
            if (col < 0)
                return error = where + "no column " + tokens[t].text, false;
            if (col == 0)
                return error = where + "the id is given after 'row'", false;
            DatCell cell;
            std::string cerr;
            if (!MakeCell(layout[col], tokens[t + 2], cell, cerr))
                return error = where + GdcColumnName(col) + ": " + cerr, false;
            if (isDefault)
                out.defaults[col] = cell;
            else
                out.rows[static_cast<int>(id)].push_back({col, cell});
        }
    }
    return true;
}

std::string FillerName(int index, const std::vector<GdcTableSpec>& tables)
{
    // Named after the table before it, so the directory stays in name order.
    const GdcTableSpec* before = nullptr;
    for (const GdcTableSpec& t : tables)
        if (t.directoryIndex < index && (!before || t.directoryIndex > before->directoryIndex))
            before = &t;
    // The number is the distance from the preceding table: with the nearest one at place 2, places
    // 3 and 4 end in _Reserved1 and _Reserved2. With no table before it, counting starts from -1,
    // so place 0 gets 1.
    int n = index - (before ? before->directoryIndex : -1);
    return std::string("Data_") + (before ? before->name : "") + "_Reserved" + std::to_string(n);
}

} // namespace

// The list is built on the first call and not changed afterwards, so pointers into it, such as
// those GdcFindTable returns, stay valid for the rest of the run.
const std::vector<GdcTableSpec>& GdcTables()
{
    static const std::vector<GdcTableSpec> tables = BuildTableList();
    return tables;
}

// Matches the full name exactly, case and "Data_" prefix included, and returns null when there is
// no such table.
const GdcTableSpec* GdcFindTable(const std::string& fullName)
{
    for (const GdcTableSpec& t : GdcTables())
        if (fullName == std::string("Data_") + t.name)
            return &t;
    return nullptr;
}

// A hand-kept list that GdcCompile does not read: it puts fillers wherever the table list leaves a
// gap. A table added at one of these places needs its number removed here.
const std::vector<int>& GdcFillerIndices()
{
    static const std::vector<int> fillers = {3, 4, 7, 8, 22, 30, 31, 35, 36,
                                             37, 38, 42, 47, 55, 56, 68, 69};
    return fillers;
}

// I, U and X all become 32-bit integer columns; the float patterns of an X cell fit there because
// only the bits are stored.
uint32_t GdcColumnType(char letter)
{
    switch (letter)
    {
    case 'F': return DAT_TYPE_FLOAT;
    case 'B': return DAT_TYPE_UINT8;
    case 'S': return DAT_TYPE_STRING;
    default: return DAT_TYPE_INT32;
    }
}

// The inverse of ColumnFromName, so names in error messages can be used as they stand in a source.
std::string GdcColumnName(int column)
{
    return column == 0 ? std::string("Id") : "C" + std::to_string(column);
}

// Writes out only after every table has succeeded; on failure it keeps its old content and error
// says why.
bool GdcCompile(const std::map<std::string, std::string>& sources, std::vector<uint8_t>& out,
                std::string& error)
{
    const std::vector<GdcTableSpec>& tables = GdcTables();
    // Checked before any work, because the loop below looks sources up by table name and would
    // silently pass over a misspelt one.
    for (const auto& s : sources)
        if (!GdcFindTable(s.first))
            return error = "no game-data table named " + s.first, false;

    // Directory places: table specs by index, fillers elsewhere.
    std::vector<const GdcTableSpec*> byIndex(GDC_DIRECTORY_SIZE, nullptr);
    // Each directoryIndex must lie within 0..GDC_DIRECTORY_SIZE - 1, as the vector access is
    // unchecked.
    for (const GdcTableSpec& t : tables)
        byIndex[t.directoryIndex] = &t;

    DatTableWriter writer;
    for (int index = 0; index < GDC_DIRECTORY_SIZE; ++index)
    {
        const GdcTableSpec* spec = byIndex[index];
        if (!spec)
        {
            // A filler has an Id column and no rows; it keeps the tables after it at their fixed
            // directory places.
            writer.AddTable(FillerName(index, tables), {{"Id", DAT_TYPE_INT32}});
            continue;
        }
        const std::string fullName = std::string("Data_") + spec->name;
        const std::string layout = spec->layout;
        std::vector<DatColumnDef> cols;
        for (size_t c = 0; c < layout.size(); ++c)
            cols.push_back({GdcColumnName(static_cast<int>(c)), GdcColumnType(layout[c])});
        int table = writer.AddTable(fullName, cols);

        SourceRows src;
        auto it = sources.find(fullName);
        std::string perr;
        // A table without a source is parsed as empty text, so it still gets all its rows, filled
        // with defaults.
        if (!ParseSource(*spec, it == sources.end() ? std::string() : it->second, src, perr))
            return error = fullName + ": " + perr, false;

        std::vector<std::vector<DatCell>> rows;
        // Every id below idBound gets a row whether the source names it or not. With a bound of 3
        // and only row 1 written, rows 0 and 2 are pure defaults.
        for (int id = 0; id < spec->idBound; ++id)
        {
            std::vector<DatCell> row = src.defaults;
            // Set after the defaults are copied, since slot 0 holds only a placeholder there.
            row[0] = DatCell::Int(id);
            auto r = src.rows.find(id);
            if (r != src.rows.end())
                for (const auto& cv : r->second)
                    row[cv.first] = cv.second;
            rows.push_back(std::move(row));
        }
        const std::string name = spec->name;
        if (name == "Textures" || name == "TerrainTextures" || name == "UVAs")
        {
            // These tables are ordered by the text in column 1 instead of by id, in the loader's
            // comparison order, so a row's position no longer equals its id. The stable sort keeps
            // rows whose names compare equal in id order, which makes the output repeatable.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const std::vector<DatCell>& a, const std::vector<DatCell>& b) {
                                 return FoldedLess(Z_Utf8ToUtf16(a[1].text), Z_Utf8ToUtf16(b[1].text));
                             });
        }
        for (const auto& row : rows)
            if (!writer.AddRow(table, row))
                return error = fullName + ": " + writer.Error(), false;
    }
    out = writer.Build();
    return true;
}

// The file name without ".txt" must be the full table name, "Data_" included, or GdcCompile
// refuses it.
bool GdcCompileFolder(const std::string& folder, std::vector<uint8_t>& out, std::string& error)
{
    std::map<std::string, std::string> sources;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return error = "cannot open folder " + folder, false;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
    {
        std::string n = e->d_name;
        // The length test skips a file named just ".txt", which would give an empty table name.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
            names.push_back(n);
    }
    closedir(dir);
    // readdir returns names in no fixed order; sorting makes the first unreadable file reported
    // the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
    {
        const std::string path = folder + "/" + n;
        // A read that broke off would compile a cut-down source without a word.
        std::string text;
        if (Plat_ReadHostFile(path.c_str(), &text) != PLAT_HOST_READ_OK)
            return error = "cannot read " + path, false;
        sources[n.substr(0, n.size() - 4)] = text;
    }
    return GdcCompile(sources, out, error);
}
