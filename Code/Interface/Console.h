// The in-game console: the clan-skinned bar at the bottom of the game screen
// with the resource counters, the Yin and Yang tokens, the information area
// that follows the selection, the command buttons, the minimap with its
// markers and alerts, the player roster and the pop-up panels.
//
// There is exactly one console: every member is static, Reset puts it into
// its start state and SetSkin builds the controls of one of the four skins
// from the skin's screen file. Controls are found by their id in the screen
// file; a control the file lacks stays null and every use of it is skipped.
//
// The files of the console: Console.cpp (state, frame, modes, cursor,
// counters), ConsoleInfoArea.cpp (information area and its sub-displays),
// ConsolePanels.cpp (opening and closing the pop-up panels),
// ConsoleCommands.cpp (buttons and their commands), ConsoleBuild.cpp
// (building a skin); the minimap area, markers, alerts, status line and the
// player roster are in files of their own (ConsoleMinimap.cpp,
// ConsoleRoster.cpp) and keep their state there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/Z_Screen.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

class Building;
class GameObject;
class Unit;
struct DatBattleGearRow;
class UVAnimation;
struct Z_TextTable;

// Console skins.
enum ConsoleSkin : int32_t {
    CONSOLE_SKIN_NONE = 0,
    CONSOLE_SKIN_DRAGON = 1,
    CONSOLE_SKIN_SERPENT = 2,
    CONSOLE_SKIN_LOTUS = 3,
    CONSOLE_SKIN_WOLF = 4,
};

// What the information area shows.
enum ConsoleMode : int32_t {
    CONSOLE_MODE_NONE = 0,
    CONSOLE_MODE_BUILD = 1,      // own peasants: the build buttons
    CONSOLE_MODE_BUILDING = 2,   // one selected building
    CONSOLE_MODE_UNITS = 3,      // several units, or another player's units
    CONSOLE_MODE_UNIT = 4,       // one unit that is not a peasant
    CONSOLE_MODE_PLACEMENT = 5,  // peasants while the mouse places a building
};

// Panels that Console::OpenPanel opens.
enum ConsolePanelKind : int32_t {
    CONSOLE_PANEL_GAME_MENU = 0,
    CONSOLE_PANEL_LOAD_GAME = 1,
    CONSOLE_PANEL_SAVE_GAME = 2,
    CONSOLE_PANEL_OPTIONS = 3,
    CONSOLE_PANEL_GOALS = 4,
    CONSOLE_PANEL_OVERWRITE_SAVE = 5,
    CONSOLE_PANEL_GAME_SAVED = 6,
    CONSOLE_PANEL_TUTORIAL_COMPLETE = 7,
};

// Slots of Console::m_Panels.
enum ConsolePanelSlot : int32_t {
    CONSOLE_SLOT_CHAT = 0,
    CONSOLE_SLOT_GAME_MENU = 1,  // the tutorial menu in tutorial games
    CONSOLE_SLOT_QUIT = 2,
    CONSOLE_SLOT_LOAD = 3,
    CONSOLE_SLOT_SAVE = 4,
    CONSOLE_SLOT_OPTIONS = 5,
    CONSOLE_SLOT_PAUSE = 6,
    CONSOLE_SLOT_GOALS = 7,
    CONSOLE_SLOT_GAME_SAVED = 8,
    CONSOLE_SLOT_OVERWRITE = 9,
    CONSOLE_SLOT_MUSIC = 10,
    CONSOLE_SLOT_TUTORIAL_COMPLETE = 11,
    CONSOLE_SLOT_RESTART = 12,
    CONSOLE_PANEL_SLOTS = 13,
};

// The skin's grid: two rows and eight columns (fractions of the screen),
// the value 0.18 and the player roster's hidden y.
struct ConsoleLayout
{
    float rowY[2];
    float columnX[8];
    float base;
    float rosterHiddenY;
};

// A pop-up panel as the console shows it: its screen, the home position of
// its sliding frame (control 348) and whether it is in.
struct ConsolePanel
{
    Z_ScreenHandle screen = nullptr;
    Z_Vector home;
    int32_t in = 0;
    uint32_t openedAt = 0;  // the options panel: real time when it opened
};

