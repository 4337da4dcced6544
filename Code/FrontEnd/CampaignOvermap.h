// The campaign overmap: 36 provinces drawn by their controls in their
// owner's colours, on the interface's overmap stack. Mission scripts show it,
// set owners, tooltips and enabled provinces, start a selection and read the
// province the player picked; clicks count only while a selection runs.
#pragma once

#include <cstdint>

#include "gui/Z_Screen.h"
#include "z_standard/Z_Color.h"

struct Z_TextTable;

class Overmap
{
public:
    static constexpr int32_t PROVINCES = 36;
    static constexpr uint32_t FIRST_PICKABLE = 666;
    static constexpr uint32_t LAST_PICKABLE = 683;
    static constexpr uint32_t LABEL = 1;
    static constexpr uint32_t PROMPT_TEXT = 1000;
    static constexpr int32_t COLOURS = 12;

    struct Province
    {
        int32_t owner = 0;
        uint32_t control = 0;
        int32_t enabled = 0;
        int32_t tooltip = -1;
    };

    Overmap();

    // Loads screen 84 + variant and shows it on the overmap stack; input
    // stays off until the script host enables the interface. 0 when the
    // screen does not load.
    int32_t Show(int32_t variant);
    // Back to the game: selection off, provinces from the data table, input
    // on.
    void Exit();
    void UpdateProvinces();
    void SetProvinceOwner(int32_t province, int32_t owner);
    int32_t GetProvinceOwner(int32_t province) const;
    void SetProvinceTooltip(int32_t province, int32_t textId);
    int32_t GetProvinceTooltip(int32_t province) const;
    void EnableProvince(int32_t province);
    void DisableProvince(int32_t province);
    int32_t IsProvinceEnabled(int32_t province) const;
    void EnableAllProvinces();
    void DisableAllProvinces();
    void HighlightProvince(int32_t province);
    void UnhighlightProvince(int32_t province);
    void SetClanColor(int32_t owner, const Z_Color& colour);
    void SetClanHighlightColor(int32_t owner, const Z_Color& colour);
    Z_Color GetClanColor(int32_t owner) const;
    Z_Color GetClanHighlightColor(int32_t owner) const;

    // The script host's selection.
    void StartSelection() { m_Selecting = 1; }
    int32_t IsSelecting() const { return m_Selecting; }
    int32_t HasPicked() const { return m_Picked; }
    int32_t GetPickedProvince() const { return m_PickedProvince; }
    void ClearPick() { m_Picked = 0; }

    Z_Screen* GetScreen() const { return Z_Screen::FromHandle(m_Screen); }
    int32_t GetVariant() const { return m_Variant; }
    // A click on a control (the screen's click handler).
    void OnClick(Z_Control* control);
    // The per-frame step (the screen's frame handler).
    void OnFrame();

private:
    void ResetFromData();
    void Redraw(int32_t province);
    void Paint(Z_Control* control, int32_t modelColour, int32_t childColour) const;
    bool Valid(int32_t province) const { return province >= 0 && province < PROVINCES; }

    Z_ScreenHandle m_Screen = nullptr;
    int32_t m_Variant = 0;
    Z_Color m_Colours[COLOURS];
    Province m_Provinces[PROVINCES];
    int32_t m_Selecting = 0;
    int32_t m_Picked = 0;
    int32_t m_PickedProvince = -1;
};

extern Overmap gOvermap;
