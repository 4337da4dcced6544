// The command-line answers every tool gives alike: "--help" (or "-h")
// anywhere prints the usage on standard output and the tool exits with 0; a
// bad command line prints what is wrong and the usage on standard error and
// the tool exits with 2. A failure to write names the path and exits with 1.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

constexpr int TOOL_EXIT_FAILED = 1;
constexpr int TOOL_EXIT_BAD_COMMAND_LINE = 2;

// True after printing the usage when the command line asks for help.
inline bool ToolAsksForHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    return false;
}

// "<name>: <why>" and the usage on standard error; the exit status to return.
inline int ToolBadCommandLine(const char* name, const std::string& why, const char* usage)
{
    if (!why.empty())
        std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    std::fputs(usage, stderr);
    return TOOL_EXIT_BAD_COMMAND_LINE;
}

// For a tool that takes no options: the first argument that looks like one
// ("-x", "--x"; a lone "-" and negative numbers are not), or null.
inline const char* ToolUnknownOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] != '\0' && !(a[1] >= '0' && a[1] <= '9') && a[1] != '.')
            return a;
    }
    return nullptr;
}
