// Setting values and their texts, both ways, over a text table whose text
// of id n is "tn": shared texts, values without text, the random clan and
// the colour swatch rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEnd/SettingsTexts.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Label.h"
#include "z_standard/Z_TextTable.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"

namespace {

// Turns setting values into texts and back through SettingsTexts, by way of plain strings, labels
// and combo boxes. SetUp lends SettingsTexts the fixture's own table by address, so a result such
// as "t230" tells which id was looked up, and TearDown takes the pointer back before the table
// dies with the fixture. Colours go by row number instead of by text. The last test also fills the
// global gDatLoader and has to free it itself.
class SettingsTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ids 0 to 399 reach past 292, the highest id expected below, and each entry's index
        // equals its id.
        for (uint32_t id = 0; id < 400; ++id)
            m_Table.m_Entries.push_back({id, Z_String("t%u", id)});
        SettingsTexts::SetTextTable(&m_Table);
    }
    void TearDown() override { SettingsTexts::SetTextTable(nullptr); }

    Z_TextTable m_Table;
};

TEST_F(SettingsTextsTest, ValuesAndTextsRoundTrip)
{
    const struct
    {
        SettingKind kind;
        int32_t value;
        int32_t text;  // -1: the value has none
    } cases[] = {
        {SETTING_SLOT_LEVEL, 0, 230},
        {SETTING_SLOT_LEVEL, 4, 234},
        {SETTING_SLOT_LEVEL, 5, -1},
        {SETTING_CLAN, 0, 68},
        {SETTING_CLAN, 2, 70},
        {SETTING_CLAN, 3, 69},
        {SETTING_CLAN, 5, 71},
        {SETTING_CLAN, 4, -1},
        {SETTING_CLAN, 1, -1},
        {SETTING_CHAT_RECIPIENTS, 1, 268},
        {SETTING_ARMY_SIZE, 1, 31},
        {SETTING_ARMY_SIZE, 3, 32},
        {SETTING_RESOURCES, 0, 292},
        {SETTING_RESOURCES, 3, 30},
        {SETTING_HORSES, 1, 28},
        {SETTING_PEASANT_CAP, 0, 28},
        {SETTING_PEASANT_CAP, 3, -1},
        {SETTING_RICE_REGROW, 3, 35},
        {SETTING_YIN_YANG, 0, 33},
        {SETTING_MATCH_TYPE, 2, 286},
        {SETTING_MATCH_TYPE_SECOND, 3, 291},
        {SETTING_MATCH_TYPE, -1, -1},
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows that a value without text empties the string: clan 4 must
        // give false and "", not false with the old words left in place.
        Z_String text("stale");
        const bool has = SettingsTexts::GetText(c.kind, c.value, text);
        EXPECT_EQ(has, c.text >= 0) << c.kind << " " << c.value;
        EXPECT_EQ(text.GetUtf8(), c.text >= 0 ? "t" + std::to_string(c.text) : "") << c.kind << " " << c.value;
        // Only a value that has a text can be read back from it; the rows marked -1 stop at the
        // check above.
        if (c.text >= 0) {
            EXPECT_EQ(SettingsTexts::ReadText(c.kind, text), c.value) << c.kind;
        }
        // The label starts stale too, so showing a value without text has to blank it.
        Z_Label label;
        label.SetText(Z_String("stale"));
        SettingsTexts::ShowInLabel(c.kind, &label, c.value);
        EXPECT_EQ(label.GetText().GetUtf8(), text.GetUtf8());
    }
    // Shared words read back by the setting that reads them.
    const struct
    {
        SettingKind kind;
        uint32_t text;
        int32_t value;
    } reads[] = {
        {SETTING_ARMY_SIZE, 28, -1}, {SETTING_HORSES, 28, 1},      {SETTING_PEASANT_CAP, 28, 0},
        {SETTING_RESOURCES, 27, -1}, {SETTING_RICE_REGROW, 33, 1}, {SETTING_YIN_YANG, 33, 0},
    };
    // The kind decides what a shared text means: "t28" reads as 1 for horses, as 0 for the peasant
    // cap and as -1 for the army size, which has no such text.
    for (const auto& r : reads)
        EXPECT_EQ(SettingsTexts::ReadText(r.kind, Z_String("t%u", r.text)), r.value) << r.kind << " " << r.text;
    EXPECT_EQ(SettingsTexts::ReadText(SETTING_CLAN, Z_String("")), -1);
    EXPECT_EQ(SettingsTexts::ReadCombo(SETTING_CLAN, nullptr), -1);
}

