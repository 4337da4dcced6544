// ScreenDemo: builds a menu screen with the screen writer (a background
// picture, four labelled buttons, a progress bar at 0.3 and the tooltip of
// the hovered button), draws it in an off-screen window at 800 x 600, then
// switches the display mode to 1024 x 768 and draws it again. Each frame is
// written as a PNG and, given a folder of reference images, compared with
// its reference (each channel within 8, at most 0.5% of the pixels off).
// Exit codes: 0 match, 1 a mismatch or failure, 77 no display.
//
//   ScreenDemo --font FILE --out DIR [--reference DIR]
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/FontBuilder/FontRender.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_File.h"
#include "Tools/DemoImage/DemoImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using DemoImage::Image;
using DemoImage::PixelsOff;
using DemoImage::ReadPng;
using DemoImage::WritePng;

// A texture of w x h texels from a function of (x, y), with its one-frame
// animation file.
bool WriteImage(const fs::path& dir, const std::string& name, uint32_t w, uint32_t h,
                uint32_t (*texel)(uint32_t x, uint32_t y, uint32_t w, uint32_t h))
{
    std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            rgba[static_cast<size_t>(y) * w + x] = texel(x, y, w, h);
    std::vector<uint8_t> tga;
    if (!TgaEncode(rgba.data(), w, h, 32, true, tga) || !TexWriteFile((dir / (name + ".tga")).string(), tga))
        return false;
    UvaDescription uva;
    uva.texture = name + ".tga";
    return TexWriteFile((dir / (name + ".uva")).string(), UvaEncode(uva));
}

uint32_t Backdrop(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const uint32_t r = 20 + 40 * x / w, g = 30 + 30 * y / h, b = 70 + 60 * y / h;
    const bool stripe = ((x + y) / 8) % 2 == 0;
    return (r << 24) | (g << 16) | ((stripe ? b : b - 20) << 8) | 255;
}

uint32_t ButtonFace(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
    return edge ? 0xE0C080FFu : (((120 + 60 * (h - y) / h) << 24) | (80u << 16) | (40u << 8) | 255u);
}

uint32_t ButtonDown(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return ButtonFace(x, y, w, h) ^ 0x30303000u;
}

uint32_t Fill(uint32_t x, uint32_t, uint32_t w, uint32_t)
{
    return ((40 + 80 * x / w) << 24) | (200u << 16) | (60u << 8) | 255u;
}

uint32_t Rest(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 0x303030FFu;
}

struct Demo {
    PlatWindow* window = nullptr;
    Z_Screen* screen = nullptr;
    std::string failure;

