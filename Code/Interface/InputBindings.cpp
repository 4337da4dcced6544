// The seven binding sets; the key commands' handlers come from KeyCommands
// unless another subsystem installed its own.
#include "Interface/InputBindings.h"

#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyCommands.h"
#include "Interface/KeyMap.h"
#include "Interface/TextMessageList.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Input/Z_InputMap.h"

namespace {

// Binds keys and mouse buttons for each input mode in one mapper, and switches modes as a stack of
// binding sets. Setup installs the key commands' handlers, empties the sets and fills them again;
// from then on the mapper calls the small callbacks here, which pass events to the pointer code,
// the interface controller or a stored handler. The stored handlers are shared state that the
// binding functions read. A change to the capture, pause or skip handler rebuilds its own set at
// once, while a new key command handler or clan key flag is only stored until the next Setup.
Z_InputMap sMapper;
int32_t sClanKeys = 0;
// Indexed by command number. A null entry leaves the command unbound even when the key map gives
// it a key.
Z_Input::KeyCallback sCommandHandlers[KEY_MAP_BINDINGS] = {};
Z_Input::KeyCallback sCaptureHandler = nullptr;
Z_Input::KeyCallback sPauseClose = nullptr, sPauseFirst = nullptr, sPauseSecond = nullptr;

// The skip keys of a scene that a mission script plays (the script has taken
// the player's control). While one of its event calls waits (a line spoken,
// a camera move, a walk), Esc ends the scene at once when the script lets the
// player skip: every wait of the call ends as skip mode ends it (lines
// unheard, walkers placed at their goals) and the scene's texts leave the
// screen. Space never skips. With no call waiting the key is an Esc for the
// screens.
void OnSkipKey(uint32_t key, uint32_t isDown, uint32_t mods, void*)
{
    if (!BattleScriptScheduler::HasSuspendedEventCall()) {
        InterfaceManager::OnFixedKey(DIK_ESCAPE, isDown, mods);
        return;
    }
    if (key != DIK_ESCAPE || !BattleScriptInterface::IsUserSkipEnabled())
        return;
    ShellLog(Z_String("Scene skipped by the player"));
    BattleScriptManager::FinishSuspendedScripts();
    TextMessageList::ClearScriptLists();
}

// Holds a handler from the start, so the first Setup already binds the skip keys; null means that
// the cinematic mode has none.
Z_Input::KeyCallback sSkipHandler = OnSkipKey;

// --- Mouse and fixed keys ------------------------------------------------------------------

void OnMouseButton(int32_t button, int32_t action, int32_t x, int32_t y, uint32_t mods, void*)
{
    if (button == Z_MOUSE_LEFT) {
        // BindMouse registers three actions, so whatever is neither down nor up here is the double
        // click.
        if (action == Z_MOUSE_DOWN)
            InterfaceMouse::OnLeftDown(x, y, mods);
        else if (action == Z_MOUSE_UP)
            InterfaceMouse::OnLeftUp(x, y, mods);
        else
            InterfaceMouse::OnLeftDoubleClick(x, y, mods);
    } else if (button == Z_MOUSE_RIGHT) {
        if (action == Z_MOUSE_DOWN)
            InterfaceMouse::OnRightDown(x, y, mods);
        else if (action == Z_MOUSE_UP)
            InterfaceMouse::OnRightUp(x, y, mods);
        else
            InterfaceMouse::OnRightDoubleClick(x, y, mods);
    }
}

void OnRawMouse(int32_t x, int32_t y, int32_t wheel, uint32_t, uint32_t middle, uint32_t, uint32_t mods, void*)
{
    InterfaceManager::OnRawMouse(x, y, wheel, middle, mods);
}

void OnChar(uint32_t codeUnit, void*)
{
    InterfaceManager::OnChar(codeUnit);
}

void OnFixedKey(uint32_t key, uint32_t isDown, uint32_t mods, void*)
{
    InterfaceManager::OnFixedKey(key, isDown, mods);
}

void BindMouse(uint32_t mode)
{
    for (int32_t button : {Z_MOUSE_LEFT, Z_MOUSE_RIGHT})
        for (int32_t action : {Z_MOUSE_DOWN, Z_MOUSE_UP, Z_MOUSE_DOUBLECLICK})
            sMapper.AddMouseBinding(mode, button, action, OnMouseButton, nullptr);
    sMapper.SetMouseMoveCallback(mode, OnRawMouse, nullptr);
}

// One fixed key, the edge it answers to and the modifier masks it is bound under. Only the first
// maskCount masks count: the rest of the array is zero filled, and reading it would bind the valid
// mask 0 by mistake.
struct FixedKey
{
    uint32_t key;
    uint32_t isDown;
    uint32_t masks[4];
    uint32_t maskCount;
};

// A new key needs a row here and a case in InterfaceManager::OnFixedKey, which ignores keys it
// does not know. Return has a second row with isDown 0 because its release is an event of its own
// (OnEnterUp).
const FixedKey kFixedKeys[] = {
    {DIK_LEFT, 1, {0, 3, 12, 15}, 4},
    {DIK_RIGHT, 1, {0, 3, 12, 15}, 4},
    {DIK_UP, 1, {0, 3, 12, 15}, 4},
    {DIK_DOWN, 1, {0, 3, 12, 15}, 4},
    {DIK_DELETE, 1, {0, 3}, 2},
    {DIK_BACK, 1, {0, 3}, 2},
    {DIK_HOME, 1, {0, 12}, 2},
    {DIK_END, 1, {0, 12}, 2},
    {DIK_INSERT, 1, {3, 12}, 2},
    {DIK_RETURN, 1, {0, 12, 3}, 3},
    {DIK_RETURN, 0, {0}, 1},
    {DIK_ESCAPE, 1, {0}, 1},
    {DIK_TAB, 1, {0}, 1},
    {DIK_X, 1, {3}, 1},
    {DIK_C, 1, {3}, 1},
    {DIK_V, 1, {3}, 1},
    {DIK_A, 1, {3}, 1},
};

void BindFixedKeys(uint32_t mode)
{
    // Makes one binding per key and mask: DIK_LEFT gives four, DIK_ESCAPE one, and the 17 rows
    // give 36 in all.
    for (const FixedKey& k : kFixedKeys)
        for (uint32_t i = 0; i < k.maskCount; ++i)
            sMapper.AddKeyBinding(mode, k.key, k.isDown, k.masks[i], OnFixedKey, nullptr);
    sMapper.SetCharCallback(mode, OnChar, nullptr);
}

// --- Key commands --------------------------------------------------------------------------

// The user pointer of a key command's handler: the command number.
void* CommandUser(uint32_t command)
{
    // The number itself travels as the pointer value, so a handler must cast it back and never
    // dereference it. Command 0 looks like a null pointer, so null does not mean that the command
    // is missing.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(command));
}

bool InRange(uint32_t c, uint32_t lo, uint32_t hi)
{
    return c >= lo && c <= hi;
}

// Commands bound whatever the clan. The gaps are the four clan ranges of IsBoundForClan and 83 to
// 86, of which BindPauseKeys uses 84 and 85.
bool IsBoundAlways(uint32_t c)
{
    return InRange(c, 0, 34) || InRange(c, 48, 61) || c == 63 || InRange(c, 76, 81) || InRange(c, 87, 105) ||
           InRange(c, 119, 143) || c == 62 || c == 82;
}

// Each range fills a gap left by IsBoundAlways: command 40 is bound for clan 0 only. An unknown
// clan, such as the -1 of a player without a slot, gets none.
bool IsBoundForClan(uint32_t c, int32_t clan)
{
    switch (clan) {
    case 0:
        return InRange(c, 35, 47);
    case 2:
        return InRange(c, 64, 75);
    case 3:
        return InRange(c, 106, 118);
    case 5:
        return InRange(c, 144, 155);
    default:
        return false;
    }
}

void BindKeyCommands(uint32_t mode)
{
    KeyBinding bindings[KEY_MAP_BINDINGS];
    KeyMap::GetBindings(bindings);
    const int32_t local = PlayerManager::GetLocalPlayer();
    // The slot index is checked before the array is read; a local player outside the slots gives
    // clan -1, which matches no clan range.
    const int32_t clan = local >= 0 && local < static_cast<int32_t>(GAME_SETUP_SLOTS)
                             ? static_cast<int32_t>(gGameSetup.m_Slots[local].m_Clan)
                             : -1;
    for (uint32_t c = 0; c < KEY_MAP_BINDINGS; ++c) {
        if (!IsBoundAlways(c) && !(sClanKeys && IsBoundForClan(c, clan)))
            continue;
        const KeyBinding& b = bindings[c];
        // The scan code must be tested while it is still signed: after the cast below, -1 would
        // become 4294967295 and be passed on as a key.
        if (sCommandHandlers[c] == nullptr || b.scanCode < 0 || b.scanCode > 255)
            continue;
        // A nonzero value binds the press and zero the release. The handler gets its command
        // number through the user pointer, so one function can serve several commands.
        sMapper.AddKeyBinding(mode, static_cast<uint32_t>(b.scanCode), b.value != 0 ? 1u : 0u,
                              static_cast<uint32_t>(b.modifiers), sCommandHandlers[c], CommandUser(c));
    }
}

void BindSkipKeys(uint32_t mode)
{
    if (sSkipHandler == nullptr)
        return;
    sMapper.AddKeyBinding(mode, DIK_SPACE, 1, 0, sSkipHandler, nullptr);
    sMapper.AddKeyBinding(mode, DIK_ESCAPE, 1, 0, sSkipHandler, nullptr);
}

void BindKeyCapture(uint32_t mode)
{
    if (sCaptureHandler == nullptr)
        return;
    // Every key is bound once per mask, so the capture handler also hears combinations: 250 keys
    // by 8 masks make 2000 bindings.
    static const uint32_t kMasks[] = {63, 51, 15, 60, 3, 48, 12, 0};
    for (uint32_t key = 0; key < 256; ++key) {
        // Modifier keys are left out, since pressing one on the way to a combination would
        // otherwise be captured as the key itself.
        if (key == DIK_LCONTROL || key == DIK_LSHIFT || key == DIK_RSHIFT || key == DIK_LMENU || key == DIK_RCONTROL ||
            key == DIK_RMENU)
            continue;
        for (uint32_t mask : kMasks)
            sMapper.AddKeyBinding(mode, key, 1, mask, sCaptureHandler, nullptr);
    }
}

void BindPauseKeys(uint32_t mode)
{
    KeyBinding bindings[KEY_MAP_BINDINGS];
    KeyMap::GetBindings(bindings);
    // Binds a command's own key from the key map, so a key changed by the player also works in the
    // pause panel. A null handler or a scan code outside 0 to 255 binds nothing.
    auto bind = [&](uint32_t command, Z_Input::KeyCallback handler) {
        const KeyBinding& b = bindings[command];
        if (handler != nullptr && b.scanCode >= 0 && b.scanCode <= 255)
            sMapper.AddKeyBinding(mode, static_cast<uint32_t>(b.scanCode), b.value != 0 ? 1u : 0u,
                                  static_cast<uint32_t>(b.modifiers), handler, nullptr);
    };
    // Commands 131 and 61 both run the close handler, so either key closes the panel.
    bind(131, sPauseClose);
    bind(61, sPauseClose);
    bind(84, sPauseFirst);
    bind(85, sPauseSecond);
}

}  // namespace

