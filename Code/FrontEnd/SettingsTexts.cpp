/*
 * Translates between setting values and the texts shown in combos and labels. Each kind has a
 * table of value and text-id pairs; filling and selecting go from value to text, and reading goes
 * back from the shown text to a value, with -1 for no match. Because reading compares texts, the
 * same text table must be in use when a combo is filled and when it is read. Colours work
 * differently: all rows share one swatch text, so the row index is the value.
 */
#include "FrontEnd/SettingsTexts.h"

#include "Data/DatLoader.h"
#include "Models/TeamColors.h"
#include "Game/GlobalObjects.h"
#include "Game/FrontEndText.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Label.h"
#include "z_standard/Z_TextTable.h"

namespace {

struct ValueText
{
    int32_t value;
    uint32_t text;
};

struct SettingTable
{
    const ValueText* rows;
    uint32_t count;
};

constexpr ValueText kSlotLevel[] = {{0, 230}, {1, 231}, {2, 232}, {3, 233}, {4, 234}};
// Read back in this order: 68, 69, 70, 71.
constexpr ValueText kClan[] = {{0, 68}, {3, 69}, {2, 70}, {5, 71}};
constexpr ValueText kChat[] = {{0, 267}, {1, 268}};
constexpr ValueText kArmySize[] = {{0, 27}, {1, 31}, {2, 29}, {3, 32}};
constexpr ValueText kResources[] = {{0, 292}, {1, 28}, {2, 29}, {3, 30}};
constexpr ValueText kHorses[] = {{0, 27}, {1, 28}, {2, 29}, {3, 30}};
constexpr ValueText kPeasantCap[] = {{0, 28}, {1, 29}, {2, 30}};
constexpr ValueText kRiceRegrow[] = {{0, 27}, {1, 33}, {2, 34}, {3, 35}};
constexpr ValueText kYinYang[] = {{0, 33}, {1, 34}, {2, 35}};
constexpr ValueText kMatchType[] = {{0, 153}, {1, 154}, {2, 286}, {3, 287}};
constexpr ValueText kMatchTypeSecond[] = {{0, 227}, {1, 228}, {2, 290}, {3, 291}};

template <uint32_t N>
constexpr SettingTable Table(const ValueText (&rows)[N])
{
    return {rows, N};
}

// Indexed by SettingKind, so the entries must stay in the enum's order; a swapped pair would still
// compile and show one setting's texts for another.
constexpr SettingTable kTables[SETTING_KIND_COUNT] = {
    Table(kSlotLevel),  Table(kClan),       Table(kChat),    Table(kArmySize),  Table(kResources),       Table(kHorses),
    Table(kPeasantCap), Table(kRiceRegrow), Table(kYinYang), Table(kMatchType), Table(kMatchTypeSecond),
};

// Display order of the clan rows: 0, 2, 3, 5.
constexpr int32_t kClanRows[] = {0, 2, 3, 5};

// Borrowed, not owned: the table must outlive its use here. Null means the front end's table.
const Z_TextTable* sTable = nullptr;

const SettingTable* TableOf(SettingKind kind)
{
    return kind >= 0 && kind < SETTING_KIND_COUNT ? &kTables[kind] : nullptr;
}

Z_String ShownText(const Z_ComboBox* combo)
{
    return combo->GetShownText().GetText();
}

}  // namespace

void SettingsTexts::SetTextTable(const Z_TextTable* table)
{
    sTable = table;
}

const Z_TextTable* SettingsTexts::GetTextTable()
{
    return sTable != nullptr ? sTable : Z_GetTextTable(gFrontEndText);
}

Z_String SettingsTexts::Text(uint32_t id)
{
    Z_String out;
    Z_GetText(GetTextTable(), out, id);
    return out;
}

bool SettingsTexts::GetText(SettingKind kind, int32_t value, Z_String& out)
{
    // Emptied first, so a caller that ignores the result shows no text instead of a stale one.
    out.Empty();
    const SettingTable* table = TableOf(kind);
    if (table == nullptr)
        return false;
    for (uint32_t i = 0; i < table->count; ++i)
        if (table->rows[i].value == value) {
            out = Text(table->rows[i].text);
            return true;
        }
    return false;
}

