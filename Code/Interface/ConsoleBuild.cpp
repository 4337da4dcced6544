// Building one skin of the console: the screen loaded by id, every control
// looked up by its id and placed on the skin's grid, the button lists, the
// tooltip elements and the screen's callbacks.
#include <cstdio>

#include "Data/DatLoader.h"
#include "Interface/ConsoleControls.h"
#include "Interface/GameMenu.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MouseCursor.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "gui/Z_Label.h"
#include "gui/Z_ProgressBar.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

// The resource counters' pictures of the console screens.
constexpr uint32_t kResourceIconFirst = 1890, kResourceIconLast = 1892;

// One row per skin, read as kSkins[skin - 1]. The id ranges are inclusive at both ends, and the
// technique range starts right after the build range: skin 2 loads screen 90, builds with
// 790..802, teaches with 803..817 and has 694 as its action button. The layout begins with the two
// row heights, then the eight column positions, which is the order PlaceOnGrid relies on.
const ConsoleSkinInfo kSkins[4] = {
    {4,
     762,
     774,
     775,
     789,
     183,
     {{0.864f, 0.93f}, {0.238f, 0.291f, 0.343f, 0.396f, 0.55f, 0.602f, 0.655f, 0.708f}, 0.18f, 0.72f}},
    {90,
     790,
     802,
     803,
     817,
     694,
     {{0.872f, 0.938f}, {0.234f, 0.287f, 0.339f, 0.392f, 0.554f, 0.606f, 0.659f, 0.713f}, 0.18f, 0.72f}},
    {30,
     818,
     829,
     830,
     844,
     354,
     {{0.864f, 0.93f}, {0.228f, 0.281f, 0.333f, 0.386f, 0.563f, 0.615f, 0.668f, 0.722f}, 0.18f, 0.72f}},
    {114,
     845,
     856,
     857,
     871,
     695,
     {{0.864f, 0.93f}, {0.238f, 0.291f, 0.343f, 0.396f, 0.55f, 0.602f, 0.655f, 0.709f}, 0.18f, 0.72f}},
};

struct BuildCell
{
    // Zero marks an unused entry. Skins 3 and 4 have twelve build buttons, so their thirteenth
    // cell is padding, and no build range contains id 0.
    uint32_t id;
    // Counted from 1, as PlaceOnGrid expects: columns 1..8, rows 1..2.
    int8_t column, row;
};

// Where each skin puts its build buttons.
const BuildCell kBuildCells[4][13] = {
    {{762, 4, 1},
     {763, 2, 2},
     {764, 2, 1},
     {765, 8, 1},
     {766, 7, 1},
     {767, 4, 2},
     {768, 1, 1},
     {769, 6, 1},
     {770, 5, 1},
     {771, 3, 1},
     {772, 3, 2},
     {773, 1, 2},
     {774, 5, 2}},
    {{790, 4, 1},
     {791, 2, 2},
     {792, 4, 2},
     {793, 6, 1},
     {794, 8, 1},
     {795, 1, 1},
     {796, 3, 1},
     {797, 5, 1},
     {798, 2, 1},
     {799, 7, 1},
     {800, 3, 2},
     {801, 1, 2},
     {802, 5, 2}},
    {{818, 2, 2},
     {819, 3, 1},
     {820, 6, 1},
     {821, 2, 1},
     {822, 4, 2},
     {823, 1, 1},
     {824, 5, 1},
     {825, 3, 2},
     {826, 4, 1},
     {827, 7, 1},
     {828, 1, 2},
     {829, 5, 2},
     {0, 0, 0}},
    {{845, 3, 1},
     {846, 7, 1},
     {847, 2, 1},
     {848, 4, 2},
     {849, 1, 1},
     {850, 4, 1},
     {851, 6, 1},
     {852, 3, 2},
     {853, 2, 2},
     {854, 1, 2},
     {855, 5, 2},
     {856, 5, 1},
     {0, 0, 0}},
};

// A fixed placement of the control table: (column, row) plus an offset.
struct ConsolePlacement
{
    uint32_t id;
    int8_t column, row;
    // Added to the cell's position in the same screen fractions as the layout.
    float dx, dy;
};

