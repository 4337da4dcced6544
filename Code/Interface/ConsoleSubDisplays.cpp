// The information area's sub-displays: the single unit with its technique
// buttons and standing-order frame, docking buildings, the keep, the crypt,
// the stable, the watchtower, a building's techniques, the demolish
// confirmation, the grid's page arrows and the pressed-portrait marker.
#include <cstdio>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Data/DatLoader.h"
#include "Interface/ConsoleControls.h"
#include "Interface/SelectionManager.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// The single unit's technique buttons: the cell of each slot (slots 3 and 4
// share one).
constexpr int8_t kTechniqueCells[7][2] = {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {2, 2}, {3, 2}, {4, 2}};

// Used as the disabled colour too, where a disabled button is only there to be seen and must not
// look dimmed.
constexpr Z_Color kConsoleWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr Z_Color kConsoleHalfGrey(0.5f, 0.5f, 0.5f, 1.0f);

// The technique ids a unit kind's clan can learn.
void TechniqueRangeOfClan(int32_t clan, int32_t* first, int32_t* last)
{
    // The four ranges do not overlap and together cover 0 to 69, which is the range given to any
    // other clan.
    switch (clan) {
    case 0:
        *first = 0, *last = 24;
        break;
    case 2:
        *first = 40, *last = 54;
        break;
    case 3:
        *first = 25, *last = 39;
        break;
    case 5:
        *first = 55, *last = 69;
        break;
    default:
        *first = 0, *last = 69;
        break;
    }
}

// Gives -1 for a negative kind or one without a data row; TechniqueRangeOfClan then falls to its
// default and allows the full range.
int32_t UnitKindClan(int32_t kind)
{
    const auto* row = kind >= 0 ? static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, kind)) : nullptr;
    return row != nullptr ? static_cast<int32_t>(row->c2) : -1;
}

// A bit outside the array reads as not set, so callers may pass -1 for a control without a
// technique.
bool TestBit(const Z_BitArray& bits, int32_t bit)
{
    return bit >= 0 && static_cast<uint32_t>(bit) < bits.GetBitCount() && bits.IsSet(static_cast<uint32_t>(bit));
}

// The order mode that button 98's command gives (stop and scan).
constexpr int32_t kScanOrderMode = 4;

}  // namespace

// Fills the area for the first selected unit, and only when it belongs to the local player. The
// hover frame is borrowed to mark the standing order.
void Console::ShowSingleUnit()
{
    Unit* u = SelectionManager::GetSelectedUnit(0);
    if (u == nullptr || u->GetOwner() != PlayerManager::GetLocalPlayer() || GetScreen() == nullptr)
        return;
    // The unit goes before its mount or carried unit, because the second call places its buttons
    // after those already listed in m_TechniqueSlots.
    ShowUnitTechniques(u);
    // A mount takes precedence over a carried unit; either one brings up the dismount button.
    Unit* other = u->GetMount() != nullptr ? u->GetMount() : u->GetCarried();
    if (other != nullptr)
        ShowUnitTechniques(other);
    ShowActive(m_DismountButton, other != nullptr);
    for (uint32_t id : {75u, 98u, 66u, 99u, 63u})
        ShowActiveId(id, true);

    Z_Control* target = nullptr;
    // A unit without a current order gets no mark. Otherwise guard is tested before hold and hold
    // before scan, so just one button is framed.
    if (const Order* order = u->GetCurrentOrder()) {
        if (u->HasOrder(ORDER_GUARD))
            target = FindControl(66);
        else if (u->HasOrder(ORDER_HOLD))
            target = FindControl(75);
        else if (order->m_Modifier == kScanOrderMode)
            target = FindControl(98);
    }
    if (target != nullptr && m_HoverFrame != nullptr) {
        // Shifts the frame by 0.001 while the button is held down, the same step
        // ShowPortraitMarker uses.
        const float d = target->IsPressed() ? 0.001f : 0.0f;
        m_HoverFrame->SetPosition(target->GetX() + d, target->GetY() + d);
        ShowIf(m_HoverFrame, true);
    } else {
        ShowIf(m_HoverFrame, false);
    }
}

