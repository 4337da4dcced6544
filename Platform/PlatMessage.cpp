#include "Platform/PlatMessage.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>

#include "Platform/PlatWindow.h"

namespace {

std::mutex sQueueLock;
std::deque<PlatMessage> sPosted;
volatile std::sig_atomic_t sSignalPending = 0;

struct SavedHandler {
    int signal;
    struct sigaction previous;
    bool installed;
};
SavedHandler sHandlers[] = {{SIGTERM, {}, false}, {SIGINT, {}, false}, {SIGHUP, {}, false}};

extern "C" void OnTerminationSignal(int)
{
    sSignalPending = 1;
}

bool TakePosted(PlatMessage* message)
{
    std::lock_guard<std::mutex> lock(sQueueLock);
    if (sPosted.empty())
        return false;
    *message = sPosted.front();
    sPosted.pop_front();
    return true;
}

// A signal that arrived becomes one close message.
bool TakeSignal(PlatMessage* message)
{
    if (!sSignalPending)
        return false;
    sSignalPending = 0;
    *message = PlatMessage();
    message->kind = PLAT_MSG_CLOSE;
    return true;
}

bool TakeEvent(PlatMessage* message, int waitMs)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        if (waitMs > 0)
            SDL_Delay(static_cast<Uint32>(waitMs));
        return false;
    }
    SDL_Event event;
    int got = waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event);
    while (got) {
        if (PlatTranslateEvent(&event, message))
            return true;
        got = SDL_PollEvent(&event);
    }
    return false;
}

}  // namespace

int PlatTranslateEvent(const void* sdlEvent, PlatMessage* message)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    PlatMessage m;
    switch (e.type) {
    case SDL_QUIT:
        m.kind = PLAT_MSG_CLOSE;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: m.kind = PLAT_MSG_ACTIVATEAPP; m.param1 = 1; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m.kind = PLAT_MSG_ACTIVATEAPP; m.param1 = 0; break;
        case SDL_WINDOWEVENT_CLOSE: m.kind = PLAT_MSG_CLOSE; break;
        case SDL_WINDOWEVENT_EXPOSED: m.kind = PLAT_MSG_PAINT; break;
        case SDL_WINDOWEVENT_MOVED: m.kind = PLAT_MSG_MOVE; m.param1 = e.window.data1; m.param2 = e.window.data2; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: m.kind = PLAT_MSG_SIZE; m.param1 = e.window.data1; m.param2 = e.window.data2; break;
        default: return 0;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        m.kind = e.type == SDL_KEYDOWN ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP;
        m.param1 = e.key.keysym.scancode;
        m.param2 = e.key.keysym.sym;
        break;
    case SDL_TEXTINPUT: {
        // The first character of the UTF-8 text.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
        uint32_t c = s[0];
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra)
            c &= 0x3Fu >> extra;
        for (int i = 1; i <= extra && (s[i] & 0xC0) == 0x80; ++i)
            c = (c << 6) | (s[i] & 0x3Fu);
        if (c == 0)
            return 0;
        m.kind = PLAT_MSG_CHAR;
        m.param1 = c;
        break;
    }
    case SDL_MOUSEMOTION:
        m.kind = PLAT_MSG_MOUSEMOVE;
        m.param1 = e.motion.x;
        m.param2 = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        m.kind = e.type == SDL_MOUSEBUTTONDOWN ? PLAT_MSG_BUTTONDOWN : PLAT_MSG_BUTTONUP;
        m.param1 = e.button.button;
        m.param2 = e.button.clicks;
        break;
    case SDL_MOUSEWHEEL:
        m.kind = PLAT_MSG_MOUSEWHEEL;
        m.param1 = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
    default:
        return 0;
    }
    *message = m;
    return 1;
}

int PlatPeekMessage(PlatMessage* message)
{
    if (!message)
        return 0;
    if (TakeSignal(message) || TakePosted(message) || TakeEvent(message, 0))
        return 1;
    return 0;
}

int PlatGetMessage(PlatMessage* message)
{
    if (!message)
        return 0;
    for (;;) {
        // Short waits, so a signal or a message posted from another thread is
        // seen promptly.
        if (TakeSignal(message) || TakePosted(message) || TakeEvent(message, 50))
            return message->kind == PLAT_MSG_QUIT ? 0 : 1;
    }
}

void PlatPostMessage(PlatWindow* window, uint32_t kind, int64_t param1, int64_t param2)
{
    PlatMessage m;
    m.kind = kind;
    m.param1 = param1;
    m.param2 = param2;
    m.window = window;
    std::lock_guard<std::mutex> lock(sQueueLock);
    sPosted.push_back(m);
}

void PlatPostQuitMessage(int code)
{
    PlatPostMessage(nullptr, PLAT_MSG_QUIT, code, 0);
}

void PlatClearMessages()
{
    std::lock_guard<std::mutex> lock(sQueueLock);
    sPosted.clear();
    sSignalPending = 0;
}

int PlatMessageInstallSignalHandlers()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int ok = 1;
    for (SavedHandler& h : sHandlers) {
        if (h.installed)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(h.signal, &action, &h.previous) == 0)
            h.installed = true;
        else
            ok = 0;
    }
    return ok;
}

void PlatMessageRemoveSignalHandlers()
{
    for (SavedHandler& h : sHandlers) {
        if (h.installed)
            sigaction(h.signal, &h.previous, nullptr);
        h.installed = false;
    }
}

bool PlatMessageSignalPending()
{
    return sSignalPending != 0;
}

void PlatWindowActivate(PlatWindow* window)
{
    if (!window)
        return;
    if (window->sdl) {
        SDL_RaiseWindow(window->sdl);
        SDL_SetWindowInputFocus(window->sdl);
    }
    PlatPostMessage(window, PLAT_MSG_ACTIVATEAPP, 1, 0);
}

void PlatWindowShow(PlatWindow* window, int show)
{
    if (!window || !window->sdl)
        return;
    if (show)
        SDL_ShowWindow(window->sdl);
    else
        SDL_HideWindow(window->sdl);
}
