// ApplicationView: the one door from the presentation (the interface, the
// front end) to the application that runs it. What only the application
// knows or does, the screens and panels ask through the installed view,
// synchronously, where they need it: the main window, the display's
// resolutions, the frames it draws and their rate, the archives it mounted.
//
// The application installs its implementation at start-up
// (ShellApplicationView); until then, and in programs without the
// application (the presentation's tests, the headless program), a
// WindowlessApplicationView answers as a program with no window would.
#pragma once

#include <cstdint>

struct PlatWindow;
class Z_Archive;
class Z_ComboBox;
class Z_Screen;

class ApplicationView
{
public:
    virtual ~ApplicationView() = default;

    // --- Window and display --------------------------------------------------------------
    // The main window; null when there is none.
    virtual PlatWindow* MainWindow() = 0;
    // Lists the display's usable resolutions (up to the display's own size)
    // in an options screen's list, named by that screen's texts where it has
    // them, the current one selected.
    virtual void ListResolutions(const Z_Screen* screen, Z_ComboBox* list) = 0;
    // The resolution selected in that list (a number of the application's
    // own, the same for the same resolution), or -1 for none.
    virtual int32_t ResolutionChoice(const Z_Screen* screen, const Z_ComboBox* list) = 0;
    // Switches the display to a resolution choice; 1 when it changed.
    virtual int32_t ApplyResolutionChoice(int32_t choice) = 0;

    // --- Frames --------------------------------------------------------------------------
    // Frames drawn per second; 0 while none is measured.
    virtual float FrameRate() = 0;
    // Frames drawn since the program started, of the world and of the
    // interface alone, counted together.
    virtual uint32_t FramesDrawn() = 0;
    // The pointer's picture brought up to date (a network game's idle tick).
    virtual void UpdateCursor(uint32_t now) = 0;
    // A game starts: the frames' statistics begin anew.
    virtual void ClearFrameStatistics() = 0;

    // --- Data ----------------------------------------------------------------------------
    // The multiplayer levels archive; null when it is not mounted.
    virtual Z_Archive* MultiplayerLevelsArchive() = 0;
};

// The installed view; a WindowlessApplicationView until the application
// installs its own.
ApplicationView& Application();
// Installs a view (null: the windowless one again). The caller keeps it alive.
void InstallApplicationView(ApplicationView* view);

// Installs a view for its own lifetime, then puts back the one before.
class ScopedApplicationView
{
public:
    explicit ScopedApplicationView(ApplicationView* view) : m_Previous(&Application()) { InstallApplicationView(view); }
    ~ScopedApplicationView() { InstallApplicationView(m_Previous); }
    ScopedApplicationView(const ScopedApplicationView&) = delete;
    ScopedApplicationView& operator=(const ScopedApplicationView&) = delete;

private:
    ApplicationView* m_Previous;
};
