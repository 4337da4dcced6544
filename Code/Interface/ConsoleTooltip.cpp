// Composing and laying out the console's tooltip (Console::BuildTooltip and
// its helpers) and the tooltip kind the world cursor gives.
#include "Interface/ConsoleTooltip.h"

#include <algorithm>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/UnitPrice.h"
#include "Data/DatLoader.h"
#include "Interface/ConsoleControls.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyMap.h"
#include "Interface/SelectionManager.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "gui/Z_Tooltip.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Composing appends to these boxes and the layout reads them. BuildTooltip empties them before it
// composes, so the lines stay readable until the next build.
std::vector<ConsoleTooltipLine> sBoxes[TOOLTIP_BOX_COUNT];
size_t sLongestLabel = 0;

// The designed geometry of the four boxes, taken from the elements the
// first time a console screen's tooltip is built.
struct BoxDesign
{
    // The element the numbers were copied from. A different pointer in the frame slot makes
    // TakeDesign copy again.
    const Z_Tooltip* element = nullptr;
    // Kept apart from the element because LayoutTooltip moves and resizes the elements, so after
    // one layout their own position and height are no longer the designed ones.
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
BoxDesign sDesign[TOOLTIP_BOX_COUNT];

// Watchtower kinds and the building kinds a clan's tower rule lists.
constexpr int32_t kTowerKinds[4] = {13, 39, 53, 66};
// At this many buildings of the local player, BuildButtonTip shows a message in place of the
// costs.
constexpr uint32_t kBuildingLimit = 50;

// Title-only kinds: kind, tip row.
constexpr int32_t kTitleOnly[][2] = {{12, 54},  {13, 40}, {21, 98}, {22, 99}, {23, 4},  {24, 73}, {26, 38},
                                     {28, 45},  {29, 48}, {30, 51}, {31, 55}, {33, 5},  {35, 79}, {36, 81},
                                     {37, 80},  {38, 47}, {40, 46}, {41, 88}, {43, 90}, {45, 36}, {46, 28},
                                     {47, 102}, {48, 42}, {49, 43}, {50, 92}, {51, 93}, {52, 41}};

Z_String Tip(int32_t row)
{
    return ConsoleTipText(row);
}

// A text of the console text table by its own id (not through a tip row).
Z_String Text(uint32_t textId)
{
    Z_String text;
    // Without the table the text stays as constructed, and a caller still adds it as a line.
    if (Console::m_pTooltipText != nullptr)
        Z_GetText(Console::m_pTooltipText, text, textId);
    return text;
}

// With newLine false the text continues the line before it, so CountLines gives it no height. The
// line keeps normal at 1 and so takes the element's own text colour.
void Add(int32_t box, const Z_String& text, bool newLine = true)
{
    ConsoleTooltipLine l;
    l.text = text;
    l.newLine = newLine ? 1 : 0;
    sBoxes[box].push_back(l);
}

// Clearing normal is what makes Fill use the colour given here; a colour set without it would be
// ignored.
void AddColoured(int32_t box, const Z_String& text, const Z_Color& colour, bool newLine = true)
{
    ConsoleTooltipLine l;
    l.text = text;
    l.colour = colour;
    l.normal = 0;
    l.newLine = newLine ? 1 : 0;
    sBoxes[box].push_back(l);
}

// Appends and does not replace, so two calls give two title lines, such as a unit's name and then
// the reason it cannot be called.
void Title(int32_t tipRow)
{
    Add(TOOLTIP_BOX_TITLE, Tip(tipRow));
}

void Description(int32_t tipRow)
{
    Add(TOOLTIP_BOX_DESCRIPTION, Tip(tipRow));
}

// Starts at the labels so that the title lines already added survive. Callers return straight
// after it, which leaves a tooltip of the title alone.
void BoxesOff()
{
    for (int32_t b = TOOLTIP_BOX_LABELS; b < TOOLTIP_BOX_COUNT; ++b)
        sBoxes[b].clear();
}

// The id of the control is its row number in the controls table. Null comes back for no control or
// when the game data is not loaded, and callers then add no text from the row.
const DatControlsRow* ControlRow(const Z_Control* c)
{
    if (c == nullptr || !gDatLoader.IsLoaded())
        return nullptr;
    return static_cast<const DatControlsRow*>(gDatLoader.FindRow(DAT_Controls, static_cast<int32_t>(c->GetId())));
}

// Gives -1 when the local player has no slot in the game setup; callers must check before using it
// as a table row.
int32_t LocalClan()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    return local >= 0 && local < static_cast<int32_t>(GAME_SETUP_SLOTS)
               ? static_cast<int32_t>(gGameSetup.m_Slots[local].m_Clan)
               : -1;
}

