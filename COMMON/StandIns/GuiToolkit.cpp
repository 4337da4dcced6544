// Stand-in for the GUI toolkit as the game shell calls it: a screen with its
// text table, a list control, and the invalidation of the
// screens' cached resources before a display-mode switch.
#include "gui/Z_ListControl.h"
#include "gui/Z_Screen.h"

#include <memory>

#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

uint32_t sInvalidations = 0;

}  // namespace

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

bool Z_Screen::GetText(uint32_t id, Z_String& out) const
{
    return m_Texts && Z_GetText(m_Texts, out, id);
}

void Z_Screen::InvalidateCachedResources()
{
    ++sInvalidations;
}

uint32_t Z_Screen::GetInvalidationCount()
{
    return sInvalidations;
}
