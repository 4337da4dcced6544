/*
 * Lets the player rebind commands on a private copy, m_Edit, which reaches the caller's array only
 * through WriteTarget. SetTarget supplies that array and fills the copy before the page is used.
 * While input is live, captured keys arrive at OnKey, which picks the command from the selected
 * row and passes the key to Capture; a clash there is settled later by AnswerConflict. Three lists
 * show the current category row by row, with m_Rows giving the command of each row. Closing drops
 * the target, so each opening needs a new SetTarget.
 */
#include "FrontEnd/KeyConfig.h"

#include "Data/DatLoader.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MenuControls.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "Game/GlobalObjects.h"
#include "Game/ProgramLog.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"

namespace {

constexpr int32_t kOptionsItem = 426;
const KeyBinding kUnbound{-1, 0, 0};

bool ValidCommand(int32_t c)
{
    return c >= 0 && c < static_cast<int32_t>(KEY_MAP_BINDINGS);
}

bool SameBinding(const KeyBinding& a, const KeyBinding& b)
{
    return a.scanCode == b.scanCode && a.modifiers == b.modifiers && a.value == b.value;
}

Z_String BindingText(const KeyBinding& b)
{
    Z_String text;
    KeyMap::FormatBinding(text, b.scanCode, b.modifiers);
    return text;
}

void OnConflictAnswer(int32_t result, void*)
{
    KeyConfig::Get().AnswerConflict(result);
}

void OnCapturedKey(uint32_t key, uint32_t isDown, uint32_t mods, void*)
{
    KeyConfig::Get().OnKey(key, isDown, mods);
}

}  // namespace

KeyConfig& KeyConfig::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static KeyConfig* screen = new KeyConfig;
    return *screen;
}

// m_Edit is ordered by key map slot, not by command number, so access by command goes through
// here. A command without a slot falls back to entry 0, which keeps the index from being negative.
KeyBinding& KeyConfig::EditOf(int32_t command)
{
    const int32_t slot = KeyMap::GetSlot(command);
    return m_Edit[slot >= 0 ? slot : 0];
}

const KeyBinding& KeyConfig::EditOf(int32_t command) const
{
    const int32_t slot = KeyMap::GetSlot(command);
    return m_Edit[slot >= 0 ? slot : 0];
}

void KeyConfig::WriteTarget()
{
    if (m_Target == nullptr)
        return;
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        m_Target[i] = m_Edit[i];
    if (m_Written != nullptr)
        m_Written(m_Target);
}

// With a null target the page edits its own array, filled from the built-in bindings, and no
// written callback is called. Otherwise the caller's array is copied and cleared of clashes; the
// page keeps the pointer, so the array must outlive its use here.
void KeyConfig::SetTarget(KeyBinding* target, KeyConfigWritten written)
{
    if (target == nullptr) {
        KeyMap::GetBuiltInBindings(m_Own);
        m_Target = m_Own;
        m_Written = nullptr;
        for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
            m_Edit[i] = m_Own[i];
        return;
    }
    m_Target = target;
    m_Written = written;
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        m_Edit[i] = target[i];
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        KeyBinding& b = EditOf(c);
        if (b.scanCode < 0)
            continue;
        // The lower command number keeps a shared key. If commands 3 and 7 hold the same binding
        // in contexts 0 and 2, 7 becomes unbound.
        for (int32_t n = c - 1; n >= 0; --n) {
            if (SameBinding(EditOf(n), b) && ContextsConflict(ContextOf(n), ContextOf(c))) {
                b = kUnbound;
                break;
            }
        }
    }
    // Writes back at once, so the caller's array loses the clashing bindings even if the player
    // later cancels.
    WriteTarget();
}

void KeyConfig::SetTitleColor(const Z_Color& color)
{
    if (Z_Label* title = FindLabel(GetScreen(), KEY_CONFIG_TITLE))
        title->SetTextColor(color);
}