void InputBindings::Setup()
{
    // Must come before BindKeyCommands, which skips a command whose handler is still null.
    KeyCommands::Install();
    sMapper.ClearAll();
    // INPUT_MODE_BLOCKED is emptied here and gets no bindings below; that is what blocks the
    // input.
    for (uint32_t mode = 0; mode < INPUT_MODE_COUNT; ++mode)
        sMapper.ClearBindingSet(mode);
    BindMouse(INPUT_MODE_GAME);
    BindFixedKeys(INPUT_MODE_GAME);
    BindKeyCommands(INPUT_MODE_GAME);
    BindMouse(INPUT_MODE_PANEL);
    BindFixedKeys(INPUT_MODE_PANEL);
    BindSkipKeys(INPUT_MODE_CINEMATIC);
    BindMouse(INPUT_MODE_FRONT_END);
    BindFixedKeys(INPUT_MODE_FRONT_END);
    BindMouse(INPUT_MODE_KEY_CAPTURE);
    BindKeyCapture(INPUT_MODE_KEY_CAPTURE);
    BindMouse(INPUT_MODE_PAUSE);
    BindPauseKeys(INPUT_MODE_PAUSE);
    // The sets exist now; the live one is chosen by SetMode.
    sMapper.SetBindingSet(INPUT_MODE_FRONT_END);
    // The flag counts for one Setup: BindKeyCommands has read it above, and the next Setup leaves
    // the clan commands out unless it is set again.
    sClanKeys = 0;
}