// One slot of the unit grid.
struct ConsoleGridSlot
{
    Z_Control* portrait = nullptr;  // 702 + slot
    UVAnimation* icon = nullptr;
    Z_Control* ability = nullptr;  // 730 + slot
    UVAnimation* abilityIcon = nullptr;
    Z_Control* highlight = nullptr;  // 738 + slot
    Z_Control* health = nullptr;     // 746 + slot
    Z_Control* stamina = nullptr;    // 754 + slot
    int32_t kind = -1;
    Z_Control* number = nullptr;      // 125 + slot
    Z_Control* allyFrame = nullptr;   // 79 + slot
    Z_Control* enemyFrame = nullptr;  // 87 + slot
};

// Console-own colours.
constexpr Z_Color COLOR_BUTTON_READY(1.0f, 1.0f, 1.0f, 1.0f);
constexpr Z_Color COLOR_BUTTON_UNAFFORDABLE(1.0f, 1.0f, 1.0f, 0.4f);
constexpr Z_Color COLOR_BUTTON_UNAVAILABLE(0.35f, 0.35f, 0.35f, 0.7f);
constexpr Z_Color COLOR_CURSOR_INVALID(0.5f, 0.5f, 0.5f, 0.75f);

class Console
{
public:
    static constexpr uint32_t GRID_SLOTS = 8;
    static constexpr uint32_t MAX_BUILDINGS = 50;

    // --- Life cycle ---------------------------------------------------------------------
    static void Reset();
    // Builds the console of the skin (1..4) and returns its screen (null for
    // any other skin or when the screen does not load). reset: Reset first.
    static Z_ScreenHandle SetSkin(int32_t skin, int32_t reset);
    // Shows (show != 0) or hides the look-here and fight-here buttons.
    static void Init(int32_t show);
    // The level start's name for Init; the flag is kept for the scripts.
    static void ShowDiplomacyControls(int32_t show);
    static int32_t AreDiplomacyControlsShown();
    static void SetNetworkFlag(int32_t flag);
    static int32_t GetNetworkFlag();
    static void SetSaveLoadFlag(int32_t enabled) { m_PanelsEnabled = enabled; }
    static void EnableMiniMapInput(int32_t enabled) { m_MiniMapInput = enabled; }
    static void EnableDemolish(int32_t enabled) { m_DemolishEnabled = enabled; }
    static int32_t IsDemolishEnabled() { return m_DemolishEnabled; }
    static void EnableTechnique(int32_t technique, int32_t enable);
    static void LoadTechniqueBits(const Z_BitArray& bits);
    static void SaveTechniqueBits(Z_BitArray& bits);
    static void ShowPausedIndicator(int32_t show);
    static Z_Control* GetMenuButton() { return m_MenuButton; }
    static Z_Screen* GetScreen() { return Z_Screen::FromHandle(m_hScreen); }
    // The console control of the id (null without a screen or control).
    static Z_Control* FindControl(uint32_t id);
    // Sorts the screen's draw and input lists when a control changed.
    static void SortLists();

    // --- Frame, modes, cursor -------------------------------------------------------------
    // The console screen's per-frame callback.
    static int OnFrame(uint32_t now, Z_Screen* screen);
    static void SetMode(int32_t mode);
    static int32_t GetMode() { return m_Mode; }
    static void UpdateCursor();
    static int32_t EdgeScroll(int32_t mx, int32_t my, int32_t width, int32_t height);
    static void UpdateHoverFrame();
    static void UpdateResources();
    static void UpdateYinYang();
    static int OnHover(Z_Control* control, Z_Screen* screen);
    // Starts or hides the tooltip elements by the boxes' states.
    static void ShowTooltipFrames(bool shown);
    // Calls OnHover and OnLeave as the screen's hovered control changes.
    static void FollowHover(Z_Screen* screen);
    static int OnLeave(Z_Control* control, Z_Screen* screen);

