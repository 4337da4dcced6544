// The console's information area: the build buttons while own peasants are
// selected, the state of the selected building, the grid of up to eight
// selected units; the availability of building kinds and the placement.
#include <algorithm>
#include <string>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Data/DatLoader.h"
#include "Interface/ConsoleControls.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "gui/Z_Label.h"
#include "gui/Z_ProgressBar.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_TextTable.h"

namespace {

// A negative id stands for "no row" and gives null without a lookup, so an id of -1 read from one
// table can be passed straight on. The cast is unchecked: Row has to be the row type of the table
// that number names.
template <class Row>
const Row* FindRowOf(int number, int32_t id)
{
    return id >= 0 ? static_cast<const Row*>(gDatLoader.FindRow(number, id)) : nullptr;
}

const DatControlsRow* ControlsRow(int32_t id)
{
    return FindRowOf<DatControlsRow>(DAT_Controls, id);
}

}  // namespace

// --- Game-data fields ----------------------------------------------------------------------------

int32_t ControlBuildingKind(const Z_Control* control)
{
    // The control's id doubles as its row id in the controls table. A null control and an id
    // without a row both end as -1, which CanBuildKind refuses and the build menu skips.
    const DatControlsRow* row = control != nullptr ? ControlsRow(static_cast<int32_t>(control->GetId())) : nullptr;
    return row != nullptr ? static_cast<int32_t>(row->c2) : -1;
}

// Works from the id alone, so a technique can be looked up without a control object at hand. -1
// means no row; ShowBuildingMode relies on that to leave such a button's image untouched.
int32_t ControlTechniqueById(int32_t controlId)
{
    const DatControlsRow* row = ControlsRow(controlId);
    return row != nullptr ? row->c5 : -1;
}

int32_t ControlTechnique(const Z_Control* control)
{
    return control != nullptr ? ControlTechniqueById(static_cast<int32_t>(control->GetId())) : -1;
}

// The building getters below all go through this lookup, and each picks its own answer for a
// missing row: -1 where an id is returned, 0 for level, class and type.
const DatBuildingsRow* ConsoleBuildingRow(int32_t kind)
{
    return FindRowOf<DatBuildingsRow>(DAT_Buildings, kind);
}

int32_t BuildingNameTip(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r != nullptr ? static_cast<int32_t>(r->c55) : -1;
}

int32_t BuildingLevel(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r != nullptr ? static_cast<int32_t>(r->c62) : 0;
}

// Slots run from 0 to 2. The three columns do not lie next to each other in the row, so they are
// gathered into an array to be indexed. A cell of 0xFFFFFFFF comes out as -1 after the cast, the
// same answer as for a bad slot or kind, so a caller needs just one test for "no button".
int32_t BuildingTechniqueControl(int32_t kind, int32_t slot)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    if (r == nullptr || slot < 0 || slot > 2)
        return -1;
    const uint32_t ids[3] = {r->c79, r->c80, r->c87};
    return static_cast<int32_t>(ids[slot]);
}

int32_t BuildingClass(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r != nullptr ? static_cast<int32_t>(r->c69) : 0;
}

int32_t BuildingType(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r != nullptr ? static_cast<int32_t>(r->c57) : 0;
}

// A building docks when its row names a dock unit kind. ProducedKind makes the same test to choose
// the output column, so the two have to stay in step.
bool BuildingDocks(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r != nullptr && r->dockUnitKind != -1;
}

// Any non-empty entry in the field marks the kind as single; what the entry holds is not looked
// at.
bool BuildingIsSingle(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r != nullptr && !r->onePerPlayer.IsEmpty();
}

// A kind without a row counts as demolishable, so here the fallback is true, unlike in the two
// tests above.
bool BuildingMayBeDemolished(int32_t kind)
{
    const DatBuildingsRow* r = ConsoleBuildingRow(kind);
    return r == nullptr || r->destructible != 0;
}

int32_t UnitNameTip(int32_t unitKind)
{
    const DatUnitsRow* r = FindRowOf<DatUnitsRow>(DAT_Units, unitKind);
    return r != nullptr ? static_cast<int32_t>(r->c57) : -1;
}

int32_t UnitDescriptionTip(int32_t unitKind)
{
    const DatUnitsRow* r = FindRowOf<DatUnitsRow>(DAT_Units, unitKind);
    return r != nullptr ? static_cast<int32_t>(r->c58) : -1;
}

const DatBattleGearRow* ConsoleGearRow(int32_t gear)
{
    return FindRowOf<DatBattleGearRow>(DAT_BattleGear, gear);
}

int32_t GearTitleTip(const DatBattleGearRow* gear)
{
    return gear != nullptr ? static_cast<int32_t>(gear->c6) : -1;
}

int32_t GearDescriptionTip(const DatBattleGearRow* gear)
{
    return gear != nullptr ? static_cast<int32_t>(gear->c8) : -1;
}

// The price comes from row 0 of the world variables. Without that row the result is 0, so a caller
// cannot tell a missing price from a price of nothing.
uint32_t ConsolePointPrice()
{
    const DatWorldVariablesRow* wv = FindRowOf<DatWorldVariablesRow>(DAT_WorldVariables, 0);
    return wv != nullptr ? static_cast<uint32_t>(wv->c16) : 0u;
}

