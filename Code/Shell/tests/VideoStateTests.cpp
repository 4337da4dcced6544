/*
 * Drives VideoState and the rasterizer on a recording device, so that mode selection, switching
 * and drawing can be checked without a display. The fixture supplies the device, a window and a
 * settings file in a temporary folder, and Machine replaces the modes and transform capability the
 * device reports. Tests write the settings or the machine first, then call Init, which picks the
 * current mode from the two. The resolution tests go on to scan the sizes, fill a combo box, turn
 * its selected row into a mode index and apply that index. Rasterizer hooks, startup errors and
 * some settings are process-wide, so the fixture resets them and tests that replace a hook put it
 * back.
 */
#include "Shell/VideoState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatWindow.h"
#include "Shell/GameApp.h"
#include "Shell/RenderPasses.h"
#include "Shell/ShellApplicationView.h"
#include "Game/Settings.h"
#include "Shell/StartupErrors.h"
#include "gui/Z_Font.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Screen.h"
#include "Models/ResourceRegistry.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "support/GameTestData.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Swallows fatal reports, so tests of failing starts can go on to check Init's result and the
// queued error codes.
void IgnoreFatal(const char*, const char*) {}

// A renderer on the recording device, with a chosen set of display modes.
class VideoStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RastSetFatalHandler(IgnoreFatal);
        // State left by an earlier test goes first: the rasterizer and its window are dropped
        // before the new recorder becomes the device.
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window.width = 1024;
        window.height = 768;
        // The file does not exist yet, so a test that writes nothing starts without saved
        // settings.
        SetSettingsFilePathOverride(m_Folder.PathOf("Orvane_Tessel.ini"));
        ClearStartupErrors();
    }
    void TearDown() override
    {
        // The rasterizer is shut down while the recorder is still installed. The global pointers
        // are cleared here because the recorder and window are fixture members and die after this
        // call.
        state.Shutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
        RastSetFatalHandler(nullptr);
        SetSettingsFilePathOverride(Z_String());
    }
    // One driver with one device and the given sizes at the given depths.
    void Machine(std::initializer_list<std::pair<uint32_t, uint32_t>> sizes, std::initializer_list<uint32_t> depths,
                 bool hardwareTL)
    {
        // The mode list is the product of depths and sizes, depth outermost: two sizes at 16 and
        // 32 bits give both sizes at 16, then both at 32. Call it before Init, and keep the
        // product within what the modes array holds.
        PlatDriverInfo d = PlatDeviceRecorder::DefaultDriver();
        d.modeCount = 0;
        for (uint32_t bits : depths)
            for (const auto& s : sizes)
                d.modes[d.modeCount++] = {s.first, s.second, bits};
        d.devices[0].hwTransformAndLight = hardwareTL ? 1 : 0;
        d.devices[0].tnlHal = hardwareTL ? 1 : 0;
        rec.drivers = {d};
    }
    void Size(uint32_t* w, uint32_t* h) { state.GetScreenSize(w, h); }

    TempFolder m_Folder;
    PlatDeviceRecorder rec;
    PlatWindow window;
    VideoState state;
};