// Goes through the technique ids of the unit's clan, and for each one the unit has, finds its
// button and puts it in the next slot as a plain picture.
void Console::ShowUnitTechniques(const Unit* unit)
{
    if (unit == nullptr || GetScreen() == nullptr)
        return;
    const int32_t kind = unit->GetKindId();
    const int32_t clan = UnitKindClan(kind);
    int32_t first = 0, last = 69;
    TechniqueRangeOfClan(clan, &first, &last);
    uint32_t slot = 0;
    // Units outside the four clans start at slot 4, the first cell of the second row, apart from
    // the kinds excepted here.
    if (clan != 0 && clan != 2 && clan != 3 && clan != 5 && !(kind >= 85 && kind <= 115) && kind != 66 && kind != 68)
        slot = 4;
    // Continues behind buttons placed by an earlier call: if the unit filled slots 0 and 1, the
    // list has two entries and its mount begins at 2. This code only appends to the list.
    slot = std::max<uint32_t>(slot, static_cast<uint32_t>(m_TechniqueSlots.size()));
    for (int32_t t = first; t <= last; ++t) {
        if (!TestBit(unit->m_Techniques, t))
            continue;
        const int32_t building = TechniqueBuilding(t);
        // The building's third button is the fallback when none of its three buttons is tied to
        // this technique.
        int32_t controlId = BuildingTechniqueControl(building, 2);
        for (int32_t k = 0; k < 3; ++k)
            if (ControlTechniqueById(BuildingTechniqueControl(building, k)) == t) {
                controlId = BuildingTechniqueControl(building, k);
                break;
            }
        Z_Control* c = controlId >= 0 ? FindControl(static_cast<uint32_t>(controlId)) : nullptr;
        // A technique without a button uses up no slot, so the buttons stay packed together.
        if (c == nullptr || slot >= GRID_SLOTS)
            continue;
        m_TechniqueSlots.push_back(c);
        PlaceTechniqueButton(c, slot++);
    }
}

void Console::PlaceTechniqueButton(Z_Control* control, uint32_t slot)
{
    if (control == nullptr)
        return;
    // The cell table has seven entries; a higher slot must not index it, and the button then keeps
    // its position.
    if (slot < 7)
        PlaceOnGrid(control, kTechniqueCells[slot][0], kTechniqueCells[slot][1]);
    ShowActive(control, true);
    // Disabled so it cannot be pressed, since here it only tells what the unit knows; the white
    // disabled colour keeps its picture bright.
    EnableIf(control, false);
    control->SetDisabledColor(kConsoleWhite);
}

// Shows first what the building is producing and then one grid cell per docked unit. Cells are
// compared with what they showed before, so pictures are replaced only when needed.
void Console::ShowDockingDisplay()
{
    Building* b = m_pBuilding;
    if (b == nullptr || GetScreen() == nullptr)
        return;
    UpdateGridArrows();
    Z_Control* bar = FindControl(165);
    Z_Control* icon = FindControl(44);
    Z_Control* name = FindControl(171);
    if (b->GetQueueCount() > 0) {
        const DatBuildingsRow* row = b->GetRow();
        // A building without a data row gives kind -1, which is passed on to the icon and name
        // lookups.
        const int32_t produced = row != nullptr ? row->batchOutput : -1;
        // Progress is 16.16 fixed point: 32768 / 65536 fills half the bar.
        SetBar(bar, static_cast<float>(b->GetTrainingProgress()) / 65536.0f, &COLOR_PROGRESS);
        SetControlImage(icon, UnitManager::GetKindIcon(produced));
        SetControlText(name, ConsoleTipText(UnitNameTip(produced)));
        for (Z_Control* c : {bar, icon, name})
            ShowIf(c, true);
        for (uint32_t id : {45u, 5u, 166u})
            ShowId(id, false);
        if (m_CancelButton != nullptr) {
            m_CancelButton->m_Id = 54;
            ShowActive(m_CancelButton, true);
        }
    } else {
        for (Z_Control* c : {bar, icon, name})
            ShowIf(c, false);
        ShowActive(m_CancelButton, false);
    }
    // Limited to the grid's size, so the index into m_Grid below stays in range however many units
    // are docked.
    const uint32_t docked = std::min<uint32_t>(DockingManager::CountDocked(b), GRID_SLOTS);
    for (uint32_t i = 0; i < docked; ++i) {
        // A docked unit is a record of its kind, health and stamina.
        const DockedRecord r = DockingManager::GetDockedRecord(b, i);
        ConsoleGridSlot& g = m_Grid[i];
        if (r.kind < 0)
            continue;
        // The portrait is set only when the kind in this cell changes; the bars below are
        // refreshed each time because health and stamina keep moving.
        if (r.kind != g.kind) {
            g.kind = r.kind;
            g.icon = UnitManager::GetKindIcon(g.kind);
            SetControlImage(g.portrait, g.icon);
            ShowActive(g.portrait, true);
            ShowIf(g.health, true);
            ShowIf(g.stamina, true);
        }
        // Health and stamina are 16.16, their maxima whole numbers.
        const float health =
            r.maxHealth > 0 ? static_cast<float>(r.health) * (1.0f / 65536.0f) / static_cast<float>(r.maxHealth) : 0.0f;
        // The colour depends on the fraction and not on the points: a raw health of 3276800 is 50
        // points, and with a maximum of 100 that is 0.5. A maximum of 0 gives 0 instead of a
        // division by zero.
        const Z_Color color = ConsoleHealthColor(health);
        SetBar(g.health, health, &color);
        SetBar(g.stamina,
               r.maxStamina > 0 ? static_cast<float>(r.stamina) * (1.0f / 65536.0f) / static_cast<float>(r.maxStamina)
                                : 0.0f,
               nullptr);
        ShowActive(g.ability, false);
        ShowIf(g.highlight, false);
        ShowIf(g.number, false);
    }
    // The grid is cleared only when the number of docked units differs from the last one shown;
    // m_GridShown remembers it.
    if (docked != m_GridShown) {
        ConsoleClearGrid(docked);
        m_GridShown = docked;
    }
    ShowActiveId(60, docked > 0);
    if (b->IsComplete() && b->GetKind() == 3)
        ShowDockFullButton();
}

