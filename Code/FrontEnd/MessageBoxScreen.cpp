/*
 * Runs one shared message box from the state in sBox. SetKind picks a row of the button table and
 * must come before Show, which pushes the screen; OnBoxOpened then lays out that row, activates
 * its buttons and marks the box open. A click or Press stores the button's index as the result and
 * goes through Close, which pops the box, resets the state and calls the callback last. When no
 * screen is loaded, the same calls work on the state alone, so Press still delivers an answer.
 */
#include "FrontEnd/MessageBoxScreen.h"

#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SortControlList.h"
#include "Game/ProgramLog.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Label.h"

namespace {

constexpr uint32_t kTextControl = 181;
// Button index -> control; the index is also the button's result.
constexpr uint32_t kButtonControls[MessageBoxScreen::BUTTON_COUNT] = {178, 176, 180, 177, 179, 184, 185, 186};
constexpr float kButtonY = 0.575f;

struct Placed
{
    // Index into kButtonControls, not a control id.
    int32_t button;
    float x;
};

struct KindLayout
{
    // Only the first count entries are valid; the rest are zero, which would read as button 0.
    Placed buttons[3];
    uint32_t count;
};

// The row number is the kind. Kind 2 shows buttons 0 and 1 at 0.3825 and 0.5075; neighbours stand
// 0.125 apart and each row is centred on 0.445. A new row needs KIND_COUNT raised with it.
constexpr KindLayout kKinds[MessageBoxScreen::KIND_COUNT] = {
    {{{0, 0.445f}}, 1},
    {{{1, 0.445f}}, 1},
    {{{0, 0.3825f}, {1, 0.5075f}}, 2},
    {{{2, 0.32f}, {3, 0.445f}, {1, 0.57f}}, 3},
    {{{2, 0.3825f}, {3, 0.5075f}}, 2},
    {{{4, 0.3825f}, {1, 0.5075f}}, 2},
    {{{5, 0.445f}}, 1},
    {{{5, 0.3825f}, {6, 0.5075f}}, 2},
    {{{5, 0.32f}, {6, 0.445f}, {7, 0.57f}}, 3},
};

struct BoxState
{
    // -1 means no kind chosen; LayOut refuses to show the box until SetKind has set one.
    int32_t kind = -1;
    int32_t result = -1;
    MessageBoxCallback callback = nullptr;
    void* user = nullptr;
    int32_t layering = 0;
    bool open = false;
    // Set when the opened callback arrives while the box is already open; it makes the next closed
    // callback leave the open flag alone.
    bool reopen = false;
    Z_String text;
    bool enabled[MessageBoxScreen::BUTTON_COUNT] = {true, true, true, true, true, true, true, true};
};

BoxState sBox;
Z_ScreenHandle sHandle = nullptr;
// The stack the box was pushed on.
int32_t sStackMode = INTERFACE_MODE_MENU;

Z_Screen* BoxScreen()
{
    return Z_Screen::FromHandle(sHandle);
}

bool ValidKind(int32_t kind)
{
    return kind >= 0 && kind < MessageBoxScreen::KIND_COUNT;
}

// Clears kind, callback and disabled buttons, so one question's settings do not leak into the
// next. The text is kept and GetText still returns it after a close.
void ResetState()
{
    const Z_String text = sBox.text;
    sBox = BoxState();
    sBox.text = text;
}

// Pops the box from the stack it is on when it is that stack's top.
void PopBox()
{
    // Uses the stack remembered by Show, since the display mode may have changed while the box was
    // up.
    ScreenStack& stack = InterfaceManager::GetStack(sStackMode);
    Z_Screen* screen = BoxScreen();
    if (screen != nullptr && stack.Top() == screen)
        stack.Pop();
    else
        sBox.open = false;
}

bool LayOut(Z_Screen* screen)
{
    if (sBox.open || !ValidKind(sBox.kind))
        return false;
    // Both depths lie below the 0.5 at which menu controls start. A layered box keeps its controls
    // apart by draw group (group 10 gives 0.402); otherwise all share one depth.
    for (Z_Control* c : screen->GetControls())
        c->SetDepth(sBox.layering ? 0.4f + 0.0002f * static_cast<float>(c->m_DrawGroup) : 0.00009f);
    screen->ShowAll();
    screen->DeactivateAll();
    // All eight buttons are hidden first, then those of the kind are shown again, so none remains
    // from an earlier layout.
    for (uint32_t id : kButtonControls)
        screen->HideControl(screen->FindControl(id));
    const KindLayout& layout = kKinds[sBox.kind];
    for (uint32_t i = 0; i < layout.count; ++i) {
        Z_Control* button = screen->FindControl(kButtonControls[layout.buttons[i].button]);
        if (button == nullptr)
            continue;
        button->SetPosition(layout.buttons[i].x, kButtonY);
        screen->ShowControl(button);
    }
    SortScreenDrawLists(*screen);
    SortControlList(screen->EditInputList());
    screen->SetFocus(nullptr);
    return true;
}

int OnBoxOpened(Z_Screen* screen)
{
    sBox.reopen = false;
    if (sBox.open) {
        sBox.reopen = true;
        return 0;
    }
    if (!LayOut(screen)) {
        // The box is already on the stack when its layout is refused, for instance with no kind
        // set, so it has to be taken off again.
        InterfaceManager::GetStack(sStackMode).Pop();
        return 0;
    }
    const KindLayout& layout = kKinds[sBox.kind];
    for (uint32_t i = 0; i < layout.count; ++i) {
        Z_Control* button = screen->FindControl(kButtonControls[layout.buttons[i].button]);
        screen->ActivateControl(button);
        // Applies what DisableButton recorded before the box was shown; activating comes first, so
        // the disabling has the last word.
        if (button != nullptr && !sBox.enabled[layout.buttons[i].button])
            screen->DisableControl(button);
    }
    SortControlList(screen->EditInputList());
    // Set only now, because LayOut refuses a box that is already open.
    sBox.open = true;
    Z_String line("Screen live: message box; controls");
    for (const Z_Control* c : screen->GetInputList())
        line += Z_String(" %u", c->GetId());
    ShellLog(line);
    ShellLog(Z_String("Message box text: ") + sBox.text);
    return 0;
}

int OnBoxClosed(Z_Screen* screen)
{
    if (sBox.reopen) {
        sBox.reopen = false;
        return 0;
    }
    screen->StopEffects();
    sBox.open = false;
    return 0;
}

int OnBoxClicked(Z_Control* control, Z_Screen*)
{
    SoundManager::PlayUISound(-1, MenuScreen::CLICK_SOUND, 1);
    // A click on a control outside the button table still closes the box, and the callback then
    // receives -1.
    sBox.result = -1;
    for (int32_t i = 0; i < MessageBoxScreen::BUTTON_COUNT; ++i)
        if (control != nullptr && control->GetId() == kButtonControls[i])
            sBox.result = i;
    MessageBoxScreen::Close();
    return 0;
}

// The highlight follows the mouse, not the last keyboard focus.
int OnBoxFrame(uint32_t, Z_Screen* screen)
{
    Z_Control* focus = screen->GetFocus();
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    if (focus == nullptr || !Z_Input::GetMousePosition(&x, &y) || RastGetScreenSize == nullptr)
        return 0;
    RastGetScreenSize(&w, &h);
    if (w == 0 || h == 0)
        return 0;
    // HitTest takes fractions of the screen, so pixels are divided by its size: x 400 on a screen
    // 800 wide gives 0.5. The zero check above protects this division.
    if (!focus->HitTest(static_cast<float>(x) / static_cast<float>(w), static_cast<float>(y) / static_cast<float>(h)))
        screen->SetFocus(nullptr);
    return 0;
}

}  // namespace

