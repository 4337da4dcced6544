/*
 * Turns the text of a table source into the binary table image and writes it to disk. Compile runs
 * ParseSource and hands its entries to BuildTable; CompileFile wraps Compile between reading the
 * source and writing the output. Nothing is written until the whole source has parsed, so a bad
 * line leaves an existing output file alone. Failures travel back as false plus a message that
 * gains context on the way up: the parser adds the line number, CompileFile the path.
 */
#include "Tools/TextTableCompiler/TextTableCompiler.h"

#include "Platform/PlatFile.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "z_standard/Z_ByteOrder.h"

#include <cstdio>
#include <set>

namespace TextTableCompiler {

namespace {

// Returns false in every case, so a caller can report and leave in one statement. A null error
// drops the message but not the failure.
bool Fail(std::string* error, size_t line, const std::string& message)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + message;
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ParseSource(const std::string& source, std::vector<Entry>* entries, std::string* error)
{
    // Cleared before parsing, so after a failure the vector holds just the entries that came
    // before the bad line.
    entries->clear();
    std::set<uint32_t> seen;
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(pos, end - pos);
        // Without a final newline, end is the source size and pos moves past it, which ends the
        // loop.
        pos = end + 1;
        ++lineNo;
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        // Trimming comes before the escapes are decoded, so an escaped \t at the end of a text
        // survives while a real tab there is dropped.
        while (!line.empty() && (line.back() == '\r' || IsBlank(line.back())))
            line.pop_back();
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        // '#' starts a comment only as the first non-blank character; "5 # a" is entry 5 with the
        // text "# a".
        if (i == line.size() || line[i] == '#')
            continue;

        // The id.
        uint64_t id = 0;
        int base = 10;
        if (line.compare(i, 2, "0x") == 0 || line.compare(i, 2, "0X") == 0) {
            base = 16;
            i += 2;
        }
        const size_t digitsAt = i;
        for (; i < line.size() && !IsBlank(line[i]); ++i) {
            const char c = line[i];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                return Fail(error, lineNo, "the id is not a number");
            id = id * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            // Checked after each digit, so the 64-bit value can't wrap however long the id is:
            // 4294967295 passes, 4294967296 is refused.
            if (id > 0xFFFFFFFFu)
                return Fail(error, lineNo, "the id does not fit in 32 bits");
        }
        // Catches a bare "0x", where no digit follows the prefix.
        if (i == digitsAt)
            return Fail(error, lineNo, "the id is missing");
        while (i < line.size() && IsBlank(line[i]))
            ++i;

        // The text with its escapes.
        std::string text;
        for (; i < line.size(); ++i) {
            if (line[i] != '\\') {
                text += line[i];
                continue;
            }
            if (++i == line.size())
                return Fail(error, lineNo, "a backslash ends the line");
            switch (line[i]) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case '\\': text += '\\'; break;
            default: return Fail(error, lineNo, std::string("unknown escape \\") + line[i]);
            }
        }
        // Compares values, not spellings: "16" and "0x10" collide.
        if (!seen.insert(static_cast<uint32_t>(id)).second)
            return Fail(error, lineNo, "id " + std::to_string(id) + " given twice");
        entries->push_back({static_cast<uint32_t>(id), ArchivePacker::ToUtf16(text)});
    }
    return true;
}

// Takes the entries as they come, duplicates included; uniqueness is checked by ParseSource alone.
std::vector<uint8_t> BuildTable(const std::vector<Entry>& entries, uint32_t marker)
{
    std::vector<uint8_t> out;
    Z_PutLE32(out, marker);
    Z_PutLE32(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        Z_PutLE32(out, e.m_Id);
        out.push_back(0);  // 16-bit characters follow
        // Counts 16-bit units plus the terminator: "ab" gives 3, an empty text 1.
        Z_PutLE32(out, static_cast<uint32_t>(e.m_Text.size() + 1));
        for (char16_t c : e.m_Text) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

bool Compile(const std::string& source, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<Entry> entries;
    if (!ParseSource(source, &entries, error))
        return false;
    *out = BuildTable(entries);
    return true;
}

bool CompileFile(const std::string& sourcePath, const std::string& outputPath, std::string* error)
{
    // A read error (a folder named like a source) is a result to report.
    std::string source;
    const PlatHostReadResult read = Plat_ReadHostFile(sourcePath.c_str(), &source);
    if (read != PLAT_HOST_READ_OK) {
        if (error != nullptr)
            *error = (read == PLAT_HOST_READ_CANNOT_OPEN ? "cannot open " : "cannot read ") + sourcePath;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!Compile(source, &bytes, error)) {
        if (error != nullptr)
            *error = sourcePath + ": " + *error;
        return false;
    }
    if (!Plat_WriteFileAtomically(outputPath.c_str(), bytes.data(), bytes.size())) {
        if (error != nullptr)
            *error = "cannot write " + outputPath;
        return false;
    }
    return true;
}

}  // namespace TextTableCompiler
