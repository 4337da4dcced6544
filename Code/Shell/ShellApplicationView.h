// ShellApplicationView: the application's side of the presentation's door
// (ApplicationView): the main window, the video state's resolutions, the
// main loop's frame rate, the render passes' frame counts and the mounted
// archives. InitGame installs it.
#pragma once

#include "Interface/ApplicationView.h"

class ShellApplicationView : public ApplicationView
{
public:
    PlatWindow* MainWindow() override;
    void ListResolutions(const Z_Screen* screen, Z_ComboBox* list) override;
    int32_t ResolutionChoice(const Z_Screen* screen, const Z_ComboBox* list) override;
    int32_t ApplyResolutionChoice(int32_t choice) override;
    float FrameRate() override;
    uint32_t FramesDrawn() override;
    void UpdateCursor(uint32_t now) override;
    void ClearFrameStatistics() override;
    Z_Archive* MultiplayerLevelsArchive() override;
};
