/*
 * Merges several sources of window messages in a fixed order: the termination-signal flag, the
 * posted queue, then events. TakeEvent in turn empties the pending messages, then the injected
 * events, then asks SDL. An event taken from the last two goes through TranslateTaken, which maps
 * pointer coordinates, updates the keyboard and pointer state and then builds the message, so the
 * input state is already current when the caller sees it. Only the posted queue has a lock: other
 * threads may post, while taking, waiting, injecting and clearing belong to the main thread.
 */
#include "Platform/PlatMessage.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <csignal>
#include <deque>
#include <mutex>

#include "Platform/PlatInput.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"

namespace {

// Guards sPosted alone; the other queues are used without a lock.
std::mutex sQueueLock;
std::deque<PlatMessage> sPosted;
// Injected events (tests) and the further characters of a text input; both
// are read on the main thread only.
std::deque<SDL_Event> sInjected;
// Also holds a message that PlatWaitMessage took while waiting, so it is not limited to
// characters.
std::deque<PlatMessage> sPendingChars;
// Written inside a signal handler, which may interrupt any code, hence volatile sig_atomic_t and
// no lock or queue there.
volatile std::sig_atomic_t sSignalPending = 0;

// previous is meaningful only while installed is true; removal restores just those entries.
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
    // The flag holds no count, so several signals that arrive before this point become a single
    // close message.
    sSignalPending = 0;
    *message = PlatMessage();
    message->kind = PLAT_MSG_CLOSE;
    return true;
}

// Decodes one UTF-8 character at s; returns the bytes used (0 at the end).
size_t DecodeUtf8(const unsigned char* s, uint32_t* c)
{
    if (s[0] == 0)
        return 0;
    uint32_t v = s[0];
    // The lead byte tells how many continuation bytes should follow, and the mask below strips its
    // length bits. For E2 82 AC, extra is 2 and v starts as 0xE2 & 0x0F = 2; the loop makes it
    // 0x82, then 0x20AC, and used ends at 3.
    const int extra = v >= 0xF0 ? 3 : v >= 0xE0 ? 2 : v >= 0xC0 ? 1 : 0;
    if (extra)
        v &= 0x3Fu >> extra;
    size_t used = 1;
    // Stops at the first byte that is not a continuation byte. The terminating zero is not one
    // either, so a sequence cut short never reads past the end of the text.
    for (int i = 1; i <= extra && (s[i] & 0xC0) == 0x80; ++i, ++used)
        v = (v << 6) | (s[i] & 0x3Fu);
    *c = v;
    return used;
}

uint32_t HeldBits(uint32_t sdlState)
{
    // SDL and the message use different bits, so the mask cannot be copied across. SDL has middle
    // as 2 and right as 4, while the message has right as 0x02 and middle as 0x10; left and right
    // held (5) become 0x03.
    uint32_t bits = 0;
    if (sdlState & SDL_BUTTON_LMASK) bits |= PLAT_MK_LBUTTON;
    if (sdlState & SDL_BUTTON_MMASK) bits |= PLAT_MK_MBUTTON;
    if (sdlState & SDL_BUTTON_RMASK) bits |= PLAT_MK_RBUTTON;
    return bits;
}

// What the keyboard device and the pointer state learn from an event.
void FeedInput(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeats are left out, so the keyboard state changes only on real presses and
        // releases.
        if (e.key.repeat == 0)
            PlatKeyboardInput(PlatKeyCodeFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            PlatKeyboardFocusLost();
        break;
    case SDL_MOUSEMOTION:
        PlatPointerInput(e.motion.x, e.motion.y, e.motion.state);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint32_t buttons = PlatGetMouseButtons();
        // A button event names one button and not the held set, so the set is rebuilt from the
        // current state. Button 3 gives 1 << 2 = 4, the same bit SDL uses in motion events.
        // Buttons above 3 give 0 and change only the position.
        const uint32_t bit = e.button.button >= 1 && e.button.button <= 3 ? 1u << (e.button.button - 1) : 0;
        buttons = e.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
        PlatPointerInput(e.button.x, e.button.y, buttons);
        break;
    }
    default:
        break;
    }
}

// Pointer positions in the pixels of the window's drawing area (a scaled
// full-screen frame included).
void MapPointer(SDL_Event& e)
{
    // The pointers x and y aim at the event's own fields, so the conversion rewrites the event in
    // place. Events without a pointer position return early.
    uint32_t id = 0;
    int32_t* x = nullptr;
    int32_t* y = nullptr;
    switch (e.type) {
    case SDL_MOUSEMOTION: id = e.motion.windowID; x = &e.motion.x; y = &e.motion.y; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e.button.windowID; x = &e.button.x; y = &e.button.y; break;
    case SDL_MOUSEWHEEL: id = e.wheel.windowID; x = &e.wheel.mouseX; y = &e.wheel.mouseY; break;
    default: return;
    }
    // Events built by the PlatInject helpers carry window id 0, so no window is looked up for
    // them.
    SDL_Window* sdl = id != 0 && SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(id) : nullptr;
    const PlatWindow* window = sdl ? static_cast<const PlatWindow*>(SDL_GetWindowData(sdl, "PlatWindow")) : nullptr;
    PlatWindowClientToArea(window, x, y);
}

