/*
 * Lays out a list of choices in columns, each a bullet image and a text, and shows one marker over
 * the selected bullet. ForEachCell is the single source of cell positions: PlaceItems uses it to
 * place and MouseDown to find the cell hit, so the two agree. m_Bullet is a pattern copied into
 * items by AddColoredItem and is not drawn itself, so setters such as SetBlend change both it and
 * the items. Text colour depends on the disabled state and the selection.
 */
#include "gui/Z_RadioGroup.h"

#include <algorithm>

#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

Z_RadioGroup::Z_RadioGroup()
    : m_RowsPerColumn(10),
      m_Selection(-1),
      m_TextRight(1),
      m_CellW(0.1f),
      m_CellH(0.05f),
      m_MarkerW(0.03f),
      m_MarkerH(0.03f),
      m_BulletW(0.03f),
      m_BulletH(0.03f),
      m_OriginX(0.005f),
      m_OriginY(0.005f),
      m_ColumnGap(0.005f),
      m_RowGap(0.005f),
      m_Font(nullptr),
      m_TextColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledTextColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_SelectedTextColor(1.0f, 1.0f, 0.0f, 1.0f),
      m_TextGap(0.005f),
      m_TextSize(0.03f)
{
}

// Walks the cells down each column, then on to the next, until f returns true. With 10 rows, cells
// of 0.1 by 0.05 and gaps of 0.005, index 12 is in the second column, third row: x0 + 0.105, y0 +
// 0.11. A row count of 0 acts like 1, since r is raised before the test.
template <class F>
void Z_RadioGroup::ForEachCell(F f) const
{
    const float x0 = m_X + m_OriginX, y0 = m_Y + m_OriginY;
    float x = x0, y = y0;
    uint32_t r = 0;
    for (uint32_t i = 0; i < m_Items.size(); ++i) {
        if (f(i, x, y))
            return;
        y += m_CellH + m_RowGap;
        if (++r >= m_RowsPerColumn) {
            r = 0;
            x += m_CellW + m_ColumnGap;
            y = y0;
        }
    }
}

void Z_RadioGroup::PlaceItems()
{
    ForEachCell([this](uint32_t i, float x, float y) {
        Z_RadioItem& item = m_Items[i];
        const float by = y + (m_CellH - m_BulletH) / 2.0f;
        const float bx = m_TextRight ? x : x + m_CellW - m_BulletW;
        item.bullet.SetPosition(bx, by);
        // The anchor is on the side facing the bullet: with cell width 0.1, bullet 0.03 and gap
        // 0.005 it is x + 0.035, or x + 0.065 with the text on the left.
        const float tx = m_TextRight ? x + m_BulletW + m_TextGap : x + m_CellW - m_BulletW - m_TextGap;
        item.text.SetPosition(tx, y + m_CellH / 2.0f);
        // The marker is centred on the bullet, so a marker 0.05 wide over a bullet 0.03 wide
        // starts 0.01 further left.
        if (static_cast<int32_t>(i) == m_Selection)
            m_Marker.SetPosition(bx - (m_MarkerW - m_BulletW) / 2.0f, y + (m_CellH - m_MarkerH) / 2.0f);
        return false;
    });
}

// Gives the same position as PlaceItems, but from the bullet's stored position, so the index must
// be valid and the item already placed.
void Z_RadioGroup::PlaceMarker(uint32_t index)
{
    m_Marker.SetSize(m_MarkerW, m_MarkerH);
    const Z_ImageElement& b = m_Items[index].bullet;
    m_Marker.SetPosition(b.GetX() - (m_MarkerW - m_BulletW) / 2.0f,
                         b.GetY() + (m_BulletH - m_MarkerH) / 2.0f);
}

const Z_Color& Z_RadioGroup::TextColorOf(uint32_t index) const
{
    if (IsDisabled())
        return m_DisabledTextColor;
    return static_cast<int32_t>(index) == m_Selection ? m_SelectedTextColor : m_TextColor;
}

void Z_RadioGroup::ClearItems()
{
    m_Items.clear();
    // An index must not outlive the item it points to.
    m_Selection = -1;
    PlaceItems();
}

void Z_RadioGroup::AddItem(const Z_String& text, uint32_t id)
{
    AddColoredItem(text, m_TextColor, id);
}