// The button is visible in either case and can be pressed only while the dock is full.
void Console::ShowDockFullButton()
{
    Z_Control* c = FindControl(182);
    ShowActive(c, true);
    EnableIf(c, m_pBuilding != nullptr && DockingManager::IsFull(m_pBuilding));
}

void Console::ShowKeepDisplay()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (GetScreen() == nullptr)
        return;
    for (int32_t i = 0; i < 6; ++i) {
        // Each bar starts hidden and comes back below only for an absent hero who is still
        // recharging, so a finished bar does not linger.
        ShowIf(m_HeroSlotBars[i], false);
        const int32_t kind = KeepManager::GetHeroSlotType(local, i);
        if (kind < 0) {
            ShowActive(m_HeroSlotButtons[i], false);
            continue;
        }
        ShowActive(m_HeroSlotButtons[i], true);
        // A hero already asked for cannot be asked for again, even though the button stays
        // visible.
        EnableIf(m_HeroSlotButtons[i], !KeepManager::IsHeroRequested(local, i) && KeepManager::CanRequestHero(i));
        const float progress = KeepManager::GetHeroRechargeProgress(i);
        if (!KeepManager::IsHeroPresent(local, i) && progress < 1.0f) {
            SetBar(m_HeroSlotBars[i], progress, nullptr);
            ShowIf(m_HeroSlotBars[i], true);
        }
    }
    Z_Control* keep = FindControl(595);
    const bool offered = KeepManager::GetMonkNinja(local) != 0;
    ShowActive(keep, offered);
    // Both the unit limit and the price must allow it; otherwise the button is shown but disabled.
    if (offered)
        EnableIf(keep, KeepManager::IsKeepUnitBelowLimit(local) && KeepManager::CanAffordKeepUnit(local));
}

void Console::ShowCryptDisplay()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    for (int32_t k = 0; k < 3; ++k) {
        Z_Control* button = FindControl(510 + static_cast<uint32_t>(k));
        ShowActive(button, true);
        // The stamina bars of grid cells 4 to 6 serve as progress bars for the three crypt units.
        ShowIf(m_Grid[4 + k].stamina, true);
        SetBar(m_Grid[4 + k].stamina, CrypManager::GetProgress(local, k), nullptr);
        // One unit of each sort at a time: while it lives or has been requested, its button stays
        // disabled whatever the player can afford.
        const bool busy = CrypManager::HasLiveUnit(local, k) || CrypManager::IsRequested(k);
        EnableIf(button, !busy && CrypManager::CanAfford(local, k));
    }
}

void Console::ShowStableDisplay()
{
    Building* b = m_pBuilding;
    if (b == nullptr)
        return;
    // One display serves two kinds of building: type 5 counts its creatures, any other its horses.
    const int32_t count = BuildingType(b->GetKind()) == 5 ? b->GetStableCreatureCount() : b->GetStableHorseCount();
    // Large enough for any count: the prefix, at most 11 characters of a 32-bit number and the
    // terminator take 14 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "x %d", count);
    SetControlText(FindControl(174), Z_String(text));
    ShowId(40, true);
    ShowId(174, true);
}

