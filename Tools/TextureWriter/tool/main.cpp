// texwrite: converts a PNG image into a texture file the game reads.
//   texwrite <in.png> <out.tga> [--bits 16|24|32] [--top]
//   texwrite <in.png> <out.dds> [--format argb8888|xrgb8888|rgb888|rgb565|argb1555|argb4444|dxt1|dxt5]
//   texwrite --uva <out.uva> [version frames columns playmode duration startmode orientation [texture
//                 [first-u first-v cell-width cell-height]]]
#include "Tools/TextureWriter/TexWriter.h"

#include <png.h>

#include "Tools/ToolArgs/ToolArgs.h"
#include <cstdio>
#include <cstring>
#include <string>

// One text for both uses: help prints it on standard output, a bad command line on standard error.
const char kToolUsage[] =
    "usage: texwrite <in.png> <out.tga> [--bits 16|24|32] [--top]\n"
    "       texwrite <in.png> <out.dds> [--format argb8888|xrgb8888|rgb888|rgb565|argb1555|argb4444|dxt1|dxt5]\n"
    "       texwrite --uva <out.uva> [version frames columns play-mode duration start-mode orientation texture\n"
    "                      [first-u first-v cell-width cell-height]]\n";

namespace {

int Usage()
{
    std::fputs(kToolUsage, stderr);
    return 2;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    // Only the characters of the name are lowered, so the suffix has to be given in lower case:
    // "OUT.TGA" matches ".tga". The cast keeps bytes above 127 from reaching tolower as negative
    // values.
    size_t n = strlen(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)s[s.size() - n + i]) != suffix[i])
            return false;
    return true;
}

}  // namespace

// A texture-cell animation file from its fields given in order.
int WriteUva(int argc, char** argv)
{
    // The caller has checked that argv[2] exists. The fields go by position, so giving one means
    // giving those before it, and fields left out keep the defaults of the description.
    UvaDescription d;
    if (argc > 3) d.version = (uint32_t)atoi(argv[3]);
    if (argc > 4) d.frames = (uint32_t)atoi(argv[4]);
    if (argc > 5) d.columns = (uint32_t)atoi(argv[5]);
    if (argc > 6) d.playMode = (uint8_t)atoi(argv[6]);
    if (argc > 7) d.duration = (float)atof(argv[7]);
    if (argc > 8) d.startMode = (uint32_t)atoi(argv[8]);
    if (argc > 9) d.orientation = (uint32_t)atoi(argv[9]);
    if (argc > 10) d.texture = argv[10];
    // Splits the whole sheet evenly. The row count is rounded up, so 10 frames in 4 columns need 3
    // rows and give cells of 0.25 by 1/3. Zero columns skip the division, and zero frames give a
    // height of 1.
    if (d.columns) {
        d.cellWidth = 1.0f / (float)d.columns;
        const uint32_t rows = (d.frames + d.columns - 1) / d.columns;
        d.cellHeight = rows ? 1.0f / (float)rows : 1.0f;
    }
    // The first cell's corner and the cell size, for a sheet of several
    // animations.
    if (argc > 14) {
        // These four replace the even split above, and only when all of them are given.
        d.firstU = (float)atof(argv[11]);
        d.firstV = (float)atof(argv[12]);
        d.cellWidth = (float)atof(argv[13]);
        d.cellHeight = (float)atof(argv[14]);
    }
    if (!TexWriteFile(argv[2], UvaEncode(d))) {
        fprintf(stderr, "texwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Comes before the other checks, so help is answered even when the rest of the line would be
    // refused.
    if (ToolAsksForHelp(argc, argv, kToolUsage))
        return 0;
    // Handled ahead of the PNG path, because here the second argument is the output and there is
    // no input image.
    if (argc >= 3 && std::string(argv[1]) == "--uva")
        return WriteUva(argc, argv);
    if (argc < 3)
        return Usage();
    const std::string in = argv[1], out = argv[2];
    uint32_t bits = 32;
    bool top = false;
    std::string format = "argb8888";
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        // An option that lacks its value fails the bounds test and falls through to the usage
        // message. The depth and row order act on .tga output, the format name on .dds output.
        if (a == "--bits" && i + 1 < argc) {
            const std::string value = argv[++i];
            // Compares text, so "24x" is refused although atoi would read it as 24.
            if (value != "16" && value != "24" && value != "32")
                return ToolBadCommandLine("texwrite", "--bits takes 16, 24 or 32, not " + value, kToolUsage);
            bits = (uint32_t)atoi(value.c_str());
        } else if (a == "--top")
            top = true;
        else if (a == "--format" && i + 1 < argc)
            format = argv[++i];
        else
            return Usage();
    }
    png_image p;
    // libpng requires the structure zeroed and its version set before the first call.
    memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, in.c_str())) {
        fprintf(stderr, "texwrite: cannot read %s\n", in.c_str());
        return 1;
    }
    // Only the header has been read so far, so an oversized image is refused before its texels are
    // allocated. Leaving before the finishing call means freeing libpng's state by hand; that call
    // frees it itself, even on failure.
    if (p.width == 0 || p.height == 0 || p.width > 4096 || p.height > 4096) {
        png_image_free(&p);
        fprintf(stderr, "texwrite: %s: sides must be 1..4096\n", in.c_str());
        return 1;
    }
    p.format = PNG_FORMAT_ABGR;  // bytes A, B, G, R: little-endian 0xRRGGBBAA words
    std::vector<uint32_t> rgba((size_t)p.width * p.height);
    // A stride of 0 means tightly packed rows, which matches the buffer of width times height
    // words. No background colour is needed because alpha is kept.
    if (!png_image_finish_read(&p, nullptr, rgba.data(), 0, nullptr)) {
        fprintf(stderr, "texwrite: cannot decode %s\n", in.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    bool ok = false;
    if (EndsWith(out, ".tga")) {
        ok = TgaEncode(rgba.data(), p.width, p.height, bits, top, bytes);
    } else if (EndsWith(out, ".dds")) {
        static const struct {
            const char* name;
            DdsLayout layout;
        } kLayouts[] = {{"argb8888", DdsLayout::ARGB8888}, {"xrgb8888", DdsLayout::XRGB8888},
                        {"rgb888", DdsLayout::RGB888},     {"rgb565", DdsLayout::RGB565},
                        {"argb1555", DdsLayout::ARGB1555}, {"argb4444", DdsLayout::ARGB4444},
                        {"dxt1", DdsLayout::DXT1},         {"dxt5", DdsLayout::DXT5}};
        // Keeps an unknown format name, a usage error with status 2, apart from a failed encoding,
        // which ends with status 1 below.
        bool known = false;
        for (auto& l : kLayouts)
            if (format == l.name) {
                known = true;
                ok = DdsEncode(rgba.data(), p.width, p.height, l.layout, bytes);
            }
        if (!known)
            return Usage();
    } else {
        return Usage();
    }
    // A failed encoding short-circuits, so no output file is written from incomplete bytes.
    if (!ok || !TexWriteFile(out, bytes)) {
        fprintf(stderr, "texwrite: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
