// A list box (control type 4): rows of text, one of which may be selected,
// inside a rectangle with a background image, a highlight image behind the
// selected row and two scroll bars that appear when the rows do not fit.
// Each row carries a 32-bit value (the text id for rows from a screen file).
//
// In text mode rows cannot be selected and every added text is word-wrapped
// into as many rows as it needs, the view kept at the newest row (chat and
// message logs).
//
// Record after the common control record: a 56-byte block (u32 blend, bar on
// left, text mode, hover select; u32 row colour, disabled row colour,
// selected colour, highlight colour (packed ARGB); f32 horizontal margin,
// vertical margin, font size, row height; u32 horizontal alignment, vertical
// alignment), the background and highlight UV-animation names, the font
// family name, the vertical and the horizontal scroll-bar records, then a
// u32 row count and that many row text ids.
#pragma once

#include <vector>

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"
#include "gui/Z_ScrollBar.h"
#include "gui/Z_TextElement.h"

struct Z_ListRow {
    uint32_t value = 0;
    Z_TextElement text;
};

class Z_ListBox : public Z_Control
{
public:
    // Rows one list record of a screen file may hold.
    static constexpr uint32_t MAX_FILE_ROWS = 4096;

    Z_ListBox();

    int32_t GetType() const override { return ZCT_LISTBOX; }
    void UpdateLayout() override;
    void Reset(uint32_t timeMs) override;
    void Update(uint32_t timeMs) override;
    void SetPosition(float x, float y) override;
    void SetSize(float width, float height) override;
    void SetDepth(float z) override;
    void SetColor(const Z_Color& color) override;
    void SetDisabledColor(const Z_Color& color) override;
    void Disable() override;
    void Enable() override;
    void SetAlpha(float factor) override;
    void ApplyTextTable(const Z_TextTable* table) override;
    // Refuses negative or non-finite sizes, margins, font size and row height.
    int LoadRecord(Z_ScreenReadContext& context) override;
    // The list's own record without its common part (the combo box reads it
    // after a common record of its own).
    int LoadBody(Z_ScreenReadContext& context);

    // --- Content ----------------------------------------------------------------
    void Clear();
    void AddItem(const Z_String& text, uint32_t value);
    void AddColoredItem(const Z_String& text, const Z_Color& color, uint32_t value);
    // 0 in text mode; an index at or past the end appends.
    uint32_t InsertItem(uint32_t index, const Z_String& text, const Z_Color& color, uint32_t value);
    uint32_t SetItem(uint32_t index, const Z_String& text, uint32_t value);
    uint32_t RemoveItem(uint32_t index);
    uint32_t GetItemText(uint32_t index, Z_String& out) const;
    uint32_t GetItemValue(uint32_t index) const { return index < m_Rows.size() ? m_Rows[index].value : 0; }
    uint32_t GetRowCount() const { return static_cast<uint32_t>(m_Rows.size()); }
    const Z_ListRow& GetRow(uint32_t index) const { return m_Rows[index]; }
    // Clamped to -1..rows - 1; ignored in text mode. No callback.
    void SetSelection(int32_t index);
    void SelectByText(const Z_String& text);
    int32_t GetSelection() const { return m_Selection; }
    uint32_t GetSelectedText(Z_String& out) const;
    // The selected colour, or the selected row's own with keep row colour set.
    void GetSelectedColor(Z_Color& out) const;
    void Refresh();
    void SetBlend(uint32_t blend);
    void SetImages(UVAnimationCache* cache, void* background, void* highlight);
    void SetHighlightImageColor(const Z_Color& color);
    void SetFont(Z_FontHandle family);
    void SetFontSize(float size);
    void SetRowHeight(float height);
    void SetMargins(float horizontal, float vertical);
    void SetAlignment(uint32_t horizontal, uint32_t vertical);
    void SetRowColors(const Z_Color& row, const Z_Color& disabledRow, const Z_Color& selected);
    void SetTextMode(uint32_t on) { m_TextMode = on; }
    void SetHoverSelect(uint32_t on) { m_HoverSelect = on; }
    void SetBarOnLeft(uint32_t on) { m_BarOnLeft = on; }
    void SetKeepRowColor(uint32_t on) { m_KeepRowColor = on; }
    uint32_t IsTextMode() const { return m_TextMode; }

    // --- Input --------------------------------------------------------------------
    void MouseDown(float x, float y, uint32_t mods = 0);
    void MouseUp();
    void MouseMove(float x, float y);
    void Wheel(int32_t count);
    void SelectPrevious();
    void SelectNext();
    void CopySelection() const;
    // Selects the row under the height as a press would (no scroll-bar test).
    void SelectRowAt(float y) { SelectAt(y); }
    uint32_t IsOnScrollBar(float x, float y) const;
    uint32_t IsScrolling() const;

    // --- Layout, for the screens and the tests ------------------------------------
    Z_ScrollBar& GetVerticalBar() { return m_VBar; }
    Z_ScrollBar& GetHorizontalBar() { return m_HBar; }
    uint32_t GetVisibleRows() const { return m_VisibleRows; }
    uint32_t GetTopRow() const { return m_TopRow; }
    float GetFirstRowY() const { return m_FirstRowY; }
    uint32_t IsVerticalShown() const { return m_VShown; }
    uint32_t IsHorizontalShown() const { return m_HShown; }
    float GetWidest() const { return m_Widest; }
    const Z_ImageElement& GetHighlight() const { return m_Highlight; }

private:
    Z_ListRow MakeRow(const Z_String& text, const Z_Color& color, uint32_t value) const;
    void AddWrapped(const Z_String& text, const Z_Color& color);
    void MeasureWidest();
    void Recalculate();
    void ShowVerticalBar(uint32_t show);
    void ShowHorizontalBar(uint32_t show);
    void ClipRows();
    void PlaceRows();
    void PlaceHighlight();
    // The colour row i shows now.
    const Z_Color& RowColor(uint32_t i) const;
    void ColorRows();
    // The row under the point, clamped by SetSelection.
    void SelectAt(float y);
    float BandBottom() const;
    // Selection +-1 by a key, the view following it by one bar step.
    void StepSelection(int32_t step);
    // A bar being dragged takes the movement (rows re-placed when it moved).
    bool DragBar(Z_ScrollBar& bar, float x, float y);

    std::vector<Z_ListRow> m_Rows;
    Z_ImageElement m_Background;
    Z_ImageElement m_Highlight;
    Z_ScrollBar m_VBar;
    Z_ScrollBar m_HBar;
    int32_t m_Selection;
    uint32_t m_BarOnLeft;
    uint32_t m_TextMode;
    uint32_t m_HoverSelect;
    uint32_t m_KeepRowColor;
    Z_FontHandle m_Font;
    Z_Color m_RowColor;
    Z_Color m_DisabledRowColor;
    Z_Color m_SelectedColor;
    Z_Color m_HighlightImageColor;
    float m_MarginX, m_MarginY;
    float m_FontSize;
    float m_RowHeight;
    uint32_t m_HAlign, m_VAlign;
    uint32_t m_VisibleRows;
    uint32_t m_TopRow;
    float m_FirstRowY;
    uint32_t m_VShown, m_HShown;
    uint32_t m_MouseHeld;
    float m_Widest;
};
