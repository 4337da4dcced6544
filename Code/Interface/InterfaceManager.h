// The interface controller: the three screen stacks (game, menu, overmap)
// picked by the interface mode, the interface-wide state several screens
// share (console shown, input enabled, armed orders and techniques, the
// cursor shape), the console's screen rectangles, the input forwarding to
// the top screen and the wheel's camera tilt.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

class ScreenStack;
class Z_Control;
class Z_Screen;

// Interface modes.
enum : int32_t {
    INTERFACE_MODE_GAME = 0,
    INTERFACE_MODE_MENU = 1,
    INTERFACE_MODE_OVERMAP = 2,
};

class InterfaceManager
{
public:
    // --- Map thumbnail (front-end pages) ---------------------------------------
    // Reads the map's header and puts its 128 x 128 thumbnail into the texture
    // "MapThumbnail" (made on first use, with a renderer); nothing for the map
    // already shown. 0 (no map shown) when the header cannot be read.
    static int32_t SetMapThumbnail(const Z_String& mapName);
    // The map whose thumbnail is loaded (empty: none).
    static const Z_String& GetThumbnailMap();
    // The thumbnail's pixels (0xRRGGBBAA, 128 x 128; empty: none).
    static const std::vector<uint32_t>& GetThumbnailPixels();
    // A picture control shows the thumbnail, or its own image again when no
    // map is shown.
    static void ApplyMapThumbnail(Z_Control* control);
    // Drops the thumbnail, its texture and the picture it was shown on.
    static void ClearMapThumbnail();
    // A thumbnail pixel (RGB 5-6-5) as 0xRRGGBBAA, opaque.
    static uint32_t ThumbnailPixel(uint16_t rgb565);

    // After the display mode changed: every screen of the three stacks laid
    // out again, the thumbnail texture dropped and the shown map's thumbnail
    // loaded into a new one (the picture showing it follows), and the
    // cursor's images reloaded.
    static void RefreshAfterVideoChange();
    // The front end's camera, in which the menus' 3-D controls are drawn.
    static void SetMenuCamera();

    // Folder of the interface's models and, with a renderer, the screens'
    // model system on it; 1 when it was set up.
    static int32_t SetModelFolder(const Z_String& folder);
    // The start flow into the front end (interface mode 1) and the
    // continuation of a command-line launch.
    static void StartGameFlow();
    // The pause toggle; returns 1 when the game was paused by it. Outside a
    // game nothing is paused.
    static int32_t TogglePause();
    // The interface mode: 0 game, 1 menu, 2 overmap.
    static int32_t GetDisplayMode();
    static void SetDisplayMode(int32_t mode);
    // The overmap's screen alone on the overmap stack, interface mode 2.
    static void ShowOvermap(Z_Screen* screen);
    static void SetDirectLaunch(int32_t on);
    static int32_t GetDirectLaunch();
    static uint32_t GetStartFlowCount();
    // The frame step: the current mode's stack advances its fade and calls
    // its screens' per-frame callbacks.
    static void Update(uint32_t now);
    // Draws the stack of the current mode; UsesOwnCamera: the interface
    // asks for a camera of its own over the whole screen.
    static void Render(uint32_t now);
    static int32_t UsesOwnCamera();
    static uint32_t GetUpdateCount();

    // The console's base controls are hidden (the local player is out).
    static void HideBaseControls();
    // Closes every screen of the current stack.
    static void CloseAllScreens();
    // Closes the top screen of the current stack.
    static void CloseTopScreen();
    // Opens the console panel (1 to 4) of the local player's clan.
    static void OpenConsolePanel(int32_t panel);
    static int32_t GetConsolePanel();
    // Fades the game stack out or in (negative seconds count as 0).
    static void FadeConsoleOut(float seconds = 0.0f);
    static void FadeConsoleIn(float seconds = 0.0f);
    static int32_t IsConsoleFaded();
    // Level end: closes the screens and clears the in-game state.
    static void Reset();
    static void ResetForNextGame();

