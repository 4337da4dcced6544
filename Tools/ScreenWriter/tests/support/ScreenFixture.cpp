/*
 * Runs screen tests without a real renderer and turns screen callbacks into text that can be
 * compared. SetUp puts stand-alone functions into the renderer's slots, resets the counters and
 * the log, and makes an empty scratch folder; the helpers then write font, text table, model and
 * screen files there and load them through the ordinary loaders. TearDown empties the global
 * caches, clears the slots and deletes the folder. The counters and the log are static, so they
 * are shared by all screens of a test.
 */
#include "support/ScreenFixture.h"

#include <unistd.h>

#include "Tools/FontBuilder/FontWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_File.h"

namespace fs = std::filesystem;

uint32_t ScreenFixture::sDraws = 0;
uint32_t ScreenFixture::sLineStrips = 0;
std::vector<std::string> CallbackLog::events;

namespace {

void FixtureScreenSize(uint32_t* w, uint32_t* h)
{
    *w = ScreenFixture::W;
    *h = ScreenFixture::H;
}

// Draws nothing; the counting is done by the lambda in SetUp that forwards here.
int32_t FixtureDraw(const void*, uint32_t, uint32_t, const uint16_t*, uint32_t)
{
    return 0;
}

int32_t FixtureLineStrip(const void*, uint32_t, uint32_t)
{
    return 0;
}

// A callback may come without a control, which is logged as "none".
std::string Name(const Z_Control* c)
{
    return c ? std::string(c->GetName().GetUtf8()) : std::string("none");
}

}  // namespace

void ScreenFixture::SetUp()
{
    RastGetScreenSize = FixtureScreenSize;
    // The counters are static members, so these lambdas can raise them without capturing anything
    // and can be stored as plain functions.
    RastDrawIndexedTriList = [](const void* v, uint32_t n, uint32_t f, const uint16_t* i, uint32_t c) {
        ++sDraws;
        return FixtureDraw(v, n, f, i, c);
    };
    RastDrawLineStrip = [](const void* v, uint32_t n, uint32_t f) {
        ++sLineStrips;
        return FixtureLineStrip(v, n, f);
    };
    sDraws = 0;
    sLineStrips = 0;
    // The 3-D frame of an identity camera: x right, y into the screen, z up.
    Z_Screen::SetUpGuiFrame();
    CallbackLog::events.clear();
    // The process id keeps test programs running side by side apart. Ids are reused, so a folder
    // left by an earlier process is removed first.
    m_Dir = fs::temp_directory_path() / ("otscreen_" + std::to_string(getpid()));
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
}

void ScreenFixture::TearDown()
{
    // The scratch path is the same for every test of a process, so anything left in a cache could
    // be found again by the next test under the same file name. Screens are released before the
    // models, images and fonts they may use, and the renderer's slots are cleared only after that.
    Z_Screen::ReleaseAll();
    Z_Screen::GetModelSystem().Shutdown();
    Z_ImageList::Clear();
    Z_Font::ClearQueue();
    Z_FontFamily::FreeAll();
    Z_Screen::GetAnimationCache().ReleaseAll();
    RastGetScreenSize = nullptr;
    RastDrawIndexedTriList = nullptr;
    RastDrawLineStrip = nullptr;
    fs::remove_all(m_Dir);
}

Z_String ScreenFixture::Path(const std::string& name) const
{
    Z_String path;
    Z_HostPathToText((m_Dir / name).string(), path);
    return path;
}

std::string ScreenFixture::FontName()
{
    // SetUp empties the folder, so the file is written once per test, however many screens ask for
    // it.
    if (!fs::exists(m_Dir / "font.zfr")) {
        Z_FontFileData f;
        f.version = 1;
        // Spacing and space width are fractions of the screen width (2 / 800 = 0.0025), while the
        // glyph widths below are in pixels.
        f.spacing = 2.0f / W;
        f.spaceWidth = 5.0f / W;
        Z_FontSizeRecord s;
        s.cellHeight = 18;
        s.texCellHeight = 0.125f;
        s.textures.push_back(Z_String("page.tga"));
        // Covers printable ASCII, 32 to 126; test texts should stay within it.
        for (uint16_t c = 32; c < 127; ++c)
            s.glyphs.push_back({0, c, c == ' ' ? 5.0f : 10.0f, 0.05f, 0.0f, 0.0f});
        f.sizes.push_back(s);
        EXPECT_TRUE(FontWriteFile((m_Dir / "font.zfr").string(), FontFileEncode(f)));
    }
    return "font.zfr";
}

