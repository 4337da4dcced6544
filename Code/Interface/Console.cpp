// The console's state and life cycle, its per-frame step, the mode switch,
// the tooltip state, the cursor over the console, the hover frame, the
// resource counters and the Yin and Yang tokens.
#include "Interface/Console.h"

#include <algorithm>
#include <cstdio>

#include "UnitsAndBuildings/BuildingManager.h"
#include "Interface/ConsoleControls.h"
#include "Interface/GameCamera.h"
#include "Interface/GameMenu.h"
#include "Interface/InterfaceCommon.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "Game/ProgramLog.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "gui/Z_Label.h"
#include "gui/Z_ProgressBar.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_TextTable.h"

namespace {

constexpr int32_t kConsoleArrow = 26;

// Build and technique ranges of the four skins.
bool InBuildRange(uint32_t id)
{
    return (id >= 762 && id <= 774) || (id >= 790 && id <= 802) || (id >= 818 && id <= 829) || (id >= 845 && id <= 856);
}

// In each skin the techniques follow directly on the buildings, and the two ranges together fill
// one block: 762 to 789, 790 to 817, 818 to 844 and 845 to 871. UpdateHoverFrame repeats these
// limits, so a change here must be made there too.
bool InTechniqueRange(uint32_t id)
{
    return (id >= 775 && id <= 789) || (id >= 803 && id <= 817) || (id >= 830 && id <= 844) || (id >= 857 && id <= 871);
}

// The type is tested before the cast to Z_Label; any other control is left as it is. The buffer is
// ample: two 32-bit numbers take at most 11 characters each, which with the slash and the closing
// zero makes 24.
void WriteLabel(Z_Control* label, int32_t value, int32_t limit)
{
    if (label == nullptr || (label->GetType() != ZCT_LABEL && label->GetType() != ZCT_BUTTON))
        return;
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d", value, limit);
    static_cast<Z_Label*>(label)->SetText(Z_String(text));
}

int32_t sMessageBoxOpen = 0;

}  // namespace

// --- Life cycle ------------------------------------------------------------------------------

void Console::Reset()
{
    ResetInfoMode();
    m_BuildButtons.clear();
    m_TechniqueButtons.clear();
    m_ExtraButtons.clear();
    m_TechniqueSlots.clear();

    // The pointers are dropped before the screens of tag 1 are released at the end, so none of
    // them is left pointing into a released screen.
    m_hScreen = nullptr;
    for (ConsolePanel*& p : m_Panels)
        p = nullptr;
    m_RiceLabel = m_WaterLabel = m_PopLabel = m_PeasantBar = nullptr;
    std::fill(std::begin(m_YinTokens), std::end(m_YinTokens), nullptr);
    std::fill(std::begin(m_YangTokens), std::end(m_YangTokens), nullptr);
    std::fill(std::begin(m_HeroSlotButtons), std::end(m_HeroSlotButtons), nullptr);
    std::fill(std::begin(m_HeroSlotBars), std::end(m_HeroSlotBars), nullptr);
    m_HoverFrame = m_HoverFrame2 = m_PausedIndicator = nullptr;
    m_LastHover = nullptr;
    m_LookHereButton = m_FightHereButton = m_MenuButton = m_DragMarker = m_DismountButton = nullptr;
    m_CancelButton = m_BuildingAction = nullptr;
    std::fill(std::begin(m_TooltipFrame), std::end(m_TooltipFrame), nullptr);
    std::fill(std::begin(m_TooltipFrameState), std::end(m_TooltipFrameState), 0u);
    m_StatusFrame = nullptr;
    m_TooltipKind = 0;
    m_pTooltipControl = nullptr;
    m_pTooltipObject = m_pTooltipObject2 = nullptr;
    m_TooltipReady = 0;
    m_Mode = 0;
    m_Skin = 0;
    m_pLayout = nullptr;
    m_pBuilding = nullptr;
    for (ConsoleGridSlot& s : m_Grid)
        s = ConsoleGridSlot();
    m_GridFirst = m_GridShown = 0;
    m_YinShown = m_YangShown = 0;
    // Remembering -1 instead of 0 makes the next UpdateResources write labels whose true value is
    // 0.
    m_LastRice = m_LastRiceLimit = m_LastWater = m_LastWaterLimit = m_LastPop = m_LastPopLimit = -1;
    m_PanelsEnabled = m_DemolishEnabled = m_MiniMapInput = 1;
    m_DemolishArmed = 0;
    m_ResumeGame = m_ClockWasPaused = m_ReopenRoster = m_CursorWasShown = 0;
    m_TechniqueJustStarted = 0;
    m_HutOption = 0;
    m_TechniqueBits.Free();
    ResetMinimapArea();
    ResetRoster();

    // The console's own resources: its panels, screens and textures of tag 1.
    ReleaseConsolePanels();
    UnitManager::ClearIconCaches();
    BuildingManager::ClearIconCache();
    UnitManager::GetIconCache().ReleaseTagged(1);
    Z_Screen::ReleaseByTag(1);
}

