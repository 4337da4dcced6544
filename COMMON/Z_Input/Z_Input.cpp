/*
 * Turns keyboard input and window messages into callbacks. HandleWindowMessage queues mouse events
 * and characters, and Update later reads the buffered key events, makes a pass over the polled
 * keyboard state for the keys the buffer did not mention, and then empties the mouse and character
 * queues. Both key paths step the same repeat machine per key and find the callback by key, edge
 * and current modifiers. The state is static to the module, so Init has to come first, and
 * callbacks run inside Update.
 */
#include "Z_Input/Z_Input.h"

#include <cstring>

#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Timer.h"

int32_t Z_Input::IsActive = 0;

namespace {

struct KeySlot {
    Z_Input::KeyCallback callback;
    void* user;
};

// pressTime is the tick of the press, from which the repeat delay is measured. repeatTime is the
// tick of the last down call, from which the interval is measured.
struct KeyState {
    uint32_t pressTime;
    uint32_t repeatTime;
    uint32_t state;
};

struct ButtonEvent {
    int32_t button;
    int32_t action;
    uint32_t modifiers;
    int32_t x, y;
};

struct MoveEvent {
    uint32_t modifiers;
    int32_t wheel;
    int32_t x, y;
    uint32_t left, middle, right;
};

// One instance per button, with both arrays indexed by the action: up, down or double click.
struct ButtonHandlers {
    Z_Input::MouseButtonHandler handler[3];
    void* user[3];
};

// Module state.
bool sInitialised = false;
PlatWindow* sWindow = nullptr;
void* sInstance = nullptr;
uint32_t sCodePage = 0;
// A typed code unit and the sequence number of the newest keyboard event
// buffered before it arrived.
struct QueuedChar {
    uint16_t unit;
    uint32_t afterKey;
};
Z_List<QueuedChar> sChars;
Z_Input::CharCallback sCharCallback = nullptr;
void* sCharUser = nullptr;

// Keyboard.
bool sKeyboardMade = false;
uint32_t sBufferSize = 0;
uint32_t sModifiers = 0;
uint32_t sRepeatDelay = 0;
uint32_t sRepeatInterval = 0;
KeyState sKeys[256];
KeySlot sSlots[256][16];
// Keys already stepped from the buffer during this Update. PolledPass skips them so that no key is
// handled by both paths in one frame.
Z_BitArray sFrameKeys;

// Mouse.
Z_List<ButtonEvent> sButtons;
Z_List<MoveEvent> sMoves;
ButtonHandlers sHandlers[3];
Z_Input::MouseMoveCallback sMoveCallback = nullptr;
void* sMoveUser = nullptr;

bool IsModifierKey(uint32_t key)
{
    return key == DIK_LCONTROL || key == DIK_RCONTROL || key == DIK_LSHIFT || key == DIK_RSHIFT ||
           key == DIK_LMENU || key == DIK_RMENU;
}

uint32_t ModifierBit(uint32_t key)
{
    switch (key) {
    case DIK_LCONTROL: return Z_MOD_LCTRL;
    case DIK_RCONTROL: return Z_MOD_RCTRL;
    case DIK_LSHIFT: return Z_MOD_LSHIFT;
    case DIK_RSHIFT: return Z_MOD_RSHIFT;
    case DIK_LMENU: return Z_MOD_LALT;
    case DIK_RMENU: return Z_MOD_RALT;
    default: return 0;
    }
}

uint32_t ModifiersFromState(const uint8_t state[256])
{
    uint32_t mask = 0;
    for (uint32_t key : {uint32_t(DIK_LCONTROL), uint32_t(DIK_RCONTROL), uint32_t(DIK_LSHIFT),
                         uint32_t(DIK_RSHIFT), uint32_t(DIK_LMENU), uint32_t(DIK_RMENU)})
        if (state[key] & 0x80)
            mask |= ModifierBit(key);
    return mask;
}

void ResetKeyboardState()
{
    // The platform keyboard is released only if it was made, so this also works before the first
    // CreateKeyboard.
    if (sKeyboardMade)
        PlatKeyboardRelease();
    sKeyboardMade = false;
    sBufferSize = 0;
    sModifiers = 0;
    sRepeatDelay = 0;
    sRepeatInterval = 0;
    std::memset(sKeys, 0, sizeof(sKeys));
    std::memset(sSlots, 0, sizeof(sSlots));
    sChars.Init(64, 64);
    sCharCallback = nullptr;
    sCharUser = nullptr;
    sCodePage = 0;
}

void ResetMouseState()
{
    sButtons.Init(32, 32);
    sMoves.Init(64, 64);
    std::memset(sHandlers, 0, sizeof(sHandlers));
    sMoveCallback = nullptr;
    sMoveUser = nullptr;
}

int32_t CreateKeyboard(uint32_t bufferSize)
{
    if (!PlatKeyboardCreate(bufferSize))
        return 0;
    sKeyboardMade = true;
    sBufferSize = bufferSize;
    sCodePage = Z_Input::CODE_PAGE;
    // The repeat times are set here because ResetKeyboardState zeroes them.
    sRepeatInterval = Z_Input::REPEAT_INTERVAL_MS;
    sRepeatDelay = Z_Input::REPEAT_DELAY_MS;
    std::memset(sKeys, 0, sizeof(sKeys));
    sFrameKeys.Create(256);
    return 1;
}

// A device read that reports lost input is followed by one acquisition and
// one more read.
template <class Read>
int32_t ReadWithReacquire(Read read)
{
    int32_t result = read();
    // There is one retry only. A second loss is returned to the caller, so the call cannot spin
    // while the device stays unavailable.
    if (result == PLAT_KB_INPUTLOST) {
        PlatKeyboardAcquire();
        result = read();
    }
    return result;
}

int32_t ReadState(uint8_t state[256])
{
    return ReadWithReacquire([&] { return PlatKeyboardGetState(state); });
}

// Steps a key's repeat machine; true for a fresh press.
bool StepKey(uint32_t now, uint32_t key, bool down)
{
    KeyState& k = sKeys[key];
    switch (k.state) {
    case Z_KEY_UP:
    case Z_KEY_RELEASED:
        if (down) {
            k.state = Z_KEY_PRESSED;
            k.pressTime = now;
            return true;
        }
        // RELEASED lasts for a single step, which is why DispatchKey calls the up slot once per
        // release.
        k.state = Z_KEY_UP;
        return false;
    case Z_KEY_PRESSED:
        if (down) {
            // With a press at tick 1000 and a delay of 400, a step at 1399 leaves the key PRESSED
            // and one at 1400 makes it REPEATING.
            if (Z_TickDiff(k.pressTime, now) >= sRepeatDelay) {
                k.state = Z_KEY_REPEATING;
                // Zero normally lies far enough in the past for DispatchKey to make the first
                // repeat call in this same step.
                k.repeatTime = 0;
            }
        } else {
            k.state = Z_KEY_RELEASED;
            k.pressTime = 0;
        }
        return false;
    default:
        if (!down) {
            k.state = Z_KEY_RELEASED;
            k.pressTime = 0;
            k.repeatTime = 0;
        }
        return false;
    }
}

void CallSlot(uint32_t key, uint32_t isDown)
{
    // The slot follows the modifiers held now, not those at the press. If Ctrl is let go before
    // the key, the release goes to the slot without Ctrl.
    const KeySlot& slot = sSlots[key][Z_Input::SlotIndex(isDown, sModifiers)];
    if (slot.callback != nullptr)
        slot.callback(key, isDown, sModifiers, slot.user);
}

void DispatchKey(uint32_t now, uint32_t key, bool freshPress)
{
    KeyState& k = sKeys[key];
    switch (k.state) {
    case Z_KEY_RELEASED:
        CallSlot(key, 0);
        break;
    case Z_KEY_PRESSED:
        // A key held during the delay is also PRESSED; the flag keeps it from calling its down
        // slot again on each frame.
        if (freshPress) {
            k.repeatTime = now;
            CallSlot(key, 1);
        }
        break;
    case Z_KEY_REPEATING:
        // The comparison is strict: after a call at tick 1400 with an interval of 40, tick 1440 is
        // too early and 1441 calls again.
        if (Z_TickDiff(k.repeatTime, now) > sRepeatInterval) {
            k.repeatTime = now;
            CallSlot(key, 1);
        }
        break;
    default:
        break;
    }
}

void DeliverChar(const QueuedChar& c)
{
    if (sCharCallback != nullptr)
        sCharCallback(c.unit, sCharUser);
}

void DeliverChars()
{
    while (!sChars.IsEmpty())
        DeliverChar(sChars.RemoveHead());
}

// Characters typed before the keyboard event numbered sequence: they reach
// their callback before that key's, so text typed and ended with Enter
// within one frame is whole when the Enter is handled.
void DeliverCharsBefore(uint32_t sequence)
{
    // The signed difference keeps the order right when the sequence number wraps. A character
    // tagged 5 is delivered before event 6 (6 - 5 = 1) but waits during event 5 (difference 0).
    while (!sChars.IsEmpty() && static_cast<int32_t>(sequence - sChars.GetItem(sChars.GetHead()).afterKey) > 0)
        DeliverChar(sChars.RemoveHead());
}

// Reads up to one batch of buffered events; with process false they are
// thrown away.
void ReadBufferedEvents(bool process)
{
    PlatKeyboardData records[Z_Input::EVENTS_PER_READ];
    uint32_t count = 0;
    const int32_t result = ReadWithReacquire([&] {
        PlatKeyboardPoll();
        // count carries the capacity in and the number of records out, so it is set again for each
        // attempt.
        count = Z_Input::EVENTS_PER_READ;
        return PlatKeyboardGetData(records, &count);
    });
    if (!PlatKbSucceeded(result) || !process)
        return;
    const uint32_t now = Z_GetTickCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = records[i].key & 0xFF;
        const bool down = (records[i].data & 0x80) != 0;
        // The mask changes before the dispatch, so pressing Shift calls its slot with Shift held,
        // and releasing it calls the slot without, unless the other Shift is down.
        if (IsModifierKey(key)) {
            if (down)
                sModifiers |= ModifierBit(key);
            else
                sModifiers &= ~ModifierBit(key);
        }
        DeliverCharsBefore(records[i].sequence);
        const bool fresh = StepKey(now, key, down);
        DispatchKey(now, key, fresh);
        // Marked even when no callback was bound, since the repeat machine has already been
        // stepped for this key.
        sFrameKeys.Set(key);
    }
}

