/*
 * Turns SDL scan codes into the engine's key numbers and keeps two pieces of process-wide state,
 * one keyboard device and one pointer. Events enter through PlatKeyboardInput and
 * PlatPointerInput; callers later pull them out as buffered records, held bytes or a cursor
 * position. The keyboard must be created and then acquired before it buffers or returns anything,
 * and after a focus loss it must be acquired again. None of this state is locked, so the calls
 * have to come from one thread or be serialised by the caller.
 */
#include "Platform/PlatInput.h"

#include <SDL.h>

#include <cstring>
#include <deque>

#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"

namespace {

// Two scan codes may share a key number, as BACKSLASH and NONUSHASH do with 0x2B. Such keys also
// share one held byte, so releasing either marks the number as up.
struct KeyPair {
    SDL_Scancode scancode;
    uint8_t key;
};

// SDL scan codes (USB usage positions) to the engine's key numbers (the
// positions of the set-1 scan codes the engine's key maps are written in).
const KeyPair KEY_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1}, {SDL_SCANCODE_AUDIOPLAY, 0xA2}, {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6}, {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9}, {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC}, {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// The pair list spread into an array indexed by scan code, so a lookup is a single read. The map
// starts as zeros, which is why a scan code absent from the list yields 0.
struct KeyTable {
    uint8_t map[SDL_NUM_SCANCODES] = {};
    KeyTable()
    {
        for (const KeyPair& p : KEY_TABLE)
            map[p.scancode] = p.key;
    }
};

const KeyTable& Keys()
{
    // Built on the first call and constant afterwards.
    static const KeyTable table;
    return table;
}

struct Keyboard {
    bool created = false;
    bool acquired = false;
    // Set on focus loss while acquired stays true, so the two flags together tell a lost device
    // from one that was never acquired.
    bool lost = false;
    bool refuseAcquire = false;
    bool overflowed = false;
    // Raised when a record is stored and lowered by PlatKeyboardTakeNotification; reading the
    // buffer leaves it alone, so it can be true with no events waiting.
    bool signalled = false;
    uint32_t bufferSize = 0;
    uint32_t sequence = 0;
    std::deque<PlatKeyboardData> buffer;
    uint8_t held[256] = {};
};

Keyboard sKeyboard;

// Until known is set, the zeros in x and y are placeholders and not a position.
struct Pointer {
    bool known = false;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
};

Pointer sPointer;

}  // namespace

uint32_t PlatKeyCodeFromScancode(uint32_t sdlScancode)
{
    // The argument is unsigned, so a negative value cast by a caller becomes huge and is turned
    // away here too.
    if (sdlScancode >= SDL_NUM_SCANCODES)
        return 0;
    return Keys().map[sdlScancode];
}

int32_t PlatKeyboardCreate(uint32_t bufferSize)
{
    // The result is 1 or 0, not a PLAT_KB code: here 0 means failure, whereas PLAT_KB_OK is also
    // 0.
    if (sKeyboard.created || bufferSize == 0)
        return 0;
    // Starting from a blank record also clears the held bytes, the sequence counter and the
    // refusal switch.
    sKeyboard = Keyboard();
    sKeyboard.created = true;
    sKeyboard.bufferSize = bufferSize;
    return 1;
}

void PlatKeyboardRelease()
{
    sKeyboard = Keyboard();
}

bool PlatKeyboardExists()
{
    return sKeyboard.created;
}

int32_t PlatKeyboardSetBufferSize(uint32_t bufferSize)
{
    if (!sKeyboard.created)
        return PLAT_KB_NOTCREATED;
    if (bufferSize == 0)
        return PLAT_KB_INVALIDPARAM;
    sKeyboard.bufferSize = bufferSize;
    // Drops from the back, so the oldest events survive, as they do when the buffer is full. With
    // 5 events waiting and a new size of 3, the first 3 remain.
    while (sKeyboard.buffer.size() > bufferSize)
        sKeyboard.buffer.pop_back();
    return PLAT_KB_OK;
}

int32_t PlatKeyboardAcquire()
{
    if (!sKeyboard.created)
        return PLAT_KB_NOTCREATED;
    if (sKeyboard.refuseAcquire)
        return PLAT_KB_NOTACQUIRED;
    // Acquiring a device that is already acquired and not lost keeps its waiting events; only a
    // fresh start or a recovery from loss empties the buffer.
    if (!sKeyboard.acquired || sKeyboard.lost) {
        sKeyboard.buffer.clear();
        sKeyboard.overflowed = false;
    }
    sKeyboard.acquired = true;
    sKeyboard.lost = false;
    return PLAT_KB_OK;
}

int32_t PlatKeyboardUnacquire()
{
    if (!sKeyboard.created)
        return PLAT_KB_NOTCREATED;
    // The held bytes are left as they are, because key events go on updating them while the device
    // is not acquired.
    sKeyboard.acquired = false;
    sKeyboard.buffer.clear();
    sKeyboard.overflowed = false;
    return PLAT_KB_OK;
}

void PlatKeyboardRefuseAcquire(bool refuse)
{
    sKeyboard.refuseAcquire = refuse;
}

