// zfontbuild: renders a font family file (".zfr") and its TGA pages from a
// TrueType font.
//
//   zfontbuild <font file> <output .zfr> <cell heights, comma-separated>
//              [--page N] [--spacing F] [--space F] [--chars FIRST-LAST]
//
// Without --chars the default set is rendered (printable ASCII, Latin-1 and
// common punctuation); --chars renders the code range given in hexadecimal.
//
// The pages are written beside the family file, named after it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/FontBuilder/FontRender.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/ToolArgs/ToolArgs.h"

const char kToolUsage[] = "usage: zfontbuild <font file> <output .zfr> <cell heights, comma-separated> [--page N] "
                          "[--spacing F] [--space F] [--chars FIRST-LAST]\n";

namespace {

int Usage()
{
    std::fputs(kToolUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (argc < 4)
        return Usage();
    // The three files and sizes come first; options only after them.
    if (const char* option = ToolUnknownOption(4, argv))
        return ToolBadCommandLine("zfontbuild", std::string("unknown option '") + option + "'", kToolUsage);
    const std::string fontPath = argv[1];
    const std::string outPath = argv[2];
    FontRenderOptions options;
    options.codes = FontDefaultCodes();
    for (std::string list = argv[3]; !list.empty();) {
        const size_t comma = list.find(',');
        const std::string item = list.substr(0, comma);
        char* end = nullptr;
        const unsigned long h = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end != 0 || h == 0 || h > 1024)
            return Usage();
        options.cellHeights.push_back(static_cast<uint32_t>(h));
        list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
    }
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        char* end = nullptr;
        if (key == "--page") {
            options.pageSize = static_cast<uint32_t>(std::strtoul(argv[i + 1], &end, 10));
        } else if (key == "--spacing") {
            options.spacing = std::strtof(argv[i + 1], &end);
        } else if (key == "--space") {
            options.spaceWidth = std::strtof(argv[i + 1], &end);
        } else if (key == "--chars") {
            const unsigned long first = std::strtoul(argv[i + 1], &end, 16);
            if (end == nullptr || *end != '-')
                return Usage();
            const unsigned long last = std::strtoul(end + 1, &end, 16);
            if (first > last || last > 0xFFFF)
                return Usage();
            options.codes.clear();
            for (unsigned long c = first; c <= last; ++c)
                options.codes.push_back(static_cast<uint32_t>(c));
        } else {
            return Usage();
        }
        if (end == nullptr || *end != 0)
            return Usage();
    }
    if ((argc - 4) % 2 != 0)
        return Usage();

    // Pages are named after the family file, without its folder.
    const size_t slash = outPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : outPath.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? outPath : outPath.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos)
        stem.resize(dot);
    options.pagePrefix = stem + "_";

    Z_FontFileData family;
    std::vector<FontPage> pages;
    std::string error;
    if (!FontRender(fontPath, options, family, pages, error)) {
        std::fprintf(stderr, "zfontbuild: %s\n", error.c_str());
        return 1;
    }
    for (const FontPage& p : pages)
        if (!FontWriteFile(folder + p.name, FontTgaEncode(p.pixels.data(), p.size, p.size))) {
            std::fprintf(stderr, "zfontbuild: cannot write %s%s\n", folder.c_str(), p.name.c_str());
            return 1;
        }
    if (!FontWriteFile(outPath, FontFileEncode(family))) {
        std::fprintf(stderr, "zfontbuild: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
