// Compiler of text tables: a plain-text source, one entry per line, into the
// binary text-table file the game reads.
//
// Source lines (UTF-8):
//   <id> <text>     the id in decimal (or 0x hexadecimal), blanks, the text
//   # comment       ignored, as are blank lines
// In the text, \n, \t and \\ stand for a line break, a tab and a backslash;
// blanks after the id are skipped, trailing blanks and a '\r' are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TextTableCompiler {

struct Entry
{
    uint32_t m_Id = 0;
    std::u16string m_Text;
};

// Parses a source text; fails with "line N: ..." for a malformed line or an
// id given twice.
bool ParseSource(const std::string& source, std::vector<Entry>* entries, std::string* error);

// Writes the file image: marker, count, then per entry the id and the text's
// string record (16-bit characters, length including the terminator).
std::vector<uint8_t> BuildTable(const std::vector<Entry>& entries, uint32_t marker = 1);

// Source text to file image.
bool Compile(const std::string& source, std::vector<uint8_t>* out, std::string* error);

// Reads a source file and writes the table file (temporary file + rename).
bool CompileFile(const std::string& sourcePath, const std::string& outputPath, std::string* error);

}  // namespace TextTableCompiler