Z_ScreenHandle Console::SetSkin(int32_t skin, int32_t reset)
{
    const int32_t mode = gGameOptions.GetGameMode();
    // In a campaign or tutorial, asking for the skin already in use keeps the console as it is; in
    // the other modes the same skin is built again.
    if ((mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL) && skin == m_Skin)
        return m_hScreen;
    // Reset clears m_Skin and releases what has tag 1, so it has to run before the new skin is
    // recorded and built.
    if (reset != 0)
        Reset();
    UnitManager::ClearIconCaches();
    BuildingManager::ClearIconCache();

    // Screens and textures that BuildConsole loads get tag 1, by which Reset later releases them;
    // the animations get tag 0. The former tags are put back below even when the skin is out of
    // range and the handle stays null, so that later loads are not taken for the console's.
    const int32_t oldScreenTag = Z_Screen::SetResourceTag(1);
    const uint32_t oldTextureTag = Z_TextureMgr::SetResourceTag(1);
    const int32_t oldAnimationTag = UVAnimationCache::SetResourceTag(0);
    m_Skin = skin;
    Z_ScreenHandle handle = nullptr;
    if (skin >= CONSOLE_SKIN_DRAGON && skin <= CONSOLE_SKIN_WOLF)
        handle = BuildConsole(skin);
    Z_Screen::SetResourceTag(oldScreenTag);
    Z_TextureMgr::SetResourceTag(oldTextureTag);
    UVAnimationCache::SetResourceTag(oldAnimationTag);

    // Re-bind the cursor image from the skin's cursor set (while the game's
    // cursor runs).
    if (!MouseCursor::IsInitialised())
        return handle;
    // Cursor 1 is only a stopover: if the arrow is already current, the second test would skip it
    // and the old picture would stay. Moving away first makes Show run for the arrow again.
    if (MouseCursor::GetCurrentId() != 1)
        MouseCursor::Show(1);
    if (MouseCursor::GetCurrentId() != kConsoleArrow)
        MouseCursor::Show(kConsoleArrow);
    return handle;
}

void Console::Init(int32_t show)
{
    // Without a screen nothing happens here, yet ShowDiplomacyControls has already kept the wish
    // in m_DiplomacyShown. Otherwise the lists are marked as changed, since SortLists does nothing
    // without that mark.
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    ShowActive(m_LookHereButton, show != 0);
    ShowActive(m_FightHereButton, show != 0);
    m_ListsChanged = 1;
    SortLists();
}

void Console::SortLists()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || !m_ListsChanged)
        return;
    SortScreenDrawLists(*s);
    SortControlList(s->EditInputList());
    m_ListsChanged = 0;
}

void Console::ShowDiplomacyControls(int32_t show)
{
    m_DiplomacyShown = show != 0 ? 1 : 0;
    Init(m_DiplomacyShown);
}

int32_t Console::AreDiplomacyControlsShown()
{
    return m_DiplomacyShown;
}
void Console::SetNetworkFlag(int32_t flag)
{
    m_NetworkFlag = flag;
}
int32_t Console::GetNetworkFlag()
{
    return m_NetworkFlag;
}

void Console::EnableTechnique(int32_t technique, int32_t enable)
{
    if (technique < 0)
        return;
    // With 40 bits so far, technique 45 makes a set of 46, whether it is being enabled or
    // disabled.
    if (static_cast<uint32_t>(technique) >= m_TechniqueBits.GetBitCount()) {
        // Grown with the bits set so far. (Assigning the old set to the
        // grown one would shrink it back to the old count.)
        Z_BitArray grown;
        grown.Create(static_cast<uint32_t>(technique) + 1);
        for (uint32_t i = 0; i < m_TechniqueBits.GetBitCount(); ++i)
            if (m_TechniqueBits.IsSet(i))
                grown.Set(i);
        m_TechniqueBits = grown;
    }
    if (enable)
        m_TechniqueBits.Set(static_cast<uint32_t>(technique));
    else
        m_TechniqueBits.Clear(static_cast<uint32_t>(technique));
}

