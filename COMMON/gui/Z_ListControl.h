// A list control: items, selection by text or index.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

class Z_ListControl
{
public:
    void Clear();
    void AddItem(const Z_String& text);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Items.size()); }
    const Z_String& GetItem(uint32_t index) const { return m_Items[index]; }
    // Selects the first item with the text; false (selection kept) when none has it.
    bool SelectText(const Z_String& text);
    // -1 selects nothing; indices past the end are refused.
    bool SelectIndex(int32_t index);
    int32_t GetSelectedIndex() const { return m_Selected; }
    // The shown text: the selected item's, false when nothing is selected.
    bool GetSelectedText(Z_String& out) const;

private:
    std::vector<Z_String> m_Items;
    int32_t m_Selected = -1;
};
