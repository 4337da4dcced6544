/*
 * Checks that the detail combo box is filled from the front-end text table and that applying a
 * chosen row stores it as the global level of detail.
 */
#include "Interface/DetailLevelList.h"

#include <gtest/gtest.h>

#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "gui/Z_ComboBox.h"
#include "support/GameTestData.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_TextTable.h"

TEST(DetailLevelListTest, ListsTheFiveRowsByTheirTextsAndAppliesTheChosenRow)
{
    ASSERT_TRUE(LoadTestGameData(TestLodRows()));
    TempFolder registry;
    OpenTestRegistry(registry, false);
    gGameOptions.Load();
    Z_TextTable frontEnd;
    // Text ids 100 to 104 supply rows 0 to 4, so row 3 reads "Detail 3".
    for (uint32_t r = 0; r < 5; ++r)
        frontEnd.m_Entries.push_back({100 + r, Z_String("Detail %u", r)});
    Z_ComboBox detail;
    DetailLevelList::Fill(&detail, &frontEnd);
    ASSERT_EQ(detail.GetList().GetRowCount(), 5u);
    EXPECT_STREQ(detail.GetList().GetRow(3).text.GetText().GetNarrow(), "Detail 3");
    EXPECT_EQ(detail.GetList().GetSelection(), 2);
    detail.SetSelection(0);
    EXPECT_EQ(DetailLevelList::Apply(&detail), 1);
    EXPECT_EQ(gGameOptions.GetGlobalLOD(), 0);
    detail.SetSelection(-1);
    // With no row selected, Apply returns 0 and the option keeps the value from the previous call.
    EXPECT_EQ(DetailLevelList::Apply(&detail), 0);
    EXPECT_EQ(gGameOptions.GetGlobalLOD(), 0);
    Z_RegClose();
    gDatLoader.Free();
}
