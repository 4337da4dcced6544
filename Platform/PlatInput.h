// The system keyboard as a buffered device and the pointer's last known
// state, shaped like the buffered keyboard device the input module is written
// against.
//
// Keys are numbered by the engine's own scan-code numbering (0-255: 0x01
// Escape, 0x1C Return, 0x1D left Ctrl, 0x2A left Shift, 0x38 left Alt, 0x9D
// right Ctrl, 0xB8 right Alt, 0xC8 up arrow, ...). PlatKeyCodeFromScancode
// turns an SDL scan code into that number through a full table of our own;
// keys without a number give 0 and are ignored.
//
// The window-event source (PlatPeekMessage and PlatGetMessage) feeds every key
// press and release, SDL's own auto-repeats excepted, into the keyboard
// device, and every mouse event into the pointer state, as it takes them from
// SDL or from the injected-event queue (PlatMessage.h). So the device sees
// keys only while the program pumps its messages, which it does every frame.
//
// The device keeps a buffer of the size given at creation. While it is full,
// further events are lost (the oldest are kept) and the next read reports
// PLAT_KB_BUFFEROVERFLOW; the held-key state is updated all the same, so a
// read of the state always tells the truth. Losing the input focus marks the
// device lost: reads fail with PLAT_KB_INPUTLOST until it is acquired again,
// and every key reads as up.
#pragma once

#include <cstdint>

struct PlatWindow;

// SDL scan code (SDL_Scancode) to the engine's key number; 0 for keys that
// have none.
uint32_t PlatKeyCodeFromScancode(uint32_t sdlScancode);

// Results of the keyboard device.
enum : int32_t {
    PLAT_KB_OK = 0,
    PLAT_KB_BUFFEROVERFLOW = 1,  // success; some events were lost
    PLAT_KB_NOTACQUIRED = -1,
    PLAT_KB_INPUTLOST = -2,
    PLAT_KB_NOTCREATED = -3,
    PLAT_KB_INVALIDPARAM = -4,
};

inline bool PlatKbSucceeded(int32_t result) { return result >= 0; }

// One buffered keyboard event.
struct PlatKeyboardData {
    uint32_t key;        // key number 0-255
    uint32_t data;       // 0x80 for a press, 0 for a release
    uint32_t timeStamp;  // tick count when it was fed
    uint32_t sequence;   // increasing event number
};

// Creates the system keyboard with an event buffer of bufferSize entries (at
// least 1); not acquired. A second creation without release fails.
int32_t PlatKeyboardCreate(uint32_t bufferSize);
void PlatKeyboardRelease();
bool PlatKeyboardExists();
// Changes the buffer size; events beyond the new size are dropped.
int32_t PlatKeyboardSetBufferSize(uint32_t bufferSize);
// Starts delivering events; the buffer starts empty. Tests can make the next
// acquisitions fail as another application's priority would.
int32_t PlatKeyboardAcquire();
int32_t PlatKeyboardUnacquire();
void PlatKeyboardRefuseAcquire(bool refuse);
// Nothing to do for a keyboard; kept for the shape of the device.
int32_t PlatKeyboardPoll();
// The 256 held bytes (0x80 held, 0 up).
int32_t PlatKeyboardGetState(uint8_t state[256]);
// Takes up to *count buffered events in arrival order into records (records
// may be null to throw them away); *count becomes the number taken.
int32_t PlatKeyboardGetData(PlatKeyboardData* records, uint32_t* count);
// The notification event (auto-reset): true once after events arrived since
// the last call.
bool PlatKeyboardTakeNotification();
// The sequence number of the newest buffered event (0 before the first).
uint32_t PlatKeyboardLastSequence();

// A key event from the window-event source: key number and press or release.
// Ignored unless the device exists and is acquired (the held state is kept
// even then, so that acquisition sees keys held at that moment).
void PlatKeyboardInput(uint32_t key, bool down);
// The input focus went away: the device is lost and every key reads as up.
void PlatKeyboardFocusLost();

// The pointer's state as the last mouse event left it: pixels of the window's
// drawing area (client coordinates unless a full-screen frame is scaled) and
// buttons (bit 0 left, bit 1 middle, bit 2 right).
void PlatPointerInput(int32_t x, int32_t y, uint32_t buttons);
// Client coordinates of the pointer; 0 when no mouse event was seen yet.
int32_t PlatGetCursorPos(PlatWindow* window, int32_t* x, int32_t* y);
// Moves the pointer to client coordinates of the window (the real pointer too
// when the window is on screen); 1 on success.
int32_t PlatSetCursorPos(PlatWindow* window, int32_t x, int32_t y);
// Held buttons: bit 0 left, bit 1 middle, bit 2 right.
uint32_t PlatGetMouseButtons();
// Forgets keys, pointer and device (tests).
void PlatInputReset();