void Console::LoadTechniqueBits(const Z_BitArray& bits)
{
    // An empty set does not wipe the techniques in force; SaveTechniqueBits likewise leaves its
    // target alone when there is nothing to save.
    if (bits.GetWordCount() > 0)
        m_TechniqueBits = bits;
}

void Console::SaveTechniqueBits(Z_BitArray& bits)
{
    if (m_TechniqueBits.GetWordCount() > 0)
        bits = m_TechniqueBits;
}

void Console::ShowPausedIndicator(int32_t show)
{
    ShowIf(m_PausedIndicator, show != 0);
}

Z_Control* Console::FindControl(uint32_t id)
{
    Z_Screen* s = GetScreen();
    return s != nullptr ? s->FindControl(id) : nullptr;
}

int32_t Console::IsHudHidden()
{
    return InterfaceManager::IsHudHidden();
}

int32_t Console::IsShown()
{
    return InterfaceManager::IsConsoleShown();
}

int32_t Console::IsMessageBoxOpen()
{
    return sMessageBoxOpen;
}

void Console::SetMessageBoxOpen(int32_t open)
{
    sMessageBoxOpen = open != 0 ? 1 : 0;
    if (open)
        m_TooltipReady = 0;
}

// --- Frame -------------------------------------------------------------------------------------

int Console::OnFrame(uint32_t now, Z_Screen* screen)
{
    if (screen == nullptr)
        return 0;
    const bool active = GetScreen() != nullptr && IsShown();
    const bool paused = gGameClock.IsPaused() != 0;
    // With the HUD hidden, neither the mode nor m_Now moves on, and SetMode would refuse a change
    // anyway. Only the cursor, its tint, the paused indicator and the sorting are kept up.
    if (IsHudHidden()) {
        UpdateCursor();
        MouseCursor::SetTint(InterfaceManager::IsCursorValid() ? Z_Color(1, 1, 1, 1) : COLOR_CURSOR_INVALID);
        ShowPausedIndicator(active && paused ? 1 : 0);
        SortLists();
        return 1;
    }

    m_Now = now;
    const int32_t local = PlayerManager::GetLocalPlayer();
    const uint32_t units = SelectionManager::GetSelectedCount();
    const uint32_t peasants = SelectionManager::CountSelectedPeasants();
    // Equal counts mean that only peasants are selected. 3 units with 1 peasant among them give
    // the units mode; 3 units that are all peasants fall to the third branch, where a running
    // placement comes first and otherwise the owner of the first one decides between the build and
    // the units mode.
    if (units >= 2 && units != peasants) {
        SetMode(CONSOLE_MODE_UNITS);
    } else if (units == 1 && peasants != 1) {
        SetMode(CONSOLE_MODE_UNIT);
    } else if (peasants >= 1) {
        const Unit* first = SelectionManager::GetSelectedUnit(0);
        if (InterfaceMouse::IsPlacing())
            SetMode(CONSOLE_MODE_PLACEMENT);
        else
            SetMode(first != nullptr && first->GetOwner() == local ? CONSOLE_MODE_BUILD : CONSOLE_MODE_UNITS);
    } else if (Building* b = SelectionManager::GetSelectedBuilding()) {
        if (b != m_pBuilding) {
            // SetMode ignores a mode that is already set, so going from one building straight to
            // another needs the step through none; without it ShowBuildingMode would not run for
            // the new one.
            SetMode(CONSOLE_MODE_NONE);
            SetMode(CONSOLE_MODE_BUILDING);
        }
    } else {
        SetMode(CONSOLE_MODE_NONE);
    }

    // The hover comes before the cursor because UpdateCursor may replace the tooltip that OnHover
    // has just set, as when a drag clears it.
    FollowHover(screen);
    UpdateCursor();
    MouseCursor::SetTint(InterfaceManager::IsCursorValid() ? Z_Color(1, 1, 1, 1) : COLOR_CURSOR_INVALID);

    Update();
    UpdateHoverFrame();
    UpdateResources();
    UpdateYinYang();
    UpdateTimers(now);
    UpdateRosterSlide(now);
    UpdateShortcutButtons();

    if (active && paused) {
        ShowPausedIndicator(1);
        // UpdateHoverFrame may have shown the frame a few steps earlier, so hiding it has to come
        // after.
        ShowIf(m_HoverFrame, false);
        ShowIf(m_HoverFrame2, false);
    } else {
        ShowPausedIndicator(0);
    }
    SortLists();
    return 1;
}

