// The console's buttons: each click turns its control id into an action (a
// panel, an armed order, a placement, a selection or a lockstep command
// that every machine executes), with the button sounds and the pause guard.
#include "Audio/SoundManager.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Data/DatLoader.h"
#include "Interface/ConsoleControls.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "Z_Input/Z_Input.h"

namespace {

// Turns a control's id into its effect, with OnButton as the hub. It first handles what works
// during a pause, then the ids that depend on m_Mode, then a switch over the rest. The methods it
// calls test their own conditions again and either change local state (selection, camera, armed
// order) or send a command through gNetCommandBuffer. OnButtonDown and OnButtonUp only play sounds
// and hold back input during a pause. UseTechniqueSlot and BuildFromKey reach the same commands
// without a clicked control, so they repeat the checks themselves.
constexpr uint32_t kMenuButton = 76;
constexpr uint32_t kRosterButton = 55;
constexpr uint32_t kMinimap = 161;
constexpr uint32_t kHutButton = 78;
constexpr int32_t kButtonDownSound = 12;
constexpr int32_t kButtonUpSound = 13;

bool ConsoleIdInRange(uint32_t id, uint32_t first, uint32_t last)
{
    return id >= first && id <= last;
}

// Keep in step with OnButton, which handles these two ids before its own pause test.
bool WorksWhilePaused(uint32_t id)
{
    return id == kMenuButton || id == kRosterButton;
}

// The local player owns the first selected unit and the game runs.
bool OwnSelectionAndRunning()
{
    // Only the first unit's owner is tested. With nothing selected the pointer is null and the
    // answer is false.
    const Unit* first = SelectionManager::GetSelectedUnit(0);
    return first != nullptr && first->GetOwner() == PlayerManager::GetLocalPlayer() && !gGameClock.IsPaused();
}

// Pressing the armed order again disarms it, and pressing another replaces it: with kind 1 armed,
// ToggleArmed(1) calls ArmOrder(1, 0) while ToggleArmed(3) calls ArmOrder(3, 1).
void ToggleArmed(int32_t kind)
{
    const bool armed = InterfaceManager::IsOrderArmed() && InterfaceManager::GetArmedOrderKind() == kind;
    InterfaceManager::ArmOrder(kind, armed ? 0 : 1);
}

// The building shown in mode 2 when it is the local player's.
Building* OwnShownBuilding()
{
    // The shown building may belong to another player, so orders for it go through this ownership
    // test.
    Building* b = Console::m_pBuilding;
    return b != nullptr && b->GetOwner() == PlayerManager::GetLocalPlayer() ? b : nullptr;
}

// Selects one object alone, stops the camera following and looks at it.
void SelectAndLook(Unit* unit, Building* building)
{
    // Both selections are cleared before the arguments are looked at, so two nulls leave nothing
    // selected and the camera untouched. If both are given, the unit wins.
    SelectionManager::DeselectAllUnits();
    SelectionManager::DeselectBuilding();
    Z_Vector at;
    if (unit != nullptr) {
        SelectionManager::SelectUnit(unit);
        at = unit->m_Position;
    } else if (building != nullptr) {
        SelectionManager::SelectBuilding(building);
        at = building->m_Position;
    } else {
        return;
    }
    // Following ends before the new point is set, so the two do not compete for the camera.
    GameCamera::StopFollowing();
    GameCamera::SetLookAt(at.x, at.y);
}

void PlayButtonSound(uint32_t id, int32_t sound)
{
    if (id == kMinimap)
        return;
    const int32_t local = PlayerManager::GetLocalPlayer();
    // The hut button stays silent unless the player has a hut of the clan's kind, since without
    // one there is nothing to select.
    if (id == kHutButton) {
        const Player* p = ConsoleLocalPlayer();
        if (p == nullptr || !BuildingManager::HasKind(local, ConsoleHutKindOfClan(p->GetClan())))
            return;
    }
    SoundManager::PlayUISound(local, sound, 0);
}

}  // namespace

