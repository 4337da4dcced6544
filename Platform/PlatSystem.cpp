/*
 * Shows message boxes through SDL or on standard error, and covers ending the process, detecting a
 * tracer, trimming the heap and muting standard error. Plat_MessageBox converts its texts and
 * hands them to Plat_MessageBoxUtf8, which settles the buttons and the default before choosing a
 * route, so both routes answer from the same set. Nothing is remembered between calls. The one
 * required pairing is Plat_QuietStandardErrorBegin, whose result must go to
 * Plat_QuietStandardErrorEnd.
 */
#include "Platform/PlatSystem.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F; 0 marks the five bytes
// that have no character.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Handles code points up to 0xFFFF in at most three bytes, which covers the whole Windows-1252
// table and U+FFFD. The euro sign, 0x20AC, becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ids and labels run in parallel; entries from count onwards are 0 and null and must not be shown.
struct BoxButtons {
    int count;
    int ids[3];
    const char* labels[3];
};

// Types without a case of their own, PLAT_MB_OK among them, get a single OK button.
BoxButtons ButtonsOf(uint32_t style) {
    switch (style & PLAT_MB_TYPEMASK) {
        case PLAT_MB_OKCANCEL:
            return {2, {PLAT_IDOK, PLAT_IDCANCEL, 0}, {"OK", "Cancel", nullptr}};
        case PLAT_MB_YESNOCANCEL:
            return {3, {PLAT_IDYES, PLAT_IDNO, PLAT_IDCANCEL}, {"Yes", "No", "Cancel"}};
        case PLAT_MB_YESNO:
            return {2, {PLAT_IDYES, PLAT_IDNO, 0}, {"Yes", "No", nullptr}};
        case PLAT_MB_RETRYCANCEL:
            return {2, {PLAT_IDRETRY, PLAT_IDCANCEL, 0}, {"Retry", "Cancel", nullptr}};
        default:
            return {1, {PLAT_IDOK, 0, 0}, {"OK", nullptr, nullptr}};
    }
}

// Asking for the second button has no effect on a box with only one, so the index stays within
// count. A Yes/No box with PLAT_MB_DEFBUTTON2 defaults to No.
int DefaultIndex(uint32_t style, int count) {
    return ((style & PLAT_MB_DEFBUTTON2) != 0 && count > 1) ? 1 : 0;
}

}  // namespace

std::string Plat_Cp1252ToUtf8(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    // Read as unsigned, because a signed char would turn bytes from 0x80 up into negative values
    // and miss the table.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint32_t cp = *p;
        // Outside 0x80 to 0x9F the byte is its own code point: 0xE9 is U+00E9 and becomes C3 A9.
        if (cp >= 0x80 && cp < 0xA0) {
            cp = kCp1252High[cp - 0x80];
            if (cp == 0) cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

bool Plat_IsHeadless() {
    // Being set is enough, even to an empty value, whereas the display variables below count only
    // when they are not empty.
    if (std::getenv("OT_HEADLESS") != nullptr) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasDisplay = (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
    return !hasDisplay;
}

int Plat_MessageBoxUtf8(const char* text, const char* caption, uint32_t style) {
    if (text == nullptr) text = "";
    if (caption == nullptr) caption = "";
    BoxButtons buttons = ButtonsOf(style);
    int defaultIndex = DefaultIndex(style, buttons.count);

    if (!Plat_IsHeadless()) {
        SDL_MessageBoxButtonData data[3];
        // The flags are built up with |=, so they must start at zero.
        std::memset(data, 0, sizeof data);
        for (int i = 0; i < buttons.count; ++i) {
            data[i].buttonid = buttons.ids[i];
            data[i].text = buttons.labels[i];
            if (i == defaultIndex) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape answers with Cancel or with the only button; a Yes/No box gets no escape
            // button.
            if (buttons.ids[i] == PLAT_IDCANCEL || (buttons.count == 1))
                data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        uint32_t icon = style & PLAT_MB_ICONMASK;
        if (icon == PLAT_MB_ICONHAND) flags = SDL_MESSAGEBOX_ERROR;
        else if (icon == PLAT_MB_ICONEXCLAMATION) flags = SDL_MESSAGEBOX_WARNING;
        SDL_MessageBoxData box;
        std::memset(&box, 0, sizeof box);
        box.flags = flags;
        box.window = nullptr;
        box.title = caption;
        box.message = text;
        box.numbuttons = buttons.count;
        box.buttons = data;
        int chosen = 0;
        if (SDL_ShowMessageBox(&box, &chosen) == 0) {
            // Closing the box without a button counts as its escape button.
            if (chosen < 0) chosen = (buttons.count == 1) ? PLAT_IDOK : PLAT_IDCANCEL;
            return chosen;
        }
        // The box could not be shown: fall through to standard error.
    }

    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return buttons.ids[defaultIndex];
}

int Plat_MessageBox(const char* text, const char* caption, uint32_t style) {
    std::string utf8Text = Plat_Cp1252ToUtf8(text);
    std::string utf8Caption = Plat_Cp1252ToUtf8(caption);
    return Plat_MessageBoxUtf8(utf8Text.c_str(), utf8Caption.c_str(), style);
}

void Plat_ReleaseFreeMemory() {
#if defined(__GLIBC__)
    // Every arena's free chunks, not only the top of the main heap.
    malloc_trim(0);
#endif
}

// Buffered output is written before the exit handlers run, so it is kept even if one of them
// fails.
void Plat_ExitProcess(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

// _exit does not flush the C streams, so without this flush their buffered text would be lost.
void Plat_TerminateProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

// If the status file cannot be opened, the answer is that no debugger is present.
bool Plat_IsDebuggerPresent() {
    FILE* f = std::fopen("/proc/self/status", "re");
    if (f == nullptr) return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // Skips the ten characters of the label; strtol passes over the blank before the
            // number itself.
            traced = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return traced;
}

void Plat_DebugBreak() {
    std::raise(SIGTRAP);
}

// Points descriptor 2 at /dev/null and returns a duplicate of the old target. This affects every
// thread of the process. The flush comes first so that text already buffered still reaches the old
// target.
int Plat_QuietStandardErrorBegin()
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // dup2 is tried last, so on any failure standard error is unchanged and only the new
    // descriptors need closing. The -1 may still be passed to the End call, which ignores it.
    if (saved < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (null >= 0)
            close(null);
        if (saved >= 0)
            close(saved);
        return -1;
    }
    close(null);
    return saved;
}

void Plat_QuietStandardErrorEnd(int saved)
{
    if (saved < 0)
        return;
    // Text buffered while muted must go to /dev/null before the old target returns. The saved
    // descriptor is then closed, so each value can be used only once.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}
