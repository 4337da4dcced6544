// The campaign overmap as the mission scripts see it: 36 provinces with an
// owner clan, a tooltip text id and an enabled word, a colour and a
// highlight colour per clan, the province last chosen and the selection
// switches. The overmap screen itself belongs to the front end; while no
// screen is open the refresh and paint requests of the scripts change only
// this state.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"

constexpr int32_t OVERMAP_PROVINCE_COUNT = 36;
constexpr int32_t OVERMAP_CLAN_COUNT = 8;

class ScriptOvermap
{
public:
    // Everything back to the start: owners -1, tooltips 0, all enabled, no
    // selection, screen closed.
    static void Reset();

    static void Show(int32_t variant);
    static void Hide();
    static int32_t IsOpen();
    static int32_t GetVariant();

    // Province operations ignore indices outside 0..35 (getters give -1 for
    // the owner, 0 otherwise).
    static void SetOwner(int32_t province, int32_t clan);
    static int32_t GetOwner(int32_t province);
    static void SetTooltip(int32_t province, int32_t textId);
    static int32_t GetTooltip(int32_t province);
    static void SetEnabled(int32_t province, int32_t enabled);
    static int32_t IsEnabled(int32_t province);
    static void SetAllEnabled(int32_t enabled);
    // The province painted in the highlight colours (-1: none).
    static void SetHighlighted(int32_t province, int32_t on);
    static int32_t IsHighlighted(int32_t province);

    // Clans outside 0..7 are ignored (the out colour is left alone).
    static void SetClanColor(int32_t clan, const Z_Color& colour);
    static void SetClanHighlightColor(int32_t clan, const Z_Color& colour);
    static void GetClanColor(int32_t clan, Z_Color& out);
    static void GetClanHighlightColor(int32_t clan, Z_Color& out);

    // Opens the selection: the next chosen province becomes the selection
    // and sets the selection-made switch.
    static void StartSelection();
    static int32_t IsSelectionOpen();
    // The player (or a test) chose a province; ignored while no selection
    // is open or for a disabled province.
    static void ChooseProvince(int32_t province);
    static int32_t IsSelectionMade();
    static int32_t GetSelection();
};