// Context 0 overlaps every context, while two different non-zero ones, such as 1 and 2, may share
// a key.
bool KeyConfig::ContextsConflict(int32_t a, int32_t b)
{
    return a == 0 || b == 0 || a == b;
}

int32_t KeyConfig::ContextOf(int32_t command)
{
    return ValidCommand(command) ? static_cast<int32_t>(gDatLoader.GetHotKeys(command)->c2) : 0;
}

int32_t KeyConfig::CategoryOf(int32_t command)
{
    return ValidCommand(command) ? gDatLoader.GetHotKeys(command)->c1 : -1;
}

// Any bit of a modifier group brings in the whole group, and other bits are dropped. SameBinding
// compares modifiers exactly, so captured keys need this one form to match.
int32_t KeyConfig::WidenModifiers(int32_t mask)
{
    int32_t wide = 0;
    if (mask & Z_MOD_CTRL)
        wide |= Z_MOD_CTRL;
    if (mask & Z_MOD_SHIFT)
        wide |= Z_MOD_SHIFT;
    if (mask & Z_MOD_ALT)
        wide |= Z_MOD_ALT;
    return wide;
}

// Refuses combinations that Windows itself handles, such as Alt+Tab, Alt+F4 and Ctrl+Escape. The
// same keys without those modifiers stay available, except DIK_SYSRQ, which is refused with any
// modifiers.
bool KeyConfig::IsReserved(int32_t scanCode, int32_t mask)
{
    const bool ctrl = (mask & Z_MOD_CTRL) != 0, alt = (mask & Z_MOD_ALT) != 0;
    switch (scanCode) {
    case DIK_TAB:
    case DIK_F4:
        return alt;
    case DIK_ESCAPE:
    case DIK_PAUSE:
        return ctrl;
    case DIK_DELETE:
        return ctrl && alt;
    case DIK_SYSRQ:
        return true;
    default:
        return false;
    }
}

void KeyConfig::RefreshKeyRows()
{
    Z_ListBox* keys = FindListBox(GetScreen(), KEY_CONFIG_KEYS);
    if (keys == nullptr)
        return;
    for (uint32_t r = 0; r < m_Rows.size(); ++r)
        keys->SetItem(r, BindingText(EditOf(m_Rows[r])), 0);
}

void KeyConfig::Refill()
{
    const int32_t category = m_Category;
    // Forgetting the category first defeats the early return in FillCategory, which would
    // otherwise leave the old texts standing.
    m_Category = -1;
    FillCategory(category);
}

void KeyConfig::FillCategory(int32_t category)
{
    if (category == m_Category)
        return;
    m_Category = category;
    m_Rows.clear();
    Z_Screen* screen = GetScreen();
    Z_ListBox* names = FindListBox(screen, KEY_CONFIG_NAMES);
    Z_ListBox* keys = FindListBox(screen, KEY_CONFIG_KEYS);
    Z_ListBox* selection = FindListBox(screen, KEY_CONFIG_SELECTION);
    for (Z_ListBox* l : {names, keys, selection})
        if (l != nullptr)
            l->Clear();
    m_LastScroll = 0.0f;
    if (category < 0 || category >= static_cast<int32_t>(KEY_CONFIG_CATEGORY_COUNT))
        return;
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        if (CategoryOf(c) != category)
            continue;
        // Added in step with the list rows below, so that row r in each list stands for m_Rows[r].
        m_Rows.push_back(c);
        Z_String name;
        if (screen != nullptr)
            screen->GetText(gDatLoader.GetHotKeys(c)->c3, name);
        if (names != nullptr)
            names->AddItem(name, 0);
        if (selection != nullptr)
            selection->AddItem(Z_String(" "), 0);
        if (keys != nullptr)
            keys->AddItem(BindingText(EditOf(c)), 0);
    }
}

void KeyConfig::SelectCommand(int32_t command)
{
    m_Command = ValidCommand(command) ? command : -1;
}