void PolledPass()
{
    uint8_t state[256];
    PlatKeyboardPoll();
    if (!PlatKbSucceeded(ReadState(state)))
        return;
    // The polled state replaces the mask built from events, which corrects it when a modifier's
    // event was lost.
    sModifiers = ModifiersFromState(state);
    const uint32_t now = Z_GetTickCount();
    for (uint32_t key = 0; key < 256; ++key) {
        if (sFrameKeys.IsSet(key))
            continue;
        // This pass is what moves held keys on to repeating and settles released keys to UP, as
        // neither produces an event that the buffer must report.
        const bool fresh = StepKey(now, key, (state[key] & 0x80) != 0);
        DispatchKey(now, key, fresh);
    }
}

void DeliverMouse()
{
    // All waiting button events go out before the moves, whatever order they arrived in. Each
    // carries its own position and modifiers from the time it was queued.
    while (!sButtons.IsEmpty()) {
        const ButtonEvent e = sButtons.RemoveHead();
        const ButtonHandlers& h = sHandlers[e.button];
        if (h.handler[e.action] != nullptr)
            h.handler[e.action](e.button, e.action, e.x, e.y, e.modifiers, h.user[e.action]);
    }
    while (!sMoves.IsEmpty()) {
        const MoveEvent e = sMoves.RemoveHead();
        if (sMoveCallback != nullptr)
            sMoveCallback(e.x, e.y, e.wheel, e.left, e.middle, e.right, e.modifiers, sMoveUser);
    }
}


