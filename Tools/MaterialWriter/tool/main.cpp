// matwrite: writes a material file from a text description.
//   matwrite <description.txt> <out.mat>
// Description lines: "version 1..6", "name N", "texturefactor|diffuse|ambient|
// specular|emissive 0xAARRGGBB", "power F", "minfilter|magfilter|address N",
// "texture T" (versions 1, 2, 4), "diffusesource|ambientsource|specularsource|
// emissivesource N", "stage I COLOURWORD ALPHAWORD [TEXTURE]" (versions 5, 6),
// "wide" (16-bit strings); "#" starts a comment.
#include "Tools/MaterialWriter/MatWriter.h"

#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <fstream>
#include <sstream>

const char kToolUsage[] = "usage: matwrite <description.txt> <out.mat>\n";

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("matwrite", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "matwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    MatDescription d;
    std::string error;
    if (!MatParseText(text.str(), d, error)) {
        fprintf(stderr, "matwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!MatWriteFile(d, argv[2])) {
        fprintf(stderr, "matwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