// Drops state and handle without popping the screen or telling the callback; CreateMessageBox has
// to load the screen again before the box can be drawn.
void MessageBoxScreen::Forget()
{
    sBox = BoxState();
    sHandle = nullptr;
    sStackMode = INTERFACE_MODE_MENU;
}

int32_t CreateMessageBox()
{
    // The state is reset even if the load then fails, leaving a box that works without a screen.
    sBox = BoxState();
    sHandle = FrontEndScreens::Load(SCREEN_MESSAGE_BOX);
    Z_Screen* screen = BoxScreen();
    if (screen == nullptr)
        return 0;
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnBoxOpened;
    screen->m_Callbacks.closed = OnBoxClosed;
    screen->m_Callbacks.clicked = OnBoxClicked;
    screen->m_Callbacks.stackStep = OnBoxFrame;
    return 1;
}

bool MessageBoxScreen::SetKind(int32_t kind, int32_t mode)
{
    // The kind cannot change under an open box, whose buttons are already laid out. On false the
    // old kind and layering stay.
    if (sBox.open || !ValidKind(kind))
        return false;
    sBox.kind = kind;
    sBox.layering = mode != 0 ? 1 : 0;
    return true;
}

void MessageBoxScreen::SetText(const Z_String& text)
{
    // A box that is up says its new text in the log, as it says its first.
    if (sBox.open && !(text == sBox.text))
        ShellLog(Z_String("Message box text: ") + text);
    // Stored even without a screen or label, so GetText and the log do not depend on either.
    sBox.text = text;
    if (Z_Screen* screen = BoxScreen())
        if (Z_Control* label = screen->FindControl(kTextControl))
            if (label->GetType() == ZCT_LABEL || label->GetType() == ZCT_BUTTON)
                static_cast<Z_Label*>(label)->SetText(text);
}

const Z_String& MessageBoxScreen::GetText()
{
    return sBox.text;
}