// A value against what the player holds: its colour, or red with the
// shortfall after it.
void AddValue(uint32_t cost, uint32_t held, const Z_Color& colour)
{
    // Holding exactly the cost is enough. A cost of 50 against 30 held gives "50" and "(-20)",
    // both red; the subtraction cannot wrap because held is smaller here.
    if (held < cost) {
        AddColoured(TOOLTIP_BOX_VALUES, Z_String(cost), TOOLTIP_SHORT);
        // Continues the cost's line, so the values box keeps one line for each label beside it.
        AddColoured(TOOLTIP_BOX_VALUES, Z_String("(-%u)", cost - held), TOOLTIP_SHORT, false);
    } else {
        AddColoured(TOOLTIP_BOX_VALUES, Z_String(cost), colour);
    }
}

// A negative amount counts as none. A plain cast would turn -1 into 4294967295 and make it look
// like an enormous holding or price.
uint32_t Held(int32_t value)
{
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

// A watchtower's build tip: how many more towers the player may build and
// the buildings of the clan that would allow more, red when none is left.
void TowerLines(int32_t local, int32_t kind)
{
    const int32_t further = BuildingManager::GetRemainingKindAllowance(local, kind);
    Add(TOOLTIP_BOX_DESCRIPTION, Tip(67) + Z_String(" %d", further));
    std::vector<int32_t> granting;
    BuildingManager::ListGrantingKinds(local, kind, granting);
    // Without a building that would allow more, the tip ends after the number of towers left.
    if (granting.empty())
        return;
    // One choice colours the heading and every name alike: the normal text colour while towers are
    // left, red at 0.
    const auto line = [further](const Z_String& text) {
        if (further != 0)
            Add(TOOLTIP_BOX_DESCRIPTION, text);
        else
            AddColoured(TOOLTIP_BOX_DESCRIPTION, text, TOOLTIP_SHORT);
    };
    line(Tip(further != 0 ? 59 : 78));
    for (size_t i = 0; i < granting.size(); ++i) {
        Z_String name = Tip(BuildingNameTip(granting[i]));
        // The joining word of row 68 follows each name except the last, so a single name stands
        // alone.
        if (i + 1 < granting.size())
            name += Z_String(" ") + Tip(68);
        line(name);
    }
}

// The three prices of a unit kind; the points against yin or yang.
void UnitCosts(int32_t unitKind, bool pointsAreYin)
{
    // Negative prices become 0 here, and ShowCosts leaves out a third cost of 0. The flag is
    // turned round because ShowCosts asks whether the points are yang.
    const UnitPrice p = UnitPrice::Plain(unitKind, LocalClan());
    Console::ShowCosts(Held(p.rice), Held(p.water), Held(p.points), pointsAreYin ? 0 : 1);
}

// Tip rows of the gear a unit carries (null without one).
const DatBattleGearRow* CarriedGear(const Unit* u)
{
    // Accepts a null unit, so callers can pass the result of a failed cast or an empty selection
    // directly.
    const BattleGearItem* gear = u != nullptr ? u->GetBattleGear() : nullptr;
    return gear != nullptr ? ConsoleGearRow(gear->m_GearId) : nullptr;
}

void HeroSlotTip(const Z_Control* control, int32_t local)
{
    if (control == nullptr)
        return;
    // The slots' controls are numbered from 67, so id 69 is slot 2.
    const int32_t slot = static_cast<int32_t>(control->GetId()) - 67;
    const int32_t hero = KeepManager::GetHeroSlotType(local, slot);
    if (hero < 0)
        return;
    Title(UnitNameTip(hero));
    // A hero already requested shows its name and row 50, and returns before any cost is added.
    if (KeepManager::IsHeroRequested(local, slot)) {
        Title(50);
        BoxesOff();
        return;
    }
    UnitCosts(hero, UnitPrice::PaysInYin(LocalClan()) != 0);
    // While an absent hero is still recharging, row 52 goes ahead of the hero's own description.
    // The costs above stay visible.
    if (!KeepManager::IsHeroPresent(local, slot) && KeepManager::GetHeroRechargeProgress(slot) < 1.0f) {
        Description(52);
        Add(TOOLTIP_BOX_DESCRIPTION, Z_String(""));
    }
    Description(UnitDescriptionTip(hero));
}

void CryptTip(const Z_Control* control, int32_t local)
{
    if (control == nullptr)
        return;
    // The controls are numbered from 510 and the unit kinds from 31, so id 512 gives k = 2 and
    // unit kind 33.
    const int32_t k = static_cast<int32_t>(control->GetId()) - 510;
    Title(UnitNameTip(31 + k));
    if (CrypManager::HasLiveUnit(local, k) || CrypManager::IsRequested(k)) {
        Title(6);
        BoxesOff();
        return;
    }
    // The points are taken as yin whatever the clan, unlike the hero slots and the keep button,
    // which ask UnitPrice.
    UnitCosts(31 + k, true);
}

// One flag of the player picks both the unit kind (66 or 68) and the row shown at the limit (58 or
// 66). Reaching the limit adds that row but keeps the costs.
void KeepButtonTip(int32_t local)
{
    const bool flag = KeepManager::GetMonkNinja(local) != 0;
    const int32_t kind = flag ? 66 : 68;
    Title(UnitNameTip(kind));
    UnitCosts(kind, UnitPrice::PaysInYin(LocalClan()) != 0);
    if (!KeepManager::IsKeepUnitBelowLimit(local))
        Description(flag ? 58 : 66);
}

void BuyPointTip()
{
    const DatClansRow* clan = LocalClan() >= 0 && gDatLoader.IsLoaded()
                                  ? static_cast<const DatClansRow*>(gDatLoader.FindRow(DAT_Clans, LocalClan()))
                                  : nullptr;
    Title(clan != nullptr && clan->c26 != 0 ? 24 : 23);
    // The price goes in as rice. Water is still listed, at 0, while the third cost is left out
    // because it is 0.
    Console::ShowCosts(ConsolePointPrice(), 0, 0, 0);
}

// A unit resting over a building it may enter: what the building would do
// with it.
void VisitTip()
{
    Unit* u = Console::m_pTooltipObject != nullptr ? dynamic_cast<Unit*>(Console::m_pTooltipObject) : nullptr;
    Building* b = Console::m_pTooltipObject2 != nullptr ? dynamic_cast<Building*>(Console::m_pTooltipObject2) : nullptr;
    // A cast gives null when the tooltip's object is of another type. Dead units and buildings get
    // no text either.
    if (u == nullptr || b == nullptr || u->IsDead() || b->IsDead())
        return;
    const int32_t kind = b->GetKind();
    // The first answer that fits wins: training, then learning gear, then refusal, then the plain
    // building tip. Changing the order changes what is shown where several apply.
    if (b->GetTrainingResult(u->GetKindId()) != -1) {
        Console::ShowTrainingTip(u->GetKindId(), kind);
        return;
    }
    if (u->CanAcquireGearAt(kind)) {
        Console::ShowLearningTip(u->GetGearOfferedBy(kind), kind);
        return;
    }
    // Nothing has been added by this point, so a refused visitor leaves even the title without
    // text.
    if (!b->AcceptsVisitor(u)) {
        BoxesOff();
        return;
    }
    Console::ShowBuildingTip(kind);
}

// The gathering cursor's line by the first selected unit.
int32_t GatherTip()
{
    const Unit* u = SelectionManager::GetSelectedCount() > 0 ? SelectionManager::GetSelectedUnit(0) : nullptr;
    if (u == nullptr || !IsPeasantType(u))
        return 84;
    const auto* row = gDatLoader.IsLoaded()
                          ? static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, u->GetKindId()))
                          : nullptr;
    return row != nullptr && row->c2 == 5 ? 39 : 44;
}

