// Images for the demo programs: 8-bit RGB PNG files written from and read
// into 0xAARRGGBB pixels, and the comparison of a frame against a reference;
// and the start every demo shares: its command line, its hidden window and
// its scratch folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PlatWindow;

namespace DemoImage {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    // The colour (alpha cleared) at a fraction of the width and height.
    uint32_t At(float fx, float fy) const;
};

// Writes an opaque RGB PNG; false when the file cannot be written.
bool WritePng(const std::string& path, const Image& image);

// Reads any PNG as 0xAARRGGBB pixels; false for a missing or damaged file or
// one larger than 4096 pixels a side.
bool ReadPng(const std::string& path, Image& image);

// Pixels with a colour channel more than `tolerance` away; UINT32_MAX when
// the sizes differ.
uint32_t PixelsOff(const Image& a, const Image& b, int tolerance = 8);

// Same size and the same colour in every pixel (alpha ignored).
bool ExactlyEqual(const Image& a, const Image& b);

// Two colours (0x..RRGGBB) within `tolerance` in each channel.
bool ColoursNear(uint32_t a, uint32_t b, int tolerance);

// A count from PixelsOff that is at most `share` of the image's pixels.
bool FewEnoughOff(uint32_t off, const Image& image, double share = 0.005);

// The command line every demo takes: --out DIR [--reference PATH] [--size WxH],
// where PATH is the reference image, or the folder of them for a demo that
// draws several.
struct Args {
    std::string outDir, reference;
    uint32_t width = 640, height = 480;
};

// A demo's own option: given the option and its value, true when it was
// taken. `extraUsage` is appended to the usage line (e.g. " [--frames N]").
using ExtraOption = std::function<bool(const std::string& option, const char* value)>;

// A demo's own option that takes one value into `value`.
ExtraOption ValueOption(const char* option, std::string& value);

// Reads the command line of the demo `name` into `args`. Returns -1 to go on,
// or the exit code: 0 after the usage on stdout for --help, 2 after what is
// wrong and the usage on stderr, 1 when the output folder cannot be made
// (its path and the reason on stderr). Going on, OT_HEADLESS is set unless
// already set and the output folder exists.
int ParseArgs(const char* name, int argc, char** argv, Args& args, const char* extraUsage = "",
              const ExtraOption& extra = {});

// Starts video and opens a hidden window titled `name`. Returns -1 with
// `window` set, or 77 (no display, the message on stderr).
int OpenWindow(const char* name, uint32_t width, uint32_t height, PlatWindow*& window);

// A folder made from a mkdtemp pattern (e.g. "/tmp/ot_demo_XXXXXX") and
// removed with everything in it when this goes. Path() is empty, and
// "<name>: no scratch folder" was written to stderr, when it could not be made.
class ScratchFolder {
public:
    ScratchFolder(const char* name, const char* pattern);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace DemoImage
