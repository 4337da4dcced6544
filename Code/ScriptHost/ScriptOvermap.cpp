/*
 * Keeps the state of the overmap in one file-wide object: owner, tooltip and flags for provinces,
 * two colours for clans, and one province selection. Setters ignore an index out of range, and
 * getters answer it with a default or leave the output alone. A selection runs from StartSelection
 * to ChooseProvince, which closes it, and is then read through IsSelectionMade and GetSelection.
 */
#include "ScriptHost/ScriptOvermap.h"

namespace {

struct OvermapState
{
    int32_t owner[OVERMAP_PROVINCE_COUNT];
    int32_t tooltip[OVERMAP_PROVINCE_COUNT];
    int32_t enabled[OVERMAP_PROVINCE_COUNT];
    int32_t highlighted[OVERMAP_PROVINCE_COUNT];
    Z_Color colour[OVERMAP_CLAN_COUNT];
    Z_Color highlight[OVERMAP_CLAN_COUNT];
    int32_t open = 0;
    int32_t variant = 0;
    int32_t selectionOpen = 0;
    int32_t selectionMade = 0;
    int32_t selection = -1;

    // The arrays have no initial values of their own, and owners must start at -1, not 0.
    OvermapState() { Clear(); }
    // The clan colours are not touched, so they outlast a Reset.
    void Clear()
    {
        for (int32_t i = 0; i < OVERMAP_PROVINCE_COUNT; ++i) {
            owner[i] = -1;
            tooltip[i] = 0;
            enabled[i] = 1;
            highlighted[i] = 0;
        }
        open = 0;
        variant = 0;
        selectionOpen = 0;
        selectionMade = 0;
        selection = -1;
    }
};

OvermapState sOvermap;

bool ValidProvince(int32_t p)
{
    return p >= 0 && p < OVERMAP_PROVINCE_COUNT;
}

bool ValidClan(int32_t c)
{
    return c >= 0 && c < OVERMAP_CLAN_COUNT;
}

}  // namespace

void ScriptOvermap::Reset()
{
    sOvermap.Clear();
}

void ScriptOvermap::Show(int32_t variant)
{
    sOvermap.open = 1;
    sOvermap.variant = variant;
}

void ScriptOvermap::Hide()
{
    // Also ends a running selection, but keeps the variant and any choice already made.
    sOvermap.open = 0;
    sOvermap.selectionOpen = 0;
}

int32_t ScriptOvermap::IsOpen()
{
    return sOvermap.open;
}
int32_t ScriptOvermap::GetVariant()
{
    return sOvermap.variant;
}

void ScriptOvermap::SetOwner(int32_t p, int32_t clan)
{
    // The clan is stored unchecked, so -1 can be set again for no owner.
    if (ValidProvince(p))
        sOvermap.owner[p] = clan;
}

int32_t ScriptOvermap::GetOwner(int32_t p)
{
    return ValidProvince(p) ? sOvermap.owner[p] : -1;
}

void ScriptOvermap::SetTooltip(int32_t p, int32_t textId)
{
    if (ValidProvince(p))
        sOvermap.tooltip[p] = textId;
}

int32_t ScriptOvermap::GetTooltip(int32_t p)
{
    return ValidProvince(p) ? sOvermap.tooltip[p] : 0;
}

void ScriptOvermap::SetEnabled(int32_t p, int32_t enabled)
{
    if (ValidProvince(p))
        sOvermap.enabled[p] = enabled ? 1 : 0;
}

int32_t ScriptOvermap::IsEnabled(int32_t p)
{
    return ValidProvince(p) ? sOvermap.enabled[p] : 0;
}

void ScriptOvermap::SetAllEnabled(int32_t enabled)
{
    for (int32_t& e : sOvermap.enabled)
        e = enabled ? 1 : 0;
}

void ScriptOvermap::SetHighlighted(int32_t p, int32_t on)
{
    // Highlights change only while the map is open; one set before Show is dropped.
    if (ValidProvince(p) && sOvermap.open)
        sOvermap.highlighted[p] = on ? 1 : 0;
}

int32_t ScriptOvermap::IsHighlighted(int32_t p)
{
    return ValidProvince(p) ? sOvermap.highlighted[p] : 0;
}

void ScriptOvermap::SetClanColor(int32_t clan, const Z_Color& colour)
{
    if (ValidClan(clan))
        sOvermap.colour[clan] = colour;
}

void ScriptOvermap::SetClanHighlightColor(int32_t clan, const Z_Color& colour)
{
    if (ValidClan(clan))
        sOvermap.highlight[clan] = colour;
}

void ScriptOvermap::GetClanColor(int32_t clan, Z_Color& out)
{
    // For a bad clan, out keeps its old value.
    if (ValidClan(clan))
        out = sOvermap.colour[clan];
}

void ScriptOvermap::GetClanHighlightColor(int32_t clan, Z_Color& out)
{
    if (ValidClan(clan))
        out = sOvermap.highlight[clan];
}

void ScriptOvermap::StartSelection()
{
    // The previous selection value remains until a new choice, so check IsSelectionMade before
    // GetSelection.
    sOvermap.selectionOpen = 1;
    sOvermap.selectionMade = 0;
}

int32_t ScriptOvermap::IsSelectionOpen()
{
    return sOvermap.selectionOpen;
}

void ScriptOvermap::ChooseProvince(int32_t p)
{
    // A refused province leaves the selection open, so another can still be chosen.
    if (!sOvermap.selectionOpen || !ValidProvince(p) || !sOvermap.enabled[p])
        return;
    sOvermap.selection = p;
    sOvermap.selectionMade = 1;
    sOvermap.selectionOpen = 0;
}

int32_t ScriptOvermap::IsSelectionMade()
{
    return sOvermap.selectionMade;
}
int32_t ScriptOvermap::GetSelection()
{
    return sOvermap.selection;
}