// The colour goes to the text only and is not kept in the item, so Enable, SetAlpha or a later
// deselection replaces it with the group's own colours.
void Z_RadioGroup::AddColoredItem(const Z_String& text, const Z_Color& color, uint32_t id)
{
    Z_RadioItem item;
    item.id = id;
    item.text.SetFontFamily(m_Font);
    item.text.SetColor(IsDisabled() ? m_DisabledTextColor : color);
    item.text.SetSize(m_TextSize);
    item.text.SetHAlign(m_TextRight ? 1 : 2);
    item.text.SetVAlign(0);
    item.text.SetDepth(m_Z);
    item.text.SetText(text);
    // The copy brings along what was set on m_Bullet so far, such as size, blend and animation, so
    // the pattern must be set up first.
    item.bullet = m_Bullet;
    m_Items.push_back(item);
    PlaceItems();
}

// The index is clamped between -1, which means no selection, and the last item: 5 with three items
// gives 2, and an empty list gives -1. The old text is reset before the new one is coloured, so
// choosing the same item again keeps its highlight. While disabled only the index and marker
// change, and Enable sets the colours.
void Z_RadioGroup::SetSelection(int32_t index)
{
    const int32_t n = static_cast<int32_t>(m_Items.size());
    index = std::clamp(index, -1, n - 1);
    if (m_Selection >= 0 && m_Selection < n && !IsDisabled())
        m_Items[static_cast<uint32_t>(m_Selection)].text.SetColor(m_TextColor);
    m_Selection = index;
    if (index < 0)
        return;
    if (!IsDisabled())
        m_Items[static_cast<uint32_t>(index)].text.SetColor(m_SelectedTextColor);
    PlaceMarker(static_cast<uint32_t>(index));
}

// The whole cell counts, edges included, not just the bullet; a click in a gap changes nothing,
// and on an edge shared by two cells the earlier item wins.
void Z_RadioGroup::MouseDown(float px, float py)
{
    int32_t hit = -1;
    ForEachCell([&](uint32_t i, float x, float y) {
        if (px >= x && px <= x + m_CellW && py >= y && py <= y + m_CellH) {
            hit = static_cast<int32_t>(i);
            return true;
        }
        return false;
    });
    if (hit >= 0)
        SetSelection(hit);
}

// --- Setters ---------------------------------------------------------------

void Z_RadioGroup::SetBlend(uint32_t blend)
{
    m_Background.SetBlend(blend);
    m_Bullet.SetBlend(blend);
    m_Marker.SetBlend(blend);
    // Items hold their own copies of the bullet, so changing m_Bullet alone would reach only items
    // added later.
    for (Z_RadioItem& item : m_Items)
        item.bullet.SetBlend(blend);
}

void Z_RadioGroup::SetRowsPerColumn(uint32_t rows)
{
    m_RowsPerColumn = rows;
    PlaceItems();
}

void Z_RadioGroup::SetTextRightOfBullet(uint32_t on)
{
    m_TextRight = on;
    // The alignment has to change together with the anchor, which PlaceItems moves to the bullet's
    // other side.
    for (Z_RadioItem& item : m_Items)
        item.text.SetHAlign(on ? 1 : 2);
    PlaceItems();
}

void Z_RadioGroup::SetCellSize(float width, float height)
{
    m_CellW = width;
    m_CellH = height;
    PlaceItems();
}

void Z_RadioGroup::SetMarkerSize(float width, float height)
{
    m_MarkerW = width;
    m_MarkerH = height;
    m_Marker.SetSize(width, height);
}

void Z_RadioGroup::SetBulletSize(float width, float height)
{
    m_BulletW = width;
    m_BulletH = height;
    m_Bullet.SetSize(width, height);
    for (Z_RadioItem& item : m_Items)
        item.bullet.SetSize(width, height);
    PlaceItems();
}

void Z_RadioGroup::SetOrigin(float x, float y)
{
    m_OriginX = x;
    m_OriginY = y;
    PlaceItems();
}

void Z_RadioGroup::SetSpacing(float columnGap, float rowGap)
{
    m_ColumnGap = columnGap;
    m_RowGap = rowGap;
    PlaceItems();
}

void Z_RadioGroup::SetTextGap(float gap)
{
    if (gap == m_TextGap)
        return;
    m_TextGap = gap;
    PlaceItems();
}

