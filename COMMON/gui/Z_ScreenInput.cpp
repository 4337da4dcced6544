// The screen's reactions to the pointer and the keys: hit testing, focus and
// tab order, button presses and releases, hover and tooltips.
#include <algorithm>

#include "Z_Input/Z_Input.h"
#include "gui/Z_Screen.h"
#include "gui/Z_TextElement.h"

// Searches the input list from its end, so of overlapping controls the one activated last wins, or
// the last in the order EditInputList was used to set. Disabled controls are returned too; callers
// test for them.
Z_Control* Z_Screen::HitTest(float x, float y) const
{
    for (auto it = m_Input.rbegin(); it != m_Input.rend(); ++it)
        if ((*it)->HitTest(x, y))
            return *it;
    return nullptr;
}

// Takes leave of the old control completely before greeting the new one. The result is that of the
// last callback run: focusGained's when both are set, focusLost's when the focus is only cleared,
// 0 when neither ran or the control already had the focus.
int Z_Screen::SetFocus(Z_Control* control)
{
    if (control == m_Focus)
        return 0;
    int result = 0;
    if (Z_Control* old = m_Focus) {
        old->OnBlur();
        old->m_Flags &= ~ZCF_FOCUSED;
        // The focus highlight reuses the hover calls OnEnter and OnLeave. A disabled control gets
        // neither, so its look is left alone.
        if (old->m_HighlightWhenFocused && !old->IsDisabled())
            old->OnLeave();
        if (m_Callbacks.focusLost)
            result = m_Callbacks.focusLost(old, this);
    }
    if (control) {
        control->OnFocus();
        control->MarkFocused();
        if (control->m_HighlightWhenFocused && !control->IsDisabled())
            control->OnEnter();
        if (m_Callbacks.focusGained)
            result = m_Callbacks.focusGained(control, this);
    }
    // Stored last, so GetFocus still returns the old control while both callbacks run.
    m_Focus = control;
    return result;
}

// Does nothing for a control that is not pressed, so callers need no test of their own and the
// released callback runs once per press.
void Z_Screen::ReleasePress(Z_Control* c)
{
    if (c->IsPressed()) {
        c->OnRelease();
        if (m_Callbacks.released)
            m_Callbacks.released(c, this);
    }
}

// Picks the target, gives it the focus and then presses it. The order matters: OnLeftUp and
// UpdateHover work on m_Focus, so the control must hold the focus before the button comes up.
void Z_Screen::OnLeftDown(float x, float y, uint32_t mods)
{
    // Runs before any focus change, and even when no control is active.
    if (m_Callbacks.leftDown)
        m_Callbacks.leftDown(x, y, mods, this);
    if (m_Input.empty())
        return;
    Z_Control* target = nullptr;
    // A focused combo box is tried first, so it gets the press even where a control later in the
    // input list covers the same point.
    if (m_Focus && m_Focus->GetType() == ZCT_COMBOBOX && m_Focus->HitTest(x, y))
        target = m_Focus;
    else
        target = HitTest(x, y);
    // A press on empty space or on a disabled control takes the focus away from whatever had it.
    if (target == nullptr || target->IsDisabled()) {
        SetFocus(nullptr);
        return;
    }
    SetFocus(target);
    if (target->IsButtonType()) {
        // The button may already be down through Enter; it is then not pressed or reported a
        // second time.
        if (!target->IsPressed()) {
            target->OnPress();
            if (m_Callbacks.pressed)
                m_Callbacks.pressed(target, this);
        }
        // Remembers that the button is held, so that UpdateHover can press the control again when
        // the pointer leaves it and comes back.
        m_LeftPressed = 1;
        return;
    }
    switch (target->GetType()) {
    case ZCT_EDITBOX:
        static_cast<Z_EditBox*>(target)->MouseDown(x, y, mods);
        break;
    case ZCT_LISTBOX: {
        auto* list = static_cast<Z_ListBox*>(target);
        list->MouseDown(x, y, mods);
        // Reported for each press outside the scroll bar, even when the same row stays selected.
        if (m_Callbacks.listSelection && !list->IsOnScrollBar(x, y))
            m_Callbacks.listSelection(target, this);
        break;
    }
    case ZCT_COMBOBOX:
        static_cast<Z_ComboBox*>(target)->MouseDown(x, y);
        break;
    case ZCT_CHECKBOX: {
        auto* check = static_cast<Z_CheckBox*>(target);
        // Click gets the position and may leave the box as it was, so the callback depends on
        // comparing the state before and after.
        const uint32_t before = check->m_Checked;
        check->Click(x, y);
        if (check->m_Checked != before && m_Callbacks.checkChanged)
            m_Callbacks.checkChanged(target, this);
        break;
    }
    case ZCT_STATEBUTTON:
        static_cast<Z_StateButton*>(target)->MouseDown(x, y);
        break;
    case ZCT_RADIOGROUP:
        static_cast<Z_RadioGroup*>(target)->MouseDown(x, y);
        if (m_Callbacks.radioSelection)
            m_Callbacks.radioSelection(target, this);
        break;
    default:
        break;
    }
}