// Several controls share a cell on purpose of the table: 50, 57, 60, 61, 64 and 99 all lie at
// column 7, row 2. BindControls hides everything first, so what the player sees there depends on
// which one is shown later. Bars 254..259 repeat the cells of buttons 67..72 with an offset of
// 0.0556, so a moved button needs its bar moved too.
const ConsolePlacement kPlacements[] = {
    {50, 7, 2, 0, 0},          {64, 7, 2, 0, 0},
    {65, 8, 2, 0, 0},          {75, 6, 1, 0, 0},
    {98, 7, 1, 0, 0},          {66, 8, 1, 0, 0},
    {59, 6, 2, 0, 0},          {99, 7, 2, 0, 0},
    {63, 8, 2, 0, 0},          {67, 5, 1, 0, 0},
    {68, 6, 1, 0, 0},          {69, 7, 1, 0, 0},
    {70, 8, 1, 0, 0},          {71, 5, 2, 0, 0},
    {72, 6, 2, 0, 0},          {254, 5, 1, 0, 0.0556f},
    {255, 6, 1, 0, 0.0556f},   {256, 7, 1, 0, 0.0556f},
    {257, 8, 1, 0, 0.0556f},   {258, 5, 2, 0, 0.0556f},
    {259, 6, 2, 0, 0.0556f},   {97, 1, 1, -0.0206f, 0.04f},
    {96, 8, 1, 0.054f, 0.04f}, {45, 1, 2, 0, 0},
    {5, 5, 1, 0, 0},           {61, 7, 2, 0, 0},
    {60, 7, 2, 0, 0},          {163, 2, 1, 0, 0.03f},
    {165, 2, 2, 0, 0.03f},     {164, 2, 2, 0, 0.03f},
    {6, 1, 1, 0, 0},           {44, 1, 2, 0, 0},
    {167, 2, 1, 0, 0.002f},    {171, 2, 2, 0, 0.002f},
    {166, 2, 2, 0, 0.002f},    {100, 5, 2, 0, 0},
    {40, 5, 2, 0, 0},          {174, 6, 2, 0, 0},
    {56, 8, 2, 0, 0},          {58, 8, 2, 0, 0},
    {57, 7, 2, 0, 0},          {168, 6, 1, 0, 0},
    {182, 1, 2, 0, 0},
};

constexpr float kMarkerDepth = 0.00009f;

// Text of the front-end table that label 351 shows.
constexpr uint32_t kLabel351Text = 325;

// The result can be null for an id the screen lacks, so it must be tested before use or passed to
// a helper that accepts null.
Z_Control* Bind(uint32_t id)
{
    return Console::FindControl(id);
}

void SetDepthOf(uint32_t id)
{
    if (Z_Control* c = Bind(id))
        c->SetDepth(kMarkerDepth);
}

// Each family of grid controls has eight consecutive ids, one per slot, so slot 3 gets portrait
// 705, ability 733 and number 128. Slots count from 0 but columns from 1, which puts slot 3 in
// column 4.
void BindGrid()
{
    for (uint32_t slot = 0; slot < Console::GRID_SLOTS; ++slot) {
        ConsoleGridSlot& g = Console::m_Grid[slot];
        // Starts from a default slot, so no state of an earlier build survives beside the pointers
        // bound below.
        g = ConsoleGridSlot();
        const int32_t column = static_cast<int32_t>(slot) + 1;
        g.portrait = Bind(702 + slot);
        g.allyFrame = Bind(79 + slot);
        g.enemyFrame = Bind(87 + slot);
        g.ability = Bind(730 + slot);
        g.highlight = Bind(738 + slot);
        g.number = Bind(125 + slot);
        g.health = Bind(746 + slot);
        g.stamina = Bind(754 + slot);
        for (Z_Control* c : {g.portrait, g.allyFrame, g.enemyFrame})
            Console::PlaceOnGrid(c, column, 1);
        Console::PlaceOnGrid(g.ability, column, 2);
        Console::PlaceOnGrid(g.highlight, column, 2);
        Console::PlaceOnGrid(g.number, column, 2, -0.0025f, 0.042f);
        Console::PlaceOnGrid(g.health, column, 1, 0.0f, 0.0556f);
        // The stamina bar sits 0.0049 from the health bar (0.0605 - 0.0556), in the same column.
        Console::PlaceOnGrid(g.stamina, column, 1, 0.0f, 0.0605f);
        // The static cast checks nothing at run time, so the type test must come first.
        if (g.health != nullptr && g.health->GetType() == ZCT_PROGRESSBAR)
            static_cast<Z_ProgressBar*>(g.health)->SetRestColor(COLOR_SHADOW);
        if (g.stamina != nullptr && g.stamina->GetType() == ZCT_PROGRESSBAR) {
            g.stamina->SetColor(COLOR_PROGRESS);
            static_cast<Z_ProgressBar*>(g.stamina)->SetRestColor(COLOR_SHADOW);
        }
    }
}

