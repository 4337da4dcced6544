// A screen with its text table, and the invalidation of the screens' cached
// device resources before a display-mode switch.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

struct Z_TextTable;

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