TEST_F(VideoStateTest, EmptySettingsFileGivesTheDefaultMode)
{
    uint32_t w = 0, h = 0, fs = 0;
    // Called before Init, so the window's size is known without a started device; it also sets
    // gFullscreen.
    VideoState::GetWindowParams(&w, &h, &fs);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    EXPECT_EQ(fs, 1u);
    EXPECT_EQ(gFullscreen, 1u);

    ASSERT_EQ(state.Init(&window), 1);
    EXPECT_EQ(GetStartupErrorCount(), 0u);
    Size(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    const VideoModeEntry* e = state.GetMode(static_cast<uint32_t>(state.GetCurrentMode()));
    ASSERT_NE(e, nullptr);
    // The current mode is the 16-bit one although the list holds 1024 x 768 at two depths.
    EXPECT_EQ(e->m_Mode.bitDepth, 16u);
    EXPECT_EQ(e->m_Mode.hwTransform, 1u);
    EXPECT_EQ(e->m_Mode.fullscreen, 1u);
    EXPECT_EQ(e->m_Mode.extra, 6u);
    EXPECT_EQ(e->m_Mode.stencil, 0u);
    EXPECT_FALSE(e->m_Name.IsEmpty());
    // Only sizes of at least 640 x 480 are listed: 10 sizes at two depths.
    EXPECT_EQ(state.GetModeCount(), 20u);
    EXPECT_TRUE(RasterizerIsReady());
}

TEST_F(VideoStateTest, SavedModeWithoutHardwareMatchFallsBackToTheDefault)
{
    m_Folder.Write("Orvane_Tessel.ini", "[VideoState]\nWidth=800\nHeight=600\nHardwareTL=1\n");
    // 800 x 600 is in the list, but the file also asks for hardware transform, which this machine
    // lacks. The size alone is not enough for a match.
    Machine({{800, 600}, {1024, 768}}, {16}, false);
    uint32_t w = 0, h = 0;
    VideoState::GetWindowParams(&w, &h, nullptr);
    // The window parameters follow the file without looking at the modes, so they still say 800
    // where Init ends at 1024.
    EXPECT_EQ(w, 800u);
    ASSERT_EQ(state.Init(&window), 1);
    Size(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    EXPECT_EQ(state.GetHardwareTL(), 0u);
    // The file keeps its values until the next mode change.
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "[VideoState]\nWidth=800\nHeight=600\nHardwareTL=1\n");
}

TEST_F(VideoStateTest, SavedModeIsChosenWhenListed)
{
    m_Folder.Write("Orvane_Tessel.ini", "[VideoState]\nWidth=800\nHeight=600\nHardwareTL=1\n");
    ASSERT_EQ(state.Init(&window), 1);
    uint32_t w = 0, h = 0;
    Size(&w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
}

TEST_F(VideoStateTest, DamagedSizesCountAsNoSavedMode)
{
    // In order: one pixel below the minimum width, a number too large for 32 bits, negative sizes,
    // a size above the minimum that is still refused, a width without its height, and bytes that
    // are no settings text.
    for (const char* text : {"[VideoState]\nWidth=639\nHeight=480\n", "[VideoState]\nWidth=99999999999\nHeight=768\n",
                             "[VideoState]\nWidth=-1024\nHeight=-768\n", "[VideoState]\nWidth=1000\nHeight=700\n",
                             "[VideoState]\nWidth=800\n", "\x01\x02garbage\xff"}) {
        SCOPED_TRACE(text);
        m_Folder.Write("Orvane_Tessel.ini", text);
        uint32_t w = 0, h = 0, fs = 0;
        VideoState::GetWindowParams(&w, &h, &fs);
        EXPECT_EQ(w, 1024u);
        EXPECT_EQ(h, 768u);
        ASSERT_EQ(state.Init(&window), 1);
        Size(&w, &h);
        EXPECT_EQ(w, 1024u);
        // Ends this round's device so that the next text gets a complete Init of its own.
        state.Shutdown();
    }
}

TEST_F(VideoStateTest, FailuresQueueTheirCodes)
{
    // Each start fails at a later stage: no size reaches 640 x 480, then good sizes exist only at
    // 32 bits, then a usable mode exists but creating the device fails. The errors add up over the
    // calls as 7, 8 and 9.
    Machine({{320, 240}, {512, 384}}, {16, 32}, true);
    EXPECT_EQ(state.Init(&window), 0);
    Machine({{800, 600}, {1024, 768}}, {32}, true);
    RastForgetWindow();
    EXPECT_EQ(state.Init(&window), 0);
    Machine({{1024, 768}}, {16}, true);
    RastForgetWindow();
    rec.createResult = PLATERR_GENERIC;
    EXPECT_EQ(state.Init(&window), 0);
    ASSERT_EQ(GetStartupErrorCount(), 3u);
    EXPECT_EQ(GetStartupError(0), 7u);
    EXPECT_EQ(GetStartupError(1), 8u);
    EXPECT_EQ(GetStartupError(2), 9u);
    EXPECT_EQ(state.GetModeCount(), 0u);
    EXPECT_FALSE(RasterizerIsReady());
}

// The row of a list whose text is the size; -1 when none is.
int32_t RowOf(const Z_ComboBox& list, const char* text)
{
    // The whole text must match, so a row with an added remark is not found by its bare size.
    for (uint32_t r = 0; r < list.GetList().GetRowCount(); ++r)
        if (std::string(list.GetList().GetRow(r).text.GetText().GetNarrow()) == text)
            return static_cast<int32_t>(r);
    return -1;
}

TEST_F(VideoStateTest, ResolutionChoicesSwitchAndRemember)
{
    ASSERT_EQ(state.Init(&window), 1);
    SetTerrainTextureSet(Z_String("Meadow"));
    // The counter belongs to the class and not to a screen, so only its growth is compared.
    const uint32_t invalidations = Z_Screen::GetInvalidationCount();
    state.ScanResolutions();
    Z_ComboBox list;
    state.FillResolutionList(nullptr, &list);
    // Nothing that is not an offered mode switches.
    EXPECT_EQ(state.ApplyResolutionChoice(-1), 0);
    // The mode count is the first index past the end, the nearest invalid value above the range.
    EXPECT_EQ(state.ApplyResolutionChoice(static_cast<int32_t>(state.GetModeCount())), 0);
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "");

    const int32_t row = RowOf(list, "800 x 600");
    ASSERT_GE(row, 0);
    list.SetSelection(row);
    // The choice is an index into the modes, not the row number: it is later compared with
    // GetCurrentMode and passed to GetMode.
    const int32_t choice = state.GetResolutionChoice(nullptr, &list);
    ASSERT_GE(choice, 0);
    ASSERT_EQ(state.ApplyResolutionChoice(choice), 1);
    EXPECT_EQ(state.GetCurrentMode(), choice);
    EXPECT_EQ(state.GetMode(static_cast<uint32_t>(choice))->m_Mode.bitDepth, 16u);
    uint32_t w = 0, h = 0;
    Size(&w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    // The saved file has CR LF line ends, while the other tests show that plain LF is read as
    // well.
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "[VideoState]\r\nWidth=800\r\nHeight=600\r\nHardwareTL=1\r\n");
    // A mode switch makes the next terrain texture set count as a change.
    EXPECT_TRUE(GetTerrainTextureSetName().IsEmpty());
    EXPECT_EQ(Z_Screen::GetInvalidationCount(), invalidations + 1);

    EXPECT_EQ(state.SetMode(static_cast<int32_t>(state.GetModeCount())), 0);
    EXPECT_EQ(state.SetMode(-1), 0);
}

// Stands in for the rasterizer's switch function. Nonzero means failure here, the reverse of
// SetMode and ApplyResolutionChoice, which return 1 on success.
int32_t RefuseModeSwitch(const Z_DisplaySettings*, const Z_RastRect*)
{
    return 1;
}

TEST_F(VideoStateTest, RefusedSwitchChangesNothing)
{
    ASSERT_EQ(state.Init(&window), 1);
    const int32_t before = state.GetCurrentMode();
    auto* const realSwitch = RastSetWindowMode;
    // The hook is global. Only EXPECT checks stand between here and its restoration, since a
    // failing ASSERT would leave the test with the refusing hook installed.
    RastSetWindowMode = RefuseModeSwitch;
    SetTerrainTextureSet(Z_String("Meadow"));
    state.ScanResolutions();
    Z_ComboBox list;
    state.FillResolutionList(nullptr, &list);
    list.SetSelection(RowOf(list, "800 x 600"));
    EXPECT_EQ(state.ApplyResolutionChoice(state.GetResolutionChoice(nullptr, &list)), 0);
    RastSetWindowMode = realSwitch;
    EXPECT_EQ(state.GetCurrentMode(), before);
    // The texture set's name survives, whereas a successful switch empties it.
    EXPECT_TRUE(GetTerrainTextureSetName() == Z_String("Meadow"));
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "");
    uint32_t w = 0, h = 0;
    Size(&w, &h);
    EXPECT_EQ(w, 1024u);
}

