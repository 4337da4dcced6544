// modelwrite: builds a model's files from a text description.
//   modelwrite <description.txt> <output folder>
// Writes NAME.mdl, and as described NAME.ani, one .msh per mesh and one .aux
// per skinned mesh. The description language is documented in ModelText.h.
#include "Platform/PlatFile.h"
#include "Tools/ModelWriter/ModelText.h"

#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

const char kToolUsage[] = "usage: modelwrite <description.txt> <output folder>\n";

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("modelwrite", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::string text;
    if (Plat_ReadHostFile(argv[1], &text) != PLAT_HOST_READ_OK) {
        fprintf(stderr, "modelwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    ModelProject project;
    std::string error;
    if (!ParseModelText(text, project, error)) {
        fprintf(stderr, "modelwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    if (!WriteModelFiles(project, argv[2], error)) {
        fprintf(stderr, "modelwrite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
