// A radio group (control type 9): a grid of text options, each with a bullet
// image, of which at most one is selected; a marker image sits on the
// selected option's bullet and its text takes the selected colour. Options
// run down a column and wrap to the next after a fixed number of rows.
//
// Record after the common control record: a 72-byte block (u32 blend, rows
// per column, text right of bullet; f32 cell width, cell height, marker
// width, marker height, bullet width, bullet height, origin x, origin y,
// column gap, row gap; u32 text colour, disabled text colour, selected text
// colour (packed ARGB); f32 text gap, text size), the background, bullet and
// marker UV-animation names, the font family name, then a u32 item count and
// that many item text ids.
#pragma once

#include <vector>

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"
#include "gui/Z_TextElement.h"

struct Z_RadioItem {
    uint32_t id = 0;
    Z_TextElement text;
    Z_ImageElement bullet;
};

class Z_RadioGroup : public Z_Control
{
public:
    // Items one record of a screen file may hold.
    static constexpr uint32_t MAX_FILE_ITEMS = 1024;

    Z_RadioGroup();

    int32_t GetType() const override { return ZCT_RADIOGROUP; }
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
    int LoadRecord(Z_ScreenReadContext& context) override;

    void ClearItems();
    void AddItem(const Z_String& text, uint32_t id);
    void AddColoredItem(const Z_String& text, const Z_Color& color, uint32_t id);
    // Clamped to -1..items - 1.
    void SetSelection(int32_t index);
    int32_t GetSelection() const { return m_Selection; }
    // Selects the cell under the point; a point in no cell changes nothing.
    void MouseDown(float x, float y);

    void SetBlend(uint32_t blend);
    void SetRowsPerColumn(uint32_t rows);
    void SetTextRightOfBullet(uint32_t on);
    void SetCellSize(float width, float height);
    void SetMarkerSize(float width, float height);
    void SetBulletSize(float width, float height);
    void SetOrigin(float x, float y);
    void SetSpacing(float columnGap, float rowGap);
    void SetTextGap(float gap);
    void SetTextSize(float size);
    void SetTextColor(const Z_Color& color);
    void SetDisabledTextColor(const Z_Color& color);
    void SetSelectedTextColor(const Z_Color& color);
    void SetFont(Z_FontHandle family) { m_Font = family; }
    void SetImages(UVAnimationCache* cache, void* background, void* bullet, void* marker);

    uint32_t GetItemCount() const { return static_cast<uint32_t>(m_Items.size()); }
    const Z_RadioItem& GetItem(uint32_t i) const { return m_Items[i]; }
    const Z_ImageElement& GetMarker() const { return m_Marker; }

private:
    // Calls f(index, cell left, cell top) for every item in layout order.
    template <class F>
    void ForEachCell(F f) const;
    void PlaceItems();
    void PlaceMarker(uint32_t index);
    const Z_Color& TextColorOf(uint32_t index) const;

    std::vector<Z_RadioItem> m_Items;
    Z_ImageElement m_Background;
    Z_ImageElement m_Bullet;
    Z_ImageElement m_Marker;
    uint32_t m_RowsPerColumn;
    int32_t m_Selection;
    uint32_t m_TextRight;
    float m_CellW, m_CellH;
    float m_MarkerW, m_MarkerH;
    float m_BulletW, m_BulletH;
    float m_OriginX, m_OriginY;
    float m_ColumnGap, m_RowGap;
    Z_FontHandle m_Font;
    Z_Color m_TextColor;
    Z_Color m_DisabledTextColor;
    Z_Color m_SelectedTextColor;
    float m_TextGap;
    float m_TextSize;
};
