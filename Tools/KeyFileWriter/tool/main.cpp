// keywrite: writes a key file from a plain-text source.
//
//   keywrite <source> <output>
//
// Source lines: "<slot> <scan code> <modifier mask> <event>" ('#' starts a
// comment line). Slots the source does not name are unbound.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Interface/KeyMap.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/KeyFileWriter/KeyFileWriter.h"
#include "Tools/ToolArgs/ToolArgs.h"

const char kToolUsage[] = "usage: keywrite <source> <output>\n";

// Exit codes: 0 for success or help, 1 for a file or source line that fails, 2 for a wrong
// argument count.
int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("keywrite", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "keywrite: cannot read %s\n", argv[1]);
        return 1;
    }
    KeyBinding keys[KEY_MAP_BINDINGS];
    // Every slot is written to the output, so each starts as unbound, with scan code -1.
    for (KeyBinding& k : keys)
        k = KeyBinding{-1, 0, 0};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Counting '\r' as blank lets empty lines with Windows endings be skipped too.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream fields(line);
        long slot = 0, scan = 0, mask = 0, event = 0;
        std::string rest;
        // Reading `rest` must fail: "5 30 0 12 x" is refused, and so is a trailing '#' remark.
        // Numbers are decimal, so "0x1E" stops at the 'x' and the line is refused.
        if (!(fields >> slot >> scan >> mask >> event) || (fields >> rest) || slot < 0 ||
            slot >= static_cast<long>(KEY_MAP_BINDINGS)) {
            std::fprintf(stderr, "keywrite: %s line %d: expected <slot 0..155> <scan> <mask> <event>\n", argv[1],
                         number);
            return 1;
        }
        // A slot named twice keeps its last line.
        keys[slot] = KeyBinding{static_cast<int32_t>(scan), static_cast<int32_t>(mask), static_cast<int32_t>(event)};
    }
    // Reached only once every line has parsed, so a bad source line leaves an existing output file
    // untouched.
    if (!FontWriteFile(argv[2], KeyFileEncode(keys, KEY_MAP_BINDINGS))) {
        std::fprintf(stderr, "keywrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
