#pragma once

// The game-data compiler: one plain-text source per table (Data/tables/
// "<table name>.txt") compiled into the game-data file.
//
// Source format, one statement per line ('#' starts a comment line; a line
// that starts with blanks continues the statement above it):
//
//     default C3=5 C8=1.5          values for every row the source is silent on
//     row 7 C1="Archer" C21=-1     the row with id 7
//
// Columns are named "Id", "C1", "C2", ... (a bare column number works too).
// Values: integers (decimal or 0x hex, optional sign), reals (with a point
// or an exponent), and texts in double quotes with the escapes \" \\ \n \t.
// A real given for a plain 32-bit column stores the float's bits.
//
// Every table is written with one row for every id from 0 to its bound - 1;
// columns a row does not give take the table's default, else 0 or the empty
// text. The tables whose name column is searched by bisection are written in
// ascending order of that column. The 17 directory places that the loader
// does not read hold small valid tables of their own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GdcTableSpec
{
    int number;        // 0..61, the loader's order
    const char* name;  // without the "Data_" prefix
    int directoryIndex;
    int idBound;
    int hasAccessor;
    const char* layout; // one letter per column: I U F X B S
};

const std::vector<GdcTableSpec>& GdcTables();
const GdcTableSpec* GdcFindTable(const std::string& fullName);

// Directory places not read by the loader, and the directory's size.
const std::vector<int>& GdcFillerIndices();
constexpr int GDC_DIRECTORY_SIZE = 79;

// The file's column type code for a layout letter.
uint32_t GdcColumnType(char layoutLetter);
// "Id" for column 0, "C<n>" otherwise.
std::string GdcColumnName(int column);

// Compiles the sources (table name such as "Data_Units" -> text); tables
// without a source get default rows only. Returns false with a message that
// names the table and line on any error.
bool GdcCompile(const std::map<std::string, std::string>& sources, std::vector<uint8_t>& out,
                std::string& error);

// Reads every "*.txt" in the folder (each must be named after a table) and
// compiles them.
bool GdcCompileFolder(const std::string& folder, std::vector<uint8_t>& out, std::string& error);