void BuildButtonTip(const Z_Control* control)
{
    const DatControlsRow* c = ControlRow(control);
    if (c == nullptr)
        return;
    const int32_t kind = static_cast<int32_t>(c->c2);
    Title(static_cast<int32_t>(c->c3));
    const int32_t local = PlayerManager::GetLocalPlayer();
    // The player's total is checked before anything about this kind, so at 50 buildings the limit
    // message replaces costs and requirements alike.
    if (BuildingManager::GetPlayerBuildingCount(local) >= kBuildingLimit) {
        Add(TOOLTIP_BOX_TITLE, Text(651));
        BoxesOff();
        return;
    }
    const DatBuildingsRow* b = ConsoleBuildingRow(kind);
    if (b == nullptr)
        return;
    // A kind that may stand only once also counts while it is under construction, otherwise a
    // second one would be offered before the first is finished.
    if (BuildingIsSingle(kind) &&
        (BuildingManager::HasKind(local, kind) || BuildingManager::IsKindUnderConstruction(local, kind))) {
        Title(7);
        BoxesOff();
        return;
    }
    Console::ShowCosts(b->c25 > 0 ? static_cast<uint32_t>(b->c25) : 0u, b->c26 > 0 ? static_cast<uint32_t>(b->c26) : 0u,
                       0, 0);
    // Towers return here, so they show their allowance and not the requirements of the tech tree.
    if (std::find(std::begin(kTowerKinds), std::end(kTowerKinds), kind) != std::end(kTowerKinds)) {
        TowerLines(local, kind);
        return;
    }
    const auto* tree = static_cast<const DatBuildingTechTreeRow*>(gDatLoader.FindRow(DAT_BuildingTechTree, kind));
    if (tree == nullptr)
        return;
    std::vector<int32_t> required;
    // The first -1 ends the list and later columns are not read: 10, 35, -1, -1 gives two
    // requirements.
    for (int32_t r : {tree->c1, tree->c2, tree->c3, tree->c4}) {
        if (r == -1)
            break;
        required.push_back(r);
    }
    if (required.empty())
        return;
    Description(78);
    // Each requirement has its own line, with a comma after all but the last. Those the player
    // lacks are red, so with the second of two missing only that one is red.
    for (size_t i = 0; i < required.size(); ++i) {
        Z_String name = Tip(BuildingNameTip(required[i]));
        if (i + 1 < required.size())
            name += ",";
        if (BuildingManager::HasKind(local, required[i]))
            Add(TOOLTIP_BOX_DESCRIPTION, name);
        else
            AddColoured(TOOLTIP_BOX_DESCRIPTION, name, TOOLTIP_SHORT);
    }
}

