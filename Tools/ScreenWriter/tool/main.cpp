// zscreenwrite: compiles a screen description into a screen file.
//
//   zscreenwrite DESCRIPTION OUTPUT.zsr
#include <cstdio>
#include <string>

#include "Tools/ScreenWriter/ScreenWriter.h"
#include "Tools/ToolArgs/ToolArgs.h"

const char kToolUsage[] = "usage: zscreenwrite DESCRIPTION OUTPUT.zsr\n";

int main(int argc, char** argv)
{
    // Help comes first, since a lone help option would fail the argument count below.
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("zscreenwrite", std::string("unknown option '") + option + "'", kToolUsage);
    // The program's name counts too, so two arguments make three. Status 2 means wrong usage, 1 a
    // description that could not be compiled.
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::string error;
    if (!ScreenCompileFile(argv[1], argv[2], error)) {
        std::fprintf(stderr, "zscreenwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