void InputBindings::SetMode(int32_t mode)
{
    sMapper.SetBindingSet(static_cast<uint32_t>(mode));
}
int32_t InputBindings::GetMode()
{
    return static_cast<int32_t>(sMapper.GetTopBindingSet());
}
void InputBindings::PushMode(int32_t mode)
{
    sMapper.PushBindingSet(static_cast<uint32_t>(mode));
}
void InputBindings::PopMode()
{
    sMapper.PopBindingSet();
}
void InputBindings::SetClanKeysEnabled(int32_t on)
{
    sClanKeys = on ? 1 : 0;
}
int32_t InputBindings::AreClanKeysEnabled()
{
    return sClanKeys;
}

void InputBindings::SetKeyCommandHandler(uint32_t command, Z_Input::KeyCallback handler)
{
    // Commands past the table are ignored. The handler is only stored; BindKeyCommands hands it to
    // the mapper at the next Setup.
    if (command < KEY_MAP_BINDINGS)
        sCommandHandlers[command] = handler;
}

Z_Input::KeyCallback InputBindings::GetKeyCommandHandler(uint32_t command)
{
    return command < KEY_MAP_BINDINGS ? sCommandHandlers[command] : nullptr;
}

// A handler installed after the last Setup (the key configuration screen
// opened from the front end before any game was played) binds its mode's
// keys at once; otherwise that mode would stay without them until the next
// Setup at a level start.
void InputBindings::SetKeyCaptureHandler(Z_Input::KeyCallback handler)
{
    if (handler == sCaptureHandler)
        return;
    sCaptureHandler = handler;
    // The set is emptied first so that no binding to the old handler stays beside the new one; the
    // mouse therefore has to be bound again too.
    sMapper.ClearBindingSet(INPUT_MODE_KEY_CAPTURE);
    BindMouse(INPUT_MODE_KEY_CAPTURE);
    BindKeyCapture(INPUT_MODE_KEY_CAPTURE);
}

void InputBindings::SetPauseHandlers(Z_Input::KeyCallback close, Z_Input::KeyCallback first,
                                     Z_Input::KeyCallback second)
{
    // Returns only when all three handlers are unchanged; a single new one rebuilds the whole set.
    if (close == sPauseClose && first == sPauseFirst && second == sPauseSecond)
        return;
    sPauseClose = close;
    sPauseFirst = first;
    sPauseSecond = second;
    sMapper.ClearBindingSet(INPUT_MODE_PAUSE);
    BindMouse(INPUT_MODE_PAUSE);
    BindPauseKeys(INPUT_MODE_PAUSE);
}

void InputBindings::SetSkipHandler(Z_Input::KeyCallback handler)
{
    if (handler == sSkipHandler)
        return;
    sSkipHandler = handler;
    // With a null handler the set stays empty after this, and the cinematic mode then answers to
    // no key.
    sMapper.ClearBindingSet(INPUT_MODE_CINEMATIC);
    BindSkipKeys(INPUT_MODE_CINEMATIC);
}
Z_InputMap& InputBindings::GetMapper()
{
    return sMapper;
}