void TechniqueTip(const Z_Control* control)
{
    const DatControlsRow* c = ControlRow(control);
    if (c == nullptr)
        return;
    // Added before the technique is looked up, so a control without a technique row still gets its
    // name and description, just no cost.
    Title(static_cast<int32_t>(c->c3));
    const int32_t technique = ControlTechnique(control);
    const auto* t = technique >= 0 && gDatLoader.IsLoaded()
                        ? static_cast<const DatTechniquesRow*>(gDatLoader.FindRow(DAT_Techniques, technique))
                        : nullptr;
    if (t != nullptr)
        Console::ShowPointCost(t->c2, t->c1 == 1 ? 1 : 0);
    Description(static_cast<int32_t>(c->c4));
}

// The key names of the commands that some control tips end with.
void AddKeyLine(uint32_t controlId)
{
    // The two arrays are read in step: control 66 belongs to command 59. An id that is not listed
    // adds nothing, and a new entry needs both arrays and the loop bound changed.
    const uint32_t controls[6] = {59, 63, 66, 75, 98, 99};
    const uint32_t commands[6] = {34, 48, 59, 76, 128, 130};
    for (int i = 0; i < 6; ++i)
        if (controls[i] == controlId) {
            Z_String key;
            KeyMap::GetBindingText(key, static_cast<int32_t>(commands[i]));
            Add(TOOLTIP_BOX_TITLE, Tip(241) + key);
        }
}

