// The detail list of the options screens (in game and in the front end): the
// rows 0 to 4 of "Data_GameLOD" by their "Front_End" texts, the options'
// detail level selected; the row chosen there becomes the options' level.
#pragma once

#include <cstdint>

class Z_ComboBox;
struct Z_TextTable;

class DetailLevelList
{
public:
    // Empties the list, adds the five rows (an empty text where the game
    // data or the table lacks one) and selects the options' detail level.
    static void Fill(Z_ComboBox* list, const Z_TextTable* frontEndTexts);
    // The selected row as the options' detail level: 1, or 0 (nothing
    // changed) without a list or a selection.
    static int32_t Apply(const Z_ComboBox* list);
};
