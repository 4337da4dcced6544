// ztcompile: compiles a text-table source into a text-table file.
//
//   ztcompile <source.txt> <table file, e.g. Errors.zte>

#include "Tools/TextTableCompiler/TextTableCompiler.h"

#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <string>

const char kToolUsage[] = "usage: ztcompile <source.txt> <table file>\n";

// Exits with 0 after help or success and 1 when compiling fails; a wrong number of arguments gives
// 2.
int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    // Options are looked at before the count, so a mistyped option is named instead of just
    // getting the usage text.
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("ztcompile", std::string("unknown option '") + option + "'", kToolUsage);
    // The program name counts too, so 3 means two paths.
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::string error;
    if (!TextTableCompiler::CompileFile(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "ztcompile: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