// A kind with its own case fills the boxes and returns; one without falls through to the
// title-only table at the end. A kind in neither leaves the boxes empty.
void Compose()
{
    const int32_t kind = Console::m_TooltipKind;
    const Z_Control* control = Console::m_pTooltipControl;
    const int32_t local = PlayerManager::GetLocalPlayer();
    switch (kind) {
    case 1: {
        const DatControlsRow* c = ControlRow(control);
        if (c == nullptr || InterfaceManager::IsHudHidden())
            return;
        Title(static_cast<int32_t>(c->c3));
        AddKeyLine(control->GetId());
        return;
    }
    case 2:
        BuildButtonTip(control);
        return;
    case 3:
        TechniqueTip(control);
        return;
    case 5:
    case 19: {
        const DatControlsRow* c = ControlRow(control);
        // Only kind 19 is silenced by a hidden HUD; kind 5 shares the text but still shows.
        if (c == nullptr || (kind == 19 && InterfaceManager::IsHudHidden()))
            return;
        Title(static_cast<int32_t>(c->c3));
        Title(static_cast<int32_t>(c->c4));
        return;
    }
    case 14:
        // The yin total is preferred, and yang is shown only when yin is 0, even if yang is 0 too.
        if (Console::m_YinShown != 0)
            Console::ShowPointTotal(0, Console::m_YinShown);
        else
            Console::ShowPointTotal(1, Console::m_YangShown);
        return;
    case 17: {
        const DatControlsRow* c = ControlRow(control);
        // A disabled control shows row 53 in place of its own title, and this needs no controls
        // row.
        if (control != nullptr && control->IsDisabled())
            Title(53);
        else if (c != nullptr)
            Title(static_cast<int32_t>(c->c3));
        return;
    }
    case 27: {
        const Building* b =
            Console::m_pTooltipObject != nullptr ? dynamic_cast<const Building*>(Console::m_pTooltipObject) : nullptr;
        if (b == nullptr)
            return;
        const DatBuildingsRow* row = ConsoleBuildingRow(b->GetKind());
        if (row == nullptr)
            return;
        Title(BuildingNameTip(b->GetKind()));
        Description(static_cast<int32_t>(row->c56));
        return;
    }
    case 4: {
        const DatBattleGearRow* gear = CarriedGear(
            Console::m_pTooltipObject != nullptr ? dynamic_cast<const Unit*>(Console::m_pTooltipObject) : nullptr);
        if (gear != nullptr) {
            Title(GearTitleTip(gear));
            Description(GearDescriptionTip(gear));
        }
        return;
    }
    case 6: {
        if (control == nullptr)
            return;
        // Turns a portrait's control into a place in the whole selection. With m_GridFirst at 8,
        // id 732 gives 732 - 730 + 8 = 10.
        const uint32_t at = static_cast<uint32_t>(control->GetId()) - 730u + Console::m_GridFirst;
        const DatBattleGearRow* gear =
            CarriedGear(at < SelectionManager::GetSelectedCount() ? SelectionManager::GetSelectedUnit(at) : nullptr);
        if (gear != nullptr) {
            Title(GearTitleTip(gear));
            Description(GearDescriptionTip(gear));
        }
        return;
    }
    case 7: {
        // An active grid portrait: the name of the slot's unit kind.
        if (control == nullptr || (control->GetFlags() & ZCF_ACTIVE) == 0)
            return;
        // An id below 702 wraps to a huge number and fails the comparison with GRID_SLOTS, so no
        // separate lower check is needed.
        const uint32_t slot = static_cast<uint32_t>(control->GetId()) - 702u;
        if (slot < Console::GRID_SLOTS && Console::m_Grid[slot].kind >= 0)
            Title(UnitNameTip(Console::m_Grid[slot].kind));
        return;
    }
    case 8:
        HeroSlotTip(control, local);
        return;
    case 9:
        CryptTip(control, local);
        return;
    case 10:
        KeepButtonTip(local);
        return;
    case 18:
        BuyPointTip();
        return;
    case 20:
        VisitTip();
        return;
    case 25: {
        Title(30);
        const Unit* u = SelectionManager::GetSelectedCount() > 0 ? SelectionManager::GetSelectedUnit(0) : nullptr;
        // The title stands in any case; the two description lines need a first selected unit that
        // has an ability of type 6.
        if (const DatBattleGearRow* gear = u != nullptr ? u->FindAbilityOfType(6) : nullptr) {
            Description(GearTitleTip(gear));
            Description(GearDescriptionTip(gear));
        }
        return;
    }
    case 39:
        Title(GatherTip());
        return;
    case 34: {
        const Building* b =
            Console::m_pTooltipObject2 != nullptr ? dynamic_cast<const Building*>(Console::m_pTooltipObject2) : nullptr;
        Title(b != nullptr && b->IsUnderConstruction() ? 29 : 75);
        return;
    }
    case 42: {
        const int32_t clan = LocalClan();
        Title(clan == 2 ? 32 : (clan == 5 ? 39 : 89));
        return;
    }
    case 44: {
        const int32_t clan = LocalClan();
        // The building that decides the row, by clan. Clan 3 gets row 91 with building 35 and row
        // 76 without it; a clan not named here has -1 and always gets row 76.
        const int32_t building = clan == 0 ? 10 : clan == 2 ? 49 : clan == 3 ? 35 : clan == 5 ? 68 : -1;
        if (building >= 0 && BuildingManager::HasKind(local, building))
            Title(clan == 5 ? 39 : 91);
        else
            Title(clan == 5 ? 77 : 76);
        return;
    }
    default:
        break;
    }
    for (const auto& t : kTitleOnly)
        if (t[0] == kind)
            Title(t[1]);
}