// The release goes to the focused control, not to the one under the pointer, so an edit box or
// list that began a drag gets its MouseUp wherever the pointer ends. The hit test only decides
// whether a button counts as clicked.
void Z_Screen::OnLeftUp(float x, float y, uint32_t mods)
{
    if (m_Callbacks.leftUp)
        m_Callbacks.leftUp(x, y, mods, this);
    if (m_Input.empty())
        return;
    m_LeftPressed = 0;
    Z_Control* hit = HitTest(x, y);
    Z_Control* focus = m_Focus;
    if (focus == nullptr)
        return;
    switch (focus->GetType()) {
    case ZCT_EDITBOX:
        static_cast<Z_EditBox*>(focus)->MouseUp();
        break;
    case ZCT_LISTBOX:
        static_cast<Z_ListBox*>(focus)->MouseUp();
        break;
    case ZCT_COMBOBOX: {
        auto* combo = static_cast<Z_ComboBox*>(focus);
        // A selection is reported only when this release closes a list that was open; a release
        // that leaves it open reports nothing.
        const uint32_t wasOpen = combo->IsOpen();
        combo->MouseUp(x, y);
        if (wasOpen && !combo->IsOpen() && m_Callbacks.comboSelection)
            m_Callbacks.comboSelection(focus, this);
        break;
    }
    case ZCT_STATEBUTTON:
        static_cast<Z_StateButton*>(focus)->MouseUp();
        break;
    default:
        break;
    }
    if (!focus->IsButtonType())
        return;
    // Letting go away from the button, or over one disabled meanwhile, cancels the click: the
    // focus is dropped and neither Toggle nor the clicked callback runs.
    if (focus != hit || focus->IsDisabled()) {
        SetFocus(nullptr);
        return;
    }
    // Toggled before the release, so both the released and the clicked callback see the new state.
    if (focus->IsToggle())
        focus->Toggle();
    ReleasePress(focus);
    if (m_Callbacks.clicked)
        m_Callbacks.clicked(focus, this);
}

// Acts on the focused control without a hit test of its own; with no focus, not even the
// doubleClick callback runs.
void Z_Screen::OnLeftDoubleClick(float x, float y, uint32_t mods)
{
    if (m_Focus == nullptr)
        return;
    Z_Control* focus = m_Focus;
    switch (focus->GetType()) {
    case ZCT_EDITBOX:
        static_cast<Z_EditBox*>(focus)->DoubleClick(x, y);
        break;
    case ZCT_LISTBOX:
        if (m_Callbacks.listDoubleClick && !static_cast<Z_ListBox*>(focus)->IsOnScrollBar(x, y))
            m_Callbacks.listDoubleClick(focus, this);
        break;
    // A double click counts as one more click on the box, with the same before-and-after test as
    // in OnLeftDown.
    case ZCT_CHECKBOX: {
        auto* check = static_cast<Z_CheckBox*>(focus);
        const uint32_t before = check->m_Checked;
        check->Click(x, y);
        if (check->m_Checked != before && m_Callbacks.checkChanged)
            m_Callbacks.checkChanged(focus, this);
        break;
    }
    default:
        if (m_Callbacks.doubleClick)
            m_Callbacks.doubleClick(x, y, mods, this);
        break;
    }
}

void Z_Screen::OnRightDown(float x, float y, uint32_t mods)
{
    if (m_Callbacks.rightDown)
        m_Callbacks.rightDown(x, y, mods, this);
    // Cleared after the callback, which can therefore still ask which control had the focus.
    SetFocus(nullptr);
}

