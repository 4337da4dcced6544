#include "Shell/VideoState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

void IgnoreFatal(const char*, const char*) {}

// A renderer on the recording device, with a chosen set of display modes.
class VideoStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RastSetFatalHandler(IgnoreFatal);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window.width = 1024;
        window.height = 768;
        SetSettingsFilePathOverride(m_Folder.PathOf("Orvane_Tessel.ini"));
        ClearStartupErrors();
    }
    void TearDown() override
    {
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
    Machine({{800, 600}, {1024, 768}}, {16}, false);
    uint32_t w = 0, h = 0;
    VideoState::GetWindowParams(&w, &h, nullptr);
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
        state.Shutdown();
    }
}

TEST_F(VideoStateTest, FailuresQueueTheirCodes)
{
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

TEST_F(VideoStateTest, ResolutionChoicesSwitchAndRemember)
{
    ASSERT_EQ(state.Init(&window), 1);
    SetTerrainTextureSet(Z_String("Meadow"));
    const uint32_t invalidations = Z_Screen::GetInvalidationCount();
    EXPECT_EQ(state.ApplyResolutionChoice(6), 0);
    EXPECT_EQ(state.ApplyResolutionChoice(7), 0);
    EXPECT_EQ(state.ApplyResolutionChoice(-1), 0);
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "");

    ASSERT_EQ(state.ApplyResolutionChoice(1), 1);
    const int32_t first640 = state.GetCurrentMode();
    ASSERT_EQ(state.ApplyResolutionChoice(0), 1);
    EXPECT_EQ(state.GetCurrentMode(), first640);
    EXPECT_EQ(state.GetMode(static_cast<uint32_t>(first640))->m_Mode.modeIndex, 10u);
    EXPECT_EQ(state.GetMode(static_cast<uint32_t>(first640))->m_Mode.bitDepth, 16u);

    ASSERT_EQ(state.ApplyResolutionChoice(2), 1);
    uint32_t w = 0, h = 0;
    Size(&w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "[VideoState]\r\nWidth=800\r\nHeight=600\r\nHardwareTL=1\r\n");
    // A mode switch makes the next terrain texture set count as a change.
    EXPECT_TRUE(GetTerrainTextureSetName().IsEmpty());
    EXPECT_EQ(Z_Screen::GetInvalidationCount(), invalidations + 3);

    EXPECT_EQ(state.SetMode(static_cast<int32_t>(state.GetModeCount())), 0);
    EXPECT_EQ(state.SetMode(-1), 0);
}

int32_t RefuseModeSwitch(const Z_DisplaySettings*, const Z_RastRect*)
{
    return 1;
}

TEST_F(VideoStateTest, RefusedSwitchChangesNothing)
{
    ASSERT_EQ(state.Init(&window), 1);
    const int32_t before = state.GetCurrentMode();
    auto* const realSwitch = RastSetWindowMode;
    RastSetWindowMode = RefuseModeSwitch;
    SetTerrainTextureSet(Z_String("Meadow"));
    EXPECT_EQ(state.ApplyResolutionChoice(2), 0);
    RastSetWindowMode = realSwitch;
    EXPECT_EQ(state.GetCurrentMode(), before);
    EXPECT_TRUE(GetTerrainTextureSetName() == Z_String("Meadow"));
    EXPECT_EQ(m_Folder.Read("Orvane_Tessel.ini"), "");
    uint32_t w = 0, h = 0;
    Size(&w, &h);
    EXPECT_EQ(w, 1024u);
}

TEST_F(VideoStateTest, OptionsScreenLists)
{
    Machine({{640, 480}, {1024, 768}}, {16}, true);
    ASSERT_EQ(state.Init(&window), 1);
    state.ScanResolutions();
    EXPECT_TRUE(state.IsResolutionAvailable(10, 16));
    EXPECT_FALSE(state.IsResolutionAvailable(10, 32));
    EXPECT_FALSE(state.IsResolutionAvailable(11, 16));

    Z_TextTable texts;
    texts.m_Entries = {{92, Z_String(u"640 x 480")}, {93, Z_String(u"800 x 600")}, {94, Z_String(u"1024 x 768")}};
    Z_Screen screen;
    screen.SetTextTable(&texts);
    Z_ComboBox list;
    state.FillResolutionList(&screen, &list);
    ASSERT_EQ(list.GetList().GetRowCount(), 2u);
    EXPECT_STREQ(list.GetList().GetRow(1).text.GetText().GetNarrow(), "1024 x 768");
    EXPECT_EQ(list.GetList().GetSelection(), 1);
    EXPECT_EQ(state.GetResolutionChoice(&screen, &list), 4);
    list.SetSelection(0);
    EXPECT_EQ(state.GetResolutionChoice(&screen, &list), 0);
    EXPECT_EQ(state.GetResolutionChoice(nullptr, &list), -1);
    Z_Screen noTexts;
    EXPECT_EQ(state.GetResolutionChoice(&noTexts, &list), -1);
}

// The options screens reach the video state through the application's view:
// the list shows the display's resolutions as they are when it fills, and
// the choice read from it switches the display.
TEST_F(VideoStateTest, TheApplicationViewListsAndSwitchesTheResolutions)
{
    Machine({{640, 480}, {1024, 768}}, {16}, true);
    struct ShutDown
    {
        ~ShutDown() { gVideoState.Shutdown(); }
    } shutDown;
    ASSERT_EQ(gVideoState.Init(&window), 1);
    Z_TextTable texts;
    texts.m_Entries = {{92, Z_String(u"640 x 480")}, {93, Z_String(u"800 x 600")}, {94, Z_String(u"1024 x 768")}};
    Z_Screen screen;
    screen.SetTextTable(&texts);
    Z_ComboBox list;
    ShellApplicationView view;
    view.ListResolutions(&screen, &list);
    ASSERT_EQ(list.GetList().GetRowCount(), 2u);
    EXPECT_EQ(view.ResolutionChoice(&screen, &list), 4);
    list.SetSelection(0);
    ASSERT_EQ(view.ResolutionChoice(&screen, &list), 0);
    ASSERT_EQ(view.ApplyResolutionChoice(0), 1);
    uint32_t w = 0, h = 0;
    gVideoState.GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
}

}  // namespace

namespace {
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
    RastRestoreVertexBuffers = CountVertexBufferRestore;
    RastRestoreTextures = CountTextureRestore;
    sVertexBufferRestores = sTextureRestores = 0;
    PlatMessage m;
    m.kind = PLAT_MSG_ACTIVATEAPP;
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
    const size_t clears = rec.Count("Clear");
    const size_t presents = rec.Count("Present");
    RenderPasses::RenderInterface(0);
    EXPECT_EQ(rec.Count("Clear"), clears + 1);
    EXPECT_EQ(rec.Count("Present"), presents + 1);
}