    // --- Tooltip state (the text and its drawing are separate) -----------------------------
    static void SetTooltip(int32_t kind, Z_Control* control);
    static void SetObjectTooltip(int32_t kind, GameObject* object, GameObject* object2);
    static void SetUnitTooltip(Unit* unit, GameObject* object);
    // The tooltip refresh of the cursor update: the world cursor's kind
    // (Console::SetCursorTooltip).
    static void RefreshTooltip();
    static void SetCursorTooltip();
    // Composes the text of the current kind into the four tooltip boxes and
    // lays them out (ConsoleTooltip.cpp; every frame a kind is set).
    static void BuildTooltip();
    static void LayoutTooltip();
    static void ShowCosts(uint32_t rice, uint32_t water, uint32_t third, int32_t thirdIsYang);
    static void ShowPointCost(uint32_t cost, int32_t kind);
    static void ShowPointTotal(int32_t kind, uint32_t value);
    static void ShowBuildingTip(int32_t kind);
    // A unit of the kind that the building kind trains into another kind:
    // the building, what the unit becomes there and the training costs.
    static void ShowTrainingTip(int32_t unitKind, int32_t buildingKind);
    // A battle gear (its "Data_BattleGear" row) that the building kind gives
    // a unit: the building, the gear's title, costs and description.
    static void ShowLearningTip(const DatBattleGearRow* gear, int32_t buildingKind);

    // --- Information area ----------------------------------------------------------------
    static void Update();
    static bool CanBuildControl(const Z_Control* control);
    static bool CanBuildKind(int32_t kind);
    static void StartPlacement(int32_t kind);
    static void CancelPlacement();
    static void PageGridForward();
    static void PageGridBack();
    static void UpdateShortcutButtons();
    static void UpdateHeroSlotIcon(int32_t player, int32_t slot);
    static void ResetInfoMode();
    static void ShowBuildMode();
    static void ShowBuildingMode();
    static void ResetGridFirst() { m_GridFirst = 0; }
    static void ShowPlacementMode();
    static void ShowSingleUnit();
    static void ShowUnitTechniques(const Unit* unit);
    static void PlaceTechniqueButton(Z_Control* control, uint32_t slot);
    static void ShowDockingDisplay();
    static void ShowDockFullButton();
    static void ShowKeepDisplay();
    static void ShowCryptDisplay();
    static void ShowStableDisplay();
    static void ShowTowerDisplay();
    static void ShowTechniqueDisplay();
    static void ShowDemolishConfirm();
    static void HideDemolishConfirm();
    static void UpdateGridArrows();
    static void ShowPortraitMarker();
    static void RefreshTechniqueButtons();

    // --- Panels --------------------------------------------------------------------------
    static void OpenPanel(int32_t kind, int32_t rememberClock);
    static void OpenChatEntry();
    static void ShowGameMenu();
    static void ShowTutorialComplete();
    static void ShowQuitGame();
    static void ShowLoadGame();
    static void ShowSaveGame();
    static void ShowOptions();
    static void ShowGoals();
    static void ShowGameSaved();
    static void ShowOverwriteSave();
    static void ShowRestartMission();
    static void ShowPause();
    static void ShowMusic();
    static void CloseGameMenu();
    static void CloseTutorialComplete();
    static void CloseQuitGame();
    static void CloseLoadGame();
    static void CloseSaveGame();
    static void CloseOptions();
    static void CloseGoals();
    static void CloseRestartMission();
    static void CloseOverwriteSave();
    static void CloseGameSaved();
    static void CloseMusic();
    static void ClosePause();

    // --- Buttons and commands -----------------------------------------------------------
    static int OnButton(Z_Control* control, Z_Screen* screen);
    static int OnButtonDown(Z_Control* control, Z_Screen* screen);
    static int OnButtonUp(Z_Control* control, Z_Screen* screen);
    static void ConfirmDemolish();
    static void CancelBuildingWork();
    static void SelectGridUnit(uint32_t n);
    static void UseGridAbility(uint32_t n);
    static void UseTechniqueSlot(int32_t slot);
    static void BuildFromKey(int32_t kind);
    static void SelectIdlePeasant();
    static void SelectBurningBuilding();
    static void SelectPeasantHut();
    static void BuyYinYangPoint();
    static void TowerSpecialAttack();
    static void DismountSelected();
    static void ToggleHutOption();

    // --- Building a skin ----------------------------------------------------------------
    static void BindControls();
    static void PlaceCommandButtons(uint32_t first, uint32_t last);
    static void CollectTechniqueButtons(uint32_t first, uint32_t last);
    static void ShowFixedControls();
    // Places a control on the grid cell (column 1..8, row 1..2) plus an
    // offset in screen units.
    static void PlaceOnGrid(Z_Control* control, int32_t column, int32_t row, float dx = 0.0f, float dy = 0.0f);

