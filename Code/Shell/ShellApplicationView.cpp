/*
 * Each override passes the call straight on to the object that holds the answer: gGameApp,
 * gVideoState, gFrameRate, RenderPasses or the start-up's archives. The class keeps no state of
 * its own.
 */
#include "Shell/ShellApplicationView.h"

#include "Shell/GameApp.h"
#include "Shell/MainLoop.h"
#include "Shell/RenderPasses.h"
#include "Shell/StartUp.h"
#include "Shell/VideoState.h"

PlatWindow* ShellApplicationView::MainWindow()
{
    return gGameApp.GetWindow();
}

// Scans before filling, so the list shows the modes of this call, not of an earlier scan.
void ShellApplicationView::ListResolutions(const Z_Screen* screen, Z_ComboBox* list)
{
    gVideoState.ScanResolutions();
    gVideoState.FillResolutionList(screen, list);
}

int32_t ShellApplicationView::ResolutionChoice(const Z_Screen* screen, const Z_ComboBox* list)
{
    return gVideoState.GetResolutionChoice(screen, list);
}

int32_t ShellApplicationView::ApplyResolutionChoice(int32_t choice)
{
    return gVideoState.ApplyResolutionChoice(choice);
}

float ShellApplicationView::FrameRate()
{
    return gFrameRate.GetRate();
}

uint32_t ShellApplicationView::FramesDrawn()
{
    return RenderPasses::GetWorldPasses() + RenderPasses::GetInterfacePasses();
}

Z_Archive* ShellApplicationView::MultiplayerLevelsArchive()
{
    return GetMultiplayerLevelsArchive();
}

// The leading :: picks the global function; without it the member would call itself without end.
void ShellApplicationView::UpdateCursor(uint32_t now)
{
    ::UpdateCursor(now);
}

void ShellApplicationView::ClearFrameStatistics()
{
    ::ClearFrameStatistics();
}