float LineHeight(const Z_Tooltip* t)
{
    return t->m_TextSize;
}

void TakeDesign()
{
    for (int32_t b = 0; b < TOOLTIP_BOX_COUNT; ++b) {
        const Z_Tooltip* t = Console::m_TooltipFrame[b];
        // Copied once for each element. Copying again after a layout would take the moved box for
        // the design, and the tooltip would drift.
        if (t == nullptr || sDesign[b].element == t)
            continue;
        sDesign[b].element = t;
        sDesign[b].x = t->m_X;
        sDesign[b].y = t->m_Y;
        sDesign[b].width = t->m_Width;
        sDesign[b].height = t->m_Height;
    }
}

// The composed lines into the element, in its own text style.
void Fill(Z_Tooltip* t, const std::vector<ConsoleTooltipLine>& lines)
{
    // Clearing comes first, so a box with no lines also empties its element of the previous
    // tooltip's text.
    t->ClearLines();
    for (const ConsoleTooltipLine& l : lines) {
        Z_TextElement e;
        e.SetFontFamily(t->m_Family);
        e.SetSize(t->m_TextSize);
        e.SetColor(l.normal ? t->m_TextColor : l.colour);
        e.SetText(l.text);
        t->AddLineElement(e, static_cast<uint32_t>(l.newLine));
    }
}

// Counts the entries that begin a line. A red "50" followed by its "(-20)" is two entries but one
// line of height.
uint32_t CountLines(const std::vector<ConsoleTooltipLine>& lines)
{
    uint32_t n = 0;
    for (const ConsoleTooltipLine& l : lines)
        n += l.newLine ? 1u : 0u;
    return n;
}

}  // namespace

// The reference is to the live box, so its contents change with the next BuildTooltip. An index
// out of range gives a shared empty list.
const std::vector<ConsoleTooltipLine>& GetConsoleTooltipBox(int32_t box)
{
    static const std::vector<ConsoleTooltipLine> none;
    return box >= 0 && box < TOOLTIP_BOX_COUNT ? sBoxes[box] : none;
}

// Returns -1 to leave the kind alone and 0 to take the tooltip away. Callers must keep the two
// apart.
int32_t TooltipKindOfCursor(int32_t cursor, int32_t current)
{
    static const int32_t kMap[][2] = {{10, 25}, {11, 26}, {13, 52}, {14, 50}, {15, 48}, {16, 49}, {18, 28},
                                      {19, 29}, {20, 30}, {22, 31}, {27, 33}, {28, 34}, {29, 35}, {30, 37},
                                      {31, 36}, {32, 38}, {33, 39}, {42, 40}, {44, 41}, {45, 42}, {46, 43},
                                      {47, 44}, {50, 45}, {51, 46}, {52, 47}};
    if (cursor >= 1 && cursor <= 4)
        return 23;
    if (cursor >= 5 && cursor <= 8)
        return 24;
    for (const auto& m : kMap)
        if (m[0] == cursor)
            return m[1];
    if (cursor == 0 || cursor == 12 || cursor == 17 || cursor == 21 || cursor == 48)
        return -1;
    if (cursor == 9 || (cursor >= 23 && cursor <= 26) || cursor == 43 || cursor == 49 || cursor >= 53)
        return 0;
    // Reached by cursors 34 to 41 and negative ones. They drop the tooltip, except that kind 27 is
    // left standing.
    return current == 27 ? -1 : 0;
}

