// GameDataCompiler <tables folder> <output file>
// Compiles the table sources of the folder into the game-data file.

#include <cstdio>

#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ToolArgs/ToolArgs.h"
#include "z_standard/Z_TableWriter.h"

// Turns a folder of table sources into one game-data file held in memory until complete; the exit
// status is 0 for success or help, 1 when compiling or saving fails.
const char kToolUsage[] = "usage: GameDataCompiler <tables folder> <output file>\n";

int main(int argc, char** argv)
{
    // Help and option checks come before the count, since a lone help request has argc 2 and would
    // otherwise end as a usage error.
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("GameDataCompiler", std::string("unknown option '") + option + "'", kToolUsage);
    // The program name counts too, so two arguments make 3.
    if (argc != 3)
    {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!GdcCompileFolder(argv[1], bytes, error))
    {
        std::fprintf(stderr, "GameDataCompiler: %s\n", error.c_str());
        return 1;
    }
    // Reached only after a successful compile, so bad sources leave an earlier output file
    // untouched.
    if (!DatTableWriter::SaveFile(argv[2], bytes))
    {
        std::fprintf(stderr, "GameDataCompiler: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