void Z_RadioGroup::SetTextSize(float size)
{
    if (size == m_TextSize)
        return;
    m_TextSize = size;
    for (Z_RadioItem& item : m_Items)
        item.text.SetSize(size);
    PlaceItems();
}

void Z_RadioGroup::SetTextColor(const Z_Color& color)
{
    if (color.packed == m_TextColor.packed)
        return;
    m_TextColor = color;
    if (!IsDisabled())
        for (Z_RadioItem& item : m_Items)
            item.text.SetColor(color);
}

void Z_RadioGroup::SetDisabledTextColor(const Z_Color& color)
{
    if (color.packed == m_DisabledTextColor.packed)
        return;
    m_DisabledTextColor = color;
    if (IsDisabled())
        for (Z_RadioItem& item : m_Items)
            item.text.SetColor(color);
}

void Z_RadioGroup::SetSelectedTextColor(const Z_Color& color)
{
    if (color.packed == m_SelectedTextColor.packed)
        return;
    m_SelectedTextColor = color;
    if (!IsDisabled() && m_Selection >= 0)
        m_Items[static_cast<uint32_t>(m_Selection)].text.SetColor(color);
}

// Binds the pattern bullet, not the bullets of items already added, so images come before items.
void Z_RadioGroup::SetImages(UVAnimationCache* cache, void* background, void* bullet, void* marker)
{
    m_Background.SetAnimation(background ? cache : nullptr, background);
    m_Bullet.SetAnimation(bullet ? cache : nullptr, bullet);
    m_Marker.SetAnimation(marker ? cache : nullptr, marker);
}

// --- Control operations ------------------------------------------------------

void Z_RadioGroup::UpdateLayout()
{
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    m_Marker.SetSize(m_MarkerW, m_MarkerH);
    m_Bullet.SetSize(m_BulletW, m_BulletH);
    for (Z_RadioItem& item : m_Items) {
        item.bullet.SetSize(m_BulletW, m_BulletH);
        item.text.Refresh();
    }
    PlaceItems();
}

void Z_RadioGroup::Reset(uint32_t timeMs)
{
    m_Background.GetAnimator().Start(timeMs);
    m_Bullet.GetAnimator().Start(timeMs);
    m_Marker.GetAnimator().Start(timeMs);
    for (Z_RadioItem& item : m_Items)
        item.bullet.GetAnimator().Start(timeMs);
}

void Z_RadioGroup::Update(uint32_t timeMs)
{
    m_Background.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_Background);
    for (Z_RadioItem& item : m_Items) {
        item.bullet.GetAnimator().Update(timeMs);
        Z_ImageList::Add(&item.bullet);
        item.text.Draw();
    }
    // Added after the bullets; without a selection the marker is neither animated nor queued,
    // which is how it is hidden.
    if (m_Selection >= 0) {
        m_Marker.GetAnimator().Update(timeMs);
        Z_ImageList::Add(&m_Marker);
    }
}

void Z_RadioGroup::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    PlaceItems();
}

// Only the background follows this size; the cells use m_CellW and m_CellH.
void Z_RadioGroup::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Background.SetSize(width, height);
    PlaceItems();
}

void Z_RadioGroup::SetDepth(float z)
{
    m_Z = z;
    for (Z_ImageElement* image : {&m_Background, &m_Bullet, &m_Marker})
        image->SetDepth(z);
    for (Z_RadioItem& item : m_Items) {
        item.bullet.SetDepth(z);
        item.text.SetDepth(z);
    }
}

void Z_RadioGroup::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    if (IsDisabled())
        return;
    for (Z_ImageElement* image : {&m_Background, &m_Bullet, &m_Marker})
        image->SetColor(color);
    for (Z_RadioItem& item : m_Items)
        item.bullet.SetColor(color);
}

void Z_RadioGroup::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (!IsDisabled())
        return;
    for (Z_ImageElement* image : {&m_Background, &m_Bullet, &m_Marker})
        image->SetColor(color);
    for (Z_RadioItem& item : m_Items)
        item.bullet.SetColor(color);
}

void Z_RadioGroup::Disable()
{
    m_Flags |= ZCF_DISABLED;
    for (Z_ImageElement* image : {&m_Background, &m_Bullet, &m_Marker})
        image->SetColor(m_DisabledColor);
    for (Z_RadioItem& item : m_Items) {
        item.bullet.SetColor(m_DisabledColor);
        item.text.SetColor(m_DisabledTextColor);
    }
}