int32_t TechniqueBuilding(int32_t technique)
{
    const DatTechniquesRow* r = FindRowOf<DatTechniquesRow>(DAT_Techniques, technique);
    return r != nullptr ? static_cast<int32_t>(r->c11) : -1;
}

namespace {
// Logs the line unless it is the last one logged from the same place.
void LogWhenChanged(const Z_String& line, std::string& last)
{
    std::string text = line.GetUtf8();
    // The caller owns the remembered text, so each log place needs its own static string; sharing
    // one between two places would make them overwrite each other and log every time.
    if (text != last) {
        ShellLog(line);
        last = std::move(text);
    }
}

// The log names the places of a building's technique buttons and of the
// point-buying button, and whether each can be used now, each time that
// changes (the player's way to research, followed by the end-to-end tests).
void LogTechniqueButtons(const Building* b)
{
    // The line is built on each call and only then compared. The building appears in it by kind
    // alone, so moving between two buildings of one kind whose buttons look the same adds nothing
    // to the log.
    static std::string last;
    Z_String line = Z_String("Console technique buttons of building kind %d:", b->GetKind());
    for (Z_Control* c : Console::m_TechniqueButtons)
        if (IsActiveControl(c))
            line += Z_String(" technique %d at %s%s;", ControlTechnique(c), ConsoleControlPlace(c).GetUtf8().c_str(),
                             c->IsDisabled() ? " (not now)" : "");
    if (Z_Control* buy = Console::FindControl(49); IsActiveControl(buy))
        line += Z_String(" buy point (49) at %s%s;", ConsoleControlPlace(buy).GetUtf8().c_str(),
                         buy->IsDisabled() ? " (not now)" : "");
    LogWhenChanged(line, last);
}

// The log names the units the grid shows, each with its health as its bar
// shows it and, for a unit whose gear has an ability, the place of the
// ability button and whether it can be pressed now and is on, each time
// that changes (followed by the end-to-end tests).
void LogUnitGrid(uint32_t shown)
{
    static std::string last;
    Z_String line("Console unit grid:");
    for (uint32_t n = 0; n < shown; ++n) {
        // Slot n shows unit m_GridFirst + n of the selection, the same mapping UpdateUnitGrid uses
        // to fill the slots. The log therefore has to run before m_GridFirst moves again.
        const Unit* u = SelectionManager::GetSelectedUnit(Console::m_GridFirst + n);
        if (u == nullptr)
            break;
        const ConsoleGridSlot& g = Console::m_Grid[n];
        // Adding 0.5 before the cast rounds to the nearest percent: a health of 0.756 becomes 76.1
        // and is logged as 76.
        line += Z_String(" slot %u unit %u kind %d of player %d health %d%%", n, static_cast<uint32_t>(u->GetHandle()),
                         static_cast<int32_t>(u->GetKindId()), static_cast<int32_t>(u->GetOwner()),
                         static_cast<int32_t>(ConsoleUnitHealth(u) * 100.0f + 0.5f));
        // Gear is logged only through an active ability button. UpdateUnitGrid switches that
        // button off for units of other players, so their gear stays out of the log.
        const BattleGearItem* gear = IsActiveControl(g.ability) ? u->GetBattleGear() : nullptr;
        if (gear != nullptr && gear->m_pAbility != nullptr)
            line += Z_String(" gear %d ability %d at %s%s%s", gear->m_GearId, gear->m_pAbility->GetKind(),
                             ConsoleControlPlace(g.ability).GetUtf8().c_str(),
                             g.ability->IsDisabled() ? " (not now)" : "", gear->m_Active ? " (on)" : "");
        line += ";";
    }
    LogWhenChanged(line, last);
}
}  // namespace

// --- Shared helpers -------------------------------------------------------------------------------

Player* ConsoleLocalPlayer()
{
    return PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
}

int32_t ConsoleHutKindOfClan(int32_t clan)
{
    return ClanPeasantHutKind(clan);
}

// The bounds are stored as whole percentages and scaled to fractions; without the row they are
// 0.25 and 0.5. A value right on a bound gets the better colour: with the fallbacks 0.5 is good,
// 0.49 and 0.25 are fair, and 0.24 is poor.
Z_Color ConsoleHealthColor(float f)
{
    const DatWorldVariablesRow* wv = FindRowOf<DatWorldVariablesRow>(DAT_WorldVariables, 0);
    const float lower = wv != nullptr ? static_cast<float>(static_cast<int32_t>(wv->c11)) * 0.01f : 0.25f;
    const float upper = wv != nullptr ? static_cast<float>(static_cast<int32_t>(wv->c12)) * 0.01f : 0.5f;
    if (f >= upper)
        return COLOR_GOOD;
    if (f >= lower)
        return COLOR_FAIR;
    return COLOR_POOR;
}

// The type is checked before the cast, so a missing control or one of another type is skipped
// quietly. The colour is passed by pointer so that null can mean "keep the bar's colour", as the
// stamina bars do.
void SetBar(Z_Control* bar, float value, const Z_Color* color)
{
    if (bar == nullptr || bar->GetType() != ZCT_PROGRESSBAR)
        return;
    static_cast<Z_ProgressBar*>(bar)->SetValue(value);
    if (color != nullptr)
        bar->SetColor(*color);
}