    // --- Minimap area, markers, alerts and status line (ConsoleMinimap.cpp) ---------------
    // Draws the minimap and its markers.
    static void Render();
    // An allied player's look-here and fight-here markers at a minimap point
    // (fractions of the minimap; send 0: do not send them on again).
    static void PlaceLookHere(float u, float v, int32_t send);
    static void PlaceFightHere(float u, float v, int32_t send);
    // Flashes the minimap at a ground point (a new peasant at its hut, a hero
    // called, a unit summoned).
    static void ShowMinimapAlert(float x, float y);
    // Marks the point where one of the local player's units was attacked.
    static void AddAttackAlert(const Z_Vector& position);
    static void AddFireAlert(Building* building);
    static void RemoveFireAlert(Building* building);
    // Marks a point where wildlife was disturbed near the local player's
    // units (the caller plays its own sound).
    static void AddDisturbanceAlert(const Z_Vector& position);
    static void AddJumpPoint(const Z_Vector& position);
    static void JumpToNextPoint();
    static void JumpToNextAttack();
    // 1 while any attack alert is active (the attack-alert shortcut button).
    static int32_t HasActiveAttackAlert();
    // 1 while the minimap is being dragged (edge scrolling waits).
    static int32_t IsMinimapDragging();
    static void UpdateTimers(uint32_t now);
    // Clears the alerts, markers and recent points (Reset).
    static void ResetMinimapArea();
    // Screen callbacks of the console screen.
    static int OnMinimapMouseDown(float x, float y, uint32_t mods, Z_Screen* screen);
    static int OnMouseUp(float x, float y, uint32_t mods, Z_Screen* screen);
    static int OnMinimapCommand(float x, float y, uint32_t mods, Z_Screen* screen);
    static int OnMinimapAttackCommand(float x, float y, uint32_t mods, Z_Screen* screen);
    static int OnMinimapDrag(float x, float y, uint32_t mods, Z_Screen* screen);
    static int OnPostDraw(uint32_t now, Z_Screen* screen);
    static int OnDrawTooltip(uint32_t now, Z_Screen* screen);
    static void DrawMinimapView();
    static void DrawStatusLine();
    // Alerts in use of a kind: 0 minimap, 1 attack, 2 fire, 3 disturbance.
    static int32_t CountAlerts(uint32_t kind);
    // The recent event points, newest first ((0, 0, 0) past the end).
    static uint32_t GetJumpPointCount();
    static Z_Vector GetJumpPoint(uint32_t i);

    // --- Player roster and chat recipients (ConsoleRoster.cpp) ----------------------------
    // Fills the roster of skirmish and network games from the game set-up
    // (called by the skin build).
    static void BuildPlayerRoster();
    static void SetRosterRow(uint32_t row, int32_t slot);
    static void TogglePlayerRoster();
    static void UpdateRosterSlide(uint32_t now);
    static void ShowPlayerRoster(int32_t show);
    static void ShowRosterFrame();
    static void HideRosterFrame();
    static void SetRosterY(float y);
    static int32_t IsChatRecipient(int32_t player);
    static int32_t IsChatIgnored(int32_t player);
    static void CheckTeamRecipients();
    static void CheckAllRecipients();
    static void UpdateRecipientsButton();
    static int32_t GetRecipientsState();
    static void OnToggle(Z_Control* control);
    static void OnTab(Z_Control* control);
    static void StrikeDefeatedPlayers();
    static int32_t IsRosterShown();
    static float GetRosterY();
    // Empties the roster (Reset).
    static void ResetRoster();
    // The player's chat lines are filtered out (the roster's ignore ticks).
    static bool IsChatFiltered(int32_t player);
    static void SetChatFiltered(int32_t player, bool filtered);

    // --- What the minimap area and the roster read ------------------------------------------
    static uint32_t GetNow() { return m_Now; }
    static int32_t IsHudHidden();
    // The console is shown (no modal panel over it).
    static int32_t IsShown();
    static int32_t IsMiniMapInputEnabled() { return m_MiniMapInput; }
    static int32_t IsMessageBoxOpen();
    // The message box opened or closed over the game.
    static void SetMessageBoxOpen(int32_t open);

