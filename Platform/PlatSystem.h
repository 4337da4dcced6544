// Process-level services of the platform layer: ending the process, the
// debugger check and breakpoint trap, and message boxes.
//
// Message boxes use an SDL box when a display is available and OT_HEADLESS is
// not set; otherwise the caption and text go to standard error and the box
// "returns" its default button at once, so nothing ever waits on a user.
#pragma once

#include <cstdint>
#include <string>

// Style bits of Plat_MessageBox, numbered like the Windows message-box flags
// the game's code passes on.
enum : uint32_t {
    PLAT_MB_OK = 0x00000000u,
    PLAT_MB_OKCANCEL = 0x00000001u,
    PLAT_MB_YESNOCANCEL = 0x00000003u,
    PLAT_MB_YESNO = 0x00000004u,
    PLAT_MB_RETRYCANCEL = 0x00000005u,
    PLAT_MB_TYPEMASK = 0x0000000Fu,

    PLAT_MB_ICONHAND = 0x00000010u,  // error icon
    PLAT_MB_ICONQUESTION = 0x00000020u,
    PLAT_MB_ICONEXCLAMATION = 0x00000030u,  // warning icon
    PLAT_MB_ICONASTERISK = 0x00000040u,     // information icon
    PLAT_MB_ICONMASK = 0x000000F0u,

    PLAT_MB_DEFBUTTON2 = 0x00000100u,
    PLAT_MB_TASKMODAL = 0x00002000u,
    PLAT_MB_SETFOREGROUND = 0x00010000u,
};

// Results of Plat_MessageBox (the button that closed the box).
enum : int {
    PLAT_IDOK = 1,
    PLAT_IDCANCEL = 2,
    PLAT_IDRETRY = 4,
    PLAT_IDYES = 6,
    PLAT_IDNO = 7,
};

// Sends what is written to standard error to nowhere until the returned
// value is given to Plat_QuietStandardErrorEnd: for library calls that print
// their own diagnostics there (the audio back ends print every failed probe
// of a missing sound device), whose outcome the caller reports itself.
int Plat_QuietStandardErrorBegin();
void Plat_QuietStandardErrorEnd(int saved);

// True when message boxes must not be shown on screen: OT_HEADLESS is set, or
// there is no display (neither DISPLAY nor WAYLAND_DISPLAY).
bool Plat_IsHeadless();

// Shows a modal message box and returns the button chosen. The texts are in
// the narrow code page of the game (Windows-1252, one byte per character).
// Headless, or when the box cannot be shown: writes "caption: text" to
// standard error and returns the box's default button.
int Plat_MessageBox(const char* text, const char* caption, uint32_t style);

// The same with UTF-8 texts.
int Plat_MessageBoxUtf8(const char* text, const char* caption, uint32_t style);

// Converts Windows-1252 text to UTF-8 (undefined code points become U+FFFD).
std::string Plat_Cp1252ToUtf8(const char* text);

// Hands the heap's free pages back to the system (what a finished game freed
// would otherwise stay counted in the process's resident size). Nothing
// allocated is touched.
void Plat_ReleaseFreeMemory();

// Ends the process through the normal exit path: exit handlers and static
// destructors run (open archives and logs are closed).
[[noreturn]] void Plat_ExitProcess(int code);

// Ends the process at once, without exit handlers or destructors.
[[noreturn]] void Plat_TerminateProcess(int code);

// True when a debugger (any tracer) is attached to this process
// (TracerPid in /proc/self/status is not 0).
bool Plat_IsDebuggerPresent();

// Raises a breakpoint trap (SIGTRAP). Under a debugger it stops there; without
// one the default action ends the process.
void Plat_DebugBreak();