void Z_Screen::OnRightUp(float x, float y, uint32_t mods)
{
    if (m_Callbacks.rightUp)
        m_Callbacks.rightUp(x, y, mods, this);
}

void Z_Screen::OnRightDoubleClick(float x, float y, uint32_t mods)
{
    if (m_Callbacks.rightDoubleClick)
        m_Callbacks.rightDoubleClick(x, y, mods, this);
}

// Only reports the movement. Highlights, drags and tooltips follow the pointer in UpdateHover.
void Z_Screen::OnPointerMove(float x, float y, uint32_t mods)
{
    if (m_Callbacks.pointerMoved)
        m_Callbacks.pointerMoved(x, y, mods, this);
}

// The wheel serves the focused control, wherever the pointer is; without a focus no callback runs.
void Z_Screen::OnWheel(int32_t notches)
{
    if (m_Focus == nullptr)
        return;
    switch (m_Focus->GetType()) {
    case ZCT_EDITBOX:
        // An edit box is not scrolled here; what the wheel does to it is left to the callback.
        if (m_Callbacks.editWheel)
            m_Callbacks.editWheel(m_Focus, notches, this);
        break;
    case ZCT_LISTBOX:
        static_cast<Z_ListBox*>(m_Focus)->Wheel(notches);
        break;
    case ZCT_COMBOBOX:
        static_cast<Z_ComboBox*>(m_Focus)->Wheel(notches);
        break;
    default:
        break;
    }
    if (m_Callbacks.wheel)
        m_Callbacks.wheel(m_Focus, this);
}

void Z_Screen::UpdateHover()
{
    // The pointer stays at the top left corner, 0,0, when the input module is inactive or the
    // screen has no size; the test of w and h also prevents a division by zero. Pixel 400 of a
    // width of 800 gives 0.5.
    float x = 0.0f, y = 0.0f;
    uint32_t mods = 0;
    if (Z_Input::IsActive) {
        int32_t px = 0, py = 0;
        uint32_t w = 0, h = 0;
        Z_Input::GetMousePosition(&px, &py);
        Z_GetScreenSize(&w, &h);
        if (w && h) {
            x = static_cast<float>(px) / static_cast<float>(w);
            y = static_cast<float>(py) / static_cast<float>(h);
        }
        mods = Z_Input::GetModifiers();
    }
    UpdateHover(x, y, mods);
}

// Has two parts: when the control under the pointer changed, it moves the highlight and the
// tooltip; then, on each step, it feeds the pointer to the focused control, which is how held
// buttons and drags follow it.
void Z_Screen::UpdateHover(float x, float y, uint32_t /*mods*/)
{
    if (m_Input.empty())
        return;
    Z_Control* hit = HitTest(x, y);
    // Over a control that is still fading the whole step is skipped: hover, tooltip and the
    // focused control stay as they are.
    if (hit && hit->m_Fade.active)
        return;
    if (hit != m_Hover) {
        Z_Control* old = m_Hover;
        // The focused control is left out here and below, because its highlight belongs to
        // SetFocus and must outlast the pointer's visit.
        if (old && old->HighlightsOnHover() && old != m_Focus && !old->IsDisabled())
            old->OnLeave();
        m_Hover = hit;
        if (hit && hit->HighlightsOnHover() && hit != m_Focus) {
            if (!hit->IsDisabled())
                hit->OnEnter();
            // Assigned directly rather than through SetFocus, so no focus callback runs and
            // OnFocus is not called.
            if (m_HoverTakesFocus)
                m_Focus = hit;
        }
        // A tooltip still in use is only told to hide. StepTooltip starts the next one when it has
        // finished, for the control hovered by then: moving from A over B to C meanwhile shows
        // only C's.
        if (m_Tooltip)
            m_Tooltip->Hide();
        else
            StartTooltip();
    }
    Z_Control* focus = m_Focus;
    if (focus == nullptr)
        return;
    if (focus->IsButtonType()) {
        // Sliding off a held button releases it without a click, but m_LeftPressed stays 1, so
        // sliding back presses it again below and letting go there still clicks. While Enter is
        // held the pointer's position does not release it.
        if (focus != hit && !m_EnterHeld) {
            ReleasePress(focus);
            return;
        }
        if (m_LeftPressed && !focus->IsPressed()) {
            focus->OnPress();
            if (m_Callbacks.pressed)
                m_Callbacks.pressed(focus, this);
        }
        if (hit && hit->IsDisabled()) {
            SetFocus(nullptr);
            return;
        }
    }
    switch (focus->GetType()) {
    case ZCT_EDITBOX:
        static_cast<Z_EditBox*>(focus)->MouseMove(x, y);
        break;
    case ZCT_LISTBOX: {
        auto* list = static_cast<Z_ListBox*>(focus);
        // This runs on every hover step, so the selection is compared to report only real changes
        // made by dragging.
        const int32_t before = list->GetSelection();
        list->MouseMove(x, y);
        if (list->GetSelection() != before && m_Callbacks.listSelection)
            m_Callbacks.listSelection(focus, this);
        break;
    }
    case ZCT_COMBOBOX:
        static_cast<Z_ComboBox*>(focus)->MouseMove(x, y);
        break;
    case ZCT_STATEBUTTON:
        static_cast<Z_StateButton*>(focus)->Drag(x, y);
        // Runs on each step that gets here while the state button has the focus, whether or not
        // Drag changed anything.
        if (m_Callbacks.stateDragged)
            m_Callbacks.stateDragged(focus, this);
        break;
    default:
        break;
    }
}

