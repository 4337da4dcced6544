/*
 * Keeps each province's owner, control, enabled flag and tooltip, and mirrors them onto the
 * controls of the overmap screen. Show loads the screen, hooks its click and frame callbacks to
 * the one global overmap and resets the provinces from the data table. Setting an owner or a
 * highlight colour changes only the stored value, which reaches a control at its next redraw.
 * While a selection runs, the frame step repaints the pickable controls and a click records a pick
 * for the script host to read.
 */
#include "FrontEnd/CampaignOvermap.h"

#include "Audio/SoundManager.h"
#include "Data/DatLoader.h"
#include "FrontEnd/MenuScreen.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SortControlList.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "gui/Z_Label.h"
#include "z_standard/Z_TextTable.h"

// The screen callbacks capture nothing, so they reach the overmap through this global.
Overmap gOvermap;

namespace {

// Variants 0, 1 and 2 load screens 84, 85 and 86.
constexpr int32_t kFirstScreen = 84;
// The hover colours follow the two blocks of five owner colours in the colour table.
constexpr int32_t kHoverModel = 10;
constexpr int32_t kHoverChild = 11;
constexpr int32_t kClickSound = 12;

// Entries 0 to 4 are the owners' colours, 5 to 9 their highlight colours, and 10 and 11 the hover
// pair. Owner 2 therefore has entries 2 and 7.
const Z_Color kDefaultColours[Overmap::COLOURS] = {
    {0.9f, 0.45f, 0.0f, 1.0f}, {0.9f, 0.0f, 0.0f, 1.0f},    {0.5f, 0.125f, 0.5f, 1.0f}, {0.125f, 0.5f, 0.125f, 1.0f},
    {0.6f, 0.6f, 0.6f, 1.0f},  {1.0f, 0.925f, 0.85f, 1.0f}, {1.0f, 0.9f, 0.9f, 1.0f},   {1.0f, 0.9f, 1.0f, 1.0f},
    {0.9f, 1.0f, 0.9f, 1.0f},  {0.9f, 0.9f, 0.9f, 1.0f},    {1.0f, 0.97f, 0.85f, 1.0f}, {1.0f, 0.87f, 0.25f, 1.0f}};

// Both ends count, so ids 666 to 683 stand for provinces 0 to 17; the other 18 provinces cannot be
// picked by a click.
bool IsPickable(uint32_t id)
{
    return id >= Overmap::FIRST_PICKABLE && id <= Overmap::LAST_PICKABLE;
}

void SetLabel(Z_Screen* s, const Z_String& text)
{
    Z_Control* c = s != nullptr ? s->FindControl(Overmap::LABEL) : nullptr;
    // The cast below is unchecked, so a control of any other type is left alone.
    if (c != nullptr && (c->GetType() == ZCT_LABEL || c->GetType() == ZCT_BUTTON))
        static_cast<Z_Label*>(c)->SetText(text);
}

}  // namespace

Overmap::Overmap()
{
    for (int32_t i = 0; i < COLOURS; ++i)
        m_Colours[i] = kDefaultColours[i];
}

// Discards owners, tooltips and enabled flags that scripts have set. Without loaded data or a row,
// a province falls back to owner 0 and control 0.
void Overmap::ResetFromData()
{
    for (int32_t i = 0; i < PROVINCES; ++i) {
        Province& p = m_Provinces[i];
        const auto* row =
            gDatLoader.IsLoaded() ? static_cast<const DatProvincesRow*>(gDatLoader.FindRow(DAT_Provinces, i)) : nullptr;
        const int32_t owner = row != nullptr ? static_cast<int32_t>(row->c3) : 0;
        // The owner is used as a colour index, so a value outside 0 to 4 becomes 0.
        p.owner = owner >= 0 && owner <= 4 ? owner : 0;
        p.control = row != nullptr ? row->c4 : 0;
        p.enabled = 0;
        p.tooltip = -1;
    }
    UpdateProvinces();
}