void SetControlText(Z_Control* c, const Z_String& text)
{
    // Buttons go through the label cast as well, which counts on Z_Button being a kind of Z_Label.
    // A control type outside that family must not be added to this test.
    if (c != nullptr && (c->GetType() == ZCT_LABEL || c->GetType() == ZCT_BUTTON))
        static_cast<Z_Label*>(c)->SetText(text);
}

// If the row or the text table is missing the result is an empty string, so a label set from it
// goes blank instead of keeping the text of the last selection.
Z_String ConsoleTipText(int32_t tipRow)
{
    Z_String text;
    const DatConsoleToolTipsRow* row = FindRowOf<DatConsoleToolTipsRow>(DAT_ConsoleToolTips, tipRow);
    if (row != nullptr && Console::m_pTooltipText != nullptr)
        Z_GetText(Console::m_pTooltipText, text, row->c1);
    return text;
}

void SetControlImage(Z_Control* c, UVAnimation* image)
{
    if (c == nullptr || (c->GetType() != ZCT_LABEL && c->GetType() != ZCT_BUTTON))
        return;
    UVAnimationCache* cache = &UnitManager::GetIconCache();
    static_cast<Z_Label*>(c)->SetImage(cache, image);
    // An icon shows in its own colours, not tinted with the control's.
    if (image != nullptr)
        c->SetColor(COLOR_BUTTON_READY);
    // A button holds a separate image for its pressed state. Both are set to the same icon, or
    // pressing the button would show a different picture.
    if (c->GetType() == ZCT_BUTTON)
        static_cast<Z_Button*>(c)->SetPressedImage(cache, image);
}

// An ability that is null or has no row counts as not passive. Callers therefore have to test for
// null themselves before they offer the ability for use, as UpdateUnitGrid does.
bool GearAbilityIsPassive(const MagicAbility* ability)
{
    const DatAbilitiesRow* r = ability != nullptr ? ability->GetRow() : nullptr;
    return r != nullptr && r->c2 == 1;
}

// Current health is 16.16 fixed point while the maximum is a whole number. A stored 3276800 is 50
// points, and with a maximum of 200 the result is 0.25. A maximum of 0 gives 0 instead of a
// division by zero. Nothing is clamped here.
float ConsoleUnitHealth(const Unit* u)
{
    const int32_t max = u->GetMaxHealth();
    return max > 0 ? static_cast<float>(u->GetHealth()) * (1.0f / 65536.0f) / static_cast<float>(max) : 0.0f;
}

float ConsoleUnitStamina(const Unit* u)
{
    const int32_t max = u->GetMaxStamina();
    return max > 0 ? static_cast<float>(u->GetStamina()) * (1.0f / 65536.0f) / static_cast<float>(max) : 0.0f;
}

void SetToggled(Z_Control* c, bool on)
{
    if (c == nullptr || c->GetType() != ZCT_BUTTON)
        return;
    Z_Button* b = static_cast<Z_Button*>(c);
    // Toggle only flips the state, so the wanted state is compared first. That makes it harmless
    // to call this every frame with the same value.
    if ((b->IsToggled() != 0) != on)
        b->Toggle();
}

bool UnderDamageOverTime(const Unit* u)
{
    return u->m_DotActive != 0;
}

// The cached icon pointers are dropped together with the controls. The grid compares against them
// to decide whether an image must be set again, so a stale pointer could make a reused slot look
// up to date.
void ConsoleClearGridSlot(ConsoleGridSlot& g)
{
    g.kind = -1;
    g.icon = nullptr;
    g.abilityIcon = nullptr;
    ShowActive(g.portrait, false);
    ShowActive(g.ability, false);
    for (Z_Control* c : {g.highlight, g.number, g.health, g.stamina, g.allyFrame, g.enemyFrame})
        ShowIf(c, false);
}

void ConsoleClearGrid(uint32_t from)
{
    for (uint32_t i = from; i < Console::GRID_SLOTS; ++i)
        ConsoleClearGridSlot(Console::m_Grid[i]);
}