// A typed character as UTF-16: one unit, or a surrogate pair beyond the basic
// plane. Surrogate code points and values beyond Unicode are dropped.
void QueueCharacter(uint32_t c)
{
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return;
    // The tag is the newest key event buffered so far, so the character stays behind that key and
    // ahead of later ones.
    const uint32_t after = PlatKeyboardLastSequence();
    if (c < 0x10000) {
        sChars.AddTail({static_cast<uint16_t>(c), after});
        return;
    }
    // For 0x1F600 the remainder is 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits
    // 0x200 give 0xDE00.
    c -= 0x10000;
    sChars.AddTail({static_cast<uint16_t>(0xD800 + (c >> 10)), after});
    sChars.AddTail({static_cast<uint16_t>(0xDC00 + (c & 0x3FF)), after});
}

void QueueButton(int64_t wParam, int64_t lParam, bool down)
{
    // The low byte of wParam holds the button and the next byte the click count.
    const int32_t sdlButton = static_cast<int32_t>(wParam & 0xFF);
    // SDL numbers left 1, middle 2, right 3; the extra buttons have no handler.
    if (sdlButton < 1 || sdlButton > 3)
        return;
    ButtonEvent e;
    e.button = sdlButton - 1;
    if (!down)
        e.action = Z_MOUSE_UP;
    else {
        // Clicks 1, 2, 3 and 4 of a run give down, double click, down, double click.
        const uint32_t clicks = static_cast<uint32_t>((wParam >> 8) & 0xFF);
        // Every second click of a run is a double click, as the window
        // system reports it.
        e.action = clicks >= 2 && clicks % 2 == 0 ? Z_MOUSE_DOUBLECLICK : Z_MOUSE_DOWN;
    }
    // This is the mask as last set by Update or an acquisition, so a modifier pressed since then
    // is not in it yet.
    e.modifiers = sModifiers;
    e.x = PlatPointX(lParam);
    e.y = PlatPointY(lParam);
    sButtons.AddTail(e);
}

}  // namespace