// Every size up to the display's (the recording display is 1280 x 1024) is
// offered once, smallest first, by the screen's name where it has one.
TEST_F(VideoStateTest, OptionsScreenListsEverySizeUpToTheDisplays)
{
    // Four sizes at two depths make eight modes, yet three rows are expected: the depths merge and
    // 1600 x 1200 exceeds the display.
    Machine({{640, 480}, {1024, 768}, {1280, 1024}, {1600, 1200}}, {16, 32}, true);
    ASSERT_EQ(state.Init(&window), 1);
    state.ScanResolutions();
    ASSERT_EQ(state.GetOfferedCount(), 3u);
    uint32_t w = 0, h = 0;
    state.GetOfferedSize(2, &w, &h);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 1024u);

    Z_TextTable texts;
    // Text 92 names 640 x 480 and 94 names 1024 x 768. No entry is given for 1280 x 1024, so its
    // row falls back to the bare size.
    texts.m_Entries = {{92, Z_String(u"640 x 480 (small)")}, {94, Z_String(u"1024 x 768 (normal)")}};
    Z_Screen screen;
    screen.SetTextTable(&texts);
    Z_ComboBox named;
    state.FillResolutionList(&screen, &named);
    ASSERT_EQ(named.GetList().GetRowCount(), 3u);
    EXPECT_EQ(RowOf(named, "640 x 480 (small)"), 0);
    EXPECT_EQ(RowOf(named, "1024 x 768 (normal)"), 1);
    EXPECT_EQ(RowOf(named, "1280 x 1024"), 2);
    EXPECT_EQ(named.GetList().GetSelection(), 1);  // the current mode
    EXPECT_EQ(state.GetResolutionChoice(&screen, &named), state.GetCurrentMode());

    // A screen without the texts (the in-game options) names every size.
    Z_ComboBox plain;
    state.FillResolutionList(nullptr, &plain);
    EXPECT_EQ(RowOf(plain, "640 x 480"), 0);
    plain.SetSelection(-1);
    // With no row selected the choice is -1, which ApplyResolutionChoice refuses.
    EXPECT_EQ(state.GetResolutionChoice(nullptr, &plain), -1);
}

