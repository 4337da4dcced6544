// The video state.
#include "Shell/VideoState.h"

#include "Game/Settings.h"
#include "Shell/StartupErrors.h"
#include "Interface/GameCamera.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Screen.h"
#include "Models/ResourceRegistry.h"
#include "Z_Rasterizer/Z_RastTable.h"

uint32_t gFullscreen = 1;
VideoState gVideoState;

namespace {

const Z_String INI_SECTION_VIDEO(u"VideoState");
const Z_String INI_KEY_WIDTH(u"Width");
const Z_String INI_KEY_HEIGHT(u"Height");
const Z_String INI_KEY_HARDWARE_TL(u"HardwareTL");

// Enumeration groups of the renderer: all three.
constexpr uint32_t kEnumAllGroups = 0x10 | 0x20 | 0x40;

// The renderer's enumeration hands back one user word; the list being built
// is this one.
VideoState* sBuilding = nullptr;
uint32_t sCounted = 0;

Z_String SettingsPath()
{
    Z_String path;
    GetSettingsFilePath(path);
    return path;
}

bool Usable(const Z_DisplaySettings* s)
{
    uint32_t w = 0, h = 0;
    return s && s->GetSize(&w, &h) && w >= 640 && h >= 480;
}

uint32_t ModeWidth(const VideoModeEntry& e)
{
    uint32_t w = 0, h = 0;
    e.m_Mode.GetSize(&w, &h);
    return w;
}

uint32_t ModeHeight(const VideoModeEntry& e)
{
    uint32_t w = 0, h = 0;
    e.m_Mode.GetSize(&w, &h);
    return h;
}

}  // namespace

VideoState::VideoState() : m_CurrentMode(0), m_ModeCount(0), m_Modes(nullptr), m_Capacity(0), m_Available{}
{
}

VideoState::~VideoState()
{
    delete[] m_Modes;
    m_Modes = nullptr;
    m_ModeCount = 0;
}

bool VideoState::ReadSettings(uint32_t* width, uint32_t* height, uint32_t* depth, uint32_t* fullscreen,
                              int32_t* hardwareTL)
{
    const Z_String path = SettingsPath();
    const int32_t w = Settings_GetInt(INI_SECTION_VIDEO, INI_KEY_WIDTH, 0, path);
    const int32_t h = Settings_GetInt(INI_SECTION_VIDEO, INI_KEY_HEIGHT, 0, path);
    const int32_t tl = Settings_GetInt(INI_SECTION_VIDEO, INI_KEY_HARDWARE_TL, 0, path);
    if (width) *width = static_cast<uint32_t>(w);
    if (height) *height = static_cast<uint32_t>(h);
    if (hardwareTL) *hardwareTL = tl;
    if (depth) *depth = 16;
    if (fullscreen) *fullscreen = 1;
    if (w < 640 || h < 480)
        return false;
    // Only sizes of the renderer's table: a damaged file must not ask for a
    // window of any size at all.
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    return RasterizerSizeToDisplayMode(&uw, &uh) != 0;
}

void VideoState::GetWindowParams(uint32_t* width, uint32_t* height, uint32_t* fullscreen)
{
    uint32_t w = 0, h = 0, depth = 0, fs = 1;
    int32_t tl = 0;
    if (!ReadSettings(&w, &h, &depth, &fs, &tl)) {
        w = 1024;
        h = 768;
        fs = 1;
    }
    if (width) *width = w;
    if (height) *height = h;
    if (fullscreen) *fullscreen = fs;
    gFullscreen = fs;
}

void VideoState::CountCallback(uint32_t, const Z_DisplaySettings* settings, const Z_String&)
{
    if (Usable(settings))
        ++sCounted;
}

void VideoState::FillCallback(uint32_t, const Z_DisplaySettings* settings, const Z_String& caption)
{
    if (sBuilding && Usable(settings))
        sBuilding->AddMode(settings, caption);
}

void VideoState::AddMode(const Z_DisplaySettings* settings, const Z_String& caption)
{
    // A second enumeration that lists more than the first keeps the first count.
    if (m_ModeCount >= m_Capacity)
        return;
    VideoModeEntry& e = m_Modes[m_ModeCount++];
    e.m_Name = caption;
    e.m_Mode = *settings;
    e.m_Mode.fullscreen = gFullscreen;
    e.m_Mode.extra = 6;
    e.m_Mode.stencil = 0;
}