namespace {

bool HasHorseLink(const Unit* u)
{
    return u->GetReservedHorse() != nullptr;
}

// Portrait, health and stamina of a unit in a slot.
void ShowUnitInSlot(ConsoleGridSlot& g, const Unit* u)
{
    const int32_t kind = u->GetKindId();
    UVAnimation* icon = UnitManager::GetKindIcon(kind);
    if (g.portrait != nullptr) {
        g.kind = kind;
        // This runs every frame, so the image is set only when the icon differs from the cached
        // one or the portrait was hidden. The bars get their values below in any case, since
        // health and stamina change while the icon stays.
        if (icon != g.icon || !IsShownControl(g.portrait)) {
            g.icon = icon;
            SetControlImage(g.portrait, icon);
            ShowActive(g.portrait, true);
            ShowIf(g.health, true);
            ShowIf(g.stamina, true);
        }
    }
    const float health = ConsoleUnitHealth(u);
    // Damage over time overrides the health colour, so even a unit at full health shows as
    // afflicted; the length of the bar still gives the true value.
    const Z_Color healthColor = UnderDamageOverTime(u) ? COLOR_AFFLICTED : ConsoleHealthColor(health);
    SetBar(g.health, health, &healthColor);
    SetBar(g.stamina, ConsoleUnitStamina(u), nullptr);
}

// The building's unit kind that its first training pair produces.
int32_t ProducedKind(const Building* b)
{
    const DatBuildingsRow* r = b->GetRow();
    if (r == nullptr)
        return -1;
    // Buildings that dock a unit produce their batch output, the others the output of the first
    // training pair.
    return r->dockUnitKind != -1 ? r->batchOutput : r->trainOutput0;
}

// Shows at most one job at a time on shared controls. The job found picks the icons, the bar
// colour and the id of the cancel button; the block at the end then sets the visibility of all of
// them, whichever job was found.
void ShowTrainingDisplay(Building* b)
{
    Z_Control* bar = Console::FindControl(165);
    Z_Control* unitIcon = Console::FindControl(44);
    Z_Control* techIcon = Console::FindControl(45);
    Z_Control* gearIcon = Console::FindControl(5);
    Z_Control* unitName = Console::FindControl(171);
    Z_Control* second = Console::FindControl(166);
    Z_Control* cancel = Console::m_CancelButton;
    uint32_t cancelId = 0;
    const bool gear = b->IsFittingGear() != 0;
    // Gear fitting comes first, then training, then research, and each test excludes the earlier
    // ones. A queue without an occupant already counts as training; the unit shown is then the one
    // the building normally produces, as there is no occupant to derive it from.
    const bool training = !gear && (b->HasOccupant() || b->GetQueueCount() > 0);
    const bool research = !gear && !training && b->IsResearching();
    if (gear) {
        const int32_t kind = b->GetTrainingResult(b->GetOccupantKind());
        // Progress is 16.16 fixed point with 65536 as the full bar, so 32768 fills half of it. The
        // training and research bars below use the same scale.
        SetBar(bar, static_cast<float>(b->GetFittingProgress()) / 65536.0f, &COLOR_PROGRESS);
        SetControlImage(unitIcon, UnitManager::GetKindIcon(kind));
        SetControlImage(gearIcon, UnitManager::GetBattleGearIcon(b->GetUpgradeId()));
        SetControlText(unitName, ConsoleTipText(UnitNameTip(kind)));
        if (second != nullptr && Console::m_pLayout != nullptr)
            second->SetPosition(Console::m_pLayout->columnX[5], Console::m_pLayout->rowY[0] + 0.002f);
        // These kinds' technique buttons sit where the gear shows.
        if (b->GetKind() == 42 || b->GetKind() == 51 || b->GetKind() == 44)
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t id = BuildingTechniqueControl(b->GetKind(), k);
                ShowActive(id >= 0 ? Console::FindControl(static_cast<uint32_t>(id)) : nullptr, false);
            }
        cancelId = 51;
    } else if (training) {
        const int32_t kind = b->HasOccupant() ? b->GetTrainingResult(b->GetOccupantKind()) : ProducedKind(b);
        SetBar(bar, static_cast<float>(b->GetTrainingProgress()) / 65536.0f, &COLOR_PROGRESS);
        SetControlImage(unitIcon, UnitManager::GetKindIcon(kind));
        SetControlText(unitName, ConsoleTipText(UnitNameTip(kind)));
        cancelId = 54;
    } else if (research) {
        SetBar(bar, static_cast<float>(b->GetResearchProgress()) / 65536.0f, &COLOR_TECHNIQUE);
        // GetUpgradeId is read here as a technique, while the gear branch reads the same value as
        // a battle gear id. Which table it belongs to depends on the job, so it must not be used
        // before the job is known.
        SetControlImage(techIcon, UnitManager::GetTechniqueIcon(b->GetUpgradeId()));
        cancelId = 53;
    }
    // Visibility is set for every job, not just the one running. This is what hides the icons of
    // the last job when the building goes idle or changes from one job to another.
    ShowIf(bar, gear || training || research);
    ShowIf(unitIcon, gear || training);
    ShowIf(gearIcon, gear);
    ShowIf(unitName, gear || training || research);
    ShowIf(second, gear);
    ShowIf(techIcon, research);
    if (cancel != nullptr) {
        if (cancelId != 0) {
            // One control serves all cancel actions, and its id says which job it belongs to: 51
            // for gear, 54 for training, 53 for research. An id of 0 means there is nothing to
            // cancel and hides the button. ResetInfoMode puts the id back to 50.
            cancel->m_Id = cancelId;
            ShowActive(cancel, true);
        } else {
            ShowActive(cancel, false);
        }
    }
}

// An occupant, an upgrade or a waiting queue each makes the building busy. UpdateBuildingDisplay
// then disables its technique buttons, even if the player could pay.
bool BuildingBusy(const Building* b)
{
    return b->HasOccupant() || b->HasUpgrade() || b->GetQueueCount() > 0;
}

void ShowDemolishButton(Building* b, bool towerOccupied)
{
    Z_Control* demolish = Console::FindControl(56);
    if (towerOccupied) {
        // Hiding the button alone would leave the armed flag standing, and UpdateBuildingDisplay
        // acts on that flag in a later frame.
        Console::m_DemolishArmed = 0;
        ShowActive(demolish, false);
    } else if (BuildingMayBeDemolished(b->GetKind())) {
        ShowActive(demolish, true);
        EnableIf(demolish, Console::m_DemolishEnabled != 0);
    } else {
        ShowActive(demolish, false);
    }
}