// Returns 0 when the click is not the console's to handle (no control, or one that is neither a
// roster id nor a button). It returns 1 otherwise, even if the click had no effect.
int Console::OnButton(Z_Control* control, Z_Screen*)
{
    if (control == nullptr)
        return 0;
    const uint32_t id = control->GetId();
    // The roster's ticks (ignore and send, 133..149) and its recipients tab.
    if (id >= 133 && id <= 149) {
        OnToggle(control);
        return 1;
    }
    if (id == 152) {
        OnTab(control);
        return 1;
    }
    // The roster ids are tested above this line because they need not be of button type.
    if (control->GetType() != ZCT_BUTTON)
        return 0;
    if (id == kMenuButton) {
        OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
        return 1;
    }
    if (id == kRosterButton) {
        TogglePlayerRoster();
        return 1;
    }
    // A click during a pause is consumed here. Anything that must work while paused belongs above.
    if (gGameClock.IsPaused())
        return 1;
    const ConsoleSkinInfo* skin = ConsoleSkinOf(m_Skin);
    // The id ranges differ per skin, so they come from the skin's row. A button with building kind
    // -1 consumes the click and starts nothing.
    if (m_Mode == CONSOLE_MODE_BUILD && skin != nullptr && ConsoleIdInRange(id, skin->buildFirst, skin->buildLast)) {
        const int32_t kind = ControlBuildingKind(control);
        if (kind != -1)
            StartPlacement(kind);
        return 1;
    }
    if (m_Mode == CONSOLE_MODE_BUILDING) {
        if (skin != nullptr && ConsoleIdInRange(id, skin->techniqueFirst, skin->techniqueLast)) {
            const int32_t t = ControlTechnique(control);
            // The building is named by its handle, not its pointer, because the command is carried
            // out on every machine.
            if (t >= 0 && m_pBuilding != nullptr)
                gNetCommandBuffer.SendStartTechnique(static_cast<uint16_t>(t), m_pBuilding->GetHandle());
            return 1;
        }
        if (id == 51 || id == 53 || id == 54) {
            CancelBuildingWork();
            return 1;
        }
        // Neither 61 nor 60 returns here. Both go on to the switch, match nothing in it and reach
        // SortLists.
        if (id == 61 && m_pBuilding != nullptr)
            gNetCommandBuffer.SendEjectWatchtower(m_pBuilding->GetHandle());
        if (id == 60 && m_pBuilding != nullptr) {
            // Counted once before the loop, as the loop only sends commands. Grid slot 4 stands
            // for docked index 0, so three docked units give three undock commands for index 0.
            const uint32_t docked = DockingManager::CountDocked(m_pBuilding);
            for (uint32_t i = 0; i < docked; ++i)
                SelectGridUnit(4);
        }
    }
    if (m_Mode == CONSOLE_MODE_PLACEMENT && id == 52) {
        CancelPlacement();
        return 1;
    }
    switch (id) {
    case 46:
        JumpToNextAttack();
        break;
    case 47:
        SelectBurningBuilding();
        break;
    case 48:
        SelectIdlePeasant();
        break;
    case 49:
        BuyYinYangPoint();
        break;
    case 56:
        // First of two steps: ConfirmDemolish does nothing until this flag is set.
        m_DemolishArmed = 1;
        break;
    case 57:
        HideDemolishConfirm();
        break;
    case 58:
        ConfirmDemolish();
        break;
    case 59:
        DismountSelected();
        break;
    case 62:
        ToggleArmed(1);
        break;
    case 63:
        // The mode is switched only for the player's own units, unlike the armed orders, which
        // ToggleArmed changes without looking at the selection.
        if (OwnSelectionAndRunning())
            InterfaceMouse::SetAttackMode(InterfaceMouse::IsAttackMode() ? 0 : 1);
        break;
    case 64:
        ToggleArmed(2);
        break;
    case 65:
        ToggleArmed(3);
        break;
    case 66:
        if (OwnSelectionAndRunning())
            InterfaceMouse::SetGuardMode(InterfaceMouse::IsGuardMode() ? 0 : 1);
        break;
    case 74:
        ToggleArmed(0);
        break;
    case 75:
        if (OwnSelectionAndRunning())
            gNetCommandBuffer.SendHold();
        break;
    case 78:
        SelectPeasantHut();
        break;
    case 96:
        PageGridForward();
        break;
    case 97:
        PageGridBack();
        break;
    case 98:
        if (OwnSelectionAndRunning())
            gNetCommandBuffer.SendStop();
        break;
    case 99:
        if (OwnSelectionAndRunning())
            gNetCommandBuffer.SendStopAndScan();
        break;
    case 100:
        ToggleHutOption();
        break;
    case 182:
        // Always arms; a second press does not disarm it as ToggleArmed would.
        InterfaceManager::ArmOrder(4, 1);
        break;
    // The action buttons of the four skins from kSkins; a new skin's button has to be added here.
    case 183:
    case 354:
    case 694:
    case 695:
        TowerSpecialAttack();
        break;
    case 510:
    case 511:
    case 512:
        CrypManager::RequestSummon(static_cast<int32_t>(id) - 510);
        break;
    case 595:
        KeepManager::RequestKeepUnit();
        break;
    default:
        // The ranges become indices from 0: 72 asks for hero 5, 705 selects grid slot 3 and 737
        // uses the ability of slot 7.
        if (ConsoleIdInRange(id, 67, 72))
            KeepManager::RequestHero(static_cast<int32_t>(id) - 67);
        else if (ConsoleIdInRange(id, 702, 709))
            SelectGridUnit(id - 702);
        else if (ConsoleIdInRange(id, 730, 737))
            UseGridAbility(id - 730);
        break;
    }
    // The actions above may show or hide controls, which marks the lists for sorting. The early
    // returns skip this step.
    SortLists();
    return 1;
}