void Console::SetCursorTooltip()
{
    const int32_t kind = m_TooltipKind;
    // These kinds are not the cursor's to change, so hovering leaves them alone. Others, such as 4
    // or 20, may be replaced.
    if (kind == 1 || kind == 2 || kind == 3 || (kind >= 5 && kind <= 11) || (kind >= 14 && kind <= 19))
        return;
    const int32_t next = TooltipKindOfCursor(InterfaceMouse::GetHoverCursor(), kind);
    if (next >= 0)
        SetTooltip(next, nullptr);
}

void Console::RefreshTooltip()
{
    SetCursorTooltip();
}

// Labels and values must be added in the same order and number, since the two boxes are laid side
// by side and match line by line. Rice and water are listed even at 0, the third cost only above
// it.
void Console::ShowCosts(uint32_t rice, uint32_t water, uint32_t third, int32_t thirdIsYang)
{
    Add(TOOLTIP_BOX_LABELS, Tip(82));
    Add(TOOLTIP_BOX_LABELS, Tip(101));
    if (third != 0)
        Add(TOOLTIP_BOX_LABELS, Tip(thirdIsYang ? 104 : 107));
    sLongestLabel = 0;
    for (const ConsoleTooltipLine& l : sBoxes[TOOLTIP_BOX_LABELS])
        sLongestLabel = std::max<size_t>(sLongestLabel, l.text.GetLength());
    AddValue(rice, Held(m_LastRice), TOOLTIP_RICE);
    AddValue(water, Held(m_LastWater), TOOLTIP_WATER);
    if (third != 0)
        AddValue(third, thirdIsYang ? m_YangShown : m_YinShown, TOOLTIP_POINTS);
}

// Kind 1 is yang and anything else yin; the same choice picks the label and the holding the cost
// is compared with.
void Console::ShowPointCost(uint32_t cost, int32_t kind)
{
    Add(TOOLTIP_BOX_LABELS, Tip(kind == 1 ? 105 : 108));
    AddValue(cost, kind == 1 ? m_YangShown : m_YinShown, TOOLTIP_POINTS);
}

void Console::ShowPointTotal(int32_t kind, uint32_t value)
{
    Add(TOOLTIP_BOX_TITLE, Tip(kind == 1 ? 106 : 109) + Z_String(" %u", value));
}

void Console::ShowBuildingTip(int32_t kind)
{
    BoxesOff();
    Title(BuildingNameTip(kind));
    // Except for kinds 3, 31 and 52, the building kind is itself the tip row: kind 12 reads row
    // 12.
    Title(kind == 3 ? 33 : kind == 31 ? 34 : kind == 52 ? 35 : kind);
}

void Console::ShowTrainingTip(int32_t unitKind, int32_t buildingKind)
{
    Title(BuildingNameTip(buildingKind));
    Z_String line = Tip(96);
    // Row 96 is a sentence with a placeholder, which the unit's name replaces.
    line.Replace(Z_String("<Unit>"), Tip(UnitNameTip(unitKind)));
    Add(TOOLTIP_BOX_TITLE, line);
    const Player* player = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    // The price at the building needs the player; without one the clan's plain price stands in.
    // Points are not shown, as 0 is passed for them.
    const UnitPrice p = player != nullptr ? UnitPrice::AtBuilding(*player, unitKind, buildingKind)
                                          : UnitPrice::Plain(unitKind, LocalClan());
    ShowCosts(Held(p.rice), Held(p.water), 0, 0);
}