std::string ScreenFixture::GemModel()
{
    // The clip turns Top by 90 degrees about z within one second, and the Idle state loops it.
    static const char* const kGem =
        "model gem\n"
        "bone Root - 0 0 0\n"
        "bone Top Root 0 0 1\n"
        "clip Idle 1.0\n"
        "key Top 0 rot 0 0 1 0\n"
        "key Top 1 rot 0 0 1 90\n"
        "mesh gem\n"
        "box -0.5 -0.5 -0.5 0.5 0.5 0.5 bone Root\n"
        "skin\n"
        "state Idle loop\n"
        "entry clip Idle\n"
        "point 2 box 0 0 0 0.5 0.5 0.5\n";
    ModelProject project;
    std::string error;
    EXPECT_TRUE(ParseModelText(kGem, project, error)) << error;
    EXPECT_TRUE(WriteModelFiles(project, m_Dir.string(), error)) << error;
    // The model system is handed their addresses and lives on until TearDown, so they must outlast
    // this call.
    static Z_Random randomA, randomB;
    Z_String folder;
    // The folder is passed with its closing slash, unlike the one given to WriteModelFiles.
    Z_HostPathToText(m_Dir.string() + "/", folder);
    EXPECT_TRUE(Z_Screen::GetModelSystem().Init(&randomA, &randomB, folder, 0));
    return "gem.mdl";
}

Z_FontHandle ScreenFixture::Font()
{
    return Z_FontFamily::Load(Path(FontName()));
}

std::string ScreenFixture::TextTable(const std::string& name, const std::string& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(TextTableCompiler::Compile(source, &bytes, &error)) << error;
    EXPECT_TRUE(ScreenWriteFile((m_Dir / (name + ".zte")).string(), bytes));
    // Returns the bare name without ".zte", the form a description's textTable takes.
    return name;
}

std::vector<uint8_t> ScreenFixture::Encode(const ScreenDesc& desc)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed expectation marks the test as failed and prints the error, but the function still
    // returns.
    EXPECT_TRUE(ScreenEncode(desc, bytes, error)) << error;
    return bytes;
}

Z_ScreenHandle ScreenFixture::LoadScreen(const ScreenDesc& desc, const std::string& name, uint32_t relativeNames)
{
    EXPECT_TRUE(ScreenWriteFile((m_Dir / name).string(), Encode(desc)));
    // With relativeNames at its default of 1, bare names such as "font.zfr" are enough, since
    // those files lie in the same folder as the screen.
    return Z_Screen::Load(Path(name), relativeNames);
}

void ScreenFixture::OpenAll(Z_Screen* screen)
{
    screen->ShowAll();
    screen->ActivateAll();
}

std::string CallbackLog::Joined()
{
    // An empty log gives an empty string; the separator is only added once there is text before
    // it.
    std::string s;
    for (const std::string& e : events)
        s += (s.empty() ? "" : ", ") + e;
    return s;
}

void CallbackLog::Install(Z_Screen* screen)
{
    // Installing does not clear the log, so several screens append to the same one in the order
    // their callbacks run.
    Z_ScreenCallbacks& c = screen->m_Callbacks;
    c.focusGained = [](Z_Control* x, Z_Screen*) { events.push_back("focus " + Name(x)); return 0; };
    c.focusLost = [](Z_Control* x, Z_Screen*) { events.push_back("blur " + Name(x)); return 0; };
    c.leftDown = [](float, float, uint32_t, Z_Screen*) { events.push_back("down"); return 0; };
    c.leftUp = [](float, float, uint32_t, Z_Screen*) { events.push_back("up"); return 0; };
    c.doubleClick = [](float, float, uint32_t, Z_Screen*) { events.push_back("double"); return 0; };
    c.clicked = [](Z_Control* x, Z_Screen*) { events.push_back("clicked " + Name(x)); return 0; };
    c.pressed = [](Z_Control* x, Z_Screen*) { events.push_back("pressed " + Name(x)); return 0; };
    c.released = [](Z_Control* x, Z_Screen*) { events.push_back("released " + Name(x)); return 0; };
    c.enterDown = [](Z_Screen*) { events.push_back("enter down"); return 0; };
    c.enterUp = [](Z_Screen*) { events.push_back("enter up"); return 0; };
    c.tab = [](Z_Screen*) { events.push_back("tab"); return 0; };
    c.wheel = [](Z_Control* x, Z_Screen*) { events.push_back("wheel " + Name(x)); return 0; };
    // Both tooltip callbacks log the control the tooltip belongs to, not the tooltip, hence "tip
    // shown Go".
    c.tooltipShown = [](Z_Tooltip*, Z_Control* x, Z_Screen*) { events.push_back("tip shown " + Name(x)); return 0; };
    c.tooltipFinished = [](Z_Tooltip*, Z_Control* x, Z_Screen*) { events.push_back("tip done " + Name(x)); return 0; };
    c.fadeFinished = [](Z_Control* x, Z_Screen*) { events.push_back("faded " + Name(x)); return 0; };
    c.opened = [](Z_Screen*) { events.push_back("opened"); return 0; };
    c.closed = [](Z_Screen*) { events.push_back("closed"); return 0; };
}
