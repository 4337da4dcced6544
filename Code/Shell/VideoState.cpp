// The video state.
#include "Shell/VideoState.h"

#include "Game/ProgramLog.h"
#include "Game/Settings.h"
#include "Shell/StartupErrors.h"
#include "Interface/GameCamera.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Screen.h"
#include "Models/ResourceRegistry.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Platform/PlatDevice.h"

#include <algorithm>

// AddMode copies this into each listed mode, and both FindSavedMode and DefaultMode accept only
// modes whose full-screen word is 1, so a 0 here while the list is built would leave ChooseMode
// with nothing to pick.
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
// Shared by the counting pass and not tied to a VideoState object, so BuildModeList sets it back
// to 0 before each count.
uint32_t sCounted = 0;

Z_String SettingsPath()
{
    Z_String path;
    GetSettingsFilePath(path);
    return path;
}

// Both enumeration passes filter through this one test, so the count and the fill agree on what
// belongs in the list. Each side has its own minimum: 640 x 480 passes, while 800 x 400 fails on
// its height.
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

VideoState::VideoState() : m_CurrentMode(0), m_ModeCount(0), m_Modes(nullptr), m_Capacity(0)
{
}

VideoState::~VideoState()
{
    delete[] m_Modes;
    m_Modes = nullptr;
    m_ModeCount = 0;
}

// The outputs are written before the size is checked, so they hold the raw file values even when
// the result is false; a caller must test the result before using them. A null pointer skips that
// output.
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
    // The test is made on the signed values, before the cast below. A saved width of -1 is
    // rejected here; cast first, it would become 4294967295 and pass the minimum.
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
    // On failure the locals may already hold a rejected size from the file, so width and height
    // are both replaced, never just one of them.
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

// Works in two passes over the same enumeration: the first only counts usable modes, the second
// fills an array of exactly that size. The old list is dropped first, so when no mode is usable
// the object is left with an empty list and the result is 0.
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
    // FillCallback is static and finds its object through this pointer. It is set only around the
    // second pass; outside it the callback adds nothing.
    sBuilding = this;
    RasterizerEnumDisplayChoices(kEnumAllGroups, FillCallback, 0);
    sBuilding = nullptr;
    m_CurrentMode = 0;
    return 1;
}

// Size, depth 16, full screen and the transform flag must all match. With 800 x 600 and HardwareTL
// 1 saved, a list that has 800 x 600 only without hardware transform gives 0, and ChooseMode goes
// on to the default. The index is written only on a match.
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
        // The renderer gets a copy, so the list entry stays as AddMode built it whatever the call
        // does with the record. The renderer's calls report success as 0, the reverse of this
        // class's own 1.
        Z_DisplaySettings mode = m_Modes[index].m_Mode;
        if (RasterizerInit(1, &mode, window) != 0)
            code = STARTUP_ERROR_RENDERER;
    }
    if (code == 0) {
        m_CurrentMode = index;
        return 1;
    }
    // Every failure path comes through here, including those where the renderer was never started,
    // so RasterizerShutdown is also called without a preceding RasterizerInit.
    Shutdown();
    QueueStartupError(code);
    return 0;
}

// The pointer is cleared after the delete, so a second call or the destructor finds null and frees
// nothing twice. The destructor itself releases only the list; stopping the renderer is left to
// this method.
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
    // A window (not full screen) takes the mode's size.
    uint32_t w = 0, h = 0;
    m_Modes[index].m_Mode.GetSize(&w, &h);
    const Z_RastRect rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    // RastSetWindowMode is a function pointer, so it is tested before the call. A nonzero result
    // leaves m_CurrentMode and the settings file as they were.
    if (!RastSetWindowMode || RastSetWindowMode(&m_Modes[index].m_Mode, &rect) != 0)
        return 0;
    ResetRegistryState();
    // Must come before WriteSettings, which takes the size and the transform flag from the current
    // mode; the other way round the previous mode would be saved. The result of the save is not
    // part of this method's result.
    m_CurrentMode = index;
    WriteSettings();
    ShellLog(Z_String("Display mode: %u x %u", w, h));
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
    // The cast turns a negative index into a very large one, so a single comparison covers both
    // ends of the range. Without a valid mode the size is reported as 0 x 0.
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