void Console::ShowTowerDisplay()
{
    Building* b = m_pBuilding;
    if (b == nullptr || GetScreen() == nullptr)
        return;
    Z_Control* label = FindControl(166);
    PlaceOnGrid(label, 2, 2);
    ShowIf(label, true);
    ShowId(164, true);
    ShowActive(m_BuildingAction, true);
    // The action needs both archers inside and the means to pay for it.
    EnableIf(m_BuildingAction, b->HasArcherGarrison() && b->CanAffordSpecial());
    SetControlText(label, ConsoleTipText(26));
    SetBar(FindControl(164), static_cast<float>(b->GetTowerPower()) / 65536.0f, &COLOR_PROGRESS);
    // The occupant uses grid cell 4. As with docked units, its portrait changes only with the
    // kind, while its bars are updated on every call.
    ConsoleGridSlot& g = m_Grid[4];
    const Unit* occupant = b->GetGarrison();
    if (occupant == nullptr) {
        ConsoleClearGridSlot(g);
        return;
    }
    if (occupant->GetKindId() != g.kind) {
        g.kind = occupant->GetKindId();
        g.icon = UnitManager::GetKindIcon(g.kind);
        SetControlImage(g.portrait, g.icon);
        ShowActive(g.portrait, true);
        ShowIf(g.health, true);
        ShowIf(g.stamina, true);
    }
    const float health = ConsoleUnitHealth(occupant);
    // Lasting damage overrides the usual colour for the health level, so the bar shows the
    // affliction even at full health.
    const Z_Color color = UnderDamageOverTime(occupant) ? COLOR_AFFLICTED : ConsoleHealthColor(health);
    SetBar(g.health, health, &color);
    SetBar(g.stamina, ConsoleUnitStamina(occupant), nullptr);
}

void Console::ShowTechniqueDisplay()
{
    Building* b = m_pBuilding;
    Z_Screen* s = GetScreen();
    const Player* p = ConsoleLocalPlayer();
    if (b == nullptr || s == nullptr || p == nullptr)
        return;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t id = BuildingTechniqueControl(b->GetKind(), k);
        Z_Control* c = id >= 0 ? FindControl(static_cast<uint32_t>(id)) : nullptr;
        if (c == nullptr)
            continue;
        c->SetColor(kConsoleWhite);
        c->SetDisabledColor(kConsoleHalfGrey);
        const int32_t t = ControlTechnique(c);
        // A technique already unlocked or being researched has nothing left to offer, so its
        // button goes. The test for a negative id comes first because the casts would turn -1 into
        // a huge bit number.
        if (t >= 0 &&
            (p->TestUnlockBit(static_cast<uint32_t>(t)) || p->IsTechniqueResearching(static_cast<uint32_t>(t)))) {
            // Focus and hover frame are released before the button is hidden; otherwise the frame
            // would stay around an empty place.
            if (s->GetFocus() == c) {
                ShowIf(m_HoverFrame, false);
                s->SetFocus(nullptr);
            }
            ShowActive(c, false);
            continue;
        }
        // Placing happens only on the call after the flag was set, in columns 5, 6 and 7 of row 1.
        // A button whose technique is not in m_TechniqueBits is placed and then hidden again.
        if (m_TechniqueJustStarted) {
            PlaceOnGrid(c, 5 + k, 1);
            ShowActive(c, true);
            if (!TestBit(m_TechniqueBits, t))
                ShowActive(c, false);
        }
    }
    // Cleared after the loop so that all three buttons see the same value; later calls leave the
    // placing alone.
    m_TechniqueJustStarted = 0;
}