    // --- Stacks ---------------------------------------------------------------
    // Refused (0) while input is disabled; pushes on the current mode's stack.
    static int32_t OpenScreen(Z_Screen* screen);
    static int32_t CloseScreen();
    // Null while input is disabled or the stack is empty.
    static Z_Screen* GetTopScreen();
    static ScreenStack& GetStack(int32_t mode);
    // The console for the skin (1..4): refused (0) for the current skin or
    // while a panel sits on the console; else the game stack holds only the
    // console screen (when one is given) and the game counts as running.
    static int32_t ShowConsole(int32_t skin, int32_t rebuild = 0, Z_Screen* consoleScreen = nullptr);
    static int32_t IsConsoleShown();
    // A panel over the console clears it; closing the panel sets it again.
    static void SetConsoleShown(int32_t shown);
    static int32_t GetConsoleSkin();
    // The clan's console skin: clan 0 1, 3 2, 2 3, 5 4; 0 otherwise.
    static int32_t SkinOfClan(int32_t clan);
    // The console panel a level opens for the clan: clan 0 1, 2 3, 3 2, 5 4;
    // 0 (none) otherwise.
    static int32_t ConsolePanelOfClan(int32_t clan);

    // The screen of the game data's screen table row (loaded below the
    // start-up folder); null when the row names no file that loads.
    static Z_Screen* LoadScreenById(int32_t id);
    // The HUD is hidden (scripts): the console keeps only its cursor work.
    static void SetHudHidden(int32_t hidden);
    static int32_t IsHudHidden();

    static void SetInputEnabled(int32_t on);
    static int32_t IsInputEnabled();
    static void SetModalPanelOpen(int32_t open);
    static int32_t IsModalPanelOpen();

    // --- Console rectangles -------------------------------------------------
    // (x, y) as fractions of the screen, edges included.
    static int32_t IsPointOverConsole(float x, float y);
    // Client pixels.
    static int32_t IsOverConsole(int32_t px, int32_t py);
    // A pixel y below the console's top line is raised to it.
    static int32_t ClampToConsoleTop(int32_t y);
    // The side panel's rectangle {0, top, 0.2, 1} counts while shown.
    static void SetSidePanel(int32_t shown, float top);

    // --- Cursor, armed orders, techniques ---------------------------------
    static void SetCursor(int32_t id);
    static int32_t GetCursor();
    static int32_t IsCursorValid();
    static void SetCursorValid(int32_t valid);
    // Kinds 0 look here, 1 fight here, 2 repair, 3 rice paddy (only with
    // rice regrowing), 4 the selected building's point order; passing 0
    // with the same kind disarms. Either clears the console's tooltip.
    static void ArmOrder(int32_t kind, int32_t on);
    static int32_t IsOrderArmed();
    static int32_t GetArmedOrderKind();
    // On: the unit's technique waits for a target; the armed kind and the
    // cursor become the technique's target cursor (refused for a unit that is
    // gone or whose technique takes no target). Off: the armed unit stops
    // waiting for a target.
    static void ArmTechnique(int32_t on, uint16_t unitHandle);
    // 1 while the armed unit lives; otherwise the technique is disarmed.
    static int32_t IsTechniqueArmed();
    static uint16_t GetTechniqueUnit();
    // Shows the armed unit's target cursor again.
    static void RefreshTechniqueCursor();
    // The armed technique would take what lies under the pointer: the ground
    // for a technique aimed at points, else a live unit it accepts; a caster
    // that cannot take orders (and so cannot walk) must also have it within
    // its range rule (2 sight, 3 the technique's range, 4 visible).
    static int32_t IsArmedTargetValid();

    // --- Input forwarding (bound by InputBindings) ----------------------------
    static void OnLeftDown(int32_t x, int32_t y, uint32_t mods);
    static void OnLeftUp(int32_t x, int32_t y, uint32_t mods);
    static void OnLeftDoubleClick(int32_t x, int32_t y, uint32_t mods);
    static void OnRightDown(int32_t x, int32_t y, uint32_t mods);
    static void OnRightUp(int32_t x, int32_t y, uint32_t mods);
    static void OnRightDoubleClick(int32_t x, int32_t y, uint32_t mods);
    static void OnPointerMove(int32_t x, int32_t y, uint32_t mods);
    // The raw mouse event: the wheel tilts the camera (middle button up),
    // then the move and the wheel go to the screens.
    static void OnRawMouse(int32_t x, int32_t y, int32_t wheelNotches, uint32_t middleHeld, uint32_t mods);
    static void OnChar(uint32_t codeUnit);
    // A fixed key (scan code) pressed or released with the modifiers.
    static void OnFixedKey(uint32_t key, uint32_t isDown, uint32_t mods);
    // Wheel tilt: in a game without a modal panel, outside the overmap, the
    // camera elevation moves 5 degrees per notch within 30..50.
    static void OnWheel(int32_t notches);
    // The elevation the wheel last set: 90 degrees minus the camera's pitch.
    static float GetWheelElevation();
};