int VideoState::BuildModeList()
{
    delete[] m_Modes;
    m_Modes = nullptr;
    m_ModeCount = 0;
    m_Capacity = 0;
    sCounted = 0;
    RasterizerEnumDisplayChoices(kEnumAllGroups, CountCallback, 0);
    if (sCounted == 0)
        return 0;
    m_Capacity = sCounted;
    m_Modes = new VideoModeEntry[m_Capacity];
    sBuilding = this;
    RasterizerEnumDisplayChoices(kEnumAllGroups, FillCallback, 0);
    sBuilding = nullptr;
    m_CurrentMode = 0;
    return 1;
}

int VideoState::FindSavedMode(int32_t* index) const
{
    uint32_t w = 0, h = 0, depth = 0, fs = 0;
    int32_t tl = 0;
    if (!ReadSettings(&w, &h, &depth, &fs, &tl))
        return 0;
    for (uint32_t i = 0; i < m_ModeCount; ++i) {
        const VideoModeEntry& e = m_Modes[i];
        if (ModeWidth(e) == w && ModeHeight(e) == h && e.m_Mode.bitDepth == 16 && e.m_Mode.fullscreen == 1 &&
            static_cast<int32_t>(e.m_Mode.hwTransform) == tl) {
            *index = static_cast<int32_t>(i);
            return 1;
        }
    }
    return 0;
}

int VideoState::DefaultMode(int32_t* index) const
{
    // With hardware transform and lighting first, then without.
    for (const uint32_t tl : {1u, 0u}) {
        for (uint32_t i = 0; i < m_ModeCount; ++i) {
            const VideoModeEntry& e = m_Modes[i];
            if (ModeWidth(e) == 1024 && ModeHeight(e) == 768 && e.m_Mode.bitDepth == 16 &&
                e.m_Mode.fullscreen == 1 && e.m_Mode.hwTransform == tl) {
                *index = static_cast<int32_t>(i);
                return 1;
            }
        }
    }
    return 0;
}

int VideoState::ChooseMode(int32_t* index) const
{
    return FindSavedMode(index) || DefaultMode(index);
}

int VideoState::Init(PlatWindow* window)
{
    uint32_t code = 0;
    int32_t index = 0;
    if (!BuildModeList()) {
        code = STARTUP_ERROR_NO_MODE_LIST;
    } else if (!ChooseMode(&index)) {
        code = STARTUP_ERROR_NO_MODE_CHOICE;
    } else {
        Z_DisplaySettings mode = m_Modes[index].m_Mode;
        if (RasterizerInit(1, &mode, window) != 0)
            code = STARTUP_ERROR_RENDERER;
    }
    if (code == 0) {
        m_CurrentMode = index;
        return 1;
    }
    Shutdown();
    QueueStartupError(code);
    return 0;
}

void VideoState::Shutdown()
{
    delete[] m_Modes;
    m_Modes = nullptr;
    m_ModeCount = 0;
    m_Capacity = 0;
    m_CurrentMode = 0;
    RasterizerShutdown();
}

int VideoState::SetMode(int32_t index)
{
    if (!m_Modes || index < 0 || static_cast<uint32_t>(index) >= m_ModeCount)
        return 0;
    Z_Screen::InvalidateCachedResources();
    if (!RastSetWindowMode || RastSetWindowMode(&m_Modes[index].m_Mode, nullptr) != 0)
        return 0;
    ResetRegistryState();
    m_CurrentMode = index;
    WriteSettings();
    return 1;
}

int VideoState::WriteSettings() const
{
    if (!m_Modes)
        return 0;
    uint32_t w = 0, h = 0;
    GetScreenSize(&w, &h);
    const Z_String path = SettingsPath();
    if (!Settings_WriteString(INI_SECTION_VIDEO, INI_KEY_WIDTH, Z_String(w), path))
        return 0;
    if (!Settings_WriteString(INI_SECTION_VIDEO, INI_KEY_HEIGHT, Z_String(h), path))
        return 0;
    const int32_t tl = static_cast<int32_t>(GetHardwareTL());
    return Settings_WriteString(INI_SECTION_VIDEO, INI_KEY_HARDWARE_TL, Z_String(tl), path) ? 1 : 0;
}