// The options screens reach the video state through the application's view:
// the list shows the display's resolutions as they are when it fills, and
// the choice read from it switches the display.
TEST_F(VideoStateTest, TheApplicationViewListsAndSwitchesTheResolutions)
{
    Machine({{640, 480}, {1024, 768}}, {16}, true);
    // The fixture shuts down only its own state, and this test uses the global one. The destructor
    // also runs when an ASSERT returns early, and before the recorder and window go away.
    struct ShutDown
    {
        ~ShutDown() { gVideoState.Shutdown(); }
    } shutDown;
    ASSERT_EQ(gVideoState.Init(&window), 1);
    Z_TextTable texts;
    // The text for 800 x 600 adds no row, because rows come from the machine's two sizes.
    texts.m_Entries = {{92, Z_String(u"640 x 480")}, {93, Z_String(u"800 x 600")}, {94, Z_String(u"1024 x 768")}};
    Z_Screen screen;
    screen.SetTextTable(&texts);
    Z_ComboBox list;
    ShellApplicationView view;
    view.ListResolutions(&screen, &list);
    ASSERT_EQ(list.GetList().GetRowCount(), 2u);
    EXPECT_EQ(view.ResolutionChoice(&screen, &list), gVideoState.GetCurrentMode());
    list.SetSelection(0);
    const int32_t choice = view.ResolutionChoice(&screen, &list);
    ASSERT_GE(choice, 0);
    ASSERT_EQ(view.ApplyResolutionChoice(choice), 1);
    uint32_t w = 0, h = 0;
    gVideoState.GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
}

}  // namespace

namespace {
// The hooks are plain function pointers and cannot carry a test's state, so the counts live here
// and the test resets them.
int sVertexBufferRestores = 0;
int sTextureRestores = 0;
void CountVertexBufferRestore() { ++sVertexBufferRestores; }
void CountTextureRestore() { ++sTextureRestores; }
}  // namespace

TEST_F(VideoStateTest, ActivationRestoresVertexBuffersAsWellAsTextures)
{
    ASSERT_EQ(state.Init(&window), 1);
    const auto savedBuffers = RastRestoreVertexBuffers;
    const auto savedTextures = RastRestoreTextures;
    // Installed after Init, so restores made while starting are not counted.
    RastRestoreVertexBuffers = CountVertexBufferRestore;
    RastRestoreTextures = CountTextureRestore;
    sVertexBufferRestores = sTextureRestores = 0;
    PlatMessage m;
    m.kind = PLAT_MSG_ACTIVATEAPP;
    // One message activates and the next deactivates. A total of one restore per kind means the
    // second message must not restore again.
    m.param1 = 1;
    MainWindowProc(nullptr, m);
    m.param1 = 0;
    MainWindowProc(nullptr, m);
    RastRestoreVertexBuffers = savedBuffers;
    RastRestoreTextures = savedTextures;
    EXPECT_EQ(sTextureRestores, 1);
    EXPECT_EQ(sVertexBufferRestores, 1);
}

TEST_F(VideoStateTest, InterfacePassPresentsAClearedFrame)
{
    ASSERT_EQ(state.Init(&window), 1);
    // Counted after Init and compared by difference, so calls recorded during the start do not
    // matter.
    const size_t clears = rec.Count("Clear");
    const size_t presents = rec.Count("Present");
    RenderPasses::RenderInterface(0);
    EXPECT_EQ(rec.Count("Clear"), clears + 1);
    EXPECT_EQ(rec.Count("Present"), presents + 1);
}
