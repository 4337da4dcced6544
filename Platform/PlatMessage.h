// Window messages: the platform's window events as small message records
// (kind and two parameters) that a window procedure and the input module
// filter, and the thread's message queue with its non-blocking peek, blocking
// get and quit message.
//
// Event mapping: focus gained or lost becomes PLAT_MSG_ACTIVATEAPP (param1 1
// or 0), the window's close button and a termination signal (SIGTERM, SIGINT,
// SIGHUP, once PlatMessageInstallSignalHandlers ran) become PLAT_MSG_CLOSE,
// an expose becomes PLAT_MSG_PAINT. SDL's own key repeats give no message;
// text input gives one character message per character. Mouse messages carry
// the position as a Windows-style packed word (x in the low 16 bits, y in the
// next 16, both signed; PlatMakePointParam and PlatPointX/Y).
//
// Whatever the event source takes (SDL or the injected-event queue) is also
// fed to the keyboard device and the pointer state of PlatInput.h.
#pragma once

#include <cstdint>

struct PlatWindow;

enum PlatMessageKind : uint32_t {
    PLAT_MSG_NONE = 0,
    PLAT_MSG_CREATE = 1,
    PLAT_MSG_MOVE = 2,          // param1 left, param2 top
    PLAT_MSG_SIZE = 3,          // param1 width, param2 height
    PLAT_MSG_PAINT = 4,
    PLAT_MSG_CLOSE = 5,
    PLAT_MSG_QUIT = 6,          // param1 the exit code
    PLAT_MSG_ACTIVATEAPP = 7,   // param1 1 activated, 0 deactivated
    PLAT_MSG_KEYDOWN = 8,       // param1 scan code (SDL), param2 key code (SDL)
    PLAT_MSG_KEYUP = 9,         // as key down
    PLAT_MSG_CHAR = 10,         // param1 the character (UTF-32)
    PLAT_MSG_MOUSEMOVE = 11,    // param1 held buttons (PLAT_MK_*), param2 packed client position
    PLAT_MSG_BUTTONDOWN = 12,   // param1 button (1 left, 2 middle, 3 right) | click count << 8,
                                // param2 packed client position
    PLAT_MSG_BUTTONUP = 13,     // param1 button, param2 packed client position
    PLAT_MSG_MOUSEWHEEL = 14,   // param1 signed wheel delta, 120 a notch (positive away from the user),
                                // param2 packed client position
    PLAT_MSG_SYSCOMMAND = 15,   // param1 the command code (0xF000 size, 0xF010 move, ...)
    PLAT_MSG_USER = 0x400,      // messages of the program's own
};

// Held-button bits of a mouse-move message.
enum : uint32_t {
    PLAT_MK_LBUTTON = 0x01,
    PLAT_MK_RBUTTON = 0x02,
    PLAT_MK_MBUTTON = 0x10,
};

inline int64_t PlatMakePointParam(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(x))) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
inline int32_t PlatPointX(int64_t param) { return static_cast<int16_t>(param & 0xFFFF); }
inline int32_t PlatPointY(int64_t param) { return static_cast<int16_t>((param >> 16) & 0xFFFF); }

struct PlatMessage {
    uint32_t kind = PLAT_MSG_NONE;
    int64_t param1 = 0;
    int64_t param2 = 0;
    PlatWindow* window = nullptr;  // the window it is for (null: the thread)
};

// Takes the next message (posted messages first, then the window events) when
// one is waiting: 1 and the message, else 0.
int PlatPeekMessage(PlatMessage* message);

// Waits for the next message. 0 when it is the quit message (which is
// returned in `message` too), 1 for any other message.
int PlatGetMessage(PlatMessage* message);

// Waits up to `milliseconds` for a message without taking it: 1 as soon as
// one waits (the next PlatPeekMessage takes it), 0 when the time passed.
// On the fake clock the time passes at once.
int PlatWaitMessage(uint32_t milliseconds);

// Queues a message after those already posted (any thread).
void PlatPostMessage(PlatWindow* window, uint32_t kind, int64_t param1, int64_t param2);

// Queues the quit message with the exit code.
void PlatPostQuitMessage(int code);

// Drops every queued message and the pending signal (tests, a new session).
void PlatClearMessages();

// Routes SIGTERM, SIGINT and SIGHUP into one close message; 1 on success.
// Keeps SDL from installing its own handlers for them.
int PlatMessageInstallSignalHandlers();
// Restores the handlers that were active before.
void PlatMessageRemoveSignalHandlers();

// Whether a termination signal arrived that has not been turned into a
// close message yet.
bool PlatMessageSignalPending();

// Turns one SDL event (passed as a pointer to SDL_Event) into a message
// record; 0 when the event has no message. For a text input it gives the
// first character only (the event source queues the others).
int PlatTranslateEvent(const void* sdlEvent, PlatMessage* message);

// Event injection (tests, demos): the event is queued as if SDL had delivered
// it, ahead of SDL's own events, and needs no window or video subsystem. The
// general form takes a pointer to an SDL_Event; the others build one.
void PlatInjectEvent(const void* sdlEvent);
// A press or release of the key at an SDL scan code; repeat marks one of
// SDL's own auto-repeats.
void PlatInjectKey(uint32_t sdlScancode, int down, int repeat = 0);
// Typed text (UTF-8), as an input method or the keyboard layout produces it.
void PlatInjectText(const char* utf8);
// Pointer motion to client coordinates with the held buttons (bit 0 left,
// bit 1 middle, bit 2 right).
void PlatInjectMouseMove(int32_t x, int32_t y, uint32_t buttons);
// Button 1 left, 2 middle, 3 right; clicks is the click count of a press
// (2 for the second press of a double click).
void PlatInjectMouseButton(uint32_t button, int down, uint32_t clicks, int32_t x, int32_t y);
// A wheel turn of delta units, 120 a notch (positive away from the user),
// with the pointer at x, y.
void PlatInjectMouseWheel(int32_t delta, int32_t x, int32_t y);
// The window gains (1) or loses (0) the input focus.
void PlatInjectFocus(int gained);

// Raises the window, gives it the input focus and queues the activation
// message that follows on a window becoming the active one.
void PlatWindowActivate(PlatWindow* window);

// Shows or hides the window.
void PlatWindowShow(PlatWindow* window, int show);
