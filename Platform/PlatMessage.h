// Window messages: the platform's window events as small message records
// (kind and two parameters) that a window procedure and the input module
// filter, and the thread's message queue with its non-blocking peek, blocking
// get and quit message.
//
// Event mapping: focus gained or lost becomes PLAT_MSG_ACTIVATEAPP (param1 1
// or 0), the window's close button and a termination signal (SIGTERM, SIGINT,
// SIGHUP, once PlatMessageInstallSignalHandlers ran) become PLAT_MSG_CLOSE,
// an expose becomes PLAT_MSG_PAINT.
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
    PLAT_MSG_MOUSEMOVE = 11,    // param1 x, param2 y (client)
    PLAT_MSG_BUTTONDOWN = 12,   // param1 button (1 left, 2 middle, 3 right), param2 click count
    PLAT_MSG_BUTTONUP = 13,     // param1 button
    PLAT_MSG_MOUSEWHEEL = 14,   // param1 signed steps (positive away from the user)
    PLAT_MSG_SYSCOMMAND = 15,   // param1 the command code (0xF000 size, 0xF010 move, ...)
    PLAT_MSG_USER = 0x400,      // messages of the program's own
};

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
// record; 0 when the event has no message.
int PlatTranslateEvent(const void* sdlEvent, PlatMessage* message);

// Raises the window, gives it the input focus and queues the activation
// message that follows on a window becoming the active one.
void PlatWindowActivate(PlatWindow* window);

// Shows or hides the window.
void PlatWindowShow(PlatWindow* window, int show);