int32_t Z_Input::Init(void* instance, PlatWindow* window, uint32_t keyboardBufferSize)
{
    if (sInitialised)
        return 0;
    ResetKeyboardState();
    ResetMouseState();
    sWindow = window;
    sInstance = instance;
    // A failure here leaves sInitialised false, so Init may be tried again.
    if (!CreateKeyboard(keyboardBufferSize))
        return 0;
    sInitialised = true;
    IsActive = SetAcquired(1);
    return 1;
}

bool Z_Input::IsInitialised()
{
    return sInitialised;
}

int32_t Z_Input::Update()
{
    if (!sInitialised || !IsActive)
        return 0;
    // Cleared before any reading, because keys marked in the last frame would otherwise miss this
    // frame's polled pass.
    sFrameKeys.ClearAll();
    // The buffer is read only when a notification is pending, while the polled pass runs on every
    // active Update.
    if (PlatKeyboardTakeNotification())
        ReadBufferedEvents(true);
    PolledPass();
    DeliverMouse();
    DeliverChars();
    return 1;
}

int32_t Z_Input::Flush()
{
    if (!sInitialised || !IsActive)
        return 0;
    // The states in sKeys are not reset, so a key held across a flush goes on repeating.
    ReadBufferedEvents(false);
    PlatKeyboardTakeNotification();
    while (!sButtons.IsEmpty())
        sButtons.RemoveHead();
    while (!sMoves.IsEmpty())
        sMoves.RemoveHead();
    while (!sChars.IsEmpty())
        sChars.RemoveHead();
    return 1;
}

void Z_Input::Shutdown()
{
    if (!sInitialised)
        return;
    // The device is unacquired before ResetKeyboardState releases it. sInitialised stays set,
    // which is what makes a later Init fail.
    if (sKeyboardMade)
        PlatKeyboardUnacquire();
    ResetKeyboardState();
    ResetMouseState();
    IsActive = 0;
}

void Z_Input::ResetForTests()
{
    Shutdown();
    sInitialised = false;
    sWindow = nullptr;
    sInstance = nullptr;
}

