// The mouse interface: turns the left and right buttons into selections,
// orders and building placements, each sent as a lockstep command. The
// button callbacks are bound by InputBindings and forward every event to the
// interface controller's screens first; once per frame Update follows the
// cursor, classifies what lies under it (the hover cursor), moves the
// placement ghost and grows the selection box.
//
// Buttons: placeButton (2, right) confirms a placement or an armed order,
// cancelButton (0, left) cancels it. Modifier masks travel with every
// command; Shift (mask & 12) queues behind the current orders.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Building;
class Effect;
class Unit;
class Z_Frustum;

class InterfaceMouse
{
public:
    // --- Life ----------------------------------------------------------------
    // Level start: Reset, then enabled with the drag thresholds of the screen.
    static void Init();
    // Clears button, drag, placement and mode state.
    static void Reset();
    // 0 disables: cancels a placement and drops the buttons and drags.
    static void Enable(int32_t on);
    static int32_t IsEnabled();
    // The mouse handling of a frame (the front end's idle tick as well).
    static void Update();
    // The placement ghost and its footprint marker.
    static void Render();
    static uint32_t GetUpdateCount();
    // One program log line once the view has come to rest after a move:
    // where it looks, where the middle of the world view shows, and the
    // units and buildings the local player sees in it with where each one's
    // middle shows (fractions of the screen, as the console's buttons are
    // logged).
    static void LogViewAtRest();
    // 0 disarms the armed order; another value arms the selected building's
    // point order.
    static void ArmOrder(int32_t order);

    // --- Button callbacks (client pixels, modifier mask) ------------------------
    static void OnLeftDown(int32_t x, int32_t y, uint32_t mods);
    static void OnLeftUp(int32_t x, int32_t y, uint32_t mods);
    static void OnLeftDoubleClick(int32_t x, int32_t y, uint32_t mods);
    static void OnRightDown(int32_t x, int32_t y, uint32_t mods);
    static void OnRightUp(int32_t x, int32_t y, uint32_t mods);
    static void OnRightDoubleClick(int32_t x, int32_t y, uint32_t mods);

    // --- Queries -------------------------------------------------------------------
    static int32_t IsBoxSelecting();
    static int32_t IsRightDragging();
    static int32_t IsDragging();
    static int32_t IsBusy();
    static void GetDragStart(int32_t* x, int32_t* y);
    static void GetCursor(int32_t* x, int32_t* y);
    static void CancelDrags();
    // The terrain point under the cursor; (0, 0, 0) when the ray misses.
    static Z_Vector GetGroundPoint();
    // The pick ray through a client pixel: origin (the camera's eye) and
    // direction.
    static void MakePickRay(int32_t x, int32_t y, Z_Vector* origin, Z_Vector* direction);
    static int32_t GetHoverCursor();
    // The clan's marker where the last move order pointed; null when none
    // shows.
    static const Effect* GetMoveMarker();
    // The box test the unit and building managers use (installed by Init
    // when a renderer runs): the box (centre, half extents) counts when its
    // top is not below the ground under its centre, its bounding sphere
    // (radius sqrt(2) x the largest half extent) meets the frustum and the
    // screen rectangle of its eight projected corners overlaps the viewport
    // (0, 0, width - 1, height - 1), edges included.
    static int32_t IsBoxOnScreen(const Z_Vector& centre, const Z_Vector& halfExtents, const Z_Frustum& frustum,
                                 uint32_t width, uint32_t height);
    static void SetGuardMode(int32_t on);
    static void SetAttackMode(int32_t on);
    static int32_t IsGuardMode();
    // The button that places a building (and an armed marker): 2 right.
    static int32_t GetPlaceButton();
    static int32_t IsAttackMode();
    static void SetMinimapPress(int32_t on);
    static void SetButtons(int32_t placeButton, int32_t cancelButton);

    // --- Hover and context orders --------------------------------------------------
    // The cursor id of what a right click would do here.
    static int32_t ClassifyHover(uint32_t mods, int32_t overConsole);
    static void IssueContextOrder(uint32_t mods);
    // The hover cursor over a friendly building at the ground point g, with
    // the selected units; -1 when no rule of the building gives one (an
    // enemy's or dead building, or one that offers the selection nothing
    // and leaves the ground's cursor, as a complete peasant hut does).
    // Over the local player's own building, in order: an empty watchtower
    // for peasants (11, garrison); a complete stable (33 fetch a horse, 18
    // a creature of the pen, 45 bring a reserved horse back, 48 for the
    // pen clan's peasants); a complete building's visit (50 man an empty
    // watchtower, 48 train, convert, fit gear or dock, each with the
    // console's tooltip 20; 0 with tooltip 21 for a unit of a kind the
    // building makes); a complete well for peasants (51); a complete
    // peasant hut for peasants carrying rice (31) or water (30); a damaged
    // or unfinished one for peasants (28); else 0 with tooltip 22. An
    // ally's building gives only 11, 51, 31/30 and 28. The peasant rules
    // follow the first selected unit that can walk to g.
    static int32_t HoverOverBuilding(Building* b, const Z_Vector& g);
    // The sound event the speaker's kind answers an order with, by the hover
    // cursor; -1 for none (the attack cursors answer only over a unit or a
    // building).
    static int32_t AcknowledgementClass(int32_t hover, int32_t overObject);

    // --- Building placement ----------------------------------------------------------
    static void BeginPlacement(int32_t kind);
    static void CancelPlacement();
    static int32_t IsPlacing();
    static int32_t IsPlacementValid();
    static int32_t IsPlacementHeldValid();
    static int32_t GetPlacementKind();
    static int32_t GetPlacementCursor();
    static Z_Vector GetPlacementPosition();
    static float GetPlacementRotation();
    // The footprint's full width and depth: the building model's own, as the
    // building will be made with it.
    static void GetPlacementFootprint(float* width, float* depth);
    // Passes of the textured footprint marker drawn so far (tests).
    static uint32_t GetMarkerPassCount();
    // Sends the placement when allowed (a once-only kind the player already
    // has sends nothing) and ends it.
    static void PlaceBuilding(uint32_t mods);
};