// OnFrame asks for a mode every frame, and only a change gets past the first test. The old mode's
// content is reset before the new one is shown, and the new mode is recorded last, so a Show
// method cannot yet rely on m_Mode naming it.
void Console::SetMode(int32_t mode)
{
    if (mode == m_Mode || IsHudHidden())
        return;
    ResetInfoMode();
    switch (mode) {
    case CONSOLE_MODE_BUILD:
        ShowBuildMode();
        break;
    case CONSOLE_MODE_BUILDING:
        ShowBuildingMode();
        break;
    case CONSOLE_MODE_UNITS:
        ResetGridFirst();
        break;
    case CONSOLE_MODE_PLACEMENT:
        ShowPlacementMode();
        break;
    default:
        break;
    }
    m_Mode = mode;
    ShellLog(Z_String("Console information area: mode %d", mode));
}

// --- Tooltip state ------------------------------------------------------------------------------

namespace {

// Which of the three cost parts (elements 3, 4, 5) a tooltip kind shows.
void CostPartsOfKind(int32_t kind, bool parts[3])
{
    parts[0] = parts[1] = parts[2] = false;
    switch (kind) {
    case 2:
    case 3:
    case 8:
        parts[0] = parts[1] = parts[2] = true;
        break;
    case 4:
    case 6:
    case 25:
    case 27:
        parts[2] = true;
        break;
    case 9:
    case 10:
    case 14:
    case 18:
    case 20:
        parts[0] = parts[1] = true;
        break;
    default:
        break;
    }
}

void ShowTooltipParts(int32_t kind, bool onlyPart3)
{
    bool parts[3];
    CostPartsOfKind(kind, parts);
    // This replaces the answer of CostPartsOfKind: kind 27 has the third part there, but ends with
    // the first alone, that is with states 4, 4, 0, 0.
    if (onlyPart3) {
        parts[0] = true;
        parts[1] = parts[2] = false;
    }
    Console::m_TooltipFrameState[0] = 4;
    for (int i = 0; i < 3; ++i)
        Console::m_TooltipFrameState[i + 1] = parts[i] ? 4u : 0u;
}

}  // namespace

// UpdateCursor asks for the same tooltip frame after frame; returning early on an unchanged
// request keeps it from being set up anew each time. A control and objects exclude each other:
// setting one clears the pointers of the other, here and in SetObjectTooltip.
void Console::SetTooltip(int32_t kind, Z_Control* control)
{
    if ((kind == m_TooltipKind && control == m_pTooltipControl) || m_TooltipFrame[0] == nullptr)
        return;
    m_TooltipKind = kind;
    m_pTooltipControl = control;
    m_pTooltipObject = m_pTooltipObject2 = nullptr;
    ShowTooltipParts(kind, false);
    ShowTooltipFrames(false);
}

void Console::SetObjectTooltip(int32_t kind, GameObject* object, GameObject* object2)
{
    if ((kind == m_TooltipKind && object == m_pTooltipObject && object2 == m_pTooltipObject2) ||
        m_TooltipFrame[0] == nullptr)
        return;
    m_TooltipKind = kind;
    m_pTooltipControl = nullptr;
    m_pTooltipObject = object;
    m_pTooltipObject2 = object2;
    ShowTooltipParts(kind, kind == 27);
    ShowTooltipFrames(false);
}

void Console::SetUnitTooltip(Unit* unit, GameObject* object)
{
    if (unit != nullptr)
        SetObjectTooltip(4, unit, object);
}