// Leaves m_Tooltip null when nothing is hovered or the hovered control's id names no tooltip.
void Z_Screen::StartTooltip()
{
    if (m_Hover == nullptr)
        return;
    Z_Tooltip* tooltip = FindElement(m_Hover->m_TooltipId);
    if (tooltip == nullptr)
        return;
    m_Tooltip = tooltip;
    // Controls with the same tooltip id share one tooltip object, so the lines of the previous
    // control are cleared first.
    tooltip->ClearLines();
    // Kept in the tooltip because m_Hover may have moved on by the time the callbacks name the
    // control it was shown for.
    tooltip->m_Hovered = m_Hover;
    tooltip->SetLines(m_Hover->GetTexts());
    tooltip->Show();
}

void Z_Screen::StepTooltip(uint32_t now)
{
    Z_Tooltip* tooltip = m_Tooltip;
    if (tooltip == nullptr)
        return;
    // Read before Draw, which can advance the tooltip's state; comparing both sides makes
    // tooltipShown run only on the step where it becomes active.
    const uint32_t wasActive = tooltip->IsActive();
    tooltip->Draw(now);
    if (!wasActive && tooltip->IsActive() && m_Callbacks.tooltipShown)
        m_Callbacks.tooltipShown(tooltip, tooltip->m_Hovered, this);
    if (tooltip->GetState() == Z_Tooltip::HIDDEN) {
        if (m_Callbacks.tooltipFinished)
            m_Callbacks.tooltipFinished(tooltip, tooltip->m_Hovered, this);
        // Cleared after the callback and before StartTooltip, which sets it again if the control
        // hovered now has a tooltip.
        m_Tooltip = nullptr;
        StartTooltip();
    }
}

// Drops the three pointers only; the controls get no OnBlur or OnLeave and the tooltip no Hide.
void Z_Screen::ResetPointerState()
{
    m_Focus = nullptr;
    m_Hover = nullptr;
    m_Tooltip = nullptr;
}

// --- Keys ------------------------------------------------------------------

namespace {

Z_EditBox* FocusedEdit(Z_Control* focus)
{
    return focus && focus->GetType() == ZCT_EDITBOX ? static_cast<Z_EditBox*>(focus) : nullptr;
}

}  // namespace

// An edit of the focused edit box, then the edit-changed callback.
template <class F>
void Z_Screen::EditFocus(F edit, bool changes)
{
    // The changed callback follows every operation passed with changes set, without comparing
    // texts, so a Backspace that removes nothing is reported as well.
    Z_EditBox* box = FocusedEdit(m_Focus);
    if (box == nullptr)
        return;
    edit(box);
    if (changes && m_Callbacks.editChanged)
        m_Callbacks.editChanged(box, this);
}

void Z_Screen::OnChar(uint16_t character)
{
    // Every character is reported, with or without a focused edit box. The focus is read
    // afterwards, so a callback that moves it also decides which box receives the character.
    if (m_Callbacks.character)
        m_Callbacks.character(character, this);
    EditFocus([&](Z_EditBox* b) { b->InsertChar(character); }, true);
}

