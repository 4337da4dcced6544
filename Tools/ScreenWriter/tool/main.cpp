// zscreenwrite: compiles a screen description into a screen file.
//
//   zscreenwrite DESCRIPTION OUTPUT.zsr
#include <cstdio>
#include <string>

#include "Tools/ScreenWriter/ScreenWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zscreenwrite DESCRIPTION OUTPUT.zsr\n");
        return 2;
    }
    std::string error;
    if (!ScreenCompileFile(argv[1], argv[2], error)) {
        std::fprintf(stderr, "zscreenwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
