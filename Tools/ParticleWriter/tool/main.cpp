// partwrite: writes a particle-system file from a text description.
//   partwrite <description.txt> <out.psys>
// Top lines: "version 7..15", "orientation ANGLE X Y Z" (below 14), "spin
// SPEED X Y Z", "capacity N", "cull RADIUS X Y Z". "emitter NAME" or
// "secondary NAME" starts an emitter: "type T", "shape N", "mode N",
// "pathmode N", "limit N", "rate R", "duration S", "speed V", "direction YAW
// PITCH", "variation SPEED YAW PITCH", "size X Y Z", "radius R HEIGHT",
// "pathspeed V", "pause S", "delay S", "point X Y Z". "particletype NAME"
// starts a type: "life S", "size SW SH EW EH", "colour 0xARGB 0xARGB",
// "acceleration X Y Z", "blend SRC DST", "facing N", "spinspeed DEG",
// "uv FILE". "#" starts a comment.
#include "Tools/ParticleWriter/ParticleWriter.h"

#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <fstream>
#include <sstream>

const char kToolUsage[] = "usage: partwrite <description.txt> <out.psys>\n";

int main(int argc, char** argv)
{
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    if (const char* option = ToolUnknownOption(argc, argv))
        return ToolBadCommandLine("partwrite", std::string("unknown option '") + option + "'", kToolUsage);
    if (argc != 3) {
        std::fputs(kToolUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "partwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    ParticleDescription d;
    std::string error;
    if (!ParticleParseText(text.str(), d, error)) {
        fprintf(stderr, "partwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!ParticleWriteFile(d, argv[2])) {
        fprintf(stderr, "partwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