int32_t Overmap::Show(int32_t variant)
{
    if (variant < 0 || variant > 2)
        return 0;
    // The screen and its textures load under resource tag 0. Both former tags are put back at the
    // end, also when the load fails.
    const int32_t screenTag = Z_Screen::SetResourceTag(0);
    const uint32_t textureTag = Z_TextureMgr::SetResourceTag(0);
    Z_Screen* s = InterfaceManager::LoadScreenById(kFirstScreen + variant);
    if (s != nullptr) {
        // The handle must be stored before the provinces are reset, since their redraw looks the
        // screen up through it.
        m_Screen = s;
        s->m_Callbacks = Z_ScreenCallbacks();
        s->m_Callbacks.clicked = [](Z_Control* c, Z_Screen*) -> int {
            gOvermap.OnClick(c);
            return 0;
        };
        s->m_Callbacks.stackStep = [](uint32_t, Z_Screen*) -> int {
            gOvermap.OnFrame();
            return 0;
        };
        for (Z_Control* c : s->GetControls())
            c->SetDepth(MenuControlDepth(c->m_DrawGroup));
        s->ShowAll();
        SetLabel(s, Z_String());
        // A selection or pick left from an earlier showing must not carry over to the new screen.
        m_Selecting = m_Picked = 0;
        m_PickedProvince = -1;
        m_Variant = variant;
        ResetFromData();
        InterfaceManager::ShowOvermap(s);
        InterfaceManager::SetInputEnabled(0);
    }
    Z_Screen::SetResourceTag(screenTag);
    Z_TextureMgr::SetResourceTag(textureTag);
    return s != nullptr ? 1 : 0;
}

void Overmap::Exit()
{
    // Only the selection ends here; the last pick stays readable until it is cleared or the
    // overmap is shown again.
    m_Selecting = 0;
    ResetFromData();
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
    InterfaceManager::SetInputEnabled(1);
}

void Overmap::Paint(Z_Control* c, int32_t modelColour, int32_t childColour) const
{
    // A province's control takes the model colour; a model control's first
    // child (its border) would take the second, which plain controls lack.
    (void)childColour;
    // The colour index is checked here, so callers can pass a computed one; a missing control is
    // skipped.
    if (c != nullptr && modelColour >= 0 && modelColour < COLOURS)
        c->SetColor(m_Colours[modelColour]);
}

// Brings one control in line with its province: colour, then activation, then the order of the
// input list. Without a screen or a matching control it does nothing, and the stored state waits
// for a later redraw.
void Overmap::Redraw(int32_t province)
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || !Valid(province))
        return;
    const Province& p = m_Provinces[province];
    Z_Control* c = s->FindControl(p.control);
    if (c == nullptr)
        return;
    // An owner of 3 paints the control with highlight colour 8.
    Paint(c, 5 + p.owner, p.owner);
    c->OnLeave();
    if (p.enabled)
        s->ActivateControl(c);
    else
        s->DeactivateControl(c);
    // Sorting comes last so that it covers the activation change just made.
    SortControlList(s->EditInputList());
}

void Overmap::UpdateProvinces()
{
    for (int32_t i = 0; i < PROVINCES; ++i)
        Redraw(i);
}

void Overmap::SetProvinceOwner(int32_t province, int32_t owner)
{
    if (Valid(province) && owner >= 0 && owner <= 4)
        m_Provinces[province].owner = owner;
}

int32_t Overmap::GetProvinceOwner(int32_t province) const
{
    // An invalid province gives -1, which cannot be confused with owner 0.
    return Valid(province) ? m_Provinces[province].owner : -1;
}

void Overmap::SetProvinceTooltip(int32_t province, int32_t textId)
{
    if (Valid(province))
        m_Provinces[province].tooltip = textId;
}

int32_t Overmap::GetProvinceTooltip(int32_t province) const
{
    return Valid(province) ? m_Provinces[province].tooltip : -1;
}

void Overmap::EnableProvince(int32_t province)
{
    if (!Valid(province))
        return;
    m_Provinces[province].enabled = 1;
    Redraw(province);
}

void Overmap::DisableProvince(int32_t province)
{
    if (!Valid(province))
        return;
    m_Provinces[province].enabled = 0;
    Redraw(province);
}

int32_t Overmap::IsProvinceEnabled(int32_t province) const
{
    return Valid(province) ? m_Provinces[province].enabled : 0;
}