// Takes an event, feeds it to the input state and translates it; the further
// characters of a text input wait in the pending queue.
bool TranslateTaken(const SDL_Event& taken, PlatMessage* message)
{
    // Works on a copy because MapPointer changes the coordinates. Mapping comes first so that the
    // pointer state and the message agree on the position, and feeding comes before translation so
    // that an event without a message still updates the input state.
    SDL_Event event = taken;
    MapPointer(event);
    FeedInput(event);
    if (!PlatTranslateEvent(&event, message))
        return false;
    if (event.type == SDL_TEXTINPUT) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(event.text.text);
        uint32_t c = 0;
        // PlatTranslateEvent has already put the first character in the message, so this call only
        // finds where the second one starts.
        size_t at = DecodeUtf8(s, &c);
        while (at < sizeof(event.text.text)) {
            const size_t used = DecodeUtf8(s + at, &c);
            if (used == 0)
                break;
            at += used;
            // An overlong pair such as C0 80 decodes to zero but uses two bytes; it is skipped
            // without ending the text.
            if (c == 0)
                continue;
            // Copies the first message so that the further characters differ from it only in
            // param1.
            PlatMessage more = *message;
            more.param1 = c;
            sPendingChars.push_back(more);
        }
    }
    return true;
}

bool TakeEvent(PlatMessage* message, int waitMs)
{
    // Leftover characters go first, otherwise a later event could slip in between the characters
    // of one text input.
    if (!sPendingChars.empty()) {
        *message = sPendingChars.front();
        sPendingChars.pop_front();
        return true;
    }
    // Events that give no message are used up here, and the loop goes on to the next one.
    while (!sInjected.empty()) {
        const SDL_Event event = sInjected.front();
        sInjected.pop_front();
        if (TranslateTaken(event, message))
            return true;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        // With no SDL events to wait for, sleeping for the wait time keeps the loop in
        // PlatGetMessage from spinning.
        if (waitMs > 0)
            SDL_Delay(static_cast<Uint32>(waitMs));
        return false;
    }
    SDL_Event event;
    // Only the first request may wait. If that event gives no message, the loop below just polls
    // what is already queued, so the wait is not started again.
    int got = waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event);
    while (got) {
        if (TranslateTaken(event, message))
            return true;
        got = SDL_PollEvent(&event);
    }
    return false;
}

}  // namespace