int32_t Z_Input::HandleWindowMessage(PlatWindow*, uint32_t message, int64_t wParam, int64_t lParam)
{
    if (!sInitialised)
        return 1;
    switch (message) {
    case PLAT_MSG_ACTIVATEAPP:
        if ((wParam & 0xFFFF) == 0) {
            IsActive = 0;
            SetAcquired(0);
        } else {
            // SetAcquired returns 0 once the keyboard has been released, so an activation after
            // Shutdown leaves the module inactive.
            IsActive = SetAcquired(1);
        }
        return 1;
    case PLAT_MSG_CHAR:
        if (IsActive)
            QueueCharacter(static_cast<uint32_t>(wParam));
        return 0;
    case PLAT_MSG_SYSCOMMAND:
        // The low four bits are masked off because Windows uses them internally, so 0xF102 counts
        // as 0xF100.
        return (wParam & 0xFFF0) == 0xF100 ? 0 : 1;
    case PLAT_MSG_MOUSEMOVE:
        if (IsActive) {
            MoveEvent e = {};
            e.modifiers = sModifiers;
            e.x = PlatPointX(lParam);
            e.y = PlatPointY(lParam);
            // The held flags are passed on as 1 for left, 16 for middle and 2 for right, so a
            // callback should test them for nonzero.
            e.left = (wParam & PLAT_MK_LBUTTON) ? 1u : 0u;
            e.middle = (wParam & PLAT_MK_MBUTTON) ? 16u : 0u;
            e.right = (wParam & PLAT_MK_RBUTTON) ? 2u : 0u;
            sMoves.AddTail(e);
        }
        return 0;
    case PLAT_MSG_BUTTONDOWN:
    case PLAT_MSG_BUTTONUP:
        if (IsActive)
            QueueButton(wParam, lParam, message == PLAT_MSG_BUTTONDOWN);
        return 0;
    case PLAT_MSG_MOUSEWHEEL:
        if (IsActive) {
            // A wheel step travels through the move queue, with the three held flags left at 0
            // even while a button is down.
            MoveEvent e = {};
            e.modifiers = sModifiers;
            // 120 units a notch, truncated toward zero.
            const int64_t delta = wParam < -0x8000 ? -0x8000 : wParam > 0x7FFF ? 0x7FFF : wParam;
            // A delta of 180 gives 1, -180 gives -1 and 60 gives 0. The 16-bit limits keep the
            // result between -273 and 273.
            e.wheel = static_cast<int32_t>(delta / 120);
            e.x = PlatPointX(lParam);
            e.y = PlatPointY(lParam);
            sMoves.AddTail(e);
        }
        return 0;
    default:
        return 1;
    }
}

int32_t Z_Input::HandleWindowMessage(const PlatMessage& message)
{
    return HandleWindowMessage(message.window, message.kind, message.param1, message.param2);
}

int32_t Z_Input::SetCharCallback(CharCallback callback, void* user)
{
    if (!sKeyboardMade)
        return 0;
    sCharCallback = callback;
    sCharUser = user;
    return 1;
}

int32_t Z_Input::ClearCharCallback()
{
    return SetCharCallback(nullptr, nullptr);
}

int32_t Z_Input::GetCodePage(uint32_t* codePage)
{
    if (!sKeyboardMade || codePage == nullptr)
        return 0;
    *codePage = sCodePage;
    return 1;
}

uint32_t Z_Input::SlotIndex(uint32_t isDown, uint32_t modifierMask)
{
    const bool ctrl = (modifierMask & Z_MOD_CTRL) != 0;
    const bool alt = (modifierMask & Z_MOD_ALT) != 0;
    const bool shift = (modifierMask & Z_MOD_SHIFT) != 0;
    // Combinations 0-7: CAS, AS, CA, CS, A, S, C, none.
    static const uint8_t COMBINATION[2][2][2] = {
        // [ctrl][alt][shift]
        {{7, 5}, {4, 1}},
        {{6, 3}, {2, 0}},
    };
    // With only Ctrl held the combination is 6, so the down slot is 12 and the up slot is 13.
    const uint32_t combination = COMBINATION[ctrl][alt][shift];
    return 2 * combination + (isDown ? 0 : 1);
}

