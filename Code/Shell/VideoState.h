// The video state: the list of the renderer's display modes that the game can
// use, the choice of the mode saved in the settings file (or a default), the
// renderer's start in it, mode switches from the options screen, and the
// screen size for the rest of the game. The game always runs full screen.
#pragma once

#include <cstdint>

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

    // The options screen.
    void ScanResolutions();
    // Whether a resolution code (10, 11 or 14) is listed at depth 16 or 32.
    bool IsResolutionAvailable(uint32_t modeIndex, uint32_t depth) const;
    void FillResolutionList(const Z_Screen* screen, Z_ComboBox* list) const;
    // 0 (640 x 480), 2 (800 x 600), 4 (1024 x 768) or -1 from the list's text.
    int32_t GetResolutionChoice(const Z_Screen* screen, const Z_ComboBox* list) const;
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
    uint8_t m_Available[3][2];  // 640, 800, 1024 x depth 16, 32
};

// Set by GetWindowParams; always 1.
extern uint32_t gFullscreen;

extern VideoState gVideoState;
