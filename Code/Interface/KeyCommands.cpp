// The key-command handlers and the table that gives each command its own.
#include "Interface/KeyCommands.h"

#include <cstdint>

#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "Interface/Console.h"
#include "Interface/ConsoleControls.h"
#include "Interface/GameCamera.h"
#include "Interface/GameMenu.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceCommon.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MenuView.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Interface/TextMessageList.h"
#include "NetGame/NetCommandBuffer.h"
#include "SaveGame/SaveGameLoad.h"
#include "SaveGame/SavedGameFiles.h"
#include "Game/AppState.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/ProgramLog.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/FrontEndText.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

// The master volume is kept within 0 to 1, so one key press moves it by a tenth of the whole
// range.
constexpr float kVolumeStep = 0.1f;
// Passed both when voices pause and when they resume, so the two fades match.
constexpr float kSoundFade = 0.5f;
// The in-game menu's "game saved" text and the front end's "could not be
// loaded" text.
constexpr uint32_t QUICK_SAVE_DONE_TEXT = 7;
constexpr uint32_t QUICK_LOAD_FAILED_TEXT = 307;

// The command number is stored in the user pointer's own value, the way KeyCommands::Run packs it,
// so the pointer must not be dereferenced. Handlers that serve a range subtract a fixed number
// from it to get a group, slot or bookmark.
uint32_t CommandOf(void* user)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
}

bool GamePaused()
{
    return gGameClock.IsPaused() != 0;
}

// A command that does nothing while paused also waits while the interface
// takes no input.
bool Live()
{
    return !GamePaused() && InterfaceManager::IsInputEnabled();
}

int32_t Local()
{
    return PlayerManager::GetLocalPlayer();
}

// Looks at the first selected unit only. An empty selection counts as not owned, so the order
// commands that ask here do nothing without units.
bool OwnSelection()
{
    const Unit* u = SelectionManager::GetFirstSelectedUnit();
    return u != nullptr && u->GetOwner() == Local();
}

// Every selected unit up to the first foreign one is the local player's, and
// at least one of them is a peasant.
bool SelectionHoldsOwnPeasants()
{
    bool peasant = false;
    const uint32_t n = SelectionManager::GetSelectedCount();
    for (uint32_t i = 0; i < n; ++i) {
        const Unit* u = SelectionManager::GetSelectedUnit(i);
        // A foreign or null entry ends the scan but keeps what was found before it: own peasant,
        // then foreign unit gives true; foreign unit, then own peasant gives false.
        if (u == nullptr || u->GetOwner() != Local())
            break;
        peasant = peasant || IsPeasantKind(u->GetKindId()) != 0;
    }
    return peasant;
}

// Following is ended before the camera is placed, so callers that jump through here need not do it
// themselves.
void LookAt(float x, float y)
{
    GameCamera::StopFollowing();
    GameCamera::SetLookAt(x, y);
}

// The entry of kind K armed when K is not armed yet, else disarmed.
void ToggleArmedOrder(int32_t kind)
{
    // Another kind being armed counts as not armed: with kind 0 armed, a call for kind 1 arms 1
    // instead of disarming.
    const bool armed = InterfaceManager::IsOrderArmed() && InterfaceManager::GetArmedOrderKind() == kind;
    InterfaceManager::ArmOrder(kind, armed ? 0 : 1);
}

bool LocalPlayerOut()
{
    return PlayerManager::IsPlayerInGame(Local()) == 0;
}

// --- Groups -------------------------------------------------------------------------------

void AddToGroup(uint32_t, uint32_t, uint32_t, void* user)
{
    if (Live())
        SelectionManager::AddToGroup(static_cast<int32_t>(CommandOf(user)));
}

// Serves two places in the command table: 9 to 17 set groups 0 to 8, while 25 stands apart and
// passes -1. The test for 25 has to come before the subtraction, which would make it group 16.
void SetGroup(uint32_t, uint32_t, uint32_t, void* user)
{
    const uint32_t c = CommandOf(user);
    if (Live())
        SelectionManager::SetGroup(c == 25 ? -1 : static_cast<int32_t>(c - 9));
}