// The sizes the options offer: each size of the mode list once (the current
// mode for its own size, else the size at depth 16 with the current mode's
// transform, else any), up to the display's size, smallest first.
void VideoState::ScanResolutions()
{
    m_Offered.clear();
    uint32_t maxW = 0, maxH = 0;
    PlatDisplayMode desktop{0, 0, 0};
    // When the desktop's mode can't be read both limits stay 0, which the loop below takes as no
    // limit.
    if (PlatGetDevice() != nullptr && PlatGetDevice()->GetDesktopMode(&desktop) == PLAT_OK) {
        maxW = desktop.width;
        maxH = desktop.height;
    }
    uint32_t curW = 0, curH = 0;
    GetScreenSize(&curW, &curH);
    const uint32_t tl = GetHardwareTL();
    auto rank = [&](uint32_t i) {
        const VideoModeEntry& e = m_Modes[i];
        if (static_cast<int32_t>(i) == m_CurrentMode)
            return 0;
        // Lower is better: depth 16 with the current transform flag gives 1, depth 16 with the
        // other flag 2, another depth with the current flag 3, and neither 4. The current mode's 0
        // beats them all, so its size is always represented by the mode in use.
        return (e.m_Mode.bitDepth == 16 ? 0 : 2) + (e.m_Mode.hwTransform == tl ? 1 : 2);
    };
    for (uint32_t i = 0; i < m_ModeCount; ++i) {
        const uint32_t w = ModeWidth(m_Modes[i]), h = ModeHeight(m_Modes[i]);
        const bool current = w == curW && h == curH;
        if (!current && maxW != 0 && (w > maxW || h > maxH))
            continue;
        bool placed = false;
        // The reference lets a better mode of the same size take over the slot in place. Equal
        // ranks keep the mode listed first, because the comparison below is strict.
        for (uint32_t& o : m_Offered) {
            if (ModeWidth(m_Modes[o]) != w || ModeHeight(m_Modes[o]) != h)
                continue;
            if (rank(i) < rank(o))
                o = i;
            placed = true;
            break;
        }
        if (!placed)
            m_Offered.push_back(i);
    }
    // Sorts by width, then height, so 1280 x 720 comes before 1280 x 1024. Each size occurs once
    // by now, so no two entries compare equal.
    std::sort(m_Offered.begin(), m_Offered.end(), [this](uint32_t a, uint32_t b) {
        const uint32_t wa = ModeWidth(m_Modes[a]), wb = ModeWidth(m_Modes[b]);
        return wa != wb ? wa < wb : ModeHeight(m_Modes[a]) < ModeHeight(m_Modes[b]);
    });
}

void VideoState::GetOfferedSize(uint32_t row, uint32_t* width, uint32_t* height) const
{
    uint32_t w = 0, h = 0;
    if (row < m_Offered.size())
        m_Modes[m_Offered[row]].m_Mode.GetSize(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void VideoState::FillResolutionList(const Z_Screen* screen, Z_ComboBox* list) const
{
    if (!list)
        return;
    static const struct { uint32_t width, height, text; } kNamed[] = {
        {640, 480, TEXT_RES_640}, {800, 600, TEXT_RES_800}, {1024, 768, TEXT_RES_1024}};
    int32_t current = -1;
    Z_String offered("Resolutions offered:");
    for (uint32_t row = 0; row < m_Offered.size(); ++row) {
        const uint32_t index = m_Offered[row];
        const uint32_t w = ModeWidth(m_Modes[index]), h = ModeHeight(m_Modes[index]);
        // The screen's own name of the size where it has one.
        Z_String text;
        bool named = false;
        for (const auto& n : kNamed)
            if (n.width == w && n.height == h && screen && screen->GetTextTable() && screen->GetText(n.text, text))
                named = true;
        if (!named)
            text = Z_String("%u x %u", w, h);
        // The item carries the mode index, not the row, because sorting has separated the two;
        // GetResolutionChoice reads the index back from it.
        list->AddItem(text, index);
        offered += Z_String(row == 0 ? " %u x %u" : ", %u x %u", w, h);
        // The row counts only items added here, so it matches the list's own numbering when the
        // list is empty on entry.
        if (static_cast<int32_t>(index) == m_CurrentMode)
            current = static_cast<int32_t>(row);
    }
    if (current >= 0)
        list->SetSelection(current);
    ShellLog(offered);
}

int32_t VideoState::GetResolutionChoice(const Z_Screen*, const Z_ComboBox* list) const
{
    if (!list)
        return -1;
    const int32_t row = list->GetList().GetSelection();
    if (row < 0 || static_cast<uint32_t>(row) >= list->GetList().GetRowCount())
        return -1;
    const uint32_t index = list->GetList().GetItemValue(static_cast<uint32_t>(row));
    // The item's value is accepted only if the latest scan still offers it, so a list filled from
    // an earlier scan can't yield an index that is no longer on offer.
    for (uint32_t offered : m_Offered)
        if (offered == index)
            return static_cast<int32_t>(index);
    return -1;
}

// A choice of -1 from GetResolutionChoice matches no offered index and gives 0 without touching
// the renderer. Picking the mode already in use still runs the full switch.
int VideoState::ApplyResolutionChoice(int32_t choice)
{
    for (uint32_t offered : m_Offered)
        if (static_cast<int32_t>(offered) == choice)
            return SetMode(choice);
    return 0;
}
