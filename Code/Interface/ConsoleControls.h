// What the console's files share: the skins' tables and small operations on
// the console screen's controls, each doing nothing for a missing control.
#pragma once

#include <cstdint>

#include "Interface/Console.h"
#include "Interface/InterfaceColors.h"
#include "Interface/SortControlList.h"

class Player;
class Unit;
class MagicAbility;
struct DatBattleGearRow;
struct DatBuildingsRow;

struct ConsoleSkinInfo
{
    int32_t screenId;
    uint32_t buildFirst, buildLast;
    uint32_t techniqueFirst, techniqueLast;
    uint32_t actionButton;  // the building action button
    ConsoleLayout layout;
};

// Skins 1..4; null for any other value.
const ConsoleSkinInfo* ConsoleSkinOf(int32_t skin);

// Builds the skin's console: its screen loaded by id, its controls bound and
// placed. Null when the screen does not load.
Z_ScreenHandle BuildConsole(int32_t skin);

// The console screen's control operations. A change of a control's shown or
// active state marks the screen's lists for sorting (Console::SortLists).
inline void ShowIf(Z_Control* c, bool show)
{
    Z_Screen* s = Console::GetScreen();
    if (s == nullptr || c == nullptr || ((c->GetFlags() & ZCF_VISIBLE) != 0) == show)
        return;
    if (show)
        s->ShowControl(c);
    else
        s->HideControl(c);
    Console::m_ListsChanged = 1;
}

// Shown and activated, or deactivated and hidden.
inline void ShowActive(Z_Control* c, bool on)
{
    Z_Screen* s = Console::GetScreen();
    if (s == nullptr || c == nullptr)
        return;
    const uint32_t before = c->GetFlags() & (ZCF_VISIBLE | ZCF_ACTIVE);
    if (on) {
        s->ShowControl(c);
        s->ActivateControl(c);
    } else {
        s->DeactivateControl(c);
        s->HideControl(c);
    }
    if ((c->GetFlags() & (ZCF_VISIBLE | ZCF_ACTIVE)) != before)
        Console::m_ListsChanged = 1;
}

inline void EnableIf(Z_Control* c, bool enabled)
{
    Z_Screen* s = Console::GetScreen();
    if (s == nullptr || c == nullptr)
        return;
    if (enabled)
        s->EnableControl(c);
    else
        s->DisableControl(c);
}

inline void ShowActiveId(uint32_t id, bool on)
{
    ShowActive(Console::FindControl(id), on);
}

inline void ShowId(uint32_t id, bool show)
{
    ShowIf(Console::FindControl(id), show);
}

inline bool IsShownControl(const Z_Control* c)
{
    return c != nullptr && (c->GetFlags() & ZCF_VISIBLE) != 0;
}

// Where a control's middle lies on the screen, as fractions of its width and
// height ("0.310 0.762"): the log names the console's buttons with it, so
// that what reads the log finds them as a player sees them.
inline Z_String ConsoleControlPlace(const Z_Control* c)
{
    return Z_String("%.3f %.3f", c->GetX() + c->GetWidth() / 2.0f, c->GetY() + c->GetHeight() / 2.0f);
}

inline bool IsActiveControl(const Z_Control* c)
{
    return c != nullptr && (c->GetFlags() & ZCF_ACTIVE) != 0;
}

// The local player's record, or null.
Player* ConsoleLocalPlayer();
// The clan's peasant-hut kind (clans 0, 2, 3, 5), else -1.
int32_t ConsoleHutKindOfClan(int32_t clan);
// The health colour rule of the world variables' two thresholds.
Z_Color ConsoleHealthColor(float fraction);
// A progress bar's value and colour (nothing for another kind of control).
void SetBar(Z_Control* bar, float value, const Z_Color* color);
// A label's or button's text.
void SetControlText(Z_Control* c, const Z_String& text);
// The text of a console tooltip row, empty when there is none.
Z_String ConsoleTipText(int32_t tipRow);
// The control's image (its pressed image too for a button).
void SetControlImage(Z_Control* c, UVAnimation* image);

// The game-data fields the console reads. Data_Controls (by control id):
// C2 building kind (-1 none), C3 title and C4 description tip rows, C5
// technique (-1 none). Data_Buildings: C55 name and C56 description tip rows,
// C62 the player level the kind needs, C79, C80 and C87 its three technique
// control ids (-1 none), C69 class (2: the tower's power is a building
// power), C57 type (5: the stable keeps creatures); the docking flag is a dock unit kind
// (C70) other than -1, the single flag the one-per-player text (C68), the
// demolition flag the destructible column (C53). Data_Units: C57 name and
// C58 description tip rows. Data_BattleGear: C6 title and C8 description tip
// rows. Data_Techniques: C11 the building kind that teaches it.
// Data_WorldVariables: C16 the rice one Yin or Yang point costs (what the
// purchase takes).
int32_t ControlBuildingKind(const Z_Control* control);
int32_t ControlTechnique(const Z_Control* control);
int32_t ControlTechniqueById(int32_t controlId);
const DatBuildingsRow* ConsoleBuildingRow(int32_t kind);
int32_t BuildingNameTip(int32_t kind);
int32_t BuildingLevel(int32_t kind);
int32_t BuildingTechniqueControl(int32_t kind, int32_t slot);  // slot 0..2
int32_t BuildingClass(int32_t kind);
int32_t BuildingType(int32_t kind);
bool BuildingDocks(int32_t kind);
bool BuildingIsSingle(int32_t kind);
bool BuildingMayBeDemolished(int32_t kind);
int32_t UnitNameTip(int32_t unitKind);
int32_t UnitDescriptionTip(int32_t unitKind);
const DatBattleGearRow* ConsoleGearRow(int32_t gear);
int32_t GearTitleTip(const DatBattleGearRow* gear);
int32_t GearDescriptionTip(const DatBattleGearRow* gear);
uint32_t ConsolePointPrice();
int32_t TechniqueBuilding(int32_t technique);

// Health and stamina of a unit as fractions of its maxima.
float ConsoleUnitHealth(const Unit* u);
float ConsoleUnitStamina(const Unit* u);
// An ability that is always on: its gear's button shows it but cannot switch
// it.
bool GearAbilityIsPassive(const MagicAbility* ability);
// Empties grid slots from..7.
void ConsoleClearGridSlot(ConsoleGridSlot& g);
void ConsoleClearGrid(uint32_t from);
// A two-state button shows the state.
void SetToggled(Z_Control* c, bool on);
// The unit is under damage over time (its health bar turns orange).
bool UnderDamageOverTime(const Unit* u);