void Console::ShowDemolishConfirm()
{
    Building* b = m_pBuilding;
    if (b == nullptr || GetScreen() == nullptr)
        return;
    // A watchtower with somebody inside cannot be demolished, so the confirmation is withdrawn as
    // soon as one is occupied.
    const bool occupiedTower = b->IsWatchtower(0) && b->GetGarrison() != nullptr;
    if (!m_DemolishEnabled || b->GetOwner() != PlayerManager::GetLocalPlayer() || occupiedTower) {
        HideDemolishConfirm();
        return;
    }
    // The confirmation takes over the whole area, so the other displays' controls are cleared away
    // first. Ids 163 and 167 are among them and are shown again further down, which makes the
    // order matter.
    for (Z_Control* c : m_BuildButtons)
        ShowActive(c, false);
    for (Z_Control* c : m_TechniqueButtons)
        ShowActive(c, false);
    for (uint32_t id : {163u, 165u, 164u, 44u, 5u, 45u, 167u, 171u, 166u, 40u, 174u})
        ShowId(id, false);
    for (uint32_t id : {61u, 60u, 100u, 56u, 182u, 510u, 511u, 512u, 595u})
        ShowActiveId(id, false);
    ShowActive(m_BuildingAction, false);
    ShowActive(m_CancelButton, false);
    for (uint32_t i = 0; i < 6; ++i) {
        ShowActive(m_HeroSlotButtons[i], false);
        ShowIf(m_HeroSlotBars[i], false);
    }
    ConsoleClearGrid(0);
    // Kept in step with the emptied grid, so that the docking display notices the difference when
    // it next has units to show.
    m_GridShown = 0;

    Z_Control* icon = FindControl(6);
    SetControlImage(icon, BuildingManager::GetKindIcon(b->GetKind()));
    ShowActive(icon, true);
    for (uint32_t id : {163u, 167u, 168u})
        ShowId(id, true);
    ShowActiveId(58, true);
    ShowActiveId(57, true);
    EnableIf(FindControl(58), true);
}

// Also disarms the demolition, so a confirmation that has been taken down does not leave it
// pending.
void Console::HideDemolishConfirm()
{
    m_DemolishArmed = 0;
    ShowId(168, false);
    ShowActiveId(58, false);
    ShowActiveId(57, false);
}

void Console::UpdateGridArrows()
{
    const uint32_t n = SelectionManager::GetSelectedCount();
    if (n <= GRID_SLOTS) {
        ShowActiveId(97, false);
        ShowActiveId(96, false);
        // Everything fits on one page, so a leftover scroll position is dropped.
        m_GridFirst = 0;
        return;
    }
    // Pulls the first cell back when the selection has shrunk. With four more units than cells the
    // highest start is 4; the subtraction cannot wrap because n is larger than GRID_SLOTS here.
    m_GridFirst = std::min(m_GridFirst, n - GRID_SLOTS);
    // One arrow shows when units lie before the page and the other when units lie after it, so in
    // the middle both are shown.
    ShowActiveId(97, m_GridFirst > 0);
    ShowActiveId(96, m_GridFirst != n - GRID_SLOTS);
}

void Console::ShowPortraitMarker()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || m_HoverFrame2 == nullptr)
        return;
    Z_Control* focus = s->GetFocus();
    // Only a portrait that has the focus and is held down gets the marker; ids 702 to 709 are the
    // grid's portraits.
    if (focus != nullptr && focus->GetId() >= 702 && focus->GetId() <= 709 && focus->IsPressed()) {
        m_HoverFrame2->SetPosition(focus->GetX() + 0.001f, focus->GetY() + 0.001f);
        ShowIf(m_HoverFrame2, true);
        // Portrait 705 belongs to cell 3. Its ally and enemy frames are hidden so that they do not
        // show together with the marker.
        const uint32_t slot = focus->GetId() - 702;
        ShowIf(m_Grid[slot].allyFrame, false);
        ShowIf(m_Grid[slot].enemyFrame, false);
    } else {
        ShowIf(m_HoverFrame2, false);
    }
}

// Chooses the pictures for the keep's unit button and the hero buttons, and the cell of the
// former. Whether they are shown and enabled is settled in ShowKeepDisplay.
void Console::RefreshTechniqueButtons()
{
    Z_Control* keep = FindControl(595);
    const Player* p = ConsoleLocalPlayer();
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (p != nullptr && keep != nullptr) {
        const int32_t mode = gGameOptions.GetGameMode();
        const int32_t clan = p->GetClan();
        int32_t kind = 66;
        // In these modes the unit is picked by what the keep manager reports for the player; in
        // the others it follows from the clan, with kind 68 for clans 2 and 3 and kind 66 for the
        // rest.
        if (mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL) {
            PlaceOnGrid(keep, 7, 2);
            kind = KeepManager::GetMonkNinja(local) != 0 ? 68 : 66;
        } else {
            PlaceOnGrid(keep, clan == 0 ? 6 : 5, 2);
            kind = clan == 2 || clan == 3 ? 68 : 66;
        }
        SetControlImage(keep, UnitManager::GetKindIcon(kind));
    }
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t kind = KeepManager::GetHeroSlotType(local, i);
        // An empty hero slot keeps its old picture, which does not show because ShowKeepDisplay
        // hides the button for a negative kind.
        if (kind >= 0)
            SetControlImage(m_HeroSlotButtons[i], UnitManager::GetKindIcon(kind));
    }
}