    // --- State ------------------------------------------------------------------------------
    static inline Z_ScreenHandle m_hScreen = nullptr;
    static inline int32_t m_Skin = 0;
    static inline const ConsoleLayout* m_pLayout = nullptr;
    static inline Z_TextTable* m_pTooltipText = nullptr;
    static inline int32_t m_Mode = 0;
    static inline Building* m_pBuilding = nullptr;
    static inline int32_t m_PanelsEnabled = 1;
    static inline int32_t m_DemolishEnabled = 1;
    static inline int32_t m_DemolishArmed = 0;
    static inline int32_t m_MiniMapInput = 1;
    static inline uint32_t m_Now = 0;
    static inline int32_t m_TooltipKind = 0;
    static inline Z_Control* m_pTooltipControl = nullptr;
    static inline GameObject* m_pTooltipObject = nullptr;
    static inline GameObject* m_pTooltipObject2 = nullptr;
    // Elements 0, 3, 4 and 5 of the screen and their states (4 shown, 0
    // hidden).
    static inline Z_Tooltip* m_TooltipFrame[4] = {};
    static inline uint32_t m_TooltipFrameState[4] = {};
    static inline Z_Tooltip* m_StatusFrame = nullptr;
    static inline Z_Control* m_LastHover = nullptr;
    static inline int32_t m_TooltipReady = 0;
    static inline std::vector<Z_Control*> m_BuildButtons;
    static inline std::vector<Z_Control*> m_TechniqueButtons;
    static inline std::vector<Z_Control*> m_ExtraButtons;
    static inline ConsolePanel* m_Panels[CONSOLE_PANEL_SLOTS] = {};
    static inline int32_t m_ResumeGame = 0;
    static inline int32_t m_ClockWasPaused = 0;
    static inline int32_t m_RosterOpen = 0;  // the roster is open or opening
    static inline int32_t m_ReopenRoster = 0;
    static inline int32_t m_CursorWasShown = 0;
    static inline Z_Control* m_RiceLabel = nullptr;
    static inline Z_Control* m_WaterLabel = nullptr;
    static inline Z_Control* m_PopLabel = nullptr;
    static inline Z_Control* m_PeasantBar = nullptr;
    static inline int32_t m_LastRice = -1, m_LastRiceLimit = -1;
    static inline int32_t m_LastWater = -1, m_LastWaterLimit = -1;
    static inline int32_t m_LastPop = -1, m_LastPopLimit = -1;
    static inline uint32_t m_PeasantPeriod = 0;
    static inline Z_Control* m_YinTokens[10] = {};
    static inline Z_Control* m_YangTokens[10] = {};
    static inline Z_Control* m_HeroSlotButtons[6] = {};
    static inline Z_Control* m_HeroSlotBars[6] = {};
    static inline uint32_t m_YinShown = 0, m_YangShown = 0;
    static inline Z_Control* m_HoverFrame = nullptr;
    static inline Z_Control* m_HoverFrame2 = nullptr;
    static inline Z_Control* m_PausedIndicator = nullptr;
    static inline Z_Control* m_LookHereButton = nullptr;
    static inline Z_Control* m_FightHereButton = nullptr;
    static inline Z_Control* m_MenuButton = nullptr;
    static inline Z_Control* m_DragMarker = nullptr;
    static inline Z_Control* m_DismountButton = nullptr;
    static inline Z_BitArray m_TechniqueBits;
    // Information area.
    static inline ConsoleGridSlot m_Grid[GRID_SLOTS];
    static inline uint32_t m_GridFirst = 0, m_GridShown = 0;
    static inline Z_Control* m_CancelButton = nullptr;    // 50, its id rewritten at run time
    static inline Z_Control* m_BuildingAction = nullptr;  // 183, 694, 354 or 695 by skin
    static inline int32_t m_TechniqueJustStarted = 0;
    static inline std::vector<Z_Control*> m_TechniqueSlots;
    static inline int32_t m_HutOption = 0;
    static inline int32_t m_DiplomacyShown = 0;
    static inline int32_t m_NetworkFlag = 0;
    // A control was shown, hidden, activated or deactivated since the lists
    // were last sorted.
    static inline int32_t m_ListsChanged = 0;
};