void MessageBoxScreen::SetButtonText(int32_t slot, const Z_String& text)
{
    if (slot < 1 || slot > 3)
        return;
    // Slots 1 to 3 are buttons 5 to 7: slot 1 reads entry 5, control 184.
    if (Z_Screen* screen = BoxScreen())
        if (Z_Control* button = screen->FindControl(kButtonControls[4 + slot]))
            if (button->GetType() == ZCT_LABEL || button->GetType() == ZCT_BUTTON)
                static_cast<Z_Label*>(button)->SetText(text);
}

void MessageBoxScreen::EnableButton(int32_t button)
{
    if (button < 0 || button >= BUTTON_COUNT)
        return;
    // The flag is recorded besides changing the control, because OnBoxOpened activates the buttons
    // afresh and consults it.
    sBox.enabled[button] = true;
    if (Z_Screen* screen = BoxScreen())
        screen->EnableControl(screen->FindControl(kButtonControls[button]));
}

void MessageBoxScreen::DisableButton(int32_t button)
{
    if (button < 0 || button >= BUTTON_COUNT)
        return;
    sBox.enabled[button] = false;
    if (Z_Screen* screen = BoxScreen())
        screen->DisableControl(screen->FindControl(kButtonControls[button]));
}

void MessageBoxScreen::SetButton(int32_t button, int32_t textId, bool enabled)
{
    if (button < 0 || button >= BUTTON_COUNT)
        return;
    // Only buttons 5 to 7 take a new text (5 becomes slot 1); a negative textId leaves the text as
    // it is.
    if (button >= 5 && textId >= 0)
        SetButtonText(button - 4, SettingsTexts::Text(static_cast<uint32_t>(textId)));
    if (enabled)
        EnableButton(button);
    else
        DisableButton(button);
}

void MessageBoxScreen::SetCallback(MessageBoxCallback callback, void* user)
{
    sBox.callback = callback;
    sBox.user = user;
}

void MessageBoxScreen::Show()
{
    Z_Screen* screen = BoxScreen();
    if (screen == nullptr) {
        // No screen to draw: the box is open in its state alone.
        if (!sBox.open && ValidKind(sBox.kind))
            sBox.open = true;
        return;
    }
    // Remembered so that the box is later popped from the stack it was pushed on.
    sStackMode = InterfaceManager::GetDisplayMode();
    InterfaceManager::GetStack(sStackMode).Push(sHandle);
}

void MessageBoxScreen::Close()
{
    if (!sBox.open)
        return;
    PopBox();
    sBox.open = false;
    // Callback, user pointer and result are copied out before ResetState wipes them. The callback
    // runs last, with the box closed and reset, so it can set up and show another box at once.
    const MessageBoxCallback callback = sBox.callback;
    void* user = sBox.user;
    const int32_t result = sBox.result;
    ResetState();
    if (callback != nullptr)
        callback(result, user);
}

void MessageBoxScreen::Withdraw()
{
    // Clearing the callback first lets Close do its full reset without telling anyone.
    sBox.callback = nullptr;
    sBox.user = nullptr;
    Close();
}

// Unlike Close, this keeps kind, callback and button flags and reports no result, so a later Show
// can bring the same question back.
void MessageBoxScreen::Dismiss()
{
    if (!sBox.open)
        return;
    PopBox();
    sBox.open = false;
}

bool MessageBoxScreen::IsUp()
{
    return sBox.open;
}

void MessageBoxScreen::Press(int32_t button)
{
    // IsButtonShown must come before the array access: the table holds only indices 0 to 7, so it
    // rejects an index outside the array.
    if (!sBox.open || !IsButtonShown(button) || !sBox.enabled[button])
        return;
    sBox.result = button;
    Close();
}

int32_t MessageBoxScreen::GetKind()
{
    return sBox.kind;
}

bool MessageBoxScreen::IsButtonEnabled(int32_t button)
{
    return button >= 0 && button < BUTTON_COUNT && sBox.enabled[button];
}

bool MessageBoxScreen::IsButtonShown(int32_t button)
{
    return GetButtonX(button) >= 0.0f;
}

// With kind 3, button 1 gives 0.57 and button 0 gives -1. Positions in the table are positive,
// which lets IsButtonShown test the sign alone.
float MessageBoxScreen::GetButtonX(int32_t button)
{
    if (!ValidKind(sBox.kind))
        return -1.0f;
    const KindLayout& layout = kKinds[sBox.kind];
    for (uint32_t i = 0; i < layout.count; ++i)
        if (layout.buttons[i].button == button)
            return layout.buttons[i].x;
    return -1.0f;
}

uint32_t MessageBoxScreen::GetButtonControl(int32_t button)
{
    return button >= 0 && button < BUTTON_COUNT ? kButtonControls[button] : 0;
}
