/*
 * Moves the cursor over one control record, keeping only a text id, a followed name, an offset and
 * a particle template. Each skip helper returns 0 when the data runs out, and the && chains run in
 * the order of the record's blocks, so a successful read leaves the cursor at the start of the
 * next record.
 */
#include "gui/Z_RecordControl.h"

#include "models/ParticleTemplateCache.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

namespace {

int SkipStrings(Z_DataCursor& c, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (!c.SkipString())
            return 0;
    return 1;
}

// A u32 count and that many u32 ids.
int SkipIdList(Z_DataCursor& c)
{
    uint32_t n = 0;
    // Dividing the bytes left bounds the count before anything is skipped: with 10 bytes left, at
    // most 2 ids pass.
    return c.Get(n) && n <= c.Left() / 4 && c.Skip(4ull * n);
}

int SkipScrollBar(Z_DataCursor& c)
{
    Z_Control common;
    return common.Load(c) && c.Skip(16) && SkipStrings(c, 7);
}

// withCommon is false when the caller has already read the common record, as LoadRecord does for a
// plain list box. The list box inside a combo box carries its own.
int SkipListBox(Z_DataCursor& c, bool withCommon)
{
    if (withCommon) {
        Z_Control common;
        if (!common.Load(c))
            return 0;
    }
    return c.Skip(56) && SkipStrings(c, 3) && SkipScrollBar(c) && SkipScrollBar(c) && SkipIdList(c);
}

}  // namespace

int Z_RecordControl::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    if (!Load(c))
        return 0;
    int ok = 0;
    switch (m_Type) {
    case ZCT_EDITBOX:
        ok = c.Skip(44) && c.Skip(16) && SkipStrings(c, 4);
        break;
    case ZCT_LISTBOX:
        ok = SkipListBox(c, false);
        break;
    case ZCT_COMBOBOX:
        ok = c.Skip(44) && SkipStrings(c, 4) && SkipListBox(c, true);
        break;
    case ZCT_CHECKBOX:
        // The text id sits between two skipped blocks, so it is read in place, 8 bytes in.
        ok = c.Skip(8) && c.Get(m_OwnTextId) && c.Skip(32) && SkipStrings(c, 3);
        break;
    case ZCT_STATEBUTTON:
        ok = c.Skip(28) && SkipStrings(c, 3);
        break;
    case ZCT_RADIOGROUP:
        ok = c.Skip(72) && SkipStrings(c, 4) && SkipIdList(c);
        break;
    case ZCT_MODELVIEW:
        ok = c.Skip(16) && SkipStrings(c, 1);
        break;
    case ZCT_MODELBUTTON:
        ok = c.Skip(16) && SkipStrings(c, 1) && c.Skip(24);
        break;
    case ZCT_TEXTBUTTON:
        ok = c.Get(m_OwnTextId) && c.Skip(52) && c.Get(m_FollowedName) && SkipStrings(c, 2);
        break;
    case ZCT_EFFECTVIEW: {
        Z_String particles;
        ok = c.Get(m_Offset.x) && c.Get(m_Offset.y) && c.Get(m_Offset.z) && c.Get(particles) &&
             c.Get(m_FollowedName) && SkipStrings(c, 1);
        if (ok && !particles.IsEmpty())
            m_Template = LoadParticleTemplate(context.folder + particles, false);
        break;
    }
    // Other types end with the common record that Load has already read.
    default:
        ok = 1;
        break;
    }
    return ok;
}

void Z_RecordControl::ResolveOwnText(const Z_TextTable* table)
{
    if (m_Type == ZCT_TEXTBUTTON && table == nullptr) {
        m_Text = Z_String("Aa");
        return;
    }
    Z_String text("");
    if (table)
        Z_GetText(table, text, m_OwnTextId);
    m_Text = text;
}

void Z_RecordControl::ApplyTextTable(const Z_TextTable* table)
{
    // ResolveOwnText would replace the text even without a table, so a null table stops here and
    // the text stays.
    if (table && (m_Type == ZCT_CHECKBOX || m_Type == ZCT_TEXTBUTTON))
        ResolveOwnText(table);
}
