// WindowlessApplicationView: the application view of a program that has no
// window and runs no frames of its own (the presentation's tests, the
// headless program): no main window, no resolution to list or switch to, no
// frame drawn or measured, no archive mounted.
#pragma once

#include "Interface/ApplicationView.h"

class WindowlessApplicationView : public ApplicationView
{
public:
    PlatWindow* MainWindow() override { return nullptr; }
    void ListResolutions(const Z_Screen*, Z_ComboBox*) override {}
    int32_t ResolutionChoice(const Z_Screen*, const Z_ComboBox*) override { return -1; }
    int32_t ApplyResolutionChoice(int32_t) override { return 0; }
    float FrameRate() override { return 0.0f; }
    uint32_t FramesDrawn() override { return 0; }
    void UpdateCursor(uint32_t) override {}
    void ClearFrameStatistics() override {}
    Z_Archive* MultiplayerLevelsArchive() override { return nullptr; }
};