// Gives each build button one of three looks. A kind barred by CanBuildControl, or by the total
// number of buildings, is unavailable; one that passes but is refused by
// PlayerManager::CanBuildKind is unaffordable; the rest are ready. Buttons are only enabled or
// disabled here; ShowBuildMode decides which ones appear at all.
void UpdateBuildMenu()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    const uint32_t owned = BuildingManager::GetPlayerBuildingCount(local);
    for (Z_Control* c : Console::m_BuildButtons) {
        if (Console::CanBuildControl(c) && owned < Console::MAX_BUILDINGS) {
            if (PlayerManager::CanBuildKind(local, ControlBuildingKind(c))) {
                EnableIf(c, true);
                c->SetColor(COLOR_BUTTON_READY);
            } else {
                EnableIf(c, false);
                // A disabled button draws with its disabled colour, so that one is set here, while
                // the ready case above sets the normal colour.
                c->SetDisabledColor(COLOR_BUTTON_UNAFFORDABLE);
            }
        } else {
            EnableIf(c, false);
            c->SetDisabledColor(COLOR_BUTTON_UNAVAILABLE);
        }
    }
    // The dismount button needs exactly one selected unit, which has to be a peasant with a
    // reserved horse.
    const Unit* only = SelectionManager::GetSelectedCount() == 1 ? SelectionManager::GetSelectedUnit(0) : nullptr;
    ShowActive(Console::m_DismountButton, only != nullptr && IsPeasantType(only) && HasHorseLink(only));
}

void UpdateBuildingDisplay()
{
    Building* b = Console::m_pBuilding;
    // The building can die while it is selected. The area then closes and the pointer is dropped,
    // so that later frames do not reach for it.
    if (b == nullptr || b->IsDead()) {
        Console::SetMode(CONSOLE_MODE_NONE);
        Console::m_pBuilding = nullptr;
        return;
    }
    const int32_t local = PlayerManager::GetLocalPlayer();
    Player* player = ConsoleLocalPlayer();
    if (player == nullptr)
        return;
    const int32_t max = b->GetMaxHitPoints();
    // Hit points are 16.16 fixed point and the maximum is whole, so the maximum is shifted up
    // before the division. 150 of 200 points gives 49152, which scales to 0.75. The shift only
    // fits while the maximum stays below 32768.
    const float f = max > 0 ? static_cast<float>(Z_FixedDiv(b->GetHitPoints(), max << 16)) * (1.0f / 65536.0f) : 0.0f;
    const Z_Color color = ConsoleHealthColor(f);
    SetBar(Console::FindControl(163), f, &color);
    SetControlText(Console::FindControl(167), ConsoleTipText(BuildingNameTip(b->GetKind())));

    const bool own = b->GetOwner() == local;
    const bool towerOccupied = b->IsWatchtower(1) && b->GetGarrison() != nullptr;
    if (b->IsComplete() && own) {
        // An armed demolition takes over the area: the confirmation is shown and the rest of the
        // display is left alone for this frame. The same test stands in the branch for unfinished
        // buildings, so these can be demolished too.
        if (Console::m_DemolishArmed && Console::m_DemolishEnabled) {
            Console::ShowDemolishConfirm();
            return;
        }
        // This runs before the loop, which passes over inactive buttons and only decides whether
        // an active one can be used now.
        Console::ShowTechniqueDisplay();
        for (Z_Control* c : Console::m_TechniqueButtons) {
            if (!IsActiveControl(c))
                continue;
            const int32_t t = ControlTechnique(c);
            EnableIf(c, !BuildingBusy(b) && player->CanAffordTechnique(t));
        }
        // Logged after the loop, so that "(not now)" matches the state the buttons have just been
        // given.
        LogTechniqueButtons(b);
        if (b->IsPeasantHut(1)) {
            Z_Control* hut = Console::FindControl(100);
            EnableIf(hut, true);
            SetToggled(hut, Console::m_HutOption != 0);
            const int32_t hutKind = ConsoleHutKindOfClan(player->GetClan());
            // With the option on and exactly one hut of the clan's kind left, the button stays
            // visible and toggled but is disabled, so it cannot be used to switch the option off.
            if (Console::m_HutOption && BuildingManager::GetKindCount(local, hutKind) == 1)
                EnableIf(hut, false);
            ShowActive(hut, true);
        }
        ShowActive(Console::FindControl(61), b->IsWatchtower(1) && b->HasArcherGarrison());
        ShowDemolishButton(b, towerOccupied);
    } else if (!b->IsComplete()) {
        if (!own)
            return;
        if (Console::m_DemolishArmed && Console::m_DemolishEnabled) {
            Console::ShowDemolishConfirm();
            return;
        }
        ShowDemolishButton(b, towerOccupied);
    }
    // For a building of another player the display ends with health and name. Own buildings go on
    // to the display of their kind.
    if (!own)
        return;
    // The first match wins, so the order of the tests matters. The crypt is recognised by being
    // the very building CrypManager holds for the local player, not by its kind.
    if (BuildingDocks(b->GetKind())) {
        Console::ShowDockingDisplay();
    } else if (b->IsKeep()) {
        Console::ShowKeepDisplay();
    } else if (CrypManager::GetCryp(local) == b) {
        Console::ShowCryptDisplay();
    } else {
        // The stable display is an addition, not an alternative: a stable goes on to the tower or
        // training display below.
        if (b->IsStable())
            Console::ShowStableDisplay();
        if (b->IsWatchtower(0))
            Console::ShowTowerDisplay();
        else
            ShowTrainingDisplay(b);
    }
}

