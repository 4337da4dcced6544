#include "FrontEnd/KeyConfig.h"

#include "Data/DatLoader.h"
#include "FrontEnd/FrontEndScreens.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "Shell/GlobalObjects.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"

namespace {

constexpr int32_t kOptionsItem = 426;

struct KeyConfigState
{
    Z_ScreenHandle handle = nullptr;
    MenuScreenFlow flow;
    KeyBinding* target = nullptr;
    KeyConfigWritten written = nullptr;
    KeyBinding own[KEY_MAP_BINDINGS] = {};
    KeyBinding edit[KEY_MAP_BINDINGS] = {};
    int32_t category = -1;
    std::vector<int32_t> rows;
    int32_t command = -1;
    KeyBinding captured{-1, 0, 0};
    KeyConfigCloseHook closeHook = nullptr;
    uint32_t lastTop = 0;
};

KeyConfigState& KC()
{
    static KeyConfigState s;
    return s;
}

bool ValidCommand(int32_t c)
{
    return c >= 0 && c < static_cast<int32_t>(KEY_MAP_BINDINGS);
}

KeyBinding& EditOf(int32_t command)
{
    const int32_t slot = KeyMap::GetSlot(command);
    return KC().edit[slot >= 0 ? slot : command];
}

bool SameBinding(const KeyBinding& a, const KeyBinding& b)
{
    return a.scanCode == b.scanCode && a.modifiers == b.modifiers && a.value == b.value;
}

void WriteTarget()
{
    KeyConfigState& s = KC();
    if (s.target == nullptr)
        return;
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        s.target[i] = s.edit[i];
    if (s.written != nullptr)
        s.written(s.target);
}

Z_Screen* KeyScreen()
{
    return Z_Screen::FromHandle(KC().handle);
}

Z_String ScreenText(uint32_t id)
{
    Z_String text;
    if (Z_Screen* screen = KeyScreen())
        screen->GetText(id, text);
    return text;
}

Z_String BindingText(const KeyBinding& b)
{
    Z_String text;
    KeyMap::FormatBinding(text, b.scanCode, b.modifiers);
    return text;
}

void RefreshKeyRows()
{
    Z_ListBox* keys = FindListBox(KeyScreen(), KEY_CONFIG_KEYS);
    if (keys == nullptr)
        return;
    const std::vector<int32_t>& rows = KC().rows;
    for (uint32_t r = 0; r < rows.size(); ++r)
        keys->SetItem(r, BindingText(EditOf(rows[r])), 0);
}

void Refill()
{
    const int32_t category = KC().category;
    KC().category = -1;
    KeyConfig::FillCategory(category);
}

void OnConflictAnswer(int32_t result, void*)
{
    KeyConfig::AnswerConflict(result);
}

void OnKeyCaptured(uint32_t key, uint32_t isDown, uint32_t mods, void*)
{
    Z_Screen* screen = KeyScreen();
    if (!isDown || screen == nullptr || InterfaceManager::GetTopScreen() != screen || KC().flow.IsOpening() ||
        KC().flow.IsClosing())
        return;
    Z_Control* focus = screen->GetFocus();
    if (focus != nullptr && focus->GetId() == KEY_CONFIG_SELECTION) {
        if (Z_ListBox* list = FindListBox(screen, KEY_CONFIG_SELECTION)) {
            const int32_t row = list->GetSelection();
            if (row >= 0 && static_cast<uint32_t>(row) < KC().rows.size())
                KeyConfig::SelectCommand(KC().rows[static_cast<uint32_t>(row)]);
        }
        KeyConfig::Capture(static_cast<int32_t>(key), static_cast<int32_t>(mods));
    } else if (key == DIK_ESCAPE) {
        if (KC().flow.RequestClose(screen, MENU_CLOSE_TO_MAIN, MenuNow()))
            InputBindings::PopMode();
    }
}

void RequestClose(Z_Screen* screen)
{
    if (KC().flow.RequestClose(screen, MENU_CLOSE_TO_MAIN, MenuNow()))
        InputBindings::PopMode();
}

int OnKeyConfigOpened(Z_Screen* screen)
{
    int32_t category = 0;
    if (Z_ListBox* list = FindListBox(screen, KEY_CONFIG_CATEGORIES))
        category = list->GetSelection() >= 0 ? list->GetSelection() : 0;
    KeyConfig::FillCategory(category);
    KC().flow.Open(screen, MenuNow());
    return 1;
}

int OnKeyConfigFrame(uint32_t now, Z_Screen* screen)
{
    if (KC().flow.OpeningEnds(now)) {
        screen->ActivateAll();
        InputBindings::SetKeyCaptureHandler(OnKeyCaptured);
        InputBindings::PushMode(INPUT_MODE_KEY_CAPTURE);
    }
    int32_t action = -1;
    if (KC().flow.ClosingEnds(now, &action)) {
        const KeyConfigCloseHook hook = KC().closeHook;
        if (hook != nullptr) {
            InterfaceManager::CloseScreen();
            hook();
        } else {
            ReturnToMainMenu(kOptionsItem);
        }
        return 1;
    }
    Z_ListBox* selection = FindListBox(screen, KEY_CONFIG_SELECTION);
    if (selection != nullptr && selection->GetTopRow() != KC().lastTop) {
        KC().lastTop = selection->GetTopRow();
        for (uint32_t id : {KEY_CONFIG_NAMES, KEY_CONFIG_KEYS})
            if (Z_ListBox* l = FindListBox(screen, id)) {
                l->GetVerticalBar().SetPosition(static_cast<float>(KC().lastTop));
                l->Refresh();
            }
    }
    return 1;
}

int OnKeyConfigClick(Z_Control* control, Z_Screen* screen)
{
    PlayMenuClick();
    screen->SetFocus(nullptr);
    if (control == nullptr)
        return 1;
    switch (control->GetId()) {
    case KEY_CONFIG_APPLY:
        KeyConfig::Apply();
        break;
    case KEY_CONFIG_OK:
        KeyConfig::Apply();
        RequestClose(screen);
        break;
    case KEY_CONFIG_CANCEL:
        RequestClose(screen);
        break;
    case KEY_CONFIG_DEFAULTS:
        KeyConfig::LoadDefaults();
        break;
    default:
        break;
    }
    return 1;
}

int OnKeyConfigList(Z_Control* control, Z_Screen* screen)
{
    if (control == nullptr || control->GetId() != KEY_CONFIG_CATEGORIES)
        return 1;
    Z_ListBox* list = FindListBox(screen, KEY_CONFIG_CATEGORIES);
    if (list->GetSelection() < 0) {
        list->SetSelection(KC().category);
        return 1;
    }
    KeyConfig::FillCategory(list->GetSelection());
    return 1;
}

int OnKeyConfigEscape(Z_Screen*)
{
    // Escape reaches the screen through key capture.
    return 1;
}

int OnKeyConfigClosed(Z_Screen* screen)
{
    screen->StopEffects();
    KeyConfigState& s = KC();
    s.target = nullptr;
    s.written = nullptr;
    s.command = -1;
    s.category = -1;
    s.closeHook = nullptr;
    return 1;
}

}  // namespace

