/*
 * Finds controls on a screen by id and casts them only after checking their type, so a null
 * screen, an unknown id and a control of another kind all end as null, and the helpers built on
 * that do nothing.
 */
#include "Interface/ScreenControls.h"

#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"

Z_Label* FindLabel(const Z_Screen* screen, uint32_t id)
{
    Z_Control* c = screen ? screen->FindControl(id) : nullptr;
    return c && c->GetType() == ZCT_LABEL ? static_cast<Z_Label*>(c) : nullptr;
}

Z_ListBox* FindListBox(const Z_Screen* screen, uint32_t id)
{
    Z_Control* c = screen ? screen->FindControl(id) : nullptr;
    return c && c->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(c) : nullptr;
}

void SetLabelText(const Z_Screen* screen, uint32_t id, const Z_String& text)
{
    if (Z_Label* label = FindLabel(screen, id))
        label->SetText(text);
}

void FollowListScroll(const Z_Screen* screen, uint32_t leader, std::initializer_list<uint32_t> followers,
                      float* lastPosition)
{
    Z_ListBox* lead = FindListBox(screen, leader);
    // The position is compared exactly because lastPosition is a plain copy of it; an unmoved
    // leader costs the followers no refresh.
    if (lead == nullptr || lead->GetVerticalBar().GetPosition() == *lastPosition)
        return;
    *lastPosition = lead->GetVerticalBar().GetPosition();
    for (uint32_t id : followers)
        if (Z_ListBox* l = FindListBox(screen, id)) {
            l->GetVerticalBar().SetPosition(*lastPosition);
            l->Refresh();
        }
}