// Console callbacks of the screen.
void InstallCallbacks(Z_Screen* s)
{
    Z_ScreenCallbacks& cb = s->m_Callbacks;
    cb.stackStep = &Console::OnFrame;
    cb.beforeDraw = &Console::OnDrawTooltip;
    cb.afterDraw = &Console::OnPostDraw;
    // The click callback performs the button's action; the pressed and released ones below deal
    // with the sounds and the pause.
    cb.clicked = &Console::OnButton;
    cb.pressed = &Console::OnButtonDown;
    cb.released = &Console::OnButtonUp;
    cb.focusGained = &Console::OnHover;
    cb.focusLost = &Console::OnLeave;
    cb.leftDown = &Console::OnMinimapMouseDown;
    cb.leftUp = &Console::OnMouseUp;
    cb.rightDown = &Console::OnMinimapCommand;
    cb.rightDoubleClick = &Console::OnMinimapAttackCommand;
    cb.pointerMoved = &Console::OnMinimapDrag;
    s->m_HoverTakesFocus = 1;
}

}  // namespace

// The pointer leads into a constant table, so callers may keep it (m_pLayout does) and must not
// free it.
const ConsoleSkinInfo* ConsoleSkinOf(int32_t skin)
{
    return skin >= 1 && skin <= 4 ? &kSkins[skin - 1] : nullptr;
}

void Console::PlaceOnGrid(Z_Control* control, int32_t column, int32_t row, float dx, float dy)
{
    if (control == nullptr || m_pLayout == nullptr || column < 1 || column > 8 || row < 1 || row > 2)
        return;
    control->SetPosition(m_pLayout->columnX[column - 1] + dx, m_pLayout->rowY[row - 1] + dy);
}

// Console::m_Skin must already equal the argument, because PlaceCommandButtons picks its cells by
// m_Skin and not by this parameter.
Z_ScreenHandle BuildConsole(int32_t skin)
{
    const ConsoleSkinInfo* info = ConsoleSkinOf(skin);
    if (info == nullptr)
        return nullptr;
    Z_Screen* s = InterfaceManager::LoadScreenById(info->screenId);
    // Stored before the null test, so a failed load leaves a null handle and not the previous
    // screen.
    Console::m_hScreen = s;
    if (s == nullptr)
        return nullptr;
    // Must precede BindControls: without a layout PlaceOnGrid returns at once and nothing would be
    // placed.
    Console::m_pLayout = &info->layout;
    Console::BindControls();
    Console::PlaceCommandButtons(info->buildFirst, info->buildLast);
    Console::CollectTechniqueButtons(info->techniqueFirst, info->techniqueLast);

    if (MouseCursor::IsInitialised()) {
        MouseCursor::SetCursorSet(skin);
        if (MouseCursor::GetCurrentId() != 26)
            MouseCursor::Show(26);
    }

    // The pop-up panels of the skin.
    BuildConsolePanels(skin);
    Console::m_BuildingAction = Bind(info->actionButton);
    Console::PlaceOnGrid(Console::m_BuildingAction, 1, 2);
    // Only this skin places 510..512, the buttons OnButton turns into summon requests 0..2.
    if (skin == CONSOLE_SKIN_LOTUS) {
        Console::PlaceOnGrid(Bind(510), 5, 1);
        Console::PlaceOnGrid(Bind(511), 6, 1);
        Console::PlaceOnGrid(Bind(512), 7, 1);
    }
    s->UpdateLayout();
    return s;
}