int32_t SettingsTexts::ReadText(SettingKind kind, const Z_String& shown)
{
    // An empty text (no row shown, or a text the table lacks) is no value.
    const SettingTable* table = TableOf(kind);
    if (table == nullptr || shown.IsEmpty())
        return -1;
    // Rows with equal texts give the first one's value. With distinct texts, the clan's text 71
    // gives 5, while the random text 277 is in no row and gives -1.
    for (uint32_t i = 0; i < table->count; ++i)
        if (Text(table->rows[i].text) == shown)
            return table->rows[i].value;
    return -1;
}

void SettingsTexts::SelectInCombo(SettingKind kind, Z_ComboBox* combo, int32_t value, bool randomMark)
{
    if (combo == nullptr)
        return;
    Z_String text;
    // The random mark wins over the value, since no clan value has the random text.
    if (kind == SETTING_CLAN && randomMark)
        text = Text(TEXT_RANDOM);
    else
        GetText(kind, value, text);
    combo->SelectByText(text);
}

int32_t SettingsTexts::ReadCombo(SettingKind kind, const Z_ComboBox* combo)
{
    return combo != nullptr ? ReadText(kind, ShownText(combo)) : -1;
}

bool SettingsTexts::FillCombo(SettingKind kind, Z_ComboBox* combo, bool withRandom)
{
    const SettingTable* table = TableOf(kind);
    if (combo == nullptr || table == nullptr)
        return false;
    combo->Clear();
    Z_String text;
    if (kind == SETTING_CLAN) {
        // The rows shown run 0, 2, 3, 5, unlike the read-back order of kClan; with distinct texts
        // this changes nothing, as values are found by text, not by row.
        for (int32_t clan : kClanRows) {
            GetText(kind, clan, text);
            combo->AddItem(text, static_cast<uint32_t>(clan));
        }
        // The item's 0 is also clan 0's, so the text is what tells the two apart.
        if (withRandom)
            combo->AddItem(Text(TEXT_RANDOM), 0);
        return true;
    }
    for (uint32_t i = 0; i < table->count; ++i)
        combo->AddItem(Text(table->rows[i].text), static_cast<uint32_t>(table->rows[i].value));
    return true;
}

void SettingsTexts::ShowInLabel(SettingKind kind, Z_Label* label, int32_t value)
{
    if (label == nullptr)
        return;
    Z_String text;
    GetText(kind, value, text);
    label->SetText(text);
}

const Z_String& SettingsTexts::Swatch()
{
    static const Z_String swatch(u"\u2588\u2588\u2588\u2588\u2588\u2588");
    return swatch;
}

namespace {

// Player colour i as the game data gives it; the front end shows it before
// any game has prepared the team colours.
Z_Color PlayerColour(int32_t i)
{
    // Falls back to gTeamColors when the data has no row i.
    if (const auto* row = static_cast<const DatTeamColorsRow*>(gDatLoader.FindRow(DAT_TeamColors, i)))
        return Z_Color(row->c1, row->c2, row->c3, 1.0f);
    return gTeamColors.GetColor(i);
}

}  // namespace

bool SettingsTexts::FillColorCombo(Z_ComboBox* combo)
{
    if (combo == nullptr)
        return false;
    combo->Clear();
    for (int32_t i = 0; i < SETTING_COLOR_COUNT; ++i)
        combo->AddColoredItem(Swatch(), PlayerColour(i), static_cast<uint32_t>(i));
    // The box shows the chosen swatch in its colour, the open list every row
    // in its own.
    combo->SetUseRowColor(1, 1);
    return true;
}

void SettingsTexts::SelectColor(Z_ComboBox* combo, int32_t value)
{
    if (combo == nullptr)
        return;
    // -1 stands for no row, so an out-of-range colour is not shown as some other one.
    combo->SetSelection(value >= 0 && value < SETTING_COLOR_COUNT ? value : -1);
}

int32_t SettingsTexts::ReadColor(const Z_ComboBox* combo)
{
    // A box showing anything but the swatch has no colour chosen, whatever its row index. With the
    // swatch shown, row 3 means colour 3.
    if (combo == nullptr || !(ShownText(combo) == Swatch()))
        return -1;
    const int32_t row = combo->GetChosenIndex();
    return row >= 0 && row < SETTING_COLOR_COUNT ? row : -1;
}

void SettingsTexts::ShowColorInLabel(Z_Label* label, int32_t value)
{
    if (label == nullptr)
        return;
    label->SetText(Swatch());
    label->SetTextColor(PlayerColour(value));
}
