/*
 * Fills a combo box with the detail levels and carries the chosen row back to the game options.
 * Fill must run before Apply can find a selection.
 */
#include "Interface/DetailLevelList.h"

#include "Data/DatLoader.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "gui/Z_ComboBox.h"
#include "z_standard/Z_TextTable.h"

void DetailLevelList::Fill(Z_ComboBox* list, const Z_TextTable* frontEndTexts)
{
    if (!list)
        return;
    list->Clear();
    for (int32_t row = 0; row < GAME_LOD_COUNT; ++row) {
        const DatGameLODRow* r =
            gDatLoader.IsLoaded() ? static_cast<const DatGameLODRow*>(gDatLoader.FindRow(DAT_GameLOD, row)) : nullptr;
        Z_String text;
        if (r && frontEndTexts)
            Z_GetText(frontEndTexts, text, r->c2);
        // No row is skipped, even without a text, so an item's position equals its row number;
        // Apply relies on that.
        list->AddItem(text, static_cast<uint32_t>(row));
    }
    list->SetSelection(gGameOptions.GetGlobalLOD());
}

int32_t DetailLevelList::Apply(const Z_ComboBox* list)
{
    if (!list)
        return 0;
    const int32_t row = list->GetList().GetSelection();
    if (row < 0)
        return 0;
    gGameOptions.SetGlobalLOD(row, 0);
    return 1;
}