void UpdateUnitGrid()
{
    Console::UpdateGridArrows();
    const int32_t local = PlayerManager::GetLocalPlayer();
    const uint32_t count = SelectionManager::GetSelectedCount();
    uint32_t n = 0;
    // i walks through the selection and n through the slots. With 11 units selected, eight slots
    // and m_GridFirst at 3, slots 0 to 7 show units 3 to 10. After the loop n is the number of
    // slots in use.
    for (uint32_t i = Console::m_GridFirst; i < count && n < Console::GRID_SLOTS; ++i, ++n) {
        const Unit* u = SelectionManager::GetSelectedUnit(i);
        ConsoleGridSlot& g = Console::m_Grid[n];
        if (u == nullptr)
            break;
        ShowUnitInSlot(g, u);
        if (u->GetOwner() != local) {
            if (PlayerManager::AreAllies(local, u->GetOwner()))
                ShowIf(g.allyFrame, true);
            else
                ShowIf(g.enemyFrame, true);
        } else {
            ShowIf(g.allyFrame, false);
            ShowIf(g.enemyFrame, false);
        }
        // Only own units have their gear looked up. For the others gear stays null, and the branch
        // below hides the ability button, its highlight and the number.
        const BattleGearItem* gear = u->GetOwner() == local ? u->GetBattleGear() : nullptr;
        if (gear == nullptr) {
            ShowActive(g.ability, false);
            ShowIf(g.highlight, false);
            ShowIf(g.number, false);
            // Forgetting the icon makes the next unit with gear in this slot set its image anew.
            g.abilityIcon = nullptr;
            continue;
        }
        UVAnimation* icon = UnitManager::GetBattleGearIcon(gear->m_GearId);
        if (icon != g.abilityIcon || !IsShownControl(g.ability)) {
            g.abilityIcon = icon;
            SetControlImage(g.ability, icon);
            ShowActive(g.ability, true);
        }
        MagicAbility* ability = gear->m_pAbility;
        // True while the armed technique belongs to this unit. The button is disabled for that
        // time, so the same ability cannot be armed twice; other units' buttons are not affected.
        const bool waiting =
            InterfaceManager::IsTechniqueArmed() && InterfaceManager::GetTechniqueUnit() == u->GetHandle();
        EnableIf(g.ability, ability != nullptr && !GearAbilityIsPassive(ability) && ability->IsReady() && !waiting);
        SetToggled(g.ability, gear->m_Active != 0);
        if (gear->m_Active && g.highlight != nullptr && g.ability != nullptr) {
            // The highlight is a control of its own laid over the button. It moves by the same
            // small step while the button is held down, so the two appear to sink together.
            const float d = g.ability->IsPressed() ? 0.001f : 0.0f;
            g.highlight->SetPosition(g.ability->GetX() + d, g.ability->GetY() + d);
            ShowIf(g.highlight, true);
        } else {
            ShowIf(g.highlight, false);
        }
        // The gear's remaining charges; a gear that keeps no count shows none.
        const int32_t charges = u->GetGearCharges();
        if (charges != 0)
            SetControlText(g.number, Z_String("%d", charges));
        ShowIf(g.number, charges != 0);
    }
    // Leftover slots are cleared only when the number in use has changed. Going from five units to
    // three clears slot 3 and those after it; with all slots in use there is nothing to clear.
    if (n != Console::m_GridShown && n < Console::GRID_SLOTS)
        ConsoleClearGrid(n);
    Console::m_GridShown = n;
    LogUnitGrid(n);
    Console::ShowPortraitMarker();
    // The technique slots of the last frame are hidden and forgotten before ShowSingleUnit runs,
    // so none remain once the selection is no longer a single unit.
    for (Z_Control* c : Console::m_TechniqueSlots)
        ShowActive(c, false);
    Console::m_TechniqueSlots.clear();
    if (count == 1)
        Console::ShowSingleUnit();
}

}  // namespace

// --- Per frame ----------------------------------------------------------------------------------------

void Console::Update()
{
    // While the game is paused nothing is refreshed, so the area keeps showing its last state.
    if (gGameClock.IsPaused() || GetScreen() == nullptr)
        return;
    switch (m_Mode) {
    case CONSOLE_MODE_BUILD:
        UpdateBuildMenu();
        break;
    case CONSOLE_MODE_BUILDING:
        UpdateBuildingDisplay();
        break;
    // Both unit modes draw the same grid. The extra display for a single unit depends on the
    // selection count in UpdateUnitGrid, not on the mode.
    case CONSOLE_MODE_UNITS:
    case CONSOLE_MODE_UNIT:
        UpdateUnitGrid();
        break;
    default:
        break;
    }
}