void Z_Screen::OnBackspace(uint32_t mods)
{
    EditFocus([&](Z_EditBox* b) { b->Backspace(mods); }, true);
}

void Z_Screen::OnDelete(uint32_t mods)
{
    EditFocus([&](Z_EditBox* b) { b->Delete(mods); }, true);
}

void Z_Screen::OnHome(uint32_t mods)
{
    EditFocus([&](Z_EditBox* b) { b->Home(mods); }, false);
}

void Z_Screen::OnEnd(uint32_t mods)
{
    EditFocus([&](Z_EditBox* b) { b->End(mods); }, false);
}

void Z_Screen::OnInsert(uint32_t mods)
{
    EditFocus([&](Z_EditBox* b) { b->InsertKey(mods); }, false);
}

void Z_Screen::OnCut()
{
    EditFocus([](Z_EditBox* b) { b->Cut(); }, false);
}

void Z_Screen::OnCopy()
{
    if (m_Focus == nullptr)
        return;
    // Three kinds can copy, so this does not go through EditFocus, which serves edit boxes alone.
    switch (m_Focus->GetType()) {
    case ZCT_EDITBOX:
        static_cast<Z_EditBox*>(m_Focus)->Copy();
        break;
    case ZCT_LISTBOX:
        static_cast<Z_ListBox*>(m_Focus)->CopySelection();
        break;
    case ZCT_COMBOBOX:
        static_cast<Z_ComboBox*>(m_Focus)->CopyText();
        break;
    default:
        break;
    }
}

void Z_Screen::OnPaste()
{
    EditFocus([](Z_EditBox* b) { b->Paste(); }, true);
}

void Z_Screen::OnSelectAll()
{
    EditFocus([](Z_EditBox* b) { b->SelectAll(); }, false);
}

void Z_Screen::OnEnterDown(uint32_t /*mods*/)
{
    if (m_Callbacks.enterDown)
        m_Callbacks.enterDown(this);
    // Set even without a focus. It keeps UpdateHover from releasing a button held by the key while
    // the pointer is elsewhere.
    m_EnterHeld = 1;
    Z_Control* focus = m_Focus;
    if (focus == nullptr)
        return;
    // Key repeat finds the button already pressed and falls through without another press or
    // callback; the click comes in OnEnterUp.
    if (focus->IsButtonType() && !focus->IsPressed()) {
        focus->OnPress();
        if (m_Callbacks.pressed)
            m_Callbacks.pressed(focus, this);
    } else if (focus->GetType() == ZCT_COMBOBOX) {
        auto* combo = static_cast<Z_ComboBox*>(focus);
        combo->KeyActivate();
        // Reported only when the box is closed after the key, so an Enter that opens the list
        // stays silent.
        if (!combo->IsOpen() && m_Callbacks.comboSelection)
            m_Callbacks.comboSelection(focus, this);
    } else if (focus->GetType() == ZCT_CHECKBOX) {
        auto* check = static_cast<Z_CheckBox*>(focus);
        // Flipped directly, since a key has no position to hand to Click; the value always
        // changes, so the callback needs no comparison.
        check->m_Checked = check->m_Checked ? 0u : 1u;
        if (m_Callbacks.checkChanged)
            m_Callbacks.checkChanged(focus, this);
    }
}

void Z_Screen::OnEnterUp()
{
    if (m_Callbacks.enterUp)
        m_Callbacks.enterUp(this);
    m_EnterHeld = 0;
    Z_Control* focus = m_Focus;
    if (focus == nullptr)
        return;
    // A button disabled while Enter was down is still released, so it does not stay pressed, but
    // it loses the focus and is not clicked.
    if (focus->IsDisabled()) {
        ReleasePress(focus);
        SetFocus(nullptr);
        return;
    }
    if (!focus->IsButtonType())
        return;
    // Unlike in OnLeftUp the release comes before the toggle: the released callback sees the old
    // state, the clicked callback the new one.
    ReleasePress(focus);
    if (focus->IsToggle())
        focus->Toggle();
    if (m_Callbacks.clicked)
        m_Callbacks.clicked(focus, this);
}

void Z_Screen::OnEscape()
{
    if (m_Callbacks.escape)
        m_Callbacks.escape(this);
}