// Tries to bind a key to the selected command. A free key is stored in m_Edit at once; a clash
// changes no binding, but leaves the key in m_Captured and asks the player.
KeyCaptureResult KeyConfig::Capture(int32_t scanCode, int32_t mask)
{
    if (!ValidCommand(m_Command) || scanCode < 0 || scanCode > 255)
        return KEY_CAPTURE_IGNORED;
    const int32_t wide = WidenModifiers(mask);
    if (IsReserved(scanCode, wide))
        return KEY_CAPTURE_RESERVED;
    m_Captured = KeyBinding{scanCode, wide, 1};
    const int32_t context = ContextOf(m_Command);
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        // The command itself is skipped, so pressing the key it already has is stored again rather
        // than reported as a clash.
        if (c == m_Command || !SameBinding(EditOf(c), m_Captured) || !ContextsConflict(context, ContextOf(c)))
            continue;
        Z_String text = BindingText(m_Captured);
        text += " ";
        text += LobbyText(KEY_CONFIG_TAKEN_TEXT);
        ShowMenuBox(MENU_BOX_QUESTION, 1, text, OnConflictAnswer);
        return KEY_CAPTURE_CONFLICT;
    }
    EditOf(m_Command) = m_Captured;
    RefreshKeyRows();
    ShellLog(Z_String("Key configuration: command %d takes key %d with modifiers %d", m_Command, scanCode, wide));
    return KEY_CAPTURE_STORED;
}

// Only a yes changes anything. m_Command and m_Captured carry the pending choice from Capture to
// here; closing the page resets m_Command to -1, so an answer after that is ignored.
void KeyConfig::AnswerConflict(int32_t result)
{
    if (result != MENU_BOX_YES || !ValidCommand(m_Command))
        return;
    EditOf(m_Command) = m_Captured;
    const int32_t context = ContextOf(m_Command);
    // Capture stops at the first clash, but here every clashing command is unbound, including
    // those in categories not on show.
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c)
        if (c != m_Command && SameBinding(EditOf(c), m_Captured) && ContextsConflict(context, ContextOf(c)))
            EditOf(c) = kUnbound;
    Refill();
}

void KeyConfig::OnKey(uint32_t key, uint32_t isDown, uint32_t mods)
{
    Z_Screen* screen = GetScreen();
    if (!isDown || screen == nullptr || !IsOpen() || IsOpening() || IsClosing())
        return;
    Z_Control* focus = screen->GetFocus();
    // With the selection list in focus, Escape is a key to bind like the others; elsewhere it
    // closes the page.
    if (focus != nullptr && focus->GetId() == KEY_CONFIG_SELECTION) {
        if (Z_ListBox* list = FindListBox(screen, KEY_CONFIG_SELECTION)) {
            // OnListSelected ignores this list, so the command is taken from its row when the key
            // arrives.
            const int32_t row = list->GetSelection();
            if (row >= 0 && static_cast<uint32_t>(row) < m_Rows.size())
                SelectCommand(m_Rows[static_cast<uint32_t>(row)]);
        }
        Capture(static_cast<int32_t>(key), static_cast<int32_t>(mods));
    } else if (key == DIK_ESCAPE) {
        Close();
    }
}

KeyBinding KeyConfig::GetEdit(int32_t command) const
{
    return ValidCommand(command) ? EditOf(command) : kUnbound;
}

void KeyConfig::Apply()
{
    WriteTarget();
}

// Changes only the edit copy; the target keeps its bindings until Apply.
void KeyConfig::LoadDefaults()
{
    KeyMap::GetDefaultFileBindings(m_Edit);
    Refill();
}

void KeyConfig::Close()
{
    if (!RequestClose(MENU_CLOSE_TO_MAIN))
        return;
    // The flag pairs this pop with the push in OnInputLive, so closing before input went live, or
    // a second time, does not pop a mode the page did not push.
    if (m_Capturing) {
        InputBindings::PopMode();
        m_Capturing = false;
    }
}

