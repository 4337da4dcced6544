// profilewrite: writes a player-profile file with default preferences.
//
//   profilewrite [--version N] [--name NAME] [--colour C] OUT
//
// Versions 1 to 5 store NAME in the file; later versions take the name from
// the file's name.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/ProfileWriter/ProfileWriter.h"

int main(int argc, char** argv)
{
    ProfileFileSpec spec;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version" && i + 1 < argc)
            spec.version = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
        else if (a == "--name" && i + 1 < argc)
            spec.name = argv[++i];
        else if (a == "--colour" && i + 1 < argc)
            spec.prefs[PROFILE_PREF_COLOUR] = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
        else
            out = argv[i];
    }
    if (out == nullptr) {
        fprintf(stderr, "usage: profilewrite [--version N] [--name NAME] [--colour C] OUT\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = WriteProfileFile(spec);
    FILE* f = fopen(out, "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fprintf(stderr, "profilewrite: cannot write %s\n", out);
        if (f)
            fclose(f);
        return 1;
    }
    return fclose(f) == 0 ? 0 : 1;
}