int Console::OnButtonDown(Z_Control* control, Z_Screen* screen)
{
    if (control == nullptr)
        return 0;
    const uint32_t id = control->GetId();
    if (gGameClock.IsPaused() && !WorksWhilePaused(id)) {
        // Lets the button go again, so that it does not stay pressed through the pause.
        if (control->IsPressed())
            control->OnRelease();
        ShowIf(m_HoverFrame, false);
        ShowIf(m_HoverFrame2, false);
        (void)screen;
        return 1;
    }
    PlayButtonSound(id, kButtonDownSound);
    return 1;
}

int Console::OnButtonUp(Z_Control* control, Z_Screen*)
{
    if (control == nullptr)
        return 0;
    const uint32_t id = control->GetId();
    if (gGameClock.IsPaused() && !WorksWhilePaused(id))
        return 1;
    PlayButtonSound(id, kButtonUpSound);
    return 1;
}

void Console::ConfirmDemolish()
{
    // The local copy keeps the building at hand for the steps below, whatever deselecting does to
    // m_pBuilding.
    Building* b = m_pBuilding;
    if (b == nullptr || !m_DemolishArmed)
        return;
    // The second argument is 0 for a finished building and 1 for one still under construction.
    gNetCommandBuffer.SendDestroyBuilding(b->GetHandle(), b->IsComplete() ? 0u : 1u);
    HideDemolishConfirm();
    SelectionManager::DeselectBuilding(1);
}

// One press cancels one thing, in a fixed order: the occupant in training, then the upgrade, then
// the queue. A building with both an occupant and an upgrade needs two presses.
void Console::CancelBuildingWork()
{
    Building* b = OwnShownBuilding();
    if (b == nullptr)
        return;
    if (b->HasOccupant())
        gNetCommandBuffer.SendCancelTraining(static_cast<uint16_t>(b->GetOccupantKind()), b->GetHandle());
    else if (b->HasUpgrade())
        gNetCommandBuffer.SendCancelTechnique(static_cast<uint16_t>(b->GetUpgradeId()), b->GetHandle());
    else if (b->GetQueueCount() > 0)
        gNetCommandBuffer.SendCancelTraining(static_cast<uint16_t>(b->GetQueueCount()), b->GetHandle());
}

void Console::SelectGridUnit(uint32_t n)
{
    // With a building selected the grid stands for its contents. A watchtower is emptied whichever
    // slot is clicked; otherwise slots 4..7 mean docked units 0..3 and the lower slots do nothing.
    if (Building* b = SelectionManager::GetSelectedBuilding()) {
        if (b->IsWatchtower(1))
            gNetCommandBuffer.SendEjectWatchtower(b->GetHandle());
        else if (n >= 4)
            gNetCommandBuffer.SendUndock(static_cast<uint16_t>(n - 4));
        return;
    }
    if (n >= GRID_SLOTS)
        return;
    if (Z_Screen* s = GetScreen())
        s->SetFocus(nullptr);
    // The grid shows one page of the selection: with m_GridFirst at 8, slot 2 is selected unit 10.
    // The unit must be fetched before the selection is cleared below, while the index still
    // counts.
    Unit* u = SelectionManager::GetSelectedUnit(m_GridFirst + n);
    if (u == nullptr)
        return;
    if (Z_Input::GetModifiers() & NETKEY_SHIFT_MASK) {
        SelectionManager::DeselectUnit(u, 1);
        return;
    }
    SelectionManager::DeselectAllUnits();
    SelectionManager::SelectUnit(u);
    if (m_Mode == CONSOLE_MODE_UNIT) {
        GameCamera::StopFollowing();
        GameCamera::SetLookAt(u->m_Position.x, u->m_Position.y);
    }
}

void Console::UseGridAbility(uint32_t n)
{
    if (n >= GRID_SLOTS || !OwnSelectionAndRunning())
        return;
    Unit* u = SelectionManager::GetSelectedUnit(m_GridFirst + n);
    BattleGearItem* gear = u != nullptr ? u->GetBattleGear() : nullptr;
    // Readiness is tested before the on/off decision, so it also applies to switching an active
    // ability off.
    if (gear == nullptr || gear->m_pAbility == nullptr || GearAbilityIsPassive(gear->m_pAbility) ||
        !gear->m_pAbility->IsReady())
        return;
    // A technique that is aimed waits for the player's target (the right
    // click sends it). Any other, or one already on, is switched by the
    // lockstep command: on when it is ready, the pending flag cleared
    // otherwise.
    if (u->GearTakesTarget() && !gear->m_Active) {
        InterfaceManager::ArmTechnique(1, u->GetHandle());
        return;
    }
    u->SetGearAwaitingTarget(gear->m_Active ? 0 : 1);
    gNetCommandBuffer.SendToggleAbility(u->GetHandle());
}

