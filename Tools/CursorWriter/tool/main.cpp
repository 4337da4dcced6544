// cursorwrite: writes a cursor image file.
//
//   cursorwrite <output> <width> <height> <hotspot x> <hotspot y> [<animation file name>]
//
// Width and height are fractions of the screen; the hotspot is a fraction of
// the cursor's size from its top-left corner.
#include <cstdio>
#include <cstdlib>

#include "Tools/CursorWriter/CursorWriter.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/ToolArgs/ToolArgs.h"

const char kToolUsage[] = "usage: cursorwrite <output> <width> <height> <hotspot x> <hotspot y> [<animation>]\n";

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("cursorwrite", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 6 && argc != 7) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    Z_CursorFileData cursor;
    cursor.version = 1;
    float* fields[4] = {&cursor.width, &cursor.height, &cursor.hotspotX, &cursor.hotspotY};
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        *fields[i] = std::strtof(argv[2 + i], &end);
        if (end == argv[2 + i] || *end != 0) {
            std::fprintf(stderr, "cursorwrite: not a number: %s\n", argv[2 + i]);
            return 2;
        }
    }
    if (argc == 7)
        cursor.animation.AssignUtf8(argv[6]);
    if (!FontWriteFile(argv[1], CursorFileEncode(cursor))) {
        std::fprintf(stderr, "cursorwrite: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
