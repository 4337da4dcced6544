// Stand-in for the GUI toolkit as the game shell calls it: bitmap fonts, a
// screen with its text table, a list control, and the invalidation of the
// screens' cached resources before a display-mode switch.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

struct Z_TextTable;

class Z_Font
{
public:
    // Loads the font file; null when it is missing or empty.
    static Z_Font* Load(const Z_String& path);
    // Frees every loaded font; the current font becomes none.
    static void FreeAll();
    static uint32_t GetLoadedCount();
    // The font the text drawing uses.
    static void SetCurrent(Z_Font* font);
    static Z_Font* GetCurrent();

    const Z_String& GetPath() const { return m_Path; }

private:
    Z_String m_Path;
};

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

class Z_Screen
{
public:
    void SetTextTable(const Z_TextTable* table) { m_Texts = table; }
    const Z_TextTable* GetTextTable() const { return m_Texts; }
    // The screen's text of the id; false when there is no table or text.
    bool GetText(uint32_t id, Z_String& out) const;

    // Drops the screens' cached device resources (before a mode switch).
    static void InvalidateCachedResources();
    static uint32_t GetInvalidationCount();

private:
    const Z_TextTable* m_Texts = nullptr;
};