int32_t PlatKeyboardPoll()
{
    if (!sKeyboard.created)
        return PLAT_KB_NOTCREATED;
    // Tested before acquired, which is still true after a focus loss and would otherwise report
    // success.
    if (sKeyboard.lost)
        return PLAT_KB_INPUTLOST;
    return sKeyboard.acquired ? PLAT_KB_OK : PLAT_KB_NOTACQUIRED;
}

int32_t PlatKeyboardGetState(uint8_t state[256])
{
    if (state == nullptr)
        return PLAT_KB_INVALIDPARAM;
    // On failure the caller's array is not written.
    const int32_t status = PlatKeyboardPoll();
    if (status != PLAT_KB_OK)
        return status;
    std::memcpy(state, sKeyboard.held, 256);
    return PLAT_KB_OK;
}

int32_t PlatKeyboardGetData(PlatKeyboardData* records, uint32_t* count)
{
    if (count == nullptr)
        return PLAT_KB_INVALIDPARAM;
    const int32_t status = PlatKeyboardPoll();
    if (status != PLAT_KB_OK) {
        *count = 0;
        return status;
    }
    uint32_t taken = 0;
    // *count serves as the capacity until the loop ends. With *count at 10 and 3 events waiting, 3
    // are taken and *count becomes 3.
    while (taken < *count && !sKeyboard.buffer.empty()) {
        if (records != nullptr)
            records[taken] = sKeyboard.buffer.front();
        sKeyboard.buffer.pop_front();
        ++taken;
    }
    *count = taken;
    // The overflow is reported once, by the next successful read, even if that read takes no
    // events. Its code is positive, so PlatKbSucceeded accepts it and the records are valid.
    const bool overflowed = sKeyboard.overflowed;
    sKeyboard.overflowed = false;
    return overflowed ? PLAT_KB_BUFFEROVERFLOW : PLAT_KB_OK;
}

bool PlatKeyboardTakeNotification()
{
    const bool signalled = sKeyboard.signalled;
    sKeyboard.signalled = false;
    return signalled;
}

uint32_t PlatKeyboardLastSequence()
{
    return sKeyboard.sequence;
}

void PlatKeyboardInput(uint32_t key, bool down)
{
    // 0 stands for a key without a number, and the upper limit keeps the index inside the 256 held
    // bytes.
    if (key == 0 || key > 255)
        return;
    // Done before the device checks and the full-buffer check, so the held state stays right when
    // the event itself is not buffered.
    sKeyboard.held[key] = down ? 0x80 : 0;
    if (!sKeyboard.created || !sKeyboard.acquired || sKeyboard.lost)
        return;
    // A dropped event uses up no sequence number and raises no notification. With room for 2,
    // three presses store numbers 1 and 2, and the next event stored after a read gets 3, so a
    // loss shows only in the overflow flag.
    if (sKeyboard.buffer.size() >= sKeyboard.bufferSize) {
        sKeyboard.overflowed = true;
        return;
    }
    PlatKeyboardData record;
    record.key = key;
    record.data = down ? 0x80u : 0u;
    record.timeStamp = PlatTime_GetTickCount();
    // Incremented before use, so the first record is 1 and 0 can mean that none was stored yet.
    record.sequence = ++sKeyboard.sequence;
    sKeyboard.buffer.push_back(record);
    sKeyboard.signalled = true;
}

void PlatKeyboardFocusLost()
{
    // Releases made while another window has the focus may not arrive here, so keys left as held
    // could stay stuck. No release records are queued for them.
    std::memset(sKeyboard.held, 0, sizeof(sKeyboard.held));
    // A device that was not acquired is not marked lost and goes on reporting PLAT_KB_NOTACQUIRED.
    if (sKeyboard.created && sKeyboard.acquired)
        sKeyboard.lost = true;
    sKeyboard.buffer.clear();
    sKeyboard.overflowed = false;
}

void PlatPointerInput(int32_t x, int32_t y, uint32_t buttons)
{
    sPointer.known = true;
    sPointer.x = x;
    sPointer.y = y;
    // Keeps only the three documented button bits.
    sPointer.buttons = buttons & 7u;
}

int32_t PlatGetCursorPos(PlatWindow*, int32_t* x, int32_t* y)
{
    // With no position yet, the caller's x and y are left unwritten. Either pointer may be null if
    // that coordinate is not wanted.
    if (!sPointer.known)
        return 0;
    if (x)
        *x = sPointer.x;
    if (y)
        *y = sPointer.y;
    return 1;
}

int32_t PlatSetCursorPos(PlatWindow* window, int32_t x, int32_t y)
{
    if (window != nullptr && window->sdl != nullptr) {
        // The conversion works in place on copies, so the position stored below stays in the
        // coordinates the caller gave.
        int32_t cx = x, cy = y;
        PlatWindowAreaToClient(window, &cx, &cy);
        SDL_WarpMouseInWindow(window->sdl, cx, cy);
    }
    // Stored at once, without waiting for a mouse event, so a following PlatGetCursorPos returns
    // the new position. This happens without a window as well, and the buttons are not changed.
    sPointer.known = true;
    sPointer.x = x;
    sPointer.y = y;
    return 1;
}

uint32_t PlatGetMouseButtons()
{
    return sPointer.buttons;
}

void PlatInputReset()
{
    sKeyboard = Keyboard();
    sPointer = Pointer();
}