void Z_Screen::OnTab(uint32_t mods)
{
    if (m_Callbacks.tab)
        m_Callbacks.tab(this);
    // Either of the bits 4 and 8 is enough to go backwards: mods of 4, 8 or 12 do, 3 does not.
    if (mods & 12u)
        FocusPrevious();
    else
        FocusNext();
}


void Z_Screen::MoveWithin(bool next, uint32_t mods, bool vertical)
{
    Z_Control* focus = m_Focus;
    // Without a focus the type is ZCT_BASE, which matches no branch below, so the key moves the
    // focus.
    const int32_t type = focus ? focus->GetType() : ZCT_BASE;
    // An edit box uses only Left and Right; Up and Down fall through to the last branches and
    // leave the box.
    if (type == ZCT_EDITBOX && !vertical) {
        if (next)
            static_cast<Z_EditBox*>(focus)->Right(mods);
        else
            static_cast<Z_EditBox*>(focus)->Left(mods);
    } else if (type == ZCT_LISTBOX) {
        auto* list = static_cast<Z_ListBox*>(focus);
        if (next)
            list->SelectNext();
        else
            list->SelectPrevious();
        // Left and Right move the selection too, but only Up and Down report it.
        if (vertical && m_Callbacks.listSelection)
            m_Callbacks.listSelection(focus, this);
    } else if (type == ZCT_COMBOBOX) {
        auto* combo = static_cast<Z_ComboBox*>(focus);
        if (next)
            combo->SelectNext();
        else
            combo->SelectPrevious();
    } else if (next) {
        FocusNext();
    } else {
        FocusPrevious();
    }
}

void Z_Screen::OnLeft(uint32_t mods)
{
    MoveWithin(false, mods, false);
}

void Z_Screen::OnRight(uint32_t mods)
{
    MoveWithin(true, mods, false);
}

void Z_Screen::OnUp(uint32_t mods)
{
    MoveWithin(false, mods, true);
}

void Z_Screen::OnDown(uint32_t mods)
{
    MoveWithin(true, mods, true);
}

// --- Tab order -------------------------------------------------------------

Z_Control* Z_Screen::FindByTabOrder(bool next, int32_t from) const
{
    // Only orders from 0 to 199999 take part; -1 and everything else outside that range is
    // skipped.
    constexpr int32_t LIMIT = 200000;
    // best is the nearest order beyond from, extreme the first one in the direction of travel,
    // used to wrap around. With orders 1, 5 and 9, next from 5 gives 9 and next from 9 finds no
    // best and gives 1. A from of -1 goes straight to the extreme. Among equal orders the first in
    // the input list wins, and null means no control takes part.
    Z_Control* best = nullptr;
    Z_Control* extreme = nullptr;
    for (Z_Control* c : m_Input) {
        const int32_t t = c->m_TabOrder;
        if (t == -1 || t >= LIMIT || t < -1)
            continue;
        if (next) {
            if (from != -1 && t > from && (best == nullptr || t < best->m_TabOrder))
                best = c;
            if (extreme == nullptr || t < extreme->m_TabOrder)
                extreme = c;
        } else {
            if (from != -1 && t < from && (best == nullptr || t > best->m_TabOrder))
                best = c;
            if (extreme == nullptr || t > extreme->m_TabOrder)
                extreme = c;
        }
    }
    return best ? best : extreme;
}

void Z_Screen::MoveFocus(bool next)
{
    // With nothing focused, the hovered control becomes the starting point, so the keys continue
    // from where the pointer was. The hover is then dropped, and the next UpdateHover finds it
    // afresh.
    if (m_Hover) {
        if (m_Focus == nullptr)
            SetFocus(m_Hover);
        m_Hover->OnLeave();
        m_Hover = nullptr;
    }
    const int32_t from = m_Focus ? m_Focus->m_TabOrder : -1;
    // A null result clears the focus; when the search comes back to the focused control itself,
    // SetFocus does nothing.
    SetFocus(FindByTabOrder(next, from));
    // A control reached by key must not start out pressed, so a press it still carries is ended
    // and reported.
    if (m_Focus)
        ReleasePress(m_Focus);
}

void Z_Screen::FocusNext()
{
    MoveFocus(true);
}

void Z_Screen::FocusPrevious()
{
    MoveFocus(false);
}
