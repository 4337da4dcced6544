// One frame of a screen on the recording device: the hover step, then the
// update and draw of 60 controls (a picture, 20 buttons, 20 labels and 19
// progress bars) holding 500 glyphs, with one control hovered. So the
// figure is the screen's own work (transitions, layout state, queueing and
// batching, glyph quads and the recorded device calls), not a GPU's.
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_File.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes a font and a screen description to a temporary folder, loads the screen back through the
// normal file path and draws it frame after frame. The constructor does all the preparation:
// device, renderer, files, texts, then layout. If loading fails it leaves the screen null, and the
// benchmark checks this before using it. Each frame moves the clock on, draws, and empties the
// recorder.
struct ScreenBench {
    PlatDeviceRecorder rec;
    PlatWindow window;
    fs::path dir;
    Z_Screen* screen = nullptr;
    uint32_t glyphs = 0;

    ScreenBench()
    {
        setenv("OT_HEADLESS", "1", 1);
        rec.recordTextureStages = 0;
        PlatSetDevice(&rec);
        window.width = 800;
        window.height = 600;
        Z_DisplaySettings settings;
        settings.modeIndex = RasterizerSizeToDisplayMode(&window.width, &window.height);
        RasterizerInit(1, &settings, &window);
        // The process id keeps two runs at the same time out of each other's folder, which the
        // destructor deletes whole.
        dir = fs::temp_directory_path() / ("otscreenbench_" + std::to_string(getpid()));
        fs::create_directories(dir);

        Z_FontFileData f;
        f.version = 1;
        f.spacing = 1.0f / 800.0f;
        f.spaceWidth = 4.0f / 800.0f;
        Z_FontSizeRecord size;
        size.cellHeight = 16;
        size.texCellHeight = 0.0625f;
        size.textures.push_back(Z_String("page.tga"));
        // Covers the printable ASCII characters, 32 to 126, on a 16 x 16 grid. 'A' is 65, so it
        // lies in column 1 and row 4, at 0.0625 and 0.25. The texts set below must stay within
        // this range.
        for (uint16_t c = 32; c < 127; ++c)
            size.glyphs.push_back({0, c, 8.0f, 0.03f, (c % 16) / 16.0f, (c / 16) / 16.0f});
        f.sizes.push_back(size);
        FontWriteFile((dir / "font.zfr").string(), FontFileEncode(f));

        ScreenDesc d;
        d.Add("picture", {{"id", "1"}, {"w", "1"}, {"h", "1"}});
        for (int i = 0; i < 20; ++i) {
            // Rows are 0.045 apart and the controls at most 0.04 high, so they don't overlap. The
            // last row starts at 0.875 and ends at 0.915, still on the screen.
            const std::string y = std::to_string(0.02 + 0.045 * i);
            // Text size is a share of the screen height: 16 / 600 is 16 pixels in this window and
            // matches the font's cell height.
            d.Add("button", {{"id", std::to_string(100 + i)}, {"x", "0.05"}, {"y", y}, {"w", "0.25"}, {"h", "0.04"},
                             {"font", "font.zfr"}, {"textsize", std::to_string(16.0 / 600.0)}, {"tab", std::to_string(i)}});
            d.Add("label", {{"id", std::to_string(200 + i)}, {"x", "0.35"}, {"y", y}, {"w", "0.3"}, {"h", "0.04"},
                            {"font", "font.zfr"}, {"textsize", std::to_string(16.0 / 600.0)}});
            // Stopping at 19 bars brings the total to 60: 1 picture, 20 buttons, 20 labels and 19
            // bars.
            if (i < 19)
                d.Add("progressbar", {{"id", std::to_string(300 + i)}, {"x", "0.7"}, {"y", y}, {"w", "0.25"},
                                      {"h", "0.03"}});
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ScreenEncode(d, bytes, error);
        ScreenWriteFile((dir / "bench.zsr").string(), bytes);
        Z_String path;
        Z_HostPathToText((dir / "bench.zsr").string(), path);
        screen = Z_Screen::FromHandle(Z_Screen::Load(path));
        if (screen == nullptr)
            return;
        for (int i = 0; i < 20; ++i) {
            char text[32];
            snprintf(text, sizeof text, "Button%04d", i);  // 10 glyphs
            // Buttons are also reached as Z_Label, so this cast relies on the button type deriving
            // from it. FindControl uses the ids given in the description, which must change
            // together with these.
            static_cast<Z_Label*>(screen->FindControl(100 + i))->SetText(Z_String(text));
            snprintf(text, sizeof text, "LabelText%06d", i);  // 15 glyphs
            static_cast<Z_Label*>(screen->FindControl(200 + i))->SetText(Z_String(text));
            if (i < 19)
                static_cast<Z_ProgressBar*>(screen->FindControl(300 + i))->SetValue(i / 19.0f);
        }
        screen->ShowAll();
        screen->ActivateAll();
        screen->UpdateLayout();
        // Counts the glyphs in the laid-out lines rather than in the strings, so it has to follow
        // UpdateLayout. The plan is 20 x 10 + 20 x 15 = 500.
        for (Z_Control* c : screen->GetControls())
            if (c->GetType() == ZCT_BUTTON || c->GetType() == ZCT_LABEL)
                for (const Z_TextElement& line : static_cast<Z_Label*>(c)->GetLines())
                    glyphs += line.GetGlyphCount();
    }
    // Screens and fonts are released while the renderer still runs, and the renderer shuts down
    // while the recorder is still its device.
    ~ScreenBench()
    {
        Z_Screen::ReleaseAll();
        Z_FontFamily::FreeAll();
        RasterizerShutdown();
        PlatSetDevice(nullptr);
        fs::remove_all(dir);
    }
};

void BM_ScreenUpdateAndDraw60Controls500Glyphs(benchmark::State& state)
{
    ScreenBench bench;
    // The benchmark's name promises 60 controls and 500 glyphs. If an edit to the texts, font or
    // description changes either, the run is refused instead of reporting a figure under a wrong
    // name.
    if (bench.screen == nullptr || bench.screen->GetControls().size() != 60 || bench.glyphs != 500) {
        state.SkipWithError("the screen did not build as planned");
        return;
    }
    uint32_t time = 1000;
    size_t draws = 0;
    for (auto _ : state) {
        // The point lies inside the first button, which spans 0.05 to 0.30 across and 0.02 to 0.06
        // down.
        bench.screen->UpdateHover(0.1f, 0.03f, 0);
        bench.screen->UpdateAndDraw(time);
        // The time moves by 16 per frame whatever the real speed, so the transitions take the same
        // number of frames in each run.
        time += 16;
        // Read before ClearCalls, which empties the record, so draws holds the count of the last
        // frame and not a sum.
        draws = bench.rec.Count("DrawIndexedPrimitive");
        bench.rec.ClearCalls();
    }
    state.counters["glyphs"] = bench.glyphs;
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_ScreenUpdateAndDraw60Controls500Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
