// Z_TextElement::SetText of a 100-character line: glyph lookup, one quad per
// character and the layout, with a font of the printable ASCII characters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_TextElement.h"
#include "z_standard/Z_File.h"

namespace {

// Assigned to the RastGetScreenSize hook below, so the text code gets a fixed 1024 by 768 screen
// without a device.
void ScreenSize(uint32_t* w, uint32_t* h)
{
    *w = 1024;
    *h = 768;
}

// Appends the raw bytes of a value in the host's own byte order, so the order and sizes of the Put
// calls in WriteFont are the file layout.
void Put(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A family of one 16-pixel size with glyphs 32..126 on one page.
std::string WriteFont()
{
    std::vector<uint8_t> out;
    const uint32_t version = 1, sizes = 1, cell = 16, textures = 1;
    const float spacing = 0.001f, space = 0.005f, texCell = 16.0f / 256.0f;
    Put(out, &version, 4);
    Put(out, &spacing, 4);
    Put(out, &space, 4);
    Put(out, &sizes, 4);
    Put(out, &cell, 4);
    Put(out, &texCell, 4);
    Put(out, &textures, 4);
    const char* name = "page.tga";
    const uint8_t narrow = 1;
    // The length counts the terminating zero: "page.tga" gives 9, and all 9 bytes are written.
    const uint32_t length = static_cast<uint32_t>(std::strlen(name) + 1);
    Put(out, &narrow, 1);
    Put(out, &length, 4);
    Put(out, name, length);
    const uint32_t glyphs = 95;
    Put(out, &glyphs, 4);
    for (uint16_t c = 32; c < 127; ++c) {
        const uint16_t page = 0;
        // For 'a' (97) the advance is 6 + 2 = 8 and the width 8 / 256 = 0.03125, with u = 1 / 16
        // and v = 6 / 16.
        const float advance = 6.0f + c % 5, width = advance / 256.0f, u = (c % 16) / 16.0f, v = (c / 16) / 16.0f;
        Put(out, &page, 2);
        Put(out, &c, 2);
        Put(out, &advance, 4);
        Put(out, &width, 4);
        Put(out, &u, 4);
        Put(out, &v, 4);
    }
    // The process id keeps two runs at the same time from sharing a file.
    const std::string path = "/tmp/ot_bench_font_" + std::to_string(getpid()) + ".zfr";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return path;
}

void BM_TextElementSetText100(benchmark::State& state)
{
    RastGetScreenSize = ScreenSize;
    const std::string host = WriteFont();
    Z_String path;
    Z_HostPathToText(host, path);
    Z_TextElement e;
    e.SetFontFamily(Z_FontFamily::Load(path));
    // 16 / 768 of the screen height is 16 pixels, the one size the font has.
    e.SetSize(16.0f / 768.0f);
    e.SetPosition(0.1f, 0.5f);
    if (e.GetFont() == nullptr) {
        state.SkipWithError("font did not load");
        return;
    }
    std::string line;
    for (int i = 0; i < 100; ++i)
        line += static_cast<char>(i % 7 == 6 ? ' ' : 'a' + i % 26);
    // The texts differ only in their first character, so no call repeats the text set just before
    // it, and both stay 100 characters long.
    const Z_String texts[2] = {Z_String(line.c_str()), Z_String(("Q" + line.substr(1)).c_str())};
    uint32_t n = 0;
    for (auto _ : state) {
        e.SetText(texts[n++ & 1]);
        benchmark::DoNotOptimize(e.GetWidth());
    }
    std::remove(host.c_str());
    Z_FontFamily::FreeAll();
}
BENCHMARK(BM_TextElementSetText100);

}  // namespace
