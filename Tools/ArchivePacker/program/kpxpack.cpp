// kpxpack: packs a folder tree into a ".KPX" data archive.
//
//   kpxpack [-s] [-x EXT]... <source folder> <archive>
//
// Files directly in the source folder lie in no folder of the archive; files
// in subfolders keep their relative folder path. Entries are compressed unless
// -s (store everything) is given or their extension is listed with -x.

#include "Tools/ArchivePacker/ArchivePacker.h"

#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char kToolUsage[] = "usage: kpxpack [-s] [-x EXT]... <source folder> <archive>\n"
                          "  -s      store every entry unpacked\n"
                          "  -x EXT  store files with this extension unpacked (repeatable)\n";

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
    bool compress = true;
    std::vector<std::string> stored;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0) {
            compress = false;
        } else if (std::strcmp(argv[i], "-x") == 0 && i + 1 < argc) {
            std::string ext = argv[++i];
            if (!ext.empty() && ext[0] == '.')
                ext.erase(0, 1);
            stored.push_back(ext);
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return Usage();
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2)
        return Usage();

    ArchivePacker::Packer packer;
    std::string error;
    if (!packer.AddFolderTree(positional[0], compress, stored, &error) ||
        !packer.Write(positional[1], &error)) {
        std::fprintf(stderr, "kpxpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("kpxpack: %zu entries written to %s\n", packer.GetEntryCount(), positional[1].c_str());
    return 0;
}
