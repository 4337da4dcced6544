/*
 * Gives the demo programs their shared start and their image handling. ParseArgs reads the command
 * line and makes the output folder, then OpenWindow brings up a hidden window; both return -1 to
 * go on and otherwise the exit code for the program. Frames are packed 32-bit pixels that can be
 * written to PNG, read back and compared with the alpha byte ignored. PixelsOff and FewEnoughOff
 * work as a pair: the second refuses the value the first returns for differing sizes.
 */
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/ToolArgs/ToolArgs.h"

#include "Platform/PlatWindow.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace DemoImage {

uint32_t Image::At(float fx, float fy) const
{
    // Fractions are cut down to a pixel: 0.5, 0.5 on a 640 x 480 image is pixel 320, 240. Both
    // must be at least 0 and below 1, since 1.0 would give column 640, one past the row.
    const uint32_t x = static_cast<uint32_t>(fx * width), y = static_cast<uint32_t>(fy * height);
    return argb[static_cast<size_t>(y) * width + x] & 0xFFFFFFu;
}

bool WritePng(const std::string& path, const Image& image)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in the calls below jumps back to this setjmp, which then returns nonzero and
    // takes this branch. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(image.width * 3);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.argb[y * image.width + x];
            row[x * 3] = static_cast<uint8_t>(p >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
    return fclose(f) == 0;
}

bool ReadPng(const std::string& path, Image& image)
{
    png_image p;
    memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str()))
        return false;
    // The size is known from the header, so an oversized image is refused before its pixel buffer
    // is allocated.
    if (p.width > 4096 || p.height > 4096) {
        png_image_free(&p);
        return false;
    }
    p.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    image.width = p.width;
    image.height = p.height;
    image.argb.assign(static_cast<size_t>(p.width) * p.height, 0);
    // The row stride of 0 asks for tightly packed rows, which is how the vector is indexed.
    if (!png_image_finish_read(&p, nullptr, image.argb.data(), 0, nullptr)) {
        png_image_free(&p);
        return false;
    }
    return true;
}

uint32_t PixelsOff(const Image& a, const Image& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return UINT32_MAX;
    uint32_t off = 0;
    for (size_t i = 0; i < a.argb.size(); ++i) {
        // Stops before the alpha byte, and the break counts a pixel once however many channels
        // differ. With a tolerance of 8, channel values 100 and 108 match while 100 and 109 do
        // not.
        for (int s = 0; s < 24; s += 8) {
            const int d = static_cast<int>((a.argb[i] >> s) & 255) - static_cast<int>((b.argb[i] >> s) & 255);
            if (d > tolerance || d < -tolerance) {
                ++off;
                break;
            }
        }
    }
    return off;
}

bool ExactlyEqual(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.argb.size() != b.argb.size())
        return false;
    for (size_t i = 0; i < a.argb.size(); ++i)
        if ((a.argb[i] & 0xFFFFFFu) != (b.argb[i] & 0xFFFFFFu))
            return false;
    return true;
}

bool ColoursNear(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

bool FewEnoughOff(uint32_t off, const Image& image, double share)
{
    // The differing-sizes value is refused whatever the share. At the default share a 640 x 480
    // image may have 307200 * 0.005 = 1536 pixels off.
    return off != UINT32_MAX && static_cast<double>(off) <= share * static_cast<double>(image.argb.size());
}

ExtraOption ValueOption(const char* option, std::string& value)
{
    // The returned function keeps the option pointer and a reference to the value, so both must
    // outlive it.
    return [option, &value](const std::string& given, const char* text) {
        if (given != option)
            return false;
        value = text;
        return true;
    };
}

int ParseArgs(const char* name, int argc, char** argv, Args& args, const char* extraUsage, const ExtraOption& extra)
{
    const std::string usage =
        std::string("usage: ") + name + " --out DIR [--reference PATH] [--size WxH]" + extraUsage + "\n";
    if (ToolAsksForHelp(argc, argv, usage.c_str()))
        return 0;
    // The shared options are tried before the demo's own. An option given last, without its value,
    // fails each test and ends in the error branch.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            args.outDir = argv[++i];
        } else if (a == "--reference" && i + 1 < argc) {
            args.reference = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            if (sscanf(argv[++i], "%ux%u", &args.width, &args.height) != 2)
                return ToolBadCommandLine(name, "--size takes WIDTHxHEIGHT", usage.c_str());
        } else if (extra && i + 1 < argc && extra(a, argv[i + 1])) {
            // The handler was given the next argument as its value, so that argument is stepped
            // over.
            ++i;
        } else {
            return ToolBadCommandLine(name, "unknown option or missing value '" + a + "'", usage.c_str());
        }
    }
    if (args.outDir.empty())
        return ToolBadCommandLine(name, "--out DIR is needed", usage.c_str());
    setenv("OT_HEADLESS", "1", 0);
    std::error_code ec;
    std::filesystem::create_directories(args.outDir, ec);
    // The path may exist as something other than a folder without an error code being set, hence
    // the second test and the fallback text.
    if (ec || !std::filesystem::is_directory(args.outDir, ec)) {
        fprintf(stderr, "%s: cannot make the output folder %s: %s\n", name, args.outDir.c_str(),
                ec ? ec.message().c_str() : "it is not a folder");
        return TOOL_EXIT_FAILED;
    }
    return -1;
}

int OpenWindow(const char* name, uint32_t width, uint32_t height, PlatWindow*& window)
{
    // Cleared first so that the caller holds null after either failure.
    window = nullptr;
    if (!PlatVideoInit()) {
        fprintf(stderr, "%s: no display, nothing drawn\n", name);
        return 77;
    }
    window = PlatWindowCreate(name, width, height, PLAT_WINDOW_HIDDEN);
    if (!window) {
        fprintf(stderr, "%s: no window, nothing drawn\n", name);
        return 77;
    }
    return -1;
}

ScratchFolder::ScratchFolder(const char* name, const char* pattern)
{
    // mkdtemp writes the real name over the X characters, so it needs a writable copy of the
    // pattern.
    std::string buffer = pattern;
    if (const char* made = mkdtemp(buffer.data()))
        path_ = made;
    else
        fprintf(stderr, "%s: no scratch folder\n", name);
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty())
        return;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace DemoImage