bool Console::CanBuildControl(const Z_Control* control)
{
    return control != nullptr && CanBuildKind(ControlBuildingKind(control));
}

bool Console::CanBuildKind(int32_t kind)
{
    // Valid kinds run from 0 to 83. The range is tested before the build checks, so even with
    // these switched off a button without a building is refused.
    if (kind < 0 || kind >= 84)
        return false;
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (!PlayerManager::GetBuildChecks())
        return true;
    // A single building still under construction counts as well; otherwise a second one could be
    // started before the first is finished.
    if (BuildingIsSingle(kind) &&
        (BuildingManager::HasKind(local, kind) || BuildingManager::IsKindUnderConstruction(local, kind)))
        return false;
    if (!BuildingManager::IsBelowKindLimit(local, kind))
        return false;
    const DatBuildingTechTreeRow* tree = FindRowOf<DatBuildingTechTreeRow>(DAT_BuildingTechTree, kind);
    if (tree == nullptr)
        return true;
    for (int32_t required : {tree->c1, tree->c2, tree->c3, tree->c4}) {
        // The list of required kinds ends at the first -1, and the columns after it are not read.
        // Requirements of 12, -1, 7, -1 ask for kind 12 alone. All kinds before the end must be
        // owned.
        if (required == -1)
            return true;
        if (!BuildingManager::HasKind(local, required))
            return false;
    }
    return true;
}

void Console::StartPlacement(int32_t kind)
{
    // Asked again at the moment of the order, since the button was enabled in an earlier frame and
    // the player's means may have changed since.
    if (PlayerManager::CanBuildKind(PlayerManager::GetLocalPlayer(), kind))
        InterfaceMouse::BeginPlacement(kind);
}

void Console::CancelPlacement()
{
    InterfaceMouse::CancelPlacement();
}

void Console::PageGridForward()
{
    const uint32_t n = SelectionManager::GetSelectedCount();
    m_GridFirst += GRID_SLOTS;
    // Moving on a full page and then clamping keeps the last page full. With 11 units and eight
    // slots, 0 becomes 8 and is pulled back to 3, showing units 3 to 10. Testing n first also
    // keeps the unsigned subtraction from wrapping when everything fits on one page.
    m_GridFirst = n > GRID_SLOTS ? std::min(m_GridFirst, n - GRID_SLOTS) : 0;
}

void Console::PageGridBack()
{
    // The value is unsigned, so it is compared before subtracting. From 3, where paging forward
    // may have stopped, this goes to 0.
    m_GridFirst = m_GridFirst < GRID_SLOTS ? 0 : m_GridFirst - GRID_SLOTS;
}

void Console::UpdateShortcutButtons()
{
    if (IsHudHidden() || GetScreen() == nullptr)
        return;
    const int32_t local = PlayerManager::GetLocalPlayer();
    Z_Control* idle = FindControl(48);
    // The state is taken before the button is updated, so the log line is written only when the
    // button goes from hidden to shown, not every frame.
    const bool idleWasLive = IsShownControl(idle);
    ShowActive(idle, UnitManager::FindIdlePeasant(local) != nullptr);
    if (!idleWasLive && IsShownControl(idle))
        ShellLog(Z_String("Console button live: idle peasant (48) at %s", ConsoleControlPlace(idle).GetUtf8().c_str()));
    ShowActive(FindControl(47), BuildingManager::FirstBurningBuilding(local) != nullptr);
    ShowActive(FindControl(46), HasActiveAttackAlert() != 0);
}

void Console::UpdateHeroSlotIcon(int32_t player, int32_t slot)
{
    // Only the local player's six slots, 0 to 5, have buttons here; a change in another player's
    // keep is ignored.
    if (player != PlayerManager::GetLocalPlayer() || slot < 0 || slot >= 6)
        return;
    const int32_t kind = KeepManager::GetHeroSlotType(player, slot);
    Z_Screen* s = GetScreen();
    // The stored button is touched only if the current screen contains it, and an empty slot, with
    // a kind below 0, keeps the image it has.
    if (kind < 0 || s == nullptr || !s->Contains(m_HeroSlotButtons[slot]))
        return;
    SetControlImage(m_HeroSlotButtons[slot], UnitManager::GetKindIcon(kind));
}

// --- Mode set-up ---------------------------------------------------------------------------------------