// Sets the flag of all 36 provinces but activates only the 18 pickable controls, found by id and
// not through the province's control field. The list is sorted once at the end instead of once per
// province.
void Overmap::EnableAllProvinces()
{
    for (Province& p : m_Provinces)
        p.enabled = 1;
    if (Z_Screen* s = GetScreen()) {
        for (uint32_t id = FIRST_PICKABLE; id <= LAST_PICKABLE; ++id)
            if (Z_Control* c = s->FindControl(id))
                s->ActivateControl(c);
        SortControlList(s->EditInputList());
    }
}

void Overmap::DisableAllProvinces()
{
    for (Province& p : m_Provinces)
        p.enabled = 0;
    if (Z_Screen* s = GetScreen()) {
        for (uint32_t id = FIRST_PICKABLE; id <= LAST_PICKABLE; ++id)
            if (Z_Control* c = s->FindControl(id))
                s->DeactivateControl(c);
        // The whole input list is emptied, so no sorting is needed, and controls other than
        // provinces leave it too.
        s->EditInputList().clear();
    }
}

// The highlight is not stored, so the next redraw of the province removes it. During a selection
// the frame step also repaints a pickable province that is not under the pointer.
void Overmap::HighlightProvince(int32_t province)
{
    Z_Screen* s = GetScreen();
    if (s != nullptr && Valid(province))
        Paint(s->FindControl(m_Provinces[province].control), kHoverModel, kHoverChild);
}

void Overmap::UnhighlightProvince(int32_t province)
{
    // Redrawing restores the owner's highlight colour and also reapplies the enabled state.
    Redraw(province);
}

void Overmap::SetClanColor(int32_t owner, const Z_Color& colour)
{
    if (owner >= 0 && owner <= 4)
        m_Colours[owner] = colour;
}

void Overmap::SetClanHighlightColor(int32_t owner, const Z_Color& colour)
{
    // Highlight colours sit five places after the owner colours, so owner 4 writes entry 9.
    if (owner >= 0 && owner <= 4)
        m_Colours[5 + owner] = colour;
}

Z_Color Overmap::GetClanColor(int32_t owner) const
{
    return owner >= 0 && owner <= 4 ? m_Colours[owner] : Z_Color();
}

Z_Color Overmap::GetClanHighlightColor(int32_t owner) const
{
    return owner >= 0 && owner <= 4 ? m_Colours[5 + owner] : Z_Color();
}

void Overmap::OnClick(Z_Control* control)
{
    if (!m_Selecting || control == nullptr || !IsPickable(control->GetId()))
        return;
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), kClickSound, 0);
    // Control 666 gives province 0 and control 683 gives province 17. The selection stays on, so
    // another click replaces the pick.
    m_PickedProvince = static_cast<int32_t>(control->GetId() - FIRST_PICKABLE);
    m_Picked = 1;
}

void Overmap::OnFrame()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    // The label is cleared before the selection test, so a prompt or tip disappears once the
    // selection ends.
    SetLabel(s, Z_String());
    if (!m_Selecting)
        return;
    Z_String prompt;
    s->GetText(PROMPT_TEXT, prompt);
    // The prompt goes in first as the default; the tooltip of a hovered province replaces it
    // further down.
    SetLabel(s, prompt);
    const Z_Control* hover = s->GetHover();
    for (uint32_t id = FIRST_PICKABLE; id <= LAST_PICKABLE; ++id) {
        Z_Control* c = s->FindControl(id);
        if (c == nullptr)
            continue;
        const Province& p = m_Provinces[id - FIRST_PICKABLE];
        if (c == hover) {
            Paint(c, kHoverModel, kHoverChild);
            Z_String tip;
            // A tooltip of -1 means none; then, or when the text is not found, the prompt stays.
            if (p.tooltip >= 0 && s->GetText(static_cast<uint32_t>(p.tooltip), tip))
                SetLabel(s, tip);
        } else {
            // Repainting the controls that are not hovered removes the hover colour left by an
            // earlier frame.
            Paint(c, 5 + p.owner, p.owner);
        }
    }
}