void Z_RadioGroup::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    for (Z_ImageElement* image : {&m_Background, &m_Bullet, &m_Marker})
        image->SetColor(m_Color);
    // Picks each text's colour anew, so a selection made while disabled shows now.
    for (uint32_t i = 0; i < m_Items.size(); ++i) {
        m_Items[i].bullet.SetColor(m_Color);
        m_Items[i].text.SetColor(TextColorOf(i));
    }
}

// Fades from the stored colours, not the current ones, so calls do not compound; the selected text
// fades from its selected colour.
void Z_RadioGroup::SetAlpha(float factor)
{
    const Z_Color c = Z_ScaleAlpha(ShownColor(), factor);
    const uint32_t translucent = factor != 1.0f ? 1u : 0u;
    for (Z_ImageElement* image : {&m_Background, &m_Bullet, &m_Marker}) {
        image->SetColor(c);
        image->SetTranslucent(translucent);
    }
    for (uint32_t i = 0; i < m_Items.size(); ++i) {
        m_Items[i].bullet.SetColor(c);
        m_Items[i].bullet.SetTranslucent(translucent);
        m_Items[i].text.SetColor(Z_ScaleAlpha(TextColorOf(i), factor));
    }
}

void Z_RadioGroup::ApplyTextTable(const Z_TextTable* table)
{
    if (table == nullptr)
        return;
    for (Z_RadioItem& item : m_Items) {
        Z_String text;
        // A failed lookup ends the pass: earlier items keep their new text, later ones the old.
        if (!Z_GetText(table, text, item.id))
            return;
        item.text.SetText(text);
    }
    PlaceItems();
}

int Z_RadioGroup::LoadRecord(Z_ScreenReadContext& context)
{
    // Cleared before reading, so a record that fails leaves no items from an earlier load.
    ClearItems();
    Z_DataCursor& c = *context.cursor;
    if (!Load(c))
        return 0;
    uint32_t blend = 0, rows = 0, textRight = 0, colours[3] = {};
    float f[10] = {}, textGap = 0.0f, textSize = 0.0f;
    if (!c.Get(blend) || !c.Get(rows) || !c.Get(textRight))
        return 0;
    for (float& v : f)
        if (!c.Get(v))
            return 0;
    for (uint32_t& colour : colours)
        if (!c.Get(colour))
            return 0;
    if (!c.Get(textGap) || !c.Get(textSize))
        return 0;
    void* images[3] = {};
    void* font = nullptr;
    for (void*& image : images)
        if (!context.ReadAnimation(&image))
            return 0;
    uint32_t count = 0;
    // Each item is a 4-byte id, so the count may not exceed what is left: 10 bytes allow 2 items.
    // Dividing avoids the overflow that count * 4 could give, and lets the loop below read ids
    // without a check.
    if (!context.ReadFont(&font) || !c.Get(count) || count > c.Left() / 4)
        return 0;
    if (count > MAX_FILE_ITEMS) {
        context.Refuse(m_Id, "a radio group with more items than a screen file may give");
        return 0;
    }
    // Applied only after everything but the ids is read. The pattern bullet, font and text
    // settings must be in place before AddItem puts them into new items.
    SetBlend(blend);
    SetRowsPerColumn(rows);
    SetTextRightOfBullet(textRight);
    SetCellSize(f[0], f[1]);
    SetMarkerSize(f[2], f[3]);
    SetBulletSize(f[4], f[5]);
    SetOrigin(f[6], f[7]);
    SetSpacing(f[8], f[9]);
    SetTextColor(Z_Color(colours[0]));
    SetDisabledTextColor(Z_Color(colours[1]));
    SetSelectedTextColor(Z_Color(colours[2]));
    SetTextGap(textGap);
    SetTextSize(textSize);
    SetImages(context.animations, images[0], images[1], images[2]);
    m_Font = font;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        c.Get(id);
        if (context.table) {
            Z_String text("");
            // The result is ignored so that an item whose lookup fails still keeps its place and
            // its id for ApplyTextTable.
            Z_GetText(context.table, text, id);
            AddItem(text, id);
        } else {
            Z_RadioItem item;
            item.id = id;
            m_Items.push_back(item);
        }
    }
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}