void KeyConfig::OnOpen()
{
    int32_t category = 0;
    if (Z_ListBox* list = FindListBox(GetScreen(), KEY_CONFIG_CATEGORIES))
        category = list->GetSelection() >= 0 ? list->GetSelection() : 0;
    // Forces a refill even for the same category, since SetTarget may have changed the bindings
    // since the lists were filled.
    m_Category = -1;
    FillCategory(category);
}

void KeyConfig::OnInputLive()
{
    InputBindings::SetKeyCaptureHandler(OnCapturedKey);
    InputBindings::PushMode(INPUT_MODE_KEY_CAPTURE);
    m_Capturing = true;
}

void KeyConfig::OnFrame(uint32_t)
{
    FollowListScroll(GetScreen(), KEY_CONFIG_SELECTION, {KEY_CONFIG_NAMES, KEY_CONFIG_KEYS}, &m_LastScroll);
}

void KeyConfig::OnClick(uint32_t id)
{
    // OnKey binds keys only while the selection list has focus, so after a button click key
    // presses no longer rebind a command.
    if (Z_Screen* screen = GetScreen())
        screen->SetFocus(nullptr);
    switch (id) {
    case KEY_CONFIG_APPLY:
        Apply();
        break;
    case KEY_CONFIG_OK:
        // OK differs from Cancel only in this write. Cancel does not undo an earlier Apply.
        Apply();
        Close();
        break;
    case KEY_CONFIG_CANCEL:
        Close();
        break;
    case KEY_CONFIG_DEFAULTS:
        LoadDefaults();
        break;
    default:
        break;
    }
}

void KeyConfig::OnListSelected(Z_Control* control)
{
    if (control == nullptr || control->GetId() != KEY_CONFIG_CATEGORIES)
        return;
    Z_ListBox* list = FindListBox(GetScreen(), KEY_CONFIG_CATEGORIES);
    // When the list loses its selection, the row of the category still on show is selected again.
    if (list->GetSelection() < 0) {
        list->SetSelection(m_Category);
        return;
    }
    FillCategory(list->GetSelection());
}

void KeyConfig::OnAction(int32_t)
{
    // The close handler ran as the screen left the stack; the hook is
    // forgotten here, once it was read.
    const KeyConfigCloseHook hook = m_CloseHook;
    // Cleared before the call, so a new hook set from within the old one is kept.
    m_CloseHook = nullptr;
    if (hook != nullptr)
        hook();
    else
        ReturnToMainMenu(kOptionsItem);
}

void KeyConfig::OnClosed()
{
    if (Z_Screen* screen = GetScreen())
        screen->StopEffects();
    // From here WriteTarget does nothing until the next SetTarget, so the caller's array is no
    // longer touched.
    m_Target = nullptr;
    m_Written = nullptr;
    m_Command = -1;
    m_Category = -1;
}

// Loads the page and registers it, returning 1, or returns 0 without registering when loading
// fails.
int32_t CreateKeyConfig()
{
    KeyConfig& keys = KeyConfig::Get();
    if (!keys.LoadById(SCREEN_KEY_CONFIGURATION))
        return 0;
    Z_Screen* screen = keys.GetScreen();
    if (Z_ListBox* categories = FindListBox(screen, KEY_CONFIG_CATEGORIES)) {
        categories->Clear();
        // Rows are added in category order because OnListSelected passes the row number to
        // FillCategory as the category.
        for (int32_t c = 0; c < static_cast<int32_t>(KEY_CONFIG_CATEGORY_COUNT); ++c) {
            Z_String name;
            screen->GetText(gDatLoader.GetHotKeyGroups(c)->c1, name);
            categories->AddItem(name, 0);
        }
        categories->SetSelection(0);
    }
    FrontEndScreens::Register(SCREEN_KEY_CONFIGURATION, &keys);
    return 1;
}