void KeyConfig::SetTarget(KeyBinding* target, KeyConfigWritten written)
{
    KeyConfigState& s = KC();
    if (target == nullptr) {
        KeyMap::GetBuiltInBindings(s.own);
        s.target = s.own;
        s.written = nullptr;
        for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
            s.edit[i] = s.own[i];
        return;
    }
    s.target = target;
    s.written = written;
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        s.edit[i] = target[i];
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        KeyBinding& b = EditOf(c);
        if (b.scanCode < 0)
            continue;
        for (int32_t n = c - 1; n >= 0; --n) {
            if (SameBinding(EditOf(n), b) && ContextsConflict(ContextOf(n), ContextOf(c))) {
                b = KeyBinding{-1, 0, 0};
                break;
            }
        }
    }
    WriteTarget();
}

void KeyConfig::SetTitleColor(const Z_Color& color)
{
    if (Z_Label* title = FindLabel(KeyScreen(), KEY_CONFIG_TITLE))
        title->SetTextColor(color);
}

void KeyConfig::SetCloseHook(KeyConfigCloseHook hook)
{
    KC().closeHook = hook;
}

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

void KeyConfig::FillCategory(int32_t category)
{
    KeyConfigState& s = KC();
    if (category == s.category)
        return;
    s.category = category;
    s.rows.clear();
    s.command = -1;
    Z_Screen* screen = KeyScreen();
    Z_ListBox* names = FindListBox(screen, KEY_CONFIG_NAMES);
    Z_ListBox* keys = FindListBox(screen, KEY_CONFIG_KEYS);
    Z_ListBox* selection = FindListBox(screen, KEY_CONFIG_SELECTION);
    for (Z_ListBox* l : {names, keys, selection})
        if (l != nullptr)
            l->Clear();
    if (category < 0 || category >= static_cast<int32_t>(KEY_CONFIG_CATEGORY_COUNT))
        return;
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        if (CategoryOf(c) != category)
            continue;
        s.rows.push_back(c);
        if (names != nullptr)
            names->AddItem(ScreenText(gDatLoader.GetHotKeys(c)->c3), 0);
        if (selection != nullptr)
            selection->AddItem(Z_String(" "), 0);
        if (keys != nullptr)
            keys->AddItem(BindingText(EditOf(c)), 0);
    }
    s.lastTop = 0;
}