void Console::ResetInfoMode()
{
    Z_Screen* s = GetScreen();
    // Without a screen there are no controls to hide, so only the state is reset.
    if (s == nullptr) {
        m_Mode = 0;
        m_pBuilding = nullptr;
        m_DemolishArmed = 0;
        return;
    }
    // Hides what the mode being left has put up, so m_Mode must still hold the old mode here; it
    // is cleared at the very end. A control added to a mode's display needs an entry in its case,
    // or it stays visible after the mode closes.
    switch (m_Mode) {
    case CONSOLE_MODE_BUILD:
        for (Z_Control* c : m_BuildButtons)
            ShowActive(c, false);
        ShowActiveId(64, false);
        ShowActiveId(65, false);
        InterfaceManager::ArmOrder(2, 0);
        InterfaceManager::ArmOrder(3, 0);
        break;
    case CONSOLE_MODE_BUILDING:
        for (Z_Control* c : m_TechniqueButtons)
            ShowActive(c, false);
        for (uint32_t id : {163u, 165u, 164u, 44u, 5u, 45u, 167u, 171u, 166u, 40u, 174u, 168u})
            ShowId(id, false);
        for (uint32_t id : {6u, 61u, 60u, 100u, 56u, 58u, 57u, 182u, 510u, 511u, 512u, 595u})
            ShowActiveId(id, false);
        ShowActive(m_BuildingAction, false);
        for (uint32_t i = 4; i <= 6; ++i)
            ShowIf(m_Grid[i].stamina, false);
        for (uint32_t i = 0; i < 6; ++i) {
            ShowActive(m_HeroSlotButtons[i], false);
            ShowIf(m_HeroSlotBars[i], false);
        }
        ConsoleClearGrid(0);
        m_GridShown = 0;
        break;
    case CONSOLE_MODE_UNITS:
    case CONSOLE_MODE_UNIT:
        ConsoleClearGrid(0);
        for (uint32_t id : {97u, 96u, 75u, 98u, 66u, 59u, 99u, 63u})
            ShowActiveId(id, false);
        break;
    default:
        break;
    }
    // From here on the clean-up applies to every mode, as these controls are shared between modes.
    for (Z_Control* c : m_TechniqueSlots)
        ShowActive(c, false);
    m_TechniqueSlots.clear();
    if (m_CancelButton != nullptr) {
        ShowActive(m_CancelButton, false);
        // 50 is the id between jobs. The training display and ShowPlacementMode give the button
        // another id before they show it.
        m_CancelButton->m_Id = 50;
    }
    ShowIf(m_HoverFrame, false);
    ShowIf(m_HoverFrame2, false);
    ShowActive(m_DismountButton, false);
    m_DemolishArmed = 0;
    // The focus is released so that a control just hidden does not keep it.
    s->SetFocus(nullptr);
    m_pBuilding = nullptr;
    m_Mode = 0;
}

void Console::ShowBuildMode()
{
    if (GetScreen() == nullptr)
        return;
    ShowActiveId(64, true);
    ShowActiveId(65, gGameSetup.m_RiceWatering != 0);
    const Player* local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    const int32_t level = local != nullptr ? local->GetTechLevel() : 0;
    // Run before the loop, so the buttons already have the right state when they appear and the
    // log's "(not now)" is correct for the first frame.
    UpdateBuildMenu();
    Z_String menu("Console build menu:");
    for (Z_Control* c : m_BuildButtons) {
        const int32_t kind = ControlBuildingKind(c);
        // The button shows the icon of the kind it places (taken as the
        // menu opens: the icon cache is emptied when a level starts).
        if (UVAnimation* icon = kind >= 0 ? BuildingManager::GetKindIcon(kind) : nullptr)
            SetControlImage(c, icon);
        // Kinds above the player's tech level are not shown at all, whereas missing requirements
        // or means only disable a button.
        if (kind != -1 && level >= BuildingLevel(kind)) {
            ShowActive(c, true);
            menu += Z_String(" kind %d at %s%s;", kind, ConsoleControlPlace(c).GetUtf8().c_str(),
                             c->IsDisabled() ? " (not now)" : "");
        }
    }
    // The peasants' two orders beside the buildings: repair, water the rice.
    for (const uint32_t id : {64u, 65u})
        if (const Z_Control* c = FindControl(id); IsShownControl(c))
            menu += Z_String(" %s (%u) at %s;", id == 64u ? "repair" : "water the rice", id,
                             ConsoleControlPlace(c).GetUtf8().c_str());
    ShellLog(menu);
    const Unit* only = SelectionManager::GetSelectedCount() == 1 ? SelectionManager::GetSelectedUnit(0) : nullptr;
    ShowActive(m_DismountButton, only != nullptr && IsPeasantType(only) && HasHorseLink(only));
}

void Console::ShowBuildingMode()
{
    m_pBuilding = SelectionManager::GetSelectedBuilding();
    m_TechniqueJustStarted = 1;
    if (m_pBuilding == nullptr)
        return;
    Z_Control* icon = FindControl(6);
    SetControlImage(icon, BuildingManager::GetKindIcon(m_pBuilding->GetKind()));
    // Each technique button shows the icon of the technique it starts.
    for (Z_Control* c : m_TechniqueButtons) {
        const int32_t technique = ControlTechnique(c);
        if (UVAnimation* image = technique >= 0 ? UnitManager::GetTechniqueIcon(technique) : nullptr)
            SetControlImage(c, image);
    }
    ShowActive(icon, true);
    // The health bar and the name label are only made visible here; UpdateBuildingDisplay fills
    // them on each update.
    ShowId(163, true);
    ShowId(167, true);
    if (icon != nullptr)
        ShellLog(Z_String("Console building icon: kind %d at %s", m_pBuilding->GetKind(),
                          ConsoleControlPlace(icon).GetUtf8().c_str()));
}

void Console::ShowPlacementMode()
{
    if (m_CancelButton == nullptr)
        return;
    // Id 52 marks the shared cancel button as belonging to the placement. ResetInfoMode hides the
    // button and takes the id back.
    m_CancelButton->m_Id = 52;
    ShowActive(m_CancelButton, true);
}
