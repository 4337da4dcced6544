// contentcheck: checks an assembled game folder's content against its
// game-data tables (see ContentCheck.h).
//   contentcheck <game folder>
// Prints each missing reference with its table, row and column and exits 1
// when there is any; 0 when every reference holds.
#include <cstdio>

#include "Tools/ContentCheck/ContentCheck.h"
#include "Tools/ToolArgs/ToolArgs.h"

const char kToolUsage[] = "usage: contentcheck <game folder>\n";

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("contentcheck", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 2) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    const std::vector<ContentProblem> problems = CheckGameFolder(argv[1]);
    for (const ContentProblem& p : problems)
        std::fprintf(stderr, "contentcheck: %s\n", FormatContentProblem(p).c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "contentcheck: %zu missing references in %s\n", problems.size(), argv[1]);
        return 1;
    }
    return 0;
}