// Turns a control's id into a tooltip kind; an id outside the listed ranges gives kind 1. Id 780,
// for example, lies in a technique range: it gives kind 3 while a building is shown and 5 in the
// other modes. Kind 11 is set without its control.
int Console::OnHover(Z_Control* control, Z_Screen*)
{
    if (control == nullptr)
        return 0;
    const uint32_t id = control->GetId();
    int32_t kind = 1;
    if (InBuildRange(id))
        kind = 2;
    else if (InTechniqueRange(id))
        kind = m_Mode == CONSOLE_MODE_BUILDING ? 3 : 5;
    else if (id >= 730 && id <= 737)
        kind = 6;
    else if (id >= 702 && id <= 709)
        kind = 7;
    else if (id == 6)
        kind = 11;
    else if (id == 49)
        kind = 18;
    else if (id >= 67 && id <= 72)
        kind = 8;
    else if (id == 78)
        kind = 19;
    else if (id == 100)
        kind = 17;
    else if (id >= 510 && id <= 512)
        kind = 9;
    else if (id == 595)
        kind = 10;
    else if (id >= 710 && id <= 729)
        kind = 14;
    SetTooltip(kind, kind == 11 ? nullptr : control);
    return 1;
}

// The screen's hover takes the focus without telling anyone: the pointer
// entering and leaving a control is followed here, each frame.
void Console::FollowHover(Z_Screen* screen)
{
    Z_Control* hover = screen != nullptr ? screen->GetHover() : nullptr;
    if (hover == m_LastHover)
        return;
    // The old control is left before the new one is entered; the other way round, OnLeave would
    // clear the tooltip that OnHover has just set.
    if (m_LastHover != nullptr)
        OnLeave(m_LastHover, screen);
    m_LastHover = hover;
    if (hover != nullptr)
        OnHover(hover, screen);
}

int Console::OnLeave(Z_Control*, Z_Screen*)
{
    // Kinds 12, 13, 48, 49 and 52, which UpdateCursor sets for armed orders and the attack mode,
    // are left standing, since the pointer leaving a control does not end them.
    if ((m_TooltipKind >= 1 && m_TooltipKind <= 11) || (m_TooltipKind >= 14 && m_TooltipKind <= 19))
        SetTooltip(0, nullptr);
    return 1;
}

// --- Cursor --------------------------------------------------------------------------------------

void Console::UpdateCursor()
{
    // The rules below run from strongest to weakest, and the first that applies ends the search:
    // no console, a drag, scrolling at the edge, an armed order, guard, attack, an armed
    // technique, the console under the pointer and last the hover cursor. The place of a new rule
    // in this order decides what it overrides.
    if (GetScreen() == nullptr || !IsShown()) {
        InterfaceManager::SetCursor(kConsoleArrow);
        return;
    }
    if (InterfaceMouse::IsDragging()) {
        SetTooltip(0, nullptr);
        InterfaceManager::SetCursor(kConsoleArrow);
        return;
    }
    // Without a known pointer (no input yet) nothing scrolls.
    int32_t mx = 0, my = 0;
    const bool pointer = Z_Input::GetMousePosition(&mx, &my) != 0;
    uint32_t sw = 0, sh = 0;
    InterfaceScreenSize(&sw, &sh);
    const int32_t w = static_cast<int32_t>(sw), h = static_cast<int32_t>(sh);
    if (pointer && EdgeScroll(mx, my, w, h)) {
        RefreshTooltip();
        return;
    }
    const int32_t hover = InterfaceMouse::GetHoverCursor();
    if (InterfaceManager::IsOrderArmed()) {
        switch (InterfaceManager::GetArmedOrderKind()) {
        case 0:
            InterfaceManager::SetCursor(21);
            SetTooltip(12, nullptr);
            return;
        case 1:
            InterfaceManager::SetCursor(12);
            SetTooltip(13, nullptr);
            return;
        case 2:
            if (hover == 28) {
                InterfaceManager::SetCursor(28);
            } else {
                // The cursor is set first and marked invalid after it, because showing a cursor
                // marks it valid again. OnFrame then picks the tint by that mark.
                InterfaceManager::SetCursor(15);
                InterfaceManager::SetCursorValid(0);
            }
            SetTooltip(48, nullptr);
            return;
        case 3:
            if (hover == 52) {
                InterfaceManager::SetCursor(52);
            } else {
                InterfaceManager::SetCursor(16);
                InterfaceManager::SetCursorValid(0);
            }
            SetTooltip(49, nullptr);
            return;
        default:
            break;
        }
    }
    if (InterfaceMouse::IsGuardMode()) {
        InterfaceManager::SetCursor(42);
        return;
    }
    // Hover cursors 1 to 8 win over the attack cursor: for them the search goes on, and the last
    // rule shows them unless a technique is armed or the pointer is over the console.
    if (InterfaceMouse::IsAttackMode() && !(hover >= 1 && hover <= 8)) {
        InterfaceManager::SetCursor(13);
        SetTooltip(52, nullptr);
        return;
    }
    if (InterfaceManager::IsTechniqueArmed()) {
        // The cursor first: showing it anew would mark it valid.
        InterfaceManager::RefreshTechniqueCursor();
        Unit* armed = static_cast<Unit*>(GetObjectByHandle(InterfaceManager::GetTechniqueUnit(), 0));
        if (InterfaceManager::IsArmedTargetValid()) {
            InterfaceManager::SetCursorValid(1);
            SetUnitTooltip(armed, SelectionManager::GetHoverUnit());
        } else {
            InterfaceManager::SetCursorValid(0);
            SetUnitTooltip(armed, nullptr);
        }
        return;
    }
    const float fx = w > 0 ? static_cast<float>(mx) / static_cast<float>(w) : 0.0f;
    const float fy = h > 0 ? static_cast<float>(my) / static_cast<float>(h) : 0.0f;
    if (InterfaceManager::IsPointOverConsole(fx, fy) && !IsHudHidden()) {
        InterfaceManager::SetCursor(kConsoleArrow);
        RefreshTooltip();
        return;
    }
    if (hover >= 0 && hover <= 52) {
        InterfaceManager::SetCursor(hover);
        RefreshTooltip();
    } else {
        InterfaceManager::SetCursor(kConsoleArrow);
    }
}