void CentreAndSelectGroup(uint32_t, uint32_t, uint32_t, void* user)
{
    if (!Live())
        return;
    // Commands 88 to 96 give groups 0 to 8.
    const int32_t n = static_cast<int32_t>(CommandOf(user) - 88);
    GameCamera::CentreOnGroup(n);
    SelectionManager::SelectGroup(n);
}

void SelectGroupTwice(uint32_t, uint32_t, uint32_t, void* user)
{
    if (!Live())
        return;
    const int32_t n = static_cast<int32_t>(CommandOf(user) - 97);
    // The current group has to be read before SelectGroup changes it. Pressing 99 once selects
    // group 2; pressing it again finds group 2 already current and centres the camera on it as
    // well.
    if (SelectionManager::GetSelectionGroup() == n)
        GameCamera::CentreOnGroup(n);
    SelectionManager::SelectGroup(n);
}

// --- Camera -------------------------------------------------------------------------------

// 21, with a Ctrl key only: stop following, or follow the selected unit that
// ranks highest as a target (the first of equals).
void FollowCommand(uint32_t, uint32_t, uint32_t mods, void*)
{
    if (!Live() || (mods & 3u) == 0)
        return;
    if (GameCamera::IsFollowing()) {
        GameCamera::StopFollowing();
        return;
    }
    Unit* best = nullptr;
    const uint32_t n = SelectionManager::GetSelectedCount();
    for (uint32_t i = 0; i < n; ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        // The null test on best lets the first unit in without a comparison, and the strict >
        // keeps the earlier of two equal units. Owners are not compared, so a foreign unit can be
        // followed too.
        if (u != nullptr && (best == nullptr || Unit::ComparePriority(u, best) > 0))
            best = u;
    }
    if (best != nullptr)
        GameCamera::Follow(best);
}

void SelectKeep(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    Building* keep = KeepManager::GetKeep(Local());
    if (keep == nullptr)
        return;
    // Selection changes go out as commands, in the order sent here. Both deselects must precede
    // the select, or they would drop the keep again. The camera move concerns this player's view
    // only and is made directly.
    gNetCommandBuffer.SendDeselectAllUnits();
    gNetCommandBuffer.SendDeselectBuilding();
    LookAt(keep->m_Position.x, keep->m_Position.y);
    gNetCommandBuffer.SendSelectBuilding(keep->GetHandle());
}

void GoToStoredPosition(uint32_t, uint32_t, uint32_t, void* user)
{
    const Player* p = PlayerManager::GetPlayer(Local());
    if (!Live() || p == nullptr)
        return;
    // Commands 49 to 57 read bookmarks 0 to 8, the same ones that 119 to 127 store: 121 writes
    // bookmark 2 and 51 returns to it.
    const Z_Vector at = p->GetCameraBookmark(CommandOf(user) - 49);
    // The exact origin marks an empty bookmark. StoreCameraPosition writes it when the view ray
    // meets no terrain, so such a bookmark leaves the camera where it is.
    if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f)
        return;
    LookAt(at.x, at.y);
}

void StorePosition(uint32_t, uint32_t, uint32_t, void* user)
{
    if (Live())
        KeyCommands::StoreCameraPosition(CommandOf(user) - 119);
}

void CentreOnSelection(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    // A selected unit takes precedence over a selected building. With neither, LookAt is not
    // reached, so the camera stays put and goes on following if it was.
    if (const Unit* u = SelectionManager::GetFirstSelectedUnit())
        LookAt(u->m_Position.x, u->m_Position.y);
    else if (const Building* b = SelectionManager::GetSelectedBuilding())
        LookAt(b->m_Position.x, b->m_Position.y);
}

// --- Console and markers ------------------------------------------------------------------

void RosterCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // There is no Live test here because command 24 is listed in kWhilePaused; only the game mode
    // decides.
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode != GAME_MODE_CAMPAIGN && mode != GAME_MODE_TUTORIAL)
        Console::TogglePlayerRoster();
}

void FightHereCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live() && !LocalPlayerOut())
        ToggleArmedOrder(1);
}

void LookHereCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live() && !LocalPlayerOut())
        ToggleArmedOrder(0);
}

void NextAttackCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    GameCamera::StopFollowing();
    Console::JumpToNextAttack();
}

void NextEventCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live())
        Console::JumpToNextPoint();
}

void RepairCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    // Without own peasants the key can still disarm, which matters when the selection changed
    // after arming. The kind is checked first so that a different armed order is left alone.
    if (SelectionHoldsOwnPeasants())
        ToggleArmedOrder(2);
    else if (InterfaceManager::GetArmedOrderKind() == 2)
        InterfaceManager::ArmOrder(2, 0);
}

void PaddyCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    // Works as RepairCommand does, with order kind 3: arming needs own peasants, disarming does
    // not.
    if (SelectionHoldsOwnPeasants())
        ToggleArmedOrder(3);
    else if (InterfaceManager::GetArmedOrderKind() == 3)
        InterfaceManager::ArmOrder(3, 0);
}

// The console's own commands: the information area, its buttons and panels.
void TechniqueSlotCommand(uint32_t, uint32_t, uint32_t, void* user)
{
    // Slots count from 1 here: commands 18, 19 and 20 give slots 1, 2 and 3.
    if (Live())
        Console::UseTechniqueSlot(static_cast<int32_t>(CommandOf(user) - 17));
}

void CancelWorkCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live())
        Console::CancelBuildingWork();
}

void BurningBuildingCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live())
        Console::SelectBurningBuilding();
}

void IdlePeasantCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    GameCamera::StopFollowing();
    Console::SelectIdlePeasant();
}

// 33: the first press arms demolition, the next confirms it.
void DemolishCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // The enabled flag is tested on both presses, so an armed demolition cannot be confirmed by
    // key once the flag is off.
    if (!Live() || !Console::m_DemolishEnabled)
        return;
    if (Console::m_DemolishArmed) {
        Console::ConfirmDemolish();
        return;
    }
    // This flag is all that tells the second press from the first.
    Console::m_DemolishArmed = 1;
    Console::ShowDemolishConfirm();
}

// The build-button rows of the clans' build keys, by command.
int32_t BuildRowOf(uint32_t c)
{
    // Each table is indexed by the command minus the first of its range, so its length must equal
    // that range: 13, 12, 13 and 12 entries. The rows are neither in order nor without gaps;
    // command 36 gives row 11 and command 70 gives row 49. A changed range has to be changed in
    // kKeyCommands as well.
    static const int32_t kClan0[] = {0, 11, 1, 2, 3, 4, 5, 6, 9, 10, 12, 13, 14};          // 35..47
    static const int32_t kClan2[] = {41, 42, 43, 44, 45, 46, 49, 50, 51, 52, 53, 54};      // 64..75
    static const int32_t kClan3[] = {27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40};  // 106..118
    static const int32_t kClan5[] = {55, 56, 57, 58, 59, 61, 63, 64, 65, 66, 67, 68};      // 144..155
    if (c >= 35 && c <= 47)
        return kClan0[c - 35];
    if (c >= 64 && c <= 75)
        return kClan2[c - 64];
    if (c >= 106 && c <= 118)
        return kClan3[c - 106];
    if (c >= 144 && c <= 155)
        return kClan5[c - 144];
    // BuildCommand treats a negative row as nothing to build.
    return -1;
}

void BuildCommand(uint32_t, uint32_t, uint32_t, void* user)
{
    const int32_t row = BuildRowOf(CommandOf(user));
    if (Live() && row >= 0)
        Console::BuildFromKey(row);
}

void GameMenuCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // Asks for a visible console instead of Live, since command 61 must also work while the game
    // is paused.
    if (Console::IsShown())
        Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
}

void PageCommand(uint32_t, uint32_t, uint32_t, void* user)
{
    if (!Live())
        return;
    // Commands 62 and 82 share this handler; 62 pages back and 82 forward.
    if (CommandOf(user) == 62)
        Console::PageGridBack();
    else
        Console::PageGridForward();
}

void ChatCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // A game set up for one player has nobody to chat with. Pausing does not block the entry, as
    // 129 is among the commands allowed then.
    if (Console::IsShown() && gGameSetup.m_PlayerCount != 1)
        Console::OpenChatEntry();
}

void PausePanelCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Console::IsShown())
        OpenPausePanelByKey();
}

void HutOptionCommand(uint32_t, uint32_t, uint32_t, void*)
{
    Console::ToggleHutOption();
}

void GridAbilityCommand(uint32_t, uint32_t, uint32_t, void* user)
{
    // Commands 136 to 143 give grid positions 0 to 7.
    if (Live())
        Console::UseGridAbility(CommandOf(user) - 136);
}

// 132: the selected building's special action (a watchtower's attack, or
// arming its point order).
// Else the selected units' battle gear, up to the first unit that is not the
// local player's (gear whose ability is always on has nothing to switch): a
// ready technique that takes no target, or whose unit
// already waits for one, is switched by the lockstep toggle; the others need
// a target. When exactly one needs it (and the first unit's technique is
// ready), its target cursor is armed.
void SpecialActionCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    const Building* b = SelectionManager::GetSelectedBuilding();
    // A selected building settles the command by itself: the unit loop below is not reached, even
    // when the building belongs to another player and nothing is done.
    if (b != nullptr) {
        if (b->GetOwner() != Local())
            return;
        if (b->IsWatchtower(1))
            Console::TowerSpecialAttack();
        else
            InterfaceManager::ArmOrder(4, 1);
        return;
    }
    // A missing unit, a unit without gear, gear without an ability, an ability that is not ready
    // and a passive one all count alike as not ready, so the loop simply passes over them.
    const auto ready = [](const Unit* u) {
        const BattleGearItem* gear = u != nullptr ? u->GetBattleGear() : nullptr;
        return gear != nullptr && gear->m_pAbility != nullptr && gear->m_pAbility->IsReady() &&
               !GearAbilityIsPassive(gear->m_pAbility);
    };
    Unit* aimed = nullptr;
    uint32_t needTarget = 0;
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i) {
        Unit* u = SelectionManager::GetSelectedUnit(i);
        if (u == nullptr || u->GetOwner() != Local())
            break;
        if (!ready(u))
            continue;
        // Units that can act at once are switched here, each by its own command. The rest are only
        // counted, with the last one remembered for the target cursor.
        if (!u->GearTakesTarget() || u->m_GearAwaitingTarget) {
            u->SetGearAwaitingTarget(1);
            gNetCommandBuffer.SendToggleAbility(u->GetHandle());
        } else {
            aimed = u;
            ++needTarget;
        }
    }
    // Exactly one unit may need a target, because the cursor is armed for a single handle. If unit
    // 0 takes no target and unit 1 does, unit 0 is toggled and the cursor is armed for unit 1. If
    // two need one, no cursor is armed, though toggles already sent for other units stand. A count
    // of 1 also guarantees that aimed is set.
    if (needTarget == 1 && ready(SelectionManager::GetSelectedUnit(0)))
        InterfaceManager::ArmTechnique(1, aimed->GetHandle());
}

// --- Quick save and quick load ------------------------------------------------------------

// Saving and loading by key: saving enabled, the game running, and a
// campaign mission or a skirmish.
bool QuickSaveAllowed()
{
    const int32_t mode = gGameOptions.GetGameMode();
    return IsSaveGameEnabled() && !gGameClock.IsPaused() && (mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_SKIRMISH);
}

// The text table is loaded for this one lookup and released again. If it cannot be loaded, the
// returned text is empty.
Z_String IngameMenuText(uint32_t id)
{
    Z_String text;
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Interface\\Text\\Ingame_Menu";
    const Z_TextTableHandle handle = Z_LoadTextTable(path);
    if (handle != nullptr) {
        Z_GetText(Z_GetTextTable(handle), text, id);
        Z_ReleaseTextTable(handle);
    }
    return text;
}

void QuickSaveCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // The order of the conditions matters: no save is attempted unless saving is allowed, and the
    // message appears only after SaveGameFile reports success.
    if (QuickSaveAllowed() && SaveGameFile(gQuickSaveName))
        TextMessageList::AddMessage(MESSAGE_LIST_GENERAL, IngameMenuText(QUICK_SAVE_DONE_TEXT));
}

// The failed quick load's box closed: the game goes on as it was.
void QuickLoadFailureClosed(int32_t, void*)
{
    // TogglePause flips the state, so it is called only when the clock really is paused; otherwise
    // closing the box would pause a running game.
    if (gGameClock.IsPaused())
        KeyCommands::TogglePause();
    InterfaceManager::SetConsoleShown(1);
    // Balances the one PushMode made by QuickLoadCommand before it opened the box.
    InputBindings::PopMode();
}

void QuickLoadCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // A successful load leaves nothing more to do here. Everything below handles a failed one:
    // hide the console, switch the input to panel mode, show the box and pause.
    // QuickLoadFailureClosed undoes those steps, so a step added here needs its counterpart there.
    if (!QuickSaveAllowed() || OpenSavedGame(gQuickSaveName))
        return;
    InterfaceManager::SetConsoleShown(0);
    InputBindings::PushMode(INPUT_MODE_PANEL);
    Z_String text;
    if (gFrontEndText != nullptr)
        Z_GetText(Z_GetTextTable(gFrontEndText), text, QUICK_LOAD_FAILED_TEXT);
    Menus().ShowMessageBox(MENU_BOX_PLAIN, 0, text, QuickLoadFailureClosed, nullptr);
    // QuickSaveAllowed has already turned away a paused game, so the toggle here serves to pause,
    // not to resume.
    KeyCommands::TogglePause();
}

// --- Orders -------------------------------------------------------------------------------

void CancelPlacement(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live())
        InterfaceMouse::CancelPlacement();
}

void DismountCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live())
        gNetCommandBuffer.SendDismount(0);
}

void AttackModeCommand(uint32_t, uint32_t, uint32_t, void*)
{
    // Flips a mode held by InterfaceMouse; unlike hold and stop, this handler sends no command
    // itself.
    if (Live() && OwnSelection())
        InterfaceMouse::SetAttackMode(InterfaceMouse::IsAttackMode() ? 0 : 1);
}

void GuardModeCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live() && OwnSelection())
        InterfaceMouse::SetGuardMode(InterfaceMouse::IsGuardMode() ? 0 : 1);
}

void HoldCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live() && OwnSelection())
        gNetCommandBuffer.SendHold();
}

void StopCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live() && OwnSelection())
        gNetCommandBuffer.SendStop();
}

void StopAndScanCommand(uint32_t, uint32_t, uint32_t, void*)
{
    if (Live() && OwnSelection())
        gNetCommandBuffer.SendStopAndScan();
}

// 87: the units on screen above the console, the selection cleared first
// even with Shift held.
void SelectOnScreen(uint32_t, uint32_t, uint32_t, void*)
{
    if (!Live())
        return;
    uint32_t w = 0, h = 0;
    InterfaceScreenSize(&w, &h);
    // An unknown screen size gives no rectangle to select in, so the present selection is left as
    // it is.
    if (w == 0 || h == 0)
        return;
    UnitManager::SelectInRect(0, 0, static_cast<int32_t>(w),
                              InterfaceManager::ClampToConsoleTop(static_cast<int32_t>(h)), 1, 0);
}

// --- Sound and pause ----------------------------------------------------------------------

void VolumeCommand(uint32_t, uint32_t, uint32_t, void* user)
{
    float volume = 0.0f;
    // A nonzero result means the volume could not be read. Going on would step from the 0 set
    // above and could turn the sound almost off.
    if (Z_Sound::GetMasterVolume(&volume) != 0)
        return;
    volume += CommandOf(user) == 32 ? -kVolumeStep : kVolumeStep;
    // Keeps the result in range at both ends: 0.95 plus a step is 1.05 and becomes 1, while 0.05
    // minus a step becomes 0.
    volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    Z_Sound::SetMasterVolume(volume, 0.0f);
}