void Console::ShowLearningTip(const DatBattleGearRow* gear, int32_t buildingKind)
{
    // VisitTip passes on what the unit returns without checking it, so null has to be handled
    // here.
    if (gear == nullptr)
        return;
    Title(BuildingNameTip(buildingKind));
    Title(GearTitleTip(gear));
    ShowCosts(Held(gear->riceCost), Held(gear->waterCost), 0, 0);
    Description(GearDescriptionTip(gear));
}

// Clears, composes, then lays out; the layout measures what was composed. Kind 0 stops after
// clearing and leaves the elements and frame states as they were.
void Console::BuildTooltip()
{
    for (std::vector<ConsoleTooltipLine>& box : sBoxes)
        box.clear();
    if (m_TooltipKind == 0)
        return;
    Compose();
    LayoutTooltip();
    m_TooltipFrameState[TOOLTIP_BOX_TITLE] = 4;
    // The title's state is 4 after every build, but these boxes get 0 when they hold no lines.
    for (int32_t b = TOOLTIP_BOX_LABELS; b < TOOLTIP_BOX_COUNT; ++b)
        m_TooltipFrameState[b] = sBoxes[b].empty() ? 0u : 4u;
}

void Console::LayoutTooltip()
{
    // Must run before any SetPosition below, or the designed geometry of a new element would be
    // lost.
    TakeDesign();
    // Filling comes before measuring, because the values box is placed by the widest line of the
    // labels element.
    for (int32_t b = 0; b < TOOLTIP_BOX_COUNT; ++b)
        if (Z_Tooltip* t = m_TooltipFrame[b])
            Fill(t, sBoxes[b]);
    Z_Tooltip* title = m_TooltipFrame[TOOLTIP_BOX_TITLE];
    if (title == nullptr)
        return;
    // The designed bottom edge of the title stays fixed, and the boxes grow upwards from it.
    const float bottom = sDesign[TOOLTIP_BOX_TITLE].y + sDesign[TOOLTIP_BOX_TITLE].height;
    float h5 = 0.0f, h3 = 0.0f;
    if (Z_Tooltip* d = m_TooltipFrame[TOOLTIP_BOX_DESCRIPTION];
        d != nullptr && !sBoxes[TOOLTIP_BOX_DESCRIPTION].empty()) {
        // Two lines of size 12 with a margin of 4 give 2 * 12 + 2 * 4 = 32.
        h5 = static_cast<float>(CountLines(sBoxes[TOOLTIP_BOX_DESCRIPTION])) * LineHeight(d) + 2.0f * d->m_MarginY;
        d->SetPosition(sDesign[TOOLTIP_BOX_DESCRIPTION].x, bottom - h5);
        d->SetSize(d->m_Width, h5);
    }
    Z_Tooltip* labels = m_TooltipFrame[TOOLTIP_BOX_LABELS];
    Z_Tooltip* values = m_TooltipFrame[TOOLTIP_BOX_VALUES];
    if (labels != nullptr && !sBoxes[TOOLTIP_BOX_LABELS].empty()) {
        h3 = static_cast<float>(CountLines(sBoxes[TOOLTIP_BOX_LABELS])) * LineHeight(labels) + 2.0f * labels->m_MarginY;
        const float y = bottom - h5 - h3;
        labels->SetPosition(sDesign[TOOLTIP_BOX_LABELS].x, y);
        labels->SetSize(labels->m_Width, h3);
        if (values != nullptr) {
            // Starts just past the widest label, and shares the labels' top and height so that the
            // rows line up.
            values->SetPosition(sDesign[TOOLTIP_BOX_LABELS].x + labels->GetWidestLine() + 2.0f * labels->m_MarginX, y);
            values->SetSize(values->m_Width, h3);
        }
    }
    const float line = LineHeight(title);
    // The title box reaches behind the other boxes, so their heights are added to its own, and it
    // is at least three lines tall. With size 12 and margin 4, one line alone gives 20 and is
    // raised to 44; with a description of 32 it is 52.
    const float height =
        std::max(static_cast<float>(CountLines(sBoxes[TOOLTIP_BOX_TITLE])) * line + 2.0f * title->m_MarginY + h5 + h3,
                 2.0f * title->m_MarginY + 3.0f * line);
    title->SetPosition(sDesign[TOOLTIP_BOX_TITLE].x, bottom - height);
    title->SetSize(title->m_Width, height);
}
