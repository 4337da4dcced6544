// wavesynth: synthesises the sounds of a recipe file into a folder.
//
//   wavesynth <recipe file> <output folder>
//
// See WaveRecipe.h for the recipe lines.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Tools/ToolArgs/ToolArgs.h"
#include "Tools/WaveTools/WaveRecipe.h"

const char kToolUsage[] = "usage: wavesynth <recipe file> <output folder>\n";

// Returns 0 on success or when help was asked for, 1 when a file or recipe fails, and 2 for a
// wrong argument count. The first failure ends the run, and files already written stay in the
// folder.
int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("wavesynth", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wavesynth: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<WaveRecipe> recipes;
    std::string error;
    if (!WaveRecipe_Parse(text.str(), &recipes, &error)) {
        std::fprintf(stderr, "wavesynth: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The result is ignored because the folder may already exist. Only the last path level is
    // created; if that fails, opening the first output file fails below and is reported there.
    mkdir(argv[2], 0755);
    for (const WaveRecipe& r : recipes) {
        std::vector<uint8_t> image;
        if (!WaveRecipe_Build(r, &image, &error)) {
            std::fprintf(stderr, "wavesynth: %s\n", error.c_str());
            return 1;
        }
        // Keeps output inside the given folder by refusing any slash or double dot in the name, so
        // even "a..b.wav" is turned down.
        if (r.name.find('/') != std::string::npos || r.name.find("..") != std::string::npos) {
            std::fprintf(stderr, "wavesynth: %s: a bare file name is expected\n", r.name.c_str());
            return 1;
        }
        const std::string path = std::string(argv[2]) + "/" + r.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // A failed open leaves the stream in its fail state through the write, so this check
        // covers both.
        if (!out) {
            std::fprintf(stderr, "wavesynth: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