void MusicCommand(uint32_t, uint32_t, uint32_t, void* user)
{
    int32_t track = -1, theme = -1;
    // Command 78 asks for the next track and 79 for the previous one; both fill in track and theme
    // for PlayTrack.
    const int32_t result =
        CommandOf(user) == 78 ? MusicPlayer::NextTrack(&track, &theme) : MusicPlayer::PreviousTrack(&track, &theme);
    if (result == 1)
        return;
    // The player's present volume is read and handed to the new track, so changing tracks does not
    // reset the loudness.
    float volume = 1.0f;
    MusicPlayer::GetVolume(&volume);
    uint32_t handle = 0;
    MusicPlayer::PlayTrack(track, theme, &handle, volume, 1, 0.0f);
}

void PauseCommand(uint32_t, uint32_t, uint32_t, void*)
{
    KeyCommands::TogglePause();
}

// Both ends of the range are included. One handler can serve several ranges and tells its commands
// apart by the number in the user pointer.
struct KeyCommandRange
{
    uint32_t first, last;
    Z_Input::KeyCallback handler;
};

// The ranges do not overlap, so their order does not affect the lookup. Commands 83 to 86 belong
// to none and have no handler here. Many handlers subtract the start of their range, so
// renumbering a range means changing the handler too.
const KeyCommandRange kKeyCommands[] = {
    {0, 8, AddToGroup},
    {9, 17, SetGroup},
    {18, 20, TechniqueSlotCommand},
    {21, 21, FollowCommand},
    {22, 22, CancelPlacement},
    {23, 23, CancelWorkCommand},
    {24, 24, RosterCommand},
    {25, 25, SetGroup},
    {26, 26, FightHereCommand},
    {27, 27, NextAttackCommand},
    {28, 28, BurningBuildingCommand},
    {29, 29, IdlePeasantCommand},
    {30, 30, SelectKeep},
    {31, 31, NextEventCommand},
    {32, 32, VolumeCommand},
    {33, 33, DemolishCommand},
    {34, 34, DismountCommand},
    {35, 47, BuildCommand},
    {48, 48, AttackModeCommand},
    {49, 57, GoToStoredPosition},
    {58, 58, CentreOnSelection},
    {59, 59, GuardModeCommand},
    {60, 60, VolumeCommand},
    {61, 61, GameMenuCommand},
    {62, 62, PageCommand},
    {63, 63, LookHereCommand},
    {64, 75, BuildCommand},
    {76, 76, HoldCommand},
    {77, 77, PauseCommand},
    {78, 79, MusicCommand},
    {80, 80, QuickLoadCommand},
    {81, 81, QuickSaveCommand},
    {82, 82, PageCommand},
    {87, 87, SelectOnScreen},
    {88, 96, CentreAndSelectGroup},
    {97, 105, SelectGroupTwice},
    {106, 118, BuildCommand},
    {119, 127, StorePosition},
    {128, 128, StopCommand},
    {129, 129, ChatCommand},
    {130, 130, StopAndScanCommand},
    {131, 131, PausePanelCommand},
    {132, 132, SpecialActionCommand},
    {133, 133, HutOptionCommand},
    {134, 134, RepairCommand},
    {135, 135, PaddyCommand},
    {136, 143, GridAbilityCommand},
    {144, 155, BuildCommand},
};

// The handlers of these commands must not test Live, which fails during a pause. Quick save and
// quick load, 81 and 80, are absent to match QuickSaveAllowed, which refuses a paused game.
const uint32_t kWhilePaused[] = {24, 32, 60, 61, 77, 78, 79, 129, 131, 133};

}  // namespace