int32_t Console::EdgeScroll(int32_t mx, int32_t my, int32_t width, int32_t height)
{
    if (IsMinimapDragging() || InterfaceMouse::IsBusy() || width <= 0 || height <= 0)
        return 0;
    Z_Screen* s = GetScreen();
    if (s != nullptr && m_DragMarker != nullptr)
        s->HideControl(m_DragMarker);
    const float fx = static_cast<float>(mx) / static_cast<float>(width);
    const float fy = static_cast<float>(my) / static_cast<float>(height);
    int32_t cursor = -1, left = 0, up = 0, right = 0, down = 0;
    // The sides are tested left, top, bottom, right, and the bands near a corner add the second
    // direction. On a 1024 by 768 screen the bands are 100 pixels long: at the left edge y up to
    // 99 scrolls left and up, and y from 668 left and down; along the top, x up to 99 adds left
    // and x from 924 adds right.
    if (mx <= 0) {
        left = 1;
        if (fy <= 0.1302f) {
            cursor = 40;
            up = 1;
        } else if (fy >= 0.8697f) {
            cursor = 35;
            down = 1;
        } else {
            cursor = 37;
        }
    } else if (my <= 0) {
        up = 1;
        if (fx <= 0.0976f) {
            cursor = 40;
            left = 1;
        } else if (fx >= 0.9023f) {
            cursor = 41;
            right = 1;
        } else {
            cursor = 39;
        }
    } else if (my >= height - 1) {
        down = 1;
        if (fx <= 0.0976f) {
            cursor = 35;
            left = 1;
        } else if (fx >= 0.9023f) {
            cursor = 36;
            right = 1;
        } else {
            cursor = 34;
        }
    } else if (mx >= width - 1) {
        right = 1;
        if (fy <= 0.1302f) {
            cursor = 41;
            up = 1;
        } else if (fy >= 0.8697f) {
            cursor = 36;
            down = 1;
        } else {
            cursor = 38;
        }
    }
    if (cursor < 0)
        return 0;
    InterfaceManager::SetCursor(cursor);
    // The camera takes up, down, left, right, which is not the order in which the flags are
    // declared above.
    GameCamera::RequestEdgeScroll(up, down, left, right);
    return 1;
}