// Switches the whole screen off, then turns on what is visible from the start and stores the
// pointers the rest of the console works with. It needs m_hScreen and m_pLayout set.
void Console::BindControls()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    // ShowFixedControls has to follow these two calls, or its controls would be hidden again.
    s->DeactivateAll();
    s->HideAll();
    ShowFixedControls();

    // Loaded on the first build only; later skins reuse the same table.
    if (m_pTooltipText == nullptr) {
        Z_String path(Z_GetStartupDirectory());
        path += u"\\Interface\\Text\\Console_ToolTips";
        m_pTooltipText = Z_GetTextTable(Z_LoadTextTable(path));
    }

    const int32_t elementIds[4] = {0, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        m_TooltipFrame[i] = s->FindElement(elementIds[i]);
        m_TooltipFrameState[i] = 0;
    }
    m_StatusFrame = s->FindElement(2);
    // Forgets the last hovered control, which may belong to the screen that was replaced.
    m_LastHover = nullptr;
    InterfaceManager::SetModalPanelOpen(0);
    m_ResumeGame = 0;

    m_CancelButton = Bind(50);
    if (Z_Control* c = Bind(351)) {
        Z_String text;
        if (s->GetText(kLabel351Text, text))
            SetControlText(c, text);
        s->ShowControl(c);
    }
    m_HoverFrame = Bind(73);
    m_HoverFrame2 = Bind(95);
    m_FightHereButton = Bind(62);
    m_LookHereButton = Bind(74);
    m_DragMarker = Bind(43);
    // The marker and alert groups (7..14, 16..39) and the two markers 15, 41.
    for (uint32_t id = 7; id <= 39; ++id)
        SetDepthOf(id);
    SetDepthOf(41);
    m_MenuButton = Bind(76);
    ShowActive(m_MenuButton, true);
    m_DismountButton = Bind(59);
    for (const ConsolePlacement& p : kPlacements)
        PlaceOnGrid(Bind(p.id), p.column, p.row, p.dx, p.dy);
    BindGrid();
    // The index is the hero number: OnButton passes id - 67 to RequestHero, so both arrays must
    // keep this order.
    for (uint32_t i = 0; i < 6; ++i) {
        m_HeroSlotButtons[i] = Bind(67 + i);
        m_HeroSlotBars[i] = Bind(254 + i);
    }
    // Not in numeric order: 711 is the tenth token, not the second, and 721 likewise among the
    // Yang ids.
    const uint32_t yinIds[10] = {710, 712, 713, 714, 715, 716, 717, 718, 719, 711};
    const uint32_t yangIds[10] = {720, 722, 723, 724, 725, 726, 727, 728, 729, 721};
    for (int i = 0; i < 10; ++i) {
        m_YinTokens[i] = Bind(yinIds[i]);
        m_YangTokens[i] = Bind(yangIds[i]);
    }
    m_RiceLabel = Bind(170);
    m_WaterLabel = Bind(173);
    m_PopLabel = Bind(172);
    m_PeasantBar = Bind(162);
    for (Z_Control* c : {m_RiceLabel, m_WaterLabel, m_PopLabel})
        SetControlText(c, Z_String());
    for (Z_Control* c : {m_RiceLabel, m_WaterLabel, m_PopLabel, m_PeasantBar})
        ShowActive(c, true);
    ShowId(201, true);
    // The hut button is laid exactly over the peasant bar and activated, without being shown here.
    if (Z_Control* hut = Bind(78)) {
        if (m_PeasantBar != nullptr)
            hut->SetPosition(m_PeasantBar->GetX(), m_PeasantBar->GetY());
        s->ActivateControl(hut);
    }
    m_PausedIndicator = Bind(1);
    if (m_PausedIndicator != nullptr) {
        // Centred across the screen: a width of 0.2 gives x = 0.5 - 0.1 = 0.4.
        m_PausedIndicator->SetPosition(0.5f - m_PausedIndicator->GetWidth() / 2.0f, 0.4f);
        s->HideControl(m_PausedIndicator);
    }

    RefreshTechniqueButtons();
    BuildPlayerRoster();
    // The minimap of the loaded level, bound to its control.
    Render();

    m_YinShown = m_YangShown = 0;
    // No real amount is -1, so these read as "nothing shown yet".
    m_LastRice = m_LastRiceLimit = m_LastWater = m_LastWaterLimit = m_LastPop = m_LastPopLimit = -1;
    InstallCallbacks(s);
    // Sorted after the showing and activating above, since those calls change what the lists must
    // hold.
    SortScreenDrawLists(*s);
    SortControlList(s->EditInputList());
}

// Buttons are appended in id order. One without a cell keeps the position from its screen but is
// still collected.
void Console::PlaceCommandButtons(uint32_t first, uint32_t last)
{
    Z_Screen* s = GetScreen();
    const ConsoleSkinInfo* info = ConsoleSkinOf(m_Skin);
    if (s == nullptr || info == nullptr)
        return;
    for (uint32_t id = first; id <= last; ++id) {
        Z_Control* c = s->FindControl(id);
        if (c == nullptr)
            continue;
        for (const BuildCell& cell : kBuildCells[m_Skin - 1])
            if (cell.id == id)
                PlaceOnGrid(c, cell.column, cell.row);
        m_BuildButtons.push_back(c);
    }
}

void Console::CollectTechniqueButtons(uint32_t first, uint32_t last)
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    for (uint32_t id = first; id <= last; ++id)
        if (Z_Control* c = s->FindControl(id))
            m_TechniqueButtons.push_back(c);
}

// Collects what it shows in m_ExtraButtons; an id the screen lacks is skipped.
void Console::ShowFixedControls()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    for (uint32_t id = 696; id <= 701; ++id)
        if (Z_Control* c = s->FindControl(id)) {
            s->ShowControl(c);
            m_ExtraButtons.push_back(c);
        }
    // The pictures beside the rice, water and population counters.
    for (uint32_t id = kResourceIconFirst; id <= kResourceIconLast; ++id)
        if (Z_Control* c = s->FindControl(id)) {
            s->ShowControl(c);
            m_ExtraButtons.push_back(c);
        }
}