    bool Frame(uint32_t time, Image& image)
    {
        uint32_t w = 0, h = 0;
        RastGetScreenSize(&w, &h);
        screen->UpdateLayout();
        if (RastClear(3, Z_Color(0xFF000000u)) < 0 || RastBeginScene() < 0) {
            failure = "cannot begin a frame";
            return false;
        }
        RastSetLighting(0, 1);
        RastSetZEnable(0);
        // The pointer rests on the first button.
        screen->UpdateHover(0.5f, 0.33f, 0);
        screen->UpdateAndDraw(time);
        RastEndScene();
        image.width = w;
        image.height = h;
        image.argb.assign(static_cast<size_t>(w) * h, 0);
        if (PlatGetDevice()->ReadPixels(image.argb.data(), w, h) < 0) {
            failure = "cannot read the frame";
            return false;
        }
        RastPresent();
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string fontPath;
    DemoImage::Args args;
    args.width = 800;
    args.height = 600;
    const int parsed = DemoImage::ParseArgs("ScreenDemo", argc, argv, args, " --font FILE",
                                            DemoImage::ValueOption("--font", fontPath));
    if (parsed >= 0)
        return parsed;
    if (fontPath.empty() || args.width != 800 || args.height != 600) {
        fprintf(stderr, "ScreenDemo: needs --font FILE, and draws at 800x600 only\n");
        return 2;
    }
    setenv("OT_WINDOWED", "1", 0);
    const std::string& outDir = args.outDir;
    const std::string& refDir = args.reference;
    const DemoImage::ScratchFolder scratch("ScreenDemo", "/tmp/otscreendemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    const fs::path dir = scratch.Path();

    // The content: font pages, textures, texts and the screen itself.
    FontRenderOptions options;
    options.cellHeights = {16, 20, 24, 28};
    for (uint32_t c = 32; c < 127; ++c)
        options.codes.push_back(c);
    options.pageSize = 256;
    options.pagePrefix = "menu_";
    options.spacing = 1.0f / 800.0f;
    options.spaceWidth = 6.0f / 800.0f;
    Z_FontFileData family;
    std::vector<FontPage> pages;
    std::string error;
    bool ok = FontRender(fontPath, options, family, pages, error);
    for (const FontPage& p : pages)
        ok = ok && FontWriteFile((dir / p.name).string(), FontTgaEncode(p.pixels.data(), p.size, p.size));
    ok = ok && FontWriteFile((dir / "menu.zfr").string(), FontFileEncode(family));
    ok = ok && WriteImage(dir, "backdrop", 64, 64, Backdrop) && WriteImage(dir, "button", 64, 16, ButtonFace) &&
         WriteImage(dir, "button_down", 64, 16, ButtonDown) && WriteImage(dir, "fill", 64, 4, Fill) &&
         WriteImage(dir, "rest", 4, 4, Rest);
    std::vector<uint8_t> table;
    ok = ok && TextTableCompiler::Compile("1 New Game\n2 Load Game\n3 Options\n4 Quit\n"
                                          "10 Start a new campaign from the first mission\n",
                                          &table, &error) &&
         ScreenWriteFile((dir / "menu.zte").string(), table);
    const std::string description =
        "version 2\n"
        "texts menu\n"
        "picture name=Backdrop id=1 w=1 h=1 image=backdrop.uva\n"
        "button name=New id=11 x=0.35 y=0.3 w=0.3 h=0.08 text=1 tooltip=0 texts=10 tab=1\n"
        "button name=Load id=12 x=0.35 y=0.42 w=0.3 h=0.08 text=2 tab=2\n"
        "button name=Options id=13 x=0.35 y=0.54 w=0.3 h=0.08 text=3 tab=3\n"
        "button name=Quit id=14 x=0.35 y=0.66 w=0.3 h=0.08 text=4 tab=4\n"
        "progressbar name=Progress id=20 x=0.25 y=0.85 w=0.5 h=0.03 fillimage=fill.uva restimage=rest.uva\n"
        "tooltip name=Help marginx=0.01 marginy=0.008 maxwidth=0.4 textsize=0.03 font=menu.zfr\n";
    ScreenDesc desc;
    ok = ok && ScreenParseText(description, desc, error);
    for (ScreenItemDesc& item : desc.items)
        if (item.kind == "button") {
            item.values["font"] = "menu.zfr";
            item.values["textsize"] = "0.033";
            item.values["halign"] = "0";
            item.values["image"] = "button.uva";
            item.values["pressedimage"] = "button_down.uva";
            item.values["textcolor"] = "0xFFFFF0D0";
            item.values["highlight"] = "0xFFFFE060";
        }
    std::vector<uint8_t> bytes;
    ok = ok && ScreenEncode(desc, bytes, error) && ScreenWriteFile((dir / "menu.zsr").string(), bytes);
    if (!ok) {
        fprintf(stderr, "ScreenDemo: cannot make the content: %s\n", error.c_str());
        return 1;
    }

    Demo demo;
    if (const int opened = DemoImage::OpenWindow("ScreenDemo", 800, 600, demo.window); opened >= 0)
        return opened;
    uint32_t w = 800, h = 600;
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&w, &h);
    int32_t r = RasterizerInit(1, &settings, demo.window);
    if (r != 0) {
        fprintf(stderr, "ScreenDemo: RasterizerInit failed (0x%08x)\n", (unsigned)r);
        return 1;
    }

    Z_String path;
    Z_HostPathToText((dir / "menu.zsr").string(), path);
    demo.screen = Z_Screen::FromHandle(Z_Screen::Load(path));
    int failures = 0;
    if (demo.screen == nullptr) {
        fprintf(stderr, "ScreenDemo: the screen did not load\n");
        return 1;
    }
    demo.screen->ShowAll();
    demo.screen->ActivateAll();
    static_cast<Z_ProgressBar*>(demo.screen->FindControl(20))->SetValue(0.3f);

    std::vector<std::pair<std::string, Image>> images;
    Image image;
    // Two frames: the first starts the tooltip, the second shows it.
    if (!demo.Frame(1000, image) || !demo.Frame(1016, image)) {
        fprintf(stderr, "ScreenDemo: %s\n", demo.failure.c_str());
        return 1;
    }
    images.emplace_back("menu_800x600", image);

    // The display-mode switch: the screens lay themselves out again and the
    // tooltip starts over.
    Z_Screen::ForgetLayout();
    uint32_t w2 = 1024, h2 = 768;
    Z_DisplaySettings larger = settings;
    larger.modeIndex = RasterizerSizeToDisplayMode(&w2, &h2);
    const Z_RastRect rect{0, 0, 1024, 768};
    r = RastSetWindowMode(&larger, &rect);
    uint32_t sw = 0, sh = 0;
    RastGetScreenSize(&sw, &sh);
    if (r != 0 || sw != 1024 || sh != 768) {
        fprintf(stderr, "ScreenDemo: the switch to 1024 x 768 failed (0x%08x, %u x %u)\n", (unsigned)r, sw, sh);
        return 1;
    }
    if (!demo.Frame(2000, image) || !demo.Frame(2016, image) || !demo.Frame(2032, image)) {
        fprintf(stderr, "ScreenDemo: %s\n", demo.failure.c_str());
        return 1;
    }
    images.emplace_back("menu_1024x768", image);

    for (auto& [name, frame] : images) {
        // The bar is filled to 0.3 of its width, the tooltip box is up.
        const uint32_t filled = frame.At(0.25f + 0.5f * 0.2f, 0.865f), rest = frame.At(0.25f + 0.5f * 0.6f, 0.865f);
        const bool grey = (rest >> 16) == (rest & 255) && ((rest >> 8) & 255) == (rest & 255);
        const bool green = ((filled >> 8) & 255) > (filled >> 16) && ((filled >> 8) & 255) > (filled & 255);
        if (!grey || !green) {
            fprintf(stderr, "ScreenDemo: %s: the progress bar is not drawn at 0.3 (%06x, %06x)\n", name.c_str(),
                    filled, rest);
            ++failures;
        }
        if (demo.screen->GetTooltip() == nullptr || !demo.screen->GetTooltip()->IsActive()) {
            fprintf(stderr, "ScreenDemo: %s: the tooltip is not shown\n", name.c_str());
            ++failures;
        }
        const std::string out = outDir + "/" + name + ".png";
        if (!WritePng(out, frame)) {
            fprintf(stderr, "ScreenDemo: cannot write %s\n", out.c_str());
            ++failures;
        }
        if (refDir.empty())
            continue;
        Image ref;
        if (!ReadPng(refDir + "/" + name + ".png", ref)) {
            fprintf(stderr, "ScreenDemo: no reference image for %s\n", name.c_str());
            ++failures;
            continue;
        }
        const uint32_t off = PixelsOff(frame, ref);
        const bool same = DemoImage::FewEnoughOff(off, frame, 0.005);
        printf("%s: %u pixels off: %s\n", name.c_str(), off, same ? "ok" : "MISMATCH");
        if (!same)
            ++failures;
    }
    Z_Screen::ReleaseAll();
    Z_FontFamily::FreeAll();
    RasterizerShutdown();
    PlatWindowDestroy(demo.window);
    return failures ? 1 : 0;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