void Console::UpdateHoverFrame()
{
    Z_Screen* s = GetScreen();
    if (m_HoverFrame == nullptr || s == nullptr || m_Mode == CONSOLE_MODE_NONE || m_Mode == CONSOLE_MODE_UNITS ||
        m_Mode == CONSOLE_MODE_UNIT)
        return;
    Z_Control* focus = s->GetFocus();
    const int32_t skin = m_Skin;
    // Indexed by skin, with entry 0 only filling the place of no skin; the condition below tests
    // the skin's range before it reads the arrays. For skin 2 the ids 790 to 817 cover both its
    // buildings and its techniques.
    const uint32_t lo[5] = {0, 762, 790, 818, 845}, hi[5] = {0, 789, 817, 844, 871};
    if (focus != nullptr && focus->GetType() == ZCT_BUTTON && skin >= 1 && skin <= 4 && focus->GetId() >= lo[skin] &&
        focus->GetId() <= hi[skin]) {
        const float d = focus->IsPressed() ? 0.001f : 0.0f;
        m_HoverFrame->SetPosition(focus->GetX() + d, focus->GetY() + d);
        s->ShowControl(m_HoverFrame);
    } else {
        s->HideControl(m_HoverFrame);
    }
}

void Console::UpdateResources()
{
    const Player* p = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    if (p == nullptr)
        return;
    const int32_t rice = static_cast<int32_t>(p->GetRice()), riceLimit = static_cast<int32_t>(p->GetRiceLimit());
    const int32_t water = static_cast<int32_t>(p->GetWater()), waterLimit = static_cast<int32_t>(p->GetWaterLimit());
    const int32_t pop = p->GetAvailablePopulation();
    // The peasants' cap, or the script's unit limit when that is lower.
    uint32_t cap = PeasantManager::GetPeasantCap(PlayerManager::GetLocalPlayer());
    // A unit limit of 0 means no limit. With a cap of 40 and a limit of 25 the label shows 25.
    if (p->GetMaxUnits() != 0 && p->GetMaxUnits() < cap)
        cap = p->GetMaxUnits();
    const int32_t popLimit = static_cast<int32_t>(cap);
    if (rice != m_LastRice || riceLimit != m_LastRiceLimit) {
        WriteLabel(m_RiceLabel, rice, riceLimit);
        m_LastRice = rice;
        m_LastRiceLimit = riceLimit;
    }
    if (water != m_LastWater || waterLimit != m_LastWaterLimit) {
        WriteLabel(m_WaterLabel, water, waterLimit);
        m_LastWater = water;
        m_LastWaterLimit = waterLimit;
    }
    if (pop != m_LastPop || popLimit != m_LastPopLimit) {
        WriteLabel(m_PopLabel, pop, popLimit);
        m_LastPop = pop;
        m_LastPopLimit = popLimit;
    }
    if (m_PeasantBar != nullptr && m_PeasantBar->GetType() == ZCT_PROGRESSBAR) {
        float value = 0.0f;
        // At the population limit the bar stands at 0, and a period of 0 is kept out of the
        // division.
        if (m_LastPop != m_LastPopLimit && m_PeasantPeriod != 0) {
            // Signed 64-bit values let the difference go below zero once the time has passed,
            // where unsigned ones would wrap. With a period of 8000 and 2000 left the bar gets
            // 0.75.
            const float left = static_cast<float>(
                static_cast<int64_t>(PeasantManager::GetNextPeasantTime(PlayerManager::GetLocalPlayer())) -
                static_cast<int64_t>(gGameClock.GetGameTime()));
            value = 1.0f - left / static_cast<float>(m_PeasantPeriod);
        }
        static_cast<Z_ProgressBar*>(m_PeasantBar)->SetValue(value);
    }
}

void Console::UpdateYinYang()
{
    const Player* p = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    Z_Screen* s = GetScreen();
    if (p == nullptr || s == nullptr)
        return;
    const uint32_t yin = p->GetYin(), yang = p->GetYang();
    // Ten tokens of each kind can be shown, so counts are compared after capping: from 12 to 15
    // nothing is touched, while from 3 to 5 tokens 0 to 4 are shown and 5 to 9 hidden.
    const uint32_t n = std::min<uint32_t>(yin, 10), m = std::min<uint32_t>(yang, 10);
    if (n != std::min<uint32_t>(m_YinShown, 10)) {
        for (uint32_t i = 0; i < 10; ++i)
            ShowActive(m_YinTokens[i], i < n);
    }
    if (m != std::min<uint32_t>(m_YangShown, 10)) {
        for (uint32_t i = 0; i < 10; ++i)
            ShowActive(m_YangTokens[i], i < m);
    }
    m_YinShown = yin;
    m_YangShown = yang;
}