int32_t Z_Input::BindKey(uint32_t key, uint32_t isDown, uint32_t modifierMask, KeyCallback callback, void* user)
{
    if (!sKeyboardMade || key >= 256)
        return 0;
    // The sides of a modifier share a slot, so binding a key with left Ctrl replaces its binding
    // with right Ctrl.
    KeySlot& slot = sSlots[key][SlotIndex(isDown, modifierMask)];
    slot.callback = callback;
    slot.user = callback != nullptr ? user : nullptr;
    return 1;
}

int32_t Z_Input::ClearKeyBindings()
{
    if (!sKeyboardMade)
        return 0;
    std::memset(sSlots, 0, sizeof(sSlots));
    return 1;
}

int32_t Z_Input::GetKeyState(uint32_t key, uint32_t* down, uint32_t* modifiers)
{
    if (!sKeyboardMade || key >= 256)
        return 0;
    // Asks the device instead of sKeys, so the answer can be ahead of the repeat machine;
    // sModifiers is not changed.
    uint8_t state[256];
    if (!PlatKbSucceeded(ReadState(state)))
        return 0;
    if (down)
        *down = state[key] & 0x80;
    if (modifiers)
        *modifiers = ModifiersFromState(state);
    return 1;
}

uint32_t Z_Input::GetModifiers()
{
    if (!sKeyboardMade)
        return 0;
    uint8_t state[256];
    if (!PlatKbSucceeded(ReadState(state)))
        return 0;
    return ModifiersFromState(state);
}

int32_t Z_Input::SetAcquired(uint32_t flag)
{
    if (!sKeyboardMade)
        return 0;
    if (flag == 0) {
        PlatKeyboardUnacquire();
        return 1;
    }
    if (!PlatKbSucceeded(PlatKeyboardAcquire()))
        return 0;
    uint8_t state[256];
    if (!PlatKbSucceeded(PlatKeyboardGetState(state)))
        return 0;
    // Modifiers may have changed while the keyboard was not acquired, so the mask is taken anew
    // from the device.
    sModifiers = ModifiersFromState(state);
    return 1;
}

uint32_t Z_Input::GetRepeatState(uint32_t key)
{
    return key < 256 ? sKeys[key].state : 0;
}

int32_t Z_Input::SetMouseButtonHandler(int32_t button, int32_t action, MouseButtonHandler handler, void* user)
{
    if (!sInitialised || button < 0 || button > 2 || action < 0 || action > 2)
        return 0;
    sHandlers[button].handler[action] = handler;
    sHandlers[button].user[action] = user;
    return 1;
}

int32_t Z_Input::ClearMouseButtonHandlers()
{
    if (!sInitialised)
        return 0;
    std::memset(sHandlers, 0, sizeof(sHandlers));
    return 1;
}

int32_t Z_Input::SetMouseMoveCallback(MouseMoveCallback callback, void* user)
{
    // Init clears this callback, so it has to be set after Init to take effect.
    sMoveCallback = callback;
    sMoveUser = user;
    return 1;
}

int32_t Z_Input::ClearMouseMoveCallback()
{
    return SetMouseMoveCallback(nullptr, nullptr);
}

int32_t Z_Input::GetMousePosition(int32_t* x, int32_t* y)
{
    if (!sInitialised)
        return 0;
    int32_t px = 0, py = 0;
    if (!PlatGetCursorPos(sWindow, &px, &py))
        return 0;
    if (x)
        *x = px;
    if (y)
        *y = py;
    return 1;
}

int32_t Z_Input::SetMousePosition(int32_t x, int32_t y)
{
    if (!sInitialised)
        return 0;
    return PlatSetCursorPos(sWindow, x, y);
}

int32_t Z_Input::GetMouseButtons(int32_t* left, int32_t* middle, int32_t* right)
{
    if (!sInitialised)
        return 0;
    // The platform mask has bits 1, 2 and 4 for left, middle and right, unlike the flags given to
    // the move callback. A held button is reported as -32768, the 16-bit value with only its top
    // bit set.
    const uint32_t held = PlatGetMouseButtons();
    if (left)
        *left = (held & 1u) ? -32768 : 0;
    if (middle)
        *middle = (held & 2u) ? -32768 : 0;
    if (right)
        *right = (held & 4u) ? -32768 : 0;
    return 1;
}
