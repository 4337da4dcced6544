// TextDemo: renders a line of text at the three sizes of a font family made
// by the font builder, the last line cropped by a clipping rectangle, into an
// off-screen window; checks that every glyph of the smallest line keeps its
// strokes (the ink of its cell in the font page reaches the frame); writes
// the frame as a PNG and, given a reference image, compares them (each
// channel within 8, at most 0.5% of the pixels off).
// Exit codes: 0 match, 1 a mismatch or failure, 77 no display.
//
//   TextDemo --font FILE --out DIR [--reference FILE]
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/FontBuilder/FontRender.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_TextElement.h"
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

uint32_t kWidth = 320, kHeight = 240;

using DemoImage::Image;
using DemoImage::PixelsOff;
using DemoImage::ReadPng;
using DemoImage::WritePng;

uint32_t LitPixels(const Image& image, const uint32_t rect[4])
{
    uint32_t lit = 0;
    for (uint32_t y = rect[1]; y < rect[3]; ++y)
        for (uint32_t x = rect[0]; x < rect[2]; ++x)
            if (((image.argb[y * image.width + x] >> 8) & 255) > 96)
                ++lit;
    return lit;
}

// The smallest share, over the visible glyphs of a line, of the ink of the
// glyph's cell in the font page that reaches the frame (the cell's ink
// scaled by the area the glyph is drawn on). A glyph that loses a stroke
// (a column or row of texels skipped) falls well below 1.
float LeastInkKept(const Image& image, const Z_TextElement& text, const Z_FontFileData& family, uint32_t size,
                   const std::vector<FontPage>& pages, const char** worst)
{
    const uint32_t background = image.argb[0];
    const float bg = static_cast<float>((background >> 16) & 255);
    const uint32_t cell = family.sizes[size].cellHeight;
    float least = 2.0f;
    for (uint32_t i = 0; i < text.GetGlyphCount(); ++i) {
        const Z_TextGlyph* g = text.GetGlyphRecord(i);
        if (g == nullptr || g->glyph == nullptr || g->glyph->code == ' ')
            continue;
        const FontPage* page = nullptr;
        for (const FontPage& p : pages)
            if (g->glyph->texture < family.sizes[size].textures.size() &&
                p.name == family.sizes[size].textures[g->glyph->texture].GetUtf8())
                page = &p;
        if (page == nullptr)
            return 0.0f;
        const uint32_t cx = static_cast<uint32_t>(g->glyph->u * page->size + 0.5f);
        const uint32_t cy = static_cast<uint32_t>(g->glyph->v * page->size + 0.5f);
        const uint32_t cw = static_cast<uint32_t>(g->glyph->texWidth * page->size + 0.5f);
        float cellInk = 0.0f;
        for (uint32_t y = cy; y < cy + cell && y < page->size; ++y)
            for (uint32_t x = cx; x < cx + cw && x < page->size; ++x)
                cellInk += static_cast<float>(page->pixels[y * page->size + x] & 255) / 255.0f;
        if (cellInk < 3.0f)
            continue;
        const float left = g->quad.v[2].x, right = g->quad.v[1].x, top = g->quad.v[2].y, bottom = g->quad.v[0].y;
        float drawn = 0.0f;
        for (int32_t y = static_cast<int32_t>(top); y < static_cast<int32_t>(bottom + 0.999f); ++y)
            for (int32_t x = static_cast<int32_t>(left); x < static_cast<int32_t>(right + 0.999f); ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int32_t>(image.width) || y >= static_cast<int32_t>(image.height))
                    continue;
                const float r = static_cast<float>((image.argb[y * image.width + x] >> 16) & 255);
                drawn += r > bg ? (r - bg) / (255.0f - bg) : 0.0f;
            }
        const float expected = cellInk * (right - left) * (bottom - top) / (static_cast<float>(cw) * cell);
        const float kept = drawn / expected;
        if (kept < least) {
            least = kept;
            static char name[2] = {};
            name[0] = static_cast<char>(g->glyph->code);
            *worst = name;
        }
    }
    return least;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string fontPath;
    DemoImage::Args args;
    args.width = kWidth;
    args.height = kHeight;
    const int parsed = DemoImage::ParseArgs("TextDemo", argc, argv, args, " --font FILE",
                                            DemoImage::ValueOption("--font", fontPath));
    if (parsed >= 0)
        return parsed;
    if (fontPath.empty() || args.width != kWidth || args.height != kHeight) {
        fprintf(stderr, "TextDemo: needs --font FILE, and draws at %ux%u only\n", kWidth, kHeight);
        return 2;
    }
    const std::string& outDir = args.outDir;
    const std::string& reference = args.reference;

    // The family: three sizes of the font's printable ASCII characters.
    const DemoImage::ScratchFolder scratch("TextDemo", "/tmp/ottextdemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    const fs::path dir = scratch.Path();
    FontRenderOptions options;
    options.cellHeights = {12, 18, 26};
    for (uint32_t c = 32; c < 127; ++c)
        options.codes.push_back(c);
    options.pageSize = 256;
    options.pagePrefix = "demo_";
    options.spacing = 1.0f / kWidth;
    options.spaceWidth = 4.0f / kWidth;
    Z_FontFileData family;
    std::vector<FontPage> pages;
    std::string error;
    bool written = FontRender(fontPath, options, family, pages, error);
    for (const FontPage& p : pages)
        written = written && FontWriteFile((dir / p.name).string(), FontTgaEncode(p.pixels.data(), p.size, p.size));
    written = written && FontWriteFile((dir / "demo.zfr").string(), FontFileEncode(family));
    if (!written) {
        fprintf(stderr, "TextDemo: cannot make the font: %s\n", error.c_str());
        return 1;
    }

    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("TextDemo", kWidth, kHeight, window); opened >= 0)
        return opened;
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&kWidth, &kHeight);
    int32_t r = RasterizerInit(1, &settings, window);
    if (r != 0) {
        fprintf(stderr, "TextDemo: RasterizerInit failed (0x%08x)\n", (unsigned)r);
        return 1;
    }
    uint32_t screenW = 0, screenH = 0;
    RastGetScreenSize(&screenW, &screenH);

    Z_String path;
    Z_HostPathToText((dir / "demo.zfr").string(), path);
    const Z_FontHandle handle = Z_FontFamily::Load(path);
    int failures = 0;
    if (!handle || Z_FontFamily::FromHandle(handle)->GetSizeCount() != 3) {
        fprintf(stderr, "TextDemo: the family did not load\n");
        ++failures;
    }
    const char* line = "Glyphs at 12, 18 & 26 px: Hamburgefonts!";
    Z_TextElement text[3];
    const float tops[3] = {8.0f, 30.0f, 62.0f};
    for (int i = 0; i < 3; ++i) {
        text[i].SetFontFamily(handle);
        text[i].SetSize((float)options.cellHeights[i] / (float)screenH);
        text[i].SetColor(Z_Color(1.0f, 1.0f, 0.85f, 1.0f));
        text[i].SetHAlign(1);
        text[i].SetVAlign(1);
        text[i].SetPosition(6.0f / (float)screenW, tops[i] / (float)screenH);
        text[i].SetText(Z_String(line));
        if (!text[i].GetFont() || text[i].GetFont()->GetCellHeight() != options.cellHeights[i]) {
            fprintf(stderr, "TextDemo: size %d picked the wrong font\n", i);
            ++failures;
        }
    }
    // The largest line is cropped to a rectangle that cuts glyphs in two,
    // across and along the line.
    const uint32_t crop[4] = {40, 68, 200, 82};
    text[2].SetClipRect((float)crop[0] / screenW, (float)crop[1] / screenH, (float)crop[2] / screenW,
                        (float)crop[3] / screenH);

    Image image;
    if (RastClear(3, Z_Color(0xFF182030u)) < 0 || RastBeginScene() < 0) {
        fprintf(stderr, "TextDemo: cannot begin a frame\n");
        return 1;
    }
    RastSetLighting(0, 1);
    RastSetZEnable(0);
    for (Z_TextElement& t : text)
        t.Draw();
    Z_Font::DrawQueuedText();
    RastEndScene();
    image.width = kWidth;
    image.height = kHeight;
    image.argb.assign(kWidth * kHeight, 0);
    if (PlatGetDevice()->ReadPixels(image.argb.data(), kWidth, kHeight) < 0) {
        fprintf(stderr, "TextDemo: cannot read the frame\n");
        return 1;
    }
    RastPresent();

    // Text is drawn, and nothing of the cropped line lies outside its rectangle.
    const uint32_t firstLine[4] = {0, 6, kWidth, 22};
    const uint32_t leftOfCrop[4] = {0, 60, crop[0], kHeight};
    const uint32_t belowCrop[4] = {crop[0], crop[3] + 1, kWidth, kHeight};
    if (LitPixels(image, firstLine) < 50) {
        fprintf(stderr, "TextDemo: the first line is not drawn\n");
        ++failures;
    }
    if (LitPixels(image, crop) < 50 || LitPixels(image, leftOfCrop) != 0 || LitPixels(image, belowCrop) != 0) {
        fprintf(stderr, "TextDemo: the cropped line is not inside its rectangle\n");
        ++failures;
    }
    // Every glyph of the smallest line shows all its strokes: drawn a pixel
    // smaller than its cell, it keeps (nearly) all of its ink.
    const char* worst = "";
    const float kept = LeastInkKept(image, text[0], family, 0, pages, &worst);
    printf("text: the least ink kept by a glyph at 12 px: %.2f (\"%s\")\n", kept, worst);
    if (kept < 0.85f) {
        fprintf(stderr, "TextDemo: glyph \"%s\" at 12 px lost strokes (%.2f of its ink)\n", worst, kept);
        ++failures;
    }
    const std::string out = outDir + "/text.png";
    if (!WritePng(out, image)) {
        fprintf(stderr, "TextDemo: cannot write %s\n", out.c_str());
        ++failures;
    }
    if (!reference.empty()) {
        Image ref;
        if (!ReadPng(reference, ref)) {
            fprintf(stderr, "TextDemo: no reference image %s\n", reference.c_str());
            ++failures;
        } else {
            const uint32_t off = PixelsOff(image, ref);
            const bool ok = DemoImage::FewEnoughOff(off, image, 0.005);
            printf("text: %u pixels off: %s\n", off, ok ? "ok" : "MISMATCH");
            if (!ok)
                ++failures;
        }
    }
    for (Z_TextElement& t : text)
        t.SetText(Z_String(""));
    Z_FontFamily::FreeAll();
    RasterizerShutdown();
    PlatWindowDestroy(window);
    return failures ? 1 : 0;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