void VideoState::GetScreenSize(uint32_t* width, uint32_t* height) const
{
    uint32_t w = 0, h = 0;
    if (m_Modes && static_cast<uint32_t>(m_CurrentMode) < m_ModeCount)
        m_Modes[m_CurrentMode].m_Mode.GetSize(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

uint32_t VideoState::IsFullscreen() const
{
    if (!m_Modes || static_cast<uint32_t>(m_CurrentMode) >= m_ModeCount)
        return gFullscreen;
    return m_Modes[m_CurrentMode].m_Mode.fullscreen;
}

uint32_t VideoState::GetHardwareTL() const
{
    if (!m_Modes || static_cast<uint32_t>(m_CurrentMode) >= m_ModeCount)
        return 0;
    return m_Modes[m_CurrentMode].m_Mode.hwTransform;
}

void VideoState::GetCameraViewport(uint32_t* width, uint32_t* height) const
{
    if (!GameCamera::GetViewportSize(width, height))
        GetScreenSize(width, height);
}

void VideoState::ScanResolutions()
{
    for (auto& row : m_Available)
        row[0] = row[1] = 0;
    for (uint32_t i = 0; i < m_ModeCount; ++i) {
        const Z_DisplaySettings& m = m_Modes[i].m_Mode;
        const int r = m.modeIndex == 10 ? 0 : m.modeIndex == 11 ? 1 : m.modeIndex == 14 ? 2 : -1;
        const int d = m.bitDepth == 16 ? 0 : m.bitDepth == 32 ? 1 : -1;
        if (r >= 0 && d >= 0)
            m_Available[r][d] = 1;
    }
}

bool VideoState::IsResolutionAvailable(uint32_t modeIndex, uint32_t depth) const
{
    const int r = modeIndex == 10 ? 0 : modeIndex == 11 ? 1 : modeIndex == 14 ? 2 : -1;
    const int d = depth == 16 ? 0 : depth == 32 ? 1 : -1;
    return r >= 0 && d >= 0 && m_Available[r][d] != 0;
}

void VideoState::FillResolutionList(const Z_Screen* screen, Z_ComboBox* list) const
{
    if (!screen || !list || !screen->GetTextTable())
        return;
    static const uint32_t kTexts[3] = {TEXT_RES_640, TEXT_RES_800, TEXT_RES_1024};
    Z_String text;
    for (int r = 0; r < 3; ++r)
        if ((m_Available[r][0] || m_Available[r][1]) && screen->GetText(kTexts[r], text))
            list->AddItem(text, kTexts[r]);
    uint32_t w = 0;
    GetScreenSize(&w, nullptr);
    uint32_t id = 0;
    if (w == 640)
        id = TEXT_RES_640;
    else if (w == 800)
        id = TEXT_RES_800;
    else if (w == 1024)
        id = TEXT_RES_1024;
    if (id && screen->GetText(id, text))
        list->SelectByText(text);
}

int32_t VideoState::GetResolutionChoice(const Z_Screen* screen, const Z_ComboBox* list) const
{
    if (!screen || !list || !screen->GetTextTable())
        return -1;
    Z_String shown, text;
    if (!list->GetList().GetSelectedText(shown))
        return -1;
    static const struct { uint32_t id; int32_t choice; } kChoices[] = {
        {TEXT_RES_640, 0}, {TEXT_RES_800, 2}, {TEXT_RES_1024, 4}};
    for (const auto& c : kChoices)
        if (screen->GetText(c.id, text) && text == shown)
            return c.choice;
    return -1;
}

int VideoState::ApplyResolutionChoice(int32_t choice)
{
    if (choice < 0 || choice > 5)
        return 0;  // 6 and 7 name no resolution
    static const uint32_t kCodes[3] = {10, 11, 14};
    const uint32_t code = kCodes[choice / 2];
    for (uint32_t i = 0; i < m_ModeCount; ++i)
        if (m_Modes[i].m_Mode.modeIndex == code && m_Modes[i].m_Mode.bitDepth == 16)
            return SetMode(static_cast<int32_t>(i));
    return 0;
}
