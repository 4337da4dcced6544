// leveldump: prints every field of a level file (".kdk") of any version the
// game reads, or says where and why the file is damaged.
//
//     leveldump level.kdk

#include <cstdio>
#include <string>
#include <vector>

#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ToolArgs/ToolArgs.h"

const char kToolUsage[] = "usage: leveldump level.kdk\n";

// Exits with 2 for a wrong command line, 1 for a file that cannot be opened, is too large or does
// not load, and 0 after the dump.
int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("leveldump", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 2) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "leveldump: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    char buffer[65536];
    size_t n;
    // Reading stops once the limit is passed, so a huge file is never held whole: at most one
    // buffer beyond the limit is kept, enough for the test below to see it.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= LEVEL_MAX_FILE_BYTES)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    if (bytes.size() > LEVEL_MAX_FILE_BYTES) {
        std::fprintf(stderr, "leveldump: %s is larger than any level\n", argv[1]);
        return 1;
    }
    Terrain_SetResourceLoading(false);
    // Static, so the level does not take up stack space.
    static Level level;
    Z_String name;
    name.AssignUtf8(argv[1]);
    if (!level.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), name)) {
        std::fprintf(stderr, "leveldump: %s\n", level.GetLastError().GetUtf8().c_str());
        return 1;
    }
    // The version is a global rather than part of the level, and is read only after the load has
    // succeeded.
    std::printf("version: %.6g\n%s", static_cast<double>(gLevelVersion), LevelWriter::DumpLevel(level).c_str());
    return 0;
}