// Fills only the commands that have no handler yet, so one bound earlier is kept and a second call
// changes nothing.
void KeyCommands::Install()
{
    for (uint32_t c = 0; c < KEY_COMMAND_COUNT; ++c) {
        Z_Input::KeyCallback own = GetHandler(c);
        if (own != nullptr && InputBindings::GetKeyCommandHandler(c) == nullptr)
            InputBindings::SetKeyCommandHandler(c, own);
    }
}

// Returns the handler of the first range that holds the command, or null when none does, which
// Install skips.
Z_Input::KeyCallback KeyCommands::GetHandler(uint32_t command)
{
    for (const KeyCommandRange& r : kKeyCommands)
        if (command >= r.first && command <= r.last)
            return r.handler;
    return nullptr;
}

// Calls whatever InputBindings holds for the command, not the table above, so a replaced handler
// is respected and an unbound command does nothing. The command number goes into the user pointer,
// where CommandOf reads it back. No pause test is made here; the handlers make their own.
void KeyCommands::Run(uint32_t command, uint32_t mods)
{
    if (Z_Input::KeyCallback h = InputBindings::GetKeyCommandHandler(command))
        h(0, 1, mods, reinterpret_cast<void*>(static_cast<uintptr_t>(command)));
}

int32_t KeyCommands::WorksWhilePaused(uint32_t command)
{
    for (uint32_t c : kWhilePaused)
        if (c == command)
            return 1;
    return 0;
}

int32_t KeyCommands::CanPause()
{
    const int32_t state = GetAppState();
    // In these states pausing is refused whatever the game mode.
    if (state == APP_STATE_FRONT_END || state == APP_STATE_LOAD_LEVEL || state == APP_STATE_GAME_OVER_MENU)
        return 0;
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL || mode == GAME_MODE_SKIRMISH)
        return 1;
    // In the remaining modes pausing depends on the people taking part: one human slot among the
    // eight may pause, two or more may not.
    int32_t humans = 0;
    for (uint32_t i = 0; i < 8; ++i)
        if (gGameSetup.m_Slots[i].m_SlotState == SLOT_STATE_HUMAN)
            ++humans;
    return humans <= 1 ? 1 : 0;
}

// Returns 1 only when this call paused the game. Both a resume and a refusal return 0, so the
// result does not tell whether the clock is paused now. CanPause guards the way back as well as
// the way in.
int32_t KeyCommands::TogglePause()
{
    if (!CanPause())
        return 0;
    // Pause and Resume are both given the real timer's time, which does not depend on the game
    // clock being stopped.
    const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());
    if (gGameClock.IsPaused()) {
        gGameClock.Resume(now);
        InterfaceMouse::Enable(1);
        SfxPlayer::ResumeVoices(kSoundFade, 0);
        ShellLog(Z_String("Game resumed"));
        return 0;
    }
    gGameClock.Pause(now);
    ShellLog(Z_String("Game paused"));
    // An open modal panel leaves the mouse as it is. Otherwise disabling it also cancels a
    // placement and drops held buttons and drags, so none of these carries over the pause.
    if (!InterfaceManager::IsModalPanelOpen())
        InterfaceMouse::Enable(0);
    SfxPlayer::PauseVoices(kSoundFade, 0);
    return 1;
}

void KeyCommands::StoreCameraPosition(uint32_t n)
{
    Player* p = PlayerManager::GetPlayer(Local());
    // Rejects bookmark numbers past the player's array before anything is written.
    if (p == nullptr || n >= PLAYER_CAMERA_BOOKMARKS)
        return;
    Z_Vector eye, target, hit(0, 0, 0), normal;
    GameCamera::GetEyePosition(eye, target);
    const Terrain* t = gLevel.GetTerrain();
    // The ray runs from the eye through the camera's target, so the terrain point in the middle of
    // the view is stored, not the eye itself. A missing terrain or a miss stores the origin, which
    // overwrites an earlier bookmark and makes GoToStoredPosition treat it as empty.
    if (t == nullptr || !t->PickRay(eye, target - eye, &hit, &normal))
        hit = Z_Vector(0, 0, 0);
    p->SetCameraBookmark(n, hit);
}