int32_t KeyConfig::GetCategory()
{
    return KC().category;
}

const std::vector<int32_t>& KeyConfig::GetRowCommands()
{
    return KC().rows;
}

void KeyConfig::SelectCommand(int32_t command)
{
    KC().command = ValidCommand(command) ? command : -1;
}

int32_t KeyConfig::GetSelectedCommand()
{
    return KC().command;
}

KeyCaptureResult KeyConfig::Capture(int32_t scanCode, int32_t mask)
{
    KeyConfigState& s = KC();
    if (!ValidCommand(s.command) || scanCode < 0 || scanCode > 255)
        return KEY_CAPTURE_IGNORED;
    const int32_t wide = WidenModifiers(mask);
    if (IsReserved(scanCode, wide))
        return KEY_CAPTURE_RESERVED;
    s.captured = KeyBinding{scanCode, wide, 1};
    const int32_t context = ContextOf(s.command);
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c) {
        if (c == s.command || !SameBinding(EditOf(c), s.captured) || !ContextsConflict(context, ContextOf(c)))
            continue;
        Z_String text = BindingText(s.captured);
        text += " ";
        text += LobbyText(KEY_CONFIG_TAKEN_TEXT);
        ShowMenuBox(MENU_BOX_QUESTION, 1, text, OnConflictAnswer);
        return KEY_CAPTURE_CONFLICT;
    }
    EditOf(s.command) = s.captured;
    RefreshKeyRows();
    return KEY_CAPTURE_STORED;
}

void KeyConfig::AnswerConflict(int32_t result)
{
    KeyConfigState& s = KC();
    if (result != MENU_BOX_YES || !ValidCommand(s.command))
        return;
    EditOf(s.command) = s.captured;
    const int32_t context = ContextOf(s.command);
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c)
        if (c != s.command && SameBinding(EditOf(c), s.captured) && ContextsConflict(context, ContextOf(c)))
            EditOf(c) = KeyBinding{-1, 0, 0};
    const int32_t command = s.command;
    Refill();
    s.command = command;
}

KeyBinding KeyConfig::GetEdit(int32_t command)
{
    return ValidCommand(command) ? EditOf(command) : KeyBinding{-1, 0, 0};
}

void KeyConfig::Apply()
{
    WriteTarget();
}

void KeyConfig::LoadDefaults()
{
    KeyMap::GetDefaultFileBindings(KC().edit);
    Refill();
}

Z_Screen* KeyConfig::GetScreen()
{
    return KeyScreen();
}

Z_ScreenHandle KeyConfig::GetHandle()
{
    return KC().handle;
}

void KeyConfig::Open()
{
    if (KeyScreen() == nullptr)
        CreateKeyConfig();
    if (KeyScreen() != nullptr)
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Push(KC().handle);
}

int32_t CreateKeyConfig()
{
    KeyConfigState& s = KC();
    s.handle = LoadScreenById(KEY_CONFIG_SCREEN);
    Z_Screen* screen = KeyScreen();
    if (screen == nullptr)
        return 0;
    if (Z_ListBox* categories = FindListBox(screen, KEY_CONFIG_CATEGORIES)) {
        categories->Clear();
        for (int32_t c = 0; c < static_cast<int32_t>(KEY_CONFIG_CATEGORY_COUNT); ++c)
            categories->AddItem(ScreenText(gDatLoader.GetHotKeyGroups(c)->c1), 0);
        categories->SetSelection(0);
    }
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnKeyConfigOpened;
    screen->m_Callbacks.stackStep = OnKeyConfigFrame;
    screen->m_Callbacks.closed = OnKeyConfigClosed;
    screen->m_Callbacks.clicked = OnKeyConfigClick;
    screen->m_Callbacks.listSelection = OnKeyConfigList;
    screen->m_Callbacks.escape = OnKeyConfigEscape;
    return 1;
}
