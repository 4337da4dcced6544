// The video state: the list of the renderer's display modes that the game can
// use, the choice of the mode saved in the settings file (or a default), the
// renderer's start in it, mode switches from the options screen, and the
// screen size for the rest of the game. The game always runs full screen.
#pragma once

#include <cstdint>
#include <vector>

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_String.h"

struct PlatWindow;
class Z_Screen;
class Z_ComboBox;

// One usable display mode.
struct VideoModeEntry {
    Z_String m_Name;           // the renderer's description of the mode
    Z_DisplaySettings m_Mode;  // the renderer's record (word 2 full screen, 4 = 6, 5 = 0)
};

// Start-up error codes of the video state.
enum : uint32_t {
    STARTUP_ERROR_NO_MODE_LIST = 7,
    STARTUP_ERROR_NO_MODE_CHOICE = 8,
    STARTUP_ERROR_RENDERER = 9,
};

// The options screen's texts of the three resolutions.
enum : uint32_t {
    TEXT_RES_640 = 92,
    TEXT_RES_800 = 93,
    TEXT_RES_1024 = 94,
};

class VideoState
{
public:
    VideoState();
    ~VideoState();
    VideoState(const VideoState&) = delete;
    VideoState& operator=(const VideoState&) = delete;

    // The "VideoState" keys of the settings file; depth 16, full screen 1.
    // Valid when the saved size is a size of the renderer's mode table of at
    // least 640 x 480.
    static bool ReadSettings(uint32_t* width, uint32_t* height, uint32_t* depth, uint32_t* fullscreen,
                             int32_t* hardwareTL);
    // The main window's size: the saved one, else 1024 x 768; full screen.
    static void GetWindowParams(uint32_t* width, uint32_t* height, uint32_t* fullscreen);

    // Builds the mode list, chooses the mode and starts the renderer in it on
    // the window. 0 on failure, with start-up error 7, 8 or 9 queued and the
    // state shut down.
    int Init(PlatWindow* window);
    // Releases the list and shuts the renderer down.
    void Shutdown();
    int BuildModeList();
    int ChooseMode(int32_t* index) const;
    int FindSavedMode(int32_t* index) const;
    int DefaultMode(int32_t* index) const;
    // Switches the renderer to the listed mode; 0 (nothing changed) on failure.
    int SetMode(int32_t index);
    int WriteSettings() const;

    void GetScreenSize(uint32_t* width, uint32_t* height) const;
    uint32_t IsFullscreen() const;
    uint32_t GetHardwareTL() const;
    void GetCameraViewport(uint32_t* width, uint32_t* height) const;

    // The options screens: every size of the mode list up to the display's
    // (and the current one), smallest first, one mode each.
    void ScanResolutions();
    uint32_t GetOfferedCount() const { return static_cast<uint32_t>(m_Offered.size()); }
    void GetOfferedSize(uint32_t row, uint32_t* width, uint32_t* height) const;
    // One row per offered size, named by the screen's text where it has one
    // (92, 93, 94), else "W x H"; the current mode's row selected.
    void FillResolutionList(const Z_Screen* screen, Z_ComboBox* list) const;
    // The mode of the list's selected row, or -1.
    int32_t GetResolutionChoice(const Z_Screen* screen, const Z_ComboBox* list) const;
    // Switches to an offered mode; 1 when it changed.
    int ApplyResolutionChoice(int32_t choice);

    int32_t GetCurrentMode() const { return m_CurrentMode; }
    uint32_t GetModeCount() const { return m_ModeCount; }
    const VideoModeEntry* GetMode(uint32_t index) const { return index < m_ModeCount ? &m_Modes[index] : nullptr; }

private:
    void AddMode(const Z_DisplaySettings* settings, const Z_String& caption);
    static void CountCallback(uint32_t userWord, const Z_DisplaySettings* settings, const Z_String& caption);
    static void FillCallback(uint32_t userWord, const Z_DisplaySettings* settings, const Z_String& caption);

    int32_t m_CurrentMode;
    uint32_t m_ModeCount;
    VideoModeEntry* m_Modes;
    uint32_t m_Capacity;
    std::vector<uint32_t> m_Offered;  // mode indices, by size
};

// Set by GetWindowParams; always 1.
extern uint32_t gFullscreen;

extern VideoState gVideoState;
