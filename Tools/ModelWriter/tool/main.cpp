// modelwrite: builds a model's files from a text description.
//   modelwrite <description.txt> <output folder>
// Writes NAME.mdl, and as described NAME.ani, one .msh per mesh and one .aux
// per skinned mesh. The description language is documented in ModelText.h.
#include "Platform/PlatFile.h"
#include "Tools/ModelWriter/ModelText.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: modelwrite <description.txt> <output folder>\n");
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