TEST_F(SettingsTextsTest, CombosShowAValueByItsTextAndTheRandomClanByItsOwn)
{
    Z_ComboBox combo;
    ASSERT_TRUE(SettingsTexts::FillCombo(SETTING_CLAN, &combo, true));
    SettingsTexts::SelectInCombo(SETTING_CLAN, &combo, 3);
    EXPECT_EQ(SettingsTexts::ReadCombo(SETTING_CLAN, &combo), 3);
    // The same clan 3 is passed, but the last argument makes the box show text 277 instead of clan
    // 3's "t69". It then reads as -1, so a random choice can't be taken for a fixed clan.
    SettingsTexts::SelectInCombo(SETTING_CLAN, &combo, 3, true);
    EXPECT_EQ(combo.GetShownText().GetText().GetUtf8(), "t277");
    EXPECT_EQ(SettingsTexts::ReadCombo(SETTING_CLAN, &combo), -1);
    // Clan 4 has no text, so no row can stand for it and the box reads as -1.
    SettingsTexts::SelectInCombo(SETTING_CLAN, &combo, 4);
    EXPECT_EQ(SettingsTexts::ReadCombo(SETTING_CLAN, &combo), -1);

    ASSERT_TRUE(SettingsTexts::FillCombo(SETTING_ARMY_SIZE, &combo));
    for (int32_t v = 0; v < 4; ++v) {
        SettingsTexts::SelectInCombo(SETTING_ARMY_SIZE, &combo, v);
        EXPECT_EQ(SettingsTexts::ReadCombo(SETTING_ARMY_SIZE, &combo), v);
    }
}

TEST_F(SettingsTextsTest, ColourCombosHoldEightSwatchRows)
{
    Z_ComboBox combo;
    EXPECT_FALSE(SettingsTexts::FillColorCombo(nullptr));
    ASSERT_TRUE(SettingsTexts::FillColorCombo(&combo));
    EXPECT_EQ(combo.GetList().GetRowCount(), 8u);
    for (int32_t v : {0, 5, 7}) {
        SettingsTexts::SelectColor(&combo, v);
        EXPECT_EQ(SettingsTexts::ReadColor(&combo), v);
    }
    // 8 is the first value past the last row. The box still holds 7 from the loop above, so -1
    // here shows that a value out of range clears the choice rather than keeping the old one.
    for (int32_t v : {8, -1}) {
        SettingsTexts::SelectColor(&combo, v);
        EXPECT_EQ(combo.GetChosenIndex(), -1) << v;
        EXPECT_EQ(SettingsTexts::ReadColor(&combo), -1) << v;
    }
    EXPECT_EQ(SettingsTexts::Swatch().GetLength(), 6u);
}

// Before any game has prepared the team colours, the box shows the chosen
// swatch in the game data's colour of that row (not in its plain text
// colour), and so does a label showing a player's colour.
TEST_F(SettingsTextsTest, TheBoxShowsTheChosenSwatchInTheRowsColour)
{
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompile({{"Data_TeamColors", "row 0 C1=0.15 C2=0.35 C3=0.9\nrow 1 C1=0.85 C2=0.15 C3=0.1\n"}},
                           image, error))
        << error;
    // Data left by an earlier test is dropped before loading. The image stays alive until the Free
    // at the end, so nothing here hangs on whether the loader copies it.
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    Z_ComboBox combo;
    // White differs clearly from both rows: a box that fell back to its plain text colour would
    // show green as 1.0 where row 1 expects 0.15.
    combo.SetTextColor(Z_Color(1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(SettingsTexts::FillColorCombo(&combo));
    const struct
    {
        int32_t value;
        float r, g, b;
    } cases[] = {{1, 0.85f, 0.15f, 0.1f}, {0, 0.15f, 0.35f, 0.9f}};
    for (const auto& c : cases) {
        SettingsTexts::SelectColor(&combo, c.value);
        const Z_Color& shown = combo.GetShownText().GetColor();
        EXPECT_NEAR(shown.r, c.r, 0.01f) << c.value;
        EXPECT_NEAR(shown.g, c.g, 0.01f) << c.value;
        EXPECT_NEAR(shown.b, c.b, 0.01f) << c.value;
        // Another player's colour, shown in a label.
        Z_Label label;
        // Red and blue are enough to tell the two rows apart: 0.85 and 0.1 for row 1, 0.15 and 0.9
        // for row 0.
        SettingsTexts::ShowColorInLabel(&label, c.value);
        EXPECT_NEAR(label.GetTextColor().r, c.r, 0.01f) << c.value;
        EXPECT_NEAR(label.GetTextColor().b, c.b, 0.01f) << c.value;
    }
    gDatLoader.Free();
}

}  // namespace