void Console::UseTechniqueSlot(int32_t slot)
{
    Building* b = OwnShownBuilding();
    // Slots count from 1 here but from 0 in BuildingTechniqueControl, hence the slot - 1 below.
    if (b == nullptr || slot < 1 || slot > 3)
        return;
    const int32_t controlId = BuildingTechniqueControl(b->GetKind(), slot - 1);
    if (controlId == -1)
        return;
    const int32_t t = ControlTechniqueById(controlId);
    // The bounds test must stay ahead of IsSet, so that a technique number beyond the bit set is
    // never looked up.
    if (t >= 0 && static_cast<uint32_t>(t) < m_TechniqueBits.GetBitCount() &&
        m_TechniqueBits.IsSet(static_cast<uint32_t>(t)))
        gNetCommandBuffer.SendStartTechnique(static_cast<uint16_t>(t), b->GetHandle());
}

void Console::BuildFromKey(int32_t kind)
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (m_Mode != CONSOLE_MODE_BUILD || BuildingManager::GetPlayerBuildingCount(local) >= MAX_BUILDINGS)
        return;
    const DatBuildingsRow* row = ConsoleBuildingRow(kind);
    // The player number is checked before it indexes the setup slots; outside them the clan
    // becomes -1.
    const int32_t clan = local >= 0 && local < static_cast<int32_t>(GAME_SETUP_SLOTS)
                             ? static_cast<int32_t>(gGameSetup.m_Slots[local].m_Clan)
                             : -1;
    if (row != nullptr && row->clan == clan && CanBuildKind(kind))
        StartPlacement(kind);
}

void Console::SelectIdlePeasant()
{
    Unit* u = UnitManager::NextIdlePeasant(PlayerManager::GetLocalPlayer());
    // A peasant inside a building is not selected, and the current selection stays as it is.
    if (u == nullptr || u->m_InBuilding)
        return;
    SelectAndLook(u, nullptr);
}

void Console::SelectBurningBuilding()
{
    if (Building* b = BuildingManager::NextBurningBuilding(PlayerManager::GetLocalPlayer()))
        SelectAndLook(nullptr, b);
}

void Console::SelectPeasantHut()
{
    const Player* p = ConsoleLocalPlayer();
    if (p == nullptr)
        return;
    // Cycles through the player's huts, one further each press.
    if (Building* hut = BuildingManager::SelectNextHut(PlayerManager::GetLocalPlayer()))
        SelectAndLook(nullptr, hut);
}

void Console::BuyYinYangPoint()
{
    // Compared with the price the purchase takes.
    const Player* p = ConsoleLocalPlayer();
    // The price comes from the world variables, so their row must exist before the rice is
    // compared with it. Having exactly the price is enough.
    if (p != nullptr && gDatLoader.FindRow(DAT_WorldVariables, 0) != nullptr && p->GetRice() >= ConsolePointPrice())
        gNetCommandBuffer.SendBuyPoint();
}

void Console::TowerSpecialAttack()
{
    Building* b = SelectionManager::GetSelectedBuilding();
    if (b == nullptr || b->GetOwner() != PlayerManager::GetLocalPlayer() || !b->IsWatchtower(1) || b->IsDead())
        return;
    // Both commands take the same handle; the building's class alone decides which one is sent.
    if (BuildingClass(b->GetKind()) == 2)
        gNetCommandBuffer.SendBuildingPower(b->GetHandle());
    else
        gNetCommandBuffer.SendTowerPower(b->GetHandle());
}

void Console::DismountSelected()
{
    // While input is disabled, Shift counts as not held.
    const uint32_t mods = InterfaceManager::IsInputEnabled() ? Z_Input::GetModifiers() : 0;
    gNetCommandBuffer.SendDismount(static_cast<int32_t>(mods & NETKEY_SHIFT_MASK));
}

void Console::ToggleHutOption()
{
    Building* b = m_pBuilding;
    if (b == nullptr || !b->IsPeasantHut(1))
        return;
    // The local option flips at once for the display, while the command carries the change to
    // every machine.
    m_HutOption = m_HutOption ? 0 : 1;
    gNetCommandBuffer.SendToggleDesignated(b->GetHandle());
}
