// Stand-in for the GUI toolkit's list control as the game shell calls it:
// items and a selection by text or index.
#include "gui/Z_ListControl.h"

void Z_ListControl::Clear()
{
    m_Items.clear();
    m_Selected = -1;
}

void Z_ListControl::AddItem(const Z_String& text)
{
    m_Items.push_back(text);
}

bool Z_ListControl::SelectText(const Z_String& text)
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i] == text) {
            m_Selected = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

bool Z_ListControl::SelectIndex(int32_t index)
{
    if (index < -1 || index >= static_cast<int32_t>(m_Items.size()))
        return false;
    m_Selected = index;
    return true;
}

bool Z_ListControl::GetSelectedText(Z_String& out) const
{
    if (m_Selected < 0)
        return false;
    out = m_Items[static_cast<size_t>(m_Selected)];
    return true;
}
