// The game settings as the set-up screens show them: a value is never kept
// in a control; the control shows the value's text from the front end's text
// table, and the value is read back by comparing the shown text with the
// texts of every value, in table order (first match). Also the colour
// swatches of the colour combos.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Z_ComboBox;
class Z_Label;
struct Z_TextTable;

enum SettingKind : int32_t {
    SETTING_SLOT_LEVEL,
    SETTING_CLAN,
    SETTING_CHAT_RECIPIENTS,
    SETTING_ARMY_SIZE,
    SETTING_RESOURCES,
    SETTING_HORSES,
    SETTING_PEASANT_CAP,
    SETTING_RICE_REGROW,
    SETTING_YIN_YANG,
    SETTING_MATCH_TYPE,
    // The match type's second text (in-game panels).
    SETTING_MATCH_TYPE_SECOND,
    SETTING_KIND_COUNT,
};

// The text of a clan chosen at random.
constexpr uint32_t TEXT_RANDOM = 277;
// Player colours a colour combo offers.
constexpr int32_t SETTING_COLOR_COUNT = 8;

class SettingsTexts
{
public:
    // The table the texts come from: the front end's text table unless a
    // caller (tests, tools) sets its own (null: back to the front end's).
    static void SetTextTable(const Z_TextTable* table);
    static const Z_TextTable* GetTextTable();
    // A text of the table by id; empty when it has none.
    static Z_String Text(uint32_t id);

    // The value's text; false and an empty out for a value outside the
    // setting's table.
    static bool GetText(SettingKind kind, int32_t value, Z_String& out);
    // The value whose text is the given one; -1 when none is.
    static int32_t ReadText(SettingKind kind, const Z_String& shown);
    // Selects the row showing the value's text (a random clan: the random
    // text); a missing combo is ignored.
    static void SelectInCombo(SettingKind kind, Z_ComboBox* combo, int32_t value, bool randomMark = false);
    // The value of the combo's shown text; -1 when none matches or the combo
    // is missing.
    static int32_t ReadCombo(SettingKind kind, const Z_ComboBox* combo);
    // Fills a combo with every value's text in table order (the clan also
    // gets the random text last); false for a missing combo.
    static bool FillCombo(SettingKind kind, Z_ComboBox* combo, bool withRandom = false);
    // The label shows the value's text (empty for a value outside the table).
    static void ShowInLabel(SettingKind kind, Z_Label* label, int32_t value);

    // Six full blocks: the text every colour row shows.
    static const Z_String& Swatch();
    // Clears the combo and adds eight swatch rows, row i drawn in player
    // colour i; false for a missing combo.
    static bool FillColorCombo(Z_ComboBox* combo);
    // Selects row 0..7; any other value selects no row.
    static void SelectColor(Z_ComboBox* combo, int32_t value);
    // The selected row 0..7; -1 when the shown text is not the swatch, or
    // the row is outside 0..7, or the combo is missing.
    static int32_t ReadColor(const Z_ComboBox* combo);
    // The swatch in the colour of the value.
    static void ShowColorInLabel(Z_Label* label, int32_t value);
};