int PlatTranslateEvent(const void* sdlEvent, PlatMessage* message)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    // Filled locally and copied out only on success, so the caller's record stays untouched when
    // the result is 0. The window field is not set here and stays null.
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
        if (e.key.repeat != 0)
            return 0;
        m.kind = e.type == SDL_KEYDOWN ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP;
        m.param1 = e.key.keysym.scancode;
        m.param2 = e.key.keysym.sym;
        break;
    case SDL_TEXTINPUT: {
        // The first character of the UTF-8 text.
        uint32_t c = 0;
        if (DecodeUtf8(reinterpret_cast<const unsigned char*>(e.text.text), &c) == 0 || c == 0)
            return 0;
        m.kind = PLAT_MSG_CHAR;
        m.param1 = c;
        break;
    }
    case SDL_MOUSEMOTION:
        m.kind = PLAT_MSG_MOUSEMOVE;
        m.param1 = HeldBits(e.motion.state);
        m.param2 = PlatMakePointParam(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        m.kind = e.type == SDL_MOUSEBUTTONDOWN ? PLAT_MSG_BUTTONDOWN : PLAT_MSG_BUTTONUP;
        m.param1 = e.button.button;
        // Packs the click count above the button number: the second press of a left double click
        // gives 1 | 2 << 8 = 0x201. A release carries the button alone.
        if (e.type == SDL_MOUSEBUTTONDOWN)
            m.param1 |= static_cast<int64_t>(e.button.clicks) << 8;
        m.param2 = PlatMakePointParam(e.button.x, e.button.y);
        break;
    case SDL_MOUSEWHEEL: {
        m.kind = PLAT_MSG_MOUSEWHEEL;
        // 120 units a notch; fine wheels and touch pads give parts of one.
        float y = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        // A flipped direction means SDL reports the wheel with reversed sign, so it is turned back
        // to keep positive as away from the user.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        const float delta = y * 120.0f;
        // A quarter notch (0.25) gives 30. Larger turns are held to the signed 16-bit range, and
        // the limits are tested before rounding so that lround only sees small values.
        m.param1 = delta >= 32767.0f ? 32767 : delta <= -32768.0f ? -32768 : static_cast<int64_t>(std::lround(delta));
        m.param2 = PlatMakePointParam(e.wheel.mouseX, e.wheel.mouseY);
        break;
    }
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

int PlatWaitMessage(uint32_t milliseconds)
{
    // The sum may wrap past 32 bits. The signed difference below still works: with a start of
    // 0xFFFFFFF0 and 32 ms, end is 0x10, and at tick 0 there are 16 ms left.
    const uint32_t end = PlatTime_GetTickCount() + milliseconds;
    for (;;) {
        if (sSignalPending || !sPendingChars.empty() || !sInjected.empty())
            return 1;
        {
            std::lock_guard<std::mutex> lock(sQueueLock);
            if (!sPosted.empty())
                return 1;
        }
        const int32_t left = static_cast<int32_t>(end - PlatTime_GetTickCount());
        if (left <= 0)
            return 0;
        // Short waits, so that a signal or a message posted from another
        // thread is seen promptly.
        const uint32_t step = left < 50 ? static_cast<uint32_t>(left) : 50u;
        // SDL's own wait runs on real time, so under a fake clock, or without SDL, the time has to
        // pass through PlatTime_Sleep.
        if (PlatTime_IsFakeClockInstalled() || !SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
            PlatTime_Sleep(step);
            continue;
        }
        // A window event taken while waiting is kept for the next take.
        PlatMessage message;
        if (TakeEvent(&message, static_cast<int>(step))) {
            // Goes to the front because the event may have been a text input whose further
            // characters TakeEvent has just queued; at the back, the first character would come
            // out last.
            sPendingChars.push_front(message);
            return 1;
        }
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
    // The quit message takes its place at the end of the queue, so messages posted earlier are
    // still delivered before it.
    PlatPostMessage(nullptr, PLAT_MSG_QUIT, code, 0);
}

void PlatClearMessages()
{
    sInjected.clear();
    sPendingChars.clear();
    std::lock_guard<std::mutex> lock(sQueueLock);
    sPosted.clear();
    sSignalPending = 0;
}

int PlatMessageInstallSignalHandlers()
{
    // SDL reads this hint when its event subsystem starts, so the call has to come before that.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int ok = 1;
    for (SavedHandler& h : sHandlers) {
        // A second call must not install again: previous would then hold this file's own handler,
        // and removal would restore that instead of the original.
        if (h.installed)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets interrupted system calls that support it resume instead of failing with
        // EINTR.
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
    // Queued even when the window has no SDL window behind it.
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

void PlatInjectEvent(const void* sdlEvent)
{
    if (sdlEvent != nullptr)
        sInjected.push_back(*static_cast<const SDL_Event*>(sdlEvent));
}

void PlatInjectKey(uint32_t sdlScancode, int down, int repeat)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    // A scan code out of SDL's range becomes 0, SDL's unknown key. The key code stays 0 as well,
    // so param2 of the resulting message is 0.
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode < SDL_NUM_SCANCODES ? sdlScancode : 0);
    PlatInjectEvent(&e);
}

void PlatInjectText(const char* utf8)
{
    if (utf8 == nullptr)
        return;
    // Split into events of at most 31 bytes, at character boundaries.
    const size_t room = sizeof(SDL_TextInputEvent::text) - 1;
    size_t length = std::strlen(utf8), at = 0;
    while (at < length) {
        size_t n = length - at < room ? length - at : room;
        // Moves the cut back while it would fall inside a character. With two-byte characters
        // throughout, a cut at 31 would split the sixteenth one, so n drops to 30.
        while (n > 0 && at + n < length && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80)
            --n;
        // Malformed text with a long run of continuation bytes offers no place to cut; the rest is
        // dropped, since at would otherwise never advance.
        if (n == 0)
            break;
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, utf8 + at, n);
        PlatInjectEvent(&e);
        at += n;
    }
}

void PlatInjectMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = buttons & 7u;
    PlatInjectEvent(&e);
}

void PlatInjectMouseButton(uint32_t button, int down, uint32_t clicks, int32_t x, int32_t y)
{
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The event field is 8 bits wide, so larger counts are capped at 255 instead of wrapping.
    e.button.clicks = static_cast<Uint8>(clicks > 255 ? 255 : clicks);
    e.button.x = x;
    e.button.y = y;
    PlatInjectEvent(&e);
}

void PlatInjectMouseWheel(int32_t delta, int32_t x, int32_t y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    // The whole-notch field loses fractions, so preciseY carries the exact turn: a delta of 60
    // gives y = 0 and preciseY = 0.5, which PlatTranslateEvent turns back into 60.
    e.wheel.y = delta / 120;
    e.wheel.preciseY = static_cast<float>(delta) / 120.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    PlatInjectEvent(&e);
}

void PlatInjectFocus(int gained)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    PlatInjectEvent(&e);
}
